// Where "res://" and "user://" lie on disk, the project data folder, autoloads, global groups
// and the global script class list.

#include "core/config/project_settings.h"

#include "core/io/config_file.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/os/os.h"
#include "core/string/char_utils.h"
#include "core/variant/dictionary.h"

// ---- Paths ----

String ProjectSettings::localize_path(const String &p_path) const {
	const String path = p_path.simplify_path();
	// The prefix test is only a quick way out. With the project in "/home/game", the path
	// "/home/game2/a" passes it and is turned away by the folder comparison below.
	if (resource_path.is_empty() || (path.is_absolute_path() && !path.begins_with(resource_path))) {
		return path;
	}

	// A path that already names a scheme stays as it is.
	const int scheme_end = path.find("://");
	if (scheme_end > 0) {
		bool scheme = true;
		for (int i = 0; i < scheme_end; i++) {
			if (!is_ascii_alphanumeric_char(path[i])) {
				scheme = false;
				break;
			}
		}
		if (scheme) {
			return path;
		}
	}

	Ref<DirAccess> dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	// Works for folders that exist. A file, or a path not yet created, fails to open as a folder
	// and goes on to the parent handling below.
	if (dir.is_valid() && dir->change_dir(path) == OK) {
		// The trailing "/" on both sides keeps a sibling folder whose name merely starts with
		// the project folder's name outside "res://".
		const String current = dir->get_current_dir().replace("\\", "/").path_join("");
		const String root = resource_path.path_join("");
		if (current.begins_with(root)) {
			return current.replace_first(root, "res://");
		}
		return path;
	}

	const int sep = path.rfind("/");
	if (sep == -1) {
		return "res://" + path;
	}
	// Strips one component per call until an existing folder or a bare name is reached, then puts
	// the components back on the way out.
	const String parent = localize_path(path.substr(0, sep));
	if (parent.is_empty()) {
		return String();
	}
	return parent + path.substr(parent.ends_with("/") ? sep + 1 : sep);
}

String ProjectSettings::globalize_path(const String &p_path) const {
	// A path that climbs above its root comes back empty, as file access refuses it.
	String mapped;
	if (p_path.begins_with("res://")) {
		map_virtual_path(p_path, "res://", resource_path, mapped);
		return mapped;
	}
	if (p_path.begins_with("uid://")) {
		const String res = service_hooks.uid_to_path ? service_hooks.uid_to_path(p_path) : String();
		if (res.begins_with("res://")) {
			map_virtual_path(res, "res://", resource_path, mapped);
		}
		return mapped;
	}
	if (p_path.begins_with("user://")) {
		const OS *os = OS::get_singleton();
		map_virtual_path(p_path, "user://", os ? os->get_user_data_dir() : String(), mapped);
		return mapped;
	}
	// A path with none of the three schemes comes back unchanged.
	return p_path;
}

String ProjectSettings::get_project_data_path() const {
	// setup() assigns the folder name, and both cache paths below follow it.
	return "res://" + project_data_dir_name;
}

String ProjectSettings::get_global_class_list_path() const {
	return get_project_data_path().path_join("global_script_class_cache.cfg");
}

String ProjectSettings::get_scene_groups_cache_path() const {
	return get_project_data_path().path_join("scene_groups_cache.cfg");
}

// ---- Autoloads and global groups ----

void ProjectSettings::add_autoload(const AutoloadInfo &p_autoload) {
	FAIL_IF_MSG(p_autoload.name == StringName(), "Trying to add autoload with no name.");
	// An autoload already registered under this name is replaced without a message.
	autoloads[p_autoload.name] = p_autoload;
}

void ProjectSettings::remove_autoload(const StringName &p_autoload) {
	FAIL_IF_MSG(!autoloads.has(p_autoload), "Trying to remove non-existent autoload.");
	autoloads.erase(p_autoload);
}

bool ProjectSettings::has_autoload(const StringName &p_autoload) const {
	return autoloads.has(p_autoload);
}

ProjectSettings::AutoloadInfo ProjectSettings::get_autoload(const StringName &p_name) const {
	const AutoloadInfo *autoload = autoloads.getptr(p_name);
	FAIL_IF_NULL_V_MSG(autoload, AutoloadInfo(), "Trying to get non-existent autoload.");
	// The caller gets a copy, so changing it does not alter the registered autoload.
	return *autoload;
}

void ProjectSettings::remove_global_group(const StringName &p_name) {
	FAIL_IF_MSG(!global_groups.has(p_name), "Trying to remove non-existent global group.");
	global_groups.erase(p_name);
}

// ---- Global script classes ----

Array ProjectSettings::get_global_class_list() {
	// A flag marks the list as read, not its contents, so an empty list is not read from disk on
	// every call.
	if (global_class_list_loaded) {
		return global_class_list;
	}
	Ref<ConfigFile> cache;
	cache.instantiate();
	if (cache->load(get_global_class_list_path()) == OK) {
		global_class_list = cache->get_value("", "list", Array());
	} else {
		PRINT_ERROR("Could not load global script cache.");
	}
	// Set after a failed read too, so a missing cache is reported once and not on each call. The
	// list then keeps its earlier contents until a refresh succeeds.
	global_class_list_loaded = true;
	return global_class_list;
}

void ProjectSettings::refresh_global_class_list() {
	// Clearing the flag forces the next call to read the file again.
	global_class_list_loaded = false;
	const Array list = get_global_class_list();
	if (!service_hooks.add_global_class) {
		return;
	}
	for (int i = 0; i < list.size(); i++) {
		const Dictionary entry = list[i];
		// All six keys are used in the call below, so an entry lacking one is skipped and the rest
		// are still registered.
		if (!entry.has("class") || !entry.has("language") || !entry.has("path") || !entry.has("base") || !entry.has("is_abstract") || !entry.has("is_tool")) {
			continue;
		}
		service_hooks.add_global_class(entry["class"], entry["base"], entry["language"], entry["path"], entry["is_abstract"], entry["is_tool"]);
	}
}
