#include "core/object/ref_counted.h"

#include "tests/core/object/ref_counted_doubles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Ref, ConcurrentCopiesFreeExactlyOnce) {
	LiveCountedRef::alive = 0;
	{
		Ref<LiveCountedRef> shared = memnew(LiveCountedRef);
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([shared] {
				for (int i = 0; i < 10000; i++) {
					Ref<LiveCountedRef> copy = shared;
					Ref<LiveCountedRef> again = copy;
				}
			});
		}
		for (std::thread &t : threads) {
			t.join();
		}
		EXPECT_EQ(shared->get_reference_count(), 1);
	}
	EXPECT_EQ(LiveCountedRef::alive, 0);
}
