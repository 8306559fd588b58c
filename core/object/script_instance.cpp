/*
 * Gives the default behaviour of a script instance for the operations a language may leave alone.
 * The defaults work through the operations it must supply: saved state is gathered with
 * `get_property_list` and `get`, argument counts and the RPC configuration come from `get_script`,
 * and `call_const` goes to `callp`. The remaining defaults are fixed answers that keep no state.
 */
#include "core/object/script_instance.h"

#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/pair.h"

void ScriptInstance::get_property_state(List<Pair<StringName, Variant>> &r_state) {
	List<PropertyInfo> properties;
	get_property_list(&properties);
	for (const PropertyInfo &property : properties) {
		if (!(property.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const StringName name = property.name;
		Variant value;
		// A listed property that `get` refuses is left out, not stored as nil.
		if (get(name, value)) {
			r_state.push_back(Pair<StringName, Variant>(name, value));
		}
	}
}

int ScriptInstance::get_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	// Starts at the instance's own script, so an override's count wins over the base script's. A
	// null base ends the walk.
	for (Ref<Script> script = get_script(); script.is_valid(); script = script->get_base_script()) {
		// Validity is tracked apart from the count, since 0 is also the right answer for a method
		// without arguments.
		bool valid = false;
		const int count = script->get_script_method_argument_count(p_method, &valid);
		if (valid) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return count;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return 0;
}

Variant ScriptInstance::call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	return callp(p_method, p_args, p_argcount, r_error);
}

String ScriptInstance::to_string(bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

void ScriptInstance::referenced() {
}

bool ScriptInstance::unreferenced() {
	return true;
}

bool ScriptInstance::is_placeholder_instance() const {
	return false;
}

void ScriptInstance::property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	(void)p_name;
	(void)p_value;
	if (r_valid) {
		*r_valid = false;
	}
}

Variant ScriptInstance::property_get_fallback(const StringName &p_name, bool *r_valid) {
	(void)p_name;
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

Variant ScriptInstance::get_rpc_config() const {
	const Ref<Script> script = get_script();
	return script.is_valid() ? script->get_rpc_config() : Variant();
}
