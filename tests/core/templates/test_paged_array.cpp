/*
 * Checks PagedArray, which keeps its elements in equally sized pages borrowed from a
 * PagedArrayPool that several arrays may share. An array needs set_page_pool before its first
 * push_back, takes a page when the last one is full and gives pages back on pop_back, clear, reset
 * and destruction. The tests follow this through two pool counters: pages allocated, and those of
 * them that are available again. Pools are declared before their arrays, so that the arrays are
 * destroyed first and can still return their pages.
 */
#include "core/templates/paged_array.h"

#include "tests/core/templates/container_test_utils.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr const char *PAGED_ARRAY_FILE = "./core/templates/paged_array.h";

// Takes the array by const reference and so reads through the const operator[].
std::vector<int> paged_values(const PagedArray<int> &p_array) {
	std::vector<int> out;
	for (uint64_t i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

} // namespace

TEST(PagedArray, ElementsFillPagesInOrder) {
	PagedArrayPool<int> pool;
	EXPECT_EQ(pool.get_page_size(), 4096u);
	EXPECT_EQ(pool.get_pages_allocated(), 0u);
	{
		PagedArray<int> array;
		array.set_page_pool(&pool);
		array.push_back(0);
		EXPECT_EQ(pool.get_pages_allocated(), 1u);
		// Fills the first page exactly, elements 0 to 4095; the push after the loop is the one
		// that needs a second page.
		for (int i = 1; i < 4096; i++) {
			array.push_back(i);
		}
		EXPECT_EQ(pool.get_pages_allocated(), 1u);
		array.push_back(4096);
		EXPECT_EQ(pool.get_pages_allocated(), 2u);
		EXPECT_EQ(array.size(), 4097u);
		for (uint64_t i = 0; i < array.size(); i++) {
			// ASSERT stops at the first mismatch, where EXPECT could print thousands of failures.
			ASSERT_EQ(array[i], int(i));
		}
		// Each page holds its elements side by side, the first page elements 0 to 4095 and the
		// second from 4096 on. (Where the heap puts the two pages is its own affair.)
		EXPECT_EQ(&array[0], pool.get_page(0));
		EXPECT_EQ(&array[4095], &array[0] + 4095);
		EXPECT_EQ(&array[4096], pool.get_page(1));
	}
	// The array went out of scope above, and its destructor returned both pages.
	EXPECT_EQ(pool.get_pages_available(), 2u);
}

TEST(PagedArray, ClearReturnsPagesForReuse) {
	PagedArrayPool<int> pool(4);
	EXPECT_EQ(pool.get_page_size(), 4u);
	PagedArray<int> array;
	array.set_page_pool(&pool);
	for (int i = 0; i < 10; i++) {
		array.push_back(i);
	}
	// Ten elements at four a page take 3 pages, the last one half full.
	EXPECT_EQ(pool.get_pages_allocated(), 3u);
	EXPECT_EQ(pool.get_pages_available(), 0u);
	array.clear();
	EXPECT_EQ(array.size(), 0u);
	EXPECT_EQ(pool.get_pages_available(), 3u);
	for (int i = 0; i < 10; i++) {
		array.push_back(100 + i);
	}
	// Refilling draws on the pages that clear gave back, so no fourth page is allocated.
	EXPECT_EQ(pool.get_pages_allocated(), 3u);
	EXPECT_EQ(paged_values(array), (std::vector<int>{ 100, 101, 102, 103, 104, 105, 106, 107, 108, 109 }));
	array.reset();
	EXPECT_EQ(pool.get_pages_available(), 3u);
	// After reset the array may be configured again.
	ErrorCapture ec;
	// set_page_pool refuses an array that has pages in use, so a silent call here shows that reset
	// cleared that state.
	array.set_page_pool(&pool);
	EXPECT_TRUE(ec.empty());
}

TEST(PagedArray, PoolRoundsThePageSizeUpToAPowerOfTwo) {
	const struct {
		uint32_t wanted;
		uint32_t page_size;
	} cases[] = { { 0, 1 }, { 1, 1 }, { 3, 4 }, { 4, 4 }, { 1000, 1024 } };
	for (const auto &c : cases) {
		PagedArrayPool<int> pool(c.wanted);
		EXPECT_EQ(pool.get_page_size(), c.page_size) << c.wanted;
	}
	// With one element to a page each push_back needs a page of its own, the smallest case for
	// splitting an index into page and offset.
	PagedArrayPool<int> pool(1);
	PagedArray<int> array;
	array.set_page_pool(&pool);
	for (int i = 0; i < 5; i++) {
		array.push_back(i);
	}
	EXPECT_EQ(pool.get_pages_allocated(), 5u);
	EXPECT_EQ(paged_values(array), (std::vector<int>{ 0, 1, 2, 3, 4 }));
}

// With two elements to a page, 0 1 2 lie as 0 1 and 2. The first pop empties the second page and
// returns it; the second pop leaves 0 behind, so the first page stays. Of the later pushes, 7 goes
// into the free slot and 8 takes the returned page again.
TEST(PagedArray, PopBackReturnsAnEmptiedPage) {
	PagedArrayPool<int> pool(2);
	PagedArray<int> array;
	array.set_page_pool(&pool);
	for (int i = 0; i < 3; i++) {
		array.push_back(i);
	}
	EXPECT_EQ(pool.get_pages_available(), 0u);
	array.pop_back();
	EXPECT_EQ(pool.get_pages_available(), 1u);
	array.pop_back();
	EXPECT_EQ(pool.get_pages_available(), 1u);
	array.push_back(7);
	array.push_back(8);
	EXPECT_EQ(pool.get_pages_allocated(), 2u);
	EXPECT_EQ(paged_values(array), (std::vector<int>{ 0, 7, 8 }));
	array.clear();
	EXPECT_EQ(pool.get_pages_available(), 2u);

	ErrorCapture ec;
	array.pop_back();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"count == 0\" is true.");
	EXPECT_EQ(ec.last().function, "pop_back");
	EXPECT_EQ(ec.last().file, PAGED_ARRAY_FILE);
}

TEST(PagedArray, MisuseIsReportedAndChangesNothing) {
	PagedArrayPool<int> pool(4);
	PagedArrayPool<int> other_pool(4);
	ErrorCapture ec;

	PagedArray<int> unconfigured;
	unconfigured.push_back(1);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"page_pool\" is null.");
	EXPECT_EQ(ec.last().function, "push_back");
	EXPECT_EQ(unconfigured.size(), 0u);

	PagedArray<int> a;
	a.set_page_pool(&pool);
	a.push_back(1);
	// Changing the pool now would leave the array with page numbers that belong to the old one.
	// The push that follows shows that the first pool is still in use.
	a.set_page_pool(&other_pool);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"max_pages_used > 0\" is true.");
	EXPECT_EQ(ec.last().function, "set_page_pool");
	a.push_back(2);
	EXPECT_EQ(pool.get_pages_allocated(), 1u);
	EXPECT_EQ(other_pool.get_pages_allocated(), 0u);

	PagedArray<int> b;
	b.set_page_pool(&other_pool);
	b.push_back(3);
	// Merging hands over whole pages, which works only within one pool; on refusal both arrays
	// keep their elements.
	a.merge_unordered(b);
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec.last().error, "Condition \"page_pool != p_array.page_pool\" is true.");
	EXPECT_EQ(ec.last().function, "merge_unordered");
	EXPECT_EQ(paged_values(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(paged_values(b), (std::vector<int>{ 3 }));
}

TEST(PagedArray, MergeUnorderedMovesEveryElement) {
	// Sizes around the page size of 4: empty, partial, full and several pages, both sides.
	const uint32_t sizes[] = { 0, 1, 3, 4, 5, 7, 8, 13 };
	for (uint32_t ours : sizes) {
		for (uint32_t theirs : sizes) {
			PagedArrayPool<int> pool(4);
			{
				PagedArray<int> a;
				PagedArray<int> b;
				a.set_page_pool(&pool);
				b.set_page_pool(&pool);
				std::vector<int> expected;
				for (uint32_t i = 0; i < ours; i++) {
					a.push_back(int(i));
					expected.push_back(int(i));
				}
				for (uint32_t i = 0; i < theirs; i++) {
					// Starting at 1000 keeps these values apart from those of a, so a lost or
					// doubled element is noticed.
					b.push_back(1000 + int(i));
					expected.push_back(1000 + int(i));
				}
				const uint32_t pages_before = pool.get_pages_allocated();
				a.merge_unordered(b);
				EXPECT_EQ(a.size(), uint64_t(ours + theirs)) << ours << "+" << theirs;
				EXPECT_EQ(b.size(), 0u);
				// The merge promises no order, so both sides are sorted before they are compared.
				EXPECT_EQ(sorted_copy(paged_values(a)), sorted_copy(expected)) << ours << "+" << theirs;
				// Exactly the pages needed stay in use; the rest went back to the pool.
				const uint32_t needed = (ours + theirs + 3) / 4;
				EXPECT_EQ(pool.get_pages_allocated() - pool.get_pages_available(), needed) << ours << "+" << theirs;
				// The merge has to manage with the pages already there and may not allocate
				// another, not even for a while.
				EXPECT_EQ(pool.get_pages_allocated(), pages_before);

				// Both arrays stay usable.
				a.push_back(-1);
				b.push_back(-2);
				EXPECT_EQ(a[a.size() - 1], -1);
				EXPECT_EQ(paged_values(b), (std::vector<int>{ -2 }));
				// Merging an array with itself must do nothing; otherwise it would double its
				// elements or empty itself.
				a.merge_unordered(a);
				EXPECT_EQ(a.size(), uint64_t(ours + theirs + 1));
			}
			EXPECT_EQ(pool.get_pages_available(), pool.get_pages_allocated());
		}
	}
}

TEST(PagedArray, PoolDestroyedWithPagesInUseReportsAndKeepsThem) {
	ErrorCapture ec;
	{
		IntentionalLeakScope leak;
		PagedArrayPool<int> pool(4);
		// Takes a page directly, with no array to return it, so the pool is destroyed with a page
		// still in use.
		const uint32_t id = pool.take_page();
		EXPECT_NE(pool.get_page(id), nullptr);
	}
	// The report is made in the pool's destructor at the closing brace above, which is why ec is
	// declared outside that block.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"pages_available < pages_allocated\" is true.");
	EXPECT_EQ(ec.last().message, "Pages in use exist at exit in PagedArrayPool");
	EXPECT_EQ(ec.last().function, "~PagedArrayPool");
	EXPECT_EQ(ec.last().file, PAGED_ARRAY_FILE);
}

TEST(PagedArrayDeathTest, IndexOutOfRangeIsFatal) {
	PagedArrayPool<int> pool(4);
	PagedArray<int> array;
	array.set_page_pool(&pool);
	array.push_back(1);
	// Index 1 lies inside the allocated page of 4 but beyond the one stored element, so the check
	// has to use the count and not the room in the page.
	EXPECT_DEATH((void)array[1], "FATAL: Index p_index = 1 is out of bounds \\(count = 1\\)\\.");
	const PagedArray<int> &read_only = array;
	EXPECT_DEATH((void)read_only[5], "FATAL: Index p_index = 5 is out of bounds \\(count = 1\\)\\.");
	array.clear();
}
