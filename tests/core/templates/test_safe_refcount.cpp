/*
 * Checks that taking a reference fails and changes nothing when the count is 0 or already at the
 * uint32_t maximum, while a count of 1 or of the maximum minus one goes up by one.
 */
#include "core/templates/safe_refcount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(SafeRefCount, RefRefusesAReleasedOrFullCount) {
	struct Case {
		uint32_t start;
		bool taken;
		uint32_t after;
	};
	const Case cases[] = {
		{ 0, false, 0 }, // Being released: never revived.
		{ 1, true, 2 },
		{ std::numeric_limits<uint32_t>::max() - 1, true, std::numeric_limits<uint32_t>::max() },
		{ std::numeric_limits<uint32_t>::max(), false, std::numeric_limits<uint32_t>::max() }, // Never wraps to 0.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.start);
		SafeRefCount count;
		count.init(c.start);
		EXPECT_EQ(count.ref(), c.taken);
		EXPECT_EQ(count.get(), c.after);
	}
}
