#pragma once

// ProjectSettings: the process-wide store of the project's named settings ("section/group/name"
// paths). Each setting is a dynamic property of the object (Object::set/get, the property list
// and the revert queries reach the store), with its default, flags and listing order. A name
// with "." and feature tags after it ("audio/x.web") overrides the base setting while one of
// those tags is present; `get_setting_with_override` applies that, `get_setting` does not.
// Exactly one object exists: its constructor becomes the singleton and declares the core's
// built-in settings (project_settings_builtin.cpp). At start-up `setup` finds the project (a
// pack or a project folder) and reads its files (project_settings_files.cpp,
// project_settings_setup.cpp); the store also answers where "res://" and "user://" lie on disk,
// which autoloads and global groups the project declares, and which global script classes
// exist (project_settings_paths.cpp).
//
//   Variant v = _GLOBAL_DEF(PropertyInfo(Variant::INT, "my/limit", PROPERTY_HINT_RANGE, "1,9"), 3);
//   int limit = ProjectSettings::get_singleton()->get_setting_with_override("my/limit");
//
// Thread safety: set, get, the override reads, `has_setting` and the property list take the
// store's recursive lock. Declarations, flags and orders are made during start-up and class
// registration. `get_version` may be read from any thread: code that reads a setting on a hot
// path keeps the value with the version it read it at and reads again only when it changed.

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/os/mutex.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/pair.h"
#include "core/templates/rb_map.h"
#include "core/templates/rb_set.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <atomic>

/// What the store needs of the pack registry. The defaults reach the process's `PackedData`
/// (project_settings_setup.cpp); while none exists every pack is refused (and
/// `load_resource_pack` answers false). Tests put a stand-in registry here.
struct ProjectSettingsPackHooks {
	static bool registry_is_disabled();
	static Error registry_add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset);
	static void registry_add_project_folder_source();
	static void registry_use_pack_directory_access();

	/// Whether the registry refuses every pack.
	bool (*is_disabled)() = registry_is_disabled;
	/// Mounts one pack (a file, or a pack appended to an executable).
	Error (*add_pack)(const String &p_path, bool p_replace_files, uint64_t p_offset) = registry_add_pack;
	/// Adds the project folder as a pack source, so its files stay reachable under packs
	/// mounted later; followed by `add_pack("res://", false, 0)`.
	void (*add_project_folder_source)() = registry_add_project_folder_source;
	/// Makes "res://" directory objects list the mounted packs.
	void (*use_pack_directory_access)() = registry_use_pack_directory_access;
};

/// What the store needs of other services, each optional (null: not asked). The defaults
/// reach the script server's global classes and the process's resource identifiers
/// (project_settings_setup.cpp); tests put stand-ins here.
struct ProjectSettingsServiceHooks {
	static void script_server_add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path, bool p_is_abstract, bool p_is_tool);
	static Error resource_uid_reload_cache();
	static String resource_uid_to_path(const String &p_uid);

	/// Registers one global script class (class, base, language, path, abstract, tool).
	void (*add_global_class)(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path, bool p_is_abstract, bool p_is_tool) = script_server_add_global_class;
	/// Reads the resource identifier cache again, keeping the known entries; ERR_UNAVAILABLE
	/// while there are no resource identifiers.
	Error (*reload_uid_cache)() = resource_uid_reload_cache;
	/// The "res://" path of a "uid://" text; empty when it is not registered (or while there
	/// are no resource identifiers).
	String (*uid_to_path)(const String &p_uid) = resource_uid_to_path;
	/// The input map's built-in actions, in its order: each name with its default events.
	/// Null while no input map exists.
	void (*get_builtin_actions)(List<Pair<String, Array>, DefaultAllocator> &r_actions) = nullptr;
};

class ProjectSettings : public Object {
	NMCLASS(ProjectSettings, Object);

public:
	/// The text project file's current format version ("config_version").
	static constexpr int CONFIG_VERSION = 5;
	/// Orders below this are built-in orders (declaration order); settings no declaration has
	/// claimed take orders from here on, in the order they were first set.
	static constexpr int32_t USER_ORDER_BASE = 1 << 16;
	/// Settings under this prefix cannot be reverted.
	static constexpr const char *EDITOR_SETTING_OVERRIDE_PREFIX = "editor_overrides/";
	/// The project data folder is "res://." followed by this (or without the dot).
	static constexpr const char *PROJECT_DATA_DIR_NAME_SUFFIX = "nemra";
	/// The order a custom value of `save_custom` takes when no setting of its name exists.
	static constexpr int32_t CUSTOM_VALUE_ORDER = (1 << 28) - 1;

	/// One autoload: `path` simplified; `is_singleton` also makes it a global name.
	struct AutoloadInfo {
		StringName name;
		String path;
		bool is_singleton = false;
	};

	/// A setting name with its listing order, as the property list and the writers sort them:
	/// by order, then by name.
	struct PropertySortEntry {
		String name;
		Variant::Type type = Variant::NIL;
		int32_t order = 0;
		uint32_t usage = 0;

		bool operator<(const PropertySortEntry &p_other) const {
			return order == p_other.order ? name < p_other.name : order < p_other.order;
		}
	};

	typedef ProjectSettingsPackHooks PackHooks;
	typedef ProjectSettingsServiceHooks ServiceHooks;
	static inline PackHooks pack_hooks;
	static inline ServiceHooks service_hooks;

	static ProjectSettings *get_singleton() { return singleton; }

	// ---- Reading and writing ----

	void set_setting(const String &p_name, const Variant &p_value);
	/// The raw value (no override), or the default when there is no such setting.
	Variant get_setting(const String &p_name, const Variant &p_default_value = Variant()) const;
	bool has_setting(const String &p_name) const;
	/// The value with the feature overrides of the running system applied; Nil (warned)
	/// when there is no such setting.
	Variant get_setting_with_override(const StringName &p_name) const;
	/// The same, the overrides chosen by the given features instead.
	Variant get_setting_with_override_and_custom_features(const StringName &p_name, const Vector<String> &p_features) const;
	bool has_custom_feature(const String &p_feature) const;
	/// The change counter: 1 at start, one more for every set.
	uint32_t get_version() const { return version.load(std::memory_order_relaxed); }

	// ---- Declaration and flags ----

	void set_initial_value(const String &p_name, const Variant &p_value);
	void set_restart_if_changed(const String &p_name, bool p_restart);
	void set_as_basic(const String &p_name, bool p_basic);
	void set_as_internal(const String &p_name, bool p_internal);
	/// Checks that the setting exists; stores nothing.
	void set_ignore_value_in_docs(const String &p_name, bool p_ignore);
	void set_order(const String &p_name, int p_order);
	/// -1 (reported) when there is no such setting.
	int get_order(const String &p_name) const;
	/// Gives a user-ordered setting the next built-in order; a built-in order stays.
	void set_builtin_order(const String &p_name);
	/// Erases the setting without counting a change.
	void clear(const String &p_name);
	void add_hidden_prefix(const String &p_prefix);
	/// A custom description (hint, hint text) of an existing setting.
	void set_custom_property_info(const PropertyInfo &p_info);

	// ---- Paths ----

	String get_resource_path() const { return resource_path; }
	/// A file-system path inside the project folder as a "res://" path; else simplified.
	String localize_path(const String &p_path) const;
	/// A "res://", "uid://" or "user://" path as a file-system path; others unchanged. A path
	/// that climbs above its root comes back empty (reported).
	String globalize_path(const String &p_path) const;
	String get_project_data_path() const;
	String get_project_data_dir_name() const { return project_data_dir_name; }
	String get_global_class_list_path() const;
	String get_scene_groups_cache_path() const;
	bool is_using_datapack() const { return using_datapack; }
	bool is_project_loaded() const { return project_loaded; }

	// ---- Autoloads, global groups, global script classes ----

	void add_autoload(const AutoloadInfo &p_autoload);
	void remove_autoload(const StringName &p_autoload);
	bool has_autoload(const StringName &p_autoload) const;
	AutoloadInfo get_autoload(const StringName &p_name) const;
	const HashMap<StringName, AutoloadInfo> &get_autoload_list() const { return autoloads; }
	const HashMap<StringName, String> &get_global_groups_list() const { return global_groups; }
	void remove_global_group(const StringName &p_name);
	/// The global script classes, read from their cache file once.
	Array get_global_class_list();
	/// Reads the class list again and registers each complete entry.
	void refresh_global_class_list();
	const HashMap<StringName, HashSet<StringName>> &get_scene_groups_cache() const { return scene_groups_cache; }

	// ---- Start-up and packs ----

	/// Finds the project (pack or folder) and loads its settings; then the override file, the
	/// project data folder name and the compression levels.
	Error setup(const String &p_path, const String &p_main_pack, bool p_upwards = false, bool p_ignore_override = false);
	/// Mounts a further pack while the game runs.
	bool load_resource_pack(const String &p_pack, bool p_replace_files = true, int p_offset = 0);
	void load_scene_groups_cache();

	// ---- Project files ----

	/// Writes the project file of the resource folder.
	Error save();
	/// Writes the settings that differ from their defaults (with `p_merge_with_current`) and
	/// the custom values to a file whose name chooses its form: text for ".nemra" and
	/// "override.cfg", binary for ".binary".
	Error save_custom(const String &p_path = String(), const HashMap<String, Variant> &p_custom = HashMap<String, Variant>(), const Vector<String> &p_custom_features = Vector<String>(), bool p_merge_with_current = true);

	ProjectSettings();
	~ProjectSettings() override;

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo, DefaultAllocator> *p_list) const;
	bool _property_can_revert(const StringName &p_name) const;
	bool _property_get_revert(const StringName &p_name, Variant &r_property) const;

public:
	// Reached by the start-up code and by tests: the steps of `setup` and the file readers.
	Error _setup(const String &p_path, const String &p_main_pack, bool p_upwards = false, bool p_ignore_override = false);
	bool _load_resource_pack(const String &p_pack, bool p_replace_files = true, int p_offset = 0, bool p_main_pack = false);
	Error _load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path);
	Error _load_settings_text(const String &p_path);
	Error _load_settings_binary(const String &p_path);
	void _convert_to_last_version(int p_from_version);
	void _add_property_info_bind(const Dictionary &p_info);
	Error _save_custom_bnd(const String &p_file);
	void _queue_changed();
	void _emit_changed();
	uint64_t get_last_save_time() const { return last_save_time; }

private:
	struct SettingRecord {
		int32_t order = 0;
		bool basic = false;
		bool internal = false;
		Variant value;
		Variant initial_value;
		bool restart_if_changed = false;
	};

	typedef RBMap<String, List<String, DefaultAllocator>> SectionMap;

	static inline ProjectSettings *singleton = nullptr;

	mutable Mutex store_mutex;
	bool change_pending = false;
	std::atomic<uint32_t> version{ 1 };
	int32_t next_user_order = USER_ORDER_BASE;
	int32_t next_builtin_order = 0;
	uint64_t last_save_time = 0;
	// In the order the settings were first set (the listing and the writers sort by order).
	HashMap<StringName, SettingRecord> props;
	String resource_path;
	HashMap<StringName, PropertyInfo> custom_property_info;
	bool using_datapack = false;
	bool project_loaded = false;
	HashSet<String> custom_features;
	HashMap<StringName, LocalVector<Pair<StringName, StringName>>> feature_overrides;
	LocalVector<String> hidden_prefixes;
	HashMap<StringName, AutoloadInfo> autoloads;
	HashMap<StringName, String> global_groups;
	Array global_class_list;
	bool global_class_list_loaded = false;
	String project_data_dir_name;
	HashMap<StringName, HashSet<StringName>> scene_groups_cache;

	// The override walk of both override reads; `p_features` null means the running system.
	Variant _get_with_override(const StringName &p_name, const Vector<String> *p_features, bool p_short_warning) const;
	// The record of a setting; null (reported as a nonexistent setting when `p_report`).
	SettingRecord *_record(const String &p_name, bool p_report);
	const SettingRecord *_record(const String &p_name, bool p_report) const;
	// The name part between the first and the second "/".
	static String _map_key_of(const String &p_name);

	void _add_builtin_input_map();
	void _declare_builtins();
	Error _save_settings_text(const String &p_file, const SectionMap &p_props, const HashMap<String, Variant> &p_custom, const String &p_custom_features);
	Error _save_settings_binary(const String &p_file, const SectionMap &p_props, const HashMap<String, Variant> &p_custom, const String &p_custom_features);
	Variant _value_to_save(const String &p_name, const HashMap<String, Variant> &p_custom) const;
	// Loads "project.binary" then "project.nemra" of the folder (a path or "res://").
	Error _load_project_from(const String &p_folder);
	// Reads an override file when the project loaded and overrides are on.
	void _read_override(const String &p_path, bool p_ignore_override);

	friend Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed, bool p_ignore_value_in_docs, bool p_basic, bool p_internal);
};

/// Declares a built-in setting: a setting that does not exist yet takes the default; the
/// default becomes its initial value, the setting takes the next built-in order and the flags.
/// Answers the current value (with overrides).
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed = false, bool p_ignore_value_in_docs = false, bool p_basic = false, bool p_internal = false);
/// The same, recording the description (hint and hint text) as well.
Variant _GLOBAL_DEF(const PropertyInfo &p_info, const Variant &p_default, bool p_restart_if_changed = false, bool p_ignore_value_in_docs = false, bool p_basic = false, bool p_internal = false);

#define GLOBAL_GET(m_var) ProjectSettings::get_singleton()->get_setting_with_override(m_var)
