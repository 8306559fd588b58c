#include "core/object/script_instance.h"

#include "core/object/script_language.h"
#include "core/string/ustring.h"

int ScriptInstance::get_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	(void)p_method;
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return 0;
}

String ScriptInstance::to_string(bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	return String();
}

bool ScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	(void)p_name;
	(void)p_value;
	return false;
}

bool ScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	(void)p_name;
	(void)r_ret;
	return false;
}
