#pragma once

// Resource: the base of the engine's shareable data objects (textures, meshes, scripts, ...),
// counted and known by the path they were loaded from. ResourceCache maps each path to the one
// live resource known under it; setting a path registers the resource there and destroying it
// removes it. A resource is used from one thread at a time; the cache is safe from any thread.
//
// Duplication works in passes: every copy made during one top-level request is recorded in the
// pass's remap table (source to copy), so a resource met again in the same pass yields the same
// copy. Passes are per thread; the deep duplication of a container opens one when it meets its
// first resource and ends it, on the same thread, with `_teardown_duplicate_from_variant`.

#include "core/object/enum_cast.h"
#include "core/object/ref_counted.h"
#include "core/os/mutex.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/templates/rid.h"
#include "core/templates/self_list.h"



/// How a deep duplication treats the resources it meets: share them all, copy those built into
/// their owner's file, or copy all of them (scripts are always shared).
enum ResourceDeepDuplicateMode : int32_t {
	RESOURCE_DEEP_DUPLICATE_NONE,
	RESOURCE_DEEP_DUPLICATE_INTERNAL,
	RESOURCE_DEEP_DUPLICATE_ALL,
	RESOURCE_DEEP_DUPLICATE_MAX,
};

class Resource : public RefCounted {
	NMCLASS(Resource, RefCounted);

public:
	enum DeepDuplicateMode : int32_t {
		DEEP_DUPLICATE_NONE = RESOURCE_DEEP_DUPLICATE_NONE,
		DEEP_DUPLICATE_INTERNAL = RESOURCE_DEEP_DUPLICATE_INTERNAL,
		DEEP_DUPLICATE_ALL = RESOURCE_DEEP_DUPLICATE_ALL,
	};

	/// The parameters of one duplication pass.
	struct DuplicateParams {
		bool deep = false;
		ResourceDeepDuplicateMode subres_mode = RESOURCE_DEEP_DUPLICATE_MAX;
		/// When set, the pass makes the copies of one scene instance (a node; held as its
		/// Object base, since the scene layer sits above this one).
		Object *local_scene = nullptr;
	};

	/// The remap table of a duplication pass: source to copy.
	typedef HashMap<Ref<Resource>, Ref<Resource>> DuplicateRemapCache;

	/// Called by `update_configuration_warning` when set; nothing in core sets it.
	static inline void (*_update_configuration_warning)() = nullptr;
	/// `get_local_scene` falls back to it when set; nothing in core sets it.
	static inline Object *(*_get_local_scene_func)() = nullptr;

	// ---- The virtual operations resources override ----

	/// The base file extension of the class ("res").
	virtual String get_class_base_extension() const;
	/// Called after a successful `set_path`.
	virtual void _resource_path_changed();
	/// Called when the resource is configured for a scene instance.
	virtual void reset_local_to_scene();
	virtual bool editor_can_reload_from_file();
	/// Calls the script's `_reset_state` when it has one.
	virtual void reset_state();
	/// Copies the stored properties of a resource of the same class, all but the path, with
	/// "changed" emitted once at most at the end.
	virtual Error copy_from(const Ref<Resource> &p_resource);
	/// Reads the file of the path afresh and copies it in.
	virtual void reload_from_file();
	/// Gives the resource its path and its place in the cache. Another live resource under the
	/// path keeps it (reported) unless `p_take_over`.
	virtual void set_path(const String &p_path, bool p_take_over = false);
	/// Stores the path without touching the cache (several resources may then carry it).
	virtual void set_path_cache(const String &p_path);
	/// Emits "setup_local_to_scene_requested", then calls the script's `_setup_local_to_scene`.
	virtual void setup_local_to_scene();
	/// The script's `_get_rid`, else the empty RID.
	virtual RID get_rid() const;

	// ---- Path, name and identity ----

	void _set_path(const String &p_path) { set_path(p_path, false); }
	void _take_over_path(const String &p_path) { set_path(p_path, true); }
	String get_path() const { return path_cache; }

	void set_name(const String &p_name);
	String get_name() const { return name; }

	/// Stores the ID when it holds only ASCII letters, digits and "_"; else a generated one.
	void set_scene_unique_id(const String &p_id);
	String get_scene_unique_id() const { return scene_unique_id; }
	/// Five characters from a..y and 0..8, from the calling thread's generator.
	static String generate_scene_unique_id();
	/// Reseeds the calling thread's generator (0: the next generation seeds itself).
	static void seed_scene_unique_id(uint32_t p_seed);

	void set_local_to_scene(bool p_enable) { local_to_scene = p_enable; }
	bool is_local_to_scene() const { return local_to_scene; }
	Object *get_local_scene() const;

	/// True for an empty path, a path with "::" and one beginning with "local://".
	bool is_built_in() const;

	/// Puts the resource on, or takes it off, the loader's list of translation-remapped ones.
	void set_as_translation_remapped(bool p_remapped);

	void set_id_for_path(const String &p_path, const String &p_id) {
		(void)p_path;
		(void)p_id;
	}
	String get_id_for_path(const String &p_path) const {
		(void)p_path;
		return String();
	}

	void update_configuration_warning();

	// ---- "changed" ----

	/// Emits "changed" (held back while a copy runs; handed to the loader on a loading thread
	/// other than the main one).
	void emit_changed();
	void connect_changed(const Callable &p_callable, uint32_t p_flags = 0);
	void disconnect_changed(const Callable &p_callable);

	// ---- Duplication ----

	/// A copy, within the running pass or a pass of its own.
	Ref<Resource> duplicate(bool p_deep = false) const;
	/// A deep copy with the given treatment of sub-resources; a mode outside 0 to 2 is
	/// reported and gives null.
	Ref<Resource> duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode = RESOURCE_DEEP_DUPLICATE_INTERNAL) const;
	Ref<Resource> _duplicate_deep_bind(DeepDuplicateMode p_deep_subresources_mode) const;

	/// The copy the deep duplication of a container makes of this resource. At depth 0 (the
	/// resource itself is the value duplicated) a copy of its own; deeper, within the pass
	/// the container opened, which this call opens when none runs yet.
	Ref<Resource> _duplicate_from_variant(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const;
	/// Ends the pass that container duplication opened on this thread: its remap table is
	/// discarded. Nothing when none runs.
	static void _teardown_duplicate_from_variant();

	/// The local-to-scene copy of this resource for one scene instance; the caller keeps one
	/// remap table for the whole instance.
	Ref<Resource> duplicate_for_local_scene(Object *p_for_scene, DuplicateRemapCache &p_remap_cache) const;
	/// Makes this resource and its local-to-scene sub-resources belong to the scene, uncopied.
	void configure_for_local_scene(Object *p_for_scene, DuplicateRemapCache &p_remap_cache);

	/// Registers "res" as the base extension of the class "Resource".
	static void set_base_extension_entry();

	Resource();
	~Resource() override;

protected:
	static void _bind_methods();

	/// Makes the copy of this one resource inside the running pass: a new object of the class
	/// by name, with the stored properties copied (values by `_duplicate_recursive`).
	virtual Ref<Resource> _duplicate(const DuplicateParams &p_params) const;
	/// The copy of one property value within the running pass.
	Variant _duplicate_recursive(const Variant &p_variant, const DuplicateParams &p_params, uint32_t p_usage) const;
	/// Records the copy of this resource in the running pass, before its contents are copied,
	/// so that a way back to this resource finds the copy.
	void _record_duplicate(const Ref<Resource> &p_copy) const;
	/// Adds the resources inside a value (arrays and dictionaries searched to any depth).
	static void _find_sub_resources(const Variant &p_variant, HashSet<Ref<Resource>> &p_resources_found);

private:
	friend class ResourceCache;
	friend class ResourceLoader;

	void _set_path_internal(const String &p_path, bool p_take_over);
	// Gives the resource a path no live resource holds and its cache entry, without the
	// path-changed call; the caller holds ResourceCache::lock. True when the path changed.
	bool _set_path_locked(const String &p_path);
	// The "changed" hand-over of a loading thread: true when the call belongs to the loader.
	static bool _changed_goes_to_loader();

	String name;
	String path_cache;
	String scene_unique_id;
	// 0 open, 1 blocked, 2 blocked with an emission pending.
	int32_t emit_changed_state = 0;
	bool local_to_scene = false;
	Object *local_scene = nullptr;
	SelfList<Resource> remapped_list;
};

VARIANT_ENUM_CAST(Resource::DeepDuplicateMode);

/// The process-wide table from path to the one live resource known under it. Not owning: a
/// resource leaves it when destroyed.
class ResourceCache {
public:
	/// The live resource under the path, or null (a dying one is dropped from the table).
	static Ref<Resource> get_ref(const String &p_path);
	static bool has(const String &p_path);
	static int get_cached_resource_count();
	/// Shut-down: reports the resources still alive and empties the table.
	static void clear();

	/// Guards the table and the loader's list of translation-remapped resources.
	static Mutex lock;

private:
	friend class Resource;
	friend class ResourceLoader;

	static HashMap<String, Resource *> resources;
};
