#include "core/object/worker_thread_pool.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"
#include "tests/test_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A pool of `workers` threads for one test; finished and destroyed at the end of the scope.
struct PoolFixture {
	WorkerThreadPool pool;
	explicit PoolFixture(int p_workers, float p_ratio = 0.3f) { pool.init(p_workers, p_ratio); }
	~PoolFixture() { pool.finish(); }
};

struct PoolProbe {
	WorkerThreadPool *pool = nullptr;
	std::atomic<int> runs{ 0 };
	std::atomic<int> thread_index{ -2 };
	std::atomic<int64_t> task_id{ 0 };
	std::atomic<int64_t> group_id{ 0 };
};

void pool_probe_task(void *p_data) {
	PoolProbe *probe = static_cast<PoolProbe *>(p_data);
	probe->thread_index = probe->pool->get_thread_index();
	probe->task_id = probe->pool->get_caller_task_id();
	probe->group_id = probe->pool->get_caller_group_id();
	probe->runs++;
}

} // namespace

TEST(WorkerThreadPoolThreads, TasksRunOnWorkersAndKnowTheirIds) {
	Watchdog watchdog(120);
	PoolFixture fixture(4);
	WorkerThreadPool &pool = fixture.pool;
	EXPECT_EQ(pool.get_thread_count(), 4u);
	PoolProbe probe;
	probe.pool = &pool;
	const WorkerThreadPool::TaskID id = pool.add_native_task(&pool_probe_task, &probe, true);
	EXPECT_EQ(id, 1);
	EXPECT_EQ(pool.wait_for_task_completion(id), OK);
	EXPECT_EQ(probe.runs.load(), 1);
	EXPECT_GE(probe.thread_index.load(), 0);
	EXPECT_LT(probe.thread_index.load(), 4);
	EXPECT_EQ(probe.task_id.load(), id);
	EXPECT_EQ(probe.group_id.load(), WorkerThreadPool::INVALID_TASK_ID);
	EXPECT_EQ(pool.get_thread_index(), -1);
}

namespace {
struct LowPriorityLoad {
	std::atomic<int> running_low{ 0 };
	std::atomic<int> max_running_low{ 0 };
	std::atomic<int> done{ 0 };
};
void pool_low_task(void *p_data) {
	LowPriorityLoad *load = static_cast<LowPriorityLoad *>(p_data);
	const int now = load->running_low.fetch_add(1) + 1;
	int seen = load->max_running_low.load();
	while (now > seen && !load->max_running_low.compare_exchange_weak(seen, now)) {
	}
	std::this_thread::yield(); // Stay in flight a moment.
	load->running_low.fetch_sub(1);
	load->done.fetch_add(1);
}
void pool_high_task(void *p_data) {
	static_cast<LowPriorityLoad *>(p_data)->done.fetch_add(1);
}
} // namespace

TEST(WorkerThreadPoolThreads, MixedPrioritiesKeepTheLowPriorityLimit) {
	Watchdog watchdog(120);
	PoolFixture fixture(4, 0.5f); // Limit 2.
	WorkerThreadPool &pool = fixture.pool;
	ASSERT_EQ(pool.get_low_priority_limit(), 2u);
	LowPriorityLoad load;
	std::vector<WorkerThreadPool::TaskID> ids;
	const int count = 4000;
	for (int i = 0; i < count; i++) {
		const bool high = i % 3 == 0;
		ids.push_back(pool.add_native_task(high ? &pool_high_task : &pool_low_task, &load, high));
	}
	for (WorkerThreadPool::TaskID id : ids) {
		EXPECT_EQ(pool.wait_for_task_completion(id), OK);
	}
	EXPECT_EQ(load.done.load(), count);
	EXPECT_LE(load.max_running_low.load(), 2);
	EXPECT_EQ(pool.get_low_priority_admitted(), 0u);
	EXPECT_EQ(pool.get_low_priority_deferred(), 0u);
}

TEST(WorkerThreadPoolThreads, OneWorkerWithFullRatioStillRunsLowPriorityTasks) {
	Watchdog watchdog(120);
	PoolFixture fixture(1, 1.0f);
	LowPriorityLoad load;
	std::vector<WorkerThreadPool::TaskID> ids;
	for (int i = 0; i < 50; i++) {
		ids.push_back(fixture.pool.add_native_task(&pool_low_task, &load, false));
	}
	for (WorkerThreadPool::TaskID id : ids) {
		fixture.pool.wait_for_task_completion(id);
	}
	EXPECT_EQ(load.done.load(), 50);
}

namespace {
struct NestedWait {
	WorkerThreadPool *pool = nullptr;
	std::atomic<int> depth_reached{ 0 };
	std::atomic<int> inner_thread{ -2 };
	std::atomic<int> outer_thread{ -2 };
	Error own_wait = OK;
	Error older_wait = OK;
	Error inner_wait = FAILED;
};
void pool_nested_inner(void *p_data) {
	NestedWait *nested = static_cast<NestedWait *>(p_data);
	nested->inner_thread = nested->pool->get_thread_index();
	nested->depth_reached++;
}
void pool_nested_outer(void *p_data) {
	NestedWait *nested = static_cast<NestedWait *>(p_data);
	WorkerThreadPool *pool = nested->pool;
	nested->outer_thread = pool->get_thread_index();
	const WorkerThreadPool::TaskID own = pool->get_caller_task_id();
	nested->own_wait = pool->wait_for_task_completion(own); // Not newer: refused at once.
	const WorkerThreadPool::TaskID inner = pool->add_native_task(&pool_nested_inner, nested, true);
	nested->inner_wait = pool->wait_for_task_completion(inner);
}
} // namespace

TEST(WorkerThreadPoolThreads, NestedPostAndWaitOnOneWorker) {
	Watchdog watchdog(120);
	PoolFixture fixture(1);
	WorkerThreadPool &pool = fixture.pool;
	NestedWait nested;
	nested.pool = &pool;
	const WorkerThreadPool::TaskID outer = pool.add_native_task(&pool_nested_outer, &nested, true);
	EXPECT_EQ(pool.wait_for_task_completion(outer), OK);
	EXPECT_EQ(nested.own_wait, ERR_BUSY);
	EXPECT_EQ(nested.inner_wait, OK);
	EXPECT_EQ(nested.depth_reached.load(), 1);
	EXPECT_EQ(nested.inner_thread.load(), 0); // Ran nested on the only worker.
	EXPECT_EQ(nested.outer_thread.load(), 0);
}



namespace {
struct GateTask {
	Semaphore gate;
	std::atomic<bool> ran{ false };
};
void pool_gated_task(void *p_data) {
	GateTask *gate = static_cast<GateTask *>(p_data);
	gate->gate.wait();
	gate->ran = true;
}
} // namespace

TEST(WorkerThreadPoolThreads, SeveralUserThreadsWaitForOneTask) {
	Watchdog watchdog(120);
	PoolFixture fixture(2);
	GateTask gate;
	const WorkerThreadPool::TaskID id = fixture.pool.add_native_task(&pool_gated_task, &gate, true);
	std::vector<std::thread> waiters;
	std::atomic<int> ok{ 0 };
	for (int i = 0; i < 4; i++) {
		waiters.emplace_back([&] {
			if (fixture.pool.wait_for_task_completion(id) == OK) {
				ok++;
			}
		});
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	gate.gate.post();
	for (std::thread &t : waiters) {
		t.join();
	}
	EXPECT_TRUE(gate.ran.load());
	// Every waiter that arrived before completion returned OK; a late one may have found it
	// collected already.
	EXPECT_GE(ok.load(), 1);
}

namespace {
struct OlderWait {
	WorkerThreadPool *pool = nullptr;
	WorkerThreadPool::TaskID older = 0;
	std::atomic<int> result{ -1 };
};
void pool_wait_for_older(void *p_data) {
	OlderWait *wait = static_cast<OlderWait *>(p_data);
	wait->result = wait->pool->wait_for_task_completion(wait->older);
}
} // namespace

TEST(WorkerThreadPoolThreads, WaitingFromAWorkerForAnOlderRunningTaskIsRefused) {
	Watchdog watchdog(120);
	PoolFixture fixture(2);
	WorkerThreadPool &pool = fixture.pool;
	GateTask gate;
	OlderWait wait;
	wait.pool = &pool;
	wait.older = pool.add_native_task(&pool_gated_task, &gate, true);
	const WorkerThreadPool::TaskID newer = pool.add_native_task(&pool_wait_for_older, &wait, true);
	EXPECT_EQ(pool.wait_for_task_completion(newer), OK);
	EXPECT_EQ(wait.result.load(), int(ERR_BUSY));
	gate.gate.post();
	EXPECT_EQ(pool.wait_for_task_completion(wait.older), OK); // ERR_BUSY did not collect it.
}

namespace {
struct GroupHits {
	std::vector<std::atomic<int>> hits;
	WorkerThreadPool *pool = nullptr;
	std::atomic<int64_t> seen_group{ 0 };
	std::atomic<int64_t> seen_task{ 0 };
	explicit GroupHits(size_t p_count) :
			hits(p_count) {}
};
void pool_group_element(void *p_data, uint32_t p_index) {
	GroupHits *hits = static_cast<GroupHits *>(p_data);
	hits->hits[p_index]++;
	if (p_index == 0) {
		hits->seen_group = hits->pool->get_caller_group_id();
		hits->seen_task = hits->pool->get_caller_task_id();
	}
}
} // namespace

TEST(WorkerThreadPoolThreads, GroupsCallEachElementExactlyOnce) {
	Watchdog watchdog(120);
	PoolFixture fixture(4);
	WorkerThreadPool &pool = fixture.pool;
	struct Case {
		int elements;
		int pieces;
		bool high;
	};
	// Groups of a few elements per piece are claimed one element at a time, bigger ones in runs
	// that shrink as they drain: sizes on both sides, and a prime one that splits unevenly.
	const Case cases[] = { { 10, 4, true }, { 3, 8, true }, { 10000, -1, false }, { 100000, 7, true }, { 1, 1, false }, { 33, 8, true }, { 1000003, 3, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.elements << " elements, " << c.pieces << " pieces");
		GroupHits hits(c.elements);
		hits.pool = &pool;
		const WorkerThreadPool::GroupID group = pool.add_native_group_task(&pool_group_element, &hits, c.elements, c.pieces, c.high);
		ASSERT_NE(group, WorkerThreadPool::INVALID_TASK_ID);
		pool.wait_for_group_task_completion(group);
		int wrong = 0;
		for (std::atomic<int> &h : hits.hits) {
			wrong += h.load() != 1;
		}
		EXPECT_EQ(wrong, 0);
		EXPECT_EQ(hits.seen_group.load(), group);
		EXPECT_EQ(hits.seen_task.load(), WorkerThreadPool::INVALID_TASK_ID);
	}
}

namespace {
// A task that takes as long as its user pointer says, in microseconds.
void pool_sleeping_task(void *p_data) {
	std::this_thread::sleep_for(std::chrono::microseconds(reinterpret_cast<uintptr_t>(p_data)));
}
} // namespace

// Idle workers watch for work a short while before they sleep, and waiters watch for completion
// before they sleep: posts and completions that land just before, at and after the end of the
// watch must each wake their thread, never leave it asleep.
TEST(WorkerThreadPoolThreads, PostsAndCompletionsAroundTheWatchTimeAreNeverMissed) {
	Watchdog watchdog(120);
	const uintptr_t gaps_usec[] = { 0, 10, 40, 50, 60, 100, 300 };
	for (int workers : { 1, 3 }) {
		SCOPED_TRACE(testing::Message() << workers << " workers");
		PoolFixture fixture(workers);
		WorkerThreadPool &pool = fixture.pool;
		for (int round = 0; round < 40; round++) {
			for (uintptr_t gap : gaps_usec) {
				// The gap is both the pause before posting and the length of the task waited for.
				std::this_thread::sleep_for(std::chrono::microseconds(gap));
				const WorkerThreadPool::TaskID id = pool.add_native_task(&pool_sleeping_task, reinterpret_cast<void *>(gap), round % 2 == 0);
				ASSERT_EQ(pool.wait_for_task_completion(id), OK);
			}
			std::this_thread::sleep_for(std::chrono::microseconds(round * 5));
			const WorkerThreadPool::GroupID group = pool.add_native_group_task([](void *, uint32_t) {}, nullptr, 64, -1, true);
			pool.wait_for_group_task_completion(group);
		}
	}
}

namespace {
struct GroupProgress {
	std::atomic<uint32_t> finished{ 0 };
};
void pool_group_progress_element(void *p_data, uint32_t p_index) {
	(void)p_index;
	static_cast<GroupProgress *>(p_data)->finished.fetch_add(1);
}
} // namespace

// Elements are counted after they return, a run at a time: read while the group runs, the
// processed count never gets ahead of the elements that have finished, never goes back, and is
// exact once the group has completed.
TEST(WorkerThreadPoolThreads, ProcessedCountNeverRunsAheadOfFinishedElements) {
	Watchdog watchdog(120);
	PoolFixture fixture(4);
	WorkerThreadPool &pool = fixture.pool;
	const uint32_t elements = 300000;
	GroupProgress progress;
	const WorkerThreadPool::GroupID group = pool.add_native_group_task(&pool_group_progress_element, &progress, int(elements), -1, true);
	uint32_t last = 0;
	int ahead = 0;
	int backwards = 0;
	while (!pool.is_group_task_completed(group)) {
		const uint32_t counted = pool.get_group_processed_element_count(group);
		ahead += counted > progress.finished.load();
		backwards += counted < last;
		last = counted;
	}
	EXPECT_EQ(ahead, 0);
	EXPECT_EQ(backwards, 0);
	EXPECT_EQ(pool.get_group_processed_element_count(group), elements);
	pool.wait_for_group_task_completion(group);
	EXPECT_EQ(progress.finished.load(), elements);
}

TEST(WorkerThreadPoolThreads, GroupsFromSeveralThreadsAtOnce) {
	Watchdog watchdog(120);
	PoolFixture fixture(3);
	std::vector<std::thread> posters;
	std::atomic<int> wrong{ 0 };
	for (int t = 0; t < 4; t++) {
		posters.emplace_back([&] {
			for (int round = 0; round < 20; round++) {
				GroupHits hits(500);
				hits.pool = &fixture.pool;
				const WorkerThreadPool::GroupID group = fixture.pool.add_native_group_task(&pool_group_element, &hits, 500, -1, round % 2 == 0);
				fixture.pool.wait_for_group_task_completion(group);
				for (std::atomic<int> &h : hits.hits) {
					wrong += h.load() != 1;
				}
			}
		});
	}
	for (std::thread &t : posters) {
		t.join();
	}
	EXPECT_EQ(wrong.load(), 0);
}

namespace {
struct YieldProbe {
	WorkerThreadPool *pool = nullptr;
	std::atomic<int> yields_returned{ 0 };
	std::atomic<bool> stop{ false };
	std::atomic<bool> started{ false };
};
void pool_yield_once(void *p_data) {
	YieldProbe *probe = static_cast<YieldProbe *>(p_data);
	probe->started = true;
	probe->pool->yield();
	probe->yields_returned++;
}
void pool_pump_loop(void *p_data) {
	YieldProbe *probe = static_cast<YieldProbe *>(p_data);
	probe->started = true;
	while (!probe->stop.load()) {
		probe->pool->yield();
		probe->yields_returned++;
	}
}
} // namespace

TEST(WorkerThreadPoolThreads, YieldNoticesBeforeAndAfterStart) {
	Watchdog watchdog(120);
	PoolFixture fixture(1);
	WorkerThreadPool &pool = fixture.pool;
	// Before start: the worker is busy, so the task waits in the queue and gets the notice.
	GateTask gate;
	const WorkerThreadPool::TaskID blocker = pool.add_native_task(&pool_gated_task, &gate, true);
	YieldProbe early;
	early.pool = &pool;
	const WorkerThreadPool::TaskID early_id = pool.add_native_task(&pool_yield_once, &early, true);
	pool.notify_yield_over(early_id);
	gate.gate.post();
	EXPECT_EQ(pool.wait_for_task_completion(blocker), OK);
	EXPECT_EQ(pool.wait_for_task_completion(early_id), OK);
	EXPECT_EQ(early.yields_returned.load(), 1);

	// After start: the yield ends on the notice.
	YieldProbe late;
	late.pool = &pool;
	const WorkerThreadPool::TaskID late_id = pool.add_native_task(&pool_yield_once, &late, true);
	while (!late.started.load()) {
		std::this_thread::yield();
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(10));
	pool.notify_yield_over(late_id);
	EXPECT_EQ(pool.wait_for_task_completion(late_id), OK);
	EXPECT_EQ(late.yields_returned.load(), 1);
}

TEST(WorkerThreadPoolThreads, MorePumpTasksThanWorkers) {
	Watchdog watchdog(120);
	PoolFixture fixture(2);
	WorkerThreadPool &pool = fixture.pool;
	const int pumps = 3;
	std::vector<YieldProbe> probes(pumps);
	std::vector<WorkerThreadPool::TaskID> ids;
	for (YieldProbe &probe : probes) {
		probe.pool = &pool;
		ids.push_back(pool._add_task(Callable(), &pool_pump_loop, &probe, nullptr, true, "pump", true));
	}
	EXPECT_GE(pool.get_thread_count(), uint32_t(pumps + 1)); // Extra workers were started.
	for (YieldProbe &probe : probes) {
		while (!probe.started.load()) {
			std::this_thread::yield();
		}
	}
	// Ordinary tasks still run while every pump sits in its yield.
	PoolProbe probe;
	probe.pool = &pool;
	const WorkerThreadPool::TaskID plain = pool.add_native_task(&pool_probe_task, &probe, true);
	EXPECT_EQ(pool.wait_for_task_completion(plain), OK);
	for (size_t i = 0; i < probes.size(); i++) {
		probes[i].stop = true;
		pool.notify_yield_over(ids[i]);
		EXPECT_EQ(pool.wait_for_task_completion(ids[i]), OK);
	}
}

TEST(WorkerThreadPoolThreads, PumpTasksBeyondTheReservedRoomAreRefused) {
	Watchdog watchdog(120);
	PoolFixture fixture(1); // Room for 5 workers.
	WorkerThreadPool &pool = fixture.pool;
	std::vector<YieldProbe> probes(6);
	std::vector<WorkerThreadPool::TaskID> ids;
	ErrorCapture ec;
	for (YieldProbe &probe : probes) {
		probe.pool = &pool;
		ids.push_back(pool._add_task(Callable(), &pool_pump_loop, &probe, nullptr, true, "pump", true));
	}
	// Pumps 1-4 fit (workers 2-5); the fifth would need a sixth worker.
	int refused = 0;
	for (WorkerThreadPool::TaskID id : ids) {
		refused += id == WorkerThreadPool::INVALID_TASK_ID;
	}
	EXPECT_EQ(refused, 2);
	EXPECT_EQ(pool.get_thread_count(), 5u);
	EXPECT_EQ(ec.count(), 2u);
	for (size_t i = 0; i < probes.size(); i++) {
		if (ids[i] == WorkerThreadPool::INVALID_TASK_ID) {
			continue;
		}
		probes[i].stop = true;
		pool.notify_yield_over(ids[i]);
		EXPECT_EQ(pool.wait_for_task_completion(ids[i]), OK);
	}
}

namespace {
struct ZoneWait {
	WorkerThreadPool *pool = nullptr;
	BinaryMutex *mutex = nullptr;
	WorkerThreadPool::GroupID group = 0;
};
void pool_zone_waiter(void *p_data) {
	ZoneWait *zone = static_cast<ZoneWait *>(p_data);
	MutexLock<BinaryMutex> lock(*zone->mutex);
	const uint32_t slot = WorkerThreadPool::_thread_enter_unlock_allowance_zone(lock);
	zone->pool->wait_for_group_task_completion(zone->group); // Releases the lock while blocked.
	WorkerThreadPool::thread_exit_unlock_allowance_zone(slot);
}
void pool_zone_element(void *p_data, uint32_t p_index) {
	(void)p_index;
	// Needs the lock the waiter holds: only possible because the waiter released it.
	MutexLock<BinaryMutex> lock(*static_cast<ZoneWait *>(p_data)->mutex);
}
} // namespace

TEST(WorkerThreadPoolThreads, AllowedLocksAreReleasedWhileWaitingForAGroup) {
	Watchdog watchdog(120);
	WorkerThreadPool pool(true); // The zones apply to the singleton pool only.
	pool.init(3, 0.3f);
	BinaryMutex mutex;
	ZoneWait zone;
	zone.pool = &pool;
	zone.mutex = &mutex;
	{
		MutexLock<BinaryMutex> hold(mutex); // Elements block until the waiter holds and releases.
		zone.group = pool.add_native_group_task(&pool_zone_element, &zone, 50, 2);
	}
	const WorkerThreadPool::TaskID waiter = pool.add_native_task(&pool_zone_waiter, &zone, true);
	EXPECT_EQ(pool.wait_for_task_completion(waiter), OK);
	pool.finish();
}

TEST(WorkerThreadPoolThreads, FinishReportsDeferredTasksOnly) {
	Watchdog watchdog(120);
	WorkerThreadPool pool;
	pool.init(1, 0.3f); // Low-priority limit 1.
	GateTask gate;
	pool.add_native_task(&pool_gated_task, &gate, false, "running");
	LowPriorityLoad load;
	pool.add_native_task(&pool_low_task, &load, false, "deferred one");
	pool.add_native_task(&pool_low_task, &load, false, "deferred two");
	EXPECT_EQ(pool.get_low_priority_deferred(), 2u);
	// Let the running task end only once finish has printed and moved to the exit level.
	std::thread releaser([&] {
		while (pool.get_run_level() != WorkerThreadPool::LEVEL_EXIT) {
			std::this_thread::yield();
		}
		gate.gate.post();
	});
	{
		PrintCapture printed;
		pool.finish();
		EXPECT_EQ(printed.errors(), (std::vector<std::string>{ "Task waiting was never re-claimed: deferred one", "Task waiting was never re-claimed: deferred two" }));
	}
	releaser.join();
	EXPECT_EQ(pool.get_thread_count(), 0u);
}

TEST(WorkerThreadPoolThreads, PostingBlocksAfterTheLanguagesExitUntilFinish) {
	Watchdog watchdog(120);
	WorkerThreadPool pool;
	pool.init(2, 0.3f);
	pool.exit_languages_threads();
	EXPECT_EQ(pool.get_run_level(), WorkerThreadPool::LEVEL_EXIT_LANGUAGES);
	std::atomic<bool> posted{ false };
	LowPriorityLoad load;
	std::thread poster([&] {
		pool.add_native_task(&pool_high_task, &load, true);
		posted = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	EXPECT_FALSE(posted.load());
	pool.finish();
	poster.join();
	EXPECT_TRUE(posted.load());
}

namespace {
// An OS whose default worker count is 3, whatever the machine.
class ThreeWorkerOS : public OS {
public:
	int get_default_worker_count() const override { return 3; }
};
} // namespace

TEST(WorkerThreadPoolThreads, NamedPoolsEndWithTheProcessWidePool) {
	Watchdog watchdog(120);
	ThreeWorkerOS os;
	WorkerThreadPool *pool = WorkerThreadPool::create_core_singleton();
	ASSERT_NE(pool, nullptr);
	pool->init(-1, 0.3f); // The OS's default count.
	EXPECT_EQ(pool->get_thread_count(), 3u);
	WorkerThreadPool *named = WorkerThreadPool::get_named_pool("Background");
	named->init(2, 0.3f);
	PoolProbe probe;
	probe.pool = named;
	const WorkerThreadPool::TaskID id = named->add_native_task(&pool_probe_task, &probe, true);
	EXPECT_EQ(named->wait_for_task_completion(id), OK);
	EXPECT_GE(probe.thread_index.load(), 0);
	WorkerThreadPool::free_core_singleton(); // Joins the workers of both pools.
	EXPECT_EQ(WorkerThreadPool::get_singleton(), nullptr);
}

namespace {
void pool_count_element(void *p_data, uint32_t p_index) {
	(void)p_index;
	static_cast<std::atomic<int> *>(p_data)->fetch_add(1);
}
} // namespace

// Groups that complete but are never waited for, and spare pieces that never ran because the
// other pieces took every element, are freed when the pool finishes (the leak checker sees any
// record left behind).
TEST(WorkerThreadPoolThreads, UnwaitedGroupsAndSparePiecesAreFreedAtFinish) {
	Watchdog watchdog(120);
	WorkerThreadPool pool;
	pool.init(2, 0.3f);
	std::atomic<int> elements{ 0 };
	const WorkerThreadPool::GroupID unwaited = pool.add_native_group_task(&pool_count_element, &elements, 3, 1);
	const WorkerThreadPool::GroupID many_pieces = pool.add_native_group_task(&pool_count_element, &elements, 1, 8);
	while (!pool.is_group_task_completed(unwaited) || !pool.is_group_task_completed(many_pieces)) {
		std::this_thread::sleep_for(std::chrono::microseconds(100));
	}
	pool.wait_for_group_task_completion(many_pieces);
	EXPECT_EQ(elements.load(), 4);
	pool.finish();
}
