/*
 * Keeps the project's named settings and exposes them through the object property protocol. A
 * write ends in _set, which updates the record in props and the tables derived from the form of
 * the name (feature overrides, autoloads, global groups), raises version and queues a deferred
 * settings_changed. Reads take the plain value through _get, or go through _get_with_override,
 * which prefers a variant whose feature applies. _GLOBAL_DEF declares a setting by storing its
 * default if no value exists and then filling in the record's flags. The first store built
 * installs the hooks through which lower-level code reaches it, and its destructor takes them out
 * again.
 */
#include "core/config/project_settings.h"

#include "core/errors/error_macros.h"
#include "core/object/message_queue.h"
#include "core/object/settings_hooks.h"
#include "core/os/os.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"

// The deferred call that delivers one queued `settings_changed`: it holds the store's id, so
// a store destroyed before the flush is skipped.
class ProjectSettingsChangeCall : public CallableCustom {
public:
	explicit ProjectSettingsChangeCall(ObjectID p_store) :
			store(p_store) {}

	// Keeps the low 32 bits of the id. Ids that differ only above those bits share a hash and are
	// told apart by _equal.
	uint32_t hash() const override { return uint32_t(uint64_t(store)); }
	String get_as_text() const override { return "ProjectSettings::_emit_changed"; }
	CompareEqualFunc get_compare_equal_func() const override { return &_equal; }
	CompareLessFunc get_compare_less_func() const override { return &_less; }
	ObjectID get_object() const override { return store; }
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		(void)p_arguments;
		(void)p_argcount;
		r_return_value = Variant();
		// Success is reported even if the store is gone, because a skipped notification is not an
		// error.
		r_call_error.error = Callable::CallError::CALL_OK;
		ProjectSettings *settings = Object::cast_to<ProjectSettings>(ObjectDB::get_instance(store));
		if (settings) {
			settings->_emit_changed();
		}
	}

private:
	// The static_cast is valid only if both sides are of this class; the same holds for _less.
	static bool _equal(const CallableCustom *p_a, const CallableCustom *p_b) {
		return static_cast<const ProjectSettingsChangeCall *>(p_a)->store == static_cast<const ProjectSettingsChangeCall *>(p_b)->store;
	}
	static bool _less(const CallableCustom *p_a, const CallableCustom *p_b) {
		return uint64_t(static_cast<const ProjectSettingsChangeCall *>(p_a)->store) < uint64_t(static_cast<const ProjectSettingsChangeCall *>(p_b)->store);
	}

	ObjectID store;
};

// ---- Records ----

ProjectSettings::SettingRecord *ProjectSettings::_record(const String &p_name, bool p_report) {
	// The pointer leads into props, so it must not be used after the record is erased.
	SettingRecord *record = props.getptr(StringName(p_name));
	if (!record && p_report) {
		PRINT_ERROR(vformat("Request for nonexistent project setting: '%s'.", p_name));
	}
	return record;
}

const ProjectSettings::SettingRecord *ProjectSettings::_record(const String &p_name, bool p_report) const {
	// The cast lets both overloads share one lookup. That lookup changes nothing in the store, and
	// the result becomes const again on return.
	return const_cast<ProjectSettings *>(this)->_record(p_name, p_report);
}

// Takes the second slash-separated part: "autoload/Music" gives "Music", and so does
// "autoload/Music/extra".
String ProjectSettings::_map_key_of(const String &p_name) {
	return p_name.get_slicec('/', 1);
}

// ---- The object protocol ----

bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	MutexLock lock(store_mutex);
	const String name = p_name;

	if (p_value.get_type() == Variant::NIL) {
		props.erase(p_name);
		if (name.begins_with("autoload/")) {
			const StringName key = _map_key_of(name);
			// The record may exist without a matching autoload, so the map is asked before
			// removal. Global groups are treated the same way below.
			if (autoloads.has(key)) {
				remove_autoload(key);
			}
		} else if (name.begins_with("global_group/")) {
			const StringName key = _map_key_of(name);
			if (global_groups.has(key)) {
				remove_global_group(key);
			}
		}
	} else if (name == "_custom_features") {
		// Features are added to those already known; an assignment does not replace the set. No
		// record is made in props, so _get does not find this name afterwards.
		for (const String &feature : String(p_value).split(",")) {
			custom_features.insert(feature);
		}
	} else {
		// A dot marks a variant for certain features. "a/b.web.mobile" files two pairs under the
		// base "a/b", (web, full name) and (mobile, full name), so either feature selects the same
		// record.
		if (name.contains(".")) {
			const Vector<String> parts = name.split(".");
			const StringName base = parts[0];
			LocalVector<Pair<StringName, StringName>> *list = feature_overrides.getptr(base);
			if (!list) {
				list = &feature_overrides.insert(base, LocalVector<Pair<StringName, StringName>>())->value;
			}
			for (int i = 1; i < parts.size(); i++) {
				list->push_back(Pair<StringName, StringName>(StringName(parts[i].strip_edges()), p_name));
			}
		}

		// An existing record changes in value alone; its order, flags and initial value survive. A
		// new one takes the next user order, which set_builtin_order can later replace.
		if (SettingRecord *existing = props.getptr(p_name)) {
			existing->value = p_value;
		} else {
			SettingRecord record;
			record.order = next_user_order++;
			record.value = p_value;
			props.insert(p_name, record);
		}

		if (name.begins_with("autoload/")) {
			const String path = p_value;
			AutoloadInfo autoload;
			autoload.name = _map_key_of(name);
			autoload.is_singleton = path.begins_with("*");
			autoload.path = (autoload.is_singleton ? path.substr(1) : path).simplify_path();
			add_autoload(autoload);
		} else if (name.begins_with("global_group/")) {
			const String group = _map_key_of(name);
			if (group.is_empty()) {
				PRINT_ERROR("Trying to add global group with no name.");
			} else {
				global_groups[StringName(group)] = String(p_value);
			}
		}
	}

	// The counter rises on each call, also when the value is the same or the erased name was
	// absent. Relaxed order makes the increment atomic but publishes no other data.
	version.fetch_add(1, std::memory_order_relaxed);
	_queue_changed();
	return true;
}

bool ProjectSettings::_get(const StringName &p_name, Variant &r_ret) const {
	MutexLock lock(store_mutex);
	const SettingRecord *record = props.getptr(p_name);
	if (!record) {
		return false;
	}
	r_ret = record->value;
	return true;
}

// Works in two passes: the first splits the records into sorted entries and overrides grouped by
// base, the second emits each base followed directly by its overrides.
void ProjectSettings::_get_property_list(List<PropertyInfo, DefaultAllocator> *p_list) const {
	MutexLock lock(store_mutex);

	RBSet<PropertySortEntry> sorted;
	HashMap<String, List<PropertySortEntry, DefaultAllocator>> overrides_of;

	for (const auto &E : props) {
		const SettingRecord &record = E.value;
		PropertySortEntry entry;
		entry.name = E.key;
		entry.type = record.value.get_type();
		entry.order = record.order;
		// An internal record never reaches the hidden-prefix test. Otherwise a matching prefix
		// removes the editor flag but keeps storage, so the setting is still saved while hidden.
		// The basic and restart flags are added in either case.
		if (record.internal) {
			entry.usage = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_INTERNAL;
		} else {
			entry.usage = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE;
			for (const String &prefix : hidden_prefixes) {
				if (entry.name.begins_with(prefix)) {
					entry.usage = PROPERTY_USAGE_STORAGE;
					break;
				}
			}
		}
		if (record.basic) {
			entry.usage |= PROPERTY_USAGE_EDITOR_BASIC_SETTING;
		}
		if (record.restart_if_changed) {
			entry.usage |= PROPERTY_USAGE_RESTART_IF_CHANGED;
		}

		const int dot = entry.name.rfind(".");
		if (dot != -1) {
			const String base = entry.name.substr(0, dot);
			// "a/b.web" is grouped under "a/b" only if that base has a record. Without one it
			// stays in the sorted set as an entry of its own.
			if (props.has(StringName(base))) {
				if (List<PropertySortEntry, DefaultAllocator> *list = overrides_of.getptr(base)) {
					list->push_back(entry);
				} else {
					overrides_of[base].push_back(entry);
				}
				// Skipping the sorted set keeps a grouped override from being listed a second
				// time.
				continue;
			}
		}
		sorted.insert(entry);
	}

	auto emit = [&](const PropertySortEntry &p_entry) {
		if (const PropertyInfo *custom = custom_property_info.getptr(StringName(p_entry.name))) {
			PropertyInfo info = *custom;
			// Custom info supplies the type and hint, while name and usage come from the record,
			// so the flags set on the setting win over those in the custom info.
			info.name = p_entry.name;
			info.usage = p_entry.usage;
			p_list->push_back(info);
		} else {
			p_list->push_back(PropertyInfo(p_entry.type, p_entry.name, PROPERTY_HINT_NONE, String(), p_entry.usage));
		}
	};

	for (const PropertySortEntry &entry : sorted) {
		emit(entry);
		if (const List<PropertySortEntry, DefaultAllocator> *list = overrides_of.getptr(entry.name)) {
			for (const PropertySortEntry &override_entry : *list) {
				emit(override_entry);
			}
		}
	}
}

bool ProjectSettings::_property_can_revert(const StringName &p_name) const {
	// Editor-only overrides are excluded by their prefix, even though they have a record.
	return props.has(p_name) && !String(p_name).begins_with(EDITOR_SETTING_OVERRIDE_PREFIX);
}

bool ProjectSettings::_property_get_revert(const StringName &p_name, Variant &r_property) const {
	const SettingRecord *record = props.getptr(p_name);
	if (!record) {
		return false;
	}
	// Hands out a copy, so that a caller editing a returned Array or Dictionary does not alter the
	// stored default.
	r_property = record->initial_value.duplicate();
	return true;
}

// ---- Reading and writing ----

void ProjectSettings::set_setting(const String &p_name, const Variant &p_value) {
	set(StringName(p_name), p_value);
}

// The default is returned only when the name has no record; no warning is printed and nothing is
// stored. The inner scope frees the lock before get(), as _get takes it again.
Variant ProjectSettings::get_setting(const String &p_name, const Variant &p_default_value) const {
	const StringName name = p_name;
	{
		MutexLock lock(store_mutex);
		if (!props.has(name)) {
			return p_default_value;
		}
	}
	return get(name);
}

bool ProjectSettings::has_setting(const String &p_name) const {
	MutexLock lock(store_mutex);
	return props.has(StringName(p_name));
}

// Tries the pairs in the order they were added and returns the first that applies and still has a
// record, then falls back to the base value. A name with neither gives a warning and null.
Variant ProjectSettings::_get_with_override(const StringName &p_name, const Vector<String> *p_features, bool p_short_warning) const {
	MutexLock lock(store_mutex);
	if (const LocalVector<Pair<StringName, StringName>> *list = feature_overrides.getptr(p_name)) {
		const OS *os = OS::get_singleton();
		for (const Pair<StringName, StringName> &pair : *list) {
			bool applies;
			if (p_features) {
				// The stored feature is lowered but the caller's list is not, so the list must
				// hold lower-case names: ".Mobile" matches "mobile" there, not "Mobile".
				applies = p_features->has(String(pair.first).to_lower());
			} else {
				// Before an OS object exists, only the store's own custom features can be asked.
				applies = os ? os->has_feature(pair.first) : has_custom_feature(pair.first);
			}
			if (!applies) {
				continue;
			}
			// Erasing an override leaves its pair in the list, so a missing record here means
			// moving on to the next pair.
			if (const SettingRecord *record = props.getptr(pair.second)) {
				return record->value;
			}
		}
	}
	if (const SettingRecord *record = props.getptr(p_name)) {
		return record->value;
	}
	if (p_short_warning) {
		PRINT_WARNING(String("Property not found: ") + String(p_name));
	} else {
		PRINT_WARNING(vformat("Property not found: '%s'.", String(p_name)));
	}
	return Variant();
}

Variant ProjectSettings::get_setting_with_override(const StringName &p_name) const {
	return _get_with_override(p_name, nullptr, false);
}

Variant ProjectSettings::get_setting_with_override_and_custom_features(const StringName &p_name, const Vector<String> &p_features) const {
	return _get_with_override(p_name, &p_features, true);
}

bool ProjectSettings::has_custom_feature(const String &p_feature) const {
	return custom_features.has(p_feature);
}

// ---- Declaration and flags ----

void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	if (SettingRecord *record = _record(p_name, true)) {
		// A container default is copied one level, so the live value can change alone.
		record->initial_value = p_value.duplicate();
	}
}

void ProjectSettings::set_restart_if_changed(const String &p_name, bool p_restart) {
	if (SettingRecord *record = _record(p_name, true)) {
		record->restart_if_changed = p_restart;
	}
}

void ProjectSettings::set_as_basic(const String &p_name, bool p_basic) {
	if (SettingRecord *record = _record(p_name, true)) {
		record->basic = p_basic;
	}
}

void ProjectSettings::set_as_internal(const String &p_name, bool p_internal) {
	if (SettingRecord *record = _record(p_name, true)) {
		record->internal = p_internal;
	}
}

void ProjectSettings::set_ignore_value_in_docs(const String &p_name, bool p_ignore) {
	(void)p_ignore;
	_record(p_name, true);
}

void ProjectSettings::set_order(const String &p_name, int p_order) {
	if (SettingRecord *record = _record(p_name, true)) {
		record->order = p_order;
	}
}

// Answers -1 for a name without a record, after reporting it.
int ProjectSettings::get_order(const String &p_name) const {
	const SettingRecord *record = _record(p_name, true);
	return record ? record->order : -1;
}

void ProjectSettings::set_builtin_order(const String &p_name) {
	SettingRecord *record = _record(p_name, true);
	// Only an order in the user range is replaced, so a setting that already has a lower one, from
	// an earlier declaration or set_order, keeps its place.
	if (record && record->order >= USER_ORDER_BASE) {
		record->order = next_builtin_order++;
	}
}

void ProjectSettings::clear(const String &p_name) {
	if (_record(p_name, true)) {
		props.erase(StringName(p_name));
	}
}

void ProjectSettings::add_hidden_prefix(const String &p_prefix) {
	FAIL_IF_MSG(hidden_prefixes.has(p_prefix), vformat("Hidden prefix '%s' already exists.", p_prefix));
	hidden_prefixes.push_back(p_prefix);
}

void ProjectSettings::set_custom_property_info(const PropertyInfo &p_info) {
	const StringName name = p_info.name;
	// The record must exist first, so declare the setting before describing it. A second call for
	// the same name replaces the earlier info.
	FAIL_IF(!props.has(name));
	custom_property_info[name] = p_info;
}

void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	FAIL_IF_MSG(!p_info.has("name"), "Property info is missing \"name\" field.");
	FAIL_IF_MSG(!p_info.has("type"), "Property info is missing \"type\" field.");
	// A given usage is warned about and then ignored; _get_property_list works it out from the
	// record's flags.
	if (p_info.has("usage")) {
		PRINT_WARNING("\"usage\" is not supported in add_property_info().");
	}

	PropertyInfo info;
	info.usage = PROPERTY_USAGE_DEFAULT;
	info.name = p_info["name"];
	FAIL_IF(!props.has(StringName(info.name)));

	const int type = p_info["type"];
	// The range check must come before the cast, since the number comes from the caller's
	// Dictionary and might name no Variant type.
	FAIL_INDEX(type, Variant::VARIANT_MAX);
	info.type = Variant::Type(type);
	if (p_info.has("hint")) {
		info.hint = PropertyHint(int(p_info["hint"]));
	}
	if (p_info.has("hint_string")) {
		info.hint_string = p_info["hint_string"];
	}
	set_custom_property_info(info);
}

// Returns the value in force, with feature overrides applied, which may differ from p_default.
// Without a store the default itself comes back. The default must not be null: _set would treat it
// as an erase and leave no record for the calls below.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed, bool p_ignore_value_in_docs, bool p_basic, bool p_internal) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	FAIL_IF_NULL_V(settings, p_default);
	bool exists;
	{
		MutexLock lock(settings->store_mutex);
		exists = settings->props.has(StringName(p_var));
	}
	// A value set before the declaration, such as one already loaded, is kept; the default then
	// serves only as the initial value.
	if (!exists) {
		settings->set(StringName(p_var), p_default);
	}
	const Variant ret = settings->get_setting_with_override(p_var);

	// These calls need the record to exist, so they follow the set above. Repeating a declaration
	// rewrites the flags and the initial value but keeps the built-in order.
	settings->set_initial_value(p_var, p_default);
	settings->set_builtin_order(p_var);
	settings->set_as_basic(p_var, p_basic);
	settings->set_restart_if_changed(p_var, p_restart_if_changed);
	settings->set_ignore_value_in_docs(p_var, p_ignore_value_in_docs);
	settings->set_as_internal(p_var, p_internal);
	return ret;
}

Variant _GLOBAL_DEF(const PropertyInfo &p_info, const Variant &p_default, bool p_restart_if_changed, bool p_ignore_value_in_docs, bool p_basic, bool p_internal) {
	const Variant ret = _GLOBAL_DEF(p_info.name, p_default, p_restart_if_changed, p_ignore_value_in_docs, p_basic, p_internal);
	if (ProjectSettings *settings = ProjectSettings::get_singleton()) {
		// Comes after the plain declaration, because custom info is refused for a name that has no
		// record yet.
		settings->set_custom_property_info(p_info);
	}
	return ret;
}

// ---- Change notification ----

void ProjectSettings::_queue_changed() {
	// One queued call covers all changes until it is delivered: ten writes in a row lead to one
	// settings_changed.
	if (change_pending) {
		return;
	}
	CallQueue *queue = MessageQueue::get_singleton();
	// Returning before change_pending is set matters: a flag raised with nothing queued would
	// block every later notification.
	if (!queue || queue->get_max_buffer_usage() == 0) {
		return;
	}
	change_pending = true;
	queue->push_callablep(Callable(memnew(ProjectSettingsChangeCall(get_instance_id()))), nullptr, 0);
}

void ProjectSettings::_emit_changed() {
	if (!change_pending) {
		return;
	}
	// Cleared before the signal goes out, so that a handler which changes a setting can queue a
	// further notification instead of having it swallowed.
	change_pending = false;
	emit_signal("settings_changed");
}

// ---- Hooks for the code below the store ----

static Variant project_settings_hook_global_def(const PropertyInfo &p_info, const Variant &p_default, bool p_restart_if_changed) {
	return _GLOBAL_DEF(p_info, p_default, p_restart_if_changed);
}

static bool project_settings_hook_custom_feature(const String &p_feature) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_custom_feature(p_feature);
}

// Returns false and leaves r_path untouched when there is no store, which lets the caller tell
// that apart from an empty path.
static bool project_settings_hook_resource_path(String &r_path) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return false;
	}
	r_path = settings->get_resource_path();
	return true;
}

static Variant project_settings_hook_get(const StringName &p_name) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->get_setting_with_override(p_name) : Variant();
}

// Without a store the path comes back unchanged.
static String project_settings_hook_globalize(const String &p_path) {
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->globalize_path(p_path) : p_path;
}

// ---- Life cycle ----

ProjectSettings::ProjectSettings() {
	// A second object stays aside, empty: the first one remains the singleton.
	if (singleton != nullptr) {
		// Pushes out buffered ordinary output before the error below is reported, so that the two
		// appear in order.
		fflush(stdout);
	}
	// Returning here leaves a second object without hooks or built-in settings, and the first
	// store stays in charge.
	FAIL_IF_MSG(singleton != nullptr, "Instantiating a new ProjectSettings singleton is not supported.");
	singleton = this;

	SettingsHooks hooks;
	hooks.global_def = &project_settings_hook_global_def;
	hooks.has_custom_feature = &project_settings_hook_custom_feature;
	hooks.get_resource_path = &project_settings_hook_resource_path;
	hooks.get_setting_with_override = &project_settings_hook_get;
	hooks.globalize_path = &project_settings_hook_globalize;
	SettingsHooks::install(hooks);

	// Runs after singleton is assigned, since _GLOBAL_DEF finds the store through get_singleton.
	_declare_builtins();
}

ProjectSettings::~ProjectSettings() {
	// A rejected second object fails this test, so destroying it leaves the real store and its
	// hooks in place. For the real one, a default-constructed set replaces the hooks.
	if (singleton == this) {
		singleton = nullptr;
		SettingsHooks::install(SettingsHooks());
	}
}
