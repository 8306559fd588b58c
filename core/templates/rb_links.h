#pragma once

// The tree links shared by RBMap and RBSet: the record every element starts with, the one leaf
// sentinel that all trees of the process point to, the rotations, and the steps that link,
// unlink and rebalance elements (the containers only search, allocate and free). The leaf
// sentinel is constant-initialised (safe for trees built during static initialisation) and only
// read, so trees on different threads do not interfere; the trees themselves refuse to paint it
// red.

#include "core/errors/error_macros.h"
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

// ---- Tree steps shared by RBMap and RBSet -------------------------------------------------
// p_root is the tree's root sentinel (the top element is its left child), p_nil the leaf
// sentinel. None of them allocates or frees: the containers own their elements.

// Colours an element; the leaf sentinel is never painted red.
inline void rb_set_color(RBLinks *p_node, int p_color, RBLinks *p_nil) {
	FAIL_IF(p_node == p_nil && p_color == RBLinks::RED);
	p_node->color = p_color;
}

// A fresh root sentinel: black, with no elements below it.
inline void rb_init_root(RBLinks *p_root, RBLinks *p_nil) {
	p_root->color = RBLinks::BLACK;
	p_root->left = p_nil;
	p_root->right = p_nil;
	p_root->parent = p_nil;
}

// The first and last element in key order; null for a missing or empty tree.
inline RBLinks *rb_first(RBLinks *p_root, RBLinks *p_nil) {
	return (!p_root || p_root->left == p_nil) ? nullptr : rb_leftmost(p_root->left, p_nil);
}

inline RBLinks *rb_last(RBLinks *p_root, RBLinks *p_nil) {
	return (!p_root || p_root->left == p_nil) ? nullptr : rb_rightmost(p_root->left, p_nil);
}

// Restores the red-black properties after a red leaf was added below a red parent.
inline void rb_insert_fix(RBLinks *p_new_node, RBLinks *p_root, RBLinks *p_nil) {
	RBLinks *node = p_new_node;
	RBLinks *nparent = node->parent;
	while (nparent->color == RBLinks::RED) {
		RBLinks *ngrand_parent = nparent->parent;
		if (nparent == ngrand_parent->left) {
			if (ngrand_parent->right->color == RBLinks::RED) {
				rb_set_color(nparent, RBLinks::BLACK, p_nil);
				rb_set_color(ngrand_parent->right, RBLinks::BLACK, p_nil);
				rb_set_color(ngrand_parent, RBLinks::RED, p_nil);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->right) {
					rb_turn_left(nparent, p_nil);
					node = nparent;
					nparent = node->parent;
				}
				rb_set_color(nparent, RBLinks::BLACK, p_nil);
				rb_set_color(ngrand_parent, RBLinks::RED, p_nil);
				rb_turn_right(ngrand_parent, p_nil);
			}
		} else {
			if (ngrand_parent->left->color == RBLinks::RED) {
				rb_set_color(nparent, RBLinks::BLACK, p_nil);
				rb_set_color(ngrand_parent->left, RBLinks::BLACK, p_nil);
				rb_set_color(ngrand_parent, RBLinks::RED, p_nil);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->left) {
					rb_turn_right(nparent, p_nil);
					node = nparent;
					nparent = node->parent;
				}
				rb_set_color(nparent, RBLinks::BLACK, p_nil);
				rb_set_color(ngrand_parent, RBLinks::RED, p_nil);
				rb_turn_left(ngrand_parent, p_nil);
			}
		}
	}
	rb_set_color(p_root->left, RBLinks::BLACK, p_nil);
}

// Hangs a new element as the left or right leaf of p_parent (the root sentinel: left), threads
// it into the order chain and rebalances.
inline void rb_link_leaf(RBLinks *p_node, RBLinks *p_parent, bool p_as_left, RBLinks *p_root, RBLinks *p_nil) {
	p_node->color = RBLinks::RED;
	p_node->right = p_nil;
	p_node->left = p_nil;
	p_node->parent = p_parent;
	if (p_as_left) {
		p_parent->left = p_node;
	} else {
		p_parent->right = p_node;
	}
	p_node->_succ = rb_leaf_successor(p_node, p_root);
	p_node->_pred = rb_leaf_predecessor(p_node, p_root);
	if (p_node->_succ) {
		p_node->_succ->_pred = p_node;
	}
	if (p_node->_pred) {
		p_node->_pred->_succ = p_node;
	}
	rb_insert_fix(p_node, p_root, p_nil);
}

// Restores the black heights after a black element was spliced out; p_sibling is the sibling
// of the emptied position.
inline void rb_erase_fix(RBLinks *p_sibling, RBLinks *p_root, RBLinks *p_nil) {
	RBLinks *node = p_nil;
	RBLinks *sibling = p_sibling;
	RBLinks *parent = sibling->parent;

	while (node != p_root->left) {
		if (sibling->color == RBLinks::RED) {
			rb_set_color(sibling, RBLinks::BLACK, p_nil);
			rb_set_color(parent, RBLinks::RED, p_nil);
			if (sibling == parent->right) {
				sibling = sibling->left;
				rb_turn_left(parent, p_nil);
			} else {
				sibling = sibling->right;
				rb_turn_right(parent, p_nil);
			}
		}

		if ((sibling->left->color == RBLinks::BLACK) && (sibling->right->color == RBLinks::BLACK)) {
			rb_set_color(sibling, RBLinks::RED, p_nil);
			if (parent->color == RBLinks::RED) {
				rb_set_color(parent, RBLinks::BLACK, p_nil);
				break;
			}
			node = parent;
			parent = node->parent;
			sibling = (node == parent->left) ? parent->right : parent->left;
		} else {
			if (sibling == parent->right) {
				if (sibling->right->color == RBLinks::BLACK) {
					rb_set_color(sibling->left, RBLinks::BLACK, p_nil);
					rb_set_color(sibling, RBLinks::RED, p_nil);
					rb_turn_right(sibling, p_nil);
					sibling = sibling->parent;
				}
				rb_set_color(sibling, parent->color, p_nil);
				rb_set_color(parent, RBLinks::BLACK, p_nil);
				rb_set_color(sibling->right, RBLinks::BLACK, p_nil);
				rb_turn_left(parent, p_nil);
			} else {
				if (sibling->left->color == RBLinks::BLACK) {
					rb_set_color(sibling->right, RBLinks::BLACK, p_nil);
					rb_set_color(sibling, RBLinks::RED, p_nil);
					rb_turn_left(sibling, p_nil);
					sibling = sibling->parent;
				}
				rb_set_color(sibling, parent->color, p_nil);
				rb_set_color(parent, RBLinks::BLACK, p_nil);
				rb_set_color(sibling->left, RBLinks::BLACK, p_nil);
				rb_turn_right(parent, p_nil);
			}
			break;
		}
	}

	FAIL_IF(p_nil->color != RBLinks::BLACK);
}

// Takes an element out of the tree and the order chain and rebalances; the caller frees it.
inline void rb_unlink(RBLinks *p_node, RBLinks *p_root, RBLinks *p_nil) {
	RBLinks *rp = ((p_node->left == p_nil) || (p_node->right == p_nil)) ? p_node : p_node->_succ;
	RBLinks *node = (rp->left == p_nil) ? rp->right : rp->left;

	RBLinks *sibling;
	if (rp == rp->parent->left) {
		rp->parent->left = node;
		sibling = rp->parent->right;
	} else {
		rp->parent->right = node;
		sibling = rp->parent->left;
	}

	if (node->color == RBLinks::RED) {
		node->parent = rp->parent;
		rb_set_color(node, RBLinks::BLACK, p_nil);
	} else if (rp->color == RBLinks::BLACK && rp->parent != p_root) {
		rb_erase_fix(sibling, p_root, p_nil);
	}

	if (rp != p_node) {
		FAIL_IF(rp == p_nil);

		rp->left = p_node->left;
		rp->right = p_node->right;
		rp->parent = p_node->parent;
		rb_set_color(rp, p_node->color, p_nil);
		if (p_node->left != p_nil) {
			p_node->left->parent = rp;
		}
		if (p_node->right != p_nil) {
			p_node->right->parent = rp;
		}
		if (p_node == p_node->parent->left) {
			p_node->parent->left = rp;
		} else {
			p_node->parent->right = rp;
		}
	}

	if (p_node->_succ) {
		p_node->_succ->_pred = p_node->_pred;
	}
	if (p_node->_pred) {
		p_node->_pred->_succ = p_node->_succ;
	}
}
