// TriangleMesh: welding, the median-split tree build and the depth-first nearest-hit walks.

#include "core/math/triangle_mesh.h"

#include "core/string/string_name.h"
#include "core/templates/hash_map.h"
#include "core/templates/sort_array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

namespace {

// Orders leaf pointers by one coordinate of their centres.
struct BVHCmp {
	int axis = 0;

	// Strict comparison, so leaves with equal centres count as equivalent and may land on either
	// side of a split.
	_FORCE_INLINE_ bool operator()(const TriangleMesh::BVH *p_left, const TriangleMesh::BVH *p_right) const {
		return p_left->center[axis] < p_right->center[axis];
	}
};

// The tree over leaves [from, from + size): the root's node number. Median splits halve the
// slice at every level, so the recursion is at most 33 levels deep whatever the geometry.
int _create_bvh(TriangleMesh::BVH *p_bvh, TriangleMesh::BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
	// Depth counts from 1 at the root. The maximum is what the walk later checks against its fixed
	// stack.
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}
	if (p_size == 0) {
		return -1;
	}
	if (p_size == 1) {
		// Leaves already sit in the node array, so the pointer difference is the node number,
		// which is also the face number.
		return int(p_bb[p_from] - p_bvh);
	}

	AABB aabb = p_bb[p_from]->aabb;
	for (int i = 1; i < p_size; i++) {
		aabb.merge_with(p_bb[p_from + i]->aabb);
	}

	IntroSorter<TriangleMesh::BVH *, BVHCmp> sorter;
	sorter.less.axis = aabb.get_longest_axis_index();
	// Only the median has to be in place, with smaller centres before it and larger ones after, so
	// no full sort is done. Splitting by count works even when all centres coincide: 5 leaves
	// always part into 2 and 3.
	sorter.select_nth(p_from, p_from + p_size, p_from + p_size / 2, p_bb);

	const int left = _create_bvh(p_bvh, p_bb, p_from, p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);
	const int right = _create_bvh(p_bvh, p_bb, p_from + p_size / 2, p_size - p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);

	// Taken after both children are built, so a parent is numbered above its children and the root
	// comes last. With 3 faces the leaves are 0 to 2, the inner node over two of them is 3 and the
	// root is 4.
	const int index = r_max_alloc++;
	TriangleMesh::BVH &node = p_bvh[index];
	node.aabb = aabb;
	node.center = aabb.position + aabb.size * real_t(0.5);
	node.face_index = -1;
	node.left = left;
	node.right = right;
	return index;
}

} // namespace

TriangleMesh::TriangleMesh() {}

void TriangleMesh::create(const Vector<Vector3> &p_faces, const Vector<int32_t> &p_surface_indices) {
	// Cleared first and set again only at the end, so after rejected input the queries report no
	// hit instead of answering from the previous tree.
	valid = false;

	// Surface indices are optional, but if given there must be one per corner, not one per face.
	// Only the first corner's entry of each face is read.
	FAIL_IF(p_surface_indices.size() && p_surface_indices.size() != p_faces.size());
	const int64_t fc = p_faces.size();
	FAIL_IF(!fc || ((fc % 3) != 0));
	const int face_count = int(fc / 3);

	triangles.resize(face_count);
	// A tree over n leaves needs n - 1 inner nodes: 4 faces reserve 12 and use 7. The array must
	// not be resized during the build, which holds raw pointers into it.
	bvh.resize(int64_t(face_count) * 3); // An upper bound; trimmed below.

	const Vector3 *faces = p_faces.ptr();
	const int32_t *surface_indices = p_surface_indices.size() ? p_surface_indices.ptr() : nullptr;
	Triangle *tris = triangles.ptrw();
	BVH *nodes = bvh.ptrw();

	HashMap<Vector3, int32_t> vertex_map;
	Vector<Vector3> welded;
	for (int i = 0; i < face_count; i++) {
		Triangle &t = tris[i];
		BVH &leaf = nodes[i];
		const Vector3 *corners = &faces[int64_t(i) * 3];
		for (int j = 0; j < 3; j++) {
			// Corners that snap to the same grid point share one vertex. The leaf box is built
			// from the snapped positions too, so it encloses the triangle that the walk tests.
			const Vector3 vs = corners[j].snappedf(real_t(0.0001));
			int32_t vertex;
			if (const int32_t *found = vertex_map.getptr(vs)) {
				vertex = *found;
			} else {
				// The map size before insertion equals the length of welded, so the number is the
				// position at which the corner is appended.
				vertex = int32_t(vertex_map.size());
				vertex_map.insert(vs, vertex);
				welded.push_back(vs);
			}
			t.indices[j] = vertex;
			if (j == 0) {
				leaf.aabb = AABB(vs, Vector3());
			} else {
				leaf.aabb = leaf.aabb.expand(vs);
			}
		}
		// Computed from the corners as given, before snapping. The walk derives its hit normals
		// from the welded corners instead.
		t.normal = Face3(corners[0], corners[1], corners[2]).get_plane(CLOCKWISE).normal;
		t.surface_index = surface_indices ? surface_indices[int64_t(i) * 3] : 0;
		leaf.left = -1;
		leaf.right = -1;
		leaf.face_index = i;
		leaf.center = leaf.aabb.position + leaf.aabb.size * real_t(0.5);
	}
	vertices = welded;

	Vector<BVH *> leaf_pointers;
	leaf_pointers.resize(face_count);
	BVH **pointers = leaf_pointers.ptrw();
	for (int i = 0; i < face_count; i++) {
		// The build reorders these pointers only; the leaves stay put, which keeps node number and
		// face number equal.
		pointers[i] = &nodes[i];
	}

	int depth = 0;
	// Inner nodes are numbered from here, right after the leaves.
	int node_count = face_count;
	_create_bvh(nodes, pointers, 0, face_count, 1, depth, node_count);
	max_depth = depth;
	// More than a saving of memory: the walk takes the last element as the root, so the unused
	// tail has to go.
	bvh.resize(node_count);
	valid = true;
}

bool TriangleMesh::create_from_faces(const Vector<Vector3> &p_faces) {
	create(p_faces);
	return valid;
}

// The walk shared by the two queries: depth first, left before right, keeping the hit with the
// smallest projection on the direction (the first found among equals).
template <typename BoxTest, typename FaceTest>
bool TriangleMesh::_intersect(const Vector3 &p_direction, real_t p_start_distance, BoxTest p_box_test, FaceTest p_face_test, Vector3 &r_point, Vector3 &r_normal, int32_t *r_surf_index, int32_t *r_face_index) const {
	if (!valid) {
		return false;
	}

	// An entry stays on the stack while its children are walked, and its state tells what to do
	// when the walk returns to it.
	enum : uint8_t {
		TEST_AABB,
		VISIT_LEFT,
		VISIT_RIGHT,
		VISIT_DONE,
	};
	struct Entry {
		int32_t node;
		uint8_t state;
	};
	// Median splits keep the depth at most 33 (2^31 triangles); the stack lives on the caller's
	// stack and never allocates.
	static constexpr int STACK_SIZE = 40;
	// One entry per tree level is in use at a time, so a depth of up to STACK_SIZE fits.
	CRASH_IF(max_depth > STACK_SIZE);
	Entry stack[STACK_SIZE];

	const BVH *nodes = bvh.ptr();
	const Triangle *tris = triangles.ptr();
	const Vector3 *verts = vertices.ptr();

	real_t d = p_start_distance;
	bool inters = false;
	int level = 0;
	stack[0] = { int32_t(bvh.size() - 1), TEST_AABB };
	while (true) {
		Entry &top = stack[level];
		const BVH &b = nodes[top.node];
		bool done = false;
		switch (top.state) {
			case TEST_AABB: {
				// A missed box drops the whole subtree. The best hit so far plays no part in this
				// test, so farther boxes are still entered.
				if (!p_box_test(b.aabb)) {
					top.state = VISIT_DONE;
					break;
				}
				if (b.face_index >= 0) {
					const Triangle &s = tris[b.face_index];
					const Face3 f3(verts[s.indices[0]], verts[s.indices[1]], verts[s.indices[2]]);
					Vector3 res;
					if (p_face_test(f3, res)) {
						// This is a projection, not the distance from the start, but the start
						// adds the same amount to every hit. From x = 5 along +X, hits at 7 and 9
						// compare as 7 and 9 rather than 2 and 4, in the same order.
						const real_t nd = p_direction.dot(res);
						if (nd < d) {
							d = nd;
							r_point = res;
							r_normal = f3.get_plane(CLOCKWISE).normal;
							if (r_surf_index) {
								*r_surf_index = s.surface_index;
							}
							if (r_face_index) {
								*r_face_index = b.face_index;
							}
							inters = true;
						}
					}
					top.state = VISIT_DONE;
				} else {
					top.state = VISIT_LEFT;
				}
			} break;
			case VISIT_LEFT: {
				// Set before the push, so that the walk goes on with the right child once the left
				// one is finished.
				top.state = VISIT_RIGHT;
				level++;
				stack[level] = { b.left, TEST_AABB };
			} break;
			case VISIT_RIGHT: {
				top.state = VISIT_DONE;
				level++;
				stack[level] = { b.right, TEST_AABB };
			} break;
			case VISIT_DONE: {
				if (level == 0) {
					done = true;
				} else {
					level--;
				}
			} break;
		}
		if (done) {
			break;
		}
	}

	// Turns the normal against the direction, whichever side was hit. On a miss r_point and
	// r_normal are left unwritten, so inters has to be tested first.
	if (inters && p_direction.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

bool TriangleMesh::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal, int32_t *r_surf_index, int32_t *r_face_index) const {
	// Used only to rank hits and orient the normal; the box and face tests take the end points
	// themselves.
	const Vector3 n = (p_end - p_begin).normalized();
	return _intersect(
		n, real_t(1e10),
		[&](const AABB &p_aabb) { return p_aabb.intersects_segment(p_begin, p_end); },
		[&](const Face3 &p_face, Vector3 &r_res) { return p_face.intersects_segment(p_begin, p_end, &r_res); },
		r_point, r_normal, r_surf_index, r_face_index);
}

bool TriangleMesh::intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal, int32_t *r_surf_index, int32_t *r_face_index) const {
	return _intersect(
		p_dir, real_t(1e20),
		[&](const AABB &p_aabb) {
			// The call requires this flag, but its value is not used.
			bool inside = false;
			return p_aabb.find_intersects_ray(p_begin, p_dir, inside);
		},
		[&](const Face3 &p_face, Vector3 &r_res) { return p_face.intersects_ray(p_begin, p_dir, &r_res); },
		r_point, r_normal, r_surf_index, r_face_index);
}

// Faces come in input order, so a face_index from a query is an index into this array. Corners are
// the snapped ones, not the exact input.
Vector<Face3> TriangleMesh::get_faces() const {
	if (!valid) {
		return Vector<Face3>();
	}
	Vector<Face3> faces;
	faces.resize(triangles.size());
	Face3 *w = faces.ptrw();
	const Vector3 *verts = vertices.ptr();
	for (int64_t i = 0; i < triangles.size(); i++) {
		const Triangle &t = triangles[i];
		w[i] = Face3(verts[t.indices[0]], verts[t.indices[1]], verts[t.indices[2]]);
	}
	return faces;
}

Vector<Vector3> TriangleMesh::get_faces_packed() const {
	if (!valid) {
		return Vector<Vector3>();
	}
	Vector<Vector3> faces;
	// Three corners per triangle, with shared vertices written out again for each face.
	faces.resize(triangles.size() * 3);
	Vector3 *w = faces.ptrw();
	const Vector3 *verts = vertices.ptr();
	for (int64_t i = 0; i < triangles.size(); i++) {
		const Triangle &t = triangles[i];
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = verts[t.indices[j]];
		}
	}
	return faces;
}

static Dictionary _hit_dictionary(bool p_hit, const Vector3 &p_point, const Vector3 &p_normal, int32_t p_face_index) {
	Dictionary d;
	// A miss gives an empty dictionary, so the unset point and normal are not passed on.
	if (p_hit) {
		d["position"] = p_point;
		d["normal"] = p_normal;
		d["face_index"] = p_face_index;
	}
	return d;
}

Dictionary TriangleMesh::intersect_segment_dictionary(const Vector3 &p_begin, const Vector3 &p_end) const {
	Vector3 point, normal;
	int32_t face_index = -1;
	// The surface index is not asked for, so the dictionary cannot report it.
	const bool hit = intersect_segment(p_begin, p_end, point, normal, nullptr, &face_index);
	return _hit_dictionary(hit, point, normal, face_index);
}

Dictionary TriangleMesh::intersect_ray_dictionary(const Vector3 &p_begin, const Vector3 &p_dir) const {
	Vector3 point, normal;
	int32_t face_index = -1;
	const bool hit = intersect_ray(p_begin, p_dir, point, normal, nullptr, &face_index);
	return _hit_dictionary(hit, point, normal, face_index);
}
