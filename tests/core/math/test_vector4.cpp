/*
 * Pins Vector4 across printing, arithmetic, normalization, per-component functions, curves and
 * conversion to integers. Most inputs are chosen so that the expected floats can be compared
 * exactly; is_equal_approx takes over for curve weights. NaN components are checked one at a time
 * with std::isnan, because a whole-vector comparison containing NaN would fail. The cases share no
 * state.
 */
#include "core/math/vector4.h"

#include "core/math/vector4i.h"
#include "core/string/ustring.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {


} // namespace

TEST(Vector4, TextForm) {
	EXPECT_EQ(std::string(String(Vector4(0.1f, 0, 0, -3)).utf8().get_data()), "(0.1, 0.0, 0.0, -3.0)");
	EXPECT_EQ(std::string(String(Vector4(NANR, INFR, -INFR, 2.25f)).utf8().get_data()), "(nan, inf, -inf, 2.25)");
}

TEST(Vector4, ArithmeticAndComparison) {
	const Vector4 a(1, -2, 3, 4);
	EXPECT_EQ(a + Vector4(1, 1, 1, 1), Vector4(2, -1, 4, 5));
	EXPECT_EQ(a - Vector4(1, 1, 1, 1), Vector4(0, -3, 2, 3));
	EXPECT_EQ(a * Vector4(2, 2, 0, -1), Vector4(2, -4, 0, -4));
	EXPECT_EQ(a / Vector4(1, 2, 3, 4), Vector4(1, -1, 1, 1));
	EXPECT_EQ(2 * a, Vector4(2, -4, 6, 8));
	EXPECT_EQ(-a, Vector4(-1, 2, -3, -4));
	// Division by a scalar multiplies by its reciprocal.
	EXPECT_EQ(Vector4(3, 3, 3, 3) / 3, Vector4(3, 3, 3, 3) * (1.0f / 3.0f));
	EXPECT_EQ(Vector4(1, 1, 1, 1) / 10, Vector4(1, 1, 1, 1) * 0.1f);
	// The reciprocal of 0 is infinity, so 1 and -1 become signed infinities, while 0 times
	// infinity is NaN.
	const Vector4 by_zero = Vector4(0, 1, -1, 0) / 0.0f;
	EXPECT_TRUE(std::isnan(by_zero.x));
	EXPECT_EQ(by_zero.y, INFR);
	EXPECT_EQ(by_zero.z, -INFR);
	EXPECT_TRUE(Vector4(1, 2, 3, 4) < Vector4(1, 2, 3, 5));
	EXPECT_TRUE(Vector4(1, 2, 3, 9) < Vector4(1, 2, 4, 0));
	EXPECT_TRUE(Vector4(1, 2, 3, 4) <= Vector4(1, 2, 3, 4));
	EXPECT_FALSE(Vector4(1, 2, 3, 4) > Vector4(1, 2, 3, 4));
	EXPECT_TRUE(Vector4(1, 2, 3, 4) >= Vector4(1, 2, 3, 4));
}

TEST(Vector4, LengthAndNormalization) {
	EXPECT_EQ(Vector4(1, 1, 1, 1).length(), 2);
	EXPECT_EQ(Vector4(1, 2, 3, 4).length_squared(), 30);
	EXPECT_EQ(Vector4().normalized(), Vector4());
	// 1e-30 squared underflows to 0 in single precision, so the vector is treated as zero and
	// yields the zero vector instead of a division by zero.
	EXPECT_EQ(Vector4(1e-30f, 0, 0, 1e-30f).normalized(), Vector4());
	EXPECT_EQ(Vector4(0, 0, 3, 4).normalized(), Vector4(0, 0, 0.6f, 0.8f));
	EXPECT_TRUE(Vector4(0.5f, 0.5f, 0.5f, 0.5f).is_normalized());
	EXPECT_FALSE(Vector4(1.0005f, 0, 0, 0).is_normalized());
	EXPECT_EQ(Vector4(1, 1, 1, 1).distance_to(Vector4(1, 1, 4, 5)), 5);
	EXPECT_EQ(Vector4(1, 1, 1, 1).distance_squared_to(Vector4(1, 1, 4, 5)), 25);
	EXPECT_EQ(Vector4(1, 1, 1, 1).direction_to(Vector4(1, 1, 4, 5)), Vector4(0, 0, 0.6f, 0.8f));
	EXPECT_EQ(Vector4(1, 2, 3, 4).dot(Vector4(1, 1, 1, -1)), 2);
}

TEST(Vector4, PerComponentOperations) {
	const Vector4 v(-2.5f, 2.5f, -0.5f, 1.2f);
	EXPECT_EQ(v.abs(), Vector4(2.5f, 2.5f, 0.5f, 1.2f));
	EXPECT_EQ(v.sign(), Vector4(-1, 1, -1, 1));
	// Negative zero and NaN both count as having no sign and give 0.
	EXPECT_EQ(Vector4(0, -0.0f, NANR, -7).sign(), Vector4(0, 0, 0, -1));
	EXPECT_EQ(v.floor(), Vector4(-3, 2, -1, 1));
	// The ceiling of -0.5 is negative zero; EXPECT_EQ accepts either zero, so the sign of z is not
	// pinned here.
	EXPECT_EQ(v.ceil(), Vector4(-2, 3, -0.0f, 2));
	// Halves move away from zero in both directions: 2.5 to 3 and -0.5 to -1.
	EXPECT_EQ(v.round(), Vector4(-3, 3, -1, 1));
	EXPECT_EQ(Vector4(2, -4, 0.5f, 1).inverse(), Vector4(0.5f, -0.25f, 2, 1));
	EXPECT_EQ(Vector4(0, 1, 1, 1).inverse().x, INFR);
	EXPECT_EQ(Vector4(-1, 5, 4, -0.0f).posmod(3), Vector4(2, 2, 1, 0));
	// The comparison above cannot tell -0.0 from 0, so the sign bit is checked separately.
	EXPECT_FALSE(std::signbit(Vector4(0, 0, 0, -0.0f).posmod(3).w));
	EXPECT_EQ(Vector4(-1, 5, 4, 1).posmodv(Vector4(3, -3, 4, 2)), Vector4(2, -1, 0, 1));
	EXPECT_EQ(Vector4(7.3f, -7.3f, 1, 0.3f).snappedf(0.5f), Vector4(7.5f, -7.5f, 1, 0.5f));
	// z is halfway between 0 and 2 and goes up to 2; w is 1.2 steps of 0.25 and returns to one
	// step.
	EXPECT_EQ(Vector4(7.3f, -7.3f, 1, 0.3f).snapped(Vector4(0, 1, 2, 0.25f)), Vector4(7.3f, -7, 2, 0.25f));
	EXPECT_EQ(Vector4(-5, 5, 0, NANR).clampf(-1, 1).x, -1);
	EXPECT_TRUE(std::isnan(Vector4(-5, 5, 0, NANR).clampf(-1, 1).w));
	EXPECT_EQ(Vector4(-5, 5, 0, 2).clamp(Vector4(0, 0, 0, 0), Vector4(1, 2, 3, 1)), Vector4(0, 2, 0, 1));
	EXPECT_EQ(Vector4(1, 5, -1, 0).min(Vector4(3, 2, -2, 0)), Vector4(1, 2, -2, 0));
	EXPECT_EQ(Vector4(1, 5, -1, 0).max(Vector4(3, 2, -2, 0)), Vector4(3, 5, -1, 0));
	EXPECT_EQ(Vector4(0, 2, 4, 8).lerp(Vector4(2, 4, 6, 10), 0.5f), Vector4(1, 3, 5, 9));
}

TEST(Vector4, AxisIndexTies) {
	// y, z and w tie at 0 and the last of them is reported, whereas ties for the maximum report
	// the first.
	EXPECT_EQ(Vector4(1, 0, 0, 0).min_axis_index(), Vector4::AXIS_W);
	EXPECT_EQ(Vector4(1, 0, 0, 0).max_axis_index(), Vector4::AXIS_X);
	EXPECT_EQ(Vector4(2, 2, 2, 2).min_axis_index(), Vector4::AXIS_W);
	EXPECT_EQ(Vector4(2, 2, 2, 2).max_axis_index(), Vector4::AXIS_X);
	EXPECT_EQ(Vector4(0, 5, 5, 1).max_axis_index(), Vector4::AXIS_Y);
	EXPECT_EQ(Vector4(3, -1, 2, 0).min_axis_index(), Vector4::AXIS_Y);
}

TEST(Vector4, CurvesPerComponent) {
	const Vector4 a;
	const Vector4 b(1, 2, 3, 4);
	// a is the zero vector, so -b, a, b and 2b are evenly spaced on a line and the cubic matches a
	// plain lerp.
	EXPECT_TRUE(a.cubic_interpolate(b, -b, b * 2, 0.25f).is_equal_approx(b * 0.25f));
	EXPECT_TRUE(a.cubic_interpolate_in_time(b, -b, b * 2, 0.75f, 1, -1, 2).is_equal_approx(b * 0.75f));
	EXPECT_EQ(a.cubic_interpolate(b, -b, b * 2, 1), b);
}

TEST(Vector4, EqualitySameFiniteAndConversion) {
	const Vector4 with_nan(NANR, 1, 2, 3);
	EXPECT_TRUE(with_nan.is_same(with_nan));
	EXPECT_FALSE(with_nan.is_equal_approx(with_nan));
	EXPECT_FALSE(with_nan.is_finite());
	EXPECT_TRUE(Vector4(1, 2, 3, 4).is_finite());
	// 0.000009 lies just inside the tolerance, and the sign of a component does not matter.
	EXPECT_TRUE(Vector4(0.000001f, 0, -0.000009f, 0).is_zero_approx());
	EXPECT_TRUE(Vector4(100000, 0, 0, 0).is_equal_approx(Vector4(100000.9f, 0, 0, 0)));
	// NaN becomes 0 and -3e10 saturates at INT32_MIN, so out-of-range input has a defined result.
	EXPECT_EQ(Vector4i(Vector4(1.9f, -1.9f, NANR, -3e10f)), Vector4i(1, -1, 0, INT32_MIN));
	EXPECT_EQ(Vector4i(Vector4(0.5f, 2, 3, 4)), static_cast<Vector4i>(Vector4(0.5f, 2, 3, 4)));
	// 16777217 needs 25 bits, one more than a float's precision, and rounds to 16777216.
	EXPECT_EQ(Vector4(Vector4i(1, -2, 3, 16777217)), Vector4(1, -2, 3, 16777216));
}
