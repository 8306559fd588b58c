/*
 * Exercises the red-black map and set through their public calls and, underneath, through the tree
 * links their elements inherit. The helpers walk those links, check colours, parents and black
 * heights, and compare the tree with the chain that next() and prev() follow. Small scenarios
 * cover insertion, lookup, erasure, clearing, copying and custom ordering. A seeded random run
 * then compares both containers with std::map and std::set, and a death test covers the read-only
 * subscript.
 */
#include "core/templates/rb_map.h"
#include "core/templates/rb_set.h"

#include "tests/core/templates/container_test_utils.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const RBLinks *nil_sentinel() {
	return &_GlobalNilClass::_nil;
}

// One leaf object stands in for the missing children of all these trees, so a rotation or erase
// that left a colour or parent in it would affect other containers too.
void expect_nil_untouched() {
	const RBLinks *nil = nil_sentinel();
	EXPECT_EQ(nil->color, RBLinks::BLACK);
	EXPECT_EQ(nil->left, nil);
	EXPECT_EQ(nil->right, nil);
	EXPECT_EQ(nil->parent, nil);
	EXPECT_EQ(nil->_succ, nullptr);
	EXPECT_EQ(nil->_pred, nullptr);
}

// Checks the subtree's links and colours; returns its black height (the leaf counts 1).
int check_subtree(const RBLinks *p_node, std::vector<const RBLinks *> &r_in_order, int &r_height) {
	const RBLinks *nil = nil_sentinel();
	if (p_node == nil) {
		r_height = 0;
		return 1;
	}
	if (p_node->left != nil) {
		EXPECT_EQ(p_node->left->parent, p_node);
	}
	if (p_node->right != nil) {
		EXPECT_EQ(p_node->right->parent, p_node);
	}
	if (p_node->color == RBLinks::RED) {
		// A missing child passes this test because the sentinel is black.
		EXPECT_EQ(p_node->left->color, RBLinks::BLACK) << "red element with a red child";
		EXPECT_EQ(p_node->right->color, RBLinks::BLACK) << "red element with a red child";
	} else {
		EXPECT_EQ(p_node->color, RBLinks::BLACK);
	}
	int left_height = 0;
	int right_height = 0;
	const int left_black = check_subtree(p_node->left, r_in_order, left_height);
	r_in_order.push_back(p_node);
	const int right_black = check_subtree(p_node->right, r_in_order, right_height);
	EXPECT_EQ(left_black, right_black) << "unequal black heights";
	r_height = 1 + std::max(left_height, right_height);
	// A red node above two leaves returns 1 and a black one 2, so recolouring only one side shows
	// up as a mismatch in the parent.
	return left_black + (p_node->color == RBLinks::BLACK ? 1 : 0);
}

// Red-black properties, parent links, the order chain in both directions and the shared leaf
// sentinel, reached from the container's elements. Returns the elements in key order.
template <typename Container>
std::vector<const RBLinks *> expect_valid_tree(const Container &p_container) {
	expect_nil_untouched();
	std::vector<const RBLinks *> in_order;
	if (p_container.size() == 0) {
		EXPECT_EQ(p_container.front(), nullptr);
		EXPECT_EQ(p_container.back(), nullptr);
		return in_order;
	}
	const RBLinks *nil = nil_sentinel();
	// The container keeps a header node above the top element, with the tree as its left child and
	// the sentinel as its parent. Climbing from front() therefore stops at the node whose
	// grandparent is the sentinel; in a one-element tree that is front() itself.
	const RBLinks *top = p_container.front();
	while (top->parent->parent != nil) {
		top = top->parent;
	}
	const RBLinks *root = top->parent;
	EXPECT_EQ(root->left, top);
	EXPECT_EQ(root->right, nil);
	EXPECT_EQ(root->color, RBLinks::BLACK);
	EXPECT_EQ(top->color, RBLinks::BLACK);

	int height = 0;
	check_subtree(top, in_order, height);
	EXPECT_EQ(int(in_order.size()), p_container.size());
	// A red-black tree with n elements is at most 2 * log2(n + 1) high: for 1000 elements that is
	// about 19.9, so 19 levels pass and 20 fail.
	EXPECT_LE(height, 2.0 * std::log2(double(p_container.size()) + 1.0));

	// The order chain visits the tree's elements in in-order sequence, both ways.
	std::vector<const RBLinks *> forward;
	for (auto *e = p_container.front(); e; e = e->next()) {
		forward.push_back(e);
	}
	EXPECT_EQ(forward, in_order);
	std::vector<const RBLinks *> backward;
	for (auto *e = p_container.back(); e; e = e->prev()) {
		backward.insert(backward.begin(), e);
	}
	EXPECT_EQ(backward, in_order);
	return in_order;
}

template <typename K, typename V>
std::vector<std::pair<K, V>> entries_of(const RBMap<K, V> &p_map) {
	std::vector<std::pair<K, V>> out;
	for (const auto &e : p_map) {
		out.emplace_back(e.key(), e.value());
	}
	return out;
}

template <typename T, typename C>
std::vector<T> set_values(const RBSet<T, C> &p_set) {
	std::vector<T> out;
	for (const T &v : p_set) {
		out.push_back(v);
	}
	return out;
}

// Counts constructed objects that are not yet destroyed. Declaring the copy constructor suppresses
// the implicit move constructor, so moves are counted as copies; assignment creates no object and
// leaves the count alone.
struct RBTracked {
	static inline int live = 0;
	int value = 0;

	RBTracked() { live++; }
	RBTracked(int p_value) :
			value(p_value) { live++; }
	RBTracked(const RBTracked &p_other) :
			value(p_other.value) { live++; }
	RBTracked &operator=(const RBTracked &) = default;
	~RBTracked() { live--; }
	bool operator<(const RBTracked &p_other) const { return value < p_other.value; }
};

} // namespace

TEST(RBMap, AscendingInsertionStaysBalancedAndOrdered) {
	RBMap<int, int> map;
	// Ascending keys would turn an unbalanced tree into a list, and the descending run below
	// forces the mirrored rotations.
	for (int i = 1; i <= 1000; i++) {
		map.insert(i, i * 10);
	}
	EXPECT_EQ(map.size(), 1000);
	expect_valid_tree(map);
	int expected = 1;
	for (const RBMap<int, int>::Element *e = map.front(); e; e = e->next()) {
		EXPECT_EQ(e->key(), expected);
		EXPECT_EQ(e->value(), expected * 10);
		expected++;
	}
	// Ending at 1001 proves that the chain held exactly 1000 elements, since a chain cut short
	// would still pass the loop.
	EXPECT_EQ(expected, 1001);
	EXPECT_EQ(map.back()->key(), 1000);

	RBSet<int> set;
	for (int i = 1000; i >= 1; i--) {
		set.insert(i);
	}
	const std::vector<const RBLinks *> elements = expect_valid_tree(set);
	EXPECT_EQ(elements.size(), 1000u);
	EXPECT_EQ(set.front()->get(), 1);
}

TEST(RBMap, InsertingAnEquivalentKey) {
	RBMap<std::string, int> map;
	RBMap<std::string, int>::Element *first = map.insert("a", 1);
	RBMap<std::string, int>::Element *again = map.insert("a", 2);
	EXPECT_EQ(first, again);
	EXPECT_EQ(map.size(), 1);
	EXPECT_EQ(first->value(), 2);

	RBSet<std::string> set;
	RBSet<std::string>::Element *s1 = set.insert("a");
	RBSet<std::string>::Element *s2 = set.insert("a");
	EXPECT_EQ(s1, s2);
	EXPECT_EQ(set.size(), 1);
}

TEST(RBMap, FindHasAndTheWritableSubscript) {
	RBMap<int, std::string> map;
	EXPECT_EQ(map.find(1), nullptr);
	EXPECT_FALSE(map.has(1));
	map[3] = "three";
	EXPECT_EQ(map[5], "");
	EXPECT_EQ(map.size(), 2);
	ASSERT_NE(map.find(3), nullptr);
	EXPECT_EQ(map.find(3)->value(), "three");
	EXPECT_TRUE(map.has(5));
	const RBMap<int, std::string> &read_only = map;
	EXPECT_EQ(read_only[3], "three");
	EXPECT_EQ(entries_of(map), (std::vector<std::pair<int, std::string>>{ { 3, "three" }, { 5, "" } }));
}

TEST(RBMap, ErasingAnElementWithTwoChildrenKeepsTheOrderChain) {
	RBMap<int, int> map;
	for (int k : { 50, 30, 70, 20, 40, 60, 80 }) {
		map.insert(k, k);
	}
	// The seven inserts build a full tree with 50 on top, so 30 has children 20 and 40. The
	// assertions stop the test if balancing ever gives another shape, since the checks below
	// depend on it.
	RBMap<int, int>::Element *e30 = map.find(30);
	ASSERT_NE(e30->left, nil_sentinel());
	ASSERT_NE(e30->right, nil_sentinel());
	RBMap<int, int>::Element *e20 = map.find(20);
	RBMap<int, int>::Element *e40 = map.find(40);
	// Read before the erase, because e30 must not be used afterwards.
	const RBLinks *old_parent = e30->parent;

	EXPECT_TRUE(map.erase(30));
	EXPECT_EQ(e20->next(), e40);
	EXPECT_EQ(e40->prev(), e20);
	// The successor took the erased element's place in the tree.
	EXPECT_EQ(e40->parent, old_parent);
	EXPECT_EQ(e40->left, e20);
	EXPECT_EQ(e20->parent, e40);
	EXPECT_FALSE(map.has(30));
	EXPECT_FALSE(map.erase(30));
	expect_valid_tree(map);
	// Elements that stay keep their addresses.
	EXPECT_EQ(map.find(20), e20);
	EXPECT_EQ(map.find(40), e40);
}

TEST(RBMap, ErasingEverythingLeavesAnEmptyTree) {
	RBMap<int, int> map;
	for (int i = 0; i < 100; i++) {
		// 37 and 53 share no factor with 100, so each product runs through all keys 0 to 99 once:
		// insertion goes 0, 37, 74, 11 and removal 0, 53, 6, 59.
		map.insert((i * 37) % 100, i);
	}
	for (int i = 0; i < 100; i++) {
		EXPECT_TRUE(map.erase((i * 53) % 100));
	}
	EXPECT_EQ(map.size(), 0);
	EXPECT_EQ(map.front(), nullptr);
	expect_nil_untouched();
	map.insert(1, 1);
	expect_valid_tree(map);

	RBSet<int> set;
	set.insert(1);
	set.insert(2);
	set.erase(set.front());
	set.erase(set.front());
	EXPECT_EQ(set.size(), 0);
	EXPECT_EQ(set.front(), nullptr);
	set.erase(static_cast<RBSet<int>::Element *>(nullptr));
}

TEST(RBMap, ClearReleasesEverythingAndAllowsNewInsertions) {
	RBTracked::live = 0;
	{
		RBMap<RBTracked, RBTracked> map;
		for (int i = 0; i < 50; i++) {
			map.insert(RBTracked(i), RBTracked(-i));
		}
		// The temporaries die at the end of each insert statement, leaving 50 keys and 50 values.
		EXPECT_EQ(RBTracked::live, 100);
		map.clear();
		EXPECT_EQ(RBTracked::live, 0);
		EXPECT_EQ(map.size(), 0);
		EXPECT_EQ(map.front(), nullptr);
		map.clear();
		map.insert(RBTracked(7), RBTracked(8));
		EXPECT_EQ(map.size(), 1);
		EXPECT_EQ(map.front()->value().value, 8);

		RBSet<RBTracked> set;
		set.insert(RBTracked(1));
		set.insert(RBTracked(2));
		EXPECT_TRUE(set.erase(RBTracked(1)));
		// One map entry holds two objects and the remaining set element one.
		EXPECT_EQ(RBTracked::live, 3);
	}
	EXPECT_EQ(RBTracked::live, 0);
}

TEST(RBMap, CopiesAreIndependent) {
	RBMap<int, int> a;
	for (int i = 0; i < 20; i++) {
		a.insert(i, i);
	}
	RBMap<int, int> b = a;
	b[3] = 99;
	b.erase(4);
	EXPECT_EQ(a[3], 3);
	EXPECT_TRUE(a.has(4));
	EXPECT_EQ(b.size(), 19);
	expect_valid_tree(b);

	RBMap<int, int> moved = std::move(b);
	EXPECT_EQ(moved.size(), 19);
	EXPECT_EQ(b.size(), 0);
	EXPECT_EQ(b.front(), nullptr);
	// The target still holds 20 elements, so assignment has to drop them: key 4 disappears and key
	// 3 reads 99.
	a = moved;
	EXPECT_EQ(a.size(), 19);
	EXPECT_EQ(a[3], 99);

	RBSet<int> s1;
	s1.insert(1);
	RBSet<int> s2 = s1;
	s2.insert(2);
	EXPECT_EQ(set_values(s1), (std::vector<int>{ 1 }));
	EXPECT_EQ(set_values(s2), (std::vector<int>{ 1, 2 }));
}

TEST(RBMap, ACustomComparatorOrdersTheIteration) {
	struct Greater {
		bool operator()(int p_a, int p_b) const { return p_a > p_b; }
	};
	RBSet<int, Greater> set;
	for (int v : { 3, 1, 4, 1, 5, 9, 2, 6 }) {
		set.insert(v);
	}
	EXPECT_EQ(set_values(set), (std::vector<int>{ 9, 6, 5, 4, 3, 2, 1 }));
	expect_valid_tree(set);
	EXPECT_TRUE(set.has(4));
	EXPECT_FALSE(set.has(7));
}

namespace {

// Random inserts, erases (by key and by element) and clears on a map and a set against the
// standard ones; the trees are validated every `p_validate_every` steps and at the end.
void run_random_tree_operations(uint32_t p_seed, int p_key_range, int p_steps, int p_validate_every) {
	// The standard fixes the mt19937 sequence for a given seed, so a failing run can be repeated.
	std::mt19937 rng(p_seed);
	RBMap<int, int> map;
	std::map<int, int> reference;
	RBSet<int> set;
	std::set<int> reference_set;
	for (int step = 0; step < p_steps; step++) {
		const int key = int(rng() % uint32_t(p_key_range));
		const unsigned op = rng() % 100;
		// Rolls 0 to 49 write, 50 to 84 erase by key, 85 to 98 erase from the map through the
		// found element, and 99 clears the map, but only on steps divisible by 7. The last two
		// leave the set alone, so map and set drift apart and each needs its own reference.
		if (op < 50) {
			const int value = int(rng());
			if (op < 25) {
				map.insert(key, value);
			} else {
				map[key] = value;
			}
			reference[key] = value;
			set.insert(key);
			reference_set.insert(key);
		} else if (op < 85) {
			EXPECT_EQ(map.erase(key), reference.erase(key) == 1);
			EXPECT_EQ(set.erase(key), reference_set.erase(key) == 1);
		} else if (op < 99) {
			RBMap<int, int>::Element *e = map.find(key);
			EXPECT_EQ(e != nullptr, reference.count(key) == 1);
			if (e) {
				EXPECT_EQ(e->value(), reference[key]);
				map.erase(e);
				reference.erase(key);
			}
		} else if (step % 7 == 0) {
			map.clear();
			reference.clear();
		}
		ASSERT_EQ(map.size(), int(reference.size()));
		ASSERT_EQ(set.size(), int(reference_set.size()));

		if (step % p_validate_every == 0 || step == p_steps - 1) {
			expect_valid_tree(map);
			expect_valid_tree(set);
			EXPECT_EQ(entries_of(map), (std::vector<std::pair<int, int>>(reference.begin(), reference.end())));
			EXPECT_EQ(set_values(set), std::vector<int>(reference_set.begin(), reference_set.end()));
			// EXPECT failures do not stop the loop, so this ends the run at the first bad
			// validation and names the step. FAIL returns from the function, which must therefore
			// return void.
			if (::testing::Test::HasFailure()) {
				FAIL() << "at step " << step;
			}
		}
	}
}

} // namespace

TEST(RBMap, RandomOperationsMatchStdMapAndKeepTheTreeValid) {
	run_random_tree_operations(20240611, 700, 30000, 500);
}

// A small tree, where every step rotates near the top: validated after every step.
TEST(RBMap, RandomOperationsKeepASmallTreeValidAfterEveryStep) {
	run_random_tree_operations(7, 48, 4000, 1);
}

// A const map cannot insert a missing key, so the subscript aborts. An empty map fails on its
// missing root; one with an entry gets past that and fails when the lookup finds nothing.
TEST(RBMapDeathTest, ReadOnlySubscriptNeedsTheKey) {
	const RBMap<int, int> empty;
	EXPECT_DEATH(
			{
				ReportEcho echo;
				(void)empty[1];
			},
			"\\[operator\\[\\]\\] FATAL: Condition \"!_data._root\" is true\\.");
	RBMap<int, int> map;
	map.insert(1, 1);
	const RBMap<int, int> &read_only = map;
	EXPECT_DEATH(
			{
				ReportEcho echo;
				(void)read_only[2];
			},
			"\\[operator\\[\\]\\] FATAL: Condition \"!e\" is true\\.");
}
