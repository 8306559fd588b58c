#pragma once

// Vector2i: a plain value of 2 signed 32-bit integer components x, y, stored contiguously in
// that order (packed arrays rely on it). Copy it freely between threads. Arithmetic wraps
// around at 32 bits per component; lengths are doubles and squared lengths 64-bit integers.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/templates/hashfuncs.h"

class String;
struct Vector2;

struct [[nodiscard]] Vector2i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	int32_t x = 0;
	int32_t y = 0;

	constexpr Vector2i() = default;
	constexpr Vector2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}

	/// Component by axis index (0 = x, 1 = y); an index outside the type is fatal.
	_FORCE_INLINE_ int32_t &operator[](int p_axis) {
		CRASH_INDEX(p_axis, 2);
		return p_axis == 0 ? x : y;
	}
	_FORCE_INLINE_ const int32_t &operator[](int p_axis) const {
		CRASH_INDEX(p_axis, 2);
		return p_axis == 0 ? x : y;
	}

	/// Axis of the smallest component (the last of equal ones) and of the largest (the first).
	_FORCE_INLINE_ Axis min_axis_index() const { return x < y ? AXIS_X : AXIS_Y; }
	_FORCE_INLINE_ Axis max_axis_index() const { return y > x ? AXIS_Y : AXIS_X; }

	/// x² + y² in 64-bit integers.
	_FORCE_INLINE_ int64_t length_squared() const { return int64_t(uint64_t(int64_t(x) * x) + uint64_t(int64_t(y) * y)); }
	/// Square root of `length_squared`, in double precision.
	_FORCE_INLINE_ double length() const { return Math::sqrt(double(length_squared())); }
	/// Differences in 32 bits, their squares summed in 64 bits.
	_FORCE_INLINE_ int64_t distance_squared_to(const Vector2i &p_to) const { return (p_to - *this).length_squared(); }
	_FORCE_INLINE_ double distance_to(const Vector2i &p_to) const { return (p_to - *this).length(); }
	/// x / y as a real.
	_FORCE_INLINE_ real_t aspect() const { return real_t(x) / real_t(y); }

	_FORCE_INLINE_ Vector2i abs() const { return Vector2i(Math::abs(x), Math::abs(y)); }
	_FORCE_INLINE_ Vector2i sign() const { return Vector2i(Math::sign(x), Math::sign(y)); }
	_FORCE_INLINE_ Vector2i min(const Vector2i &p_with) const { return Vector2i(x < p_with.x ? x : p_with.x, y < p_with.y ? y : p_with.y); }
	_FORCE_INLINE_ Vector2i max(const Vector2i &p_with) const { return Vector2i(x > p_with.x ? x : p_with.x, y > p_with.y ? y : p_with.y); }
	_FORCE_INLINE_ Vector2i mini(int32_t p_with) const { return min(Vector2i(p_with, p_with)); }
	_FORCE_INLINE_ Vector2i maxi(int32_t p_with) const { return max(Vector2i(p_with, p_with)); }
	_FORCE_INLINE_ Vector2i clamp(const Vector2i &p_min, const Vector2i &p_max) const {
		return Vector2i(x < p_min.x ? p_min.x : (x > p_max.x ? p_max.x : x), y < p_min.y ? p_min.y : (y > p_max.y ? p_max.y : y));
	}
	_FORCE_INLINE_ Vector2i clampi(int32_t p_min, int32_t p_max) const { return clamp(Vector2i(p_min, p_min), Vector2i(p_max, p_max)); }
	/// `Math::snapped` of each component with the matching step, in double precision, the result
	/// truncated toward zero.
	Vector2i snapped(const Vector2i &p_step) const;
	Vector2i snappedi(int32_t p_step) const;

	/// Component-wise equality.
	constexpr bool operator==(const Vector2i &p_v) const { return x == p_v.x && y == p_v.y; }
	constexpr bool operator!=(const Vector2i &p_v) const { return !(*this == p_v); }
	/// Lexicographic order over x, then y.
	constexpr bool operator<(const Vector2i &p_v) const { return x == p_v.x ? (y < p_v.y) : (x < p_v.x); }
	constexpr bool operator>(const Vector2i &p_v) const { return x == p_v.x ? (y > p_v.y) : (x > p_v.x); }
	constexpr bool operator<=(const Vector2i &p_v) const { return x == p_v.x ? (y <= p_v.y) : (x < p_v.x); }
	constexpr bool operator>=(const Vector2i &p_v) const { return x == p_v.x ? (y >= p_v.y) : (x > p_v.x); }

	// Arithmetic wraps at 32 bits. Division truncates toward zero; a zero divisor component
	// gives 0 in that component (callers that must refuse it test first).
	constexpr Vector2i operator+(const Vector2i &p_v) const { return Vector2i(Math::wrapping_add(x, p_v.x), Math::wrapping_add(y, p_v.y)); }
	constexpr Vector2i operator-(const Vector2i &p_v) const { return Vector2i(Math::wrapping_sub(x, p_v.x), Math::wrapping_sub(y, p_v.y)); }
	constexpr Vector2i operator*(const Vector2i &p_v) const { return Vector2i(Math::wrapping_mul(x, p_v.x), Math::wrapping_mul(y, p_v.y)); }
	constexpr Vector2i operator/(const Vector2i &p_v) const { return Vector2i(Math::wrapping_div(x, p_v.x), Math::wrapping_div(y, p_v.y)); }
	constexpr Vector2i operator%(const Vector2i &p_v) const { return Vector2i(Math::wrapping_rem(x, p_v.x), Math::wrapping_rem(y, p_v.y)); }
	constexpr Vector2i operator*(int32_t p_s) const { return Vector2i(Math::wrapping_mul(x, p_s), Math::wrapping_mul(y, p_s)); }
	constexpr Vector2i operator/(int32_t p_s) const { return Vector2i(Math::wrapping_div(x, p_s), Math::wrapping_div(y, p_s)); }
	constexpr Vector2i operator%(int32_t p_s) const { return Vector2i(Math::wrapping_rem(x, p_s), Math::wrapping_rem(y, p_s)); }
	constexpr Vector2i operator-() const { return Vector2i(Math::wrapping_neg(x), Math::wrapping_neg(y)); }
	constexpr Vector2i operator+() const { return *this; }
	constexpr Vector2i &operator+=(const Vector2i &p_v) { return *this = *this + p_v; }
	constexpr Vector2i &operator-=(const Vector2i &p_v) { return *this = *this - p_v; }
	constexpr Vector2i &operator*=(const Vector2i &p_v) { return *this = *this * p_v; }
	constexpr Vector2i &operator/=(const Vector2i &p_v) { return *this = *this / p_v; }
	constexpr Vector2i &operator%=(const Vector2i &p_v) { return *this = *this % p_v; }
	constexpr Vector2i &operator*=(int32_t p_s) { return *this = *this * p_s; }
	constexpr Vector2i &operator/=(int32_t p_s) { return *this = *this / p_s; }
	constexpr Vector2i &operator%=(int32_t p_s) { return *this = *this % p_s; }

	/// Each component converted to real_t (rounded to nearest above 24 bits of magnitude).
	explicit operator Vector2() const;
	/// "(" + components joined by ", " + ")", each in decimal.
	operator String() const;
};

constexpr Vector2i operator*(int32_t p_s, const Vector2i &p_v) {
	return p_v * p_s;
}

static_assert(sizeof(Vector2i) == 2 * sizeof(int32_t));

template <>
struct is_zero_constructible<Vector2i> : std::true_type {};

typedef Vector2i Size2i;
typedef Vector2i Point2i;

_FORCE_INLINE_ uint32_t HashMapHasherDefault::hash(const Vector2i &p_vec) {
	uint32_t h = murmur3_step32(uint32_t(p_vec.x), HASH_MURMUR3_SEED);
	h = murmur3_step32(uint32_t(p_vec.y), h);
	return murmur3_finalize32(h);
}
