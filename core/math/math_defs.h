#pragma once

// Basic definitions of the math types: the real number type of their float components, the two
// shared tolerances, the checked truncation from reals to integers and the wrapping 32-bit
// integer arithmetic of the integer vectors. Header-only, no state.

#include "core/typedefs.h"

#include <cmath>

// The component type of the float math types (single precision).
typedef float real_t;

// Tolerance of the approximate comparisons and zero tests of every math type.
inline constexpr real_t APPROX_EPSILON = real_t(0.00001);
// Tolerance of the unit-length tests (`is_normalized`), on the squared length.
inline constexpr real_t NORMALIZED_EPSILON = real_t(0.001);

namespace Math {

// Truncates toward zero into a signed 32-bit integer. NaN gives 0; values beyond the range give
// the nearer limit (the language leaves those conversions undefined).
_FORCE_INLINE_ int32_t truncate_to_int32(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value <= -2147483648.0) {
		return INT32_MIN;
	}
	if (p_value >= 2147483647.0) {
		return INT32_MAX;
	}
	return int32_t(p_value);
}

// The same into a signed 64-bit integer.
_FORCE_INLINE_ int64_t truncate_to_int64(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value <= -9223372036854775808.0) {
		return INT64_MIN;
	}
	if (p_value >= 9223372036854775808.0) {
		return INT64_MAX;
	}
	return int64_t(p_value);
}

// The same into an unsigned 64-bit integer; negative values wrap as their signed truncation.
_FORCE_INLINE_ uint64_t truncate_to_uint64(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value < 0.0) {
		return uint64_t(truncate_to_int64(p_value));
	}
	if (p_value >= 18446744073709551616.0) {
		return UINT64_MAX;
	}
	return uint64_t(p_value);
}

// Truncates toward zero; NaN, infinities and values outside the range give the most negative
// value (the processor's "integer indefinite"), the rule of the stored text formats and of the
// script functions that round to integers.
_FORCE_INLINE_ int32_t truncate_to_int32_or_min(double p_value) {
	if (p_value >= -2147483648.0 && p_value < 2147483648.0) {
		return int32_t(p_value);
	}
	return INT32_MIN;
}

_FORCE_INLINE_ int64_t truncate_to_int64_or_min(double p_value) {
	if (p_value >= -9223372036854775808.0 && p_value < 9223372036854775808.0) {
		return int64_t(p_value);
	}
	return INT64_MIN;
}

// Equal, or NaN on both sides: the key equality of the float math types.
_FORCE_INLINE_ bool same_value(float p_a, float p_b) {
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}
_FORCE_INLINE_ bool same_value(double p_a, double p_b) {
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}

// Wrapping 32-bit integer arithmetic (two's complement, no overflow traps), as the integer
// vectors compute.
_FORCE_INLINE_ constexpr int32_t wrapping_add(int32_t p_a, int32_t p_b) { return int32_t(uint32_t(p_a) + uint32_t(p_b)); }
_FORCE_INLINE_ constexpr int32_t wrapping_sub(int32_t p_a, int32_t p_b) { return int32_t(uint32_t(p_a) - uint32_t(p_b)); }
_FORCE_INLINE_ constexpr int32_t wrapping_mul(int32_t p_a, int32_t p_b) { return int32_t(uint32_t(p_a) * uint32_t(p_b)); }
_FORCE_INLINE_ constexpr int32_t wrapping_neg(int32_t p_a) { return int32_t(0U - uint32_t(p_a)); }
// Truncating division; the most negative value divided by -1 wraps to itself. A zero divisor
// is outside the contract of the callers and gives 0 rather than stopping the process.
_FORCE_INLINE_ constexpr int32_t wrapping_div(int32_t p_a, int32_t p_b) {
	if (p_b == 0) {
		return 0;
	}
	if (p_b == -1) {
		return wrapping_neg(p_a);
	}
	return p_a / p_b;
}
// Remainder of the truncating division (sign of the dividend); 0 for a divisor of 0 or -1.
_FORCE_INLINE_ constexpr int32_t wrapping_rem(int32_t p_a, int32_t p_b) {
	if (p_b == 0 || p_b == -1) {
		return 0;
	}
	return p_a % p_b;
}

} // namespace Math
