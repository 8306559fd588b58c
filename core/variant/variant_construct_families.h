#pragma once

// The constructor families: class templates of static functions, one instance per registered
// constructor, each giving the general, validated and raw forms, the registered argument
// types and the argument count that a ConstructorRecord holds. Internal to core/variant:
// included only by the variant_construct sources, each of which instantiates and registers
// one group of types.
//
//   add_constructor<VariantConstructor<Vector2, double, double>>(variant_constructor_names({ "x", "y" }));
//
// Every form computes the new value before it touches the result, so a result that is also
// one of the arguments reads the argument intact (callers must still not rely on it).

#include "core/templates/vector.h"
#include "core/variant/variant_payload.h"

#include <initializer_list>
#include <type_traits>
#include <utility>

/// One registered constructor: its three forms, its argument types and its argument names.
struct ConstructorRecord {
	void (*construct)(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) = nullptr;
	Variant::ValidatedConstructor validated_construct = nullptr;
	Variant::PTRConstructor ptr_construct = nullptr;
	Variant::Type (*get_argument_type)(int p_argument) = nullptr;
	int argument_count = 0;
	Vector<String> arg_names;
};

/// Appends the record to the type's list (variant_construct.cpp).
void variant_construct_append(Variant::Type p_type, const ConstructorRecord &p_record);
/// The record at the index of the type's list; null (silently) when there is none. For the
/// tests of the general forms, which the public queries do not hand out.
const ConstructorRecord *variant_construct_get_record(Variant::Type p_type, int p_constructor);
/// The names as a Vector of Strings, in order.
Vector<String> variant_constructor_names(std::initializer_list<const char *> p_names);

/// Registers the constructor family instance T with the names of its arguments. A name list
/// that does not match the argument count is reported and the constructor left out.
template <typename T>
void add_constructor(const Vector<String> &arg_names) {
	FAIL_IF_MSG(arg_names.size() != T::get_argument_count(), vformat("Argument names size mismatch for '%s'.", Variant::get_type_name(T::get_base_type())));
	ConstructorRecord record;
	record.construct = &T::construct;
	record.validated_construct = &T::validated_construct;
	record.ptr_construct = &T::ptr_construct;
	record.get_argument_type = &T::get_argument_type;
	record.argument_count = T::get_argument_count();
	record.arg_names = arg_names;
	variant_construct_append(T::get_base_type(), record);
}

// The registration of each group, in its own source.
void register_value_constructors();
void register_math_constructors();
void register_object_constructors();
void register_container_constructors();

// ---- Arguments -------------------------------------------------------------

/// How an argument of registered value type A is read in the three forms: converted from any
/// Variant (general), straight from a Variant holding A (validated), from a raw value.
template <typename A>
struct VariantConstructArgument {
	static_assert(!std::is_same_v<A, Object *>, "OBJECT arguments are read by the Object families");
	static constexpr Variant::Type TYPE = variant_type_of<A>();
	static _FORCE_INLINE_ A from_variant(const Variant &p_value) {
		if (p_value.get_type() == TYPE) {
			return *VariantPayload::get<A>(&p_value); // The common case: no conversion.
		}
		return p_value.operator A();
	}
	static _FORCE_INLINE_ const A &validated(const Variant *p_value) { return *VariantPayload::get<A>(p_value); }
	static _FORCE_INLINE_ const A &raw(const void *p_value) { return *static_cast<const A *>(p_value); }
};

/// A single-precision argument (a rotation, skew or angle): registered as a float, passed as
/// a double in the validated and raw forms and rounded once.
template <>
struct VariantConstructArgument<float> {
	static constexpr Variant::Type TYPE = Variant::FLOAT;
	static _FORCE_INLINE_ float from_variant(const Variant &p_value) {
		return p_value.get_type() == Variant::FLOAT ? float(*VariantPayload::get<double>(&p_value)) : p_value.operator float();
	}
	static _FORCE_INLINE_ float validated(const Variant *p_value) { return float(*VariantPayload::get<double>(p_value)); }
	static _FORCE_INLINE_ float raw(const void *p_value) { return float(*static_cast<const double *>(p_value)); }
};

/// A raw bool is one byte, any non-zero byte counting as true.
template <>
struct VariantConstructArgument<bool> {
	static constexpr Variant::Type TYPE = Variant::BOOL;
	static _FORCE_INLINE_ bool from_variant(const Variant &p_value) {
		return p_value.get_type() == Variant::BOOL ? *VariantPayload::get<bool>(&p_value) : p_value.operator bool();
	}
	static _FORCE_INLINE_ bool validated(const Variant *p_value) { return *VariantPayload::get<bool>(p_value); }
	static _FORCE_INLINE_ bool raw(const void *p_value) { return *static_cast<const uint8_t *>(p_value) != 0; }
};

// ---- Results ---------------------------------------------------------------

/// A general form's refusal of an argument: CALL_INVALID_ARGUMENT with its index and the type
/// it should have had.
_FORCE_INLINE_ void variant_construct_refuse(Callable::CallError &r_error, int p_argument, Variant::Type p_expected) {
	r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
	r_error.argument = p_argument;
	r_error.expected = p_expected;
}

template <typename T>
struct VariantConstructIsPacked : std::false_type {};
template <typename E>
struct VariantConstructIsPacked<Vector<E>> : std::true_type {};

/// Stores a new value of type T in a Variant that may hold anything. A packed array always
/// gets a holder of its own: the old holder keeps its elements for its other sharers.
template <typename T>
_FORCE_INLINE_ void variant_construct_store(Variant *r_base, T &&p_value) {
	if constexpr (VariantConstructIsPacked<std::decay_t<T>>::value) {
		VariantPayload::initialize(r_base, variant_type_of<std::decay_t<T>>());
	} else {
		VariantPayload::retype<std::decay_t<T>>(r_base);
	}
	*VariantPayload::get<std::decay_t<T>>(r_base) = std::forward<T>(p_value);
}

/// The value a component constructor computes; the type's own constructor unless a group
/// source specialises it.
template <typename T, typename... P>
struct VariantConstructValue {
	static _FORCE_INLINE_ T make(const P &...p_args) { return T(p_args...); }
};

// ---- Families --------------------------------------------------------------

/// The default value of T.
template <typename T>
class VariantConstructNoArgs {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		(void)p_args;
		variant_construct_store(&r_base, T());
		r_error.error = Callable::CallError::CALL_OK;
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		(void)p_args;
		variant_construct_store(r_base, T());
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		(void)p_args;
		memnew_placement(p_base, T());
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::NIL;
	}
	static int get_argument_count() { return 0; }
	static Variant::Type get_base_type() { return variant_type_of<T>(); }
};

/// T from arguments of the registered types P: a copy, a conversion or the components. The
/// general form converts each argument with the Variant conversion of its registered type
/// (the dispatch admitted it with `can_convert_strict`) and never fails.
template <typename T, typename... P>
class VariantConstructor {
	static constexpr Variant::Type argument_types[sizeof...(P)] = { VariantConstructArgument<P>::TYPE... };

	template <size_t... I>
	static _FORCE_INLINE_ T _from_variants(const Variant **p_args, std::index_sequence<I...>) {
		return VariantConstructValue<T, P...>::make(VariantConstructArgument<P>::from_variant(*p_args[I])...);
	}
	template <size_t... I>
	static _FORCE_INLINE_ T _from_validated(const Variant **p_args, std::index_sequence<I...>) {
		return VariantConstructValue<T, P...>::make(VariantConstructArgument<P>::validated(p_args[I])...);
	}
	template <size_t... I>
	static _FORCE_INLINE_ T _from_raw(const void **p_args, std::index_sequence<I...>) {
		return VariantConstructValue<T, P...>::make(VariantConstructArgument<P>::raw(p_args[I])...);
	}

public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		r_error.error = Callable::CallError::CALL_OK;
		variant_construct_store(&r_base, _from_variants(p_args, std::index_sequence_for<P...>()));
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, _from_validated(p_args, std::index_sequence_for<P...>()));
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, T(_from_raw(p_args, std::index_sequence_for<P...>())));
	}
	static Variant::Type get_argument_type(int p_argument) {
		// Compared unsigned: a negative index is past the arguments as well.
		return uint32_t(p_argument) < sizeof...(P) ? argument_types[p_argument] : Variant::NIL;
	}
	static int get_argument_count() { return int(sizeof...(P)); }
	static Variant::Type get_base_type() { return variant_type_of<T>(); }
};
