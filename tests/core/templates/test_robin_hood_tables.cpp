// Model tests of the three tables built on the shared Robin Hood steps (HashMap, HashSet,
// AHashMap): random operations against a standard container, with each table's invariant
// validator called after every step. The hashers include one that gives many keys the same full
// hash (the comparator alone tells them apart, so lookups meet several candidates) and one that
// crowds keys into a few home slots, among them the table's last (long runs that wrap around).

#include "core/templates/a_hash_map.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"

#include "tests/core/templates/hash_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Seven distinct hashes for all keys.
struct SevenHashesHasher {
	static uint32_t hash(uint32_t p_key) { return (p_key % 7) * 0x9E3779B1u + 3; }
};

// Few distinct hashes, each the last slot of some table size: the prime sizes up to 3079 slots
// and the power-of-two ones up to 2048, so that every table these tests grow has keys whose home
// is its last slot, and runs that wrap around to slot 0.
struct CrowdedHomesHasher {
	static uint32_t hash(uint32_t p_key) {
		const uint32_t choice = p_key / 2;
		return p_key % 2 ? capacity_primes[choice % 10] - 1 : (1u << (2 + choice % 10)) - 1;
	}
};

// The first table size past the one above which lookups test the home slot and the next one
// on their own before the four-slot test.
constexpr uint32_t first_speculating_capacity() {
	uint32_t index = 0;
	while (capacity_primes[index] <= RobinHood::SPECULATE_HOME_ABOVE) {
		index++;
	}
	return capacity_primes[index];
}

// Three keys per full hash, spread over a table of first_speculating_capacity() slots, so a
// key's home and the slots after it often hold keys of its own hash; and keys that are
// multiples of 16 all get the hash of that table's last slot, a run that wraps around to slot 0.
struct TripledHashesHasher {
	static uint32_t hash(uint32_t p_key) {
		return p_key % 16 == 0 ? first_speculating_capacity() - 1 : (p_key / 3) * 0x9E3779B1u + 1;
	}
};

struct RobinHoodModelCase {
	const char *name;
	uint32_t seed;
	uint32_t key_range;
	int operations;
	uint32_t reserved = 0; // Slots reserved before the first step.
};

// With a good hash: churn, and growth to about a thousand keys.
const RobinHoodModelCase ROBIN_HOOD_MODEL_CASES[] = {
	{ "few keys, much churn", 21, 24, 6000 },
	{ "a few hundred keys", 22, 300, 6000 },
	{ "growth to a thousand keys", 23, 1200, 4000 },
};

// With colliding hashes every probe walks a long run, so fewer keys.
const RobinHoodModelCase ROBIN_HOOD_COLLIDING_CASES[] = {
	{ "few colliding keys, much churn", 24, 24, 6000 },
	{ "a hundred colliding keys", 25, 100, 3000 },
};

// Tables large enough for the lookups that test single slots first; each step's validation walks
// every slot, so fewer steps.
const RobinHoodModelCase ROBIN_HOOD_LARGE_TABLE_CASES[] = {
	{ "colliding keys in a large table", 27, 300, 800, first_speculating_capacity() },
};

// Now and then (one step in a hundred) empties the table, by clear or reset, and the model;
// else one step in fifty reserves room for up to 400 keys.
template <typename Table, typename Model>
void clear_or_reserve_now_and_then(std::mt19937 &r_rng, Table &r_table, Model &r_model, std::vector<uint32_t> &r_order) {
	if (r_rng() % 100 == 0) {
		if (r_rng() % 2) {
			r_table.clear();
		} else {
			r_table.reset();
		}
		r_model.clear();
		r_order.clear();
	} else if (r_rng() % 50 == 0) {
		r_table.reserve(r_rng() % 400);
	}
}

// Removes a key from a dense order the way the dense tables do: the last key fills the hole.
void remove_dense(std::vector<uint32_t> &r_order, uint32_t p_key) {
	*std::find(r_order.begin(), r_order.end(), p_key) = r_order.back();
	r_order.pop_back();
}

template <typename Hasher>
void run_hash_map_model(const RobinHoodModelCase &p_case) {
	std::mt19937 rng(p_case.seed);
	HashMap<uint32_t, uint32_t, Hasher> map;
	if (p_case.reserved != 0) {
		map.reserve(p_case.reserved);
	}
	std::unordered_map<uint32_t, uint32_t> model;
	std::vector<uint32_t> order;
	for (int op = 0; op < p_case.operations; op++) {
		const uint32_t key = rng() % p_case.key_range;
		const uint32_t value = rng();
		switch (rng() % 10) {
			case 0:
			case 1:
			case 2: {
				const bool front = rng() % 4 == 0;
				if (!model.count(key)) {
					order.insert(front ? order.begin() : order.end(), key);
				}
				map.insert(key, value, front);
				model[key] = value;
			} break;
			case 3: {
				if (!model.count(key)) {
					order.push_back(key);
				}
				map[key] += value;
				model[key] += value;
			} break;
			case 4:
			case 5: {
				const bool erased = map.erase(key);
				ASSERT_EQ(erased, model.erase(key) == 1) << p_case.name << ", operation " << op;
				if (erased) {
					order.erase(std::find(order.begin(), order.end(), key));
				}
			} break;
			case 6:
			case 7: {
				const uint32_t *got = map.getptr(key);
				ASSERT_EQ(got != nullptr, model.count(key) == 1) << p_case.name << ", operation " << op;
				if (got) {
					ASSERT_EQ(*got, model[key]);
				}
			} break;
			case 8: {
				const uint32_t new_key = rng() % p_case.key_range;
				if (model.count(key) && !model.count(new_key)) {
					ASSERT_TRUE(map.replace_key(key, new_key));
					model[new_key] = model[key];
					model.erase(key);
					*std::find(order.begin(), order.end(), key) = new_key;
				}
			} break;
			case 9:
				if (rng() % 100 == 0) {
					map.clear();
					model.clear();
					order.clear();
				} else if (rng() % 50 == 0) {
					map.reserve(rng() % 400);
				}
				break;
		}
		ASSERT_TRUE(map._invariants_hold()) << p_case.name << ", after operation " << op;
		ASSERT_EQ(map.size(), model.size());
	}
	ASSERT_EQ(keys_in_order(map), order) << p_case.name;
	const HashMap<uint32_t, uint32_t, Hasher> copy = map;
	ASSERT_TRUE(copy._invariants_hold()) << p_case.name;
	ASSERT_EQ(keys_in_order(copy), order) << p_case.name;
}

template <typename Hasher>
void run_hash_set_model(const RobinHoodModelCase &p_case) {
	std::mt19937 rng(p_case.seed);
	HashSet<uint32_t, Hasher> set;
	if (p_case.reserved != 0) {
		set.reserve(p_case.reserved);
	}
	std::unordered_set<uint32_t> model;
	std::vector<uint32_t> order; // The dense key order: an erase moves the last key into the hole.
	for (int op = 0; op < p_case.operations; op++) {
		const uint32_t key = rng() % p_case.key_range;
		switch (rng() % 8) {
			case 0:
			case 1:
			case 2:
				ASSERT_EQ(*set.insert(key), key);
				if (model.insert(key).second) {
					order.push_back(key);
				}
				break;
			case 3:
			case 4: {
				const bool erased = set.erase(key);
				ASSERT_EQ(erased, model.erase(key) == 1) << p_case.name << ", operation " << op;
				if (erased) {
					remove_dense(order, key);
				}
			} break;
			case 5:
			case 6:
				ASSERT_EQ(set.has(key), model.count(key) == 1) << p_case.name << ", operation " << op;
				break;
			case 7:
				clear_or_reserve_now_and_then(rng, set, model, order);
				break;
		}
		ASSERT_TRUE(set._invariants_hold()) << p_case.name << ", after operation " << op;
		ASSERT_EQ(set.size(), model.size());
	}
	ASSERT_EQ(keys_in_order(set), order) << p_case.name;
	const HashSet<uint32_t, Hasher> copy = set;
	ASSERT_TRUE(copy._invariants_hold()) << p_case.name;
}

template <typename Hasher>
void run_a_hash_map_model(const RobinHoodModelCase &p_case) {
	std::mt19937 rng(p_case.seed);
	AHashMap<uint32_t, uint32_t, Hasher> map;
	if (p_case.reserved != 0) {
		map.reserve(p_case.reserved);
	}
	std::unordered_map<uint32_t, uint32_t> model;
	std::vector<uint32_t> order; // The pair order: an erase moves the last pair into the hole.
	for (int op = 0; op < p_case.operations; op++) {
		const uint32_t key = rng() % p_case.key_range;
		const uint32_t value = rng();
		switch (rng() % 8) {
			case 0:
			case 1:
			case 2:
				map.insert(key, value);
				if (!model.count(key)) {
					order.push_back(key);
				}
				model[key] = value;
				break;
			case 3: {
				const bool erased = map.erase(key);
				ASSERT_EQ(erased, model.erase(key) == 1) << p_case.name << ", operation " << op;
				if (erased) {
					remove_dense(order, key);
				}
			} break;
			case 4:
			case 5: {
				const uint32_t *got = map.getptr(key);
				ASSERT_EQ(got != nullptr, model.count(key) == 1) << p_case.name << ", operation " << op;
				if (got) {
					ASSERT_EQ(*got, model[key]);
				}
			} break;
			case 6:
				if (!model.count(key)) {
					order.push_back(key);
				}
				map[key] ^= value;
				model[key] ^= value;
				break;
			case 7:
				clear_or_reserve_now_and_then(rng, map, model, order);
				break;
		}
		ASSERT_TRUE(map._invariants_hold()) << p_case.name << ", after operation " << op;
		ASSERT_EQ(map.size(), model.size());
	}
	ASSERT_EQ(keys_in_order(map), order) << p_case.name;
	const AHashMap<uint32_t, uint32_t, Hasher> copy = map;
	ASSERT_TRUE(copy._invariants_hold()) << p_case.name;
}

// Runs a table's model with each case and hasher: the good hash on the model cases, the two
// colliding ones on the colliding cases, the tripled one on the large tables. `p_run(case, hasher)` takes the hasher by value only
// for its type.
template <typename Run>
void run_every_model_case(const Run &p_run) {
	for (const RobinHoodModelCase &c : ROBIN_HOOD_MODEL_CASES) {
		p_run(c, HashMapHasherDefault());
	}
	for (const RobinHoodModelCase &c : ROBIN_HOOD_COLLIDING_CASES) {
		p_run(c, SevenHashesHasher());
		p_run(c, CrowdedHomesHasher());
	}
	for (const RobinHoodModelCase &c : ROBIN_HOOD_LARGE_TABLE_CASES) {
		p_run(c, TripledHashesHasher());
	}
}

} // namespace

TEST(RobinHoodTables, HashMapMatchesTheModelAndKeepsItsInvariants) {
	run_every_model_case([](const RobinHoodModelCase &p_case, auto p_hasher) { run_hash_map_model<decltype(p_hasher)>(p_case); });
}

TEST(RobinHoodTables, HashSetMatchesTheModelAndKeepsItsInvariants) {
	run_every_model_case([](const RobinHoodModelCase &p_case, auto p_hasher) { run_hash_set_model<decltype(p_hasher)>(p_case); });
}

TEST(RobinHoodTables, AHashMapMatchesTheModelAndKeepsItsInvariants) {
	run_every_model_case([](const RobinHoodModelCase &p_case, auto p_hasher) { run_a_hash_map_model<decltype(p_hasher)>(p_case); });
}

// The validator itself: a table whose slot order is broken behind its back is caught.
TEST(RobinHoodTables, TheValidatorCatchesABrokenSlotOrder) {
	struct Slots {
		struct Entry {
			uint32_t hash;
		};
		uint32_t hashes[8];
		uint32_t capacity() const { return 8; }
		uint32_t home(uint32_t p_hash) const { return p_hash % 8; }
		uint32_t hash_at(uint32_t p_pos) const { return hashes[p_pos]; }
	};
	uint32_t count = 0;
	// Slot 1 holds an entry at home (hash 9) and slot 2 one whose home is slot 1 (17): a run.
	Slots run = { { 0, 9, 17, 0, 0, 0, 0, 0 } };
	EXPECT_TRUE(RobinHood::order_holds(run, count));
	EXPECT_EQ(count, 2u);
	// An empty slot between an entry and its home.
	Slots gap = { { 0, 9, 0, 17, 0, 0, 0, 0 } };
	EXPECT_FALSE(RobinHood::order_holds(gap, count));
	// An entry two slots further from home than the one before it (17 at home 1 in slot 3,
	// after 10 at home in slot 2).
	Slots jump = { { 0, 0, 10, 17, 0, 0, 0, 0 } };
	EXPECT_FALSE(RobinHood::order_holds(jump, count));
	// A run that wraps from the last slot to slot 0 is fine.
	Slots wrap = { { 7, 15, 0, 0, 0, 0, 0, 23 } };
	EXPECT_TRUE(RobinHood::order_holds(wrap, count));
	EXPECT_EQ(count, 3u);
}
