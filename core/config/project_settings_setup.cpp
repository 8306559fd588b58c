// Start-up: where "res://" lives (a pack given on the command line, a pack appended to or
// beside the executable, the bundle, or a project folder) and the loading of its settings.

#include "core/config/project_settings.h"

#include "core/io/compression.h"
#include "core/io/dir_access.h"
#include "core/io/file_access_pack.h"
#include "core/io/resource_uid.h"
#include "core/object/script_server.h"
#include "core/os/os.h"

// ---- The pack registry behind the store ----

bool ProjectSettingsPackHooks::registry_is_disabled() {
	const PackedData *packs = PackedData::get_singleton();
	// A registry that does not exist counts as disabled.
	return !packs || packs->is_disabled();
}

Error ProjectSettingsPackHooks::registry_add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	PackedData *packs = PackedData::get_singleton();
	return packs ? packs->add_pack(p_path, p_replace_files, p_offset) : ERR_UNAVAILABLE;
}

void ProjectSettingsPackHooks::registry_add_project_folder_source() {
	if (PackedData *packs = PackedData::get_singleton()) {
		packs->add_pack_source(memnew(PackedSourceDirectory));
	}
}

void ProjectSettingsPackHooks::registry_use_pack_directory_access() {
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
}

// ---- Script classes and resource identifiers ----

void ProjectSettingsServiceHooks::script_server_add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path, bool p_is_abstract, bool p_is_tool) {
	ScriptServer::add_global_class(p_class, p_base, p_language, p_path, p_is_abstract, p_is_tool);
}

Error ProjectSettingsServiceHooks::resource_uid_reload_cache() {
	ResourceUID *uids = ResourceUID::get_singleton();
	return uids ? uids->load_from_cache(false) : ERR_UNAVAILABLE;
}

String ProjectSettingsServiceHooks::resource_uid_to_path(const String &p_uid) {
	// Without the registry the result is empty, which globalize_path() treats as an unresolved
	// identifier.
	return ResourceUID::get_singleton() ? ResourceUID::uid_to_path(p_uid) : String();
}

// ---- Mounting ----

bool ProjectSettings::_load_resource_pack(const String &p_pack, bool p_replace_files, int p_offset, bool p_main_pack) {
	// Without a pack registry every pack is refused, as by a disabled one.
	if (!pack_hooks.add_pack || (pack_hooks.is_disabled && pack_hooks.is_disabled())) {
		return false;
	}
	// "res://" is the project folder itself.
	if (p_pack == "res://") {
		return false;
	}

	const OS *os = OS::get_singleton();
	// Runs before the first extra pack when the platform names a resource folder, and
	// using_datapack keeps it from running twice. A main pack is the project itself, so no folder
	// is put beneath it.
	if (!p_main_pack && !using_datapack && os && !os->get_resource_dir().is_empty()) {
		// Keep the project folder's files reachable under the packs mounted over it.
		if (pack_hooks.add_project_folder_source) {
			pack_hooks.add_project_folder_source();
		}
		pack_hooks.add_pack("res://", false, 0);
		if (pack_hooks.use_pack_directory_access) {
			pack_hooks.use_pack_directory_access();
		}
		using_datapack = true;
	}

	// MAX turns a negative offset into 0 before the cast, where -1 would become a huge unsigned
	// number.
	if (pack_hooks.add_pack(p_pack, p_replace_files, uint64_t(MAX(p_offset, 0))) != OK) {
		return false;
	}

	if (project_loaded) {
		// Classes and resource identifiers the new pack declares become known.
		refresh_global_class_list();
		if (service_hooks.reload_uid_cache) {
			service_hooks.reload_uid_cache();
		}
	}

	// Reached by a main pack, or by an extra pack when there is no resource folder. Directory
	// access is switched only after the mount has succeeded, so a refused pack leaves it alone.
	if (!using_datapack) {
		if (pack_hooks.use_pack_directory_access) {
			pack_hooks.use_pack_directory_access();
		}
		using_datapack = true;
	}
	return true;
}

bool ProjectSettings::load_resource_pack(const String &p_pack, bool p_replace_files, int p_offset) {
	// Packs added through this call are never the main pack, so the project folder stays reachable
	// below them.
	return _load_resource_pack(p_pack, p_replace_files, p_offset, false);
}

Error ProjectSettings::_load_project_from(const String &p_folder) {
	return _load_settings_text_or_binary(p_folder.path_join("project.nemra"), p_folder.path_join("project.binary"));
}

void ProjectSettings::_read_override(const String &p_path, bool p_ignore_override) {
	if (!p_ignore_override) {
		// The result is dropped because an override file is optional and the project has been
		// loaded by this point.
		_load_settings_text(p_path);
	}
}

// Tries the places in a fixed order: the named pack, a pack at the executable, the platform's
// resource folder, the bundle, then the project folder. Each of the first three, once it applies,
// returns its own result even if the settings fail to load. Only the bundle falls through to the
// next place.
Error ProjectSettings::_setup(const String &p_path, const String &p_main_pack, bool p_upwards, bool p_ignore_override) {
	const OS *os = OS::get_singleton();

	if (os && !os->get_resource_dir().is_empty()) {
		resource_path = os->get_resource_dir().replace("\\", "/");
		if (resource_path.ends_with("/")) {
			// "/home/game/" becomes "/home/game"; code that needs the closing slash adds it with
			// path_join("").
			resource_path = resource_path.substr(0, resource_path.length() - 1);
		}
	}

	// A pack named on the command line: nothing else is searched.
	if (!p_main_pack.is_empty()) {
		const bool ok = _load_resource_pack(p_main_pack, false, 0, true);
		FAIL_IF_V_MSG(!ok, ERR_CANT_OPEN, vformat("Cannot open resource pack '%s'.", p_main_pack));
		const Error err = _load_project_from("res://");
		if (err == OK) {
			// This override is looked for beside the pack on disk, not inside it.
			_read_override(p_main_pack.get_base_dir().path_join("override.cfg"), p_ignore_override);
		}
		return err;
	}

	// A pack appended to the executable, or named after it.
	const String exec_path = os ? os->get_executable_path() : String();
	if (!exec_path.is_empty()) {
		const String exec_dir = exec_path.get_base_dir();
		const String exec_file = exec_path.get_file();
		// For "/opt/game.x86" the base is "game" and the file name "game.x86", so in each place
		// "game.pck" is tried before "game.x86.pck".
		const String exec_base = exec_file.get_basename();
		// A non-empty executable path can only have come from an existing OS object, so os needs
		// no test here.
		const String bundle_dir = os->get_bundle_resource_dir();

		// The executable itself is tried first, and a pack found inside it keeps the files beside
		// it from being considered.
		bool found = _load_resource_pack(exec_path, false, 0, true);
		// Without a bundle its two names are not tried (they would name the working folder).
		const String candidates[] = {
			bundle_dir.is_empty() ? String() : bundle_dir.path_join(exec_base + ".pck"),
			bundle_dir.is_empty() ? String() : bundle_dir.path_join(exec_file + ".pck"),
			exec_dir.path_join(exec_base + ".pck"),
			exec_dir.path_join(exec_file + ".pck"),
			exec_base + ".pck",
			exec_file + ".pck",
		};
		for (const String &candidate : candidates) {
			if (found) {
				break;
			}
			if (!candidate.is_empty()) {
				found = _load_resource_pack(candidate, false, 0, true);
			}
		}

		if (found) {
			const Error err = _load_project_from("res://");
			if (err == OK) {
				// The override inside the pack is read first, so the values of the one beside the
				// executable are set last.
				_read_override("res://override.cfg", p_ignore_override);
				_read_override(exec_dir.path_join("override.cfg"), p_ignore_override);
			}
			return err;
		}
	}

	// A resource folder the platform names.
	if (os && !os->get_resource_dir().is_empty()) {
		const Error err = _load_project_from("res://");
		if (err == OK) {
			_read_override("res://override.cfg", p_ignore_override);
		}
		return err;
	}

	// The application bundle's resources.
	resource_path = os ? os->get_bundle_resource_dir() : String();
	if (!resource_path.is_empty()) {
		if (resource_path.ends_with("/")) {
			resource_path = resource_path.substr(0, resource_path.length() - 1);
		}
		Ref<DirAccess> d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		FAIL_IF_V_MSG(d.is_null(), ERR_CANT_CREATE, vformat("Cannot create DirAccess for path '%s'.", resource_path));
		d->change_dir(resource_path);
		// A bundle without a loadable project is no error: the folder search below takes over and
		// sets resource_path anew.
		if (_load_project_from(resource_path) == OK) {
			_read_override(resource_path.path_join("override.cfg"), p_ignore_override);
			return OK;
		}
	}

	// The project folder, and with `p_upwards` its parents.
	Ref<DirAccess> d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	FAIL_IF_V_MSG(d.is_null(), ERR_CANT_CREATE, vformat("Cannot create DirAccess for path '%s'.", p_path));
	d->change_dir(p_path);

	String current = d->get_current_dir();
	Error err;
	while (true) {
		// Set before loading, since the text reader takes the project file's time from under
		// resource_path.
		resource_path = current.replace("\\", "/");
		err = _load_project_from(current);
		if (err == OK) {
			// A loaded project ends the search, also when overrides are ignored.
			_read_override(current.path_join("override.cfg"), p_ignore_override);
			// The length test keeps a project in the root folder at "/" instead of an empty path.
			if (resource_path.length() > 1 && resource_path.ends_with("/")) {
				resource_path = resource_path.substr(0, resource_path.length() - 1);
			}
			break;
		}
		if (!p_upwards) {
			break;
		}
		d->change_dir("..");
		if (d->get_current_dir() == current) {
			break; // The root was reached.
		}
		current = d->get_current_dir();
	}
	// After an unsuccessful climb this is the error of the last folder tried, not of the one the
	// search started in.
	return err;
}

// Everything after the custom settings file runs even when _setup() failed, so the data folder
// name and the compression fields are assigned in either case.
Error ProjectSettings::setup(const String &p_path, const String &p_main_pack, bool p_upwards, bool p_ignore_override) {
	const Error err = _setup(p_path, p_main_pack, p_upwards, p_ignore_override);
	if (err == OK && !p_ignore_override) {
		// Read after all other overrides and before the settings below are used, so this file can
		// still change the data folder and the compression values.
		const String custom_settings = get_setting_with_override("application/config/project_settings_override");
		if (!custom_settings.is_empty()) {
			_load_settings_text(custom_settings);
		}
	}

	// Has to come before load_scene_groups_cache(), whose path is built from this name.
	project_data_dir_name = bool(get_setting_with_override("application/config/use_hidden_project_data_directory")) ? String(".") + PROJECT_DATA_DIR_NAME_SUFFIX : String(PROJECT_DATA_DIR_NAME_SUFFIX);

	// These are static fields filled by copy, so a later change to the settings does not reach
	// them until this method runs again.
	Compression::zstd_long_distance_matching = get_setting_with_override("compression/formats/zstd/long_distance_matching");
	Compression::zstd_level = get_setting_with_override("compression/formats/zstd/compression_level");
	Compression::zstd_window_log_size = get_setting_with_override("compression/formats/zstd/window_log_size");
	Compression::zlib_level = get_setting_with_override("compression/formats/zlib/compression_level");
	Compression::gzip_level = get_setting_with_override("compression/formats/gzip/compression_level");

	load_scene_groups_cache();

	// Set last, so packs mounted during the first start-up do not trigger the class list and
	// identifier refresh in _load_resource_pack().
	project_loaded = err == OK;
	return err;
}
