// The script interface of the settings store.

#include "core/config/project_settings.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/variant/dictionary.h"

// Gives scripts their access to the settings store: it registers the callable methods by name,
// with their default arguments, and the change signal. The names are what scripts depend on, so
// renaming one breaks its callers.
void ProjectSettings::_bind_methods() {
	ClassDB::bind_method("has_setting", &ProjectSettings::has_setting);
	ClassDB::bind_method("set_setting", &ProjectSettings::set_setting);
	// A method pointer carries no default arguments, so the header's default is repeated here and
	// has to be kept equal to it.
	ClassDB::bind_method("get_setting", &ProjectSettings::get_setting, DEFVAL(Variant()));
	ClassDB::bind_method("get_setting_with_override", &ProjectSettings::get_setting_with_override);
	ClassDB::bind_method("get_global_class_list", &ProjectSettings::get_global_class_list);
	ClassDB::bind_method("get_setting_with_override_and_custom_features", &ProjectSettings::get_setting_with_override_and_custom_features);
	ClassDB::bind_method("set_order", &ProjectSettings::set_order);
	ClassDB::bind_method("get_order", &ProjectSettings::get_order);
	ClassDB::bind_method("set_initial_value", &ProjectSettings::set_initial_value);
	ClassDB::bind_method("set_as_basic", &ProjectSettings::set_as_basic);
	ClassDB::bind_method("set_as_internal", &ProjectSettings::set_as_internal);
	ClassDB::bind_method("add_property_info", &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_method("set_restart_if_changed", &ProjectSettings::set_restart_if_changed);
	ClassDB::bind_method("clear", &ProjectSettings::clear);
	ClassDB::bind_method("localize_path", &ProjectSettings::localize_path);
	ClassDB::bind_method("globalize_path", &ProjectSettings::globalize_path);
	ClassDB::bind_method("save", &ProjectSettings::save);
	ClassDB::bind_method("load_resource_pack", &ProjectSettings::load_resource_pack, DEFVAL(true), DEFVAL(0));
	// Scripts reach a wrapper that takes just the file name; the custom values, features and merge
	// switch of the C++ `save_custom` stay out of their reach.
	ClassDB::bind_method("save_custom", &ProjectSettings::_save_custom_bnd);

	// No arguments: a listener must read its settings again.
	ADD_SIGNAL(MethodInfo("settings_changed"));
}
