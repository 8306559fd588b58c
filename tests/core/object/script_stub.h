/*
 * Implements the script interface with fixed, empty answers. No method calls another or stores
 * anything, so overriding one leaves the rest unchanged: a double that makes has_method return
 * true must also override get_method_info and get_script_method_list if its answers are to agree.
 */
#pragma once

// A script that knows nothing: no methods, signals, properties, constants or source, no
// language, and cannot make instances. Test doubles derive from it and override only what
// they answer.

#include "core/object/script_language.h"

class StubScript : public Script {
public:
	bool can_instantiate() const override { return false; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_global_name() const override { return StringName(); }
	// The one answer that depends on its argument: a script inherits from itself, compared by
	// pointer, and from nothing else.
	bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
	StringName get_instance_base_type() const override { return StringName(); }
	// Null matches can_instantiate returning false; a double that allows instances has to override
	// both.
	ScriptInstance *instance_create(Object *p_this) override {
		(void)p_this;
		return nullptr;
	}
	PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) override {
		(void)p_this;
		return nullptr;
	}
	bool instance_has(const Object *p_this) const override {
		(void)p_this;
		return false;
	}
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	// The text is dropped, so has_source_code stays false and get_source_code stays empty after a
	// call.
	void set_source_code(const String &p_code) override { (void)p_code; }
	// Reports success although there is nothing to load, and is_valid remains false afterwards.
	Error reload(bool p_keep_state = false) override {
		(void)p_keep_state;
		return OK;
	}
	bool has_method(const StringName &p_method) const override {
		(void)p_method;
		return false;
	}
	bool has_static_method(const StringName &p_method) const override {
		(void)p_method;
		return false;
	}
	// The result is a default MethodInfo for whatever name is asked, so only has_method says that
	// the method is unknown.
	MethodInfo get_method_info(const StringName &p_method) const override {
		(void)p_method;
		return MethodInfo();
	}
	bool is_tool() const override { return false; }
	bool is_valid() const override { return false; }
	bool is_abstract() const override { return false; }
	ScriptLanguage *get_language() const override { return nullptr; }
	bool has_script_signal(const StringName &p_signal) const override {
		(void)p_signal;
		return false;
	}
	// Here and in the other list getters the caller's container is left as it was, neither filled
	// nor cleared.
	void get_script_signal_list(List<MethodInfo> *r_signals) const override { (void)r_signals; }
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		(void)p_property;
		(void)r_value;
		return false;
	}
	void update_exports() override {}
	void get_script_method_list(List<MethodInfo> *r_list) const override { (void)r_list; }
	void get_script_property_list(List<PropertyInfo> *r_list) const override { (void)r_list; }
	// No member is known, so the result is -1 rather than a line number.
	int get_member_line(const StringName &p_member) const override {
		(void)p_member;
		return -1;
	}
	void get_constants(HashMap<StringName, Variant> *r_constants) override { (void)r_constants; }
	void get_members(HashSet<StringName> *r_members) override { (void)r_members; }
	bool is_placeholder_fallback_enabled() const override { return false; }
	Variant get_rpc_config() const override { return Variant(); }
};
