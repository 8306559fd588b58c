#pragma once

// Vector3i: a plain value of 3 signed 32-bit integer components x, y, z, stored contiguously
// in that order (packed arrays rely on it). Copy it freely between threads. Arithmetic wraps
// around at 32 bits per component; lengths are doubles and squared lengths 64-bit integers.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"

class String;
struct Vector3;

struct [[nodiscard]] Vector3i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;

	constexpr Vector3i() = default;
	constexpr Vector3i(int32_t p_x, int32_t p_y, int32_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	/// Component by axis index (0 = x, 1 = y, 2 = z); an index outside the type is fatal.
	_FORCE_INLINE_ int32_t &operator[](int p_axis) {
		CRASH_INDEX(p_axis, 3);
		return p_axis == 0 ? x : (p_axis == 1 ? y : z);
	}
	_FORCE_INLINE_ const int32_t &operator[](int p_axis) const {
		CRASH_INDEX(p_axis, 3);
		return p_axis == 0 ? x : (p_axis == 1 ? y : z);
	}

	/// Axis of the smallest component (the last of equal ones) and of the largest (the first).
	_FORCE_INLINE_ Axis min_axis_index() const { return x < y ? (x < z ? AXIS_X : AXIS_Z) : (y < z ? AXIS_Y : AXIS_Z); }
	_FORCE_INLINE_ Axis max_axis_index() const { return x < y ? (y < z ? AXIS_Z : AXIS_Y) : (x < z ? AXIS_Z : AXIS_X); }

	/// x² + y² + z² in 64-bit integers.
	_FORCE_INLINE_ int64_t length_squared() const {
		return int64_t(uint64_t(int64_t(x) * x) + uint64_t(int64_t(y) * y) + uint64_t(int64_t(z) * z));
	}
	/// Square root of `length_squared`, in double precision.
	_FORCE_INLINE_ double length() const { return Math::sqrt(double(length_squared())); }
	/// Differences formed in 64 bits, their squares summed in 64 bits.
	_FORCE_INLINE_ int64_t distance_squared_to(const Vector3i &p_to) const {
		const uint64_t dx = uint64_t(int64_t(p_to.x) - x);
		const uint64_t dy = uint64_t(int64_t(p_to.y) - y);
		const uint64_t dz = uint64_t(int64_t(p_to.z) - z);
		return int64_t(dx * dx + dy * dy + dz * dz);
	}
	_FORCE_INLINE_ double distance_to(const Vector3i &p_to) const { return Math::sqrt(double(distance_squared_to(p_to))); }

	_FORCE_INLINE_ Vector3i abs() const { return Vector3i(Math::abs(x), Math::abs(y), Math::abs(z)); }
	_FORCE_INLINE_ Vector3i sign() const { return Vector3i(Math::sign(x), Math::sign(y), Math::sign(z)); }
	_FORCE_INLINE_ Vector3i min(const Vector3i &p_with) const { return Vector3i(x < p_with.x ? x : p_with.x, y < p_with.y ? y : p_with.y, z < p_with.z ? z : p_with.z); }
	_FORCE_INLINE_ Vector3i max(const Vector3i &p_with) const { return Vector3i(x > p_with.x ? x : p_with.x, y > p_with.y ? y : p_with.y, z > p_with.z ? z : p_with.z); }
	_FORCE_INLINE_ Vector3i mini(int32_t p_with) const { return min(Vector3i(p_with, p_with, p_with)); }
	_FORCE_INLINE_ Vector3i maxi(int32_t p_with) const { return max(Vector3i(p_with, p_with, p_with)); }
	_FORCE_INLINE_ Vector3i clamp(const Vector3i &p_min, const Vector3i &p_max) const {
		return Vector3i(
				x < p_min.x ? p_min.x : (x > p_max.x ? p_max.x : x),
				y < p_min.y ? p_min.y : (y > p_max.y ? p_max.y : y),
				z < p_min.z ? p_min.z : (z > p_max.z ? p_max.z : z));
	}
	_FORCE_INLINE_ Vector3i clampi(int32_t p_min, int32_t p_max) const { return clamp(Vector3i(p_min, p_min, p_min), Vector3i(p_max, p_max, p_max)); }
	/// `Math::snapped` of each component with the matching step, in double precision, the result
	/// truncated toward zero.
	Vector3i snapped(const Vector3i &p_step) const;
	Vector3i snappedi(int32_t p_step) const;

	/// Component-wise equality.
	constexpr bool operator==(const Vector3i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	constexpr bool operator!=(const Vector3i &p_v) const { return !(*this == p_v); }
	/// Lexicographic order over x, y, z.
	constexpr bool operator<(const Vector3i &p_v) const { return x == p_v.x ? (y == p_v.y ? z < p_v.z : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>(const Vector3i &p_v) const { return x == p_v.x ? (y == p_v.y ? z > p_v.z : y > p_v.y) : x > p_v.x; }
	constexpr bool operator<=(const Vector3i &p_v) const { return x == p_v.x ? (y == p_v.y ? z <= p_v.z : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>=(const Vector3i &p_v) const { return x == p_v.x ? (y == p_v.y ? z >= p_v.z : y > p_v.y) : x > p_v.x; }

	// Arithmetic wraps at 32 bits. Division truncates toward zero; a zero divisor component
	// gives 0 in that component (callers that must refuse it test first).
	constexpr Vector3i operator+(const Vector3i &p_v) const { return Vector3i(Math::wrapping_add(x, p_v.x), Math::wrapping_add(y, p_v.y), Math::wrapping_add(z, p_v.z)); }
	constexpr Vector3i operator-(const Vector3i &p_v) const { return Vector3i(Math::wrapping_sub(x, p_v.x), Math::wrapping_sub(y, p_v.y), Math::wrapping_sub(z, p_v.z)); }
	constexpr Vector3i operator*(const Vector3i &p_v) const { return Vector3i(Math::wrapping_mul(x, p_v.x), Math::wrapping_mul(y, p_v.y), Math::wrapping_mul(z, p_v.z)); }
	constexpr Vector3i operator/(const Vector3i &p_v) const { return Vector3i(Math::wrapping_div(x, p_v.x), Math::wrapping_div(y, p_v.y), Math::wrapping_div(z, p_v.z)); }
	constexpr Vector3i operator%(const Vector3i &p_v) const { return Vector3i(Math::wrapping_rem(x, p_v.x), Math::wrapping_rem(y, p_v.y), Math::wrapping_rem(z, p_v.z)); }
	constexpr Vector3i operator*(int32_t p_s) const { return Vector3i(Math::wrapping_mul(x, p_s), Math::wrapping_mul(y, p_s), Math::wrapping_mul(z, p_s)); }
	constexpr Vector3i operator/(int32_t p_s) const { return Vector3i(Math::wrapping_div(x, p_s), Math::wrapping_div(y, p_s), Math::wrapping_div(z, p_s)); }
	constexpr Vector3i operator%(int32_t p_s) const { return Vector3i(Math::wrapping_rem(x, p_s), Math::wrapping_rem(y, p_s), Math::wrapping_rem(z, p_s)); }
	constexpr Vector3i operator-() const { return Vector3i(Math::wrapping_neg(x), Math::wrapping_neg(y), Math::wrapping_neg(z)); }
	constexpr Vector3i operator+() const { return *this; }
	constexpr Vector3i &operator+=(const Vector3i &p_v) { return *this = *this + p_v; }
	constexpr Vector3i &operator-=(const Vector3i &p_v) { return *this = *this - p_v; }
	constexpr Vector3i &operator*=(const Vector3i &p_v) { return *this = *this * p_v; }
	constexpr Vector3i &operator/=(const Vector3i &p_v) { return *this = *this / p_v; }
	constexpr Vector3i &operator%=(const Vector3i &p_v) { return *this = *this % p_v; }
	constexpr Vector3i &operator*=(int32_t p_s) { return *this = *this * p_s; }
	constexpr Vector3i &operator/=(int32_t p_s) { return *this = *this / p_s; }
	constexpr Vector3i &operator%=(int32_t p_s) { return *this = *this % p_s; }

	/// Each component converted to real_t (rounded to nearest above 24 bits of magnitude).
	explicit operator Vector3() const;
	/// "(" + components joined by ", " + ")", each in decimal.
	operator String() const;
};

constexpr Vector3i operator*(int32_t p_s, const Vector3i &p_v) {
	return p_v * p_s;
}

static_assert(sizeof(Vector3i) == 3 * sizeof(int32_t));

template <>
struct is_zero_constructible<Vector3i> : std::true_type {};
