#pragma once

// PolygonClipper: the engine's polygon boolean operations (union, difference, intersection, xor
// of closed and open paths, flat or as an outline/hole tree), offsetting, simplification and
// signed area. A double-precision front end over exact 64-bit integer arithmetic: coordinates are
// scaled by a power of two, rounded, clipped exactly and scaled back. Objects are plain values
// owned by the caller; no shared state, so separate objects may be used from separate threads.

#include "core/templates/local_vector.h"

namespace PolygonClipper {

struct PointD {
	double x = 0;
	double y = 0;
};
typedef LocalVector<PointD> PathD;
typedef LocalVector<PathD> PathsD;

enum class ClipType {
	UNION,
	DIFFERENCE,
	INTERSECTION,
	XOR,
};
enum class FillRule {
	EVEN_ODD,
	NON_ZERO,
};
enum class JoinType {
	SQUARE,
	ROUND,
	MITER,
};
enum class EndType {
	POLYGON,
	JOINED,
	BUTT,
	SQUARE,
	ROUND,
};

// Outline/hole tree of a closed result. The root has no polygon; the children of an outline are
// its holes, the children of a hole are the outlines inside it. Outlines run counter-clockwise
// and holes clockwise (y-up frame). A node owns its children.
class PolyTreeD {
public:
	/// The node's ring (empty for the root).
	const PathD &polygon() const { return path; }
	/// Whether the node's ring is a hole (clockwise); false for the root.
	bool is_hole() const { return hole; }
	uint32_t child_count() const { return children.size(); }
	/// Child by index; an index out of range is fatal.
	const PolyTreeD &child(uint32_t p_index) const { return *children[p_index]; }
	/// Removes every child (the root keeps no polygon).
	void clear();

	PolyTreeD() = default;
	PolyTreeD(const PolyTreeD &) = delete;
	PolyTreeD &operator=(const PolyTreeD &) = delete;
	~PolyTreeD() { clear(); }

private:
	friend class ClipperD;

	PathD path;
	bool hole = false;
	LocalVector<PolyTreeD *> children;
};

// Boolean operations on the paths added so far. Coordinates are scaled by the smallest power of
// two >= 10^precision (precision 5 -> 131072, precision 2 -> 128), rounded to integers, clipped
// exactly and scaled back; precision is limited to [-8, 8]. Coordinates that are not finite or
// whose scaled magnitude exceeds 2^40 make execute() fail (false, empty results).
// Open subjects are cut where they cross closed paths; their pieces are kept inside the clips for
// INTERSECTION, outside the clips for DIFFERENCE and XOR, and outside both closed subjects and
// clips for UNION. A piece running along a clip's edge counts as inside that clip.
class ClipperD {
public:
	explicit ClipperD(int p_precision = 2);
	/// Whether straight-angle vertices of the input survive in the result (default true).
	void set_preserve_collinear(bool p_preserve) { preserve_collinear = p_preserve; }
	/// Closed subjects.
	void add_subject(const PathsD &p_paths);
	/// Open polylines.
	void add_open_subject(const PathsD &p_paths);
	/// Closed clips.
	void add_clip(const PathsD &p_paths);
	void clear();
	bool execute(ClipType p_type, FillRule p_fill, PathsD &r_closed);
	bool execute(ClipType p_type, FillRule p_fill, PathsD &r_closed, PathsD &r_open);
	bool execute(ClipType p_type, FillRule p_fill, PolyTreeD &r_tree, PathsD &r_open);

private:
	double scale = 128.0;
	bool preserve_collinear = true;
	PathsD subjects;
	PathsD open_subjects;
	PathsD clips;

	bool _execute(ClipType p_type, FillRule p_fill, PathsD *r_closed, PolyTreeD *r_tree, PathsD *r_open);
};

/// Union of all paths (closed subjects, no clips); collinear vertices are preserved.
/// Fails to an empty list.
PathsD union_paths(const PathsD &p_subjects, FillRule p_fill, int p_precision);

/// Inflates (offsets) paths by p_delta. For EndType::POLYGON the paths are closed polygons and a
/// positive delta grows the outer outlines (whatever their orientation) and shrinks their holes;
/// JOINED offsets closed paths as outlines on both sides; BUTT/SQUARE/ROUND offset open polylines
/// on both sides by |delta| with that end cap. p_miter_limit is in multiples of delta (at least
/// 1); beyond it a miter becomes a square join. p_arc_tolerance is in scaled units: round joins
/// use tol = min(|scaled delta|, p_arc_tolerance) when p_arc_tolerance > 0.01, else a default of
/// |scaled delta| / 500, and pi / acos(1 - tol / |scaled delta|) steps per full turn.
/// Fails to an empty list.
PathsD inflate_paths(const PathsD &p_paths, double p_delta, JoinType p_join, EndType p_end,
		double p_miter_limit = 2.0, int p_precision = 2, double p_arc_tolerance = 0.0);

/// Removes vertices closer than p_epsilon to the line through their neighbours (and points
/// closer than p_epsilon to their neighbour), smallest deviation first, keeping at least 3
/// points of a closed path and the end points of an open one.
PathD simplify_path(const PathD &p_path, double p_epsilon, bool p_is_closed = true);

/// Signed area (shoelace); positive for counter-clockwise in a y-up frame, 0 below 3 points.
double area(const PathD &p_path);

} // namespace PolygonClipper
