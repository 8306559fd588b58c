/*
 * Checks the 3D and 2D graph classes, and partly the grid, through ClassDB and calls by name
 * rather than direct C++ calls alone. Besides the binding table, it covers path queries in their
 * older two-argument form, which are found by signature hash and not by name. The last part
 * attaches a table-driven script instance to a graph and changes its entries between searches, so
 * the order of those steps decides what each search sees.
 */
#include "core/math/a_star.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/method_bind_common.h"
#include "core/variant/array.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/script_doubles.h"

#include "core/math/a_star_grid_2d.h"

#include <gtest/gtest.h>

namespace {

TEST(AStarScript, EveryMethodIsBoundWithItsDefaults) {
	Ref<AStar3D> graph3;
	graph3.instantiate();
	Ref<AStar2D> graph2;
	graph2.instantiate();
	// Both classes are held to one table, so a method or default changed in one must be changed in
	// the other too.
	for (const char *cls : { "AStar3D", "AStar2D" }) {
		EXPECT_TRUE(ClassDB::is_parent_class(cls, "RefCounted"));
		expect_bound_method_counts(cls, {
			{ "get_available_point_id", 0, 0 },
			{ "add_point", 3, 1 },
			{ "get_point_position", 1, 0 },
			{ "set_point_position", 2, 0 },
			{ "get_point_weight_scale", 1, 0 },
			{ "set_point_weight_scale", 2, 0 },
			{ "remove_point", 1, 0 },
			{ "has_point", 1, 0 },
			{ "get_point_connections", 1, 0 },
			{ "get_point_ids", 0, 0 },
			{ "set_point_disabled", 2, 1 },
			{ "is_point_disabled", 1, 0 },
			{ "set_neighbor_filter_enabled", 1, 0 },
			{ "is_neighbor_filter_enabled", 0, 0 },
			{ "connect_points", 3, 1 },
			{ "disconnect_points", 3, 1 },
			{ "are_points_connected", 3, 1 },
			{ "get_point_count", 0, 0 },
			{ "get_point_capacity", 0, 0 },
			{ "reserve_space", 1, 0 },
			{ "clear", 0, 0 },
			{ "get_closest_point", 2, 1 },
			{ "get_closest_position_in_segment", 1, 0 },
			{ "get_point_path", 3, 1 },
			{ "get_id_path", 3, 1 },
		});
		EXPECT_TRUE(ClassDB::has_property(cls, "neighbor_filter_enabled"));
	}
}

namespace {

// The two-argument shapes of the path queries that older callers were bound against.
class AStarOldPathShapes : public Object {
	NMCLASS(AStarOldPathShapes, Object);

public:
	// These bodies never run: a bind made from them only supplies the hash of its signature.
	// Changing a return or argument type changes that hash, and the lookup of the older form then
	// fails.
	Vector<Vector3> point_path_3d(int64_t, int64_t) { return {}; }
	Vector<Vector2> point_path_2d(int64_t, int64_t) { return {}; }
	// Serves both graph classes, since ids are 64-bit integers in 3D and 2D alike.
	Vector<int64_t> id_path(int64_t, int64_t) { return {}; }
	Vector<Vector2> grid_point_path(const Vector2i &, const Vector2i &) { return {}; }
	Array grid_id_path(const Vector2i &, const Vector2i &) { return {}; }
};

// Calls the compatibility form of `p_method` that matches `p_shape`'s signature.
Variant call_older_form(Object *p_object, const char *p_method, MethodBind *p_shape, const Variant &p_from, const Variant &p_to) {
	bool exists = false;
	// The name alone would lead to the three-argument method; the hash of the shape picks the
	// older one.
	const MethodBind *older = ClassDB::get_method_with_compatibility(p_object->get_class_name(), p_method, p_shape->get_hash(), &exists);
	// Takes ownership of `p_shape` and frees it once its hash has been read, so callers must pass
	// a newly created bind for each call.
	memdelete(p_shape);
	EXPECT_TRUE(exists);
	// The empty Variant returned here would turn into an empty array and satisfy the is_empty()
	// checks of the callers, so the failure has to be recorded explicitly.
	if (older == nullptr) {
		ADD_FAILURE() << p_method << " has no older form";
		return Variant();
	}
	EXPECT_EQ(older->get_argument_count(), 2);
	// Holds pointers to the caller's values, which only need to outlive the call below.
	const Variant *args[] = { &p_from, &p_to };
	Callable::CallError ce;
	const Variant result = older->call(p_object, args, 2, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	return result;
}

} // namespace

// The older two-argument path queries stay reachable by their signature and never return
// partial paths; calls by name reach today's three-argument forms.
TEST(AStarScript, OlderTwoArgumentPathFormsGiveFullPathsOnly) {
	Ref<AStar3D> graph3;
	graph3.instantiate();
	Ref<AStar2D> graph2;
	graph2.instantiate();
	for (int64_t id = 1; id <= 3; id++) {
		graph3->add_point(id, Vector3(real_t(id), 0, 0));
		graph2->add_point(id, Vector2(real_t(id), 0));
	}
	// With points at x = 1, 2 and 3 and only 1 and 2 linked, a partial search for 3 ends at 2, its
	// nearest reachable point, and so gives two ids.
	graph3->connect_points(1, 2);
	graph2->connect_points(1, 2);
	// 3 is unreachable: only a partial path could reach towards it.
	EXPECT_EQ(PackedInt64Array(graph3->callv("get_id_path", { 1, 3, true })).size(), 2);
	EXPECT_TRUE(PackedInt64Array(call_older_form(graph3.ptr(), "get_id_path", create_method_bind(&AStarOldPathShapes::id_path), 1, 3)).is_empty());
	EXPECT_TRUE(PackedVector3Array(call_older_form(graph3.ptr(), "get_point_path", create_method_bind(&AStarOldPathShapes::point_path_3d), 1, 3)).is_empty());
	EXPECT_TRUE(PackedInt64Array(call_older_form(graph2.ptr(), "get_id_path", create_method_bind(&AStarOldPathShapes::id_path), 1, 3)).is_empty());
	EXPECT_TRUE(PackedVector2Array(call_older_form(graph2.ptr(), "get_point_path", create_method_bind(&AStarOldPathShapes::point_path_2d), 1, 3)).is_empty());
	// A reachable target shows that the older form really searches and does not simply return
	// nothing.
	EXPECT_EQ(PackedInt64Array(call_older_form(graph2.ptr(), "get_id_path", create_method_bind(&AStarOldPathShapes::id_path), 1, 2)), PackedInt64Array({ 1, 2 }));

	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_size(Vector2i(4, 1));
	grid->update();
	// Blocks the one-row grid at x = 2, so a partial path to x = 3 holds only (0, 0) and (1, 0).
	grid->set_point_solid(Vector2i(2, 0));
	EXPECT_EQ(Array(grid->callv("get_id_path", { Vector2i(0, 0), Vector2i(3, 0), true })).size(), 2);
	EXPECT_TRUE(Array(call_older_form(grid.ptr(), "get_id_path", create_method_bind(&AStarOldPathShapes::grid_id_path), Vector2i(0, 0), Vector2i(3, 0))).is_empty());
	EXPECT_TRUE(PackedVector2Array(call_older_form(grid.ptr(), "get_point_path", create_method_bind(&AStarOldPathShapes::grid_point_path), Vector2i(0, 0), Vector2i(3, 0))).is_empty());
	EXPECT_EQ(Array(call_older_form(grid.ptr(), "get_id_path", create_method_bind(&AStarOldPathShapes::grid_id_path), Vector2i(0, 0), Vector2i(1, 0))).size(), 2);
}

TEST(AStarScript, CallsByNameUseTheDefaults) {
	Ref<AStar2D> graph;
	graph.instantiate();
	graph->callv("add_point", { 1, Vector2(0, 0) });
	graph->callv("add_point", { 2, Vector2(1, 0) });
	// Point 3 gets an explicit weight and no connections; the two points above leave the weight to
	// its default of 1.0.
	graph->callv("add_point", { 3, Vector2(5, 5), 2.0 });
	EXPECT_DOUBLE_EQ(double(graph->callv("get_point_weight_scale", { 1 })), 1.0);
	graph->callv("connect_points", { 1, 2 });
	// Asked in the reverse order of the connection, which holds because connections go both ways
	// by default.
	EXPECT_TRUE(bool(graph->callv("are_points_connected", { 2, 1 })));
	const PackedInt64Array full = graph->callv("get_id_path", { 1, 3 });
	EXPECT_EQ(full.size(), 0);
	const PackedInt64Array partial = graph->callv("get_id_path", { 1, 3, true });
	EXPECT_GT(partial.size(), 0);
	const PackedInt64Array path = graph->callv("get_id_path", { 1, 2 });
	// Stops the test before path[1] is read from a path that is too short.
	ASSERT_EQ(path.size(), 2);
	EXPECT_EQ(path[1], 2);
}

// A line 1 - 2 - 3 with a shortcut 1 - 3 that the built-in costs prefer; the script's costs
// make the shortcut dear, so the path goes round.
template <typename G, typename V>
void a_star_check_script_costs(const V &p_far) {
	Ref<G> graph;
	graph.instantiate();
	graph->add_point(1, V());
	graph->add_point(2, p_far);
	// Point 3 lies midway between 1 and 2. For a far point at x = 10 the way through it costs 5 +
	// 5, no less than the direct 10, and the two-point path is expected.
	graph->add_point(3, V() + p_far * 0.5);
	graph->connect_points(1, 3);
	graph->connect_points(3, 2);
	graph->connect_points(1, 2);
	ASSERT_EQ(graph->get_id_path(1, 2).size(), 2);

	Ref<PathScript> script;
	script.instantiate();
	TableScriptInstance *instance = memnew(TableScriptInstance(graph.ptr(), script));
	instance->methods["_compute_cost"] = { 2, Variant(1.0) };
	// An estimate of zero leaves the order of the search to the step costs alone: 1 for the direct
	// step against 2 by way of point 3.
	instance->methods["_estimate_cost"] = { 2, Variant(0.0) };
	graph->set_script_instance(instance);
	// Every step costs 1 now, so the direct connection still wins.
	EXPECT_EQ(graph->get_id_path(1, 2).size(), 2);

	// Returning true means that the neighbour is skipped. Both neighbours of point 1 are dropped,
	// so no path exists and a partial one holds only the start. The hook takes effect through the
	// property set on the next line.
	instance->methods["_filter_neighbor"] = { 2, Variant(true) };
	graph->set("neighbor_filter_enabled", true);
	EXPECT_EQ(graph->get_id_path(1, 2).size(), 0);
	const Vector<int64_t> partial = graph->get_id_path(1, 2, true);
	ASSERT_EQ(partial.size(), 1);
	EXPECT_EQ(partial[0], 1);

	// A script method that refuses its arguments counts as not defined.
	instance->methods["_filter_neighbor"] = { 3, Variant(true) };
	// The filter property is still on, but the table entry now wants 3 arguments and the graph
	// passes 2, so no neighbour is skipped and the direct path returns.
	EXPECT_EQ(graph->get_id_path(1, 2).size(), 2);
	graph->set_script_instance(nullptr);
}

TEST(AStarScript, ScriptHooksChangeTheSearch) {
	// A failed ASSERT inside the helper leaves only the helper, so the 2D run still takes place
	// after a 3D failure.
	a_star_check_script_costs<AStar3D>(Vector3(10, 0, 0));
	a_star_check_script_costs<AStar2D>(Vector2(10, 0));
}

} // namespace
