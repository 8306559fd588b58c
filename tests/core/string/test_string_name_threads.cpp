#include "core/string/string_name.h"

#include "core/string/ustring.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(StringName, ConcurrentInterningMeetsInOneRecord) {
	constexpr int THREADS = 8;
	constexpr int ROUNDS = 300;
	constexpr int TEXTS = 64;
	std::vector<std::string> texts;
	for (int i = 0; i < TEXTS; i++) {
		texts.push_back("string_name_test_threads_" + std::to_string(i));
	}
	// The first half is held throughout; the second half is made and dropped concurrently, so
	// records die while other threads look them up.
	std::vector<StringName> held;
	for (int i = 0; i < TEXTS / 2; i++) {
		held.push_back(StringName(texts[i].c_str()));
	}

	std::atomic<int> mismatches{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			for (int round = 0; round < ROUNDS; round++) {
				for (int i = 0; i < TEXTS; i++) {
					const int k = (i + t * 7) % TEXTS;
					const StringName a(texts[k].c_str());
					const StringName b(String(texts[k].c_str()));
					StringName c = a;
					if (a != b || c != b || a.hash() != String(texts[k].c_str()).hash()) {
						mismatches++;
					}
					if (k < TEXTS / 2 && a != held[k]) {
						mismatches++;
					}
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(mismatches.load(), 0);

	for (int i = 0; i < TEXTS; i++) {
		const StringName a(texts[i].c_str());
		const StringName b(String(texts[i].c_str()));
		EXPECT_EQ(a, b);
		EXPECT_EQ(a.get_reference_count(), i < TEXTS / 2 ? 3u : 2u) << texts[i];
	}
}
