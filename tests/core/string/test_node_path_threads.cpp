#include "core/string/node_path.h"

#include "core/string/string_name.h"
#include "core/string/ustring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

TEST(NodePath, SharedRecordIsSafeToReadFromManyThreads) {
	// Threads copy one path and fill its lazy caches at the same time; every reader must see
	// complete, equal values. Built with -fsanitize=thread this also checks the publication.
	constexpr int THREADS = 4;
	constexpr int ROUNDS = 100;
	for (int round = 0; round < ROUNDS; round++) {
		const NodePath shared(String("/root/level_") + String::chr(U'a' + char32_t(round % 26)) + "/child:prop:x");
		const uint32_t expected_hash = NodePath(String(shared)).hash();
		const StringName expected_names(String("root/level_") + String::chr(U'a' + char32_t(round % 26)) + "/child");
		std::latch start(THREADS);
		std::atomic<int> mismatches{ 0 };
		std::vector<std::thread> threads;
		for (int t = 0; t < THREADS; t++) {
			threads.emplace_back([&]() {
				start.arrive_and_wait();
				const NodePath copy = shared;
				if (copy.hash() != expected_hash || copy.get_concatenated_names() != expected_names ||
						copy.get_concatenated_subnames() != StringName("prop:x") || shared.hash() != expected_hash) {
					mismatches++;
				}
			});
		}
		for (std::thread &thread : threads) {
			thread.join();
		}
		ASSERT_EQ(mismatches.load(), 0);
	}
}
