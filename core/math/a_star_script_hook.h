#pragma once

// Private to the path finders: asks the object's script for a search hook (`_compute_cost`,
// `_estimate_cost`, `_filter_neighbor`) with its two ids. True with the script's answer when
// the script defines the method and accepts the call; a refused call counts as not defined.
// Native extension overrides join here with the engine's general virtual-method dispatch.

#include "core/object/object.h"
#include "core/object/script_instance.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

inline bool a_star_script_hook(const Object *p_owner, const char *p_method, const Variant &p_a, const Variant &p_b, Variant &r_result) {
	ScriptInstance *script = p_owner->get_script_instance();
	if (script == nullptr) {
		return false;
	}
	const Variant *args[] = { &p_a, &p_b };
	Callable::CallError ce;
	r_result = script->callp(StringName(p_method), args, 2, ce);
	return ce.error == Callable::CallError::CALL_OK;
}
