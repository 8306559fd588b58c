/*
 * Loads resources by trying the registered format loaders in order, on the calling thread or in
 * WorkerThreadPool, and lets callers that ask for the same path share one load. _load_start makes
 * a LoadTask and its LoadToken, _run_load_task remaps the path, runs _load and settles the result
 * with ResourceCache, and _load_complete waits and returns it. The task table, the user requests
 * and the pool counts share one lock, which is released before a loader runs. A token must be held
 * while its task is used, since dropping the last reference removes the record.
 */
#include "core/io/resource_loader.h"

#include "core/config/engine.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_script_call.h"
#include "core/io/resource_settings.h"
#include "core/io/resource_uid.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/method_bind_common.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/object/worker_thread_pool.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/string/print_string.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_parser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// ---- ResourceFormatLoader ----


Ref<Resource> ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) {
	(void)r_progress;
	// The override answers with a Variant: an integer is taken as an Error code and gives a null
	// resource, anything else is converted to a resource and reported as OK.
	Variant ret;
	if (_nmvirtual__load_call(p_path, p_original_path, p_use_sub_threads, int32_t(p_cache_mode), ret)) {
		if (ret.get_type() == Variant::INT) {
			if (r_error) {
				*r_error = Error(int64_t(ret));
			}
			return Ref<Resource>();
		}
		if (r_error) {
			*r_error = OK;
		}
		return Ref<Resource>(ret);
	}
	FAIL_ALWAYS_V_MSG(Ref<Resource>(), vformat("Failed to load resource '%s'. ResourceFormatLoader::load was not implemented for this resource type.", p_path));
}

bool ResourceFormatLoader::exists(const String &p_path) const {
	bool ret = false;
	// An override's answer is final, even when it is no; the plain file check is for loaders that
	// do not implement it.
	if (_nmvirtual__exists_call(p_path, ret)) {
		return ret;
	}
	return FileAccess::exists(p_path);
}

void ResourceFormatLoader::get_recognized_extensions(List<String> *p_extensions) const {
	PackedStringArray extensions;
	if (_nmvirtual__get_recognized_extensions_call(extensions)) {
		for (const String &E : extensions) {
			p_extensions->push_back(E);
		}
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type.is_empty() || handles_type(p_type)) {
		get_recognized_extensions(p_extensions);
	}
}

bool ResourceFormatLoader::recognize_path(const String &p_path, const String &p_for_type) const {
	// An override decides alone. Otherwise the path's ending is compared, without regard to case,
	// with the extensions for the type, or with all of them when no type is given.
	bool ret = false;
	if (_nmvirtual__recognize_path_call(p_path, StringName(p_for_type), ret)) {
		return ret;
	}
	List<String> extensions;
	if (p_for_type.is_empty()) {
		get_recognized_extensions(&extensions);
	} else {
		get_recognized_extensions_for_type(p_for_type, &extensions);
	}
	for (const String &E : extensions) {
		const String dotted = E.begins_with(".") ? E : "." + E;
		if (p_path.length() >= dotted.length() && p_path.right(dotted.length()).nocasecmp_to(dotted) == 0) {
			return true;
		}
	}
	return false;
}

bool ResourceFormatLoader::handles_type(const String &p_type) const {
	bool ret = false;
	if (_nmvirtual__handles_type_call(StringName(p_type), ret)) {
		return ret;
	}
	return false;
}

void ResourceFormatLoader::get_classes_used(const String &p_path, HashSet<StringName> *r_classes) {
	PackedStringArray classes;
	if (_nmvirtual__get_classes_used_call(p_path, classes)) {
		for (const String &E : classes) {
			r_classes->insert(E);
		}
		return;
	}
	const String type = get_resource_type(p_path);
	if (!type.is_empty()) {
		r_classes->insert(type);
	}
}

String ResourceFormatLoader::get_resource_type(const String &p_path) const {
	String ret;
	if (_nmvirtual__get_resource_type_call(p_path, ret)) {
		return ret;
	}
	return String();
}

String ResourceFormatLoader::get_resource_script_class(const String &p_path) const {
	String ret;
	if (_nmvirtual__get_resource_script_class_call(p_path, ret)) {
		return ret;
	}
	return String();
}

int64_t ResourceFormatLoader::get_resource_uid(const String &p_path) const {
	if (has_custom_uid_support()) {
		int64_t uid = ResourceUID::INVALID_ID;
		_nmvirtual__get_resource_uid_call(p_path, uid);
		return uid;
	}
	const Ref<FileAccess> f = FileAccess::open(p_path + ".uid", FileAccess::READ);
	if (f.is_null()) {
		return ResourceUID::INVALID_ID;
	}
	return ResourceUID::text_to_id(f->get_line());
}

bool ResourceFormatLoader::has_custom_uid_support() const {
	return _nmvirtual__get_resource_uid_is_implemented();
}

void ResourceFormatLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	PackedStringArray dependencies;
	if (_nmvirtual__get_dependencies_call(p_path, p_add_types, dependencies)) {
		for (const String &E : dependencies) {
			p_dependencies->push_back(E);
		}
	}
}

Error ResourceFormatLoader::rename_dependencies(const String &p_path, const HashMap<String, String> &p_map) {
	// The override takes a Dictionary, so the map is copied into one. Without an override nothing
	// is renamed and the result is still OK.
	Dictionary renames;
	for (const auto &E : p_map) {
		renames[E.key] = E.value;
	}
	int64_t ret = OK;
	if (_nmvirtual__rename_dependencies_call(p_path, renames, ret)) {
		return Error(ret);
	}
	return OK;
}

bool ResourceFormatLoader::is_import_valid(const String &p_path) const {
	(void)p_path;
	return true;
}

bool ResourceFormatLoader::is_imported_path(const String &p_path) const {
	(void)p_path;
	return false;
}

int ResourceFormatLoader::get_import_order(const String &p_path) const {
	(void)p_path;
	return 0;
}

String ResourceFormatLoader::get_import_group_file(const String &p_path) const {
	(void)p_path;
	return String();
}

void ResourceFormatLoader::_bind_methods() {
	BIND_ENUM_CONSTANT(CACHE_MODE_IGNORE);
	BIND_ENUM_CONSTANT(CACHE_MODE_REUSE);
	BIND_ENUM_CONSTANT(CACHE_MODE_REPLACE);
	BIND_ENUM_CONSTANT(CACHE_MODE_IGNORE_DEEP);
	BIND_ENUM_CONSTANT(CACHE_MODE_REPLACE_DEEP);
}

// ---- The task table and per-thread state ----

struct ResourceLoader::LoadTask {
	// The pool task the body runs in, or 0 outside the pool. A load made on a pool thread without
	// a task of its own takes the caller's ID, so several records can hold the same one.
	WorkerThreadPool::TaskID pool_task_id = 0;
	// Set for a load on a calling thread outside the pool, so that a completion can tell when it
	// would wait for its own thread.
	Thread::ID loader_thread_id = 0;
	// Set once a completion has waited for the pool task, so that LoadToken::clear does not wait
	// for it again.
	bool pool_task_awaited = false;
	// Set by the one completion that waits through the pool; others wait on the condition.
	bool pool_wait_claimed = false;
	// Set when the body starts, so that a body the pool runs after a waiter ran it does nothing.
	bool started = false;
	// The task the thread running this one waits for, while it waits: the wait-for chain that
	// tells a cyclic load across threads.
	LoadTask *waiting_for = nullptr;
	// Made by the first waiter that sleeps and deleted by the last one that wakes.
	std::condition_variable_any *wait_condition = nullptr;
	uint32_t waiter_count = 0;
	// What sleepers test after each wake-up. It turns false when the result is out or when a
	// cleaning of all tasks calls them off.
	bool wait_needed = true;
	// A plain pointer, since the token owns this record: a counted reference here would keep both
	// alive for good.
	LoadToken *token = nullptr;
	String local_path;
	String type_hint;
	float progress = 0.0f;
	float peak_progress = 0.0f;
	// Starts at a value no frame counter reaches, so that the first poll does not count as a
	// repeat within one frame.
	uint64_t last_polled_frame = UINT64_MAX;
	ThreadLoadStatus status = THREAD_LOAD_IN_PROGRESS;
	ResourceFormatLoader::CacheMode cache_mode = ResourceFormatLoader::CACHE_MODE_REUSE;
	Error error = OK;
	Ref<Resource> resource;
	bool use_sub_threads = false;
	// Source paths loaded inside this load on the same thread, gathered by _load to work out the
	// progress.
	HashSet<String> dependency_paths;
	LocalVector<DeferredChangedConnection> deferred_changed_connections;
};

Ref<ResourceFormatLoader> ResourceLoader::loader[ResourceLoader::MAX_LOADERS];
int ResourceLoader::loader_count = 0;
bool ResourceLoader::abort_on_missing_resource = true;
bool ResourceLoader::create_missing_resources_if_class_unavailable = false;
HashMap<String, Vector<String>> ResourceLoader::translation_remaps;
SelfList<Resource>::List ResourceLoader::remapped_list;

namespace {

// The task table's lock: one plain mutex that a thread may take again while it holds it (a
// per-thread count), released in full around waits.
std::mutex loader_table_mutex;
// How often this thread has taken the lock. The mutex is locked at the first take and unlocked at
// the last: with three nested takes the count goes 1, 2, 3 and back to 0, and the mutex is touched
// twice.
thread_local uint32_t loader_table_lock_count = 0;

void loader_table_lock() {
	if (loader_table_lock_count++ == 0) {
		loader_table_mutex.lock();
	}
}

void loader_table_unlock() {
	if (--loader_table_lock_count == 0) {
		loader_table_mutex.unlock();
	}
}

class LoaderTableLock {
public:
	LoaderTableLock() { loader_table_lock(); }
	~LoaderTableLock() { loader_table_unlock(); }
	LoaderTableLock(const LoaderTableLock &) = delete;
	LoaderTableLock &operator=(const LoaderTableLock &) = delete;
};

// Releases the thread's whole hold on the table lock for its scope (the thread holds it).
class LoaderTableRelease {
public:
	// The count is set to 0 so that code in the scope which takes the lock again really locks the
	// mutex. A hold of depth 2 is let go at once and is back at 2 after the destructor. Pointers
	// into the tables may be stale by then unless a token keeps their record alive.
	LoaderTableRelease() :
			saved(loader_table_lock_count) {
		loader_table_lock_count = 0;
		loader_table_mutex.unlock();
	}
	~LoaderTableRelease() {
		loader_table_mutex.lock();
		loader_table_lock_count = saved;
	}
	LoaderTableRelease(const LoaderTableRelease &) = delete;
	LoaderTableRelease &operator=(const LoaderTableRelease &) = delete;

private:
	uint32_t saved;
};

HashMap<String, ResourceLoader::LoadTask> loader_thread_load_tasks;

// Per pool task: how many tasks of the table run in it (a task and the loads it makes on its
// own thread share one pool task), and whether someone waited for it already (a pool task is
// waited for once). Kept beside the table so that neither question walks it.
struct LoaderPoolTaskUse {
	uint32_t tasks = 0;
	bool awaited = false;
};
HashMap<WorkerThreadPool::TaskID, LoaderPoolTaskUse> loader_pool_task_uses;

// Gives a task of the table its pool task.
void loader_table_task_joins_pool_task(ResourceLoader::LoadTask &p_task, WorkerThreadPool::TaskID p_pool_task);
// A task of the table leaves it (it is erased right after).
void loader_table_task_leaves(const ResourceLoader::LoadTask &p_task);
// Whether the task's pool task was waited for already.
bool loader_pool_task_awaited(const ResourceLoader::LoadTask &p_task);
void loader_publish_status(ResourceLoader::LoadTask &p_task, ResourceLoader::ThreadLoadStatus p_status);
void loader_watch_for_end(ResourceLoader::LoadTask &p_task);
// Keyed by the path as the user wrote it, not the local path, so a request must be polled and
// collected with the same spelling. Each entry holds one reference to its token.
HashMap<String, ResourceLoader::LoadToken *> loader_user_load_tokens;
// True while clear_thread_load_tasks runs: bodies that have not started fail at once and
// completions give back null.
bool loader_cleaning_tasks = false;

// Depth of _load calls on this thread: 0 outside a load, 1 in the outermost, 2 in a load made by
// its loader.
thread_local int loader_load_nesting = 0;
thread_local Vector<String> loader_nested_load_paths;
// Override resources by nesting depth, then by local path. _load drops a depth's map when the load
// at that depth ends.
thread_local HashMap<int, HashMap<String, Ref<Resource>>> loader_ref_overrides;
// The task whose body this thread runs now, or null. It is where cycle checks stop and where
// "changed" connections are noted.
thread_local ResourceLoader::LoadTask *loader_running_task = nullptr;

// Resets this thread's load nesting while it waits for another task (restored at the end).
class LoaderNestingPause {
public:
	// A thread that waits in the pool may run other tasks meanwhile. With the old depth and paths
	// in place, such a task would pass for a nested load and be noted as a dependency of the
	// waiting one.
	LoaderNestingPause() :
			nesting(loader_load_nesting), paths(loader_nested_load_paths) {
		loader_load_nesting = 0;
		loader_nested_load_paths.clear();
	}
	~LoaderNestingPause() {
		loader_load_nesting = nesting;
		loader_nested_load_paths = paths;
	}
	LoaderNestingPause(const LoaderNestingPause &) = delete;
	LoaderNestingPause &operator=(const LoaderNestingPause &) = delete;

private:
	int nesting;
	Vector<String> paths;
};

WorkerThreadPool::TaskID loader_caller_pool_task() {
	const WorkerThreadPool *pool = WorkerThreadPool::get_singleton();
	return pool ? pool->get_caller_task_id() : WorkerThreadPool::INVALID_TASK_ID;
}

bool loader_ignores_cache(ResourceFormatLoader::CacheMode p_mode) {
	return p_mode == ResourceFormatLoader::CACHE_MODE_IGNORE || p_mode == ResourceFormatLoader::CACHE_MODE_IGNORE_DEEP;
}

// The loading thread may be storing the value at this moment, so it is read atomically. Relaxed
// order is enough, since no other data is judged ready by it.
float loader_read_progress(float &p_progress) {
	return std::atomic_ref<float>(p_progress).load(std::memory_order_relaxed);
}

// Wakes the threads that wait for the task outside the pool.
void loader_wake_waiters(ResourceLoader::LoadTask &p_task) {
	// Needs the table lock. The flag is cleared even if nobody sleeps, so that a completion which
	// comes later does not go to sleep after the wake-up has passed.
	if (p_task.wait_condition && p_task.wait_needed) {
		p_task.wait_condition->notify_all();
	}
	p_task.wait_needed = false;
}

// The hand-over of a load's "changed" connections to the main thread: connects each one whose
// callable is still valid (and whose source still lives), then posts the waiting thread's
// semaphore.
class LoaderChangedHandover : public CallableCustom {
public:
	struct Connection {
		ObjectID source;
		Callable callable;
		uint32_t flags = 0;
	};

	LoaderChangedHandover(const LocalVector<ResourceLoader::DeferredChangedConnection> &p_connections, Semaphore *p_done) :
			done(p_done) {
		// Sources are kept by instance ID and not by pointer, since one may be freed before the
		// main thread gets to the call, which looks each ID up again.
		for (const ResourceLoader::DeferredChangedConnection &E : p_connections) {
			connections.push_back({ E.source->get_instance_id(), E.callable, E.flags });
		}
	}

	uint32_t hash() const override { return uint32_t(uintptr_t(this)); }
	String get_as_text() const override { return "ResourceLoader::changed_handover"; }
	CompareEqualFunc get_compare_equal_func() const override { return &compare_equal; }
	CompareLessFunc get_compare_less_func() const override { return &compare_less; }
	ObjectID get_object() const override { return ObjectID(); }
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		(void)p_arguments;
		(void)p_argcount;
		for (const Connection &E : connections) {
			Resource *source = Object::cast_to<Resource>(ObjectDB::get_instance(E.source));
			if (source && E.callable.is_valid()) {
				source->connect_changed(E.callable, E.flags);
			}
		}
		// Posted after the last connection. The semaphore lives on the waiting thread's stack and
		// may be gone right after this, so it must not be used below.
		done->post();
		r_return_value = Variant();
		r_call_error.error = Callable::CallError::CALL_OK;
	}

private:
	static bool compare_equal(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	static bool compare_less(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a < p_b; }

	LocalVector<Connection> connections;
	Semaphore *done;
};

} // namespace

namespace {

void loader_table_task_joins_pool_task(ResourceLoader::LoadTask &p_task, WorkerThreadPool::TaskID p_pool_task) {
	p_task.pool_task_id = p_pool_task;
	loader_pool_task_uses[p_pool_task].tasks++;
}

void loader_table_task_leaves(const ResourceLoader::LoadTask &p_task) {
	if (p_task.pool_task_id == 0) {
		return;
	}
	LoaderPoolTaskUse *use = loader_pool_task_uses.getptr(p_task.pool_task_id);
	// With an outer and a nested load in one pool task the count is 2: the first to leave makes it
	// 1 and the entry stays, the second makes it 0 and the entry goes, along with its awaited
	// flag.
	if (use && --use->tasks == 0) {
		loader_pool_task_uses.erase(p_task.pool_task_id);
	}
}

// A task's status is written under the table lock, but a waiter may watch it without the lock.
void loader_publish_status(ResourceLoader::LoadTask &p_task, ResourceLoader::ThreadLoadStatus p_status) {
	// The release store pairs with the acquire load in loader_watch_for_end, so a watcher that
	// sees the new status also sees what was written before it.
	std::atomic_ref<ResourceLoader::ThreadLoadStatus>(p_task.status).store(p_status, std::memory_order_release);
}

// Watches a task (without the table lock) until it ends or a short while has passed.
void loader_watch_for_end(ResourceLoader::LoadTask &p_task) {
	constexpr auto watch_time = std::chrono::microseconds(100);
	const std::atomic_ref<ResourceLoader::ThreadLoadStatus> status(p_task.status);
	const auto give_up = std::chrono::steady_clock::now() + watch_time;
	for (uint32_t look = 1; status.load(std::memory_order_acquire) == ResourceLoader::THREAD_LOAD_IN_PROGRESS; look++) {
		// The clock is read on each 32nd look (32, 64, 96 and so on), since reading it costs more
		// than looking at the status. The 100 microseconds may be overrun by a few looks.
		if ((look & 31) == 0 && std::chrono::steady_clock::now() > give_up) {
			return;
		}
#if defined(__x86_64__) || defined(__i386__)
		__builtin_ia32_pause();
#endif
	}
}

bool loader_pool_task_awaited(const ResourceLoader::LoadTask &p_task) {
	if (p_task.pool_task_awaited) {
		return true;
	}
	// Another load in the same pool task may have done the waiting; the shared entry remembers it
	// for all of them.
	const LoaderPoolTaskUse *use = loader_pool_task_uses.getptr(p_task.pool_task_id);
	return use && use->awaited;
}

} // namespace

void ResourceLoader::set_progress(float *r_progress, float p_progress) {
	if (r_progress) {
		std::atomic_ref<float>(*r_progress).store(p_progress, std::memory_order_relaxed);
	}
}

bool ResourceLoader::is_within_load() {
	return loader_load_nesting > 0;
}

// ---- Load tokens ----

void ResourceLoader::LoadToken::clear() {
	// 0 means no wait. Whether to wait is decided under the lock, but the wait comes after this
	// block, since the pool task takes that lock to finish.
	WorkerThreadPool::TaskID wait_for = 0;
	LoadTask *delete_after_wait = nullptr;
	{
		LoaderTableLock lock;
		// An empty path means the token was cleared before, so a second call, such as the
		// destructor's, does nothing.
		if (!local_path.is_empty()) {
			if (unregistered_task) {
				// The pool task has the record's address, so the record is deleted at once only if
				// there is no pool task left to wait for.
				if (unregistered_task->pool_task_id != 0 && !loader_pool_task_awaited(*unregistered_task)) {
					wait_for = unregistered_task->pool_task_id;
					delete_after_wait = unregistered_task;
				} else {
					memdelete(unregistered_task);
				}
				unregistered_task = nullptr;
			} else if (LoadTask *task = loader_thread_load_tasks.getptr(local_path)) {
				if (task->pool_task_id != 0 && !loader_pool_task_awaited(*task)) {
					wait_for = task->pool_task_id;
				}
				// Reads the record, so it comes before the erase; it also updates the count that
				// the check below relies on.
				loader_table_task_leaves(*task);
				loader_thread_load_tasks.erase(local_path);
				// A nested load shares the pool task; it is waited for there.
				if (wait_for != 0 && loader_pool_task_uses.has(wait_for)) {
					wait_for = 0;
				}
			}
			local_path = String();
		}
	}
	// The running task's own last reference: the pool task is this very call's.
	if (wait_for != 0 && wait_for != loader_caller_pool_task()) {
		const LoaderNestingPause pause;
		WorkerThreadPool::get_singleton()->wait_for_task_completion(wait_for);
	}
	if (delete_after_wait) {
		memdelete(delete_after_wait);
	}
}

ResourceLoader::LoadToken::~LoadToken() {
	clear();
}

// ---- Starting and completing tasks ----

Ref<ResourceLoader::LoadToken> ResourceLoader::_load_threaded_request_reuse_user_token(const String &p_path) {
	// Needs the table lock. One token serves repeated requests for a path, and request_count tells
	// how many collections it takes before the entry goes.
	LoadToken **found = loader_user_load_tokens.getptr(p_path);
	if (found == nullptr) {
		return Ref<LoadToken>();
	}
	print_verbose("load_threaded_request(): Another threaded load for resource path '" + p_path + "' has been initiated. Not an error.");
	(*found)->request_count++;
	return Ref<LoadToken>(*found);
}

namespace {

void loader_attach_request(ResourceLoader::LoadToken *p_token, const String &p_path) {
	// The reference taken by hand belongs to the table entry and keeps the load alive after the
	// caller drops its own. load_threaded_get or clear_thread_load_tasks gives it back.
	p_token->request_path = p_path;
	p_token->reference();
	p_token->request_count = 1;
	loader_user_load_tokens[p_path] = p_token;
}

} // namespace

Ref<ResourceLoader::LoadToken> ResourceLoader::_load_start(const String &p_path, const String &p_type_hint, LoadThreadMode p_thread_mode, ResourceFormatLoader::CacheMode p_cache_mode, bool p_for_user) {
	// Tasks are keyed by the local path, so a UID, a relative path and a full path to the same
	// file share one load.
	const String local_path = _validate_local_path(p_path);
	FAIL_IF_V(local_path.is_empty(), Ref<ResourceLoader::LoadToken>());

	const bool ignoring_cache = loader_ignores_cache(p_cache_mode);
	WorkerThreadPool *pool = WorkerThreadPool::get_singleton();
	// Without a pool every load runs on the thread that asks for it.
	if (pool == nullptr) {
		p_thread_mode = LOAD_ON_CALLING_THREAD;
	}

	Ref<LoadToken> load_token;
	LoadTask *task_to_run = nullptr;
	{
		LoaderTableLock lock;

		if (p_for_user) {
			const Ref<LoadToken> reused = _load_threaded_request_reuse_user_token(p_path);
			if (reused.is_valid()) {
				return reused;
			}
		}

		// A mode that ignores the cache wants an object of its own, so it does not join a load
		// that is under way.
		if (!ignoring_cache) {
			if (LoadTask *existing = loader_thread_load_tasks.getptr(local_path)) {
				LoadToken *existing_token = existing->token;
				load_token = Ref<LoadToken>(existing_token);
				if (load_token.is_valid()) {
					if (p_for_user) {
						loader_attach_request(load_token.ptr(), p_path);
					}
					return load_token;
				}
				// Its last holder is releasing it on another thread: drop the old task now.
				existing_token->clear();
			}
		}

		load_token.instantiate();
		load_token->local_path = local_path;
		if (p_for_user) {
			loader_attach_request(load_token.ptr(), p_path);
		}

		LoadTask task;
		task.token = load_token.ptr();
		task.local_path = local_path;
		task.type_hint = p_type_hint;
		task.cache_mode = p_cache_mode;
		task.use_sub_threads = p_thread_mode == LOAD_ON_POOL_WITH_SUB_THREADS;

		// Plain reuse may answer from the cache; the replace modes have to read the file again.
		// The record is entered as already loaded, with no pool task or thread, so its completion
		// has nothing to wait for.
		if (p_cache_mode == ResourceFormatLoader::CACHE_MODE_REUSE) {
			const Ref<Resource> cached = ResourceCache::get_ref(local_path);
			if (cached.is_valid()) {
				task.resource = cached;
				task.status = THREAD_LOAD_LOADED;
				task.progress = 1.0f;
				task.wait_needed = false;
				loader_thread_load_tasks[local_path] = task;
				return load_token;
			}
		}

		// The table has room for one record per path. If it is taken, a load that ignores the
		// cache keeps its record on the token, which deletes it in clear.
		if (ignoring_cache && loader_thread_load_tasks.has(local_path)) {
			load_token->unregistered_task = memnew(LoadTask(task));
			task_to_run = load_token->unregistered_task;
		} else {
			loader_thread_load_tasks[local_path] = task;
			task_to_run = loader_thread_load_tasks.getptr(local_path);
		}

		// The running task's own reference, dropped when its body ends.
		load_token->reference();

		const bool registered = task_to_run != load_token->unregistered_task;
		if (p_thread_mode == LOAD_ON_CALLING_THREAD) {
			// On a pool thread the load shares the caller's pool task; elsewhere the thread's ID
			// marks who runs it. A completion on the same thread uses either one to see that
			// waiting would never end.
			const WorkerThreadPool::TaskID caller_task = loader_caller_pool_task();
			if (caller_task != WorkerThreadPool::INVALID_TASK_ID) {
				if (registered) {
					loader_table_task_joins_pool_task(*task_to_run, caller_task);
				} else {
					task_to_run->pool_task_id = caller_task;
				}
			} else {
				task_to_run->loader_thread_id = Thread::get_caller_id();
			}
		} else {
			// The body may start at once on another thread, but its first step takes the table
			// lock held here, so it cannot go on before the pool task ID is stored.
			const WorkerThreadPool::TaskID pool_task = pool->add_native_task(&ResourceLoader::_run_load_task, task_to_run);
			if (registered) {
				loader_table_task_joins_pool_task(*task_to_run, pool_task);
			} else {
				task_to_run->pool_task_id = pool_task;
			}
			// The pool runs the body; with the pointer left set it would be run here as well.
			task_to_run = nullptr;
		}
	}

	if (task_to_run) {
		_run_load_task(task_to_run);
	}
	return load_token;
}

void ResourceLoader::_run_load_task(void *p_userdata) {
	LoadTask &task = *static_cast<LoadTask *>(p_userdata);
	// Read now, since the record may be gone by the time the last reference is dropped.
	LoadToken *token = task.token;

	bool run = true;
	{
		LoaderTableLock lock;
		// Tested and set under the lock, so that the loading is done once even when the pool and a
		// waiter both call this.
		if (task.started) {
			run = false; // A waiter that could not wait for the pool ran it already.
		} else {
			task.started = true;
			if (loader_cleaning_tasks) {
				// A cleaning is going on: the task ends as failed before a loader runs, or the
				// cleaning would have to wait for new loads too.
				task.error = FAILED;
				loader_publish_status(task, THREAD_LOAD_FAILED);
				loader_wake_waiters(task);
				run = false;
			}
		}
	}
	if (!run) {
		// Each call gives back one reference, also when it did no work; a waiter that runs the
		// body itself takes one first.
		if (token->unreference()) {
			memdelete(token);
		}
		return;
	}

	// A load made by a loader on this thread runs inside the outer body, so the outer task is put
	// back at the end.
	LoadTask *saved_running_task = loader_running_task;
	loader_running_task = &task;

	CallQueue *own_queue = nullptr;
	// Deferred calls made while loading need a queue that this thread flushes. One is made for an
	// outermost load on a thread that has none and is not the main one; nested loads use the queue
	// they find.
	if (loader_load_nesting == 0 && !Thread::is_main_thread() && MessageQueue::thread_singleton == nullptr) {
		own_queue = memnew(CallQueue(nullptr, 8192, "Message queue out of memory while loading a resource on a thread."));
		MessageQueue::set_thread_singleton_override(own_queue);
	}

	bool translation_remapped = false;
	const String remapped_path = _path_remap(task.local_path, &translation_remapped);
	Error load_error = OK;
	// The local path is passed as the original only if a remap changed it; _load uses its first
	// argument when the second is empty.
	Ref<Resource> resource = _load(remapped_path, remapped_path != task.local_path ? task.local_path : String(), task.type_hint, task.cache_mode, &load_error, task.use_sub_threads, &task.progress);

	// Deferred calls run before the result is published, so another thread does not get a resource
	// whose set-up is still queued.
	if (MessageQueue::thread_singleton != nullptr) {
		MessageQueue::thread_singleton->flush();
	}

	// The cache mode, before the result is published: a waiter sees the final object.
	bool loaded = load_error == OK;
	const bool ignoring_cache = loader_ignores_cache(task.cache_mode);
	if (resource.is_valid()) {
		if (ignoring_cache) {
			// These modes hand out the new object itself, whatever the cache holds for the path.
			resource->set_path_cache(task.local_path);
		} else {
			// The look-up and the entry are one step under the cache's lock; the resource's own
			// code (path notification, copying) runs after it is released, since it may load.
			bool path_set = false;
			Ref<Resource> replaced_from;
			{
				MutexLock cache_lock(ResourceCache::lock);
				// The cache may have gained an entry while the file was being read. With none, the
				// new object takes the path. With another object there, that one is handed out:
				// the replace modes copy the new content into it, so its holders see the update,
				// and the reuse mode drops the new object.
				const Ref<Resource> cached = ResourceCache::get_ref(task.local_path);
				if (cached.is_null()) {
					path_set = resource->_set_path_locked(task.local_path);
				} else if (cached != resource) {
					if (task.cache_mode == ResourceFormatLoader::CACHE_MODE_REPLACE || task.cache_mode == ResourceFormatLoader::CACHE_MODE_REPLACE_DEEP) {
						replaced_from = resource;
					}
					resource = cached;
				}
			}
			if (path_set) {
				resource->_resource_path_changed();
			}
			if (replaced_from.is_valid()) {
				resource->copy_from(replaced_from);
			}
		}
		if (translation_remapped) {
			resource->set_as_translation_remapped(true);
		}
	} else if (!ignoring_cache) {
		// The load gave nothing, but an object cached for the path still counts as a result, so
		// the caller gets that one.
		const Ref<Resource> cached = ResourceCache::get_ref(task.local_path);
		if (cached.is_valid()) {
			resource = cached;
			loaded = true;
		}
	}

	{
		LoaderTableLock lock;
		// Result, progress and error are stored before the status, which is what a watcher outside
		// the lock looks at.
		task.resource = resource;
		set_progress(&task.progress, 1.0f);
		task.error = load_error;
		loader_publish_status(task, loaded ? THREAD_LOAD_LOADED : THREAD_LOAD_FAILED);
		loader_wake_waiters(task);
	}

	// The load that made the queue takes it down. The override is reset before the delete, so the
	// thread is not left with a pointer to a freed queue.
	if (own_queue && loader_load_nesting == 0) {
		MessageQueue::set_thread_singleton_override(nullptr);
		memdelete(own_queue);
	}
	loader_running_task = saved_running_task;

	// May be the token's last reference: the record goes with it.
	if (token->unreference()) {
		memdelete(token);
	}
}

Ref<Resource> ResourceLoader::_load_complete(LoadToken &p_load_token, Error *r_error) {
	LoaderTableLock lock;
	return _load_complete_inner(p_load_token, r_error);
}

Ref<Resource> ResourceLoader::_load_complete_inner(LoadToken &p_load_token, Error *r_error) {
	if (r_error) {
		*r_error = OK;
	}

	// The token's own record comes first, because the table may hold another load's record under
	// the same path.
	LoadTask *task = p_load_token.unregistered_task;
	if (task == nullptr) {
		task = loader_thread_load_tasks.getptr(p_load_token.local_path);
		if (task == nullptr) {
			if (r_error) {
				*r_error = ERR_BUG;
			}
			FAIL_ALWAYS_V_MSG(Ref<Resource>(), "Bug in ResourceLoader logic, please report.");
		}
	}

	if (task->status == THREAD_LOAD_IN_PROGRESS) {
		const WorkerThreadPool::TaskID caller_task = loader_caller_pool_task();
		// Covers the plain cycle, where the task can only end after the call being made here
		// returns: it runs in this pool task or, outside the pool, on this thread.
		bool cyclic = (task->pool_task_id != 0 && task->pool_task_id == caller_task) || (task->loader_thread_id != 0 && task->loader_thread_id == Thread::get_caller_id());
		// Across threads: the task waited for already waits, directly or through others, for
		// the one this thread runs. Waiting would never end.
		for (const LoadTask *t = task; t && !cyclic; t = t->waiting_for) {
			// Say A's loader waits for B, and B's loader now asks for A. The walk starts at A and
			// reaches B through waiting_for, and B is the task running here, so the load is
			// cyclic. For a record of the table this gives ERR_BUSY and a null resource.
			cyclic = loader_running_task != nullptr && t == loader_running_task;
		}
		if (cyclic && p_load_token.unregistered_task == nullptr) {
			if (r_error) {
				*r_error = ERR_BUSY;
			}
			return Ref<Resource>();
		}

		// Noted under the lock, so that another thread checking for a cycle sees this wait, and
		// cleared when the wait is over.
		LoadTask *waiter = loader_running_task;
		if (waiter) {
			waiter->waiting_for = task;
		}
		// A thread outside the pool waiting for a running task first watches it for a moment:
		// small loads end within that, and a waiter that never sleeps costs the loading thread
		// no wake-up. A pool thread rather runs other tasks while it waits, below.
		if (caller_task == WorkerThreadPool::INVALID_TASK_ID && task->started) {
			const LoaderTableRelease release;
			loader_watch_for_end(*task);
		}
		// True when a pool task other than the caller's own runs the load; only then does it make
		// sense to wait through the pool.
		const bool on_pool = task->pool_task_id != 0 && task->loader_thread_id == 0 && task->pool_task_id != caller_task;
		if (task->status != THREAD_LOAD_IN_PROGRESS) {
			// Ended while watched: its pool task is waited for when the last token goes.
		} else if (on_pool && !loader_pool_task_awaited(*task) && !task->pool_wait_claimed) {
			task->pool_wait_claimed = true;
			const WorkerThreadPool::TaskID pool_task = task->pool_task_id;
			Error wait_error = OK;
			{
				const LoaderTableRelease release;
				const LoaderNestingPause pause;
				wait_error = WorkerThreadPool::get_singleton()->wait_for_task_completion(pool_task);
			}
			if (wait_error == ERR_BUSY && !task->started) {
				// This pool thread may not wait for an older pool task that has not started:
				// run its body here (the pool's own run then finds it done).
				p_load_token.reference();
				{
					const LoaderTableRelease release;
					// The reference from _load_start still belongs to the pool's own run, so this
					// run uses up the one just taken.
					_run_load_task(task);
				}
			}
			// Noted on the record and on the shared entry, so that neither this token nor that of
			// another load in the same pool task waits again. The entry is looked up after the
			// wait, since the table may have changed while the lock was free.
			task->pool_task_awaited = true;
			if (LoaderPoolTaskUse *use = loader_pool_task_uses.getptr(pool_task)) {
				use->awaited = true;
			}
		} else if (on_pool && !task->started) {
			// Another thread waits through the pool already, but the pool has not started the
			// task: its share of workers for loads may all be taken by loads that wait for this
			// one, and a second waiter only sleeping would never end. Run it here (the pool's
			// own run then finds it done).
			p_load_token.reference();
			{
				const LoaderTableRelease release;
				_run_load_task(task);
			}
		}
		// Tested afresh, because the branches above let the lock go: the task may have ended, or
		// another thread may be running its body, which leaves this one to sleep.
		if (task->wait_needed && task->status == THREAD_LOAD_IN_PROGRESS) {
			if (task->wait_condition == nullptr) {
				task->wait_condition = memnew(std::condition_variable_any);
			}
			task->waiter_count++;
			const uint32_t saved_count = loader_table_lock_count;
			loader_table_lock_count = 0;
			// The mutex is locked once whatever the count was, so the wait lets it go in full and
			// holds it again on return. The loop covers wake-ups that come without a cause.
			while (task->wait_needed) {
				task->wait_condition->wait(loader_table_mutex);
			}
			loader_table_lock_count = saved_count;
			task->waiter_count--;
			if (task->waiter_count == 0) {
				memdelete(task->wait_condition);
				task->wait_condition = nullptr;
			}
		}
		if (waiter) {
			waiter->waiting_for = nullptr;
		}
	}

	// The cleaning may have woken this thread while the loader was still at work, so no result is
	// handed out.
	if (loader_cleaning_tasks) {
		task->resource = Ref<Resource>();
		task->error = FAILED;
	}

	const Ref<Resource> resource = task->resource;
	if (r_error) {
		*r_error = task->error;
	}
	if (resource.is_valid() && !task->deferred_changed_connections.is_empty()) {
		// Taken out of the record under the lock, so that a second completion of the same load
		// does not make the connections twice.
		LocalVector<DeferredChangedConnection> connections = task->deferred_changed_connections;
		task->deferred_changed_connections.clear();
		// The main thread may need this lock before it gets to the hand-over, so waiting for it
		// with the lock held could last for ever.
		const LoaderTableRelease release;
		// Inside another load the connections move up to that load's task, and a completion made
		// outside a load finally makes them.
		if (loader_running_task) {
			const LoaderTableLock relock;
			for (const DeferredChangedConnection &E : connections) {
				loader_running_task->deferred_changed_connections.push_back(E);
			}
		} else if (Thread::is_main_thread()) {
			for (const DeferredChangedConnection &E : connections) {
				if (E.callable.is_valid()) {
					E.source->connect_changed(E.callable, E.flags);
				}
			}
		} else if (MessageQueue::main_singleton) {
			// The main thread makes the connections; this thread goes on once they exist.
			Semaphore done;
			Callable handover(memnew(LoaderChangedHandover(connections, &done)));
			MessageQueue::main_singleton->push_callablep(handover, nullptr, 0);
			done.wait();
		}
	}
	return resource;
}

// ---- The public load and one pass over the loaders ----

Ref<Resource> ResourceLoader::load(const String &p_path, const String &p_type_hint, ResourceFormatLoader::CacheMode p_cache_mode, Error *r_error) {
	if (r_error) {
		*r_error = OK;
	}
	// A load asked for inside a pool task runs as a pool task of its own.
	const LoadThreadMode mode = loader_caller_pool_task() != WorkerThreadPool::INVALID_TASK_ID ? LOAD_ON_POOL : LOAD_ON_CALLING_THREAD;
	// The token lives in this frame until the completion returns, which keeps the record in place.
	// If this call is its last user the record then goes, and the resource lives on through the
	// returned reference.
	const Ref<LoadToken> load_token = _load_start(p_path, p_type_hint, mode, p_cache_mode);
	if (load_token.is_null()) {
		if (r_error) {
			*r_error = FAILED;
		}
		return Ref<Resource>();
	}
	return _load_complete(*load_token.ptr(), r_error);
}

Ref<Resource> ResourceLoader::_load(const String &p_path, const String &p_original_path, const String &p_type_hint, ResourceFormatLoader::CacheMode p_cache_mode, Error *r_error, bool p_use_sub_threads, float *r_progress) {
	const String original_path = p_original_path.is_empty() ? p_path : p_original_path;
	loader_load_nesting++;
	if (!loader_nested_load_paths.is_empty()) {
		LoaderTableLock lock;
		const String &parent_path = loader_nested_load_paths[loader_nested_load_paths.size() - 1];
		LoadTask *parent = loader_thread_load_tasks.getptr(parent_path);
		if (parent && original_path != parent_path) {
			parent->dependency_paths.insert(original_path);
		}
	}
	loader_nested_load_paths.push_back(original_path);

	print_verbose(vformat("Loading resource: %s", p_path));

	bool found = false;
	Ref<Resource> res;
	// Loaders are asked in list order. One that recognizes the path but gives no resource does not
	// end the search; the first resource does.
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(p_path, p_type_hint)) {
			continue;
		}
		found = true;
		res = loader[i]->load(p_path, original_path, r_error, p_use_sub_threads, r_progress, p_cache_mode);
		if (res.is_valid()) {
			break;
		}
	}

	loader_nested_load_paths.remove_at(loader_nested_load_paths.size() - 1);
	// Erased while the depth still names this load; after the decrement it would hit the enclosing
	// load's overrides.
	loader_ref_overrides.erase(loader_load_nesting);
	loader_load_nesting--;

	if (res.is_valid()) {
		return res;
	}
	print_verbose(vformat("Failed loading resource: %s", p_path));
	// If a loader took the path, r_error keeps what the loader put there. ERR_FILE_UNRECOGNIZED is
	// for a path that none recognized.
	FAIL_IF_V_MSG(found, Ref<Resource>(), vformat("Failed loading resource: %s.", p_path));
	if (r_error) {
		*r_error = ERR_FILE_UNRECOGNIZED;
	}
	FAIL_ALWAYS_V_MSG(Ref<Resource>(), vformat("No loader found for resource: %s (expected type: %s)", p_path, p_type_hint.is_empty() ? String("unknown") : p_type_hint));
}

// ---- Script-facing threaded requests ----

Error ResourceLoader::load_threaded_request(const String &p_path, const String &p_type_hint, bool p_use_sub_threads, ResourceFormatLoader::CacheMode p_cache_mode) {
	// The local token is dropped at the end of this call; the load lives on through the reference
	// held by the user table.
	const Ref<LoadToken> token = _load_start(p_path, p_type_hint, p_use_sub_threads ? LOAD_ON_POOL_WITH_SUB_THREADS : LOAD_ON_POOL, p_cache_mode, true);
	return token.is_valid() ? OK : FAILED;
}

float ResourceLoader::_dependency_get_progress(const String &p_path) {
	LoadTask *task = loader_thread_load_tasks.getptr(p_path);
	if (task == nullptr) {
		return 1.0f; // Finished and collected.
	}
	float current = 0.0f;
	const float own = loader_read_progress(task->progress);
	const int count = int(task->dependency_paths.size());
	if (count > 0) {
		float sum = 0.0f;
		for (const String &E : task->dependency_paths) {
			sum += _dependency_get_progress(E);
		}
		// Dependencies and the loader's own progress count half each. With two dependencies at 1.0
		// and 0.5 and an own progress of 0.4 this is 0.75 * 0.5 + 0.4 * 0.5 = 0.575.
		current = (sum / float(count)) * 0.5f + own * 0.5f;
	} else {
		current = own;
	}
	// A dependency found late starts low and pulls the average down; the peak keeps the reported
	// value from going back.
	task->peak_progress = MAX(task->peak_progress, current);
	return task->peak_progress;
}

ResourceLoader::ThreadLoadStatus ResourceLoader::load_threaded_get_status(const String &p_path, float *r_progress) {
	bool sync_rendering = false;
	ThreadLoadStatus status = THREAD_LOAD_INVALID_RESOURCE;
	{
		LoaderTableLock lock;
		LoadToken **token = loader_user_load_tokens.getptr(p_path);
		if (token == nullptr) {
			print_verbose("load_threaded_get_status(): No threaded load for resource path '" + p_path + "' has been initiated or its result has already been collected.");
			return THREAD_LOAD_INVALID_RESOURCE;
		}
		const String local_path = (*token)->local_path;
		HashMap<String, LoadTask> &thread_load_tasks = loader_thread_load_tasks;
		FAIL_IF_V_MSG(!thread_load_tasks.has(local_path), THREAD_LOAD_INVALID_RESOURCE, "Bug in ResourceLoader logic, please report.");
		LoadTask *task = thread_load_tasks.getptr(local_path);
		status = task->status;
		if (r_progress) {
			*r_progress = _dependency_get_progress(local_path);
		}
		if (Thread::is_main_thread() && status == THREAD_LOAD_IN_PROGRESS) {
			const Engine *engine = Engine::get_singleton();
			const uint64_t frame = engine ? engine->get_process_frames() : 0;
			// A second poll in the same process frame means the main thread is looping on the
			// status while the frame stands still, so rendering is synced below.
			if (frame == task->last_polled_frame) {
				sync_rendering = true;
			} else {
				task->last_polled_frame = frame;
			}
		}
	}
	// Made outside the lock, so that loading threads can use the table meanwhile. With a separate
	// render thread, or no sync function installed, nothing is run.
	if (sync_rendering && !(render_thread_separate_func && render_thread_separate_func()) && rendering_sync_func) {
		rendering_sync_func();
	}
	return status;
}

Ref<Resource> ResourceLoader::load_threaded_get(const String &p_path, Error *r_error) {
	if (r_error) {
		*r_error = OK;
	}
	LoaderTableLock lock;
	LoadToken **found = loader_user_load_tokens.getptr(p_path);
	if (found == nullptr) {
		print_verbose("load_threaded_get(): No threaded load for resource path '" + p_path + "' has been initiated or its result has already been collected.");
		if (r_error) {
			*r_error = ERR_INVALID_PARAMETER;
		}
		return Ref<Resource>();
	}
	LoadToken *token = *found;
	// Kept alive while this call waits: another collection of the same request may drop the
	// request's own reference meanwhile.
	const Ref<LoadToken> hold(token);
	// The main thread looks about once per millisecond and runs the rendering sync each time if
	// there is no separate render thread. With a separate one it pauses once and leaves the rest
	// of the wait to _load_complete_inner.
	if (Thread::is_main_thread() && !token->local_path.is_empty()) {
		const bool separate = render_thread_separate_func && render_thread_separate_func();
		while (true) {
			// Looked up on each round, since the lock was free in between and the record may have
			// gone.
			const LoadTask *task = loader_thread_load_tasks.getptr(token->local_path);
			if (task == nullptr || task->status != THREAD_LOAD_IN_PROGRESS) {
				break;
			}
			{
				const LoaderTableRelease release;
				if (!separate && rendering_sync_func) {
					rendering_sync_func();
				}
				if (const OS *os = OS::get_singleton()) {
					os->delay_usec(1000);
				} else {
					std::this_thread::sleep_for(std::chrono::microseconds(1000));
				}
			}
			if (separate) {
				break;
			}
		}
	}

	const Ref<Resource> resource = _load_complete_inner(*token, r_error);

	// Two requests for a path need two collections: the count goes 2, 1, 0, and at 0 the table
	// entry and its reference go.
	token->request_count--;
	if (token->request_count == 0) {
		token->request_path = String();
		loader_user_load_tokens.erase(p_path);
		if (token->unreference()) {
			memdelete(token);
		}
	}
	return resource;
}

void ResourceLoader::clear_thread_load_tasks() {
	LoaderTableLock lock;
	// From here on, tasks that start fail at once, and the loop waits for those already in a
	// loader. Waiters that are woken find the flag and return null.
	loader_cleaning_tasks = true;
	while (true) {
		bool none_running = true;
		for (auto &E : loader_thread_load_tasks) {
			if (E.value.status == THREAD_LOAD_IN_PROGRESS) {
				none_running = false;
				loader_wake_waiters(E.value);
			}
		}
		if (none_running) {
			break;
		}
		// Released for the pause, since running bodies need the lock to publish their end.
		const LoaderTableRelease release;
		std::this_thread::sleep_for(std::chrono::microseconds(1000));
	}
	while (!loader_user_load_tokens.is_empty()) {
		// The key is copied before the erase destroys the entry, and each round starts again from
		// the first entry, since an iterator to an erased one is no longer valid.
		const String key = loader_user_load_tokens.begin()->key;
		LoadToken *token = loader_user_load_tokens.begin()->value;
		loader_user_load_tokens.erase(key);
		token->request_path = String();
		token->request_count = 0;
		if (token->unreference()) {
			memdelete(token);
		}
	}
	// Records whose tokens are still held elsewhere go too; such a token later finds no record and
	// merely empties its path.
	loader_thread_load_tasks.clear();
	loader_pool_task_uses.clear();
	loader_cleaning_tasks = false;
}

bool ResourceLoader::is_cleaning_tasks() {
	LoaderTableLock lock;
	return loader_cleaning_tasks;
}

// ---- Paths ----

String ResourceLoader::_validate_local_path(const String &p_path) {
	const ResourceUID::ID uid = ResourceUID::text_to_id(p_path);
	if (uid != ResourceUID::INVALID_ID) {
		ResourceUID *uids = ResourceUID::get_singleton();
		return uids ? uids->get_id_path(uid) : String();
	}
	if (p_path.is_relative_path()) {
		return ("res://" + p_path).simplify_path();
	}
	return ResourceSettings::localize_path(p_path);
}

namespace {

int loader_compare_locales(const String &p_a, const String &p_b) {
	if (ResourceLoader::compare_locales_func) {
		return ResourceLoader::compare_locales_func(p_a, p_b);
	}
	// Without the installed function the score is 10 for the same locale, 5 for the same language
	// and 0 otherwise: "en_US" against "en_GB" gives 5, "en" against "fr" gives 0.
	if (p_a == p_b) {
		return 10;
	}
	return p_a.get_slicec('_', 0) == p_b.get_slicec('_', 0) ? 5 : 0;
}

} // namespace

String ResourceLoader::_path_remap(const String &p_path, bool *r_translation_remapped) {
	// Works in two steps: first the translated file for the locale, then the target named by a
	// ".remap" file beside that result.
	String new_path = p_path;

	if (const Vector<String> *candidates = translation_remaps.getptr(p_path)) {
		const String locale = locale_func ? locale_func() : String("en");
		FAIL_IF_V_MSG(locale.length() < 2, p_path, vformat("Could not remap path '%s' for translation as configured locale '%s' is invalid.", p_path, locale));
		int best_score = 0;
		for (const String &candidate : *candidates) {
			const int split = candidate.rfind_char(':');
			if (split == -1) {
				continue;
			}
			const String candidate_locale = candidate.substr(split + 1).strip_edges();
			const int score = loader_compare_locales(locale, candidate_locale);
			// A tie goes to the later candidate: if two both score 5, the second is taken. A score
			// of 10 ends the search.
			if (score > 0 && score >= best_score) {
				new_path = candidate.left(split);
				best_score = score;
				if (score == 10) {
					break;
				}
			}
		}
		// Told for a path with candidates even if none fits the locale, since another locale may
		// choose another file later.
		if (r_translation_remapped) {
			*r_translation_remapped = true;
		}
		// The plain file may be absent while a ".import" or ".remap" file stands in for it, so all
		// three are looked for before falling back.
		if (!FileAccess::exists(new_path + ".import") && !FileAccess::exists(new_path + ".remap") && !FileAccess::exists(new_path)) {
			PRINT_WARNING(vformat("Translation remap '%s' does not exist. Falling back to '%s'.", new_path, p_path));
			new_path = p_path;
		}
	}

	new_path = ResourceUID::ensure_path(new_path);

	if (FileAccess::exists(new_path + ".remap")) {
		const Ref<FileAccess> f = FileAccess::open(new_path + ".remap", FileAccess::READ);
		if (f.is_valid()) {
			VariantParser::StreamFile stream;
			stream.file = f;
			String assign;
			Variant value;
			VariantParser::Tag next_tag;
			int lines = 0;
			String error_text;
			while (true) {
				assign = String();
				next_tag.fields.clear();
				next_tag.name = String();
				const Error err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
				if (err == ERR_FILE_EOF) {
					break;
				}
				if (err != OK) {
					PRINT_ERROR(vformat("Parse error: %s.remap:%d error: %s.", p_path, lines, error_text));
					break;
				}
				// The first "path" entry wins, and a section other than "remap" ends the search. A
				// file that does not parse, or has no such entry, leaves the path as it was.
				if (assign == "path") {
					new_path = value;
					break;
				}
				if (next_tag.name != "remap") {
					break;
				}
			}
		}
	}
	return new_path;
}

String ResourceLoader::import_remap(const String &p_path) {
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (importer && importer->recognize_path(p_path)) {
		return importer->get_internal_resource_path(p_path);
	}
	return p_path;
}

// ---- Queries ----

bool ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	const String local_path = _validate_local_path(p_path);
	// A cached resource counts as existing without a look at the files. Otherwise one loader has
	// to both recognize the remapped path and find it.
	if (ResourceCache::has(local_path)) {
		return true;
	}
	const String path = _path_remap(local_path);
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(path, p_type_hint) && loader[i]->exists(path)) {
			return true;
		}
	}
	return false;
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	const String path = _path_remap(_validate_local_path(p_path));
	for (int i = 0; i < loader_count; i++) {
		// Unlike the class query below, this does not stop at the first match: each loader that
		// recognizes the path adds its entries.
		if (loader[i]->recognize_path(path)) {
			loader[i]->get_dependencies(path, p_dependencies, p_add_types);
		}
	}
}

void ResourceLoader::get_classes_used(const String &p_path, HashSet<StringName> *r_classes) {
	const String local_path = _validate_local_path(p_path);
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			loader[i]->get_classes_used(p_path, r_classes);
			return;
		}
	}
}

String ResourceLoader::get_resource_type(const String &p_path) {
	const String local_path = _validate_local_path(p_path);
	for (int i = 0; i < loader_count; i++) {
		// There is no recognize_path check here: an empty type passes the question on to the next
		// loader, as INVALID_ID does in the UID query below.
		const String type = loader[i]->get_resource_type(local_path);
		if (!type.is_empty()) {
			return type;
		}
	}
	return String();
}

int64_t ResourceLoader::get_resource_uid(const String &p_path) {
	const String local_path = _validate_local_path(p_path);
	for (int i = 0; i < loader_count; i++) {
		const int64_t uid = loader[i]->get_resource_uid(local_path);
		if (uid != ResourceUID::INVALID_ID) {
			return uid;
		}
	}
	return ResourceUID::INVALID_ID;
}

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++) {
		loader[i]->get_recognized_extensions_for_type(p_type, p_extensions);
	}
}

Vector<String> ResourceLoader::list_directory(const String &p_directory) {
	// A set, so that a file and its side files give one name: "icon.png" and "icon.png.import"
	// both end up as "icon.png".
	RBSet<String> result;
	const Ref<DirAccess> dir = DirAccess::open(p_directory);
	if (dir.is_null() || dir->list_dir_begin() != OK) {
		return Vector<String>();
	}
	String d = dir->get_next();
	while (!d.is_empty()) {
		if (dir->current_is_dir()) {
			if (d != "." && d != "..") {
				result.insert(d + "/");
			}
		} else {
			if (d.ends_with(".import") || d.ends_with(".remap") || d.ends_with(".uid")) {
				d = d.substr(0, d.rfind_char('.'));
			}
			if (d.ends_with(".nmc")) {
				// Comes after the side-file step, so "player.nmc" and "player.nmc.remap" are both
				// listed as "player.nm".
				d = d.substr(0, d.rfind_char('.')) + ".nm";
			}
			const String full = p_directory.path_join(d);
			for (int i = 0; i < loader_count; i++) {
				if (loader[i]->recognize_path(full)) {
					result.insert(d);
					break;
				}
			}
		}
		d = dir->get_next();
	}
	dir->list_dir_end();
	Vector<String> names;
	for (const String &E : result) {
		names.push_back(E);
	}
	return names;
}

// ---- Registry ----

void ResourceLoader::add_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader, bool p_at_front) {
	FAIL_IF(p_format_loader.is_null());
	FAIL_IF(loader_count >= MAX_LOADERS);
	if (p_at_front) {
		// Searches start at index 0, so the front has the first say. The shift runs from the end,
		// so that no entry is overwritten before it is copied.
		for (int i = loader_count; i > 0; i--) {
			loader[i] = loader[i - 1];
		}
		loader[0] = p_format_loader;
	} else {
		loader[loader_count] = p_format_loader;
	}
	loader_count++;
}

void ResourceLoader::remove_resource_format_loader(const Ref<ResourceFormatLoader> &p_format_loader) {
	FAIL_IF(p_format_loader.is_null());
	int i = 0;
	for (; i < loader_count; ++i) {
		if (loader[i] == p_format_loader) {
			break;
		}
	}
	FAIL_IF(i >= loader_count);
	for (; i < loader_count - 1; ++i) {
		loader[i] = loader[i + 1];
	}
	// After the gap is closed the last slot still holds a second reference to its loader, which
	// would keep that loader alive after its removal.
	loader[loader_count - 1] = Ref<ResourceFormatLoader>();
	--loader_count;
}

Ref<ResourceFormatLoader> ResourceLoader::_find_custom_resource_format_loader(const String &p_path) {
	for (int i = 0; i < loader_count; ++i) {
		const ScriptInstance *instance = loader[i]->get_script_instance();
		if (instance && instance->get_script().is_valid() && instance->get_script()->get_path() == p_path) {
			return loader[i];
		}
	}
	return Ref<ResourceFormatLoader>();
}

bool ResourceLoader::add_custom_resource_format_loader(const String &script_path) {
	// One loader per script: a second call for the same path changes nothing and returns false.
	if (_find_custom_resource_format_loader(script_path).is_valid()) {
		return false;
	}
	const Ref<Resource> res = load(script_path);
	FAIL_IF_V(res.is_null(), false);
	FAIL_IF_V(!res->is_class("Script"), false);

	const Ref<Script> s = res;
	const StringName ibt = s->get_instance_base_type();
	const bool valid_type = ClassDB::is_parent_class(ibt, "ResourceFormatLoader");
	FAIL_IF_V_MSG(!valid_type, false, vformat("Failed to add a custom resource loader, script '%s' does not inherit 'ResourceFormatLoader'.", script_path));

	Object *obj = ClassDB::instantiate(ibt);
	FAIL_IF_NULL_V_MSG(obj, false, vformat("Failed to add a custom resource loader, cannot instantiate '%s'.", ibt));

	Ref<ResourceFormatLoader> crl = Object::cast_to<ResourceFormatLoader>(obj);
	// The native base object is made first and the script attached to it. The script instance is
	// also how remove_custom_loaders recognizes the loader.
	crl->set_script(Variant(s.ptr()));
	add_resource_format_loader(crl);
	return true;
}

void ResourceLoader::add_custom_loaders() {
	// Only classes whose engine base is the loader class itself: one derived from a loader
	// class is a different kind of loader.
	for (const String &script_path : resource_global_class_paths_on(ResourceFormatLoader::get_class_static())) {
		add_custom_resource_format_loader(script_path);
	}
}

void ResourceLoader::remove_custom_loaders() {
	Vector<Ref<ResourceFormatLoader>> custom_loaders;
	// Gathered first, because each removal shifts the array and lowers loader_count.
	for (int i = 0; i < loader_count; ++i) {
		if (loader[i]->get_script_instance()) {
			custom_loaders.push_back(loader[i]);
		}
	}
	for (const Ref<ResourceFormatLoader> &E : custom_loaders) {
		remove_resource_format_loader(E);
	}
}

// ---- Translation remaps ----

void ResourceLoader::load_translation_remaps() {
	if (!ResourceSettings::has_translation_remaps()) {
		return;
	}
	const Dictionary remaps = ResourceSettings::get_translation_remaps();
	for (const Variant &key : remaps.keys()) {
		const Array candidates = remaps[key];
		Vector<String> list;
		for (int i = 0; i < candidates.size(); i++) {
			list.push_back(candidates[i]);
		}
		// The key is the source path and the list holds the "path:locale" strings that _path_remap
		// splits. An entry already there for the path is replaced.
		translation_remaps[String(key)] = list;
	}
}

void ResourceLoader::set_translation_remap(const String &p_path, const Vector<String> &p_candidates) {
	translation_remaps[p_path] = p_candidates;
}

void ResourceLoader::reload_translation_remaps() {
	List<Ref<Resource>> to_reload;
	{
		// References are taken under the cache lock and the reloads run after it is released,
		// since they run resource code that may load. Null references are skipped below.
		MutexLock lock(ResourceCache::lock);
		for (SelfList<Resource> *E = remapped_list.first(); E; E = E->next()) {
			to_reload.push_back(Ref<Resource>(E->self()));
		}
	}
	for (const Ref<Resource> &E : to_reload) {
		if (E.is_valid()) {
			E->reload_from_file();
		}
	}
}

void ResourceLoader::clear_translation_remaps() {
	translation_remaps.clear();
	MutexLock lock(ResourceCache::lock);
	remapped_list.clear();
}

// ---- Overrides of an enclosing load ----

Ref<Resource> ResourceLoader::ensure_resource_ref_override_for_outer_load(const String &p_path, const String &p_res_type) {
	const int load_nesting = loader_load_nesting;
	FAIL_IF_V(load_nesting == 0, Ref<Resource>());
	const String local_path = _validate_local_path(p_path);
	// Stored one level up, where the enclosing loader finds it with get_resource_ref_override
	// after this load has ended: a load at depth 2 stores under 1. A second call for the path
	// returns the same object.
	HashMap<String, Ref<Resource>> &overrides = loader_ref_overrides[loader_load_nesting - 1];
	if (const Ref<Resource> *existing = overrides.getptr(local_path)) {
		return *existing;
	}
	Object *obj = ClassDB::instantiate(p_res_type);
	FAIL_IF_NULL_V(obj, Ref<Resource>());
	Ref<Resource> res(Object::cast_to<Resource>(obj));
	if (res.is_null()) {
		// The object is not a Resource, so the Ref did not take it over and it is freed here.
		memdelete(obj);
		FAIL_ALWAYS_V(Ref<Resource>());
	}
	overrides[local_path] = res;
	return res;
}

Ref<Resource> ResourceLoader::get_resource_ref_override(const String &p_path) {
	// Looks at the current depth alone. The path must be a local one, since the entries are stored
	// under local paths.
	const HashMap<String, Ref<Resource>> *overrides = loader_ref_overrides.getptr(loader_load_nesting);
	if (overrides == nullptr) {
		return Ref<Resource>();
	}
	const Ref<Resource> *found = overrides->getptr(p_path);
	return found ? *found : Ref<Resource>();
}

// ---- "changed" of resources made on a loading thread ----

void ResourceLoader::resource_changed_connect(Resource *p_source, const Callable &p_callable, uint32_t p_flags) {
	LoaderTableLock lock;
	FAIL_IF_NULL(loader_running_task);
	// The connection is noted, not made, until the load completes. The same source and callable
	// are noted once, with the flags of the first call.
	for (const DeferredChangedConnection &E : loader_running_task->deferred_changed_connections) {
		if (E.source == p_source && E.callable == p_callable) {
			return;
		}
	}
	loader_running_task->deferred_changed_connections.push_back({ p_source, p_callable, p_flags });
}

void ResourceLoader::resource_changed_disconnect(Resource *p_source, const Callable &p_callable) {
	LoaderTableLock lock;
	FAIL_IF_NULL(loader_running_task);
	LocalVector<DeferredChangedConnection> &connections = loader_running_task->deferred_changed_connections;
	for (uint32_t i = 0; i < connections.size(); i++) {
		if (connections[i].source == p_source && connections[i].callable == p_callable) {
			// Another entry may move into the gap; the search ends here, so none is skipped.
			connections.remove_at_unordered(i);
			return;
		}
	}
}

void ResourceLoader::resource_changed_emit(Resource *p_source) {
	LoaderTableLock lock;
	FAIL_IF_NULL(loader_running_task);
	// The noted connections are not made on the resource yet, so the callables for this source are
	// called directly, without arguments, and their results are dropped.
	for (const DeferredChangedConnection &E : loader_running_task->deferred_changed_connections) {
		if (E.source == p_source) {
			Variant ret;
			Callable::CallError ce;
			E.callable.callp(nullptr, 0, ret, ce);
		}
	}
}
