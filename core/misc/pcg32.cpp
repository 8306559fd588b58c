#include "core/misc/pcg32.h"

namespace {

constexpr uint64_t PCG32_MULTIPLIER = 6364136223846793005ULL;

// Advances the state record and returns the output of the old state.
inline uint32_t pcg32_step(uint64_t &r_state, uint64_t p_inc) {
	const uint64_t old = r_state;
	r_state = old * PCG32_MULTIPLIER + (p_inc | 1);
	const uint32_t xorshifted = uint32_t(((old >> 18) ^ old) >> 27);
	const uint32_t rot = uint32_t(old >> 59);
	return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

} // namespace

void pcg32_srandom_r(pcg32_random_t *r_rng, uint64_t p_initstate, uint64_t p_initseq) {
	r_rng->inc = (p_initseq << 1) | 1;
	r_rng->state = (p_initstate + r_rng->inc) * PCG32_MULTIPLIER + r_rng->inc;
}

uint32_t pcg32_random_r(pcg32_random_t *r_rng) {
	return pcg32_step(r_rng->state, r_rng->inc);
}

uint32_t pcg32_boundedrand_r(pcg32_random_t *r_rng, uint32_t p_bound) {
	if (p_bound == 0) {
		return 0;
	}
	// 2^32 mod bound: the outputs below it would make the low results more likely.
	const uint32_t threshold = (0U - p_bound) % p_bound;
	uint64_t state = r_rng->state;
	uint32_t r;
	do {
		r = pcg32_step(state, r_rng->inc);
	} while (r < threshold);
	r_rng->state = state;
	return r % p_bound;
}
