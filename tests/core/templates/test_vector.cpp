/*
 * Checks a vector whose copies share one block of elements until one of them is changed, at which
 * point the changed one moves to a block of its own. Many tests therefore keep a second vector on
 * the same block and check that it still shows the old contents. Others pass a vector's own
 * elements back to it, or capture error reports and check that a refused call leaves the data
 * alone. The last ones limit the address space so that allocations fail, and the death tests run
 * their statement in a child process.
 */
#include "core/templates/vector.h"

#include "core/string/ustring.h"

#include "tests/core/templates/address_space_cap.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Vector, EmptyVectorIsOnePointerAndOwnsNothing) {
	Vector<int> v;
	EXPECT_EQ(sizeof(v), sizeof(void *));
	EXPECT_TRUE(v.is_empty());
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(v.ptr(), nullptr);
}

TEST(Vector, PushBackOfOwnElementSurvivesBlockMove) {
	Vector<int> v = { 11, 12, 13, 14, 15, 16, 17, 18 }; // 32 bytes: the next push moves the block.
	for (int i = 0; i < 40; i++) {
		// push_back returns true on failure, hence the ASSERT_FALSE. The pushed value comes from
		// the vector's own block, so it must outlive the move to a larger one. One original 11 and
		// 40 pushed ones make 41.
		ASSERT_FALSE(v.push_back(v[0]));
	}
	EXPECT_EQ(v.size(), 48);
	EXPECT_EQ(v.count(11), 41);
	EXPECT_EQ(v[47], 11);
}

TEST(Vector, AppendArrayToItselfDoubles) {
	Vector<int> v = { 1, 2 };
	// The source grows along with the target, so only the two elements present at the start may be
	// copied; following the current size would never reach the end.
	v.append_array(v);
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 1, 2 }));
	v.append_array(Vector<int>());
	EXPECT_EQ(v.size(), 4);
}

TEST(Vector, FindAndRfindHonourStart) {
	const Vector<char> v = { 'a', 'b', 'c' };
	struct Case {
		bool reverse;
		char value;
		int64_t from;
		int64_t expected;
	};
	// A negative start counts from the end: with 3 elements, -1 means index 2. A forward search
	// for 'a' from there misses it, while a reverse search still walks back to index 0. Starts
	// outside the vector, such as -4 or 3, find nothing in either direction and are not clamped.
	const Case cases[] = {
		{ false, 'c', -1, 2 },
		{ false, 'a', -1, -1 },
		{ false, 'a', -4, -1 },
		{ false, 'a', 3, -1 },
		{ false, 'b', 0, 1 },
		{ true, 'a', -1, 0 },
		{ true, 'c', 1, -1 },
		{ true, 'a', -4, -1 },
		{ true, 'b', 3, -1 },
	};
	for (const Case &c : cases) {
		const int64_t found = c.reverse ? v.rfind(c.value, c.from) : v.find(c.value, c.from);
		EXPECT_EQ(found, c.expected) << (c.reverse ? "rfind " : "find ") << c.value << " from " << c.from;
	}
	EXPECT_EQ(v.rfind('a'), 0);
	EXPECT_EQ(Vector<char>().find('a'), -1);
}

TEST(Vector, SliceClampsRange) {
	const Vector<char> v = { 'a', 'b', 'c', 'd' };
	struct Case {
		int64_t begin;
		int64_t end;
		std::vector<char> expected;
	};
	// Negative bounds count from the end, so -2 of 4 elements means index 2, and the results are
	// then clamped to 0 to 4. That turns -10 into 0 and INT64_MAX into 4, while 5 and 10 both
	// become 4 and give an empty slice without a report.
	const Case cases[] = {
		{ -2, INT64_MAX, { 'c', 'd' } },
		{ 1, -1, { 'b', 'c' } },
		{ -10, 2, { 'a', 'b' } },
		{ 5, 10, {} },
		{ 0, 4, { 'a', 'b', 'c', 'd' } },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		const Vector<char> s = v.slice(c.begin, c.end);
		EXPECT_EQ(to_std_vector(s), c.expected) << c.begin << ".." << c.end;
		EXPECT_TRUE(ec.empty());
	}
	// A non-empty slice owns its block, even when it covers everything.
	EXPECT_NE(v.slice(0).ptr(), v.ptr());
	EXPECT_EQ(v.slice(2, 2).ptr(), nullptr);
}

TEST(Vector, SliceWithBeginAfterEndReports) {
	const Vector<char> v = { 'a', 'b', 'c', 'd' };
	ErrorCapture ec;
	// Both bounds are valid here but in the wrong order, which is reported, unlike a range that is
	// merely too wide.
	EXPECT_TRUE(v.slice(3, 1).is_empty());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"begin > end\" is true. Returning: result");
	EXPECT_EQ(ec.last().function, "slice");
	EXPECT_EQ(ec.last().file, "./core/templates/vector.h");
}

TEST(Vector, BsearchFindsInsertionPoints) {
	const Vector<int> v = { 1, 2, 2, 3 };
	// True asks for the position before equal elements and false for the one after them. The
	// result can equal the size, as for 4, so it must be checked before it is used as an index.
	EXPECT_EQ(v.bsearch(2, true), 1);
	EXPECT_EQ(v.bsearch(2, false), 3);
	EXPECT_EQ(v.bsearch(0, true), 0);
	EXPECT_EQ(v.bsearch(4, false), 4);
	EXPECT_EQ(Vector<int>().bsearch(1, true), 0);
	EXPECT_EQ(Vector<int>().bsearch(1, false), 0);
}

TEST(Vector, EraseRemovesFirstMatchOnly) {
	Vector<int> v = { 2, 5, 2 };
	EXPECT_TRUE(v.erase(2));
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 5, 2 }));
	EXPECT_FALSE(v.erase(7));
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 5, 2 }));
}

TEST(Vector, NanIsNeverFoundNorEqual) {
	const float nan = std::nanf("");
	const Vector<float> v = { 1.0f, nan, -0.0f };
	// Comparing a vector with itself must still look at the elements: a shortcut for a shared
	// block would call these equal although NaN differs from itself.
	EXPECT_FALSE(v == v);
	EXPECT_TRUE(v != v);
	EXPECT_FALSE(v.has(nan));
	EXPECT_EQ(v.count(nan), 0);
	EXPECT_EQ(v.find(0.0f), 2); // -0.0 equals 0.0.
}

TEST(Vector, EqualityComparesSizesFirst) {
	EXPECT_TRUE(Vector<int>() == Vector<int>());
	EXPECT_FALSE((Vector<int>{ 1 }) == (Vector<int>{ 1, 2 }));
	EXPECT_TRUE((Vector<int>{ 1 }) != (Vector<int>{ 1, 2 }));
	EXPECT_TRUE((Vector<int>{ 1, 2 }) == (Vector<int>{ 1, 2 }));
	EXPECT_TRUE((Vector<int>{ 1, 2 }) != (Vector<int>{ 1, 3 }));
}

TEST(Vector, DuplicateSharesUntilWritten) {
	Vector<int> v = { 1, 2 };
	Vector<int> d = v.duplicate();
	// The copy costs no element copies; both vectors point to the same block until set gives d its
	// own.
	EXPECT_EQ(d.ptr(), v.ptr());
	d.set(0, 9);
	EXPECT_EQ(v[0], 1);
	EXPECT_EQ(d[0], 9);

	Vector<int> w = v;
	// Access through write also separates a shared block first, so v keeps its 2.
	w.write[1] = 7;
	EXPECT_EQ(v[1], 2);
	EXPECT_EQ(w[1], 7);
}

TEST(Vector, PushBackOnSharedBlockForksFirst) {
	Vector<int> v = { 1, 2 };
	Vector<int> other = v;
	ASSERT_FALSE(v.push_back(3));
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(to_std_vector(other), (std::vector<int>{ 1, 2 }));
	// The push above gave v a block of its own, so other is now the only owner of the old one and
	// appends an element taken from that same block.
	ASSERT_FALSE(other.push_back(other[1]));
	EXPECT_EQ(to_std_vector(other), (std::vector<int>{ 1, 2, 2 }));
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 3 }));
}

// Pushing onto a block that still has room (3 ints in a 16-byte block, 5 in 32, ...) must fork
// a shared block all the same, for every size around the capacity steps.
TEST(Vector, PushBackWithRoomOnSharedBlockForksFirst) {
	for (int n = 1; n <= 17; n++) {
		SCOPED_TRACE(n);
		Vector<int> v;
		std::vector<int> expected;
		for (int i = 0; i < n; i++) {
			v.push_back(i);
			expected.push_back(i);
		}
		const Vector<int> other = v;
		ASSERT_FALSE(v.push_back(100));
		EXPECT_EQ(to_std_vector(other), expected);
		expected.push_back(100);
		EXPECT_EQ(to_std_vector(v), expected);
		// Different addresses show that the push went to a new block even where the old one had
		// room left.
		EXPECT_NE(v.ptr(), other.ptr());
	}
	Vector<String> names = { String("a"), String("b"), String("c") };
	const Vector<String> shared = names;
	names.push_back(String("d"));
	EXPECT_EQ(shared.size(), 3);
	EXPECT_EQ(names.size(), 4);
	EXPECT_EQ(names[3], String("d"));
	EXPECT_EQ(shared[2], String("c"));
}

TEST(Vector, ToByteArrayIsHostMemory) {
	const Vector<int32_t> v = { 1 };
	// The bytes are those in memory, so the expected order holds on a little-endian machine; a
	// big-endian one would give 0, 0, 0, 1.
	EXPECT_EQ(to_std_vector(v.to_byte_array()), (std::vector<uint8_t>{ 1, 0, 0, 0 }));
	EXPECT_TRUE(Vector<int32_t>().to_byte_array().is_empty());
}

TEST(Vector, ResizeInitializedToCurrentSizeDoesNotFork) {
	Vector<int> v = { 1, 2 };
	Vector<int> shared = v;
	EXPECT_EQ(v.resize_initialized(2), OK);
	// Asking for the current size changes nothing, so the block stays shared.
	EXPECT_EQ(v.ptr(), shared.ptr());

	ErrorCapture ec;
	EXPECT_EQ(v.resize_initialized(-1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	// The check sits in resize, which resize_initialized goes through, so the report carries that
	// name.
	EXPECT_EQ(ec.last().function, "resize");

	ASSERT_EQ(v.resize_initialized(4), OK);
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 0, 0 }));
}

TEST(Vector, ResizeDefaultConstructsRecordsWithDefaults) {
	struct Record {
		int a = 5;
		bool operator==(const Record &p_other) const { return a == p_other.a; }
	};
	Vector<Record> v;
	ASSERT_EQ(v.resize(2), OK);
	// New elements run the default member initialisers, so they hold 5 and not 0.
	EXPECT_EQ(v[1].a, 5);
}

TEST(Vector, NestedVectorsShareAndForkIndependently) {
	Vector<Vector<int>> outer;
	Vector<int> inner = { 1, 2, 3 };
	outer.push_back(inner);
	outer.push_back(inner);
	// Both outer elements and inner share one block of ints. The second write separates only the
	// first element's block, so the other two still read 1.
	outer.write[0].write[0] = 9;
	EXPECT_EQ(outer[0][0], 9);
	EXPECT_EQ(outer[1][0], 1);
	EXPECT_EQ(inner[0], 1);
}

namespace {

// The vector is a member of its own element type, so it has to accept a type that is still
// incomplete at that point. The comparisons ignore the children.
struct Tree {
	Vector<Tree> children;
	int value = 0;
	bool operator==(const Tree &p_other) const { return value == p_other.value; }
	bool operator!=(const Tree &p_other) const { return value != p_other.value; }
};

} // namespace

TEST(Vector, AssigningFromInsideOwnBlockKeepsSource) {
	// The source lives inside the block that the assignment releases.
	Tree root;
	ASSERT_EQ(root.children.resize(1), OK);
	Tree &child = root.children.write[0];
	ASSERT_EQ(child.children.resize(2), OK);
	child.children.write[1].value = 7;
	// Assigning drops the block that holds child, and with it the vector being assigned from. The
	// new block must be secured before the old one is released, or the 7 stored in it would be
	// lost.
	root.children = root.children[0].children;
	ASSERT_EQ(root.children.size(), 2);
	EXPECT_EQ(root.children[1].value, 7);

	// The same hazard with a move: the source is the empty child list of an element in the block
	// being released.
	root.children = std::move(root.children.write[1].children);
	EXPECT_TRUE(root.children.is_empty());
}

TEST(Vector, SortOnEmptyDoesNothingAndForksSharedBlock) {
	Vector<int> empty;
	empty.sort();
	EXPECT_EQ(empty.ptr(), nullptr);

	Vector<int> v = { 3, 1, 2 };
	Vector<int> other = v;
	// Sorting writes in place, so a shared block has to be separated first; other keeps 3, 1, 2.
	v.sort();
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(to_std_vector(other), (std::vector<int>{ 3, 1, 2 }));
}

TEST(Vector, SortCustomUsesComparator) {
	struct Greater {
		bool operator()(int p_a, int p_b) const { return p_a > p_b; }
	};
	Vector<int> v = { 3, 1, 2 };
	v.sort_custom<Greater>();
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 3, 2, 1 }));
}

TEST(Vector, ReverseAndFill) {
	Vector<int> odd = { 1, 2, 3 };
	odd.reverse();
	EXPECT_EQ(to_std_vector(odd), (std::vector<int>{ 3, 2, 1 }));
	Vector<int> even = { 1, 2, 3, 4 };
	even.reverse();
	EXPECT_EQ(to_std_vector(even), (std::vector<int>{ 4, 3, 2, 1 }));
	// The fill value is itself an element of the block being overwritten.
	even.fill(even[0]);
	EXPECT_EQ(to_std_vector(even), (std::vector<int>{ 4, 4, 4, 4 }));
}

TEST(Vector, InsertAndRemoveAt) {
	Vector<int> v = { 1, 3 };
	EXPECT_EQ(v.insert(1, 2), OK);
	// Position 3 equals the size and so appends. The inserted value comes from the vector's own
	// block, which the insert may move.
	EXPECT_EQ(v.insert(3, v[0]), OK);
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 3, 1 }));
	v.remove_at(0);
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 2, 3, 1 }));

	ErrorCapture ec;
	// An insert accepts positions 0 up to and including the size, here 3, so the limit in the
	// message is the size after the insert. remove_at needs an existing element and refuses 3
	// already.
	EXPECT_EQ(v.insert(5, 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Index p_pos = 5 is out of bounds (new_size = 4).");
	v.remove_at(3);
	EXPECT_EQ(ec.last().error, "Index p_index = 3 is out of bounds (size() = 3).");
	EXPECT_EQ(ec.last().function, "remove_at");
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 2, 3, 1 }));
}

TEST(Vector, SetOutOfRangeOnlyReports) {
	Vector<int> v = { 1, 2, 3 };
	ErrorCapture ec;
	// A bad index in set is reported and the call ignored, whereas the same index through write or
	// get ends the process.
	v.set(3, 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_index = 3 is out of bounds (size() = 3).");
	EXPECT_EQ(to_std_vector(v), (std::vector<int>{ 1, 2, 3 }));
}

TEST(VectorDeathTest, WriteOutOfRangeStopsProcess) {
	Vector<int> v = { 1, 2, 3 };
	// The text is a regular expression matched against the child's error output, hence the escaped
	// brackets and dots.
	EXPECT_DEATH(v.write[3] = 0, "FATAL: Index p_index = 3 is out of bounds \\(\\(\\(Vector<T> \\*\\)\\(this\\)\\)->_cowdata\\.size\\(\\) = 3\\)\\.\n   at: operator\\[\\] \\(\\./core/templates/vector\\.h:");
	EXPECT_DEATH(v.get(3), "FATAL: Index p_index = 3 is out of bounds \\(size\\(\\) = 3\\)\\.");
}

TEST(Vector, ResizeBeyondAddressSpaceIsRefused) {
	Vector<uint8_t> v;
	ErrorCapture ec;
	EXPECT_EQ(v.resize(int64_t(1) << 62), ERR_OUT_OF_MEMORY); // Passes the size check, no heap has it.
	EXPECT_TRUE(v.is_empty());

	Vector<int64_t> w = { 1 };
	// The refusal above left reports of its own, which would spoil the count below.
	ec.clear();
	// 8 bytes times INT64_MAX does not fit in 64 bits. The request is refused with a single
	// report, and the existing element stays.
	EXPECT_EQ(w.resize(INT64_MAX), ERR_OUT_OF_MEMORY); // Byte size overflows 64 bits.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "_fork_allocate");
	EXPECT_EQ(to_std_vector(w), (std::vector<int64_t>{ 1 }));
}

TEST(Vector, PushBackThatCannotGrowReportsAndKeepsContents) {
	// 64 MiB of bytes fill their capacity exactly; one more byte needs a 128 MiB block.
	Vector<uint8_t> v;
	ASSERT_EQ(v.resize(int64_t(64) << 20), OK);
	v.write[0] = 7;
	const uint8_t *block = v.ptr();
	ErrorCapture ec;
	{
		// The limit is meant for this block only, so the checks after it can allocate normally.
		AddressSpaceCap cap;
		if (!cap.is_active()) {
			GTEST_SKIP() << "the address space cannot be capped here";
		}
		EXPECT_TRUE(v.push_back(1));
		v.append_array(Vector<uint8_t>{ 1, 2 });
	}
	// push_back gives three reports, from the allocator, the block and push_back itself;
	// append_array gives the other two.
	ASSERT_EQ(ec.count(), 5u);
	EXPECT_EQ(ec[0].function, "realloc_static");
	EXPECT_EQ(ec[1].error, "Parameter \"mem_new\" is null.");
	EXPECT_EQ(ec[1].function, "_realloc");
	EXPECT_EQ(ec[2].error, "Condition \"err\" is true. Returning: true");
	EXPECT_EQ(ec[2].function, "push_back");
	EXPECT_EQ(ec[4].function, "_realloc"); // append_array adds nothing of its own.
	EXPECT_EQ(v.size(), int64_t(64) << 20);
	// A growth that fails leaves an unshared vector on its old block with its contents unchanged.
	EXPECT_EQ(v.ptr(), block);
	EXPECT_EQ(v[0], 7);
}

TEST(Vector, PushBackWhoseForkRunsOutOfMemoryEmptiesOnlyThisVector) {
	// The copy shares a full 64 MiB block; its append must fork into a 128 MiB one.
	Vector<uint8_t> original;
	ASSERT_EQ(original.resize(int64_t(64) << 20), OK);
	original.write[1] = 5;
	Vector<uint8_t> copy = original;
	ErrorCapture ec;
	{
		AddressSpaceCap cap;
		if (!cap.is_active()) {
			GTEST_SKIP() << "the address space cannot be capped here";
		}
		// Unlike an unshared vector, which keeps its contents, one that fails to leave a shared
		// block lets go of it and ends up empty. The block itself lives on through original.
		EXPECT_TRUE(copy.push_back(1));
	}
	ASSERT_GE(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "push_back");
	EXPECT_TRUE(copy.is_empty());
	EXPECT_EQ(copy.ptr(), nullptr);
	EXPECT_EQ(original.size(), int64_t(64) << 20);
	EXPECT_EQ(original[1], 5);
	// The original, alone again, still grows.
	ASSERT_FALSE(original.push_back(9));
	EXPECT_EQ(original[int64_t(64) << 20], 9);
}

#if !defined(NEMRA_SANITIZE_ADDRESS)

// Element access cannot return an error, so if no block of its own can be had the process stops;
// carrying on would change the data that other still shares.
TEST(VectorDeathTest, WriteThatCannotForkStopsProcess) {
	// Forking a shared 64 MiB block needs another 64 MiB, which the child cannot get.
	EXPECT_DEATH(
			{
				Vector<uint8_t> v;
				if (v.resize(int64_t(64) << 20) != OK) {
					// Ending here prints no out-of-memory message, so a failed setup does not
					// match the expected text and cannot pass for the death being tested.
					abort();
				}
				Vector<uint8_t> other = v;
				AddressSpaceCap cap;
				v.write[0] = 1;
			},
			"ERROR: Out of memory\n   at: operator\\[\\]");
}

#endif
