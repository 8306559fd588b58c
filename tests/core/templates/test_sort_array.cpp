/*
 * Checks an in-place array sorter, a binary search for insert positions and a merge sort for
 * linked chains, mostly against the standard library's results. Array sorting works in two steps,
 * a partitioning pass and then an insertion pass, and some tests call these steps directly. Others
 * pass comparators that break the ordering rules and check that elements are neither lost nor
 * moved out of the span. The chain tests link nodes held in a vector, sort them by their links and
 * spell the chain out as text.
 */
#include "core/templates/search_array.h"
#include "core/templates/sort_array.h"
#include "core/templates/sort_list.h"

#include "tests/core/templates/container_test_utils.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The parameter is a copy, so the caller's values stay unsorted and can be fed to the reference
// sort.
std::vector<int> intro_sorted(std::vector<int> p_values) {
	IntroSorter<int>().sort(p_values.data(), int64_t(p_values.size()));
	return p_values;
}

// The range is half open, from 0 up to the size, and p_nth must be an index inside it.
std::vector<int> nth_selected(std::vector<int> p_values, int p_nth) {
	IntroSorter<int>().select_nth(0, int64_t(p_values.size()), p_nth, p_values.data());
	return p_values;
}

} // namespace

TEST(IntroSorter, MatchesStandardSortOnShapes) {
	std::mt19937 rng(1234);
	for (int n : { 0, 1, 2, 3, 15, 16, 17, 18, 33, 100, 1000, 4097 }) {
		std::vector<int> random(n);
		for (int &x : random) {
			x = int(rng() % 50) - 25; // Many duplicates.
		}
		std::vector<int> descending(n);
		std::vector<int> organ_pipe(n);
		for (int i = 0; i < n; i++) {
			descending[i] = n - i;
			// The values rise to the middle and then fall: for n = 6 they are 0 1 2 3 2 1.
			organ_pipe[i] = i < n / 2 ? i : n - i;
		}
		std::vector<int> equal(n, 7);
		for (const std::vector<int> *input : { &random, &descending, &organ_pipe, &equal }) {
			EXPECT_EQ(intro_sorted(*input), sorted_copy(*input)) << "n = " << n;
		}
	}
}

TEST(IntroSorter, SelectNthPlacesTheNthElement) {
	std::mt19937 rng(4321);
	for (int n : { 1, 2, 3, 4, 5, 17, 100, 1001 }) {
		std::vector<std::vector<int>> inputs(3, std::vector<int>(n));
		for (int i = 0; i < n; i++) {
			inputs[0][i] = int(rng() % 40); // Many duplicates.
			inputs[1][i] = i;
			inputs[2][i] = 3;
		}
		for (const std::vector<int> &input : inputs) {
			const std::vector<int> sorted = sorted_copy(input);
			for (int nth : { 0, n / 2, n - 1 }) {
				const std::vector<int> v = nth_selected(input, nth);
				ASSERT_EQ(v[nth], sorted[nth]) << "n = " << n << ", nth = " << nth;
				for (int i = 0; i < n; i++) {
					// Selection only promises that no element before nth is larger and none after
					// it is smaller; neither side has to be sorted.
					ASSERT_TRUE(i < nth ? v[i] <= v[nth] : v[i] >= v[nth]) << "n = " << n << ", i = " << i;
				}
				ASSERT_EQ(sorted_copy(v), sorted); // A permutation of the input.
			}
		}
	}
}

TEST(IntroSorter, HeapSortFallbackSorts) {
	std::mt19937 rng(99);
	std::vector<int> values(500);
	for (int &x : values) {
		x = int(rng() % 1000);
	}
	std::vector<int> sorted = values;
	IntroSorter<int> sorter;
	// The order is checked before the insertion pass runs, since that pass would put a badly
	// sorted range right and hide a failure of the fallback.
	sorter.sort_partitioned(0, int64_t(sorted.size()), 0, sorted.data()); // Depth limit 0.
	EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
	sorter.finish_by_insertion(0, int64_t(sorted.size()), sorted.data());
	EXPECT_EQ(sorted, sorted_copy(values));
}

TEST(IntroSorter, SortsSpanOnly) {
	std::vector<int> values = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
	// The end index is exclusive: positions 2 to 7 hold 7 down to 2 and get sorted, while 9, 8 and
	// 1, 0 keep their places.
	IntroSorter<int>().sort_span(2, 8, values.data());
	EXPECT_EQ(values, (std::vector<int>{ 9, 8, 2, 3, 4, 5, 6, 7, 1, 0 }));
}

TEST(IntroSorter, SortsStringsWithCustomComparator) {
	struct ByLength {
		bool operator()(const std::string &p_a, const std::string &p_b) const { return p_a.size() < p_b.size(); }
	};
	// All lengths differ, so the expected order does not depend on how the sorter places elements
	// that compare equal.
	std::vector<std::string> words = { "ccc", "a", "dddd", "bb", "" };
	IntroSorter<std::string, ByLength>().sort(words.data(), int64_t(words.size()));
	EXPECT_EQ(words, (std::vector<std::string>{ "", "a", "bb", "ccc", "dddd" }));
}

TEST(IntroSorter, UnguardedInsertionStopsAboveTheRangeStart) {
	// A comparator that calls everything smaller would walk below the range: the scan stops at
	// its first element, which stays, and the value lands just after it.
	struct AlwaysTrue {
		bool operator()(int, int) const { return true; }
	};
	int values[] = { 5, 6, 7, 0 };
	ErrorCapture ec;
	// The value 0 belongs in the range that ends before slot 3. 7 and 6 each move up one slot, the
	// scan stops at the 5 in slot 0, and 0 lands in slot 1. The last template argument turns on
	// the report of a broken comparator.
	IntroSorter<int, AlwaysTrue, true>().unguarded_linear_insert(0, 3, 0, values);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "unguarded_linear_insert");
	EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{ 5, 0, 6, 7 }));
}

TEST(IntroSorter, CheckedSortReportsBrokenComparatorAndKeepsElements) {
	struct AlwaysTrue {
		bool operator()(int, int) const { return true; }
	};
	std::vector<int> values(100);
	for (int i = 0; i < 100; i++) {
		// 37 and 100 share no factor, so each number from 0 to 99 appears exactly once, in
		// scrambled order.
		values[i] = (i * 37) % 100;
	}
	ErrorCapture ec;
	IntroSorter<int, AlwaysTrue, true>().sort(values.data(), int64_t(values.size()));
	ASSERT_FALSE(ec.empty());
	for (const ErrorCapture::Report &r : ec.reports()) {
		EXPECT_EQ(r.error, "bad comparison function; sorting will be broken");
		EXPECT_EQ(r.file, "./core/templates/sort_array.h");
		// The broken comparator can be noticed in either step, so both names are accepted and the
		// number of reports is left open.
		EXPECT_TRUE(r.function == "partitioner" || r.function == "unguarded_linear_insert") << r.function;
		EXPECT_EQ(r.type, ERR_HANDLER_ERROR);
	}
	EXPECT_EQ(sorted_copy(values), intro_sorted(std::vector<int>(values)));
	std::vector<int> expected(100);
	for (int i = 0; i < 100; i++) {
		expected[i] = i;
	}
	// The sort leaves the values in no useful order, so they are sorted again with a valid
	// comparator; getting 0 to 99 shows that none was lost or doubled.
	EXPECT_EQ(sorted_copy(values), expected);
}

TEST(IntroSorter, UncheckedSortWithBrokenComparatorStaysInRange) {
	struct AlwaysTrue {
		bool operator()(int, int) const { return true; }
	};
	// One cell of -1 on each side of the span 1 to 64 shows whether a scan wrote past either end.
	std::vector<int> values(64 + 2, -1);
	for (int i = 1; i <= 64; i++) {
		values[i] = i;
	}
	ErrorCapture ec;
	IntroSorter<int, AlwaysTrue>().sort_span(1, 65, values.data());
	// Without the third template argument a broken comparator goes unreported, but the span must
	// still be respected.
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(values.front(), -1);
	EXPECT_EQ(values.back(), -1);
	std::vector<int> middle(values.begin() + 1, values.end() - 1);
	std::sort(middle.begin(), middle.end());
	for (int i = 0; i < 64; i++) {
		EXPECT_EQ(middle[i], i + 1);
	}
}

// Floats with NaN break the strict weak order, so the smallest value may end up far from the
// start before the insertion pass. Every scan stays inside the sorted span: the guard cells
// around it (larger than every value, so an unbounded scan would walk on through them) are
// never touched and every element survives.
TEST(IntroSorter, NanFloatsNeverLeaveTheRange) {
	const float nan = std::nanf("");
	const float guard = 1.0e9f;
	const int guards = 24;
	std::mt19937 rng(1);
	for (int trial = 0; trial < 20000; trial++) {
		const int n = 17 + int(rng() % 60);
		std::vector<float> values(n + 2 * guards, guard);
		for (int i = 0; i < n; i++) {
			values[guards + i] = float(rng() % 1000);
		}
		const int nans = 1 + int(rng() % 3);
		for (int k = 0; k < nans; k++) {
			// Two picks can hit the same cell, so the NaNs are counted below instead of relying on
			// this number.
			values[guards + rng() % n] = nan;
		}
		// NaN equals nothing, itself included, and would also break std::sort. The NaNs are
		// therefore only counted, and the other values are compared after sorting.
		std::vector<float> plain;
		int nan_count = 0;
		for (int i = 0; i < n; i++) {
			if (std::isnan(values[guards + i])) {
				nan_count++;
			} else {
				plain.push_back(values[guards + i]);
			}
		}

		IntroSorter<float>().sort_span(guards, guards + n, values.data());

		std::vector<float> after_plain;
		int after_nans = 0;
		for (int i = 0; i < int(values.size()); i++) {
			const bool inside = i >= guards && i < guards + n;
			if (!inside) {
				ASSERT_EQ(values[i], guard) << "trial " << trial << ", cell " << i;
			} else if (std::isnan(values[i])) {
				after_nans++;
			} else {
				after_plain.push_back(values[i]);
			}
		}
		std::sort(plain.begin(), plain.end());
		std::sort(after_plain.begin(), after_plain.end());
		ASSERT_EQ(after_nans, nan_count) << "trial " << trial;
		ASSERT_EQ(after_plain, plain) << "trial " << trial;
	}
}

TEST(SortedSearch, InsertPositionBeforeAndAfterEqualElements) {
	const int values[] = { 1, 2, 2, 3 };
	const SortedSearch<int> search;
	struct Case {
		int value;
		bool before;
		int64_t expected;
	};
	// With 1 2 2 3, the value 2 goes to index 1 before its equals and to index 3 after them. For a
	// value that is absent the flag makes no difference: 0 gives index 0 and 9 gives index 4, the
	// length.
	for (const Case &c : { Case{ 2, true, 1 }, Case{ 2, false, 3 }, Case{ 0, true, 0 }, Case{ 0, false, 0 }, Case{ 9, true, 4 }, Case{ 9, false, 4 }, Case{ 3, true, 3 } }) {
		EXPECT_EQ(search.insert_position(values, 4, c.value, c.before), c.expected) << c.value << (c.before ? " before" : " after");
	}
	// An empty range needs no array at all: the answer is 0 without reading an element.
	EXPECT_EQ(search.insert_position(nullptr, 0, 5, true), 0);
}

namespace {

// Comparison looks at the letter only; the order field tells nodes with equal letters apart, which
// makes the stability of a sort visible.
struct ChainNode {
	char letter = 0;
	int order = 0;
	ChainNode *prev = nullptr;
	ChainNode *next = nullptr;
	bool operator<(const ChainNode &p_other) const { return letter < p_other.letter; }
};

// Links nodes into a chain; returns them in chain order afterwards.
void link(std::vector<ChainNode> &r_nodes) {
	// The links point into the vector's own storage, so it must not grow or be replaced while the
	// chain is in use.
	for (size_t i = 0; i < r_nodes.size(); i++) {
		r_nodes[i].prev = i > 0 ? &r_nodes[i - 1] : nullptr;
		r_nodes[i].next = i + 1 < r_nodes.size() ? &r_nodes[i + 1] : nullptr;
	}
}

using NodeSorter = ListMergeSorter<ChainNode, char, &ChainNode::letter, &ChainNode::prev, &ChainNode::next>;

// Walks the chain both ways and returns "letter+order" items, checking the back links.
std::string walk(const ChainNode *p_head) {
	std::string out;
	// The first node's own back link is taken as given, so a walk may start in the middle of a
	// longer chain.
	const ChainNode *prev = p_head ? p_head->prev : nullptr;
	for (const ChainNode *n = p_head; n; n = n->next) {
		EXPECT_EQ(n->prev, prev);
		out += n->letter;
		// This gives a digit only for orders from 0 to 9.
		out += char('0' + n->order);
		prev = n;
	}
	return out;
}

} // namespace

TEST(ListMergeSorter, SortsChainStablyAndRelinksNeighbours) {
	// Outer neighbours 'x' and 'y' around the chain b1 a0 b2 c0 a1.
	std::vector<ChainNode> nodes = { { 'x', 0 }, { 'b', 1 }, { 'a', 0 }, { 'b', 2 }, { 'c', 0 }, { 'a', 1 }, { 'y', 0 } };
	link(nodes);
	ChainNode *head = &nodes[1];
	ChainNode *tail = &nodes[5];
	// The sort sets head and tail to the new ends of the sorted part. It must also relink the
	// nodes just outside it, otherwise 'x' would still point to b1, which is no longer first.
	NodeSorter().sort(head, tail);
	EXPECT_EQ(head->letter, 'a');
	EXPECT_EQ(tail->letter, 'c');
	EXPECT_EQ(nodes[0].next, head);
	EXPECT_EQ(nodes[6].prev, tail);
	EXPECT_EQ(walk(&nodes[0]), "x0a0a1b1b2c0y0");
}

TEST(ListMergeSorter, SortedChainIsUntouched) {
	std::vector<ChainNode> nodes = { { 'a', 0 }, { 'b', 0 }, { 'c', 0 } };
	link(nodes);
	ChainNode *head = &nodes[0];
	ChainNode *tail = &nodes[2];
	NodeSorter().sort(head, tail);
	EXPECT_EQ(head, &nodes[0]);
	EXPECT_EQ(tail, &nodes[2]);
	EXPECT_EQ(walk(head), "a0b0c0");

	// Only the front changes here: head moves to the 'a' node, while tail must stay on the 'c'
	// node.
	std::vector<ChainNode> three = { { 'b', 0 }, { 'a', 0 }, { 'c', 0 } };
	link(three);
	head = &three[0];
	tail = &three[2];
	NodeSorter().sort(head, tail);
	EXPECT_EQ(walk(head), "a0b0c0");
	EXPECT_EQ(tail, &three[2]);
}

TEST(ListMergeSorter, MatchesStableSortOnRandomChains) {
	std::mt19937 rng(5);
	for (int n : { 1, 2, 5, 31, 200 }) {
		std::vector<ChainNode> nodes(n);
		for (int i = 0; i < n; i++) {
			nodes[i].letter = char('a' + rng() % 5);
			nodes[i].order = i % 10;
		}
		// Copied before linking, so the reference sort moves nodes without links and cannot
		// disturb the chain.
		std::vector<ChainNode> expected = nodes;
		std::stable_sort(expected.begin(), expected.end());
		link(nodes);
		ChainNode *head = &nodes[0];
		ChainNode *tail = &nodes[n - 1];
		NodeSorter().sort(head, tail);
		std::string want;
		for (const ChainNode &e : expected) {
			want += e.letter;
			want += char('0' + e.order);
		}
		EXPECT_EQ(walk(head), want) << "n = " << n;
		EXPECT_EQ(tail->next, nullptr);
	}
}
