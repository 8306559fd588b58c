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

// Texts that share one bucket chain: held ones are looked up while the others are made and
// dropped over and over, so records in that chain die and come back for other texts while
// lookups (which take no lock) stand on them. Every lookup must give the record of its own
// text, and the references that lookups take and give back must balance.
TEST(StringName, LookupsMeetRecordsRecycledForOtherTexts) {
	constexpr uint32_t BUCKET_MASK = 0xFFFF; // The table's bucket count, for choosing collisions.
	std::vector<std::string> texts;
	uint32_t bucket = 0;
	for (int i = 0; texts.size() < 6; i++) {
		const std::string text = "string_name_test_chain_" + std::to_string(i);
		const uint32_t text_bucket = String::hash(text.c_str()) & BUCKET_MASK;
		if (texts.empty()) {
			bucket = text_bucket;
		}
		if (text_bucket == bucket) {
			texts.push_back(text);
		}
	}
	const StringName held_a(texts[0].c_str());
	const StringName held_b(String(texts[1].c_str()));

	std::atomic<int> wrong{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&, t]() {
			for (int round = 0; round < 4000; round++) {
				if (t < 2) {
					const StringName a(texts[0].c_str());
					const StringName b(String(texts[1].c_str()));
					if (a != held_a || b != held_b) {
						wrong++;
					}
				} else {
					const std::string &text = texts[2 + (round + t) % 4];
					const StringName churned(text.c_str());
					if (String(churned) != String(text.c_str())) {
						wrong++;
					}
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_EQ(held_a.get_reference_count(), 1u);
	EXPECT_EQ(held_b.get_reference_count(), 1u);
	for (int i = 2; i < 6; i++) {
		const StringName again(texts[i].c_str());
		EXPECT_EQ(again.get_reference_count(), 1u) << texts[i];
	}
}
