/*
 * Exercises the 4x4 Projection matrix by building it through its various makers and comparing
 * stored columns, derived values and transformed points with hand-computed numbers. Matrices are
 * column-major, so columns[3] holds the translation and the w components form the bottom row.
 * Exact comparison is used where the arithmetic has no rounding to speak of, and a tolerance where
 * trigonometry or inversion comes in. An ErrorCapture created before the calls collects reported
 * errors, which lets tests tell a silent fallback from a reported one; its count keeps growing for
 * as long as it lives.
 */
#include "core/math/projection.h"

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform_3d.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// The tolerance is absolute and applies to each element, not to a norm. Inversion in single
// precision leaves rounding residue, so an exact comparison with the identity would fail.
static bool near_identity(const Projection &p_proj, real_t p_tolerance) {
	const Projection identity;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			if (std::fabs(p_proj.columns[i][j] - identity.columns[i][j]) > p_tolerance) {
				return false;
			}
		}
	}
	return true;
}

TEST(Projection, DefaultIsIdentityAndTextForm) {
	const Projection identity;
	EXPECT_EQ(identity.columns[0], Vector4(1, 0, 0, 0));
	EXPECT_EQ(identity.columns[3], Vector4(0, 0, 0, 1));
	// The text form lists columns, not rows, under the labels X, Y, Z and W, and whole numbers
	// keep their ".0".
	EXPECT_EQ(utf8_of(String(identity)), "[X: (1.0, 0.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0, 0.0), Z: (0.0, 0.0, 1.0, 0.0), W: (0.0, 0.0, 0.0, 1.0)]");
	EXPECT_EQ(identity.determinant(), 1);
	Projection zero;
	zero.set_zero();
	EXPECT_EQ(zero.determinant(), 0);
	EXPECT_EQ(utf8_of(String(zero)), "[X: (0.0, 0.0, 0.0, 0.0), Y: (0.0, 0.0, 0.0, 0.0), Z: (0.0, 0.0, 0.0, 0.0), W: (0.0, 0.0, 0.0, 0.0)]");
}

TEST(Projection, Perspective) {
	ErrorCapture ec;
	const Projection proj = Projection::create_perspective(90, 1, 0.05f, 4000, false);
	// The x and y scales are the cotangent of half the angle, here cot(45) = 1, with x also
	// divided by the aspect of 1.
	EXPECT_NEAR(proj.columns[0].x, 1, 1e-6);
	EXPECT_NEAR(proj.columns[1].y, 1, 1e-6);
	// The -1 here copies -z into w, so the later division by w shrinks distant points. With 0 in
	// columns[3].w, this is what separates a perspective matrix from an orthogonal one.
	EXPECT_EQ(proj.columns[2].w, -1);
	EXPECT_EQ(proj.columns[3].w, 0);
	EXPECT_NEAR(proj.get_z_near(), 0.05f, 1e-5);
	EXPECT_NEAR(proj.get_z_far(), 4000, 10); // Single precision at a near plane of 0.05.
	EXPECT_NEAR(proj.get_fov(), 90, 1e-4);
	EXPECT_NEAR(proj.get_aspect(), 1, 1e-6);
	EXPECT_FALSE(proj.is_orthogonal());
	// The value matches the width of the near plane over its distance: 2 * 0.05 / 0.05 = 2.
	EXPECT_NEAR(proj.get_lod_multiplier(), 2, 1e-5);

	// The given angle is vertical; the field of view reported is horizontal.
	const Projection wide = Projection::create_perspective(60, 2, 1, 100);
	// The aspect scales the tangent, not the angle: tan(30) = 0.577, doubled to 1.155, gives a
	// half-angle of 49.1 and about 98.2 degrees in total, not 120.
	EXPECT_NEAR(wide.get_fov(), 2 * std::atan(2 * std::tan(30 * M_PI / 180)) * 180 / M_PI, 1e-3);
	// The way back takes the inverse aspect, 1/2, because it goes from horizontal to vertical.
	EXPECT_NEAR(Projection::get_fovy(wide.get_fov(), 0.5f), 60, 1e-3);
	// With flip_fov the given angle is the horizontal one.
	EXPECT_NEAR(Projection::create_perspective(75, 1.5f, 1, 100, true).get_fov(), 75, 1e-3);

	// Half extents are measured on the near plane. At distance 1 the half height is tan(30) =
	// 0.577 and the aspect of 2 makes the half width 1.155.
	const Vector2 half = wide.get_viewport_half_extents();
	EXPECT_NEAR(half.y, std::tan(30 * M_PI / 180), 1e-5);
	EXPECT_NEAR(half.x, 2 * half.y, 1e-5);
	const Vector2 far_half = wide.get_far_plane_half_extents();
	// Extents grow in proportion to distance, and the far plane is 100 times as far away as the
	// near one.
	EXPECT_NEAR(far_half.y, 100 * half.y, 1e-2);
	EXPECT_TRUE(ec.empty());
}

TEST(Projection, DegeneratePerspectiveIsSilentIdentity) {
	ErrorCapture ec;
	// A zero aspect, equal near and far planes and a zero angle would each put a zero in a
	// denominator. The maker hands back the identity instead, without reporting anything.
	EXPECT_EQ(Projection::create_perspective(90, 0, 0.05f, 4000), Projection());
	EXPECT_EQ(Projection::create_perspective(90, 1, 10, 10), Projection());
	EXPECT_EQ(Projection::create_perspective(0, 1, 1, 10), Projection());
	// Starting from a matrix other than the identity shows that a refused set_perspective leaves
	// the old contents alone rather than resetting them.
	Projection kept = Projection::create_orthogonal(-2, 2, -1, 1, 0, 10);
	const Projection before = kept;
	kept.set_perspective(90, 0, 1, 10);
	EXPECT_EQ(kept, before);
	EXPECT_TRUE(ec.empty());
}

TEST(Projection, FrustumRefusesBadBounds) {
	// One set of frustum bounds together with the exact condition text that refusing them must
	// report.
	struct Case {
		real_t left, right, bottom, top, near, far;
		const char *error;
	};
	// Equal bounds are refused as well as reversed ones, since both would break the division by
	// the extent. Each row violates a single condition, so the expected message is unambiguous.
	const Case cases[] = {
		{ 1, -1, -1, 1, 1, 10, "Condition \"p_right <= p_left\" is true." },
		{ 1, 1, -1, 1, 1, 10, "Condition \"p_right <= p_left\" is true." },
		{ -1, 1, 1, -1, 1, 10, "Condition \"p_top <= p_bottom\" is true." },
		{ -1, 1, -1, 1, 10, 10, "Condition \"p_far <= p_near\" is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		// A capture made inside the loop starts empty for each case, which is why the count below
		// is 1 every time.
		ErrorCapture ec;
		EXPECT_EQ(Projection::create_frustum(c.left, c.right, c.bottom, c.top, c.near, c.far), Projection());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		// The report names the setter although the static maker was called, because the check sits
		// in set_frustum.
		EXPECT_EQ(ec.last().function, "set_frustum");
	}

	ErrorCapture ec;
	const Projection frustum = Projection::create_frustum(-1, 3, -2, 2, 1, 11);
	EXPECT_TRUE(ec.empty());
	// The scale is 2 * near / width = 2 / 4. In columns[2], x is (right + left) / width = 2 / 4,
	// and y is 0 because the vertical bounds are symmetric. Depth uses -(far + near) / (far -
	// near) = -12 / 10 and -2 * far * near / (far - near) = -22 / 10.
	EXPECT_EQ(frustum.columns[0], Vector4(0.5f, 0, 0, 0));
	EXPECT_EQ(frustum.columns[1], Vector4(0, 0.5f, 0, 0));
	EXPECT_EQ(frustum.columns[2], Vector4(0.5f, 0, -1.2f, -1));
	EXPECT_EQ(frustum.columns[3], Vector4(0, 0, -2.2f, 0));
	// An asymmetric frustum measures both half-angles.
	EXPECT_NEAR(frustum.get_fov(), (std::atan(3.0) + std::atan(1.0)) * 180 / M_PI, 1e-3);

	// The sized form centres on the offset.
	EXPECT_EQ(Projection::create_frustum_aspect(2, 2, Vector2(1, 0), 1, 11), Projection::create_frustum(-1, 3, -1, 1, 1, 11));
	// With the last flag the size 4 is already the width. Without it, as above, the size 2 is the
	// height and the aspect of 2 widens it to 4. Both give x bounds of -2 + 1 and 2 + 1.
	EXPECT_EQ(Projection::create_frustum_aspect(4, 2, Vector2(1, 0), 1, 11, true), Projection::create_frustum(-1, 3, -1, 1, 1, 11));
}

TEST(Projection, Orthogonal) {
	Projection expected;
	// Even the unit box is not the identity: the view looks down -z, while depth after projection
	// grows with distance.
	expected.columns[2].z = -1;
	EXPECT_EQ(Projection::create_orthogonal(-1, 1, -1, 1, -1, 1), expected);

	const Projection ortho = Projection::create_orthogonal(0, 4, -1, 3, 1, 5);
	// Scales are 2 / 4 for x and y and -2 / (5 - 1) for z. The translation recentres the box: -(4
	// + 0) / 4, -(3 - 1) / 4 and -(5 + 1) / 4. As a check, z = -1 gives 0.5 - 1.5 = -1 and z = -5
	// gives 2.5 - 1.5 = 1.
	EXPECT_EQ(ortho.columns[0], Vector4(0.5f, 0, 0, 0));
	EXPECT_EQ(ortho.columns[1], Vector4(0, 0.5f, 0, 0));
	EXPECT_EQ(ortho.columns[2], Vector4(0, 0, -0.5f, 0));
	EXPECT_EQ(ortho.columns[3], Vector4(-1, -0.5f, -1.5f, 1));
	EXPECT_TRUE(ortho.is_orthogonal());
	EXPECT_NEAR(ortho.get_z_near(), 1, 1e-6);
	EXPECT_NEAR(ortho.get_z_far(), 5, 1e-6);

	// The size is vertical by default and horizontal with flip_fov.
	EXPECT_EQ(Projection::create_orthogonal_aspect(4, 2, 1, 5), Projection::create_orthogonal(-4, 4, -2, 2, 1, 5));
	// Size 4 is now the width, so the aspect of 2 leaves a height of 2. By default the same size
	// is the height and the width becomes 8.
	EXPECT_EQ(Projection::create_orthogonal_aspect(4, 2, 1, 5, true), Projection::create_orthogonal(-2, 2, -1, 1, 1, 5));

	// Left == right is not checked: infinities follow.
	EXPECT_TRUE(std::isinf(Projection::create_orthogonal(1, 1, -1, 1, 0, 1).columns[0].x));
}

TEST(Projection, FixedMatrices) {
	Projection bias;
	bias.set_light_bias();
	// The bias halves each coordinate and adds 0.5, taking the range -1 to 1 into 0 to 1: -1
	// becomes 0, 1 stays 1 and 0 becomes 0.5.
	EXPECT_EQ(bias.xform(Vector4(-1, 1, 0, 1)), Vector4(0, 1, 0.5f, 1));

	// Depth becomes -0.5 * z + 0.5, which both remaps and reverses it: -1 goes to 1 and 1 goes to
	// 0. The argument only decides the sign of y.
	const Projection depth = Projection::create_depth_correction(false);
	EXPECT_EQ(depth.columns[2].z, -0.5f);
	EXPECT_EQ(depth.columns[3].z, 0.5f);
	EXPECT_EQ(depth.columns[1].y, 1);
	EXPECT_EQ(Projection::create_depth_correction(true).columns[1].y, -1);
	Projection plain;
	// The second flag alone negates depth and the third alone halves it. Reusing one object also
	// shows that each call overwrites the matrix instead of multiplying onto the previous result.
	plain.set_depth_correction(false, false, false);
	EXPECT_EQ(plain, Projection());
	plain.set_depth_correction(false, false, true);
	EXPECT_EQ(plain.columns[2].z, 0.5f);
	plain.set_depth_correction(false, true, false);
	EXPECT_EQ(plain.columns[2].z, -1);
	EXPECT_EQ(plain.columns[3].z, 0);

	// The rectangle's size becomes the scale and its position the translation, so 0 to 1 lands on
	// 0.25 to 0.75 in x and 0.5 to 0.75 in y. Depth passes through unchanged.
	const Projection atlas = Projection::create_light_atlas_rect(Rect2(0.25f, 0.5f, 0.5f, 0.25f));
	EXPECT_EQ(atlas.columns[0], Vector4(0.5f, 0, 0, 0));
	EXPECT_EQ(atlas.columns[1], Vector4(0, 0.25f, 0, 0));
	EXPECT_EQ(atlas.columns[2], Vector4(0, 0, 1, 0));
	EXPECT_EQ(atlas.columns[3], Vector4(0.25f, 0.5f, 0, 1));

	// The second AABB argument is a size, so the far corner is (1 + 2, 2 + 4, 3 + 8) = (3, 6, 11).
	// The two corners must land on opposite corners of the -1 to 1 cube.
	const Projection fit = Projection::create_fit_aabb(AABB(Vector3(1, 2, 3), Vector3(2, 4, 8)));
	EXPECT_EQ(fit.xform(Vector4(1, 2, 3, 1)), Vector4(-1, -1, -1, 1));
	EXPECT_EQ(fit.xform(Vector4(3, 6, 11, 1)), Vector4(1, 1, 1, 1));

	EXPECT_EQ(Projection().flipped_y().columns[1], Vector4(0, -1, 0, 0));
	EXPECT_EQ(Projection().jitter_offseted(Vector2(0.5f, -0.25f)).columns[3], Vector4(0.5f, -0.25f, 0, 1));
}

TEST(Projection, StereoPerspective) {
	ErrorCapture ec;
	// Eye 1 is the left one, eye 2 the right one and 0 means no eye offset. Each eye is moved by
	// half of 0.064, hence the 0.032 below.
	const Projection left = Projection::create_perspective_hmd(90, 1, 1, 100, false, 1, 0.064f, 10);
	const Projection right = Projection::create_perspective_hmd(90, 1, 1, 100, false, 2, 0.064f, 10);
	const Projection mono = Projection::create_perspective_hmd(90, 1, 1, 100, false, 0, 0.064f, 10);
	EXPECT_TRUE(ec.empty());

	// The eye translation is applied before the frustum.
	EXPECT_NEAR(left.columns[3].x, 0.032f * left.columns[0].x, 1e-7);
	EXPECT_NEAR(right.columns[3].x, -0.032f * right.columns[0].x, 1e-7);
	EXPECT_EQ(mono.columns[3].x, 0);
	// With the near plane at 1 the half height is just tan(45). The cast brings it to the matrix's
	// precision, as the comparison that follows is exact.
	const real_t ymax = real_t(std::tan(45 * M_PI / 180));
	EXPECT_EQ(mono, Projection::create_frustum(-ymax, ymax, -ymax, ymax, 1, 100));
	// Mirror images: the shifts of the two frusta are opposite.
	EXPECT_NEAR(left.columns[2].x, -right.columns[2].x, 1e-7);
	// A positive value means the left and right bounds sum to more than zero, so the left eye's
	// frustum leans towards +x, where the right eye is.
	EXPECT_GT(left.columns[2].x, 0);
}

TEST(Projection, LensFrustum) {
	ErrorCapture ec;
	// An eye of 0 picks neither lens, so the matrix stays the identity and no error is reported.
	EXPECT_EQ(Projection::create_for_hmd(0, 1, 0.064f, 0.14f, 0.04f, 1.5f, 0.1f, 100), Projection());
	const Projection left = Projection::create_for_hmd(1, 1, 0.064f, 0.14f, 0.04f, 1.5f, 0.1f, 100);
	const Projection right = Projection::create_for_hmd(2, 1, 0.064f, 0.14f, 0.04f, 1.5f, 0.1f, 100);
	EXPECT_TRUE(ec.empty());
	EXPECT_NE(left, Projection());
	// Left bound of one is minus the right bound of the other.
	EXPECT_EQ(left.columns[0].x, right.columns[0].x);
	// Mirroring turns bounds (l, r) into (-r, -l). The width r - l is unchanged, which keeps the x
	// scale, while the sum r + l changes sign. Vertical bounds do not depend on the eye.
	EXPECT_EQ(left.columns[2].x, -right.columns[2].x);
	EXPECT_EQ(left.columns[1], right.columns[1]);
}

TEST(Projection, NearPlaneAdjustmentKeepsFarPlane) {
	const Projection proj = Projection::create_perspective(70, 1.5f, 0.1f, 500);
	// Only the two depth terms may change. The x and y scales follow from the view angle, which
	// does not depend on where the near plane lies.
	const Projection adjusted = proj.perspective_znear_adjusted(2);
	EXPECT_NEAR(adjusted.get_z_near(), 2, 1e-4);
	EXPECT_NEAR(adjusted.get_z_far(), 500, 0.05);
	EXPECT_EQ(adjusted.columns[0], proj.columns[0]);
	EXPECT_EQ(adjusted.columns[1], proj.columns[1]);
	EXPECT_EQ(adjusted.columns[2].w, proj.columns[2].w);
}

TEST(Projection, DeterminantAndProduct) {
	const Projection proj(Vector4(2, 0, 0, 0), Vector4(1, 3, 0, 0), Vector4(0, 0, 4, 1), Vector4(0, 0, 1, 1));
	// The constructor takes columns. The matrix splits into two 2x2 blocks, and the lone 1 above
	// the diagonal adds nothing, so the result is 6 * 3 = 18.
	EXPECT_EQ(proj.determinant(), 2 * 3 * (4 * 1 - 1 * 1));

	// In a * b, b applies first.
	Projection scale;
	scale.columns[0].x = 2;
	Projection move;
	move.columns[3].x = 5;
	// Moving first gives 1 + 5 = 6, doubled to 12. Scaling first gives 2, then 2 + 5 = 7.
	EXPECT_EQ((scale * move).xform(Vector4(1, 0, 0, 1)), Vector4(12, 0, 0, 1));
	EXPECT_EQ((move * scale).xform(Vector4(1, 0, 0, 1)), Vector4(7, 0, 0, 1));
}

TEST(Projection, InverseOfPerspective) {
	const Projection proj = Projection::create_perspective(60, 1.6f, 0.5f, 300);
	// Both orders are checked, so the result has to work as a left and as a right inverse.
	EXPECT_TRUE(near_identity(proj.inverse() * proj, 1e-4));
	EXPECT_TRUE(near_identity(proj * proj.inverse(), 1e-4));

	// Swapping x and w needs row exchanges to find pivots; it is its own inverse.
	const Projection swap(Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(1, 0, 0, 0));
	EXPECT_EQ(swap.inverse(), swap);
}

TEST(Projection, SingularMatricesReportAndStay) {
	ErrorCapture ec;
	Projection zero;
	zero.set_zero();
	// The four cases below fail at successive pivots, and the reported condition tells which one
	// was zero. The matrix keeps its old value each time, so callers cannot detect failure from
	// the result alone.
	Projection inverted = zero;
	inverted.invert();
	EXPECT_EQ(inverted, zero);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"0.0 == r0[0]\" is true.");

	// Eliminating with the first column wipes out its twin, which leaves nothing for the second
	// pivot.
	const Projection columns_alike(Vector4(1, 0, 0, 0), Vector4(1, 0, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1));
	EXPECT_EQ(columns_alike.inverse(), columns_alike);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"0.0 == r1[1]\" is true.");

	// The third column is the sum of the first two, so the first two pivots succeed and the third
	// is zero.
	const Projection third(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(1, 1, 0, 0), Vector4(0, 0, 0, 1));
	EXPECT_EQ(third.inverse(), third);
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec.last().error, "Condition \"0.0 == r2[2]\" is true.");

	// The fourth column is the sum of the first three, so only the last pivot fails.
	const Projection fourth(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(1, 1, 1, 0));
	EXPECT_EQ(fourth.inverse(), fourth);
	ASSERT_EQ(ec.count(), 4u);
	EXPECT_EQ(ec.last().error, "Condition \"0.0 == r3[3]\" is true.");
}

TEST(Projection, FrustumPlanes) {
	const Projection proj = Projection::create_perspective(90, 1, 1, 100);
	// Plane normals point out of the frustum and distance is normal.dot(point) - d. For z = -2
	// that is -2 - (-1) = -1, negative because the point is inside.
	const Plane near_plane = proj.get_projection_plane(Projection::PLANE_NEAR);
	EXPECT_TRUE(near_plane.normal.is_equal_approx(Vector3(0, 0, 1)));
	EXPECT_NEAR(near_plane.d, -1, 1e-5);
	EXPECT_NEAR(near_plane.distance_to(Vector3(0, 0, -2)), -1, 1e-5);

	const Plane far_plane = proj.get_projection_plane(Projection::PLANE_FAR);
	EXPECT_TRUE(far_plane.normal.is_equal_approx(Vector3(0, 0, -1)));
	EXPECT_NEAR(far_plane.d, 100, 1e-2);

	// A point inside is under all six planes.
	for (int i = 0; i < 6; i++) {
		EXPECT_LT(proj.get_projection_plane(Projection::Planes(i)).distance_to(Vector3(0.1f, -0.2f, -10)), 0) << i;
	}
	// At 90 degrees the side planes pass through the origin at 45 degrees, so their outward
	// normals share equal parts of x or y and +z.
	EXPECT_TRUE(proj.get_projection_plane(Projection::PLANE_LEFT).normal.is_equal_approx(Vector3(-1, 0, 1).normalized()));
	EXPECT_TRUE(proj.get_projection_plane(Projection::PLANE_TOP).normal.is_equal_approx(Vector3(0, 1, 1).normalized()));
	// An index past the six planes yields a default Plane instead of an error value.
	EXPECT_EQ(proj.get_projection_plane(Projection::Planes(6)), Plane());

	// Carried into world space: moved up by 10 along y.
	const Transform3D moved(Basis(), Vector3(0, 10, 0));
	const Vector<Plane> planes = proj.get_projection_planes(moved);
	ASSERT_EQ(planes.size(), 6);
	for (int i = 0; i < 6; i++) {
		const Plane local = proj.get_projection_plane(Projection::Planes(i));
		// A pure translation leaves normals alone and only changes d, so a point moved along with
		// the frustum keeps its distance to each plane.
		EXPECT_TRUE(planes[i].normal.is_equal_approx(local.normal)) << i;
		EXPECT_NEAR(planes[i].distance_to(Vector3(0, 10, -10)), local.distance_to(Vector3(0, 0, -10)), 1e-4) << i;
	}
}

TEST(Projection, Endpoints) {
	const Projection proj = Projection::create_perspective(90, 1, 1, 100);
	Vector3 points[8];
	// The caller supplies room for eight points. The far corners come first and the near ones from
	// index 4, each group starting at the upper left; index 7 is the near lower right corner.
	ASSERT_TRUE(proj.get_endpoints(Transform3D(), points));
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(points[i].z, -100, 1e-2) << i;
		EXPECT_NEAR(points[i + 4].z, -1, 1e-5) << i;
	}
	EXPECT_LT(points[0].x, 0);
	EXPECT_GT(points[0].y, 0);
	EXPECT_LT(points[4].x, 0);
	EXPECT_GT(points[4].y, 0);
	EXPECT_TRUE(points[7].is_equal_approx(Vector3(1, -1, -1)));

	Vector3 moved[8];
	ASSERT_TRUE(proj.get_endpoints(Transform3D(Basis(), Vector3(5, 0, 0)), moved));
	EXPECT_TRUE(moved[7].is_equal_approx(Vector3(6, -1, -1)));

	// A matrix whose planes do not meet.
	ErrorCapture ec;
	Projection flat;
	// A zero matrix gives planes without a usable normal, so no corner can be found. The call
	// reports one error and returns false, and the output must not be used then.
	flat.set_zero();
	Vector3 none[8];
	EXPECT_FALSE(flat.get_endpoints(Transform3D(), none));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"!res\" is true. Returning: false");
}

TEST(Projection, VectorAndPlaneProducts) {
	const Projection proj(Vector4(1, 2, 0, 0), Vector4(0, 1, 0, 3), Vector4(0, 0, 1, 0), Vector4(4, 0, 0, 1));
	// Multiplying by a vector of ones adds up the columns: (1 + 4, 2 + 1, 1, 3 + 1).
	EXPECT_EQ(proj.xform(Vector4(1, 1, 1, 1)), Vector4(5, 3, 1, 4));
	// The transposed product, not the inverse.
	EXPECT_EQ(proj.xform_inv(Vector4(1, 1, 1, 1)), Vector4(3, 4, 1, 5));
	// The plane is treated as the plain vector (normal, d), so it gives the same numbers as xform
	// above and is not normalized.
	const Plane plane = proj.xform4(Plane(Vector3(1, 1, 1), 1));
	EXPECT_EQ(plane, Plane(Vector3(5, 3, 1), 4));
}

TEST(Projection, TransformConversions) {
	const Transform3D transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	const Projection proj(transform);
	// Basis takes its nine numbers row by row, while a Projection column gathers one number from
	// each row: 1, 4, 7. The missing bottom row is filled with 0, 0, 0, 1.
	EXPECT_EQ(proj.columns[0], Vector4(1, 4, 7, 0));
	EXPECT_EQ(proj.columns[1], Vector4(2, 5, 8, 0));
	EXPECT_EQ(proj.columns[2], Vector4(3, 6, 9, 0));
	EXPECT_EQ(proj.columns[3], Vector4(10, 11, 12, 1));
	EXPECT_EQ(Transform3D(proj), transform);

	// The fourth row is lost.
	const Projection perspective = Projection::create_perspective(90, 1, 1, 10);
	EXPECT_NE(Projection(Transform3D(perspective)), perspective);
}

TEST(Projection, PixelsPerMeterAndSameness) {
	const Projection ortho = Projection::create_orthogonal(-2, 2, -2, 2, 0, 10);
	// Width of 4 units across 1000 pixels.
	EXPECT_EQ(ortho.get_pixels_per_meter(1000), 250);

	Projection nan_proj;
	nan_proj.columns[1].y = NAN;
	// is_same counts two NaN values as equal, whereas the comparison operators follow
	// floating-point rules, under which NaN differs even from itself.
	EXPECT_TRUE(nan_proj.is_same(nan_proj));
	EXPECT_NE(nan_proj, nan_proj);
	EXPECT_FALSE(nan_proj.is_same(Projection()));
}
