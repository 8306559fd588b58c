#pragma once

// Helpers of the Variant and container tests: the text form of a Variant and of a type as
// standard strings, a type's default value, an Array (untyped or typed) built from a list of
// values, the names of a value's methods, and the argument pointers of a call.

#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <initializer_list>
#include <string>
#include <vector>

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

// The names of the value's methods (`get_method_list`), in order.
inline std::vector<std::string> method_names_of(const Variant &p_value) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	std::vector<std::string> names;
	for (const MethodInfo &info : list) {
		names.push_back(info.name.utf8().get_data());
	}
	return names;
}

// Pointers to the arguments, as a call takes them.
inline std::vector<const Variant *> argument_pointers(const std::vector<Variant> &p_args) {
	std::vector<const Variant *> pointers;
	for (const Variant &arg : p_args) {
		pointers.push_back(&arg);
	}
	return pointers;
}
