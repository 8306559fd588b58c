#pragma once

// Private to the resource sources: calls a method that a script attached to an object
// overrides, by name, with engine values as arguments. True (with the result) when the
// script has the method; false when there is no script or it lacks the method.
// Also the script paths of the global script classes built on one engine class.

#include "core/object/object.h"
#include "core/object/script_instance.h"
#include "core/object/script_server.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

template <typename... Args>
bool resource_call_script_override(const Object *p_object, const StringName &p_method, Variant *r_ret, const Args &...p_args) {
	ScriptInstance *instance = p_object->get_script_instance();
	if (instance == nullptr) {
		return false;
	}
	const Variant values[sizeof...(p_args) + 1] = { Variant(p_args)..., Variant() };
	const Variant *pointers[sizeof...(p_args) + 1];
	for (size_t i = 0; i < sizeof...(p_args); i++) {
		pointers[i] = &values[i];
	}
	Callable::CallError ce;
	const Variant ret = instance->callp(p_method, pointers, int(sizeof...(p_args)), ce);
	if (ce.error != Callable::CallError::CALL_OK) {
		return false;
	}
	if (r_ret) {
		*r_ret = ret;
	}
	return true;
}

// The script paths of the global script classes whose engine class at the root is exactly
// the given one (not one derived from it), in the order of the class list.
inline Vector<String> resource_global_class_paths_on(const StringName &p_native_base) {
	Vector<String> paths;
	List<StringName> global_classes;
	ScriptServer::get_global_class_list(&global_classes);
	for (const StringName &class_name : global_classes) {
		if (ScriptServer::get_global_class_native_base(class_name) == p_native_base) {
			paths.push_back(ScriptServer::get_global_class_path(class_name));
		}
	}
	return paths;
}
