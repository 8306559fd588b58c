/*
 * Pins Vector4i: 32-bit wrapping, division that tolerates zero divisors, lengths, axis ties and
 * per-component limits and snapping. The cases are independent and compare exactly, since the
 * chosen lengths have whole-number roots.
 */
#include "core/math/vector4i.h"

#include "core/math/vector4.h"
#include "core/string/ustring.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <string>

TEST(Vector4i, TextForm) {
	EXPECT_EQ(std::string(String(Vector4i(1, -2, 0, INT32_MIN)).utf8().get_data()), "(1, -2, 0, -2147483648)");
}

TEST(Vector4i, ArithmeticWrapsAt32Bits) {
	// INT32_MAX + 1 wraps to INT32_MIN, and the remaining 3 of the 4 are added on top.
	EXPECT_EQ(Vector4i(1, 2, 3, 4) + Vector4i(1, 1, 1, INT32_MAX), Vector4i(2, 3, 4, INT32_MIN + 3));
	EXPECT_EQ(Vector4i(1, 2, 3, 4) - Vector4i(2, 2, 2, 2), Vector4i(-1, 0, 1, 2));
	EXPECT_EQ(Vector4i(65536, 2, 3, 4) * Vector4i(65536, 2, 2, 2), Vector4i(0, 4, 6, 8));
	EXPECT_EQ(Vector4i(7, -7, 8, 9) / 2, Vector4i(3, -3, 4, 4));
	EXPECT_EQ(Vector4i(7, -7, 8, 9) % 2, Vector4i(1, -1, 0, 1));
	// Dividing 8 by 0 gives 0 instead of trapping, and the other components are unaffected.
	EXPECT_EQ(Vector4i(7, -7, 8, 9) / Vector4i(1, 1, 0, -1), Vector4i(7, -7, 0, -9));
	EXPECT_EQ(-Vector4i(INT32_MIN, 1, 0, -1), Vector4i(INT32_MIN, -1, 0, 1));
	EXPECT_EQ(2 * Vector4i(1, 2, 3, 4), Vector4i(2, 4, 6, 8));
	EXPECT_TRUE(Vector4i(0, 0, 0, -1) < Vector4i(0, 0, 0, 0));
	EXPECT_TRUE(Vector4i(0, 0, 1, -1) > Vector4i(0, 0, 0, 5));
}

TEST(Vector4i, LengthsAndAxes) {
	EXPECT_EQ(Vector4i(1, 1, 1, 1).length_squared(), 4);
	EXPECT_EQ(Vector4i(1, 1, 1, 1).length(), 2.0);
	// The squares 1 + 4 + 4 + 16 sum to 25, so the distance below is exactly 5.
	EXPECT_EQ(Vector4i(0, 0, 0, 0).distance_squared_to(Vector4i(1, 2, 2, 4)), 25);
	EXPECT_EQ(Vector4i(0, 0, 0, 0).distance_to(Vector4i(1, 2, 2, 4)), 5.0);
	EXPECT_EQ(Vector4i(2, 2, 2, 2).min_axis_index(), Vector4i::AXIS_W);
	EXPECT_EQ(Vector4i(2, 2, 2, 2).max_axis_index(), Vector4i::AXIS_X);
	// y and z tie at -4 and the later one is reported; the tie at 9 below reports the earlier one.
	EXPECT_EQ(Vector4i(1, -4, -4, 0).min_axis_index(), Vector4i::AXIS_Z);
	EXPECT_EQ(Vector4i(1, 9, 9, 0).max_axis_index(), Vector4i::AXIS_Y);
}

TEST(Vector4i, PerComponentOperations) {
	EXPECT_EQ(Vector4i(-1, 2, -3, 0).abs(), Vector4i(1, 2, 3, 0));
	EXPECT_EQ(Vector4i(-1, 2, -3, 0).sign(), Vector4i(-1, 1, -1, 0));
	EXPECT_EQ(Vector4i(-5, 5, 0, 2).clampi(-1, 1), Vector4i(-1, 1, 0, 1));
	// The bounds apply per component: z is raised from 0 to its lower bound 1, while w is cut from
	// 2 to 1.
	EXPECT_EQ(Vector4i(-5, 5, 0, 2).clamp(Vector4i(0, 0, 1, 0), Vector4i(1, 2, 3, 1)), Vector4i(0, 2, 1, 1));
	EXPECT_EQ(Vector4i(1, 5, -1, 0).min(Vector4i(3, 2, -2, 0)), Vector4i(1, 2, -2, 0));
	EXPECT_EQ(Vector4i(1, 5, -1, 0).max(Vector4i(3, 2, -2, 0)), Vector4i(3, 5, -1, 0));
	EXPECT_EQ(Vector4i(1, 5, -1, 0).mini(1), Vector4i(1, 1, -1, 0));
	EXPECT_EQ(Vector4i(1, 5, -1, 0).maxi(1), Vector4i(1, 5, 1, 1));
	EXPECT_EQ(Vector4i(7, -7, 12, 13).snappedi(5), Vector4i(5, -5, 10, 15));
	// 12 is 1.5 steps of 8 and 13 is 6.5 steps of 2; both halves go up, to 16 and 14. A step of 0
	// leaves x unchanged.
	EXPECT_EQ(Vector4i(7, -7, 12, 13).snapped(Vector4i(0, 1, 8, 2)), Vector4i(7, -7, 16, 14));
}
