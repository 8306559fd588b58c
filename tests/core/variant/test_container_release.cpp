#include "core/variant/container_release.h"

#include "core/object/ref_counted.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/object/ref_counted_doubles.h"
#include "tests/core/variant/container_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Deep enough to overflow an 8 MB stack many times over if release recursed once per level.
constexpr int RELEASE_TEST_LEVELS = 100000;

// Writes its tag into a journal when it is destroyed.
class ReleaseJournalEntry : public RefCounted {
public:
	std::vector<std::string> *journal = nullptr;
	std::string tag;
	~ReleaseJournalEntry() override { journal->push_back(tag); }
};

Variant release_journal_entry(std::vector<std::string> &r_journal, const char *p_tag) {
	ReleaseJournalEntry *entry = memnew(ReleaseJournalEntry);
	entry->journal = &r_journal;
	entry->tag = p_tag;
	return Variant(entry);
}

} // namespace

TEST(ContainerRelease, DeepNestingIsFreedWhicheverWayTheLastHandleGoes) {
	struct ReleaseWay {
		const char *name;
		std::function<void(std::optional<Variant> &)> release;
	};
	const ReleaseWay ways[] = {
		{ "destroying the last handle", [](std::optional<Variant> &chain) { chain.reset(); } },
		{ "assigning over it", [](std::optional<Variant> &chain) { *chain = 7; } },
		{ "clearing the outer container", [](std::optional<Variant> &chain) {
			 if (chain->get_type() == Variant::ARRAY) {
				 Array(*chain).clear();
			 } else {
				 Dictionary(*chain).clear();
			 }
		 } },
	};
	for (NestingKind kind : { NestingKind::ARRAYS, NestingKind::DICTIONARIES, NestingKind::MIXED }) {
		for (const ReleaseWay &way : ways) {
			SCOPED_TRACE(std::string(nesting_kind_name(kind)) + ", " + way.name);
			const int alive_before = LiveCountedRef::alive;
			std::optional<Variant> chain = nested_chain(RELEASE_TEST_LEVELS, kind, Variant(memnew(LiveCountedRef(5))));
			EXPECT_EQ(LiveCountedRef::alive, alive_before + 1);
			way.release(chain);
			// Every level is gone when the release returns, the leaf with them.
			EXPECT_EQ(LiveCountedRef::alive, alive_before);
		}
	}
}

TEST(ContainerRelease, SharedLevelsOutliveTheRelease) {
	for (NestingKind kind : { NestingKind::ARRAYS, NestingKind::DICTIONARIES, NestingKind::MIXED }) {
		SCOPED_TRACE(nesting_kind_name(kind));
		const int alive_before = LiveCountedRef::alive;
		Variant chain = nested_chain(RELEASE_TEST_LEVELS, kind, Variant(memnew(LiveCountedRef(5))));
		// A handle on a level far below the depth at which release stops recursing.
		Variant kept = chain;
		for (int level = 0; level < RELEASE_TEST_LEVELS / 2; level++) {
			kept = nested_chain_next(kept);
		}
		chain = Variant();
		Variant leaf;
		EXPECT_EQ(nested_chain_depth(kept, leaf), RELEASE_TEST_LEVELS / 2);
		ASSERT_EQ(leaf.get_type(), Variant::OBJECT);
		EXPECT_EQ(cast_to<LiveCountedRef>(leaf.get_validated_object())->value, 5);
		leaf = Variant();
		EXPECT_EQ(LiveCountedRef::alive, alive_before + 1);
		kept = Variant();
		EXPECT_EQ(LiveCountedRef::alive, alive_before);
	}
}

TEST(ContainerRelease, ElementsOfShallowNestingGoInOrder) {
	// Up to the depth limit, releasing a container destroys its elements in order, each nested
	// container's elements before the next element of the one holding it.
	std::vector<std::string> journal;
	{
		Array inner = { release_journal_entry(journal, "a"), Array{ release_journal_entry(journal, "b") } };
		Dictionary keyed;
		keyed["d"] = release_journal_entry(journal, "d");
		Array outer = { inner, release_journal_entry(journal, "c"), keyed };
		inner = Array();
		keyed = Dictionary();
		EXPECT_TRUE(journal.empty());
	}
	EXPECT_EQ(journal, (std::vector<std::string>{ "a", "b", "c", "d" }));

	// A chain just within the limit keeps the order too: the innermost entry goes first.
	journal.clear();
	{
		Array chain = { nested_chain(int(ContainerRelease::DEPTH_LIMIT) - 1, NestingKind::MIXED, release_journal_entry(journal, "deep")), release_journal_entry(journal, "after") };
	}
	EXPECT_EQ(journal, (std::vector<std::string>{ "deep", "after" }));
}
