#include "core/errors/error_macros.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

int fail_if_v(bool p_cond) {
	FAIL_IF_V(p_cond, -1);
	return 1;
}

} // namespace

TEST(ErrorMacros, FailIfWithResultReportsConditionAndValue) {
	ErrorCapture ec;
	EXPECT_EQ(fail_if_v(false), 1);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(fail_if_v(true), -1);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_cond\" is true. Returning: -1");
	EXPECT_EQ(ec.last().function, "fail_if_v");
	EXPECT_EQ(ec.last().file, "./tests/core/errors/test_error_macros.cpp");
}
