/*
 * Pins Vector3 in the same areas as the two-component vector, then adds the cross product, signed
 * angles, octahedral packing of directions and the search for a perpendicular. Exact comparison is
 * used where the inputs give predictable floats, and tolerant comparison after trigonometry, curve
 * weights or a packing round trip. The cases share no state. One of them also captures reported
 * errors, to check that bad input is announced as well as answered with a fallback value.
 */
#include "core/math/vector3.h"

#include "core/math/vector2.h"
#include "core/math/vector3i.h"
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

TEST(Vector3, TextForm) {
	EXPECT_EQ(utf8_of(String(Vector3(1, -2, 0.5f))), "(1.0, -2.0, 0.5)");
	// 1e-7 falls below the printed decimals and comes out as 0.0, while 0.000123 in the next line
	// keeps its digits.
	EXPECT_EQ(utf8_of(String(Vector3(NANR, -INFR, 1e-7f))), "(nan, -inf, 0.0)");
	EXPECT_EQ(utf8_of(String(Vector3(0.000123f, 1000000, 12.5f))), "(0.000123, 1000000.0, 12.5)");
}

TEST(Vector3, ArithmeticAndComparison) {
	const Vector3 a(1, -2, 3);
	const Vector3 b(4, 8, -2);
	EXPECT_EQ(a + b, Vector3(5, 6, 1));
	EXPECT_EQ(a - b, Vector3(-3, -10, 5));
	EXPECT_EQ(a * b, Vector3(4, -16, -6));
	EXPECT_EQ(b / Vector3(2, -4, 2), Vector3(2, -2, -1));
	EXPECT_EQ(a * 2, Vector3(2, -4, 6));
	EXPECT_EQ(2 * a, Vector3(2, -4, 6));
	EXPECT_EQ(b / 2, Vector3(2, 4, -1));
	EXPECT_EQ(-a, Vector3(-1, 2, -3));
	// 16777217 rounds to single precision before it scales.
	EXPECT_EQ(Vector3(1, 1, 1) * real_t(16777217), Vector3(16777216, 16777216, 16777216));
	EXPECT_EQ(Vector3(1, 1, 1) / 0, Vector3(INFR, INFR, INFR));
	EXPECT_TRUE(Vector3(1, 2, 3) < Vector3(1, 2, 4));
	EXPECT_TRUE(Vector3(1, 2, 9) < Vector3(1, 3, 0));
	EXPECT_TRUE(Vector3(1, 2, 3) <= Vector3(1, 2, 3));
	EXPECT_FALSE(Vector3(1, 2, 3) < Vector3(1, 2, 3));
	EXPECT_TRUE(Vector3(1, 2, 3) >= Vector3(1, 2, 3));
	EXPECT_TRUE(Vector3(2, 0, 0) > Vector3(1, 9, 9));
	// The equal x passes the decision on to y, where NaN makes the comparison false, so <= fails
	// even between identical vectors.
	EXPECT_FALSE(Vector3(1, NANR, 0) <= Vector3(1, NANR, 0));
}

TEST(Vector3, ProductsAndAngles) {
	EXPECT_EQ(Vector3(1, 0, 0).cross(Vector3(0, 1, 0)), Vector3(0, 0, 1));
	EXPECT_EQ(Vector3(1, 2, 3).cross(Vector3(4, 5, 6)), Vector3(-3, 6, -3));
	EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, 5, 6)), 32);
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle_to(Vector3(0, 1, 0)), PI_R / 2);
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle_to(Vector3(-1, 0, 0)), PI_R);
	// The cross product of the two vectors is (0, 0, 1). An axis pointing against it makes the
	// angle negative, and one along it keeps the angle positive.
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).signed_angle_to(Vector3(0, 1, 0), Vector3(0, 0, -1)), -PI_R / 2);
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).signed_angle_to(Vector3(0, 1, 0), Vector3(0, 0, 1)), PI_R / 2);
	// An axis perpendicular to the cross product keeps the angle positive.
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).signed_angle_to(Vector3(0, 1, 0), Vector3(1, 0, 0)), PI_R / 2);
}

TEST(Vector3, NormalizationZeroesUnderflow) {
	EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
	EXPECT_EQ(Vector3().normalized(), Vector3());
	// Unlike Vector2, squares that underflow give the zero vector.
	EXPECT_EQ(Vector3(1e-30f, 0, -1e-30f).normalized(), Vector3());
	Vector3 v(2, 0, 0);
	v.normalize();
	EXPECT_EQ(v, Vector3(1, 0, 0));
	EXPECT_TRUE(Vector3(0, 0.6f, 0.8f).is_normalized());
	EXPECT_FALSE(Vector3(0, 0, 1.0005f).is_normalized());
	EXPECT_EQ(Vector3(1, 2, 3).direction_to(Vector3(1, 2, 3)), Vector3());
	// The difference is (0, 3, 4) with length 5, which gives exact expected values for the
	// direction and for both distances below.
	EXPECT_EQ(Vector3(1, 1, 1).direction_to(Vector3(1, 4, 5)), Vector3(0, 0.6f, 0.8f));
	EXPECT_EQ(Vector3(1, 1, 1).distance_to(Vector3(1, 4, 5)), 5);
	EXPECT_EQ(Vector3(1, 1, 1).distance_squared_to(Vector3(1, 4, 5)), 25);
}

TEST(Vector3, LimitLengthAndMoveToward) {
	EXPECT_EQ(Vector3(0, 10, 0).limit_length(5), Vector3(0, 5, 0));
	EXPECT_EQ(Vector3(0, 3, 4).limit_length(10), Vector3(0, 3, 4));
	EXPECT_EQ(Vector3().limit_length(0), Vector3());
	EXPECT_EQ(Vector3().move_toward(Vector3(0, 0, 10), 3), Vector3(0, 0, 3));
	EXPECT_EQ(Vector3().move_toward(Vector3(0, 0, 10), 10), Vector3(0, 0, 10));
	// The remaining 0.000005 counts as arrived, so the target is returned although the delta is 0.
	EXPECT_EQ(Vector3(0, 0, 0.000005f).move_toward(Vector3(), 0), Vector3());
}

TEST(Vector3, SlerpRotatesAndInterpolatesLength) {
	// The length goes halfway from 1 to 2 and the direction halfway through 90 degrees, giving 1.5
	// * 0.7071 in x and y.
	const Vector3 half = Vector3(1, 0, 0).slerp(Vector3(0, 2, 0), 0.5f);
	const real_t leg = real_t(1.5 * Math::SQRT12);
	EXPECT_TRUE(half.is_equal_approx(Vector3(leg, leg, 0))) << String(half).utf8().get_data();
	EXPECT_TRUE(Vector3(0, 0, 3).slerp(Vector3(3, 0, 0), 1).is_equal_approx(Vector3(3, 0, 0)));
	EXPECT_EQ(Vector3(0, 0, 3).slerp(Vector3(3, 0, 0), 0), Vector3(0, 0, 3));
	// Opposite vectors have no common plane: straight interpolation.
	EXPECT_EQ(Vector3(1, 0, 0).slerp(Vector3(-1, 0, 0), 0.5f), Vector3(0, 0, 0));
	// A zero end falls back to lerp too.
	EXPECT_EQ(Vector3().slerp(Vector3(2, 0, 0), 0.25f), Vector3(0.5f, 0, 0));
	EXPECT_EQ(Vector3(2, 0, 0).slerp(Vector3(), 0.25f), Vector3(1.5f, 0, 0));
}

TEST(Vector3, ProjectionFamily) {
	const Vector3 n(0, 1, 0);
	const Vector3 v(3, -4, 5);
	EXPECT_EQ(v.slide(n), Vector3(3, 0, 5));
	EXPECT_EQ(v.reflect(n), Vector3(-3, -4, -5));
	EXPECT_EQ(v.bounce(n), Vector3(3, 4, 5));
	EXPECT_EQ(v.project(Vector3(0, 0, 2)), Vector3(0, 0, 5));
	EXPECT_TRUE(std::isnan(v.project(Vector3()).x));
	// A normal that is not unit length is used as given.
	EXPECT_EQ(v.slide(Vector3(0, 2, 0)), Vector3(3, 12, 5));
}

TEST(Vector3, PerComponentOperations) {
	const Vector3 v(-2.5f, 1.5f, 0.2f);
	EXPECT_EQ(v.floor(), Vector3(-3, 1, 0));
	EXPECT_EQ(v.ceil(), Vector3(-2, 2, 1));
	EXPECT_EQ(v.round(), Vector3(-3, 2, 0));
	EXPECT_EQ(v.abs(), Vector3(2.5f, 1.5f, 0.2f));
	EXPECT_EQ(v.sign(), Vector3(-1, 1, 1));
	EXPECT_EQ(Vector3(1, 5, -1).min(Vector3(3, 2, -2)), Vector3(1, 2, -2));
	EXPECT_EQ(Vector3(1, 5, -1).max(Vector3(3, 2, -2)), Vector3(3, 5, -1));
	EXPECT_EQ(Vector3(-5, 5, 0).clampf(-1, 1), Vector3(-1, 1, 0));
	EXPECT_EQ(Vector3(-1, 5, 4).posmod(3), Vector3(2, 2, 1));
	// The components show the three outcomes: -1 wraps up to 2, 5 with divisor -3 gives -1, and 4
	// is an exact multiple.
	EXPECT_EQ(Vector3(-1, 5, 4).posmodv(Vector3(3, -3, 4)), Vector3(2, -1, 0));
	EXPECT_EQ(Vector3(7.3f, -7.3f, 1).snappedf(0.5f), Vector3(7.5f, -7.5f, 1));
	// Steps apply per component: 0 leaves x alone, -7.3 goes to -7.5, and 1 lies closer to 0 than
	// to 4.
	EXPECT_EQ(Vector3(7.3f, -7.3f, 1).snapped(Vector3(0, 0.5f, 4)), Vector3(7.3f, -7.5f, 0));
	EXPECT_EQ(Vector3(1, 2, 3).lerp(Vector3(3, 6, 9), 0.5f), Vector3(2, 4, 6));
	EXPECT_EQ(Vector3(2, 2, 2).min_axis_index(), Vector3::AXIS_Z);
	EXPECT_EQ(Vector3(2, 2, 2).max_axis_index(), Vector3::AXIS_X);
	// y and z tie for the minimum and the later axis wins; in the next line they tie for the
	// maximum and the earlier one wins.
	EXPECT_EQ(Vector3(1, 0, 0).min_axis_index(), Vector3::AXIS_Z);
	EXPECT_EQ(Vector3(1, 3, 3).max_axis_index(), Vector3::AXIS_Y);
	// A comparison with NaN is false and decides as such.
	EXPECT_EQ(Vector3(NANR, 1, 2).max_axis_index(), Vector3::AXIS_X);
	// Comparing x < y first and the survivor with z explains this: 1 < NaN is false, so x stays
	// ahead, and 1 < 2 then selects z.
	EXPECT_EQ(Vector3(1, NANR, 2).max_axis_index(), Vector3::AXIS_Z);
	EXPECT_EQ(Vector3(1, NANR, 2).min_axis_index(), Vector3::AXIS_Z);
	EXPECT_EQ(Vector3(1, 2, NANR).min_axis_index(), Vector3::AXIS_Z);
}

TEST(Vector3, CurvesPerComponent) {
	const Vector3 a(0, 0, 0);
	const Vector3 b(1, 2, 3);
	const Vector3 pre = a - b;
	const Vector3 post = b + b;
	// Evenly spaced collinear points interpolate linearly.
	EXPECT_TRUE(a.cubic_interpolate(b, pre, post, 0.25f).is_equal_approx(b * 0.25f));
	// The knot times 1, -1 and 2 belong to b, pre and post, with a at time 0. They match the
	// spacing of the points, so the result stays linear.
	EXPECT_TRUE(a.cubic_interpolate_in_time(b, pre, post, 0.25f, 1, -1, 2).is_equal_approx(b * 0.25f));
	EXPECT_EQ(a.bezier_interpolate(b, b * 2, b * 3, 0.5f), b * 1.5f);
	EXPECT_EQ(a.bezier_derivative(b, b * 2, b * 3, 0.5f), b * 3);
}

TEST(Vector3, OctahedronEncoding) {
	EXPECT_EQ(Vector3(0, 0, 1).octahedron_encode(), Vector2(0.5f, 0.5f));
	// The direction straight down lies on the folded half of the octahedron, whose tip is at the
	// corners of the unit square. Encoding settles on the corner (1, 1).
	EXPECT_EQ(Vector3(0, 0, -1).octahedron_encode(), Vector2(1, 1));
	EXPECT_EQ(Vector3::octahedron_decode(Vector2(1, 1)), Vector3(0, 0, -1));
	// Components on the upper half and its rim map from [-1, 1] to [0, 1]: x = 1 gives 1 and y = 0
	// gives 0.5.
	EXPECT_EQ(Vector3(1, 0, 0).octahedron_encode(), Vector2(1, 0.5f));
	EXPECT_EQ(Vector3(0, -1, 0).octahedron_encode(), Vector2(0.5f, 0));
	// The axes cover the centre, rim and corner of the square, and two of the mixed directions
	// have a negative z to exercise the fold. All are unit length because decoding returns a unit
	// vector.
	const Vector3 directions[] = {
		Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1),
		Vector3(1, 2, 3).normalized(), Vector3(-3, 1, -2).normalized(), Vector3(0.5f, -0.5f, -0.7f).normalized(),
	};
	for (const Vector3 &d : directions) {
		const Vector2 oct = d.octahedron_encode();
		EXPECT_GE(oct.x, 0);
		EXPECT_LE(oct.x, 1);
		EXPECT_GE(oct.y, 0);
		EXPECT_LE(oct.y, 1);
		EXPECT_TRUE(Vector3::octahedron_decode(oct).is_equal_approx(d)) << String(d).utf8().get_data();
	}
}

TEST(Vector3, OctahedronTangentCarriesTheSign) {
	const Vector2 negative = Vector3(1, 0, 0).octahedron_tangent_encode(-1);
	// The plain encoding (1, 0.5) has its y squeezed into one half of the range: 0.5 * 0.5 + 0.5 =
	// 0.75 for a positive sign, and the mirrored 1 - 0.75 = 0.25 for a negative one.
	EXPECT_EQ(negative, Vector2(1, 0.25f));
	// Starts at 0, which decoding should not produce here, so the check below proves that the
	// output parameter was written.
	real_t sign = 0;
	EXPECT_EQ(Vector3::octahedron_tangent_decode(negative, &sign), Vector3(1, 0, 0));
	EXPECT_EQ(sign, -1);
	const Vector2 positive = Vector3(1, 0, 0).octahedron_tangent_encode(1);
	EXPECT_EQ(positive, Vector2(1, 0.75f));
	EXPECT_EQ(Vector3::octahedron_tangent_decode(positive, &sign), Vector3(1, 0, 0));
	EXPECT_EQ(sign, 1);
	// A y of 0 is lifted to the bias, so the packed value stays off 0.5 for either sign.
	const Vector2 low = Vector3(0, -1, 0).octahedron_tangent_encode(-1);
	EXPECT_LT(low.y, 0.5f);
	// A sign of 0 is packed like a positive one, in the upper half.
	EXPECT_EQ(Vector3(0, -1, 0).octahedron_tangent_encode(0).y, 3.0518509e-05f * 0.5f + 0.5f);
	const Vector3 d = Vector3(-3, 1, -2).normalized();
	EXPECT_TRUE(Vector3::octahedron_tangent_decode(d.octahedron_tangent_encode(-1), &sign).is_equal_approx(d));
	EXPECT_EQ(sign, -1);
}

TEST(Vector3, AnyPerpendicular) {
	// Both expected vectors equal the input crossed with (1, 0, 0). The result is fixed for a
	// given input, so a change of helper axis would show up here.
	EXPECT_EQ(Vector3(0, 1, 0).get_any_perpendicular(), Vector3(0, 0, -1));
	EXPECT_EQ(Vector3(0, 0, 1).get_any_perpendicular(), Vector3(0, 1, 0));
	const Vector3 v(3, -1, 2);
	EXPECT_NEAR(v.get_any_perpendicular().dot(v), 0, 1e-6);
	// Created after the successful calls, so the count of 1 belongs to the failing call below.
	ErrorCapture ec;
	EXPECT_EQ(Vector3(0, 0.000001f, 0).get_any_perpendicular(), Vector3());
	// ASSERT stops the test here, so last() is not read when nothing was captured.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "get_any_perpendicular");
	EXPECT_EQ(ec.last().error, "Condition \"is_zero_approx()\" is true. Returning: Vector3(0, 0, 0)");
	EXPECT_EQ(ec.last().message, "The Vector3 must not be zero.");
}

TEST(Vector3, EqualitySameAndFinite) {
	const Vector3 with_nan(1, NANR, 2);
	EXPECT_TRUE(with_nan.is_same(with_nan));
	EXPECT_FALSE(with_nan.is_equal_approx(with_nan));
	EXPECT_FALSE(with_nan.is_finite());
	EXPECT_TRUE(Vector3(0.000001f, -0.000001f, 0).is_zero_approx());
	EXPECT_TRUE(Vector3(100000, 0, 1).is_equal_approx(Vector3(100000.9f, 0, 1)));
	EXPECT_EQ(Vector3i(Vector3(1.9f, -1.9f, NANR)), Vector3i(1, -1, 0));
	EXPECT_EQ(Vector3(Vector3i(1, -2, 3)), Vector3(1, -2, 3));
}
