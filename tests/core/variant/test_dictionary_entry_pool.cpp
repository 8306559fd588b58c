// Where a Dictionary keeps its entries: a few blocks per map, places of removed entries reused,
// blocks released with the last entry. Checked through Dictionary itself.

#include "core/variant/dictionary.h"

#include "core/math/random_pcg.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The entries in order, as (key, value) integers.
std::vector<std::pair<int64_t, int64_t>> pool_entries_of(const Dictionary &p_dictionary) {
	std::vector<std::pair<int64_t, int64_t>> entries;
	for (const auto &entry : p_dictionary) {
		entries.emplace_back(int64_t(entry.key), int64_t(entry.value));
	}
	return entries;
}

} // namespace

// Entries never move: a pointer to a value stays good while the map adds blocks around it and
// while other entries come and go.
TEST(DictionaryEntryPool, EntriesStayInPlaceWhileTheMapGrowsAndShrinks) {
	Dictionary d;
	std::vector<const Variant *> places;
	for (int64_t i = 0; i < 40; i++) {
		d[i] = i * 10;
		places.push_back(d.getptr(i));
	}
	for (int64_t i = 40; i < 3000; i++) {
		d[i] = i * 10;
	}
	for (int64_t i = 40; i < 3000; i += 2) {
		ASSERT_TRUE(d.erase(i));
	}
	for (int64_t i = 5000; i < 6000; i++) {
		d[i] = i * 10;
	}
	for (int64_t i = 0; i < 40; i++) {
		ASSERT_EQ(d.getptr(i), places[size_t(i)]) << i;
		EXPECT_EQ(int64_t(*places[size_t(i)]), i * 10);
	}
}

// Random additions, replacements, removals and clears against a plain ordered list: same
// entries in the same order after every step, also after the map was emptied (its blocks
// released) and filled again.
TEST(DictionaryEntryPool, FollowsAnOrderedModelThroughAddsErasesAndClears) {
	RandomPCG rng(2412);
	Dictionary d;
	std::vector<std::pair<int64_t, int64_t>> model;
	for (int step = 0; step < 4000; step++) {
		const int64_t key = int64_t(rng.rand(64));
		const uint32_t action = rng.rand(100);
		auto found = model.begin();
		while (found != model.end() && found->first != key) {
			++found;
		}
		if (action < 55) {
			d[key] = int64_t(step);
			if (found != model.end()) {
				found->second = step;
			} else {
				model.emplace_back(key, step);
			}
		} else if (action < 98) {
			EXPECT_EQ(d.erase(key), found != model.end());
			if (found != model.end()) {
				model.erase(found);
			}
		} else {
			d.clear();
			model.clear();
		}
		ASSERT_EQ(pool_entries_of(d), model) << "step " << step;
	}
}

// A caller that says how many entries it adds gets them gathered: fewer blocks than growing
// one entry at a time, with the same result.
TEST(DictionaryEntryPool, SizeHintGathersTheEntries) {
	constexpr int64_t COUNT = 64;
	const auto fill = [](Dictionary &r_dictionary) {
		for (int64_t i = 0; i < COUNT; i++) {
			r_dictionary[i] = -i;
		}
	};
	Dictionary grown;
	uint64_t grown_blocks = 0;
	{
		const AllocationCounter counter;
		fill(grown);
		grown_blocks = counter.count();
	}
	Dictionary hinted;
	uint64_t hinted_blocks = 0;
	{
		const DictionaryEntryPool::SizeHint hint(COUNT);
		const AllocationCounter counter;
		fill(hinted);
		hinted_blocks = counter.count();
	}
	EXPECT_LT(hinted_blocks, grown_blocks);
	EXPECT_EQ(pool_entries_of(hinted), pool_entries_of(grown));

	// An inner hint wins over an outer one while it lives.
	{
		const DictionaryEntryPool::SizeHint outer(1000);
		{
			const DictionaryEntryPool::SizeHint inner(1);
			Dictionary small;
			const AllocationCounter counter;
			small[1] = 1;
			small[2] = 2;
			const uint64_t first_two = counter.count();
			small[3] = 3;
			EXPECT_GT(counter.count(), first_two); // Past the hint: a further block.
		}
	}
}

// Copies, assignments across typings and duplicates (which move or copy the map) keep the
// entries and go on adding and removing.
TEST(DictionaryEntryPool, MapsMadeByAssignAndDuplicateStayUsable) {
	Dictionary source;
	for (int64_t i = 0; i < 30; i++) {
		source[i] = i;
	}
	Dictionary typed;
	typed.set_typed(Variant::INT, StringName(), Variant(), Variant::FLOAT, StringName(), Variant());
	typed.assign(source); // Values converted: a new map moved into the body.
	Dictionary shared;
	shared.assign(source); // Same typing: the map copied.
	Dictionary duplicate = source.duplicate();
	for (Dictionary *d : { &typed, &shared, &duplicate }) {
		for (int64_t i = 0; i < 30; i += 3) {
			ASSERT_TRUE(d->erase(i));
		}
		for (int64_t i = 100; i < 140; i++) {
			(*d)[i] = i;
		}
		std::vector<std::pair<int64_t, int64_t>> expected;
		for (int64_t i = 0; i < 30; i++) {
			if (i % 3 != 0) {
				expected.emplace_back(i, i);
			}
		}
		for (int64_t i = 100; i < 140; i++) {
			expected.emplace_back(i, i);
		}
		EXPECT_EQ(pool_entries_of(*d), expected);
	}
	EXPECT_EQ(source.size(), 30);
}

// A Dictionary made from pairs: document order, a repeated key in its first place with its
// last value, the values taken and the keys left in the array.
TEST(DictionaryEntryPool, TakePairsKeepsFirstPlacesAndLastValues) {
	struct Case {
		const char *name;
		std::vector<std::pair<int64_t, int64_t>> pairs;
		std::vector<std::pair<int64_t, int64_t>> expected;
	};
	const Case cases[] = {
		{ "none", {}, {} },
		{ "one", { { 7, 70 } }, { { 7, 70 } } },
		{ "distinct", { { 3, 30 }, { 1, 10 }, { 2, 20 } }, { { 3, 30 }, { 1, 10 }, { 2, 20 } } },
		{ "repeated", { { 1, 10 }, { 2, 20 }, { 1, 11 }, { 3, 30 }, { 2, 21 }, { 1, 12 } }, { { 1, 12 }, { 2, 21 }, { 3, 30 } } },
		{ "all the same", { { 5, 1 }, { 5, 2 }, { 5, 3 } }, { { 5, 3 } } },
	};
	for (const Case &c : cases) {
		std::vector<Variant> flat;
		for (const auto &pair : c.pairs) {
			flat.emplace_back(pair.first);
			flat.emplace_back(pair.second);
		}
		const Dictionary d = Dictionary::take_pairs(flat.data(), uint32_t(c.pairs.size()));
		EXPECT_EQ(pool_entries_of(d), c.expected) << c.name;
		for (size_t i = 0; i < c.pairs.size(); i++) {
			EXPECT_EQ(int64_t(flat[2 * i]), c.pairs[i].first) << c.name;
			EXPECT_EQ(flat[2 * i + 1].get_type(), Variant::NIL) << c.name;
		}
		EXPECT_FALSE(d.is_typed()) << c.name;
		EXPECT_FALSE(d.is_read_only()) << c.name;
	}
}

// The entries made with the body share its block; everything a Dictionary does still works on
// it, past that room, after it was emptied, and once every handle is gone (AddressSanitizer
// checks that the room is neither freed apart nor used after the body).
TEST(DictionaryEntryPool, DictionaryFromPairsGrowsShrinksAndIsShared) {
	std::vector<Variant> flat;
	for (int64_t i = 0; i < 6; i++) {
		flat.emplace_back(i);
		flat.emplace_back(String("v") + itos(i));
	}
	Dictionary d = Dictionary::take_pairs(flat.data(), 6);
	const Dictionary shared = d;
	ASSERT_TRUE(d.erase(int64_t(2)));
	for (int64_t i = 10; i < 50; i++) {
		d[i] = String("v") + itos(i);
	}
	EXPECT_EQ(shared.size(), 45);
	EXPECT_EQ(String(shared[int64_t(5)]), String("v5"));
	EXPECT_EQ(String(shared[int64_t(49)]), String("v49"));
	const Dictionary copy = d.duplicate();
	d.sort();
	d.clear();
	d[int64_t(1)] = 1;
	EXPECT_EQ(pool_entries_of(shared), (std::vector<std::pair<int64_t, int64_t>>{ { 1, 1 } }));
	EXPECT_EQ(copy.size(), 45);
	EXPECT_EQ(int64_t(copy.get_key_list()[0]), 0);
}

// Pairs given with their keys' hashes: same entries, order and values as without, lookups
// find every key, and the keys are taken (a repeated key is left in place).
TEST(DictionaryEntryPool, TakePairsWithKeyHashesTakesTheKeys) {
	std::vector<Variant> flat = { String("a"), 1, String("b"), 2, String("a"), 3, String(), 4, int64_t(7), 5, StringName("b"), 6 };
	std::vector<uint32_t> hashes;
	for (size_t i = 0; i < flat.size(); i += 2) {
		hashes.push_back(flat[i].hash());
	}
	Dictionary d = Dictionary::take_pairs(flat.data(), uint32_t(hashes.size()), hashes.data());
	ASSERT_EQ(d.size(), 4);
	const Array keys = d.keys();
	EXPECT_EQ(keys, Array({ String("a"), String("b"), String(), int64_t(7) }));
	EXPECT_EQ(d.values(), Array({ 3, 6, 4, 5 }));
	for (const Variant &key : { Variant(String("a")), Variant(StringName("a")), Variant(String("b")), Variant(String()), Variant(int64_t(7)) }) {
		EXPECT_TRUE(d.has(key)) << String(key).utf8().get_data();
	}
	const Variant::Type left[] = { Variant::NIL, Variant::NIL, Variant::STRING, Variant::NIL, Variant::NIL, Variant::STRING_NAME };
	for (size_t i = 0; i < hashes.size(); i++) {
		EXPECT_EQ(flat[2 * i].get_type(), left[i]) << "key " << i;
		EXPECT_EQ(flat[2 * i + 1].get_type(), Variant::NIL) << "value " << i;
	}
	d[String("c")] = 7;
	EXPECT_TRUE(d.erase(String("a")));
	EXPECT_EQ(d.keys(), Array({ String("b"), String(), int64_t(7), String("c") }));
}

// Room lent for a first block goes to the pool of the object it was lent with and to no other:
// a Dictionary made from pairs holds its entries right after its body, while a Dictionary
// filled as the room waits makes its own block.
TEST(DictionaryEntryPool, LentRoomGoesOnlyToItsOwner) {
	std::vector<Variant> flat;
	for (int64_t i = 0; i < 4; i++) {
		flat.emplace_back(i);
		flat.emplace_back(i);
	}
	const Dictionary made = Dictionary::take_pairs(flat.data(), 4);
	const uintptr_t body = uintptr_t(made.id());
	for (int64_t i = 0; i < 4; i++) {
		const uintptr_t entry = reinterpret_cast<uintptr_t>(made.getptr(i));
		EXPECT_GT(entry, body) << i;
		EXPECT_LT(entry, body + 1024) << i;
	}

	constexpr uint32_t ROOM_ENTRIES = 8;
	alignas(DictionaryEntryPool::Entry) uint8_t room[DictionaryEntryPool::room_bytes(ROOM_ENTRIES)];
	const int64_t owner = 0;
	const DictionaryEntryPool::SizeHint hint(ROOM_ENTRIES, room, &owner, sizeof(owner));
	Dictionary other;
	for (int64_t i = 0; i < 4; i++) {
		other[i] = i;
		const uintptr_t entry = reinterpret_cast<uintptr_t>(other.getptr(i));
		EXPECT_FALSE(entry >= uintptr_t(room) && entry < uintptr_t(room) + sizeof(room)) << i;
	}
}

// Slot room lent with a SizeHint goes to the first slot arrays the owner's pool is asked for
// that fit, once; arrays that do not fit, any request after that and any other pool get heap
// blocks. Freeing the room leaves it alone (under AddressSanitizer a free of it would fail).
TEST(DictionaryEntryPool, LentSlotRoomGoesOnceToItsOwnerAndIsNeverFreed) {
	struct Owner {
		DictionaryEntryPool pool;
	};
	alignas(void *) uint8_t slot_room[256];
	struct Case {
		size_t asked;
		bool owner_asks;
		bool lent;
	};
	const Case cases[] = {
		{ 256, true, true },
		{ 8, true, true },
		{ 257, true, false },
		{ 256, false, false },
	};
	for (const Case &c : cases) {
		Owner owner;
		DictionaryEntryPool stranger;
		memset(slot_room, 0xAB, sizeof(slot_room));
		const DictionaryEntryPool::SizeHint hint(1, nullptr, slot_room, sizeof(slot_room), &owner, sizeof(owner));
		DictionaryEntryPool &asking = c.owner_asks ? owner.pool : stranger;
		uint8_t *block = static_cast<uint8_t *>(asking.allocate_slot_block(c.asked));
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(block == slot_room, c.lent) << c.asked;
		for (size_t i = 0; i < c.asked; i++) {
			ASSERT_EQ(block[i], 0) << "byte " << i << " of " << c.asked;
		}
		// The owner's next request gets the room only if it is still there.
		uint8_t *again = static_cast<uint8_t *>(owner.pool.allocate_slot_block(8));
		EXPECT_EQ(again == slot_room, !c.lent) << c.asked;
		asking.free_slot_block(block);
		owner.pool.free_slot_block(again);
	}

	// A Dictionary made from pairs is one heap block, slot arrays and entries included, until
	// it outgrows them; growing and emptying it afterwards leaves that block whole.
	std::vector<Variant> flat;
	for (int64_t i = 0; i < 6; i++) {
		flat.emplace_back(i);
		flat.emplace_back(i * 2);
	}
	Dictionary made;
	{
		AllocationCounter counter;
		made = Dictionary::take_pairs(flat.data(), 6);
		ASSERT_TRUE(made.erase(int64_t(0)));
		made[int64_t(6)] = 12;
		EXPECT_EQ(counter.count(), 1u);
	}
	for (int64_t i = 7; i < 100; i++) {
		made[i] = i * 2;
	}
	EXPECT_EQ(int64_t(made[int64_t(50)]), 100);
	made.clear();
	made[int64_t(1)] = 1;
	EXPECT_EQ(pool_entries_of(made), (std::vector<std::pair<int64_t, int64_t>>{ { 1, 1 } }));
}
