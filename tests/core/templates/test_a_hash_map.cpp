/*
 * Exercises AHashMap: how many slots it takes and when it grows, the order of its pairs, what
 * copies and moves leave behind, and how it reports misuse. Pairs stay in insertion order until an
 * erase moves the last pair into the hole, and keys_in_order makes that order comparable. Slot
 * counts are powers of two of which three quarters may be filled, so 16 slots take 12 pairs. The
 * random test replays its operations on a std::unordered_map and on a vector that follows the
 * order.
 */
#include "core/templates/a_hash_map.h"

#include "core/os/os.h"
#include "core/string/ustring.h"

#include "tests/core/templates/hash_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

TEST(AHashMap, DefaultMapHoldsTwelvePairsBeforeGrowing) {
	AHashMap<int, int> map;
	EXPECT_EQ(map.get_capacity(), 16u);
	for (int i = 0; i < 12; i++) {
		map.insert(i, i);
	}
	EXPECT_EQ(map.get_capacity(), 16u);
	// The thirteenth pair exceeds three quarters of 16 slots, so the capacity doubles to 32, which
	// holds 24; the twenty-fifth pair, key 24, doubles it again.
	map.insert(12, 12);
	EXPECT_EQ(map.get_capacity(), 32u);
	for (int i = 13; i < 24; i++) {
		map.insert(i, i);
	}
	EXPECT_EQ(map.get_capacity(), 32u);
	map.insert(24, 24);
	EXPECT_EQ(map.get_capacity(), 64u);
	std::vector<int> expected;
	for (int i = 0; i <= 24; i++) {
		expected.push_back(i);
		EXPECT_EQ(map.get(i), i);
	}
	EXPECT_EQ(keys_in_order(map), expected);
}

TEST(AHashMap, ReserveChoosesAPowerOfTwo) {
	struct Case {
		uint32_t wanted;
		uint32_t slots;
		uint32_t pairs_before_growth;
	};
	// The argument counts slots, not pairs, and is rounded up to a power of two, with 4 as the
	// least. For 5 that gives 8 slots, and 8 * 3 / 4 = 6 pairs fit. Reserving 100 gives 128 slots,
	// of which 96 can be filled before the map grows.
	const Case cases[] = { { 0, 4, 3 }, { 1, 4, 3 }, { 4, 4, 3 }, { 5, 8, 6 }, { 8, 8, 6 }, { 9, 16, 12 }, { 100, 128, 96 } };
	for (const Case &c : cases) {
		HeapWatch watch;
		AHashMap<int, int> map;
		map.reserve(c.wanted);
		// Before the first insert there are no arrays, so reserve only changes the capacity to use
		// later and leaves the heap alone.
		EXPECT_EQ(watch.delta(), 0);
		EXPECT_EQ(map.get_capacity(), c.slots) << "reserve " << c.wanted;
		for (uint32_t i = 0; i < c.pairs_before_growth; i++) {
			map.insert(int(i), 0);
		}
		EXPECT_EQ(map.get_capacity(), c.slots) << "reserve " << c.wanted;
		map.insert(-1, 0);
		EXPECT_EQ(map.get_capacity(), c.slots * 2) << "reserve " << c.wanted;
	}
	// With arrays: grows only for more slots than it has.
	AHashMap<int, int> map;
	map.insert(1, 1);
	map.reserve(10);
	EXPECT_EQ(map.get_capacity(), 16u);
	map.reserve(17);
	EXPECT_EQ(map.get_capacity(), 32u);
	EXPECT_EQ(map.get(1), 1);
	// Without arrays, reserving may also shrink.
	AHashMap<int, int> fresh;
	fresh.reserve(2);
	EXPECT_EQ(fresh.get_capacity(), 4u);
}

TEST(AHashMap, KeyHashingToZeroIsFound) {
	AHashMap<int, int> map;
	map.insert(0, 5);
	map.insert(1, 6);
	EXPECT_EQ(map.get(0), 5);
	EXPECT_EQ(map.get(1), 6);
	EXPECT_TRUE(map.erase(0));
	EXPECT_FALSE(map.has(0));
}

TEST(AHashMap, InsertingAPresentKeyOverwritesInPlace) {
	AHashMap<int, int> map;
	map.insert(1, 10);
	map.insert(2, 20);
	map.insert(3, 30);
	// Key 1 is present, so insert replaces its value and returns an iterator to the existing pair,
	// which keeps index 0.
	auto it = map.insert(1, 11);
	EXPECT_EQ(it->key, 1);
	EXPECT_EQ(it->value, 11);
	EXPECT_EQ(map.size(), 3u);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(map.get_by_index(0).value, 11);
}

TEST(AHashMap, EraseFillsTheHoleWithTheLastPair) {
	AHashMap<int, int> map;
	map.insert(1, 10);
	map.insert(2, 20);
	map.insert(3, 30);
	// Pair 3, the last, moves from index 2 to index 0, so { 1, 2, 3 } becomes { 3, 2 }. An index
	// noted before an erase can therefore mean another pair afterwards.
	EXPECT_TRUE(map.erase(1));
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 3, 2 }));
	EXPECT_EQ(map.get(2), 20);
	EXPECT_EQ(map.get(3), 30);
	EXPECT_FALSE(map.has(1));
	EXPECT_TRUE(map.erase(2)); // The last pair: nothing moves.
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 3 }));
	EXPECT_FALSE(map.erase(2));
}

TEST(AHashMap, MapWithoutArraysAllocatesNothing) {
	HeapWatch watch;
	AHashMap<int, int> map;
	EXPECT_TRUE(map.find(1) == map.end());
	EXPECT_FALSE(map.has(1));
	EXPECT_EQ(map.getptr(1), nullptr);
	EXPECT_FALSE(map.erase(1));
	map.clear();
	EXPECT_TRUE(map.begin() == map.end());
	AHashMap<int, int> copy(map);
	EXPECT_EQ(watch.delta(), 0);
}

TEST(AHashMap, SubscriptInsertsDefault) {
	AHashMap<int, int> map;
	map[4] += 3;
	map[4] += 3;
	EXPECT_EQ(map.get(4), 6);
	EXPECT_EQ(map.size(), 1u);
}

TEST(AHashMap, ClearKeepsArraysAndResetStartsOver) {
	AHashMap<int, int> map;
	for (int i = 0; i < 20; i++) {
		map.insert(i, i);
	}
	EXPECT_EQ(map.get_capacity(), 32u);
	map.clear();
	EXPECT_TRUE(map.is_empty());
	EXPECT_EQ(map.get_capacity(), 32u);
	EXPECT_FALSE(map.has(3));
	map.insert(3, 3);
	EXPECT_EQ(map.get(3), 3);
	// Unlike clear, reset goes back to the default 16 slots, so the thirteenth insert below grows
	// the map as it would a new one.
	map.reset();
	EXPECT_TRUE(map.is_empty());
	EXPECT_EQ(map.get_capacity(), 16u);
	for (int i = 0; i < 13; i++) {
		map.insert(i, i);
	}
	EXPECT_EQ(map.get_capacity(), 32u);
}

TEST(AHashMap, CopiesKeepOrderAndAreIndependent) {
	AHashMap<TextKey, int> source;
	for (int i = 0; i < 40; i++) {
		source.insert(TextKey("key" + std::to_string(i)), i);
	}
	// "key39", the last pair, moves to index 3. The order now differs from insertion order, and
	// the copies below must reproduce it.
	source.erase("key3");
	AHashMap<TextKey, int> copy(source);
	EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
	EXPECT_EQ(copy.get_capacity(), source.get_capacity());
	copy.insert("other", 1);
	copy["key0"] = 100;
	EXPECT_FALSE(source.has("other"));
	EXPECT_EQ(source.get("key0"), 0);

	AHashMap<TextKey, int> assigned;
	assigned.insert("gone", 1);
	assigned = source;
	EXPECT_EQ(keys_in_order(assigned), keys_in_order(source));
	EXPECT_FALSE(assigned.has("gone"));
	AHashMap<TextKey, int> &self = assigned;
	assigned = self;
	EXPECT_EQ(keys_in_order(assigned), keys_in_order(source));

	AHashMap<TextKey, int> moved(std::move(assigned));
	EXPECT_EQ(keys_in_order(moved), keys_in_order(source));
	EXPECT_TRUE(assigned.is_empty());
}

TEST(AHashMap, PairsAreDestroyedExactlyOnce) {
	LiveCounter::live = 0;
	{
		AHashMap<int, LiveCounter> map;
		for (int i = 0; i < 100; i++) {
			map.insert(i, LiveCounter());
		}
		// Erases 0, 4, ... 96, which is 25 of the 100 pairs and leaves 75; the copy then doubles
		// the live count to 150.
		for (int i = 0; i < 100; i += 4) {
			map.erase(i);
		}
		EXPECT_EQ(LiveCounter::live, 75);
		AHashMap<int, LiveCounter> copy(map);
		EXPECT_EQ(LiveCounter::live, 150);
		copy.clear();
		EXPECT_EQ(LiveCounter::live, 75);
		copy.insert(1, LiveCounter());
		copy.reset();
		EXPECT_EQ(LiveCounter::live, 75);
	}
	EXPECT_EQ(LiveCounter::live, 0);
}

TEST(AHashMap, CollidingHashesAreToldApartByTheComparator) {
	AHashMap<int, int, ConstantHasher> map;
	for (int i = 0; i < 40; i++) {
		map.insert(i, -i);
	}
	// The eight erased keys must leave the other 32 reachable, and the value -i shows that a
	// lookup stopped at its own key and not at one with the same hash.
	for (int i = 0; i < 40; i += 5) {
		EXPECT_TRUE(map.erase(i));
	}
	for (int i = 0; i < 40; i++) {
		if (i % 5 == 0) {
			EXPECT_FALSE(map.has(i));
		} else {
			EXPECT_EQ(map.get(i), -i);
		}
	}
}

TEST(AHashMap, RandomOperationsMatchStdUnorderedMap) {
	for (uint32_t seed : { 11u, 12u, 13u }) {
		std::mt19937 rng(seed);
		AHashMap<uint64_t, uint32_t> map;
		std::unordered_map<uint64_t, uint32_t> model;
		std::vector<uint64_t> order; // Expected pair-array order.
		const uint32_t key_range = seed == 13 ? 30 : 5000;
		for (int op = 0; op < 60000; op++) {
			// The shift leaves the low 32 bits of every key at 17, so keys differ only in the high
			// half and a hash that ignored it would make them all collide.
			const uint64_t key = (uint64_t(rng() % key_range) << 33) + 17;
			const uint32_t value = rng();
			switch (rng() % 6) {
				case 0:
				case 1: {
					map.insert(key, value);
					if (model.insert({ key, value }).second) {
						order.push_back(key);
					} else {
						// std::unordered_map::insert leaves the value of a present key alone, so
						// the model overwrites it here to match AHashMap::insert.
						model[key] = value;
					}
				} break;
				case 2: {
					if (!model.count(key)) {
						order.push_back(key);
					}
					map[key] ^= value;
					model[key] ^= value;
				} break;
				case 3: {
					const bool erased = map.erase(key);
					ASSERT_EQ(erased, model.erase(key) == 1);
					// Repeats the map's own erase on the expected order: the last key overwrites
					// the erased one, then the end is dropped.
					if (erased) {
						auto pos = std::find(order.begin(), order.end(), key);
						*pos = order.back();
						order.pop_back();
					}
				} break;
				case 4: {
					const uint32_t *got = map.getptr(key);
					auto it = model.find(key);
					ASSERT_EQ(got != nullptr, it != model.end());
					if (got) {
						ASSERT_EQ(*got, it->second);
					}
				} break;
				case 5:
					if (rng() % 1000 == 0) {
						map.clear();
						model.clear();
						order.clear();
					}
					break;
			}
			ASSERT_EQ(map.size(), model.size());
		}
		ASSERT_EQ(keys_in_order(map), order);
		for (uint32_t i = 0; i < map.size(); i++) {
			ASSERT_EQ(map.get_by_index(i).value, model[map.get_by_index(i).key]);
		}
	}
}

TEST(AHashMapDeathTest, GetOfMissingKeyIsFatal) {
	AHashMap<int, int> map;
	map.insert(1, 1);
	EXPECT_DEATH(
			{
				LabelledReportEcho echo;
				map.get(2);
			},
			"report: get \\| FATAL: Condition \"!exists\" is true\\. \\| AHashMap key not found\\.");
}

TEST(AHashMapDeathTest, ReadOnlySubscriptOfMissingKeyIsFatal) {
	AHashMap<int, int> map;
	map.insert(1, 1);
	// The const reference selects the read-only operator, which cannot insert a default value and
	// so ends the process; its report carries no explanatory text, unlike that of get.
	const AHashMap<int, int> &read_only = map;
	EXPECT_EQ(read_only[1], 1);
	EXPECT_DEATH(
			{
				LabelledReportEcho echo;
				read_only[2];
			},
			"report: operator\\[\\] \\| FATAL: Condition \"!exists\" is true\\. \\|  *\n");
}

TEST(AHashMapDeathTest, IndexPastTheEndIsFatal) {
	AHashMap<int, int> map;
	map.insert(1, 1);
	EXPECT_EQ(map.get_by_index(0).key, 1);
	// With one pair only index 0 is valid: the bound is the number of pairs, not the 16 slots.
	EXPECT_DEATH(
			{
				LabelledReportEcho echo;
				map.get_by_index(1);
			},
			"report: get_by_index \\| FATAL: Index p_index = 1 is out of bounds \\(num_elements = 1\\)\\.");
}

TEST(AHashMap, StringKeys) {
	AHashMap<String, int> map;
	for (int i = 0; i < 100; i++) {
		map.insert(String(std::to_string(i).c_str()), i);
	}
	map.erase("0");
	EXPECT_EQ(map.size(), 99u);
	EXPECT_EQ(map.get("42"), 42);
	EXPECT_FALSE(map.has("0"));
	EXPECT_TRUE(map.get_by_index(0).key == "99");
}

TEST(AHashMap, ReserveBelowTheSizeWarnsOnlyWhenVerbose) {
	AHashMap<int, int> map;
	for (int i = 0; i < 10; i++) {
		map.insert(i, i);
	}
	{
		ErrorCapture errors;
		map.reserve(5);
		EXPECT_TRUE(errors.empty());
	}
	// With verbose output on, the same call now yields one warning; the capacity stays at 16 in
	// both cases.
	OS os;
	os.set_verbose_stdout(true);
	ErrorCapture errors;
	map.reserve(5);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "reserve() called with a capacity smaller than the current size. This is likely a mistake.");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().file, "./core/templates/a_hash_map.h");
	EXPECT_EQ(map.get_capacity(), 16u);
}

TEST(AHashMap, InsertingAValueOfTheSameMapSurvivesGrowth) {
	AHashMap<int, TextKey> map;
	for (int i = 0; i < 12; i++) {
		map.insert(i, TextKey(std::to_string(i)));
	}
	// The 13th pair grows the pair array, which holds the value being copied.
	map.insert(12, map.get(3));
	// The new pair and its source must both read "3", so the value has to be copied before the old
	// array is given up.
	EXPECT_EQ(map.get_capacity(), 32u);
	EXPECT_STREQ(map.get(12).c_str(), "3");
	EXPECT_STREQ(map.get(3).c_str(), "3");
}
