/*
 * Pins Vector3i: wrapping 32-bit arithmetic, truncating division, axis selection and snapping. Its
 * distances differ from those of Vector2i, because the component differences are formed in 64 bits
 * and do not wrap. The cases are independent and compare exactly.
 */
#include "core/math/vector3i.h"

#include "core/math/vector3.h"
#include "core/string/ustring.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <string>

TEST(Vector3i, TextForm) {
	EXPECT_EQ(std::string(String(Vector3i(1, -2, 3)).utf8().get_data()), "(1, -2, 3)");
}

TEST(Vector3i, ArithmeticWrapsAt32Bits) {
	EXPECT_EQ(Vector3i(1, 2, 3) + Vector3i(3, -4, 5), Vector3i(4, -2, 8));
	EXPECT_EQ(Vector3i(INT32_MAX, 0, 0) + Vector3i(1, 0, 0), Vector3i(INT32_MIN, 0, 0));
	EXPECT_EQ(Vector3i(7, -7, 1) % 2, Vector3i(1, -1, 1));
	// The zero divisor gives 0 for z alone; x and y are still divided, and truncate toward zero.
	EXPECT_EQ(Vector3i(7, -7, 1) / Vector3i(2, 2, 0), Vector3i(3, -3, 0));
	EXPECT_EQ(Vector3i(INT32_MIN, 1, 1) * -1, Vector3i(INT32_MIN, -1, -1));
	EXPECT_EQ(3 * Vector3i(1, 2, 3), Vector3i(3, 6, 9));
	EXPECT_TRUE(Vector3i(0, 0, -1) < Vector3i(0, 0, 0));
	// x ties, so y decides and the smaller z on the left no longer counts.
	EXPECT_TRUE(Vector3i(0, 1, -5) > Vector3i(0, 0, 5));
}

TEST(Vector3i, DistancesFormDifferencesIn64Bits) {
	EXPECT_EQ(Vector3i(1, 2, 2).length_squared(), 9);
	EXPECT_EQ(Vector3i(1, 2, 2).length(), 3.0);
	// The x difference, 3e9, does not fit 32 bits and is not wrapped.
	const Vector3i low(-1500000000, 0, 0);
	const Vector3i high(1500000000, 0, 0);
	// 3e9 squared is 9e18, which still fits below the signed 64-bit limit of about 9.22e18.
	EXPECT_EQ(low.distance_squared_to(high), int64_t(9000000000000000000));
	EXPECT_EQ(low.distance_to(high), 3e9);
	EXPECT_EQ(Vector3i(1, 1, 1).distance_to(Vector3i(1, 4, 5)), 5.0);
}

TEST(Vector3i, AxesMinMaxAndSnapping) {
	EXPECT_EQ(Vector3i(2, 2, 2).min_axis_index(), Vector3i::AXIS_Z);
	EXPECT_EQ(Vector3i(2, 2, 2).max_axis_index(), Vector3i::AXIS_X);
	// x and y tie for the minimum and the later axis, y, is reported; for the maximum in the next
	// line the earlier one, x, wins.
	EXPECT_EQ(Vector3i(1, 1, 2).min_axis_index(), Vector3i::AXIS_Y);
	EXPECT_EQ(Vector3i(3, 1, 3).max_axis_index(), Vector3i::AXIS_X);
	EXPECT_EQ(Vector3i(1, 5, -1).min(Vector3i(3, 2, -2)), Vector3i(1, 2, -2));
	EXPECT_EQ(Vector3i(1, 5, -1).max(Vector3i(3, 2, -2)), Vector3i(3, 5, -1));
	EXPECT_EQ(Vector3i(1, 5, -1).mini(0), Vector3i(0, 0, -1));
	EXPECT_EQ(Vector3i(1, 5, -1).maxi(0), Vector3i(1, 5, 0));
	EXPECT_EQ(Vector3i(-5, 5, 0).clampi(-1, 1), Vector3i(-1, 1, 0));
	EXPECT_EQ(Vector3i(-5, 5, 0).clamp(Vector3i(0, 0, 0), Vector3i(1, 2, 3)), Vector3i(0, 2, 0));
	EXPECT_EQ(Vector3i(7, -7, 3).snappedi(5), Vector3i(5, -5, 5));
	// -7 / 2 is -3.5 and the half goes up, toward positive infinity, giving -3 and thus -6. A step
	// of 0 leaves x as it is.
	EXPECT_EQ(Vector3i(7, -7, 3).snapped(Vector3i(0, 2, 4)), Vector3i(7, -6, 4));
	EXPECT_EQ(Vector3i(-3, 0, 3).abs(), Vector3i(3, 0, 3));
	EXPECT_EQ(Vector3i(-3, 0, 3).sign(), Vector3i(-1, 0, 1));
	// Conversion drops the fraction, so -2.7 gives -2 where floor would give -3.
	EXPECT_EQ(Vector3i(Vector3(2.7f, -2.7f, 0.5f)), Vector3i(2, -2, 0));
}
