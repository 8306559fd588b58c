/*
 * Interns each name from its literal in a private constructor, which runs once, when get_singleton
 * first reaches its static object.
 */
#include "core/string/core_string_names.h"

CoreStringNames::CoreStringNames() :
	_iter_init("_iter_init", true),
	_iter_next("_iter_next", true),
	_iter_get("_iter_get", true),
	free_("free", true),
	script("script", true),
	script_changed("script_changed", true),
	property_list_changed("property_list_changed", true),
	notification("notification", true) {}

const CoreStringNames &CoreStringNames::get_singleton() {
	static const CoreStringNames names;
	return names;
}
