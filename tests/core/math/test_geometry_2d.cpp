/*
 * Checks Geometry2D through its static functions, from packing sizes into an atlas to clipping,
 * offsetting and merging polygons. Expected results are mostly worked out by hand in tables of
 * cases, and each loop feeds one row to the function under test. Where the split into pieces or
 * the starting point of a path is not fixed, the tests compare signed areas, convexity or end
 * points instead of exact point lists. The helpers share one convention: a counter-clockwise
 * outline has positive area and a hole has negative area, so plain sums give net area. Failure
 * cases fill the outputs with marker values or look for an empty result.
 */
#include "core/math/geometry_2d.h"

#include "tests/core/math/polygon_fixtures.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace {

// Lists the corners counter-clockwise in the sense of polygon_signed_area, so positive sizes give
// an area of +w * h. Tests that need clockwise input spell their points out instead.
Vector<Vector2> rect_polygon(real_t p_x, real_t p_y, real_t p_w, real_t p_h) {
	return polygon_of({ { p_x, p_y }, { p_x + p_w, p_y }, { p_x + p_w, p_y + p_h }, { p_x, p_y + p_h } });
}

Vector<Vector2i> sizes(std::initializer_list<Vector2i> p_sizes) {
	Vector<Vector2i> result;
	for (const Vector2i &s : p_sizes) {
		result.push_back(s);
	}
	return result;
}

// Shoelace formula: the cross products of neighbouring points add up to twice the area. The unit
// square (0, 0), (1, 0), (1, 1), (0, 1) sums 0 + 1 + 1 + 0 = 2 and gives 1; in reverse order it
// gives -1. An empty list gives 0.
double polygon_signed_area(const Vector<Vector2> &p_points) {
	double sum = 0.0;
	const int64_t n = p_points.size();
	for (int64_t i = 0; i < n; i++) {
		const Vector2 a = p_points[i];
		// The modulo joins the last point to the first. Without that closing edge the sum would
		// depend on where the polygon sits relative to the origin.
		const Vector2 b = p_points[(i + 1) % n];
		// Widening one factor first makes each product a double product, so the area checks do not
		// pick up single-precision rounding here.
		sum += double(a.x) * b.y - double(a.y) * b.x;
	}
	return sum / 2.0;
}

// Adds signed areas, so a clockwise hole is subtracted from its outline without special handling.
// Overlapping pieces are counted twice, which lets a comparison with the expected area expose
// them.
double total_polygon_area(const Vector<Vector<Vector2>> &p_polys) {
	double sum = 0.0;
	for (const Vector<Vector2> &p : p_polys) {
		sum += polygon_signed_area(p);
	}
	return sum;
}

// Walks the corners and rejects the first one that turns clockwise. A cross product of zero
// passes, so collinear points along an edge are accepted, and so is an empty list.
bool is_convex_ccw(const Vector<Vector2> &p_points) {
	const int64_t n = p_points.size();
	for (int64_t i = 0; i < n; i++) {
		// Adding n before subtracting 1 keeps the index from going negative: at i = 0 it is n - 1,
		// the last point.
		const Vector2 a = p_points[(i + n - 1) % n], b = p_points[i], c = p_points[(i + 1) % n];
		if ((b - a).cross(c - b) < 0) {
			return false;
		}
	}
	return true;
}

} // namespace

// ---- Atlas packing ----

TEST(Geometry2DAtlas, KnownPackings) {
	// The expected positions follow the order of the input sizes, whatever order the packer places
	// them in. The size is the extent actually used, not the rounded one on which candidates are
	// compared.
	struct Case {
		const char *name;
		Vector<Vector2i> sizes;
		std::vector<Vector2i> positions;
		Vector2i size;
	};
	// The last row shows the reordering: the 4 x 2 entry comes last in the input but is placed
	// second, at (4, 0), ahead of both 2 x 2 entries. The used extent is 4 + 4 = 8 wide and 4 + 2
	// = 6 high.
	const Case cases[] = {
		// Every width from 4 up rounds to 4 x 8: the narrowest wins; the used size is kept.
		{ "single", sizes({ { 3, 5 } }), { { 0, 0 } }, { 3, 5 } },
		// Width 2 stacks (2 x 3), width 4 puts them side by side (4 x 2): both aspect 2.
		{ "stack or row", sizes({ { 2, 2 }, { 2, 1 } }), { { 0, 0 }, { 0, 2 } }, { 2, 3 } },
		// Width 4 (4 x 6 -> 4 x 8) beats width 8 (6 x 4 -> 8 x 4) on the tie.
		{ "first of equal aspects", sizes({ { 4, 4 }, { 2, 2 }, { 2, 2 } }), { { 0, 0 }, { 0, 4 }, { 2, 4 } }, { 4, 6 } },
		// At width 8 the records after the first stack in the same columns while they stay
		// below the row's first height: (4, 0), (4, 2); the next one reaches above and the
		// column offset moves on.
		{ "stacking under the row height", sizes({ { 4, 4 }, { 2, 2 }, { 2, 2 }, { 4, 2 } }), { { 0, 0 }, { 4, 2 }, { 4, 4 }, { 4, 0 } }, { 8, 6 } },
	};
	for (const Case &c : cases) {
		Vector<Vector2i> positions;
		Vector2i size;
		Geometry2D::make_atlas(c.sizes, positions, size);
		EXPECT_EQ(to_std_vector(positions), c.positions) << c.name;
		EXPECT_EQ(size, c.size) << c.name;
	}
}

// Checks the properties any valid packing must have, not one particular layout, so it keeps
// passing if the packer picks other positions that still fit.
TEST(Geometry2DAtlas, ManySizesDoNotOverlap) {
	// The fixed seed repeats the same sequence of draws on every run, so a failure can be
	// reproduced.
	std::mt19937 rng(7);
	Vector<Vector2i> input;
	for (int i = 0; i < 60; i++) {
		// The remainder is 0 to 39, so sides run from 1 to 40. The 1 matters because a zero side
		// is rejected as invalid input.
		input.push_back(Vector2i(1 + int(rng() % 40), 1 + int(rng() % 40)));
	}
	Vector<Vector2i> positions;
	Vector2i size;
	Geometry2D::make_atlas(input, positions, size);
	// Must stop the test on a mismatch, since the loop below indexes positions with the input's
	// indices.
	ASSERT_EQ(positions.size(), input.size());
	for (int64_t i = 0; i < input.size(); i++) {
		const Vector2i p = positions[i], s = input[i];
		EXPECT_GE(p.x, 0);
		EXPECT_GE(p.y, 0);
		EXPECT_LE(p.x + s.x, size.x);
		EXPECT_LE(p.y + s.y, size.y);
		// Comparing with earlier entries only visits each pair once: 60 * 59 / 2 = 1770 pairs.
		for (int64_t j = 0; j < i; j++) {
			const Vector2i q = positions[j], t = input[j];
			// Two rectangles are apart if one ends at or before the start of the other on either
			// axis. The <= lets them share a border: a 2 wide entry at x = 0 and another at x = 2
			// do not overlap.
			const bool apart = p.x + s.x <= q.x || q.x + t.x <= p.x || p.y + s.y <= q.y || q.y + t.y <= p.y;
			EXPECT_TRUE(apart) << i << " overlaps " << j;
		}
	}
}

// A rejected call has to raise exactly one error and leave both outputs as they were. In the rows
// with a bad second size the first one is valid, so nothing may be written before the whole input
// has been checked.
TEST(Geometry2DAtlas, InvalidInputReportsAndLeavesOutputsUntouched) {
	struct Case {
		Vector<Vector2i> sizes;
		const char *error;
		const char *message;
	};
	const Case cases[] = {
		{ Vector<Vector2i>(), "Condition \"p_rects.is_empty()\" is true.", "" },
		{ sizes({ { 2, 2 }, { 0, 3 } }), "Condition \"p_rects[i].width <= 0\" is true.", "" },
		{ sizes({ { 2, 2 }, { 3, -1 } }), "Condition \"p_rects[i].height <= 0\" is true.", "" },
		// No packing width is defined beyond 4096.
		{ sizes({ { 2, 2 }, { 5000, 1 } }), "Condition \"widest > ATLAS_MAX_WIDTH\" is true.", "Cannot pack a size of width 5000 into an atlas at most 4096 wide." },
		// Heights that would stack beyond the 32-bit range in every packing.
		{ sizes({ { 1, 1 << 30 }, { 1, 1 << 30 }, { 1, 1 << 30 } }), "Condition \"!found\" is true.", "The packed atlas would be taller than 2147483647." },
	};
	for (const Case &c : cases) {
		Vector<Vector2i> positions;
		// Marker values: a function that cleared or partly filled its outputs before failing would
		// change them.
		positions.push_back(Vector2i(9, 9));
		Vector2i size(7, 7);
		// Created anew for each case and before the call, so the count of one covers this case
		// alone.
		ErrorCapture ec;
		Geometry2D::make_atlas(c.sizes, positions, size);
		// Ends the test if nothing was reported, because the checks below read the last entry.
		ASSERT_EQ(ec.count(), 1u) << c.error;
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(ec.last().function, "make_atlas");
		EXPECT_EQ(to_std_vector(positions), (std::vector<Vector2i>{ { 9, 9 } }));
		EXPECT_EQ(size, Vector2i(7, 7));
	}
}

// The upper limit itself is allowed: 4096 fits where 5000 is an error. The first size fills the
// whole width, so the second goes below it at y = 3, and the height becomes 3 + 10 = 13.
TEST(Geometry2DAtlas, FullWidthSizeIsPacked) {
	Vector<Vector2i> positions;
	Vector2i size;
	Geometry2D::make_atlas(sizes({ { 4096, 3 }, { 10, 10 } }), positions, size);
	EXPECT_EQ(to_std_vector(positions), (std::vector<Vector2i>{ { 0, 0 }, { 0, 3 } }));
	EXPECT_EQ(size, Vector2i(4096, 13));
}

// ---- Point and segment tests ----

TEST(Geometry2DSegments, IntersectionCases) {
	// The point is compared just for rows that expect a hit; in the other rows it is left at its
	// default and not read.
	struct Case {
		const char *name;
		Vector2 a1, a2, b1, b2;
		bool expected;
		Vector2 point;
	};
	// Touching at an end point counts as an intersection, but collinear segments do not, even
	// though (0, 0)-(2, 0) and (1, 0)-(3, 0) share the stretch from x = 1 to 2, as there is no
	// single point to return.
	const Case cases[] = {
		{ "crossing", { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, true, { 1, 1 } },
		{ "touching at the start of a", { 0, 0 }, { 2, 0 }, { 0, -1 }, { 0, 1 }, true, { 0, 0 } },
		{ "touching at the end of a", { 0, 0 }, { 2, 0 }, { 2, 0 }, { 2, 5 }, true, { 2, 0 } },
		{ "collinear overlapping", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, false, {} },
		{ "parallel", { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, false, {} },
		{ "one side", { 0, 0 }, { 2, 0 }, { 1, 1 }, { 1, 3 }, false, {} },
		{ "beyond the end of a", { 0, 0 }, { 2, 0 }, { 3, -1 }, { 3, 1 }, false, {} },
		{ "segment a is a point", { 1, 1 }, { 1, 1 }, { 0, 0 }, { 2, 2 }, false, {} },
	};
	for (const Case &c : cases) {
		// Lies outside every row's coordinates, so a write on a miss cannot go unnoticed.
		Vector2 point(-99, -99);
		EXPECT_EQ(Geometry2D::segment_intersects_segment(c.a1, c.a2, c.b1, c.b2, &point), c.expected) << c.name;
		if (c.expected) {
			EXPECT_TRUE(point.is_equal_approx(c.point)) << c.name << " " << point.x << "," << point.y;
		} else {
			EXPECT_EQ(point, Vector2(-99, -99)) << c.name;
		}
		// The out point is optional.
		EXPECT_EQ(Geometry2D::segment_intersects_segment(c.a1, c.a2, c.b1, c.b2), c.expected) << c.name;
	}
}

TEST(Geometry2DPoints, PointInPolygon) {
	// An L-shaped room.
	const Vector<Vector2> l_shape = polygon_of({ { 0, 0 }, { 4, 0 }, { 4, 2 }, { 2, 2 }, { 2, 4 }, { 0, 4 } });
	struct Case {
		Vector2 point;
		bool inside;
	};
	// The notch is the square from (2, 2) to (4, 4), which the bounding box contains but the room
	// does not. Points on the border count as inside, on the notch's edges too.
	const Case cases[] = {
		{ { 1, 1 }, true },
		{ { 3, 1 }, true },
		{ { 1, 3 }, true },
		{ { 3, 3 }, false }, // In the notch.
		{ { 5, 1 }, false },
		{ { -1, 1 }, false },
		{ { 2, 0 }, true }, // On an edge.
		{ { 4, 1 }, true }, // On an edge.
		{ { 3, 2 }, true }, // On the notch's edge.
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Geometry2D::is_point_in_polygon(c.point, l_shape), c.inside) << c.point.x << "," << c.point.y;
	}
	// Fewer than three points enclose nothing: (0, 0) lies right on the line between these two
	// points and is still reported as outside.
	EXPECT_FALSE(Geometry2D::is_point_in_polygon(Vector2(0, 0), polygon_of({ { -1, -1 }, { 1, 1 } })));
	EXPECT_FALSE(Geometry2D::is_point_in_polygon(Vector2(0, 0), Vector<Vector2>()));
}

// ---- Convex decomposition ----

TEST(Geometry2DDecompose, ClockwiseSquareComesBackCounterClockwise) {
	// Pins the exact point order, not just the winding: the result is the input read backwards,
	// starting from its last point (1, 0).
	const Vector<Vector<Vector2>> pieces = Geometry2D::decompose_polygon_in_convex(polygon_of({ { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } }));
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(to_std_vector(pieces[0]), (std::vector<Vector2>{ { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } }));
}

TEST(Geometry2DDecompose, ConcavePolygonsWithHoles) {
	Vector<Vector<Vector2>> polygons;
	polygons.push_back(polygon_of({ { 0, 0 }, { 4, 0 }, { 4, 2 }, { 2, 2 }, { 2, 4 }, { 0, 4 } }));
	polygons.push_back(rect_polygon(10, 0, 10, 10));
	Vector<Vector<Vector2>> holes;
	// Counter-clockwise on input: the hole's winding is fixed before partitioning.
	holes.push_back(rect_polygon(13, 3, 4, 4));

	// Both polygons and the hole go in as one call, and the pieces come back in one list with no
	// record of which polygon they came from.
	const Vector<Vector<Vector2>> pieces = Geometry2D::decompose_many_polygons_in_convex(polygons, holes);
	ASSERT_FALSE(pieces.is_empty());
	// The L covers 4 * 4 - 2 * 2 = 12, the big square 100 and the hole takes away 16, leaving 96.
	// A gap between pieces would lower the sum and an overlap would raise it. The number of pieces
	// is left open.
	EXPECT_DOUBLE_EQ(total_polygon_area(pieces), 12.0 + 100.0 - 16.0);
	for (const Vector<Vector2> &piece : pieces) {
		EXPECT_TRUE(is_convex_ccw(piece));
	}
}

TEST(Geometry2DDecompose, FailureReportsAndReturnsNothing) {
	Vector<Vector<Vector2>> polygons;
	polygons.push_back(rect_polygon(0, 0, 10, 10));
	Vector<Vector<Vector2>> holes;
	holes.push_back(rect_polygon(20, 20, 5, 5)); // Nothing to its right to bridge to.
	ErrorCapture ec;
	// The result must be empty even though the 10 x 10 outline alone would be valid: one hole that
	// cannot be joined fails the whole call.
	EXPECT_TRUE(Geometry2D::decompose_many_polygons_in_convex(polygons, holes).is_empty());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Convex decomposing failed!");
	EXPECT_EQ(ec.last().function, "decompose_many_polygons_in_convex");
}

// ---- Boolean operations, offsets and merging ----

namespace {

// The pieces of open results, each as its two end points ordered left to right.
std::vector<std::pair<Vector2, Vector2>> segment_ends(const Vector<Vector<Vector2>> &p_paths) {
	std::vector<std::pair<Vector2, Vector2>> result;
	for (const Vector<Vector2> &path : p_paths) {
		// Needs paths with at least one point. Points between the ends are dropped, so this suits
		// straight pieces, where the ends say everything.
		Vector2 a = path[0], b = path[path.size() - 1];
		// The direction of a returned piece is not part of what the tests check, so both
		// directions are brought to the same form.
		if (b.x < a.x) {
			std::swap(a, b);
		}
		result.push_back({ a, b });
	}
	// Also removes the dependence on the order of the pieces. Only the left x is compared, so
	// pieces that start at the same x keep no defined order.
	std::sort(result.begin(), result.end(), [](const auto &p_l, const auto &p_r) { return p_l.first.x < p_r.first.x; });
	return result;
}

} // namespace

TEST(Geometry2DClipping, BooleanOperationsOfOverlappingSquares) {
	const Vector<Vector2> a = rect_polygon(0, 0, 2, 2);
	const Vector<Vector2> b = rect_polygon(1, 1, 2, 2);
	struct Case {
		Geometry2D::PolyBooleanOperation op;
		int64_t paths;
		double area;
	};
	// Each square has area 4 and they share 1, so the union is 4 + 4 - 1 = 7, the difference 4 - 1
	// = 3 and the exclusive part 7 - 1 = 6. That last result is two L-shaped paths of area 3,
	// which meet only at the points (2, 1) and (1, 2).
	const Case cases[] = {
		{ Geometry2D::OPERATION_UNION, 1, 7.0 },
		{ Geometry2D::OPERATION_DIFFERENCE, 1, 3.0 },
		{ Geometry2D::OPERATION_INTERSECTION, 1, 1.0 },
		{ Geometry2D::OPERATION_XOR, 2, 6.0 },
		// Outside the enumeration: a union.
		{ Geometry2D::PolyBooleanOperation(9), 1, 7.0 },
	};
	for (const Case &c : cases) {
		const Vector<Vector<Vector2>> result = Geometry2D::_polypaths_do_operation(c.op, a, b);
		EXPECT_EQ(result.size(), c.paths) << int(c.op);
		EXPECT_DOUBLE_EQ(total_polygon_area(result), c.area) << int(c.op);
		for (const Vector<Vector2> &path : result) {
			EXPECT_GT(polygon_signed_area(path), 0.0); // Outlines come back counter-clockwise.
		}
	}
	// The named functions must agree with the operation values in the table above.
	EXPECT_DOUBLE_EQ(total_polygon_area(Geometry2D::merge_polygons(a, b)), 7.0);
	EXPECT_DOUBLE_EQ(total_polygon_area(Geometry2D::clip_polygons(a, b)), 3.0);
	EXPECT_DOUBLE_EQ(total_polygon_area(Geometry2D::exclude_polygons(a, b)), 6.0);
	const Vector<Vector<Vector2>> common = Geometry2D::intersect_polygons(a, b);
	ASSERT_EQ(common.size(), 1);
	EXPECT_EQ(common[0].size(), 4);
	for (const Vector2 &p : common[0]) {
		// The common square has its corners at 1 and 2 on both axes. Checking coordinates one by
		// one avoids relying on which corner the path starts from.
		EXPECT_TRUE(p.x == 1 || p.x == 2);
		EXPECT_TRUE(p.y == 1 || p.y == 2);
	}
}

// The point (1, 0) sits in the middle of the bottom edge and carries no shape. The far square does
// not touch the first one, so two outlines come back with 4 + 4 = 8 points instead of 9. Adding
// the counts avoids relying on their order.
TEST(Geometry2DClipping, CollinearPointsAreDropped) {
	const Vector<Vector2> dotted = polygon_of({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } });
	const Vector<Vector<Vector2>> result = Geometry2D::merge_polygons(dotted, rect_polygon(5, 5, 1, 1));
	ASSERT_EQ(result.size(), 2);
	EXPECT_EQ(result[0].size() + result[1].size(), 8);
}

TEST(Geometry2DClipping, PolylineAgainstPolygon) {
	// Used here as a plain point list: the functions below treat it as an open line, not as a
	// closed outline.
	const Vector<Vector2> line = polygon_of({ { -1, 1 }, { 3, 1 } });
	const Vector<Vector2> square = rect_polygon(0, 0, 2, 2);

	using Ends = std::vector<std::pair<Vector2, Vector2>>;
	EXPECT_EQ(segment_ends(Geometry2D::intersect_polyline_with_polygon(line, square)), (Ends{ { { 0, 1 }, { 2, 1 } } }));
	// The square spans x from 0 to 2, so the line from -1 to 3 leaves one piece on each side.
	// Together with the intersection they cover the whole line again.
	EXPECT_EQ(segment_ends(Geometry2D::clip_polyline_with_polygon(line, square)), (Ends{ { { -1, 1 }, { 0, 1 } }, { { 2, 1 }, { 3, 1 } } }));
	// A polyline that misses the polygon: intersection empty, clipping keeps it whole.
	const Vector<Vector2> away = polygon_of({ { -1, 5 }, { 3, 5 } });
	EXPECT_TRUE(Geometry2D::intersect_polyline_with_polygon(away, square).is_empty());
	EXPECT_EQ(segment_ends(Geometry2D::clip_polyline_with_polygon(away, square)), (Ends{ { { -1, 5 }, { 3, 5 } } }));
}

TEST(Geometry2DClipping, CoordinatesOutOfRangeGiveNothing) {
	// One operand beyond the supported range empties the whole result; the small rectangle does
	// not come back on its own even though it is in range.
	const Vector<Vector2> huge = rect_polygon(0, 0, 1e12f, 1e12f);
	EXPECT_TRUE(Geometry2D::merge_polygons(huge, rect_polygon(0, 0, 1, 1)).is_empty());
	EXPECT_TRUE(Geometry2D::clip_polyline_with_polygon(polygon_of({ { 0, 0 }, { 1e12f, 0 } }), rect_polygon(0, 0, 1, 1)).is_empty());
	EXPECT_TRUE(Geometry2D::_polypath_offset(huge, 1, Geometry2D::JOIN_SQUARE, Geometry2D::END_POLYGON).is_empty());
}

TEST(Geometry2DOffset, OffsetsOfPolygonsAndPolylines) {
	const Vector<Vector2> square = rect_polygon(0, 0, 2, 2);
	const Vector<Vector2> segment = polygon_of({ { 0, 0 }, { 4, 0 } });
	struct Case {
		const char *name;
		// Points at the locals above, which must outlive the table.
		const Vector<Vector2> *path;
		real_t delta;
		Geometry2D::PolyJoinType join;
		Geometry2D::PolyEndType end;
		double area;
	};
	// A delta moves every side, so the 2 x 2 square grows to 4 x 4 and shrinks to 1 x 1. The
	// segment of length 4 becomes 2 wide: butt ends stop at its points for 4 * 2 = 8, square ends
	// add 1 at each end for 6 * 2 = 12.
	const Case cases[] = {
		{ "grown square, miter", &square, 1, Geometry2D::JOIN_MITER, Geometry2D::END_POLYGON, 16.0 },
		{ "shrunk square", &square, -0.5f, Geometry2D::JOIN_MITER, Geometry2D::END_POLYGON, 1.0 },
		{ "segment, butt ends", &segment, 1, Geometry2D::JOIN_SQUARE, Geometry2D::END_BUTT, 8.0 },
		{ "segment, square ends", &segment, 1, Geometry2D::JOIN_SQUARE, Geometry2D::END_SQUARE, 12.0 },
	};
	for (const Case &c : cases) {
		const Vector<Vector<Vector2>> result = Geometry2D::_polypath_offset(*c.path, c.delta, c.join, c.end);
		ASSERT_EQ(result.size(), 1) << c.name;
		EXPECT_NEAR(total_polygon_area(result), c.area, 1e-6) << c.name;
	}

	// Round joins: between the square's area with cut corners and with full corners.
	const double round = total_polygon_area(Geometry2D::_polypath_offset(square, 1, Geometry2D::JOIN_ROUND, Geometry2D::END_POLYGON));
	// The square gives 4 and its four sides add 2 * 1 each, so 12 is certain. Corners cut straight
	// across add 0.5 each for a total of 14, full square corners add 1 each for 16, and a rounded
	// corner must fall between them.
	EXPECT_GT(round, 4.0 + 8.0 + 2.0);
	EXPECT_LT(round, 16.0);

	// Values outside the enumerations: square joins, polygon ends.
	const auto same = [](const Vector<Vector<Vector2>> &p_a, const Vector<Vector<Vector2>> &p_b) {
		// An exact comparison, including the order of paths and the starting point of each. That
		// is fair only because both sides come from the same input and should follow the same
		// steps.
		if (p_a.size() != p_b.size()) {
			return false;
		}
		for (int64_t i = 0; i < p_a.size(); i++) {
			if (to_std_vector(p_a[i]) != to_std_vector(p_b[i])) {
				return false;
			}
		}
		return true;
	};
	const Vector<Vector<Vector2>> polygon_end = Geometry2D::_polypath_offset(square, 1, Geometry2D::JOIN_ROUND, Geometry2D::END_POLYGON);
	EXPECT_TRUE(same(Geometry2D::_polypath_offset(square, 1, Geometry2D::JOIN_ROUND, Geometry2D::PolyEndType(7)), polygon_end));
	// A joined end offsets the outline on both sides: a ring with a hole.
	const Vector<Vector<Vector2>> joined = Geometry2D::_polypath_offset(square, 0.5f, Geometry2D::JOIN_MITER, Geometry2D::END_JOINED);
	EXPECT_EQ(joined.size(), 2);
	// The outer side is 2 + 2 * 0.5 = 3 and the opening's side 2 - 2 * 0.5 = 1. The opening winds
	// the other way, so its area enters the sum as -1.
	EXPECT_NEAR(total_polygon_area(joined), 9.0 - 1.0, 1e-6);
	EXPECT_TRUE(same(Geometry2D::_polypath_offset(square, 1, Geometry2D::PolyJoinType(-1), Geometry2D::END_POLYGON),
			Geometry2D::_polypath_offset(square, 1, Geometry2D::JOIN_SQUARE, Geometry2D::END_POLYGON)));
}

TEST(Geometry2DMerge, OutlinesAndHoles) {
	struct Case {
		const char *name;
		Vector<Vector<Vector2>> polygons;
		int64_t outlines;
		int64_t holes;
		double area;
	};
	Vector<Vector<Vector2>> overlapping;
	overlapping.push_back(rect_polygon(0, 0, 2, 2));
	overlapping.push_back(rect_polygon(1, 1, 2, 2));
	// A ring of four rectangles around a 2 x 2 opening.
	Vector<Vector<Vector2>> ring;
	// Neighbouring rectangles overlap in the corner cells. Their areas add up to 16, and the four
	// shared cells of area 1 bring the union down to 12.
	ring.push_back(rect_polygon(0, 0, 4, 1));
	ring.push_back(rect_polygon(3, 0, 1, 4));
	ring.push_back(rect_polygon(0, 3, 4, 1));
	ring.push_back(rect_polygon(0, 0, 1, 4));
	Vector<Vector<Vector2>> apart;
	apart.push_back(rect_polygon(0, 0, 1, 1));
	// Its signed area is -1 on input, yet it must come back as an outline of area +1 and not be
	// taken for a hole.
	apart.push_back(polygon_of({ { 5, 0 }, { 5, 1 }, { 6, 1 }, { 6, 0 } })); // Clockwise input.
	const Case cases[] = {
		{ "overlapping squares", overlapping, 1, 0, 7.0 },
		{ "ring of rectangles", ring, 1, 1, 16.0 - 4.0 },
		{ "apart", apart, 2, 0, 2.0 },
	};
	for (const Case &c : cases) {
		Vector<Vector<Vector2>> outlines;
		Vector<Vector<Vector2>> holes;
		holes.push_back(rect_polygon(9, 9, 1, 1)); // Outputs are cleared first.
		// Outlines and holes are told apart by winding in the output, which the two loops below
		// check for each path.
		Geometry2D::merge_many_polygons(c.polygons, outlines, holes);
		EXPECT_EQ(outlines.size(), c.outlines) << c.name;
		EXPECT_EQ(holes.size(), c.holes) << c.name;
		for (const Vector<Vector2> &outline : outlines) {
			EXPECT_GT(polygon_signed_area(outline), 0.0) << c.name;
		}
		for (const Vector<Vector2> &hole : holes) {
			EXPECT_LT(polygon_signed_area(hole), 0.0) << c.name;
		}
		// Holes have negative area, so adding both lists gives the covered area: 16 - 4 = 12 for
		// the ring.
		EXPECT_DOUBLE_EQ(total_polygon_area(outlines) + total_polygon_area(holes), c.area) << c.name;
	}
	// The ring's hole is its opening.
	Vector<Vector<Vector2>> outlines;
	Vector<Vector<Vector2>> holes;
	// Run again because the outputs of the loop above are gone once each case ends.
	Geometry2D::merge_many_polygons(ring, outlines, holes);
	ASSERT_EQ(holes.size(), 1);
	EXPECT_DOUBLE_EQ(polygon_signed_area(holes[0]), -4.0);
	// The rectangles' overlapping ends leave no extra points on the opening's border.
	EXPECT_EQ(holes[0].size(), 4);
}
