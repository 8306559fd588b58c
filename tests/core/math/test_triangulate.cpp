/*
 * Checks the splitting of a 2D outline into triangles by cutting off one corner at a time,
 * together with its signed area and its corner test. Exact index lists pin the cutting order for
 * tiny outlines. Larger ones are judged by what must hold for any correct result: n - 2 triangles,
 * none of them clockwise, whose areas add up to the outline's. Running an outline both ways round
 * shows that the input winding does not matter.
 */
#include "core/math/triangulate.h"
#include "tests/core/math/polygon_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

Vector<Vector2> reversed_points(const Vector<Vector2> &p_points) {
	Vector<Vector2> result;
	for (int64_t i = p_points.size() - 1; i >= 0; i--) {
		result.push_back(p_points[i]);
	}
	return result;
}

double triangle_area(const Vector<Vector2> &p_points, int p_a, int p_b, int p_c) {
	const Vector2 a = p_points[p_a], b = p_points[p_b], c = p_points[p_c];
	// Half the cross product of two sides, positive for a counter-clockwise triangle: (0, 0), (1,
	// 0), (0, 1) gives 0.5. The coordinates are widened to double before subtracting, so the
	// checks add little rounding of their own.
	return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2.0;
}

} // namespace

TEST(Triangulate, AreaIsSignedByWinding) {
	const Vector<Vector2> square = polygon_of({ { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } });
	EXPECT_EQ(Triangulate::get_area(square), 4.0f);
	// The sign shows the winding: the same square gives 4 counter-clockwise and -4 when reversed.
	// With fewer than two points the area is 0.
	EXPECT_EQ(Triangulate::get_area(reversed_points(square)), -4.0f);
	EXPECT_EQ(Triangulate::get_area(Vector<Vector2>()), 0.0f);
	EXPECT_EQ(Triangulate::get_area(polygon_of({ { 5, 5 } })), 0.0f);
}

TEST(Triangulate, KnownIndexOrders) {
	struct Case {
		const char *name;
		Vector<Vector2> points;
		std::vector<int> expected;
	};
	const Case cases[] = {
		// The first corner examined is the one at point 0.
		{ "counter-clockwise triangle", polygon_of({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), { 2, 0, 1 } },
		{ "clockwise triangle", polygon_of({ { 0, 0 }, { 0, 1 }, { 1, 0 } }), { 0, 2, 1 } },
		{ "counter-clockwise square", polygon_of({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), { 3, 0, 1, 1, 2, 3 } },
		{ "clockwise square", polygon_of({ { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } }), { 0, 3, 2, 2, 1, 0 } },
		// Zero area counts as clockwise; the strict pass refuses 6 times, the relaxed one cuts.
		{ "collinear points", polygon_of({ { 0, 0 }, { 1, 0 }, { 2, 0 } }), { 0, 2, 1 } },
	};
	for (const Case &c : cases) {
		Vector<int> result;
		EXPECT_TRUE(Triangulate::triangulate(c.points, result)) << c.name;
		// The order matters here, not just the set of triangles. In the counter-clockwise square,
		// the cut at point 0 joins its neighbours as 3, 0, 1 and leaves 1, 2, 3. Clockwise
		// outlines are walked backwards, so their triangles come out counter-clockwise too.
		EXPECT_EQ(to_std_vector(result), c.expected) << c.name;
	}
}

TEST(Triangulate, AppendsToPreviousContent) {
	Vector<int> result;
	result.push_back(42);
	ASSERT_TRUE(Triangulate::triangulate(polygon_of({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), result));
	// The output is appended to and never cleared, so a caller that reuses a vector has to empty
	// it first.
	EXPECT_EQ(to_std_vector(result), (std::vector<int>{ 42, 2, 0, 1 }));
}

TEST(Triangulate, TooFewPointsFail) {
	Vector<int> result;
	result.push_back(7);
	EXPECT_FALSE(Triangulate::triangulate(Vector<Vector2>(), result));
	EXPECT_FALSE(Triangulate::triangulate(polygon_of({ { 0, 0 }, { 1, 1 } }), result));
	// A refused outline leaves the earlier content as it was.
	EXPECT_EQ(to_std_vector(result), (std::vector<int>{ 7 }));
}

TEST(Triangulate, ConcaveAndConvexKeepCountAndArea) {
	Vector<Vector2> star;
	for (int i = 0; i < 24; i++) {
		const double a = 2.0 * M_PI * i / 24;
		// Switching between radius 3 and 10 makes every second corner a reflex one, which can't be
		// cut until its neighbours are gone.
		const double r = i % 2 ? 3.0 : 10.0;
		star.push_back(Vector2(real_t(r * std::cos(a)), real_t(r * std::sin(a))));
	}
	Vector<Vector2> hexagon;
	for (int i = 0; i < 6; i++) {
		const double a = 2.0 * M_PI * i / 6;
		hexagon.push_back(Vector2(real_t(5 * std::cos(a)), real_t(5 * std::sin(a))));
	}
	const Vector<Vector2> l_shape = polygon_of({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } });
	// Collinear points along the edges.
	const Vector<Vector2> dotted_square = polygon_of({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 } });

	const Vector<Vector2> shapes[] = { star, hexagon, l_shape, dotted_square, comb_polygon(50), reversed_points(star), reversed_points(l_shape), reversed_points(comb_polygon(50)) };
	for (const Vector<Vector2> &shape : shapes) {
		Vector<int> result;
		ASSERT_TRUE(Triangulate::triangulate(shape, result)) << shape.size();
		// Each cut removes one point, so the 24-point star gives 22 triangles and 66 indices.
		ASSERT_EQ(result.size(), 3 * (shape.size() - 2));
		double sum = 0.0;
		for (int64_t t = 0; t < result.size(); t += 3) {
			const double area = triangle_area(shape, result[t], result[t + 1], result[t + 2]);
			EXPECT_GE(area, 0.0); // Counter-clockwise (or flat) whatever the contour's winding.
			sum += area;
		}
		// With no negative areas, a matching sum rules out overlaps and gaps together. The
		// tolerance grows with the area because the shapes differ in size.
		EXPECT_NEAR(sum, std::abs(double(Triangulate::get_area(shape))), 1e-4 * std::abs(sum)) << shape.size();
	}
}

TEST(Triangulate, SelfIntersectingContourFails) {
	// Two squares overlapping at one corner region, joined into one crossing outline.
	const Vector<Vector2> crossing = polygon_of({ { 0, 0 }, { 4, 0 }, { 4, 4 }, { 1, 4 }, { 1, -2 }, { 3, -2 }, { 3, 2 }, { 0, 2 } });
	Vector<int> result;
	// Only the return value is checked, so the content of the result after a failure is left open.
	EXPECT_FALSE(Triangulate::triangulate(crossing, result));
}

TEST(Triangulate, SnipRefusesBlockedAndRightTurns) {
	const Vector<Vector2> points = polygon_of({ { 0, 0 }, { 4, 0 }, { 0, 4 }, { 1, 1 } });
	// The index list stands for the outline still to be cut. Here it is the plain order 0 to 3.
	Vector<int> indices;
	for (int i = 0; i < 4; i++) {
		indices.push_back(i);
	}
	// (0, 1, 2) is a left turn; point 3 lies inside it.
	EXPECT_FALSE(Triangulate::snip(points, 0, 1, 2, 4, indices, false));
	EXPECT_FALSE(Triangulate::snip(points, 0, 1, 2, 4, indices, true));
	// With a count of 3 the last index is ignored, so point 3 no longer blocks the cut.
	EXPECT_TRUE(Triangulate::snip(points, 0, 1, 2, 3, indices, false));
	// A point on the corner's edge blocks only the strict pass.
	const Vector<Vector2> on_edge = polygon_of({ { 0, 0 }, { 4, 0 }, { 0, 4 }, { 2, 0 } });
	Vector<int> four;
	for (int i = 0; i < 4; i++) {
		four.push_back(i);
	}
	// Point (2, 0) lies on the side from (0, 0) to (4, 0), so it touches the corner without being
	// inside.
	EXPECT_FALSE(Triangulate::snip(on_edge, 0, 1, 2, 4, four, false));
	EXPECT_TRUE(Triangulate::snip(on_edge, 0, 1, 2, 4, four, true));
	// Right turns are refused; flat corners only in the strict pass.
	EXPECT_FALSE(Triangulate::snip(on_edge, 2, 1, 0, 3, four, true));
	const Vector<Vector2> flat = polygon_of({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
	Vector<int> three;
	for (int i = 0; i < 3; i++) {
		three.push_back(i);
	}
	EXPECT_FALSE(Triangulate::snip(flat, 0, 1, 2, 3, three, false));
	// Accepting zero-area corners lets an outline with points in a line be finished once the
	// strict pass is stuck.
	EXPECT_TRUE(Triangulate::snip(flat, 0, 1, 2, 3, three, true));
}

TEST(Triangulate, LargeContour) {
	const Vector<Vector2> big = comb_polygon(1000);
	Vector<int> result;
	ASSERT_TRUE(Triangulate::triangulate(big, result));
	// The count alone is checked here, so this shows that a long outline is cut right to the end.
	EXPECT_EQ(result.size(), 3 * (big.size() - 2));
}
