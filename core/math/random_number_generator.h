#pragma once

// RandomNumberGenerator: the script-visible random generator. Each instance owns its own PCG32
// sequence (created with a time-based seed), so a script can keep a reproducible stream, save
// its position with `get_state` and come back to it with `set_state`, apart from the
// process-wide generator. One thread at a time advances one instance; nothing is locked.
//
//   Ref<RandomNumberGenerator> rng;
//   rng.instantiate();
//   rng->set_seed(42);
//   uint64_t saved = rng->get_state();
//   int64_t a = rng->randi_range(1, 6);
//   rng->set_state(saved);              // the next draw repeats `a`

#include "core/math/random_pcg.h"
#include "core/object/ref_counted.h"
#include "core/templates/vector.h"

class RandomNumberGenerator : public RefCounted {
	NMCLASS(RandomNumberGenerator, RefCounted);

public:
	/// Restarts the sequence from the seed (the increment stays).
	void set_seed(uint64_t p_seed) { randbase.seed(p_seed); }
	/// The last seed set, by `set_seed` or `randomize`; not the current position.
	uint64_t get_seed() { return randbase.get_seed(); }
	/// Moves to a saved position; the reported seed does not change.
	void set_state(uint64_t p_state) { randbase.set_state(p_state); }
	uint64_t get_state() const { return randbase.get_state(); }

	void randomize() { randbase.randomize(); }
	uint32_t randi() { return randbase.rand(); }
	/// In [0, 1].
	float randf() { return randbase.randf(); }
	/// From and to in either order.
	float randf_range(float p_from, float p_to) { return randbase.random(p_from, p_to); }
	double randfn(double p_mean = 0.0, double p_deviation = 1.0) { return randbase.randfn(p_mean, p_deviation); }
	/// Inclusive; bounds in either order; equal bounds draw nothing.
	int randi_range(int p_from, int p_to) { return randbase.random(p_from, p_to); }
	/// An index drawn by weight; -1 and a report for an empty array.
	int64_t rand_weighted(const Vector<float> &p_weights) { return randbase.rand_weighted(p_weights); }

	RandomNumberGenerator() { randbase.randomize(); }

protected:
	static void _bind_methods();

private:
	RandomPCG randbase;
};
