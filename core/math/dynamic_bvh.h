#pragma once

// DynamicBVH: a binary tree of axis-aligned boxes over moving objects. Leaves hold the caller's
// pointer and box; inner nodes the union of their children. Cheap insert, move and remove, a box
// query without recursion, and an incremental optimisation pass to run once per frame or step.
// The tree owns its nodes (a paged pool; handles stay valid until removed). One thread at a time.
//
//   DynamicBVH tree;
//   DynamicBVH::ID id = tree.insert(box, object);
//   tree.update(id, moved_box);
//   tree.aabb_query(view_box, [&](void *p_data) { visible.push_back(p_data); return false; });

#include "core/math/aabb.h"
#include "core/templates/local_vector.h"
#include "core/templates/paged_allocator.h"

class DynamicBVH {
public:
	/// A node's box as its two corners.
	struct Volume {
		Vector3 min;
		Vector3 max;

		/// Touching boxes meet.
		_FORCE_INLINE_ bool intersects(const Volume &p_b) const {
			return min.x <= p_b.max.x && max.x >= p_b.min.x &&
					min.y <= p_b.max.y && max.y >= p_b.min.y &&
					min.z <= p_b.max.z && max.z >= p_b.min.z;
		}
		_FORCE_INLINE_ bool contains(const Volume &p_b) const {
			return min.x <= p_b.min.x && min.y <= p_b.min.y && min.z <= p_b.min.z &&
					p_b.max.x <= max.x && p_b.max.y <= max.y && p_b.max.z <= max.z;
		}
		_FORCE_INLINE_ bool operator==(const Volume &p_b) const { return min == p_b.min && max == p_b.max; }
		/// Whether the segment p_from + t * p_dir, t in 0...1, touches the box (slab test).
		bool intersects_segment(const Vector3 &p_from, const Vector3 &p_dir) const;
		/// False when the box lies wholly over one of the planes, or wholly beyond one of its own
		/// faces from every point; true otherwise (conservative).
		bool intersects_convex(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count) const;
	};

	/// One tree node. A leaf has no second child; its `data` shares the first child's slot.
	struct Node {
		Volume volume;
		Node *parent = nullptr;
		union {
			Node *children[2] = { nullptr, nullptr };
			void *data;
		};

		_FORCE_INLINE_ bool is_leaf() const { return children[1] == nullptr; }
		_FORCE_INLINE_ bool is_internal() const { return children[1] != nullptr; }
		/// 0 or 1: which child of its parent this node is (0 and a report for the root).
		int get_index_in_parent() const;
	};

	/// A caller's handle on its leaf; valid until the leaf is removed or the tree cleared.
	struct ID {
		Node *node = nullptr;

		_FORCE_INLINE_ bool is_valid() const { return node != nullptr; }
		_FORCE_INLINE_ const Node *get_node() const { return node; }
		_FORCE_INLINE_ bool operator==(const ID &p_id) const { return node == p_id.node; }
	};

	/// Adds a leaf for the box (min = position, max = position + size) and the pointer.
	ID insert(const AABB &p_box, void *p_userdata);
	/// Moves a leaf; false (and nothing done) when the box is approximately unchanged.
	bool update(const ID &p_id, const AABB &p_box);
	/// Removes a leaf; its handle is dead afterwards.
	void remove(const ID &p_id);
	/// Removes everything; every handle is dead.
	void clear();
	/// Runs that many optimisation passes (each moves one leaf); a negative count runs one per leaf.
	void optimize_incremental(int p_passes);

	/// An owner's tag, settable only while the tree is empty.
	void set_index(uint32_t p_index);
	_FORCE_INLINE_ uint32_t get_index() const { return index; }

	_FORCE_INLINE_ bool is_empty() const { return bvh_root == nullptr; }
	_FORCE_INLINE_ int get_leaf_count() const { return leaf_count; }
	_FORCE_INLINE_ const Node *get_root() const { return bvh_root; }

	// Queries call `p_result(void *data)` for every leaf found, in tree order, and stop early
	// when it returns true. No recursion; no allocation while the tree is under 128 levels deep.

	/// Leaves whose boxes meet the query box (touching counts).
	template <typename QueryResult>
	void aabb_query(const AABB &p_box, QueryResult &&p_result) const;
	/// Leaves whose boxes the segment from p_from to p_to touches.
	template <typename QueryResult>
	void ray_query(const Vector3 &p_from, const Vector3 &p_to, QueryResult &&p_result) const;
	/// Leaves whose boxes may meet the convex volume bounded by the planes (normals pointing out);
	/// the volume's corner points, when given, reject boxes wholly beside it.
	template <typename QueryResult>
	void convex_query(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count, QueryResult &&p_result) const;

	static _FORCE_INLINE_ Volume volume_from_aabb(const AABB &p_box) {
		return { p_box.position, Vector3(p_box.position.x + p_box.size.x, p_box.position.y + p_box.size.y, p_box.position.z + p_box.size.z) };
	}

	DynamicBVH() = default;
	DynamicBVH(const DynamicBVH &) = delete;
	DynamicBVH &operator=(const DynamicBVH &) = delete;
	~DynamicBVH();

private:
	PagedAllocator<Node> node_pool;
	Node *bvh_root = nullptr;
	int leaf_count = 0;
	uint32_t optimize_counter = 0;
	uint32_t index = 0;

	Node *_create_node(Node *p_parent, void *p_data);
	Node *_create_node_with_volume(Node *p_parent, const Volume &p_volume, void *p_data);
	Node *_create_node_union(Node *p_parent, const Volume &p_a, const Volume &p_b);
	void _delete_node(Node *p_node);
	void _insert_leaf(Node *p_root, Node *p_leaf);
	void _remove_leaf(Node *p_leaf);
	Node *_node_sort(Node *p_node);

	template <typename NodeTest, typename QueryResult>
	void _walk(const NodeTest &p_test, QueryResult &p_result) const;
};

template <typename NodeTest, typename QueryResult>
void DynamicBVH::_walk(const NodeTest &p_test, QueryResult &p_result) const {
	if (!bvh_root) {
		return;
	}
	static constexpr uint32_t FIXED_STACK = 128;
	const Node *fixed_stack[FIXED_STACK];
	LocalVector<const Node *> grown_stack;
	const Node **stack = fixed_stack;
	uint32_t threshold = FIXED_STACK - 2;
	uint32_t depth = 1;
	stack[0] = bvh_root;
	while (depth > 0) {
		const Node *n = stack[--depth];
		if (!p_test(n->volume)) {
			continue;
		}
		if (n->is_internal()) {
			if (depth > threshold) {
				if (grown_stack.size() == 0) {
					grown_stack.resize(FIXED_STACK * 2);
					for (uint32_t i = 0; i < depth; i++) {
						grown_stack[i] = fixed_stack[i];
					}
				} else {
					grown_stack.resize(grown_stack.size() * 2);
				}
				stack = grown_stack.ptr();
				threshold = grown_stack.size() - 2;
			}
			stack[depth++] = n->children[0];
			stack[depth++] = n->children[1];
		} else if (p_result(n->data)) {
			return;
		}
	}
}

template <typename QueryResult>
void DynamicBVH::aabb_query(const AABB &p_box, QueryResult &&p_result) const {
	const Volume volume = volume_from_aabb(p_box);
	_walk([&](const Volume &p_volume) { return p_volume.intersects(volume); }, p_result);
}

template <typename QueryResult>
void DynamicBVH::ray_query(const Vector3 &p_from, const Vector3 &p_to, QueryResult &&p_result) const {
	const Vector3 dir(p_to.x - p_from.x, p_to.y - p_from.y, p_to.z - p_from.z);
	_walk([&](const Volume &p_volume) { return p_volume.intersects_segment(p_from, dir); }, p_result);
}

template <typename QueryResult>
void DynamicBVH::convex_query(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count, QueryResult &&p_result) const {
	_walk([&](const Volume &p_volume) { return p_volume.intersects_convex(p_planes, p_plane_count, p_points, p_point_count); }, p_result);
}
