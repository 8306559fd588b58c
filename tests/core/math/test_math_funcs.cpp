/*
 * Pins the numeric behaviour of the Math helpers, with most of the attention on edges: ties,
 * negative operands, signed zeros, NaN, infinities and values just outside a function's domain.
 * Many helpers are called with both float and double arguments, since the two can differ in
 * rounding and in their thresholds. Exact comparison is used where the result must be exact, and a
 * tolerance where rounding is expected. The integer posmod test also captures the reported error
 * for a zero divisor.
 */
#include "core/math/math_funcs.h"

#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Typed as float so that the rows and calls using it stay with the float versions.
constexpr float INFF = std::numeric_limits<float>::infinity();

} // namespace

TEST(MathFuncs, TolerancesAreTheNearestFloats) {
	EXPECT_EQ(APPROX_EPSILON, 0.00001f);
	EXPECT_EQ(NORMALIZED_EPSILON, 0.001f);
	EXPECT_FLOAT_EQ(APPROX_EPSILON, 9.99999975e-06f);
}

// The tolerance is 0.00001 times the size of the first argument, but at least 0.00001, and the
// difference must be strictly below it. Equal infinities need a direct comparison first, because
// their difference is NaN.
TEST(MathFuncs, IsEqualApproxScalesWithTheFirstArgument) {
	struct Case {
		float a;
		float b;
		bool equal;
	};
	const Case cases[] = {
		{ 100000.0f, 100000.9f, true }, // Tolerance 1.0 at that magnitude.
		{ 100000.0f, 100001.5f, false },
		{ 0.00001f, 0.000019f, true }, // Tolerance floor of APPROX_EPSILON.
		{ 0.0f, 0.00001f, false }, // The difference must stay below the tolerance.
		{ 0.0f, -0.0f, true },
		{ INFF, INFF, true },
		{ INFF, -INFF, false },
		{ NaNf, NaNf, false },
		{ 1.0f, NaNf, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Math::is_equal_approx(c.a, c.b), c.equal) << c.a << " vs " << c.b;
	}
	// Only the first argument scales the tolerance, so the relation is not symmetric at the
	// boundary: the tolerance of 100000 is 1.0, that of 100001 slightly more.
	EXPECT_FALSE(Math::is_equal_approx(100000.0f, 100001.0f));
	// The tolerance of 100001 is 1.00001, just above the difference of 1, so the swapped order
	// succeeds.
	EXPECT_TRUE(Math::is_equal_approx(100001.0f, 100000.0f));
	// Doubles use the double nearest 0.00001 as their tolerance floor.
	EXPECT_TRUE(Math::is_equal_approx(100000.0, 100000.9));
	EXPECT_TRUE(Math::is_equal_approx(1.0, 1.000009));
	EXPECT_FALSE(Math::is_equal_approx(0.0, 0.00001));
	EXPECT_FALSE(Math::is_equal_approx(1000000.0, 1000010.00005));
	// The same asymmetry in double: the difference is 10.00005, the tolerance 10 from one side and
	// about 10.0001 from the other.
	EXPECT_TRUE(Math::is_equal_approx(1000010.00005, 1000000.0));
	EXPECT_TRUE(Math::is_zero_approx(-0.0000099));
	EXPECT_FALSE(Math::is_zero_approx(0.00001));
	// An explicit tolerance replaces the scaled one.
	EXPECT_TRUE(Math::is_equal_approx(1.0f, 1.4f, 0.5f));
	EXPECT_FALSE(Math::is_equal_approx(1.0f, 1.5f, 0.5f));
	// No difference is below a tolerance of zero, so this passes only through the direct
	// comparison.
	EXPECT_TRUE(Math::is_equal_approx(INFF, INFF, 0.0f));
}

TEST(MathFuncs, ZeroAndFiniteTests) {
	EXPECT_TRUE(Math::is_zero_approx(0.0f));
	EXPECT_TRUE(Math::is_zero_approx(-0.000009f));
	EXPECT_FALSE(Math::is_zero_approx(0.00001f));
	EXPECT_FALSE(Math::is_zero_approx(NaNf));
	EXPECT_TRUE(Math::is_finite(1e38f));
	EXPECT_FALSE(Math::is_finite(INFF));
	EXPECT_FALSE(Math::is_finite(-INFF));
	EXPECT_FALSE(Math::is_finite(NaNf));
	// Unlike ==, same_value treats two NaNs as the same, while zeros of either sign still match.
	EXPECT_TRUE(Math::same_value(NaNf, NaNf));
	EXPECT_TRUE(Math::same_value(0.0f, -0.0f));
	EXPECT_FALSE(Math::same_value(NaNf, 0.0f));
}

TEST(MathFuncs, PositiveFmodTakesTheSignOfTheDivisor) {
	struct Case {
		double x;
		double m;
		double expected;
	};
	// A remainder whose sign differs from the divisor's is moved by one divisor: -1 mod 3 gives -1
	// + 3 = 2, and 1 mod -3 gives 1 - 3 = -2. A remainder of zero is not moved, so -6 mod 3 stays
	// 0 instead of becoming 3.
	const Case cases[] = {
		{ -1, 3, 2 },
		{ 1, -3, -2 },
		{ 7.5, 2, 1.5 },
		{ -7.5, 2, 0.5 },
		{ 6, 3, 0 },
		{ -6, 3, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Math::positive_fmod(c.x, c.m), c.expected) << c.x << " mod " << c.m;
		// Every value in the table is exact in float, so the narrowed results can be compared
		// exactly.
		EXPECT_EQ(Math::positive_fmod(float(c.x), float(c.m)), float(c.expected)) << c.x << " mod " << c.m;
	}
	// A negative zero comes out positive.
	EXPECT_FALSE(std::signbit(Math::positive_fmod(-0.0, 3.0)));
	EXPECT_FALSE(std::signbit(Math::positive_fmod(-0.0f, 3.0f)));
	// The plain remainder of -6 by 3 is -0.0, which EXPECT_EQ cannot tell from 0.0; hence the look
	// at the sign bit.
	EXPECT_FALSE(std::signbit(Math::positive_fmod(-6.0f, 3.0f)));
	EXPECT_TRUE(std::isnan(Math::positive_fmod(1.0f, 0.0f)));
}

TEST(MathFuncs, IntegerPosmodTakesTheSignOfTheDivisor) {
	ErrorCapture ec;
	EXPECT_EQ(Math::posmod(-7, 3), 2);
	EXPECT_EQ(Math::posmod(7, -3), -2);
	EXPECT_EQ(Math::posmod(-7, -3), -1);
	EXPECT_EQ(Math::posmod(6, 3), 0);
	// The quotient would be 2^63, one more than the type can hold, so the % operator alone is
	// undefined for this pair.
	EXPECT_EQ(Math::posmod(INT64_MIN, -1), 0);
	// The remainder is -1, and adding the divisor gives INT64_MAX - 1 without overflow.
	EXPECT_EQ(Math::posmod(INT64_MIN, INT64_MAX), INT64_MAX - 1);
	// Checked before the zero divisor below, to show that the valid calls report nothing.
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(Math::posmod(5, 0), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "posmod");
	EXPECT_EQ(ec.last().error, "Condition \"p_y == 0\" is true. Returning: 0");
	EXPECT_EQ(ec.last().message, "Division by zero in posmod is undefined. Returning 0 as fallback.");
	EXPECT_EQ(ec.last().type, ERR_HANDLER_ERROR);
}

TEST(MathFuncs, SnappedRoundsHalvesUpAndKeepsAZeroStep) {
	EXPECT_EQ(Math::snapped(7, 0), 7);
	EXPECT_EQ(Math::snapped(-7.5, 5), -5); // floor(-1.5 + 0.5) = -1
	EXPECT_EQ(Math::snapped(2.5, 1), 3);
	// floor(-2.5 + 0.5) = -2, so halves go towards positive infinity, not away from zero.
	EXPECT_EQ(Math::snapped(-2.5, 1), -2);
	// 7.3 / 0.5 + 0.5 = 15.1, floored to 15 and multiplied by 0.5.
	EXPECT_EQ(Math::snapped(7.3, 0.5), 7.5);
	EXPECT_TRUE(std::isnan(Math::snapped(1.0, std::nan(""))));
}

TEST(MathFuncs, StepDecimalsCountsShownDecimals) {
	struct Case {
		double step;
		int decimals;
	};
	// The result is the place of the first significant decimal, not the number of decimals needed
	// to write the step: 0.25 and 0.125 both give 1. The sign and the whole part are ignored, so
	// 123.45 counts like 0.45.
	const Case cases[] = {
		{ 1, 0 },
		{ 0.5, 1 },
		{ 0.25, 1 },
		{ 0.05, 2 },
		{ 0.001, 3 },
		{ 2.5, 1 },
		{ 123.45, 1 },
		{ -0.01, 2 },
		{ 0.000000001, 9 },
		{ 0.0000000001, 0 }, // Below the last threshold.
		{ 0.125, 1 },
		{ 0.0001, 4 },
		{ -0.3, 1 },
		{ 0.9999, 0 }, // Exactly the first threshold.
		{ double(0.9999f), 1 }, // As a script passes it: just below the first threshold.
		{ 3e9, 0 }, // Beyond 32-bit truncation.
		{ std::nan(""), 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Math::step_decimals(c.step), c.decimals) << c.step;
	}
	EXPECT_EQ(Math::range_step_decimals(0), 16);
	// Here a negative step gives the maximum of 16, whereas step_decimals ignores the sign.
	EXPECT_EQ(Math::range_step_decimals(-1), 16);
	EXPECT_EQ(Math::range_step_decimals(1e-14), 16);
	EXPECT_EQ(Math::range_step_decimals(0.01), 2);
}

TEST(MathFuncs, EaseCurves) {
	struct Case {
		double x;
		double curve;
		double expected;
	};
	// Above 1 the curve is a power: 0.25^2 = 0.0625. Between 0 and 1 it is mirrored: 1 - 0.75^2 =
	// 0.4375. A negative curve joins two halves: 0.5 * (2 * 0.25)^2 = 0.125, and by symmetry 1 -
	// 0.125 = 0.875.
	const Case cases[] = {
		{ 0.25, 2, 0.0625 }, // Ease in.
		{ 0.25, 0.5, 0.4375 }, // Ease out.
		{ 0.25, -2, 0.125 }, // In-out, first half.
		{ 0.75, -2, 0.875 }, // In-out, second half.
		{ 0.3, 1, 0.3 }, // Linear.
		{ double(0.3f), 1, 0.30000001192092896 }, // As a script passes it.
		{ 0.5, 2, 0.25 },
		{ 0.5, 0.5, 0.75 },
		{ 0.5, 0, 0 },
		{ 1.5, 2, 1 }, // Clamped.
		{ -1, 2, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_DOUBLE_EQ(Math::ease(c.x, c.curve), c.expected) << c.x << ", " << c.curve;
	}
	EXPECT_EQ(Math::ease(0.5, std::nan("")), 0);
}

TEST(MathFuncs, InterpolationFormulas) {
	EXPECT_EQ(Math::lerp_scalar(2.0f, 4.0f, 0.25f), 2.5f);
	// The weight is not clamped: 2 + 2 * 1.5 = 5 lies beyond the end.
	EXPECT_EQ(Math::lerp_scalar(2.0, 4.0, 1.5), 5.0);
	// Collinear neighbours give a straight line.
	EXPECT_FLOAT_EQ(Math::catmull_rom(0.0f, 1.0f, -1.0f, 2.0f, 0.3f), 0.3f);
	// The arguments are from, to, pre, post and weight. At the middle the value is (9 * (1 + 2) -
	// (0 + 5)) / 16 = 1.375.
	EXPECT_DOUBLE_EQ(Math::catmull_rom(1.0, 2.0, 0.0, 5.0, 0.5), 1.375);
	EXPECT_EQ(Math::catmull_rom(1.0f, 2.0f, 0.0f, 5.0f, 0.0f), 1.0f);
	EXPECT_EQ(Math::catmull_rom(1.0f, 2.0f, 0.0f, 5.0f, 1.0f), 2.0f);

	EXPECT_EQ(Math::bezier_point(0.0f, 1.0f, 2.0f, 3.0f, 0.5f), 1.5f);
	EXPECT_EQ(Math::bezier_point(0.0, 0.0, 1.0, 1.0, 0.5), 0.5);
	EXPECT_EQ(Math::bezier_slope(0.0f, 1.0f, 2.0f, 3.0f, 0.25f), 3.0f);
	EXPECT_EQ(Math::bezier_slope(0.0, 0.0, 1.0, 1.0, 0.0), 0.0);
	// With both control points on the ends, the slope is 0 at the start and 6 * 0.5 * 0.5 = 1.5 in
	// the middle.
	EXPECT_EQ(Math::bezier_slope(0.0, 0.0, 1.0, 1.0, 0.5), 1.5);
}

TEST(MathFuncs, CatmullRomInTimeFollowsKnotTimes) {
	// Evenly spaced knots on a line stay on the line.
	EXPECT_FLOAT_EQ(Math::catmull_rom_in_time(0.0f, 1.0f, -1.0f, 2.0f, 0.25f, 1.0f, -1.0f, 2.0f), 0.25f);
	// The weight is a fraction of the time between from and to: 0.5 of 2 is time 1, where the line
	// has the value 1.
	EXPECT_DOUBLE_EQ(Math::catmull_rom_in_time(0.0, 2.0, -2.0, 4.0, 0.5, 2.0, -2.0, 4.0), 1.0);
	// The ends are hit exactly.
	EXPECT_DOUBLE_EQ(Math::catmull_rom_in_time(3.0, 7.0, 1.0, 2.0, 0.0, 1.0, -0.5, 3.0), 3.0);
	EXPECT_DOUBLE_EQ(Math::catmull_rom_in_time(3.0, 7.0, 1.0, 2.0, 1.0, 1.0, -0.5, 3.0), 7.0);
	// All knot times zero: fixed weights replace every division, giving the midpoint of pre
	// and post instead of NaN.
	EXPECT_EQ(Math::catmull_rom_in_time(1.0f, 2.0f, 0.0f, 10.0f, 0.5f, 0.0f, 0.0f, 0.0f), 5.0f);
	EXPECT_EQ(Math::catmull_rom_in_time(1.0, 2.0, 0.0, 10.0, 0.5, 0.0, 0.0, 0.0), 5.0);
}

TEST(MathFuncs, AngleHelpers) {
	EXPECT_DOUBLE_EQ(Math::deg_to_rad(180.0), Math::PI);
	EXPECT_FLOAT_EQ(Math::rad_to_deg(float(Math::PI / 2)), 90.0f);
	// The short way from 0.1 to TAU - 0.1 goes back through zero, so the difference is -0.2 and
	// the halfway angle is 0.
	EXPECT_NEAR(Math::angle_difference(0.1, Math::TAU - 0.1), -0.2, 1e-12);
	EXPECT_NEAR(Math::lerp_angle(0.1, Math::TAU - 0.1, 0.5), 0.0, 1e-12);
	EXPECT_NEAR(Math::wrapf(370.0, 0.0, 360.0), 10.0, 1e-12);
	EXPECT_NEAR(Math::wrapf(-10.0, 0.0, 360.0), 350.0, 1e-12);
	EXPECT_EQ(Math::move_toward(0.0f, 10.0f, 3.0f), 3.0f);
	EXPECT_EQ(Math::move_toward(0.0f, 10.0f, 30.0f), 10.0f);
	EXPECT_EQ(Math::smoothstep(0.0, 1.0, 0.5), 0.5);
	EXPECT_EQ(Math::smoothstep(0.0, 1.0, -1.0), 0.0);
	// Rounding can push a cosine slightly past 1, where the standard function returns NaN. Inputs
	// are clamped to the domain instead, even ones as far out as 2, while NaN itself still comes
	// through.
	EXPECT_FLOAT_EQ(Math::acos(1.0000001f), 0.0f);
	EXPECT_FLOAT_EQ(Math::asin(-1.0000001f), -float(Math::PI / 2));
	EXPECT_EQ(Math::asin(1.5), 1.5707963267948966);
	EXPECT_EQ(Math::acos(-1.0000001), 3.141592653589793);
	EXPECT_EQ(Math::acos(2.0), 0.0);
	EXPECT_TRUE(std::isnan(Math::acos(std::nan(""))));
	EXPECT_EQ(Math::acosh(0.5), 0.0);
	EXPECT_EQ(Math::atanh(1.0), Math::INF);
	EXPECT_EQ(Math::atanh(-1.0), -Math::INF);
	// Beyond the domain the result is the same as at its end, infinity.
	EXPECT_EQ(Math::atanh(2.0f), float(Math::INF));
}

TEST(MathFuncs, SignAndAbs) {
	EXPECT_EQ(Math::sign(-0.0f), 0.0f);
	// NaN is neither above nor below zero, so it gets the result for zero.
	EXPECT_EQ(Math::sign(NaNf), 0.0f);
	EXPECT_EQ(Math::sign(-3.0), -1.0);
	// The positive counterpart, 2147483648, does not fit in 32 bits, so the value comes back
	// unchanged and negative. Callers cannot rely on abs being non-negative.
	EXPECT_EQ(Math::abs(INT32_MIN), INT32_MIN);
	EXPECT_EQ(Math::abs(int32_t(-5)), 5);
	// Halves go away from zero here, whereas snapped takes -2.5 to -2.
	EXPECT_EQ(Math::round(-2.5f), -3.0f);
	EXPECT_EQ(Math::round(2.5), 3.0);
}
