/*
 * Pins the numeric behaviour of Vector2, from text form and operators to rotation, snapping and
 * curves. The cases share no state, so they can run in any order. Expected values are compared
 * exactly where the arithmetic is exact or rounds predictably, and approximately where
 * trigonometry or curve weights leave rounding error. NaN results go through std::isnan or
 * is_same, because NaN is unequal to itself and EXPECT_EQ could not match it.
 */
#include "core/math/vector2.h"

#include "core/math/vector2i.h"
#include "core/string/ustring.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {


} // namespace

TEST(Vector2, TextForm) {
	struct Case {
		Vector2 v;
		const char *text;
	};
	const Case cases[] = {
		{ Vector2(1, 2), "(1.0, 2.0)" },
		{ Vector2(1, 2.5f), "(1.0, 2.5)" },
		{ Vector2(-3, 0.1f), "(-3.0, 0.1)" },
		{ Vector2(123456, -0.125f), "(123456.0, -0.125)" },
		{ Vector2(NANR, INFR), "(nan, inf)" },
		{ Vector2(-INFR, 0), "(-inf, 0.0)" },
	};
	for (const Case &c : cases) {
		// Whole components keep a trailing .0, and 0.1f must print as 0.1 rather than as the
		// float's longer decimal expansion.
		EXPECT_EQ(utf8_of(String(c.v)), c.text);
	}
}

TEST(Vector2, ArithmeticIsComponentWise) {
	const Vector2 a(1, -2);
	const Vector2 b(4, 8);
	EXPECT_EQ(a + b, Vector2(5, 6));
	EXPECT_EQ(a - b, Vector2(-3, -10));
	EXPECT_EQ(a * b, Vector2(4, -16));
	EXPECT_EQ(b / Vector2(2, -4), Vector2(2, -2));
	EXPECT_EQ(a * 3, Vector2(3, -6));
	EXPECT_EQ(3 * a, Vector2(3, -6));
	EXPECT_EQ(b / 4, Vector2(1, 2));
	EXPECT_EQ(-a, Vector2(-1, 2));
	// Runs (1, -2) through (5, 6), (4, 5) and (8, 10) to (4, 2.5), so an operator that failed to
	// write back into c would change the end result.
	Vector2 c = a;
	c += b;
	c -= Vector2(1, 1);
	c *= 2;
	c /= Vector2(2, 4);
	EXPECT_EQ(c, Vector2(4, 2.5f));
	// Division by zero follows IEEE arithmetic.
	const Vector2 d = Vector2(1, 0) / 0;
	EXPECT_EQ(d.x, INFR);
	EXPECT_TRUE(std::isnan(d.y));
	// 0.1 scales in single precision.
	EXPECT_EQ((0.1 * Vector2(1, 1)).x, 0.1f);
}

TEST(Vector2, ComparisonIsLexicographic) {
	EXPECT_TRUE(Vector2(1, 2) < Vector2(1, 3));
	EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
	EXPECT_TRUE(Vector2(1, 2) <= Vector2(1, 2));
	EXPECT_FALSE(Vector2(1, 2) < Vector2(1, 2));
	EXPECT_TRUE(Vector2(2, 0) > Vector2(1, 5));
	EXPECT_TRUE(Vector2(1, 2) >= Vector2(1, 2));
	EXPECT_FALSE(Vector2(1, 3) <= Vector2(1, 2));
	const Vector2 nan_x(NANR, 0);
	const Vector2 nan_y(1, NANR);
	// Both y components are 0 here, so <= and >= would turn true if an unordered x were taken for
	// a tie and y were left to decide.
	EXPECT_FALSE(nan_x < Vector2());
	EXPECT_FALSE(nan_x <= Vector2());
	EXPECT_FALSE(nan_x > Vector2());
	EXPECT_FALSE(nan_x >= Vector2());
	EXPECT_FALSE(nan_y < nan_y);
	EXPECT_FALSE(nan_y <= nan_y);
	EXPECT_FALSE(nan_y >= nan_y);
	EXPECT_FALSE(nan_y == nan_y);
	EXPECT_TRUE(Vector2(0, -0.0f) == Vector2(-0.0f, 0));
}

TEST(Vector2, EqualitySameAndFinite) {
	const Vector2 with_nan(1, NANR);
	EXPECT_TRUE(with_nan.is_same(with_nan));
	EXPECT_FALSE(with_nan.is_equal_approx(with_nan));
	EXPECT_FALSE(with_nan.is_finite());
	EXPECT_FALSE(Vector2(INFR, 0).is_finite());
	// Finiteness concerns the components: 1e30 squared would already overflow a float, yet the
	// vector counts as finite.
	EXPECT_TRUE(Vector2(1e30f, -1e30f).is_finite());
	EXPECT_TRUE(Vector2(0.000001f, -0.000001f).is_zero_approx());
	EXPECT_FALSE(Vector2(0.00001f, 0).is_zero_approx());
	// The tolerance grows with the component: a gap of 0.9 passes at 100000, while 0.0001 next to
	// 0 fails on the following line.
	EXPECT_TRUE(Vector2(100000, 0).is_equal_approx(Vector2(100000.9f, 0)));
	EXPECT_FALSE(Vector2(1, 0).is_equal_approx(Vector2(1, 0.0001f)));
}

TEST(Vector2, LengthAndNormalization) {
	EXPECT_EQ(Vector2(3, 4).length(), 5);
	EXPECT_EQ(Vector2(3, 4).length_squared(), 25);
	EXPECT_EQ(Vector2(1, 1).distance_to(Vector2(4, 5)), 5);
	EXPECT_EQ(Vector2(1, 1).distance_squared_to(Vector2(4, 5)), 25);
	EXPECT_EQ(Vector2(0, 0).normalized(), Vector2(0, 0));
	EXPECT_EQ(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));
	// Squares that underflow to zero leave the vector as it was.
	const Vector2 tiny(1e-30f, -1e-30f);
	EXPECT_EQ(tiny.normalized(), tiny);
	Vector2 in_place(0, -2);
	in_place.normalize();
	EXPECT_EQ(in_place, Vector2(0, -1));
	// The NaN length spreads to both components, so even the 1 becomes NaN.
	EXPECT_TRUE(Vector2(NANR, 1).normalized().is_same(Vector2(NANR, NANR)));
	// The squared lengths are about 1.0010 here and 1.0008 on the next line, so the accepted
	// deviation ends between the two.
	EXPECT_FALSE(Vector2(1.0005f, 0).is_normalized());
	EXPECT_TRUE(Vector2(1.0004f, 0).is_normalized());
	EXPECT_TRUE(Vector2(0.6f, 0.8f).is_normalized());
	EXPECT_EQ(Vector2(1, 1).direction_to(Vector2(4, 5)), Vector2(0.6f, 0.8f));
	EXPECT_EQ(Vector2(1, 1).direction_to(Vector2(1, 1)), Vector2(0, 0));
}

TEST(Vector2, LimitLengthAndMoveToward) {
	EXPECT_EQ(Vector2(10, 0).limit_length(5), Vector2(5, 0));
	EXPECT_EQ(Vector2(3, 4).limit_length(10), Vector2(3, 4));
	EXPECT_EQ(Vector2(0, 0).limit_length(0), Vector2(0, 0));
	EXPECT_EQ(Vector2(0, 3).limit_length(), Vector2(0, 1));
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(10, 0), 3), Vector2(3, 0));
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(10, 0), 20), Vector2(10, 0));
	const Vector2 target(1, 1);
	// A gap of about 0.000005 counts as arrived: the exact target comes back even with a delta of
	// 0, not the unmoved start.
	EXPECT_EQ(Vector2(1.000005f, 1).move_toward(target, 0), target);
	// A negative delta moves away.
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(10, 0), -2), Vector2(-2, 0));
}

TEST(Vector2, AnglesAndRotation) {
	EXPECT_FLOAT_EQ(Vector2(1, 0).angle_to(Vector2(0, 1)), PI_R / 2);
	EXPECT_FLOAT_EQ(Vector2(0, 1).angle_to(Vector2(1, 0)), -PI_R / 2);
	EXPECT_FLOAT_EQ(Vector2(-1, 0).angle(), PI_R);
	// Measures the direction of the difference (0, 2) between the points, not the angle between
	// the two vectors.
	EXPECT_FLOAT_EQ(Vector2(1, 1).angle_to_point(Vector2(1, 3)), PI_R / 2);
	EXPECT_TRUE(Vector2::from_angle(PI_R / 2).is_equal_approx(Vector2(0, 1)));
	EXPECT_TRUE(Vector2(2, 0).rotated(PI_R / 2).is_equal_approx(Vector2(0, 2)));
	EXPECT_EQ(Vector2(1, 2).orthogonal(), Vector2(2, -1));
	EXPECT_EQ(Vector2(1, 2).dot(Vector2(3, 4)), 11);
	EXPECT_EQ(Vector2(1, 2).cross(Vector2(3, 4)), -2);
	EXPECT_EQ(Vector2(3, 2).aspect(), 1.5f);
}

TEST(Vector2, PerComponentRounding) {
	const Vector2 v(-2.5f, 1.5f);
	EXPECT_EQ(v.floor(), Vector2(-3, 1));
	EXPECT_EQ(v.ceil(), Vector2(-2, 2));
	// Halves round away from zero, so -2.5 gives -3 and 1.5 gives 2.
	EXPECT_EQ(v.round(), Vector2(-3, 2));
	EXPECT_EQ(v.abs(), Vector2(2.5f, 1.5f));
	EXPECT_EQ(v.sign(), Vector2(-1, 1));
	EXPECT_EQ(Vector2(-0.0f, NANR).sign(), Vector2(0, 0));
	EXPECT_EQ(Vector2(2, -4).inverse(), Vector2(0.5f, -0.25f));
	EXPECT_EQ(Vector2(1, 5).min(Vector2(3, 2)), Vector2(1, 2));
	EXPECT_EQ(Vector2(1, 5).max(Vector2(3, 2)), Vector2(3, 5));
	EXPECT_EQ(Vector2(-5, 5).clamp(Vector2(-1, -1), Vector2(1, 2)), Vector2(-1, 2));
	EXPECT_EQ(Vector2(-5, 0.5f).clampf(-1, 1), Vector2(-1, 0.5f));
	// NaN passes through the clamp instead of being pulled to a bound.
	EXPECT_TRUE(std::isnan(Vector2(NANR, 0).clampf(-1, 1).x));
	EXPECT_EQ(Vector2(1, 2).lerp(Vector2(3, 6), 0.5f), Vector2(2, 4));
	EXPECT_EQ(Vector2(1, 2).lerp(Vector2(3, 6), 2), Vector2(5, 10));
}

TEST(Vector2, SnappedAndPosmod) {
	EXPECT_EQ(Vector2(7.3f, -7.3f).snappedf(0.5f), Vector2(7.5f, -7.5f));
	// A step of 0 leaves its component alone; -7.3 / 2 is -3.65, whose nearest whole number -4
	// gives -8.
	EXPECT_EQ(Vector2(7.3f, -7.3f).snapped(Vector2(0, 2)), Vector2(7.3f, -8));
	EXPECT_EQ(Vector2(7.3f, -7.3f).snappedf(0), Vector2(7.3f, -7.3f));
	EXPECT_EQ(Vector2(-1, 5).posmod(3), Vector2(2, 2));
	// The result takes the sign of the divisor: 1 and -5 both become -2 for a divisor of -3, as -1
	// and 5 both became 2 for 3.
	EXPECT_EQ(Vector2(1, -5).posmod(-3), Vector2(-2, -2));
	EXPECT_EQ(Vector2(-1, 5).posmodv(Vector2(3, -3)), Vector2(2, -1));
	const Vector2 zero = Vector2(-3, -0.0f).posmod(3);
	// Needs signbit, because -0.0 compares equal to 0 and EXPECT_EQ would not notice a negative
	// zero.
	EXPECT_FALSE(std::signbit(zero.x));
	EXPECT_FALSE(std::signbit(zero.y));
}

TEST(Vector2, ProjectionFamily) {
	const Vector2 n(0, 1);
	const Vector2 v(3, -4);
	EXPECT_EQ(v.slide(n), Vector2(3, 0));
	// With v.dot(n) = -4, reflect is 2 * -4 * n - v = (-3, -4), and bounce is its negation.
	EXPECT_EQ(v.reflect(n), Vector2(-3, -4));
	EXPECT_EQ(v.bounce(n), Vector2(3, 4));
	EXPECT_EQ(v.project(Vector2(2, 0)), Vector2(3, 0));
	const Vector2 onto_zero = v.project(Vector2(0, 0));
	EXPECT_TRUE(std::isnan(onto_zero.x) && std::isnan(onto_zero.y));
}

TEST(Vector2, ConversionTruncatesTowardZero) {
	EXPECT_EQ(Vector2i(Vector2(1.9f, -1.9f)), Vector2i(1, -1));
	EXPECT_EQ(Vector2i(Vector2(NANR, 3e9f)), Vector2i(0, INT32_MAX));
	// 16777217 is 2^24 + 1, which single precision cannot hold; it rounds to the even neighbour
	// 16777216.
	EXPECT_EQ(Vector2(Vector2i(16777217, -3)), Vector2(16777216, -3));
}

TEST(Vector2, IndexAndAxes) {
	Vector2 v(5, 6);
	EXPECT_EQ(v[0], 5);
	v[Vector2::AXIS_Y] = 7;
	EXPECT_EQ(v.y, 7);
	// On a tie the minimum reports the later axis and the maximum the earlier one, so callers get
	// two different axes from equal components.
	EXPECT_EQ(Vector2(2, 2).min_axis_index(), Vector2::AXIS_Y);
	EXPECT_EQ(Vector2(2, 2).max_axis_index(), Vector2::AXIS_X);
	EXPECT_EQ(Vector2(1, 2).min_axis_index(), Vector2::AXIS_X);
	EXPECT_EQ(Vector2(1, 2).max_axis_index(), Vector2::AXIS_Y);
}

TEST(Vector2DeathTest, IndexOutsideTheTypeIsFatal) {
	Vector2 v;
	// EXPECT_DEATH runs the statement in a child process and matches the text against its stderr,
	// so the abort does not end the test run.
	EXPECT_DEATH((void)v[2], "out of bounds");
	EXPECT_DEATH((void)v[-1], "out of bounds");
}

TEST(Vector2, SlerpRotatesAndInterpolatesLength) {
	// Halfway, the length is 1.5 and the angle 45 degrees, so both components are 1.5 * 0.7071,
	// about 1.0607.
	const Vector2 half = Vector2(1, 0).slerp(Vector2(0, 2), 0.5f);
	const real_t leg = real_t(1.5 * Math::SQRT12);
	EXPECT_TRUE(half.is_equal_approx(Vector2(leg, leg))) << String(half).utf8().get_data();
	// The signed angle decides the way round: clockwise here.
	EXPECT_TRUE(Vector2(1, 0).slerp(Vector2(0, -1), 0.5f).is_equal_approx(Vector2(real_t(Math::SQRT12), -real_t(Math::SQRT12))));
	EXPECT_EQ(Vector2(3, 0).slerp(Vector2(0, 3), 0), Vector2(3, 0));
	// A zero end falls back to lerp.
	EXPECT_EQ(Vector2().slerp(Vector2(2, 0), 0.25f), Vector2(0.5f, 0));
	EXPECT_EQ(Vector2(2, 0).slerp(Vector2(), 0.25f), Vector2(1.5f, 0));
}

TEST(Vector2, CurvesPerComponent) {
	const Vector2 a(0, 0);
	const Vector2 b(1, -2);
	// The second and third arguments are the neighbours before a and after b. The points -b, 0, b
	// and 2b are evenly spaced on a line, so the cubic reduces to a straight lerp.
	EXPECT_TRUE(a.cubic_interpolate(b, -b, b * 2, 0.25f).is_equal_approx(b * 0.25f));
	EXPECT_EQ(a.cubic_interpolate(b, -b, b * 2, 0), a);
	EXPECT_EQ(a.cubic_interpolate(b, -b, b * 2, 1), b);
	// The last three arguments are the knot times of b, -b and 2b relative to a; 1, -1 and 2 match
	// the even spacing, which keeps the curve linear.
	EXPECT_TRUE(a.cubic_interpolate_in_time(b, -b, b * 2, 0.5f, 1, -1, 2).is_equal_approx(b * 0.5f));
	// Zero knot times take fixed weights: no NaN.
	EXPECT_TRUE(a.cubic_interpolate_in_time(b, -b, b * 2, 0.5f, 0, 0, 0).is_finite());
	// Control points 0, b, 2b and 3b make the curve 3b * t: 1.5b at one half, with the constant
	// derivative 3b checked below.
	EXPECT_EQ(a.bezier_interpolate(b, b * 2, b * 3, 0.5f), b * 1.5f);
	EXPECT_EQ(a.bezier_interpolate(b, b * 2, b * 3, 1), b * 3);
	EXPECT_EQ(a.bezier_derivative(b, b * 2, b * 3, 0.25f), b * 3);
}
