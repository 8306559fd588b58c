#include "core/misc/polypartition.h"
#include "tests/core/math/polygon_fixtures.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

TPPLPoly make_poly(std::initializer_list<Vector2> p_points, bool p_hole = false) {
	TPPLPoly poly;
	poly.Init(int64_t(p_points.size()));
	int64_t i = 0;
	for (const Vector2 &p : p_points) {
		poly[i++] = p;
	}
	poly.SetHole(p_hole);
	return poly;
}

std::vector<Vector2> points_of(const TPPLPoly &p_poly) {
	std::vector<Vector2> result;
	for (int64_t i = 0; i < p_poly.GetNumPoints(); i++) {
		result.push_back(p_poly[i]);
	}
	return result;
}

std::vector<std::vector<Vector2>> all_points(const TPPLPolyList &p_list) {
	std::vector<std::vector<Vector2>> result;
	for (const TPPLPoly &poly : p_list) {
		result.push_back(points_of(poly));
	}
	return result;
}

double tppl_signed_area(const TPPLPoly &p_poly) {
	double sum = 0.0;
	const int64_t n = p_poly.GetNumPoints();
	for (int64_t i = 0; i < n; i++) {
		const Vector2 &a = p_poly[i];
		const Vector2 &b = p_poly[(i + 1) % n];
		sum += double(a.x) * b.y - double(a.y) * b.x;
	}
	return sum / 2.0;
}

double total_tppl_area(const TPPLPolyList &p_list) {
	double sum = 0.0;
	for (const TPPLPoly &poly : p_list) {
		sum += tppl_signed_area(poly);
	}
	return sum;
}

// No corner turns right (collinear corners allowed).
bool is_convex(const TPPLPoly &p_poly) {
	const int64_t n = p_poly.GetNumPoints();
	for (int64_t i = 0; i < n; i++) {
		if (TPPLPartition::IsReflex(p_poly[(i + n - 1) % n], p_poly[i], p_poly[(i + 1) % n])) {
			return false;
		}
	}
	return true;
}

const TPPLPoly square_poly = make_poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
const TPPLPoly square_hole = make_poly({ { 3, 3 }, { 3, 7 }, { 7, 7 }, { 7, 3 } }, true);
const TPPLPoly l_shape = make_poly({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } });

// The comb of comb_polygon as a partition polygon.
TPPLPoly make_comb(int p_teeth) {
	const Vector<Vector2> points = comb_polygon(p_teeth);
	TPPLPoly poly;
	poly.Init(points.size());
	for (int64_t i = 0; i < points.size(); i++) {
		poly[i] = points[i];
	}
	return poly;
}

} // namespace

TEST(TPPLPoly, CopiesOwnTheirPoints) {
	TPPLPoly a = make_poly({ { 1, 2 }, { 3, 4 } }, true);
	TPPLPoly b = a;
	b[0] = Vector2(9, 9);
	EXPECT_EQ(a[0], Vector2(1, 2));
	EXPECT_TRUE(b.IsHole());

	TPPLPoly c;
	c = a;
	a.Init(1);
	EXPECT_EQ(c.GetNumPoints(), 2);
	EXPECT_EQ(c[1], Vector2(3, 4));
	EXPECT_FALSE(a.IsHole()); // Init clears the hole flag.
	EXPECT_EQ(a[0], Vector2(0, 0));

	TPPLPoly empty;
	c = empty;
	EXPECT_EQ(c.GetNumPoints(), 0);
	EXPECT_EQ(c.GetPoints(), nullptr);
}

TEST(TPPLPoly, OrientationFollowsSignedArea) {
	TPPLPoly poly = square_poly;
	EXPECT_EQ(poly.GetOrientation(), TPPL_ORIENTATION_CCW);
	poly.SetOrientation(TPPL_ORIENTATION_CW);
	EXPECT_EQ(points_of(poly), (std::vector<Vector2>{ { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } }));
	EXPECT_EQ(poly.GetOrientation(), TPPL_ORIENTATION_CW);
	poly.SetOrientation(TPPL_ORIENTATION_CW);
	EXPECT_EQ(poly[0], Vector2(0, 10));

	// Zero area: never reversed.
	TPPLPoly line = make_poly({ { 0, 0 }, { 1, 1 }, { 2, 2 } });
	EXPECT_EQ(line.GetOrientation(), TPPL_ORIENTATION_NONE);
	line.SetOrientation(TPPL_ORIENTATION_CW);
	EXPECT_EQ(points_of(line), (std::vector<Vector2>{ { 0, 0 }, { 1, 1 }, { 2, 2 } }));
	EXPECT_EQ(TPPLPoly().GetOrientation(), TPPL_ORIENTATION_NONE);
}

TEST(TPPLPartition, IntersectionOfSegments) {
	struct Case {
		Vector2 a1, a2, b1, b2;
		bool expected;
	};
	const Case cases[] = {
		{ { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, true }, // Crossing.
		{ { 0, 0 }, { 1, 0 }, { 5, 0 }, { 6, 0 }, true }, // Same line, far apart.
		{ { 0, 0 }, { 1, 0 }, { 1, 0 }, { 2, 0 }, false }, // Shared endpoint.
		{ { 0, 0 }, { 2, 2 }, { 2, 2 }, { 0, 5 }, false }, // Shared endpoint at an angle.
		{ { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 5 }, true }, // Touching counts.
		{ { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, false }, // Parallel lines.
		{ { 0, 0 }, { 2, 0 }, { 3, -1 }, { 3, 1 }, false }, // Would cross beyond the end.
	};
	for (const Case &c : cases) {
		EXPECT_EQ(TPPLPartition::Intersects(c.a1, c.a2, c.b1, c.b2), c.expected) << c.a1.x << "," << c.a1.y << " " << c.b1.x << "," << c.b1.y;
	}
}

TEST(TPPLPartition, PredicatesTreatEdgesAsInside) {
	const Vector2 a(0, 0), b(4, 0), c(0, 4);
	EXPECT_TRUE(TPPLPartition::IsConvex(a, b, c));
	EXPECT_TRUE(TPPLPartition::IsReflex(a, c, b));
	EXPECT_FALSE(TPPLPartition::IsConvex(a, b, Vector2(8, 0)));
	EXPECT_FALSE(TPPLPartition::IsReflex(a, b, Vector2(8, 0)));
	EXPECT_TRUE(TPPLPartition::IsInside(a, b, c, Vector2(1, 1)));
	EXPECT_TRUE(TPPLPartition::IsInside(a, b, c, Vector2(2, 0)));
	EXPECT_TRUE(TPPLPartition::IsInside(a, b, c, a));
	EXPECT_FALSE(TPPLPartition::IsInside(a, b, c, Vector2(3, 3)));
	// Convex corner at b between a and (4, 4): the cone is the inside of the corner.
	EXPECT_TRUE(TPPLPartition::InCone(a, b, Vector2(4, 4), Vector2(3, 1)));
	EXPECT_FALSE(TPPLPartition::InCone(a, b, Vector2(4, 4), Vector2(5, 1)));
	// Reflex corner: either half-plane suffices.
	EXPECT_TRUE(TPPLPartition::InCone(Vector2(4, 4), b, a, Vector2(5, 1)));
	EXPECT_FALSE(TPPLPartition::InCone(Vector2(4, 4), b, a, Vector2(3, 1)));
}

TEST(TPPLPartition, RemoveHolesWithoutHolesCopiesInOrder) {
	TPPLPolyList in;
	in.push_back(square_poly);
	in.push_back(l_shape);
	TPPLPolyList out;
	out.push_back(make_poly({ { 7, 7 } })); // Kept: results are only appended.
	EXPECT_EQ(TPPLPartition::RemoveHoles(&in, &out), 1);
	ASSERT_EQ(out.size(), 3);
	EXPECT_EQ(points_of(out.get(1)), points_of(square_poly));
	EXPECT_EQ(points_of(out.get(2)), points_of(l_shape));
}

TEST(TPPLPartition, RemoveHolesBridgesToTheRight) {
	TPPLPolyList in;
	in.push_back(square_poly);
	in.push_back(square_hole);
	TPPLPolyList out;
	EXPECT_EQ(TPPLPartition::RemoveHoles(&in, &out), 1);
	ASSERT_EQ(out.size(), 1);
	EXPECT_FALSE(out.front()->get().IsHole());
	// The hole's rightmost point (7, 7) joins the outer corner (10, 10), which turns least
	// away from +x among the visible candidates; both appear twice.
	EXPECT_EQ(points_of(out.front()->get()), (std::vector<Vector2>{
													 { 0, 0 }, { 10, 0 }, { 10, 10 }, { 7, 7 }, { 7, 3 }, { 3, 3 }, { 3, 7 }, { 7, 7 }, { 10, 10 }, { 0, 10 } }));
	EXPECT_DOUBLE_EQ(tppl_signed_area(out.front()->get()), 100.0 - 16.0);
}

TEST(TPPLPartition, RemoveHolesFailsWithoutBridge) {
	// The hole lies right of every outer vertex: nothing to bridge to.
	TPPLPolyList in;
	in.push_back(square_poly);
	in.push_back(make_poly({ { 20, 20 }, { 20, 30 }, { 30, 30 }, { 30, 20 } }, true));
	TPPLPolyList out;
	EXPECT_EQ(TPPLPartition::RemoveHoles(&in, &out), 0);
	EXPECT_TRUE(out.is_empty());
	EXPECT_EQ(TPPLPartition::ConvexPartition_HM(&in, &out), 0);
	EXPECT_TRUE(out.is_empty());

	// Degenerate holes are refused rather than read.
	TPPLPolyList degenerate;
	degenerate.push_back(square_poly);
	degenerate.push_back(make_poly({}, true));
	EXPECT_EQ(TPPLPartition::RemoveHoles(&degenerate, &out), 0);
	EXPECT_TRUE(out.is_empty());
}

TEST(TPPLPartition, ManyHolesAreAllJoined) {
	// A row of square holes in one long rectangle.
	const int holes = 40;
	TPPLPolyList in;
	in.push_back(make_poly({ { 0, 0 }, { real_t(holes * 4 + 2), 0 }, { real_t(holes * 4 + 2), 6 }, { 0, 6 } }));
	for (int i = 0; i < holes; i++) {
		const real_t x = real_t(i * 4 + 2);
		in.push_back(make_poly({ { x, 2 }, { x, 4 }, { x + 2, 4 }, { x + 2, 2 } }, true));
	}
	TPPLPolyList joined;
	ASSERT_EQ(TPPLPartition::RemoveHoles(&in, &joined), 1);
	ASSERT_EQ(joined.size(), 1);
	EXPECT_EQ(joined.front()->get().GetNumPoints(), 4 + holes * 6);
	EXPECT_DOUBLE_EQ(tppl_signed_area(joined.front()->get()), (holes * 4 + 2) * 6.0 - holes * 4.0);

	TPPLPolyList parts;
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&in, &parts), 1);
	EXPECT_DOUBLE_EQ(total_tppl_area(parts), (holes * 4 + 2) * 6.0 - holes * 4.0);
	for (const TPPLPoly &part : parts) {
		EXPECT_TRUE(is_convex(part));
	}
}

TEST(TPPLPartition, TrianglesPassThroughAsCopies) {
	const TPPLPoly triangle = make_poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } });
	const TPPLPoly clockwise_triangle = make_poly({ { 0, 0 }, { 0, 1 }, { 1, 0 } });
	for (const TPPLPoly *poly : { &triangle, &clockwise_triangle }) {
		TPPLPolyList out;
		EXPECT_EQ(TPPLPartition::Triangulate_EC(poly, &out), 1);
		EXPECT_EQ(TPPLPartition::ConvexPartition_HM(poly, &out), 1);
		ASSERT_EQ(out.size(), 2);
		EXPECT_EQ(points_of(out.get(0)), points_of(*poly));
		EXPECT_EQ(points_of(out.get(1)), points_of(*poly));
	}
}

TEST(TPPLPartition, TooFewPointsFail) {
	const TPPLPoly two = make_poly({ { 0, 0 }, { 1, 0 } });
	TPPLPolyList out;
	EXPECT_EQ(TPPLPartition::Triangulate_EC(&two, &out), 0);
	EXPECT_EQ(TPPLPartition::ConvexPartition_HM(&two, &out), 0);
	EXPECT_EQ(TPPLPartition::Triangulate_OPT(&two, &out), 0);
	EXPECT_TRUE(out.is_empty());
}

TEST(TPPLPartition, EarClippingCutsSharpestEarFirst) {
	// All corners of a square are right angles: the earliest ear wins each time.
	TPPLPolyList out;
	ASSERT_EQ(TPPLPartition::Triangulate_EC(&square_poly, &out), 1);
	EXPECT_EQ(all_points(out), (std::vector<std::vector<Vector2>>{
									   { { 0, 10 }, { 0, 0 }, { 10, 0 } },
									   { { 0, 10 }, { 10, 0 }, { 10, 10 } } }));

	// A kite: the corner at (10, 0) is the sharpest and goes first.
	const TPPLPoly kite = make_poly({ { 0, 0 }, { 10, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } });
	out.clear();
	ASSERT_EQ(TPPLPartition::Triangulate_EC(&kite, &out), 1);
	ASSERT_EQ(out.size(), 3);
	EXPECT_EQ(points_of(out.get(0))[1], Vector2(10, 0));
}

TEST(TPPLPartition, EarClippingKeepsAreaAndCount) {
	const TPPLPoly comb = make_comb(30);
	const TPPLPoly *polys[] = { &square_poly, &l_shape, &comb };
	for (const TPPLPoly *poly : polys) {
		TPPLPolyList out;
		ASSERT_EQ(TPPLPartition::Triangulate_EC(poly, &out), 1);
		EXPECT_EQ(out.size(), poly->GetNumPoints() - 2);
		EXPECT_DOUBLE_EQ(total_tppl_area(out), tppl_signed_area(*poly));
		for (const TPPLPoly &t : out) {
			EXPECT_GT(tppl_signed_area(t), 0.0);
			EXPECT_FALSE(t.IsHole());
		}
	}
}

TEST(TPPLPartition, ClockwiseConvexPolygonHasNoEar) {
	TPPLPoly poly = square_poly;
	poly.Invert();
	TPPLPolyList out;
	EXPECT_EQ(TPPLPartition::Triangulate_EC(&poly, &out), 0);
	EXPECT_TRUE(out.is_empty());
}

TEST(TPPLPartition, ConvexPolygonComesBackWhole) {
	// Collinear points on the edges do not count as reflex.
	const TPPLPoly poly = make_poly({ { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 5, 10 }, { 0, 10 } });
	TPPLPolyList out;
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&poly, &out), 1);
	ASSERT_EQ(out.size(), 1);
	EXPECT_EQ(points_of(out.front()->get()), points_of(poly));
}

TEST(TPPLPartition, ConvexPartitionMergesTriangles) {
	TPPLPolyList out;
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&l_shape, &out), 1);
	EXPECT_EQ(out.size(), 2);
	EXPECT_DOUBLE_EQ(total_tppl_area(out), 3.0);
	for (const TPPLPoly &part : out) {
		EXPECT_TRUE(is_convex(part));
	}

	// With a hole, through the list form.
	TPPLPolyList in;
	in.push_back(square_poly);
	in.push_back(square_hole);
	out.clear();
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&in, &out), 1);
	EXPECT_DOUBLE_EQ(total_tppl_area(out), 84.0);
	for (const TPPLPoly &part : out) {
		EXPECT_TRUE(is_convex(part));
	}
}

TEST(TPPLPartition, LargePolygonsPartitionWithoutDeepStacks) {
	// Thousands of vertices: every algorithm walks them with loops and heap storage.
	const TPPLPoly comb = make_comb(500);
	TPPLPolyList parts;
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&comb, &parts), 1);
	EXPECT_DOUBLE_EQ(total_tppl_area(parts), tppl_signed_area(comb));
	int64_t reflex = 0;
	for (int64_t i = 0; i < comb.GetNumPoints(); i++) {
		const int64_t n = comb.GetNumPoints();
		reflex += TPPLPartition::IsReflex(comb[(i + n - 1) % n], comb[i], comb[(i + 1) % n]);
	}
	// Each reflex corner keeps at most two diagonals; every tooth needs a piece of its own.
	EXPECT_LE(int64_t(parts.size()), 2 * reflex + 1);
	EXPECT_GE(parts.size(), 500);
	for (const TPPLPoly &part : parts) {
		EXPECT_TRUE(is_convex(part));
	}

	// A strictly convex chain of thousands of exact points comes back whole.
	const int half = 2000;
	TPPLPoly parabola;
	parabola.Init(2 * half + 1);
	for (int x = -half; x <= half; x++) {
		parabola[x + half] = Vector2(real_t(x), real_t(x * x));
	}
	TPPLPolyList whole;
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&parabola, &whole), 1);
	EXPECT_EQ(whole.size(), 1);

	// Dented once, it goes through ear clipping and merging.
	parabola[half] = Vector2(0, 100);
	TPPLPolyList dented;
	ASSERT_EQ(TPPLPartition::ConvexPartition_HM(&parabola, &dented), 1);
	EXPECT_DOUBLE_EQ(total_tppl_area(dented), tppl_signed_area(parabola));
	EXPECT_LE(dented.size(), 3);
}

TEST(TPPLPartition, MinimumWeightTriangulationTakesShorterDiagonal) {
	// Wide quadrilateral: diagonal 1-3 (length 2) is shorter than 0-2.
	const TPPLPoly rhombus = make_poly({ { -4, 0 }, { 0, -1 }, { 4, 0 }, { 0, 1 } });
	TPPLPolyList out;
	ASSERT_EQ(TPPLPartition::Triangulate_OPT(&rhombus, &out), 1);
	EXPECT_EQ(all_points(out), (std::vector<std::vector<Vector2>>{
									   { { -4, 0 }, { 0, -1 }, { 0, 1 } },
									   { { 0, -1 }, { 4, 0 }, { 0, 1 } } }));

	// Tall one: diagonal 0-2 is shorter.
	const TPPLPoly tall = make_poly({ { -1, 0 }, { 0, -4 }, { 1, 0 }, { 0, 4 } });
	out.clear();
	ASSERT_EQ(TPPLPartition::Triangulate_OPT(&tall, &out), 1);
	EXPECT_EQ(all_points(out), (std::vector<std::vector<Vector2>>{
									   { { -1, 0 }, { 1, 0 }, { 0, 4 } },
									   { { -1, 0 }, { 0, -4 }, { 1, 0 } } }));

	// Equal diagonals: the one through point 1.
	out.clear();
	ASSERT_EQ(TPPLPartition::Triangulate_OPT(&square_poly, &out), 1);
	EXPECT_EQ(all_points(out), (std::vector<std::vector<Vector2>>{
									   { { 0, 0 }, { 10, 0 }, { 0, 10 } },
									   { { 10, 0 }, { 10, 10 }, { 0, 10 } } }));
}

TEST(TPPLPartition, MinimumWeightTriangulationOfConcavePolygons) {
	// A star of 40 points: alternating radii, no three points on one line.
	const int n = 40;
	TPPLPoly star;
	star.Init(n);
	for (int i = 0; i < n; i++) {
		const double a = 2.0 * M_PI * i / n;
		const double r = i % 2 ? 40.0 : 100.0;
		star[i] = Vector2(real_t(r * std::cos(a)), real_t(r * std::sin(a)));
	}
	TPPLPolyList out;
	ASSERT_EQ(TPPLPartition::Triangulate_OPT(&star, &out), 1);
	EXPECT_EQ(out.size(), n - 2);
	EXPECT_NEAR(total_tppl_area(out), tppl_signed_area(star), 1e-6 * tppl_signed_area(star));
	for (const TPPLPoly &t : out) {
		EXPECT_GT(tppl_signed_area(t), 0.0);
	}
	// Edges on one line block each other even far apart: the tops of the comb's teeth leave
	// a needed sub-polygon without an apex.
	const TPPLPoly comb = make_comb(20);
	out.clear();
	EXPECT_EQ(TPPLPartition::Triangulate_OPT(&comb, &out), 0);
	EXPECT_TRUE(out.is_empty());

	// Clockwise input has no visible diagonal with an apex.
	TPPLPoly clockwise = l_shape;
	clockwise.Invert();
	EXPECT_EQ(TPPLPartition::Triangulate_OPT(&clockwise, &out), 0);
	EXPECT_TRUE(out.is_empty());
}
