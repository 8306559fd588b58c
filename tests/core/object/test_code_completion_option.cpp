/*
 * Checks how completion options are scored, cached and ranked. A test gives an option match
 * segments (start, length) into its display text, requests its characteristics against a base
 * string and compares the resulting integers; the sorting tests then rely on those integers
 * through operator<. The option hands its cache out as a shared Array, so the caching tests look
 * at instance identity as well as content. Characteristics have to be requested before options are
 * compared, because the sort has no base to compute them from.
 */
#include "core/object/script_language.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Option = ScriptLanguage::CodeCompletionOption;

Option completion_option(const char *p_display, std::initializer_list<Pair<int, int>> p_matches, int p_location = ScriptLanguage::LOCATION_OTHER) {
	Option option(p_display, ScriptLanguage::CODE_COMPLETION_KIND_VARIABLE, p_location);
	for (const Pair<int, int> &segment : p_matches) {
		option.matches.push_back(segment);
	}
	return option;
}

std::vector<int64_t> completion_ints(const Array &p_array) {
	std::vector<int64_t> out;
	for (int64_t i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

} // namespace

TEST(CodeCompletionOption, DefaultsOfAFreshOption) {
	const Option option;
	EXPECT_EQ(option.kind, ScriptLanguage::CODE_COMPLETION_KIND_PLAIN_TEXT);
	EXPECT_EQ(option.location, 1024);
	EXPECT_EQ(option.font_color, Color(0, 0, 0, 1));
	EXPECT_TRUE(option.icon.is_null());
	EXPECT_EQ(option.default_value.get_type(), Variant::NIL);
	EXPECT_TRUE(option.matches.is_empty());
	// This one impossible pair differs from the empty `matches`, and a difference between the two
	// lists is what makes a request compute. A fresh option therefore computes on its first
	// request, even without segments.
	ASSERT_EQ(option.characteristics_matches.size(), 1);
	EXPECT_EQ(option.characteristics_matches[0].first, -1);
	EXPECT_EQ(option.characteristics_matches[0].second, -1);
}

TEST(CodeCompletionOption, CharacteristicsAgainstTheBase) {
	struct Case {
		const char *label;
		const char *display;
		std::vector<Pair<int, int>> matches;
		const char *base;
		int location;
		// In order: number of segments, 0 if the first one starts the text or else 1, characters
		// whose case differs from the base, location, start of the first segment. An empty base
		// leaves just the location.
		std::vector<int64_t> expected;
	};
	// In the last row the base position runs on from one segment to the next: X meets x (a
	// mismatch), then Y meets Y (none), which gives 2 segments, 0, 1 mismatch, 512 and start 0.
	const Case cases[] = {
		{ "empty base: the location only", "item", {}, "", 1024, { 1024 } },
		{ "empty base, local", "item", { { 0, 1 } }, "", ScriptLanguage::LOCATION_LOCAL, { 0 } },
		{ "one segment, a case mismatch", "Ab", { { 0, 2 } }, "ab", 1024, { 1, 0, 1, 1024, 0 } },
		{ "two segments inside", "a_x__y", { { 2, 1 }, { 5, 1 } }, "xy", 1024, { 2, 1, 0, 1024, 2 } },
		{ "base walked across segments", "XaY", { { 0, 1 }, { 2, 1 } }, "xY", 512, { 2, 0, 1, 512, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		Option option(c.display, ScriptLanguage::CODE_COMPLETION_KIND_MEMBER, c.location);
		for (const Pair<int, int> &segment : c.matches) {
			option.matches.push_back(segment);
		}
		const Array characteristics = option.get_option_characteristics(c.base);
		EXPECT_EQ(completion_ints(characteristics), c.expected);
		EXPECT_EQ(characteristics.get_typed_builtin(), uint32_t(Variant::INT));
	}
}

TEST(CodeCompletionOption, AFreshOptionComputesEvenWithoutSegments) {
	Option option;
	EXPECT_EQ(completion_ints(option.get_option_characteristics("")), std::vector<int64_t>({ 1024 }));
}

TEST(CodeCompletionOption, TheCacheFollowsTheSegments) {
	Option option = completion_option("Ab", { { 0, 2 } });
	const Array first = option.get_option_characteristics("ab");
	// Same segments, other base: the same array, not recomputed.
	const Array again = option.get_option_characteristics("zz");
	EXPECT_TRUE(again.is_same_instance(first));
	EXPECT_EQ(completion_ints(again), std::vector<int64_t>({ 1, 0, 1, 1024, 0 }));

	// A changed segment makes the cache stale, where a changed base did not: the cached getter
	// then warns, and the next computing request refreshes the numbers.
	option.matches.write[0].second = 1;
	{
		ErrorCapture ec;
		option.get_option_cached_characteristics();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Characteristics are not up to date.");
		EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	}
	const Array recomputed = option.get_option_characteristics("A");
	EXPECT_TRUE(recomputed.is_same_instance(first)); // Emptied and refilled in place.
	EXPECT_EQ(completion_ints(recomputed), std::vector<int64_t>({ 1, 0, 0, 1024, 0 }));

	option.clear_characteristics();
	ErrorCapture ec;
	const Array cleared = option.get_option_cached_characteristics();
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(cleared.is_empty());
	EXPECT_FALSE(cleared.is_same_instance(first));
	// The segments have not changed since the last computation, so the request returns the emptied
	// array instead of filling it again.
	EXPECT_TRUE(option.get_option_characteristics("A").is_empty());
}

TEST(CodeCompletionOption, ACopySharesTheCacheUntilCleared) {
	Option original = completion_option("Ab", { { 0, 2 } });
	original.get_option_characteristics("ab");

	Option copy = original;
	// The segments belong to the copy alone, but both options refer to one Array: the
	// recomputation for "A" rewrites the numbers `original` reads, although its own segment still
	// has length 2.
	copy.matches.write[0].second = 1;
	copy.get_option_characteristics("A");
	EXPECT_EQ(completion_ints(original.get_option_cached_characteristics()), std::vector<int64_t>({ 1, 0, 0, 1024, 0 }));

	Option separate = original;
	// Clearing gives this copy another array, so nothing done through it afterwards reaches the
	// numbers of `original`.
	separate.clear_characteristics();
	separate.matches.write[0].second = 2;
	separate.get_option_characteristics("x");
	EXPECT_EQ(completion_ints(original.get_option_cached_characteristics()), std::vector<int64_t>({ 1, 0, 0, 1024, 0 }));
}

TEST(CodeCompletionOption, SortOrder) {
	struct Entry {
		Option option;
		const char *base;
	};
	std::vector<Entry> entries = {
		{ completion_option("item10", { { 0, 4 } }), "item" },
		{ completion_option("item2", { { 0, 4 } }), "item" },
		{ completion_option("my_item", { { 3, 4 } }), "item" },
		{ completion_option("i_t_e_m", { { 0, 1 }, { 2, 1 }, { 4, 1 }, { 6, 1 } }), "item" },
		{ completion_option("ITEM", { { 0, 4 } }), "item" },
		{ completion_option("itemLocal", { { 0, 4 } }, ScriptLanguage::LOCATION_LOCAL), "item" },
		{ completion_option("xitem", { { 1, 4 } }), "item" },
	};
	std::vector<Option> options;
	for (Entry &entry : entries) {
		// The numbers must exist before the sort, and the copy pushed next shares them. "ITEM"
		// gets { 1, 0, 4, 1024, 0 } and "xitem" { 1, 1, 0, 1024, 1 }: the second number decides,
		// so a match at the start outranks four case mismatches.
		entry.option.get_option_characteristics(entry.base);
		options.push_back(entry.option);
	}
	std::stable_sort(options.begin(), options.end());
	std::vector<std::string> order;
	for (const Option &option : options) {
		order.push_back(utf8_of(option.display));
	}
	// Fewer segments, then a match at the start, fewer case mismatches, nearer location,
	// earlier start; ties by natural case-insensitive text.
	EXPECT_EQ(order, std::vector<std::string>({ "itemLocal", "item2", "item10", "ITEM", "xitem", "my_item", "i_t_e_m" }));
}

TEST(CodeCompletionOption, EqualCharacteristicsCompareSegmentsStartThenLength) {
	// With an empty base only the location ranks, so the segments decide.
	Option early = completion_option("b", { { 0, 1 } });
	Option late = completion_option("a", { { 1, 1 } });
	Option longer = completion_option("c", { { 0, 2 } });
	for (Option *option : { &early, &late, &longer }) {
		option->get_option_characteristics("");
	}
	// Text order would give the opposite results ("a" before "b", "b" before "c"), so the segments
	// must have decided: start 0 comes before start 1, and at equal starts length 2 comes before
	// length 1.
	EXPECT_TRUE(early < late);
	EXPECT_FALSE(late < early);
	EXPECT_TRUE(longer < early);
	EXPECT_FALSE(early < longer);
}
