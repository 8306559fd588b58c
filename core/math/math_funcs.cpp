/*
 * Implements timed spline interpolation, modulo, easing, decimal counting and the global random
 * functions. The random functions other than rand_from_seed forward to the shared default_rand, so
 * a draw through one of them affects what the others return next. The rest compute their result
 * from the arguments alone.
 */
#include "core/math/math_funcs.h"

#include "core/errors/error_macros.h"
#include "core/math/random_pcg.h"

namespace {

// p_from sits at time 0 and p_to at p_to_t, with p_pre_t normally negative and p_post_t beyond
// p_to_t. With non-zero spans, weight 0 gives p_from and weight 1 gives p_to.
template <typename T>
T catmull_rom_in_time_impl(T p_from, T p_to, T p_pre, T p_post, T p_weight, T p_to_t, T p_pre_t, T p_post_t) {
	// Barry-Goldman pyramid over the knots (pre_t, 0, to_t, post_t); zero spans take fixed
	// weights instead of dividing by zero.
	const T t = p_to_t * p_weight;
	const T a1 = Math::lerp(p_pre, p_from, p_pre_t == 0 ? T(0) : (t - p_pre_t) / -p_pre_t);
	const T a2 = Math::lerp(p_from, p_to, p_to_t == 0 ? T(0.5) : t / p_to_t);
	const T a3 = Math::lerp(p_to, p_post, p_post_t - p_to_t == 0 ? T(1) : (t - p_to_t) / (p_post_t - p_to_t));
	const T b1 = Math::lerp(a1, a2, p_to_t - p_pre_t == 0 ? T(0) : (t - p_pre_t) / (p_to_t - p_pre_t));
	const T b2 = Math::lerp(a2, a3, p_post_t == 0 ? T(1) : t / p_post_t);
	return Math::lerp(b1, b2, p_to_t == 0 ? T(0.5) : t / p_to_t);
}

} // namespace

float Math::catmull_rom_in_time(float p_from, float p_to, float p_pre, float p_post, float p_weight, float p_to_t, float p_pre_t, float p_post_t) {
	return catmull_rom_in_time_impl(p_from, p_to, p_pre, p_post, p_weight, p_to_t, p_pre_t, p_post_t);
}

double Math::catmull_rom_in_time(double p_from, double p_to, double p_pre, double p_post, double p_weight, double p_to_t, double p_pre_t, double p_post_t) {
	return catmull_rom_in_time_impl(p_from, p_to, p_pre, p_post, p_weight, p_to_t, p_pre_t, p_post_t);
}

int64_t Math::posmod(int64_t p_x, int64_t p_y) {
	FAIL_IF_V_MSG(p_y == 0, 0, "Division by zero in posmod is undefined. Returning 0 as fallback.");
	if (p_y == -1) {
		// Every remainder by -1 is 0; the division itself would overflow for the most negative x.
		return 0;
	}
	// The remainder takes the sign of p_x, and the correction moves it to the sign of p_y: -7 by 3
	// goes from -1 to 2, and 7 by -3 from 1 to -2.
	int64_t r = p_x % p_y;
	if ((r < 0 && p_y > 0) || (r > 0 && p_y < 0)) {
		r += p_y;
	}
	return r;
}

// At x = 0.5, curve 2 gives 0.25 and curve 0.5 gives 0.75. A curve of 0 gives 0 for every x.
double Math::ease(double p_x, double p_curve) {
	double x = p_x;
	const double curve = p_curve;
	if (x < 0) {
		x = 0;
	} else if (x > 1.0) {
		x = 1.0;
	}
	if (curve > 0) {
		if (curve < 1.0) {
			return 1.0 - Math::pow(1.0 - x, 1.0 / curve);
		}
		return Math::pow(x, curve);
	}
	// Negative curves join two mirrored halves at 0.5: curve -2 maps 0.25 to 0.125 and 0.75 to
	// 0.875.
	if (curve < 0) {
		if (x < 0.5) {
			return Math::pow(x * 2.0, -curve) * 0.5;
		}
		return (1.0 - Math::pow(1.0 - (x - 0.5) * 2.0, -curve)) * 0.5 + 0.5;
	}
	return 0;
}

int Math::step_decimals(double p_step) {
	// The index is the number of decimals. Each limit sits just under a power of ten so that
	// rounding does not push 0.01 past index 2.
	static const double thresholds[] = {
		0.9999,
		0.09999,
		0.009999,
		0.0009999,
		0.00009999,
		0.000009999,
		0.0000009999,
		0.00000009999,
		0.000000009999,
		0.0000000009999,
	};
	const double abs_step = Math::abs(p_step);
	// Magnitudes of 2^31 and beyond (and NaN) show no decimals.
	if (!(abs_step < 2147483648.0)) {
		return 0;
	}
	// The range check above keeps this cast defined. Only the first non-zero decimal counts, so
	// 0.25 gives 1.
	const double fraction = abs_step - double(int32_t(abs_step));
	for (int i = 0; i < 10; i++) {
		if (fraction >= thresholds[i]) {
			return i;
		}
	}
	return 0;
}

int Math::range_step_decimals(double p_step) {
	// Zero and negative steps also end here.
	if (p_step < 0.0000000000001) {
		return 16;
	}
	return step_decimals(p_step);
}

void Math::seed(uint64_t p_seed) {
	default_rand.seed(p_seed);
}

void Math::randomize() {
	default_rand.randomize();
}

uint32_t Math::rand() {
	return default_rand.rand();
}

double Math::random(double p_from, double p_to) {
	return default_rand.random(p_from, p_to);
}

float Math::random(float p_from, float p_to) {
	return default_rand.random(p_from, p_to);
}

int Math::random(int p_from, int p_to) {
	return default_rand.random(p_from, p_to);
}

double Math::randfn(double p_mean, double p_deviation) {
	return default_rand.randfn(p_mean, p_deviation);
}

uint32_t Math::rand_from_seed(uint64_t *p_seed) {
	// A local generator leaves default_rand untouched, and writing its seed back lets the next
	// call continue from there.
	RandomPCG rng(*p_seed, RandomPCG::BUILTIN_INCREMENT);
	const uint32_t r = rng.rand();
	*p_seed = rng.get_seed();
	return r;
}
