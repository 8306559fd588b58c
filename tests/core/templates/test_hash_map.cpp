/*
 * Checks the hash functions, the table of prime capacities and the HashMap that uses them. The map
 * is seen as two structures that must agree: slots reached by hash and probing, and an order of
 * elements that iteration follows. Tests put a map through a short history of calls, then compare
 * its key order, forwards and sometimes backwards, with a list worked out beforehand. Objects that
 * watch the heap, errors or destruction are declared or cleared just before the calls they judge,
 * so their place among the statements matters. A long random run against std::unordered_map covers
 * mixtures of calls.
 */
#include "core/templates/hash_map.h"

#include "core/math/color.h"
#include "core/os/os.h"
#include "core/string/ustring.h"

#include "tests/core/templates/hash_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Walks back from last() until the iterator tests false. Comparing this with the forward order
// shows that the backward links were updated too, which a forward walk alone would miss.
template <typename K, typename V, typename H, typename C, typename A>
std::vector<K> keys_in_reverse_order(const HashMap<K, V, H, C, A> &p_map) {
	std::vector<K> keys;
	for (auto it = p_map.last(); it; --it) {
		keys.push_back(it->key);
	}
	return keys;
}

// Keys whose home slots in a 23-slot table all differ, with their homes, lowest home first.
std::vector<std::pair<uint32_t, int>> keys_with_distinct_homes(size_t p_count) {
	std::vector<std::pair<uint32_t, int>> homes;
	std::vector<bool> used(23, false);
	// Tries keys 1, 2, 3 and so on, keeping the first key found for each home. p_count must not
	// exceed 23: there are no more homes to claim, so the loop would not end.
	for (int k = 1; homes.size() < p_count; k++) {
		// The 2 is a capacity index, not a size: it selects the prime 23, the capacity of a
		// default map.
		const uint32_t home = prime_modulo(HashMapHasherDefault::hash(k), 2);
		if (!used[home]) {
			used[home] = true;
			homes.push_back({ home, k });
		}
	}
	// Pairs compare by home first, and no two homes are equal, so the key never decides the order.
	std::sort(homes.begin(), homes.end());
	return homes;
}

} // namespace

// ---- Hash primitives and the prime table ----

TEST(HashFuncs, PrimitivesMatchReferenceValues) {
	EXPECT_EQ(murmur3_finalize32(0), 0u);
	EXPECT_EQ(murmur3_finalize32(1), 0x514E28B7u);
	EXPECT_EQ(murmur3_finalize32(0xFFFFFFFF), 0x81F16F39u);
	EXPECT_EQ(murmur3_step32(0, 0), 0xE6546B64u);
	EXPECT_EQ(murmur3_step32(1, HASH_MURMUR3_SEED), 0x5637E648u);
	EXPECT_EQ(hash_u64_to_u32(0), 0x2AEAA2ABu);
	EXPECT_EQ(hash_u64_to_u32(1), 0x15515FBCu);
	EXPECT_EQ(hash_u64_to_u32(0xFFFFFFFFFFFFFFFFull), 0x1FBBF8EAu);
	// Fixes the order of the two halves: the low word (2) is mixed into the seed first, then the
	// high word (1).
	EXPECT_EQ(murmur3_hash_64(0x0000000100000002ull), murmur3_step32(1, murmur3_step32(2, HASH_MURMUR3_SEED)));
}

// Integers of up to 32 bits are widened to 32 bits before hashing, with their sign: int16_t(-2)
// becomes 0xFFFFFFFE, while uint8_t(200) stays 200. Wider integers, RID, ObjectID and pointers go
// through the 64-bit function, so 7 as an int and 7 as an int64_t take different paths.
TEST(HashFuncs, DefaultHasherByKeyType) {
	EXPECT_EQ(HashMapHasherDefault::hash(0), 0u);
	EXPECT_EQ(HashMapHasherDefault::hash(7), murmur3_finalize32(7));
	EXPECT_EQ(HashMapHasherDefault::hash(-1), murmur3_finalize32(0xFFFFFFFF));
	EXPECT_EQ(HashMapHasherDefault::hash(uint8_t(200)), murmur3_finalize32(200));
	EXPECT_EQ(HashMapHasherDefault::hash(int16_t(-2)), murmur3_finalize32(0xFFFFFFFE));
	EXPECT_EQ(HashMapHasherDefault::hash(int64_t(7)), hash_u64_to_u32(7));
	EXPECT_EQ(HashMapHasherDefault::hash(uint64_t(1) << 40), hash_u64_to_u32(uint64_t(1) << 40));
	EXPECT_EQ(HashMapHasherDefault::hash(RID::from_uint64(0x500000007ull)), hash_u64_to_u32(0x500000007ull));
	EXPECT_EQ(HashMapHasherDefault::hash(ObjectID(uint64_t(0x8000000000000123ull))), hash_u64_to_u32(0x8000000000000123ull));
	// A pointer key is hashed by its address; the value it points to plays no part.
	int object = 0;
	EXPECT_EQ(HashMapHasherDefault::hash(&object), hash_u64_to_u32(uint64_t(uintptr_t(&object))));
	enum class Small : uint8_t { A = 3 };
	EXPECT_EQ(HashMapHasherDefault::hash(Small::A), murmur3_finalize32(3));
	// 0.0 and -0.0 are one key, as is every NaN.
	EXPECT_EQ(HashMapHasherDefault::hash(0.0f), HashMapHasherDefault::hash(-0.0f));
	EXPECT_EQ(HashMapHasherDefault::hash(std::numeric_limits<float>::quiet_NaN()), HashMapHasherDefault::hash(-std::numeric_limits<float>::quiet_NaN()));
	// The comparator has to agree with the hash here. Under plain == a NaN differs from itself, so
	// an entry stored under NaN could never be found again.
	EXPECT_TRUE(HashMapComparatorDefault<float>::compare(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN()));
	EXPECT_FALSE(HashMapComparatorDefault<float>::compare(1.0f, 2.0f));
}

TEST(HashFuncs, PrimeTableAndMultipliers) {
	EXPECT_EQ(capacity_primes[0], 5u);
	EXPECT_EQ(capacity_primes[HASH_TABLE_SIZE_MAX - 1], 1610612741u);
	for (uint32_t i = 0; i < HASH_TABLE_SIZE_MAX; i++) {
		// The multiplier is 2^64 / p rounded up, written so that it fits in 64 bits. For p = 5,
		// (2^64 - 1) / 5 is 3689348814741910323, and adding 1 gives 3689348814741910324.
		const uint64_t expected = ~uint64_t(0) / capacity_primes[i] + 1;
		EXPECT_EQ(capacity_prime_multipliers[i], expected) << "index " << i;
		if (i > 0) {
			// Growth moves to a higher index, so the primes must rise strictly for that to yield
			// more slots.
			EXPECT_GT(capacity_primes[i], capacity_primes[i - 1]);
		}
	}
}

TEST(HashFuncs, FastModuloIsExactForEvery32BitValue) {
	std::mt19937 rng(1234);
	for (uint32_t i = 0; i < HASH_TABLE_SIZE_MAX; i++) {
		const uint32_t p = capacity_primes[i];
		// Remainders go wrong most easily next to a multiple of p and at the ends of the range. 2
		// * p - 1 cannot overflow: for the largest prime, 1610612741, it is 3221225481, still
		// below 2^32.
		const uint32_t edges[] = { 0, 1, p - 1, p, p + 1, 2 * p - 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF };
		for (uint32_t n : edges) {
			ASSERT_EQ(prime_modulo(n, i), n % p) << "n " << n << " p " << p;
		}
		for (int k = 0; k < 20000; k++) {
			const uint32_t n = rng();
			ASSERT_EQ(prime_modulo(n, i), n % p) << "n " << n << " p " << p;
		}
	}
	EXPECT_EQ(probe_length(3, 4, 0), 4u); // Home slot 4 of 5, sitting in slot 3: wrapped 4 slots on.
	EXPECT_EQ(probe_length(4, 4, 0), 0u);
}

// ---- HashMap ----

TEST(HashMap, DefaultMapIsEmptyAndAllocatesNothing) {
	// Started before the map exists, so the final delta covers the constructor as well as the
	// calls. The map reports 23 slots although it has no memory for them, and lookups, erase and
	// clear must cope with that state.
	HeapWatch watch;
	HashMap<int, int> map;
	EXPECT_EQ(map.size(), 0u);
	EXPECT_TRUE(map.is_empty());
	EXPECT_EQ(map.get_capacity(), 23u);
	EXPECT_FALSE(map.has(1));
	EXPECT_EQ(map.getptr(1), nullptr);
	EXPECT_TRUE(map.find(1) == map.end());
	EXPECT_FALSE(map.erase(1));
	map.clear();
	EXPECT_TRUE(map.begin() == map.end());
	EXPECT_EQ(watch.delta(), 0);
}

// 23 slots take 17 entries, since 23 * 0.75 = 17.25, so the eighteenth insert forces growth to 47.
// The value addresses noted before it must still hold afterwards: growing may rebuild the slot
// arrays but must leave the elements where they are, because callers may keep pointers from
// getptr().
TEST(HashMap, GrowthKeepsInsertionOrderAndElementAddresses) {
	HashMap<int, int> map;
	std::vector<int *> values;
	std::vector<int> expected;
	for (int i = 0; i < 17; i++) {
		map.insert(i * 7, i);
		values.push_back(map.getptr(i * 7));
		expected.push_back(i * 7);
	}
	EXPECT_EQ(map.get_capacity(), 23u);
	map.insert(1000, 17);
	expected.push_back(1000);
	EXPECT_EQ(map.get_capacity(), 47u);
	EXPECT_EQ(map.size(), 18u);
	EXPECT_EQ(keys_in_order(map), expected);
	for (int i = 0; i < 17; i++) {
		EXPECT_EQ(map.getptr(i * 7), values[i]);
		EXPECT_EQ(*values[i], i);
	}
}

TEST(HashMap, MaximumEntriesPerCapacity) {
	// With a load limit of 0.75 the map holds these many entries before growing.
	const uint32_t max_entries[] = { 3, 9, 17, 35, 72, 144, 291, 576 };
	for (uint32_t index = 0; index < 8; index++) {
		HashMap<uint32_t, uint32_t> map(capacity_primes[index]);
		ASSERT_EQ(map.get_capacity_index(), index);
		for (uint32_t k = 0; k < max_entries[index]; k++) {
			map.insert(k, k);
		}
		EXPECT_EQ(map.get_capacity_index(), index);
		// The loop used keys 0 to max_entries - 1, so this key is new and is the one that passes
		// the limit.
		map.insert(max_entries[index], 0);
		// Growth never lands below index 2. From index 0, MAX(1, 2) gives 2 and skips a prime;
		// from index 1 it is also 2; from index 2, MAX(3, 2) gives 3, the ordinary single step.
		EXPECT_EQ(map.get_capacity_index(), MAX(index + 1, 2u)) << "from index " << index;
	}
}

// Key 0 is a special case because its default hash is 0. If the table took a zero hash to mean a
// free slot, the entry would be lost, and if it replaced that hash with another value, the key
// must still not be mistaken for a neighbour.
TEST(HashMap, KeyZeroIsStoredAndDistinctFromOne) {
	HashMap<int, const char *> map;
	map.insert(0, "zero");
	map.insert(1, "one");
	EXPECT_EQ(map.size(), 2u);
	EXPECT_STREQ(map.get(0), "zero");
	EXPECT_STREQ(map.get(1), "one");
	EXPECT_TRUE(map.erase(0));
	EXPECT_FALSE(map.has(0));
	EXPECT_TRUE(map.has(1));
}

TEST(HashMap, SubscriptInsertsDefaultValueAtTheEnd) {
	HashMap<int, int> map;
	map.insert(5, 50);
	int &value = map[9];
	EXPECT_EQ(value, 0);
	value = 90;
	EXPECT_EQ(map[9], 90);
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 5, 9 }));
	// Looking up a present key returns the same element, so a reference taken from the first
	// subscript sees later writes.
	EXPECT_EQ(&map[9], &value);

	HashMap<int, HashMap<int, int>> nested;
	EXPECT_EQ(nested[1].get_capacity(), 23u);
}

TEST(HashMap, InsertOverwritesInPlaceAndFrontInsertion) {
	HashMap<int, int> map;
	map.insert(1, 10);
	map.insert(2, 20);
	map.insert(3, 30);
	map.insert(2, 21, true); // Present: value overwritten, place kept.
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(map.get(2), 21);
	// Each front insertion goes before the current head, so 5, added after 4, ends up ahead of it.
	map.insert(4, 40, true);
	map.insert(5, 50, true);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 5, 4, 1, 2, 3 }));
	EXPECT_EQ(keys_in_reverse_order(map), (std::vector<int>{ 3, 2, 1, 4, 5 }));
	auto it = map.insert(6, 60);
	EXPECT_EQ(it->key, 6);
	EXPECT_EQ(it->value, 60);
}

// Covers unlinking from the middle, the head and the tail. Erasing 2 from 1, 2, 3, 4 and adding it
// again gives 1, 3, 4, 2; dropping the head 1 and the tail 2 then leaves 3, 4, read in both
// directions to check the links on either side of each gap.
TEST(HashMap, EraseAndReinsertMovesToTheEnd) {
	HashMap<int, int> map;
	for (int i = 1; i <= 4; i++) {
		map.insert(i, i);
	}
	EXPECT_TRUE(map.erase(2));
	EXPECT_FALSE(map.erase(2));
	map.insert(2, 2);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 3, 4, 2 }));
	EXPECT_TRUE(map.erase(1)); // Head.
	EXPECT_TRUE(map.erase(2)); // Tail.
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 3, 4 }));
	EXPECT_EQ(keys_in_reverse_order(map), (std::vector<int>{ 4, 3 }));
}

TEST(HashMap, ErasingEverythingKeepsTheCapacity) {
	HashMap<int, int> map;
	for (int i = 0; i < 30; i++) {
		map.insert(i, i);
	}
	// 30 entries are too many for 23 slots (17) but fit in 47 (35). Erasing must not shrink this,
	// even at zero entries.
	EXPECT_EQ(map.get_capacity(), 47u);
	for (int i = 0; i < 30; i++) {
		EXPECT_TRUE(map.erase(i));
	}
	EXPECT_TRUE(map.is_empty());
	EXPECT_EQ(map.get_capacity(), 47u);
	EXPECT_TRUE(map.begin() == map.end());
	// An emptied map has to take a new entry as both head and tail; a leftover link to an erased
	// element would show up in this walk.
	map.insert(3, 3);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 3 }));
}

TEST(HashMap, ErasingWhileIterating) {
	HashMap<int, int> map;
	for (int i = 0; i < 10; i++) {
		map.insert(i, i);
	}
	// Erase the entry after the current one, and the current one after stepping past it.
	std::vector<int> visited;
	for (auto it = map.begin(); it != map.end();) {
		const int key = it->key;
		visited.push_back(key);
		if (key == 2) {
			map.erase(3);
		}
		// The step forward comes after erase(3) and before erase(key). Taken earlier, next would
		// point at the erased entry 3; taken later, it would start from an erased element. So
		// after 2 the walk goes to 4, and with 3 and the even keys gone, 1, 5, 7 and 9 remain.
		auto next = it;
		++next;
		if (key % 2 == 0) {
			map.erase(key);
		}
		it = next;
	}
	EXPECT_EQ(visited, (std::vector<int>{ 0, 1, 2, 4, 5, 6, 7, 8, 9 }));
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 5, 7, 9 }));
}

TEST(HashMap, ReplaceKeyKeepsValueAndPlace) {
	HashMap<int, int> map;
	for (int i = 1; i <= 5; i++) {
		map.insert(i, i * 10);
	}
	int *value = map.getptr(3);
	// Replacing a key with itself succeeds and changes nothing, although the new key is already
	// present.
	EXPECT_TRUE(map.replace_key(3, 3));
	EXPECT_TRUE(map.replace_key(3, 33));
	EXPECT_FALSE(map.has(3));
	// The same address shows that the element was given a new key and slot, not destroyed and
	// built again, which is also why it keeps its place between 2 and 4.
	EXPECT_EQ(map.getptr(33), value);
	EXPECT_EQ(map.get(33), 30);
	EXPECT_EQ(map.size(), 5u);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 2, 33, 4, 5 }));
}

// Each refusal must report one error, return false and leave the map as it was. The last case uses
// a new key, 10, that is absent, so the check for a present new key passes and the missing old key
// is what gets reported.
TEST(HashMap, ReplaceKeyFailures) {
	struct Case {
		const char *what;
		bool fill;
		int old_key;
		int new_key;
		const char *error;
	};
	const Case cases[] = {
		{ "empty map", false, 1, 2, "Condition \"elements == nullptr || num_elements == 0\" is true. Returning: false" },
		{ "new key present", true, 1, 2, "Condition \"_lookup_pos_unchecked(p_new_key, new_hash, pos)\" is true. Returning: false" },
		{ "old key absent", true, 9, 10, "Condition \"!_lookup_pos(p_old_key, pos)\" is true. Returning: false" },
	};
	for (const Case &c : cases) {
		HashMap<int, int> map;
		if (c.fill) {
			map.insert(1, 10);
			map.insert(2, 20);
		}
		// Declared after the inserts, so the count of one belongs to replace_key.
		ErrorCapture errors;
		EXPECT_FALSE(map.replace_key(c.old_key, c.new_key)) << c.what;
		ASSERT_EQ(errors.count(), 1u) << c.what;
		EXPECT_EQ(errors.last().error, c.error) << c.what;
		EXPECT_EQ(errors.last().function, "replace_key");
		EXPECT_EQ(errors.last().file, "./core/templates/hash_map.h");
		if (c.fill) {
			EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 1, 2 })) << c.what;
			EXPECT_EQ(map.get(1), 10);
		}
	}
}

TEST(HashMap, ReserveRaisesTheCapacityOnly) {
	HeapWatch watch;
	HashMap<int, int> map;
	// The argument counts slots, not entries: 100 is rounded up to the prime 193, which holds 144
	// entries before growing. No memory is taken until something is inserted.
	map.reserve(100);
	EXPECT_EQ(map.get_capacity_index(), 5u);
	EXPECT_EQ(map.get_capacity(), 193u);
	EXPECT_EQ(watch.delta(), 0);
	map.reserve(50);
	EXPECT_EQ(map.get_capacity(), 193u);
	// An exact prime is enough as it is and must not be pushed up to the next one.
	map.reserve(193);
	EXPECT_EQ(map.get_capacity(), 193u);

	HashMap<int, int> filled;
	for (int i = 0; i < 10; i++) {
		filled.insert(i, i);
	}
	// With entries present, reserve has to place them again in the larger table, so both the order
	// and each lookup are checked afterwards. 769 slots are too few for 1000, hence 1543.
	filled.reserve(1000);
	EXPECT_EQ(filled.get_capacity(), 1543u);
	EXPECT_EQ(keys_in_order(filled), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(filled.get(i), i);
	}
}

TEST(HashMap, ReserveBeyondTheLastPrimeIsRefused) {
	HashMap<int, int> map;
	ErrorCapture errors;
	// The request is above the largest prime, 1610612741, so no capacity can satisfy it. The map
	// reports this and keeps index 2.
	map.reserve(0xFFFFFFFF);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"new_index + 1 == (uint32_t)HASH_TABLE_SIZE_MAX\" is true.");
	EXPECT_EQ(errors.last().message, "");
	EXPECT_EQ(errors.last().function, "reserve");
	EXPECT_EQ(map.get_capacity_index(), 2u);
}

TEST(HashMap, SmallCapacityGrowsStraightToIndexTwo) {
	HashMap<int, int> map(4);
	// 4 is rounded up to the prime 5, which holds three entries (5 * 0.75 = 3.75). The fourth
	// insert then jumps to 23.
	EXPECT_EQ(map.get_capacity(), 5u);
	for (int i = 0; i < 3; i++) {
		map.insert(i, i);
	}
	EXPECT_EQ(map.get_capacity(), 5u);
	map.insert(3, 3);
	EXPECT_EQ(map.get_capacity(), 23u);
	EXPECT_EQ(keys_in_order(map), (std::vector<int>{ 0, 1, 2, 3 }));
}

TEST(HashMap, CopiesAreIndependentAndKeepOrderAndCapacity) {
	HashMap<int, int> source;
	for (int i = 0; i < 40; i++) {
		// 101 is prime, so multiplying by 37 scatters the keys without repeating one. Every third
		// entry goes to the front, so the order to be copied matches neither the key order nor the
		// order of insertion.
		source.insert((i * 37) % 101, i, i % 3 == 0);
	}
	source.erase(37);
	HashMap<int, int> copy(source);
	EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
	EXPECT_EQ(copy.get_capacity_index(), source.get_capacity_index());
	copy.insert(1000, 1);
	// Key 0 exists in both maps, so this write would show through in source if the two shared
	// elements.
	copy[0] = 99;
	EXPECT_FALSE(source.has(1000));
	EXPECT_NE(source.get(0), 99);

	HashMap<int, int> assigned;
	assigned.insert(-1, -1);
	// The old entry -1 must vanish; comparing the whole key order catches it if it stays.
	assigned = source;
	EXPECT_EQ(keys_in_order(assigned), keys_in_order(source));
	for (const auto &E : source) {
		EXPECT_EQ(assigned.get(E.key), E.value);
	}

	// Assignment never lowers the capacity index.
	HashMap<int, int> big(1000);
	HashMap<int, int> small;
	small.insert(1, 1);
	big = small;
	EXPECT_EQ(big.get_capacity(), 1543u);
	EXPECT_EQ(keys_in_order(big), (std::vector<int>{ 1 }));

	HashMap<int, int> &self = assigned;
	// Clearing the target before reading the source would lose everything here, as they are the
	// same map.
	assigned = self;
	EXPECT_EQ(keys_in_order(assigned), keys_in_order(source));
}

TEST(HashMap, CopyOfAnEmptyMapAllocatesNothing) {
	// 500 is rounded up to 769. Both copies must take over that capacity as a number alone,
	// without setting aside slots for it.
	HashMap<int, int> source(500);
	HeapWatch watch;
	HashMap<int, int> copy(source);
	EXPECT_EQ(copy.get_capacity(), 769u);
	HashMap<int, int> assigned;
	assigned = source;
	EXPECT_EQ(assigned.get_capacity(), 769u);
	EXPECT_EQ(watch.delta(), 0);
}

TEST(HashMap, MoveTransfersEntries) {
	HashMap<int, int> source;
	source.insert(1, 2);
	source.insert(3, 4);
	HashMap<int, int> moved(std::move(source));
	EXPECT_EQ(keys_in_order(moved), (std::vector<int>{ 1, 3 }));
	EXPECT_TRUE(source.is_empty());
	// A map that was moved from is empty but still usable, so it can be filled again.
	source.insert(5, 6);
	EXPECT_EQ(source.get(5), 6);
	// Move assignment also has to release the entries the target held, 1 and 3.
	moved = std::move(source);
	EXPECT_EQ(keys_in_order(moved), (std::vector<int>{ 5 }));
}

TEST(HashMap, ClearDestroysInSlotOrderAndKeepsCapacity) {
	// Keys whose home slots (in 23 slots) are all different, inserted in falling home order:
	// slot order is then the reverse of insertion order.
	const std::vector<std::pair<uint32_t, int>> homes = keys_with_distinct_homes(6);
	std::vector<int> destroyed;
	{
		HashMap<int, DestructionRecorder> map;
		// Six entries stay well within 23 slots, so the table does not grow and the homes stay
		// valid. As no two keys share a home, none is displaced, and each sits exactly in its home
		// slot.
		for (auto it = homes.rbegin(); it != homes.rend(); ++it) {
			map.insert(it->second, DestructionRecorder(it->second, &destroyed));
		}
		destroyed.clear(); // Temporaries.
		map.clear();
		std::vector<int> expected;
		for (const auto &home : homes) {
			expected.push_back(home.second);
		}
		EXPECT_EQ(destroyed, expected);
		EXPECT_EQ(map.get_capacity(), 23u);
		EXPECT_TRUE(map.is_empty());
		EXPECT_TRUE(map.begin() == map.end());
	}
}

// An element allocator that asks a map going away to destroy its entries in insertion order.
template <typename T>
struct InsertionOrderAllocator : DefaultTypedAllocator<T> {
	// The allocator differs from its base only in this constant, so allocation itself is
	// unchanged.
	static constexpr bool DESTROY_IN_INSERTION_ORDER = true;
};

// A map whose allocator asks for it destroys its entries in insertion order when it goes,
// whatever reordered them: front inserts, removals and re-adds, growth, sorting, a move. A map
// with the default allocator destroys them in slot order, as clear() does.
TEST(HashMap, DestructionOrderFollowsTheAllocator) {
	using OrderedMap = HashMap<int, DestructionRecorder, HashMapHasherDefault, HashMapComparatorDefault<int>, InsertionOrderAllocator<HashMapElement<int, DestructionRecorder>>>;
	struct Case {
		const char *history;
		std::function<void(OrderedMap &, std::vector<int> *)> build;
	};
	const Case cases[] = {
		{ "plain", [](OrderedMap &r_map, std::vector<int> *p_log) {
			 for (int k : { 5, 1, 9, 3 }) {
				 r_map.insert(k, DestructionRecorder(k, p_log));
			 }
		 } },
		{ "front inserts and re-adds", [](OrderedMap &r_map, std::vector<int> *p_log) {
			 for (int k = 0; k < 6; k++) {
				 r_map.insert(k, DestructionRecorder(k, p_log), k % 2 == 1);
			 }
			 // Odd keys went to the front, giving 5, 3, 1, 0, 2, 4. After these two removals, 2
			 // returns at the front and 40 joins at the back: 2, 5, 1, 0, 4, 40.
			 r_map.erase(2);
			 r_map.erase(3);
			 r_map.insert(2, DestructionRecorder(2, p_log), true);
			 r_map.insert(40, DestructionRecorder(40, p_log));
		 } },
		{ "grown and sorted", [](OrderedMap &r_map, std::vector<int> *p_log) {
			 for (int k = 0; k < 100; k++) {
				 // 100 distinct keys need 193 slots, so the table grows several times before the
				 // sort.
				 r_map.insert((k * 37) % 101, DestructionRecorder((k * 37) % 101, p_log));
			 }
			 r_map.sort_custom<std::greater<int>>();
		 } },
		{ "moved", [](OrderedMap &r_map, std::vector<int> *p_log) {
			 OrderedMap other;
			 for (int k : { 8, 2, 6 }) {
				 other.insert(k, DestructionRecorder(k, p_log));
			 }
			 r_map = std::move(other);
		 } },
	};
	for (const Case &c : cases) {
		std::vector<int> destroyed;
		std::vector<int> expected;
		{
			OrderedMap map;
			c.build(map, &destroyed);
			// The order has to be read while the map is alive. The end of this scope destroys it,
			// and the log, emptied just below, then holds those destructions alone.
			expected = keys_in_order(map);
			destroyed.clear(); // Temporaries and removed entries.
		}
		EXPECT_EQ(destroyed, expected) << c.history;
	}

	// The default allocator: the order clear() uses, here the reverse of insertion order (keys
	// with distinct home slots, inserted from the highest home down).
	const std::vector<std::pair<uint32_t, int>> homes = keys_with_distinct_homes(6);
	std::vector<int> destroyed;
	std::vector<int> expected;
	{
		HashMap<int, DestructionRecorder> map;
		for (auto it = homes.rbegin(); it != homes.rend(); ++it) {
			map.insert(it->second, DestructionRecorder(it->second, &destroyed));
			expected.push_back(it->second);
		}
		destroyed.clear();
	}
	std::reverse(expected.begin(), expected.end());
	EXPECT_EQ(destroyed, expected);
}

// Up to ONE_BLOCK_MAX_CAPACITY slots the hashes and element pointers share one heap block,
// above it they take two: a map costs one block per element plus one or two, and growing across
// the limit (then shrinking the entries back) keeps every entry, its address and the order.
TEST(HashMap, SlotArraysShareABlockUpToTheLimit) {
	using Map = HashMap<uint32_t, uint32_t>;
	// capacity_for turns a number of entries into the slots they need: 17 still fit in 23, 18 need
	// 47.
	static_assert(Map::capacity_for(0) == 23 && Map::capacity_for(17) == 23 && Map::capacity_for(18) == 47);
	// The limit is itself a capacity the map can have, so reserving it stays at the limit and
	// reserving one more goes to the next prime.
	ASSERT_EQ(Map::capacity_for(Map::ONE_BLOCK_MAX_CAPACITY * 3 / 4), Map::ONE_BLOCK_MAX_CAPACITY);
	struct Case {
		uint32_t reserved;
		uint64_t slot_blocks;
	};
	const Case cases[] = {
		{ 23, 1 },
		{ Map::ONE_BLOCK_MAX_CAPACITY, 1 },
		{ Map::ONE_BLOCK_MAX_CAPACITY + 1, 2 },
		{ 100000, 2 },
	};
	for (const Case &c : cases) {
		Map map(c.reserved);
		// Counting starts after the map is built. The first insert then allocates the slot arrays
		// and one element: 2 blocks up to the limit, 3 above it.
		AllocationCounter counter;
		map.insert(1, 1);
		EXPECT_EQ(counter.count(), 1 + c.slot_blocks) << c.reserved;
	}

	Map map;
	std::vector<uint32_t *> places;
	// This many entries exceed three quarters of the limit, so the table must outgrow it.
	const uint32_t count = Map::ONE_BLOCK_MAX_CAPACITY; // Grows past the limit on the way.
	for (uint32_t i = 0; i < count; i++) {
		map.insert(i * 3, i);
		places.push_back(map.getptr(i * 3));
	}
	EXPECT_GT(map.get_capacity(), Map::ONE_BLOCK_MAX_CAPACITY);
	for (uint32_t i = 0; i < count; i += 2) {
		ASSERT_TRUE(map.erase(i * 3));
	}
	ASSERT_TRUE(map._invariants_hold());
	// Erasing the even positions leaves 1, 3, 5 and so on, with keys 3, 9, 15, hence the start at
	// 1 and the step of 2.
	uint32_t expected = 1;
	for (const auto &E : map) {
		ASSERT_EQ(E.key, expected * 3);
		ASSERT_EQ(&E.value, places[expected]);
		expected += 2;
	}
	Map copy = map;
	map = Map();
	// The original entries are gone, so the copy has to stand on its own. The limit is an odd
	// prime, so integer division gives the number left: of 23 positions, 12 are even and 11
	// remain.
	EXPECT_EQ(copy.size(), count / 2);
	EXPECT_TRUE(copy._invariants_hold());
}

TEST(HashMap, DestructionReleasesEveryEntry) {
	// The count is static and shared between tests, so it has to start from zero here.
	LiveCounter::live = 0;
	{
		HashMap<int, LiveCounter> map;
		for (int i = 0; i < 100; i++) {
			map.insert(i, LiveCounter());
		}
		for (int i = 0; i < 50; i++) {
			map.erase(i * 2);
		}
		EXPECT_EQ(LiveCounter::live, 50);
	}
	EXPECT_EQ(LiveCounter::live, 0);
}

// Keys the comparator calls equal must also hash alike, so both functions lower the case.
// Otherwise "HELLO" would be looked for in the wrong slot. Inserting "hello" then replaces the
// value only, and the stored key keeps its first spelling.
TEST(HashMap, CustomHasherAndComparator) {
	struct CaseInsensitiveHasher {
		static uint32_t hash(const std::string &p_key) {
			uint32_t h = 5381;
			for (char c : p_key) {
				h = h * 33 + uint32_t(tolower(c));
			}
			return h;
		}
	};
	struct CaseInsensitiveComparator {
		static bool compare(const std::string &p_a, const std::string &p_b) {
			return std::equal(p_a.begin(), p_a.end(), p_b.begin(), p_b.end(), [](char a, char b) { return tolower(a) == tolower(b); });
		}
	};
	HashMap<std::string, int, CaseInsensitiveHasher, CaseInsensitiveComparator> map;
	map.insert("Hello", 1);
	EXPECT_EQ(map.get("HELLO"), 1);
	map.insert("hello", 2);
	EXPECT_EQ(map.size(), 1u);
	EXPECT_EQ(map.begin()->key, "Hello");
	EXPECT_EQ(map.get("hello"), 2);
}

TEST(HashMap, CollidingHashesAreToldApartByTheComparator) {
	HashMap<int, int, ConstantHasher> map;
	for (int i = 0; i < 30; i++) {
		map.insert(i, i * 2);
	}
	// With equal hashes all entries form one run of slots. Removing every third must not break
	// that run, or the keys beyond a gap could no longer be reached.
	for (int i = 0; i < 30; i += 3) {
		EXPECT_TRUE(map.erase(i));
	}
	for (int i = 0; i < 30; i++) {
		if (i % 3 == 0) {
			EXPECT_FALSE(map.has(i));
		} else {
			EXPECT_EQ(map.get(i), i * 2);
		}
	}
}

TEST(HashMap, RandomOperationsMatchStdUnorderedMap) {
	for (uint32_t seed : { 1u, 2u, 3u }) {
		std::mt19937 rng(seed);
		HashMap<uint32_t, uint32_t> map;
		std::unordered_map<uint32_t, uint32_t> model;
		std::vector<uint32_t> order; // Expected iteration order.
		// The small range makes operations hit the same few keys again and again; the large one
		// lets the table grow.
		const uint32_t key_range = seed == 3 ? 40 : 3000;
		for (int op = 0; op < 60000; op++) {
			const uint32_t key = rng() % key_range;
			const uint32_t value = rng();
			switch (rng() % 8) {
				case 0:
				case 1:
				case 2: {
					const bool front = rng() % 4 == 0;
					// Read before the model is updated, because model[key] adds the key and would
					// hide that it was new.
					const bool existed = model.count(key);
					map.insert(key, value, front);
					model[key] = value;
					if (!existed) {
						if (front) {
							order.insert(order.begin(), key);
						} else {
							order.push_back(key);
						}
					}
				} break;
				case 3: {
					if (!model.count(key)) {
						order.push_back(key);
					}
					// On an absent key both sides start from 0 and append it, so the sum equals
					// value.
					map[key] += value;
					model[key] += value;
				} break;
				case 4:
				case 5: {
					const bool erased = map.erase(key);
					ASSERT_EQ(erased, model.erase(key) == 1);
					if (erased) {
						order.erase(std::find(order.begin(), order.end(), key));
					}
				} break;
				case 6: {
					const uint32_t *got = map.getptr(key);
					auto it = model.find(key);
					ASSERT_EQ(got != nullptr, it != model.end());
					if (got) {
						ASSERT_EQ(*got, it->second);
					}
				} break;
				case 7: {
					const uint32_t new_key = rng() % key_range;
					// Limited to calls that must succeed: the old key is present, and the new one
					// is absent or the same. Refusals report errors and have a test of their own.
					if (model.count(key) && (!model.count(new_key) || new_key == key)) {
						ASSERT_TRUE(map.replace_key(key, new_key));
						// Copied before the erase, which also keeps the model right when new_key
						// equals key.
						const uint32_t v = model[key];
						model.erase(key);
						model[new_key] = v;
						*std::find(order.begin(), order.end(), key) = new_key;
					}
				} break;
			}
			ASSERT_EQ(map.size(), model.size());
		}
		ASSERT_EQ(keys_in_order(map), order);
		for (uint32_t k = 0; k < key_range; k++) {
			ASSERT_EQ(map.has(k), model.count(k) == 1);
		}
		for (const auto &E : map) {
			ASSERT_EQ(E.value, model[E.key]);
		}
	}
}

TEST(HashMapDeathTest, GetOfMissingKeyIsFatal) {
	HashMap<int, int> map;
	map.insert(1, 1);
	EXPECT_DEATH(
		{
			LabelledReportEcho echo;
			map.get(2);
		},
		"report: get \\| FATAL: Condition \"!exists\" is true\\. \\| HashMap key not found\\.");
	// A map that has allocated nothing must reach the same report without reading its missing
	// arrays.
	HashMap<int, int> never_allocated;
	EXPECT_DEATH(never_allocated.get(0), "HashMap key not found\\.");
}

TEST(HashMapDeathTest, ReadOnlySubscriptOfMissingKeyIsFatal) {
	HashMap<int, int> map;
	map.insert(1, 1);
	// The const reference selects the read-only subscript, which cannot add the key as the other
	// one does and so has to stop instead. Its report has no explanation after the condition, as
	// the blank end of the pattern shows.
	const HashMap<int, int> &read_only = map;
	EXPECT_EQ(read_only[1], 1);
	EXPECT_DEATH(
		{
			LabelledReportEcho echo;
			read_only[2];
		},
		"report: operator\\[\\] \\| FATAL: Condition \"!exists\" is true\\. \\|  *\n");
}

TEST(HashMap, StringKeysHashAndCompareByText) {
	// The hash starts at 5381 and takes h * 33 + character: for "a" that is 177573 + 97 = 177670.
	// An empty string leaves the start value.
	EXPECT_EQ(HashMapHasherDefault::hash(String("a")), 177670u);
	EXPECT_EQ(HashMapHasherDefault::hash(String()), 5381u);
	HashMap<String, int> map;
	map.insert("alpha", 1);
	map.insert(String("beta"), 2);
	// The key is put together at run time, so finding it by the literal "gamma" needs a comparison
	// of text, not of addresses.
	map[String("gam") + "ma"] = 3;
	EXPECT_EQ(map.get("alpha"), 1);
	EXPECT_EQ(map.get("gamma"), 3);
	EXPECT_FALSE(map.has("Alpha"));
	EXPECT_TRUE(map.erase("beta"));
	std::vector<String> keys = keys_in_order(map);
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_TRUE(keys[0] == "alpha");
	EXPECT_TRUE(keys[1] == "gamma");
}

TEST(HashMap, ColorKeysTreatSignedZerosAndNaNsAsEqual) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Reference: seed, one step per component word (0 for zeros, 0x7FC00000 for NaN), finaliser.
	uint32_t h = HASH_MURMUR3_SEED;
	// The words are the float bits of the four components: -0.0 counted as 0, then 1.0, the single
	// NaN pattern and 0.5.
	for (uint32_t word : { 0u, 0x3F800000u, 0x7FC00000u, 0x3F000000u }) {
		h = murmur3_step32(word, h);
	}
	EXPECT_EQ(HashMapHasherDefault::hash(Color(-0.0f, 1.0f, -nan, 0.5f)), murmur3_finalize32(h));

	HashMap<Color, int> map;
	map.insert(Color(0.0f, 0.5f, nan, 1.0f), 1);
	EXPECT_EQ(map.get(Color(-0.0f, 0.5f, -nan, 1.0f)), 1);
	// NaN and zero are still distinct from each other; only the variants within each group are
	// merged.
	EXPECT_FALSE(map.has(Color(0.0f, 0.5f, 0.0f, 1.0f)));
	map.insert(Color(-0.0f, 0.5f, nan, 1.0f), 2);
	EXPECT_EQ(map.size(), 1u);
	EXPECT_EQ(map.get(Color(0.0f, 0.5f, nan, 1.0f)), 2);
}

TEST(HashMap, ReserveBelowTheSizeWarnsOnlyWhenVerbose) {
	HashMap<int, int> map;
	for (int i = 0; i < 10; i++) {
		map.insert(i, i);
	}
	{
		// Captured in a scope of its own, so the silent case is over before verbose output is
		// switched on.
		ErrorCapture errors;
		map.reserve(5);
		EXPECT_TRUE(errors.empty());
	}
	OS os;
	os.set_verbose_stdout(true);
	ErrorCapture errors;
	map.reserve(5);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "reserve() called with a capacity smaller than the current size. This is likely a mistake.");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().function, "reserve");
	EXPECT_EQ(map.get_capacity(), 23u);
	map.reserve(10); // Not below the size.
	EXPECT_EQ(errors.count(), 1u);
}

namespace {

// Orders by the tens digit only, so keys with the same tens digit tie.
struct TensLess {
	bool operator()(int p_a, int p_b) const { return p_a / 10 < p_b / 10; }
};

} // namespace

TEST(HashMap, SortRelinksStablyAndKeepsLookups) {
	struct Case {
		std::vector<int> keys;
		std::vector<int> sorted;
	};
	const Case cases[] = {
		{ {}, {} },
		{ { 5 }, { 5 } },
		{ { 10, 20, 21, 30 }, { 10, 20, 21, 30 } },
		{ { 31, 20, 12, 21, 10, 22 }, { 12, 10, 20, 21, 22, 31 } }, // Ties keep their order.
		{ { 40, 30, 20, 10, 0 }, { 0, 10, 20, 30, 40 } },
	};
	// The empty case runs the sort on a map without elements. In the fourth, 12 comes before 10
	// because both have tens digit 1 and 12 was inserted first.
	for (const Case &c : cases) {
		HashMap<int, int> map;
		std::vector<const int *> addresses;
		for (int key : c.keys) {
			map.insert(key, key * 2);
			addresses.push_back(map.getptr(key));
		}
		map.sort_custom<TensLess>();
		EXPECT_EQ(keys_in_order(map), c.sorted);
		// A sort that relinked only the forward direction would pass the check above and fail
		// here.
		std::vector<int> reversed(c.sorted.rbegin(), c.sorted.rend());
		EXPECT_EQ(keys_in_reverse_order(map), reversed);
		for (size_t i = 0; i < c.keys.size(); i++) {
			EXPECT_EQ(map.getptr(c.keys[i]), addresses[i]); // Nothing moved.
		}
		// A key inserted afterwards goes last.
		map.insert(-100, 0);
		// Holds only if the sort also moved the tail to the last entry in the new order.
		EXPECT_EQ(keys_in_order(map).back(), -100);
	}
}
