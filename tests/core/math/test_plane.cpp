/*
 * Checks Plane: its text form, normalizing, signed distance and projection, perpendicular
 * directions, intersections with planes, rays and segments, and its comparisons. The expected
 * numbers follow from a plane being the points whose dot product with the normal equals d. The
 * intersection tests reuse one output point from call to call, so each check of it must directly
 * follow the call it belongs to, except where a test shows that failed calls leave it alone.
 */
#include "core/math/plane.h"

#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Vector components keep a trailing .0 while a whole distance loses it, so 5 and 2.5 print in
// different styles. NaN and infinity print as words.
TEST(Plane, TextFormWritesWholeDistanceWithoutFraction) {
	EXPECT_EQ(utf8_of(String(Plane(Vector3(0, 1, 0), 5))), "[N: (0.0, 1.0, 0.0), D: 5]");
	EXPECT_EQ(utf8_of(String(Plane(Vector3(0, 1, 0), 2.5f))), "[N: (0.0, 1.0, 0.0), D: 2.5]");
	EXPECT_EQ(utf8_of(String(Plane(Vector3(0, 0, -1), -3))), "[N: (0.0, 0.0, -1.0), D: -3]");
	EXPECT_EQ(utf8_of(String(Plane(Vector3(NAN, 0, 0), INFINITY))), "[N: (nan, 0.0, 0.0), D: inf]");
}

// The normal and d are divided by the same length, which keeps the plane in place: (3, 0, 4) has
// length 5, so d goes from 10 to 2.
TEST(Plane, NormalizeDividesNormalAndDistance) {
	EXPECT_EQ(Plane(Vector3(0, 2, 0), 4).normalized(), Plane(Vector3(0, 1, 0), 2));
	EXPECT_EQ(Plane(Vector3(3, 0, 4), 10).normalized(), Plane(Vector3(0.6f, 0, 0.8f), 2));

	// A zero normal gives the all-zero plane, whatever d was.
	Plane zero(Vector3(), 7);
	// normalize() changes the plane itself, while normalized() above returns a new one.
	zero.normalize();
	EXPECT_EQ(zero, Plane(0, 0, 0, 0));
	EXPECT_EQ(Plane().normalized(), Plane());
}

// The distance is signed: for (7, -1, 2) it is -1 - 1 = -2, below the plane. A point on the plane
// does not count as over it. has_point includes its bound, as a tolerance of 0 accepts an exact
// hit.
TEST(Plane, PointTests) {
	const Plane plane(Vector3(0, 1, 0), 1);
	EXPECT_EQ(plane.distance_to(Vector3(0, 3, 0)), 2);
	EXPECT_EQ(plane.distance_to(Vector3(7, -1, 2)), -2);
	EXPECT_FALSE(plane.is_point_over(Vector3(0, 1, 0)));
	EXPECT_TRUE(plane.is_point_over(Vector3(0, 1.001f, 0)));
	EXPECT_TRUE(plane.has_point(Vector3(0, 1.000005f, 0), 0.00001f));
	EXPECT_FALSE(plane.has_point(Vector3(0, 1.0001f, 0), 0.00001f));
	EXPECT_TRUE(plane.has_point(Vector3(5, 1, -5), 0));
	// Projecting moves the point back along the normal by its distance of 2, from y 3 to y 1.
	EXPECT_EQ(plane.project(Vector3(4, 3, 5)), Vector3(4, 1, 5));
	EXPECT_EQ(plane.get_center(), Vector3(0, 1, 0));
}

TEST(Plane, AnyPerpendicularNormalIsUnitAndPerpendicular) {
	const Vector3 normals[] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1),
		Vector3(-1, 0, 0),
		Vector3(1, 1, 1).normalized(),
		Vector3(0.995f, 0.0998749f, 0), // Close to x: takes the y axis as its start.
	};
	for (const Vector3 &normal : normals) {
		SCOPED_TRACE(utf8_of(String(normal)));
		const Vector3 perpendicular = Plane(normal, 3).get_any_perpendicular_normal();
		// Length and dot product are checked rather than exact vectors, as many unit vectors lie
		// in each plane.
		EXPECT_NEAR(perpendicular.length(), 1, 1e-6);
		EXPECT_NEAR(perpendicular.dot(normal), 0, 1e-6);
	}
	// Away from the x axis the x axis is the start, projected onto the plane.
	EXPECT_EQ(Plane(Vector3(0, 1, 0), 0).get_any_perpendicular_normal(), Vector3(1, 0, 0));
	// Projecting the x axis along itself would leave a zero vector, hence the other start axis
	// here.
	EXPECT_EQ(Plane(Vector3(1, 0, 0), 0).get_any_perpendicular_normal(), Vector3(0, 1, 0));
	// A zero normal keeps the start axis.
	EXPECT_EQ(Plane().get_any_perpendicular_normal(), Vector3(1, 0, 0));
}

// The three normals are the coordinate axes, so the common point is simply the three distances,
// (1, 2, 3).
TEST(Plane, IntersectThreePlanes) {
	const Plane x1(Vector3(1, 0, 0), 1);
	const Plane y2(Vector3(0, 1, 0), 2);
	const Plane z3(Vector3(0, 0, 1), 3);
	Vector3 point;
	ASSERT_TRUE(x1.intersect_3(y2, z3, &point));
	EXPECT_EQ(point, Vector3(1, 2, 3));
	EXPECT_TRUE(x1.intersect_3(y2, z3));

	// Two parallel planes: false and the result untouched.
	point = Vector3(9, 9, 9);
	EXPECT_FALSE(x1.intersect_3(Plane(Vector3(1, 0, 0), 5), z3, &point));
	// Opposite normals are parallel too.
	EXPECT_FALSE(x1.intersect_3(y2, Plane(Vector3(0, -1, 0), 5), &point));
	// One check covers both failed calls, since either of them could have overwritten the marker
	// value.
	EXPECT_EQ(point, Vector3(9, 9, 9));
}

TEST(Plane, IntersectsRay) {
	const Plane plane(Vector3(0, 1, 0), 1);
	Vector3 point;
	ASSERT_TRUE(plane.intersects_ray(Vector3(0, 5, 0), Vector3(0, -1, 0), &point));
	EXPECT_EQ(point, Vector3(0, 1, 0));
	// Plane behind the origin.
	EXPECT_FALSE(plane.intersects_ray(Vector3(0, 5, 0), Vector3(0, 1, 0), &point));
	// Parallel.
	EXPECT_FALSE(plane.intersects_ray(Vector3(0, 5, 0), Vector3(1, 0, 0), &point));
	// A crossing just behind the origin, within the tolerance, still counts.
	ASSERT_TRUE(plane.intersects_ray(Vector3(0, 1.000005f, 0), Vector3(0, 1, 0), &point));
	// The origin is 0.000005 past the plane and heads away from it, yet the reported point lies on
	// the plane. At 0.0001 past, the next call reports a miss.
	EXPECT_EQ(point, Vector3(0, 1, 0));
	EXPECT_FALSE(plane.intersects_ray(Vector3(0, 1.0001f, 0), Vector3(0, 1, 0), &point));
	// A plane ahead of an origin under it.
	ASSERT_TRUE(plane.intersects_ray(Vector3(2, -1, 0), Vector3(0, 2, 0), &point));
	// The direction need not have unit length: one step of (0, 2, 0) from y -1 lands on y 1.
	EXPECT_EQ(point, Vector3(2, 1, 0));
	// Missing out pointer.
	EXPECT_TRUE(plane.intersects_ray(Vector3(0, 5, 0), Vector3(0, -1, 0), nullptr));
}

TEST(Plane, IntersectsSegment) {
	const Plane plane(Vector3(0, 1, 0), 1);
	Vector3 point;
	ASSERT_TRUE(plane.intersects_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), &point));
	EXPECT_EQ(point, Vector3(0, 1, 0));
	ASSERT_TRUE(plane.intersects_segment(Vector3(3, -3, 2), Vector3(3, 5, 2), &point));
	// The crossing lies 4 of 8 units along the segment, at its middle, and is found from below as
	// well as from above.
	EXPECT_EQ(point, Vector3(3, 1, 2));
	// A ray in this direction would hit, but the segment stops at y 2, short of the plane.
	EXPECT_FALSE(plane.intersects_segment(Vector3(0, 5, 0), Vector3(0, 2, 0), &point));
	EXPECT_FALSE(plane.intersects_segment(Vector3(0, 5, 0), Vector3(4, 5, 0), &point));
	// Without an out pointer only the answer is given.
	EXPECT_TRUE(plane.intersects_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), nullptr));
	EXPECT_FALSE(plane.intersects_segment(Vector3(0, 5, 0), Vector3(0, 2, 0)));
	// Ending exactly on the plane counts.
	ASSERT_TRUE(plane.intersects_segment(Vector3(0, 5, 0), Vector3(0, 1, 0), &point));
	EXPECT_EQ(point, Vector3(0, 1, 0));
}

// Three kinds of equality are told apart: is_equal_approx allows small differences, is_same takes
// NaN as equal to NaN, and the plain operator does not.
TEST(Plane, Comparisons) {
	const Plane plane(Vector3(0, 1, 0), 2);
	EXPECT_TRUE(plane.is_equal_approx(Plane(Vector3(0, 1.000001f, 0), 2.000001f)));
	EXPECT_FALSE(plane.is_equal_approx(Plane(Vector3(0, 1, 0), 2.001f)));
	// Negating both parts keeps the same points and swaps the side that counts as over.
	EXPECT_EQ(-plane, Plane(Vector3(0, -1, 0), -2));

	const Plane nan_plane(Vector3(NAN, 0, 0), NAN);
	EXPECT_TRUE(nan_plane.is_same(nan_plane));
	EXPECT_FALSE(nan_plane.is_equal_approx(nan_plane));
	EXPECT_NE(nan_plane, nan_plane);
	EXPECT_FALSE(plane.is_same(Plane(Vector3(0, 1, 0), NAN)));

	EXPECT_TRUE(plane.is_finite());
	EXPECT_FALSE(Plane(Vector3(0, 1, 0), INFINITY).is_finite());
	EXPECT_FALSE(Plane(Vector3(0, NAN, 0), 0).is_finite());
}
