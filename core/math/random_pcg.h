#pragma once

// RandomPCG: a small value type around the PCG32 generator (core/misc/pcg32.h) that adds
// seeding, time-based randomisation, uniform floats and doubles, ranges, normal draws and a
// weighted pick. Copying it copies the position in the sequence. It has no lock: one thread
// advances a generator at a time. `Math::default_rand` is the process-wide instance.

#include "core/math/math_defs.h"
#include "core/misc/pcg32.h"

template <typename T>
class Vector;

class RandomPCG {
	pcg32_random_t pcg;
	uint64_t last_seed = 0;
	uint64_t last_increment = 0;

public:
	static constexpr uint64_t BUILTIN_SEED = 0xA7323897838D73DBULL;
	static constexpr uint64_t BUILTIN_INCREMENT = 0x14057B7EF767814FULL;

	/// Seeds with `p_seed` on the stream `p_increment`; later seedings keep the stream. Done
	/// at compile time where possible, so the global generator needs no dynamic initialisation.
	constexpr RandomPCG(uint64_t p_seed = BUILTIN_SEED, uint64_t p_increment = BUILTIN_INCREMENT) :
			last_seed(p_seed), last_increment(p_increment) {
		// The published seeding: stream from the selector, one step, add the seed, one step.
		pcg.inc = (p_increment << 1) | 1;
		pcg.state = 0;
		pcg.state = pcg.state * 6364136223846793005ULL + pcg.inc;
		pcg.state += p_seed;
		pcg.state = pcg.state * 6364136223846793005ULL + pcg.inc;
	}

	/// Restarts the sequence from the seed (on the stream given at construction).
	void seed(uint64_t p_seed);
	/// The seed given at the last seeding (not the current position).
	uint64_t get_seed() const { return last_seed; }
	/// The generator state alone (the stream and the seed stay).
	void set_state(uint64_t p_state) { pcg.state = p_state; }
	uint64_t get_state() const { return pcg.state; }
	/// Reseeds from the Unix time, the microsecond counter and the current state.
	void randomize();

	/// A uniform 32-bit value.
	_FORCE_INLINE_ uint32_t rand() { return pcg32_random_r(&pcg); }
	/// Uniform in [0, bound - 1] without modulo bias (0 for a bound of 0, without a draw).
	_FORCE_INLINE_ uint32_t rand(uint32_t p_bound) { return pcg32_boundedrand_r(&pcg, p_bound); }
	/// Uniform in [0, 1], both ends included; two draws (one when the first is 0).
	float randf();
	/// Uniform in [0, 1], both ends included; three draws (one when the first is 0).
	double randd();
	/// (to - from) * u + from with u from `randd` / `randf`.
	_FORCE_INLINE_ double random(double p_from, double p_to) { return (p_to - p_from) * randd() + p_from; }
	_FORCE_INLINE_ float random(float p_from, float p_to) { return (p_to - p_from) * randf() + p_from; }
	/// Uniform in the inclusive range between the two, in either order; no draw when equal.
	int random(int p_from, int p_to);
	/// Normal draw (Box-Muller) with the given mean and standard deviation.
	double randfn(double p_mean, double p_deviation);
	float randfn(float p_mean, float p_deviation);
	/// An index drawn with probability proportional to its weight; -1 (with an error report)
	/// for an empty array, -1 when no weight is positive.
	int64_t rand_weighted(const Vector<float> &p_weights);
};

namespace Math {
/// The process-wide generator: seeded with the built-in seed at start-up and not randomised
/// there, so its sequence is the same in every run until `Math::randomize` or `Math::seed`.
extern RandomPCG default_rand;
} // namespace Math
