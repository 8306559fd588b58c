#include "core/object/message_queue.h"

#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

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
		MessageQueue second;
		EXPECT_EQ(MessageQueue::main_singleton, &main_queue);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "A MessageQueue singleton already exists.");
	}
	EXPECT_EQ(MessageQueue::main_singleton, &main_queue);

	std::vector<int64_t> seen;
	const Callable record = function_callable([&](const Variant **p_args, int p_count) {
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
		const Variant seven = 7;
		const Variant *args[] = { &seven };
		record.call_deferredp(args, 1);
		MessageQueue::set_thread_singleton_override(nullptr);
		EXPECT_EQ(MessageQueue::get_singleton(), &main_queue);
	});
	worker.join();
	EXPECT_EQ(MessageQueue::get_singleton(), &main_queue);
	EXPECT_FALSE(main_queue.has_messages());
	thread_queue.flush();
	EXPECT_EQ(seen, (std::vector<int64_t>{ -1, 5, 7 }));
}
