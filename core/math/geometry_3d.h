#pragma once

// Geometry3D: pure 3D geometry functions (closest points of segments, segment and ray tests
// against spheres and triangles, the planes bounding boxes, cylinders and capsules, convex
// solids from planes) and MeshData, the polygon mesh in which convex solids travel between
// the hull builder, shapes and the renderer. No state: every function is reentrant.

#include "core/math/plane.h"
#include "core/math/vector3.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"

class Geometry3D {
public:
	/// A polygon mesh: faces with their plane and vertex indices, the unique undirected edges
	/// with the faces on either side, and the vertex positions. Copying copies every list.
	struct MeshData {
		struct Face {
			/// The face's plane, its normal pointing out of the solid.
			Plane plane;
			/// Indices into `vertices`, clockwise as seen from the side the normal points to.
			LocalVector<int32_t> indices;
		};

		struct Edge {
			int32_t first_vertex = 0;
			int32_t second_vertex = 0;
			int32_t first_face = 0;
			/// -1 until a second face shares the edge.
			int32_t second_face = -1;
		};

		LocalVector<Face> faces;
		LocalVector<Edge> edges;
		LocalVector<Vector3> vertices;
	};

	/// The closest pair of points: r_ps on segment p0-p1 and r_qt on segment q0-q1.
	static void get_closest_points_between_segments(const Vector3 &p_p0, const Vector3 &p_p1, const Vector3 &p_q0, const Vector3 &p_q1, Vector3 &r_ps, Vector3 &r_qt);

	/// Where the segment enters the sphere (false when it starts inside); out pointers may be null.
	static bool segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);
	/// Where the segment crosses the triangle (either winding); the out pointer may be null.
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);
	/// Where the ray crosses the triangle (either winding); the out pointer may be null.
	static bool ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);

	/// The six planes of the box of half-size p_extents centred on the origin (+x, -x, +y, -y, +z, -z).
	static Vector<Plane> build_box_planes(const Vector3 &p_extents);
	/// p_sides side planes around the axis, then the two end caps.
	static Vector<Plane> build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis = Vector3::AXIS_Z);
	/// p_sides side planes, each followed by two planes per latitude for the rounded ends.
	static Vector<Plane> build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis = Vector3::AXIS_Z);

	/// The corners of the solid bounded by the planes: every point where three planes meet that
	/// lies under all the others (corners where more planes meet repeat).
	static Vector<Vector3> compute_convex_mesh_points(const Plane *p_planes, int p_plane_count);
	/// The polygon mesh of the solid where normal · x <= d holds for every plane.
	static MeshData build_convex_mesh(const Vector<Plane> &p_planes);
};
