/*
 * Finds paths over a graph of numbered points by A* search. AStar3D owns the points and records
 * each connection twice: in the neighbour maps of its ends, which the search walks, and as a
 * Segment in `segments`, which answers questions about pairs; the two must change together. A path
 * query looks up its ends, runs `AStarGraphSearch::solve` through the class's `_solve` and traces
 * the result back. AStar2D lends its inner AStar3D to the same search but uses its own cost
 * operations. Searches write into the points, so one graph serves one search at a time.
 */
#include "core/math/a_star.h"

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"

// The search and path building shared by AStar3D and AStar2D: both run over the points of an
// AStar3D, each asking its own overridable operations.
struct AStarGraphSearch {
	using Point = AStar3D::Point;

	template <typename TOwner>
	static bool solve(AStar3D &r_graph, const TOwner &p_owner, Point *p_begin, Point *p_end, bool p_allow_partial_path);

	// Runs the search from p_begin to p_end and returns the path as values of its points:
	// the full path, the partial one when allowed, or an empty one.
	template <typename T, typename TOwner, typename TValueOf>
	static Vector<T> find_path(AStar3D &r_graph, TOwner &p_owner, Point *p_begin, Point *p_end, bool p_allow_partial_path, TValueOf p_value_of);
};

// Expands points from an open list until p_end comes to its front or the list runs out. p_owner
// supplies the costs and the filter, while r_graph holds the search state. True means p_end was
// reached; on false, `best_partial_point` is the point that came nearest, or null if the search
// did not start.
template <typename TOwner>
bool AStarGraphSearch::solve(AStar3D &r_graph, const TOwner &p_owner, Point *p_begin, Point *p_end, bool p_allow_partial_path) {
	r_graph.best_partial_point = nullptr;
	// A new stamp makes every `closed_stamp` from earlier searches out of date at once, so no pass
	// over the points is needed to reset them.
	r_graph.search_stamp++;
	const uint64_t stamp = r_graph.search_stamp;

	// A disabled end can never be reached, since disabled neighbours are skipped below. The search
	// is worth running only when the nearest reachable point would do as well.
	if (!p_end->enabled && !p_allow_partial_path) {
		return false;
	}

	LocalVector<Point *> open_list;
	open_list.reserve(1);

	p_begin->g_score = 0;
	p_begin->f_score = p_owner._estimate_cost(p_begin->id, p_end->id);
	p_begin->closest_g = 0;
	p_begin->closest_h = p_owner._estimate_cost(p_begin->id, p_end->id);
	open_list.push_back(p_begin);

	while (!open_list.is_empty()) {
		Point *p = open_list[0];

		const Point *best = r_graph.best_partial_point;
		// Remembers the point with the lowest estimate to the end and, among equals, the one with
		// the lower cost from the start. With estimates 4 and 4 and costs 9 and 7, the second
		// becomes the best.
		if (best == nullptr || best->closest_h > p->closest_h || (best->closest_h == p->closest_h && best->closest_g > p->closest_g)) {
			r_graph.best_partial_point = p;
		}

		// The end is accepted when it reaches the front of the list, not when it is first seen as
		// a neighbour, because a cheaper way to it could still turn up before that.
		if (p == p_end) {
			return true;
		}

		AStarOpenList<Point>::pop(open_list);
		p->closed_stamp = stamp;

		for (const auto &E : p->neighbors) {
			Point *e = E.value;
			if (!e->enabled || e->closed_stamp == stamp) {
				continue;
			}
			if (r_graph.neighbor_filter_enabled && p_owner._filter_neighbor(p->id, e->id)) {
				continue;
			}

			// The weight scale of the point being entered multiplies the step; that of the point
			// being left plays no part. From a score of 3, a step of cost 5 into a point with
			// scale 2 gives 3 + 5 * 2 = 13.
			const real_t tentative_g_score = p->g_score + p_owner._compute_cost(p->id, e->id) * e->weight_scale;
			AStarOpenList<Point>::relax(open_list, stamp, p, e, tentative_g_score, [&](real_t p_g_score) { return p_owner._estimate_cost(e->id, p_end->id) + p_g_score; });
		}
	}
	return false;
}

template <typename T, typename TOwner, typename TValueOf>
Vector<T> AStarGraphSearch::find_path(AStar3D &r_graph, TOwner &p_owner, Point *p_begin, Point *p_end, bool p_allow_partial_path, TValueOf p_value_of) {
	Point *end = p_end;
	if (!p_owner._solve(p_begin, p_end, p_allow_partial_path)) {
		// An allowed partial path ends at the point `solve` remembered as nearest to the goal. The
		// null test covers a search that recorded none.
		if (!p_allow_partial_path || r_graph.best_partial_point == nullptr) {
			return Vector<T>();
		}
		end = r_graph.best_partial_point;
	}
	return astar_trace_path<T>(p_begin, end, p_value_of);
}

// ---- AStar3D::Segment ----

AStar3D::Segment::Segment(int64_t p_from, int64_t p_to) {
	// The pair is stored in ascending order, with the given order kept in `direction`. Segment(7,
	// 3) becomes low 3, high 7 and DIR_HIGH_TO_LOW, so both orders lead to the same stored record.
	if (p_from < p_to) {
		low = p_from;
		high = p_to;
		direction = DIR_LOW_TO_HIGH;
	} else {
		low = p_to;
		high = p_from;
		direction = DIR_HIGH_TO_LOW;
	}
}

uint32_t AStar3D::Segment::hash() const {
	// The direction stays out of the hash; otherwise a lookup could miss a connection whose stored
	// direction differs from the one asked about.
	return murmur3_hash_64(uint64_t(high), murmur3_hash_64(uint64_t(low)));
}

// ---- AStar3D ----

AStar3D::Point *AStar3D::_find_point(int64_t p_id) const {
	Point *const *entry = points.getptr(p_id);
	return entry ? *entry : nullptr;
}

int64_t AStar3D::get_available_point_id() const {
	// Starts at the hint and walks up to the first free id: with points 0, 1 and 2 and hint 0 the
	// answer is 3. The id is not reserved, so asking again before adding a point gives the same
	// one. The hint is updated even though the method is const.
	if (points.has(free_id_hint)) {
		int64_t cur_new_id = free_id_hint;
		while (points.has(cur_new_id)) {
			cur_new_id++;
		}
		free_id_hint = cur_new_id;
	}
	return free_id_hint;
}

void AStar3D::add_point(int64_t p_id, const Vector3 &p_pos, real_t p_weight_scale) {
	FAIL_IF_MSG(p_id < 0, vformat("Can't add a point with negative id: %d.", p_id));
	// Negative weights are refused because `solve` never reopens a closed point and so relies on
	// costs that do not fall along a path. Zero is allowed.
	FAIL_IF_MSG(p_weight_scale < 0.0, vformat("Can't add a point with weight scale less than 0.0: %f.", p_weight_scale));

	Point *found = _find_point(p_id);
	// Adding an existing id moves and reweights the point; its connections and its enabled state
	// stay as they were.
	if (found) {
		found->position = p_pos;
		found->weight_scale = p_weight_scale;
		return;
	}

	Point *point = memnew(Point);
	point->id = p_id;
	point->position = p_pos;
	point->weight_scale = p_weight_scale;
	point->enabled = true;
	points.insert(p_id, point);
}

Vector3 AStar3D::get_point_position(int64_t p_id) const {
	const Point *point_entry = _find_point(p_id);
	FAIL_IF_V_MSG(!point_entry, Vector3(), vformat("Can't get point's position. Point with id: %d doesn't exist.", p_id));
	return point_entry->position;
}

void AStar3D::set_point_position(int64_t p_id, const Vector3 &p_pos) {
	Point *point_entry = _find_point(p_id);
	FAIL_IF_MSG(!point_entry, vformat("Can't set point's position. Point with id: %d doesn't exist.", p_id));
	point_entry->position = p_pos;
}

real_t AStar3D::get_point_weight_scale(int64_t p_id) const {
	const Point *point_entry = _find_point(p_id);
	FAIL_IF_V_MSG(!point_entry, 0, vformat("Can't get point's weight scale. Point with id: %d doesn't exist.", p_id));
	return point_entry->weight_scale;
}

void AStar3D::set_point_weight_scale(int64_t p_id, real_t p_weight_scale) {
	Point *point_entry = _find_point(p_id);
	FAIL_IF_MSG(!point_entry, vformat("Can't set point's weight scale. Point with id: %d doesn't exist.", p_id));
	FAIL_IF_MSG(p_weight_scale < 0.0, vformat("Can't set point's weight scale less than 0.0: %f.", p_weight_scale));
	point_entry->weight_scale = p_weight_scale;
}

void AStar3D::remove_point(int64_t p_id) {
	Point *point_entry = _find_point(p_id);
	FAIL_IF_MSG(!point_entry, vformat("Can't remove point. Point with id: %d doesn't exist.", p_id));

	// Every point on the other end of a connection forgets this one, whichever way it runs.
	const auto forget = [&](int64_t p_other_id, Point *p_other) {
		segments.erase(Segment(p_id, p_other_id));
		p_other->neighbors.erase(p_id);
		p_other->incoming_neighbors.erase(p_id);
	};
	// The two loops together cover every connection: `neighbors` has the two-way and outgoing
	// ones, `incoming_neighbors` the one-way ones arriving here. `forget` erases only from the
	// other point's maps, and since a point cannot be connected to itself, the map being walked
	// does not change.
	for (const auto &E : point_entry->neighbors) {
		forget(E.key, E.value);
	}
	for (const auto &E : point_entry->incoming_neighbors) {
		forget(E.key, E.value);
	}

	memdelete(point_entry);
	points.erase(p_id);
	// The freed id becomes the next hint, so `get_available_point_id` offers it again first.
	free_id_hint = p_id;
}

bool AStar3D::has_point(int64_t p_id) const {
	return points.has(p_id);
}

Vector<int64_t> AStar3D::get_point_connections(int64_t p_id) {
	const Point *p_entry = _find_point(p_id);
	FAIL_IF_V_MSG(!p_entry, Vector<int64_t>(), vformat("Can't get point's connections. Point with id: %d doesn't exist.", p_id));

	// Only the ways out are listed: a point that merely leads here one-way is in
	// `incoming_neighbors` and does not appear.
	Vector<int64_t> connections;
	connections.resize(p_entry->neighbors.size());
	int64_t *w = connections.ptrw();
	for (const auto &E : p_entry->neighbors) {
		*w++ = E.key;
	}
	return connections;
}

Vector<int64_t> AStar3D::get_point_ids() {
	Vector<int64_t> ids;
	ids.resize(points.size());
	int64_t *w = ids.ptrw();
	for (const auto &E : points) {
		*w++ = E.key;
	}
	return ids;
}

void AStar3D::set_point_disabled(int64_t p_id, bool p_disabled) {
	Point *p_entry = _find_point(p_id);
	FAIL_IF_MSG(!p_entry, vformat("Can't set if point is disabled. Point with id: %d doesn't exist.", p_id));
	// Connections are kept, so enabling the point again brings its paths back. Until then searches
	// pass over it as a neighbour.
	p_entry->enabled = !p_disabled;
}

bool AStar3D::is_point_disabled(int64_t p_id) const {
	const Point *p_entry = _find_point(p_id);
	FAIL_IF_V_MSG(!p_entry, false, vformat("Can't get if point is disabled. Point with id: %d doesn't exist.", p_id));
	return !p_entry->enabled;
}

void AStar3D::set_neighbor_filter_enabled(bool p_enabled) {
	neighbor_filter_enabled = p_enabled;
}

bool AStar3D::is_neighbor_filter_enabled() const {
	return neighbor_filter_enabled;
}

void AStar3D::connect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional) {
	FAIL_IF_MSG(p_id == p_with_id, vformat("Can't connect point with id: %d to itself.", p_id));
	Point *a_entry = _find_point(p_id);
	FAIL_IF_MSG(!a_entry, vformat("Can't connect points. Point with id: %d doesn't exist.", p_id));
	Point *b_entry = _find_point(p_with_id);
	FAIL_IF_MSG(!b_entry, vformat("Can't connect points. Point with id: %d doesn't exist.", p_with_id));

	a_entry->neighbors.insert(p_with_id, b_entry);
	// A one-way connection is noted at its target as incoming, which is how `remove_point` finds
	// the points that lead to the one it deletes.
	if (p_bidirectional) {
		b_entry->neighbors.insert(p_id, a_entry);
	} else {
		b_entry->incoming_neighbors.insert(p_id, a_entry);
	}

	Segment s(p_id, p_with_id);
	if (p_bidirectional) {
		s.direction = Segment::DIR_BOTH;
	}

	const HashSet<Segment>::Iterator element = segments.find(s);
	if (element) {
		// Directions add up: with 3 to 7 stored, connecting 7 to 3 gives DIR_BOTH.
		s.direction |= element->direction;
		if (s.direction == Segment::DIR_BOTH) {
			// Now connected both ways: neither end is a one-way source of the other any more.
			a_entry->incoming_neighbors.erase(p_with_id);
			b_entry->incoming_neighbors.erase(p_id);
		}
		const Segment stored = *element;
		segments.erase(stored);
	}
	segments.insert(s);
}

void AStar3D::disconnect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional) {
	Point *a_entry = _find_point(p_id);
	FAIL_IF_MSG(!a_entry, vformat("Can't disconnect points. Point with id: %d doesn't exist.", p_id));
	Point *b_entry = _find_point(p_with_id);
	FAIL_IF_MSG(!b_entry, vformat("Can't disconnect points. Point with id: %d doesn't exist.", p_with_id));

	Segment s(p_id, p_with_id);
	// Only the direction from p_id to p_with_id is taken away unless both are asked for. With
	// DIR_BOTH stored between 3 and 7, disconnecting 3 to 7 one-way leaves DIR_HIGH_TO_LOW, so 7
	// still leads to 3.
	const uint8_t removed = p_bidirectional ? uint8_t(Segment::DIR_BOTH) : s.direction;

	const HashSet<Segment>::Iterator element = segments.find(s);
	if (!element) {
		return;
	}
	const Segment found = *element;
	const uint8_t stored = found.direction;
	const uint8_t remaining = stored & ~removed;

	a_entry->neighbors.erase(p_with_id);
	if (p_bidirectional) {
		b_entry->neighbors.erase(p_id);
		// A two-way connection has no incoming entries, so they need clearing only when a single
		// direction was stored.
		if (stored != Segment::DIR_BOTH) {
			a_entry->incoming_neighbors.erase(p_with_id);
			b_entry->incoming_neighbors.erase(p_id);
		}
	} else if (remaining != Segment::DIR_NONE) {
		// The other point still connects to this one.
		a_entry->incoming_neighbors.insert(p_with_id, b_entry);
	} else {
		b_entry->incoming_neighbors.erase(p_id);
	}

	segments.erase(found);
	if (remaining != Segment::DIR_NONE) {
		s.direction = remaining;
		segments.insert(s);
	}
}

bool AStar3D::are_points_connected(int64_t p_id, int64_t p_with_id, bool p_bidirectional) const {
	const Segment s(p_id, p_with_id);
	const HashSet<Segment>::Iterator element = segments.find(s);
	// With p_bidirectional a connection in either direction is enough; without it there must be a
	// way from p_id to p_with_id. For a one-way 3 to 7, asking (7, 3) gives true in the first case
	// and false in the second. Unknown ids give false without a report.
	return element && (p_bidirectional || (element->direction & s.direction) == s.direction);
}

int64_t AStar3D::get_point_count() const {
	return points.size();
}

int64_t AStar3D::get_point_capacity() const {
	return points.get_capacity();
}

void AStar3D::reserve_space(int64_t p_num_nodes) {
	FAIL_IF_MSG(p_num_nodes <= 0, vformat("New capacity must be greater than 0, new was: %d.", p_num_nodes));
	// The point map counts its slots in 32 bits: beyond 2^31 no power of two fits.
	constexpr int64_t MAX_CAPACITY = int64_t(1) << 31;
	FAIL_IF_MSG(p_num_nodes > MAX_CAPACITY, vformat("New capacity must not exceed %d, new was: %d.", MAX_CAPACITY, p_num_nodes));
	points.reserve(uint32_t(p_num_nodes));
}

void AStar3D::clear() {
	free_id_hint = 0;
	for (const auto &E : points) {
		memdelete(E.value);
	}
	segments.clear();
	points.clear();
}

int64_t AStar3D::get_closest_point(const Vector3 &p_point, bool p_include_disabled) const {
	int64_t closest_id = -1;
	// Squared distances are compared against 1e20 at first, so a point 1e10 units away or farther
	// is not chosen and the answer stays -1, as it does for an empty graph.
	real_t closest_dist = 1e20;

	for (const auto &E : points) {
		if (!p_include_disabled && !E.value->enabled) {
			continue;
		}
		const real_t d = p_point.distance_squared_to(E.value->position);
		// On equal distance the lower id wins, which makes the answer independent of the map's
		// order.
		if (d < closest_dist || (d == closest_dist && E.key < closest_id)) {
			closest_dist = d;
			closest_id = E.key;
		}
	}
	return closest_id;
}

// The point of the segment from p_from to p_to nearest p_point.
static Vector3 closest_point_on_segment(const Vector3 &p_point, const Vector3 &p_from, const Vector3 &p_to) {
	const Vector3 n = p_to - p_from;
	const real_t l2 = n.length_squared();
	// Ends that practically coincide would make the division below meaningless, so the start
	// stands for the whole segment.
	if (l2 < real_t(1e-20)) {
		return p_from;
	}
	// t is the projection of the point along the segment, 0 at p_from and 1 at p_to. For (3, 4, 0)
	// against (0, 0, 0) to (10, 0, 0) it is 30 / 100 = 0.3, giving (3, 0, 0); values outside 0 to
	// 1 fall back to the nearer end.
	const real_t t = (p_point - p_from).dot(n) / l2;
	if (t <= 0) {
		return p_from;
	}
	if (t >= 1) {
		return p_to;
	}
	return p_from + n * t;
}

Vector3 AStar3D::get_closest_position_in_segment(const Vector3 &p_point) const {
	real_t closest_dist = 1e20;
	Vector3 closest_point;

	for (const Segment &E : segments) {
		// These lookups are not tested for null: `remove_point` and `clear` drop a point's
		// segments with it, so both ends of a stored segment exist.
		const Point *from_point = _find_point(E.low);
		const Point *to_point = _find_point(E.high);
		if (!(from_point->enabled && to_point->enabled)) {
			continue;
		}
		const Vector3 p = closest_point_on_segment(p_point, from_point->position, to_point->position);
		const real_t d = p_point.distance_squared_to(p);
		if (d < closest_dist) {
			closest_point = p;
			closest_dist = d;
		}
	}
	// Stays the default Vector3 when no segment has both ends enabled.
	return closest_point;
}

bool AStar3D::_solve(Point *p_begin, Point *p_end, bool p_allow_partial_path) {
	return AStarGraphSearch::solve(*this, *this, p_begin, p_end, p_allow_partial_path);
}

real_t AStar3D::_estimate_cost(int64_t p_from_id, int64_t p_end_id) const {
	real_t cost = 0;
	// An override, when it answers, replaces the built-in estimate, which is the straight-line
	// distance between the two points. `solve` adds the estimate to the score so far to rank a
	// point.
	if (_nmvirtual__estimate_cost_call(p_from_id, p_end_id, cost)) {
		return cost;
	}
	const Point *from_entry = _find_point(p_from_id);
	FAIL_IF_V_MSG(!from_entry, 0, vformat("Can't estimate cost. Point with id: %d doesn't exist.", p_from_id));
	const Point *end_entry = _find_point(p_end_id);
	FAIL_IF_V_MSG(!end_entry, 0, vformat("Can't estimate cost. Point with id: %d doesn't exist.", p_end_id));
	return from_entry->position.distance_to(end_entry->position);
}

real_t AStar3D::_compute_cost(int64_t p_from_id, int64_t p_to_id) const {
	real_t cost = 0;
	// The value is the bare cost of the step, from an override or from the distance; `solve`
	// multiplies it by the weight scale afterwards.
	if (_nmvirtual__compute_cost_call(p_from_id, p_to_id, cost)) {
		return cost;
	}
	const Point *from_entry = _find_point(p_from_id);
	FAIL_IF_V_MSG(!from_entry, 0, vformat("Can't compute cost. Point with id: %d doesn't exist.", p_from_id));
	const Point *to_entry = _find_point(p_to_id);
	FAIL_IF_V_MSG(!to_entry, 0, vformat("Can't compute cost. Point with id: %d doesn't exist.", p_to_id));
	return from_entry->position.distance_to(to_entry->position);
}

// True means that the step is left out. `solve` asks only while `neighbor_filter_enabled` is set.
bool AStar3D::_filter_neighbor(int64_t p_from_id, int64_t p_neighbor_id) const {
	bool filtered = false;
	if (_nmvirtual__filter_neighbor_call(p_from_id, p_neighbor_id, filtered)) {
		return filtered;
	}
	return false;
}

Vector<Vector3> AStar3D::get_point_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path) {
	Point *a_entry = _find_point(p_from_id);
	FAIL_IF_V_MSG(!a_entry, Vector<Vector3>(), vformat("Can't get point path. Point with id: %d doesn't exist.", p_from_id));
	Point *b_entry = _find_point(p_to_id);
	FAIL_IF_V_MSG(!b_entry, Vector<Vector3>(), vformat("Can't get point path. Point with id: %d doesn't exist.", p_to_id));

	// A path from a point to itself is that one point; no search is run, so neither the enabled
	// state nor the filter matters.
	if (a_entry == b_entry) {
		Vector<Vector3> single;
		single.push_back(a_entry->position);
		return single;
	}
	return AStarGraphSearch::find_path<Vector3>(*this, *this, a_entry, b_entry, p_allow_partial_path, [](const Point *p_point) { return p_point->position; });
}

Vector<int64_t> AStar3D::get_id_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path) {
	Point *a_entry = _find_point(p_from_id);
	FAIL_IF_V_MSG(!a_entry, Vector<int64_t>(), vformat("Can't get id path. Point with id: %d doesn't exist.", p_from_id));
	Point *b_entry = _find_point(p_to_id);
	FAIL_IF_V_MSG(!b_entry, Vector<int64_t>(), vformat("Can't get id path. Point with id: %d doesn't exist.", p_to_id));

	if (a_entry == b_entry) {
		Vector<int64_t> single;
		single.push_back(a_entry->id);
		return single;
	}
	// `solve` tests neighbours and the end for being enabled but not the start, so a disabled
	// start is turned away here.
	if (!a_entry->enabled) {
		return Vector<int64_t>();
	}
	return AStarGraphSearch::find_path<int64_t>(*this, *this, a_entry, b_entry, p_allow_partial_path, [](const Point *p_point) { return p_point->id; });
}

AStar3D::AStar3D() {
}

AStar3D::~AStar3D() {
	clear();
}

// ---- AStar2D ----

int64_t AStar2D::get_available_point_id() const {
	return graph.get_available_point_id();
}

void AStar2D::add_point(int64_t p_id, const Vector2 &p_pos, real_t p_weight_scale) {
	// Every 2D position enters the graph with z = 0, so its 3D distances equal the 2D ones and
	// dropping z on the way out loses nothing.
	graph.add_point(p_id, Vector3(p_pos.x, p_pos.y, 0), p_weight_scale);
}

Vector2 AStar2D::get_point_position(int64_t p_id) const {
	const Vector3 p = graph.get_point_position(p_id);
	return Vector2(p.x, p.y);
}

void AStar2D::set_point_position(int64_t p_id, const Vector2 &p_pos) {
	graph.set_point_position(p_id, Vector3(p_pos.x, p_pos.y, 0));
}

real_t AStar2D::get_point_weight_scale(int64_t p_id) const {
	return graph.get_point_weight_scale(p_id);
}

void AStar2D::set_point_weight_scale(int64_t p_id, real_t p_weight_scale) {
	graph.set_point_weight_scale(p_id, p_weight_scale);
}

void AStar2D::remove_point(int64_t p_id) {
	graph.remove_point(p_id);
}

bool AStar2D::has_point(int64_t p_id) const {
	return graph.has_point(p_id);
}

Vector<int64_t> AStar2D::get_point_connections(int64_t p_id) {
	return graph.get_point_connections(p_id);
}

Vector<int64_t> AStar2D::get_point_ids() {
	return graph.get_point_ids();
}

void AStar2D::set_neighbor_filter_enabled(bool p_enabled) {
	graph.set_neighbor_filter_enabled(p_enabled);
}

bool AStar2D::is_neighbor_filter_enabled() const {
	return graph.is_neighbor_filter_enabled();
}

void AStar2D::set_point_disabled(int64_t p_id, bool p_disabled) {
	graph.set_point_disabled(p_id, p_disabled);
}

bool AStar2D::is_point_disabled(int64_t p_id) const {
	return graph.is_point_disabled(p_id);
}

void AStar2D::connect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional) {
	graph.connect_points(p_id, p_with_id, p_bidirectional);
}

void AStar2D::disconnect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional) {
	graph.disconnect_points(p_id, p_with_id, p_bidirectional);
}

bool AStar2D::are_points_connected(int64_t p_id, int64_t p_with_id, bool p_bidirectional) const {
	return graph.are_points_connected(p_id, p_with_id, p_bidirectional);
}

int64_t AStar2D::get_point_count() const {
	return graph.get_point_count();
}

int64_t AStar2D::get_point_capacity() const {
	return graph.get_point_capacity();
}

void AStar2D::reserve_space(int64_t p_num_nodes) {
	graph.reserve_space(p_num_nodes);
}

void AStar2D::clear() {
	graph.clear();
}

int64_t AStar2D::get_closest_point(const Vector2 &p_point, bool p_include_disabled) const {
	return graph.get_closest_point(Vector3(p_point.x, p_point.y, 0), p_include_disabled);
}

Vector2 AStar2D::get_closest_position_in_segment(const Vector2 &p_point) const {
	const Vector3 p = graph.get_closest_position_in_segment(Vector3(p_point.x, p_point.y, 0));
	return Vector2(p.x, p.y);
}

bool AStar2D::_solve(AStar3D::Point *p_begin, AStar3D::Point *p_end, bool p_allow_partial_path) {
	// The inner graph supplies the points and the search state, but the cost and filter calls go
	// to this object. Calling `graph._solve` instead would ask the inner AStar3D and miss
	// overrides made on AStar2D.
	return AStarGraphSearch::solve(graph, *this, p_begin, p_end, p_allow_partial_path);
}

real_t AStar2D::_estimate_cost(int64_t p_from_id, int64_t p_end_id) const {
	real_t cost = 0;
	if (_nmvirtual__estimate_cost_call(p_from_id, p_end_id, cost)) {
		return cost;
	}
	const AStar3D::Point *from_entry = graph._find_point(p_from_id);
	FAIL_IF_V_MSG(!from_entry, 0, vformat("Can't estimate cost. Point with id: %d doesn't exist.", p_from_id));
	const AStar3D::Point *end_entry = graph._find_point(p_end_id);
	FAIL_IF_V_MSG(!end_entry, 0, vformat("Can't estimate cost. Point with id: %d doesn't exist.", p_end_id));
	return from_entry->position.distance_to(end_entry->position);
}

real_t AStar2D::_compute_cost(int64_t p_from_id, int64_t p_to_id) const {
	real_t cost = 0;
	if (_nmvirtual__compute_cost_call(p_from_id, p_to_id, cost)) {
		return cost;
	}
	const AStar3D::Point *from_entry = graph._find_point(p_from_id);
	FAIL_IF_V_MSG(!from_entry, 0, vformat("Can't compute cost. Point with id: %d doesn't exist.", p_from_id));
	const AStar3D::Point *to_entry = graph._find_point(p_to_id);
	FAIL_IF_V_MSG(!to_entry, 0, vformat("Can't compute cost. Point with id: %d doesn't exist.", p_to_id));
	return from_entry->position.distance_to(to_entry->position);
}

bool AStar2D::_filter_neighbor(int64_t p_from_id, int64_t p_neighbor_id) const {
	bool filtered = false;
	if (_nmvirtual__filter_neighbor_call(p_from_id, p_neighbor_id, filtered)) {
		return filtered;
	}
	return false;
}

Vector<Vector2> AStar2D::get_point_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path) {
	AStar3D::Point *a_entry = graph._find_point(p_from_id);
	FAIL_IF_V_MSG(!a_entry, Vector<Vector2>(), vformat("Can't get point path. Point with id: %d doesn't exist.", p_from_id));
	AStar3D::Point *b_entry = graph._find_point(p_to_id);
	FAIL_IF_V_MSG(!b_entry, Vector<Vector2>(), vformat("Can't get point path. Point with id: %d doesn't exist.", p_to_id));

	const auto position_of = [](const AStar3D::Point *p_point) { return Vector2(p_point->position.x, p_point->position.y); };
	if (a_entry == b_entry) {
		Vector<Vector2> single;
		single.push_back(position_of(a_entry));
		return single;
	}
	return AStarGraphSearch::find_path<Vector2>(graph, *this, a_entry, b_entry, p_allow_partial_path, position_of);
}

Vector<int64_t> AStar2D::get_id_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path) {
	AStar3D::Point *a_entry = graph._find_point(p_from_id);
	FAIL_IF_V_MSG(!a_entry, Vector<int64_t>(), vformat("Can't get id path. Point with id: %d doesn't exist.", p_from_id));
	AStar3D::Point *to_entry = graph._find_point(p_to_id);
	FAIL_IF_V_MSG(!to_entry, Vector<int64_t>(), vformat("Can't get id path. Point with id: %d doesn't exist.", p_to_id));

	if (a_entry == to_entry) {
		Vector<int64_t> single;
		single.push_back(a_entry->id);
		return single;
	}
	// As in AStar3D, the search would not notice a disabled start by itself.
	if (!a_entry->enabled) {
		return Vector<int64_t>();
	}
	return AStarGraphSearch::find_path<int64_t>(graph, *this, a_entry, to_entry, p_allow_partial_path, [](const AStar3D::Point *p_point) { return p_point->id; });
}

AStar2D::AStar2D() {
}

AStar2D::~AStar2D() {
}
