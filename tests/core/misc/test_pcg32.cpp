/*
 * Compares PCG32 output with known sequences and checks seeding and bounded draws, partly by
 * reading the generator's state and inc directly. Draws advance the state, so expected values
 * depend on the order and number of earlier calls.
 */
#include "core/misc/pcg32.h"

#include <gtest/gtest.h>

#include <string>

TEST(PCG32, SeededSequenceMatchesReferenceGenerator) {
	// The reference generator's demonstration: seed 42, stream 54.
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 42u, 54u);
	const uint32_t expected[] = { 0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e };
	for (uint32_t value : expected) {
		EXPECT_EQ(value, pcg32_random_r(&rng));
	}

	// The demonstration goes on with bounded draws: coin flips, then dice.
	std::string coins;
	// These flips continue from the state left by the six draws above, and the dice continue from
	// the flips.
	for (int i = 0; i < 65; i++) {
		coins += pcg32_boundedrand_r(&rng, 2) ? 'H' : 'T';
	}
	EXPECT_EQ("HHTTTHTHHHTHTTTHHHHHTTTHHHTHTHTHTTHTTTHHHHHHTTTTHHTTTTTHTTTTTTTHT", coins);
	std::string rolls;
	for (int i = 0; i < 33; i++) {
		rolls += char('1' + pcg32_boundedrand_r(&rng, 6));
	}
	EXPECT_EQ("341122324324335231315141564662633", rolls);
}

TEST(PCG32, SeedingEqualsStepFromZeroAddStateStep) {
	const uint64_t multiplier = 6364136223846793005ULL;
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 0x853c49e6748fea9bULL, 0xda3e39cb94b95bdbULL);
	// Setting the low bit keeps the increment odd, which the generator needs for its full period.
	const uint64_t inc = (0xda3e39cb94b95bdbULL << 1) | 1;
	EXPECT_EQ(inc, rng.inc);
	uint64_t state = 0;
	state = state * multiplier + inc;
	state += 0x853c49e6748fea9bULL;
	state = state * multiplier + inc;
	EXPECT_EQ(state, rng.state);
}

TEST(PCG32, BoundedRandStaysInRange) {
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 1, 2);
	for (uint32_t bound : { 1u, 3u, 7u, 1000u, 0x80000001u, 0xFFFFFFFFu }) {
		for (int i = 0; i < 200; i++) {
			EXPECT_LT(pcg32_boundedrand_r(&rng, bound), bound);
		}
	}
}

TEST(PCG32, BoundOneTakesOneDraw) {
	pcg32_random_t rng, twin;
	pcg32_srandom_r(&rng, 5, 6);
	pcg32_srandom_r(&twin, 5, 6);
	// The result can only be 0, so the twin generator shows that a draw was still consumed.
	EXPECT_EQ(0u, pcg32_boundedrand_r(&rng, 1));
	pcg32_random_r(&twin);
	EXPECT_EQ(twin.state, rng.state);
}

TEST(PCG32, BoundZeroIsAnEmptyRange) {
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 5, 6);
	// With a bound of 0, the state must stay unchanged.
	const uint64_t state = rng.state;
	EXPECT_EQ(0u, pcg32_boundedrand_r(&rng, 0));
	EXPECT_EQ(state, rng.state);
}
