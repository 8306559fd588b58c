/*
 * Checks the grid pathfinder as scripts see it: through the binding data in ClassDB, through calls
 * and properties by name, and through a script instance that supplies the costs. The first two
 * tests only compare registration data, while the last two build small grids and search them. Both
 * searches set a region first, then call update(), and only after that mark points or ask for a
 * path.
 */
#include "core/math/a_star_grid_2d.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/variant/array.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/script_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls the grid makes into its script.
class GridCountingScriptInstance : public TableScriptInstance {
public:
	using TableScriptInstance::TableScriptInstance;
	int calls = 0;
	// Counts before the table is consulted, so a call that the table refuses is counted as well.
	Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) override {
		calls++;
		return TableScriptInstance::callp(p_method, p_args, p_argcount, r_error);
	}
};

TEST(AStarGrid2DScript, EveryMethodAndPropertyIsBound) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	// A row holds the method name, its argument count and how many trailing arguments have
	// defaults. The 2, 1 of set_point_solid is what lets a later test pass the point alone.
	expect_bound_method_counts("AStarGrid2D", {
		{ "set_region", 1, 0 },
		{ "get_region", 0, 0 },
		{ "set_size", 1, 0 },
		{ "get_size", 0, 0 },
		{ "set_offset", 1, 0 },
		{ "get_offset", 0, 0 },
		{ "set_cell_size", 1, 0 },
		{ "get_cell_size", 0, 0 },
		{ "set_cell_shape", 1, 0 },
		{ "get_cell_shape", 0, 0 },
		{ "is_in_bounds", 2, 0 },
		{ "is_in_boundsv", 1, 0 },
		{ "is_dirty", 0, 0 },
		{ "update", 0, 0 },
		{ "set_jumping_enabled", 1, 0 },
		{ "is_jumping_enabled", 0, 0 },
		{ "set_diagonal_mode", 1, 0 },
		{ "get_diagonal_mode", 0, 0 },
		{ "set_default_compute_heuristic", 1, 0 },
		{ "get_default_compute_heuristic", 0, 0 },
		{ "set_default_estimate_heuristic", 1, 0 },
		{ "get_default_estimate_heuristic", 0, 0 },
		{ "set_point_solid", 2, 1 },
		{ "is_point_solid", 1, 0 },
		{ "set_point_weight_scale", 2, 0 },
		{ "get_point_weight_scale", 1, 0 },
		{ "fill_solid_region", 2, 1 },
		{ "fill_weight_scale_region", 2, 0 },
		{ "clear", 0, 0 },
		{ "get_point_position", 1, 0 },
		{ "get_point_data_in_region", 1, 0 },
		{ "get_point_path", 3, 1 },
		{ "get_id_path", 3, 1 },
	});
	for (const char *property : { "region", "size", "offset", "cell_size", "cell_shape", "jumping_enabled", "default_compute_heuristic", "default_estimate_heuristic", "diagonal_mode" }) {
		EXPECT_TRUE(ClassDB::has_property("AStarGrid2D", property)) << property;
	}
}

TEST(AStarGrid2DScript, EnumConstantsInOrder) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	List<StringName> enums;
	// The final true leaves out inherited enums, so the 3 covers just the ones checked below.
	ClassDB::get_enum_list("AStarGrid2D", &enums, true);
	EXPECT_EQ(enums.size(), 3);
	expect_enum_constants("AStarGrid2D", "Heuristic", false, { { "HEURISTIC_EUCLIDEAN", 0 }, { "HEURISTIC_MANHATTAN", 1 }, { "HEURISTIC_OCTILE", 2 }, { "HEURISTIC_CHEBYSHEV", 3 }, { "HEURISTIC_MAX", 4 } });
	expect_enum_constants("AStarGrid2D", "DiagonalMode", false, { { "DIAGONAL_MODE_ALWAYS", 0 }, { "DIAGONAL_MODE_NEVER", 1 }, { "DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE", 2 }, { "DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES", 3 }, { "DIAGONAL_MODE_MAX", 4 } });
	expect_enum_constants("AStarGrid2D", "CellShape", false, { { "CELL_SHAPE_SQUARE", 0 }, { "CELL_SHAPE_ISOMETRIC_RIGHT", 1 }, { "CELL_SHAPE_ISOMETRIC_DOWN", 2 }, { "CELL_SHAPE_MAX", 3 } });
}

TEST(AStarGrid2DScript, ScriptCallsRefuseBadRegionsAndUseDefaults) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	{
		// A negative width must give exactly one error and leave the region at its empty default.
		// The inner block keeps the capture away from the calls that follow.
		ErrorCapture ec;
		grid->set("region", Rect2i(0, 0, -1, 4));
		EXPECT_EQ(ec.count(), 1u);
		EXPECT_EQ(Rect2i(grid->get("region")), Rect2i());
	}
	grid->set("region", Rect2i(0, 0, 4, 4));
	// A new region leaves the grid dirty, so the points have to be rebuilt before one can be
	// marked solid.
	grid->callv("update", Array());
	grid->callv("set_point_solid", { Vector2i(1, 0) });
	EXPECT_TRUE(bool(grid->callv("is_point_solid", { Vector2i(1, 0) })));
	grid->set("diagonal_mode", AStarGrid2D::DIAGONAL_MODE_NEVER);
	const Array path = grid->callv("get_id_path", { Vector2i(0, 0), Vector2i(3, 0) });
	// The straight row would take 4 cells. With (1, 0) solid and diagonals off, the path must step
	// down a row and back up, which adds 2.
	EXPECT_EQ(path.size(), 6);
}

TEST(AStarGrid2DScript, ScriptCostsChangeTheSearch) {
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	// A single row of three cells has one route, so the path length stays 3 whatever the costs
	// are; the call count is what shows that the script was asked.
	grid->set_region(Rect2i(0, 0, 3, 1));
	grid->update();
	Ref<PathScript> script;
	script.instantiate();
	GridCountingScriptInstance *instance = memnew(GridCountingScriptInstance(grid.ptr(), script));
	// The pair is the argument count the method accepts and the value it returns.
	instance->methods["_compute_cost"] = { 2, Variant(5.0) };
	instance->methods["_estimate_cost"] = { 2, Variant(0.0) };
	grid->set_script_instance(instance);
	const Array path = grid->get_id_path(Vector2i(0, 0), Vector2i(2, 0));
	EXPECT_EQ(path.size(), 3);
	EXPECT_GT(instance->calls, 0);
	// Detach while the grid and script are still alive, and do not use `instance` after this.
	grid->set_script_instance(nullptr);
}

} // namespace
