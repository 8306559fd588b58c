#pragma once

// TypedArray<T>: an Array whose element type is set to T when it is made, so that a bound
// method's declared result or argument says what the Array holds ("TypedArray<Dictionary>" is
// listed as an Array of Dictionary). It adds no data: it shares its body like any Array, and a
// TypedArray may be passed wherever an Array is expected. Value element types only (String,
// Dictionary, StringName, ...); the reflection layer describes it (core/object/type_info.h).
//
//   TypedArray<Dictionary> list;        // typed to DICTIONARY, empty
//   list.push_back(Dictionary());

#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"

template <typename T>
class TypedArray : public Array {
public:
	/// The Variant type of the elements.
	static constexpr Variant::Type ELEMENT_TYPE = variant_type_of<T>();

	/// A new empty Array typed to T.
	TypedArray() { set_typed(ELEMENT_TYPE, StringName(), Variant()); }
	/// Shares an Array that is already typed to T; any other is converted element by element
	/// into a new typed Array (elements that do not convert leave it empty, as `assign` does).
	TypedArray(const Array &p_from) :
			Array(_is_typed_to_element(p_from) ? p_from : Array(p_from, ELEMENT_TYPE, StringName(), Variant())) {}

private:
	static bool _is_typed_to_element(const Array &p_array) {
		return p_array.get_typed_builtin() == uint32_t(ELEMENT_TYPE) && p_array.get_typed_class_name() == StringName() && p_array.get_typed_script().get_type() == Variant::NIL;
	}
};
