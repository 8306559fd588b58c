// PCG32: the engine's pseudo-random generator, the XSH-RR output of a 64-bit linear
// congruential generator. The caller owns the state record; the functions keep no state of
// their own. One state record must not be used from two threads at once.

#pragma once

#include <cstdint>

struct pcg32_random_t {
	uint64_t state = 0; // The linear congruential state.
	uint64_t inc = 1; // The stream increment; always odd.
};

// Seeds the generator with a start state and a stream selector.
void pcg32_srandom_r(pcg32_random_t *r_rng, uint64_t p_initstate, uint64_t p_initseq);
// The next 32-bit output.
uint32_t pcg32_random_r(pcg32_random_t *r_rng);
// A uniformly distributed value in 0 ... p_bound - 1 (rejection sampling, no modulo bias).
// A bound of 0 names an empty range: returns 0 and leaves the state as it is.
uint32_t pcg32_boundedrand_r(pcg32_random_t *r_rng, uint32_t p_bound);
