#pragma once

// The project settings the resource system reads, each through one function. The settings
// store does not exist yet: each function gives the setting's default, and is the one place
// to read the store from once it does.

#include "core/string/ustring.h"

class Dictionary;

namespace ResourceSettings {

/// "application/config/name" (default: empty).
String get_project_name();
/// The project data folder: "res://.nemra", or "res://nemra" when
/// "application/config/use_hidden_project_data_directory" is off (default: on).
String get_project_data_path();
/// An absolute path inside the project folder made a "res://" path; with no project folder
/// known yet, every path stays as it is.
String localize_path(const String &p_path);
/// Whether "internationalization/locale/translation_remaps" exists (default: it does not).
bool has_translation_remaps();
/// "internationalization/locale/translation_remaps" (default: empty).
Dictionary get_translation_remaps();

} // namespace ResourceSettings
