/*
 * Checks the triangle type Face3: its plane, area, closest point, random sampling and intersection
 * tests. Most expected values follow by hand from one small right triangle at the origin, which
 * several tests share. Sampling is checked against the global random generator, so that test
 * reseeds it before each sequence it wants to replay.
 */
#include "core/math/face3.h"

#include "core/math/math_funcs.h"
#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <ostream>

// Lies in the z = 0 plane with its right angle at the origin, so a point is inside when x and y
// are not negative and x + y is at most 1.
static const Face3 corner_triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

TEST(Face3, PlaneFollowsWinding) {
	EXPECT_EQ(corner_triangle.get_plane(COUNTERCLOCKWISE), Plane(Vector3(0, 0, 1), 0));
	EXPECT_EQ(corner_triangle.get_plane(CLOCKWISE), Plane(Vector3(0, 0, -1), 0));
	EXPECT_EQ(corner_triangle.get_plane(), corner_triangle.get_plane(CLOCKWISE));

	// The edges from the first vertex are (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1,
	// 0). At height 2 the plane distance is 2, and reversing the winding negates both normal and
	// distance.
	const Face3 raised(Vector3(0, 2, 0), Vector3(0, 2, 1), Vector3(1, 2, 0));
	EXPECT_EQ(raised.get_plane(COUNTERCLOCKWISE), Plane(Vector3(0, 1, 0), 2));
	EXPECT_EQ(raised.get_plane(CLOCKWISE), Plane(Vector3(0, -1, 0), -2));
}

TEST(Face3, DegenerateTriangleGivesZeroPlaneAndArea) {
	const Face3 point(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3));
	EXPECT_EQ(point.get_plane(CLOCKWISE), Plane(0, 0, 0, 0));
	EXPECT_EQ(point.get_area(), 0);
	// The vertices differ but are collinear, so the cross product of the edges is zero and there
	// is no normal to normalize.
	const Face3 line(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
	EXPECT_EQ(line.get_plane(COUNTERCLOCKWISE), Plane(0, 0, 0, 0));
	EXPECT_EQ(line.get_area(), 0);
}

TEST(Face3, Area) {
	EXPECT_EQ(corner_triangle.get_area(), 0.5f);
	EXPECT_EQ(Face3(Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 0, 3)).get_area(), 6);
}

TEST(Face3, ClosestPointCoversEveryRegion) {
	struct Case {
		Vector3 point;
		Vector3 closest;
	};
	// The point (2, 2, 0) projects onto the line x + y = 1 at (0.5, 0.5, 0). For (3, -1, 0) that
	// projection falls beyond the end of the edge, so the corner is the answer.
	const Case cases[] = {
		{ Vector3(0.25f, 0.25f, 5), Vector3(0.25f, 0.25f, 0) }, // Over the interior.
		{ Vector3(2, 2, 0), Vector3(0.5f, 0.5f, 0) }, // Beyond the hypotenuse.
		{ Vector3(-1, -1, 0), Vector3(0, 0, 0) }, // Behind the right-angle corner.
		{ Vector3(0.5f, -1, 1), Vector3(0.5f, 0, 0) }, // Below the edge along x.
		{ Vector3(-1, 0.5f, -1), Vector3(0, 0.5f, 0) }, // Left of the edge along y.
		{ Vector3(3, -1, 0), Vector3(1, 0, 0) }, // Past the x corner.
		{ Vector3(-1, 3, 0), Vector3(0, 1, 0) }, // Past the y corner.
		{ Vector3(-1, 0.25f, 0), Vector3(0, 0.25f, 0) },
		{ Vector3(0.25f, -2, 0), Vector3(0.25f, 0, 0) },
		{ Vector3(1, 0, 0), Vector3(1, 0, 0) }, // A vertex itself.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(String(c.point)));
		const Vector3 closest = corner_triangle.get_closest_point_to(c.point);
		EXPECT_TRUE(closest.is_equal_approx(c.closest)) << utf8_of(String(closest));
	}
}

TEST(Face3, RandomPointUsesTwoDrawsAndStaysInside) {
	// With one vertex on each axis, every coordinate depends on a single vertex, so the weights
	// can be read back by division.
	const Face3 face(Vector3(1, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 5));
	Math::seed(1234);
	for (int i = 0; i < 200; i++) {
		const Vector3 p = face.get_random_point_inside();
		// Barycentric weights along each axis: x / 1, y / 3, z / 5.
		const real_t wa = p.x;
		const real_t wb = p.y / 3;
		const real_t wc = p.z / 5;
		EXPECT_GE(wa, 0);
		EXPECT_GE(wb, 0);
		EXPECT_GE(wc, 0);
		// A sum of 1 puts the point in the plane of the triangle; together with the non-negative
		// weights it is inside.
		EXPECT_NEAR(wa + wb + wc, 1, 1e-5);
	}

	Math::seed(99);
	const Vector3 p = face.get_random_point_inside();
	Math::seed(99);
	real_t a = real_t(Math::random(0.0, 1.0));
	real_t b = real_t(Math::random(0.0, 1.0));
	// Sorting makes a, b - a and 1 - b non-negative with a sum of 1: draws 0.7 and 0.2 give the
	// weights 0.2, 0.5 and 0.3.
	if (a > b) {
		const real_t t = a;
		a = b;
		b = t;
	}
	EXPECT_EQ(p, face.vertex[0] * a + face.vertex[1] * (b - a) + face.vertex[2] * (1 - b));
	// Exactly two draws were taken.
	const uint32_t next = Math::rand();
	Math::seed(99);
	(void)face.get_random_point_inside();
	// After the same seed and one sample, the next number matches only if the sample used as many
	// draws as the two made by hand.
	EXPECT_EQ(Math::rand(), next);
}

TEST(Face3, RayAndSegmentTests) {
	Vector3 point;
	ASSERT_TRUE(corner_triangle.intersects_ray(Vector3(0.25f, 0.25f, 5), Vector3(0, 0, -1), &point));
	EXPECT_EQ(point, Vector3(0.25f, 0.25f, 0));
	// Either winding is hit.
	ASSERT_TRUE(corner_triangle.intersects_ray(Vector3(0.25f, 0.25f, -5), Vector3(0, 0, 1), &point));
	EXPECT_EQ(point, Vector3(0.25f, 0.25f, 0));
	// The triangle lies behind the origin of this ray.
	EXPECT_FALSE(corner_triangle.intersects_ray(Vector3(0.25f, 0.25f, 5), Vector3(0, 0, 1), &point));
	// Here x + y is 1.5, so the ray crosses the plane beyond the hypotenuse.
	EXPECT_FALSE(corner_triangle.intersects_ray(Vector3(0.75f, 0.75f, 5), Vector3(0, 0, -1), &point));

	ASSERT_TRUE(corner_triangle.intersects_segment(Vector3(0.25f, 0.5f, 1), Vector3(0.25f, 0.5f, -1), &point));
	EXPECT_EQ(point, Vector3(0.25f, 0.5f, 0));
	// The segment stops at z = 1, short of the plane, where a ray in the same direction would hit.
	EXPECT_FALSE(corner_triangle.intersects_segment(Vector3(0.25f, 0.5f, 5), Vector3(0.25f, 0.5f, 1), &point));
	EXPECT_TRUE(corner_triangle.intersects_segment(Vector3(0.25f, 0.5f, 1), Vector3(0.25f, 0.5f, -1)));
}
