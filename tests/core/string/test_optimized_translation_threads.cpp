/*
 * Builds a compact translation from a plain one holding 300 messages, then lets eight threads look
 * every message up 20 times in that one shared object and counts the answers that differ from the
 * expected text.
 */
#include "core/string/optimized_translation.h"

#include "core/string/translation_server.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(OptimizedTranslation, ConcurrentFirstLookupsAgree) {
	constexpr int THREADS = 8;
	constexpr int MESSAGES = 300;
	constexpr int ROUNDS = 20;
	TranslationServer server;
	Ref<Translation> plain;
	plain.instantiate();
	std::vector<StringName> sources;
	std::vector<StringName> expected;
	for (int i = 0; i < MESSAGES; i++) {
		sources.push_back(StringName(vformat("source %d", i)));
		expected.push_back(StringName(vformat(String::utf8("übersetzt %d"), i)));
		plain->add_message(sources.back(), expected.back());
	}
	Ref<OptimizedTranslation> compact;
	compact.instantiate();
	compact->generate(plain);

	// Every thread meets every text before anything is cached, from a different start.
	std::atomic<int> mismatches{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			for (int round = 0; round < ROUNDS; round++) {
				for (int i = 0; i < MESSAGES; i++) {
					// The factor 37 gives the threads separate starting points: thread 0 begins at
					// message 0 and thread 7 at 259, which wraps to message 0 when i reaches 41.
					const int k = (i + t * 37) % MESSAGES;
					if (compact->get_message(sources[k]) != expected[k]) {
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
}
