/*
 * Checks Quaternion construction, products, logarithms and interpolation, mostly by comparing with
 * the equivalent Basis or with a rotation whose angle is known in advance. A quaternion and its
 * negation stand for the same rotation, and several tests pass negated inputs to pin down where
 * that sign is ignored and where it matters. Rotations about one shared axis reduce the
 * interpolation tests to arithmetic on plain angles.
 */
#include "core/math/quaternion.h"

#include "tests/core/math/rotation_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotation_test;

namespace {

// The three components are non-zero and different, so a swapped or dropped axis shows up in the
// results.
const Vector3 AXIS(0.48f, 0.6f, 0.64f); // Unit length.

} // namespace

TEST(Quaternion, TextFormHasNoTrailingZeros) {
	EXPECT_EQ(utf8_of(Quaternion()), "(0, 0, 0, 1)");
	EXPECT_EQ(utf8_of(Quaternion(0.5f, 0, 0, 1)), "(0.5, 0, 0, 1)");
	EXPECT_EQ(utf8_of(Quaternion(-0.25f, 1.5f, 0, -3)), "(-0.25, 1.5, 0, -3)");
}

TEST(Quaternion, ShortestArc) {
	struct Case {
		Vector3 from, to;
		Quaternion expected;
	};
	// A 90 degree turn has sin(45) = cos(45) = 0.7071 as its axis part and w. The second row uses
	// lengths 2 and 3 to show that only directions count; its axis is -y because x cross z is -y.
	const Case cases[] = {
		{ Vector3(1, 0, 0), Vector3(0, 1, 0), Quaternion(0, 0, 0.70710677f, 0.70710677f) },
		{ Vector3(2, 0, 0), Vector3(0, 0, 3), Quaternion(0, -0.70710677f, 0, 0.70710677f) },
		// Opposite directions turn about a perpendicular of the first vector.
		{ Vector3(1, 0, 0), Vector3(-1, 0, 0), Quaternion(0, 0, 1, 0) },
		{ Vector3(0, 1, 0), Vector3(0, -1, 0), Quaternion(0, 0, -1, 0) },
		// The same direction, or a zero vector: the identity.
		{ Vector3(1, 0, 0), Vector3(1, 0, 0), Quaternion() },
		{ Vector3(1, 0, 0), Vector3(5, 0, 0), Quaternion() },
		{ Vector3(0, 0, 0), Vector3(1, 0, 0), Quaternion() },
	};
	ErrorCapture ec;
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.from) + " to " + utf8_of(c.to));
		const Quaternion q(c.from, c.to);
		EXPECT_TRUE(near(q, c.expected));
	}
	const Vector3 a(1, -2, 0.5f), b(-0.3f, 0.4f, 2);
	// Basis serves as an independent check: the rotation must carry the direction of a onto that
	// of b.
	EXPECT_TRUE(near(Basis(Quaternion(a, b)).xform(a.normalized()), b.normalized()));
	EXPECT_TRUE(ec.empty());
}

TEST(Quaternion, AxisAngleConstructor) {
	EXPECT_TRUE(near(Quaternion(Vector3(1, 2, 3), 0.7f), Quaternion(Vector3(1, 2, 3).normalized(), 0.7f)));
	// A zero axis produces four zeros, not the identity, unlike the zero vector in the two-vector
	// constructor.
	EXPECT_EQ(Quaternion(Vector3(0, 0, 0), 0.7f), Quaternion(0, 0, 0, 0));
	const Quaternion q(AXIS, 0.9f);
	EXPECT_TRUE(near(Basis(q), Basis(AXIS, 0.9f)));
	EXPECT_NEAR(q.get_angle(), 0.9f, 1e-6f);
	EXPECT_TRUE(near(q.get_axis(), AXIS));
}

TEST(Quaternion, FromEulerIsYXZ) {
	const Vector3 e(0.3f, -0.7f, 1.1f);
	const Quaternion q = Quaternion::from_euler(e);
	// The reference has five decimals, hence the looser tolerance. The next check reaches the same
	// rotation through matrices.
	EXPECT_TRUE(near(q, Quaternion(-0.05754f, -0.36242f, 0.52917f, 0.76506f), 1e-5f));
	EXPECT_TRUE(near(q, Basis::from_euler(e, EULER_ORDER_YXZ).get_quaternion(), 1e-6f));
	// The angles come back unchanged only because the middle one, x = 0.3, lies within a quarter
	// turn of zero; beyond that another triple describes the same rotation.
	EXPECT_TRUE(near(q.get_euler(), e, 1e-5f));
	EXPECT_TRUE(near(q.get_euler(EULER_ORDER_ZXY), Basis(q).get_euler(EULER_ORDER_ZXY)));
}

TEST(Quaternion, InvalidEulerOrderReports) {
	ErrorCapture ec;
	// The valid orders are 0 to 5. Any other value reports one error and yields a zero vector.
	EXPECT_EQ(Quaternion(AXIS, 0.5f).get_euler(EulerOrder(6)), Vector3());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "get_euler");
	EXPECT_EQ(ec.last().message, "Invalid parameter for get_euler(order)");
}

TEST(Quaternion, ProductMatchesMatrixProduct) {
	const Quaternion p(AXIS, 0.9f);
	const Quaternion q(Vector3(0, 0.6f, -0.8f), -2.1f);
	// As with matrices, the right-hand factor is applied first.
	EXPECT_TRUE(near(Basis(p * q), Basis(p) * Basis(q)));
	Quaternion r = p;
	r *= q;
	EXPECT_EQ(r, p * q);
	EXPECT_TRUE(near(p * p.inverse(), Quaternion()));
	// The exact match shows that inverse() only negates the axis part and does not divide by the
	// length, so it is a true inverse for unit quaternions only.
	EXPECT_EQ(p.inverse(), Quaternion(-p.x, -p.y, -p.z, p.w));
}

TEST(Quaternion, LengthAndNormalization) {
	EXPECT_EQ(Quaternion(1, 2, 2, 4).length(), 5);
	EXPECT_TRUE(near(Quaternion(1, 2, 2, 4).normalized(), Quaternion(0.2f, 0.4f, 0.4f, 0.8f)));
	Quaternion q(0, 3, 0, 4);
	q.normalize();
	EXPECT_TRUE(near(q, Quaternion(0, 0.6f, 0, 0.8f)));
	// Normalizing a zero quaternion divides zero by zero, so callers have to rule out zero length
	// themselves.
	const Quaternion zero = Quaternion(0, 0, 0, 0).normalized();
	EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.w));
	// The results fit a tolerance of 0.001 on the squared length: 1.0004 squared is about 1.0008,
	// while 1.0005 squared is just over 1.001.
	EXPECT_TRUE(Quaternion(0, 0, 0, 1.0004f).is_normalized());
	EXPECT_FALSE(Quaternion(0, 0, 0, 1.0005f).is_normalized());
}

TEST(Quaternion, AngleTo) {
	const Quaternion a(AXIS, 0.3f);
	EXPECT_NEAR(a.angle_to(Quaternion(AXIS, 1.0f)), 0.7f, 1e-5f);
	// Negating one side does not change the rotation, so the angle must still be 1.0 - 0.3 = 0.7.
	EXPECT_NEAR(a.angle_to(-Quaternion(AXIS, 1.0f)), 0.7f, 1e-5f);
	EXPECT_NEAR(Quaternion().angle_to(Quaternion(Vector3(1, 0, 0), PI)), PI, 1e-5f);
	EXPECT_EQ(a.angle_to(a), 0);
}

TEST(Quaternion, LogAndExp) {
	EXPECT_EQ(Quaternion(0.000001f, 0, 0, 0).exp(), Quaternion());
	EXPECT_EQ(Quaternion().log(), Quaternion(0, 0, 0, 0));
	// The negated identity is no rotation either, so its logarithm is zero as well.
	EXPECT_EQ(Quaternion(0, 0, 0, -1).log(), Quaternion(0, 0, 0, 0));
	for (real_t angle : { 0.7f, 2.5f }) {
		SCOPED_TRACE(angle);
		const Quaternion q(AXIS, angle);
		const Quaternion ln = q.log();
		EXPECT_EQ(ln.w, 0);
		// The logarithm holds the axis times the full angle, not the half angle stored in the
		// quaternion, and exp() expects the same form.
		EXPECT_TRUE(near(Vector3(ln.x, ln.y, ln.z), AXIS * angle));
		EXPECT_TRUE(near(ln.exp(), q));
	}
	// Close to the identity the axis is taken unscaled.
	const Quaternion small(AXIS, 0.006f);
	EXPECT_TRUE(near(small.log().exp(), Quaternion(0.000004f, 0.000005f, 0.000006f, 1), 1e-6f));
	// Non-finite input gives the identity.
	EXPECT_EQ(Quaternion(INFINITY, 0, 0, 0).exp(), Quaternion());
	EXPECT_EQ(Quaternion(NAN, 0, 0, 0).exp(), Quaternion());
}

TEST(Quaternion, SlerpTakesShorterArc) {
	const Quaternion a(AXIS, 0.2f);
	const Quaternion b(Vector3(0, 0, 1), 1.4f);
	EXPECT_TRUE(near(a.slerp(b, 0), a));
	EXPECT_TRUE(near(a.slerp(b, 1), b));
	EXPECT_TRUE(near(a.slerp(-b, 1), b));
	for (real_t w : { 0.25f, 0.5f, 0.9f }) {
		SCOPED_TRACE(w);
		// When the inputs lie in opposite halves, slerp flips one of them, so the sign of the
		// target has no effect on the path.
		EXPECT_TRUE(near(a.slerp(-b, w), a.slerp(b, w)));
		EXPECT_NEAR(a.slerp(b, w).length(), 1, 1e-6f);
		// The angle covered grows in proportion to the weight, which a plain linear blend would
		// not give.
		EXPECT_NEAR(a.angle_to(a.slerp(b, w)), a.angle_to(b) * w, 1e-5f);
	}
	const Quaternion z90(Vector3(0, 0, 1), HALF_PI);
	EXPECT_TRUE(near(Quaternion().slerp(z90, 0.5f), Quaternion(Vector3(0, 0, 1), HALF_PI / 2)));
	// Nearly equal rotations blend linearly.
	const Quaternion c(AXIS, 0.2001f);
	// At 0.0001 radians apart the usual formula would divide by a sine close to zero, so the
	// midpoint is simply the average.
	EXPECT_TRUE(near(a.slerp(c, 0.5f), (a + c) * 0.5f));
}

TEST(Quaternion, SlerpniKeepsTheSign) {
	const Quaternion z90(Vector3(0, 0, 1), HALF_PI);
	// Towards -z90 the blend runs the long way round: 135 degrees at the middle.
	const Quaternion long_way = Quaternion().slerpni(-z90, 0.5f);
	// As four-dimensional vectors, the identity and -z90 are 180 - 45 = 135 degrees apart. Half of
	// that is 67.5, and a rotation turns by twice that angle, 135.
	EXPECT_NEAR(Quaternion().angle_to(long_way), PI * 0.75f, 1e-5f);
	EXPECT_NEAR(Quaternion().angle_to(Quaternion().slerpni(z90, 0.5f)), PI * 0.25f, 1e-5f);
	// Nearly parallel: the receiver unchanged.
	const Quaternion a(AXIS, 0.2f);
	EXPECT_EQ(a.slerpni(Quaternion(AXIS, 0.21f), 0.5f), a);
}

TEST(Quaternion, SphericalCubicFollowsUniformKeys) {
	const Vector3 axis(1, 0, 0);
	// The keys sit at evenly spaced angles of -0.5, 0, 0.5 and 1, so the cubic becomes a straight
	// line and the middle is exactly 0.25.
	const Quaternion pre(axis, -0.5f), from(axis, 0), to(axis, 0.5f), post(axis, 1.0f);
	EXPECT_TRUE(near(from.spherical_cubic_interpolate(to, pre, post, 0), from));
	EXPECT_TRUE(near(from.spherical_cubic_interpolate(to, pre, post, 1), to));
	EXPECT_TRUE(near(from.spherical_cubic_interpolate(to, pre, post, 0.5f), Quaternion(axis, 0.25f)));
	// Times of -1, 0, 1 and 2 are evenly spaced too, so the timed version must agree with the
	// untimed one.
	EXPECT_TRUE(near(from.spherical_cubic_interpolate_in_time(to, pre, post, 0.5f, 1, -1, 2), Quaternion(axis, 0.25f)));
	// Keys of either sign give the same curve.
	EXPECT_TRUE(same_rotation(from.spherical_cubic_interpolate(-to, -pre, post, 0.3f), from.spherical_cubic_interpolate(to, pre, post, 0.3f)));
	// A farther post key bends the curve: the scalar spline of the rotation angle gives 0.1875.
	const Quaternion far_post(axis, 2.0f);
	// With angles -0.5, 0, 0.5 and 2 the spline at 0.5 is 0.5 * (1 * 0.5 - 1 * 0.25 + 1 * 0.125) =
	// 0.1875.
	const Quaternion bent = from.spherical_cubic_interpolate(to, pre, far_post, 0.5f);
	EXPECT_TRUE(near(bent, Quaternion(axis, 0.1875f)));
}

TEST(Quaternion, SphericalCubicDegenerateKeys) {
	const Quaternion from;
	const Quaternion to(Vector3(1, 0, 0), 200 * PI / 180);
	const Quaternion post(Vector3(0, 0, 1), PI);
	// `to` is flipped to the short way; then `post` meets a dot product of exactly +0.
	const Quaternion q = from.spherical_cubic_interpolate(to, from, post, 0.5f);
	EXPECT_TRUE(q.is_finite());
	EXPECT_NEAR(q.length(), 1, 1e-5f);
	// Only the rotation is compared, because the flipped key may be reached with the opposite
	// sign.
	EXPECT_TRUE(same_rotation(from.spherical_cubic_interpolate(to, from, post, 1), to));
	// Zero time spans must not divide by zero.
	const Quaternion t = from.spherical_cubic_interpolate_in_time(to, from, post, 0.5f, 0, 0, 1);
	EXPECT_TRUE(t.is_finite());
}

TEST(Quaternion, ComparisonsAndNaN) {
	const Quaternion n(NAN, 0, 0, 1);
	EXPECT_TRUE(n.is_same(n));
	EXPECT_FALSE(n.is_equal_approx(n));
	EXPECT_FALSE(n.is_finite());
	// Negative zero equals positive zero here, so is_same is not a comparison of bits.
	EXPECT_TRUE(Quaternion(-0.0f, 0, 0, 1).is_same(Quaternion()));
	EXPECT_TRUE(Quaternion(0.000001f, 0, 0, 1).is_equal_approx(Quaternion()));
	EXPECT_FALSE(Quaternion(0.0001f, 0, 0, 1).is_equal_approx(Quaternion()));
	// Indices run x, y, z, w, so 2 selects z and the scalar part comes last.
	EXPECT_EQ(Quaternion(1, 2, 3, 4)[2], 3);
}
