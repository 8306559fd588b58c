#pragma once

// PlaceHolderScriptInstance: stands in for a script that cannot run (not compiled, a tool-less
// script in the editor, an extension language without a runtime), so that objects keep and
// save their script property values although no script code runs. Values equal to the
// script's defaults are not stored. A script may switch its placeholders to fallback mode
// (Script::is_placeholder_fallback_enabled, asked at every operation): then they keep any
// property written through `property_set_fallback`.
//
// Owned by its object, like any script instance; holds a reference to its script for its whole
// life, and tells the script (placeholder_erased) before it drops it. Used from the thread that
// uses its object.

#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/object/script_instance.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"

class PlaceHolderScriptInstance : public ScriptInstance {
	Object *owner = nullptr;
	List<PropertyInfo> properties;
	HashMap<StringName, Variant> values;
	HashMap<StringName, Variant> constants;
	ScriptLanguage *language = nullptr;
	Ref<Script> script;

	// A placeholder the extension interface made without a script answers as one whose
	// script declares nothing.
	bool _fallback_enabled() const;
	bool _script_default(const StringName &p_name, Variant &r_value) const;

public:
	/// Outside fallback mode: stores the value, or forgets it when it equals the script's
	/// default; false for a property the script has no default for. Always false in fallback
	/// mode.
	bool set(const StringName &p_name, const Variant &p_value) override;
	/// A stored value, else a constant, else (outside fallback mode) the script's default.
	bool get(const StringName &p_name, Variant &r_ret) const override;
	/// The descriptions of the last `update`, and those `property_set_fallback` added.
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	void validate_property(PropertyInfo &p_property) const override { (void)p_property; }
	bool property_can_revert(const StringName &p_name) const override;
	bool property_get_revert(const StringName &p_name, Variant &r_ret) const override;

	Object *get_owner_object() override { return owner; }

	void get_method_list(List<MethodInfo> *p_list) const override;
	/// Whether the script or one of its bases has the method; false in fallback mode.
	bool has_method(const StringName &p_method) const override;
	int get_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const override;
	/// Nothing runs: CALL_METHOD_NOT_FOUND and nil.
	Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) override;
	void notification(int p_notification, bool p_reversed = false) override;

	Ref<Script> get_script() const override;
	bool is_placeholder_instance() const override { return true; }

	/// In fallback mode stores the value (and a description, once per name); `r_valid` is
	/// false in both modes.
	void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr) override;
	/// In fallback mode a stored value or a constant; otherwise invalid and nil.
	Variant property_get_fallback(const StringName &p_name, bool *r_valid = nullptr) override;

	/// Nil: a placeholder takes no remote calls.
	Variant get_rpc_config() const override { return Variant(); }
	ScriptLanguage *get_language() override { return language; }

	/// Takes the script's current property descriptions and new values: keeps stored values of
	/// the right type, drops those no longer declared or equal to their default, tells the
	/// owner when this is its script instance, and refreshes the constants.
	void update(const List<PropertyInfo> &p_properties, const HashMap<StringName, Variant> &p_values);

	PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner);
	~PlaceHolderScriptInstance() override;
};
