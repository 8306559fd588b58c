/*
 * Checks that an OS object is the singleton for exactly as long as it lives, and that its output
 * switches silence printing but not error handlers.
 */
#include "core/os/os.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(OS, SingletonLivesWithTheObject) {
	// Fails if an earlier test left an OS object alive.
	EXPECT_EQ(OS::get_singleton(), nullptr);
	{
		OS os;
		EXPECT_EQ(OS::get_singleton(), &os);
		EXPECT_FALSE(os.is_stdout_verbose());
		os.set_verbose_stdout(true);
		EXPECT_TRUE(os.is_stdout_verbose());
	}
	EXPECT_EQ(OS::get_singleton(), nullptr);
}

TEST(OS, ReportsGoThroughOsAndStillReachHandlers) {
	OS os;
	os.set_stderr_enabled(false);
	ErrorCapture ec;
	testing::internal::CaptureStderr();
	_err_print_error("func", "file.cpp", 3, "the error", "the message");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // Error output is switched off.
	// Stops here when nothing was captured, before last() is read.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "the message");
}

TEST(OS, PrintsAreGatedBySwitches) {
	OS os;
	os.set_stdout_enabled(false);
	os.set_stderr_enabled(false);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	os.print("%s %d\n", "hidden", 1);
	os.print_rich("hidden\n");
	os.printerr("hidden %d\n", 2);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
