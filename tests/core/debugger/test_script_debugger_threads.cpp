// The stepping counters belong to the thread that sets them.

#include "core/debugger/script_debugger.h"

#include "tests/test_watchdog.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ScriptDebuggerThreads, SteppingCountersArePerThread) {
	Watchdog watchdog(60);
	ScriptDebugger debugger;
	debugger.set_depth(-1);
	debugger.set_lines_left(1);
	int seen_depth = 0;
	int seen_lines_left = 0;
	std::thread([&] {
		// A new thread starts without stepping, whatever other threads set.
		seen_depth = debugger.get_depth();
		seen_lines_left = debugger.get_lines_left();
		debugger.set_lines_left(9);
	}).join();
	EXPECT_EQ(seen_depth, -1);
	EXPECT_EQ(seen_lines_left, -1);
	EXPECT_EQ(debugger.get_lines_left(), 1);
	debugger.set_lines_left(-1);
}
