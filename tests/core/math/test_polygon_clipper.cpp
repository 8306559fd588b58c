/*
 * Checks PolygonClipper: boolean operations on closed and open paths, offsetting, simplifying and
 * area. Small helpers build paths from literals and drive a ClipperD in its working order:
 * construct with a precision, set options, add subjects and clips, then execute. Results are
 * compared as rings with a free start vertex, as ordered paths, or by signed area, where
 * counter-clockwise outlines add and clockwise holes subtract, so the sum is the filled area. The
 * last tests use seeded random polygons and check rules the results must obey instead of fixed
 * outputs.
 */
#include "core/math/polygon_clipper.h"

#include "core/misc/pcg32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using PolygonClipper::ClipperD;
using PolygonClipper::ClipType;
using PolygonClipper::EndType;
using PolygonClipper::FillRule;
using PolygonClipper::JoinType;
using PolygonClipper::PathD;
using PolygonClipper::PathsD;
using PolygonClipper::PointD;
using PolygonClipper::PolyTreeD;

namespace {

// Keeps the points in the order written, which matters because that order sets the orientation of
// a ring and the direction of an open path.
PathD path_of(std::initializer_list<PointD> p_points) {
	PathD path;
	for (const PointD &p : p_points) {
		path.push_back(p);
	}
	return path;
}

// Counter-clockwise rectangle.
PathD rect_path(double p_x0, double p_y0, double p_x1, double p_y1) {
	// The order is counter-clockwise as long as x0 < x1 and y0 < y1; swapping one of the pairs
	// would turn it clockwise and flip the sign of its area.
	return path_of({ { p_x0, p_y0 }, { p_x1, p_y0 }, { p_x1, p_y1 }, { p_x0, p_y1 } });
}

PathD reversed_path(const PathD &p_path) {
	PathD result;
	// The index is unsigned, so it counts from the size down to 1 and reads one below. Testing for
	// i >= 0 would never end. An empty path gives an empty result.
	for (uint32_t i = p_path.size(); i > 0; i--) {
		result.push_back(p_path[i - 1]);
	}
	return result;
}

PathsD paths_of(std::initializer_list<PathD> p_paths) {
	PathsD paths;
	for (const PathD &p : p_paths) {
		paths.push_back(p);
	}
	return paths;
}

// The areas keep their signs, so holes are taken off: nested squares of 10, 6 and 4 / 2 = 2 units
// a side give 100 - 36 + 4 = 68.
double total_paths_area(const PathsD &p_paths) {
	double sum = 0;
	for (const PathD &p : p_paths) {
		sum += PolygonClipper::area(p);
	}
	return sum;
}

// The same cyclic sequence of points, whatever the start vertex.
bool same_ring(const PathD &p_a, const PathD &p_b) {
	if (p_a.size() != p_b.size()) {
		return false;
	}
	const uint32_t n = p_a.size();
	// Tries each vertex of the second ring as the partner of the first ring's start. {A, B, C} and
	// {C, A, B} match at shift 1. Coordinates must be equal exactly, and a reversed ring of
	// distinct points matches at no shift, so orientation is tested as well. Two empty rings have
	// no shift to try and count as different.
	for (uint32_t shift = 0; shift < n; shift++) {
		bool all = true;
		for (uint32_t i = 0; i < n && all; i++) {
			const PointD &a = p_a[i];
			const PointD &b = p_b[(i + shift) % n];
			all = a.x == b.x && a.y == b.y;
		}
		if (all) {
			return true;
		}
	}
	return false;
}

// For open paths: unlike same_ring it fixes the start point, so a path running the other way is a
// different path.
bool same_path(const PathD &p_a, const PathD &p_b) {
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (uint32_t i = 0; i < p_a.size(); i++) {
		if (p_a[i].x != p_b[i].x || p_a[i].y != p_b[i].y) {
			return false;
		}
	}
	return true;
}

// Text for failure messages. std::to_string writes six decimals, so two points that differ by less
// than that can look alike here and still fail the exact comparisons.
std::string describe_paths(const PathsD &p_paths) {
	std::string text;
	for (const PathD &p : p_paths) {
		text += "[";
		for (const PointD &q : p) {
			text += "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ")";
		}
		text += "] ";
	}
	return text;
}

// Runs one boolean operation on closed paths with a fresh clipper. Points in the middle of a
// straight edge are dropped by default, so expected rings can list corners alone. It uses
// EXPECT_TRUE because the ASSERT macros return without a value and cannot be used in a function
// that returns one.
PathsD run(ClipType p_type, FillRule p_fill, const PathsD &p_subjects, const PathsD &p_clips, int p_precision = 5, bool p_collinear = false) {
	ClipperD clipper(p_precision);
	clipper.set_preserve_collinear(p_collinear);
	clipper.add_subject(p_subjects);
	clipper.add_clip(p_clips);
	PathsD result;
	EXPECT_TRUE(clipper.execute(p_type, p_fill, result));
	return result;
}

// Clips open paths through the overload that fills a tree for closed results and a list for open
// ones. No closed subject is added, so the tree must stay empty: the clip paths cut the lines but
// add no rings.
PathsD run_open(ClipType p_type, const PathsD &p_open, const PathsD &p_clips) {
	ClipperD clipper(5);
	clipper.set_preserve_collinear(false);
	clipper.add_open_subject(p_open);
	clipper.add_clip(p_clips);
	PolyTreeD tree;
	PathsD open;
	EXPECT_TRUE(clipper.execute(p_type, FillRule::EVEN_ODD, tree, open));
	EXPECT_EQ(tree.child_count(), 0u);
	return open;
}

} // namespace

TEST(PolygonClipper, OverlappingSquaresEveryClipTypeAndFillRule) {
	// Expected total area and ring count for two 10 by 10 squares that share a 5 by 5 corner.
	struct Case {
		ClipType type;
		double area;
		uint32_t rings;
	};
	const Case cases[] = {
		{ ClipType::UNION, 175, 1 },
		{ ClipType::INTERSECTION, 25, 1 },
		{ ClipType::DIFFERENCE, 75, 1 },
		{ ClipType::XOR, 150, 2 },
	};
	// The union covers 100 + 100 - 25 = 175, the difference 100 - 25 = 75 and the exclusive or 175
	// - 25 = 150. The last comes as two L shapes that meet at the points (10, 5) and (5, 10).
	for (FillRule fill : { FillRule::EVEN_ODD, FillRule::NON_ZERO }) {
		for (const Case &c : cases) {
			// The clip's orientation must not matter to either rule.
			for (bool clip_clockwise : { false, true }) {
				const PathD clip = clip_clockwise ? reversed_path(rect_path(5, 5, 15, 15)) : rect_path(5, 5, 15, 15);
				const PathsD result = run(c.type, fill, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ clip }));
				EXPECT_EQ(result.size(), c.rings) << int(c.type) << describe_paths(result);
				EXPECT_DOUBLE_EQ(total_paths_area(result), c.area) << int(c.type) << describe_paths(result);
				for (const PathD &ring : result) {
					// None of the four results has a hole, so a negative ring here would mean a
					// wrong orientation.
					EXPECT_GT(PolygonClipper::area(ring), 0) << "outlines run counter-clockwise";
				}
			}
		}
	}
	const PathsD intersection = run(ClipType::INTERSECTION, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(5, 5, 15, 15) }));
	ASSERT_EQ(intersection.size(), 1u);
	// Areas and counts alone would miss a misplaced shape, so two of the results are also checked
	// corner by corner.
	EXPECT_TRUE(same_ring(intersection[0], rect_path(5, 5, 10, 10))) << describe_paths(intersection);
	const PathsD difference = run(ClipType::DIFFERENCE, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(5, 5, 15, 15) }));
	ASSERT_EQ(difference.size(), 1u);
	EXPECT_TRUE(same_ring(difference[0], path_of({ { 0, 0 }, { 10, 0 }, { 10, 5 }, { 5, 5 }, { 5, 10 }, { 0, 10 } }))) << describe_paths(difference);
}

TEST(PolygonClipper, FillRuleDecidesOverlapsWithinOnePath) {
	// Two overlapping squares as subjects: the overlap winds twice.
	const PathsD subjects = paths_of({ rect_path(0, 0, 10, 10), rect_path(5, 5, 15, 15) });
	EXPECT_DOUBLE_EQ(total_paths_area(run(ClipType::UNION, FillRule::NON_ZERO, subjects, PathsD())), 175);
	const PathsD even_odd = run(ClipType::UNION, FillRule::EVEN_ODD, subjects, PathsD());
	// Even-odd leaves the doubly covered 25 empty, so 175 - 25 = 150 remains, in two L-shaped
	// rings.
	EXPECT_DOUBLE_EQ(total_paths_area(even_odd), 150);
	EXPECT_EQ(even_odd.size(), 2u);
	// A square and its reverse cancel under non-zero but not... they cancel under both.
	EXPECT_TRUE(run(ClipType::UNION, FillRule::NON_ZERO, paths_of({ rect_path(0, 0, 10, 10), reversed_path(rect_path(0, 0, 10, 10)) }), PathsD()).is_empty());
	// A clockwise square is filled by both rules and comes out counter-clockwise.
	const PathsD cw = run(ClipType::UNION, FillRule::NON_ZERO, paths_of({ reversed_path(rect_path(0, 0, 10, 10)) }), PathsD());
	ASSERT_EQ(cw.size(), 1u);
	EXPECT_TRUE(same_ring(cw[0], rect_path(0, 0, 10, 10)));
	// A bow-tie: two triangles of area 25 whichever rule.
	const PathD bow = path_of({ { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } });
	for (FillRule fill : { FillRule::EVEN_ODD, FillRule::NON_ZERO }) {
		const PathsD result = run(ClipType::UNION, fill, paths_of({ bow }), PathsD());
		EXPECT_EQ(result.size(), 2u) << describe_paths(result);
		EXPECT_DOUBLE_EQ(total_paths_area(result), 50) << describe_paths(result);
	}
}

TEST(PolygonClipper, HolesAndTree) {
	// Nested squares under even-odd: outline, hole, island.
	ClipperD clipper(2);
	clipper.add_subject(paths_of({ rect_path(0, 0, 10, 10), rect_path(2, 2, 8, 8), rect_path(4, 4, 6, 6) }));
	PolyTreeD tree;
	PathsD open;
	ASSERT_TRUE(clipper.execute(ClipType::UNION, FillRule::EVEN_ODD, tree, open));
	EXPECT_TRUE(open.is_empty());
	// The root of the tree is a container: it has no polygon of its own and the outlines are its
	// children.
	EXPECT_FALSE(tree.is_hole());
	EXPECT_TRUE(tree.polygon().is_empty());
	ASSERT_EQ(tree.child_count(), 1u);
	// A reference into the tree, so the tree must not be filled again while outline and hole are
	// in use.
	const PolyTreeD &outline = tree.child(0);
	EXPECT_FALSE(outline.is_hole());
	EXPECT_TRUE(same_ring(outline.polygon(), rect_path(0, 0, 10, 10)));
	ASSERT_EQ(outline.child_count(), 1u);
	const PolyTreeD &hole = outline.child(0);
	// Levels alternate going down: outline, hole, then an island that is an outline again. Hole
	// rings run clockwise, hence the reversed rectangle in the next check.
	EXPECT_TRUE(hole.is_hole());
	EXPECT_TRUE(same_ring(hole.polygon(), reversed_path(rect_path(2, 2, 8, 8))));
	ASSERT_EQ(hole.child_count(), 1u);
	EXPECT_FALSE(hole.child(0).is_hole());
	EXPECT_TRUE(same_ring(hole.child(0).polygon(), rect_path(4, 4, 6, 6)));
	EXPECT_EQ(hole.child(0).child_count(), 0u);

	// The flat result holds the same rings; the hole clockwise.
	PathsD flat;
	// The same clipper runs again without adding the paths once more, so execute must leave its
	// inputs in place.
	ASSERT_TRUE(clipper.execute(ClipType::UNION, FillRule::EVEN_ODD, flat));
	EXPECT_EQ(flat.size(), 3u);
	EXPECT_DOUBLE_EQ(total_paths_area(flat), 100 - 36 + 4);

	// A difference cutting a hole; a ring of four rectangles leaves a hole.
	const PathsD cut = run(ClipType::DIFFERENCE, FillRule::NON_ZERO, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(3, 3, 7, 7) }));
	// The clip lies wholly inside the subject, so the result is the untouched outline plus a 4 by
	// 4 hole: 100 - 16 = 84.
	EXPECT_EQ(cut.size(), 2u);
	EXPECT_DOUBLE_EQ(total_paths_area(cut), 84);
	// The four bars overlap in the corners, which are covered twice. Non-zero keeps those corners
	// filled; even-odd would empty them. What remains is a 10 by 10 frame around a 6 by 6 hole,
	// 100 - 36 = 64.
	const PathsD ring = PolygonClipper::union_paths(paths_of({ rect_path(0, 0, 10, 2), rect_path(8, 0, 10, 10), rect_path(0, 8, 10, 10), rect_path(0, 0, 2, 10) }), FillRule::NON_ZERO, 2);
	ASSERT_EQ(ring.size(), 2u) << describe_paths(ring);
	EXPECT_DOUBLE_EQ(total_paths_area(ring), 64);
	// One ring must be the outline and the other the hole, but which comes first is left open.
	EXPECT_TRUE((PolygonClipper::area(ring[0]) > 0) != (PolygonClipper::area(ring[1]) > 0));

	// Many nested rings free without deep recursion.
	PathsD nested;
	// The squares are added from the innermost, 2 units a side, to the outermost, 4000 units a
	// side, so the nesting cannot simply follow the order of adding.
	for (int i = 0; i < 2000; i++) {
		nested.push_back(rect_path(-i - 1, -i - 1, i + 1, i + 1));
	}
	ClipperD deep(0);
	deep.add_subject(nested);
	PolyTreeD deep_tree;
	ASSERT_TRUE(deep.execute(ClipType::UNION, FillRule::EVEN_ODD, deep_tree, open));
	uint32_t depth = 0;
	const PolyTreeD *node = &deep_tree;
	// Walks down with a loop, as each node has one child until the innermost has none. Depth 1 is
	// the outermost outline, so the even depths are holes.
	while (node->child_count() == 1) {
		node = &node->child(0);
		depth++;
		EXPECT_EQ(node->is_hole(), depth % 2 == 0);
	}
	EXPECT_EQ(depth, 2000u);
	deep_tree.clear();
	EXPECT_EQ(deep_tree.child_count(), 0u);
}

TEST(PolygonClipper, TouchingAndCollinearEdges) {
	// Sharing a whole edge: one ring; the shared corners stay only when collinear points are kept.
	const PathsD side_by_side = paths_of({ rect_path(0, 0, 10, 10), rect_path(10, 0, 20, 10) });
	// The edge at x = 10 lies between two filled areas and vanishes. Its ends (10, 0) and (10, 10)
	// are then mid-edge points, dropped in this run and kept in the next.
	const PathsD merged = run(ClipType::UNION, FillRule::NON_ZERO, side_by_side, PathsD());
	ASSERT_EQ(merged.size(), 1u);
	EXPECT_TRUE(same_ring(merged[0], rect_path(0, 0, 20, 10))) << describe_paths(merged);
	const PathsD kept = run(ClipType::UNION, FillRule::NON_ZERO, side_by_side, PathsD(), 5, true);
	ASSERT_EQ(kept.size(), 1u);
	EXPECT_TRUE(same_ring(kept[0], path_of({ { 0, 0 }, { 10, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 }, { 0, 10 } }))) << describe_paths(kept);
	EXPECT_TRUE(run(ClipType::INTERSECTION, FillRule::NON_ZERO, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(10, 0, 20, 10) })).is_empty());

	// Sharing part of an edge.
	const PathsD partial = run(ClipType::UNION, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(10, 5, 20, 15) }));
	// The squares meet along x = 10 from y 5 to y 10. The merged ring has steps at both ends of
	// that stretch, which gives 8 corners.
	ASSERT_EQ(partial.size(), 1u);
	EXPECT_EQ(partial[0].size(), 8u);
	EXPECT_DOUBLE_EQ(PolygonClipper::area(partial[0]), 200);

	// Touching at a corner: two separate rings.
	const PathsD corner = run(ClipType::UNION, FillRule::NON_ZERO, paths_of({ rect_path(0, 0, 10, 10), rect_path(10, 10, 20, 20) }), PathsD());
	// One shared point does not join the squares: a single ring of area 200 that passes through
	// (10, 10) twice would fail here.
	ASSERT_EQ(corner.size(), 2u);
	EXPECT_DOUBLE_EQ(PolygonClipper::area(corner[0]), 100);
	EXPECT_DOUBLE_EQ(PolygonClipper::area(corner[1]), 100);

	// Identical paths.
	EXPECT_TRUE(run(ClipType::XOR, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(0, 0, 10, 10) })).is_empty());
	EXPECT_TRUE(run(ClipType::DIFFERENCE, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(0, 0, 10, 10) })).is_empty());
	// With coinciding edges the exclusive or and the difference vanish, while the intersection
	// must return the square once, not twice.
	const PathsD same = run(ClipType::INTERSECTION, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ rect_path(0, 0, 10, 10) }));
	ASSERT_EQ(same.size(), 1u);
	EXPECT_TRUE(same_ring(same[0], rect_path(0, 0, 10, 10)));

	// A vertex of the clip touching the subject's edge from inside.
	const PathD diamond = path_of({ { 5, 0 }, { 10, 5 }, { 5, 10 }, { 0, 5 } });
	// The diamond touches the middle of each side and has area 50. The rest falls apart into four
	// corner triangles of 12.5 each, and the touching points must not link them.
	const PathsD inside = run(ClipType::DIFFERENCE, FillRule::EVEN_ODD, paths_of({ rect_path(0, 0, 10, 10) }), paths_of({ diamond }));
	EXPECT_EQ(inside.size(), 4u) << describe_paths(inside);
	EXPECT_DOUBLE_EQ(total_paths_area(inside), 50);
}

TEST(PolygonClipper, OpenPathsClippedBySquare) {
	const PathsD square = paths_of({ rect_path(0, 0, 10, 10) });
	// One polyline, the operation to run against the 10 by 10 square, and the pieces that must
	// come back. An empty list means that nothing is left.
	struct Case {
		PathD line;
		ClipType type;
		std::vector<std::vector<PointD>> expected;
	};
	const Case cases[] = {
		{ path_of({ { -5, 5 }, { 15, 5 } }), ClipType::INTERSECTION, { { { 0, 5 }, { 10, 5 } } } },
		{ path_of({ { -5, 5 }, { 15, 5 } }), ClipType::DIFFERENCE, { { { -5, 5 }, { 0, 5 } }, { { 10, 5 }, { 15, 5 } } } },
		// Direction is kept.
		{ path_of({ { 15, 5 }, { -5, 5 } }), ClipType::INTERSECTION, { { { 10, 5 }, { 0, 5 } } } },
		// Vertices inside stay; the crossings become ends.
		{ path_of({ { -5, 5 }, { 5, 5 }, { 5, 15 } }), ClipType::INTERSECTION, { { { 0, 5 }, { 5, 5 }, { 5, 10 } } } },
		// In and out twice.
		{ path_of({ { -5, 2 }, { 15, 2 }, { 15, 8 }, { -5, 8 } }), ClipType::INTERSECTION, { { { 0, 2 }, { 10, 2 } }, { { 10, 8 }, { 0, 8 } } } },
		{ path_of({ { -5, 2 }, { 15, 2 }, { 15, 8 }, { -5, 8 } }), ClipType::DIFFERENCE, { { { -5, 2 }, { 0, 2 } }, { { 10, 2 }, { 15, 2 }, { 15, 8 }, { 10, 8 } }, { { 0, 8 }, { -5, 8 } } } },
		// Along an edge: the boundary belongs to the clip.
		{ path_of({ { -5, 0 }, { 15, 0 } }), ClipType::INTERSECTION, { { { 0, 0 }, { 10, 0 } } } },
		{ path_of({ { -5, 0 }, { 15, 0 } }), ClipType::DIFFERENCE, { { { -5, 0 }, { 0, 0 } }, { { 10, 0 }, { 15, 0 } } } },
		// Wholly outside or inside.
		{ path_of({ { 20, 20 }, { 30, 30 } }), ClipType::INTERSECTION, {} },
		{ path_of({ { 1, 1 }, { 9, 9 } }), ClipType::INTERSECTION, { { { 1, 1 }, { 9, 9 } } } },
		{ path_of({ { 1, 1 }, { 9, 9 } }), ClipType::DIFFERENCE, {} },
		// Through a corner.
		{ path_of({ { -5, -5 }, { 15, 15 } }), ClipType::INTERSECTION, { { { 0, 0 }, { 10, 10 } } } },
	};
	for (const Case &c : cases) {
		const PathsD result = run_open(c.type, paths_of({ c.line }), square);
		// The counts must match before the loop, which uses the same index for the result and the
		// expected pieces.
		ASSERT_EQ(result.size(), c.expected.size()) << describe_paths(paths_of({ c.line })) << " -> " << describe_paths(result);
		for (uint32_t i = 0; i < result.size(); i++) {
			PathD expected;
			for (const PointD &p : c.expected[i]) {
				expected.push_back(p);
			}
			// Pieces are compared by position in the list, so their order counts along with their
			// direction and exact coordinates.
			EXPECT_TRUE(same_path(result[i], expected)) << describe_paths(paths_of({ c.line })) << " -> " << describe_paths(result);
		}
	}
	// Closed subjects cut the polyline too, but a cut with both sides kept leaves no vertex.
	{
		// The subject strip from x 3.3 to 4.7 crosses the line, while the clip contains all of the
		// line. The parts on both sides of each crossing are kept, so the piece must come back
		// with just its two end points.
		ClipperD clipper(5);
		clipper.add_subject(paths_of({ rect_path(3.3, -1, 4.7, 20) }));
		clipper.add_open_subject(paths_of({ path_of({ { 0.1, 0.3 }, { 9.7, 7.1 } }) }));
		clipper.add_clip(paths_of({ rect_path(-1, -1, 11, 11) }));
		PathsD closed, open;
		ASSERT_TRUE(clipper.execute(ClipType::INTERSECTION, FillRule::EVEN_ODD, closed, open));
		ASSERT_EQ(open.size(), 1u);
		EXPECT_EQ(open[0].size(), 2u) << describe_paths(open);
	}
	// The flat overload returns the open pieces too; a closed-only call drops them.
	ClipperD clipper(5);
	clipper.add_open_subject(paths_of({ path_of({ { -5, 5 }, { 15, 5 } }) }));
	clipper.add_clip(square);
	PathsD closed, open;
	ASSERT_TRUE(clipper.execute(ClipType::INTERSECTION, FillRule::EVEN_ODD, closed, open));
	EXPECT_TRUE(closed.is_empty());
	EXPECT_EQ(open.size(), 1u);
	// Runs the same clipper again through the overload without a list for open pieces; no closed
	// subject was added, so the closed result stays empty.
	ASSERT_TRUE(clipper.execute(ClipType::INTERSECTION, FillRule::EVEN_ODD, closed));
	EXPECT_TRUE(closed.is_empty());
}

TEST(PolygonClipper, OffsetSquareByJoinType) {
	const PathsD square = paths_of({ rect_path(0, 0, 10, 10) });
	// A square join cuts the mitred corner at distance delta from the vertex. The triangle removed
	// has legs of 1 - tan(22.5 degrees), about 0.586, and so an area of about 0.172.
	const double square_cut = 0.5 * std::pow(1 - std::tan(M_PI / 8), 2); // per corner, delta 1
	struct Case {
		JoinType join;
		double delta;
		double area;
		double tolerance;
	};
	// Growing by 1 gives 12 * 12 = 144 with mitres. With arcs it is 100 + 4 * 10 for the sides
	// plus a full disc of pi for the corners; that tolerance is wider because arcs are made of
	// short straight pieces. Shrinking by 1 gives 8 * 8 = 64 whatever the join, since the corners
	// stay sharp on the way in. Shrinking by 6 passes the middle, so nothing remains.
	const Case cases[] = {
		{ JoinType::MITER, 1, 144, 1e-9 },
		{ JoinType::SQUARE, 1, 144 - 4 * square_cut, 1e-3 },
		{ JoinType::ROUND, 1, 140 + M_PI, 0.02 },
		{ JoinType::MITER, -1, 64, 1e-9 },
		{ JoinType::SQUARE, -1, 64, 1e-9 },
		{ JoinType::ROUND, -1, 64, 1e-9 },
		{ JoinType::ROUND, -6, 0, 0 },
	};
	for (const Case &c : cases) {
		for (bool clockwise : { false, true }) {
			// The outer path's orientation does not change the direction of growth.
			const PathsD input = clockwise ? paths_of({ reversed_path(square[0]) }) : square;
			const PathsD result = PolygonClipper::inflate_paths(input, c.delta, c.join, EndType::POLYGON, 2.0, 5);
			EXPECT_NEAR(total_paths_area(result), c.area, c.tolerance) << int(c.join) << " " << c.delta << describe_paths(result);
			// At most one, not exactly one, because the case with delta -6 leaves no ring.
			EXPECT_LE(result.size(), 1u);
			for (const PathD &ring : result) {
				EXPECT_GT(PolygonClipper::area(ring), 0);
			}
		}
	}
	// A sharp corner beyond the miter limit is squared off; within it, mitred.
	const PathD spike = path_of({ { 0, 0 }, { 10, 0 }, { 0, 1 } });
	const PathsD limited = PolygonClipper::inflate_paths(paths_of({ spike }), 1, JoinType::MITER, EndType::POLYGON, 2.0, 5);
	const PathsD unlimited = PolygonClipper::inflate_paths(paths_of({ spike }), 1, JoinType::MITER, EndType::POLYGON, 100.0, 5);
	EXPECT_LT(total_paths_area(limited), total_paths_area(unlimited));
	// Arc steps: pi / acos(1 - tol / delta) per turn; delta 1 at 2^17 and tolerance 25000 give 5
	// steps per turn, so two per right angle and 3 points per corner.
	const PathsD coarse = PolygonClipper::inflate_paths(square, 1, JoinType::ROUND, EndType::POLYGON, 2.0, 5, 25000.0);
	ASSERT_EQ(coarse.size(), 1u);
	EXPECT_EQ(coarse[0].size(), 12u);
	// A square with a hole: the outline grows and the hole shrinks.
	const PathsD holed = paths_of({ rect_path(0, 0, 10, 10), reversed_path(rect_path(3, 3, 7, 7)) });
	const PathsD grown = PolygonClipper::inflate_paths(holed, 1, JoinType::MITER, EndType::POLYGON, 2.0, 5);
	ASSERT_EQ(grown.size(), 2u);
	// The outline grows to 12 by 12 and the 4 by 4 hole shrinks to 2 by 2.
	EXPECT_DOUBLE_EQ(total_paths_area(grown), 144 - 4);
	// Growing by 2 closes the 4 by 4 hole entirely, so just the outline is left.
	EXPECT_TRUE(PolygonClipper::inflate_paths(holed, 2, JoinType::MITER, EndType::POLYGON, 2.0, 5).size() == 1u);
}

TEST(PolygonClipper, OffsetEndTypesOfSegment) {
	const PathsD segment = paths_of({ path_of({ { 0, 0 }, { 10, 0 } }) });
	struct Case {
		EndType end;
		double area;
		double tolerance;
	};
	// The band is 10 long and 2 wide, area 20. Square ends extend it by 1 at both ends, adding 4;
	// round ends add two half discs, together pi.
	const Case cases[] = {
		{ EndType::BUTT, 20, 1e-9 },
		{ EndType::SQUARE, 24, 1e-9 },
		{ EndType::ROUND, 20 + M_PI, 0.02 },
	};
	for (const Case &c : cases) {
		// An open path has no inside to shrink towards, so a negative delta must give the same
		// band as a positive one.
		for (double delta : { 1.0, -1.0 }) {
			const PathsD result = PolygonClipper::inflate_paths(segment, delta, JoinType::ROUND, c.end, 2.0, 5);
			ASSERT_EQ(result.size(), 1u) << int(c.end);
			EXPECT_NEAR(PolygonClipper::area(result[0]), c.area, c.tolerance) << int(c.end);
		}
	}
	// A bent polyline: an L of width 2 with a mitred outer corner, [0, 11] x [-1, 1] and
	// [9, 11] x [-1, 10].
	const PathsD bent = paths_of({ path_of({ { 0, 0 }, { 10, 0 }, { 10, 10 } }) });
	// The segments and their outline are both axis-aligned, so the ring can be compared point by
	// point: the outer corner is (11, -1) and the inner one (9, 1).
	const PathsD bent_band = PolygonClipper::inflate_paths(bent, 1, JoinType::MITER, EndType::BUTT, 2.0, 5);
	ASSERT_EQ(bent_band.size(), 1u);
	EXPECT_TRUE(same_ring(bent_band[0], path_of({ { 0, -1 }, { 11, -1 }, { 11, 10 }, { 9, 10 }, { 9, 1 }, { 0, 1 } }))) << describe_paths(bent_band);
	// A lone point with round ends is a disc; with butt ends it is nothing.
	const PathsD point = paths_of({ path_of({ { 5, 5 } }) });
	// The disc has radius 2 and so an area of 4 pi; the tolerance allows for its outline being a
	// polygon.
	EXPECT_NEAR(total_paths_area(PolygonClipper::inflate_paths(point, 2, JoinType::ROUND, EndType::ROUND, 2.0, 5)), 4 * M_PI, 0.05);
	EXPECT_TRUE(PolygonClipper::inflate_paths(point, 2, JoinType::ROUND, EndType::BUTT, 2.0, 5).is_empty());
	// Joined: a closed path outlined on both sides, a band with a hole.
	const PathsD band = PolygonClipper::inflate_paths(paths_of({ rect_path(0, 0, 10, 10) }), 1, JoinType::MITER, EndType::JOINED, 2.0, 5);
	// The band runs 1 unit to each side of the square's outline: the outer ring is 12 by 12 and
	// the inner 8 by 8. The inner ring is a hole and counts negative, so the sum is 80.
	ASSERT_EQ(band.size(), 2u) << describe_paths(band);
	EXPECT_DOUBLE_EQ(total_paths_area(band), 144 - 64);
}

TEST(PolygonClipper, SimplifyAndArea) {
	// Collinear and nearly collinear points and a near duplicate go; corners stay.
	const PathD noisy = path_of({ { 0, 0 }, { 5, 0.001 }, { 10, 0 }, { 10, 5 }, { 10, 10 }, { 10.001, 10 }, { 0, 10 } });
	const PathD simple = PolygonClipper::simplify_path(noisy, 0.01);
	// Either point of the close pair may survive as the corner, so both outcomes are accepted. The
	// count of four is fixed in either case.
	EXPECT_TRUE(same_ring(simple, rect_path(0, 0, 10, 10)) || same_ring(simple, path_of({ { 0, 0 }, { 10, 0 }, { 10.001, 10 }, { 0, 10 } })));
	EXPECT_EQ(simple.size(), 4u);
	// A small epsilon drops only the points on a line through their neighbours.
	EXPECT_TRUE(same_ring(PolygonClipper::simplify_path(noisy, 0.0001), path_of({ { 0, 0 }, { 5, 0.001 }, { 10, 0 }, { 10, 10 }, { 0, 10 } })));
	// Open paths keep their end points even when collinear.
	const PathD line = path_of({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } });
	// The last argument marks the path as open. The same points are simplified as a closed path
	// below, where three of them must stay.
	const PathD open = PolygonClipper::simplify_path(line, 0.01, false);
	EXPECT_TRUE(same_path(open, path_of({ { 0, 0 }, { 3, 0 } })));
	// A closed path never drops below three points.
	EXPECT_EQ(PolygonClipper::simplify_path(line, 0.01, true).size(), 3u);

	EXPECT_DOUBLE_EQ(PolygonClipper::area(rect_path(0, 0, 4, 3)), 12);
	// Reversing a ring flips the sign of its area and keeps the size; the sums over outlines and
	// holes in the other tests rely on this.
	EXPECT_DOUBLE_EQ(PolygonClipper::area(reversed_path(rect_path(0, 0, 4, 3))), -12);
	// Two points or none enclose nothing, and area returns 0 for them.
	EXPECT_DOUBLE_EQ(PolygonClipper::area(path_of({ { 0, 0 }, { 4, 3 } })), 0);
	EXPECT_DOUBLE_EQ(PolygonClipper::area(PathD()), 0);
}

TEST(PolygonClipper, UnionOfTilesKeepsCollinearPointsUntilSimplified) {
	PathsD tiles;
	for (int x = 0; x < 3; x++) {
		for (int y = 0; y < 3; y++) {
			// Neighbouring tiles share whole edges, and the centre tile is surrounded on all
			// sides, so each inner edge has to cancel for one ring without a hole to remain.
			tiles.push_back(rect_path(x, y, x + 1, y + 1));
		}
	}
	const PathsD merged = PolygonClipper::union_paths(tiles, FillRule::NON_ZERO, 2);
	ASSERT_EQ(merged.size(), 1u);
	// union_paths keeps the points where tiles met on the outer boundary: a perimeter of 12 with a
	// point at each unit. simplify_path then reduces them to the four corners.
	EXPECT_EQ(merged[0].size(), 12u);
	EXPECT_DOUBLE_EQ(PolygonClipper::area(merged[0]), 9);
	EXPECT_TRUE(same_ring(PolygonClipper::simplify_path(merged[0], 0.01), rect_path(0, 0, 3, 3)));
}

TEST(PolygonClipper, BadInputFails) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	// 1e7 is an ordinary finite number but too large at precision 5, where 1e6 still works below.
	for (double bad : { nan, inf, -inf, 1e30, 1e7 }) {
		ClipperD clipper(5);
		clipper.add_subject(paths_of({ path_of({ { 0, 0 }, { bad, 0 }, { 0, 1 } }) }));
		clipper.add_clip(paths_of({ rect_path(0, 0, 1, 1) }));
		// Both results start out filled, so the checks after execute prove that a failing call
		// empties them instead of leaving old paths behind.
		PathsD closed = paths_of({ rect_path(0, 0, 1, 1) });
		PathsD open = paths_of({ rect_path(0, 0, 1, 1) });
		EXPECT_FALSE(clipper.execute(ClipType::UNION, FillRule::EVEN_ODD, closed, open)) << bad;
		EXPECT_TRUE(closed.is_empty());
		EXPECT_TRUE(open.is_empty());
		// inflate_paths and union_paths return no success flag; an empty result is how they report
		// bad input.
		EXPECT_TRUE(PolygonClipper::inflate_paths(paths_of({ path_of({ { 0, 0 }, { bad, 0 }, { 0, 1 } }) }), 1, JoinType::ROUND, EndType::POLYGON, 2.0, 5).is_empty());
		EXPECT_TRUE(PolygonClipper::union_paths(paths_of({ path_of({ { 0, 0 }, { bad, 0 }, { 0, 1 } }) }), FillRule::NON_ZERO, 5).is_empty());
	}
	// Just inside the range at precision 5.
	EXPECT_DOUBLE_EQ(total_paths_area(run(ClipType::UNION, FillRule::NON_ZERO, paths_of({ rect_path(0, 0, 1e6, 1e6) }), PathsD())), 1e12);
	// A delta that takes the outline out of range fails too.
	EXPECT_TRUE(PolygonClipper::inflate_paths(paths_of({ rect_path(0, 0, 1, 1) }), 1e8, JoinType::ROUND, EndType::POLYGON, 2.0, 5).is_empty());
	// Here the path itself is fine and the NaN comes in through delta.
	EXPECT_TRUE(PolygonClipper::inflate_paths(paths_of({ rect_path(0, 0, 1, 1) }), nan, JoinType::ROUND, EndType::POLYGON, 2.0, 5).is_empty());

	// Degenerate paths give nothing, without failing.
	ClipperD clipper(2);
	// An empty path, a single point, a two-point path and three points on a line: none of them
	// encloses an area.
	clipper.add_subject(paths_of({ PathD(), path_of({ { 1, 1 } }), path_of({ { 0, 0 }, { 5, 5 } }), path_of({ { 0, 0 }, { 1, 1 }, { 2, 2 } }) }));
	clipper.add_open_subject(paths_of({ path_of({ { 1, 1 } }), PathD() }));
	PathsD closed, open;
	// execute returns true although both results are empty, which sets paths that vanish apart
	// from the out of range input above.
	EXPECT_TRUE(clipper.execute(ClipType::UNION, FillRule::NON_ZERO, closed, open));
	EXPECT_TRUE(closed.is_empty());
	EXPECT_TRUE(open.is_empty());
	clipper.clear();
	// After clear() the clipper has no paths at all, and running it is still a success.
	EXPECT_TRUE(clipper.execute(ClipType::XOR, FillRule::EVEN_ODD, closed, open));
}

TEST(PolygonClipper, RandomPolygonsKeepAreaIdentities) {
	// |A u B| + |A n B| = |A| + |B| and |A - B| + |A n B| = |A|, for self-intersecting paths too.
	pcg32_random_t rng;
	// The fixed seed makes each run produce the same polygons, so a failing round can be repeated.
	pcg32_srandom_r(&rng, 7, 1);
	for (int round = 0; round < 60; round++) {
		PathsD a, b;
		for (PathsD *target : { &a, &b }) {
			PathD path;
			// Gives 3 to 14 points. They are joined in random order, so the outlines may cross
			// themselves.
			const int count = 3 + int(pcg32_random_r(&rng) % 12);
			for (int i = 0; i < count; i++) {
				// Coordinates run from 0.00 to 20.00 in steps of 0.01. Initializers in braces are
				// evaluated from left to right, so x is drawn before y and the sequence stays the
				// same with any compiler.
				path.push_back(PointD{ double(pcg32_random_r(&rng) % 2001) / 100.0, double(pcg32_random_r(&rng) % 2001) / 100.0 });
			}
			target->push_back(path);
		}
		for (FillRule fill : { FillRule::EVEN_ODD, FillRule::NON_ZERO }) {
			// The union of a polygon with nothing gives the area it fills under the rule. Its
			// plain signed area would not do, as loops winding in opposite directions cancel out
			// there.
			const double area_a = total_paths_area(run(ClipType::UNION, fill, a, PathsD(), 4));
			const double area_b = total_paths_area(run(ClipType::UNION, fill, b, PathsD(), 4));
			const double uni = total_paths_area(run(ClipType::UNION, fill, a, b, 4));
			const double inter = total_paths_area(run(ClipType::INTERSECTION, fill, a, b, 4));
			const double diff = total_paths_area(run(ClipType::DIFFERENCE, fill, a, b, 4));
			const double x = total_paths_area(run(ClipType::XOR, fill, a, b, 4));
			// Crossing points are rounded to the clipper's grid, separately in each operation, so
			// the identities hold just approximately.
			const double tolerance = 0.01;
			EXPECT_NEAR(uni + inter, area_a + area_b, tolerance) << round;
			EXPECT_NEAR(diff + inter, area_a, tolerance) << round;
			// The exclusive or is what the union has beyond the intersection. This ties the fourth
			// operation to the other three.
			EXPECT_NEAR(x, uni - inter, tolerance) << round;
			EXPECT_GE(inter, -tolerance);
		}
	}
}

namespace {

// Whether two segments cross at a point inside both (touching and overlapping do not count).
bool segments_cross(const PointD &p_a, const PointD &p_b, const PointD &p_c, const PointD &p_d) {
	// The sign of the cross product: 1 if the third point is left of the line through the first
	// two, -1 if right of it, 0 if on it.
	auto side = [](const PointD &p_o, const PointD &p_p, const PointD &p_q) {
		const double v = (p_p.x - p_o.x) * (p_q.y - p_o.y) - (p_p.y - p_o.y) * (p_q.x - p_o.x);
		return v > 0 ? 1 : (v < 0 ? -1 : 0);
	};
	// The ends of each segment must lie strictly on opposite sides of the other. For (0, 0)-(2, 2)
	// and (0, 2)-(2, 0) both products are -1, a crossing. An end on the other segment's line gives
	// a 0 and so a product of 0, which is why touching does not count.
	return side(p_a, p_b, p_c) * side(p_a, p_b, p_d) < 0 && side(p_c, p_d, p_a) * side(p_c, p_d, p_b) < 0;
}

// No edge of any ring crosses another edge of the result.
bool rings_never_cross(const PathsD &p_rings) {
	std::vector<std::pair<PointD, PointD>> edges;
	for (const PathD &ring : p_rings) {
		for (uint32_t i = 0; i < ring.size(); i++) {
			// The modulo adds the closing edge from the last point back to the first.
			edges.push_back({ ring[i], ring[(i + 1) % ring.size()] });
		}
	}
	for (size_t i = 0; i < edges.size(); i++) {
		// Starting at i + 1 tests each pair of edges once. Neighbouring edges of a ring share an
		// end point, which makes a product 0, so they need no exception.
		for (size_t j = i + 1; j < edges.size(); j++) {
			if (segments_cross(edges[i].first, edges[i].second, edges[j].first, edges[j].second)) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

TEST(PolygonClipper, CoarseGridResultsStayValid) {
	// On a coarse grid every crossing is rounded; the result must still be rings that never cross,
	// with the right areas up to the rounding.
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 11, 3);
	for (int round = 0; round < 200; round++) {
		PathsD a, b;
		for (PathsD *target : { &a, &b }) {
			PathD path;
			// Gives 3 to 12 points, placed below on whole numbers from 0 to 20.
			const int count = 3 + int(pcg32_random_r(&rng) % 10);
			for (int i = 0; i < count; i++) {
				path.push_back(PointD{ double(pcg32_random_r(&rng) % 21), double(pcg32_random_r(&rng) % 21) });
			}
			target->push_back(path);
		}
		const double area_a = total_paths_area(run(ClipType::UNION, FillRule::NON_ZERO, a, PathsD(), 0));
		const double area_b = total_paths_area(run(ClipType::UNION, FillRule::NON_ZERO, b, PathsD(), 0));
		for (ClipType type : { ClipType::UNION, ClipType::INTERSECTION, ClipType::DIFFERENCE, ClipType::XOR }) {
			// Precision 0 is the coarsest grid used in these tests. Rounding shifts crossing
			// points the most there and could push an edge across its neighbour.
			const PathsD result = run(type, FillRule::NON_ZERO, a, b, 0);
			// The message prints both inputs as well as the result, so a failing case can be
			// rebuilt from the log alone.
			EXPECT_TRUE(rings_never_cross(result)) << round << " " << int(type) << describe_paths(a) << describe_paths(b) << " -> " << describe_paths(result);
			const double total = total_paths_area(result);
			// A negative sum would mean that holes outweigh the outlines around them, or that an
			// outline came out clockwise.
			EXPECT_GE(total, 0) << round;
			// Each of the four results lies within the union, which is no larger than both areas
			// together; the extra 10 allows for the rounding.
			EXPECT_LE(total, area_a + area_b + 10) << round;
		}
	}
}
