/*
 * Checks PagedAllocator, which builds objects in slots of equally sized pages and keeps the unused
 * slots on a free stack. The tests follow slots through alloc and free by comparing addresses, and
 * count pages to show when a new one is added. Objects have to be freed before the allocator is
 * destroyed, or its destructor reports them, which is why the tests free even what they no longer
 * need. ErrorCapture observes the calls that are refused, and the second template argument selects
 * the variant that locks.
 */
#include "core/templates/paged_allocator.h"

#include "tests/core/templates/container_test_utils.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr const char *PAGED_ALLOCATOR_FILE = "./core/templates/paged_allocator.h";

} // namespace

TEST(PagedAllocator, FreshPageHandsOutSlotsFromTheLast) {
	PagedAllocator<uint64_t> allocator;
	EXPECT_EQ(allocator.get_page_size(), 4096u);
	uint64_t *first = allocator.alloc(1u);
	uint64_t *second = allocator.alloc(2u);
	EXPECT_EQ(second, first - 1);
	EXPECT_EQ(*first, 1u);
	EXPECT_EQ(*second, 2u);
	EXPECT_EQ(allocator.get_pages_allocated(), 1u);

	// A freed slot is the next one handed out.
	allocator.free(first);
	uint64_t *again = allocator.alloc(3u);
	EXPECT_EQ(again, first);
	allocator.free(again);
	allocator.free(second);
}

// Nine objects at four slots a page fill two pages and begin a third. The address checks stay
// within one page, because nothing fixes where pages lie relative to each other.
TEST(PagedAllocator, PagesAreAddedWhenTheFreeStackRunsOut) {
	PagedAllocator<int> allocator(4);
	EXPECT_EQ(allocator.get_page_size(), 4u);
	std::vector<int *> objects;
	for (int i = 0; i < 9; i++) {
		objects.push_back(allocator.alloc(i));
	}
	EXPECT_EQ(allocator.get_pages_allocated(), 3u);
	// Within a page, slots come out from the last to the first.
	EXPECT_EQ(objects[1], objects[0] - 1);
	EXPECT_EQ(objects[3], objects[0] - 3);
	EXPECT_EQ(objects[5], objects[4] - 1);
	// A set drops duplicates, so a size of 9 means that no slot was handed out twice.
	EXPECT_EQ(std::set<int *>(objects.begin(), objects.end()).size(), 9u);
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(*objects[size_t(i)], i);
	}
	for (int *object : objects) {
		allocator.free(object);
	}
	// Freed slots are reused before any new page.
	for (int i = 0; i < 12; i++) {
		objects.push_back(allocator.alloc(i));
	}
	EXPECT_EQ(allocator.get_pages_allocated(), 3u);
	// The first nine pointers were freed above and are stale, so the loop begins behind them. The
	// 12 newer objects fill exactly the 3 pages of 4.
	for (size_t i = 9; i < objects.size(); i++) {
		allocator.free(objects[i]);
	}
}

TEST(PagedAllocator, ObjectsAreConstructedAndDestroyed) {
	PooledRecord::live = 0;
	{
		PagedAllocator<PooledRecord> allocator(8);
		// alloc passes its arguments on to the constructor, and free runs the destructor at once,
		// so the count reaches 0 while the allocator still exists.
		PooledRecord *r = allocator.alloc(5, "five");
		PooledRecord *d = allocator.alloc();
		EXPECT_EQ(r->a, 5);
		EXPECT_EQ(r->name, "five");
		EXPECT_EQ(d->a, 0);
		EXPECT_EQ(PooledRecord::live.load(), 2);
		allocator.free(r);
		allocator.free(d);
		EXPECT_EQ(PooledRecord::live.load(), 0);
	}
	EXPECT_EQ(PooledRecord::live.load(), 0);
}

TEST(PagedAllocator, ConfigureRoundsUpAndIsRefusedOncePagesExist) {
	const struct {
		uint32_t wanted;
		uint32_t page_size;
	} cases[] = { { 0, 1 }, { 1, 1 }, { 3, 4 }, { 100, 128 }, { 4096, 4096 }, { 1u << 31, 1u << 31 } };
	for (const auto &c : cases) {
		PagedAllocator<int> allocator;
		allocator.configure(c.wanted);
		EXPECT_EQ(allocator.get_page_size(), c.page_size) << c.wanted;
	}

	ErrorCapture ec;
	PagedAllocator<int, true> allocator;
	// The next power of two would be 2^32, which a uint32_t cannot hold, so the call is refused
	// and the default of 4096 stays.
	allocator.configure((1u << 31) + 1);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(allocator.get_page_size(), 4096u);

	allocator.configure(16);
	int *object = allocator.alloc(1);
	allocator.configure(64);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"page_pool != nullptr\" is true.");
	EXPECT_EQ(ec.last().function, "configure");
	EXPECT_EQ(ec.last().file, PAGED_ALLOCATOR_FILE);
	EXPECT_EQ(allocator.get_page_size(), 16u);
	// The lock was released on the refused path: the allocator still works.
	allocator.free(object);
	int *other = allocator.alloc(2);
	EXPECT_EQ(other, object);
	allocator.free(other);
}

TEST(PagedAllocator, ResetFreesOnlyWhenNothingIsInUse) {
	PagedAllocator<int> allocator(4);
	int *object = allocator.alloc(1);
	ErrorCapture ec;
	// One of the 4 slots is in use, so 3 available is less than 1 * 4 and the page stays. After
	// the free below, 4 is no longer less than 4 and the page goes.
	allocator._reset();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"allocs_available < pages_allocated * page_size\" is true.");
	EXPECT_EQ(ec.last().function, "_reset");
	EXPECT_EQ(allocator.get_pages_allocated(), 1u);
	allocator.free(object);
	allocator._reset();
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(allocator.get_pages_allocated(), 0u);
	// Reconfiguring is allowed again once the pages are gone.
	allocator.configure(8);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(allocator.get_page_size(), 8u);
}

TEST(PagedAllocator, BadFreesAreRefused) {
	PagedAllocator<int> allocator(2);
	int *a = allocator.alloc(1);
	ErrorCapture ec;
	allocator.free(nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"p_mem\" is null.");
	// Puts both slots of the single page back on the free stack. With the stack full, the free of
	// stray below has no room and is refused.
	allocator.free(a);
	int stray = 0;
	allocator.free(&stray);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"stack_full\" is true.");
	EXPECT_EQ(ec.last().function, "free");
	// The free stack was not overrun: the next object still comes from the pool.
	int *b = allocator.alloc(2);
	EXPECT_EQ(b, a);
	allocator.free(b);
}

TEST(PagedAllocator, DestructionWithObjectsInUseReportsTheType) {
	// Lives outside the inner blocks, because the report comes from the destructor that runs at
	// their closing brace.
	ErrorCapture ec;
	{
		IntentionalLeakScope leak;
		PagedAllocator<PooledRecord> allocator(4);
		allocator.alloc(1, "kept");
	}
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, std::string("Pages in use exist at exit in PagedAllocator: ") + typeid(PooledRecord).name());
	EXPECT_EQ(ec.last().function, "~PagedAllocator");
	EXPECT_EQ(ec.last().file, PAGED_ALLOCATOR_FILE);
	// The object that was never freed is still counted, so the shared counter is put back by hand.
	PooledRecord::live = 0;

	{
		// Declared before the allocator and so destroyed after it: reporting is still switched off
		// when the allocator's destructor runs.
		LeakReportingSwitch off(false);
		IntentionalLeakScope leak;
		PagedAllocator<int, true> allocator(4);
		allocator.alloc(1);
	}
	EXPECT_EQ(ec.count(), 1u);

	// Everything freed: destruction is silent.
	{
		PagedAllocator<int> allocator(4);
		allocator.free(allocator.alloc(1));
	}
	EXPECT_EQ(ec.count(), 1u);
}
