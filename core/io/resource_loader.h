#pragma once

// ResourceLoader: turns a path into a loaded resource. The path is made project-local (a
// "uid://" text becomes its path, a relative path gets "res://"), then every load runs as a
// load task keyed by that local path: on the calling thread or on the worker pool. Tasks for
// one path are shared, so two threads asking for one resource load it once and get one object;
// a thread asking for a resource it is itself loading gets ERR_BUSY at once. A task remaps the
// path (translation remaps, UIDs, ".remap" files), asks the registered format loaders in order
// and applies the cache mode to the result (ResourceCache).
//
// ResourceFormatLoader is the interface of one file format's loader; a script attached to a
// loader object, or the native extension class it was made from, overrides its queries by
// name ("_load", "_recognize_path", ...), the script first.
//
// Locks: the task table's lock is released around every wait and while a task loads; the
// resource cache's lock may be taken while it is held, never the other way round. The loader
// registry and the translation remap table are changed only while no load runs.

#include "core/io/resource.h"
#include "core/templates/list.h"
#include "core/object/enum_cast.h"
#include "core/object/nmvirtual.h"
#include "core/variant/dictionary.h"
#include "core/templates/hash_set.h"
#include "core/templates/local_vector.h"
#include "core/templates/rb_set.h"
#include "core/variant/callable.h"

class ResourceFormatLoader : public RefCounted {
	NMCLASS(ResourceFormatLoader, RefCounted);
	// The overrides a script or an extension class supplies; the queries below ask them first.
	NMVIRTUAL(PackedStringArray(), _get_recognized_extensions, NMVIRTUAL_CONST);
	NMVIRTUAL(bool(const String &, const StringName &), _recognize_path, NMVIRTUAL_CONST);
	NMVIRTUAL(bool(const StringName &), _handles_type, NMVIRTUAL_CONST);
	NMVIRTUAL(String(const String &), _get_resource_type, NMVIRTUAL_CONST);
	NMVIRTUAL(String(const String &), _get_resource_script_class, NMVIRTUAL_CONST);
	NMVIRTUAL(int64_t(const String &), _get_resource_uid, NMVIRTUAL_CONST);
	NMVIRTUAL(PackedStringArray(const String &, bool), _get_dependencies, NMVIRTUAL_CONST);
	NMVIRTUAL(int64_t(const String &, const Dictionary &), _rename_dependencies, NMVIRTUAL_CONST);
	NMVIRTUAL(bool(const String &), _exists, NMVIRTUAL_CONST);
	NMVIRTUAL(PackedStringArray(const String &), _get_classes_used, NMVIRTUAL_CONST);
	NMVIRTUAL(Variant(const String &, const String &, bool, int32_t), _load, NMVIRTUAL_CONST);

public:
	enum CacheMode : int32_t {
		CACHE_MODE_IGNORE,
		CACHE_MODE_REUSE,
		CACHE_MODE_REPLACE,
		CACHE_MODE_IGNORE_DEEP,
		CACHE_MODE_REPLACE_DEEP,
	};

	/// Loads the path; the default reports that the format does not load and gives null.
	virtual Ref<Resource> load(const String &p_path, const String &p_original_path = String(), Error *r_error = nullptr, bool p_use_sub_threads = false, float *r_progress = nullptr, CacheMode p_cache_mode = CACHE_MODE_REUSE);
	virtual bool exists(const String &p_path) const;
	virtual void get_recognized_extensions(List<String> *p_extensions) const;
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	/// Whether the path ends with one of the extensions (for the type), ignoring case.
	virtual bool recognize_path(const String &p_path, const String &p_for_type = String()) const;
	virtual bool handles_type(const String &p_type) const;
	virtual void get_classes_used(const String &p_path, HashSet<StringName> *r_classes);
	virtual String get_resource_type(const String &p_path) const;
	virtual String get_resource_script_class(const String &p_path) const;
	/// The UID of the file; by default read from the ".uid" file beside it.
	virtual int64_t get_resource_uid(const String &p_path) const;
	/// Whether a script or the extension class implements "_get_resource_uid".
	virtual bool has_custom_uid_support() const;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	virtual Error rename_dependencies(const String &p_path, const HashMap<String, String> &p_map);
	virtual bool is_import_valid(const String &p_path) const;
	virtual bool is_imported_path(const String &p_path) const;
	virtual int get_import_order(const String &p_path) const;
	virtual String get_import_group_file(const String &p_path) const;

protected:
	static void _bind_methods();
};

VARIANT_ENUM_CAST(ResourceFormatLoader::CacheMode);

class ResourceLoader {
public:
	enum ThreadLoadStatus : int32_t {
		THREAD_LOAD_INVALID_RESOURCE,
		THREAD_LOAD_IN_PROGRESS,
		THREAD_LOAD_FAILED,
		THREAD_LOAD_LOADED,
	};

	enum LoadThreadMode : int32_t {
		LOAD_ON_CALLING_THREAD,
		LOAD_ON_POOL,
		LOAD_ON_POOL_WITH_SUB_THREADS,
	};

	static constexpr int MAX_LOADERS = 64;

	struct LoadTask;

	/// The handle of one load task. The task leaves the table when the last handle goes.
	class LoadToken : public RefCounted {
	public:
		String local_path;
		String request_path;
		int request_count = 0;
		/// The task of a cache-ignoring load that another task's path kept out of the table.
		LoadTask *unregistered_task = nullptr;

		/// Detaches the token from its task (waiting for its pool task when needed).
		void clear();

		~LoadToken() override;
	};

	/// A "changed" connection asked for by a resource while it loaded on another thread.
	struct DeferredChangedConnection {
		Resource *source = nullptr;
		Callable callable;
		uint32_t flags = 0;
	};

	// ---- Loading ----

	static Ref<Resource> load(const String &p_path, const String &p_type_hint = String(), ResourceFormatLoader::CacheMode p_cache_mode = ResourceFormatLoader::CACHE_MODE_REUSE, Error *r_error = nullptr);
	/// One pass over the format loaders for an already remapped path.
	static Ref<Resource> _load(const String &p_path, const String &p_original_path, const String &p_type_hint, ResourceFormatLoader::CacheMode p_cache_mode, Error *r_error, bool p_use_sub_threads, float *r_progress);

	static Ref<LoadToken> _load_start(const String &p_path, const String &p_type_hint, LoadThreadMode p_thread_mode, ResourceFormatLoader::CacheMode p_cache_mode, bool p_for_user = false);
	static Ref<Resource> _load_complete(LoadToken &p_load_token, Error *r_error);

	// ---- Script-facing threaded requests ----

	static Error load_threaded_request(const String &p_path, const String &p_type_hint = String(), bool p_use_sub_threads = false, ResourceFormatLoader::CacheMode p_cache_mode = ResourceFormatLoader::CACHE_MODE_REUSE);
	static ThreadLoadStatus load_threaded_get_status(const String &p_path, float *r_progress = nullptr);
	static Ref<Resource> load_threaded_get(const String &p_path, Error *r_error = nullptr);
	/// Ends every task as failed and forgets them (shut-down).
	static void clear_thread_load_tasks();
	static bool is_cleaning_tasks();

	// ---- Paths ----

	static String _validate_local_path(const String &p_path);
	static String _path_remap(const String &p_path, bool *r_translation_remapped = nullptr);
	static String path_remap(const String &p_path) { return _path_remap(p_path); }
	static String import_remap(const String &p_path);

	// ---- Queries that go to the format loaders ----

	static bool exists(const String &p_path, const String &p_type_hint = String());
	static void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	static void get_classes_used(const String &p_path, HashSet<StringName> *r_classes);
	static String get_resource_type(const String &p_path);
	static int64_t get_resource_uid(const String &p_path);
	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);
	static Vector<String> list_directory(const String &p_directory);

	// ---- The registry of format loaders ----

	static void add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front = false);
	static void remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader);
	static bool add_custom_resource_format_loader(const String &script_path);
	static Ref<ResourceFormatLoader> _find_custom_resource_format_loader(const String &p_path);
	static void add_custom_loaders();
	static void remove_custom_loaders();
	static int get_loader_count() { return loader_count; }

	// ---- Translation remaps ----

	static void load_translation_remaps();
	static void reload_translation_remaps();
	static void clear_translation_remaps();
	/// Sets one remap entry (path to "path:locale" candidates).
	static void set_translation_remap(const String &p_path, const Vector<String> &p_candidates);

	// ---- Overrides of an enclosing load on this thread ----

	static Ref<Resource> ensure_resource_ref_override_for_outer_load(const String &p_path, const String &p_res_type);
	static Ref<Resource> get_resource_ref_override(const String &p_path);

	// ---- "changed" of resources made on a loading thread ----

	static void resource_changed_connect(Resource *p_source, const Callable &p_callable, uint32_t p_flags);
	static void resource_changed_disconnect(Resource *p_source, const Callable &p_callable);
	static void resource_changed_emit(Resource *p_source);
	/// Whether the calling thread is inside a `_load`.
	static bool is_within_load();

	/// Writes a format loader's progress; status polls on other threads read it at any time.
	static void set_progress(float *r_progress, float p_progress);

	/// The services of the layers above that loading uses, installed by them: the current
	/// locale and how well two locales match (0 none to 10 exact; without it, 10 for equal
	/// texts, 5 for the same language, else 0), the rendering server's sync for main-thread
	/// polls, and whether rendering runs on a thread of its own.
	static inline String (*locale_func)() = nullptr;
	static inline int (*compare_locales_func)(const String &p_locale_a, const String &p_locale_b) = nullptr;
	static inline void (*rendering_sync_func)() = nullptr;
	static inline bool (*render_thread_separate_func)() = nullptr;

	static void set_abort_on_missing_resources(bool p_abort) { abort_on_missing_resource = p_abort; }
	static bool get_abort_on_missing_resources() { return abort_on_missing_resource; }
	static void set_create_missing_resources_if_class_unavailable(bool p_enable) { create_missing_resources_if_class_unavailable = p_enable; }
	static bool is_creating_missing_resources_if_class_unavailable_enabled() { return create_missing_resources_if_class_unavailable; }

	static void initialize() {}
	static void finalize() {}

	/// The resources marked as translation-remapped (guarded by ResourceCache::lock).
	static SelfList<Resource>::List remapped_list;

private:
	friend class LoadToken;

	static void _run_load_task(void *p_userdata);
	static Ref<Resource> _load_complete_inner(LoadToken &p_load_token, Error *r_error);
	static Ref<LoadToken> _load_threaded_request_reuse_user_token(const String &p_path);
	static float _dependency_get_progress(const String &p_path);

	static Ref<ResourceFormatLoader> loader[MAX_LOADERS];
	static int loader_count;
	static bool abort_on_missing_resource;
	static bool create_missing_resources_if_class_unavailable;
	static HashMap<String, Vector<String>> translation_remaps;
};

VARIANT_ENUM_CAST(ResourceLoader::ThreadLoadStatus);
VARIANT_ENUM_CAST(ResourceLoader::LoadThreadMode);
