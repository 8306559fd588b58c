/*
 * Checks deferred calls through MessageQueue and CallQueue, first on one thread and then with
 * several threads pushing at once. Pushing only stores a message; it runs when the queue is
 * flushed, and these tests flush on the main thread, so the plain variables the callables write
 * need no lock. Worker threads are joined before the final flush, which makes the expected counts
 * and orders exact.
 */
#include "core/object/message_queue.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/object/message_queue_doubles.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using callable_test::function_callable;

} // namespace

TEST(MessageQueue, DeferredCallsGoToTheThreadQueueElseTheMainOne) {
	MessageQueue main_queue;
	ASSERT_EQ(MessageQueue::main_singleton, &main_queue);
	{
		ErrorCapture ec;
		// Leaving this scope destroys the second queue, and that must not clear the pointer to the
		// first one, which is checked again afterwards.
		MessageQueue second;
		EXPECT_EQ(MessageQueue::main_singleton, &main_queue);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "A MessageQueue singleton already exists.");
	}
	EXPECT_EQ(MessageQueue::main_singleton, &main_queue);

	std::vector<int64_t> seen;
	const Callable record = function_callable([&](const Variant **p_args, int p_count) {
		// A call without arguments is recorded as -1, so it can be told from the call that passes
		// 5.
		seen.push_back(p_count > 0 ? int64_t(*p_args[0]) : -1);
	});
	record.call_deferred();
	record.call_deferred(5);
	EXPECT_TRUE(seen.empty());
	EXPECT_TRUE(main_queue.has_messages());
	main_queue.flush();
	EXPECT_EQ(seen, (std::vector<int64_t>{ -1, 5 }));

	// Another thread with a queue of its own collects its deferred calls there.
	CallQueue thread_queue;
	std::thread worker([&]() {
		MessageQueue::set_thread_singleton_override(&thread_queue);
		EXPECT_EQ(MessageQueue::get_singleton(), &thread_queue);
		// This value lives on the worker's stack and is gone by the time of the flush, so reading
		// 7 later shows that the queue keeps its own copy.
		const Variant seven = 7;
		const Variant *args[] = { &seven };
		record.call_deferredp(args, 1);
		MessageQueue::set_thread_singleton_override(nullptr);
		EXPECT_EQ(MessageQueue::get_singleton(), &main_queue);
	});
	worker.join();
	// The override applied to the worker alone; this thread still gets the main queue.
	EXPECT_EQ(MessageQueue::get_singleton(), &main_queue);
	EXPECT_FALSE(main_queue.has_messages());
	thread_queue.flush();
	EXPECT_EQ(seen, (std::vector<int64_t>{ -1, 5, 7 }));
}

TEST(CallQueue, PollingWhileOtherThreadsPushAndGrowIt) {
	// The main thread asks whether calls are queued and how many pages were ever taken while
	// other threads push enough calls to take hundreds of pages, growing the page tables.
	CallQueue queue;
	// Sums argument counts, not calls: each call adds 3, so 4 * 2000 calls give 24000.
	int64_t ran = 0;
	const Callable count = function_callable([&](const Variant **, int p_count) { ran += p_count; });
	constexpr int PUSHERS = 4;
	constexpr int PUSHES = 2000;
	std::atomic<int> pushers_running = PUSHERS;
	std::vector<std::thread> pushers;
	for (int t = 0; t < PUSHERS; t++) {
		pushers.emplace_back([&]() {
			const Variant one = 1;
			const Variant *args[] = { &one, &one, &one };
			for (int i = 0; i < PUSHES; i++) {
				EXPECT_EQ(queue.push_callablep(count, args, 3), OK);
			}
			pushers_running--;
		});
	}
	int last_usage = 0;
	while (pushers_running > 0) {
		// The answer depends on timing, so it is not checked; the call is here to run alongside
		// the pushes.
		queue.has_messages();
		const int usage = queue.get_max_buffer_usage();
		// The figure is a peak in whole pages, so between two polls it may stay or rise but not
		// fall.
		EXPECT_GE(usage, last_usage);
		EXPECT_EQ(usage % CallQueue::PAGE_SIZE_BYTES, 0);
		last_usage = usage;
	}
	for (std::thread &pusher : pushers) {
		pusher.join();
	}
	EXPECT_TRUE(queue.has_messages());
	EXPECT_GT(queue.get_max_buffer_usage(), 100 * CallQueue::PAGE_SIZE_BYTES);
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(ran, int64_t(PUSHERS) * PUSHES * 3);
	EXPECT_FALSE(queue.has_messages());
}

TEST(CallQueue, ProducersPushingCallsSetsAndNotificationsKeepTheirOrder) {
	// Each producer queues set, notification and call triples for its own target while the main
	// thread flushes; every target sees its producer's messages in push order.
	QueueTarget::register_for_tests();
	CallQueue queue;
	constexpr int PRODUCERS = 4;
	constexpr int ROUNDS = 300;
	std::vector<QueueTarget *> targets;
	for (int t = 0; t < PRODUCERS; t++) {
		targets.push_back(memnew(QueueTarget));
	}
	std::atomic<int> producers_running = PRODUCERS;
	std::vector<std::thread> producers;
	for (int t = 0; t < PRODUCERS; t++) {
		const ObjectID id = targets[t]->get_instance_id();
		// The id is captured by value because the loop variable is gone while the thread still
		// runs.
		producers.emplace_back([&queue, &producers_running, id]() {
			for (int i = 0; i < ROUNDS; i++) {
				const Variant value = i;
				const Variant *args[] = { &value };
				EXPECT_EQ(queue.push_set(id, "level", value), OK);
				EXPECT_EQ(queue.push_notification(id, 100 + i), OK);
				EXPECT_EQ(queue.push_callp(id, "mark", args, 1), OK);
			}
			producers_running--;
		});
	}
	while (producers_running > 0) {
		const Error flushed = queue.flush();
		EXPECT_EQ(flushed, OK);
	}
	for (std::thread &producer : producers) {
		producer.join();
	}
	// A producer can push its last triple after the loop's last flush and before the counter reads
	// zero, so one more flush collects what is left.
	EXPECT_EQ(queue.flush(), OK);

	std::vector<std::string> expected;
	// Round 0 gives "set 0", "notify 100", "mark 0". Targets share this list because each producer
	// runs the same rounds on its own target.
	for (int i = 0; i < ROUNDS; i++) {
		expected.push_back("set " + std::to_string(i));
		expected.push_back("notify " + std::to_string(100 + i));
		expected.push_back("mark " + std::to_string(i));
	}
	for (QueueTarget *target : targets) {
		EXPECT_EQ(target->journal, expected);
		memdelete(target);
	}
}
