#pragma once

// TypeInfoOf<T>: what the reflection layer shows of a type that appears as an argument or
// result of a bound method: its Variant type (`variant_type`), the metadata number of its
// exact native width (`metadata`) and its description (`describe()`, a PropertyInfo with an
// empty name). Worked out at compile time; stateless. Included by the binding templates, not by
// class headers.
//
//   TypeInfoOf<int64_t>::metadata;           // METADATA_INT_IS_INT64
//   TypeInfoOf<Ref<Resource>>::describe();   // OBJECT, hint RESOURCE_TYPE "Resource"

#include "core/object/enum_cast.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/variant/typed_array.h"
#include "core/variant/variant_payload.h"

#include <type_traits>

/// The metadata numbers: the exact native width of an integer or real value.
enum TypeInfoMetadata : int32_t {
	METADATA_NONE,
	METADATA_INT_IS_INT8,
	METADATA_INT_IS_INT16,
	METADATA_INT_IS_INT32,
	METADATA_INT_IS_INT64,
	METADATA_INT_IS_UINT8,
	METADATA_INT_IS_UINT16,
	METADATA_INT_IS_UINT32,
	METADATA_INT_IS_UINT64,
	METADATA_REAL_IS_FLOAT,
	METADATA_REAL_IS_DOUBLE,
	METADATA_INT_IS_CHAR16,
	METADATA_INT_IS_CHAR32,
};

/// The class-info form of a qualified enumeration name: the pieces between "::" (empty ones
/// dropped) joined with "."; of three or more pieces only the last two are kept.
String enum_class_info_name(const String &p_qualified_name);

// A type shown as a plain value of its Variant type.
template <Variant::Type TYPE, TypeInfoMetadata METADATA = METADATA_NONE, uint32_t USAGE = PROPERTY_USAGE_DEFAULT>
struct TypeInfoPlain {
	static constexpr Variant::Type variant_type = TYPE;
	static constexpr int32_t metadata = METADATA;
	static PropertyInfo describe() { return PropertyInfo(TYPE, String(), PROPERTY_HINT_NONE, String(), USAGE); }
};

/// Value types (String, the math types, containers, packed arrays) as themselves.
template <typename T, typename = void>
struct TypeInfoOf : TypeInfoPlain<variant_type_of<T>()> {};

template <>
struct TypeInfoOf<bool> : TypeInfoPlain<Variant::BOOL> {};
template <>
struct TypeInfoOf<int8_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_INT8> {};
template <>
struct TypeInfoOf<uint8_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_UINT8> {};
template <>
struct TypeInfoOf<int16_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_INT16> {};
template <>
struct TypeInfoOf<uint16_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_UINT16> {};
template <>
struct TypeInfoOf<int32_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_INT32> {};
template <>
struct TypeInfoOf<uint32_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_UINT32> {};
template <>
struct TypeInfoOf<long> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_INT64> {};
template <>
struct TypeInfoOf<long long> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_INT64> {};
template <>
struct TypeInfoOf<unsigned long> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_UINT64> {};
template <>
struct TypeInfoOf<unsigned long long> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_UINT64> {};
template <>
struct TypeInfoOf<char16_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_CHAR16> {};
template <>
struct TypeInfoOf<char32_t> : TypeInfoPlain<Variant::INT, METADATA_INT_IS_CHAR32> {};
template <>
struct TypeInfoOf<float> : TypeInfoPlain<Variant::FLOAT, METADATA_REAL_IS_FLOAT> {};
template <>
struct TypeInfoOf<double> : TypeInfoPlain<Variant::FLOAT, METADATA_REAL_IS_DOUBLE> {};
/// Any value.
template <>
struct TypeInfoOf<Variant> : TypeInfoPlain<Variant::NIL, METADATA_NONE, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT> {};
/// A plain Array.
template <>
struct TypeInfoOf<Vector<Variant>> : TypeInfoPlain<Variant::ARRAY> {};

template <>
struct TypeInfoOf<ObjectID> {
	static constexpr Variant::Type variant_type = Variant::INT;
	static constexpr int32_t metadata = METADATA_INT_IS_UINT64;
	static PropertyInfo describe() { return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_INT_IS_OBJECTID); }
};

/// An Array typed to a value type: the hint names the element's Variant type.
template <typename T>
struct TypeInfoOf<TypedArray<T>> {
	static constexpr Variant::Type variant_type = Variant::ARRAY;
	static constexpr int32_t metadata = METADATA_NONE;
	static PropertyInfo describe() { return PropertyInfo(Variant::ARRAY, String(), PROPERTY_HINT_ARRAY_TYPE, Variant::get_type_name(TypedArray<T>::ELEMENT_TYPE)); }
};

// An enumeration or a set of its flags: an int that names its enum.
template <typename E, uint32_t USAGE>
struct TypeInfoEnum {
	static constexpr Variant::Type variant_type = Variant::INT;
	static constexpr int32_t metadata = METADATA_NONE;
	static PropertyInfo describe() {
		return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | USAGE, enum_class_info_name(EnumCastName<E>::name));
	}
};

template <typename E>
struct TypeInfoOf<E, std::enable_if_t<std::is_enum_v<E>>> : TypeInfoEnum<E, PROPERTY_USAGE_CLASS_IS_ENUM> {};
template <typename E>
struct TypeInfoOf<BitField<E>> : TypeInfoEnum<E, PROPERTY_USAGE_CLASS_IS_BITFIELD> {};

/// A pointer to an object of class T: an object that names its class.
template <typename T>
struct TypeInfoOf<T *, std::enable_if_t<std::is_base_of_v<Object, std::remove_const_t<T>>>> {
	static constexpr Variant::Type variant_type = Variant::OBJECT;
	static constexpr int32_t metadata = METADATA_NONE;
	static PropertyInfo describe() { return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT, std::remove_const_t<T>::get_class_static()); }
};

/// A native pointer that is not an object (an extension's opaque data): an integer holding the
/// address.
template <>
struct TypeInfoOf<void *> {
	static constexpr Variant::Type variant_type = Variant::INT;
	static constexpr int32_t metadata = METADATA_NONE;
	static PropertyInfo describe() { return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_INT_IS_POINTER, "void"); }
};

/// A counted reference: a resource-type hint naming the class.
template <typename T>
struct TypeInfoOf<Ref<T>> {
	static constexpr Variant::Type variant_type = Variant::OBJECT;
	static constexpr int32_t metadata = METADATA_NONE;
	static PropertyInfo describe() { return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_RESOURCE_TYPE, T::get_class_static()); }
};

/// The traits of a parameter or result as declared (`const String &` is String).
template <typename T>
using TypeInfoOfArg = TypeInfoOf<std::remove_cv_t<std::remove_reference_t<T>>>;

/// One step of the argument-index walk: when `p_arg` is the running index, the description of
/// T replaces `r_info`; the running index moves on in any case.
template <typename T>
void bound_argument_type_info(int p_arg, int &r_index, PropertyInfo &r_info) {
	if (p_arg == r_index) {
		r_info = TypeInfoOfArg<T>::describe();
	}
	r_index++;
}

/// The description of argument `p_arg` of the parameter list P...; the default description
/// for an index outside 0 .. N - 1.
template <typename... P>
PropertyInfo bound_argument_info(int p_arg) {
	PropertyInfo info;
	int index = 0;
	(bound_argument_type_info<P>(p_arg, index, info), ...);
	(void)p_arg;
	(void)index;
	return info;
}

/// The Variant type of argument `p_arg` of P...; NIL outside 0 .. N - 1.
template <typename... P>
Variant::Type bound_argument_type(int p_arg) {
	Variant::Type type = Variant::NIL;
	int index = 0;
	((type = (p_arg == index++ ? TypeInfoOfArg<P>::variant_type : type)), ...);
	(void)p_arg;
	(void)index;
	return type;
}
