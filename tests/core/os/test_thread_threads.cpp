/*
 * Runs real threads to check IDs, joins, priorities, names and the nesting global lock. A test
 * typically hands a probe struct to a thread body through a void pointer; the body records what it
 * sees, and the creator reads the plain fields only after wait_to_finish() has joined the thread.
 * Where order matters, a semaphore holds the thread at a known point until the creator posts it.
 */
#include "core/core_globals.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/string/ustring.h"

#include "tests/test_utils.h"
#include "tests/test_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The defaults are the opposite of what a started thread should see, so a body that never ran
// fails the checks. The struct must outlive the thread that writes to it.
struct ThreadProbe {
	Thread::ID seen_id = Thread::UNASSIGNED_ID;
	bool seen_main = true;
	bool seen_safe = true;
	Semaphore release; // The thread waits on it before it ends, when `hold` is set.
	bool hold = false;
};

void thread_probe_body(void *p_data) {
	ThreadProbe *probe = static_cast<ThreadProbe *>(p_data);
	probe->seen_id = Thread::get_caller_id();
	probe->seen_main = Thread::is_main_thread();
	probe->seen_safe = is_current_thread_safe_for_nodes();
	if (probe->hold) {
		probe->release.wait();
	}
}

} // namespace

TEST(Thread, StartedThreadSeesTheIdItsCreatorGot) {
	Watchdog watchdog(60);
	set_current_thread_safe_for_nodes(true); // The creator's flag is not inherited.
	ThreadProbe probe;
	Thread thread;
	const Thread::ID id = thread.start(&thread_probe_body, &probe);
	ASSERT_NE(id, Thread::UNASSIGNED_ID);
	EXPECT_GT(id, Thread::MAIN_ID);
	EXPECT_EQ(thread.get_id(), id);
	thread.wait_to_finish();
	// The flag belongs to the calling thread and would otherwise stay set for later tests.
	set_current_thread_safe_for_nodes(false);
	EXPECT_EQ(probe.seen_id, id);
	EXPECT_FALSE(probe.seen_main);
	EXPECT_FALSE(probe.seen_safe);
	// The join clears the object's ID, which is what allows the second start below.
	EXPECT_EQ(thread.get_id(), Thread::UNASSIGNED_ID);

	// Started again after the join: a new, larger ID.
	ThreadProbe second;
	const Thread::ID again = thread.start(&thread_probe_body, &second);
	EXPECT_GT(again, id);
	thread.wait_to_finish();
	EXPECT_EQ(second.seen_id, again);
}

// A std::thread was not started through Thread, so it has no ID until it asks for one.
TEST(Thread, ForeignThreadGetsAnIdOnFirstReadAndKeepsIt) {
	Watchdog watchdog(60);
	Thread::ID first = 0, second = 0;
	std::thread([&] {
		first = Thread::get_caller_id();
		second = Thread::get_caller_id();
	}).join();
	EXPECT_GT(first, Thread::MAIN_ID);
	EXPECT_EQ(first, second);
	EXPECT_NE(first, Thread::get_caller_id());
}

// Runs on a thread of its own so that claiming and releasing the main ID leaves the test runner's
// identity alone.
TEST(Thread, MainIdIsClaimedAndReleased) {
	Watchdog watchdog(60);
	std::thread([] {
		EXPECT_FALSE(Thread::is_main_thread());
		Thread::claim_main_id();
		EXPECT_TRUE(Thread::is_main_thread());
		EXPECT_EQ(Thread::get_caller_id(), Thread::MAIN_ID);
		Thread::release_main_id();
		EXPECT_FALSE(Thread::is_main_thread());
		EXPECT_GT(Thread::get_caller_id(), Thread::MAIN_ID);
	}).join();
}

TEST(Thread, RestartWithoutJoinIsRefusedAndTheFirstThreadStaysOwned) {
	Watchdog watchdog(60);
	ThreadProbe probe;
	// Keeps the first thread running, and so the object's ID set, while the second start is tried.
	probe.hold = true;
	Thread thread;
	const Thread::ID id = thread.start(&thread_probe_body, &probe);
	ASSERT_NE(id, Thread::UNASSIGNED_ID);
	{
		ErrorCapture ec;
		// The refused start runs no body, so `other` may end with this block.
		ThreadProbe other;
		EXPECT_EQ(thread.start(&thread_probe_body, &other), Thread::UNASSIGNED_ID);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"id != UNASSIGNED_ID\" is true. Returning: UNASSIGNED_ID");
		EXPECT_EQ(ec.last().message, "A Thread object has been re-started without wait_to_finish() having been called on it.");
	}
	EXPECT_EQ(thread.get_id(), id);
	// Must come before the join: the body is blocked on this semaphore, and the join would never
	// return.
	probe.release.post();
	thread.wait_to_finish();
	EXPECT_EQ(probe.seen_id, id);
}

namespace {
// Carries the report out as copied strings, because the ErrorCapture in the body ends with the
// thread.
struct SelfJoin {
	Thread *thread = nullptr;
	Semaphore started;
	std::string error;
	std::string message;
};

void thread_self_join_body(void *p_data) {
	SelfJoin *self = static_cast<SelfJoin *>(p_data);
	self->started.wait(); // The creator has stored the object's ID by now.
	ErrorCapture ec;
	self->thread->wait_to_finish(); // Must return, not deadlock.
	// With no report, or more than one, the strings stay empty and the creator's comparisons fail.
	if (ec.count() == 1) {
		self->error = ec.last().error;
		self->message = ec.last().message;
	}
}
} // namespace

TEST(Thread, WaitingOnNeverStartedOrOnOneselfIsReportedWithoutBlocking) {
	Watchdog watchdog(60);
	{
		ErrorCapture ec;
		Thread idle;
		idle.wait_to_finish();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"id == UNASSIGNED_ID\" is true.");
		EXPECT_EQ(ec.last().message, "Attempt of waiting to finish on a thread that was never started.");
	}
	SelfJoin self;
	Thread thread;
	self.thread = &thread;
	thread.start(&thread_self_join_body, &self);
	self.started.post();
	// The refused self-join must leave the object's ID in place, or this real join would be
	// refused too.
	thread.wait_to_finish();
	EXPECT_EQ(self.error, "Condition \"id == get_caller_id()\" is true.");
	EXPECT_EQ(self.message, "Threads can't wait to finish on themselves, another thread must wait.");
}

TEST(Thread, PrioritiesAndStackSizes) {
	Watchdog watchdog(60);
	EXPECT_EQ(Thread::qos_class_of(Thread::PRIORITY_LOW), 0x11);
	EXPECT_EQ(Thread::qos_class_of(Thread::PRIORITY_NORMAL), 0x19);
	EXPECT_EQ(Thread::qos_class_of(Thread::PRIORITY_HIGH), 0x21);
	EXPECT_EQ(Thread::qos_class_of(3), -1);
	EXPECT_EQ(Thread::qos_class_of(-1), -1);

	struct Case {
		int32_t priority;
		uint64_t stack_size;
	};
	// 3 and 7 are no named priority, yet the thread must still start and run.
	const Case cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 << 20 }, { 3, 0 }, { 7, 256 * 1024 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.priority);
		ThreadProbe probe;
		Thread::Settings settings;
		settings.priority = static_cast<Thread::Priority>(c.priority);
		settings.stack_size = c.stack_size;
		Thread thread;
		const Thread::ID id = thread.start(&thread_probe_body, &probe, settings);
		ASSERT_NE(id, Thread::UNASSIGNED_ID);
		thread.wait_to_finish();
		EXPECT_EQ(probe.seen_id, id);
	}
}

#if defined(__linux__)
namespace {

// 1000 lies outside the nice range of -20 to 19, so it cannot pass for a real reading.
struct ThreadNiceProbe {
	int nice = 1000;
	bool ran = false;
};

void thread_nice_probe_body(void *p_data) {
	ThreadNiceProbe *probe = static_cast<ThreadNiceProbe *>(p_data);
	// On Linux a nice value belongs to a thread, so passing the thread ID reads this thread's own.
	probe->nice = getpriority(PRIO_PROCESS, id_t(gettid()));
	probe->ran = true;
}

// Joins before returning, since the thread writes to the local `probe`. If the start fails, `ran`
// stays false.
ThreadNiceProbe thread_nice_started_with(int32_t p_priority) {
	ThreadNiceProbe probe;
	Thread::Settings settings;
	settings.priority = static_cast<Thread::Priority>(p_priority);
	Thread thread;
	if (thread.start(&thread_nice_probe_body, &probe, settings) != Thread::UNASSIGNED_ID) {
		thread.wait_to_finish();
	}
	return probe;
}

// Takes the right to lower nice values from the calling thread only (capabilities are per
// thread here). False when it could not be dropped, as when the process never had it.
bool thread_drop_nice_right() {
	// Version 3 of the interface uses two 32-bit blocks per set, hence the array of two; pid 0
	// means the calling thread.
	__user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
	__user_cap_data_struct data[2] = {};
	if (syscall(SYS_capget, &header, data) != 0) {
		return false;
	}
	data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
	return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

TEST(Thread, PrioritiesAreNiceValuesRelativeToTheProcess) {
	Watchdog watchdog(60);
	struct Case {
		int32_t priority;
		int process_nice;
		int expected;
	};
	// Low adds 10 and high subtracts 5, then the result is clamped: 15 + 10 = 25 becomes 19, and
	// -18 - 5 = -23 becomes -20.
	const Case cases[] = {
		{ Thread::PRIORITY_LOW, 0, 10 },
		{ Thread::PRIORITY_NORMAL, 0, 0 },
		{ Thread::PRIORITY_HIGH, 0, -5 },
		{ Thread::PRIORITY_LOW, 15, 19 }, // Within the system's range.
		{ Thread::PRIORITY_HIGH, -18, -20 },
		{ 3, 4, 4 }, // Not a priority: the value stays.
		{ -1, 4, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.priority << " at " << c.process_nice);
		EXPECT_EQ(Thread::nice_value_of(c.priority, c.process_nice), c.expected);
	}

	// A low priority takes effect on the new thread.
	const int process_nice = getpriority(PRIO_PROCESS, id_t(getpid()));
	const ThreadNiceProbe low = thread_nice_started_with(Thread::PRIORITY_LOW);
	ASSERT_TRUE(low.ran);
	EXPECT_EQ(low.nice, Thread::nice_value_of(Thread::PRIORITY_LOW, process_nice));

	// Without the right to raise it, a high priority fails quietly: the thread runs at the
	// value it inherited.
	bool checked = false;
	// A separate thread gives up the right, so the runner keeps its own. The thread started from
	// here inherits both the reduced rights and the nice value.
	std::thread([&] {
		thread_drop_nice_right();
		const int mine = getpriority(PRIO_PROCESS, id_t(gettid()));
		// One step up is the smallest raise; if even that is refused, the larger one for high
		// priority is too.
		if (setpriority(PRIO_PROCESS, id_t(gettid()), mine - 1) == 0) {
			// The resource limit still allows raising it: nothing to check here.
			setpriority(PRIO_PROCESS, id_t(gettid()), mine);
			return;
		}
		ErrorCapture ec;
		const ThreadNiceProbe high = thread_nice_started_with(Thread::PRIORITY_HIGH);
		EXPECT_TRUE(high.ran);
		EXPECT_EQ(high.nice, mine);
		EXPECT_TRUE(ec.empty());
		checked = true;
	}).join();
	if (!checked) {
		GTEST_LOG_(INFO) << "the nice limit lets every thread raise its priority; refusal not checked";
	}
}
#endif

TEST(Thread, NamesTheCallingThread) {
	Watchdog watchdog(60);
	std::thread([] {
		EXPECT_EQ(Thread::set_name("worker"), OK);
		// Linux limits names to 15 bytes; the engine passes the name through unchanged.
		EXPECT_EQ(Thread::set_name(String("a name much longer than the platform allows")), ERR_INVALID_PARAMETER);
	}).join();
}

// The held thread is still waiting when its Thread object is destroyed. The probe is declared
// outside the block because the thread goes on using it.
TEST(Thread, DestroyingAStartedObjectDetachesTheThread) {
	Watchdog watchdog(60);
	ThreadProbe probe;
	probe.hold = true;
	{
		Thread thread;
		ASSERT_NE(thread.start(&thread_probe_body, &probe), Thread::UNASSIGNED_ID);
	}
	probe.release.post();
	// The detached thread ends on its own; give it a moment so the probe outlives it.
	while (probe.release.get() != 0) {
		std::this_thread::yield();
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(GlobalLock, NestsOnOneThreadAndExcludesOthers) {
	Watchdog watchdog(60);
	_global_lock();
	_global_lock(); // Nested: no deadlock.
	std::atomic<bool> other_in{ false };
	std::thread other([&] {
		_global_lock();
		other_in = true;
		_global_unlock();
	});
	_global_unlock();
	// Gives the other thread time to reach the lock. If it is slow the check still passes, so this
	// cannot fail by timing alone.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(other_in.load()); // Still held once.
	_global_unlock();
	// The unlock only lets the other thread in; the join is what ensures it has set the flag.
	other.join();
	EXPECT_TRUE(other_in.load());
}
