#pragma once

// Helpers of the Variant and container tests: the text form of a Variant and of a type as
// standard strings, a type's default value, and an Array (untyped or typed) built from a list
// of values.

#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <initializer_list>
#include <string>

// The text form of a value (what `stringify` and printing give), as UTF-8.
inline std::string variant_text(const Variant &p_value) {
	return p_value.stringify().utf8().get_data();
}

// The name of a Variant type ("Vector2", "PackedByteArray", ...).
inline std::string variant_type_name(Variant::Type p_type) {
	return Variant::get_type_name(p_type).utf8().get_data();
}

// The default value of a type, made by its constructor without arguments.
inline Variant default_value_of(Variant::Type p_type) {
	Variant value;
	Callable::CallError error;
	Variant::construct(p_type, value, nullptr, 0, error);
	return value;
}

// An untyped Array holding the values in order.
inline Array array_of(std::initializer_list<Variant> p_values) {
	Array array;
	for (const Variant &value : p_values) {
		array.push_back(value);
	}
	return array;
}

// An Array typed to hold p_type (a built-in type: no class, no script), holding the values.
inline Array typed_array_of(Variant::Type p_type, std::initializer_list<Variant> p_values) {
	Array array;
	array.set_typed(p_type, StringName(), Variant());
	for (const Variant &value : p_values) {
		array.push_back(value);
	}
	return array;
}
