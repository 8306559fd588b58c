/*
 * Checks HashSet, which keeps its keys in a dense sequence and finds them through hashed slots.
 * Iteration follows that sequence, so it shows insertion order until an erase moves the last key
 * into the hole. A key's position can therefore change, and its slot must follow it; tests that
 * erase look keys up again afterwards for this reason. Copies, moves, clear and reset are checked
 * for order, capacity and ownership, and a random run compares the set with std::unordered_set and
 * a model of the sequence.
 */
#include "core/templates/hash_set.h"

#include "core/string/ustring.h"

#include "tests/core/templates/hash_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

TEST(HashSet, DefaultSetIsEmptyAndAllocatesNothing) {
	// Covers the constructor too, as it starts before the set exists. The 23 slots are reported
	// before any memory is taken for them.
	HeapWatch watch;
	HashSet<int> set;
	EXPECT_EQ(set.size(), 0u);
	EXPECT_TRUE(set.is_empty());
	EXPECT_EQ(set.get_capacity(), 23u);
	EXPECT_FALSE(set.has(3));
	EXPECT_FALSE(set.erase(3));
	set.clear();
	EXPECT_TRUE(set.begin() == set.end());
	EXPECT_TRUE(set.find(3) == set.end());
	EXPECT_EQ(watch.delta(), 0);
}

TEST(HashSet, InsertingAPresentKeyChangesNothing) {
	HashSet<int> set;
	set.insert(10);
	set.insert(20);
	// Inserting a present key returns an iterator to the stored one, at its existing index 0, so
	// callers can use the result without asking whether the key was new.
	auto it = set.insert(10);
	EXPECT_EQ(it.get_index(), 0);
	EXPECT_EQ(*it, 10);
	EXPECT_EQ(set.size(), 2u);
	auto added = set.insert(30);
	EXPECT_EQ(added.get_index(), 2);
	EXPECT_EQ(*added, 30);
}

TEST(HashSet, GrowsAtTheEighteenthKeyAndKeepsOrder) {
	HashSet<int> set;
	std::vector<int> expected;
	for (int i = 0; i < 17; i++) {
		set.insert(i * 11);
		expected.push_back(i * 11);
	}
	EXPECT_EQ(set.get_capacity(), 23u);
	// The set holds 17 keys, the most that 23 slots allow. Presence has to be settled before
	// growth is considered, or this call would enlarge the table for nothing.
	set.insert(0); // Present: no growth.
	EXPECT_EQ(set.get_capacity(), 23u);
	set.insert(1000);
	expected.push_back(1000);
	EXPECT_EQ(set.get_capacity(), 47u);
	EXPECT_EQ(keys_in_order(set), expected);
	for (int key : expected) {
		EXPECT_TRUE(set.has(key));
	}
}

TEST(HashSet, MaximumKeysPerCapacity) {
	const uint32_t max_keys[] = { 3, 9, 17, 35, 72, 144, 291, 576 };
	for (uint32_t index = 0; index < 8; index++) {
		HashSet<uint32_t> set(capacity_primes[index]);
		ASSERT_EQ(set.get_capacity_index(), index);
		for (uint32_t k = 0; k < max_keys[index]; k++) {
			set.insert(k);
		}
		EXPECT_EQ(set.get_capacity_index(), index);
		set.insert(max_keys[index]);
		// The first two capacities go straight to index 2: MAX(0 + 1, 2) and MAX(1 + 1, 2) are
		// both 2. From there growth takes one step at a time.
		EXPECT_EQ(set.get_capacity_index(), MAX(index + 1, 2u)) << "from index " << index;
	}
}

TEST(HashSet, KeyZeroIsStoredAndErased) {
	HashSet<int> set;
	set.insert(0);
	set.insert(1);
	EXPECT_TRUE(set.has(0));
	EXPECT_TRUE(set.erase(0));
	EXPECT_FALSE(set.has(0));
	EXPECT_TRUE(set.has(1));
}

// Erasing "b" at index 1 brings "d" down into its place: a, d, c. Erasing "d" itself needs no
// move. The lookups that follow fail if the slot of the moved key still refers to its old index.
TEST(HashSet, EraseMovesTheLastKeyIntoTheHole) {
	struct Case {
		const char *erased;
		std::vector<TextKey> order;
	};
	const Case cases[] = {
		{ "b", { "a", "d", "c" } },
		{ "d", { "a", "b", "c" } },
		{ "a", { "d", "b", "c" } },
	};
	for (const Case &c : cases) {
		HashSet<TextKey> set;
		for (const char *key : { "a", "b", "c", "d" }) {
			set.insert(key);
		}
		EXPECT_EQ(keys_in_order(set), (std::vector<TextKey>{ "a", "b", "c", "d" }));
		EXPECT_TRUE(set.erase(c.erased));
		EXPECT_EQ(keys_in_order(set), c.order) << "erasing " << c.erased;
		for (const TextKey &key : c.order) {
			EXPECT_TRUE(set.has(key));
		}
		EXPECT_FALSE(set.has(c.erased));
	}
}

TEST(HashSet, CopyOfAnEmptiedSetOwnsNoArraysButKeepsTheCapacity) {
	HashSet<int> source;
	for (int i = 0; i < 30; i++) {
		source.insert(i);
	}
	for (int i = 0; i < 30; i++) {
		source.erase(i);
	}
	EXPECT_EQ(source.get_capacity(), 47u);
	// Started after the source has grown and been emptied, so only the copy is measured. 30 keys
	// had raised the capacity to 47, and the copy keeps that number without arrays until its first
	// insert.
	HeapWatch watch;
	HashSet<int> copy(source);
	EXPECT_EQ(watch.delta(), 0);
	EXPECT_EQ(copy.get_capacity(), 47u);
	copy.insert(5);
	EXPECT_EQ(copy.get_capacity(), 47u);
	EXPECT_TRUE(copy.has(5));
}

TEST(HashSet, CopiesKeepSlotsAndOrderAndAreIndependent) {
	HashSet<TextKey> source;
	for (int i = 0; i < 50; i++) {
		source.insert("k" + std::to_string(i));
	}
	// The last key, "k49", moves into index 7, so the order to reproduce is no longer plain
	// insertion order. A copy that inserted the keys in numeric order would differ.
	source.erase("k7");
	HashSet<TextKey> copy(source);
	EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
	EXPECT_EQ(copy.get_capacity(), source.get_capacity());
	for (const TextKey &key : source) {
		EXPECT_TRUE(copy.has(key));
	}
	copy.insert("new");
	copy.erase("k1");
	EXPECT_FALSE(source.has("new"));
	EXPECT_TRUE(source.has("k1"));

	HashSet<TextKey> assigned;
	assigned.insert("old");
	assigned = source;
	EXPECT_EQ(keys_in_order(assigned), keys_in_order(source));
	EXPECT_FALSE(assigned.has("old"));
	HashSet<TextKey> &self = assigned;
	// Assigning a set to itself must not empty it before reading from it.
	assigned = self;
	EXPECT_EQ(keys_in_order(assigned), keys_in_order(source));

	HashSet<TextKey> moved(std::move(assigned));
	EXPECT_EQ(keys_in_order(moved), keys_in_order(source));
	EXPECT_TRUE(assigned.is_empty());
}

TEST(HashSet, ClearKeepsTheCapacityAndResetReturnsToTheDefault) {
	HashSet<int> set;
	for (int i = 0; i < 20; i++) {
		set.insert(i);
	}
	EXPECT_EQ(set.get_capacity(), 47u);
	set.clear();
	EXPECT_TRUE(set.is_empty());
	EXPECT_EQ(set.get_capacity(), 47u);
	// Checks that clear also wiped the slots; a leftover one could still lead to the old key 3.
	EXPECT_FALSE(set.has(3));
	set.insert(3);
	EXPECT_EQ(keys_in_order(set), (std::vector<int>{ 3 }));
	// Unlike clear, reset gives up the larger table: the capacity falls from 47 to 23, and the set
	// must accept keys again.
	set.reset();
	EXPECT_TRUE(set.is_empty());
	EXPECT_EQ(set.get_capacity(), 23u);
	set.insert(4);
	EXPECT_EQ(set.get_capacity(), 23u);
	EXPECT_TRUE(set.has(4));
}

TEST(HashSet, KeysAreDestroyedExactlyOnce) {
	LiveCounter::live = 0;
	{
		HashSet<LiveCounterKey, LiveCounterKey::Hasher> set;
		for (int i = 0; i < 100; i++) {
			set.insert(LiveCounterKey(i));
		}
		for (int i = 0; i < 100; i += 3) {
			set.erase(LiveCounterKey(i));
		}
		// The multiples of 3 from 0 to 99 are 34 keys, leaving 66. Moving the last key into a hole
		// must neither destroy it twice nor leave an extra one alive.
		EXPECT_EQ(LiveCounter::live, 66);
		HashSet<LiveCounterKey, LiveCounterKey::Hasher> copy(set);
		// The copy owns keys of its own, so 66 becomes 132, and clearing it brings the count back
		// to 66 without touching the source.
		EXPECT_EQ(LiveCounter::live, 132);
		copy.clear();
		EXPECT_EQ(LiveCounter::live, 66);
	}
	EXPECT_EQ(LiveCounter::live, 0);
}

TEST(HashSet, CollidingHashesAreToldApartByTheComparator) {
	HashSet<int, ConstantHasher> set;
	for (int i = 0; i < 30; i++) {
		set.insert(i);
	}
	// All keys share one run of slots here, and each erase may also move a key in the sequence, so
	// both repairs have to work together.
	for (int i = 0; i < 30; i += 4) {
		EXPECT_TRUE(set.erase(i));
	}
	for (int i = 0; i < 30; i++) {
		EXPECT_EQ(set.has(i), i % 4 != 0) << i;
	}
}

TEST(HashSet, RandomOperationsMatchStdUnorderedSet) {
	for (uint32_t seed : { 7u, 8u, 9u }) {
		std::mt19937 rng(seed);
		HashSet<uint32_t> set;
		std::unordered_set<uint32_t> model;
		std::vector<uint32_t> order; // Expected dense key order.
		const uint32_t key_range = seed == 9 ? 50 : 4000;
		for (int op = 0; op < 60000; op++) {
			const uint32_t key = rng() % key_range;
			switch (rng() % 5) {
				case 0:
				case 1: {
					auto it = set.insert(key);
					ASSERT_EQ(*it, key);
					if (model.insert(key).second) {
						order.push_back(key);
					}
				} break;
				case 2: {
					const bool erased = set.erase(key);
					ASSERT_EQ(erased, model.erase(key) == 1);
					if (erased) {
						// Models the erase: the last key overwrites the erased one and the end is
						// dropped. If the erased key is the last, it is copied onto itself and
						// then removed.
						auto pos = std::find(order.begin(), order.end(), key);
						*pos = order.back();
						order.pop_back();
					}
				} break;
				case 3:
					ASSERT_EQ(set.has(key), model.count(key) == 1);
					break;
				case 4:
					// Clears are kept rare, about 24 in 60000 operations, so the set has time to
					// fill up between them.
					if (rng() % 500 == 0) {
						set.clear();
						model.clear();
						order.clear();
					}
					break;
			}
			ASSERT_EQ(set.size(), model.size());
		}
		ASSERT_EQ(keys_in_order(set), order);
		for (uint32_t k = 0; k < key_range; k++) {
			ASSERT_EQ(set.has(k), model.count(k) == 1);
		}
	}
}

TEST(HashSet, StringKeys) {
	HashSet<String> set;
	for (int i = 0; i < 100; i++) {
		set.insert(String(std::to_string(i).c_str()));
	}
	EXPECT_TRUE(set.erase("5"));
	EXPECT_EQ(set.size(), 99u);
	// "99" was the last key and took the place of "5", so it is the one whose slot had to be
	// updated.
	EXPECT_TRUE(set.has("99"));
	EXPECT_FALSE(set.has("5"));
	EXPECT_TRUE(*set.begin() == "0");
}
