/*
 * Checks on a single thread that CommandQueueMT stores member calls with their arguments, runs
 * them in push order once drained, and drops those still waiting when it is destroyed.
 */
#include "core/templates/command_queue_mt.h"

#include "tests/core/templates/command_queue_test_target.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CommandQueueMT, RunsInPushOrderAndDrainInsideACommandReturnsAtOnce) {
	CommandQueueMT queue;
	CommandQueueTarget target;
	target.queue = &queue;
	EXPECT_FALSE(queue.is_pending());
	queue.push(&target, &CommandQueueTarget::note, std::string("a"));
	std::string b = "b";
	queue.push(&target, &CommandQueueTarget::note_pair, 1, b); // Stored by copy.
	b = "changed";
	queue.push(&target, &CommandQueueTarget::drain_inside);
	// Still queued when the nested drain is called: "c" must wait for its own turn, after "inner
	// drain".
	queue.push(&target, &CommandQueueTarget::note, std::string("c"));
	EXPECT_TRUE(queue.is_pending());
	EXPECT_TRUE(target.log.empty());
	queue.drain();
	EXPECT_EQ(target.log, (std::vector<std::string>{ "a", "1b", "inner drain", "c" }));
	EXPECT_FALSE(queue.is_pending());

	// Empty drain: nothing runs, counters stay 0.
	queue.drain();
	queue.drain_if_pending();
	// Starting at 1 shows that the zeros below were written by the call.
	uint32_t done = 1, issued = 1;
	queue.get_sync_counters(done, issued);
	EXPECT_EQ(done, 0u);
	EXPECT_EQ(issued, 0u);
	EXPECT_EQ(target.log.size(), 4u);
}

TEST(CommandQueueMT, DestroyedWithPendingCommandsRunsNone) {
	CommandQueueTarget target;
	std::shared_ptr<int> held = std::make_shared<int>(5);
	{
		// The inner scope destroys the queue before the checks, while target is still alive.
		CommandQueueMT queue;
		for (int i = 0; i < 1000; i++) { // Past the reserved capacity: the buffer grows.
			queue.push(&target, &CommandQueueTarget::note_pair, i, std::string("x"));
		}
	}
	EXPECT_EQ(target.calls.load(), 0);
	EXPECT_EQ(held.use_count(), 1);
}
