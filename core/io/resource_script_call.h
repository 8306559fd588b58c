#pragma once

// Private to the resource sources: calls a method that a script attached to an object
// overrides, by name, with engine values as arguments. True (with the result) when the
// script has the method; false when there is no script or it lacks the method.

#include "core/object/object.h"
#include "core/object/script_instance.h"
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
