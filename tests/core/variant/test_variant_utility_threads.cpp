#include "core/variant/variant.h"
#include "core/variant/variant_parser.h"
#include "tests/test_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The registry is read by many threads at once, and the random functions draw from one shared
// generator: their draws are serialised, so every thread gets values in range and the
// generator's state stays whole.
TEST(VariantUtility, CalledFromManyThreads) {
	std::vector<std::thread> threads;
	std::atomic<int> wrong = 0;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&wrong] {
			const Variant low = 1;
			const Variant high = 6;
			const Variant *range[] = { &low, &high };
			for (int i = 0; i < 2000; i++) {
				Variant result;
				Callable::CallError error;
				Variant::call_utility_function("randi_range", &result, range, 2, error);
				const int64_t value = result;
				if (error.error != Callable::CallError::CALL_OK || value < 1 || value > 6) {
					wrong++;
				}
				Variant::call_utility_function("randf", &result, nullptr, 0, error);
				if (double(result) < 0.0 || double(result) > 1.0) {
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

// Parsers on different threads share only the tables of names, built once on first use.
TEST(VariantParser, ParsesOnManyThreads) {
	std::vector<std::thread> threads;
	std::atomic<int> wrong = 0;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&wrong] {
			for (int i = 0; i < 200; i++) {
				VariantParser::StreamString stream("Array[int]([1, 2]) Dictionary[String, float]({\"a\": 1.5}) PackedVector2Array(1, 2)");
				Variant value;
				String error;
				int line = 1;
				for (int n = 0; n < 3; n++) {
					if (VariantParser::parse(&stream, value, error, line) != OK) {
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
}

// A worker's small stack; four times that under the sanitizers, whose frames are several times
// larger.
#if defined(NEMRA_SANITIZE_ADDRESS) || defined(NEMRA_SANITIZE_THREAD)
constexpr size_t PARSER_WORKER_STACK = 4 * 256 * 1024;
#else
constexpr size_t PARSER_WORKER_STACK = 256 * 1024;
#endif

// The deepest nesting the parser takes fits a worker thread's stack, in every form; deeper
// text fails with a message instead of running out of stack.
TEST(VariantParser, DeepNestingOnASmallStack) {
	run_on_thread_with_stack(PARSER_WORKER_STACK, [] {
		const int limit = VariantParser::MAX_PARSE_DEPTH;
		const char *openers[] = { "[", "{1:", "Array[int]([", "Dictionary[int, int]({1:" };
		for (const char *opener : openers) {
			for (const int depth : { limit - 1, limit * 4 }) {
				String text;
				for (int i = 0; i < depth; i++) {
					text += opener;
				}
				VariantParser::StreamString stream(text);
				Variant value;
				String error;
				int line = 1;
				const Error err = VariantParser::parse(&stream, value, error, line, nullptr, VariantParser::OBJECTS_ALLOWED);
				EXPECT_NE(err, OK) << opener << " x " << depth;
			}
		}
	});
}
