#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/object/ref_counted_doubles.h"
#include "tests/core/variant/container_fixtures.h"
#include "tests/test_threads.h"

#include <gtest/gtest.h>

TEST(ContainerRelease, DeepNestingIsFreedOnASmallStack) {
	// Worker threads have far smaller stacks than the main one: 100000 nested containers, built
	// and freed on a thread with 256 KiB.
	for (NestingKind kind : { NestingKind::ARRAYS, NestingKind::DICTIONARIES, NestingKind::MIXED }) {
		SCOPED_TRACE(nesting_kind_name(kind));
		const int alive_before = LiveCountedRef::alive;
		int alive_while_held = 0;
		run_on_thread_with_stack(256 * 1024, [&]() {
			Variant chain = nested_chain(100000, kind, Variant(memnew(LiveCountedRef)));
			alive_while_held = LiveCountedRef::alive;
		});
		EXPECT_EQ(alive_while_held, alive_before + 1);
		EXPECT_EQ(LiveCountedRef::alive, alive_before);
	}
}
