#pragma once

// Quaternion: a 3D rotation as four real_t components x, y, z (vector part) and w (scalar part),
// with the spherical interpolations that animation and physics blend rotations with. A plain
// value: copy it freely between threads. No operation checks for unit length; degenerate
// input follows the formulas (the zero quaternion normalises to NaN).

#include "core/math/basis.h"

class String;

struct [[nodiscard]] Quaternion {
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 1;

	/// The identity (0, 0, 0, 1).
	constexpr Quaternion() = default;
	constexpr Quaternion(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	/// The rotation of p_angle radians about p_axis (normalised here; a zero axis gives (0, 0, 0, 0)).
	Quaternion(const Vector3 &p_axis, real_t p_angle);
	/// The shortest-arc rotation turning the direction of p_from into that of p_to.
	Quaternion(const Vector3 &p_from, const Vector3 &p_to);
	/// The rotation of a matrix (Basis::get_quaternion).
	explicit Quaternion(const Basis &p_basis) { *this = p_basis.get_quaternion(); }

	/// Component by index (0 = x, 1 = y, 2 = z, 3 = w); an index outside 0..3 is fatal.
	real_t &operator[](int p_index);
	const real_t &operator[](int p_index) const;

	/// The rotation Ry(e.y)·Rx(e.x)·Rz(e.z).
	static Quaternion from_euler(const Vector3 &p_euler);
	/// The Euler angles in the given order; an invalid order reports an error and gives (0, 0, 0).
	Vector3 get_euler(EulerOrder p_order = EULER_ORDER_YXZ) const;

	_FORCE_INLINE_ real_t dot(const Quaternion &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }
	_FORCE_INLINE_ real_t length_squared() const { return dot(*this); }
	real_t length() const;
	/// Every component times 1 / length (NaN for the zero quaternion).
	void normalize();
	Quaternion normalized() const;
	/// The squared length within NORMALIZED_EPSILON of 1.
	bool is_normalized() const;
	/// The conjugate: the inverse of a unit quaternion.
	Quaternion inverse() const { return Quaternion(-x, -y, -z, w); }

	Vector3 get_axis() const;
	real_t get_angle() const;
	/// The angle of the rotation between the two, in [0, pi].
	real_t angle_to(const Quaternion &p_to) const;
	/// (axis · angle, 0).
	Quaternion log() const;
	/// The rotation whose rotation vector is (x, y, z); w is ignored.
	Quaternion exp() const;

	/// Spherical linear interpolation along the shorter arc.
	Quaternion slerp(const Quaternion &p_to, real_t p_weight) const;
	/// Spherical linear interpolation without the shorter-arc flip.
	Quaternion slerpni(const Quaternion &p_to, real_t p_weight) const;
	/// Cubic interpolation from this to p_b through the neighbour keys p_pre_a and p_post_b.
	Quaternion spherical_cubic_interpolate(const Quaternion &p_b, const Quaternion &p_pre_a, const Quaternion &p_post_b, real_t p_weight) const;
	/// The same with key times: this at 0, p_b at p_b_t, p_pre_a at p_pre_a_t, p_post_b at p_post_b_t.
	Quaternion spherical_cubic_interpolate_in_time(const Quaternion &p_b, const Quaternion &p_pre_a, const Quaternion &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const;

	bool is_equal_approx(const Quaternion &p_q) const;
	/// Exact equality, NaN equal to NaN.
	bool is_same(const Quaternion &p_q) const;
	bool is_finite() const;

	/// The quaternion product: p_q first, then this.
	_FORCE_INLINE_ Quaternion operator*(const Quaternion &p_q) const;
	_FORCE_INLINE_ void operator*=(const Quaternion &p_q) { *this = *this * p_q; }

	constexpr Quaternion operator+(const Quaternion &p_q) const { return Quaternion(x + p_q.x, y + p_q.y, z + p_q.z, w + p_q.w); }
	constexpr Quaternion operator-(const Quaternion &p_q) const { return Quaternion(x - p_q.x, y - p_q.y, z - p_q.z, w - p_q.w); }
	constexpr Quaternion operator-() const { return Quaternion(-x, -y, -z, -w); }
	constexpr Quaternion operator*(real_t p_s) const { return Quaternion(x * p_s, y * p_s, z * p_s, w * p_s); }
	constexpr Quaternion operator/(real_t p_s) const { return Quaternion(x / p_s, y / p_s, z / p_s, w / p_s); }
	constexpr void operator+=(const Quaternion &p_q) { *this = *this + p_q; }
	constexpr void operator-=(const Quaternion &p_q) { *this = *this - p_q; }
	constexpr void operator*=(real_t p_s) { *this = *this * p_s; }
	constexpr void operator/=(real_t p_s) { *this = *this / p_s; }

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Quaternion &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	constexpr bool operator!=(const Quaternion &p_q) const { return !(*this == p_q); }

	/// "(x, y, z, w)", whole numbers without a ".0" suffix.
	operator String() const;
};

static_assert(sizeof(Quaternion) == 4 * sizeof(real_t));

constexpr Quaternion operator*(real_t p_s, const Quaternion &p_q) {
	return p_q * p_s;
}

Quaternion Quaternion::operator*(const Quaternion &p_q) const {
	return Quaternion(
			w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y,
			w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z,
			w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x,
			w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z);
}
