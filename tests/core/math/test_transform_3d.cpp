/*
 * Checks a 3D affine transform, made of a basis and an origin, through products, inverses, moves,
 * scaling, rotation, aiming, blending and comparison. Many tests share one constant whose basis is
 * sheared and unevenly scaled, so swapping rows with columns or the left side with the right
 * changes the numbers. In-place methods run on a copy of that constant and must match the methods
 * that return a new value. Exact equality is used where both sides should do the same arithmetic,
 * and near() where rounding may differ.
 */
#include "core/math/transform_3d.h"

#include "core/math/quaternion.h"
#include "tests/core/math/rotation_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotation_test;

namespace {

// A general transform: sheared and scaled basis, moved origin.
const Transform3D GENERAL_TRANSFORM_3D(Basis(2, 1, 0.5f, 0.3f, 3, 1, 1, 0.2f, 4), Vector3(5, 6, 7));

} // namespace

TEST(Transform3D, TextForm) {
	// The text lists basis columns, while the nine-number constructor takes rows. The constant's
	// first row is 2, 1, 0.5, yet X prints as (2.0, 0.3, 1.0), the first number of each row.
	EXPECT_EQ(utf8_of(Transform3D()), "[X: (1.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0), Z: (0.0, 0.0, 1.0), O: (0.0, 0.0, 0.0)]");
	EXPECT_EQ(utf8_of(GENERAL_TRANSFORM_3D), "[X: (2.0, 0.3, 1.0), Y: (1.0, 3.0, 0.2), Z: (0.5, 1.0, 4.0), O: (5.0, 6.0, 7.0)]");
}

TEST(Transform3D, Constructors) {
	EXPECT_EQ(Transform3D(2, 1, 0.5f, 0.3f, 3, 1, 1, 0.2f, 4, 5, 6, 7), GENERAL_TRANSFORM_3D);
	// The vector constructor takes columns, so feeding back get_column() results must rebuild the
	// same transform without any transposing.
	EXPECT_EQ(Transform3D(GENERAL_TRANSFORM_3D.basis.get_column(0), GENERAL_TRANSFORM_3D.basis.get_column(1), GENERAL_TRANSFORM_3D.basis.get_column(2), GENERAL_TRANSFORM_3D.origin), GENERAL_TRANSFORM_3D);
	EXPECT_EQ(Transform3D().basis, Basis());
	EXPECT_EQ(Transform3D().origin, Vector3());
}

TEST(Transform3D, ProductAndPoints) {
	// The axis already has unit length, 0.36 + 0.64 = 1. That makes b a pure rotation plus an
	// offset, which the xform_inv() round trip at the end of this test relies on.
	const Transform3D b(Basis(Vector3(0.6f, 0, 0.8f), 1.2f), Vector3(-1, 2, 0.5f));
	const Vector3 p(0.3f, -0.7f, 1.9f);
	EXPECT_TRUE(near(GENERAL_TRANSFORM_3D.xform(p), GENERAL_TRANSFORM_3D.basis.xform(p) + GENERAL_TRANSFORM_3D.origin));
	// The product applies its right side first. The two sides round in a different order, hence
	// the wider tolerance.
	EXPECT_TRUE(near((GENERAL_TRANSFORM_3D * b).xform(p), GENERAL_TRANSFORM_3D.xform(b.xform(p)), 1e-5f));
	EXPECT_EQ((GENERAL_TRANSFORM_3D * b).basis, GENERAL_TRANSFORM_3D.basis * b.basis);
	Transform3D c = GENERAL_TRANSFORM_3D;
	c *= b;
	EXPECT_EQ(c, GENERAL_TRANSFORM_3D * b);
	EXPECT_TRUE(near(b.xform_inv(b.xform(p)), p));
}

TEST(Transform3D, Inverses) {
	// Multiplying from both sides checks the basis and the origin of the inverse in either order.
	// The shear and scale in the constant need the affine form.
	EXPECT_TRUE(near(GENERAL_TRANSFORM_3D * GENERAL_TRANSFORM_3D.affine_inverse(), Transform3D()));
	EXPECT_TRUE(near(GENERAL_TRANSFORM_3D.affine_inverse() * GENERAL_TRANSFORM_3D, Transform3D()));
	Transform3D t = GENERAL_TRANSFORM_3D;
	t.affine_invert();
	EXPECT_EQ(t, GENERAL_TRANSFORM_3D.affine_inverse());

	// With a pure rotation the cheaper inverse() is valid, so it has to agree with
	// affine_inverse().
	const Transform3D r(Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f)), Vector3(1, 2, 3));
	EXPECT_TRUE(near(r * r.inverse(), Transform3D()));
	EXPECT_TRUE(near(r.inverse(), r.affine_inverse()));
	t = r;
	t.invert();
	EXPECT_EQ(t, r.inverse());
	// The plain inverse is wrong for a scaled basis.
	EXPECT_FALSE((GENERAL_TRANSFORM_3D * GENERAL_TRANSFORM_3D.inverse()).is_equal_approx(Transform3D()));
}

TEST(Transform3D, SingularAffineInverse) {
	ErrorCapture ec;
	// The second row is twice the first, so the determinant is 0. The inverse then holds
	// non-finite values and no error is reported, which leaves the check to the caller.
	const Transform3D singular(Basis(1, 2, 3, 2, 4, 6, 1, 0, 1), Vector3(1, 1, 1));
	EXPECT_FALSE(singular.affine_inverse().is_finite());
	EXPECT_TRUE(ec.empty());
}

TEST(Transform3D, Translation) {
	Transform3D t = GENERAL_TRANSFORM_3D;
	t.translate_local(Vector3(1, 2, 3));
	// A local move goes through the basis before it reaches the origin. For x that is 2*1 + 1*2 +
	// 0.5*3 = 5.5, and 5 + 5.5 = 10.5.
	EXPECT_TRUE(near(t.origin, Vector3(10.5f, 15.3f, 20.4f)));
	t = GENERAL_TRANSFORM_3D;
	t.translate_local(1, 2, 3);
	EXPECT_TRUE(near(t.origin, Vector3(10.5f, 15.3f, 20.4f)));
	EXPECT_TRUE(near(GENERAL_TRANSFORM_3D.translated_local(Vector3(1, 2, 3)).origin, Vector3(10.5f, 15.3f, 20.4f)));
	// A plain move is added in parent space, so the basis plays no part: (5, 6, 7) + (1, 2, 3) =
	// (6, 8, 10).
	EXPECT_EQ(GENERAL_TRANSFORM_3D.translated(Vector3(1, 2, 3)).origin, Vector3(6, 8, 10));
	EXPECT_EQ(GENERAL_TRANSFORM_3D.translated(Vector3(1, 2, 3)).basis, GENERAL_TRANSFORM_3D.basis);
}

TEST(Transform3D, ScaleSides) {
	// Scaling from the parent side multiplies the rows and the origin too, so the origin goes from
	// (5, 6, 7) to (5*2, 6*3, 7*5).
	const Transform3D s = GENERAL_TRANSFORM_3D.scaled(Vector3(2, 3, 5));
	EXPECT_EQ(s.basis.rows[0], GENERAL_TRANSFORM_3D.basis.rows[0] * 2);
	EXPECT_EQ(s.basis.rows[1], GENERAL_TRANSFORM_3D.basis.rows[1] * 3);
	EXPECT_EQ(s.basis.rows[2], GENERAL_TRANSFORM_3D.basis.rows[2] * 5);
	EXPECT_EQ(s.origin, Vector3(10, 18, 35));
	Transform3D t = GENERAL_TRANSFORM_3D;
	t.scale(Vector3(2, 3, 5));
	EXPECT_EQ(t, s);

	// Local scaling happens before the transform, so it stretches columns instead of rows and
	// leaves the origin in place.
	const Transform3D local = GENERAL_TRANSFORM_3D.scaled_local(Vector3(2, 3, 5));
	EXPECT_EQ(local.basis.get_column(0), GENERAL_TRANSFORM_3D.basis.get_column(0) * 2);
	EXPECT_EQ(local.basis.get_column(2), GENERAL_TRANSFORM_3D.basis.get_column(2) * 5);
	EXPECT_EQ(local.origin, Vector3(5, 6, 7));
}

TEST(Transform3D, RotationSides) {
	const Vector3 z(0, 0, 1);
	const Transform3D r = GENERAL_TRANSFORM_3D.rotated(z, 0.5f);
	// A parent-side rotation swings the origin around the parent's zero point as well as turning
	// the basis. The local form below only turns the basis, from the right.
	EXPECT_TRUE(near(r.origin, Basis(z, 0.5f).xform(GENERAL_TRANSFORM_3D.origin)));
	EXPECT_TRUE(near(r.basis, Basis(z, 0.5f) * GENERAL_TRANSFORM_3D.basis));
	const Transform3D local = GENERAL_TRANSFORM_3D.rotated_local(z, 0.5f);
	EXPECT_EQ(local.origin, GENERAL_TRANSFORM_3D.origin);
	EXPECT_TRUE(near(local.basis, GENERAL_TRANSFORM_3D.basis * Basis(z, 0.5f)));
	Transform3D t = GENERAL_TRANSFORM_3D;
	t.rotate(z, 0.5f);
	EXPECT_EQ(t, r);
}

TEST(Transform3D, LookAt) {
	ErrorCapture ec;
	// The target lies straight down -Z from (5, 6, 7). An identity basis therefore means that -Z
	// is the axis aimed at the target when the last argument is false, and that the old shear and
	// scale are dropped.
	const Transform3D t = GENERAL_TRANSFORM_3D.looking_at(Vector3(5, 6, 0), Vector3(0, 1, 0), false);
	EXPECT_TRUE(near(t.basis, Basis()));
	EXPECT_EQ(t.origin, Vector3(5, 6, 7));

	Transform3D u = GENERAL_TRANSFORM_3D;
	u.set_look_at(Vector3(1, 1, 1), Vector3(1, 1, -5), Vector3(0, 1, 0), false);
	EXPECT_TRUE(near(u.basis, Basis()));
	EXPECT_EQ(u.origin, Vector3(1, 1, 1));

	// With the last argument true, +Z is aimed instead, so the Z column becomes the direction to
	// the target, (1, 0, 0).
	const Transform3D front = Transform3D().looking_at(Vector3(3, 0, 0), Vector3(0, 1, 0), true);
	EXPECT_TRUE(near(front.basis.get_column(2), Vector3(1, 0, 0)));
	// Must come before the next call, so that the single report counted below belongs to that call
	// alone.
	EXPECT_TRUE(ec.empty());

	// Looking straight up the up vector warns.
	const Transform3D up = Transform3D().looking_at(Vector3(0, 5, 0));
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_TRUE(up.basis.is_orthonormal());
}

TEST(Transform3D, InterpolateWith) {
	const Basis r0 = Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f));
	const Basis r1 = Basis::from_euler(Vector3(-0.2f, 0.4f, 0.1f));
	const Transform3D from(r0 * Basis::from_scale(Vector3(1, 2, 3)), Vector3(1, 2, 3));
	const Transform3D to(r1 * Basis::from_scale(Vector3(3, 2, 1)), Vector3(-1, 0, 5));
	EXPECT_TRUE(near(from.interpolate_with(to, 0), from, 1e-5f));
	EXPECT_TRUE(near(from.interpolate_with(to, 1), to, 1e-5f));

	const Transform3D mid = from.interpolate_with(to, 0.5f);
	// Origin and scale blend linearly, for example x is (1 + -1) / 2 = 0 and the first scale is (1
	// + 3) / 2 = 2. The rotation takes the spherical path on its own.
	EXPECT_TRUE(near(mid.origin, Vector3(0, 1, 4)));
	EXPECT_TRUE(near(mid.basis.get_scale(), Vector3(2, 2, 2), 1e-5f));
	EXPECT_TRUE(same_rotation(mid.basis.get_rotation_quaternion(), r0.get_quaternion().slerp(r1.get_quaternion(), 0.5f).normalized()));

	// A mirrored transform passes through zero scale towards its mirror image.
	const Transform3D mirrored(r0 * Basis::from_scale(Vector3(-1, -1, -1)), Vector3());
	const Transform3D plain(r0, Vector3());
	// Both ends share the rotation r0, so just the scale moves, from 1 to -1, and it is 0 halfway.
	const Transform3D through = plain.interpolate_with(mirrored, 0.5f);
	EXPECT_TRUE(near(through.basis, Basis(0, 0, 0, 0, 0, 0, 0, 0, 0)));
}

TEST(Transform3D, OrthonormalizeAndComparisons) {
	const Transform3D o = GENERAL_TRANSFORM_3D.orthonormalized();
	EXPECT_TRUE(o.basis.is_orthonormal());
	EXPECT_EQ(o.origin, GENERAL_TRANSFORM_3D.origin);
	Transform3D t = GENERAL_TRANSFORM_3D;
	t.orthonormalize();
	EXPECT_EQ(t, o);
	t = GENERAL_TRANSFORM_3D;
	t.orthogonalize();
	EXPECT_TRUE(t.basis.is_orthogonal());
	EXPECT_TRUE(near(t.basis.get_scale(), GENERAL_TRANSFORM_3D.basis.get_scale()));
	EXPECT_EQ(t, GENERAL_TRANSFORM_3D.orthogonalized());

	const Transform3D n(Basis(), Vector3(NAN, 0, 0));
	// NaN never equals itself in a float comparison, so is_equal_approx() fails even against the
	// same object. is_same() treats matching NaNs as equal.
	EXPECT_TRUE(n.is_same(n));
	EXPECT_FALSE(n.is_equal_approx(n));
	EXPECT_FALSE(n.is_finite());
	// These two offsets bracket the tolerance for an origin x of 5: 0.000001 is accepted and 0.001
	// is not.
	EXPECT_TRUE(GENERAL_TRANSFORM_3D.is_equal_approx(GENERAL_TRANSFORM_3D.translated(Vector3(0.000001f, 0, 0))));
	EXPECT_FALSE(GENERAL_TRANSFORM_3D.is_equal_approx(GENERAL_TRANSFORM_3D.translated(Vector3(0.001f, 0, 0))));
}
