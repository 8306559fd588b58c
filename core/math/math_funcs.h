#pragma once

// Math: the scalar functions every math type shares (approximate comparison, interpolation
// formulas, positive remainder, snapping, easing) and the process-wide random functions.
// The scalar functions are pure and may run on any thread; the random functions advance
// `Math::default_rand` (random_pcg.h), which takes no lock: one thread at a time.

#include "core/math/math_defs.h"

namespace Math {

inline constexpr double PI = 3.1415926535897932384626433833;
inline constexpr double TAU = 6.2831853071795864769252867666;
inline constexpr double E = 2.7182818284590452353602874714;
inline constexpr double SQRT2 = 1.4142135623730950488016887242;
inline constexpr double SQRT12 = 0.7071067811865475244008443621048490;
inline constexpr double LN2 = 0.6931471805599453094172321215;
inline constexpr double INF = __builtin_huge_val();
inline constexpr double NaN = __builtin_nan("");

// ---- C library wrappers, in the precision of the argument ---------------------------------

_FORCE_INLINE_ double sin(double p_x) { return ::sin(p_x); }
_FORCE_INLINE_ float sin(float p_x) { return ::sinf(p_x); }
_FORCE_INLINE_ double cos(double p_x) { return ::cos(p_x); }
_FORCE_INLINE_ float cos(float p_x) { return ::cosf(p_x); }
_FORCE_INLINE_ double tan(double p_x) { return ::tan(p_x); }
_FORCE_INLINE_ float tan(float p_x) { return ::tanf(p_x); }
_FORCE_INLINE_ double sinh(double p_x) { return ::sinh(p_x); }
_FORCE_INLINE_ float sinh(float p_x) { return ::sinhf(p_x); }
_FORCE_INLINE_ double cosh(double p_x) { return ::cosh(p_x); }
_FORCE_INLINE_ float cosh(float p_x) { return ::coshf(p_x); }
_FORCE_INLINE_ double tanh(double p_x) { return ::tanh(p_x); }
_FORCE_INLINE_ float tanh(float p_x) { return ::tanhf(p_x); }
// Arc sine and cosine with the argument clamped to [-1, 1], so rounding just past the
// range gives the end angle instead of NaN (a NaN argument stays NaN).
_FORCE_INLINE_ double asin(double p_x) { return p_x < -1 ? -PI / 2 : (p_x > 1 ? PI / 2 : ::asin(p_x)); }
_FORCE_INLINE_ float asin(float p_x) { return p_x < -1 ? float(-PI / 2) : (p_x > 1 ? float(PI / 2) : ::asinf(p_x)); }
_FORCE_INLINE_ double acos(double p_x) { return p_x < -1 ? PI : (p_x > 1 ? 0 : ::acos(p_x)); }
_FORCE_INLINE_ float acos(float p_x) { return p_x < -1 ? float(PI) : (p_x > 1 ? 0.0f : ::acosf(p_x)); }
_FORCE_INLINE_ double asinh(double p_x) { return ::asinh(p_x); }
_FORCE_INLINE_ float asinh(float p_x) { return ::asinhf(p_x); }
// Inverse hyperbolic cosine; arguments below 1 give 0.
_FORCE_INLINE_ double acosh(double p_x) { return p_x < 1 ? 0 : ::acosh(p_x); }
_FORCE_INLINE_ float acosh(float p_x) { return p_x < 1 ? 0 : ::acoshf(p_x); }
// Inverse hyperbolic tangent; -1 and below give -infinity, 1 and above +infinity.
_FORCE_INLINE_ double atanh(double p_x) { return p_x <= -1 ? -INF : (p_x >= 1 ? INF : ::atanh(p_x)); }
_FORCE_INLINE_ float atanh(float p_x) { return p_x <= -1 ? -float(INF) : (p_x >= 1 ? float(INF) : ::atanhf(p_x)); }
_FORCE_INLINE_ double atan(double p_x) { return ::atan(p_x); }
_FORCE_INLINE_ float atan(float p_x) { return ::atanf(p_x); }
_FORCE_INLINE_ double atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
_FORCE_INLINE_ float atan2(float p_y, float p_x) { return ::atan2f(p_y, p_x); }
_FORCE_INLINE_ double sqrt(double p_x) { return ::sqrt(p_x); }
_FORCE_INLINE_ float sqrt(float p_x) { return ::sqrtf(p_x); }
_FORCE_INLINE_ double fmod(double p_x, double p_y) { return ::fmod(p_x, p_y); }
_FORCE_INLINE_ float fmod(float p_x, float p_y) { return ::fmodf(p_x, p_y); }
_FORCE_INLINE_ double floor(double p_x) { return ::floor(p_x); }
_FORCE_INLINE_ float floor(float p_x) { return ::floorf(p_x); }
_FORCE_INLINE_ double ceil(double p_x) { return ::ceil(p_x); }
_FORCE_INLINE_ float ceil(float p_x) { return ::ceilf(p_x); }
// Nearest integer, halves away from zero (-2.5 gives -3).
_FORCE_INLINE_ double round(double p_x) { return ::round(p_x); }
_FORCE_INLINE_ float round(float p_x) { return ::roundf(p_x); }
_FORCE_INLINE_ double trunc(double p_x) { return ::trunc(p_x); }
_FORCE_INLINE_ float trunc(float p_x) { return ::truncf(p_x); }
_FORCE_INLINE_ double pow(double p_x, double p_y) { return ::pow(p_x, p_y); }
_FORCE_INLINE_ float pow(float p_x, float p_y) { return ::powf(p_x, p_y); }
_FORCE_INLINE_ double log(double p_x) { return ::log(p_x); }
_FORCE_INLINE_ float log(float p_x) { return ::logf(p_x); }
_FORCE_INLINE_ double log2(double p_x) { return ::log2(p_x); }
_FORCE_INLINE_ float log2(float p_x) { return ::log2f(p_x); }
_FORCE_INLINE_ double log10(double p_x) { return ::log10(p_x); }
_FORCE_INLINE_ float log10(float p_x) { return ::log10f(p_x); }
_FORCE_INLINE_ double exp(double p_x) { return ::exp(p_x); }
_FORCE_INLINE_ float exp(float p_x) { return ::expf(p_x); }
_FORCE_INLINE_ double ldexp(double p_x, int p_exp) { return ::ldexp(p_x, p_exp); }
_FORCE_INLINE_ float ldexp(float p_x, int p_exp) { return ::ldexpf(p_x, p_exp); }

_FORCE_INLINE_ double abs(double p_x) { return ::fabs(p_x); }
_FORCE_INLINE_ float abs(float p_x) { return ::fabsf(p_x); }
// Absolute value of an integer; the most negative value stays as it is (no overflow).
_FORCE_INLINE_ int32_t abs(int32_t p_x) { return p_x < 0 ? int32_t(0U - uint32_t(p_x)) : p_x; }
_FORCE_INLINE_ int64_t abs(int64_t p_x) { return p_x < 0 ? int64_t(0ULL - uint64_t(p_x)) : p_x; }

// 1 when positive, -1 when negative, otherwise 0 (0, -0 and NaN give 0).
_FORCE_INLINE_ double sign(double p_x) { return p_x > 0 ? 1.0 : (p_x < 0 ? -1.0 : 0.0); }
_FORCE_INLINE_ float sign(float p_x) { return p_x > 0 ? 1.0f : (p_x < 0 ? -1.0f : 0.0f); }
_FORCE_INLINE_ int64_t sign(int64_t p_x) { return p_x > 0 ? 1 : (p_x < 0 ? -1 : 0); }
_FORCE_INLINE_ int32_t sign(int32_t p_x) { return p_x > 0 ? 1 : (p_x < 0 ? -1 : 0); }

_FORCE_INLINE_ bool is_nan(double p_x) { return p_x != p_x; }
_FORCE_INLINE_ bool is_nan(float p_x) { return p_x != p_x; }
_FORCE_INLINE_ bool is_inf(double p_x) { return p_x == INF || p_x == -INF; }
_FORCE_INLINE_ bool is_inf(float p_x) { return p_x == float(INF) || p_x == -float(INF); }
/// Neither NaN nor infinite.
_FORCE_INLINE_ bool is_finite(double p_x) { return p_x - p_x == 0.0; }
_FORCE_INLINE_ bool is_finite(float p_x) { return p_x - p_x == 0.0f; }

// ---- Half floats (IEEE 754 binary16), as 16-bit patterns -------------------------------------

/// The exact value of a half: signed zeros, subnormals, infinities and NaNs all come through.
_FORCE_INLINE_ float half_bits_to_float(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half & 0x8000u) << 16;
	const uint32_t exponent = (p_half >> 10) & 0x1Fu;
	const uint32_t mantissa = p_half & 0x3FFu;
	uint32_t bits;
	if (exponent == 0) {
		// Zero or subnormal: mantissa x 2^-24, exact in single precision.
		const float magnitude = float(mantissa) * 5.9604644775390625e-08f;
		return sign ? -magnitude : magnitude;
	} else if (exponent == 0x1F) {
		bits = sign | 0x7F800000u | (mantissa << 13);
	} else {
		bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
	}
	float result;
	__builtin_memcpy(&result, &bits, sizeof(result));
	return result;
}

/// The half of a float, truncating: the mantissa is cut (toward zero); magnitudes of 65536 and
/// above give infinity with the sign, NaN gives 0x7FFF with the sign, and magnitudes below
/// 2^-14 give +0 whatever the sign (no subnormal halves are made).
_FORCE_INLINE_ uint16_t float_to_half_bits(float p_float) {
	uint32_t bits;
	__builtin_memcpy(&bits, &p_float, sizeof(bits));
	const uint32_t sign = (bits >> 16) & 0x8000u;
	const uint32_t exponent = (bits >> 23) & 0xFFu;
	const uint32_t mantissa = bits & 0x7FFFFFu;
	if (exponent == 0xFF && mantissa != 0) {
		return uint16_t(sign | 0x7FFFu);
	}
	if (exponent >= 143) {
		return uint16_t(sign | 0x7C00u);
	}
	if (exponent <= 112) {
		return 0;
	}
	return uint16_t(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

// ---- Approximate comparison -----------------------------------------------------------------

/// True when equal, or when |a - b| < max(APPROX_EPSILON, |a| * APPROX_EPSILON). The
/// tolerance scales with the FIRST argument only.
_FORCE_INLINE_ bool is_equal_approx(float p_a, float p_b) {
	if (p_a == p_b) {
		return true;
	}
	float tolerance = APPROX_EPSILON * abs(p_a);
	if (tolerance < APPROX_EPSILON) {
		tolerance = APPROX_EPSILON;
	}
	return abs(p_a - p_b) < tolerance;
}
_FORCE_INLINE_ bool is_equal_approx(double p_a, double p_b) {
	if (p_a == p_b) {
		return true;
	}
	// In double precision the tolerance is the double nearest 0.00001.
	double tolerance = 0.00001 * abs(p_a);
	if (tolerance < 0.00001) {
		tolerance = 0.00001;
	}
	return abs(p_a - p_b) < tolerance;
}
/// True when equal or when |a - b| < the tolerance.
_FORCE_INLINE_ bool is_equal_approx(float p_a, float p_b, float p_tolerance) {
	return p_a == p_b || abs(p_a - p_b) < p_tolerance;
}
_FORCE_INLINE_ bool is_equal_approx(double p_a, double p_b, double p_tolerance) {
	return p_a == p_b || abs(p_a - p_b) < p_tolerance;
}
/// |a| < APPROX_EPSILON.
_FORCE_INLINE_ bool is_zero_approx(float p_a) { return abs(p_a) < APPROX_EPSILON; }
_FORCE_INLINE_ bool is_zero_approx(double p_a) { return abs(p_a) < 0.00001; }

// ---- Interpolation and remainders -------------------------------------------------------------

/// from + (to - from) * weight.
_FORCE_INLINE_ float lerp_scalar(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }
_FORCE_INLINE_ double lerp_scalar(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }
_FORCE_INLINE_ float lerp(float p_from, float p_to, float p_weight) { return lerp_scalar(p_from, p_to, p_weight); }
_FORCE_INLINE_ double lerp(double p_from, double p_to, double p_weight) { return lerp_scalar(p_from, p_to, p_weight); }
/// The weight at which `lerp` gives the value: (value - from) / (to - from).
_FORCE_INLINE_ float inverse_lerp(float p_from, float p_to, float p_value) { return (p_value - p_from) / (p_to - p_from); }
_FORCE_INLINE_ double inverse_lerp(double p_from, double p_to, double p_value) { return (p_value - p_from) / (p_to - p_from); }
/// The value mapped from the range [istart, istop] onto [ostart, ostop].
_FORCE_INLINE_ float remap(float p_value, float p_istart, float p_istop, float p_ostart, float p_ostop) { return lerp(p_ostart, p_ostop, inverse_lerp(p_istart, p_istop, p_value)); }
_FORCE_INLINE_ double remap(double p_value, double p_istart, double p_istop, double p_ostart, double p_ostop) { return lerp(p_ostart, p_ostop, inverse_lerp(p_istart, p_istop, p_value)); }

/// fmod(x, m) moved to the sign of m (a result of -0 comes out as +0).
_FORCE_INLINE_ float positive_fmod(float p_x, float p_m) {
	float r = fmod(p_x, p_m);
	if ((r < 0 && p_m > 0) || (r > 0 && p_m < 0)) {
		r += p_m;
	}
	return r + 0.0f;
}
_FORCE_INLINE_ double positive_fmod(double p_x, double p_m) {
	double r = fmod(p_x, p_m);
	if ((r < 0 && p_m > 0) || (r > 0 && p_m < 0)) {
		r += p_m;
	}
	return r + 0.0;
}
_FORCE_INLINE_ float fposmod(float p_x, float p_m) { return positive_fmod(p_x, p_m); }
_FORCE_INLINE_ double fposmod(double p_x, double p_m) { return positive_fmod(p_x, p_m); }
/// Integer remainder moved to the sign of the divisor (a positive y gives 0 .. y - 1, a
/// negative y gives y + 1 .. 0). A zero divisor reports an error and gives 0.
int64_t posmod(int64_t p_x, int64_t p_y);

/// Catmull-Rom spline through from (w = 0) and to (w = 1) with neighbours pre and post.
_FORCE_INLINE_ float catmull_rom(float p_from, float p_to, float p_pre, float p_post, float p_weight) {
	const float w2 = p_weight * p_weight;
	const float w3 = w2 * p_weight;
	return 0.5f * (2.0f * p_from + (p_to - p_pre) * p_weight + (2.0f * p_pre - 5.0f * p_from + 4.0f * p_to - p_post) * w2 + (3.0f * p_from - p_pre - 3.0f * p_to + p_post) * w3);
}
_FORCE_INLINE_ double catmull_rom(double p_from, double p_to, double p_pre, double p_post, double p_weight) {
	const double w2 = p_weight * p_weight;
	const double w3 = w2 * p_weight;
	return 0.5 * (2.0 * p_from + (p_to - p_pre) * p_weight + (2.0 * p_pre - 5.0 * p_from + 4.0 * p_to - p_post) * w2 + (3.0 * p_from - p_pre - 3.0 * p_to + p_post) * w3);
}
/// Catmull-Rom with non-uniform knot times (Barry-Goldman): pre at pre_t (<= 0), from at 0,
/// to at to_t, post at post_t; weight runs 0 to 1 between from and to. Zero time spans use
/// fixed weights instead of dividing by zero.
float catmull_rom_in_time(float p_from, float p_to, float p_pre, float p_post, float p_weight, float p_to_t, float p_pre_t, float p_post_t);
double catmull_rom_in_time(double p_from, double p_to, double p_pre, double p_post, double p_weight, double p_to_t, double p_pre_t, double p_post_t);

/// Cubic Bezier point at t.
_FORCE_INLINE_ float bezier_point(float p_start, float p_control_1, float p_control_2, float p_end, float p_t) {
	const float omt = 1.0f - p_t;
	const float omt2 = omt * omt;
	const float omt3 = omt2 * omt;
	const float t2 = p_t * p_t;
	const float t3 = t2 * p_t;
	return p_start * omt3 + p_control_1 * omt2 * p_t * 3.0f + p_control_2 * omt * t2 * 3.0f + p_end * t3;
}
_FORCE_INLINE_ double bezier_point(double p_start, double p_control_1, double p_control_2, double p_end, double p_t) {
	const double omt = 1.0 - p_t;
	const double omt2 = omt * omt;
	const double omt3 = omt2 * omt;
	const double t2 = p_t * p_t;
	const double t3 = t2 * p_t;
	return p_start * omt3 + p_control_1 * omt2 * p_t * 3.0 + p_control_2 * omt * t2 * 3.0 + p_end * t3;
}
/// Derivative of the cubic Bezier curve at t.
_FORCE_INLINE_ float bezier_slope(float p_start, float p_control_1, float p_control_2, float p_end, float p_t) {
	const float omt = 1.0f - p_t;
	const float omt2 = omt * omt;
	const float t2 = p_t * p_t;
	return (p_control_1 - p_start) * 3.0f * omt2 + (p_control_2 - p_control_1) * 6.0f * omt * p_t + (p_end - p_control_2) * 3.0f * t2;
}
_FORCE_INLINE_ double bezier_slope(double p_start, double p_control_1, double p_control_2, double p_end, double p_t) {
	const double omt = 1.0 - p_t;
	const double omt2 = omt * omt;
	const double t2 = p_t * p_t;
	return (p_control_1 - p_start) * 3.0 * omt2 + (p_control_2 - p_control_1) * 6.0 * omt * p_t + (p_end - p_control_2) * 3.0 * t2;
}

/// Moves from toward to by at most delta (never past it).
_FORCE_INLINE_ float move_toward(float p_from, float p_to, float p_delta) { return abs(p_to - p_from) <= p_delta ? p_to : p_from + sign(p_to - p_from) * p_delta; }
_FORCE_INLINE_ double move_toward(double p_from, double p_to, double p_delta) { return abs(p_to - p_from) <= p_delta ? p_to : p_from + sign(p_to - p_from) * p_delta; }

/// Hermite smooth step of x between the edges (0 below from, 1 above to).
_FORCE_INLINE_ float smoothstep(float p_from, float p_to, float p_x) {
	if (p_from == p_to) {
		return p_x < p_from ? 0.0f : 1.0f;
	}
	float s = (p_x - p_from) / (p_to - p_from);
	s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
	return s * s * (3.0f - 2.0f * s);
}
_FORCE_INLINE_ double smoothstep(double p_from, double p_to, double p_x) {
	if (p_from == p_to) {
		return p_x < p_from ? 0.0 : 1.0;
	}
	double s = (p_x - p_from) / (p_to - p_from);
	s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
	return s * s * (3.0 - 2.0 * s);
}

_FORCE_INLINE_ float deg_to_rad(float p_y) { return p_y * float(PI / 180.0); }
_FORCE_INLINE_ double deg_to_rad(double p_y) { return p_y * (PI / 180.0); }
_FORCE_INLINE_ float rad_to_deg(float p_y) { return p_y * float(180.0 / PI); }
_FORCE_INLINE_ double rad_to_deg(double p_y) { return p_y * (180.0 / PI); }

/// Signed shortest angle from `from` to `to`, in [-PI, PI).
_FORCE_INLINE_ float angle_difference(float p_from, float p_to) {
	const float difference = fmod(p_to - p_from, float(TAU));
	return fmod(2.0f * difference, float(TAU)) - difference;
}
_FORCE_INLINE_ double angle_difference(double p_from, double p_to) {
	const double difference = fmod(p_to - p_from, TAU);
	return fmod(2.0 * difference, TAU) - difference;
}
/// Interpolates angles along the shorter way round.
_FORCE_INLINE_ float lerp_angle(float p_from, float p_to, float p_weight) { return p_from + angle_difference(p_from, p_to) * p_weight; }
_FORCE_INLINE_ double lerp_angle(double p_from, double p_to, double p_weight) { return p_from + angle_difference(p_from, p_to) * p_weight; }

/// Value wrapped into [min, max) (min when the range is empty).
_FORCE_INLINE_ float wrapf(float p_value, float p_min, float p_max) {
	const float range = p_max - p_min;
	if (is_zero_approx(range)) {
		return p_min;
	}
	float result = p_value - (range * floor((p_value - p_min) / range));
	if (is_equal_approx(result, p_max)) {
		return p_min;
	}
	return result;
}
_FORCE_INLINE_ double wrapf(double p_value, double p_min, double p_max) {
	const double range = p_max - p_min;
	if (is_zero_approx(range)) {
		return p_min;
	}
	double result = p_value - (range * floor((p_value - p_min) / range));
	if (is_equal_approx(result, p_max)) {
		return p_min;
	}
	return result;
}

_FORCE_INLINE_ float linear_to_db(float p_linear) { return log(p_linear) * 8.6858896380650365530225783783321f; }
_FORCE_INLINE_ double linear_to_db(double p_linear) { return log(p_linear) * 8.6858896380650365530225783783321; }
_FORCE_INLINE_ float db_to_linear(float p_db) { return exp(p_db * 0.11512925464970228420089957273422f); }
_FORCE_INLINE_ double db_to_linear(double p_db) { return exp(p_db * 0.11512925464970228420089957273422); }

// ---- Number functions (double precision) ------------------------------------------------------

/// floor(value / step + 0.5) * step; a step of 0 leaves the value unchanged (a NaN step does not).
_FORCE_INLINE_ double snapped(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}
/// Easing curve over x clamped to [0, 1]: curve > 1 eases in, 0 < curve < 1 eases out,
/// 1 is linear, a negative curve eases in and out, 0 (or NaN) gives 0. Computed in double;
/// the script function rounds its arguments to single precision before calling.
double ease(double p_x, double p_curve);
/// Number of decimals (0 to 9) a step value shows: 1 gives 0, 0.25 gives 1, 0.001 gives 3.
/// Script callers round the step to single precision first (0.9999 then gives 1, not 0).
int step_decimals(double p_step);
/// 16 for steps below 1e-13 (zero and negative included), else `step_decimals`.
int range_step_decimals(double p_step);

// ---- Random numbers from the process-wide generator (random_pcg.h) --------------------------

/// Reseeds `Math::default_rand`.
void seed(uint64_t p_seed);
/// Reseeds `Math::default_rand` from the clock.
void randomize();
/// The next uniform 32-bit value.
uint32_t rand();
/// Uniform in [from, to] (ints: both ends included).
double random(double p_from, double p_to);
float random(float p_from, float p_to);
int random(int p_from, int p_to);
/// A normal draw (double precision).
double randfn(double p_mean, double p_deviation);
/// The first value of a fresh generator seeded with *seed; writes that generator's seed back
/// (so *seed is unchanged). Leaves `Math::default_rand` alone.
uint32_t rand_from_seed(uint64_t *p_seed);

} // namespace Math
