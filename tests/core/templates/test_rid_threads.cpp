#include "core/templates/rid_owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Writers allocate, initialise and free handles while readers resolve the handles the writers
// publish; the allocator grows new chunks under the readers' feet.
TEST(RIDAlloc, ConcurrentAllocationAndLookup) {
	struct Item {
		uint64_t self = 0;
		uint32_t writer = 0;
	};
	constexpr int WRITERS = 4;
	constexpr int READERS = 4;
	constexpr int ROUNDS = 20000;
	constexpr int PUBLISHED = 512;
	RID_Alloc<Item, true> alloc(4096, 1 << 20);
	std::atomic<uint64_t> published[PUBLISHED] = {};
	std::atomic<int> writers_done{ 0 };
	std::atomic<uint64_t> resolved{ 0 };
	std::atomic<bool> failed{ false };

	std::vector<std::thread> threads;
	for (int w = 0; w < WRITERS; w++) {
		threads.emplace_back([&, w]() {
			std::vector<RID> mine;
			for (int i = 0; i < ROUNDS; i++) {
				RID rid = alloc.reserve_handle();
				if (rid.is_null()) {
					failed = true;
					break;
				}
				alloc.initialize_rid(rid, Item{ rid.get_id(), uint32_t(w) });
				Item *item = alloc.get_or_null(rid);
				if (item == nullptr || item->self != rid.get_id()) {
					failed = true;
				}
				if (i % 64 == 0) {
					// Published handles stay alive until every thread is done.
					published[(w * ROUNDS + i) / 64 % PUBLISHED].store(rid.get_id(), std::memory_order_relaxed);
				} else if (i % 3 == 0) {
					mine.push_back(rid);
				} else {
					alloc.free(rid);
				}
				if (mine.size() > 100) {
					for (const RID &old : mine) {
						alloc.free(old);
					}
					mine.clear();
				}
			}
			for (const RID &old : mine) {
				alloc.free(old);
			}
			writers_done++;
		});
	}
	for (int r = 0; r < READERS; r++) {
		threads.emplace_back([&]() {
			// The last pass starts after the writers are done, so it sees every published handle.
			for (bool done = false; !done;) {
				done = writers_done.load() == WRITERS;
				for (int i = 0; i < PUBLISHED; i++) {
					const uint64_t id = published[i].load(std::memory_order_relaxed);
					if (id == 0) {
						continue;
					}
					Item *item = alloc.get_or_null(RID::from_uint64(id));
					if (item == nullptr || item->self != id) {
						failed = true;
					}
					resolved++;
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_FALSE(failed.load());
	EXPECT_GT(resolved.load(), 0u);
	std::vector<RID> owned;
	alloc.get_owned_list(&owned);
	for (const RID &rid : owned) {
		alloc.free(rid);
	}
	EXPECT_EQ(alloc.get_rid_count(), 0u);
}
