#include "core/io/marshalls.h"
#include "core/variant/variant.h"
#include "tests/core/io/marshalls_test_helpers.h"
#include "tests/test_threads.h"

#include <gtest/gtest.h>

using namespace marshalls_test;

namespace {

// The sanitizers' instrumentation makes every frame several times larger.
#if defined(NEMRA_SANITIZE_ADDRESS)
constexpr size_t MARSHALLS_WORKER_STACK = 4 * 1024 * 1024;
#elif defined(NEMRA_SANITIZE_THREAD)
constexpr size_t MARSHALLS_WORKER_STACK = 2 * 1024 * 1024;
#else
constexpr size_t MARSHALLS_WORKER_STACK = 1024 * 1024;
#endif

} // namespace

TEST(MarshallsThreads, DeepestNestingFitsAWorkerStack) {
	// Hostile input may nest as deep as the format allows, and may arrive on a worker thread,
	// whose stack is far smaller than the main thread's: 1024 levels below the outermost array
	// or dictionary value decode, and encode again, on 1 MiB.
	struct Case {
		const char *name;
		const char *level;
		const char *innermost;
	} cases[] = {
		{ "arrays", "1C 00 00 00 01 00 00 00", "1C 00 00 00 00 00 00 00" },
		{ "dictionary values", "1B 00 00 00 01 00 00 00 00 00 00 00", "1B 00 00 00 00 00 00 00" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes bytes;
		for (int i = 0; i < MARSHALLS_MAX_DEPTH; i++) {
			const Bytes level = from_hex(c.level);
			bytes.insert(bytes.end(), level.begin(), level.end());
		}
		const Bytes innermost = from_hex(c.innermost);
		bytes.insert(bytes.end(), innermost.begin(), innermost.end());
		Error decoded = FAILED;
		size_t encoded = 0;
		run_on_thread_with_stack(MARSHALLS_WORKER_STACK, [&]() {
			Variant value;
			int used = 0;
			decoded = decode_variant(value, bytes.data(), int(bytes.size()), &used, true);
			encoded = encode(value, true).size();
		});
		EXPECT_EQ(decoded, OK);
		EXPECT_EQ(encoded, bytes.size());
	}
}
