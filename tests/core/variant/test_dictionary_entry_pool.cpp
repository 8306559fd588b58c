// Where a Dictionary keeps its entries: a few blocks per map, places of removed entries reused,
// blocks released with the last entry. Checked through Dictionary itself.

#include "core/variant/dictionary.h"

#include "core/math/random_pcg.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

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
