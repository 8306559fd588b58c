#pragma once

// Vector4: a plain value of 4 real_t (single-precision) components x, y, z, w, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// No invariant holds (NaN and infinities are ordinary values). Hot operations are inline;
// text and the longer forms live in the .cpp.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"

class String;
struct Vector4i;

struct [[nodiscard]] Vector4 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
		AXIS_W,
	};

	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 0;

	constexpr Vector4() = default;
	constexpr Vector4(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}

	/// Component by axis index (0 = x, 1 = y, 2 = z, 3 = w); an index outside the type is fatal.
	_FORCE_INLINE_ real_t &operator[](int p_axis) {
		CRASH_INDEX(p_axis, 4);
		return p_axis == 0 ? x : (p_axis == 1 ? y : (p_axis == 2 ? z : w));
	}
	_FORCE_INLINE_ const real_t &operator[](int p_axis) const {
		CRASH_INDEX(p_axis, 4);
		return p_axis == 0 ? x : (p_axis == 1 ? y : (p_axis == 2 ? z : w));
	}

	/// Axis of the smallest component; of equal smallest ones the last.
	Axis min_axis_index() const;
	/// Axis of the largest component; of equal largest ones the first.
	Axis max_axis_index() const;

	// ---- Length, distance and normalisation -------------------------------------------------

	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y + z * z + w * w; }
	_FORCE_INLINE_ real_t length() const { return Math::sqrt(length_squared()); }
	/// Divides by the length; a vector whose squared length is exactly 0 becomes the zero vector.
	_FORCE_INLINE_ void normalize() {
		const real_t l = length_squared();
		if (l == 0) {
			x = y = z = w = 0;
		} else {
			const real_t len = Math::sqrt(l);
			x /= len;
			y /= len;
			z /= len;
			w /= len;
		}
	}
	_FORCE_INLINE_ Vector4 normalized() const {
		Vector4 v = *this;
		v.normalize();
		return v;
	}
	/// Squared length within NORMALIZED_EPSILON of 1.
	_FORCE_INLINE_ bool is_normalized() const { return Math::is_equal_approx(length_squared(), real_t(1), NORMALIZED_EPSILON); }
	_FORCE_INLINE_ real_t distance_to(const Vector4 &p_to) const { return (p_to - *this).length(); }
	_FORCE_INLINE_ real_t distance_squared_to(const Vector4 &p_to) const { return (p_to - *this).length_squared(); }
	/// (to - this) normalized; the zero vector when the two are equal.
	_FORCE_INLINE_ Vector4 direction_to(const Vector4 &p_to) const { return (p_to - *this).normalized(); }
	_FORCE_INLINE_ real_t dot(const Vector4 &p_with) const { return x * p_with.x + y * p_with.y + z * p_with.z + w * p_with.w; }

	// ---- Per component ------------------------------------------------------------------------

	_FORCE_INLINE_ Vector4 abs() const { return Vector4(Math::abs(x), Math::abs(y), Math::abs(z), Math::abs(w)); }
	_FORCE_INLINE_ Vector4 sign() const { return Vector4(Math::sign(x), Math::sign(y), Math::sign(z), Math::sign(w)); }
	_FORCE_INLINE_ Vector4 floor() const { return Vector4(Math::floor(x), Math::floor(y), Math::floor(z), Math::floor(w)); }
	_FORCE_INLINE_ Vector4 ceil() const { return Vector4(Math::ceil(x), Math::ceil(y), Math::ceil(z), Math::ceil(w)); }
	/// Halves away from zero.
	_FORCE_INLINE_ Vector4 round() const { return Vector4(Math::round(x), Math::round(y), Math::round(z), Math::round(w)); }
	/// 1 / c per component, with no test for zero.
	_FORCE_INLINE_ Vector4 inverse() const { return Vector4(1 / x, 1 / y, 1 / z, 1 / w); }
	_FORCE_INLINE_ Vector4 min(const Vector4 &p_with) const {
		return Vector4(x < p_with.x ? x : p_with.x, y < p_with.y ? y : p_with.y, z < p_with.z ? z : p_with.z, w < p_with.w ? w : p_with.w);
	}
	_FORCE_INLINE_ Vector4 max(const Vector4 &p_with) const {
		return Vector4(x > p_with.x ? x : p_with.x, y > p_with.y ? y : p_with.y, z > p_with.z ? z : p_with.z, w > p_with.w ? w : p_with.w);
	}
	_FORCE_INLINE_ Vector4 minf(real_t p_with) const { return min(Vector4(p_with, p_with, p_with, p_with)); }
	_FORCE_INLINE_ Vector4 maxf(real_t p_with) const { return max(Vector4(p_with, p_with, p_with, p_with)); }
	/// Each component clamped (a NaN component passes through).
	_FORCE_INLINE_ Vector4 clamp(const Vector4 &p_min, const Vector4 &p_max) const {
		return Vector4(
				x < p_min.x ? p_min.x : (x > p_max.x ? p_max.x : x),
				y < p_min.y ? p_min.y : (y > p_max.y ? p_max.y : y),
				z < p_min.z ? p_min.z : (z > p_max.z ? p_max.z : z),
				w < p_min.w ? p_min.w : (w > p_max.w ? p_max.w : w));
	}
	_FORCE_INLINE_ Vector4 clampf(real_t p_min, real_t p_max) const { return clamp(Vector4(p_min, p_min, p_min, p_min), Vector4(p_max, p_max, p_max, p_max)); }
	/// `Math::positive_fmod` of each component.
	Vector4 posmod(real_t p_mod) const;
	Vector4 posmodv(const Vector4 &p_modv) const;
	/// `Math::snapped` of each component with the matching step, in double precision.
	Vector4 snapped(const Vector4 &p_step) const;
	Vector4 snappedf(real_t p_step) const;

	// ---- Interpolation --------------------------------------------------------------------------

	_FORCE_INLINE_ Vector4 lerp(const Vector4 &p_to, real_t p_weight) const {
		return Vector4(x + (p_to.x - x) * p_weight, y + (p_to.y - y) * p_weight, z + (p_to.z - z) * p_weight, w + (p_to.w - w) * p_weight);
	}
	Vector4 cubic_interpolate(const Vector4 &p_b, const Vector4 &p_pre_a, const Vector4 &p_post_b, real_t p_weight) const;
	Vector4 cubic_interpolate_in_time(const Vector4 &p_b, const Vector4 &p_pre_a, const Vector4 &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const;

	// ---- Comparisons ----------------------------------------------------------------------------

	/// `Math::is_equal_approx` on each component pair.
	_FORCE_INLINE_ bool is_equal_approx(const Vector4 &p_v) const {
		return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y) && Math::is_equal_approx(z, p_v.z) && Math::is_equal_approx(w, p_v.w);
	}
	/// Each component's magnitude below APPROX_EPSILON.
	_FORCE_INLINE_ bool is_zero_approx() const { return Math::is_zero_approx(x) && Math::is_zero_approx(y) && Math::is_zero_approx(z) && Math::is_zero_approx(w); }
	/// No component NaN or infinite.
	_FORCE_INLINE_ bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y) && Math::is_finite(z) && Math::is_finite(w); }
	/// Key equality: each component equal, or NaN on both sides.
	_FORCE_INLINE_ bool is_same(const Vector4 &p_v) const {
		return Math::same_value(x, p_v.x) && Math::same_value(y, p_v.y) && Math::same_value(z, p_v.z) && Math::same_value(w, p_v.w);
	}

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Vector4 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z && w == p_v.w; }
	constexpr bool operator!=(const Vector4 &p_v) const { return !(*this == p_v); }
	/// Lexicographic order over x, y, z, w (a NaN where the order is decided makes it false).
	constexpr bool operator<(const Vector4 &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w < p_v.w : z < p_v.z) : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>(const Vector4 &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w > p_v.w : z > p_v.z) : y > p_v.y) : x > p_v.x; }
	constexpr bool operator<=(const Vector4 &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w <= p_v.w : z < p_v.z) : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>=(const Vector4 &p_v) const { return x == p_v.x ? (y == p_v.y ? (z == p_v.z ? w >= p_v.w : z > p_v.z) : y > p_v.y) : x > p_v.x; }

	// ---- Arithmetic -----------------------------------------------------------------------------

	constexpr Vector4 operator+(const Vector4 &p_v) const { return Vector4(x + p_v.x, y + p_v.y, z + p_v.z, w + p_v.w); }
	constexpr Vector4 operator-(const Vector4 &p_v) const { return Vector4(x - p_v.x, y - p_v.y, z - p_v.z, w - p_v.w); }
	constexpr Vector4 operator*(const Vector4 &p_v) const { return Vector4(x * p_v.x, y * p_v.y, z * p_v.z, w * p_v.w); }
	constexpr Vector4 operator/(const Vector4 &p_v) const { return Vector4(x / p_v.x, y / p_v.y, z / p_v.z, w / p_v.w); }
	constexpr Vector4 operator*(real_t p_s) const { return Vector4(x * p_s, y * p_s, z * p_s, w * p_s); }
	/// Multiplies by the reciprocal of the divisor (computed once), which may differ from a
	/// direct division in the last bit.
	constexpr Vector4 operator/(real_t p_s) const { return *this * (1 / p_s); }
	constexpr Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
	constexpr Vector4 operator+() const { return *this; }
	constexpr Vector4 &operator+=(const Vector4 &p_v) { return *this = *this + p_v; }
	constexpr Vector4 &operator-=(const Vector4 &p_v) { return *this = *this - p_v; }
	constexpr Vector4 &operator*=(const Vector4 &p_v) { return *this = *this * p_v; }
	constexpr Vector4 &operator/=(const Vector4 &p_v) { return *this = *this / p_v; }
	constexpr Vector4 &operator*=(real_t p_s) { return *this = *this * p_s; }
	constexpr Vector4 &operator/=(real_t p_s) { return *this = *this / p_s; }

	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	explicit operator Vector4i() const;
	/// "(" + components joined by ", " + ")", each with `String::num_real` keeping ".0".
	operator String() const;
};

constexpr Vector4 operator*(real_t p_s, const Vector4 &p_v) {
	return p_v * p_s;
}

static_assert(sizeof(Vector4) == 4 * sizeof(real_t));

template <>
struct is_zero_constructible<Vector4> : std::true_type {};
