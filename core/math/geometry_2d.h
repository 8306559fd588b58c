#pragma once

// Geometry2D: stateless 2D geometry functions: polygon boolean operations and offsets (over
// PolygonClipper), merging of many polygons into outlines and holes, convex decomposition (over
// the polygon partition), rectangle atlas packing, point-in-polygon and segment intersection.
// Every function is static and re-entrant; polygons are Vectors of Vector2 closing from the last
// point to the first, polylines do not close.

#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/templates/vector.h"

class Geometry2D {
public:
	// The numbering is shared with the script-facing geometry singleton. Any int is a valid
	// value (scripts pass plain integers); values outside a table take its documented fallback.
	enum PolyBooleanOperation : int {
		OPERATION_UNION,
		OPERATION_DIFFERENCE,
		OPERATION_INTERSECTION,
		OPERATION_XOR,
	};
	enum PolyJoinType : int {
		JOIN_SQUARE,
		JOIN_ROUND,
		JOIN_MITER,
	};
	enum PolyEndType : int {
		END_POLYGON,
		END_JOINED,
		END_BUTT,
		END_SQUARE,
		END_ROUND,
	};

	/// Boolean operation of path a (closed, or an open polyline when p_is_a_open) with the closed
	/// path b, even-odd fill. An open path a gives the pieces of the polyline. Empty when the
	/// coordinates are out of the clipper's range. An operation outside the enumeration is a union.
	static Vector<Vector<Vector2>> _polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Vector2> &p_polypath_a, const Vector<Vector2> &p_polypath_b, bool p_is_a_open = false);
	/// Offsets one path by p_delta (miter limit 2). Out-of-range join types act as JOIN_SQUARE,
	/// end types as END_POLYGON.
	static Vector<Vector<Vector2>> _polypath_offset(const Vector<Vector2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type);

	static Vector<Vector<Vector2>> merge_polygons(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_UNION, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Vector2>> clip_polygons(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_DIFFERENCE, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Vector2>> intersect_polygons(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_INTERSECTION, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Vector2>> exclude_polygons(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_XOR, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Vector2>> clip_polyline_with_polygon(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon) {
		return _polypaths_do_operation(OPERATION_DIFFERENCE, p_polyline, p_polygon, true);
	}
	static Vector<Vector<Vector2>> intersect_polyline_with_polygon(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon) {
		return _polypaths_do_operation(OPERATION_INTERSECTION, p_polyline, p_polygon, true);
	}

	/// Unites the polygons (non-zero fill) and sorts the simplified result into counter-clockwise
	/// outlines and clockwise holes. Both outputs are cleared first.
	static void merge_many_polygons(const Vector<Vector<Vector2>> &p_polygons, Vector<Vector<Vector2>> &r_out_polygons, Vector<Vector<Vector2>> &r_out_holes);

	/// Convex pieces of the polygons minus the holes (either winding accepted); reports
	/// "Convex decomposing failed!" and returns an empty list when the partition fails.
	static Vector<Vector<Vector2>> decompose_many_polygons_in_convex(const Vector<Vector<Vector2>> &p_polygons, const Vector<Vector<Vector2>> &p_holes);
	static Vector<Vector<Vector2>> decompose_polygon_in_convex(const Vector<Vector2> &p_polygon);

	/// Packs rectangles of the given sizes into an atlas that is as square as possible once
	/// rounded up to powers of two, at most 4096 wide. Writes one position per size and the used
	/// size. Reports and leaves both outputs untouched on an empty list, a size that is not
	/// positive, a size wider than 4096, or an atlas taller than the 32-bit range.
	static void make_atlas(const Vector<Vector2i> &p_rects, Vector<Vector2i> &r_result, Vector2i &r_size);

	/// Even-odd test against a ray to a point outside the polygon's bounds; points on an edge are
	/// inside. False below 3 points.
	static bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon);

	/// Whether segment a crosses segment b. Parallel and collinear segments never intersect;
	/// touching at an end point does. r_result (optional) receives the crossing point.
	static bool segment_intersects_segment(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result = nullptr);
};
