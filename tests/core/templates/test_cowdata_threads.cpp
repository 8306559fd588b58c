#include "core/templates/cowdata.h"
#include "core/templates/vector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Readers on other threads hold copies of a vector, read every element and drop their copies;
// the owner waits for them only through a relaxed flag, so its next appends are ordered after
// their reads by the block's own reference counting alone. The appends then go into the block
// the owner already has (it has room), and ThreadSanitizer checks that ordering.
TEST(CowDataThreads, AppendAfterReadersDropTheirCopiesIsOrderedAfterTheirReads) {
	constexpr int READERS = 4;
	constexpr int ROUNDS = 50;
	for (int round = 0; round < ROUNDS; round++) {
		Vector<int> owned;
		for (int i = 0; i < 5; i++) {
			owned.push_back(i); // 20 bytes in a 32-byte block: room for three more.
		}
		const int *block = owned.ptr();
		std::atomic<int> done{ 0 };
		std::atomic<int> good{ 0 };
		std::vector<std::thread> readers;
		for (int r = 0; r < READERS; r++) {
			readers.emplace_back([copy = owned, &done, &good]() mutable {
				int sum = 0;
				for (int i = 0; i < copy.size(); i++) {
					sum += copy[i];
				}
				good.fetch_add(sum == 10 && copy.size() == 5 ? 1 : 0, std::memory_order_relaxed);
				copy.clear();
				done.fetch_add(1, std::memory_order_relaxed);
			});
		}
		while (done.load(std::memory_order_relaxed) != READERS) {
			std::this_thread::yield();
		}
		owned.push_back(5);
		owned.write[0] = 100;
		EXPECT_EQ(owned.ptr(), block);
		EXPECT_EQ(owned.size(), 6);
		for (std::thread &reader : readers) {
			reader.join();
		}
		EXPECT_EQ(good.load(), READERS);
	}
}

// Copies made and dropped on several threads while the owner keeps a copy of its own: the
// owner's appends fork while any copy is alive and never change what a reader sees.
TEST(CowDataThreads, AppendsWhileCopiesLiveElsewhereNeverChangeTheirContents) {
	Vector<int> owned;
	for (int i = 0; i < 64; i++) {
		owned.push_back(i);
	}
	std::atomic<bool> stop{ false };
	std::atomic<int> bad{ 0 };
	std::vector<std::thread> readers;
	for (int r = 0; r < 3; r++) {
		readers.emplace_back([snapshot = owned, &stop, &bad]() {
			while (!stop.load(std::memory_order_relaxed)) {
				Vector<int> copy = snapshot;
				for (int i = 0; i < copy.size(); i++) {
					if (copy[i] != i) {
						bad.fetch_add(1, std::memory_order_relaxed);
					}
				}
			}
		});
	}
	Vector<int> mine = owned;
	owned.clear();
	for (int i = 64; i < 2000; i++) {
		mine.push_back(i);
	}
	stop.store(true, std::memory_order_relaxed);
	for (std::thread &reader : readers) {
		reader.join();
	}
	EXPECT_EQ(bad.load(), 0);
	EXPECT_EQ(mine.size(), 2000);
	EXPECT_EQ(mine[1999], 1999);
}
