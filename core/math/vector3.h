#pragma once

// Vector3: a plain value of 3 real_t (single-precision) components x, y, z, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// No invariant holds (NaN and infinities are ordinary values); operations that expect a unit
// vector take it on trust. Hot operations are inline; text and the longer forms live in the .cpp.

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/templates/hashfuncs.h"

class String;
struct Basis;
struct Vector2;
struct Vector3i;

struct [[nodiscard]] Vector3 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	real_t x = 0;
	real_t y = 0;
	real_t z = 0;

	constexpr Vector3() = default;
	constexpr Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	/// Component by axis index (0 = x, 1 = y, 2 = z); an index outside the type is fatal.
	_FORCE_INLINE_ real_t &operator[](int p_axis) {
		CRASH_INDEX(p_axis, 3);
		return p_axis == 0 ? x : (p_axis == 1 ? y : z);
	}
	_FORCE_INLINE_ const real_t &operator[](int p_axis) const {
		CRASH_INDEX(p_axis, 3);
		return p_axis == 0 ? x : (p_axis == 1 ? y : z);
	}

	/// Axis of the smallest component (the last of equal ones) and of the largest (the first).
	_FORCE_INLINE_ Axis min_axis_index() const { return x < y ? (x < z ? AXIS_X : AXIS_Z) : (y < z ? AXIS_Y : AXIS_Z); }
	_FORCE_INLINE_ Axis max_axis_index() const { return x < y ? (y < z ? AXIS_Z : AXIS_Y) : (x < z ? AXIS_Z : AXIS_X); }

	// ---- Length, distance and normalisation -------------------------------------------------

	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y + z * z; }
	_FORCE_INLINE_ real_t length() const { return Math::sqrt(x * x + y * y + z * z); }
	/// Divides by the length; a vector whose squared length is exactly 0 becomes (0, 0, 0).
	_FORCE_INLINE_ void normalize() {
		const real_t l = x * x + y * y + z * z;
		if (l == 0) {
			x = y = z = 0;
		} else {
			const real_t len = Math::sqrt(l);
			x /= len;
			y /= len;
			z /= len;
		}
	}
	_FORCE_INLINE_ Vector3 normalized() const {
		Vector3 v = *this;
		v.normalize();
		return v;
	}
	/// Squared length within NORMALIZED_EPSILON of 1.
	_FORCE_INLINE_ bool is_normalized() const { return Math::is_equal_approx(length_squared(), real_t(1), NORMALIZED_EPSILON); }
	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_to) const { return (p_to - *this).length(); }
	_FORCE_INLINE_ real_t distance_squared_to(const Vector3 &p_to) const { return (p_to - *this).length_squared(); }
	/// (to - this) normalized; the zero vector when the two are equal.
	_FORCE_INLINE_ Vector3 direction_to(const Vector3 &p_to) const { return (p_to - *this).normalized(); }
	/// Shortened to the length when longer; unchanged otherwise (a zero vector stays zero).
	Vector3 limit_length(real_t p_len = 1.0) const;
	/// Moves toward `to` by delta; exactly `to` when within delta or within APPROX_EPSILON.
	Vector3 move_toward(const Vector3 &p_to, real_t p_delta) const;

	// ---- Angles and products ----------------------------------------------------------------

	_FORCE_INLINE_ real_t dot(const Vector3 &p_with) const { return x * p_with.x + y * p_with.y + z * p_with.z; }
	_FORCE_INLINE_ Vector3 cross(const Vector3 &p_with) const {
		return Vector3(y * p_with.z - z * p_with.y, z * p_with.x - x * p_with.z, x * p_with.y - y * p_with.x);
	}
	/// Unsigned angle in [0, PI].
	_FORCE_INLINE_ real_t angle_to(const Vector3 &p_to) const { return Math::atan2(cross(p_to).length(), dot(p_to)); }
	/// The angle to `to`, negated when cross(to) points against the axis.
	_FORCE_INLINE_ real_t signed_angle_to(const Vector3 &p_to, const Vector3 &p_axis) const {
		const Vector3 cross_to = cross(p_to);
		const real_t unsigned_angle = Math::atan2(cross_to.length(), dot(p_to));
		return cross_to.dot(p_axis) < 0 ? -unsigned_angle : unsigned_angle;
	}
	/// A unit vector perpendicular to this one (this crossed with the axis it is least aligned
	/// with, normalized). A near-zero vector reports an error and gives (0, 0, 0).
	Vector3 get_any_perpendicular() const;
	/// Turned by p_angle radians about the unit axis p_axis (taken on trust): the rows of the
	/// axis-angle Basis applied to this vector.
	void rotate(const Vector3 &p_axis, real_t p_angle);
	Vector3 rotated(const Vector3 &p_axis, real_t p_angle) const;
	/// The Basis whose row i is this[i] * p_with.
	Basis outer(const Vector3 &p_with) const;

	// ---- Per component ------------------------------------------------------------------------

	_FORCE_INLINE_ Vector3 abs() const { return Vector3(Math::abs(x), Math::abs(y), Math::abs(z)); }
	_FORCE_INLINE_ Vector3 sign() const { return Vector3(Math::sign(x), Math::sign(y), Math::sign(z)); }
	_FORCE_INLINE_ Vector3 floor() const { return Vector3(Math::floor(x), Math::floor(y), Math::floor(z)); }
	_FORCE_INLINE_ Vector3 ceil() const { return Vector3(Math::ceil(x), Math::ceil(y), Math::ceil(z)); }
	/// Halves away from zero.
	_FORCE_INLINE_ Vector3 round() const { return Vector3(Math::round(x), Math::round(y), Math::round(z)); }
	/// 1 / c per component, with no test for zero.
	_FORCE_INLINE_ Vector3 inverse() const { return Vector3(1 / x, 1 / y, 1 / z); }
	_FORCE_INLINE_ Vector3 min(const Vector3 &p_with) const { return Vector3(x < p_with.x ? x : p_with.x, y < p_with.y ? y : p_with.y, z < p_with.z ? z : p_with.z); }
	_FORCE_INLINE_ Vector3 max(const Vector3 &p_with) const { return Vector3(x > p_with.x ? x : p_with.x, y > p_with.y ? y : p_with.y, z > p_with.z ? z : p_with.z); }
	_FORCE_INLINE_ Vector3 minf(real_t p_with) const { return min(Vector3(p_with, p_with, p_with)); }
	_FORCE_INLINE_ Vector3 maxf(real_t p_with) const { return max(Vector3(p_with, p_with, p_with)); }
	/// Each component clamped (a NaN component passes through).
	_FORCE_INLINE_ Vector3 clamp(const Vector3 &p_min, const Vector3 &p_max) const {
		return Vector3(
				x < p_min.x ? p_min.x : (x > p_max.x ? p_max.x : x),
				y < p_min.y ? p_min.y : (y > p_max.y ? p_max.y : y),
				z < p_min.z ? p_min.z : (z > p_max.z ? p_max.z : z));
	}
	_FORCE_INLINE_ Vector3 clampf(real_t p_min, real_t p_max) const { return clamp(Vector3(p_min, p_min, p_min), Vector3(p_max, p_max, p_max)); }
	/// `Math::positive_fmod` of each component.
	Vector3 posmod(real_t p_mod) const;
	Vector3 posmodv(const Vector3 &p_modv) const;
	/// `Math::snapped` of each component with the matching step, in double precision.
	Vector3 snapped(const Vector3 &p_step) const;
	Vector3 snappedf(real_t p_step) const;

	// ---- Projection family (n taken on trust as a unit vector) --------------------------------

	/// to * (dot(to) / to.length_squared()); a zero `to` gives NaN.
	_FORCE_INLINE_ Vector3 project(const Vector3 &p_to) const { return p_to * (dot(p_to) / p_to.length_squared()); }
	/// this - n * dot(n).
	_FORCE_INLINE_ Vector3 slide(const Vector3 &p_normal) const { return *this - p_normal * dot(p_normal); }
	/// 2 * n * dot(n) - this: the mirror image across the line along n.
	_FORCE_INLINE_ Vector3 reflect(const Vector3 &p_normal) const { return p_normal * real_t(2) * dot(p_normal) - *this; }
	/// this - 2 * n * dot(n): the negated reflection.
	_FORCE_INLINE_ Vector3 bounce(const Vector3 &p_normal) const { return -reflect(p_normal); }

	// ---- Interpolation --------------------------------------------------------------------------

	_FORCE_INLINE_ Vector3 lerp(const Vector3 &p_to, real_t p_weight) const {
		return Vector3(x + (p_to.x - x) * p_weight, y + (p_to.y - y) * p_weight, z + (p_to.z - z) * p_weight);
	}
	/// Rotates toward `to` about their common perpendicular while interpolating the length;
	/// falls back to `lerp` for a zero vector and for parallel or opposite vectors.
	Vector3 slerp(const Vector3 &p_to, real_t p_weight) const;
	Vector3 cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_weight) const;
	Vector3 cubic_interpolate_in_time(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const;
	Vector3 bezier_interpolate(const Vector3 &p_control_1, const Vector3 &p_control_2, const Vector3 &p_end, real_t p_t) const;
	Vector3 bezier_derivative(const Vector3 &p_control_1, const Vector3 &p_control_2, const Vector3 &p_end, real_t p_t) const;

	// ---- Octahedral encoding of unit vectors ------------------------------------------------------

	/// This unit vector folded onto the octahedron and flattened into [0, 1]².
	Vector2 octahedron_encode() const;
	static Vector3 octahedron_decode(const Vector2 &p_oct);
	/// The encoding with the sign of the bitangent packed into y (y in [0.5, 1] for a
	/// non-negative sign, mirrored below 0.5 otherwise).
	Vector2 octahedron_tangent_encode(real_t p_sign) const;
	/// Writes the packed sign (+1 or -1) through `r_sign`, which must be valid.
	static Vector3 octahedron_tangent_decode(const Vector2 &p_oct, real_t *r_sign);

	// ---- Comparisons ----------------------------------------------------------------------------

	/// `Math::is_equal_approx` on each component pair.
	_FORCE_INLINE_ bool is_equal_approx(const Vector3 &p_v) const { return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y) && Math::is_equal_approx(z, p_v.z); }
	/// Each component's magnitude below APPROX_EPSILON.
	_FORCE_INLINE_ bool is_zero_approx() const { return Math::is_zero_approx(x) && Math::is_zero_approx(y) && Math::is_zero_approx(z); }
	/// No component NaN or infinite.
	_FORCE_INLINE_ bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y) && Math::is_finite(z); }
	/// Key equality: each component equal, or NaN on both sides.
	_FORCE_INLINE_ bool is_same(const Vector3 &p_v) const { return Math::same_value(x, p_v.x) && Math::same_value(y, p_v.y) && Math::same_value(z, p_v.z); }

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	constexpr bool operator!=(const Vector3 &p_v) const { return !(*this == p_v); }
	/// Lexicographic order over x, y, z (a NaN where the order is decided makes it false).
	constexpr bool operator<(const Vector3 &p_v) const { return x == p_v.x ? (y == p_v.y ? z < p_v.z : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>(const Vector3 &p_v) const { return x == p_v.x ? (y == p_v.y ? z > p_v.z : y > p_v.y) : x > p_v.x; }
	constexpr bool operator<=(const Vector3 &p_v) const { return x == p_v.x ? (y == p_v.y ? z <= p_v.z : y < p_v.y) : x < p_v.x; }
	constexpr bool operator>=(const Vector3 &p_v) const { return x == p_v.x ? (y == p_v.y ? z >= p_v.z : y > p_v.y) : x > p_v.x; }

	// ---- Arithmetic -----------------------------------------------------------------------------

	constexpr Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	constexpr Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	constexpr Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	constexpr Vector3 operator/(const Vector3 &p_v) const { return Vector3(x / p_v.x, y / p_v.y, z / p_v.z); }
	constexpr Vector3 operator*(real_t p_s) const { return Vector3(x * p_s, y * p_s, z * p_s); }
	constexpr Vector3 operator/(real_t p_s) const { return Vector3(x / p_s, y / p_s, z / p_s); }
	constexpr Vector3 operator-() const { return Vector3(-x, -y, -z); }
	constexpr Vector3 operator+() const { return *this; }
	constexpr Vector3 &operator+=(const Vector3 &p_v) { return *this = *this + p_v; }
	constexpr Vector3 &operator-=(const Vector3 &p_v) { return *this = *this - p_v; }
	constexpr Vector3 &operator*=(const Vector3 &p_v) { return *this = *this * p_v; }
	constexpr Vector3 &operator/=(const Vector3 &p_v) { return *this = *this / p_v; }
	constexpr Vector3 &operator*=(real_t p_s) { return *this = *this * p_s; }
	constexpr Vector3 &operator/=(real_t p_s) { return *this = *this / p_s; }

	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	explicit operator Vector3i() const;
	/// "(" + components joined by ", " + ")", each with `String::num_real` keeping ".0".
	operator String() const;
};

constexpr Vector3 operator*(real_t p_s, const Vector3 &p_v) {
	return p_v * p_s;
}

static_assert(sizeof(Vector3) == 3 * sizeof(real_t));

template <>
struct is_zero_constructible<Vector3> : std::true_type {};

_FORCE_INLINE_ uint32_t HashMapHasherDefault::hash(const Vector3 &p_vec) {
	uint32_t h = HASH_MURMUR3_SEED;
	h = murmur3_step32(hash_float_word(p_vec.x), h);
	h = murmur3_step32(hash_float_word(p_vec.y), h);
	h = murmur3_step32(hash_float_word(p_vec.z), h);
	return murmur3_finalize32(h);
}

template <>
struct HashMapComparatorDefault<Vector3> {
	static _FORCE_INLINE_ bool compare(const Vector3 &p_lhs, const Vector3 &p_rhs) { return p_lhs.is_same(p_rhs); }
};
