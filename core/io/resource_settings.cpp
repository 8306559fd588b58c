/*
 * Answers each project setting with a fixed default: an empty name, the hidden data folder, paths
 * returned unchanged and no translation remaps.
 */
#include "core/io/resource_settings.h"

#include "core/variant/dictionary.h"

namespace ResourceSettings {

String get_project_name() {
	return String();
}

String get_project_data_path() {
	const bool hidden = true;
	return hidden ? String("res://.nemra") : String("res://nemra");
}

String localize_path(const String &p_path) {
	return p_path;
}

bool has_translation_remaps() {
	return false;
}

Dictionary get_translation_remaps() {
	return Dictionary();
}

} // namespace ResourceSettings
