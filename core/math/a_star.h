#pragma once

// AStar3D and AStar2D: A* path finding over graphs of points joined by one-way or two-way
// connections. A graph owns its points; a search keeps its bookkeeping inside the points, so a
// graph is used by one thread at a time (path queries write to it as well). The step cost, the
// estimate to the goal and the neighbour filter are virtual methods that derived classes (and,
// through the class bindings, scripts and extensions) may replace.
//
//   Ref<AStar3D> graph;
//   graph.instantiate();
//   graph->add_point(1, Vector3(0, 0, 0));
//   graph->add_point(2, Vector3(1, 0, 0));
//   graph->connect_points(1, 2);
//   Vector<int64_t> path = graph->get_id_path(1, 2); // [1, 2]

#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/object/nmvirtual.h"
#include "core/object/ref_counted.h"
#include "core/templates/a_hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"

// The open list shared by the path finders: a binary heap in an array whose top is the entry
// with the lowest f_score, and among equal f_score the highest g_score. TPoint has `f_score` and
// `g_score` (and for `relax` also `came_from`, `open_stamp`, `closest_g` and `closest_h`). The
// sift procedures fix the order among full ties, so equally cheap paths are always chosen the
// same way.
template <typename TPoint>
struct AStarOpenList {
	// Whether p_a ranks below p_b (p_b is nearer the top).
	static _FORCE_INLINE_ bool ranks_below(const TPoint *p_a, const TPoint *p_b) {
		return p_a->f_score > p_b->f_score || (p_a->f_score == p_b->f_score && p_a->g_score < p_b->g_score);
	}

	// Moves p_value up from p_hole while its parent ranks below it; a tie stays below.
	static void sift_up(TPoint **p_heap, uint32_t p_hole, TPoint *p_value) {
		while (p_hole > 0) {
			const uint32_t parent = (p_hole - 1) / 2;
			if (!ranks_below(p_heap[parent], p_value)) {
				break;
			}
			p_heap[p_hole] = p_heap[parent];
			p_hole = parent;
		}
		p_heap[p_hole] = p_value;
	}

	// Appends p_point and restores the heap.
	static void push(LocalVector<TPoint *> &r_heap, TPoint *p_point) {
		r_heap.push_back(p_point);
		sift_up(r_heap.ptr(), r_heap.size() - 1, p_point);
	}

	// Restores the heap after p_point, already in it, got a better score.
	static void improve(LocalVector<TPoint *> &r_heap, TPoint *p_point) {
		TPoint **heap = r_heap.ptr();
		uint32_t index = 0;
		while (heap[index] != p_point) {
			index++;
		}
		sift_up(heap, index, p_point);
	}

	// Offers p_to the way through p_from at the cost p_g_score: opens p_to when this search
	// (p_stamp) has not reached it yet, else takes the way only when it is strictly cheaper.
	// p_f_score(p_g_score) gives the new f_score; it is asked only when the way is taken.
	template <typename TFScore>
	static void relax(LocalVector<TPoint *> &r_heap, uint64_t p_stamp, TPoint *p_from, TPoint *p_to, real_t p_g_score, TFScore p_f_score) {
		bool is_new = false;
		if (p_to->open_stamp != p_stamp) {
			p_to->open_stamp = p_stamp;
			r_heap.push_back(p_to);
			is_new = true;
		} else if (p_g_score >= p_to->g_score) {
			return;
		}

		p_to->came_from = p_from;
		p_to->g_score = p_g_score;
		p_to->f_score = p_f_score(p_g_score);
		p_to->closest_g = p_g_score;
		p_to->closest_h = p_to->f_score - p_to->g_score;

		if (is_new) {
			sift_up(r_heap.ptr(), r_heap.size() - 1, p_to);
		} else {
			improve(r_heap, p_to);
		}
	}

	// Removes the top: the hole left at the root walks down along the higher-ranked children
	// to a leaf, and the last entry sifts up from there.
	static void pop(LocalVector<TPoint *> &r_heap) {
		TPoint **heap = r_heap.ptr();
		const uint32_t last = r_heap.size() - 1;
		TPoint *moving = heap[last];
		heap[last] = heap[0];
		uint32_t hole = 0;
		uint64_t child = 2;
		while (child < last) {
			if (ranks_below(heap[child], heap[child - 1])) {
				child--;
			}
			heap[hole] = heap[child];
			hole = uint32_t(child);
			child = 2 * child + 2;
		}
		if (child == last) {
			heap[hole] = heap[child - 1];
			hole = uint32_t(child - 1);
		}
		sift_up(heap, hole, moving);
		r_heap.resize(last);
	}
};

// The path that ends at p_end, read back along the `came_from` links to p_begin: the values of
// its points from p_begin to p_end, both included.
template <typename T, typename TPoint, typename TValueOf>
Vector<T> astar_trace_path(const TPoint *p_begin, const TPoint *p_end, TValueOf p_value_of) {
	int64_t count = 1;
	for (const TPoint *p = p_end; p != p_begin; p = p->came_from) {
		count++;
	}

	Vector<T> path;
	path.resize(count);
	T *w = path.ptrw();
	int64_t index = count - 1;
	const TPoint *p = p_end;
	while (p != p_begin) {
		w[index--] = p_value_of(p);
		p = p->came_from;
	}
	w[0] = p_value_of(p_begin);
	return path;
}

class AStar3D : public RefCounted {
	NMCLASS(AStar3D, RefCounted);
	// What a script or an extension class may implement: the costs and the neighbour filter
	// of a search, each taking the two point ids.
	NMVIRTUAL(real_t(int64_t, int64_t), _estimate_cost, NMVIRTUAL_CONST);
	NMVIRTUAL(real_t(int64_t, int64_t), _compute_cost, NMVIRTUAL_CONST);
	NMVIRTUAL(bool(int64_t, int64_t), _filter_neighbor, NMVIRTUAL_CONST);

public:
	/// An id not in use: the last removed id when it is still free, else the first free id
	/// counting up from it.
	int64_t get_available_point_id() const;

	/// Adds the point, or updates the position and weight scale of an existing one (its
	/// connections, enabled flag and place in the point order stay).
	void add_point(int64_t p_id, const Vector3 &p_pos, real_t p_weight_scale = 1);
	Vector3 get_point_position(int64_t p_id) const;
	void set_point_position(int64_t p_id, const Vector3 &p_pos);
	real_t get_point_weight_scale(int64_t p_id) const;
	void set_point_weight_scale(int64_t p_id, real_t p_weight_scale);
	/// Removes the point with all its connections; its id becomes the next available id.
	void remove_point(int64_t p_id);
	bool has_point(int64_t p_id) const;
	/// The ids the point connects to, in connection order.
	Vector<int64_t> get_point_connections(int64_t p_id);
	/// All ids, in the order they were added (a removal moves the last point into the gap).
	Vector<int64_t> get_point_ids();

	/// A disabled point is never stepped onto by a search.
	void set_point_disabled(int64_t p_id, bool p_disabled = true);
	bool is_point_disabled(int64_t p_id) const;

	/// Whether searches consult `_filter_neighbor`.
	void set_neighbor_filter_enabled(bool p_enabled);
	bool is_neighbor_filter_enabled() const;

	void connect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true);
	/// Removes the connection from p_id to p_with_id (both ways when p_bidirectional); a pair
	/// without any connection is left alone silently.
	void disconnect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true);
	/// With p_bidirectional, a connection in either direction counts.
	bool are_points_connected(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true) const;

	int64_t get_point_count() const;
	int64_t get_point_capacity() const;
	/// Makes room for p_num_nodes points without growing.
	void reserve_space(int64_t p_num_nodes);
	/// Removes every point and connection; keeps the storage, the search stamp and the filter flag.
	void clear();

	/// The nearest point (the lower id on a tie), or -1 when there is none within 1e10.
	int64_t get_closest_point(const Vector3 &p_point, bool p_include_disabled = false) const;
	/// The nearest position on a connection between two enabled points; (0, 0, 0) when none.
	Vector3 get_closest_position_in_segment(const Vector3 &p_point) const;

	/// The least-cost path from p_from_id to p_to_id, both included; empty when there is none,
	/// or with p_allow_partial_path, the path to the reached point nearest the goal.
	Vector<Vector3> get_point_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path = false);
	Vector<int64_t> get_id_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path = false);

	AStar3D();
	~AStar3D() override;

protected:
	static void _bind_methods();
	/// The two-argument path queries of older callers (never partial).
	static void _bind_compatibility_methods();
	Vector<Vector3> _get_point_path_bind_compat_88047(int64_t p_from_id, int64_t p_to_id) { return get_point_path(p_from_id, p_to_id, false); }
	Vector<int64_t> _get_id_path_bind_compat_88047(int64_t p_from_id, int64_t p_to_id) { return get_id_path(p_from_id, p_to_id, false); }

	// The overridable operations of a search. Once the class is bound for scripts, the base
	// implementations first ask the object's script, then a native extension (resolved once
	// per object), and only then fall back to the built-in behaviour below.

	/// Estimated cost from p_from_id to the goal p_end_id; built-in: the straight distance.
	virtual real_t _estimate_cost(int64_t p_from_id, int64_t p_end_id) const;
	/// Cost of the step from p_from_id to its neighbour p_to_id, before the weight scale of
	/// p_to_id; built-in: the straight distance.
	virtual real_t _compute_cost(int64_t p_from_id, int64_t p_to_id) const;
	/// While the filter is enabled: true keeps p_neighbor_id out of the search; built-in: false.
	virtual bool _filter_neighbor(int64_t p_from_id, int64_t p_neighbor_id) const;

private:
	friend class AStar2D;
	friend struct AStarGraphSearch;

	struct Point {
		int64_t id = 0;
		Vector3 position;
		real_t weight_scale = 0;
		bool enabled = false;

		// Points this one connects to.
		AHashMap<int64_t, Point *> neighbors{ 4 };
		// Points connecting to this one that this one does not connect back to.
		AHashMap<int64_t, Point *> incoming_neighbors{ 4 };

		// Search state, valid for the search whose stamp it carries.
		Point *came_from = nullptr;
		real_t g_score = 0;
		real_t f_score = 0;
		uint64_t open_stamp = 0;
		uint64_t closed_stamp = 0;
		// Kept for choosing the end of a partial path.
		real_t closest_g = 0;
		real_t closest_h = 0;
	};

	// One per pair of points with at least one connection between them.
	struct Segment {
		enum {
			DIR_NONE = 0,
			DIR_LOW_TO_HIGH = 1,
			DIR_HIGH_TO_LOW = 2,
			DIR_BOTH = 3,
		};

		int64_t low = 0;
		int64_t high = 0;
		uint8_t direction = DIR_NONE;

		Segment() = default;
		Segment(int64_t p_from, int64_t p_to);

		// Identity is the pair alone, never the direction.
		uint32_t hash() const;
		bool operator==(const Segment &p_other) const { return low == p_other.low && high == p_other.high; }
	};

	mutable int64_t free_id_hint = 0;
	uint64_t search_stamp = 1;
	AHashMap<int64_t, Point *> points;
	HashSet<Segment> segments;
	Point *best_partial_point = nullptr;
	bool neighbor_filter_enabled = false;

	Point *_find_point(int64_t p_id) const;
	bool _solve(Point *p_begin, Point *p_end, bool p_allow_partial_path);
};

class AStar2D : public RefCounted {
	NMCLASS(AStar2D, RefCounted);
	// What a script or an extension class may implement: the costs and the neighbour filter
	// of a search, each taking the two point ids.
	NMVIRTUAL(real_t(int64_t, int64_t), _estimate_cost, NMVIRTUAL_CONST);
	NMVIRTUAL(real_t(int64_t, int64_t), _compute_cost, NMVIRTUAL_CONST);
	NMVIRTUAL(bool(int64_t, int64_t), _filter_neighbor, NMVIRTUAL_CONST);

public:
	int64_t get_available_point_id() const;

	void add_point(int64_t p_id, const Vector2 &p_pos, real_t p_weight_scale = 1);
	Vector2 get_point_position(int64_t p_id) const;
	void set_point_position(int64_t p_id, const Vector2 &p_pos);
	real_t get_point_weight_scale(int64_t p_id) const;
	void set_point_weight_scale(int64_t p_id, real_t p_weight_scale);
	void remove_point(int64_t p_id);
	bool has_point(int64_t p_id) const;
	Vector<int64_t> get_point_connections(int64_t p_id);
	Vector<int64_t> get_point_ids();

	void set_neighbor_filter_enabled(bool p_enabled);
	bool is_neighbor_filter_enabled() const;

	void set_point_disabled(int64_t p_id, bool p_disabled = true);
	bool is_point_disabled(int64_t p_id) const;

	void connect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true);
	void disconnect_points(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true);
	bool are_points_connected(int64_t p_id, int64_t p_with_id, bool p_bidirectional = true) const;

	int64_t get_point_count() const;
	int64_t get_point_capacity() const;
	void reserve_space(int64_t p_num_nodes);
	void clear();

	int64_t get_closest_point(const Vector2 &p_point, bool p_include_disabled = false) const;
	Vector2 get_closest_position_in_segment(const Vector2 &p_point) const;

	Vector<Vector2> get_point_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path = false);
	Vector<int64_t> get_id_path(int64_t p_from_id, int64_t p_to_id, bool p_allow_partial_path = false);

	AStar2D();
	~AStar2D() override;

protected:
	static void _bind_methods();
	/// As in AStar3D.
	static void _bind_compatibility_methods();
	Vector<Vector2> _get_point_path_bind_compat_88047(int64_t p_from_id, int64_t p_to_id) { return get_point_path(p_from_id, p_to_id, false); }
	Vector<int64_t> _get_id_path_bind_compat_88047(int64_t p_from_id, int64_t p_to_id) { return get_id_path(p_from_id, p_to_id, false); }

	// As in AStar3D; these, not the private graph's, are the ones a search of this object asks.
	virtual real_t _estimate_cost(int64_t p_from_id, int64_t p_end_id) const;
	virtual real_t _compute_cost(int64_t p_from_id, int64_t p_to_id) const;
	virtual bool _filter_neighbor(int64_t p_from_id, int64_t p_neighbor_id) const;

private:
	friend struct AStarGraphSearch;

	// Holds the points (z = 0), connections and search state.
	AStar3D graph;

	bool _solve(AStar3D::Point *p_begin, AStar3D::Point *p_end, bool p_allow_partial_path);
};
