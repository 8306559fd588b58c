/*
 * Exercises a queue that copies calls into fixed-size pages and runs them on flush. Tests push
 * callables, mostly through `push_ints`, and observe the effects in a Recorder's `received` list,
 * in variables captured by lambdas, or in an ErrorCapture. The size tests rest on a call costing
 * one record plus one Variant per argument, and on a call having to fit within a single page. The
 * Recorders are created and deleted by hand, so a test has to flush before deleting a target whose
 * calls it expects to run.
 */
#include "core/object/message_queue.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using callable_test::as_ints;
using callable_test::function_callable;
using callable_test::Recorder;

// Pushes a call of `p_callable` with `p_count` integer arguments 0, 1, ...
Error push_ints(CallQueue &p_queue, const Callable &p_callable, int p_count, bool p_show_error = false) {
	// A negative count gives an empty vector here but is passed on unchanged below, so the queue's
	// own check can be tested. The vector gets its full size up front because growing it later
	// would invalidate the pointers in `argptrs`.
	std::vector<Variant> values(size_t(p_count > 0 ? p_count : 0));
	std::vector<const Variant *> argptrs;
	for (int i = 0; i < p_count; i++) {
		values[i] = i;
		argptrs.push_back(&values[i]);
	}
	return p_queue.push_callablep(p_callable, argptrs.data(), p_count, p_show_error);
}

// Arguments that fill one page exactly: the 24-byte record and 169 Variants of 24 bytes.
constexpr int PAGE_FILLING_ARGUMENTS = 169;

} // namespace

TEST(CallQueue, FlushRunsCallsInPushOrderWithCopiedArguments) {
	CallQueue queue;
	EXPECT_EQ(queue.flush(), OK); // Never used.
	EXPECT_FALSE(queue.has_messages());
	// Flushing an unused queue allocates no page.
	EXPECT_EQ(queue.get_max_buffer_usage(), 0);

	Recorder *target = memnew(Recorder);
	const Callable echo(target, StringName("echo"));
	{
		Variant changing = 1;
		const Variant *args[] = { &changing };
		EXPECT_EQ(queue.push_callablep(echo, args, 1), OK);
		changing = 2; // The queue holds its own copy.
		EXPECT_EQ(queue.push_callablep(echo, args, 1), OK);
	}
	EXPECT_EQ(push_ints(queue, echo, 3), OK);
	EXPECT_TRUE(queue.has_messages());
	EXPECT_TRUE(target->received.empty());

	EXPECT_EQ(queue.flush(), OK);
	ASSERT_EQ(target->received.size(), 3u);
	EXPECT_EQ(as_ints(target->received[0]), std::vector<int64_t>{ 1 });
	EXPECT_EQ(as_ints(target->received[1]), std::vector<int64_t>{ 2 });
	EXPECT_EQ(as_ints(target->received[2]), (std::vector<int64_t>{ 0, 1, 2 }));
	EXPECT_FALSE(queue.has_messages());
	// Usage is counted in whole pages and is a maximum, so it keeps its value after the flush has
	// emptied the queue.
	EXPECT_EQ(queue.get_max_buffer_usage(), CallQueue::PAGE_SIZE_BYTES);
	memdelete(target);
}

TEST(CallQueue, CallsTooLargeForAPageAreRefused) {
	CallQueue queue;
	Recorder *target = memnew(Recorder);
	const Callable echo(target, StringName("echo"));

	ErrorCapture ec;
	// 24 + 170 * 24 = 4104 bytes, more than the 4096 of a page. An empty queue could not take it
	// either, hence an invalid parameter and not an out-of-memory error.
	EXPECT_EQ(push_ints(queue, echo, PAGE_FILLING_ARGUMENTS + 1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Message is too large to fit on a page (4096 bytes), consider passing less arguments.");
	EXPECT_FALSE(queue.has_messages());
	EXPECT_EQ(push_ints(queue, echo, -1), ERR_INVALID_PARAMETER);

	ec.clear();
	EXPECT_EQ(push_ints(queue, echo, PAGE_FILLING_ARGUMENTS), OK); // Fits exactly.
	EXPECT_EQ(push_ints(queue, echo, 0), OK); // Starts the next page.
	EXPECT_EQ(queue.get_max_buffer_usage(), 2 * CallQueue::PAGE_SIZE_BYTES);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(queue.flush(), OK);
	ASSERT_EQ(target->received.size(), 2u);
	EXPECT_EQ(target->received[0].size(), size_t(PAGE_FILLING_ARGUMENTS));
	EXPECT_EQ(int64_t(target->received[0].back()), PAGE_FILLING_ARGUMENTS - 1);
	EXPECT_TRUE(target->received[1].empty());
	memdelete(target);
}

TEST(CallQueue, FullQueueRefusesAndKeepsWhatItHolds) {
	// The second argument limits the queue to one page, so a call that does not fit on it cannot
	// move to a new one.
	CallQueue queue(nullptr, 1, "Raise the limit.");
	Recorder *target = memnew(Recorder);
	const Callable echo(target, StringName("echo"));
	// 48 bytes are left on the only page: too few for a call with one argument, enough for
	// one without.
	EXPECT_EQ(push_ints(queue, echo, PAGE_FILLING_ARGUMENTS - 1), OK);
	EXPECT_EQ(push_ints(queue, echo, 1), ERR_OUT_OF_MEMORY);
	// A refused push leaves the queue usable: a smaller call still gets in after a larger one was
	// turned away.
	EXPECT_EQ(push_ints(queue, echo, 0), OK);
	EXPECT_EQ(push_ints(queue, echo, 0), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(queue.flush(), OK);
	ASSERT_EQ(target->received.size(), 2u);
	EXPECT_EQ(target->received[0].size(), size_t(PAGE_FILLING_ARGUMENTS - 1));
	EXPECT_TRUE(target->received[1].empty());
	// Room again after the flush.
	EXPECT_EQ(push_ints(queue, echo, 1), OK);
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(target->received.size(), 3u);
	memdelete(target);
}

TEST(CallQueue, CallsPushedWhileFlushingRunInTheSameFlush) {
	CallQueue queue;
	std::vector<std::string> order;
	// Starts as OK so that ERR_BUSY can only come from the flush attempted inside the callback.
	Error nested_flush = OK;
	const Callable second = function_callable([&](const Variant **, int) { order.push_back("second"); });
	const Callable pushed = function_callable([&](const Variant **, int) { order.push_back("pushed"); });
	const Callable first = function_callable([&](const Variant **, int) {
		order.push_back("first");
		// A flush from within a flush returns at once without running anything; otherwise "second"
		// would come before the rest of "first".
		nested_flush = queue.flush();
		// Goes behind "second", which is already waiting, and is still reached by the outer flush.
		queue.push_callablep(pushed, nullptr, 0);
	});
	queue.push_callablep(first, nullptr, 0);
	queue.push_callablep(second, nullptr, 0);
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(nested_flush, ERR_BUSY);
	EXPECT_EQ(order, (std::vector<std::string>{ "first", "second", "pushed" }));
	EXPECT_FALSE(queue.has_messages());
}

TEST(CallQueue, ACallThatRequeuesItselfStopsAtThePageLimit) {
	CallQueue queue(nullptr, 2, String());
	int runs = 0;
	Error last_push = OK;
	Callable again;
	again = function_callable([&](const Variant **, int) {
		runs++;
		last_push = push_ints(queue, again, 100); // Two such calls do not fit on one page.
	});
	// One call takes 24 + 100 * 24 = 2424 bytes, so two need 4848 and each gets its own page. The
	// first run pushes onto page two; the second run would need a third page and is refused,
	// because page one is not reused during the flush. That ends the chain after 2 runs.
	EXPECT_EQ(push_ints(queue, again, 100), OK);
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(last_push, ERR_OUT_OF_MEMORY);
	EXPECT_EQ(runs, 2);
	EXPECT_FALSE(queue.has_messages());
	again = Callable(); // The callable holds itself through its function.
}

TEST(CallQueue, FreedTargetsAreDroppedAndFailuresReportedOnRequest) {
	CallQueue queue;
	Recorder *target = memnew(Recorder);
	Recorder *freed = memnew(Recorder);
	const Callable add(target, StringName("add"));
	// `add` expects two arguments, so both calls to it fail, but only this one asked for a report.
	EXPECT_EQ(push_ints(queue, add, 1, true), OK);
	EXPECT_EQ(push_ints(queue, add, 1, false), OK);
	EXPECT_EQ(push_ints(queue, Callable(freed, StringName("echo")), 1, true), OK);
	// The queue does not keep targets alive. The call to the freed object is dropped without a
	// report, although it was pushed with show-error.
	memdelete(freed);

	ErrorCapture ec;
	EXPECT_EQ(queue.flush(), OK);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Error calling deferred method: 'Recorder::add': Method expected 2 argument(s), but called with 1.");
	// Both failing calls still reached the Recorder, so the missing report of the second does not
	// mean it was skipped.
	EXPECT_EQ(target->received.size(), 2u);
	memdelete(target);
}

TEST(CallQueue, ClearDropsWithoutRunning) {
	CallQueue queue;
	int runs = 0;
	const Callable count = function_callable([&](const Variant **, int) { runs++; });
	push_ints(queue, count, 2);
	push_ints(queue, count, 0);
	// Clearing has to destroy the queued callables and arguments, not just forget them, or the
	// reference count checked below would stay above 1.
	queue.clear();
	EXPECT_FALSE(queue.has_messages());
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(runs, 0);
	EXPECT_EQ(count.get_custom()->get_reference_count(), 1u); // The queued copies are gone.
}

TEST(MessageQueue, MainQueueLeavesWithItsDestruction) {
	{
		MessageQueue queue;
		// Construction alone makes the queue the main one; the enclosing block ends its life
		// before the next check.
		EXPECT_EQ(MessageQueue::main_singleton, &queue);
	}
	EXPECT_EQ(MessageQueue::main_singleton, nullptr);
	// With no queue at all, a deferred call is refused with a report.
	ErrorCapture ec;
	Callable().call_deferred();
	EXPECT_EQ(ec.count(), 1u);
}
