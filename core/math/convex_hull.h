#pragma once

// ConvexHullComputer: the exact convex hull of a 3D point cloud. The points are snapped to an
// integer grid and every decision is taken in exact integer arithmetic, so the result is a
// closed, consistent half-edge mesh also for degenerate input (duplicates, collinear or
// coplanar points). The hull can be shrunk by moving each face inwards. The computer owns its
// output arrays; one thread at a time per object, separate objects may run in parallel.
//
//   ConvexHullComputer hull;
//   hull.compute(points, count, 0, 0);
//   for (int32_t face_edge : hull.faces) { ... walk get_next_edge_of_face() ... }
//
// Most callers want the polygon mesh instead: ConvexHullComputer::convex_hull(points, mesh).

#include "core/errors/error_list.h"
#include "core/math/geometry_3d.h"
#include "core/math/vector3.h"
#include "core/templates/local_vector.h"

class ConvexHullComputer {
public:
	/// A directed half-edge of the output. Each undirected edge is two consecutive entries of
	/// `edges`; the relative offsets below point into that same array.
	struct Edge {
		/// Offset to the next half-edge leaving the same source vertex.
		int32_t next = 0;
		/// Offset to the opposite half-edge: +1 for the first entry of a pair, -1 for the second.
		int32_t reverse = 0;
		/// Index into `vertices` of the vertex this half-edge points to.
		int32_t target_vertex = 0;

		int32_t get_source_vertex() const { return (this + reverse)->target_vertex; }
		int32_t get_target_vertex() const { return target_vertex; }
		/// The next half-edge around the source vertex.
		const Edge *get_next_edge_of_vertex() const { return this + next; }
		/// The next half-edge around the face to the side of this one; walking it returns here.
		const Edge *get_next_edge_of_face() const { return (this + reverse)->get_next_edge_of_vertex(); }
		const Edge *get_reverse_edge() const { return this + reverse; }
	};

	/// Hull vertices in space (input points moved onto the hull's grid, or shrunk corners).
	LocalVector<Vector3> vertices;
	/// Directed half-edges, in pairs.
	LocalVector<Edge> edges;
	/// For each face, the index in `edges` of one half-edge on its boundary.
	LocalVector<int32_t> faces;

	/// Computes the hull of `p_count` points, replacing the three arrays. With `p_shrink` > 0
	/// every face is then moved inwards by that distance, limited to `p_shrink_clamp` times the
	/// distance from the centre of volume to the nearest face when `p_shrink_clamp` > 0.
	/// Returns the distance applied (0 without shrinking), or a negative value, with empty
	/// arrays, when shrinking removes the whole hull. Points with a NaN or infinite coordinate
	/// are left out.
	real_t compute(const Vector3 *p_coords, int32_t p_count, real_t p_shrink, real_t p_shrink_clamp);

	/// The hull of the points as a polygon mesh: one polygon per face, listed clockwise as
	/// seen from outside, with its outward plane, and the unique edges with the faces on both
	/// sides. FAILED (and an empty mesh) when no point has a position.
	static Error convex_hull(const Vector<Vector3> &p_points, Geometry3D::MeshData &r_mesh);
};
