#include "core/math/random_pcg.h"

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/templates/vector.h"

#include <chrono>

void RandomPCG::seed(uint64_t p_seed) {
	last_seed = p_seed;
	pcg32_srandom_r(&pcg, p_seed, last_increment);
}

void RandomPCG::randomize() {
	uint64_t unix_seconds;
	uint64_t ticks_usec;
	const OS *os = OS::get_singleton();
	if (os) {
		unix_seconds = Math::truncate_to_uint64(os->get_unix_time());
		ticks_usec = os->get_ticks_usec();
	} else {
		// Before the OS object exists: the same units from the standard clocks.
		using namespace std::chrono;
		unix_seconds = uint64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
		ticks_usec = uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
	}
	const uint64_t t = unix_seconds + ticks_usec;
	seed(t * pcg.state + BUILTIN_INCREMENT);
}

float RandomPCG::randf() {
	const uint32_t e = rand();
	if (e == 0) {
		return 0.0f;
	}
	// The leading zeros of one draw pick the binary exponent (each halving as likely as the
	// next); a second draw fills the mantissa, with its top and bottom bits forced on so that
	// the conversion rounds without bias.
	const float m = float(rand() | 0x80000001U);
	return Math::ldexp(m, -32 - __builtin_clz(e));
}

double RandomPCG::randd() {
	const uint32_t e = rand();
	if (e == 0) {
		return 0.0;
	}
	const uint64_t h = rand();
	const uint64_t l = rand();
	const double m = double((h << 32) | l | 0x8000000000000001ULL);
	return Math::ldexp(m, -64 - __builtin_clz(e));
}

int RandomPCG::random(int p_from, int p_to) {
	if (p_from == p_to) {
		return p_from;
	}
	const uint32_t span = p_from < p_to ? uint32_t(p_to) - uint32_t(p_from) : uint32_t(p_from) - uint32_t(p_to);
	const uint32_t r = span == 0xFFFFFFFFU ? rand() : rand(span + 1);
	return int(uint32_t(MIN(p_from, p_to)) + r);
}

double RandomPCG::randfn(double p_mean, double p_deviation) {
	double u1 = randd();
	const double u2 = randd();
	if (u1 < 0.00001) {
		u1 += 0.00001;
	}
	return p_mean + p_deviation * (Math::sqrt(-2.0 * Math::log(u1)) * Math::cos(6.283185307179586 * u2));
}

float RandomPCG::randfn(float p_mean, float p_deviation) {
	float u1 = randf();
	const float u2 = randf();
	if (double(u1) < 0.00001) {
		u1 = float(double(u1) + 0.00001);
	}
	const double radius = Math::sqrt(-2.0 * double(Math::log(u1)));
	const double turn = double(Math::cos(6.2831855f * u2));
	return float(double(p_mean) + double(p_deviation) * (radius * turn));
}

int64_t RandomPCG::rand_weighted(const Vector<float> &p_weights) {
	FAIL_IF_V_MSG(p_weights.is_empty(), -1, "Weights array is empty.");
	const int64_t count = p_weights.size();
	const float *weights = p_weights.ptr();
	float sum = 0.0f;
	for (int64_t i = 0; i < count; i++) {
		sum += weights[i];
	}
	float remaining = randf() * sum;
	for (int64_t i = 0; i < count; i++) {
		remaining -= weights[i];
		if (remaining < 0) {
			return i;
		}
	}
	// Rounding (or zero and negative weights) left the draw unplaced: take the last index that
	// can be drawn at all.
	for (int64_t i = count - 1; i >= 0; i--) {
		if (weights[i] > 0) {
			return i;
		}
	}
	return -1;
}

constinit RandomPCG Math::default_rand;
