// DynamicBVH: placement of leaves next to their nearest neighbour, refitting, removal and the
// incremental optimisation pass. Every walk is a loop: the tree may be as deep as it has leaves.

#include "core/math/dynamic_bvh.h"

#include <cmath>
#include <cstdint>

namespace {

// The per-axis union (the smaller min and the larger max, the first box's on ties of neither).
_FORCE_INLINE_ DynamicBVH::Volume _merge(const DynamicBVH::Volume &p_a, const DynamicBVH::Volume &p_b) {
	DynamicBVH::Volume r;
	for (int i = 0; i < 3; i++) {
		r.min[i] = p_a.min[i] < p_b.min[i] ? p_a.min[i] : p_b.min[i];
		r.max[i] = p_a.max[i] > p_b.max[i] ? p_a.max[i] : p_b.max[i];
	}
	return r;
}

// Manhattan distance of the doubled centres: additions and absolute values only.
_FORCE_INLINE_ real_t _proximity(const DynamicBVH::Volume &p_a, const DynamicBVH::Volume &p_b) {
	const real_t dx = (p_a.min.x + p_a.max.x) - (p_b.min.x + p_b.max.x);
	const real_t dy = (p_a.min.y + p_a.max.y) - (p_b.min.y + p_b.max.y);
	const real_t dz = (p_a.min.z + p_a.max.z) - (p_b.min.z + p_b.max.z);
	return std::fabs(dz) + (std::fabs(dy) + std::fabs(dx));
}

// Which of the two boxes is nearer to the first one; ties go to the second.
_FORCE_INLINE_ int _select(const DynamicBVH::Volume &p_o, const DynamicBVH::Volume &p_a, const DynamicBVH::Volume &p_b) {
	return _proximity(p_o, p_a) < _proximity(p_o, p_b) ? 0 : 1;
}

} // namespace

bool DynamicBVH::Volume::intersects_segment(const Vector3 &p_from, const Vector3 &p_dir) const {
	real_t t_min = 0;
	real_t t_max = 1;
	for (int i = 0; i < 3; i++) {
		if (p_dir[i] == 0) {
			if (p_from[i] < min[i] || p_from[i] > max[i]) {
				return false;
			}
			continue;
		}
		real_t t0 = (min[i] - p_from[i]) / p_dir[i];
		real_t t1 = (max[i] - p_from[i]) / p_dir[i];
		if (t0 > t1) {
			const real_t swap = t0;
			t0 = t1;
			t1 = swap;
		}
		t_min = t0 > t_min ? t0 : t_min;
		t_max = t1 < t_max ? t1 : t_max;
		if (!(t_min <= t_max)) {
			return false;
		}
	}
	return true;
}

bool DynamicBVH::Volume::intersects_convex(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count) const {
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		// The corner least far along the normal: when even it lies over the plane, all do.
		const Vector3 nearest(p.normal.x > 0 ? min.x : max.x, p.normal.y > 0 ? min.y : max.y, p.normal.z > 0 ? min.z : max.z);
		if (p.normal.dot(nearest) > p.d) {
			return false;
		}
	}
	// Separation along the box's own axes: every point of the volume beyond the same face.
	for (int axis = 0; axis < 3 && p_point_count > 0; axis++) {
		int below = 0;
		int above = 0;
		for (int i = 0; i < p_point_count; i++) {
			below += p_points[i][axis] < min[axis];
			above += p_points[i][axis] > max[axis];
		}
		if (below == p_point_count || above == p_point_count) {
			return false;
		}
	}
	return true;
}

int DynamicBVH::Node::get_index_in_parent() const {
	FAIL_IF_NULL_V(parent, 0);
	return (parent->children[1] == this) ? 1 : 0;
}

/*************************************************************************/
/*  Nodes                                                                */
/*************************************************************************/

DynamicBVH::Node *DynamicBVH::_create_node(Node *p_parent, void *p_data) {
	Node *node = node_pool.alloc();
	CRASH_IF_MSG(node == nullptr, "Out of memory: cannot add a node to the bounding-volume tree.");
	node->parent = p_parent;
	node->data = p_data;
	return node;
}

DynamicBVH::Node *DynamicBVH::_create_node_with_volume(Node *p_parent, const Volume &p_volume, void *p_data) {
	Node *node = _create_node(p_parent, p_data);
	node->volume = p_volume;
	return node;
}

DynamicBVH::Node *DynamicBVH::_create_node_union(Node *p_parent, const Volume &p_a, const Volume &p_b) {
	Node *node = _create_node(p_parent, nullptr);
	node->volume = _merge(p_a, p_b);
	return node;
}

void DynamicBVH::_delete_node(Node *p_node) {
	node_pool.free(p_node);
}

/*************************************************************************/
/*  Attach and detach                                                    */
/*************************************************************************/

void DynamicBVH::_insert_leaf(Node *p_root, Node *p_leaf) {
	if (!bvh_root) {
		bvh_root = p_leaf;
		p_leaf->parent = nullptr;
		return;
	}

	Node *sibling = p_root;
	while (sibling->is_internal()) {
		sibling = sibling->children[_select(p_leaf->volume, sibling->children[0]->volume, sibling->children[1]->volume)];
	}

	Node *prev = sibling->parent;
	Node *node = _create_node_union(prev, p_leaf->volume, sibling->volume);
	if (prev) {
		prev->children[sibling->get_index_in_parent()] = node;
	} else {
		bvh_root = node;
	}
	node->children[0] = sibling;
	sibling->parent = node;
	node->children[1] = p_leaf;
	p_leaf->parent = node;

	// Refit upwards until an ancestor already holds the node below it.
	while (prev && !prev->volume.contains(node->volume)) {
		prev->volume = _merge(prev->children[0]->volume, prev->children[1]->volume);
		node = prev;
		prev = node->parent;
	}
}

void DynamicBVH::_remove_leaf(Node *p_leaf) {
	if (p_leaf == bvh_root) {
		bvh_root = nullptr;
		return;
	}

	Node *parent = p_leaf->parent;
	Node *prev = parent->parent;
	Node *sibling = parent->children[1 - p_leaf->get_index_in_parent()];
	if (!prev) {
		bvh_root = sibling;
		sibling->parent = nullptr;
		_delete_node(parent);
		return;
	}

	prev->children[parent->get_index_in_parent()] = sibling;
	sibling->parent = prev;
	_delete_node(parent);
	// Refit upwards until an ancestor's box comes out unchanged.
	while (prev) {
		const Volume old_volume = prev->volume;
		prev->volume = _merge(prev->children[0]->volume, prev->children[1]->volume);
		if (old_volume == prev->volume) {
			break;
		}
		prev = prev->parent;
	}
}

/*************************************************************************/
/*  Public operations                                                    */
/*************************************************************************/

DynamicBVH::ID DynamicBVH::insert(const AABB &p_box, void *p_userdata) {
	Node *leaf = _create_node_with_volume(nullptr, volume_from_aabb(p_box), p_userdata);
	_insert_leaf(bvh_root, leaf);
	leaf_count++;

	ID id;
	id.node = leaf;
	return id;
}

bool DynamicBVH::update(const ID &p_id, const AABB &p_box) {
	FAIL_IF_V(!p_id.is_valid(), false);
	Node *leaf = p_id.node;
	const Volume volume = volume_from_aabb(p_box);
	if (volume.min.is_equal_approx(leaf->volume.min) && volume.max.is_equal_approx(leaf->volume.max)) {
		return false;
	}

	_remove_leaf(leaf);
	leaf->volume = volume;
	_insert_leaf(bvh_root, leaf);
	return true;
}

void DynamicBVH::remove(const ID &p_id) {
	FAIL_IF(!p_id.is_valid());
	Node *leaf = p_id.node;
	_remove_leaf(leaf);
	_delete_node(leaf);
	leaf_count--;
}

void DynamicBVH::clear() {
	if (bvh_root) {
		// Post-order: both children (first, then second) before their parent.
		struct Entry {
			Node *node;
			int state; // 0: visit child 0 next, 1: child 1 next, 2: release the node.
		};
		LocalVector<Entry> stack;
		stack.push_back({ bvh_root, 0 });
		while (stack.size() > 0) {
			Entry &top = stack[stack.size() - 1];
			Node *node = top.node;
			if (node->is_leaf() || top.state == 2) {
				stack.resize(stack.size() - 1);
				_delete_node(node);
			} else {
				const int child = top.state++;
				stack.push_back({ node->children[child], 0 });
			}
		}
	}
	bvh_root = nullptr;
	leaf_count = 0;
	optimize_counter = 0;
}

// When the parent lies at a higher address than the node, the two trade places (and boxes), so
// that parents drift towards lower addresses; hands back the node now in p_node's position.
DynamicBVH::Node *DynamicBVH::_node_sort(Node *p_node) {
	Node *parent = p_node->parent;
	if (!parent || reinterpret_cast<uintptr_t>(parent) <= reinterpret_cast<uintptr_t>(p_node)) {
		return p_node;
	}

	const int i = p_node->get_index_in_parent();
	const int j = 1 - i;
	Node *sibling = parent->children[j];
	Node *grandparent = parent->parent;
	if (grandparent) {
		grandparent->children[parent->get_index_in_parent()] = p_node;
	} else {
		bvh_root = p_node;
	}
	sibling->parent = p_node;
	parent->parent = p_node;
	p_node->parent = grandparent;
	parent->children[0] = p_node->children[0];
	parent->children[1] = p_node->children[1];
	p_node->children[0]->parent = parent;
	p_node->children[1]->parent = parent;
	p_node->children[i] = parent;
	p_node->children[j] = sibling;
	const Volume volume = parent->volume;
	parent->volume = p_node->volume;
	p_node->volume = volume;
	return parent;
}

void DynamicBVH::optimize_incremental(int p_passes) {
	if (p_passes < 0) {
		p_passes = leaf_count;
	}
	if (!bvh_root) {
		return;
	}
	for (int pass = 0; pass < p_passes; pass++) {
		Node *node = bvh_root;
		uint32_t bit = 0;
		while (node->is_internal()) {
			node = _node_sort(node)->children[(optimize_counter >> bit) & 1];
			bit = (bit + 1) & 31;
		}
		_remove_leaf(node);
		_insert_leaf(bvh_root, node);
		optimize_counter++;
	}
}

void DynamicBVH::set_index(uint32_t p_index) {
	FAIL_IF(bvh_root != nullptr);
	index = p_index;
}

DynamicBVH::~DynamicBVH() {
	clear();
}
