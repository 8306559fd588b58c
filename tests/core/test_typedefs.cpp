/*
 * Checks the power-of-two helpers at zero, at exact powers and at the top of the integer range,
 * the size arithmetic that reports overflow, and the small comparison, sign and swap helpers.
 */
#include "core/typedefs.h"

#include <gtest/gtest.h>

TEST(Typedefs, PowerOfTwoHelpers) {
	struct Case {
		uint64_t x;
		uint64_t next;
	};
	// Above 2^63 no larger power fits in 64 bits, so the last case expects 0.
	for (const Case &c : { Case{ 0, 0 }, Case{ 1, 1 }, Case{ 2, 2 }, Case{ 3, 4 }, Case{ 12, 16 }, Case{ 20, 32 }, Case{ 32, 32 }, Case{ 33, 64 },
				 Case{ (uint64_t(1) << 62) + 1, uint64_t(1) << 63 }, Case{ uint64_t(1) << 63, uint64_t(1) << 63 }, Case{ (uint64_t(1) << 63) + 1, 0 } }) {
		EXPECT_EQ(next_power_of_2(c.x), c.next) << c.x;
	}
	EXPECT_EQ(next_power_of_2(uint32_t(0x80000001u)), 0u);
	EXPECT_EQ(next_power_of_2(uint32_t(0x7fffffffu)), 0x80000000u);
	EXPECT_EQ(previous_power_of_2(uint32_t(100)), 64u);
	// 100 is 36 above 64 but 28 below 128, so 128 is closer; 90 is 26 above 64 and 38 below 128.
	EXPECT_EQ(closest_power_of_2(uint32_t(100)), 128u);
	EXPECT_EQ(closest_power_of_2(uint32_t(90)), 64u);
	EXPECT_EQ(nearest_shift(uint32_t(0)), 0u);
	EXPECT_EQ(nearest_shift(uint32_t(8)), 4u);
	EXPECT_TRUE(is_power_of_2(64));
	EXPECT_FALSE(is_power_of_2(0));
	EXPECT_FALSE(is_power_of_2(6));
}

TEST(Typedefs, CheckedSizeArithmetic) {
	size_t r = 0;
	EXPECT_TRUE(checked_size_mul(3, 4, r));
	EXPECT_EQ(r, 12u);
	EXPECT_FALSE(checked_size_mul(SIZE_MAX / 2 + 1, 2, r));
	EXPECT_TRUE(checked_size_add(SIZE_MAX - 1, 1, r));
	EXPECT_FALSE(checked_size_add(SIZE_MAX, 1, r));
}

TEST(Typedefs, MinMaxClampSwap) {
	EXPECT_EQ(MIN(3, 5), 3);
	EXPECT_EQ(MAX(3, 5), 5);
	EXPECT_EQ(CLAMP(7, 0, 5), 5);
	EXPECT_EQ(CLAMP(-7, 0, 5), 0);
	EXPECT_EQ(ABS(-2), 2);
	EXPECT_EQ(SIGN(-2.5), -1.0);
	int a = 1;
	int b = 2;
	SWAP(a, b);
	EXPECT_EQ(a, 2);
	EXPECT_EQ(b, 1);
}
