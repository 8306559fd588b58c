#pragma once

// Vector4i: a plain value of 4 signed 32-bit integer components x, y, z, w, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// Arithmetic wraps around at 32 bits per component; lengths are doubles and squared lengths
// 64-bit integers.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"

class String;
struct Vector4;

struct [[nodiscard]] Vector4i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
		AXIS_W,
	};

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;
	int32_t w = 0;

	constexpr Vector4i() = default;
	constexpr Vector4i(int32_t p_x, int32_t p_y, int32_t p_z, int32_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	explicit Vector4i(const Vector4 &p_vec4);

	/// Component by axis index (0 = x, 1 = y, 2 = z, 3 = w); an index outside the type is fatal.
	_FORCE_INLINE_ int32_t &operator[](int p_axis) {
		CRASH_INDEX(p_axis, 4);
		return p_axis == 0 ? x : (p_axis == 1 ? y : (p_axis == 2 ? z : w));
	}
	_FORCE_INLINE_ const int32_t &operator[](int p_axis) const {
		CRASH_INDEX(p_axis, 4);
		return p_axis == 0 ? x : (p_axis == 1 ? y : (p_axis == 2 ? z : w));
	}

	/// Axis of the smallest component; of equal smallest ones the last.
	Axis min_axis_index() const;
	/// Axis of the largest component; of equal largest ones the first.
	Axis max_axis_index() const;

	/// x² + y² + z² + w² in 64-bit integers.
	_FORCE_INLINE_ int64_t length_squared() const {
		return int64_t(uint64_t(int64_t(x) * x) + uint64_t(int64_t(y) * y) + uint64_t(int64_t(z) * z) + uint64_t(int64_t(w) * w));
	}
	/// Square root of `length_squared`, in double precision.
	_FORCE_INLINE_ double length() const { return Math::sqrt(double(length_squared())); }
	/// Differences in 32 bits, their squares summed in 64 bits.
	_FORCE_INLINE_ int64_t distance_squared_to(const Vector4i &p_to) const { return (p_to - *this).length_squared(); }
	_FORCE_INLINE_ double distance_to(const Vector4i &p_to) const { return (p_to - *this).length(); }

	_FORCE_INLINE_ Vector4i abs() const { return Vector4i(Math::abs(x), Math::abs(y), Math::abs(z), Math::abs(w)); }
	_FORCE_INLINE_ Vector4i sign() const { return Vector4i(Math::sign(x), Math::sign(y), Math::sign(z), Math::sign(w)); }
	_FORCE_INLINE_ Vector4i min(const Vector4i &p_with) const {
		return Vector4i(x < p_with.x ? x : p_with.x, y < p_with.y ? y : p_with.y, z < p_with.z ? z : p_with.z, w < p_with.w ? w : p_with.w);
	}
	_FORCE_INLINE_ Vector4i max(const Vector4i &p_with) const {
		return Vector4i(x > p_with.x ? x : p_with.x, y > p_with.y ? y : p_with.y, z > p_with.z ? z : p_with.z, w > p_with.w ? w : p_with.w);
	}
	_FORCE_INLINE_ Vector4i mini(int32_t p_with) const { return min(Vector4i(p_with, p_with, p_with, p_with)); }
	_FORCE_INLINE_ Vector4i maxi(int32_t p_with) const { return max(Vector4i(p_with, p_with, p_with, p_with)); }
	_FORCE_INLINE_ Vector4i clamp(const Vector4i &p_min, const Vector4i &p_max) const {
		return Vector4i(
				x < p_min.x ? p_min.x : (x > p_max.x ? p_max.x : x),
				y < p_min.y ? p_min.y : (y > p_max.y ? p_max.y : y),
				z < p_min.z ? p_min.z : (z > p_max.z ? p_max.z : z),
				w < p_min.w ? p_min.w : (w > p_max.w ? p_max.w : w));
	}
	_FORCE_INLINE_ Vector4i clampi(int32_t p_min, int32_t p_max) const { return clamp(Vector4i(p_min, p_min, p_min, p_min), Vector4i(p_max, p_max, p_max, p_max)); }
	/// `Math::snapped` of each component with the matching step, in double precision, the result
	/// truncated toward zero.
	Vector4i snapped(const Vector4i &p_step) const;
	Vector4i snappedi(int32_t p_step) const;

	/// Component-wise equality.
	constexpr bool operator==(const Vector4i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z && w == p_v.w; }
	constexpr bool operator!=(const Vector4i &p_v) const { return !(*this == p_v); }
	/// Lexicographic order over x, y, z, w.
	constexpr bool operator<(const Vector4i &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w < p_v.w : z < p_v.z) : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>(const Vector4i &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w > p_v.w : z > p_v.z) : y > p_v.y) : x > p_v.x; }
	constexpr bool operator<=(const Vector4i &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w <= p_v.w : z < p_v.z) : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>=(const Vector4i &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w >= p_v.w : z > p_v.z) : y > p_v.y) : x > p_v.x; }

	// Arithmetic wraps at 32 bits. Division truncates toward zero; a zero divisor component
	// gives 0 in that component (callers that must refuse it test first).
	constexpr Vector4i operator+(const Vector4i &p_v) const {
		return Vector4i(Math::wrapping_add(x, p_v.x), Math::wrapping_add(y, p_v.y), Math::wrapping_add(z, p_v.z), Math::wrapping_add(w, p_v.w));
	}
	constexpr Vector4i operator-(const Vector4i &p_v) const {
		return Vector4i(Math::wrapping_sub(x, p_v.x), Math::wrapping_sub(y, p_v.y), Math::wrapping_sub(z, p_v.z), Math::wrapping_sub(w, p_v.w));
	}
	constexpr Vector4i operator*(const Vector4i &p_v) const {
		return Vector4i(Math::wrapping_mul(x, p_v.x), Math::wrapping_mul(y, p_v.y), Math::wrapping_mul(z, p_v.z), Math::wrapping_mul(w, p_v.w));
	}
	constexpr Vector4i operator/(const Vector4i &p_v) const {
		return Vector4i(Math::wrapping_div(x, p_v.x), Math::wrapping_div(y, p_v.y), Math::wrapping_div(z, p_v.z), Math::wrapping_div(w, p_v.w));
	}
	constexpr Vector4i operator%(const Vector4i &p_v) const {
		return Vector4i(Math::wrapping_rem(x, p_v.x), Math::wrapping_rem(y, p_v.y), Math::wrapping_rem(z, p_v.z), Math::wrapping_rem(w, p_v.w));
	}
	constexpr Vector4i operator*(int32_t p_s) const { return *this * Vector4i(p_s, p_s, p_s, p_s); }
	constexpr Vector4i operator/(int32_t p_s) const { return *this / Vector4i(p_s, p_s, p_s, p_s); }
	constexpr Vector4i operator%(int32_t p_s) const { return *this % Vector4i(p_s, p_s, p_s, p_s); }
	constexpr Vector4i operator-() const { return Vector4i(Math::wrapping_neg(x), Math::wrapping_neg(y), Math::wrapping_neg(z), Math::wrapping_neg(w)); }
	constexpr Vector4i operator+() const { return *this; }
	constexpr Vector4i &operator+=(const Vector4i &p_v) { return *this = *this + p_v; }
	constexpr Vector4i &operator-=(const Vector4i &p_v) { return *this = *this - p_v; }
	constexpr Vector4i &operator*=(const Vector4i &p_v) { return *this = *this * p_v; }
	constexpr Vector4i &operator/=(const Vector4i &p_v) { return *this = *this / p_v; }
	constexpr Vector4i &operator%=(const Vector4i &p_v) { return *this = *this % p_v; }
	constexpr Vector4i &operator*=(int32_t p_s) { return *this = *this * p_s; }
	constexpr Vector4i &operator/=(int32_t p_s) { return *this = *this / p_s; }
	constexpr Vector4i &operator%=(int32_t p_s) { return *this = *this % p_s; }

	/// Each component converted to real_t (rounded to nearest above 24 bits of magnitude).
	explicit operator Vector4() const;
	/// "(" + components joined by ", " + ")", each in decimal.
	operator String() const;
};

constexpr Vector4i operator*(int32_t p_s, const Vector4i &p_v) {
	return p_v * p_s;
}

static_assert(sizeof(Vector4i) == 4 * sizeof(int32_t));

template <>
struct is_zero_constructible<Vector4i> : std::true_type {};
