#pragma once

// Basic definitions of the math types: the real number type of their float components and the
// checked truncation from reals to 32-bit integers. Header-only, no state.

#include "core/typedefs.h"

#include <cmath>

// The component type of the float math types (single precision).
typedef float real_t;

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

// Equal, or NaN on both sides: the key equality of the float math types.
_FORCE_INLINE_ bool same_value(float p_a, float p_b) {
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}
_FORCE_INLINE_ bool same_value(double p_a, double p_b) {
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}

} // namespace Math
