#pragma once

// SettingsHooks: how code below the project settings (the deferred-call queue, file and
// directory access, the OS object) reaches them. The settings object installs the hooks when
// it becomes the singleton and clears them when it goes; a null hook means there are no
// settings. Installed on the main thread during start-up, before other threads read them.
//
//   const int mb = SettingsHooks::global_def_or(PropertyInfo(Variant::INT, "a/b"), 32, true, 32);

#include "core/object/property_info.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"

struct SettingsHooks {
	/// Declares a setting with its description and default; answers its value.
	Variant (*global_def)(const PropertyInfo &p_info, const Variant &p_default, bool p_restart_if_changed) = nullptr;
	/// Whether the project lists the feature among its custom features.
	bool (*has_custom_feature)(const String &p_feature) = nullptr;
	/// The folder "res://" stands for (empty while none is known).
	bool (*get_resource_path)(String &r_path) = nullptr;
	/// A setting's value with feature overrides applied.
	Variant (*get_setting_with_override)(const StringName &p_name) = nullptr;
	/// A "res://", "uid://" or "user://" path as a file-system path.
	String (*globalize_path)(const String &p_path) = nullptr;

	static void install(const SettingsHooks &p_hooks);
	static const SettingsHooks &get();

	/// `global_def` when settings exist, else the fallback.
	static Variant global_def_or(const PropertyInfo &p_info, const Variant &p_default, bool p_restart_if_changed, const Variant &p_fallback);
};

namespace settings_hooks_state {
inline SettingsHooks installed;
}

inline void SettingsHooks::install(const SettingsHooks &p_hooks) {
	settings_hooks_state::installed = p_hooks;
}

inline const SettingsHooks &SettingsHooks::get() {
	return settings_hooks_state::installed;
}

inline Variant SettingsHooks::global_def_or(const PropertyInfo &p_info, const Variant &p_default, bool p_restart_if_changed, const Variant &p_fallback) {
	const SettingsHooks &hooks = get();
	return hooks.global_def ? hooks.global_def(p_info, p_default, p_restart_if_changed) : p_fallback;
}
