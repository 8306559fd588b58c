#include "core/object/worker_thread_pool.h"

#include "core/config/engine.h"
#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/method_bind_common.h"
#include "core/object/script_language.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/templates/command_queue_mt.h"
#include "core/variant/variant.h"

#include <chrono>
#include <thread>

struct WorkerThreadPool::Task {
	TaskID task_id = INVALID_TASK_ID;
	Callable callable;
	NativeFunction native_function = nullptr;
	NativeGroupFunction native_group_function = nullptr;
	void *native_userdata = nullptr;
	String description;
	Semaphore completion_semaphore;
	// Written under pool_mutex; waiters may also watch it without the lock while they spin.
	std::atomic<bool> completed{ false };
	bool yield_over_pending = false;
	bool pump_task = false;
	Group *group = nullptr;
	Task *queue_prev = nullptr;
	Task *queue_next = nullptr;
	TaskQueue *queue = nullptr;
	uint32_t pool_waiters = 0;
	uint32_t user_waiters = 0;
	bool low_priority = false;
	BaseTemplateUserdata *template_userdata = nullptr;
	int32_t running_thread_index = -1;
};

struct WorkerThreadPool::Group {
	GroupID group_id = INVALID_TASK_ID;
	uint32_t element_count = 0;
	uint64_t claim_divisor = 1; // See claim_run.
	// Every piece writes the claim counter and the done counter: the gaps keep each on a cache
	// line of its own, away from the fields the pieces only read (records are only aligned as the
	// heap aligns, hence gaps rather than alignment). Wide, so claims past the end never wrap.
	char line_gap_before_claims[64];
	std::atomic<uint64_t> next_element{ 0 };
	char line_gap_between_counters[64];
	std::atomic<uint32_t> elements_done{ 0 };
	char line_gap_after_counters[64];
	uint32_t tasks_used = 0;
	Semaphore completion_semaphore;
	std::atomic<bool> completed{ false };
	std::atomic<uint32_t> tasks_finished{ 0 };
	BaseTemplateUserdata *template_userdata = nullptr;
	bool has_waiter = false;

	// Claims the next run of elements, [r_begin, r_end); false when none is left. A run is the
	// elements left divided by claim_divisor (a few per piece), at least one: tiny elements cost
	// one claim per run instead of one per element, and the runs shrink as the group drains (the
	// last ones are single elements), so a piece held up by a slow element keeps little work
	// from the others.
	bool claim_run(uint32_t &r_begin, uint32_t &r_end) {
		const uint64_t seen = next_element.load(std::memory_order_relaxed);
		if (seen >= element_count) {
			return false;
		}
		const uint64_t run = MAX(uint64_t(1), (element_count - seen) / claim_divisor);
		const uint64_t begin = next_element.fetch_add(run, std::memory_order_relaxed);
		if (begin >= element_count) {
			return false;
		}
		r_begin = uint32_t(begin);
		r_end = uint32_t(MIN(begin + run, uint64_t(element_count)));
		return true;
	}
};

struct WorkerThreadPool::ThreadData {
	uint32_t index = 0;
	Thread thread;
	// Written under pool_mutex; a worker watching for work also reads it without the lock.
	std::atomic<bool> woken{ false };
	bool watching = false; // Idle and watching `woken` before it sleeps.
	bool yield_over = false;
	bool languages_pre_exited = false;
	bool languages_exited = false;
	bool runs_pump_task = false;
	Task *current_task = nullptr;
	Task *awaited_task = nullptr;
	std::condition_variable wake_condition;
	WorkerThreadPool *pool = nullptr;
};

namespace {
// Never the address of a task record.
const uintptr_t WORKER_POOL_YIELD_MARKER = 1;
// A group's first runs are about 1 / (pieces * this) of its elements; see Group::claim_run.
const uint64_t WORKER_POOL_RUNS_PER_PIECE = 4;
// How long a thread about to sleep in the pool first watches for its wake-up: work that comes
// within it costs no sleep and no wake-up call.
const std::chrono::microseconds WORKER_POOL_SPIN_TIME(50);

inline void worker_pool_relax() {
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
	asm volatile("yield");
#endif
}

// Takes the pool lock, first trying a while without blocking. The lock is only ever held for a
// few steps, and a thread that blocks on it costs the holder a wake-up call when it unlocks: on
// the busy paths (posting, waiting for a task, a worker between tasks) a short wait in user
// space is cheaper.
void worker_pool_lock(std::unique_lock<std::mutex> &p_lock) {
	for (int i = 0; i < 100; i++) {
		if (p_lock.try_lock()) {
			return;
		}
		worker_pool_relax();
	}
	p_lock.lock();
}

// Watches p_ready for WORKER_POOL_SPIN_TIME; true as soon as it holds, false when the time is
// up. p_ready only reads atomics.
template <typename F>
bool worker_pool_spin_until(F &&p_ready) {
	const auto until = std::chrono::steady_clock::now() + WORKER_POOL_SPIN_TIME;
	while (true) {
		for (int i = 0; i < 32; i++) {
			if (p_ready()) {
				return true;
			}
			worker_pool_relax();
		}
		if (std::chrono::steady_clock::now() >= until) {
			return p_ready();
		}
	}
}

struct WorkerPoolUnlockSlot {
	MutexLock<BinaryMutex> *lock = nullptr;
	uint32_t count = 0;
};
thread_local WorkerPoolUnlockSlot worker_pool_unlock_slots[2];
} // namespace

// ---- Queues ----

void WorkerThreadPool::TaskQueue::append(Task *p_task) {
	FAIL_IF(p_task->queue != nullptr);
	p_task->queue = this;
	p_task->queue_prev = last;
	p_task->queue_next = nullptr;
	if (last) {
		last->queue_next = p_task;
	} else {
		first = p_task;
	}
	last = p_task;
}

void WorkerThreadPool::TaskQueue::remove(Task *p_task) {
	FAIL_IF(p_task->queue != this);
	if (p_task->queue_prev) {
		p_task->queue_prev->queue_next = p_task->queue_next;
	} else {
		first = p_task->queue_next;
	}
	if (p_task->queue_next) {
		p_task->queue_next->queue_prev = p_task->queue_prev;
	} else {
		last = p_task->queue_prev;
	}
	p_task->queue = nullptr;
	p_task->queue_prev = nullptr;
	p_task->queue_next = nullptr;
}

WorkerThreadPool::Task *WorkerThreadPool::TaskQueue::pop_front() {
	Task *task = first;
	if (task) {
		remove(task);
	}
	return task;
}

// ---- Set-up and shut-down ----

uint32_t WorkerThreadPool::compute_low_priority_limit(int p_thread_count, float p_ratio) {
	const float x = float(p_thread_count) * p_ratio;
	float limit;
	if (x < 1.0f) {
		limit = 1.0f;
	} else if (float(p_thread_count - 1) < x) {
		limit = float(p_thread_count - 1);
	} else {
		limit = x;
	}
	// One worker with a ratio of 1 or more would give 0, and low-priority tasks would never run.
	const uint32_t result = uint32_t(limit);
	return result < 1 ? 1 : result;
}

WorkerThreadPool::WorkerThreadPool(bool p_singleton) {
	task_records = memnew((PagedAllocator<Task, false, 1024>));
	group_records = memnew((PagedAllocator<Group, false, 256>));
	if (p_singleton) {
		singleton = this;
		CommandQueueMTHooks::notify_yield_over = [](int64_t p_task_id) {
			if (singleton) {
				singleton->notify_yield_over(p_task_id);
			}
		};
		CommandQueueMTHooks::enter_unlock_allowance_zone = &WorkerThreadPool::_thread_enter_unlock_allowance_zone;
		CommandQueueMTHooks::exit_unlock_allowance_zone = &WorkerThreadPool::thread_exit_unlock_allowance_zone;
	}
}

WorkerThreadPool::~WorkerThreadPool() {
	finish();
	if (singleton == this) {
		singleton = nullptr;
		CommandQueueMTHooks::notify_yield_over = nullptr;
		CommandQueueMTHooks::enter_unlock_allowance_zone = nullptr;
		CommandQueueMTHooks::exit_unlock_allowance_zone = nullptr;
		for (const auto &entry : named_pools) {
			entry.value->finish();
			memdelete(entry.value);
		}
		named_pools.clear();
	}
	// Registered groups nobody waited for keep their records until now.
	for (const auto &entry : groups_by_id) {
		if (entry.value->template_userdata) {
			memdelete(entry.value->template_userdata);
		}
		group_records->free(entry.value);
	}
	groups_by_id.clear();
	memdelete(task_records);
	memdelete(group_records);
}

void WorkerThreadPool::_set_run_level(RunLevel p_level) {
	run_level = p_level;
	run_level_count = 0;
}

void WorkerThreadPool::_start_worker(uint32_t p_index) {
	ThreadData &data = threads[p_index];
	data.index = p_index;
	data.pool = this;
	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_NORMAL;
	settings.stack_size = 1048576;
	data.thread.start(&WorkerThreadPool::_thread_function, &data, settings);
}

void WorkerThreadPool::init(int p_thread_count, float p_low_priority_ratio) {
	PoolLock lock(pool_mutex);
	FAIL_IF(thread_count > 0);
	_set_run_level(LEVEL_NORMAL);
	if (p_thread_count < 0) {
		if (const OS *os = OS::get_singleton()) {
			p_thread_count = os->get_default_worker_count();
		} else {
			const unsigned processors = std::thread::hardware_concurrency();
			p_thread_count = processors > 0 ? int(processors) : 1;
		}
	}
	low_priority_limit = compute_low_priority_limit(p_thread_count, p_low_priority_ratio);
	print_verbose(vformat("WorkerThreadPool: %d threads, %d max low-priority.", p_thread_count, int(low_priority_limit)));
	if (p_thread_count == 0) {
		return;
	}
	thread_room = MAX(MIN_WORKER_ROOM, uint32_t(p_thread_count));
	threads = memnew_arr(ThreadData, thread_room);
	thread_count = uint32_t(p_thread_count);
	for (uint32_t i = 0; i < thread_count; i++) {
		_start_worker(i);
	}
}

void WorkerThreadPool::exit_languages_threads() {
	PoolLock lock(pool_mutex);
	if (thread_count == 0) {
		return;
	}
	for (RunLevel level : { LEVEL_PRE_EXIT_LANGUAGES, LEVEL_EXIT_LANGUAGES }) {
		_set_run_level(level);
		for (uint32_t i = 0; i < thread_count; i++) {
			_signal(threads[i], nullptr);
		}
		control_condition.notify_all();
		control_condition.wait(lock, [this] { return run_level_count == thread_count; });
	}
}

void WorkerThreadPool::finish() {
	PoolLock lock(pool_mutex);
	if (thread_count == 0) {
		return;
	}
	for (Task *task = low_priority_queue.first; task; task = task->queue_next) {
		print_error("Task waiting was never re-claimed: " + task->description);
	}
	_set_run_level(LEVEL_EXIT);
	for (uint32_t i = 0; i < thread_count; i++) {
		_signal(threads[i], nullptr);
	}
	control_condition.notify_all();
	lock.unlock();
	for (uint32_t i = 0; i < thread_count; i++) {
		threads[i].thread.wait_to_finish();
	}
	lock.lock();
	for (const auto &entry : tasks_by_id) {
		Task *task = entry.value;
		if (task->queue) {
			task->queue->remove(task);
		}
		if (task->template_userdata) {
			memdelete(task->template_userdata);
		}
		task_records->free(task);
	}
	tasks_by_id.clear();
	// Group pieces left in the queues: all their elements were run by the other pieces, or the
	// group was never run to the end. Each counts towards freeing its group, as a run piece does.
	for (TaskQueue *queue : { &ready_queue, &low_priority_queue }) {
		while (Task *task = queue->pop_front()) {
			if (task->group) {
				_free_group_if_last(task->group);
			}
			task_records->free(task);
		}
	}
	// Groups nobody waited for: their waiter's share never comes.
	for (const auto &entry : groups_by_id) {
		Group *group = entry.value;
		if (group->template_userdata) {
			memdelete(group->template_userdata);
		}
		group_records->free(group);
	}
	groups_by_id.clear();
	memdelete_arr(threads);
	threads = nullptr;
	thread_count = 0;
	thread_room = 0;
}

// ---- Posting and waking ----

WorkerThreadPool::ThreadData *WorkerThreadPool::_caller_worker() const {
	ThreadData *data = caller_thread_data;
	return data && data->pool == this ? data : nullptr;
}

WorkerThreadPool::TaskID WorkerThreadPool::_add_task(const Callable &p_callable, NativeFunction p_function, void *p_userdata, BaseTemplateUserdata *p_template, bool p_high_priority, const String &p_description, bool p_pump_task) {
	PoolLock lock(pool_mutex, std::defer_lock);
	worker_pool_lock(lock);
	if (p_pump_task && uint32_t(pump_task_count + 1) >= thread_count && thread_count >= thread_room) {
		// Another worker would not fit in the room reserved at init, and the running workers
		// keep the address of their records: the array cannot grow.
		if (p_template) {
			memdelete(p_template);
		}
		FAIL_ALWAYS_V_MSG(INVALID_TASK_ID, vformat("No room for another worker for the pump task \"%s\" (%d workers at most).", p_description, int(thread_room)));
	}
	Task *task = task_records->alloc();
	task->task_id = next_id++;
	task->callable = p_callable;
	task->native_function = p_function;
	task->native_userdata = p_userdata;
	task->description = p_description;
	task->template_userdata = p_template;
	task->pump_task = p_pump_task;
	tasks_by_id.insert(task->task_id, task);
	if (p_pump_task) {
		pump_task_count++;
		if (uint32_t(pump_task_count) >= thread_count) {
			print_verbose(vformat("A greater number of dedicated threads were requested (%d) than threads available (%d). Please increase the number of available worker task threads. Recovering this session by spawning more worker task threads.", pump_task_count + 1, int(thread_count)));
			thread_count++;
			_start_worker(thread_count - 1);
		}
	}
	const TaskID id = task->task_id;
	_post_tasks(&task, 1, p_high_priority, lock, p_pump_task);
	return id;
}

WorkerThreadPool::TaskID WorkerThreadPool::add_task(const Callable &p_callable, bool p_high_priority, const String &p_description, bool p_pump_task) {
	return _add_task(p_callable, nullptr, nullptr, nullptr, p_high_priority, p_description, p_pump_task);
}

WorkerThreadPool::TaskID WorkerThreadPool::add_native_task(NativeFunction p_function, void *p_userdata, bool p_high_priority, const String &p_description) {
	return _add_task(Callable(), p_function, p_userdata, nullptr, p_high_priority, p_description, false);
}

WorkerThreadPool::TaskID WorkerThreadPool::add_task_bind(const Callable &p_callable, bool p_high_priority, const String &p_description) {
	return _add_task(p_callable, nullptr, nullptr, nullptr, p_high_priority, p_description, false);
}

void WorkerThreadPool::_post_tasks(Task **p_tasks, uint32_t p_count, bool p_high_priority, PoolLock &p_lock, bool p_pump) {
	if (thread_count == 0 && !p_pump) {
		for (uint32_t i = 0; i < p_count; i++) {
			_process_task(p_tasks[i], p_lock);
		}
		return;
	}
	control_condition.wait(p_lock, [this] { return run_level != LEVEL_EXIT_LANGUAGES; });
	const ThreadData *caller = _caller_worker();
	if (p_high_priority) {
		for (uint32_t i = 0; i < p_count; i++) {
			p_tasks[i]->low_priority = false;
			ready_queue.append(p_tasks[i]);
		}
		_notify_threads(caller, p_count, 0);
		return;
	}
	uint32_t admitted = 0;
	uint32_t deferred = 0;
	for (uint32_t i = 0; i < p_count; i++) {
		p_tasks[i]->low_priority = true;
		if (low_priority_admitted < low_priority_limit) {
			ready_queue.append(p_tasks[i]);
			low_priority_admitted++;
			admitted++;
		} else {
			low_priority_queue.append(p_tasks[i]);
			deferred++;
		}
	}
	_notify_threads(caller, admitted, deferred);
}

void WorkerThreadPool::_signal(ThreadData &p_thread, const ThreadData *p_caller) {
	if (&p_thread != p_caller) {
		p_thread.wake_condition.notify_one();
	}
	p_thread.woken = true;
}

void WorkerThreadPool::_notify_threads(const ThreadData *p_caller, uint32_t p_process_count, uint32_t p_promote_count) {
	if (thread_count == 0) {
		return;
	}
	// Idle workers still watching for work come first: they need no wake-up call.
	for (uint32_t i = 0; i < thread_count && p_process_count > 0; i++) {
		ThreadData &th = threads[i];
		if (th.watching && !th.woken && !th.current_task) {
			_signal(th, p_caller);
			p_process_count--;
		}
	}
	for (uint32_t visited = 0; visited < thread_count; visited++) {
		if (p_process_count == 0 && p_promote_count == 0) {
			break;
		}
		ThreadData &th = threads[notify_cursor];
		notify_cursor = (notify_cursor + 1) % thread_count;
		if (th.woken) {
			continue;
		}
		if (th.current_task) {
			if (p_promote_count > 0 && th.awaited_task && th.current_task->low_priority) {
				_signal(th, p_caller);
				p_promote_count--;
			}
		} else if (p_process_count > 0) {
			_signal(th, p_caller);
			p_process_count--;
		}
	}
	for (uint32_t visited = 0; visited < thread_count && p_process_count > 0; visited++) {
		ThreadData &th = threads[notify_cursor];
		notify_cursor = (notify_cursor + 1) % thread_count;
		if (!th.woken && th.awaited_task) {
			_signal(th, p_caller);
			p_process_count--;
		}
	}
}

bool WorkerThreadPool::_try_promote_low_priority_task() {
	Task *task = low_priority_queue.pop_front();
	if (!task) {
		return false;
	}
	ready_queue.append(task);
	low_priority_admitted++;
	return true;
}

// ---- Workers and processing ----

bool WorkerThreadPool::_handle_run_level(ThreadData &p_thread, PoolLock &p_lock) {
	switch (run_level) {
		case LEVEL_NORMAL:
			return false;
		case LEVEL_PRE_EXIT_LANGUAGES:
			if (!p_thread.languages_pre_exited && ready_queue.is_empty() && low_priority_queue.is_empty()) {
				p_thread.languages_pre_exited = true;
				run_level_count++;
				control_condition.notify_all();
			}
			return false;
		case LEVEL_EXIT_LANGUAGES:
			if (!p_thread.languages_exited) {
				p_lock.unlock();
				ScriptServer::thread_exit();
				p_lock.lock();
				p_thread.languages_exited = true;
				run_level_count++;
				control_condition.notify_all();
			}
			return false;
		case LEVEL_EXIT:
			return true;
	}
	return false;
}

void WorkerThreadPool::_thread_function(void *p_thread_data) {
	ThreadData *data = static_cast<ThreadData *>(p_thread_data);
	WorkerThreadPool *pool = data->pool;
	caller_thread_data = data;
	Thread::set_name(vformat("WorkerThread %d", int(data->index)));
	PoolLock lock(pool->pool_mutex);
	while (true) {
		if (pool->_handle_run_level(*data, lock)) {
			return;
		}
		data->woken = false;
		if (!pool->ready_queue.is_empty()) {
			// Ends with pool_mutex held again: the next look at the queue costs no other lock.
			pool->_process_task(pool->ready_queue.pop_front(), lock);
			continue;
		}
		// Watch `woken` a short while before sleeping: a worker signalled meanwhile (idle
		// watchers are signalled first) takes its task without a wake-up call. Only `woken` is
		// watched, so one posted task brings one worker to the lock, not all of them. A signal
		// that comes after the watch is seen under the lock below, so none is lost.
		data->watching = true;
		lock.unlock();
		worker_pool_spin_until([data] { return data->woken.load(std::memory_order_relaxed); });
		worker_pool_lock(lock);
		data->watching = false;
		if (data->woken || !pool->ready_queue.is_empty()) {
			continue;
		}
		data->wake_condition.wait(lock);
	}
}

void WorkerThreadPool::_process_task(Task *p_task, PoolLock &p_lock) {
	// Called and left with pool_mutex held; the body runs without it.
	ThreadData *worker = _caller_worker();
	Task *outer_task = nullptr;
	if (worker) {
		p_task->running_thread_index = int32_t(worker->index);
		outer_task = worker->current_task;
		worker->current_task = p_task;
		worker->runs_pump_task = p_task->pump_task;
		if (p_task->yield_over_pending) {
			worker->yield_over = true;
		}
	}
	const bool low_priority = p_task->low_priority;
	p_lock.unlock();

	const bool saved_safe = is_current_thread_safe_for_nodes();
	CallQueue *saved_override = MessageQueue::thread_singleton;
	set_current_thread_safe_for_nodes(false);
	MessageQueue::set_thread_singleton_override(nullptr);
	ScriptServer::thread_enter();

	if (p_task->group) {
		Group *group = p_task->group;
		bool completed_group = false;
		uint32_t begin = 0;
		uint32_t end = 0;
		while (group->claim_run(begin, end)) {
			if (NativeGroupFunction function = p_task->native_group_function) {
				void *userdata = p_task->native_userdata;
				for (uint32_t i = begin; i < end; i++) {
					function(userdata, i);
				}
			} else if (BaseTemplateUserdata *holder = p_task->template_userdata) {
				for (uint32_t i = begin; i < end; i++) {
					holder->call_element(i);
				}
			} else {
				for (uint32_t i = begin; i < end; i++) {
					const Variant index = int64_t(i);
					const Variant *args[1] = { &index };
					Variant ret;
					Callable::CallError ce;
					p_task->callable.callp(args, 1, ret, ce);
				}
			}
			// Counted once the whole run is done: the count never includes an element still
			// running, and it reaches element_count exactly when the last element has returned.
			const uint32_t run = end - begin;
			if (group->elements_done.fetch_add(run, std::memory_order_acq_rel) + run == group->element_count) {
				completed_group = true;
			}
		}
		if (completed_group) {
			if (group->template_userdata) {
				memdelete(group->template_userdata);
				group->template_userdata = nullptr;
			}
			// Released before `completed` is set, so a waiter that sees `completed` while it
			// spins finds the release there. The record lives on: this piece has not counted
			// itself finished yet.
			group->completion_semaphore.post();
			group->completed.store(true);
		}
		set_current_thread_safe_for_nodes(saved_safe);
		MessageQueue::set_thread_singleton_override(saved_override);
		worker_pool_lock(p_lock);
		_free_group_if_last(group);
		task_records->free(p_task);
	} else {
		if (p_task->native_function) {
			p_task->native_function(p_task->native_userdata);
		} else if (p_task->template_userdata) {
			p_task->template_userdata->call_task();
			memdelete(p_task->template_userdata);
			p_task->template_userdata = nullptr;
		} else {
			Variant ret;
			Callable::CallError ce;
			p_task->callable.callp(nullptr, 0, ret, ce);
		}
		set_current_thread_safe_for_nodes(saved_safe);
		MessageQueue::set_thread_singleton_override(saved_override);
		worker_pool_lock(p_lock);
		p_task->running_thread_index = -1;
		// Released before `completed` is set, as for groups.
		if (p_task->user_waiters > 0) {
			p_task->completion_semaphore.post(p_task->user_waiters);
		}
		p_task->completed = true;
		for (uint32_t i = 0; i < thread_count; i++) {
			if (threads[i].awaited_task == p_task) {
				_signal(threads[i], nullptr);
			}
		}
	}

	if (worker) {
		worker->current_task = outer_task;
		worker->runs_pump_task = outer_task && outer_task->pump_task;
	}
	if (low_priority) {
		low_priority_admitted--;
		if (_try_promote_low_priority_task() && outer_task) {
			_notify_threads(worker, 1, 0);
		}
	}
}

void WorkerThreadPool::_free_group_if_last(Group *p_group) {
	// With pool_mutex held. The pieces and the waiter each count once; the last one frees.
	if (p_group->tasks_finished.fetch_add(1) == p_group->tasks_used) {
		group_records->free(p_group);
	}
}

// ---- Waiting and yielding ----

void WorkerThreadPool::_collect_task_if_unwaited(Task *p_task) {
	if (p_task->pool_waiters == 0 && p_task->user_waiters == 0) {
		tasks_by_id.erase(p_task->task_id);
		task_records->free(p_task);
	}
}

bool WorkerThreadPool::is_task_completed(TaskID p_task_id) const {
	PoolLock lock(pool_mutex);
	Task *const *task = tasks_by_id.getptr(p_task_id);
	if (!task) {
		lock.unlock();
		FAIL_ALWAYS_V_MSG(false, "Invalid Task ID");
	}
	return (*task)->completed;
}

Error WorkerThreadPool::wait_for_task_completion(TaskID p_task_id) {
	PoolLock lock(pool_mutex, std::defer_lock);
	worker_pool_lock(lock);
	Task **found = tasks_by_id.getptr(p_task_id);
	if (!found) {
		lock.unlock();
		FAIL_ALWAYS_V_MSG(ERR_INVALID_PARAMETER, "Invalid Task ID");
	}
	Task *task = *found;
	if (task->completed) {
		_collect_task_if_unwaited(task);
		return OK;
	}
	ThreadData *worker = _caller_worker();
	if (worker) {
		// A worker only waits for tasks newer than its own: no waiting cycles.
		if (worker->current_task && p_task_id <= worker->current_task->task_id) {
			return ERR_BUSY;
		}
		task->pool_waiters++;
		lock.unlock();
		_wait_collaboratively(*worker, task);
		lock.lock();
		task->pool_waiters--;
	} else {
		task->user_waiters++;
		lock.unlock();
		// A short task is watched for rather than slept on; the release made for this waiter
		// is taken either way (it comes before `completed`).
		worker_pool_spin_until([task] { return task->completed.load(std::memory_order_relaxed); });
		task->completion_semaphore.wait();
		worker_pool_lock(lock);
		task->user_waiters--;
	}
	if (task->completed) {
		_collect_task_if_unwaited(task);
	}
	return OK;
}

void WorkerThreadPool::_wait_collaboratively(ThreadData &p_thread, Task *p_task) {
	const bool is_yield = reinterpret_cast<uintptr_t>(p_task) == WORKER_POOL_YIELD_MARKER;
	PoolLock lock(pool_mutex, std::defer_lock);
	while (true) {
		if (!lock.owns_lock()) {
			lock.lock();
		}
		const bool was_woken = p_thread.woken;
		p_thread.woken = false;
		if (_handle_run_level(p_thread, lock)) {
			return;
		}
		bool over;
		if (is_yield) {
			over = p_thread.yield_over;
			if (over) {
				p_thread.yield_over = false;
			}
		} else {
			over = p_task->completed;
		}
		const bool current_low = p_thread.current_task && p_thread.current_task->low_priority;
		if (over) {
			const bool ready = !ready_queue.is_empty();
			const bool promotable = current_low && !low_priority_queue.is_empty();
			if (was_woken && (ready || promotable)) {
				// Pass on the wake-up this wait consumed.
				p_thread.woken = true;
				_notify_threads(&p_thread, ready ? 1 : 0, promotable ? 1 : 0);
			}
			return;
		}
		if (current_low && !low_priority_queue.is_empty()) {
			if (_try_promote_low_priority_task()) {
				_notify_threads(&p_thread, 1, 0);
			}
		}
		if (!ready_queue.is_empty()) {
			Task *next = ready_queue.first;
			if ((is_yield || p_thread.runs_pump_task) && next->pump_task) {
				// Another worker must take a pump task: it would never end on this stack.
				_notify_threads(&p_thread, 1, 0);
			} else {
				ready_queue.remove(next);
				_process_task(next, lock); // Back with pool_mutex held.
				continue;
			}
		}
		p_thread.awaited_task = p_task;
		const bool release_locks = singleton == this;
		if (release_locks) {
			_release_allowed_locks();
		}
		p_thread.wake_condition.wait(lock);
		p_thread.awaited_task = nullptr;
		lock.unlock();
		if (release_locks) {
			_relock_allowed_locks();
		}
	}
}

void WorkerThreadPool::yield() {
	const int index = get_thread_index();
	FAIL_IF_MSG(index == -1, "This function can only be called from a worker thread.");
	_wait_collaboratively(threads[index], reinterpret_cast<Task *>(WORKER_POOL_YIELD_MARKER));
	RunLevel level;
	{
		PoolLock lock(pool_mutex);
		level = run_level;
	}
	if (level == LEVEL_NORMAL || level == LEVEL_PRE_EXIT_LANGUAGES) {
		ScriptServer::thread_enter();
	}
}

void WorkerThreadPool::notify_yield_over(TaskID p_task_id) {
	PoolLock lock(pool_mutex);
	Task **found = tasks_by_id.getptr(p_task_id);
	if (!found) {
		lock.unlock();
		FAIL_ALWAYS_MSG("Invalid Task ID.");
	}
	Task *task = *found;
	if (task->running_thread_index == -1) {
		if (!task->completed) {
			task->yield_over_pending = true;
		}
		return;
	}
	ThreadData &th = threads[task->running_thread_index];
	th.woken = true;
	th.yield_over = true;
	th.wake_condition.notify_one();
}

// ---- Groups ----

WorkerThreadPool::GroupID WorkerThreadPool::_add_group_task(const Callable &p_callable, NativeGroupFunction p_function, void *p_userdata, BaseTemplateUserdata *p_template, int p_elements, int p_tasks, bool p_high_priority, const String &p_description) {
	if (p_elements < 0 || (p_elements > 0 && p_tasks == 0)) {
		if (p_template) {
			memdelete(p_template);
		}
		FAIL_IF_V(p_elements < 0, INVALID_TASK_ID);
		// No piece would ever run an element: the group could never complete.
		FAIL_IF_V_MSG(p_tasks == 0, INVALID_TASK_ID, "A group task with elements needs at least one piece.");
	}
	PoolLock lock(pool_mutex);
	if (p_tasks < 0) {
		p_tasks = thread_count > 0 ? int(thread_count) : 1;
	}
	Group *group = group_records->alloc();
	group->group_id = next_id++;
	group->element_count = uint32_t(p_elements);
	group->template_userdata = p_template;
	groups_by_id.insert(group->group_id, group);
	const GroupID id = group->group_id;
	if (p_elements == 0) {
		group->completed.store(true);
		group->completion_semaphore.post();
		group->tasks_used = 0;
		if (p_template) {
			memdelete(p_template);
			group->template_userdata = nullptr;
		}
		return id;
	}
	group->tasks_used = uint32_t(p_tasks);
	group->claim_divisor = uint64_t(p_tasks) * WORKER_POOL_RUNS_PER_PIECE;
	LocalVector<Task *> pieces;
	pieces.resize(uint32_t(p_tasks));
	for (int i = 0; i < p_tasks; i++) {
		Task *task = task_records->alloc();
		task->native_group_function = p_function;
		task->native_userdata = p_userdata;
		task->description = p_description;
		task->group = group;
		task->callable = p_callable;
		task->template_userdata = p_template;
		pieces[i] = task;
	}
	_post_tasks(pieces.ptr(), pieces.size(), p_high_priority, lock, false);
	return id;
}

WorkerThreadPool::GroupID WorkerThreadPool::add_native_group_task(NativeGroupFunction p_function, void *p_userdata, int p_elements, int p_tasks, bool p_high_priority, const String &p_description) {
	return _add_group_task(Callable(), p_function, p_userdata, nullptr, p_elements, p_tasks, p_high_priority, p_description);
}

WorkerThreadPool::GroupID WorkerThreadPool::add_group_task(const Callable &p_callable, int p_elements, int p_tasks, bool p_high_priority, const String &p_description) {
	return _add_group_task(p_callable, nullptr, nullptr, nullptr, p_elements, p_tasks, p_high_priority, p_description);
}

bool WorkerThreadPool::is_group_task_completed(GroupID p_group) const {
	PoolLock lock(pool_mutex);
	Group *const *group = groups_by_id.getptr(p_group);
	if (!group) {
		lock.unlock();
		FAIL_ALWAYS_V_MSG(false, "Invalid Group ID");
	}
	return (*group)->completed.load();
}

uint32_t WorkerThreadPool::get_group_processed_element_count(GroupID p_group) const {
	PoolLock lock(pool_mutex);
	Group *const *group = groups_by_id.getptr(p_group);
	if (!group) {
		lock.unlock();
		FAIL_ALWAYS_V_MSG(0, "Invalid Group ID");
	}
	return (*group)->elements_done.load();
}

void WorkerThreadPool::wait_for_group_task_completion(GroupID p_group) {
	PoolLock lock(pool_mutex);
	Group **found = groups_by_id.getptr(p_group);
	if (!found) {
		lock.unlock();
		FAIL_ALWAYS_MSG("Invalid Group ID.");
	}
	Group *group = *found;
	if (group->has_waiter) {
		// The semaphore is released once, for one waiter; a second one would sleep forever.
		lock.unlock();
		FAIL_ALWAYS_MSG("Another thread is already waiting for this group.");
	}
	group->has_waiter = true;
	lock.unlock();
	const bool release_locks = singleton == this;
	if (release_locks) {
		_release_allowed_locks();
	}
	// As for tasks: watched for a short while, then slept on.
	worker_pool_spin_until([group] { return group->completed.load(std::memory_order_relaxed); });
	group->completion_semaphore.wait();
	if (release_locks) {
		_relock_allowed_locks();
	}
	lock.lock();
	groups_by_id.erase(p_group);
	_free_group_if_last(group);
}

// ---- Queries ----

// The caller's own worker record: its index never changes and only this thread changes its
// current task, so these three need no lock.
int WorkerThreadPool::get_thread_index() const {
	const ThreadData *worker = _caller_worker();
	return worker ? int(worker->index) : -1;
}

WorkerThreadPool::TaskID WorkerThreadPool::get_caller_task_id() const {
	const ThreadData *worker = _caller_worker();
	return worker && worker->current_task ? worker->current_task->task_id : INVALID_TASK_ID;
}

WorkerThreadPool::GroupID WorkerThreadPool::get_caller_group_id() const {
	const ThreadData *worker = _caller_worker();
	return worker && worker->current_task && worker->current_task->group ? worker->current_task->group->group_id : INVALID_TASK_ID;
}

uint32_t WorkerThreadPool::get_thread_count() const {
	PoolLock lock(pool_mutex);
	return thread_count;
}

WorkerThreadPool::RunLevel WorkerThreadPool::get_run_level() const {
	PoolLock lock(pool_mutex);
	return run_level;
}

uint32_t WorkerThreadPool::get_low_priority_limit() const {
	PoolLock lock(pool_mutex);
	return low_priority_limit;
}

uint32_t WorkerThreadPool::get_low_priority_admitted() const {
	PoolLock lock(pool_mutex);
	return low_priority_admitted;
}

uint32_t WorkerThreadPool::get_low_priority_deferred() const {
	PoolLock lock(pool_mutex);
	uint32_t count = 0;
	for (Task *task = low_priority_queue.first; task; task = task->queue_next) {
		count++;
	}
	return count;
}

// ---- Unlock-allowance zones ----

uint32_t WorkerThreadPool::_thread_enter_unlock_allowance_zone(MutexLock<BinaryMutex> &p_lock) {
	for (uint32_t slot = 0; slot < 2; slot++) {
		WorkerPoolUnlockSlot &entry = worker_pool_unlock_slots[slot];
		if (entry.lock == &p_lock) {
			entry.count++;
			return slot;
		}
		if (entry.lock == nullptr) {
			entry.lock = &p_lock;
			entry.count = 1;
			return slot;
		}
	}
	FAIL_ALWAYS_V_MSG(4294967295U, "No more unlockable lock slots available. Engine bug.");
}

void WorkerThreadPool::thread_exit_unlock_allowance_zone(uint32_t p_slot) {
	if (p_slot >= 2) {
		return;
	}
	WorkerPoolUnlockSlot &entry = worker_pool_unlock_slots[p_slot];
	if (entry.count > 0 && --entry.count == 0) {
		entry.lock = nullptr;
	}
}

void WorkerThreadPool::_release_allowed_locks() {
	for (WorkerPoolUnlockSlot &entry : worker_pool_unlock_slots) {
		if (entry.lock) {
			entry.lock->temp_unlock();
		}
	}
}

void WorkerThreadPool::_relock_allowed_locks() {
	for (WorkerPoolUnlockSlot &entry : worker_pool_unlock_slots) {
		if (entry.lock) {
			entry.lock->temp_relock();
		}
	}
}

void WorkerThreadPool::_bind_methods() {
	ClassDB::bind_method("add_task", &WorkerThreadPool::add_task_bind, false, String());
	ClassDB::bind_method("is_task_completed", &WorkerThreadPool::is_task_completed);
	ClassDB::bind_method("wait_for_task_completion", &WorkerThreadPool::wait_for_task_completion);
	ClassDB::bind_method("get_caller_task_id", &WorkerThreadPool::get_caller_task_id);
	ClassDB::bind_method("add_group_task", &WorkerThreadPool::add_group_task, -1, false, String());
	ClassDB::bind_method("is_group_task_completed", &WorkerThreadPool::is_group_task_completed);
	ClassDB::bind_method("get_group_processed_element_count", &WorkerThreadPool::get_group_processed_element_count);
	ClassDB::bind_method("wait_for_group_task_completion", &WorkerThreadPool::wait_for_group_task_completion);
	ClassDB::bind_method("get_caller_group_id", &WorkerThreadPool::get_caller_group_id);
}

// ---- Core registration ----

WorkerThreadPool *WorkerThreadPool::create_core_singleton() {
	FAIL_IF_V_MSG(singleton != nullptr, singleton, "The process-wide WorkerThreadPool already exists.");
	ClassDB::register_class<WorkerThreadPool>();
	WorkerThreadPool *pool = memnew(WorkerThreadPool(true));
	if (Engine *engine = Engine::get_singleton()) {
		engine->add_singleton(Engine::Singleton("WorkerThreadPool", pool));
	}
	return pool;
}

void WorkerThreadPool::free_core_singleton() {
	WorkerThreadPool *pool = singleton;
	if (pool == nullptr) {
		return;
	}
	Engine *engine = Engine::get_singleton();
	if (engine && engine->has_singleton("WorkerThreadPool") && engine->get_singleton_object("WorkerThreadPool") == pool) {
		engine->remove_singleton("WorkerThreadPool");
	}
	memdelete(pool);
}

WorkerThreadPool *WorkerThreadPool::get_named_pool(const StringName &p_name) {
	if (WorkerThreadPool **pool = named_pools.getptr(p_name)) {
		return *pool;
	}
	WorkerThreadPool *pool = memnew(WorkerThreadPool(false));
	named_pools.insert(p_name, pool);
	return pool;
}
