/*
 * Runs CommandQueueMT with four producer threads against a pump task in a WorkerThreadPool that
 * drains it. Producers push numbered steps, sometimes waiting for completion or for a result, and
 * CountingTarget checks that each producer's numbers arrive without gaps. Some commands block on
 * group tasks in the same pool. The pool must be initialised before the pump starts, and the pump
 * must end before the pool finishes.
 */
#include "core/object/worker_thread_pool.h"
#include "core/templates/command_queue_mt.h"

#include "tests/core/templates/command_queue_test_target.h"
#include "tests/test_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A server-like owner: a pump task on the singleton pool drains the queue after every push.
struct QueuePump {
	WorkerThreadPool *pool = nullptr;
	CommandQueueMT queue;
	std::atomic<bool> stop{ false };
	WorkerThreadPool::TaskID task = WorkerThreadPool::INVALID_TASK_ID;

	static void pump(void *p_data) {
		QueuePump *self = static_cast<QueuePump *>(p_data);
		while (!self->stop.load()) {
			self->pool->yield();
			self->queue.drain();
		}
	}
	// Call this before producers push, because the queue learns the id of its pump only here.
	void start(WorkerThreadPool *p_pool) {
		pool = p_pool;
		task = pool->_add_task(Callable(), &QueuePump::pump, this, nullptr, true, "queue pump", true);
		queue.set_pump_task_id(task);
	}
	void end() {
		// stop is set before the wake-up: a pump woken first could still read false, yield again
		// and leave the wait below hanging.
		stop = true;
		pool->notify_yield_over(task);
		pool->wait_for_task_completion(task);
	}
};

struct CountingTarget {
	std::vector<int> last_seen; // Per producer: the last sequence number run (drain thread only).
	std::atomic<int> calls{ 0 };
	std::atomic<int> order_errors{ 0 };
	WorkerThreadPool *pool = nullptr;

	void step(int p_producer, int p_sequence) {
		if (p_sequence != last_seen[p_producer] + 1) {
			order_errors++;
		}
		last_seen[p_producer] = p_sequence;
		calls++;
	}
	int square(int p_value) { return p_value * p_value; }
	static void element(void *p_data, uint32_t p_index) {
		(void)p_index;
		static_cast<CountingTarget *>(p_data)->calls++;
	}
	// Blocks in the pool: the queue's lock is released meanwhile, so others can push.
	void wait_on_group(int p_elements) {
		const WorkerThreadPool::GroupID group = pool->add_native_group_task(&CountingTarget::element, this, p_elements, 2, true);
		pool->wait_for_group_task_completion(group);
	}
};

} // namespace

TEST(CommandQueueMTThreads, ProducersAgainstAPumpTask) {
	Watchdog watchdog(120);
	WorkerThreadPool pool(true);
	pool.init(3, 0.3f);
	QueuePump pump;
	pump.start(&pool);
	const int producers = 4;
	const int per_producer = 3000;
	CountingTarget target;
	// With -1 as the last number seen, sequence 0 is the first one accepted.
	target.last_seen.assign(producers, -1);
	target.pool = &pool;
	std::atomic<int> wrong_results{ 0 };
	std::vector<std::thread> threads;
	for (int p = 0; p < producers; p++) {
		threads.emplace_back([&, p] {
			for (int i = 0; i < per_producer; i++) {
				// Each pass pushes exactly one step, whichever case it takes, so the sequence has
				// no gaps; square in case 7 is not a step.
				switch (i % 10) {
					case 3:
						pump.queue.push_and_wait(&target, &CountingTarget::step, p, i);
						break;
					case 7: {
						pump.queue.push(&target, &CountingTarget::step, p, i);
						int result = -1;
						pump.queue.push_and_return(&target, &CountingTarget::square, &result, i);
						if (result != i * i) {
							wrong_results++;
						}
					} break;
					default:
						pump.queue.push(&target, &CountingTarget::step, p, i);
				}
				if (p == 0 && i % 500 == 0) {
					pump.queue.push(&target, &CountingTarget::wait_on_group, 64);
				}
			}
			pump.queue.sync(); // Barrier: everything this producer pushed has run.
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(wrong_results.load(), 0);
	EXPECT_EQ(target.order_errors.load(), 0);
	for (int p = 0; p < producers; p++) {
		EXPECT_EQ(target.last_seen[p], per_producer - 1);
	}
	// 4 * 3000 steps, plus 64 group elements for each of i = 0, 500, ... 2500 in producer 0: 12000
	// + 384 = 12384.
	EXPECT_EQ(target.calls.load(), producers * per_producer + 6 * 64);
	uint32_t done = 1, issued = 1;
	pump.queue.get_sync_counters(done, issued);
	EXPECT_EQ(done, 0u);
	EXPECT_EQ(issued, 0u);
	pump.end();
	pool.finish();
}
