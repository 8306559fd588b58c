#pragma once

// TriangleMesh: a static triangle soup with welded vertices and a bounding-volume tree over its
// triangles, answering nearest-hit segment and ray queries (point, normal facing the query's
// origin, triangle and surface number). Reference-counted. Queries only read and may run on
// several threads at once; `create` must not run concurrently with them.

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/object/ref_counted.h"
#include "core/templates/vector.h"

class Dictionary;

class TriangleMesh : public RefCounted {
	NMCLASS(TriangleMesh, RefCounted);

public:
	struct Triangle {
		Vector3 normal;
		int32_t indices[3] = { 0, 0, 0 };
		int32_t surface_index = 0;
	};

	/// One tree node: the leaves come first (leaf i is triangle i), the root last.
	struct BVH {
		AABB aabb;
		Vector3 center;
		int32_t left = -1;
		int32_t right = -1;
		int32_t face_index = -1;
	};

	/// Builds from three points per triangle. Surface indices, when given, hold one entry per
	/// point; a triangle takes the entry of its first corner. Reports and leaves the mesh not valid
	/// on a bad point count.
	void create(const Vector<Vector3> &p_faces, const Vector<int32_t> &p_surface_indices = Vector<int32_t>());
	/// `create` without surface indices; whether the mesh is valid afterwards.
	bool create_from_faces(const Vector<Vector3> &p_faces);

	/// The hit nearest to p_begin along the segment; the normal faces p_begin.
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal, int32_t *r_surf_index = nullptr, int32_t *r_face_index = nullptr) const;
	/// The nearest hit along the ray; the normal faces against p_dir.
	bool intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal, int32_t *r_surf_index = nullptr, int32_t *r_face_index = nullptr) const;

	/// One face per triangle from the welded vertices; empty when not valid.
	Vector<Face3> get_faces() const;

	_FORCE_INLINE_ bool is_valid() const { return valid; }
	_FORCE_INLINE_ const Vector<Triangle> &get_triangles() const { return triangles; }
	_FORCE_INLINE_ const Vector<Vector3> &get_vertices() const { return vertices; }
	_FORCE_INLINE_ const Vector<BVH> &get_bvh() const { return bvh; }
	_FORCE_INLINE_ int32_t get_max_depth() const { return max_depth; }

	// ---- Script-facing forms (bound as create_from_faces, get_faces, intersect_segment and
	// intersect_ray once the class is registered) ----------------------------

	/// Three welded vertices per triangle, in triangle order; empty when not valid.
	Vector<Vector3> get_faces_packed() const;
	/// Empty when not valid or nothing is hit, else "position", "normal" and "face_index".
	Dictionary intersect_segment_dictionary(const Vector3 &p_begin, const Vector3 &p_end) const;
	Dictionary intersect_ray_dictionary(const Vector3 &p_begin, const Vector3 &p_dir) const;

	TriangleMesh();

protected:
private:
	Vector<Triangle> triangles;
	Vector<Vector3> vertices;
	Vector<BVH> bvh;
	int32_t max_depth = 0;
	bool valid = false;

	template <typename BoxTest, typename FaceTest>
	bool _intersect(const Vector3 &p_direction, real_t p_start_distance, BoxTest p_box_test, FaceTest p_face_test, Vector3 &r_point, Vector3 &r_normal, int32_t *r_surf_index, int32_t *r_face_index) const;
};
