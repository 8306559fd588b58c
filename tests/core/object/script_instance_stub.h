/*
 * Gives script instance doubles a base whose answers are fixed, plus one double that runs test
 * functions as methods. The base reports every property and method as unknown and ignores
 * notifications. MethodTableScript replaces callp with a lookup in its table and supplies the
 * owner and script getters, which the base leaves to derived classes.
 */
#pragma once

// A script instance that knows no properties, methods or notifications: test doubles derive
// from it and override only what they answer.

#include "core/object/property_info.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "tests/test_utils.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class StubScriptInstance : public ScriptInstance {
public:
	bool set(const StringName &p_name, const Variant &p_value) override {
		(void)p_name;
		(void)p_value;
		return false;
	}
	// False means the property is not known here; r_ret keeps whatever the caller had in it.
	bool get(const StringName &p_name, Variant &r_ret) const override {
		(void)p_name;
		(void)r_ret;
		return false;
	}
	void get_property_list(List<PropertyInfo, DefaultAllocator> *p_properties) const override { (void)p_properties; }
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override {
		(void)p_name;
		// The flag is optional for the caller, but only it tells an unknown property from one
		// whose type is NIL.
		if (r_is_valid) {
			*r_is_valid = false;
		}
		return Variant::NIL;
	}
	void validate_property(PropertyInfo &p_property) const override { (void)p_property; }
	bool property_can_revert(const StringName &p_name) const override {
		(void)p_name;
		return false;
	}
	bool property_get_revert(const StringName &p_name, Variant &r_ret) const override {
		(void)p_name;
		(void)r_ret;
		return false;
	}
	void get_method_list(List<MethodInfo, DefaultAllocator> *p_list) const override { (void)p_list; }
	bool has_method(const StringName &p_method) const override {
		(void)p_method;
		return false;
	}
	Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) override {
		(void)p_method;
		(void)p_args;
		(void)p_argcount;
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	void notification(int p_notification, bool p_reversed = false) override {
		(void)p_notification;
		(void)p_reversed;
	}
	ScriptLanguage *get_language() override { return nullptr; }
};

// A script instance that answers the methods in its table (each a function of the call's
// arguments) and records the name of every call it is offered.
class MethodTableScript : public StubScriptInstance {
public:
	std::map<std::string, std::function<Variant(const Variant **, int)>> methods;
	std::vector<std::string> calls;

	Object *get_owner_object() override { return nullptr; }
	Ref<Script> get_script() const override { return Ref<Script>(); }
	Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) override {
		const std::string name = utf8_of(p_method);
		// Recorded before the lookup, so names missing from the table are logged too, and repeated
		// calls appear once per call.
		calls.push_back(name);
		auto found = methods.find(name);
		if (found == methods.end()) {
			r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Callable::CallError::CALL_OK;
		// The argument count is not checked here, so a function must test it before indexing the
		// arguments. It cannot report a call error either, as CALL_OK is already set and r_error
		// is not passed on.
		return found->second(p_args, p_argcount);
	}
};
