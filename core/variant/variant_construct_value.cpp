// Constructors of Nil, the scalars, the texts (String, StringName, NodePath) and RID.

#include "core/variant/variant_construct_families.h"

#include "core/math/math_defs.h"

// A float truncated toward zero; NaN and values outside the 64-bit range give the most negative
// value instead of undefined behaviour.
template <>
struct VariantConstructValue<int64_t, double> {
	// Examples: 3.9 gives 3, -3.9 gives -3, and 1e30 gives -9223372036854775808. A plain cast
	// would be undefined for the last one.
	static _FORCE_INLINE_ int64_t make(double p_from) { return Math::truncate_to_int64(p_from); }
};

/// An int or a float parsed from text: `String::to_int` or `String::to_float`. The general
/// form takes a String or a StringName and refuses every other type.
template <typename T>
class VariantConstructorFromString {
	// The branch is chosen at compile time, and any T other than int64_t takes the float parser.
	// The three construct forms all parse through here, so they agree on what a text means.
	static _FORCE_INLINE_ T _parse(const String &p_text) {
		if constexpr (std::is_same_v<T, int64_t>) {
			return p_text.to_int();
		} else {
			return p_text.to_float();
		}
	}

public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		const Variant::Type from = p_args[0]->get_type();
		// The type is checked before anything is written, so a refused argument leaves the result
		// with its former value.
		if (from != Variant::STRING && from != Variant::STRING_NAME) {
			variant_construct_refuse(r_error, 0, Variant::STRING);
			return;
		}
		// `operator String` turns a StringName into text as well, which is why one parse covers
		// both accepted types. The number is complete before the store begins, so the result may
		// be the same Variant as the argument.
		variant_construct_store(&r_base, _parse(p_args[0]->operator String()));
	}
	// No type check is made: the payload is read directly as a String, so the caller must have
	// made sure that the argument is a STRING. A StringName is accepted by the general form alone.
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, _parse(*VariantPayload::get<String>(p_args[0])));
	}
	// Constructs the number in the raw memory at p_base, which must be large enough and aligned
	// for T. The argument is a pointer to a String, not to a Variant.
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, T(_parse(*static_cast<const String *>(p_args[0]))));
	}
	// One type is reported for every index. STRING is the answer even though the general form also
	// takes a StringName.
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::STRING;
	}
	static int get_argument_count() { return 1; }
	static Variant::Type get_base_type() { return variant_type_of<T>(); }
};

/// Nil without arguments. There is no raw Nil value to build.
class VariantConstructNoArgsNil {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		(void)p_args;
		VariantPayload::clear(&r_base);
		r_error.error = Callable::CallError::CALL_OK;
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		(void)p_args;
		VariantPayload::clear(r_base);
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		(void)p_base;
		(void)p_args;
		// Nothing is written to p_base on this path, so a caller must not read a result from it.
		FAIL_ALWAYS_MSG("Cannot ptrcall nil constructor");
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::NIL;
	}
	static int get_argument_count() { return 0; }
	static Variant::Type get_base_type() { return Variant::NIL; }
};

/// Nil from a Nil argument. Registered as taking any type, so the general form is what
/// refuses the others.
class VariantConstructorNil {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		// The check has to stay ahead of the clear: a refused argument leaves the old value of the
		// result in place.
		if (p_args[0]->get_type() != Variant::NIL) {
			variant_construct_refuse(r_error, 0, Variant::NIL);
			return;
		}
		r_error.error = Callable::CallError::CALL_OK;
		VariantPayload::clear(&r_base);
	}
	// The argument is not looked at, so a value of another type would also give Nil here. Callers
	// that need the refusal must use the general form.
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		(void)p_args;
		VariantPayload::clear(r_base);
	}
	// The raw result of Nil is a Variant.
	static void ptr_construct(void *p_base, const void **p_args) {
		(void)p_args;
		// p_base must have room for a whole Variant, and it is treated as uninitialised memory: a
		// value already living there would not be released.
		memnew_placement(p_base, Variant);
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::NIL;
	}
	static int get_argument_count() { return 1; }
	static Variant::Type get_base_type() { return Variant::NIL; }
};

// The names follow the argument order, as in the other registration functions. Conversions between
// text and numbers are registered in one direction: int and float can be built from text, but no
// String constructor here takes a number.
void register_value_constructors() {
	add_constructor<VariantConstructNoArgsNil>(variant_constructor_names({}));
	add_constructor<VariantConstructorNil>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<bool>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<bool, bool>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<bool, int64_t>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<bool, double>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<int64_t>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<int64_t, int64_t>>(variant_constructor_names({ "from" }));
	// Uses the int64_t from double specialisation at the top of the file, so this is the path with
	// the defined result for NaN and out-of-range floats.
	add_constructor<VariantConstructor<int64_t, double>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<int64_t, bool>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorFromString<int64_t>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<double>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<double, double>>(variant_constructor_names({ "from" }));
	// A double holds integers exactly up to 2^53. Beyond that the nearest double is stored, so
	// 9007199254740993 becomes 9007199254740992.
	add_constructor<VariantConstructor<double, int64_t>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<double, bool>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorFromString<double>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<String>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<String, String>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<String, StringName>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<String, NodePath>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<StringName>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<StringName, StringName>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructor<StringName, String>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<NodePath>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<NodePath, NodePath>>(variant_constructor_names({ "from" }));
	// There is no NodePath constructor from a StringName; such a value has to become a String
	// first.
	add_constructor<VariantConstructor<NodePath, String>>(variant_constructor_names({ "from" }));

	add_constructor<VariantConstructNoArgs<::RID>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<::RID, ::RID>>(variant_constructor_names({ "from" }));
}
