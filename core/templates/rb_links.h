#pragma once

// The tree links shared by RBMap and RBSet: the record every element starts with, the one leaf
// sentinel that all trees of the process point to, and the rotations. The leaf sentinel is
// constant-initialised (safe for trees built during static initialisation) and only read, so
// trees on different threads do not interfere; the trees themselves refuse to paint it red.

#include "core/typedefs.h"

// The links of a red-black tree element, threaded in key order through _succ and _pred.
struct RBLinks {
	enum : int {
		RED = 0,
		BLACK = 1,
	};

	int color = RED;
	RBLinks *right = nullptr;
	RBLinks *left = nullptr;
	RBLinks *parent = nullptr;
	RBLinks *_succ = nullptr; // Next in key order; null for the last element.
	RBLinks *_pred = nullptr; // Previous in key order; null for the first element.
};

// The shared leaf sentinel: black, its tree links pointing to itself, no order neighbours.
struct _GlobalNilClass {
	static RBLinks _nil;
};
inline constinit RBLinks _GlobalNilClass::_nil = { RBLinks::BLACK, &_GlobalNilClass::_nil, &_GlobalNilClass::_nil, &_GlobalNilClass::_nil, nullptr, nullptr };

// Rotation at X with Y = X's right child: Y takes X's place, X becomes Y's left child.
// The leaf sentinel is never re-parented.
inline void rb_turn_left(RBLinks *p_node, RBLinks *p_nil) {
	RBLinks *r = p_node->right;
	p_node->right = r->left;
	if (r->left != p_nil) {
		r->left->parent = p_node;
	}
	r->parent = p_node->parent;
	if (p_node == p_node->parent->left) {
		p_node->parent->left = r;
	} else {
		p_node->parent->right = r;
	}
	r->left = p_node;
	p_node->parent = r;
}

// The mirror image of rb_turn_left.
inline void rb_turn_right(RBLinks *p_node, RBLinks *p_nil) {
	RBLinks *l = p_node->left;
	p_node->left = l->right;
	if (l->right != p_nil) {
		l->right->parent = p_node;
	}
	l->parent = p_node->parent;
	if (p_node == p_node->parent->right) {
		p_node->parent->right = l;
	} else {
		p_node->parent->left = l;
	}
	l->right = p_node;
	p_node->parent = l;
}

// In-order neighbours of a new leaf, found by walking up towards the root sentinel: the
// successor is the first ancestor reached from its left subtree, the predecessor the first one
// reached from its right subtree; null when the walk arrives at the root sentinel.
inline RBLinks *rb_leaf_successor(RBLinks *p_leaf, RBLinks *p_root) {
	RBLinks *node = p_leaf;
	while (node->parent != p_root) {
		if (node == node->parent->left) {
			return node->parent;
		}
		node = node->parent;
	}
	return nullptr;
}

inline RBLinks *rb_leaf_predecessor(RBLinks *p_leaf, RBLinks *p_root) {
	RBLinks *node = p_leaf;
	while (node->parent != p_root) {
		if (node == node->parent->right) {
			return node->parent;
		}
		node = node->parent;
	}
	return nullptr;
}

// The smallest and largest element below p_top (which is not the leaf sentinel).
inline RBLinks *rb_leftmost(RBLinks *p_top, RBLinks *p_nil) {
	while (p_top->left != p_nil) {
		p_top = p_top->left;
	}
	return p_top;
}

inline RBLinks *rb_rightmost(RBLinks *p_top, RBLinks *p_nil) {
	while (p_top->right != p_nil) {
		p_top = p_top->right;
	}
	return p_top;
}
