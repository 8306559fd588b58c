#pragma once

// WorkerThreadPool: the engine's pool of worker threads. Tasks (a Callable, a native function
// with a user pointer, or a typed holder) are posted with a priority and get an ID; high-priority
// tasks are ready at once, low-priority ones are admitted while fewer than a limit are in flight.
// Group tasks apply one body to every index of a range, spread over pieces that claim the
// indices in runs shrinking as the group drains (single indices at the end). A worker that waits
// for a task runs other ready tasks meanwhile (it may only wait for tasks newer than its own);
// yield parks a long-running task until notify_yield_over. A thread that holds a lock while it
// may block in the pool registers the lock in an unlock-allowance zone and the pool releases it
// while the thread sleeps. One mutex guards the pool; task bodies run without it. Safe from any
// thread.

#include "core/object/object.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/paged_allocator.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class WorkerThreadPool : public Object {
	NMCLASS(WorkerThreadPool, Object);

public:
	typedef int64_t TaskID;
	typedef int64_t GroupID;
	static constexpr TaskID INVALID_TASK_ID = -1;
	static constexpr uint32_t INVALID_LOCK_SLOT = 0xFFFFFFFFu;
	// Room kept for pump-task workers beyond the initial count.
	static constexpr uint32_t MIN_WORKER_ROOM = 5;

	enum RunLevel : int32_t {
		LEVEL_NORMAL = 0,
		LEVEL_PRE_EXIT_LANGUAGES = 1,
		LEVEL_EXIT_LANGUAGES = 2,
		LEVEL_EXIT = 3,
	};

	// Typed holder of an object method run as a task or group body; owned by the pool once
	// passed in.
	struct BaseTemplateUserdata {
		virtual void call_task() {}
		virtual void call_element(uint32_t p_index) { (void)p_index; }
		virtual ~BaseTemplateUserdata() {}
	};
	// The object, member and user value a typed holder calls.
	template <typename C, typename M, typename U>
	struct MethodUserData : public BaseTemplateUserdata {
		C *instance;
		M method;
		U userdata;
		MethodUserData(C *p_instance, M p_method, U p_userdata) :
				instance(p_instance), method(p_method), userdata(p_userdata) {}
	};
	template <typename C, typename M, typename U>
	struct TaskUserData : public MethodUserData<C, M, U> {
		using MethodUserData<C, M, U>::MethodUserData;
		void call_task() override { (this->instance->*this->method)(this->userdata); }
	};
	template <typename C, typename M, typename U>
	struct GroupUserData : public MethodUserData<C, M, U> {
		using MethodUserData<C, M, U>::MethodUserData;
		void call_element(uint32_t p_index) override { (this->instance->*this->method)(p_index, this->userdata); }
	};

	typedef void (*NativeFunction)(void *p_userdata);
	typedef void (*NativeGroupFunction)(void *p_userdata, uint32_t p_index);

private:
	struct Group;
	struct Task;
	struct ThreadData;
	struct TaskQueue {
		Task *first = nullptr;
		Task *last = nullptr;
		bool is_empty() const { return first == nullptr; }
		void append(Task *p_task);
		Task *pop_front();
		void remove(Task *p_task);
	};
	typedef std::unique_lock<std::mutex> PoolLock;

	PagedAllocator<Task, false, 1024> *task_records;
	PagedAllocator<Group, false, 256> *group_records;
	TaskQueue low_priority_queue;
	TaskQueue ready_queue;
	mutable std::mutex pool_mutex;
	ThreadData *threads = nullptr; // Fixed room of `thread_room` records; never moves.
	uint32_t thread_count = 0;
	uint32_t thread_room = 0;
	RunLevel run_level = LEVEL_NORMAL;
	uint32_t run_level_count = 0;
	std::condition_variable control_condition;
	HashMap<TaskID, Task *> tasks_by_id;
	HashMap<GroupID, Group *> groups_by_id;
	uint32_t low_priority_limit = 1;
	uint32_t low_priority_admitted = 0;
	uint32_t notify_cursor = 0;
	int64_t next_id = 1;
	int32_t pump_task_count = 0;

	static inline WorkerThreadPool *singleton = nullptr;
	// The worker record of the calling thread, on a worker of any pool.
	static inline thread_local ThreadData *caller_thread_data = nullptr;
	// Pools made by name; finished and freed with the process-wide pool.
	static inline HashMap<StringName, WorkerThreadPool *> named_pools;

	void _set_run_level(RunLevel p_level);
	void _start_worker(uint32_t p_index);
	static void _thread_function(void *p_thread_data);
	ThreadData *_caller_worker() const;
	void _post_tasks(Task **p_tasks, uint32_t p_count, bool p_high_priority, PoolLock &p_lock, bool p_pump);
	void _notify_threads(const ThreadData *p_caller, uint32_t p_process_count, uint32_t p_promote_count);
	void _signal(ThreadData &p_thread, const ThreadData *p_caller);
	bool _try_promote_low_priority_task();
	void _process_task(Task *p_task, PoolLock &p_lock);
	bool _handle_run_level(ThreadData &p_thread, PoolLock &p_lock);
	void _wait_collaboratively(ThreadData &p_thread, Task *p_task);
	void _collect_task_if_unwaited(Task *p_task);
	void _free_group_if_last(Group *p_group);
	static void _release_allowed_locks();
	static void _relock_allowed_locks();

protected:
	static void _bind_methods();

public:
	/// The project settings start-up reads for `init`, with their defaults.
	static constexpr const char *SETTING_MAX_THREADS = "threading/worker_pool/max_threads";
	static constexpr int DEFAULT_MAX_THREADS = -1;
	static constexpr const char *SETTING_LOW_PRIORITY_THREAD_RATIO = "threading/worker_pool/low_priority_thread_ratio";
	static constexpr float DEFAULT_LOW_PRIORITY_THREAD_RATIO = 0.3f;

	static WorkerThreadPool *get_singleton() { return singleton; }

	/// Core registration: registers the class, makes the process-wide pool (not started) and
	/// publishes it as the engine singleton "WorkerThreadPool" when an Engine exists.
	static WorkerThreadPool *create_core_singleton();
	/// Core unregistration: withdraws the engine singleton and frees the process-wide pool
	/// (its workers and those of every named pool are joined).
	static void free_core_singleton();
	/// The pool registered under the name, made (not started: the caller calls `init`) on the
	/// first request. Main thread only; freed with the process-wide pool.
	static WorkerThreadPool *get_named_pool(const StringName &p_name);

	explicit WorkerThreadPool(bool p_singleton = false);
	~WorkerThreadPool() override;

	// Starts p_thread_count workers (negative: the OS's default worker count, one per processor).
	void init(int p_thread_count = -1, float p_low_priority_ratio = 0.3f);
	void exit_languages_threads();
	void finish();

	TaskID _add_task(const Callable &p_callable, NativeFunction p_function, void *p_userdata, BaseTemplateUserdata *p_template, bool p_high_priority, const String &p_description, bool p_pump_task);
	TaskID add_task(const Callable &p_callable, bool p_high_priority = false, const String &p_description = String(), bool p_pump_task = false);
	TaskID add_native_task(NativeFunction p_function, void *p_userdata, bool p_high_priority = false, const String &p_description = String());
	TaskID add_task_bind(const Callable &p_callable, bool p_high_priority = false, const String &p_description = String());
	template <typename C, typename M, typename U>
	TaskID add_template_task(C *p_instance, M p_method, U p_userdata, bool p_high_priority = false, const String &p_description = String()) {
		return _add_task(Callable(), nullptr, nullptr, new_object<TaskUserData<C, M, U>>(p_instance, p_method, p_userdata), p_high_priority, p_description, false);
	}

	bool is_task_completed(TaskID p_task_id) const;
	Error wait_for_task_completion(TaskID p_task_id);
	void yield();
	void notify_yield_over(TaskID p_task_id);

	GroupID _add_group_task(const Callable &p_callable, NativeGroupFunction p_function, void *p_userdata, BaseTemplateUserdata *p_template, int p_elements, int p_tasks, bool p_high_priority, const String &p_description);
	GroupID add_native_group_task(NativeGroupFunction p_function, void *p_userdata, int p_elements, int p_tasks = -1, bool p_high_priority = false, const String &p_description = String());
	GroupID add_group_task(const Callable &p_callable, int p_elements, int p_tasks = -1, bool p_high_priority = false, const String &p_description = String());
	template <typename C, typename M, typename U>
	GroupID add_template_group_task(C *p_instance, M p_method, U p_userdata, int p_elements, int p_tasks = -1, bool p_high_priority = false, const String &p_description = String()) {
		return _add_group_task(Callable(), nullptr, nullptr, new_object<GroupUserData<C, M, U>>(p_instance, p_method, p_userdata), p_elements, p_tasks, p_high_priority, p_description);
	}
	bool is_group_task_completed(GroupID p_group) const;
	// Counted a run at a time, once the run has returned: never ahead of the elements done,
	// exact once the group has completed.
	uint32_t get_group_processed_element_count(GroupID p_group) const;
	void wait_for_group_task_completion(GroupID p_group);

	int get_thread_index() const;
	TaskID get_caller_task_id() const;
	GroupID get_caller_group_id() const;
	uint32_t get_thread_count() const;
	RunLevel get_run_level() const;
	uint32_t get_low_priority_limit() const;
	uint32_t get_low_priority_admitted() const;
	uint32_t get_low_priority_deferred() const;

	// The allowance zone of the calling thread: while a slot holds the lock, the pool's blocking
	// waits release it and take it again afterwards. INVALID_LOCK_SLOT when both slots hold
	// other locks.
	static uint32_t _thread_enter_unlock_allowance_zone(MutexLock<BinaryMutex> &p_lock);
	static void thread_exit_unlock_allowance_zone(uint32_t p_slot);

	// Low-priority limit for n workers and ratio r: at least 1 and at most max(1, n - 1).
	static uint32_t compute_low_priority_limit(int p_thread_count, float p_ratio);
};
