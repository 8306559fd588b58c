/*
 * Four threads copy, assign and drop handles to one custom callable 10000 times each. Once all
 * have joined, its reference count must be back at 1 and a single KeyedCustom alive.
 */
#include "core/variant/callable.h"

#include "tests/core/variant/callable_fixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using callable_test::keyed;
using callable_test::KeyedCustom;

} // namespace

TEST(Callable, CopiesOnManyThreadsShareOneCount) {
	KeyedCustom<1>::alive = 0;
	{
		const Callable original = keyed(5);
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([&original]() {
				for (int i = 0; i < 10000; i++) {
					Callable copy(original);
					Callable assigned;
					assigned = copy;
					assigned = Callable();
				}
			});
		}
		for (std::thread &thread : threads) {
			thread.join();
		}
		EXPECT_EQ(original.get_custom()->get_reference_count(), 1u);
		EXPECT_EQ(KeyedCustom<1>::alive, 1);
	}
	// The scope's end drops `original`, the last handle.
	EXPECT_EQ(KeyedCustom<1>::alive, 0);
}
