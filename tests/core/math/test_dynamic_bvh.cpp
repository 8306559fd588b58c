/*
 * Checks a dynamic bounding volume tree through its node links, its handles and its query results.
 * Payloads are small integers cast to pointers, so hits can be compared as numbers, and inspect
 * walks the nodes to confirm the parent links and volumes. The first tests pin exact shapes after
 * a few inserts, updates and removes; later ones cover long chains, rays and a run of random
 * edits. That run keeps a plain list of boxes beside the tree and takes the expected hits from a
 * linear scan.
 */
#include "core/math/dynamic_bvh.h"

#include "core/misc/pcg32.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The number is stored in the pointer itself and is only compared or cast back, never
// dereferenced.
void *tag(uintptr_t p_value) {
	return reinterpret_cast<void *>(p_value);
}

AABB box(real_t p_x, real_t p_y, real_t p_z, real_t p_size = 1) {
	return AABB(Vector3(p_x, p_y, p_z), Vector3(p_size, p_size, p_size));
}

// Closed-box overlap, touching included.
bool meets(const AABB &p_a, const AABB &p_b) {
	for (int i = 0; i < 3; i++) {
		// Strict comparisons keep touching boxes together: [0, 1] and [1, 2] share the value 1 and
		// are not separated. One separating axis is enough to rule out contact.
		if (p_a.position[i] > p_b.position[i] + p_b.size[i] || p_a.position[i] + p_a.size[i] < p_b.position[i]) {
			return false;
		}
	}
	return true;
}

DynamicBVH::Volume volume(const AABB &p_box) {
	return DynamicBVH::volume_from_aabb(p_box);
}

std::vector<uintptr_t> query(const DynamicBVH &p_tree, const AABB &p_box) {
	std::vector<uintptr_t> found;
	p_tree.aabb_query(p_box, [&](void *p_data) {
		found.push_back(reinterpret_cast<uintptr_t>(p_data));
		// Returning false asks for the next hit; true would end the query at the first one.
		return false;
	});
	return found;
}

// Parent links, exact unions in every inner node, the leaf count and the depth.
struct TreeShape {
	int leaves = 0;
	// Counted in nodes: 0 for an empty tree and 1 for a lone leaf.
	int depth = 0;
	bool consistent = true;
};

// Uses its own stack instead of recursion because one test passes a chain hundreds of nodes deep.
TreeShape inspect(const DynamicBVH &p_tree) {
	TreeShape shape;
	if (!p_tree.get_root()) {
		return shape;
	}
	// A root that still points to a parent is a typical leftover of a removal, and the loop below
	// only checks the links of children.
	shape.consistent = p_tree.get_root()->parent == nullptr;
	std::vector<std::pair<const DynamicBVH::Node *, int>> stack = { { p_tree.get_root(), 1 } };
	while (!stack.empty()) {
		const auto [node, depth] = stack.back();
		stack.pop_back();
		shape.depth = std::max(shape.depth, depth);
		if (node->is_leaf()) {
			shape.leaves++;
			continue;
		}
		const DynamicBVH::Node *c0 = node->children[0];
		const DynamicBVH::Node *c1 = node->children[1];
		if (c0->parent != node || c1->parent != node) {
			shape.consistent = false;
		}
		DynamicBVH::Volume merged;
		for (int i = 0; i < 3; i++) {
			merged.min[i] = std::min(c0->volume.min[i], c1->volume.min[i]);
			merged.max[i] = std::max(c0->volume.max[i], c1->volume.max[i]);
		}
		// Compared without tolerance. Taking a minimum or maximum only picks one of the stored
		// values, so a correct union is bit for bit equal, and a volume that is merely large
		// enough still counts as wrong.
		if (!(merged == node->volume)) {
			shape.consistent = false;
		}
		stack.push_back({ c0, depth + 1 });
		stack.push_back({ c1, depth + 1 });
	}
	return shape;
}

} // namespace

TEST(DynamicBVH, FirstInsertsShapeTheRoot) {
	DynamicBVH tree;
	EXPECT_TRUE(tree.is_empty());
	const DynamicBVH::ID a = tree.insert(box(0, 0, 0), tag(1));
	// A single box needs no inner node, so its leaf is the root.
	ASSERT_EQ(tree.get_root(), a.get_node());
	EXPECT_TRUE(a.get_node()->is_leaf());
	EXPECT_EQ(a.get_node()->data, tag(1));
	EXPECT_EQ(tree.get_leaf_count(), 1);

	const DynamicBVH::ID b = tree.insert(box(4, 0, 0), tag(2));
	const DynamicBVH::Node *root = tree.get_root();
	ASSERT_TRUE(root->is_internal());
	// The second insert puts a new inner node on top, with the old leaf as first child and the new
	// one as second. The boxes cover 0 to 1 and 4 to 5 on x, so the union runs from 0 to 5.
	EXPECT_EQ(root->children[0], a.get_node());
	EXPECT_EQ(root->children[1], b.get_node());
	EXPECT_EQ(root->volume.min, Vector3(0, 0, 0));
	EXPECT_EQ(root->volume.max, Vector3(5, 1, 1));
	EXPECT_EQ(tree.get_leaf_count(), 2);
}

TEST(DynamicBVH, PlacementGoesToTheNearerChildAndTiesToTheSecond) {
	DynamicBVH tree;
	const DynamicBVH::ID left = tree.insert(box(-10, 0, 0), tag(1));
	const DynamicBVH::ID right = tree.insert(box(10, 0, 0), tag(2));
	// Nearer to the first child: pairs with it.
	const DynamicBVH::ID near_left = tree.insert(box(-8, 0, 0), tag(3));
	// The new leaf and the old one share a fresh inner node, which takes the old leaf's place
	// under the root.
	EXPECT_EQ(near_left.get_node()->parent, left.get_node()->parent);
	EXPECT_EQ(left.get_node()->parent->parent, tree.get_root());

	DynamicBVH tie;
	tie.insert(box(-10, 0, 0), tag(1));
	const DynamicBVH::ID second = tie.insert(box(10, 0, 0), tag(2));
	// The centres lie at -9.5, 10.5 and 0.5, so the new box is exactly 10 away from both and the
	// tie rule decides.
	const DynamicBVH::ID middle = tie.insert(box(0, 0, 0), tag(3));
	EXPECT_EQ(middle.get_node()->parent, second.get_node()->parent);
	EXPECT_EQ(middle.get_node()->parent->children[0], second.get_node());
	EXPECT_EQ(middle.get_node()->parent->children[1], middle.get_node());
	(void)right;
}

TEST(DynamicBVH, UpdateIgnoresMovesWithinTolerance) {
	DynamicBVH tree;
	const DynamicBVH::ID a = tree.insert(box(0, 0, 0), tag(1));
	const DynamicBVH::ID b = tree.insert(box(5, 0, 0), tag(2));
	// A move of a millionth is reported as no change, and the leaf keeps its old volume, as the
	// next check shows.
	EXPECT_FALSE(tree.update(a, box(0.000001f, 0, 0)));
	EXPECT_EQ(a.get_node()->volume.min.x, 0.0f);

	EXPECT_TRUE(tree.update(a, box(20, 0, 0)));
	// The leaf changes place in the tree but stays the same node, so the handle and its data
	// remain usable.
	EXPECT_EQ(a.get_node()->data, tag(1));
	EXPECT_EQ(a.get_node()->volume.min, Vector3(20, 0, 0));
	// The other box covers 5 to 6 and the moved one 20 to 21, so the root must give up the old
	// minimum of 0.
	EXPECT_EQ(tree.get_root()->volume.min, Vector3(5, 0, 0));
	EXPECT_EQ(tree.get_root()->volume.max, Vector3(21, 1, 1));
	// The probe ends at x = 20, exactly where the moved box begins, and touching counts as a hit.
	EXPECT_EQ(query(tree, box(19, 0, 0)), std::vector<uintptr_t>{ 1 });
	EXPECT_TRUE(query(tree, box(-2, 0, 0)).empty());
	(void)b;
}

TEST(DynamicBVH, RemoveCollapsesTheParent) {
	DynamicBVH tree;
	const DynamicBVH::ID only = tree.insert(box(0, 0, 0), tag(1));
	tree.remove(only);
	EXPECT_TRUE(tree.is_empty());
	EXPECT_EQ(tree.get_leaf_count(), 0);

	const DynamicBVH::ID a = tree.insert(box(0, 0, 0), tag(1));
	const DynamicBVH::ID b = tree.insert(box(3, 0, 0), tag(2));
	tree.remove(a);
	// The sibling takes the place of the removed parent. Here that parent was the root, so the
	// sibling becomes the root and its parent link must be null.
	EXPECT_EQ(tree.get_root(), b.get_node());
	EXPECT_EQ(b.get_node()->parent, nullptr);

	// Removing deeper: the grandparent shrinks to the remaining boxes.
	const DynamicBVH::ID c = tree.insert(box(10, 0, 0), tag(3));
	const DynamicBVH::ID d = tree.insert(box(11, 0, 0), tag(4));
	tree.remove(d);
	// The box at 11 to 12 is gone, so the maximum has to fall back from 12 to 11.
	EXPECT_EQ(tree.get_root()->volume.max, Vector3(11, 1, 1));
	EXPECT_EQ(tree.get_leaf_count(), 2);
	EXPECT_TRUE(inspect(tree).consistent);
	(void)c;
}

TEST(DynamicBVH, InvalidHandlesAndIndexAreRefused) {
	DynamicBVH tree;
	ErrorCapture ec;
	// A default handle refers to no leaf. The call reports an error and returns false instead of
	// touching the tree.
	EXPECT_FALSE(tree.update(DynamicBVH::ID(), box(0, 0, 0)));
	EXPECT_EQ(ec.last().error, "Condition \"!p_id.is_valid()\" is true. Returning: false");
	tree.remove(DynamicBVH::ID());
	EXPECT_EQ(ec.last().error, "Condition \"!p_id.is_valid()\" is true.");

	// The index can be set while the tree is empty. After the insert below the same call is
	// refused and the value 7 stays.
	tree.set_index(7);
	EXPECT_EQ(tree.get_index(), 7u);
	tree.insert(box(0, 0, 0), tag(1));
	tree.set_index(9);
	EXPECT_EQ(ec.last().error, "Condition \"bvh_root != nullptr\" is true.");
	// Two bad handles and one late set_index make three, so the first set_index raised no error.
	EXPECT_EQ(ec.count(), 3u);
	EXPECT_EQ(tree.get_index(), 7u);

	// The root's slot in its (absent) parent.
	EXPECT_EQ(tree.get_root()->get_index_in_parent(), 0);
	// The call still returns 0, the same slot number as for a first child, so only the error
	// report tells the two apart.
	EXPECT_EQ(ec.last().error, "Parameter \"parent\" is null.");
}

TEST(DynamicBVH, ClearThenInsertStartsAgain) {
	DynamicBVH tree;
	for (int i = 0; i < 100; i++) {
		tree.insert(box(real_t(i), 0, 0), tag(i + 1));
	}
	tree.clear();
	EXPECT_TRUE(tree.is_empty());
	EXPECT_EQ(tree.get_leaf_count(), 0);
	EXPECT_TRUE(query(tree, box(0, 0, 0, 1000)).empty());
	const DynamicBVH::ID id = tree.insert(box(0, 0, 0), tag(5));
	EXPECT_EQ(tree.get_leaf_count(), 1);
	EXPECT_EQ(tree.get_root(), id.get_node());
}

TEST(DynamicBVH, OptimizePassCounts) {
	DynamicBVH empty;
	// Neither a positive nor a negative pass count may trip over a missing root.
	empty.optimize_incremental(5);
	empty.optimize_incremental(-1);
	EXPECT_TRUE(empty.is_empty());

	DynamicBVH single;
	const DynamicBVH::ID only = single.insert(box(1, 2, 3), tag(1));
	single.optimize_incremental(3);
	EXPECT_EQ(single.get_root(), only.get_node());
	EXPECT_EQ(only.get_node()->parent, nullptr);

	// -1 runs one pass per leaf: two trees built alike end alike.
	DynamicBVH a;
	DynamicBVH b;
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 7, 1);
	// Both trees receive the same boxes in the same order, so they start out equal and only the
	// way the pass count is given can differ.
	for (int i = 0; i < 200; i++) {
		const AABB bb = box(real_t(pcg32_boundedrand_r(&rng, 1000)), real_t(pcg32_boundedrand_r(&rng, 1000)), real_t(pcg32_boundedrand_r(&rng, 1000)), 5);
		a.insert(bb, tag(i + 1));
		b.insert(bb, tag(i + 1));
	}
	a.optimize_incremental(-1);
	b.optimize_incremental(a.get_leaf_count());
	const AABB all = box(-10, -10, -10, 2000);
	// The hits are compared unsorted. Their order follows the layout of the nodes, so this is
	// stricter than comparing which boxes were found.
	EXPECT_EQ(query(a, all), query(b, all));
	// Zero passes change nothing.
	const std::vector<uintptr_t> before = query(a, all);
	a.optimize_incremental(0);
	EXPECT_EQ(query(a, all), before);
	EXPECT_TRUE(inspect(a).consistent);
}

TEST(DynamicBVH, QueryStopsWhenTheCallbackSaysSo) {
	DynamicBVH tree;
	for (int i = 0; i < 10; i++) {
		tree.insert(box(real_t(i), 0, 0), tag(i + 1));
	}
	int calls = 0;
	tree.aabb_query(box(0, 0, 0, 100), [&](void *) {
		calls++;
		return true;
	});
	// All ten boxes overlap the query, so a single call shows that returning true ended the walk.
	EXPECT_EQ(calls, 1);
	// Touching boxes meet.
	EXPECT_EQ(query(tree, AABB(Vector3(-1, -1, -1), Vector3(1, 1, 1))), std::vector<uintptr_t>{ 1 });
	// This box ends at -1 + 0.99 = -0.01 on x and leaves a small gap before the first box at 0.
	EXPECT_TRUE(query(tree, AABB(Vector3(-1, -1, -1), Vector3(0.99f, 1, 1))).empty());
}

TEST(DynamicBVH, DeepTreesQueryWithoutRecursion) {
	// Each new box lies beyond the last: the tree degenerates into a chain far deeper than the
	// query's fixed stack, which must grow (twice) instead of overflowing.
	DynamicBVH tree;
	const int count = 2000;
	for (int i = 0; i < count; i++) {
		tree.insert(box(real_t(i) * 2, 0, 0), tag(i + 1));
	}
	const TreeShape shape = inspect(tree);
	EXPECT_GT(shape.depth, 600);
	EXPECT_EQ(shape.leaves, count);
	EXPECT_EQ(query(tree, box(-1, -1, -1, real_t(count) * 4)).size(), size_t(count));
	// The last box covers 3998 to 3999 and the one before it ends at 3997, so this small probe
	// inside the last one must find it alone.
	const std::vector<uintptr_t> last = query(tree, box(real_t(count - 1) * 2 + 0.5f, 0, 0, 0.1f));
	EXPECT_EQ(last, std::vector<uintptr_t>{ uintptr_t(count) });
	// One pass per leaf, so 2000 passes over a tree that starts as a chain.
	tree.optimize_incremental(-1);
	EXPECT_TRUE(inspect(tree).consistent);
	tree.clear(); // Deep post-order release without recursion.
	EXPECT_TRUE(tree.is_empty());
}

TEST(DynamicBVH, RayQueryFollowsTheSegment) {
	DynamicBVH tree;
	for (int i = 0; i < 10; i++) {
		// Box i covers 3i to 3i + 1 on x, with gaps of two units between neighbours.
		tree.insert(box(real_t(i) * 3, 0, 0), tag(i + 1));
	}
	std::vector<uintptr_t> found;
	auto collect = [&](void *p_data) {
		found.push_back(reinterpret_cast<uintptr_t>(p_data));
		return false;
	};
	tree.ray_query(Vector3(-5, 0.5f, 0.5f), Vector3(7.5f, 0.5f, 0.5f), collect);
	// Sorted because the order of hits depends on the tree and not on the distance along the ray.
	std::sort(found.begin(), found.end());
	// The segment ends at 7.5, past the third box at 6 to 7 but short of the fourth at 9. A ray
	// without an end would report all ten.
	EXPECT_EQ(found, (std::vector<uintptr_t>{ 1, 2, 3 }));
	found.clear();
	// Parallel to x but above every box; then straight down through one.
	tree.ray_query(Vector3(-5, 2, 0.5f), Vector3(50, 2, 0.5f), collect);
	EXPECT_TRUE(found.empty());
	tree.ray_query(Vector3(9.5f, 5, 0.5f), Vector3(9.5f, -5, 0.5f), collect);
	// x = 9.5 falls into the fourth box, which covers 9 to 10. The direction has no x or z part,
	// so those axes must be decided by position alone.
	EXPECT_EQ(found, std::vector<uintptr_t>{ 4 });
	found.clear();
	// A segment ending short of the boxes.
	tree.ray_query(Vector3(-5, 0.5f, 0.5f), Vector3(-0.5f, 0.5f, 0.5f), collect);
	EXPECT_TRUE(found.empty());
}

TEST(DynamicBVH, MatchesBruteForceUnderRandomEdits) {
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 12345, 54);
	// Gives one of 100000 evenly spaced values from 0 up to but not including the range.
	auto random_real = [&](real_t p_range) {
		return real_t(pcg32_random_r(&rng) % 100000) / 100000.0f * p_range;
	};
	auto random_box = [&]() {
		return AABB(Vector3(random_real(200) - 100, random_real(200) - 100, random_real(200) - 100), Vector3(random_real(15), random_real(15), random_real(15)));
	};

	// Mirrors one leaf of the tree. The box here is the reference for the expected hits, so it has
	// to change together with the tree.
	struct Item {
		DynamicBVH::ID id;
		AABB box;
		uintptr_t tag;
	};
	DynamicBVH tree;
	std::vector<Item> items;
	uintptr_t next_tag = 1;

	for (int step = 0; step < 4000; step++) {
		// Of ten outcomes, four insert, three update, two remove and one optimises with 0 to 4
		// passes. An empty list forces an insert, so the branches below have an item to pick.
		const uint32_t op = pcg32_boundedrand_r(&rng, 10);
		if (op < 4 || items.empty()) {
			const AABB b = random_box();
			items.push_back({ tree.insert(b, tag(next_tag)), b, next_tag });
			next_tag++;
		} else if (op < 7) {
			Item &item = items[pcg32_boundedrand_r(&rng, uint32_t(items.size()))];
			item.box = random_box();
			EXPECT_TRUE(tree.update(item.id, item.box));
		} else if (op < 9) {
			const size_t at = pcg32_boundedrand_r(&rng, uint32_t(items.size()));
			tree.remove(items[at].id);
			// Fills the gap with the last item, which keeps removal cheap. The order of items
			// changes, but the hits are sorted before comparing.
			items[at] = items.back();
			items.pop_back();
		} else {
			tree.optimize_incremental(int(pcg32_boundedrand_r(&rng, 5)));
		}

		if (step % 50 == 0) {
			const TreeShape shape = inspect(tree);
			// Asserted rather than expected, because a damaged tree would make the later steps
			// fail as well and hide the step where it broke.
			ASSERT_TRUE(shape.consistent) << "step " << step;
			ASSERT_EQ(shape.leaves, int(items.size()));
			ASSERT_EQ(tree.get_leaf_count(), int(items.size()));
			for (int q = 0; q < 5; q++) {
				const AABB query_box = AABB(Vector3(random_real(240) - 120, random_real(240) - 120, random_real(240) - 120), Vector3(random_real(60), random_real(60), random_real(60)));
				std::vector<uintptr_t> expected;
				for (const Item &item : items) {
					if (meets(item.box, query_box)) {
						expected.push_back(item.tag);
					}
				}
				std::vector<uintptr_t> got = query(tree, query_box);
				// The list and the tree produce hits in unrelated orders, so both are sorted and
				// the comparison is about content and duplicates.
				std::sort(expected.begin(), expected.end());
				std::sort(got.begin(), got.end());
				ASSERT_EQ(got, expected) << "step " << step;

				// The same box as six outward planes and its corners: the convex walk agrees.
				const Vector3 lo = query_box.position;
				const Vector3 hi = query_box.position + query_box.size;
				// A point is inside when normal.dot(point) is at most d for each plane. For the
				// second plane that reads -x <= -lo.x, which is x >= lo.x.
				const Plane planes[6] = {
					Plane(Vector3(1, 0, 0), hi.x), Plane(Vector3(-1, 0, 0), -lo.x),
					Plane(Vector3(0, 1, 0), hi.y), Plane(Vector3(0, -1, 0), -lo.y),
					Plane(Vector3(0, 0, 1), hi.z), Plane(Vector3(0, 0, -1), -lo.z),
				};
				Vector3 corners[8];
				for (int c = 0; c < 8; c++) {
					corners[c] = query_box.get_endpoint(c);
				}
				std::vector<uintptr_t> convex;
				tree.convex_query(planes, 6, corners, 8, [&](void *p_data) {
					convex.push_back(reinterpret_cast<uintptr_t>(p_data));
					return false;
				});
				std::sort(convex.begin(), convex.end());
				ASSERT_EQ(convex, expected) << "step " << step;

				// A segment: against every box's own segment test.
				const Vector3 from(random_real(240) - 120, random_real(240) - 120, random_real(240) - 120);
				const Vector3 to(random_real(240) - 120, random_real(240) - 120, random_real(240) - 120);
				std::vector<uintptr_t> expected_ray;
				for (const Item &item : items) {
					// The same from and to go to both sides, so the tree may neither skip a box
					// that this test accepts nor add one that it rejects.
					if (item.box.intersects_segment(from, to)) {
						expected_ray.push_back(item.tag);
					}
				}
				std::vector<uintptr_t> ray;
				tree.ray_query(from, to, [&](void *p_data) {
					ray.push_back(reinterpret_cast<uintptr_t>(p_data));
					return false;
				});
				std::sort(expected_ray.begin(), expected_ray.end());
				std::sort(ray.begin(), ray.end());
				ASSERT_EQ(ray, expected_ray) << "step " << step;
			}
		}
	}
	// Handles survive every edit and optimisation: each still points at its own leaf.
	for (const Item &item : items) {
		EXPECT_EQ(item.id.get_node()->data, tag(item.tag));
		// Exact equality: the leaf must hold the volume of the last box given to it, without
		// padding or rounding from the many moves.
		EXPECT_TRUE(item.id.get_node()->volume == volume(item.box));
	}
	tree.optimize_incremental(-1);
	EXPECT_TRUE(inspect(tree).consistent);
}
