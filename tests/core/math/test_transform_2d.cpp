/*
 * Checks Transform2D, two basis columns and an origin, against values worked out by hand and
 * against its own products and inverses. Many tests start from one constant transform that is
 * scaled, skewed and moved, since a pure rotation would hide mistakes in scale or skew; its
 * mirrored twin covers negative determinants. Several methods that change the object in place are
 * held to the result of the matching method that returns a new transform.
 */
#include "core/math/transform_2d.h"

#include "tests/core/math/rotation_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotation_test;

namespace {

// A general transform: scaled, skewed and moved.
const Transform2D GENERAL_TRANSFORM_2D(Vector2(2, 0.5f), Vector2(-0.3f, 1.5f), Vector2(3, 4));
// GENERAL_TRANSFORM_2D with its Y axis mirrored.
const Transform2D GENERAL_TRANSFORM_2D_MIRRORED(Vector2(2, 0.5f), Vector2(0.3f, -1.5f), Vector2(3, 4));

} // namespace

TEST(Transform2D, TextForm) {
	EXPECT_EQ(utf8_of(Transform2D()), "[X: (1.0, 0.0), Y: (0.0, 1.0), O: (0.0, 0.0)]");
	EXPECT_EQ(utf8_of(GENERAL_TRANSFORM_2D), "[X: (2.0, 0.5), Y: (-0.3, 1.5), O: (3.0, 4.0)]");
}

TEST(Transform2D, Constructors) {
	EXPECT_EQ(Transform2D(1, 2, 3, 4, 5, 6), Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)));
	const Transform2D t(0.5f, Vector2(2, 3), 0.2f, Vector2(5, 6));
	// X lies at the rotation angle with length 2. Y lies a quarter turn past rotation plus skew,
	// 0.5 + 0.2 = 0.7, with length 3, which gives (-3 sin 0.7, 3 cos 0.7).
	EXPECT_TRUE(near(t.columns[0], Vector2(2 * std::cos(0.5f), 2 * std::sin(0.5f))));
	EXPECT_TRUE(near(t.columns[1], Vector2(-3 * std::sin(0.7f), 3 * std::cos(0.7f))));
	EXPECT_EQ(t.get_origin(), Vector2(5, 6));
	const Transform2D r(HALF_PI, Vector2(1, 2));
	EXPECT_TRUE(near(r.xform(Vector2(1, 0)), Vector2(1, 3)));
}

TEST(Transform2D, PointsAndDirections) {
	// x is 2 * 1 - 0.3 * 2 + 3 = 4.4 and y is 0.5 * 1 + 1.5 * 2 + 4 = 7.5; the basis form leaves
	// out the origin.
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.xform(Vector2(1, 2)), Vector2(4.4f, 7.5f)));
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.basis_xform(Vector2(1, 2)), Vector2(1.4f, 3.5f)));
	// The result is the dot product with each column: 2 * 1 + 0.5 * 2 = 3 and -0.3 * 1 + 1.5 * 2 =
	// 2.7. That applies the transposed basis, a true inverse only when the basis is orthonormal,
	// so the round trip below uses a plain rotation.
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.basis_xform_inv(Vector2(1, 2)), Vector2(3, 2.7f)));
	const Transform2D r(0.7f, Vector2(3, -2));
	EXPECT_TRUE(near(r.xform_inv(r.xform(Vector2(5, 6))), Vector2(5, 6)));
}

TEST(Transform2D, ProductAndInverses) {
	const Transform2D b(0.4f, Vector2(1, 2), -0.1f, Vector2(-1, 0.5f));
	const Vector2 p(0.7f, -1.3f);
	// In a product the right-hand transform acts first.
	EXPECT_TRUE(near((GENERAL_TRANSFORM_2D * b).xform(p), GENERAL_TRANSFORM_2D.xform(b.xform(p))));
	Transform2D c = GENERAL_TRANSFORM_2D;
	c *= b;
	EXPECT_EQ(c, GENERAL_TRANSFORM_2D * b);

	EXPECT_NEAR(GENERAL_TRANSFORM_2D.determinant(), 3.15f, 1e-6f);
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D * GENERAL_TRANSFORM_2D.affine_inverse(), Transform2D()));
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.affine_inverse() * GENERAL_TRANSFORM_2D, Transform2D()));
	Transform2D d = GENERAL_TRANSFORM_2D;
	d.affine_invert();
	EXPECT_EQ(d, GENERAL_TRANSFORM_2D.affine_inverse());

	const Transform2D r(0.9f, Vector2(3, -2));
	EXPECT_TRUE(near(r * r.inverse(), Transform2D()));
	Transform2D e = r;
	e.invert();
	EXPECT_EQ(e, r.inverse());
	// The plain inverse is only right for orthonormal transforms.
	EXPECT_FALSE((GENERAL_TRANSFORM_2D * GENERAL_TRANSFORM_2D.inverse()).is_equal_approx(Transform2D()));
}

TEST(Transform2D, SingularAffineInverse) {
	ErrorCapture ec;
	// The columns are parallel, so the determinant is 1 * 4 - 2 * 2 = 0 and its reciprocal is
	// infinite. The signs follow the swapped and negated entries, and the origin becomes NaN
	// because 0 times infinity is NaN. No error is reported.
	const Transform2D singular(Vector2(1, 2), Vector2(2, 4), Vector2(0, 0));
	const Transform2D inv = singular.affine_inverse();
	EXPECT_EQ(inv.columns[0], Vector2(INFINITY, -INFINITY));
	EXPECT_EQ(inv.columns[1], Vector2(-INFINITY, INFINITY));
	EXPECT_TRUE(std::isnan(inv.columns[2].x) && std::isnan(inv.columns[2].y));
	EXPECT_TRUE(ec.empty());
}

TEST(Transform2D, Decomposition) {
	// Scale is the column lengths, sqrt(4 + 0.25) and sqrt(0.09 + 2.25), with the determinant's
	// sign put on Y.
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.get_scale(), Vector2(2.0615528f, 1.5297059f)));
	// Skew is Y's angle less the rotation and a quarter turn: 1.768192 - 0.244979 - 1.570796 =
	// -0.047583.
	EXPECT_NEAR(GENERAL_TRANSFORM_2D.get_skew(), -0.0475831f, 1e-6f);
	EXPECT_NEAR(GENERAL_TRANSFORM_2D.get_rotation(), std::atan2(0.5f, 2.0f), 1e-7f);
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D_MIRRORED.get_scale(), Vector2(2.0615528f, -1.5297059f)));

	// Rebuilding from the parts gives the transform back.
	const Transform2D rebuilt(GENERAL_TRANSFORM_2D.get_rotation(), GENERAL_TRANSFORM_2D.get_scale(), GENERAL_TRANSFORM_2D.get_skew(), GENERAL_TRANSFORM_2D.get_origin());
	EXPECT_TRUE(near(rebuilt, GENERAL_TRANSFORM_2D));
	const Transform2D rebuilt_mirror(GENERAL_TRANSFORM_2D_MIRRORED.get_rotation(), GENERAL_TRANSFORM_2D_MIRRORED.get_scale(), GENERAL_TRANSFORM_2D_MIRRORED.get_skew(), GENERAL_TRANSFORM_2D_MIRRORED.get_origin());
	EXPECT_TRUE(near(rebuilt_mirror, GENERAL_TRANSFORM_2D_MIRRORED));

	// A singular transform has a zero Y scale sign.
	EXPECT_EQ(Transform2D(Vector2(1, 2), Vector2(2, 4), Vector2()).get_scale().y, 0);
}

TEST(Transform2D, SetRotationScaleAndSkew) {
	Transform2D t = GENERAL_TRANSFORM_2D;
	t.set_rotation(0.3f);
	EXPECT_NEAR(t.get_rotation(), 0.3f, 1e-6f);
	EXPECT_TRUE(near(t.get_scale(), GENERAL_TRANSFORM_2D.get_scale()));
	EXPECT_NEAR(t.get_skew(), 0, 1e-6f); // The skew is lost.
	EXPECT_EQ(t.get_origin(), GENERAL_TRANSFORM_2D.get_origin());

	t = GENERAL_TRANSFORM_2D;
	t.set_scale(Vector2(4, 5));
	EXPECT_TRUE(near(t.get_scale(), Vector2(4, 5)));
	// Setting the scale keeps both column directions, so the skew survives here, unlike with
	// set_rotation().
	EXPECT_NEAR(t.get_skew(), GENERAL_TRANSFORM_2D.get_skew(), 1e-6f);

	t = GENERAL_TRANSFORM_2D;
	t.set_skew(0.25f);
	EXPECT_NEAR(t.get_skew(), 0.25f, 1e-6f);
	EXPECT_TRUE(near(t.get_scale(), GENERAL_TRANSFORM_2D.get_scale()));
	t = GENERAL_TRANSFORM_2D_MIRRORED;
	t.set_skew(0.25f);
	EXPECT_NEAR(t.get_skew(), 0.25f, 1e-6f);
	// The mirroring has to survive a new skew, and the determinant's sign shows that it does.
	EXPECT_LT(t.determinant(), 0);
}

TEST(Transform2D, RotationSides) {
	// rotated() multiplies from the left, in the parent's space, so the origin swings round too;
	// rotated_local() multiplies from the right and leaves the origin in place.
	const Transform2D rotated = GENERAL_TRANSFORM_2D.rotated(0.5f);
	EXPECT_TRUE(near(rotated, Transform2D(0.5f, Vector2()) * GENERAL_TRANSFORM_2D));
	EXPECT_TRUE(near(rotated.get_origin(), Vector2(3, 4).rotated(0.5f)));
	const Transform2D local = GENERAL_TRANSFORM_2D.rotated_local(0.5f);
	EXPECT_EQ(local.get_origin(), GENERAL_TRANSFORM_2D.get_origin());
	EXPECT_TRUE(near(local, GENERAL_TRANSFORM_2D * Transform2D(0.5f, Vector2())));
	Transform2D t = GENERAL_TRANSFORM_2D;
	t.rotate(0.5f);
	EXPECT_EQ(t, rotated);
}

TEST(Transform2D, ScaleAndTranslate) {
	const Vector2 s(2, 3);
	// Scales in the parent's space: each column, origin included, has x doubled and y tripled. The
	// local form multiplies whole columns instead, X by 2 and Y by 3, and keeps the origin.
	const Transform2D scaled = GENERAL_TRANSFORM_2D.scaled(s);
	EXPECT_EQ(scaled.columns[0], Vector2(4, 1.5f));
	EXPECT_EQ(scaled.columns[1], Vector2(-0.6f, 4.5f));
	EXPECT_EQ(scaled.get_origin(), Vector2(6, 12));
	Transform2D basis_only = GENERAL_TRANSFORM_2D;
	basis_only.scale_basis(s);
	EXPECT_EQ(basis_only, Transform2D(scaled.columns[0], scaled.columns[1], GENERAL_TRANSFORM_2D.get_origin()));
	const Transform2D local = GENERAL_TRANSFORM_2D.scaled_local(s);
	EXPECT_EQ(local.columns[0], Vector2(4, 1));
	EXPECT_TRUE(near(local.columns[1], Vector2(-0.9f, 4.5f)));
	EXPECT_EQ(local.get_origin(), GENERAL_TRANSFORM_2D.get_origin());

	// A local offset passes through the basis first, so (1, 2) lands where xform() puts that
	// point; translated() just adds it, giving (4, 6).
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.translated_local(Vector2(1, 2)).get_origin(), Vector2(4.4f, 7.5f)));
	EXPECT_EQ(GENERAL_TRANSFORM_2D.translated(Vector2(1, 2)).get_origin(), Vector2(4, 6));
	Transform2D t = GENERAL_TRANSFORM_2D;
	t.translate_local(1, 2);
	EXPECT_TRUE(near(t.get_origin(), Vector2(4.4f, 7.5f)));
	EXPECT_EQ(GENERAL_TRANSFORM_2D.untranslated(), Transform2D(GENERAL_TRANSFORM_2D.columns[0], GENERAL_TRANSFORM_2D.columns[1], Vector2()));
}

TEST(Transform2D, OrthonormalizeAndConformal) {
	const Transform2D o = GENERAL_TRANSFORM_2D.orthonormalized();
	EXPECT_NEAR(o.columns[0].length(), 1, 1e-6f);
	EXPECT_NEAR(o.columns[1].length(), 1, 1e-6f);
	EXPECT_NEAR(o.columns[0].dot(o.columns[1]), 0, 1e-6f);
	EXPECT_EQ(o.get_origin(), GENERAL_TRANSFORM_2D.get_origin());

	EXPECT_TRUE(Transform2D(0.7f, Vector2(2, 2), 0, Vector2(1, 1)).is_conformal());
	// A mirrored Y still counts: the columns need only equal length and a right angle.
	EXPECT_TRUE(Transform2D(0.7f, Vector2(2, -2), 0, Vector2(1, 1)).is_conformal());
	EXPECT_FALSE(GENERAL_TRANSFORM_2D.is_conformal());
	EXPECT_FALSE(Transform2D(0.7f, Vector2(2, 3), 0, Vector2()).is_conformal());
}

TEST(Transform2D, LookingAt) {
	const Transform2D t = GENERAL_TRANSFORM_2D.looking_at(Vector2(10, 3));
	EXPECT_EQ(t.get_origin(), GENERAL_TRANSFORM_2D.get_origin());
	// With scale and skew present, X does not end up on the straight line to the target, which
	// would be (7, -1) normalised, about (0.98995, -0.14142).
	EXPECT_TRUE(near(t.columns[0], Vector2(0.99082f, -0.1352f), 1e-5f));
	EXPECT_TRUE(near(t.columns[1], Vector2(0.1352f, 0.99082f), 1e-5f));
	// Without scale and skew the X axis points straight at the target.
	const Transform2D turned = Transform2D(0.3f, Vector2(1, 1)).looking_at(Vector2(4, 5));
	EXPECT_TRUE(near(turned.columns[0], Vector2(0.6f, 0.8f)));
	EXPECT_EQ(turned.get_origin(), Vector2(1, 1));
	// Towards its own origin: the current rotation, unit scale.
	const Transform2D same = GENERAL_TRANSFORM_2D.looking_at(GENERAL_TRANSFORM_2D.get_origin());
	EXPECT_TRUE(near(same, Transform2D(GENERAL_TRANSFORM_2D.get_rotation(), GENERAL_TRANSFORM_2D.get_origin())));
}

TEST(Transform2D, InterpolateWith) {
	const Transform2D b(2.5f, Vector2(0.5f, 3), 0.3f, Vector2(-2, 7));
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.interpolate_with(b, 0), GENERAL_TRANSFORM_2D, 1e-5f));
	EXPECT_TRUE(near(GENERAL_TRANSFORM_2D.interpolate_with(b, 1), b, 1e-5f));
	const Transform2D mid = GENERAL_TRANSFORM_2D.interpolate_with(b, 0.5f);
	EXPECT_TRUE(near(mid.get_origin(), Vector2(0.5f, 5.5f)));
	// Scale blends as a part of its own, so halfway it is the average of the two scales; blending
	// the columns directly would not give that in general.
	EXPECT_TRUE(near(mid.get_scale(), (GENERAL_TRANSFORM_2D.get_scale() + b.get_scale()) * 0.5f));

	// Angles blend the short way round: from 3 to -3 passes through pi, not 0.
	const Transform2D p(3, Vector2()), q(-3, Vector2());
	// pi and -pi are the same angle, and abs() accepts either.
	EXPECT_NEAR(std::abs(p.interpolate_with(q, 0.5f).get_rotation()), 3.1415927f, 1e-5f);

	// Towards the mirror image the Y axis passes through zero length.
	const Transform2D through = GENERAL_TRANSFORM_2D.interpolate_with(GENERAL_TRANSFORM_2D_MIRRORED, 0.5f);
	// The Y scale runs from 1.5297 to -1.5297 and is 0 halfway, while X is alike in both
	// transforms.
	EXPECT_TRUE(near(through.columns[1], Vector2(0, 0)));
	EXPECT_TRUE(near(through.columns[0], GENERAL_TRANSFORM_2D.columns[0]));
}

TEST(Transform2D, ComparisonsAndNaN) {
	const Transform2D n(Vector2(NAN, 0), Vector2(0, 1), Vector2());
	// is_same() counts NaN as equal to NaN, while is_equal_approx() fails on it even when a
	// transform is compared with itself.
	EXPECT_TRUE(n.is_same(n));
	EXPECT_FALSE(n.is_equal_approx(n));
	EXPECT_FALSE(n.is_finite());
	EXPECT_TRUE(GENERAL_TRANSFORM_2D.is_finite());
	EXPECT_TRUE(GENERAL_TRANSFORM_2D.is_equal_approx(GENERAL_TRANSFORM_2D.translated(Vector2(0.000001f, 0))));
	EXPECT_FALSE(GENERAL_TRANSFORM_2D.is_equal_approx(GENERAL_TRANSFORM_2D.translated(Vector2(0.001f, 0))));
}
