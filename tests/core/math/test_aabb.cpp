/*
 * Pins down the axis-aligned box with worked values: its text form, merging and clipping,
 * containment, corners and edges, and its meeting with rays, segments and planes. A box is a
 * position and a size, so expected results are written that way and not as two corners; the end is
 * position plus size. The tests do not depend on each other and mostly share one constant unit
 * box. Several cases feed in NaN, negative sizes or bad indices to fix what happens at the limits.
 */
#include "core/math/aabb.h"

#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Spans 0 to 1 on each axis; the expected numbers in most tests are worked out from that.
static const AABB unit_box(Vector3(0, 0, 0), Vector3(1, 1, 1));

TEST(AABB, TextForm) {
	EXPECT_EQ(utf8_of(String(unit_box)), "[P: (0.0, 0.0, 0.0), S: (1.0, 1.0, 1.0)]");
	// Whole numbers keep a ".0", and a negative or NaN size is printed as it stands.
	EXPECT_EQ(utf8_of(String(AABB(Vector3(-1.5f, 2, 3), Vector3(0.25f, -4, NAN)))), "[P: (-1.5, 2.0, 3.0), S: (0.25, -4.0, nan)]");
}

TEST(AABB, MergeAndIntersection) {
	const AABB far_box(Vector3(2, 2, 2), Vector3(1, 1, 1));
	EXPECT_EQ(unit_box.merge(far_box), AABB(Vector3(0, 0, 0), Vector3(3, 3, 3)));
	EXPECT_EQ(far_box.merge(unit_box), AABB(Vector3(0, 0, 0), Vector3(3, 3, 3)));
	AABB merged = unit_box;
	merged.merge_with(AABB(Vector3(-1, 0.5f, 0.25f), Vector3(0.5f, 2, 0.5f)));
	// Takes the lower position and the higher end per axis. On y the ends are 1 and 2.5 and the
	// lower start is 0, which gives the size 2.5.
	EXPECT_EQ(merged, AABB(Vector3(-1, 0, 0), Vector3(2, 2.5f, 1)));

	// Boxes that are apart give the default box, with zero position and size.
	EXPECT_EQ(unit_box.intersection(far_box), AABB());
	EXPECT_EQ(unit_box.intersection(AABB(Vector3(0.5f, -1, 0.25f), Vector3(2, 3, 0.5f))), AABB(Vector3(0.5f, 0, 0.25f), Vector3(0.5f, 1, 0.5f)));

	// Touching boxes meet in a slab of zero width but do not intersect.
	const AABB neighbour(Vector3(1, 0, 0), Vector3(1, 1, 1));
	EXPECT_EQ(unit_box.intersection(neighbour), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_FALSE(unit_box.intersects(neighbour));
	EXPECT_FALSE(neighbour.intersects(unit_box));
	EXPECT_TRUE(unit_box.intersects(AABB(Vector3(0.99f, 0.5f, -3), Vector3(1, 1, 10))));
	// Comparisons with NaN are false, so overlap has to be proven on each axis; a check that only
	// looked for a gap would report a hit here.
	EXPECT_FALSE(unit_box.intersects(AABB(Vector3(0.5f, 0.5f, NAN), Vector3(1, 1, 1))));
}

TEST(AABB, ContainmentBordersIncluded) {
	EXPECT_TRUE(unit_box.has_point(Vector3(0, 1, 0.5f)));
	EXPECT_TRUE(unit_box.has_point(Vector3(1, 1, 1)));
	EXPECT_FALSE(unit_box.has_point(Vector3(1.0001f, 0.5f, 0.5f)));
	EXPECT_FALSE(unit_box.has_point(Vector3(0.5f, -0.0001f, 0.5f)));
	EXPECT_FALSE(unit_box.has_point(Vector3(NAN, 0.5f, 0.5f)));

	EXPECT_TRUE(unit_box.encloses(unit_box));
	EXPECT_TRUE(unit_box.encloses(AABB(Vector3(0, 0.5f, 0), Vector3(1, 0.5f, 0))));
	// Starts inside, but on x it ends at 0.5 + 0.6 = 1.1, past the border at 1.
	EXPECT_FALSE(unit_box.encloses(AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.6f, 0.1f, 0.1f))));
	EXPECT_FALSE(AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.1f, 0.1f, 0.1f)).encloses(unit_box));
}

TEST(AABB, ExpandGrowAndVolume) {
	// Only the sides that the point lies beyond move: x now ends at 2 and y starts at -1, so both
	// sizes become 2 while z is unchanged.
	EXPECT_EQ(unit_box.expand(Vector3(2, -1, 0.5f)), AABB(Vector3(0, -1, 0), Vector3(2, 2, 1)));
	EXPECT_EQ(unit_box.expand(Vector3(0.5f, 0.5f, 0.5f)), unit_box);
	EXPECT_EQ(unit_box.grow(0.5f), AABB(Vector3(-0.5f, -0.5f, -0.5f), Vector3(2, 2, 2)));
	// Growing by -1 moves the position in by 1 and takes 2 off the size, and 1 - 2 = -1 is kept
	// without clamping.
	EXPECT_EQ(unit_box.grow(-1), AABB(Vector3(1, 1, 1), Vector3(-1, -1, -1)));
	EXPECT_EQ(AABB(Vector3(5, 5, 5), Vector3(2, 3, 4)).get_volume(), 24);
	// The volume is the plain product of the sizes, so one negative size makes it negative.
	EXPECT_EQ(AABB(Vector3(), Vector3(2, -3, 4)).get_volume(), -24);
	EXPECT_EQ(AABB(Vector3(1, 2, 3), Vector3(2, 2, 2)).get_center(), Vector3(2, 3, 4));
	EXPECT_EQ(AABB(Vector3(1, 2, 3), Vector3(2, 2, 2)).get_end(), Vector3(3, 4, 5));
}

TEST(AABB, SupportTakesPositionSideOnZero) {
	const AABB box(Vector3(-1, -2, -3), Vector3(2, 4, 6));
	EXPECT_EQ(box.get_support(Vector3(1, 1, 1)), Vector3(1, 2, 3));
	// Each axis is chosen by the sign of the direction: negative x takes the position side at -1,
	// zero y also takes it at -2, and positive z takes the end at 3.
	EXPECT_EQ(box.get_support(Vector3(-1, 0, 0.1f)), Vector3(-1, -2, 3));
	EXPECT_EQ(box.get_support(Vector3()), Vector3(-1, -2, -3));
}

TEST(AABB, LongestAndShortestAxisTiesGoToEarlierAxis) {
	struct Case {
		Vector3 size;
		int longest;
		int shortest;
	};
	// Each row gives the size, the longest index and the shortest index. Sizes (1, 3, 3) tie y and
	// z for longest, and (3, 2, 2) tie them for shortest; both give y, index 1.
	const Case cases[] = {
		{ Vector3(2, 2, 1), 0, 2 },
		{ Vector3(1, 1, 1), 0, 0 },
		{ Vector3(1, 3, 3), 1, 0 },
		{ Vector3(3, 1, 1), 0, 1 },
		{ Vector3(1, 2, 3), 2, 0 },
		{ Vector3(3, 2, 2), 0, 1 },
	};
	const Vector3 axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(String(c.size)));
		const AABB box(Vector3(), c.size);
		EXPECT_EQ(box.get_longest_axis_index(), c.longest);
		EXPECT_EQ(box.get_longest_axis(), axes[c.longest]);
		EXPECT_EQ(box.get_shortest_axis_index(), c.shortest);
		EXPECT_EQ(box.get_shortest_axis(), axes[c.shortest]);
	}
}

TEST(AABB, EdgesAndCorners) {
	const AABB box(Vector3(1, 2, 3), Vector3(1, 1, 1));
	const Vector3 p = box.position;
	const Vector3 e = box.get_end();
	for (int i = 0; i < 8; i++) {
		// The index is read as three bits, where a set bit picks the end side: 4 for x, 2 for y
		// and 1 for z. Index 5 is 4 + 1, so x and z come from the end and y from the position.
		EXPECT_EQ(box.get_endpoint(i), Vector3((i & 4) ? e.x : p.x, (i & 2) ? e.y : p.y, (i & 1) ? e.z : p.z)) << i;
	}
	EXPECT_EQ(box.get_endpoint(5), Vector3(2, 2, 4));

	// Order and direction are both part of the check. The first four edges go round the lower y
	// face, the next four round the upper one, and the last four run from lower to upper y.
	const Vector3 edges[12][2] = {
		{ Vector3(e.x, p.y, p.z), Vector3(p.x, p.y, p.z) },
		{ Vector3(e.x, p.y, e.z), Vector3(e.x, p.y, p.z) },
		{ Vector3(p.x, p.y, e.z), Vector3(e.x, p.y, e.z) },
		{ Vector3(p.x, p.y, p.z), Vector3(p.x, p.y, e.z) },
		{ Vector3(p.x, e.y, p.z), Vector3(e.x, e.y, p.z) },
		{ Vector3(e.x, e.y, p.z), Vector3(e.x, e.y, e.z) },
		{ Vector3(e.x, e.y, e.z), Vector3(p.x, e.y, e.z) },
		{ Vector3(p.x, e.y, e.z), Vector3(p.x, e.y, p.z) },
		{ Vector3(p.x, p.y, e.z), Vector3(p.x, e.y, e.z) },
		{ Vector3(p.x, p.y, p.z), Vector3(p.x, e.y, p.z) },
		{ Vector3(e.x, p.y, p.z), Vector3(e.x, e.y, p.z) },
		{ Vector3(e.x, p.y, e.z), Vector3(e.x, e.y, e.z) },
	};
	ErrorCapture ec;
	for (int i = 0; i < 12; i++) {
		Vector3 from;
		Vector3 to;
		box.get_edge(i, from, to);
		EXPECT_EQ(from, edges[i][0]) << i;
		EXPECT_EQ(to, edges[i][1]) << i;
	}
	EXPECT_TRUE(ec.empty());
}

TEST(AABB, BadEdgeAndCornerIndicesReport) {
	ErrorCapture ec;
	// Distinct starting values show that a refused index leaves both outputs untouched.
	Vector3 from(7, 7, 7);
	Vector3 to(8, 8, 8);
	unit_box.get_edge(12, from, to);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_edge = 12 is out of bounds (12 = 12).");
	unit_box.get_edge(-1, from, to);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Index p_edge = -1 is out of bounds (12 = 12).");
	EXPECT_EQ(from, Vector3(7, 7, 7));
	EXPECT_EQ(to, Vector3(8, 8, 8));

	// This box starts at (1, 1, 1), so the zero vector returned on failure cannot be mistaken for
	// one of its corners.
	EXPECT_EQ(AABB(Vector3(1, 1, 1), Vector3(1, 1, 1)).get_endpoint(8), Vector3());
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Vector3()");
	EXPECT_EQ(unit_box.get_endpoint(-1), Vector3());
	EXPECT_EQ(ec.count(), 4u);
}

TEST(AABB, RayHitsFromOutsideAndInside) {
	// Starts as true so that the first hit, from outside, must write false.
	bool inside = true;
	Vector3 point;
	Vector3 normal;
	ASSERT_TRUE(unit_box.find_intersects_ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0), inside, &point, &normal));
	EXPECT_FALSE(inside);
	EXPECT_EQ(point, Vector3(0, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));

	// Starting inside: the entry point lies behind the origin.
	ASSERT_TRUE(unit_box.find_intersects_ray(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 0, 0), inside, &point, &normal));
	EXPECT_TRUE(inside);
	// The hit is where the line enters the box even when that is behind the start: from x = 0.5
	// back to x = 0, at -0.5 times the direction.
	EXPECT_EQ(point, Vector3(0, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));

	// Coming from the far side: the entry face is the end face.
	ASSERT_TRUE(unit_box.find_intersects_ray(Vector3(0.25f, 3, 0.75f), Vector3(0, -2, 0), inside, &point, &normal));
	EXPECT_FALSE(inside);
	// The direction need not have unit length: from y = 3 with a step of -2, the face at y = 1 is
	// reached after exactly one step.
	EXPECT_EQ(point, Vector3(0.25f, 1, 0.75f));
	EXPECT_EQ(normal, Vector3(0, 1, 0));

	// The out pointers are optional.
	EXPECT_TRUE(unit_box.find_intersects_ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0), inside));
}

TEST(AABB, RayMisses) {
	bool inside = true;
	Vector3 point(9, 9, 9);
	// Pointing away.
	EXPECT_FALSE(unit_box.find_intersects_ray(Vector3(-5, 0.5f, 0.5f), Vector3(-1, 0, 0), inside, &point));
	EXPECT_FALSE(inside);
	// Outside the slab of a zero direction component.
	inside = true;
	EXPECT_FALSE(unit_box.find_intersects_ray(Vector3(-5, 2, 0.5f), Vector3(1, 0, 0), inside, &point));
	EXPECT_FALSE(inside);
	// Passing beside the box.
	EXPECT_FALSE(unit_box.find_intersects_ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 1, 0), inside, &point));
	// The last ray is between the x faces for 5 to 6 steps but between the y faces only from -0.5
	// to 0.5, so the ranges never meet. None of the three misses may write the point.
	EXPECT_EQ(point, Vector3(9, 9, 9));
}

TEST(AABB, RayThroughEdgeReportsLaterAxis) {
	bool inside;
	Vector3 point;
	Vector3 normal;
	// Equal entry times on x and y: y wins.
	ASSERT_TRUE(unit_box.find_intersects_ray(Vector3(-1, -1, 0.5f), Vector3(1, 1, 0), inside, &point, &normal));
	// Both axes are entered after one step, so a later axis must replace an earlier one on equal
	// times, not only on greater ones.
	EXPECT_EQ(normal, Vector3(0, -1, 0));
	EXPECT_EQ(point, Vector3(0, 0, 0.5f));
	// Through a corner with equal times on all three: z wins.
	ASSERT_TRUE(unit_box.find_intersects_ray(Vector3(2, 2, 2), Vector3(-1, -1, -1), inside, &point, &normal));
	EXPECT_EQ(normal, Vector3(0, 0, 1));
	EXPECT_EQ(point, Vector3(1, 1, 1));
}

TEST(AABB, SegmentClipping) {
	struct Case {
		Vector3 from;
		Vector3 to;
		bool hit;
		Vector3 point;
		Vector3 normal;
	};
	// The columns are start, end, hit, point and normal; the last two count only for hits. In the
	// last row the segment leaves the box's y range at 0.5 / 2.5 = 0.2 of its length but reaches x
	// = 0 only at 2/3, so it misses.
	const Case cases[] = {
		{ Vector3(0.5f, 0.5f, -1), Vector3(0.5f, 0.5f, 2), true, Vector3(0.5f, 0.5f, 0), Vector3(0, 0, -1) },
		{ Vector3(0.5f, 3, 0.5f), Vector3(0.5f, -1, 0.5f), true, Vector3(0.5f, 1, 0.5f), Vector3(0, 1, 0) },
		{ Vector3(-1, 0.5f, 0.5f), Vector3(1, 0.5f, 0.5f), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
		// Wholly inside: the start and the zero normal.
		{ Vector3(0.25f, 0.25f, 0.25f), Vector3(0.75f, 0.5f, 0.5f), true, Vector3(0.25f, 0.25f, 0.25f), Vector3() },
		// A point segment inside.
		{ Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f), true, Vector3(0.5f, 0.5f, 0.5f), Vector3() },
		// Too short to reach, beside, past.
		{ Vector3(0.5f, 0.5f, -2), Vector3(0.5f, 0.5f, -1), false, Vector3(), Vector3() },
		{ Vector3(-1, 2, 0.5f), Vector3(2, 2, 0.5f), false, Vector3(), Vector3() },
		{ Vector3(-1, 0.5f, 0.5f), Vector3(0.5f, 3, 0.5f), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(String(c.from) + " -> " + String(c.to)));
		// Non-zero starting values prove that the zero normal of a segment starting inside is
		// really written.
		Vector3 point(9, 9, 9);
		Vector3 normal(9, 9, 9);
		ASSERT_EQ(unit_box.intersects_segment(c.from, c.to, &point, &normal), c.hit);
		if (c.hit) {
			EXPECT_EQ(point, c.point);
			EXPECT_EQ(normal, c.normal);
			// The point and normal pointers may be left out here as well.
			EXPECT_TRUE(unit_box.intersects_segment(c.from, c.to));
		}
	}
}

TEST(AABB, IntersectsPlaneNeedsCornersOnBothSides) {
	// The upper corners lie exactly on this plane and the rest under it. A corner on the plane
	// does not count as over it, so there is no crossing.
	EXPECT_FALSE(unit_box.intersects_plane(Plane(Vector3(0, 1, 0), 1)));
	EXPECT_TRUE(unit_box.intersects_plane(Plane(Vector3(0, 1, 0), 0.5f)));
	// The plane through the lower face: corners over it and on it.
	EXPECT_TRUE(unit_box.intersects_plane(Plane(Vector3(0, 1, 0), 0)));
	EXPECT_FALSE(unit_box.intersects_plane(Plane(Vector3(0, 1, 0), -0.5f)));
	// Along the diagonal the corners reach from 0 to about 1.73, so a distance of 0.8 has corners
	// on both sides.
	EXPECT_TRUE(unit_box.intersects_plane(Plane(Vector3(1, 1, 1).normalized(), 0.8f)));
}

TEST(AABB, Comparisons) {
	// A difference of 0.000001 is within the tolerance, while the 0.001 in the next check is not.
	EXPECT_TRUE(unit_box.is_equal_approx(AABB(Vector3(0.000001f, 0, 0), Vector3(1.000001f, 1, 1))));
	EXPECT_FALSE(unit_box.is_equal_approx(AABB(Vector3(0.001f, 0, 0), Vector3(1, 1, 1))));
	const AABB nan_box(Vector3(NAN, 0, 0), Vector3(1, 1, 1));
	// is_same() treats NaN as equal to NaN; the approximate comparison and the operators do not,
	// so a box holding NaN differs from itself there.
	EXPECT_TRUE(nan_box.is_same(nan_box));
	EXPECT_FALSE(nan_box.is_equal_approx(nan_box));
	EXPECT_NE(nan_box, nan_box);
	EXPECT_FALSE(nan_box.is_finite());
	// A size that is not finite is enough to fail, even with a finite position.
	EXPECT_FALSE(AABB(Vector3(), Vector3(1, INFINITY, 1)).is_finite());
	EXPECT_TRUE(unit_box.is_finite());
}
