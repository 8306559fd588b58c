/*
 * Checks grid path finding by comparing returned paths, cell data and printed errors with expected
 * values. Most tests get an updated grid from make_grid, which marks solids last, and turn the
 * returned arrays into plain vectors with cells_of. Small grids are compared with routes written
 * out by hand, while random grids are compared by path cost with an independent Dijkstra search,
 * reference_cost. Order matters throughout: a change of geometry makes the grid dirty, a dirty
 * grid refuses cell access and searches, and the update that follows resets solid flags and
 * weights. Refused calls are observed through ErrorCapture objects created just before them.
 */
#include "core/math/a_star_grid_2d.h"

#include "core/string/ustring.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace {

using Cells = std::vector<Vector2i>;

// Turns a returned path into a vector that gtest can compare and print. An empty array gives an
// empty vector, so an unreachable end can be compared with {}.
Cells cells_of(const Array &p_path) {
	Cells cells;
	for (int i = 0; i < p_path.size(); i++) {
		// The type is checked before the conversion, since a Variant of another type could convert
		// quietly and hide a wrong element type. EXPECT lets the remaining elements be checked
		// too.
		EXPECT_EQ(p_path[i].get_type(), Variant::VECTOR2I);
		cells.push_back(p_path[i]);
	}
	return cells;
}

// An updated grid of the given size at the origin, with the listed cells solid.
Ref<AStarGrid2D> make_grid(int32_t p_width, int32_t p_height, const Cells &p_solid = {}) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, p_width, p_height));
	// The update has to come between the region and the solids: setting the region leaves the grid
	// dirty, a dirty grid refuses set_point_solid, and an update after the solids would wipe them
	// if the grid were dirty.
	grid->update();
	for (const Vector2i &cell : p_solid) {
		grid->set_point_solid(cell);
	}
	return grid;
}

// Exposes the default costs.
class ProbedGrid : public AStarGrid2D {
public:
	// Calls the cost hook directly, without a search. The heuristics work on the two ids alone, so
	// the Heuristics test needs neither a region nor an update.
	real_t estimate(const Vector2i &p_from, const Vector2i &p_to) const { return _estimate_cost(p_from, p_to); }
	real_t compute(const Vector2i &p_from, const Vector2i &p_to) const { return _compute_cost(p_from, p_to); }
};

} // namespace

TEST(AStarGrid2D, NewGridHasNoCells) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	// A fresh grid is clean although update was never called: its empty region matches its empty
	// storage. Queries on it therefore fail on the bounds check and not on the dirty check.
	EXPECT_FALSE(grid->is_dirty());
	EXPECT_FALSE(grid->is_in_bounds(0, 0));
	EXPECT_EQ(grid->get_region(), Rect2i());
	EXPECT_EQ(grid->get_cell_size(), Vector2(1, 1));
	EXPECT_EQ(grid->get_cell_shape(), AStarGrid2D::CELL_SHAPE_SQUARE);
	EXPECT_EQ(grid->get_diagonal_mode(), AStarGrid2D::DIAGONAL_MODE_ALWAYS);
	EXPECT_EQ(grid->get_default_compute_heuristic(), AStarGrid2D::HEURISTIC_EUCLIDEAN);
	EXPECT_EQ(grid->get_default_estimate_heuristic(), AStarGrid2D::HEURISTIC_EUCLIDEAN);
	EXPECT_FALSE(grid->is_jumping_enabled());
	EXPECT_EQ(grid->get_class(), "AStarGrid2D");

	ErrorCapture ec;
	// The refused call returns Vector2(), which equals the position cell (0, 0) would have by
	// default. The value alone can't show the refusal, so the captured error is what proves it.
	EXPECT_EQ(grid->get_point_position(Vector2i(0, 0)), Vector2(0, 0));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "get_point_position");
	EXPECT_EQ(ec.last().file, "./core/math/a_star_grid_2d.cpp");
	EXPECT_EQ(ec.last().error, "Condition \"!is_in_boundsv(p_id)\" is true. Returning: Vector2()");
	EXPECT_EQ(ec.last().message, "Can't get point's position. Point (0, 0) out of bounds [P: (0, 0), S: (0, 0)].");
}

TEST(AStarGrid2D, RegionBoundsAreAbsolute) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	// Position (-2, -3) with size (4, 4) covers x from -2 to 1 and y from -3 to 0. The far edges
	// are exclusive, so (2, 0) and (-2, 1) are the first cells outside on their sides.
	grid->set_region(Rect2i(-2, -3, 4, 4));
	grid->update();
	EXPECT_TRUE(grid->is_in_bounds(-2, -3));
	EXPECT_TRUE(grid->is_in_boundsv(Vector2i(1, 0)));
	EXPECT_FALSE(grid->is_in_bounds(2, 0));
	EXPECT_FALSE(grid->is_in_bounds(-2, 1));
	EXPECT_FALSE(grid->is_in_bounds(-3, -3));
	EXPECT_EQ(grid->get_point_position(Vector2i(-2, -3)), Vector2(-2, -3));
	// The ends differ by (3, 3), so the default diagonal mode covers the distance in three
	// diagonal steps, giving four cells with both ends included.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(-2, -3), Vector2i(1, 0))), (Cells{ Vector2i(-2, -3), Vector2i(-1, -2), Vector2i(0, -1), Vector2i(1, 0) }));
	EXPECT_EQ(grid->get_size(), Vector2i(4, 4));
}

TEST(AStarGrid2D, GeometryChangesNeedAnUpdate) {
	Ref<AStarGrid2D> grid = make_grid(4, 4);
	// None of these calls may mark the grid. The region, cell size and shape are set to the values
	// they already have, and the offset moves by so little that it counts as equal. Jumping, the
	// diagonal mode and the heuristic do change, but they affect only the search and not the
	// stored cells.
	grid->set_region(Rect2i(0, 0, 4, 4));
	grid->set_offset(Vector2(0, 0.000001));
	grid->set_cell_size(Vector2(1, 1));
	grid->set_cell_shape(AStarGrid2D::CELL_SHAPE_SQUARE);
	grid->set_jumping_enabled(true);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_OCTILE);
	EXPECT_FALSE(grid->is_dirty());

	grid->set_point_solid(Vector2i(1, 1));
	grid->set_point_weight_scale(Vector2i(2, 2), 3);
	// An update of a clean grid keeps the cells.
	grid->update();
	EXPECT_TRUE(grid->is_point_solid(Vector2i(1, 1)));
	EXPECT_EQ(grid->get_point_weight_scale(Vector2i(2, 2)), 3);

	// One change for each property that decides which cells exist or where they lie. Each is a
	// real change from what make_grid(4, 4) leaves behind.
	const std::function<void(AStarGrid2D &)> changes[] = {
		[](AStarGrid2D &g) { g.set_region(Rect2i(0, 0, 4, 5)); },
		[](AStarGrid2D &g) { g.set_offset(Vector2(1, 0)); },
		[](AStarGrid2D &g) { g.set_cell_size(Vector2(2, 1)); },
		[](AStarGrid2D &g) { g.set_cell_shape(AStarGrid2D::CELL_SHAPE_ISOMETRIC_DOWN); },
	};
	for (const auto &change : changes) {
		// A fresh grid for each change, so a dirty state can't carry over from the previous one.
		// The solid cell is there to show below that the update discards it.
		Ref<AStarGrid2D> g = make_grid(4, 4, { Vector2i(1, 1) });
		change(**g);
		EXPECT_TRUE(g->is_dirty());
		ErrorCapture ec;
		// Three refused calls with different results: nothing, false and an empty path. Their
		// order matters because the reports are matched by index, and the solid flag set here must
		// not take effect.
		g->set_point_solid(Vector2i(0, 0));
		EXPECT_FALSE(g->is_point_solid(Vector2i(0, 0)));
		EXPECT_EQ(g->get_point_path(Vector2i(0, 0), Vector2i(1, 0)).size(), 0);
		ASSERT_EQ(ec.count(), 3u);
		EXPECT_EQ(ec[0].error, "Condition \"dirty\" is true.");
		EXPECT_EQ(ec[1].error, "Condition \"dirty\" is true. Returning: false");
		EXPECT_EQ(ec[2].error, "Condition \"dirty\" is true. Returning: Vector<Vector2>()");
		for (size_t i = 0; i < ec.count(); i++) {
			EXPECT_EQ(ec[i].message, "Grid is not initialized. Call the update method.");
		}
		// The update starts from walkable cells of weight 1.
		g->update();
		EXPECT_FALSE(g->is_dirty());
		// This cell was solid before the change. Callers who alter the geometry have to set their
		// solids and weights again after the update.
		EXPECT_FALSE(g->is_point_solid(Vector2i(1, 1)));
		EXPECT_EQ(g->get_point_weight_scale(Vector2i(1, 1)), 1);
	}
}

TEST(AStarGrid2D, CellPositionsFollowTheShape) {
	struct Case {
		AStarGrid2D::CellShape shape;
		Vector2 cell_1_0;
		Vector2 cell_2_3;
	};
	// With offset (10, 20) and cell size (2, 2), the square cell (2, 3) lies at (10 + 2 * 2, 20 +
	// 3 * 2) = (14, 26). The isometric values fit offset + half + (x + y, y - x) * half for right
	// and offset + half + (x - y, x + y) * half for down, where half is (1, 1): right gives (10 +
	// 1 + 5, 20 + 1 + 1) = (16, 22) for the same cell.
	const Case cases[] = {
		{ AStarGrid2D::CELL_SHAPE_SQUARE, Vector2(12, 20), Vector2(14, 26) },
		{ AStarGrid2D::CELL_SHAPE_ISOMETRIC_RIGHT, Vector2(12, 20), Vector2(16, 22) },
		{ AStarGrid2D::CELL_SHAPE_ISOMETRIC_DOWN, Vector2(12, 22), Vector2(10, 26) },
	};
	for (const Case &c : cases) {
		Ref<AStarGrid2D> grid;
		grid.instantiate();
		grid->set_region(Rect2i(0, 0, 4, 4));
		grid->set_cell_size(Vector2(2, 2));
		grid->set_offset(Vector2(10, 20));
		grid->set_cell_shape(c.shape);
		grid->update();
		EXPECT_EQ(grid->get_point_position(Vector2i(1, 0)), c.cell_1_0) << int(c.shape);
		EXPECT_EQ(grid->get_point_position(Vector2i(2, 3)), c.cell_2_3) << int(c.shape);
		// Point paths have to report the same positions as get_point_position, so the end is
		// compared with the same expected value.
		const Vector<Vector2> path = grid->get_point_path(Vector2i(0, 0), Vector2i(1, 0));
		ASSERT_EQ(path.size(), 2);
		EXPECT_EQ(path[1], c.cell_1_0);
	}
}

TEST(AStarGrid2D, Heuristics) {
	struct Case {
		AStarGrid2D::Heuristic heuristic;
		real_t expected;
	};
	// Expected costs for ids that differ by (3, 4): Euclidean sqrt(9 + 16) = 5, Manhattan 3 + 4 =
	// 7, octile 0.41421357 * 3 + 4 with the smaller difference scaled, and Chebyshev the larger
	// difference, 4.
	const Case cases[] = {
		{ AStarGrid2D::HEURISTIC_EUCLIDEAN, 5 },
		{ AStarGrid2D::HEURISTIC_MANHATTAN, 7 },
		{ AStarGrid2D::HEURISTIC_OCTILE, 0.41421357f * 3 + 4 },
		{ AStarGrid2D::HEURISTIC_CHEBYSHEV, 4 },
	};
	Ref<ProbedGrid> grid;
	grid.instantiate();
	for (const Case &c : cases) {
		grid->set_default_estimate_heuristic(c.heuristic);
		grid->set_default_compute_heuristic(c.heuristic);
		// Symmetric, and the same for estimating and computing.
		EXPECT_EQ(grid->estimate(Vector2i(0, 0), Vector2i(3, 4)), c.expected) << int(c.heuristic);
		EXPECT_EQ(grid->estimate(Vector2i(3, 4), Vector2i(0, 0)), c.expected) << int(c.heuristic);
		// These ids differ by (3, 4) as well, so the table's values still apply. The negative
		// coordinate shows that the cost depends on the difference and not on the position.
		EXPECT_EQ(grid->compute(Vector2i(-1, 2), Vector2i(2, 6)), c.expected) << int(c.heuristic);
	}
	EXPECT_EQ(0.41421357f * 3 + 4, 5.2426405f);
	// Ids far apart do not overflow.
	grid->set_default_estimate_heuristic(AStarGrid2D::HEURISTIC_MANHATTAN);
	// The difference is 2147483647 + 2147483648 = 4294967295, which doesn't fit in 32 signed bits.
	// It must be taken in a wider type, or it would wrap to -1 and give a tiny cost.
	EXPECT_EQ(grid->estimate(Vector2i(INT32_MIN, 0), Vector2i(INT32_MAX, 0)), 4294967295.0f);
}

TEST(AStarGrid2D, ComputeHeuristicDecidesPathCosts) {
	// Without diagonals a path to (3, 2) takes five steps; with diagonals and Chebyshev step
	// costs, where a diagonal step costs as much as a straight one, it takes three.
	Ref<AStarGrid2D> grid = make_grid(5, 5);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_MANHATTAN);
	// Sizes count cells with the begin cell included, so five steps give 6 here and three steps
	// give 4 below.
	EXPECT_EQ(grid->get_id_path(Vector2i(0, 0), Vector2i(3, 2)).size(), 6);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_ALWAYS);
	// Switching the mode and the heuristic between searches needs no update, because neither makes
	// the grid dirty.
	grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_CHEBYSHEV);
	EXPECT_EQ(grid->get_id_path(Vector2i(0, 0), Vector2i(3, 2)).size(), 4);
}

TEST(AStarGrid2D, DiagonalModes) {
	struct Case {
		AStarGrid2D::DiagonalMode mode;
		Cells around_a_corner; // 3 x 3, (1, 0) solid, from (0, 0) to (2, 0)
		Cells between_two_solids; // 2 x 2, (1, 0) and (0, 1) solid, from (0, 0) to (1, 1)
	};
	// The two possible routes past the solid (1, 0): straight steps through the second row, or two
	// diagonal steps that cut the corners of the solid cell.
	const Cells detour = { Vector2i(0, 0), Vector2i(0, 1), Vector2i(1, 1), Vector2i(2, 1), Vector2i(2, 0) };
	const Cells diagonal = { Vector2i(0, 0), Vector2i(1, 1), Vector2i(2, 0) };
	// The first diagonal step, (0, 0) to (1, 1), passes between (1, 0) and (0, 1). In the corner
	// grid one of them is solid, which stops ONLY_IF_NO_OBSTACLES but not AT_LEAST_ONE_WALKABLE.
	// In the pinched grid both are solid, so ALWAYS alone gets through and the other modes have no
	// path at all.
	const Case cases[] = {
		{ AStarGrid2D::DIAGONAL_MODE_ALWAYS, diagonal, { Vector2i(0, 0), Vector2i(1, 1) } },
		{ AStarGrid2D::DIAGONAL_MODE_NEVER, detour, {} },
		{ AStarGrid2D::DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE, diagonal, {} },
		{ AStarGrid2D::DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES, detour, {} },
	};
	for (bool jumping : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << (jumping ? " jumping" : ""));
			Ref<AStarGrid2D> corner = make_grid(3, 3, { Vector2i(1, 0) });
			corner->set_diagonal_mode(c.mode);
			corner->set_jumping_enabled(jumping);
			const Cells path = cells_of(corner->get_id_path(Vector2i(0, 0), Vector2i(2, 0)));
			// A normal search returns each cell it steps on, so the whole route can be compared.
			// With jumping, cells inside a straight run may be left out, so the check is for the
			// right ends and for no cell off the expected route.
			if (!jumping) {
				EXPECT_EQ(path, c.around_a_corner);
			} else {
				// Jump points lie on the same route.
				ASSERT_FALSE(path.empty());
				EXPECT_EQ(path.front(), Vector2i(0, 0));
				EXPECT_EQ(path.back(), Vector2i(2, 0));
				for (const Vector2i &cell : path) {
					EXPECT_NE(std::find(c.around_a_corner.begin(), c.around_a_corner.end(), cell), c.around_a_corner.end());
				}
			}

			Ref<AStarGrid2D> pinched = make_grid(2, 2, { Vector2i(1, 0), Vector2i(0, 1) });
			pinched->set_diagonal_mode(c.mode);
			pinched->set_jumping_enabled(jumping);
			// The same expectation holds with and without jumping: a single diagonal step has no
			// cells in between to leave out, and a blocked end gives an empty path either way.
			EXPECT_EQ(cells_of(pinched->get_id_path(Vector2i(0, 0), Vector2i(1, 1))), c.between_two_solids);
		}
	}
}

TEST(AStarGrid2D, NeighbourOrderBreaksTies) {
	// Without diagonals both ways around a 2 x 2 grid cost 2. The neighbours come top, right,
	// bottom, left; the first one pushed stays on top of its equal and is expanded first.
	Ref<AStarGrid2D> grid = make_grid(2, 2);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	// Traced by neighbour order, with top meaning a smaller y: (0, 0) can go right or down and
	// takes right; (1, 1) can go up or left and takes up; (0, 1) can go up or right and takes up.
	// Changing the order of the neighbours or the tie rule of the open list changes these paths.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(1, 1))), (Cells{ Vector2i(0, 0), Vector2i(1, 0), Vector2i(1, 1) }));
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(1, 1), Vector2i(0, 0))), (Cells{ Vector2i(1, 1), Vector2i(1, 0), Vector2i(0, 0) }));
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(1, 0))), (Cells{ Vector2i(0, 1), Vector2i(0, 0), Vector2i(1, 0) }));
}

TEST(AStarGrid2D, SameCellAndSolidEnds) {
	// A single row leaves one possible route between two cells, so the results below depend on
	// nothing but the solid ends.
	Ref<AStarGrid2D> grid = make_grid(5, 1, { Vector2i(0, 0), Vector2i(4, 0) });
	// The same cell is its own path, solid or not.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(0, 0))), (Cells{ Vector2i(0, 0) }));
	const Vector<Vector2> single = grid->get_point_path(Vector2i(4, 0), Vector2i(4, 0));
	ASSERT_EQ(single.size(), 1);
	EXPECT_EQ(single[0], Vector2(4, 0));
	// A solid begin cell still starts the search.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(2, 0))), (Cells{ Vector2i(0, 0), Vector2i(1, 0), Vector2i(2, 0) }));
	// A solid end cell: nothing, or the partial path to the cell nearest it.
	EXPECT_EQ(grid->get_id_path(Vector2i(1, 0), Vector2i(4, 0)).size(), 0);
	// The search can't enter (4, 0), so the path stops at (3, 0), the walkable cell with the
	// smallest distance left. Without the third argument the same query returns nothing.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(1, 0), Vector2i(4, 0), true)), (Cells{ Vector2i(1, 0), Vector2i(2, 0), Vector2i(3, 0) }));
	EXPECT_EQ(grid->get_point_path(Vector2i(1, 0), Vector2i(4, 0), true).size(), 3);
}

TEST(AStarGrid2D, PartialPathsEndNearestTheUnreachableCell) {
	// A wall at x = 3 closes off the right side; the end (5, 1) cannot be reached.
	Ref<AStarGrid2D> grid = make_grid(6, 3, { Vector2i(3, 0), Vector2i(3, 1), Vector2i(3, 2) });
	EXPECT_EQ(grid->get_id_path(Vector2i(0, 1), Vector2i(5, 1)).size(), 0);
	const Cells partial = cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(5, 1), true));
	// Of the cells on the near side of the wall, (2, 1) is closest to (5, 1), three columns away,
	// so the partial path runs straight along the row to it.
	EXPECT_EQ(partial, (Cells{ Vector2i(0, 1), Vector2i(1, 1), Vector2i(2, 1) }));
	// An enclosed begin cell gives itself.
	grid->fill_solid_region(Rect2i(0, 0, 2, 3));
	// Reopens one cell in the middle of the filled block. Its neighbours (0, 0), (1, 0), (1, 1),
	// (1, 2) and (0, 2) stay solid, so the search can't take a single step.
	grid->set_point_solid(Vector2i(0, 1), false);
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(5, 1), true)), (Cells{ Vector2i(0, 1) }));
}

TEST(AStarGrid2D, WeightsSteerThePathUnlessJumping) {
	Ref<AStarGrid2D> grid = make_grid(5, 3);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	const Cells straight = { Vector2i(0, 1), Vector2i(1, 1), Vector2i(2, 1), Vector2i(3, 1), Vector2i(4, 1) };
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(4, 1))), straight);

	// A weight scales the cost of stepping onto its cell. The straight route now costs 1 + 10 + 1
	// + 1 = 13, while going around through a neighbouring row takes six steps of cost 1, hence the
	// seven cells expected below.
	grid->set_point_weight_scale(Vector2i(2, 1), 10);
	const Cells around = cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(4, 1)));
	EXPECT_EQ(around.size(), 7u);
	EXPECT_EQ(std::find(around.begin(), around.end(), Vector2i(2, 1)), around.end());

	// Free cells are preferred even on a longer route.
	grid->fill_weight_scale_region(Rect2i(0, 0, 5, 1), 0);
	grid->set_point_weight_scale(Vector2i(0, 0), 0);
	EXPECT_EQ(grid->get_point_weight_scale(Vector2i(4, 0)), 0);
	// Steps into the top row now cost 0, so this route pays just for the last step down onto (4,
	// 1): 1 in total, against 13 for the straight row and 6 through the bottom row.
	const Cells free_route = cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(4, 1)));
	EXPECT_EQ(free_route, (Cells{ Vector2i(0, 1), Vector2i(0, 0), Vector2i(1, 0), Vector2i(2, 0), Vector2i(3, 0), Vector2i(4, 0), Vector2i(4, 1) }));

	// Jumping leaves the weights out of the search. The path goes straight through the cell of
	// weight 10 again, and reports just its two ends.
	grid->set_jumping_enabled(true);
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 1), Vector2i(4, 1))), (Cells{ Vector2i(0, 1), Vector2i(4, 1) }));
}

TEST(AStarGrid2D, JumpingSkipsStraightRuns) {
	Ref<AStarGrid2D> grid = make_grid(5, 5);
	grid->set_jumping_enabled(true);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	// With nothing solid there is no cell where a jump has to stop before the end, so the path
	// holds the begin and end cells alone. Code that needs each cell of the route has to fill in
	// the run itself.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(4, 0))), (Cells{ Vector2i(0, 0), Vector2i(4, 0) }));
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(2, 4), Vector2i(2, 0))), (Cells{ Vector2i(2, 4), Vector2i(2, 0) }));
	for (AStarGrid2D::DiagonalMode mode : { AStarGrid2D::DIAGONAL_MODE_ALWAYS, AStarGrid2D::DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE, AStarGrid2D::DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES }) {
		grid->set_diagonal_mode(mode);
		EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(4, 4))), (Cells{ Vector2i(0, 0), Vector2i(4, 4) })) << int(mode);
		// A straight run has to collapse in the diagonal modes as well, not just the diagonal run
		// tested above.
		EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(4, 4), Vector2i(0, 4))), (Cells{ Vector2i(4, 4), Vector2i(0, 4) })) << int(mode);
	}
}

TEST(AStarGrid2D, JumpingTurnsAtForcedNeighbours) {
	// A wall at x = 2 from y = 0 to y = 3; the only way through is (2, 4).
	Ref<AStarGrid2D> grid = make_grid(5, 5, { Vector2i(2, 0), Vector2i(2, 1), Vector2i(2, 2), Vector2i(2, 3) });
	grid->set_jumping_enabled(true);
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	// Manhattan is the exact distance when diagonals are off. The expected legs are 4 + 3 + 4 + 1
	// = 12 steps, which is the least possible through the gap: six steps to (2, 4) and six more to
	// (4, 0).
	grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_MANHATTAN);
	grid->set_default_estimate_heuristic(AStarGrid2D::HEURISTIC_MANHATTAN);
	// Down the left side, through the gap, and up where the wall's end opens a way.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(4, 0))), (Cells{ Vector2i(0, 0), Vector2i(0, 4), Vector2i(3, 4), Vector2i(3, 0), Vector2i(4, 0) }));
}

namespace {

// A separate copy of the solid flags for the reference search, so that the expected costs never
// depend on what the grid under test has stored.
struct Grid {
	int width;
	int height;
	// Row by row: cell (x, y) is at y * width + x, the same index used for the weights and the
	// Dijkstra distances.
	std::vector<bool> solid;
	// Cells outside the grid count as solid, so callers can probe neighbours without a bounds
	// check. The range tests must come before the lookup, since || then stops before an index
	// outside the vector is read.
	bool is_solid(int p_x, int p_y) const { return p_x < 0 || p_y < 0 || p_x >= width || p_y >= height || solid[p_y * width + p_x]; }
};

// Least cost by Dijkstra over the moves a diagonal mode allows, with unit straight steps and
// sqrt(2) diagonal steps, in double precision; infinity when unreachable.
double reference_cost(const Grid &p_grid, AStarGrid2D::DiagonalMode p_mode, Vector2i p_from, Vector2i p_to, const std::vector<float> &p_weights) {
	std::vector<double> dist(p_grid.width * p_grid.height, INFINITY);
	using Entry = std::pair<double, int>;
	// std::greater puts the smallest distance on top; the default order of a priority_queue would
	// give the largest.
	std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
	dist[p_from.y * p_grid.width + p_from.x] = 0;
	queue.push({ 0, p_from.y * p_grid.width + p_from.x });
	while (!queue.empty()) {
		const auto [d, u] = queue.top();
		queue.pop();
		// A cell is pushed again whenever a shorter way to it is found, and the older entry stays
		// in the queue. Such an entry is recognised by its larger distance and skipped.
		if (d > dist[u]) {
			continue;
		}
		const int x = u % p_grid.width;
		const int y = u / p_grid.width;
		for (int dy = -1; dy <= 1; dy++) {
			for (int dx = -1; dx <= 1; dx++) {
				if ((dx == 0 && dy == 0) || p_grid.is_solid(x + dx, y + dy)) {
					continue;
				}
				if (dx != 0 && dy != 0) {
					// The two cells a diagonal step passes between. They may lie outside the grid,
					// in which case is_solid reports them as blocked.
					const bool side_x = !p_grid.is_solid(x + dx, y);
					const bool side_y = !p_grid.is_solid(x, y + dy);
					// DIAGONAL_MODE_ALWAYS has no clause here because it allows each diagonal
					// whose target is free. With one side free and one solid,
					// AT_LEAST_ONE_WALKABLE lets the step pass and ONLY_IF_NO_OBSTACLES rejects
					// it.
					if (p_mode == AStarGrid2D::DIAGONAL_MODE_NEVER ||
							(p_mode == AStarGrid2D::DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE && !side_x && !side_y) ||
							(p_mode == AStarGrid2D::DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES && !(side_x && side_y))) {
						continue;
					}
				}
				const int v = (y + dy) * p_grid.width + x + dx;
				// The weight of the entered cell scales the step, so the begin cell's own weight
				// doesn't count. A diagonal step onto a cell of weight 3 adds about 4.243, a
				// straight one adds 3.
				const double nd = d + (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0) * p_weights[v];
				if (nd < dist[v]) {
					dist[v] = nd;
					queue.push({ nd, v });
				}
			}
		}
	}
	// Still infinity if the end was never reached, which the callers test with std::isinf before
	// they compare costs.
	return dist[p_to.y * p_grid.width + p_to.x];
}

} // namespace

TEST(AStarGrid2D, PathCostsMatchDijkstraOnRandomGrids) {
	// The fixed seed makes a failing round come back on the next run, so the round and mode
	// printed with a failure are enough to find it again.
	std::mt19937 rng(777);
	const AStarGrid2D::DiagonalMode modes[] = { AStarGrid2D::DIAGONAL_MODE_ALWAYS, AStarGrid2D::DIAGONAL_MODE_NEVER, AStarGrid2D::DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE, AStarGrid2D::DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES };
	for (int round = 0; round < 40; round++) {
		Grid g{ 12, 10, {} };
		g.solid.resize(g.width * g.height);
		Ref<AStarGrid2D> grid = make_grid(g.width, g.height);
		std::vector<float> weights(g.width * g.height, 1);
		for (int i = 0; i < g.width * g.height; i++) {
			g.solid[i] = rng() % 100 < 28;
			// Weights are 1, 2 or 3. None is below 1, which keeps the heuristics chosen below from
			// overestimating: they assume a cost of at least 1 for a straight step.
			weights[i] = 1 + float(rng() % 3);
			// The flag and the weight go to the reference data and to the grid under test in the
			// same pass, so both searches see identical cells.
			grid->set_point_solid(Vector2i(i % g.width, i / g.width), g.solid[i]);
			grid->set_point_weight_scale(Vector2i(i % g.width, i / g.width), weights[i]);
		}
		// For one step octile gives 1 when straight and about 1.41421 when diagonal, the same step
		// costs that reference_cost uses.
		grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_OCTILE);
		for (AStarGrid2D::DiagonalMode mode : modes) {
			grid->set_diagonal_mode(mode);
			// Octile never overestimates on the diagonal modes, Manhattan without diagonals.
			grid->set_default_estimate_heuristic(mode == AStarGrid2D::DIAGONAL_MODE_NEVER ? AStarGrid2D::HEURISTIC_MANHATTAN : AStarGrid2D::HEURISTIC_OCTILE);
			for (int q = 0; q < 5; q++) {
				const Vector2i from(int(rng() % g.width), int(rng() % g.height));
				const Vector2i to(int(rng() % g.width), int(rng() % g.height));
				// Equal ends are skipped because their path has a single cell and would fail the
				// size check below. Solid ends are skipped because the reference search doesn't
				// test its begin cell, and solid ends have a test of their own.
				if (from == to || g.is_solid(from.x, from.y) || g.is_solid(to.x, to.y)) {
					continue;
				}
				const double expected = reference_cost(g, mode, from, to, weights);
				const Cells path = cells_of(grid->get_id_path(from, to));
				if (std::isinf(expected)) {
					EXPECT_TRUE(path.empty());
					continue;
				}
				// Must be an ASSERT: front and back on an empty vector would be undefined
				// behaviour.
				ASSERT_GE(path.size(), 2u);
				EXPECT_EQ(path.front(), from);
				EXPECT_EQ(path.back(), to);
				// The cost is added up again from the returned cells. Comparing cells with the
				// reference would fail on ties, as several routes can share the least cost.
				double cost = 0;
				for (size_t i = 1; i < path.size(); i++) {
					const Vector2i d = path[i] - path[i - 1];
					// Without jumping, consecutive cells must be direct neighbours. The cost
					// formula below relies on this, since it counts each move as one step.
					ASSERT_TRUE(std::abs(d.x) <= 1 && std::abs(d.y) <= 1);
					EXPECT_FALSE(g.is_solid(path[i].x, path[i].y));
					cost += (d.x != 0 && d.y != 0 ? std::sqrt(2.0) : 1.0) * weights[path[i].y * g.width + path[i].x];
				}
				// The tolerance leaves room for rounding in the grid's costs, whose octile factor
				// is a rounded constant while the reference uses sqrt(2) in double precision.
				EXPECT_NEAR(cost, expected, 1e-3) << "round " << round << " mode " << int(mode);
			}
		}
	}
}

TEST(AStarGrid2D, JumpingFindsShortestPathsOnRandomGrids) {
	std::mt19937 rng(4242);
	const AStarGrid2D::DiagonalMode modes[] = { AStarGrid2D::DIAGONAL_MODE_ALWAYS, AStarGrid2D::DIAGONAL_MODE_NEVER, AStarGrid2D::DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE, AStarGrid2D::DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES };
	// Counts the queries that get as far as a cost comparison, so that a run which skipped nearly
	// everything can't pass unnoticed.
	int queries = 0;
	for (int round = 0; round < 60; round++) {
		Grid g{ 16, 12, {} };
		g.solid.resize(g.width * g.height);
		Ref<AStarGrid2D> grid = make_grid(g.width, g.height);
		grid->set_jumping_enabled(true);
		// Jumping ignores weights, so the reference search has to run with all weights at 1 to be
		// comparable.
		const std::vector<float> weights(g.width * g.height, 1);
		for (int i = 0; i < g.width * g.height; i++) {
			g.solid[i] = rng() % 100 < 25;
			grid->set_point_solid(Vector2i(i % g.width, i / g.width), g.solid[i]);
		}
		grid->set_default_compute_heuristic(AStarGrid2D::HEURISTIC_OCTILE);
		// Octile serves all four modes here. Without diagonals it is merely lower than the true
		// distance: for a difference of (3, 4) it estimates about 5.24 where seven steps are
		// needed, so the shortest path is still found.
		grid->set_default_estimate_heuristic(AStarGrid2D::HEURISTIC_OCTILE);
		for (int m = 0; m < 4; m++) {
			grid->set_diagonal_mode(modes[m]);
			for (int q = 0; q < 6; q++) {
				const Vector2i from(int(rng() % g.width), int(rng() % g.height));
				const Vector2i to(int(rng() % g.width), int(rng() % g.height));
				if (from == to || g.is_solid(from.x, from.y) || g.is_solid(to.x, to.y)) {
					continue;
				}
				const double expected = reference_cost(g, modes[m], from, to, weights);
				const Cells path = cells_of(grid->get_id_path(from, to));
				if (std::isinf(expected)) {
					EXPECT_TRUE(path.empty());
					continue;
				}
				queries++;
				ASSERT_GE(path.size(), 2u);
				EXPECT_EQ(path.front(), from);
				EXPECT_EQ(path.back(), to);
				double cost = 0;
				for (size_t i = 1; i < path.size(); i++) {
					const Vector2i d = path[i] - path[i - 1];
					const int dx = std::abs(d.x);
					const int dy = std::abs(d.y);
					// Jump points follow straight or diagonal runs of walkable cells.
					ASSERT_TRUE(dx == 0 || dy == 0 || dx == dy);
					// The sign of each difference gives the direction of the run: a difference of
					// (-4, 4) becomes the step (-1, 1).
					const Vector2i step((d.x > 0) - (d.x < 0), (d.y > 0) - (d.y < 0));
					// Visits the cells strictly between two jump points; the jump points
					// themselves aren't tested here. The loop ends because the assertion above
					// admits just straight and exact diagonal runs. A difference of (3, 1) would
					// give the step (1, 1), which never meets the target.
					for (Vector2i c = path[i - 1] + step; c != path[i]; c = c + step) {
						EXPECT_FALSE(g.is_solid(c.x, c.y));
					}
					// The length of the whole run: min(dx, dy) diagonal steps plus the straight
					// remainder. A difference of (4, 4) gives 4 + 0.41421 * 4 = 5.657, and (0, 5)
					// gives 5.
					cost += std::max(dx, dy) + (std::sqrt(2.0) - 1) * std::min(dx, dy);
				}
				EXPECT_NEAR(cost, expected, 1e-3) << "round " << round << " mode " << int(modes[m]);
			}
		}
	}
	// There are 60 * 4 * 6 = 1440 attempts. Those with equal or solid ends, or with no path, drop
	// out, and more than 500 have to remain.
	EXPECT_GT(queries, 500);
}

TEST(AStarGrid2D, SolidFlagsAndWeights) {
	Ref<AStarGrid2D> grid = make_grid(4, 4);
	EXPECT_FALSE(grid->is_point_solid(Vector2i(1, 2)));
	grid->set_point_solid(Vector2i(1, 2));
	EXPECT_TRUE(grid->is_point_solid(Vector2i(1, 2)));
	grid->set_point_solid(Vector2i(1, 2), false);
	EXPECT_FALSE(grid->is_point_solid(Vector2i(1, 2)));

	ErrorCapture ec;
	// Zero is the lowest weight accepted, so it must store without printing. It also differs from
	// the default of 1, which shows below that a refused call leaves it alone.
	grid->set_point_weight_scale(Vector2i(1, 1), 0);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(grid->get_point_weight_scale(Vector2i(1, 1)), 0);
	grid->set_point_weight_scale(Vector2i(1, 1), -0.5);
	// The fill checks the weight before it touches a cell: afterwards (0, 0) still has the default
	// 1 and (1, 1) the 0 set above.
	grid->fill_weight_scale_region(Rect2i(0, 0, 2, 2), -0.5);
	ASSERT_EQ(ec.count(), 2u);
	for (size_t i = 0; i < 2; i++) {
		EXPECT_EQ(ec[i].error, "Condition \"p_weight_scale < 0.0\" is true.");
		EXPECT_EQ(ec[i].message, "Can't set point's weight scale less than 0.0: -0.500000.");
	}
	EXPECT_EQ(ec[0].function, "set_point_weight_scale");
	EXPECT_EQ(ec[1].function, "fill_weight_scale_region");
	EXPECT_EQ(grid->get_point_weight_scale(Vector2i(1, 1)), 0);
	EXPECT_EQ(grid->get_point_weight_scale(Vector2i(0, 0)), 1);
}

TEST(AStarGrid2D, FillsChangeOnlyTheOverlap) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, 4, 4));
	grid->update();
	ErrorCapture ec;
	// Covers x from -2 to 1 and y from 2 to 11, of which x 0 to 1 and y 2 to 3 lie in the grid.
	// The weight fill below covers x 3 to 7 and y -1 to 0, which leaves the single cell (3, 0).
	grid->fill_solid_region(Rect2i(-2, 2, 4, 10));
	grid->fill_weight_scale_region(Rect2i(3, -1, 5, 2), 4);
	// Entirely outside, or reaching past the 32-bit range: nothing, silently.
	grid->fill_solid_region(Rect2i(10, 10, 2, 2));
	// The right edge would be 2147483646 + 2147483647 = 4294967293. In 32 bits that wraps to -3,
	// so the overlap has to be worked out in a wider type.
	grid->fill_solid_region(Rect2i(INT32_MAX - 1, 0, INT32_MAX, 4));
	EXPECT_TRUE(ec.empty());
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			EXPECT_EQ(grid->is_point_solid(Vector2i(x, y)), x < 2 && y >= 2) << x << "," << y;
			EXPECT_EQ(grid->get_point_weight_scale(Vector2i(x, y)), x == 3 && y == 0 ? 4 : 1) << x << "," << y;
		}
	}
	// The far edge is INT32_MIN + INT32_MAX = -1, exclusive, so even this huge region ends before
	// the first cell of the grid.
	grid->fill_solid_region(Rect2i(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
	EXPECT_FALSE(grid->is_point_solid(Vector2i(3, 3)));
}

TEST(AStarGrid2D, PointDataInRegion) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, 4, 4));
	grid->set_cell_size(Vector2(2, 2));
	grid->update();
	grid->set_point_solid(Vector2i(3, 2));
	grid->set_point_weight_scale(Vector2i(2, 3), 1.5);

	// The request reaches from (2, 2) to (6, 6) but the grid ends at (3, 3), so it is clipped to
	// four cells instead of being refused.
	const Array data = grid->get_point_data_in_region(Rect2i(2, 2, 5, 5));
	ASSERT_EQ(data.size(), 4);
	// Cells come row by row, with x changing fastest. Index 1 is therefore the solid (3, 2) and
	// index 2 the weighted (2, 3), which the checks below rely on.
	const Vector2i ids[] = { Vector2i(2, 2), Vector2i(3, 2), Vector2i(2, 3), Vector2i(3, 3) };
	for (int i = 0; i < 4; i++) {
		const Dictionary d = data[i];
		ASSERT_EQ(d.size(), 4);
		std::vector<String> keys;
		for (const auto &E : d) {
			keys.push_back(E.key);
		}
		// Comparing the keys as a list fixes their order as well as their names, since a
		// Dictionary iterates in insertion order.
		EXPECT_EQ(keys, (std::vector<String>{ "id", "position", "solid", "weight_scale" }));
		EXPECT_EQ(Vector2i(d["id"]), ids[i]);
		EXPECT_EQ(Vector2(d["position"]), Vector2(ids[i].x * 2, ids[i].y * 2));
		EXPECT_EQ(bool(d["solid"]), i == 1);
		EXPECT_EQ(double(d["weight_scale"]), i == 2 ? 1.5 : 1.0);
	}
	EXPECT_EQ(grid->get_point_data_in_region(Rect2i(5, 5, 2, 2)).size(), 0);

	// The new region makes the grid dirty. The result is empty as it was for the region outside
	// the grid, so the error text is what tells a refusal from an empty overlap.
	grid->set_region(Rect2i(0, 0, 5, 5));
	ErrorCapture ec;
	EXPECT_EQ(grid->get_point_data_in_region(Rect2i(0, 0, 2, 2)).size(), 0);
	EXPECT_EQ(ec.last().error, "Condition \"dirty\" is true. Returning: TypedArray<Dictionary>()");
}

TEST(AStarGrid2D, OutOfBoundsRefusals) {
	Ref<AStarGrid2D> grid = make_grid(4, 4);
	struct Case {
		std::function<void(AStarGrid2D &)> call;
		const char *function;
		const char *error;
		const char *message;
	};
	// Each call breaks a single rule, except the path calls from (5, 0) to (9, 9): both ends are
	// outside there, and the report must name the begin cell, which is checked first. Where a call
	// returns a value, the lambda checks the fallback as well.
	const Case cases[] = {
		{ [](AStarGrid2D &g) { g.set_point_solid(Vector2i(9, 9)); }, "set_point_solid", "Condition \"!is_in_boundsv(p_id)\" is true.", "Can't set if point is disabled. Point (9, 9) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { EXPECT_FALSE(g.is_point_solid(Vector2i(-1, 0))); }, "is_point_solid", "Condition \"!is_in_boundsv(p_id)\" is true. Returning: false", "Can't get if point is disabled. Point (-1, 0) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { g.set_point_weight_scale(Vector2i(4, 0), 2); }, "set_point_weight_scale", "Condition \"!is_in_boundsv(p_id)\" is true.", "Can't set point's weight scale. Point (4, 0) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { EXPECT_EQ(g.get_point_weight_scale(Vector2i(0, 4)), 0); }, "get_point_weight_scale", "Condition \"!is_in_boundsv(p_id)\" is true. Returning: 0", "Can't get point's weight scale. Point (0, 4) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { EXPECT_EQ(g.get_point_path(Vector2i(5, 0), Vector2i(9, 9)).size(), 0); }, "get_point_path", "Condition \"!is_in_boundsv(p_from_id)\" is true. Returning: Vector<Vector2>()", "Can't get id path. Point (5, 0) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { EXPECT_EQ(g.get_point_path(Vector2i(0, 0), Vector2i(9, 9)).size(), 0); }, "get_point_path", "Condition \"!is_in_boundsv(p_to_id)\" is true. Returning: Vector<Vector2>()", "Can't get id path. Point (9, 9) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { EXPECT_EQ(g.get_id_path(Vector2i(5, 0), Vector2i(9, 9)).size(), 0); }, "get_id_path", "Condition \"!is_in_boundsv(p_from_id)\" is true. Returning: TypedArray<Vector2i>()", "Can't get id path. Point (5, 0) out of bounds [P: (0, 0), S: (4, 4)]." },
		{ [](AStarGrid2D &g) { EXPECT_EQ(g.get_id_path(Vector2i(0, 0), Vector2i(9, 9)).size(), 0); }, "get_id_path", "Condition \"!is_in_boundsv(p_to_id)\" is true. Returning: TypedArray<Vector2i>()", "Can't get id path. Point (9, 9) out of bounds [P: (0, 0), S: (4, 4)]." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture ec;
		// All cases share one grid, which works because a refused call changes nothing.
		c.call(**grid);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, c.function);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}
	// The dirty forms of the remaining refusals.
	grid->set_region(Rect2i(0, 0, 3, 3));
	ErrorCapture ec;
	// The order of these six calls is the order of the reports below: three that return a fallback
	// and so name it in their text, then three that return nothing and share one text.
	EXPECT_EQ(grid->get_point_weight_scale(Vector2i(0, 0)), 0);
	EXPECT_EQ(grid->get_point_position(Vector2i(0, 0)), Vector2());
	EXPECT_EQ(grid->get_id_path(Vector2i(0, 0), Vector2i(1, 1)).size(), 0);
	grid->set_point_weight_scale(Vector2i(0, 0), 1);
	grid->fill_solid_region(Rect2i(0, 0, 1, 1));
	grid->fill_weight_scale_region(Rect2i(0, 0, 1, 1), 1);
	ASSERT_EQ(ec.count(), 6u);
	EXPECT_EQ(ec[0].error, "Condition \"dirty\" is true. Returning: 0");
	EXPECT_EQ(ec[1].error, "Condition \"dirty\" is true. Returning: Vector2()");
	EXPECT_EQ(ec[2].error, "Condition \"dirty\" is true. Returning: TypedArray<Vector2i>()");
	for (size_t i = 3; i < 6; i++) {
		EXPECT_EQ(ec[i].error, "Condition \"dirty\" is true.");
	}
}

TEST(AStarGrid2D, EnumerationSettersRefuseOutOfRange) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	ErrorCapture ec;
	// The values lie just past the end of the enumeration or below zero. The casts are needed
	// because the setters take enumeration types, which can hold such numbers at run time.
	grid->set_diagonal_mode(AStarGrid2D::DiagonalMode(4));
	grid->set_diagonal_mode(AStarGrid2D::DiagonalMode(-1));
	grid->set_cell_shape(AStarGrid2D::CellShape(3));
	grid->set_default_compute_heuristic(AStarGrid2D::Heuristic(4));
	grid->set_default_estimate_heuristic(AStarGrid2D::Heuristic(-2));
	ASSERT_EQ(ec.count(), 5u);
	EXPECT_EQ(ec[0].error, "Index (int)p_diagonal_mode = 4 is out of bounds ((int)DIAGONAL_MODE_MAX = 4).");
	EXPECT_EQ(ec[1].error, "Index (int)p_diagonal_mode = -1 is out of bounds ((int)DIAGONAL_MODE_MAX = 4).");
	EXPECT_EQ(ec[2].error, "Index p_cell_shape = 3 is out of bounds (CellShape::CELL_SHAPE_MAX = 3).");
	EXPECT_EQ(ec[3].error, "Index (int)p_heuristic = 4 is out of bounds ((int)HEURISTIC_MAX = 4).");
	EXPECT_EQ(ec[4].error, "Index (int)p_heuristic = -2 is out of bounds ((int)HEURISTIC_MAX = 4).");
	EXPECT_EQ(ec[2].function, "set_cell_shape");
	EXPECT_EQ(grid->get_diagonal_mode(), AStarGrid2D::DIAGONAL_MODE_ALWAYS);
	EXPECT_EQ(grid->get_cell_shape(), AStarGrid2D::CELL_SHAPE_SQUARE);
	// The refused cell shape must not mark the grid, although an accepted change of shape would.
	EXPECT_FALSE(grid->is_dirty());

	// Setting the current shape never prints, nor marks the grid.
	ec.clear();
	grid->set_cell_shape(AStarGrid2D::CELL_SHAPE_SQUARE);
	EXPECT_TRUE(ec.empty());
	EXPECT_FALSE(grid->is_dirty());
}

TEST(AStarGrid2D, RegionAndSizeRefusals) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	ErrorCapture ec;
	// One negative component is enough for a refusal. The region keeps its old value, so the grid
	// stays clean.
	grid->set_region(Rect2i(0, 0, -1, 4));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_region.size.x < 0 || p_region.size.y < 0\" is true.");
	EXPECT_EQ(ec.last().message, "");
	EXPECT_FALSE(grid->is_dirty());

	// set_size warns once per process, then checks its value.
	ec.clear();
	grid->set_size(Vector2i(3, -2));
	Ref<AStarGrid2D> other;
	other.instantiate();
	other->set_size(Vector2i(5, 6));
	// The warning may already have been used up by another test in the same process that calls
	// set_size, so this test has to accept either none or one.
	size_t warnings = 0;
	for (const ErrorCapture::Report &report : ec.reports()) {
		if (report.type == ERR_HANDLER_WARNING) {
			warnings++;
			EXPECT_EQ(report.error, "This method has been deprecated and will be removed in the future.");
			EXPECT_EQ(report.message, "The \"size\" property is deprecated, use \"region\" instead.");
		} else {
			EXPECT_EQ(report.error, "Condition \"p_size.x < 0 || p_size.y < 0\" is true.");
		}
	}
	EXPECT_LE(warnings, 1u);
	// Apart from the possible warning there is exactly one report, the refusal of (3, -2). The
	// valid (5, 6) adds none.
	EXPECT_EQ(ec.count(), warnings + 1);
	// set_size changes the size alone and keeps the region's position, here the origin.
	EXPECT_EQ(other->get_region(), Rect2i(0, 0, 5, 6));
	EXPECT_TRUE(other->is_dirty());
	EXPECT_EQ(grid->get_size(), Vector2i(0, 0));
}

TEST(AStarGrid2D, RegionsBeyondTheCellStorageAreRefused) {
	Ref<AStarGrid2D> grid = make_grid(4, 4);
	// The frame is one extra cell on each side, so a region needs (width + 2) * (height + 2)
	// cells. For 65536 squared that is 4295229444, which would wrap to 262148 in 32 bits; for
	// 46341 squared it is 2147673649, just over the limit of 2147483647. A region whose last cell
	// is at INT32_MAX is refused because its frame would lie one further out.
	struct Case {
		Rect2i region;
		const char *text;
	};
	// (65536 + 2)^2 wraps to a small 32-bit count; the others need more than 2^31 - 1 cells,
	// or put the frame outside 32-bit coordinates.
	const Case cases[] = {
		{ Rect2i(0, 0, 65536, 65536), "[P: (0, 0), S: (65536, 65536)]" },
		{ Rect2i(0, 0, 46341, 46341), "[P: (0, 0), S: (46341, 46341)]" },
		{ Rect2i(0, 0, INT32_MAX, 1), "[P: (0, 0), S: (2147483647, 1)]" },
		{ Rect2i(INT32_MAX - 3, 0, 4, 4), "[P: (2147483644, 0), S: (4, 4)]" },
		{ Rect2i(INT32_MIN, 0, 4, 4), "[P: (-2147483648, 0), S: (4, 4)]" },
		{ Rect2i(0, INT32_MAX - 9, 10, 10), "[P: (0, 2147483638), S: (10, 10)]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture ec;
		grid->set_region(c.region);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"!_is_region_storable(p_region)\" is true.");
		EXPECT_EQ(ec.last().message, std::string("Region ") + c.text + " can't be stored: a grid holds at most 2147483647 cells with its frame, and the frame must lie within 32-bit coordinates.");
		// The same grid goes through all cases, so this also confirms that an earlier refusal left
		// its region and clean state intact.
		EXPECT_EQ(grid->get_region(), Rect2i(0, 0, 4, 4));
		EXPECT_FALSE(grid->is_dirty());
	}
	ErrorCapture ec;
	grid->set_size(Vector2i(100000, 100000));
	EXPECT_EQ(grid->get_size(), Vector2i(4, 4));
	EXPECT_FALSE(grid->is_dirty());
	// Reads the last report because set_size may print its deprecation warning first.
	EXPECT_EQ(ec.last().error, "Condition \"!_is_region_storable(resized)\" is true.");

	// The largest coordinates whose frame still fits are accepted, and searched.
	grid->set_region(Rect2i(INT32_MAX - 4, INT32_MIN + 1, 4, 3));
	grid->update();
	// The last cell of the region: its frame ends at INT32_MAX in x and, on the opposite side,
	// begins at INT32_MIN in y, so both limits are touched but not passed.
	const Vector2i corner(INT32_MAX - 1, INT32_MIN + 3);
	EXPECT_TRUE(grid->is_in_boundsv(corner));
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(INT32_MAX - 4, INT32_MIN + 1), corner)).back(), corner);
	// Jumping is searched separately, as it moves through the cells in its own way and could
	// overflow at these coordinates where the normal search doesn't.
	grid->set_jumping_enabled(true);
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(INT32_MAX - 4, INT32_MIN + 1), corner)).back(), corner);
}

TEST(AStarGrid2D, ClearEmptiesTheRegion) {
	Ref<AStarGrid2D> grid = make_grid(4, 4);
	grid->set_cell_size(Vector2(3, 3));
	// The new cell size made the grid dirty, and this update puts it into effect before clear,
	// which is expected to empty the region but keep the size.
	grid->update();
	grid->clear();
	EXPECT_EQ(grid->get_region(), Rect2i());
	EXPECT_EQ(grid->get_cell_size(), Vector2(3, 3));
	EXPECT_FALSE(grid->is_dirty());
	ErrorCapture ec;
	// A cleared grid is clean, so the refusal names the bounds and not a needed update.
	EXPECT_EQ(grid->get_point_path(Vector2i(0, 0), Vector2i(1, 1)).size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Can't get id path. Point (0, 0) out of bounds [P: (0, 0), S: (0, 0)].");

	grid->set_region(Rect2i(0, 0, 2, 2));
	grid->update();
	// The cell size of 3 survived clear: cell (1, 1) lies at 1 * 3 on both axes, without the size
	// being set again.
	EXPECT_EQ(grid->get_point_position(Vector2i(1, 1)), Vector2(3, 3));
}

namespace {

// Step costs by an override: entering (1, 0) is expensive.
class DetourGrid : public AStarGrid2D {
public:
	// Mutable because the cost hooks are const and the count has to change inside one of them.
	mutable int estimates = 0;

protected:
	real_t _compute_cost(const Vector2i &p_from_id, const Vector2i &p_to_id) const override {
		// The qualified call reaches the default cost for the other cells; an unqualified one
		// would call this override again without end.
		return p_to_id == Vector2i(1, 0) ? 50 : AStarGrid2D::_compute_cost(p_from_id, p_to_id);
	}
	real_t _estimate_cost(const Vector2i &p_from_id, const Vector2i &p_end_id) const override {
		estimates++;
		return AStarGrid2D::_estimate_cost(p_from_id, p_end_id);
	}
};

} // namespace

TEST(AStarGrid2D, OverriddenCostsDecideThePath) {
	// Set up by hand because make_grid creates a plain AStarGrid2D, whose costs aren't overridden.
	Ref<DetourGrid> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, 3, 3));
	grid->update();
	grid->set_diagonal_mode(AStarGrid2D::DIAGONAL_MODE_NEVER);
	// Through (1, 0) the cost would be 50 + 1 = 51, while the way around takes four steps of cost
	// 1. No cell is solid, so the override alone causes the detour.
	EXPECT_EQ(cells_of(grid->get_id_path(Vector2i(0, 0), Vector2i(2, 0))), (Cells{ Vector2i(0, 0), Vector2i(0, 1), Vector2i(1, 1), Vector2i(2, 1), Vector2i(2, 0) }));
	// The begin cell is estimated twice, then every newly reached cell once.
	EXPECT_GE(grid->estimates, 2);
}
