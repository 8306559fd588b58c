/*
 * Checks a ring buffer whose size is given as a power of two, two bit helpers and a float blend.
 * The ring keeps one slot free, so a ring of 8 slots takes 7 elements, and a write or read that
 * asks for more than fits or is stored returns the smaller count it managed. Most ring tests write
 * known numbers and read them back through a shared helper, so both the order of the elements and
 * the counts are checked.
 */
#include "core/templates/interpolated_property.h"
#include "core/templates/ring_buffer.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The buffer starts as p_count cells of -1 and is cut to the count that read returned, so asking
// for 10 when 7 are stored yields 7 values. p_count must not be negative: the cast to size_t would
// turn it into a huge length.
std::vector<int> read_all(CircularBuffer<int> &p_ring, int p_count) {
	std::vector<int> out(size_t(p_count), -1);
	const int n = p_ring.read(out.data(), p_count);
	out.resize(size_t(n));
	return out;
}

} // namespace

// Size 1 is 2 to the power 0, and with one slot kept free no room is left, so the write takes
// nothing and returns 0.
TEST(CircularBuffer, DefaultRingHoldsNothing) {
	CircularBuffer<int> ring;
	EXPECT_EQ(ring.size(), 1);
	EXPECT_EQ(ring.space_left(), 0);
	EXPECT_EQ(ring.data_left(), 0);
	const int value = 5;
	EXPECT_EQ(ring.write(&value, 1), 0);
}

TEST(CircularBuffer, HoldsOneLessThanItsSize) {
	CircularBuffer<int> ring(3);
	EXPECT_EQ(ring.size(), 8);
	EXPECT_EQ(ring.space_left(), 7);
	const int input[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	// Only the first 7 of the 10 values fit; the write returns 7 and leaves 7, 8 and 9 of the
	// input out instead of overwriting older data.
	EXPECT_EQ(ring.write(input, 10), 7);
	EXPECT_EQ(ring.space_left(), 0);
	EXPECT_EQ(ring.data_left(), 7);
	EXPECT_EQ(read_all(ring, 10), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(ring.data_left(), 0);
	EXPECT_EQ(ring.space_left(), 7);
}

TEST(CircularBuffer, WritesAndReadsWrapAroundTheEnd) {
	CircularBuffer<int> ring(2);
	int next_in = 0;
	int next_out = 0;
	// Each three rounds offer 1, 2 and 3 values, while reads alternate between 1 and 2, so the
	// 4-slot ring soon fills up. In round 5 two values are still stored, and only one of the three
	// offered fits.
	for (int round = 0; round < 20; round++) {
		const int chunk = 1 + round % 3;
		std::vector<int> input;
		for (int i = 0; i < chunk; i++) {
			input.push_back(next_in + i);
		}
		const int written = ring.write(input.data(), chunk);
		// Advancing by the count written, not by the chunk, offers the refused values again in the
		// next round and keeps the sequence without gaps.
		next_in += written;
		EXPECT_EQ(ring.data_left(), next_in - next_out);
		EXPECT_EQ(ring.space_left(), 3 - (next_in - next_out));
		for (int v : read_all(ring, 1 + round % 2)) {
			EXPECT_EQ(v, next_out++);
		}
	}
	// The order check inside the loop runs only for values that were read, so this makes sure
	// enough came out to pass the end of the 4-slot ring more than once.
	EXPECT_GT(next_out, 10);
}

TEST(CircularBuffer, GrowingKeepsWrappedDataInOrder) {
	// Read position 3, write position 1: the elements sit at positions 3 and 0.
	CircularBuffer<int> ring(2);
	const int filler[3] = { 100, 101, 102 };
	ring.write(filler, 3);
	int scratch[3];
	ring.read(scratch, 3);
	const int input[2] = { 7, 8 };
	ASSERT_EQ(ring.write(input, 2), 2);
	ASSERT_EQ(ring.data_left(), 2);

	// After growth the slot that follows 7 is slot 4, but 8 sits in slot 0, so copying the slots
	// in place would break the order. The new ring holds 8 - 1 = 7 elements, which leaves room for
	// 5.
	ring.resize(3);
	EXPECT_EQ(ring.size(), 8);
	EXPECT_EQ(ring.data_left(), 2);
	EXPECT_EQ(ring.space_left(), 5);
	EXPECT_EQ(read_all(ring, 10), (std::vector<int>{ 7, 8 }));

	// Growing without a wrap keeps the data too.
	CircularBuffer<int> plain(1);
	const int one = 42;
	plain.write(&one, 1);
	plain.resize(4);
	EXPECT_EQ(read_all(plain, 4), (std::vector<int>{ 42 }));
}

TEST(CircularBuffer, PeekSkipAndClear) {
	CircularBuffer<int> ring(3);
	const int input[5] = { 1, 2, 3, 4, 5 };
	ring.write(input, 5);
	int out[5] = {};
	// With false as the last argument the read position stays where it is, so all 5 elements are
	// still stored afterwards.
	EXPECT_EQ(ring.read(out, 2, false), 2);
	EXPECT_EQ(out[0], 1);
	EXPECT_EQ(ring.data_left(), 5);
	// The second argument is an offset from the read position: of the 5 stored elements only 5 - 3
	// = 2 lie past it, so 2 are copied although 5 were asked for. An offset equal to the stored
	// count, as in the next copy, gives 0.
	EXPECT_EQ(ring.copy(out, 3, 5), 2);
	EXPECT_EQ(out[0], 4);
	EXPECT_EQ(out[1], 5);
	EXPECT_EQ(ring.copy(out, 5, 1), 0);
	EXPECT_EQ(ring.advance_read(3), 3);
	EXPECT_EQ(read_all(ring, 5), (std::vector<int>{ 4, 5 }));
	ring.write(input, 3);
	ring.clear();
	EXPECT_EQ(ring.data_left(), 0);
	EXPECT_EQ(ring.space_left(), 7);
}

TEST(CircularBuffer, RefusesBadPowersAndNegativeCounts) {
	CircularBuffer<uint8_t> ring(2);
	ErrorCapture ec;
	// 2 to the power 31 does not fit a signed 32-bit int. A refused power is reported and leaves
	// the ring at its 4 slots.
	ring.resize(31);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "resize");
	EXPECT_EQ(ec.last().file, "./core/templates/ring_buffer.h");
	ring.resize(-1);
	EXPECT_EQ(ec.count(), 2u);
	EXPECT_EQ(ring.size(), 4);

	uint8_t bytes[4] = { 1, 2, 3, 4 };
	// A negative count is reported and treated as a transfer of nothing; the two calls bring the
	// reports from 2 to 4.
	EXPECT_EQ(ring.write(bytes, -1), 0);
	EXPECT_EQ(ring.read(bytes, -5), 0);
	EXPECT_EQ(ec.count(), 4u);
	EXPECT_EQ(ec.last().error, "Condition \"p_count < 0\" is true. Returning: 0");
	EXPECT_EQ(ring.data_left(), 0);
}

// The result is the position of the highest set bit plus one, looking at bits 0 to 30 only. So 5,
// binary 101, needs 3 bits, and setting bit 31 on top of it still gives 3.
TEST(BitFunctions, BitsNeededIgnoresBit31) {
	const struct {
		uint32_t value;
		uint32_t bits;
	} cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 3 }, { 255, 8 }, { 1u << 30, 31 }, { 0x7FFFFFFFu, 31 }, { 1u << 31, 0 }, { (1u << 31) | 5u, 3 } };
	for (const auto &c : cases) {
		EXPECT_EQ(bits_needed(c.value), c.bits) << c.value;
	}
}

// Exact powers of two give their exponent, and anything else gives -1, zero included.
TEST(BitFunctions, ShiftOfPowerOfTwo) {
	const struct {
		uint32_t value;
		int32_t shift;
	} cases[] = { { 4096, 12 }, { 1, 0 }, { 2, 1 }, { 1u << 31, 31 }, { 0, -1 }, { 6, -1 }, { 4097, -1 }, { 0xFFFFFFFFu, -1 } };
	for (const auto &c : cases) {
		EXPECT_EQ(shift_of_power_of_2(c.value), c.shift) << c.value;
	}
}

TEST(InterpolatedPropertyFuncs, LerpBlendsByTheWeight) {
	// 2 + (4 - 2) * 0.25 is 2.5. The inputs and results here are exact in binary, which is why
	// they can be compared without a tolerance.
	EXPECT_EQ(InterpolatedPropertyFuncs::lerp(2.0f, 4.0f, 0.25f), 2.5f);
	EXPECT_EQ(InterpolatedPropertyFuncs::lerp(2.0f, 4.0f, 0.0f), 2.0f);
	EXPECT_EQ(InterpolatedPropertyFuncs::lerp(2.0f, 4.0f, 1.0f), 4.0f);
	EXPECT_EQ(InterpolatedPropertyFuncs::lerp(-1.0f, 1.0f, 0.5f), 0.0f);
}
