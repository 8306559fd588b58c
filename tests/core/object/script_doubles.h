/*
 * Supplies a script and a script instance whose answers a test sets through public fields. The
 * instance's method queries and calls all go through find, so an entry added to the table shows up
 * in has_method, the argument count and callp together.
 */
#pragma once

// Test doubles for the script hook: a script with a resource path, and an instance of it whose
// methods answer from a small table and whose text can be switched on.

#include "core/object/object.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"
#include "tests/core/object/script_stub.h"
#include "tests/core/object/script_instance_stub.h"

#include <map>
#include <string>

class PathScript : public StubScript {
public:
	StringName get_global_name() const override { return StringName(); }
	// Compares identity only, so a null Ref or another script gives false.
	bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
};

class TableScriptInstance : public StubScriptInstance {
public:
	struct Method {
		int argument_count = 0;
		Variant result;
	};

	Object *owner = nullptr;
	// The Ref keeps the script alive as long as this instance, while owner is a plain pointer that
	// is not freed here.
	Ref<Script> script;
	std::map<std::string, Method> methods;
	bool gives_text = false;
	String text;
	// When set, the flag it points to must outlive this instance, as the destructor writes to it.
	bool *destroyed = nullptr;

	TableScriptInstance(Object *p_owner, const Ref<Script> &p_script) :
		owner(p_owner), script(p_script) {}
	~TableScriptInstance() override {
		if (destroyed) {
			*destroyed = true;
		}
	}

	Object *get_owner_object() override { return owner; }
	bool has_method(const StringName &p_method) const override { return find(p_method) != nullptr; }
	int get_method_argument_count(const StringName &p_method, bool *r_is_valid) const override {
		const Method *method = find(p_method);
		if (r_is_valid) {
			*r_is_valid = method != nullptr;
		}
		return method ? method->argument_count : 0;
	}
	Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) override {
		(void)p_args;
		const Method *method = find(p_method);
		if (method == nullptr) {
			r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		// Only a shortage is an error: with argument_count 2, one argument fails with expected =
		// 2, while three are accepted and the stored result is returned.
		if (p_argcount < method->argument_count) {
			r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
			r_error.expected = method->argument_count;
			return Variant();
		}
		r_error.error = Callable::CallError::CALL_OK;
		return method->result;
	}
	String to_string(bool *r_valid) override {
		if (!gives_text) {
			return ScriptInstance::to_string(r_valid);
		}
		*r_valid = true;
		return text;
	}
	Ref<Script> get_script() const override { return script; }

private:
	// Keys are compared as UTF-8 text. The returned pointer stays valid until its entry is erased.
	const Method *find(const StringName &p_method) const {
		const auto it = methods.find(String(p_method).utf8().get_data());
		return it == methods.end() ? nullptr : &it->second;
	}
};
