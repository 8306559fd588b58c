#pragma once

// Triangulate: ear clipping of one simple polygon without holes into triangles given as indices
// into the caller's points. Accepts either winding; a strict pass that gets stuck on collinear
// points is followed by one relaxed pass that allows flat triangles. Stateless and re-entrant.

#include "core/math/vector2.h"
#include "core/templates/vector.h"

class Triangulate {
public:
	/// Signed area (half the sum of the cross products of consecutive points, starting with the
	/// pair last-first); positive for counter-clockwise in a y-up frame, 0 for no points.
	static real_t get_area(const Vector<Vector2> &p_contour);

	/// Appends three point numbers per triangle (n - 2 triangles for n points, each
	/// counter-clockwise) to r_result, keeping what it held. False for fewer than 3 points or
	/// when not even the relaxed pass finds a corner to cut (the triangles already appended stay).
	static bool triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result);

	/// Whether the corner at remaining position p_v, between p_u and p_w, can be cut off: it turns
	/// left enough (or, relaxed, is not clearly a right turn) and none of the first p_n remaining
	/// corners lies in it (relaxed: strictly inside it).
	static bool snip(const Vector<Vector2> &p_contour, int p_u, int p_v, int p_w, int p_n, const Vector<int> &p_indices, bool p_relaxed);
};
