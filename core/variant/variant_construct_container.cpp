// Constructors of Dictionary, Array and the ten packed arrays: the empty container, the copy
// (the same Array or Dictionary; a packed array sharing its elements copy-on-write), the typed
// Array and Dictionary built from a base container, and the conversions between an Array and
// each packed array.

#include "core/variant/variant_construct_families.h"

#include "core/variant/array.h"
#include "core/variant/dictionary.h"

/// A new Array typed as given, filled from the base by `Array::assign` (which reports what it
/// cannot take). The general form refuses a base that is not an Array, a type that is not an
/// int and a class name that is neither a String nor a StringName.
class VariantConstructorTypedArray {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		int failed = -1;
		Variant::Type expected = Variant::NIL;
		if (p_args[0]->get_type() != Variant::ARRAY) {
			failed = 0;
			expected = Variant::ARRAY;
		} else if (p_args[1]->get_type() != Variant::INT) {
			failed = 1;
			expected = Variant::INT;
		} else if (p_args[2]->get_type() != Variant::STRING && p_args[2]->get_type() != Variant::STRING_NAME) {
			failed = 2;
			expected = Variant::STRING_NAME;
		}
		if (failed >= 0) {
			variant_construct_refuse(r_error, failed, expected);
			return;
		}
		variant_construct_store(&r_base, Array(*VariantPayload::get<Array>(p_args[0]), uint32_t(uint64_t(*VariantPayload::get<int64_t>(p_args[1]))), p_args[2]->operator StringName(), *p_args[3]));
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, Array(*VariantPayload::get<Array>(p_args[0]), uint32_t(uint64_t(*VariantPayload::get<int64_t>(p_args[1]))), *VariantPayload::get<StringName>(p_args[2]), *p_args[3]));
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, Array(*static_cast<const Array *>(p_args[0]), uint32_t(uint64_t(*static_cast<const int64_t *>(p_args[1]))), *static_cast<const StringName *>(p_args[2]), *static_cast<const Variant *>(p_args[3])));
	}
	static Variant::Type get_argument_type(int p_argument) {
		switch (p_argument) {
			case 0:
				return Variant::ARRAY;
			case 1:
				return Variant::INT;
			case 2:
				return Variant::STRING_NAME;
			default:
				return Variant::NIL; // The script, and every index past the arguments.
		}
	}
	static int get_argument_count() { return 4; }
	static Variant::Type get_base_type() { return Variant::ARRAY; }
};

/// A new Dictionary typed as given for keys and values, filled from the base by
/// `Dictionary::assign`. Unlike the typed Array, a class name must be a StringName.
class VariantConstructorTypedDictionary {
	static Dictionary _make(const Dictionary &p_base, int64_t p_key_type, const StringName &p_key_class_name, const Variant &p_key_script, int64_t p_value_type, const StringName &p_value_class_name, const Variant &p_value_script) {
		return Dictionary(p_base, uint32_t(uint64_t(p_key_type)), p_key_class_name, p_key_script, uint32_t(uint64_t(p_value_type)), p_value_class_name, p_value_script);
	}

public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		static constexpr Variant::Type checked[] = { Variant::DICTIONARY, Variant::INT, Variant::STRING_NAME, Variant::NIL, Variant::INT, Variant::STRING_NAME };
		for (int i = 0; i < 6; i++) {
			if (checked[i] != Variant::NIL && p_args[i]->get_type() != checked[i]) {
				variant_construct_refuse(r_error, i, checked[i]);
				return;
			}
		}
		validated_construct(&r_base, p_args);
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, _make(*VariantPayload::get<Dictionary>(p_args[0]), *VariantPayload::get<int64_t>(p_args[1]), *VariantPayload::get<StringName>(p_args[2]), *p_args[3], *VariantPayload::get<int64_t>(p_args[4]), *VariantPayload::get<StringName>(p_args[5]), *p_args[6]));
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, Dictionary(_make(*static_cast<const Dictionary *>(p_args[0]), *static_cast<const int64_t *>(p_args[1]), *static_cast<const StringName *>(p_args[2]), *static_cast<const Variant *>(p_args[3]), *static_cast<const int64_t *>(p_args[4]), *static_cast<const StringName *>(p_args[5]), *static_cast<const Variant *>(p_args[6]))));
	}
	static Variant::Type get_argument_type(int p_argument) {
		switch (p_argument) {
			case 0:
				return Variant::DICTIONARY;
			case 1:
			case 4:
				return Variant::INT;
			case 2:
			case 5:
				return Variant::STRING_NAME;
			default:
				return Variant::NIL; // The scripts, and every index past the arguments.
		}
	}
	static int get_argument_count() { return 7; }
	static Variant::Type get_base_type() { return Variant::DICTIONARY; }
};

// A new untyped Array holding one Variant per element, of the element's Variant type.
template <typename E>
static Array _construct_array_from_packed(const Vector<E> &p_from) {
	Array array;
	const int64_t size = p_from.size();
	array.resize(int(size));
	const E *elements = p_from.ptr();
	for (int64_t i = 0; i < size; i++) {
		array[int(i)] = Variant(elements[i]);
	}
	return array;
}

// The Array's elements, each converted by the element type's rule (the Variant conversion to
// the element type: an element it has no rule for becomes the element's zero value).
template <typename E>
static Vector<E> _construct_packed_from_array(const Array &p_from) {
	const int size = p_from.size();
	Vector<E> packed;
	if (packed.resize(size) != OK) {
		return packed;
	}
	E *elements = packed.ptrw();
	for (int i = 0; i < size; i++) {
		elements[i] = p_from[i].operator E();
	}
	return packed;
}

/// A packed array of elements E from an Array argument (the general form refuses any other).
template <typename E>
class VariantConstructorFromArray {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		if (p_args[0]->get_type() != Variant::ARRAY) {
			variant_construct_refuse(r_error, 0, Variant::ARRAY);
			return;
		}
		validated_construct(&r_base, p_args);
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, _construct_packed_from_array<E>(*VariantPayload::get<Array>(p_args[0])));
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, Vector<E>(_construct_packed_from_array<E>(*static_cast<const Array *>(p_args[0]))));
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return Variant::ARRAY;
	}
	static int get_argument_count() { return 1; }
	static Variant::Type get_base_type() { return variant_type_of<Vector<E>>(); }
};

/// An Array from a packed array of elements E (the general form refuses any other argument).
template <typename E>
class VariantConstructorToArray {
public:
	static void construct(Variant &r_base, const Variant **p_args, Callable::CallError &r_error) {
		if (p_args[0]->get_type() != variant_type_of<Vector<E>>()) {
			variant_construct_refuse(r_error, 0, variant_type_of<Vector<E>>());
			return;
		}
		validated_construct(&r_base, p_args);
	}
	static void validated_construct(Variant *r_base, const Variant **p_args) {
		variant_construct_store(r_base, _construct_array_from_packed(*VariantPayload::get<Vector<E>>(p_args[0])));
	}
	static void ptr_construct(void *p_base, const void **p_args) {
		memnew_placement(p_base, Array(_construct_array_from_packed(*static_cast<const Vector<E> *>(p_args[0]))));
	}
	static Variant::Type get_argument_type(int p_argument) {
		(void)p_argument;
		return variant_type_of<Vector<E>>();
	}
	static int get_argument_count() { return 1; }
	static Variant::Type get_base_type() { return Variant::ARRAY; }
};

// The three constructors of one packed type: empty, copy (or conversion), from an Array.
template <typename E>
static void _register_packed_constructors() {
	add_constructor<VariantConstructNoArgs<Vector<E>>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Vector<E>, Vector<E>>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorFromArray<E>>(variant_constructor_names({ "from" }));
}

void register_container_constructors() {
	add_constructor<VariantConstructNoArgs<Dictionary>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Dictionary, Dictionary>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorTypedDictionary>(variant_constructor_names({ "base", "key_type", "key_class_name", "key_script", "value_type", "value_class_name", "value_script" }));

	add_constructor<VariantConstructNoArgs<Array>>(variant_constructor_names({}));
	add_constructor<VariantConstructor<Array, Array>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorTypedArray>(variant_constructor_names({ "base", "type", "class_name", "script" }));
	add_constructor<VariantConstructorToArray<uint8_t>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<int32_t>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<int64_t>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<float>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<double>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<String>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<Vector2>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<Vector3>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<Color>>(variant_constructor_names({ "from" }));
	add_constructor<VariantConstructorToArray<Vector4>>(variant_constructor_names({ "from" }));

	_register_packed_constructors<uint8_t>();
	_register_packed_constructors<int32_t>();
	_register_packed_constructors<int64_t>();
	_register_packed_constructors<float>();
	_register_packed_constructors<double>();
	_register_packed_constructors<String>();
	_register_packed_constructors<Vector2>();
	_register_packed_constructors<Vector3>();
	_register_packed_constructors<Color>();
	_register_packed_constructors<Vector4>();
}
