/*
 * Checks that four threads can fill, read and clear their own arrays while drawing pages from one
 * shared pool.
 */
#include "core/templates/paged_array.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(PagedArray, ArraysOnSeveralThreadsShareOnePool) {
	PagedArrayPool<int> pool(16);
	constexpr int THREADS = 4;
	std::vector<std::thread> threads;
	// A bool vector packs its elements into shared words, so threads writing neighbours would
	// race; chars are separate.
	std::vector<char> ok(THREADS, 0);
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&pool, &ok, t]() {
			PagedArray<int> array;
			array.set_page_pool(&pool);
			bool good = true;
			for (int round = 0; round < 50; round++) {
				for (int i = 0; i < 500; i++) {
					array.push_back(t * 100000 + i);
				}
				for (int i = 0; i < 500; i++) {
					good = good && array[uint64_t(i)] == t * 100000 + i;
				}
				array.clear();
			}
			ok[size_t(t)] = good;
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	for (int t = 0; t < THREADS; t++) {
		EXPECT_TRUE(ok[size_t(t)]) << t;
	}
	EXPECT_EQ(pool.get_pages_available(), pool.get_pages_allocated());
	// 500 values need 32 pages of 16, so 128 pages suffice if clear() recycles them between
	// rounds.
	EXPECT_LE(pool.get_pages_allocated(), uint32_t(THREADS * 32));
}
