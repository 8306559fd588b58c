#pragma once

// Helpers for the tests of a class's script methods: the registered signature of a bound
// method (argument names and default values) and a call by name through Object::callp with
// Variant arguments, the call error kept for the test to check.
//
//   const BoundSignature sig = bound_signature("Time", "get_ticks_usec");
//   Callable::CallError ce;
//   const Variant v = call_bound(object, ce, "get_date_string_from_unix_time", int64_t(0));

#include "core/object/class_db.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "tests/test_utils.h"

#include <string>
#include <vector>

struct BoundSignature {
	bool found = false;
	std::vector<std::string> argument_names;
	std::vector<Variant> defaults;
};

/// The signature the class itself binds under the name (found false when it binds none).
inline BoundSignature bound_signature(const StringName &p_class, const char *p_method) {
	BoundSignature signature;
	MethodInfo info;
	if (ClassDB::get_method_info(p_class, StringName(p_method), &info, true)) {
		signature.found = true;
		for (const PropertyInfo &argument : info.arguments) {
			signature.argument_names.push_back(utf8_of(argument.name));
		}
		signature.defaults = to_std_vector(info.default_arguments);
	}
	return signature;
}

/// The names of the methods the class itself binds, in registration order (then its
/// ancestors', unless `p_no_inheritance`).
inline std::vector<std::string> bound_method_names(const StringName &p_class, bool p_no_inheritance = true) {
	List<MethodInfo> methods;
	ClassDB::get_method_list(p_class, &methods, p_no_inheritance);
	std::vector<std::string> names;
	for (const MethodInfo &info : methods) {
		names.push_back(utf8_of(info.name));
	}
	return names;
}

/// Calls the method by name with the arguments turned into Variants.
template <typename... Args>
Variant call_bound(Object &p_object, Callable::CallError &r_error, const char *p_method, const Args &...p_args) {
	const Variant values[sizeof...(Args) + 1] = { Variant(p_args)..., Variant() };
	const Variant *pointers[sizeof...(Args) + 1];
	for (size_t i = 0; i <= sizeof...(Args); i++) {
		pointers[i] = &values[i];
	}
	r_error = Callable::CallError();
	return p_object.callp(StringName(p_method), pointers, int(sizeof...(Args)), r_error);
}
