/*
 * Streams the numbers 0 to 199999 through a 16-slot ring, one thread writing up to 5 at a time and
 * another reading up to 7, and checks that they arrive in order.
 */
#include "core/templates/ring_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CircularBuffer, OneWriterAndOneReaderShareTheRing) {
	CircularBuffer<uint32_t> ring(4);
	constexpr uint32_t TOTAL = 200000;
	std::atomic<bool> ok = true;
	std::thread reader([&]() {
		uint32_t expected = 0;
		uint32_t chunk[7];
		while (expected < TOTAL) {
			const int n = ring.read(chunk, 7);
			for (int i = 0; i < n; i++) {
				if (chunk[i] != expected++) {
					ok = false;
				}
			}
		}
	});
	uint32_t next = 0;
	while (next < TOTAL) {
		uint32_t chunk[5];
		const int want = int(MIN<uint32_t>(5, TOTAL - next));
		for (int i = 0; i < want; i++) {
			chunk[i] = next + uint32_t(i);
		}
		// Values that a full ring refused are built again in the next turn.
		next += uint32_t(ring.write(chunk, want));
	}
	reader.join();
	EXPECT_TRUE(ok);
	EXPECT_EQ(ring.data_left(), 0);
}
