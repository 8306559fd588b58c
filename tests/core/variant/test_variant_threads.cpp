/*
 * Four threads each turn 2000 type numbers into names and back without a lock; mismatches go to
 * one atomic counter, which is read only after the threads have been joined.
 */
#include "core/variant/variant.h"

#include "core/string/ustring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(Variant, TypeNameLookupFromManyThreads) {
	std::vector<std::thread> threads;
	std::atomic<int> wrong = 0;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&wrong] {
			for (int i = 0; i < 2000; i++) {
				const Variant::Type type = Variant::Type(i % Variant::VARIANT_MAX);
				if (Variant::get_type_by_name(Variant::get_type_name(type)) != type) {
					wrong++;
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(wrong.load(), 0);
}
