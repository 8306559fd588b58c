#pragma once

// AStarGrid2D: A* path finding on a dense rectangular grid of cells addressed by Vector2i ids,
// with optional jump-point search. Settings change freely and mark the grid dirty; `update`
// then builds the cells, after which solid flags, weights and searches are available. The grid
// owns its cells; searches write their bookkeeping into them, so one thread at a time.
//
//   Ref<AStarGrid2D> grid;
//   grid.instantiate();
//   grid->set_region(Rect2i(0, 0, 32, 32));
//   grid->update();
//   grid->set_point_solid(Vector2i(5, 5));
//   Vector<Vector2> path = grid->get_point_path(Vector2i(0, 0), Vector2i(31, 31));

#include "core/math/rect2i.h"
#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/object/enum_cast.h"
#include "core/object/nmvirtual.h"
#include "core/object/ref_counted.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"

class Array;

class AStarGrid2D : public RefCounted {
	NMCLASS(AStarGrid2D, RefCounted);
	// What a script or an extension class may implement: the two costs of a search, each
	// taking the two cell ids.
	NMVIRTUAL(real_t(const Vector2i &, const Vector2i &), _estimate_cost, NMVIRTUAL_CONST);
	NMVIRTUAL(real_t(const Vector2i &, const Vector2i &), _compute_cost, NMVIRTUAL_CONST);

public:
	enum Heuristic : int {
		HEURISTIC_EUCLIDEAN,
		HEURISTIC_MANHATTAN,
		HEURISTIC_OCTILE,
		HEURISTIC_CHEBYSHEV,
		HEURISTIC_MAX,
	};

	enum DiagonalMode : int {
		DIAGONAL_MODE_ALWAYS,
		DIAGONAL_MODE_NEVER,
		DIAGONAL_MODE_AT_LEAST_ONE_WALKABLE,
		DIAGONAL_MODE_ONLY_IF_NO_OBSTACLES,
		DIAGONAL_MODE_MAX,
	};

	enum CellShape : int {
		CELL_SHAPE_SQUARE,
		CELL_SHAPE_ISOMETRIC_RIGHT,
		CELL_SHAPE_ISOMETRIC_DOWN,
		CELL_SHAPE_MAX,
	};

	/// Most cells a grid holds, counting the frame of solid cells around its region.
	static constexpr int64_t MAX_CELL_COUNT = INT32_MAX;

	// ---- Settings; a change of geometry marks the grid dirty until `update` ----

	/// Refuses a negative size, and a region too large to store or whose frame leaves the
	/// 32-bit coordinate range.
	void set_region(const Rect2i &p_region);
	Rect2i get_region() const;
	/// The older form of the region's size (deprecated).
	void set_size(const Vector2i &p_size);
	Vector2i get_size() const;
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const;
	void set_cell_size(const Vector2 &p_cell_size);
	Vector2 get_cell_size() const;
	void set_cell_shape(CellShape p_cell_shape);
	CellShape get_cell_shape() const;

	void set_jumping_enabled(bool p_enabled);
	bool is_jumping_enabled() const;
	void set_diagonal_mode(DiagonalMode p_diagonal_mode);
	DiagonalMode get_diagonal_mode() const;
	void set_default_compute_heuristic(Heuristic p_heuristic);
	Heuristic get_default_compute_heuristic() const;
	void set_default_estimate_heuristic(Heuristic p_heuristic);
	Heuristic get_default_estimate_heuristic() const;

	bool is_in_bounds(int32_t p_x, int32_t p_y) const;
	bool is_in_boundsv(const Vector2i &p_id) const;
	bool is_dirty() const;
	/// Builds the cells when dirty: all walkable, weight 1, positions from the cell geometry.
	void update();
	/// Drops the cells and empties the region; the other settings stay.
	void clear();

	// ---- Cells; each refuses while dirty and refuses ids outside the region ----

	void set_point_solid(const Vector2i &p_id, bool p_solid = true);
	bool is_point_solid(const Vector2i &p_id) const;
	void set_point_weight_scale(const Vector2i &p_id, real_t p_weight_scale);
	real_t get_point_weight_scale(const Vector2i &p_id) const;
	/// Sets the cells where p_region overlaps the grid's region.
	void fill_solid_region(const Rect2i &p_region, bool p_solid = true);
	void fill_weight_scale_region(const Rect2i &p_region, real_t p_weight_scale);
	Vector2 get_point_position(const Vector2i &p_id) const;
	/// One Dictionary ("id", "position", "solid", "weight_scale") per overlapping cell, row by row.
	Array get_point_data_in_region(const Rect2i &p_region) const;

	// ---- Paths ----

	/// The positions along the least-cost path, begin first; empty when there is none, or with
	/// p_allow_partial_path, the path to the reached cell nearest the end.
	Vector<Vector2> get_point_path(const Vector2i &p_from_id, const Vector2i &p_to_id, bool p_allow_partial_path = false);
	/// The cell ids (Vector2i) along the same path.
	Array get_id_path(const Vector2i &p_from_id, const Vector2i &p_to_id, bool p_allow_partial_path = false);

	AStarGrid2D();
	~AStarGrid2D() override;

protected:
	static void _bind_methods();
	/// The two-argument path queries of older callers (never partial).
	static void _bind_compatibility_methods();
	Vector<Vector2> _get_point_path_bind_compat_88047(const Vector2i &p_from_id, const Vector2i &p_to_id);
	Array _get_id_path_bind_compat_88047(const Vector2i &p_from_id, const Vector2i &p_to_id);

	// The overridable costs of a search. Once the class is bound for scripts, the base
	// implementations first ask the object's script, then a native extension (resolved once
	// per object), and only then fall back to the default heuristics below.

	/// Estimated cost from p_from_id to the end cell p_end_id; by default_estimate_heuristic.
	virtual real_t _estimate_cost(const Vector2i &p_from_id, const Vector2i &p_end_id) const;
	/// Cost of the step from p_from_id to p_to_id (with jumping, to the jump point), before the
	/// weight scale; by default_compute_heuristic.
	virtual real_t _compute_cost(const Vector2i &p_from_id, const Vector2i &p_to_id) const;

private:
	struct Point {
		Vector2i id;
		Vector2 position;
		Point *came_from = nullptr;
		uint64_t open_stamp = 0;
		uint64_t closed_stamp = 0;
		real_t weight_scale = 1;
		real_t g_score = 0;
		real_t f_score = 0;
		real_t closest_g = 0;
		real_t closest_h = 0;
	};

	Rect2i region;
	Vector2 offset;
	Vector2 cell_size = Vector2(1, 1);
	CellShape cell_shape = CELL_SHAPE_SQUARE;
	bool jumping_enabled = false;
	DiagonalMode diagonal_mode = DIAGONAL_MODE_ALWAYS;
	Heuristic default_compute_heuristic = HEURISTIC_EUCLIDEAN;
	Heuristic default_estimate_heuristic = HEURISTIC_EUCLIDEAN;
	bool dirty = false;

	// Built by `update`: the cells row by row, and one solid flag per cell of the region
	// enlarged by a solid frame of one cell, so that probes next to the region need no test.
	LocalVector<Point> points;
	LocalVector<uint8_t> solid_mask;
	// The region the cells were built for.
	Vector2i built_position;
	int32_t built_width = 0;

	uint64_t search_stamp = 1;
	Point *end_point = nullptr;
	Point *best_partial_point = nullptr;

	static bool _is_region_storable(const Rect2i &p_region);

	_FORCE_INLINE_ int64_t _mask_index(int32_t p_x, int32_t p_y) const {
		return (int64_t(p_y) - built_position.y + 1) * (int64_t(built_width) + 2) + (int64_t(p_x) - built_position.x + 1);
	}
	// Any cell of the region or its frame.
	_FORCE_INLINE_ bool _is_walkable(int32_t p_x, int32_t p_y) const { return !solid_mask.ptr()[_mask_index(p_x, p_y)]; }
	// A cell of the region.
	_FORCE_INLINE_ Point *_get_point(int32_t p_x, int32_t p_y) {
		return &points.ptr()[(int64_t(p_y) - built_position.y) * built_width + (int64_t(p_x) - built_position.x)];
	}
	_FORCE_INLINE_ const Point *_get_point(int32_t p_x, int32_t p_y) const {
		return &points.ptr()[(int64_t(p_y) - built_position.y) * built_width + (int64_t(p_x) - built_position.x)];
	}

	void _get_nbors(Point *p_point, LocalVector<Point *> &r_nbors);
	Point *_jump(Point *p_from, Point *p_to);
	Point *_forced_successor(int32_t p_x, int32_t p_y, int32_t p_dx, int32_t p_dy, bool p_inclusive = false);
	bool _solve(Point *p_begin, Point *p_end, bool p_allow_partial_path);
	// The path from p_begin to the search's end (or its partial end) as values of its cells.
	template <typename T, typename TValueOf>
	Vector<T> _find_path(Point *p_begin, Point *p_end, bool p_allow_partial_path, TValueOf p_value_of);
};

VARIANT_ENUM_CAST(AStarGrid2D::Heuristic);
VARIANT_ENUM_CAST(AStarGrid2D::DiagonalMode);
VARIANT_ENUM_CAST(AStarGrid2D::CellShape);
