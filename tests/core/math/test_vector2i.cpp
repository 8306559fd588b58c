/*
 * Pins the integer arithmetic of Vector2i, above all at the edges of the 32-bit range. Overflowing
 * sums, products and negations are expected to wrap, division by zero to give 0, and squared
 * lengths to come back in 64 bits. The cases are independent and compare exactly, apart from one
 * length checked to within a few units of double precision.
 */
#include "core/math/vector2i.h"

#include "core/math/vector2.h"
#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

} // namespace

TEST(Vector2i, TextForm) {
	EXPECT_EQ(utf8_of(String(Vector2i(-3, 0))), "(-3, 0)");
	EXPECT_EQ(utf8_of(String(Vector2i(INT32_MIN, INT32_MAX))), "(-2147483648, 2147483647)");
}

TEST(Vector2i, ArithmeticWrapsAt32Bits) {
	EXPECT_EQ(Vector2i(1, 2) + Vector2i(3, -4), Vector2i(4, -2));
	EXPECT_EQ(Vector2i(INT32_MAX, INT32_MIN) + Vector2i(1, -1), Vector2i(INT32_MIN, INT32_MAX));
	EXPECT_EQ(Vector2i(INT32_MIN, 0) - Vector2i(1, INT32_MIN), Vector2i(INT32_MAX, INT32_MIN));
	// 65536 * 65536 is 2^32, whose low 32 bits are 0.
	EXPECT_EQ(Vector2i(65536, 1) * Vector2i(65536, 1), Vector2i(0, 1));
	EXPECT_EQ(Vector2i(1, 1) * 3, Vector2i(3, 3));
	EXPECT_EQ(-2 * Vector2i(1, -1), Vector2i(-2, 2));
	// INT32_MIN has no positive counterpart in 32 bits, so negation returns it unchanged; abs()
	// below does the same.
	EXPECT_EQ(-Vector2i(INT32_MIN, 5), Vector2i(INT32_MIN, -5));
	Vector2i v(10, -10);
	v += Vector2i(1, 1);
	v *= 2;
	v -= Vector2i(2, 2);
	EXPECT_EQ(v, Vector2i(20, -20));
}

TEST(Vector2i, DivisionTruncatesAndNeverTraps) {
	EXPECT_EQ(Vector2i(4, 6) / Vector2i(2, 3), Vector2i(2, 2));
	EXPECT_EQ(Vector2i(-7, 7) / 2, Vector2i(-3, 3));
	EXPECT_EQ(Vector2i(-7, 7) % 2, Vector2i(-1, 1));
	// The remainder follows the sign of the dividend, unlike posmod on the float vectors: 7 % -2
	// is 1 and -7 % -2 is -1.
	EXPECT_EQ(Vector2i(7, -7) % Vector2i(-2, -2), Vector2i(1, -1));
	// Outside the callers' contract, but defined: no trap, no undefined behaviour.
	EXPECT_EQ(Vector2i(INT32_MIN, 4) / -1, Vector2i(INT32_MIN, -4));
	EXPECT_EQ(Vector2i(INT32_MIN, 4) % -1, Vector2i(0, 0));
	EXPECT_EQ(Vector2i(5, 5) / Vector2i(0, 5), Vector2i(0, 1));
	EXPECT_EQ(Vector2i(5, 5) % 0, Vector2i(0, 0));
}

TEST(Vector2i, LengthsUse64BitIntegers) {
	EXPECT_EQ(Vector2i(3, 4).length_squared(), 25);
	EXPECT_EQ(Vector2i(3, 4).length(), 5.0);
	EXPECT_EQ(Vector2i(INT32_MAX, 0).length_squared(), int64_t(INT32_MAX) * INT32_MAX);
	EXPECT_EQ(Vector2i(1, 1).distance_squared_to(Vector2i(4, 5)), 25);
	EXPECT_EQ(Vector2i(1, 1).distance_to(Vector2i(4, 5)), 5.0);
	// 46341 squared is 2147488281, just above INT32_MAX, so a 32-bit square would overflow before
	// the root is taken.
	EXPECT_DOUBLE_EQ(Vector2i(-46341, 0).length(), 46341.0);
	// The differences are formed in 32 bits: 3e9 wraps to 3e9 - 2^32.
	const int64_t wrapped = 3000000000LL - 4294967296LL;
	// The wrapped difference is -1294967296; it is squared in 64 bits, so callers get a wrong
	// distance once components lie further apart than 32 bits can express.
	EXPECT_EQ(Vector2i(-1500000000, 0).distance_squared_to(Vector2i(1500000000, 0)), wrapped * wrapped);
}

TEST(Vector2i, PerComponentOperations) {
	EXPECT_EQ(Vector2i(-3, 4).abs(), Vector2i(3, 4));
	EXPECT_EQ(Vector2i(INT32_MIN, 0).abs(), Vector2i(INT32_MIN, 0));
	EXPECT_EQ(Vector2i(-3, 0).sign(), Vector2i(-1, 0));
	EXPECT_EQ(Vector2i(1, 5).min(Vector2i(3, 2)), Vector2i(1, 2));
	EXPECT_EQ(Vector2i(1, 5).max(Vector2i(3, 2)), Vector2i(3, 5));
	EXPECT_EQ(Vector2i(1, 5).mini(2), Vector2i(1, 2));
	EXPECT_EQ(Vector2i(1, 5).maxi(2), Vector2i(2, 5));
	EXPECT_EQ(Vector2i(-5, 5).clamp(Vector2i(-1, -1), Vector2i(1, 2)), Vector2i(-1, 2));
	EXPECT_EQ(Vector2i(-5, 5).clampi(-1, 1), Vector2i(-1, 1));
	EXPECT_EQ(Vector2i(7, -7).snappedi(5), Vector2i(5, -5));
	EXPECT_EQ(Vector2i(8, -8).snappedi(5), Vector2i(10, -10));
	EXPECT_EQ(Vector2i(7, -7).snapped(Vector2i(0, 4)), Vector2i(7, -8));
	// The nearest multiples of 2 are 2147483646 and 2147483648. The expected value is neither: the
	// result saturates at INT32_MAX instead of wrapping to a negative number.
	EXPECT_EQ(Vector2i(INT32_MAX, 0).snappedi(2), Vector2i(INT32_MAX, 0));
	EXPECT_EQ(Vector2i(3, 2).aspect(), 1.5f);
}

TEST(Vector2i, ComparisonIsLexicographic) {
	EXPECT_TRUE(Vector2i(1, 2) < Vector2i(1, 3));
	EXPECT_TRUE(Vector2i(0, 9) < Vector2i(1, -9));
	EXPECT_TRUE(Vector2i(1, 2) <= Vector2i(1, 2));
	EXPECT_FALSE(Vector2i(1, 2) > Vector2i(1, 2));
	EXPECT_TRUE(Vector2i(1, -1) >= Vector2i(1, -2));
	EXPECT_EQ(Vector2i(2, 2).min_axis_index(), Vector2i::AXIS_Y);
	EXPECT_EQ(Vector2i(2, 2).max_axis_index(), Vector2i::AXIS_X);
}
