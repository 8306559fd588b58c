// The pool without workers: tasks run on the posting thread. Threaded cases are in
// test_worker_thread_pool_threads.cpp.
#include "core/config/engine.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/worker_thread_pool.h"
#include "core/variant/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

// Checks the pool's bookkeeping in single-threaded conditions: the low-priority limit, ids,
// refusals, lock slots, calls by name, typed holders and the singleton's lifetime. The tests that
// post work set up their own pool with zero workers, so a post has finished its work by the time
// it returns and plain ints can be checked without synchronization. The id it returns is good for
// queries until a wait collects the record; after that, the same id is reported as an error. The
// lock slot and singleton tests use static state that belongs to no local pool, so they release
// what they took before they end.
TEST(WorkerThreadPoolLimits, LowPriorityLimitFromCountAndRatio) {
	struct Case {
		int threads;
		float ratio;
		uint32_t limit;
	};
	// The expected limit is the count times the ratio, rounded down, but at most one less than the
	// count and at least 1. So 8 x 0.3 = 2.4 gives 2, 4 x 1.0 gives 3 because one worker stays
	// free of low-priority work, and 4 x 0.0 gives 1.
	const Case cases[] = {
		{ 8, 0.3f, 2 }, { 4, 0.0f, 1 }, { 4, 1.0f, 3 }, { 1, 0.3f, 1 }, { 0, 0.5f, 1 },
		// One worker with a ratio of 1 or more: still 1, so low-priority tasks run.
		{ 1, 1.0f, 1 }, { 1, 4.0f, 1 }, { 16, 0.25f, 4 },
	};
	for (const Case &c : cases) {
		// EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which case
		// failed.
		SCOPED_TRACE(testing::Message() << c.threads << " x " << c.ratio);
		EXPECT_EQ(WorkerThreadPool::compute_low_priority_limit(c.threads, c.ratio), c.limit);
	}
}

namespace {
// The plain increment is enough only because nothing here runs on another thread; with workers
// this would need an atomic.
void pool_inline_count(void *p_data) {
	(*static_cast<int *>(p_data))++;
}
void pool_inline_element(void *p_data, uint32_t p_index) {
	// An index past the end throws from at() instead of writing outside the vector, and an element
	// called twice shows up as 2.
	static_cast<std::vector<int> *>(p_data)->at(p_index)++;
}
} // namespace

TEST(WorkerThreadPoolInline, TasksAndGroupsRunOnThePostingThread) {
	WorkerThreadPool pool;
	pool.init(0, 0.3f);
	int runs = 0;
	const WorkerThreadPool::TaskID first = pool.add_native_task(&pool_inline_count, &runs);
	EXPECT_EQ(first, 1);
	EXPECT_EQ(runs, 1); // Complete before add returns.
	EXPECT_TRUE(pool.is_task_completed(first));

	std::vector<int> hits(10, 0);
	const WorkerThreadPool::GroupID group = pool.add_native_group_task(&pool_inline_element, &hits, 10);
	EXPECT_EQ(group, 2); // One counter for tasks and groups.
	EXPECT_TRUE(pool.is_group_task_completed(group));
	EXPECT_EQ(pool.get_group_processed_element_count(group), 10u);
	EXPECT_EQ(hits, std::vector<int>(10, 1));
	pool.wait_for_group_task_completion(group);
	EXPECT_EQ(pool.get_thread_index(), -1);
	// Outside a task there is no caller id, even though this same thread has just run the task and
	// the group elements.
	EXPECT_EQ(pool.get_caller_task_id(), WorkerThreadPool::INVALID_TASK_ID);

	// Waiting twice: the first wait collects the task, the second is told.
	EXPECT_EQ(pool.wait_for_task_completion(first), OK);
	// Created after the successful wait, so the count of 2 below covers just the repeated wait and
	// the wait for an id that was never given out.
	ErrorCapture ec;
	EXPECT_EQ(pool.wait_for_task_completion(first), ERR_INVALID_PARAMETER);
	EXPECT_EQ(pool.wait_for_task_completion(12345), ERR_INVALID_PARAMETER);
	// Fatal on purpose: ec[0] below must not be read if nothing was captured.
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Method/function failed. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec[0].message, "Invalid Task ID");
}

TEST(WorkerThreadPoolInline, RefusedInputsAreReported) {
	WorkerThreadPool pool;
	pool.init(0, 0.3f);
	std::vector<int> hits(3, 0);
	ErrorCapture ec;
	EXPECT_EQ(pool.add_native_group_task(&pool_inline_element, &hits, -1), WorkerThreadPool::INVALID_TASK_ID);
	EXPECT_EQ(ec.last().error, "Condition \"p_elements < 0\" is true. Returning: INVALID_TASK_ID");
	// Elements but no piece: could never complete.
	EXPECT_EQ(pool.add_native_group_task(&pool_inline_element, &hits, 3, 0), WorkerThreadPool::INVALID_TASK_ID);
	EXPECT_EQ(ec.last().message, "A group task with elements needs at least one piece.");
	// A pump task needs a worker; a pool without room for one refuses it.
	int runs = 0;
	EXPECT_EQ(pool._add_task(Callable(), &pool_inline_count, &runs, nullptr, true, "pump", true), WorkerThreadPool::INVALID_TASK_ID);
	// The refused pump task must not fall back to running on the posting thread, as an ordinary
	// task would.
	EXPECT_EQ(runs, 0);
	ec.clear();
	EXPECT_FALSE(pool.is_task_completed(99));
	EXPECT_EQ(ec.last().message, "Invalid Task ID");
	// For an unknown group, false means "not known", not "still running", so a loop that polls a
	// wrong id would never end.
	EXPECT_FALSE(pool.is_group_task_completed(99));
	EXPECT_EQ(pool.get_group_processed_element_count(99), 0u);
	pool.wait_for_group_task_completion(99);
	EXPECT_EQ(ec.last().message, "Invalid Group ID.");
	pool.notify_yield_over(99);
	EXPECT_EQ(ec.last().message, "Invalid Task ID.");
	pool.yield();
	EXPECT_EQ(ec.last().message, "This function can only be called from a worker thread.");

	// Empty group: completed at creation, waited at once, then unknown.
	const WorkerThreadPool::GroupID empty = pool.add_native_group_task(&pool_inline_element, &hits, 0);
	EXPECT_TRUE(pool.is_group_task_completed(empty));
	pool.wait_for_group_task_completion(empty);
	// Drops the earlier errors so that the count below belongs to the single query after the wait.
	ec.clear();
	EXPECT_FALSE(pool.is_group_task_completed(empty));
	EXPECT_EQ(ec.count(), 1u);
}

TEST(WorkerThreadPoolInline, UnlockAllowanceSlots) {
	BinaryMutex a, b, c;
	MutexLock<BinaryMutex> la(a);
	MutexLock<BinaryMutex> lb(b);
	MutexLock<BinaryMutex> lc(c);
	// A thread has two slots, and each counts how often its lock was entered. Here a takes slot 0
	// twice and b takes slot 1, so c finds no room. One exit from slot 1 frees it, while one exit
	// from slot 0 only lowers a's count from 2 to 1, so c then gets slot 1.
	EXPECT_EQ(WorkerThreadPool::_thread_enter_unlock_allowance_zone(la), 0u);
	EXPECT_EQ(WorkerThreadPool::_thread_enter_unlock_allowance_zone(la), 0u); // Same lock, count 2.
	EXPECT_EQ(WorkerThreadPool::_thread_enter_unlock_allowance_zone(lb), 1u);
	{
		ErrorCapture ec;
		EXPECT_EQ(WorkerThreadPool::_thread_enter_unlock_allowance_zone(lc), WorkerThreadPool::INVALID_LOCK_SLOT);
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: 4294967295U");
		EXPECT_EQ(ec.last().message, "No more unlockable lock slots available. Engine bug.");
	}
	WorkerThreadPool::thread_exit_unlock_allowance_zone(WorkerThreadPool::INVALID_LOCK_SLOT); // Nothing.
	WorkerThreadPool::thread_exit_unlock_allowance_zone(1);
	WorkerThreadPool::thread_exit_unlock_allowance_zone(0);
	EXPECT_EQ(WorkerThreadPool::_thread_enter_unlock_allowance_zone(lc), 1u); // Slot 0 still holds a.
	WorkerThreadPool::thread_exit_unlock_allowance_zone(1);
	WorkerThreadPool::thread_exit_unlock_allowance_zone(0);
	EXPECT_EQ(WorkerThreadPool::_thread_enter_unlock_allowance_zone(lc), 0u); // All free again.
	// Leaves both slots empty; one still held would shift the slot numbers for later code on this
	// thread.
	WorkerThreadPool::thread_exit_unlock_allowance_zone(0);
}

namespace {
struct PoolScriptCounter : public Object {
	NMCLASS(PoolScriptCounter, Object);

public:
	int calls = 0;
	int64_t index_sum = 0;
	void bump() { calls++; }
	// Adding 1 makes index 0 count too: four elements give 1 + 2 + 3 + 4 = 10, while a plain sum
	// of indexes would not notice a missing element 0.
	void element(int64_t p_index) { index_sum += p_index + 1; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("bump", &PoolScriptCounter::bump);
		ClassDB::bind_method("element", &PoolScriptCounter::element);
	}
};
} // namespace

// Calls a method by name with Variant arguments; fails the test on a call error.
template <typename... Args>
Variant pool_call_by_name(Object &p_object, const char *p_method, const Args &...p_args) {
	// The spare Variant at the end keeps the arrays from having length zero when there are no
	// arguments. It is not passed on as an argument, because callp gets the real count.
	const Variant values[sizeof...(Args) + 1] = { Variant(p_args)..., Variant() };
	const Variant *pointers[sizeof...(Args) + 1];
	for (size_t i = 0; i <= sizeof...(Args); i++) {
		pointers[i] = &values[i];
	}
	Callable::CallError ce;
	const Variant result = p_object.callp(p_method, pointers, int(sizeof...(Args)), ce);
	// This check is not fatal, so after a failed call the caller still receives whatever result
	// came back.
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK) << p_method;
	return result;
}

TEST(WorkerThreadPoolInline, ScriptFacingMethodsByName) {
	// A function-local static is initialized once per process, so the classes are not registered
	// again if the test is repeated in the same run.
	static const bool registered = [] {
		ClassDB::register_class<WorkerThreadPool>();
		ClassDB::register_class<PoolScriptCounter>();
		return true;
	}();
	(void)registered;
	WorkerThreadPool pool;
	pool.init(0, 0.3f);
	PoolScriptCounter counter;
	const Variant task = pool_call_by_name(pool, "add_task", Callable(&counter, "bump")); // Defaults: low, "".
	EXPECT_EQ(counter.calls, 1);
	EXPECT_EQ(bool(pool_call_by_name(pool, "is_task_completed", task)), true);
	EXPECT_EQ(int64_t(pool_call_by_name(pool, "wait_for_task_completion", task)), int64_t(OK));
	const Variant group = pool_call_by_name(pool, "add_group_task", Callable(&counter, "element"), 4);
	EXPECT_EQ(counter.index_sum, 1 + 2 + 3 + 4); // The index is the callable's one argument.
	EXPECT_EQ(int64_t(pool_call_by_name(pool, "get_group_processed_element_count", group)), 4);
	EXPECT_EQ(int64_t(pool_call_by_name(pool, "get_caller_task_id")), -1);
	EXPECT_EQ(int64_t(pool_call_by_name(pool, "get_caller_group_id")), -1);
	pool_call_by_name(pool, "wait_for_group_task_completion", group);
	EXPECT_EQ(int64_t(group), int64_t(task) + 1);
}

namespace {
struct PoolTemplateTarget {
	int task_value = 0;
	std::vector<int> elements = std::vector<int>(5, 0);
	void task(int p_value) { task_value = p_value; }
	// The index is unchecked here, so the element count given when posting must not exceed the
	// vector's size of 5.
	void element(uint32_t p_index, int p_step) { elements[p_index] += p_step; }
};
} // namespace

TEST(WorkerThreadPoolInline, TypedHoldersCallObjectMethods) {
	WorkerThreadPool pool;
	pool.init(0, 0.3f);
	PoolTemplateTarget target;
	const WorkerThreadPool::TaskID task = pool.add_template_task(&target, &PoolTemplateTarget::task, 42);
	EXPECT_EQ(target.task_value, 42);
	EXPECT_EQ(pool.wait_for_task_completion(task), OK);
	// The 3 is the bound p_step, followed by 5 elements in 2 pieces. Each element is stepped once
	// from 0 to 3; one that ran twice would hold 6.
	const WorkerThreadPool::GroupID group = pool.add_template_group_task(&target, &PoolTemplateTarget::element, 3, 5, 2);
	pool.wait_for_group_task_completion(group);
	EXPECT_EQ(target.elements, std::vector<int>(5, 3));
}

TEST(WorkerThreadPoolInline, CoreSingletonIsPublishedToTheEngine) {
	// Must exist before the pool is created, since creation registers the pool with the engine,
	// and must outlive the checks after the pool is freed.
	Engine engine;
	WorkerThreadPool *pool = WorkerThreadPool::create_core_singleton();
	ASSERT_NE(pool, nullptr);
	EXPECT_EQ(WorkerThreadPool::get_singleton(), pool);
	EXPECT_TRUE(ClassDB::class_exists("WorkerThreadPool"));
	EXPECT_EQ(ClassDB::get_parent_class("WorkerThreadPool"), StringName("Object"));
	EXPECT_EQ(engine.get_singleton_object("WorkerThreadPool"), pool);
	{
		ErrorCapture ec;
		EXPECT_EQ(WorkerThreadPool::create_core_singleton(), pool); // A second is refused.
		EXPECT_EQ(ec.count(), 1u);
	}
	// The first request for a name creates its pool and later requests return the same one, so
	// callers share it and must not delete it.
	WorkerThreadPool *loader = WorkerThreadPool::get_named_pool("Loader");
	EXPECT_NE(loader, pool);
	EXPECT_EQ(WorkerThreadPool::get_named_pool("Loader"), loader);
	EXPECT_NE(WorkerThreadPool::get_named_pool("Shaders"), loader);
	// Both pool and loader dangle from here on, so the checks below go through the static getter
	// and the engine instead.
	WorkerThreadPool::free_core_singleton(); // Frees the named pools too (ASan would see a leak).
	EXPECT_EQ(WorkerThreadPool::get_singleton(), nullptr);
	EXPECT_FALSE(engine.has_singleton("WorkerThreadPool"));
	WorkerThreadPool::free_core_singleton(); // Nothing left: no effect.
}
