/*
 * Pins down the behaviour of AStar3D and AStar2D: point and connection bookkeeping, path choice,
 * partial paths, nearest-point queries, error texts and the overridable cost and filter hooks.
 * Most tests build a tiny graph whose route costs can be worked out by hand, then compare id lists
 * turned into std::vector by ids_of. Two subclasses expose the protected hooks, recording the
 * calls and replacing the results. A randomized test checks path costs against a separate Dijkstra
 * search, so it does not rely on hand-picked layouts.
 */
#include "core/math/a_star.h"

#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace {

// Copies into a std::vector so gtest can compare and print the whole list; an empty input gives an
// empty vector.
std::vector<int64_t> ids_of(const Vector<int64_t> &p_ids) {
	return std::vector<int64_t>(p_ids.ptr(), p_ids.ptr() + p_ids.size());
}

using Ids = std::vector<int64_t>;

// Points 1..n along the x axis, one unit apart.
Ref<AStar3D> make_line(int p_count) {
	Ref<AStar3D> graph;
	graph.instantiate();
	for (int i = 1; i <= p_count; i++) {
		// Ids start at 1 while positions start at 0, so point 3 lies at x = 2. No points are
		// connected; each test adds the links it needs.
		graph->add_point(i, Vector3(real_t(i - 1), 0, 0));
	}
	return graph;
}

// Records the overridable calls and can replace the step cost.
class ObservedAStar3D : public AStar3D {
public:
	// mutable because the overrides that append to these lists are const.
	mutable std::vector<std::pair<int64_t, int64_t>> estimates;
	mutable std::vector<std::pair<int64_t, int64_t>> filtered;
	// Left empty, step_cost and filter fall back to the base class, so a test can switch either
	// one on halfway through.
	std::function<real_t(int64_t, int64_t)> step_cost;
	std::function<bool(int64_t, int64_t)> filter;

protected:
	real_t _estimate_cost(int64_t p_from_id, int64_t p_end_id) const override {
		estimates.emplace_back(p_from_id, p_end_id);
		return AStar3D::_estimate_cost(p_from_id, p_end_id);
	}
	real_t _compute_cost(int64_t p_from_id, int64_t p_to_id) const override {
		return step_cost ? step_cost(p_from_id, p_to_id) : AStar3D::_compute_cost(p_from_id, p_to_id);
	}
	// Returning true leaves the neighbor out of the search. The call is recorded before the
	// decision, so `filtered` also shows whether the hook was asked at all.
	bool _filter_neighbor(int64_t p_from_id, int64_t p_neighbor_id) const override {
		filtered.emplace_back(p_from_id, p_neighbor_id);
		return filter ? filter(p_from_id, p_neighbor_id) : AStar3D::_filter_neighbor(p_from_id, p_neighbor_id);
	}
};

} // namespace

TEST(AStar3D, RefusalsReportTheirConditionAndMessage) {
	struct Case {
		std::function<void(AStar3D &)> call;
		const char *function;
		const char *error;
		const char *message;
	};
	// Every case runs on points 1 and 2, with 9 as the missing id. Getter cases also check the
	// fallback value inside the lambda. set_point_weight_scale(9, -1) is wrong in two ways and
	// fixes the order of the checks: the missing point is reported, not the negative weight.
	const Case cases[] = {
		{ [](AStar3D &g) { g.add_point(-1, Vector3()); }, "add_point", "Condition \"p_id < 0\" is true.", "Can't add a point with negative id: -1." },
		{ [](AStar3D &g) { g.add_point(5, Vector3(), -0.5); }, "add_point", "Condition \"p_weight_scale < 0.0\" is true.", "Can't add a point with weight scale less than 0.0: -0.500000." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_point_position(9), Vector3()); }, "get_point_position", "Condition \"!point_entry\" is true. Returning: Vector3()", "Can't get point's position. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.set_point_position(9, Vector3()); }, "set_point_position", "Condition \"!point_entry\" is true.", "Can't set point's position. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_point_weight_scale(9), 0); }, "get_point_weight_scale", "Condition \"!point_entry\" is true. Returning: 0", "Can't get point's weight scale. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.set_point_weight_scale(9, -1); }, "set_point_weight_scale", "Condition \"!point_entry\" is true.", "Can't set point's weight scale. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.set_point_weight_scale(1, -0.25); }, "set_point_weight_scale", "Condition \"p_weight_scale < 0.0\" is true.", "Can't set point's weight scale less than 0.0: -0.250000." },
		{ [](AStar3D &g) { g.remove_point(9); }, "remove_point", "Condition \"!point_entry\" is true.", "Can't remove point. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.connect_points(1, 1); }, "connect_points", "Condition \"p_id == p_with_id\" is true.", "Can't connect point with id: 1 to itself." },
		{ [](AStar3D &g) { g.connect_points(9, 1); }, "connect_points", "Condition \"!a_entry\" is true.", "Can't connect points. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.connect_points(1, 9); }, "connect_points", "Condition \"!b_entry\" is true.", "Can't connect points. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.disconnect_points(9, 1); }, "disconnect_points", "Condition \"!a_entry\" is true.", "Can't disconnect points. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.disconnect_points(1, 9); }, "disconnect_points", "Condition \"!b_entry\" is true.", "Can't disconnect points. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_point_connections(9).size(), 0); }, "get_point_connections", "Condition \"!p_entry\" is true. Returning: Vector<int64_t>()", "Can't get point's connections. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { g.reserve_space(0); }, "reserve_space", "Condition \"p_num_nodes <= 0\" is true.", "New capacity must be greater than 0, new was: 0." },
		{ [](AStar3D &g) { g.set_point_disabled(9); }, "set_point_disabled", "Condition \"!p_entry\" is true.", "Can't set if point is disabled. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_FALSE(g.is_point_disabled(9)); }, "is_point_disabled", "Condition \"!p_entry\" is true. Returning: false", "Can't get if point is disabled. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_point_path(9, 1).size(), 0); }, "get_point_path", "Condition \"!a_entry\" is true. Returning: Vector<Vector3>()", "Can't get point path. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_point_path(1, 9).size(), 0); }, "get_point_path", "Condition \"!b_entry\" is true. Returning: Vector<Vector3>()", "Can't get point path. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_id_path(9, 1).size(), 0); }, "get_id_path", "Condition \"!a_entry\" is true. Returning: Vector<int64_t>()", "Can't get id path. Point with id: 9 doesn't exist." },
		{ [](AStar3D &g) { EXPECT_EQ(g.get_id_path(1, 9).size(), 0); }, "get_id_path", "Condition \"!b_entry\" is true. Returning: Vector<int64_t>()", "Can't get id path. Point with id: 9 doesn't exist." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Ref<AStar3D> graph = make_line(2);
		// A weight of 2 gives the refused call with -0.25 something to spoil; the check after the
		// call expects it still to be 2.
		graph->set_point_weight_scale(1, 2);
		// Created after the setup, so the count of one covers just the call under test.
		ErrorCapture ec;
		c.call(**graph);
		// ASSERT because last() needs a recorded error. A failure here ends the whole test,
		// leaving the remaining cases unrun.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, c.function);
		EXPECT_EQ(ec.last().file, "./core/math/a_star.cpp");
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(ec.last().type, ERR_HANDLER_ERROR);
		// Nothing changed.
		EXPECT_EQ(ids_of(graph->get_point_ids()), (Ids{ 1, 2 }));
		EXPECT_EQ(graph->get_point_weight_scale(1), 2);
		EXPECT_FALSE(graph->are_points_connected(1, 2));
	}
}

TEST(AStar3D, CapacityStartsAt16AndDoubles) {
	Ref<AStar3D> graph;
	graph.instantiate();
	EXPECT_EQ(graph->get_point_capacity(), 16);
	// Twelve points, three quarters of 16, still fit; the thirteenth makes the table double to 32.
	for (int i = 0; i < 12; i++) {
		graph->add_point(i, Vector3());
	}
	EXPECT_EQ(graph->get_point_capacity(), 16);
	graph->add_point(12, Vector3());
	EXPECT_EQ(graph->get_point_capacity(), 32);
	EXPECT_EQ(graph->get_point_count(), 13);

	// Before the first point, a reservation can shrink the capacity.
	Ref<AStar3D> small;
	small.instantiate();
	small->reserve_space(1);
	// Requests are rounded up to a power of two: 100 gives 128 and 200 gives 256. A request for 1
	// gives 4, not 1.
	EXPECT_EQ(small->get_point_capacity(), 4);
	small->reserve_space(100);
	EXPECT_EQ(small->get_point_capacity(), 128);
	small->add_point(0, Vector3());
	small->reserve_space(200);
	EXPECT_EQ(small->get_point_capacity(), 256);

	// clear keeps the storage.
	graph->clear();
	EXPECT_EQ(graph->get_point_count(), 0);
	EXPECT_EQ(graph->get_point_capacity(), 32);
}

TEST(AStar3D, ReserveBeyondTheMapsRangeIsRefused) {
	Ref<AStar3D> graph;
	graph.instantiate();
	ErrorCapture ec;
	// A count of 2^31 + 1 has no 32-bit power of two above it; 2^32 + 4 would wrap to 4.
	for (int64_t count : { (int64_t(1) << 31) + 1, (int64_t(1) << 32) + 4, INT64_MAX }) {
		graph->reserve_space(count);
	}
	// One error per call, INT64_MAX included, so the limit has to be tested before any rounding
	// could overflow.
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec[0].error, "Condition \"p_num_nodes > MAX_CAPACITY\" is true.");
	// The limit is 2^31 = 2147483648, which makes 2^31 + 1 the first refused count.
	EXPECT_EQ(ec[0].message, "New capacity must not exceed 2147483648, new was: 2147483649.");
	// A refused reservation leaves the old capacity in place and the graph still usable.
	EXPECT_EQ(graph->get_point_capacity(), 16);
	graph->add_point(1, Vector3());
	EXPECT_TRUE(graph->has_point(1));
}

TEST(AStar3D, AvailableIdReusesTheLastRemovedOne) {
	Ref<AStar3D> graph = make_line(3); // ids 1, 2, 3
	// make_line starts at 1, which leaves 0 free. Once 0 is added, ids 0 to 3 are taken and the
	// answer becomes 4.
	EXPECT_EQ(graph->get_available_point_id(), 0);
	graph->add_point(0, Vector3());
	EXPECT_EQ(graph->get_available_point_id(), 4);
	graph->remove_point(2);
	// The freed id 2 is offered before the higher unused 4; adding it back returns the answer to
	// 4.
	EXPECT_EQ(graph->get_available_point_id(), 2);
	graph->add_point(2, Vector3());
	EXPECT_EQ(graph->get_available_point_id(), 4);
	graph->clear();
	EXPECT_EQ(graph->get_available_point_id(), 0);
}

TEST(AStar3D, RemovalMovesTheLastPointIntoTheGap) {
	Ref<AStar3D> graph = make_line(4);
	graph->remove_point(2);
	// Point 4 takes the slot of 2 and 3 stays where it was, so the id list is not sorted after a
	// removal.
	EXPECT_EQ(ids_of(graph->get_point_ids()), (Ids{ 1, 4, 3 }));
	EXPECT_FALSE(graph->has_point(2));
	EXPECT_EQ(graph->get_point_count(), 3);
}

TEST(AStar3D, ReAddingAPointKeepsItsStateAndConnections) {
	Ref<AStar3D> graph = make_line(3);
	graph->connect_points(1, 2);
	graph->set_point_disabled(2);
	// Adding an existing id acts as an update: position and weight are replaced, the disabled flag
	// and the links stay, and the id list gains no second 2.
	graph->add_point(2, Vector3(5, 5, 5), 3);
	EXPECT_TRUE(graph->is_point_disabled(2));
	EXPECT_TRUE(graph->are_points_connected(1, 2));
	EXPECT_EQ(graph->get_point_position(2), Vector3(5, 5, 5));
	EXPECT_EQ(graph->get_point_weight_scale(2), 3);
	EXPECT_EQ(ids_of(graph->get_point_ids()), (Ids{ 1, 2, 3 }));
}

TEST(AStar3D, OneWayConnections) {
	Ref<AStar3D> graph = make_line(2);
	graph->connect_points(1, 2, false);
	EXPECT_TRUE(graph->are_points_connected(1, 2, false));
	EXPECT_FALSE(graph->are_points_connected(2, 1, false));
	// Without the third argument a link in either direction counts; with false, just the one from
	// the first point to the second.
	EXPECT_TRUE(graph->are_points_connected(2, 1));
	// Point 3 does not exist, and the query answers false for it.
	EXPECT_FALSE(graph->are_points_connected(1, 3));
	EXPECT_EQ(ids_of(graph->get_point_connections(1)), (Ids{ 2 }));
	// The list holds outgoing links alone, so 2 does not name 1 although 1 leads to it.
	EXPECT_EQ(ids_of(graph->get_point_connections(2)), (Ids{}));
	EXPECT_EQ(ids_of(graph->get_id_path(1, 2)), (Ids{ 1, 2 }));
	EXPECT_EQ(ids_of(graph->get_id_path(2, 1)), (Ids{}));

	// The second one-way connection makes a two-way pair.
	graph->connect_points(2, 1, false);
	EXPECT_TRUE(graph->are_points_connected(1, 2, false));
	EXPECT_TRUE(graph->are_points_connected(2, 1, false));
	EXPECT_EQ(ids_of(graph->get_point_connections(2)), (Ids{ 1 }));

	// Taking one direction away leaves the other.
	graph->disconnect_points(1, 2, false);
	EXPECT_FALSE(graph->are_points_connected(1, 2, false));
	EXPECT_TRUE(graph->are_points_connected(2, 1, false));
	EXPECT_EQ(ids_of(graph->get_id_path(2, 1)), (Ids{ 2, 1 }));
	EXPECT_EQ(ids_of(graph->get_id_path(1, 2)), (Ids{}));

	// Disconnecting a direction that does not exist, or a pair without any, changes nothing.
	ErrorCapture ec;
	graph->disconnect_points(1, 2, false);
	EXPECT_TRUE(graph->are_points_connected(2, 1, false));
	graph->add_point(3, Vector3(9, 0, 0));
	graph->disconnect_points(1, 3);
	// Both calls name existing points, so having nothing to disconnect is not an error.
	EXPECT_TRUE(ec.empty());

	graph->disconnect_points(2, 1, false);
	// With the last direction gone, the either-way query must turn false too.
	EXPECT_FALSE(graph->are_points_connected(1, 2));
}

TEST(AStar3D, RemovingAPointForgetsConnectionsBothWays) {
	// 1 -> 2 one way, 2 <-> 3, 4 -> 2 one way: point 2 knows 1 and 4 only as incoming.
	Ref<AStar3D> graph = make_line(4);
	graph->connect_points(1, 2, false);
	graph->connect_points(2, 3);
	graph->connect_points(4, 2, false);
	// The removal has to clean up the lists of points 1 and 4 as well, though 2 has no outgoing
	// link to either of them.
	graph->remove_point(2);
	for (int64_t id : { 1, 3, 4 }) {
		EXPECT_EQ(graph->get_point_connections(id).size(), 0) << id;
	}
	EXPECT_FALSE(graph->are_points_connected(1, 2));
	EXPECT_FALSE(graph->are_points_connected(2, 3));
	// No connection is left to project onto.
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(1, 1, 0)), Vector3());

	// A new point 2 starts without connections; the others can connect again.
	graph->add_point(2, Vector3(1, 0, 0));
	// Reusing the id must not bring back the links of the removed point.
	EXPECT_EQ(graph->get_point_connections(2).size(), 0);
	graph->connect_points(1, 3);
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 3 }));
}

TEST(AStar3D, PathsFollowTheCheapestRoute) {
	// 1 - 2 - 3 straight, and a detour 1 - 4 - 3 that becomes cheaper when 2 is heavy.
	Ref<AStar3D> graph;
	graph.instantiate();
	graph->add_point(1, Vector3(0, 0, 0));
	graph->add_point(2, Vector3(1, 0, 0));
	graph->add_point(3, Vector3(2, 0, 0));
	graph->add_point(4, Vector3(1, 1, 0));
	graph->connect_points(1, 2);
	graph->connect_points(2, 3);
	graph->connect_points(1, 4);
	graph->connect_points(4, 3);
	// A step costs its length times the weight of the point entered. Straight on costs 1 + 1 = 2,
	// the detour 1.41 + 1.41 = 2.83.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 2, 3 }));
	EXPECT_EQ(ids_of(graph->get_id_path(3, 1)), (Ids{ 3, 2, 1 }));

	graph->set_point_weight_scale(2, 2);
	// Entering 2 now costs 2, so the straight route totals 3 and loses to 2.83.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 4, 3 }));
	const Vector<Vector3> positions = graph->get_point_path(1, 3);
	ASSERT_EQ(positions.size(), 3);
	EXPECT_EQ(positions[1], Vector3(1, 1, 0));

	// A weight of 0 makes stepping onto the point free.
	graph->set_point_weight_scale(2, 0);
	// Straight on is now 0 + 1 = 1. The weight applies on entering 2, so leaving it for 3 still
	// costs 1.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 2, 3 }));

	// A disabled point is never stepped onto.
	graph->set_point_disabled(2);
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 4, 3 }));
}

TEST(AStar3D, EqualCostPathsFollowHeapAndConnectionOrder) {
	// A unit square 1 (0, 0), 2 (1, 0), 3 (0, 1), 4 (1, 1): two paths of cost 2 from 1 to 4.
	// Points 2 and 3 tie on the open list; 2, expanded first, reaches 4 first, and 4 (higher
	// g_score, same f_score) then goes before 3.
	const auto build = [](bool p_2_first) {
		Ref<AStar3D> graph;
		graph.instantiate();
		graph->add_point(1, Vector3(0, 0, 0));
		graph->add_point(2, Vector3(1, 0, 0));
		graph->add_point(3, Vector3(0, 1, 0));
		graph->add_point(4, Vector3(1, 1, 0));
		// The order of these two connections is the only difference between the graphs, so it
		// alone decides between the equal routes.
		if (p_2_first) {
			graph->connect_points(1, 2);
			graph->connect_points(1, 3);
		} else {
			graph->connect_points(1, 3);
			graph->connect_points(1, 2);
		}
		graph->connect_points(2, 4);
		graph->connect_points(3, 4);
		return graph;
	};
	EXPECT_EQ(ids_of(build(true)->get_id_path(1, 4)), (Ids{ 1, 2, 4 }));
	EXPECT_EQ(ids_of(build(false)->get_id_path(1, 4)), (Ids{ 1, 3, 4 }));
	// The same graph built the same way always answers the same.
	Ref<AStar3D> graph = build(true);
	// Repeated searches on one graph also show that state left by an earlier search does not
	// change the next answer.
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(ids_of(graph->get_id_path(1, 4)), (Ids{ 1, 2, 4 }));
	}
}

TEST(AStar3D, PartialPathsEndNearestTheGoal) {
	// 1 - 2 - 3 with 3 disabled.
	Ref<AStar3D> graph = make_line(3);
	graph->connect_points(1, 2);
	graph->connect_points(2, 3);
	graph->set_point_disabled(3);
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{}));
	// Point 2 is 1 away from the goal and the start is 2 away, so the partial path ends at 2.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3, true)), (Ids{ 1, 2 }));
	EXPECT_EQ(graph->get_point_path(1, 3, true).size(), 2);

	// An unreachable goal: the path ends at the reached point with the smallest estimate.
	graph->set_point_disabled(3, false);
	graph->disconnect_points(2, 3);
	graph->add_point(4, Vector3(1, 3, 0));
	// Point 4 is reachable but lies 3.16 from the goal, farther than point 2 at distance 1, so it
	// must not become the end.
	graph->connect_points(1, 4);
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{}));
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3, true)), (Ids{ 1, 2 }));
	// A reachable goal gives the full path even when partial paths are allowed.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 2, true)), (Ids{ 1, 2 }));

	// A start without usable connections gives the start alone.
	graph->add_point(5, Vector3(7, 0, 0));
	EXPECT_EQ(ids_of(graph->get_id_path(5, 1, true)), (Ids{ 5 }));
}

TEST(AStar3D, PartialPathTiesGoToTheCheaperPoint) {
	// Goal 9 is unreachable. From 1 at the origin, 2 and 3 are 5 away and both 5 from the
	// goal (all distances exact); 2 is reached through a heavy step, 3 cheaply.
	Ref<AStar3D> graph;
	graph.instantiate();
	graph->add_point(1, Vector3(0, 0, 0));
	graph->add_point(2, Vector3(3, 4, 0), 5);
	graph->add_point(3, Vector3(-3, 4, 0));
	graph->add_point(9, Vector3(0, 8, 0));
	graph->connect_points(1, 2);
	graph->connect_points(1, 3);
	// Reaching 2 costs 5 * 5 = 25 and reaching 3 costs 5. With equal estimates, the lower cost so
	// far picks 3.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 9, true)), (Ids{ 1, 3 }));
	graph->set_point_weight_scale(2, 1);
	graph->set_point_weight_scale(3, 5);
	// Swapping the weights swaps the winner, which shows that neither id nor connection order
	// settled the first result.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 9, true)), (Ids{ 1, 2 }));
}

TEST(AStar3D, DisabledStartOrGoal) {
	Ref<AStar3D> graph = make_line(3);
	graph->connect_points(1, 2);
	graph->connect_points(2, 3);
	graph->set_point_disabled(1);
	// The same point gives itself, disabled or not.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 1)), (Ids{ 1 }));
	// The size is asserted first because the next line indexes the path.
	ASSERT_EQ(graph->get_point_path(1, 1).size(), 1);
	EXPECT_EQ(graph->get_point_path(1, 1)[0], Vector3(0, 0, 0));
	// get_id_path refuses a disabled start; get_point_path searches from it.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{}));
	// The two methods differ on purpose in this check; merging their start handling would break
	// one of the two expectations.
	EXPECT_EQ(graph->get_point_path(1, 3).size(), 3);
	// A disabled goal is reached only as a partial path.
	graph->set_point_disabled(1, false);
	// The start is enabled again, so the empty path that follows is due to the goal alone.
	graph->set_point_disabled(3);
	EXPECT_EQ(graph->get_point_path(1, 3).size(), 0);
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3, true)), (Ids{ 1, 2 }));
}

TEST(AStar3D, ClosestPointPrefersTheLowerIdOnTies) {
	Ref<AStar3D> graph;
	graph.instantiate();
	// -1 means no point was found. It cannot clash with a real id, as negative ids are refused.
	EXPECT_EQ(graph->get_closest_point(Vector3()), -1);
	graph->add_point(7, Vector3(1, 0, 0));
	graph->add_point(3, Vector3(-1, 0, 0));
	graph->add_point(5, Vector3(0, 2, 0));
	// Points 7 and 3 are both 1 away; 3 wins although it was added later, so insertion order does
	// not matter.
	EXPECT_EQ(graph->get_closest_point(Vector3(0, 0, 0)), 3);
	EXPECT_EQ(graph->get_closest_point(Vector3(0.9, 0, 0)), 7);
	EXPECT_EQ(graph->get_closest_point(Vector3(0, 5, 0)), 5);

	graph->set_point_disabled(3);
	EXPECT_EQ(graph->get_closest_point(Vector3(0, 0, 0)), 7);
	// The second argument includes disabled points, which brings 3 back.
	EXPECT_EQ(graph->get_closest_point(Vector3(0, 0, 0), true), 3);
	graph->set_point_disabled(7);
	graph->set_point_disabled(5);
	// With every point disabled, the answer is the same as for an empty graph.
	EXPECT_EQ(graph->get_closest_point(Vector3(0, 0, 0)), -1);

	// Points too far away for the 1e20 squared-distance start are never found.
	Ref<AStar3D> far;
	far.instantiate();
	// The squared distance is 1e22, above the starting bound of 1e20. The reach is therefore about
	// 1e10 units.
	far->add_point(1, Vector3(1e11, 0, 0));
	EXPECT_EQ(far->get_closest_point(Vector3()), -1);
}

TEST(AStar3D, ClosestPositionInSegment) {
	Ref<AStar3D> graph;
	graph.instantiate();
	graph->add_point(1, Vector3(0, 0, 0));
	graph->add_point(2, Vector3(4, 0, 0));
	graph->add_point(3, Vector3(0, 4, 0));
	graph->add_point(4, Vector3(0, 4, 0));
	// Without any connection the result is the zero vector, which looks the same as a real hit at
	// the origin.
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(1, 1, 1)), Vector3());

	graph->connect_points(1, 2, false);
	// A one-way link is enough to form a segment. The three queries cover a projection inside it,
	// at x = 1, and clamping to either end.
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(1, 3, 0)), Vector3(1, 0, 0));
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(-3, 1, 0)), Vector3(0, 0, 0));
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(9, -1, 0)), Vector3(4, 0, 0));

	// A segment whose ends coincide gives that end.
	graph->connect_points(3, 4);
	// The collapsed segment at (0, 4, 0) is 1.41 away and beats the first segment, which is 5
	// away.
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(1, 5, 0)), Vector3(0, 4, 0));

	// Segments with a disabled end are ignored.
	graph->set_point_disabled(4);
	// With 3 - 4 ignored, the search falls back to segment 1 - 2; disabling 2 as well leaves none
	// and gives the zero vector again.
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(1, 5, 0)), Vector3(1, 0, 0));
	graph->set_point_disabled(2);
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector3(1, 5, 0)), Vector3());
}

TEST(AStar3D, OverriddenCostsDecideThePath) {
	Ref<ObservedAStar3D> graph;
	graph.instantiate();
	graph->add_point(1, Vector3(0, 0, 0));
	graph->add_point(2, Vector3(1, 0, 0));
	graph->add_point(3, Vector3(2, 0, 0));
	graph->add_point(4, Vector3(1, 5, 0));
	graph->connect_points(1, 2);
	graph->connect_points(2, 3);
	graph->connect_points(1, 4);
	graph->connect_points(4, 3);
	// With the base costs, the route through 2 totals 2 and the one through 4 about 10.2.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 2, 3 }));
	// The begin point is estimated twice, each newly reached point once.
	ASSERT_GE(graph->estimates.size(), 2u);
	EXPECT_EQ(graph->estimates[0], std::make_pair(int64_t(1), int64_t(3)));
	EXPECT_EQ(graph->estimates[1], std::make_pair(int64_t(1), int64_t(3)));
	EXPECT_TRUE(graph->filtered.empty()); // The filter is off.

	// Every step through 2 costs 100.
	graph->step_cost = [](int64_t p_from, int64_t p_to) { return p_from == 2 || p_to == 2 ? real_t(100) : real_t(1); };
	// The route through 2 now costs 200 and the one through 4 costs 2, so the longer way round
	// wins. The positions have not changed; only the hook has.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 4, 3 }));
}

TEST(AStar3D, NeighborFilterExcludesPoints) {
	Ref<ObservedAStar3D> graph;
	graph.instantiate();
	for (int i = 1; i <= 4; i++) {
		graph->add_point(i, Vector3(real_t(i), 0, 0));
	}
	graph->connect_points(1, 2);
	graph->connect_points(2, 3);
	graph->connect_points(1, 4);
	graph->connect_points(4, 3);
	// Set while the flag is still off, so the next search shows that a filter alone has no effect.
	graph->filter = [](int64_t, int64_t p_neighbor) { return p_neighbor == 2; };
	EXPECT_FALSE(graph->is_neighbor_filter_enabled());
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 2, 3 }));

	graph->set_neighbor_filter_enabled(true);
	EXPECT_TRUE(graph->is_neighbor_filter_enabled());
	// The route through 2 costs 2 and the one through 4 costs 3 + 1 = 4, so only the filter can
	// explain this choice.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 4, 3 }));
	EXPECT_FALSE(graph->filtered.empty());

	// Excluding everything leaves only the start for a partial path.
	graph->filter = [](int64_t, int64_t) { return true; };
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{}));
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3, true)), (Ids{ 1 }));
	// clear keeps the flag.
	graph->clear();
	EXPECT_TRUE(graph->is_neighbor_filter_enabled());
}

TEST(AStar3D, PathCostsMatchDijkstraOnRandomGraphs) {
	// The fixed seed gives the same generator sequence on each run, so a failing round can be
	// repeated.
	std::mt19937 rng(12345);
	std::uniform_real_distribution<float> coord(0, 100);
	// Weights stay at 1 or more so that a straight-line estimate does not exceed the true cost.
	// Below 1 it could, and A* would no longer promise the cheapest path.
	std::uniform_real_distribution<float> weight(1, 3);
	for (int round = 0; round < 20; round++) {
		const int count = 60;
		Ref<AStar3D> graph;
		graph.instantiate();
		std::vector<Vector3> positions(count);
		std::vector<float> weights(count);
		for (int i = 0; i < count; i++) {
			// The order in which the three coordinates are drawn may differ between compilers. The
			// reference reads the stored positions, so the comparison holds either way.
			positions[i] = Vector3(coord(rng), coord(rng), coord(rng));
			weights[i] = weight(rng);
			graph->add_point(i, positions[i], weights[i]);
		}
		std::vector<std::vector<int>> out(count);
		for (int e = 0; e < count * 3; e++) {
			const int a = int(rng() % count);
			const int b = int(rng() % count);
			// connect_points refuses to link a point to itself, so such draws are skipped and a
			// round can have fewer than 180 links.
			if (a == b) {
				continue;
			}
			const bool both = rng() % 2;
			graph->connect_points(a, b, both);
			// `out` mirrors the directed links. A pair drawn twice is merely listed twice, and
			// links only accumulate, so a later one-way call must not remove the reverse direction
			// in the graph.
			out[a].push_back(b);
			if (both) {
				out[b].push_back(a);
			}
		}
		// Reference costs by Dijkstra in double precision.
		std::vector<double> dist(count, INFINITY);
		using Entry = std::pair<double, int>;
		// std::greater turns the queue into a min-heap, with the smallest distance on top.
		std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
		dist[0] = 0;
		queue.push({ 0, 0 });
		while (!queue.empty()) {
			const auto [d, u] = queue.top();
			queue.pop();
			// A point is queued again each time its distance improves; older, larger entries are
			// skipped here.
			if (d > dist[u]) {
				continue;
			}
			for (int v : out[u]) {
				// Uses the same rule as the graph: length times the weight of the entered point v.
				const double nd = d + double(positions[u].distance_to(positions[v])) * weights[v];
				if (nd < dist[v]) {
					dist[v] = nd;
					queue.push({ nd, v });
				}
			}
		}
		// Goal 0 is left out because a path from a point to itself holds one id, which would fail
		// the size check below.
		for (int goal = 1; goal < count; goal++) {
			const Vector<int64_t> path = graph->get_id_path(0, goal);
			if (std::isinf(dist[goal])) {
				EXPECT_EQ(path.size(), 0);
				continue;
			}
			ASSERT_GE(path.size(), 2);
			EXPECT_EQ(path[0], 0);
			EXPECT_EQ(path[path.size() - 1], goal);
			double cost = 0;
			for (int i = 1; i < path.size(); i++) {
				// Asks for this direction only; a path running backwards along a one-way link must
				// fail.
				EXPECT_TRUE(graph->are_points_connected(path[i - 1], path[i], false));
				cost += double(positions[path[i - 1]].distance_to(positions[path[i]])) * weights[path[i]];
			}
			// Costs are compared instead of ids, since routes of nearly equal cost may be ordered
			// differently by rounding. The tolerance is relative: a cost of 200 may differ by 0.2.
			EXPECT_NEAR(cost, dist[goal], 1e-3 * dist[goal]) << "round " << round << " goal " << goal;
		}
	}
}

TEST(AStar2D, StoresPointsInThePlane) {
	Ref<AStar2D> graph;
	graph.instantiate();
	graph->add_point(1, Vector2(0, 0));
	graph->add_point(2, Vector2(3, 0));
	graph->add_point(3, Vector2(3, 4));
	graph->connect_points(1, 2);
	// One way only, which is why the path from 3 to 1 is empty further down.
	graph->connect_points(2, 3, false);
	EXPECT_EQ(graph->get_point_position(3), Vector2(3, 4));
	EXPECT_EQ(graph->get_point_count(), 3);
	EXPECT_EQ(graph->get_closest_point(Vector2(2.9, 3)), 3);
	// The projection onto 1 - 2 is 1 away, the one onto 2 - 3 is 2 away, so the first is returned.
	EXPECT_EQ(graph->get_closest_position_in_segment(Vector2(1, 1)), Vector2(1, 0));
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 2, 3 }));
	EXPECT_EQ(ids_of(graph->get_id_path(3, 1)), (Ids{}));
	const Vector<Vector2> path = graph->get_point_path(1, 3);
	ASSERT_EQ(path.size(), 3);
	EXPECT_EQ(path[2], Vector2(3, 4));
	EXPECT_TRUE(graph->are_points_connected(3, 2));
	EXPECT_FALSE(graph->are_points_connected(3, 2, false));
	graph->set_neighbor_filter_enabled(true);
	EXPECT_TRUE(graph->is_neighbor_filter_enabled());
}

TEST(AStar2D, RefusalsUseTheGraphTexts) {
	Ref<AStar2D> graph;
	graph.instantiate();
	graph->add_point(1, Vector2());
	ErrorCapture ec;
	EXPECT_EQ(graph->get_point_position(4), Vector2());
	ASSERT_EQ(ec.count(), 1u);
	// The text says Vector3() although the caller receives a Vector2: the refusal is worded for
	// the 3D graph. The path queries below carry condition texts of their own.
	EXPECT_EQ(ec.last().error, "Condition \"!point_entry\" is true. Returning: Vector3()");
	EXPECT_EQ(ec.last().message, "Can't get point's position. Point with id: 4 doesn't exist.");

	EXPECT_EQ(graph->get_id_path(1, 4).size(), 0);
	EXPECT_EQ(ec.last().error, "Condition \"!to_entry\" is true. Returning: Vector<int64_t>()");
	EXPECT_EQ(ec.last().message, "Can't get id path. Point with id: 4 doesn't exist.");
	EXPECT_EQ(graph->get_point_path(4, 1).size(), 0);
	EXPECT_EQ(ec.last().error, "Condition \"!a_entry\" is true. Returning: Vector<Vector2>()");
	EXPECT_EQ(ec.last().message, "Can't get point path. Point with id: 4 doesn't exist.");
	// Three refused calls, three errors: none of them is reported twice.
	EXPECT_EQ(ec.count(), 3u);
}

namespace {

// An AStar2D whose estimate and cost are replaced; the private graph's are never asked.
class CountingAStar2D : public AStar2D {
public:
	mutable int estimate_calls = 0;
	mutable int compute_calls = 0;
	// No point can have the id -1, so the extra cost stays off until a test sets this.
	int64_t expensive_id = -1;

protected:
	real_t _estimate_cost(int64_t, int64_t) const override {
		estimate_calls++;
		// A zero estimate removes all guidance toward the goal, so the search is decided by the
		// step costs alone, as in Dijkstra.
		return 0;
	}
	real_t _compute_cost(int64_t p_from_id, int64_t p_to_id) const override {
		compute_calls++;
		return p_to_id == expensive_id ? 1000 : AStar2D::_compute_cost(p_from_id, p_to_id);
	}
};

} // namespace

TEST(AStar2D, OwnOverridesAreConsulted) {
	Ref<CountingAStar2D> graph;
	graph.instantiate();
	graph->add_point(1, Vector2(0, 0));
	graph->add_point(2, Vector2(1, 0));
	graph->add_point(3, Vector2(2, 0));
	graph->add_point(4, Vector2(1, 1));
	graph->connect_points(1, 2);
	graph->connect_points(2, 3);
	graph->connect_points(1, 4);
	graph->connect_points(4, 3);
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 2, 3 }));
	// Lower bounds only, so the test proves that the overrides are used without fixing how often
	// the search calls them.
	EXPECT_GE(graph->estimate_calls, 2);
	EXPECT_GE(graph->compute_calls, 2);
	graph->expensive_id = 2;
	// Entering 2 now costs 1000, against about 2.83 for the whole detour through 4.
	EXPECT_EQ(ids_of(graph->get_id_path(1, 3)), (Ids{ 1, 4, 3 }));
}

TEST(AStar, ClassNames) {
	Ref<AStar3D> a;
	a.instantiate();
	Ref<AStar2D> b;
	b.instantiate();
	EXPECT_EQ(a->get_class(), "AStar3D");
	// The 2D class must report its own name, not that of the 3D graph.
	EXPECT_EQ(b->get_class(), "AStar2D");
}
