// Variant: access by integer index. Components of the vectors, Quaternion and Color; columns of
// Transform2D, Basis and Projection (fixed sizes: a negative index is out of bounds); characters
// of a String and elements of the packed arrays and of Array (sequences: a negative index counts
// from the end); the entry of a Dictionary under an INT key. One accessor structure per type,
// `VariantIndexedSetGet_<Type>`.

#include "core/variant/variant.h"

#include "core/variant/dictionary.h"
#include "core/variant/variant_setget_internal.h"
#include "core/variant/variant_type_check.h"

#include <type_traits>

namespace {

// One type's indexed accessors and element type. The checked getter also serves as the
// validated one.
struct IndexedAccessorRecord {
	Variant::IndexedCheckedSetter setter = nullptr;
	Variant::IndexedCheckedGetter getter = nullptr;
	Variant::IndexedValidatedSetter validated_setter = nullptr;
	Variant::IndexedValidatedGetter validated_getter = nullptr;
	Variant::IndexedPtrSetter ptr_setter = nullptr;
	Variant::IndexedPtrGetter ptr_getter = nullptr;
	Variant::Type element_type = Variant::NIL;
	bool registered = false;
};

// Zero-filled until registration; never emptied.
IndexedAccessorRecord indexed_accessor_table[Variant::VARIANT_MAX];

// A sequence index counts from the end when negative; true when it then lies in the sequence.
_FORCE_INLINE_ bool normalize_sequence_index(int64_t &r_index, int64_t p_size) {
	if (r_index < 0) {
		r_index += p_size;
	}
	return r_index >= 0 && r_index < p_size;
}

// How an element of storage type S travels in Variants and raw values: integers as 64-bit,
// reals as doubles, anything else as itself.
template <typename S>
using IndexedWide = std::conditional_t<std::is_integral_v<S>, int64_t, std::conditional_t<std::is_floating_point_v<S>, double, S>>;

// The storage value of a number: an INT keeps the bits that fit (two's complement), a FLOAT is
// truncated toward zero first (to 32 bits for the narrow integers), a real is rounded once.
template <typename S>
_FORCE_INLINE_ S indexed_from_int(int64_t p_value) {
	if constexpr (std::is_integral_v<S>) {
		return S(std::make_unsigned_t<S>(uint64_t(p_value)));
	} else {
		return S(p_value);
	}
}

template <typename S>
_FORCE_INLINE_ S indexed_from_float(double p_value) {
	if constexpr (std::is_same_v<S, int64_t>) {
		return Math::truncate_to_int64(p_value);
	} else if constexpr (std::is_integral_v<S>) {
		return S(std::make_unsigned_t<S>(uint32_t(Math::truncate_to_int32(p_value))));
	} else {
		return S(p_value);
	}
}

// The storage value from its travelling form, as the validated and raw setters take it.
template <typename S>
_FORCE_INLINE_ S indexed_narrow(const IndexedWide<S> &p_value) {
	if constexpr (std::is_integral_v<S>) {
		return indexed_from_int<S>(p_value);
	} else {
		return S(p_value);
	}
}

// Reads a checked setter's value into the storage type: numbers convert (an INT or a FLOAT for
// a numeric element), anything else must be exactly the element's type.
template <typename S>
_FORCE_INLINE_ bool indexed_accept(const Variant *p_value, S &r_stored) {
	if constexpr (std::is_arithmetic_v<S>) {
		switch (p_value->get_type()) {
			case Variant::INT:
				r_stored = indexed_from_int<S>(*VariantPayload::get<int64_t>(p_value));
				return true;
			case Variant::FLOAT:
				r_stored = indexed_from_float<S>(*VariantPayload::get<double>(p_value));
				return true;
			default:
				return false;
		}
	} else {
		if (p_value->get_type() != variant_type_of<S>()) {
			return false;
		}
		r_stored = *VariantPayload::get<S>(p_value);
		return true;
	}
}

template <typename S>
_FORCE_INLINE_ void indexed_store_output(Variant *r_value, const S &p_element) {
	const IndexedWide<S> wide = IndexedWide<S>(p_element);
	VariantPayload::retype<IndexedWide<S>>(r_value);
	*VariantPayload::get<IndexedWide<S>>(r_value) = wide;
}

// ---- Fixed-size values ----------------------------------------------------
// K gives the base type B, the element's storage type S, the count N and element access.
// Numbers check the index before the value; columns check the value first.

template <typename K>
struct VariantIndexedFixed {
	using B = typename K::Base;
	using S = typename K::Stored;
	static constexpr bool value_first = !std::is_arithmetic_v<S>;

	static _FORCE_INLINE_ bool in_range(int64_t p_index) { return uint64_t(p_index) < uint64_t(K::COUNT); }

	static void set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_valid, bool *r_oob) {
		S stored{};
		if (value_first && !indexed_accept(p_value, stored)) {
			*r_oob = false;
			*r_valid = false;
			return;
		}
		if (!in_range(p_index)) {
			*r_oob = true;
			*r_valid = false;
			return;
		}
		if (!value_first && !indexed_accept(p_value, stored)) {
			*r_oob = false;
			*r_valid = false;
			return;
		}
		K::write(*VariantPayload::get<B>(p_base), int(p_index), stored);
		*r_oob = false;
		*r_valid = true;
	}
	static void get(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob) {
		if (!in_range(p_index)) {
			*r_oob = true;
			return;
		}
		indexed_store_output<S>(r_value, K::read(*VariantPayload::get<B>(p_base), int(p_index)));
		*r_oob = false;
	}
	static void validated_set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_oob) {
		if (!in_range(p_index)) {
			*r_oob = true;
			return;
		}
		K::write(*VariantPayload::get<B>(p_base), int(p_index), indexed_narrow<S>(*VariantPayload::get<IndexedWide<S>>(p_value)));
		*r_oob = false;
	}
	static void ptr_set(void *p_base, int64_t p_index, const void *p_value) {
		FAIL_INDEX(p_index, int64_t(K::COUNT));
		K::write(*static_cast<B *>(p_base), int(p_index), indexed_narrow<S>(*static_cast<const IndexedWide<S> *>(p_value)));
	}
	static void ptr_get(const void *p_base, int64_t p_index, void *r_value) {
		FAIL_INDEX(p_index, int64_t(K::COUNT));
		*static_cast<IndexedWide<S> *>(r_value) = IndexedWide<S>(K::read(*static_cast<const B *>(p_base), int(p_index)));
	}
	static constexpr Variant::Type element_type() { return variant_type_of<IndexedWide<S>>(); }
};

// Elements reached with the base's own subscript.
template <typename B, typename S, int N>
struct IndexedSubscriptKind {
	using Base = B;
	using Stored = S;
	static constexpr int COUNT = N;
	static _FORCE_INLINE_ S read(const B &p_base, int p_index) { return p_base[p_index]; }
	static _FORCE_INLINE_ void write(B &p_base, int p_index, const S &p_value) { p_base[p_index] = p_value; }
};

// A Basis is stored as rows; its elements are the columns.
struct IndexedBasisColumnKind {
	using Base = Basis;
	using Stored = Vector3;
	static constexpr int COUNT = 3;
	static _FORCE_INLINE_ Vector3 read(const Basis &p_base, int p_index) { return p_base.get_column(p_index); }
	static _FORCE_INLINE_ void write(Basis &p_base, int p_index, const Vector3 &p_value) { p_base.set_column(p_index, p_value); }
};

// ---- Sequences ------------------------------------------------------------

// The packed arrays: the element written is the one the Variant's holder shares with its other
// copies (the buffer itself is copy-on-write against other holders).
template <typename E>
struct VariantIndexedPacked {
	static constexpr bool value_first = !std::is_arithmetic_v<E>;

	static void set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_valid, bool *r_oob) {
		Vector<E> &array = *VariantPayload::get<Vector<E>>(p_base);
		E stored{};
		if (value_first && !indexed_accept(p_value, stored)) {
			*r_oob = false;
			*r_valid = false;
			return;
		}
		if (!normalize_sequence_index(p_index, array.size())) {
			*r_oob = true;
			*r_valid = false;
			return;
		}
		if (!value_first && !indexed_accept(p_value, stored)) {
			*r_oob = false;
			*r_valid = false;
			return;
		}
		array.ptrw()[p_index] = stored;
		*r_oob = false;
		*r_valid = true;
	}
	static void get(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob) {
		const Vector<E> &array = *VariantPayload::get<Vector<E>>(p_base);
		if (!normalize_sequence_index(p_index, array.size())) {
			*r_oob = true;
			return;
		}
		indexed_store_output<E>(r_value, array.ptr()[p_index]);
		*r_oob = false;
	}
	static void validated_set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_oob) {
		Vector<E> &array = *VariantPayload::get<Vector<E>>(p_base);
		if (!normalize_sequence_index(p_index, array.size())) {
			*r_oob = true;
			return;
		}
		array.ptrw()[p_index] = indexed_narrow<E>(*VariantPayload::get<IndexedWide<E>>(p_value));
		*r_oob = false;
	}
	static void ptr_set(void *p_base, int64_t p_index, const void *p_value) {
		Vector<E> &array = *static_cast<Vector<E> *>(p_base);
		const int64_t size = array.size();
		normalize_sequence_index(p_index, size);
		FAIL_INDEX(p_index, size);
		array.ptrw()[p_index] = indexed_narrow<E>(*static_cast<const IndexedWide<E> *>(p_value));
	}
	static void ptr_get(const void *p_base, int64_t p_index, void *r_value) {
		const Vector<E> &array = *static_cast<const Vector<E> *>(p_base);
		const int64_t size = array.size();
		normalize_sequence_index(p_index, size);
		FAIL_INDEX(p_index, size);
		*static_cast<IndexedWide<E> *>(r_value) = IndexedWide<E>(array.ptr()[p_index]);
	}
	static constexpr Variant::Type element_type() { return variant_type_of<IndexedWide<E>>(); }
};

// An empty String removes the character; a longer one puts its first character in its place.
_FORCE_INLINE_ void string_put_character(String &r_string, int64_t p_index, const String &p_value) {
	if (p_value.is_empty()) {
		r_string.remove_at(int(p_index));
	} else {
		r_string.set(int(p_index), p_value[0]);
	}
}

struct VariantIndexedSetGet_String {
	static void set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_valid, bool *r_oob) {
		if (p_value->get_type() != Variant::STRING) {
			*r_oob = false;
			*r_valid = false;
			return;
		}
		String &string = *VariantPayload::get<String>(p_base);
		if (!normalize_sequence_index(p_index, string.length())) {
			*r_oob = true;
			*r_valid = false;
			return;
		}
		string_put_character(string, p_index, *VariantPayload::get<String>(p_value));
		*r_oob = false;
		*r_valid = true;
	}
	static void get(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob) {
		const String &string = *VariantPayload::get<String>(p_base);
		if (!normalize_sequence_index(p_index, string.length())) {
			*r_oob = true;
			return;
		}
		const char32_t character[2] = { string[int(p_index)], 0 };
		*r_value = String(character);
		*r_oob = false;
	}
	static void validated_set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_oob) {
		String &string = *VariantPayload::get<String>(p_base);
		if (!normalize_sequence_index(p_index, string.length())) {
			*r_oob = true;
			return;
		}
		string_put_character(string, p_index, *VariantPayload::get<String>(p_value));
		*r_oob = false;
	}
	static void ptr_set(void *p_base, int64_t p_index, const void *p_value) {
		String &string = *static_cast<String *>(p_base);
		const int64_t size = string.length();
		normalize_sequence_index(p_index, size);
		FAIL_INDEX(p_index, size);
		string_put_character(string, p_index, *static_cast<const String *>(p_value));
	}
	static void ptr_get(const void *p_base, int64_t p_index, void *r_value) {
		const String &string = *static_cast<const String *>(p_base);
		const int64_t size = string.length();
		normalize_sequence_index(p_index, size);
		FAIL_INDEX(p_index, size);
		const char32_t character[2] = { string[int(p_index)], 0 };
		*static_cast<String *>(r_value) = String(character);
	}
	static constexpr Variant::Type element_type() { return Variant::STRING; }
};

// A read-only Array refuses writes as out of bounds, without a report; a typed Array's own
// check may still refuse the value (it reports that itself).
struct VariantIndexedSetGet_Array {
	static void set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_valid, bool *r_oob) {
		Array &array = *VariantPayload::get<Array>(p_base);
		if (array.is_read_only() || !normalize_sequence_index(p_index, array.size())) {
			*r_oob = true;
			*r_valid = false;
			return;
		}
		array.set(int(p_index), *p_value);
		*r_oob = false;
		*r_valid = true;
	}
	static void get(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob) {
		const Array &array = *VariantPayload::get<Array>(p_base);
		if (!normalize_sequence_index(p_index, array.size())) {
			*r_oob = true;
			return;
		}
		*r_value = array[int(p_index)];
		*r_oob = false;
	}
	static void validated_set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_oob) {
		bool valid = false;
		set(p_base, p_index, p_value, &valid, r_oob);
	}
	static void ptr_set(void *p_base, int64_t p_index, const void *p_value) {
		Array &array = *static_cast<Array *>(p_base);
		const int64_t size = array.size();
		normalize_sequence_index(p_index, size);
		FAIL_INDEX(p_index, size);
		array.set(int(p_index), *static_cast<const Variant *>(p_value)); // Its read-only and type checks report.
	}
	static void ptr_get(const void *p_base, int64_t p_index, void *r_value) {
		const Array &array = *static_cast<const Array *>(p_base);
		const int64_t size = array.size();
		normalize_sequence_index(p_index, size);
		FAIL_INDEX(p_index, size);
		*static_cast<Variant *>(r_value) = array[int(p_index)];
	}
	static constexpr Variant::Type element_type() { return Variant::NIL; }
};

// The index is an INT key; a read-only Dictionary reports its refusal as out of bounds.
struct VariantIndexedSetGet_Dictionary {
	static void set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_valid, bool *r_oob) {
		Dictionary &dictionary = *VariantPayload::get<Dictionary>(p_base);
		*r_valid = dictionary.set(p_index, *p_value);
		*r_oob = dictionary.is_read_only();
	}
	static void get(const Variant *p_base, int64_t p_index, Variant *r_value, bool *r_oob) {
		const Variant *value = VariantPayload::get<Dictionary>(p_base)->getptr(p_index);
		if (value == nullptr) {
			*r_oob = true;
			return;
		}
		*r_value = *value;
		*r_oob = false;
	}
	static void validated_set(Variant *p_base, int64_t p_index, const Variant *p_value, bool *r_oob) {
		Dictionary &dictionary = *VariantPayload::get<Dictionary>(p_base);
		dictionary.set(p_index, *p_value);
		*r_oob = dictionary.is_read_only();
	}
	static void ptr_set(void *p_base, int64_t p_index, const void *p_value) {
		static_cast<Dictionary *>(p_base)->set(p_index, *static_cast<const Variant *>(p_value));
	}
	// The key must be present; an absent one is reported and the output left alone.
	static void ptr_get(const void *p_base, int64_t p_index, void *r_value) {
		const Variant *value = static_cast<const Dictionary *>(p_base)->getptr(p_index);
		FAIL_IF_NULL(value);
		*static_cast<Variant *>(r_value) = *value;
	}
	static constexpr Variant::Type element_type() { return Variant::NIL; }
};

template <typename T>
void register_indexed(Variant::Type p_type) {
	IndexedAccessorRecord &record = indexed_accessor_table[p_type];
	record.setter = &T::set;
	record.getter = &T::get;
	record.validated_setter = &T::validated_set;
	record.validated_getter = &T::get;
	record.ptr_setter = &T::ptr_set;
	record.ptr_getter = &T::ptr_get;
	record.element_type = T::element_type();
	record.registered = true;
}

} // namespace

void register_indexed_setters_getters() {
	register_indexed<VariantIndexedSetGet_String>(Variant::STRING);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Vector2, real_t, 2>>>(Variant::VECTOR2);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Vector2i, int32_t, 2>>>(Variant::VECTOR2I);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Vector3, real_t, 3>>>(Variant::VECTOR3);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Vector3i, int32_t, 3>>>(Variant::VECTOR3I);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Vector4, real_t, 4>>>(Variant::VECTOR4);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Vector4i, int32_t, 4>>>(Variant::VECTOR4I);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Quaternion, real_t, 4>>>(Variant::QUATERNION);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Color, float, 4>>>(Variant::COLOR);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Transform2D, Vector2, 3>>>(Variant::TRANSFORM2D);
	register_indexed<VariantIndexedFixed<IndexedBasisColumnKind>>(Variant::BASIS);
	register_indexed<VariantIndexedFixed<IndexedSubscriptKind<Projection, Vector4, 4>>>(Variant::PROJECTION);

	register_indexed<VariantIndexedPacked<uint8_t>>(Variant::PACKED_BYTE_ARRAY);
	register_indexed<VariantIndexedPacked<int32_t>>(Variant::PACKED_INT32_ARRAY);
	register_indexed<VariantIndexedPacked<int64_t>>(Variant::PACKED_INT64_ARRAY);
	register_indexed<VariantIndexedPacked<float>>(Variant::PACKED_FLOAT32_ARRAY);
	register_indexed<VariantIndexedPacked<double>>(Variant::PACKED_FLOAT64_ARRAY);
	register_indexed<VariantIndexedPacked<String>>(Variant::PACKED_STRING_ARRAY);
	register_indexed<VariantIndexedPacked<Vector2>>(Variant::PACKED_VECTOR2_ARRAY);
	register_indexed<VariantIndexedPacked<Vector3>>(Variant::PACKED_VECTOR3_ARRAY);
	register_indexed<VariantIndexedPacked<Color>>(Variant::PACKED_COLOR_ARRAY);
	register_indexed<VariantIndexedPacked<Vector4>>(Variant::PACKED_VECTOR4_ARRAY);

	register_indexed<VariantIndexedSetGet_Array>(Variant::ARRAY);
	register_indexed<VariantIndexedSetGet_Dictionary>(Variant::DICTIONARY);
}

/*************************************************************************/
/*  Queries and access                                                   */
/*************************************************************************/

Variant::Type Variant::get_indexed_element_type(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", Variant::VARIANT_MAX);
	return indexed_accessor_table[p_type].element_type;
}

Variant::IndexedValidatedSetter Variant::get_member_validated_indexed_setter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	return indexed_accessor_table[p_type].validated_setter;
}

Variant::IndexedValidatedGetter Variant::get_member_validated_indexed_getter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	return indexed_accessor_table[p_type].validated_getter;
}

Variant::IndexedPtrSetter Variant::get_member_ptr_indexed_setter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	return indexed_accessor_table[p_type].ptr_setter;
}

Variant::IndexedPtrGetter Variant::get_member_ptr_indexed_getter(Variant::Type p_type) {
	VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
	return indexed_accessor_table[p_type].ptr_getter;
}

void Variant::set_indexed(int64_t p_index, const Variant &p_value, bool &r_valid, bool &r_oob) {
	const IndexedAccessorRecord &record = indexed_accessor_table[type];
	if (!record.registered) {
		r_valid = false;
		r_oob = false;
		return;
	}
	record.setter(this, p_index, &p_value, &r_valid, &r_oob);
}

Variant Variant::get_indexed(int64_t p_index, bool &r_valid, bool &r_oob) const {
	const IndexedAccessorRecord &record = indexed_accessor_table[type];
	if (!record.registered) {
		r_valid = false;
		r_oob = false;
		return Variant();
	}
	Variant ret;
	record.getter(this, p_index, &ret, &r_oob);
	r_valid = !r_oob;
	return ret;
}
