#pragma once

// Vector2: a plain value of 2 real_t (single-precision) components x, y, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// No invariant holds (NaN and infinities are ordinary values); operations that expect a unit
// vector take it on trust. Hot operations are inline; text and the longer forms live in the .cpp.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"

class String;
struct Vector2i;

struct [[nodiscard]] Vector2 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	real_t x = 0;
	real_t y = 0;

	constexpr Vector2() = default;
	constexpr Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}

	/// Component by axis index (0 = x, 1 = y); an index outside the type is fatal.
	_FORCE_INLINE_ real_t &operator[](int p_axis) {
		CRASH_INDEX(p_axis, 2);
		return p_axis == 0 ? x : y;
	}
	_FORCE_INLINE_ const real_t &operator[](int p_axis) const {
		CRASH_INDEX(p_axis, 2);
		return p_axis == 0 ? x : y;
	}

	/// Axis of the smallest component (the last of equal ones) and of the largest (the first).
	_FORCE_INLINE_ Axis min_axis_index() const { return x < y ? AXIS_X : AXIS_Y; }
	_FORCE_INLINE_ Axis max_axis_index() const { return y > x ? AXIS_Y : AXIS_X; }

	// ---- Length, distance and normalisation -------------------------------------------------

	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y; }
	_FORCE_INLINE_ real_t length() const { return Math::sqrt(x * x + y * y); }
	/// Divides by the length; a vector whose squared length is exactly 0 is left as it is.
	_FORCE_INLINE_ void normalize() {
		real_t l = x * x + y * y;
		if (l != 0) {
			l = Math::sqrt(l);
			x /= l;
			y /= l;
		}
	}
	_FORCE_INLINE_ Vector2 normalized() const {
		Vector2 v = *this;
		v.normalize();
		return v;
	}
	/// Squared length within NORMALIZED_EPSILON of 1.
	_FORCE_INLINE_ bool is_normalized() const { return Math::is_equal_approx(length_squared(), real_t(1), NORMALIZED_EPSILON); }
	_FORCE_INLINE_ real_t distance_to(const Vector2 &p_to) const { return Math::sqrt((x - p_to.x) * (x - p_to.x) + (y - p_to.y) * (y - p_to.y)); }
	_FORCE_INLINE_ real_t distance_squared_to(const Vector2 &p_to) const { return (x - p_to.x) * (x - p_to.x) + (y - p_to.y) * (y - p_to.y); }
	/// (to - this) normalized.
	_FORCE_INLINE_ Vector2 direction_to(const Vector2 &p_to) const { return Vector2(p_to.x - x, p_to.y - y).normalized(); }
	/// Shortened to the length when longer; unchanged otherwise (a zero vector stays zero).
	Vector2 limit_length(real_t p_len = 1.0) const;
	/// Moves toward `to` by delta; exactly `to` when within delta or within APPROX_EPSILON.
	Vector2 move_toward(const Vector2 &p_to, real_t p_delta) const;

	// ---- Angles and products ----------------------------------------------------------------

	/// atan2(y, x), in [-PI, PI].
	_FORCE_INLINE_ real_t angle() const { return Math::atan2(y, x); }
	static _FORCE_INLINE_ Vector2 from_angle(real_t p_angle) { return Vector2(Math::cos(p_angle), Math::sin(p_angle)); }
	/// Signed angle from this to `to`.
	_FORCE_INLINE_ real_t angle_to(const Vector2 &p_to) const { return Math::atan2(cross(p_to), dot(p_to)); }
	/// Angle of the direction from this point to `to`.
	_FORCE_INLINE_ real_t angle_to_point(const Vector2 &p_to) const { return Math::atan2(p_to.y - y, p_to.x - x); }
	_FORCE_INLINE_ Vector2 rotated(real_t p_by) const {
		const real_t sine = Math::sin(p_by);
		const real_t cosi = Math::cos(p_by);
		return Vector2(x * cosi - y * sine, x * sine + y * cosi);
	}
	/// Rotated a quarter turn counter-clockwise: (y, -x).
	_FORCE_INLINE_ Vector2 orthogonal() const { return Vector2(y, -x); }
	_FORCE_INLINE_ real_t dot(const Vector2 &p_with) const { return x * p_with.x + y * p_with.y; }
	/// x * with.y - y * with.x.
	_FORCE_INLINE_ real_t cross(const Vector2 &p_with) const { return x * p_with.y - y * p_with.x; }
	/// x / y.
	_FORCE_INLINE_ real_t aspect() const { return x / y; }

	// ---- Per component ------------------------------------------------------------------------

	_FORCE_INLINE_ Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	_FORCE_INLINE_ Vector2 sign() const { return Vector2(Math::sign(x), Math::sign(y)); }
	_FORCE_INLINE_ Vector2 floor() const { return Vector2(Math::floor(x), Math::floor(y)); }
	_FORCE_INLINE_ Vector2 ceil() const { return Vector2(Math::ceil(x), Math::ceil(y)); }
	/// Halves away from zero.
	_FORCE_INLINE_ Vector2 round() const { return Vector2(Math::round(x), Math::round(y)); }
	/// 1 / c per component, with no test for zero.
	_FORCE_INLINE_ Vector2 inverse() const { return Vector2(1 / x, 1 / y); }
	_FORCE_INLINE_ Vector2 min(const Vector2 &p_with) const { return Vector2(x < p_with.x ? x : p_with.x, y < p_with.y ? y : p_with.y); }
	_FORCE_INLINE_ Vector2 max(const Vector2 &p_with) const { return Vector2(x > p_with.x ? x : p_with.x, y > p_with.y ? y : p_with.y); }
	_FORCE_INLINE_ Vector2 minf(real_t p_with) const { return min(Vector2(p_with, p_with)); }
	_FORCE_INLINE_ Vector2 maxf(real_t p_with) const { return max(Vector2(p_with, p_with)); }
	/// Each component clamped (a NaN component passes through).
	_FORCE_INLINE_ Vector2 clamp(const Vector2 &p_min, const Vector2 &p_max) const {
		return Vector2(x < p_min.x ? p_min.x : (x > p_max.x ? p_max.x : x), y < p_min.y ? p_min.y : (y > p_max.y ? p_max.y : y));
	}
	_FORCE_INLINE_ Vector2 clampf(real_t p_min, real_t p_max) const { return clamp(Vector2(p_min, p_min), Vector2(p_max, p_max)); }
	/// `Math::positive_fmod` of each component.
	Vector2 posmod(real_t p_mod) const;
	Vector2 posmodv(const Vector2 &p_modv) const;
	/// `Math::snapped` of each component with the matching step, in double precision.
	Vector2 snapped(const Vector2 &p_step) const;
	Vector2 snappedf(real_t p_step) const;

	// ---- Projection family (n taken on trust as a unit vector) --------------------------------

	/// to * (dot(to) / to.length_squared()); a zero `to` gives NaN.
	_FORCE_INLINE_ Vector2 project(const Vector2 &p_to) const { return p_to * (dot(p_to) / p_to.length_squared()); }
	/// this - n * dot(n).
	_FORCE_INLINE_ Vector2 slide(const Vector2 &p_normal) const { return *this - p_normal * dot(p_normal); }
	/// 2 * n * dot(n) - this: the mirror image across the line along n.
	_FORCE_INLINE_ Vector2 reflect(const Vector2 &p_normal) const { return p_normal * real_t(2) * dot(p_normal) - *this; }
	/// this - 2 * n * dot(n): the negated reflection.
	_FORCE_INLINE_ Vector2 bounce(const Vector2 &p_normal) const { return -reflect(p_normal); }

	// ---- Interpolation --------------------------------------------------------------------------

	_FORCE_INLINE_ Vector2 lerp(const Vector2 &p_to, real_t p_weight) const { return Vector2(x + (p_to.x - x) * p_weight, y + (p_to.y - y) * p_weight); }
	/// Rotates toward `to` while interpolating the length; falls back to `lerp` for a zero vector.
	Vector2 slerp(const Vector2 &p_to, real_t p_weight) const;
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_weight) const;
	Vector2 cubic_interpolate_in_time(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const;
	Vector2 bezier_interpolate(const Vector2 &p_control_1, const Vector2 &p_control_2, const Vector2 &p_end, real_t p_t) const;
	Vector2 bezier_derivative(const Vector2 &p_control_1, const Vector2 &p_control_2, const Vector2 &p_end, real_t p_t) const;

	// ---- Comparisons ----------------------------------------------------------------------------

	/// `Math::is_equal_approx` on each component pair.
	_FORCE_INLINE_ bool is_equal_approx(const Vector2 &p_v) const { return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y); }
	/// Each component's magnitude below APPROX_EPSILON.
	_FORCE_INLINE_ bool is_zero_approx() const { return Math::is_zero_approx(x) && Math::is_zero_approx(y); }
	/// No component NaN or infinite.
	_FORCE_INLINE_ bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y); }
	/// Key equality: each component equal, or NaN on both sides.
	_FORCE_INLINE_ bool is_same(const Vector2 &p_v) const { return Math::same_value(x, p_v.x) && Math::same_value(y, p_v.y); }

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	constexpr bool operator!=(const Vector2 &p_v) const { return !(*this == p_v); }
	/// Lexicographic order over x, then y (a NaN makes every comparison false).
	constexpr bool operator<(const Vector2 &p_v) const { return x == p_v.x ? (y < p_v.y) : (x < p_v.x); }
	constexpr bool operator>(const Vector2 &p_v) const { return x == p_v.x ? (y > p_v.y) : (x > p_v.x); }
	constexpr bool operator<=(const Vector2 &p_v) const { return x == p_v.x ? (y <= p_v.y) : (x < p_v.x); }
	constexpr bool operator>=(const Vector2 &p_v) const { return x == p_v.x ? (y >= p_v.y) : (x > p_v.x); }

	// ---- Arithmetic -----------------------------------------------------------------------------

	constexpr Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	constexpr Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	constexpr Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	constexpr Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	constexpr Vector2 operator*(real_t p_s) const { return Vector2(x * p_s, y * p_s); }
	constexpr Vector2 operator/(real_t p_s) const { return Vector2(x / p_s, y / p_s); }
	constexpr Vector2 operator-() const { return Vector2(-x, -y); }
	constexpr Vector2 operator+() const { return *this; }
	constexpr Vector2 &operator+=(const Vector2 &p_v) { return *this = *this + p_v; }
	constexpr Vector2 &operator-=(const Vector2 &p_v) { return *this = *this - p_v; }
	constexpr Vector2 &operator*=(const Vector2 &p_v) { return *this = *this * p_v; }
	constexpr Vector2 &operator/=(const Vector2 &p_v) { return *this = *this / p_v; }
	constexpr Vector2 &operator*=(real_t p_s) { return *this = *this * p_s; }
	constexpr Vector2 &operator/=(real_t p_s) { return *this = *this / p_s; }

	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	explicit operator Vector2i() const;
	/// "(" + components joined by ", " + ")", each with `String::num_real` keeping ".0".
	operator String() const;
};

constexpr Vector2 operator*(real_t p_s, const Vector2 &p_v) {
	return p_v * p_s;
}

static_assert(sizeof(Vector2) == 2 * sizeof(real_t));

template <>
struct is_zero_constructible<Vector2> : std::true_type {};

typedef Vector2 Size2;
typedef Vector2 Point2;
