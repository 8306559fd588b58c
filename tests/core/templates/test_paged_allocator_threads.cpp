#include "core/templates/paged_allocator.h"

#include "tests/core/templates/container_test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST(PagedAllocator, ThreadSafeAllocatorServesManyThreads) {
	PagedAllocator<PooledRecord, true> allocator(64);
	PooledRecord::live = 0;
	constexpr int THREADS = 8;
	constexpr int PER_ROUND = 300;
	std::atomic<int> failures = 0;
	std::vector<std::vector<PooledRecord *>> survivors(THREADS);
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			std::vector<PooledRecord *> held;
			for (int round = 0; round < 40; round++) {
				for (int i = 0; i < PER_ROUND; i++) {
					held.push_back(allocator.alloc(t * 1000000 + round * 1000 + i, "r"));
				}
				// Every object still holds what this thread stored: no slot was handed out twice.
				for (int i = 0; i < PER_ROUND; i++) {
					if (held[size_t(i)]->a != t * 1000000 + round * 1000 + i) {
						failures++;
					}
				}
				// Free all but a few, in an order unlike the allocation order.
				for (size_t i = 0; i < held.size(); i += 2) {
					allocator.free(held[i]);
				}
				for (size_t i = 1; i + 1 < held.size(); i += 2) {
					allocator.free(held[i]);
				}
				survivors[size_t(t)].push_back(held.back());
				held.clear();
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(failures.load(), 0);
	std::set<PooledRecord *> distinct;
	for (const std::vector<PooledRecord *> &list : survivors) {
		distinct.insert(list.begin(), list.end());
	}
	EXPECT_EQ(distinct.size(), size_t(THREADS * 40));
	EXPECT_EQ(PooledRecord::live.load(), THREADS * 40);
	for (PooledRecord *r : distinct) {
		allocator.free(r);
	}
	EXPECT_EQ(PooledRecord::live.load(), 0);
	// At most one page per object ever alive at once.
	EXPECT_LE(allocator.get_pages_allocated(), uint32_t((THREADS * (PER_ROUND + 40)) / 64 + THREADS + 1));
}
