#include "core/object/message_queue.h"

#include "core/object/callable_method_pointer.h"
#include "core/object/object.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "tests/core/object/message_queue_doubles.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills the only page of a one-page queue exactly (the record and 169 Variants).
void fill_only_page(CallQueue &p_queue) {
	std::vector<Variant> values(169);
	std::vector<const Variant *> argptrs;
	for (Variant &value : values) {
		argptrs.push_back(&value);
	}
	const Callable nothing = callable_test::function_callable([](const Variant **, int) {});
	ASSERT_EQ(p_queue.push_callablep(nothing, argptrs.data(), int(argptrs.size())), OK);
}

int static_pointer_calls = 0;
void count_static_pointer_call(int64_t p_value) {
	static_pointer_calls += int(p_value);
}

std::string decimal_id(const Object *p_object) {
	return std::to_string(int64_t(p_object->get_instance_id()));
}

} // namespace

TEST(CallQueueKinds, CallsSetsAndNotificationsRunInPushOrder) {
	QueueTarget::register_for_tests();
	CallQueue queue;
	QueueTarget *target = memnew(QueueTarget);
	const Variant two = 2;
	const Variant *args[] = { &two };

	EXPECT_EQ(queue.push_set(target, "level", 5), OK);
	EXPECT_EQ(queue.push_notification(target, 100), OK);
	EXPECT_EQ(queue.push_callp(target, "mark", args, 1), OK);
	EXPECT_EQ(queue.push_notification(target->get_instance_id(), 32767), OK); // The largest number.
	EXPECT_EQ(queue.push_set(target->get_instance_id(), "level", 7), OK);
	EXPECT_EQ(queue.push_callp(target->get_instance_id(), "mark", args, 1), OK);
	EXPECT_TRUE(target->journal.empty());

	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(target->journal, (std::vector<std::string>{ "set 5", "notify 100", "mark 2", "notify 32767", "set 7", "mark 2" }));
	EXPECT_EQ(target->level, 7);
	EXPECT_FALSE(queue.has_messages());
	memdelete(target);
}

TEST(CallQueueKinds, NotificationNumbersOutsideSixteenBitsAreRefused) {
	CallQueue queue;
	QueueTarget *target = memnew(QueueTarget);
	const struct {
		int number;
		const char *condition;
	} cases[] = {
		{ -1, "Condition \"p_notification < 0\" is true. Returning: ERR_INVALID_PARAMETER" },
		{ 32768, "Condition \"p_notification > MAX_QUEUED_NOTIFICATION\" is true. Returning: ERR_INVALID_PARAMETER" },
	};
	for (const auto &c : cases) {
		ErrorCapture ec;
		EXPECT_EQ(queue.push_notification(target, c.number), ERR_INVALID_PARAMETER) << c.number;
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.condition);
	}
	EXPECT_FALSE(queue.has_messages());
	memdelete(target);
}

TEST(CallQueueKinds, AMessageThatFreesItsTargetDropsTheTargetsLaterMessages) {
	QueueTarget::register_for_tests();
	CallQueue queue;
	QueueTarget *doomed = memnew(QueueTarget);
	QueueTarget *survivor = memnew(QueueTarget);
	const Variant one = 1;
	const Variant *args[] = { &one };
	EXPECT_EQ(queue.push_callp(doomed, "free", nullptr, 0, true), OK);
	EXPECT_EQ(queue.push_set(doomed, "level", 3), OK);
	EXPECT_EQ(queue.push_notification(doomed, 100), OK);
	EXPECT_EQ(queue.push_callp(doomed, "mark", args, 1, true), OK);
	EXPECT_EQ(queue.push_callp(survivor, "mark", args, 1), OK);

	ErrorCapture ec;
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_TRUE(ec.empty()); // Dropped silently, even with show-error.
	EXPECT_EQ(survivor->journal, std::vector<std::string>{ "mark 1" });
	memdelete(survivor);
}

TEST(CallQueueKinds, PageLimitTextsAndTheReport) {
	QueueTarget::register_for_tests();
	CallQueue queue(nullptr, 1, "Raise the limit.");
	QueueTarget *target = memnew(QueueTarget);
	QueueTarget *gone = memnew(QueueTarget);
	const ObjectID gone_id = gone->get_instance_id();
	const std::string gone_text = decimal_id(gone);
	memdelete(gone);
	fill_only_page(queue);

	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	EXPECT_EQ(queue.push_set(target, "level", 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(queue.push_set(gone_id, "level", 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(queue.push_notification(target, 100), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(queue.push_callp(target, "mark", nullptr, 0), ERR_OUT_OF_MEMORY);
	const std::string report = testing::internal::GetCapturedStdout();
	const std::string lines = testing::internal::GetCapturedStderr();

	const std::string id = decimal_id(target);
	EXPECT_EQ(lines, "Failed set: QueueTarget: level target ID: " + id + ". Message queue out of memory. Raise the limit.\n"
					"Failed set: : level target ID: " + gone_text + ". Message queue out of memory. Raise the limit.\n"
					"Failed notification: 100 target ID: " + id + ". Message queue out of memory. Raise the limit.\n"
					"Failed method: QueueTarget::mark. Message queue out of memory. Raise the limit.\n");
	EXPECT_NE(report.find("TOTAL PAGES: 1 (4096 bytes).\nNULL count: 0.\nCALL "), std::string::npos) << report;
	EXPECT_EQ(queue.flush(), OK);

	// One of each kind, and two that lost their target, in the report's groups.
	QueueTarget *doomed = memnew(QueueTarget);
	queue.push_set(target, "level", 1);
	queue.push_set(target, "level", 2);
	queue.push_notification(target, 101);
	queue.push_callp(target, "mark", nullptr, 0);
	queue.push_notification(doomed, 100);
	queue.push_set(doomed, "level", 1);
	memdelete(doomed);
	testing::internal::CaptureStdout();
	queue.statistics();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
			"Object was deleted while awaiting a callback.\n"
			"Object was deleted while awaiting a callback.\n"
			"TOTAL PAGES: 1 (4096 bytes).\n"
			"NULL count: 2.\n"
			"SET level: 2.\n"
			"CALL QueueTarget::mark: 1.\n"
			"NOTIFY 101: 1.\n");
	queue.clear();
	memdelete(target);
}

TEST(CallQueueKinds, AReportDuringAFlushListsWhatIsStillQueued) {
	// A call run by a flush overflows the queue: the report lists that call and what waits
	// behind it, never the messages the flush has already run and destroyed (the first one
	// held the only share of its callable).
	QueueTarget::register_for_tests();
	CallQueue queue(nullptr, 1, String());
	QueueTarget *target = memnew(QueueTarget);
	std::string report;
	Error overflow = OK;
	const Callable overflowing = callable_test::function_callable([&](const Variant **, int) {
		std::vector<Variant> values(169);
		std::vector<const Variant *> argptrs;
		for (Variant &value : values) {
			argptrs.push_back(&value);
		}
		testing::internal::CaptureStderr();
		testing::internal::CaptureStdout();
		overflow = queue.push_callablep(overflowing, argptrs.data(), int(argptrs.size()));
		report = testing::internal::GetCapturedStdout();
		testing::internal::GetCapturedStderr();
	});
	const Variant one = 1;
	const Variant *args[] = { &one };
	ASSERT_EQ(queue.push_callablep(callable_mp(target, &QueueTarget::mark), args, 1), OK);
	ASSERT_EQ(queue.push_callablep(overflowing, nullptr, 0), OK);
	ASSERT_EQ(queue.push_set(target, "level", 7), OK);
	ASSERT_EQ(queue.push_notification(target, 100), OK);

	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(overflow, ERR_OUT_OF_MEMORY);
	EXPECT_EQ(report,
			"TOTAL PAGES: 1 (4096 bytes).\n"
			"NULL count: 0.\n"
			"SET level: 1.\n"
			"CALL function: 1.\n"
			"NOTIFY 100: 1.\n");
	EXPECT_EQ(target->journal, (std::vector<std::string>{ "mark 1", "set 7", "notify 100" }));
	memdelete(target);
}

TEST(CallQueueKinds, MethodPointerCallsRunOnlyWhileTheirObjectLives) {
	// Method pointers are queued like any callable: a member one runs while its object lives
	// and is dropped silently once it is gone, a static one always runs, and a failed call is
	// reported only when pushed with show-error.
	QueueTarget::register_for_tests();
	CallQueue queue;
	QueueTarget *target = memnew(QueueTarget);
	QueueTarget *gone = memnew(QueueTarget);
	static_pointer_calls = 0;
	const Variant five = 5, six = 6;
	const Variant *one_argument[] = { &five };
	const Variant *two_arguments[] = { &five, &six };

	ASSERT_EQ(queue.push_callablep(callable_mp(target, &QueueTarget::mark), one_argument, 1, true), OK);
	ASSERT_EQ(queue.push_callablep(callable_mp(gone, &QueueTarget::mark), one_argument, 1, true), OK);
	ASSERT_EQ(queue.push_callablep(callable_mp_static(&count_static_pointer_call), one_argument, 1, true), OK);
	ASSERT_EQ(queue.push_callablep(callable_mp(target, &QueueTarget::mark), two_arguments, 2, false), OK);
	ASSERT_EQ(queue.push_callablep(callable_mp(target, &QueueTarget::mark), two_arguments, 2, true), OK);
	memdelete(gone);

	ErrorCapture ec;
	EXPECT_EQ(queue.flush(), OK);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Error calling deferred method: 'QueueTarget::': Method expected 1 argument(s), but called with 2.");
	EXPECT_EQ(target->journal, std::vector<std::string>{ "mark 5" });
	EXPECT_EQ(static_pointer_calls, 5);
	memdelete(target);
}

TEST(CallQueueKinds, MethodPointerCallsToOneObjectAfterAnEarlierCallFreedAnObject) {
	// A flush looks a method pointer's object up once for a run of calls to it and trusts it
	// while no object has left the object table: a call in between that frees another object
	// makes the next call look it up again (and run), one that frees the target itself drops
	// its later calls, also when a new object has taken the freed one's place in the table.
	QueueTarget::register_for_tests();
	for (const bool frees_target : { false, true }) {
		SCOPED_TRACE(frees_target ? "the target is freed" : "another object is freed");
		CallQueue queue;
		QueueTarget *target = memnew(QueueTarget);
		QueueTarget *other = memnew(QueueTarget);
		QueueTarget *newcomer = nullptr;
		std::vector<std::string> before_free;
		const Variant one = 1, two = 2, three = 3, four = 4;
		const Variant *args[][1] = { { &one }, { &two }, { &three }, { &four } };
		const Callable mark = callable_mp(target, &QueueTarget::mark);
		ASSERT_EQ(queue.push_callablep(mark, args[0], 1), OK);
		ASSERT_EQ(queue.push_callablep(mark, args[1], 1), OK);
		const Callable free_one = callable_test::function_callable([&](const Variant **, int) {
			if (frees_target) {
				before_free = target->journal;
				memdelete(target);
				target = nullptr;
				newcomer = memnew(QueueTarget); // Likely to take the slot just given back.
			} else {
				memdelete(other);
				other = nullptr;
			}
		});
		ASSERT_EQ(queue.push_callablep(free_one, nullptr, 0), OK);
		ASSERT_EQ(queue.push_callablep(mark, args[2], 1), OK);
		ASSERT_EQ(queue.push_callablep(mark, args[3], 1), OK);

		ErrorCapture ec;
		EXPECT_EQ(queue.flush(), OK);
		EXPECT_TRUE(ec.empty());
		if (frees_target) {
			EXPECT_EQ(before_free, (std::vector<std::string>{ "mark 1", "mark 2" }));
			ASSERT_NE(newcomer, nullptr);
			EXPECT_TRUE(newcomer->journal.empty());
			memdelete(newcomer);
			memdelete(other);
		} else {
			EXPECT_EQ(target->journal, (std::vector<std::string>{ "mark 1", "mark 2", "mark 3", "mark 4" }));
			memdelete(target);
		}
	}
}
