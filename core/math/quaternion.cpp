/*
 * Builds rotations from an axis and angle, from two directions or from Euler angles, reads them
 * back, and blends between them. The cubic blends are layered on the simpler methods:
 * align_cubic_keys first settles the signs of the four keys, then cubic_interpolate takes their
 * logarithms, runs a scalar spline over each component, maps back with exp and joins two estimates
 * with slerp. The two public cubic methods differ only in the spline they pass in. The angle and
 * blend formulas hold for unit quaternions.
 */
#include "core/math/quaternion.h"

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/string/ustring.h"

#include <cmath>

namespace {

// Above this dot product two directions count as parallel (the float nearest 1 - 0.00000025).
constexpr real_t PARALLEL_LIMIT = 0.99999976f;

} // namespace

Quaternion::Quaternion(const Vector3 &p_axis, real_t p_angle) {
	const real_t length_sq = p_axis.length_squared();
	if (length_sq == 0) {
		x = y = z = w = 0;
		return;
	}
	const real_t half = p_angle * 0.5f;
	// Dividing by the length here normalises the axis and applies the sine in one step. Axis (0,
	// 0, 2) with angle pi gives s = 1 / 2, so z = 1 and w = 0.
	const real_t s = Math::sin(half) / Math::sqrt(length_sq);
	x = p_axis.x * s;
	y = p_axis.y * s;
	z = p_axis.z * s;
	w = Math::cos(half);
}

Quaternion::Quaternion(const Vector3 &p_from, const Vector3 &p_to) {
	const Vector3 from = p_from.normalized();
	const Vector3 to = p_to.normalized();
	const real_t d = from.dot(to);
	// Near d = -1 the general branch would divide by almost zero and the cross product has no
	// usable direction, so both parallel cases are split off.
	if (Math::abs(d) > PARALLEL_LIMIT) {
		if (d >= 0) {
			return; // Same direction: the identity.
		}
		// Opposite directions need a half turn, for which w = cos(90 degrees) = 0, and any axis
		// perpendicular to p_from serves.
		const Vector3 axis = from.get_any_perpendicular();
		x = axis.x;
		y = axis.y;
		z = axis.z;
		w = 0;
	} else {
		const Vector3 c = from.cross(to);
		// Half-angle identity: s is 2 cos(angle / 2) and the cross product has length sin(angle),
		// so c / s has length sin(angle / 2) without any trigonometric call. At 90 degrees d = 0,
		// s = 1.414, and both w and the vector length come out as 0.707.
		const real_t s = Math::sqrt((1 + d) * 2);
		const real_t rs = 1 / s;
		x = c.x * rs;
		y = c.y * rs;
		z = c.z * rs;
		w = s * 0.5f;
	}
	normalize();
}

real_t &Quaternion::operator[](int p_index) {
	return const_cast<real_t &>(static_cast<const Quaternion &>(*this)[p_index]);
}

const real_t &Quaternion::operator[](int p_index) const {
	CRASH_INDEX(p_index, 4);
	switch (p_index) {
		case 0:
			return x;
		case 1:
			return y;
		case 2:
			return z;
		default:
			return w;
	}
}

// The product of the three axis rotations written out, with angles in radians. It matches the
// default YXZ order of get_euler.
Quaternion Quaternion::from_euler(const Vector3 &p_euler) {
	const real_t half1 = p_euler.y * 0.5f;
	const real_t half2 = p_euler.x * 0.5f;
	const real_t half3 = p_euler.z * 0.5f;
	const real_t c1 = Math::cos(half1), s1 = Math::sin(half1);
	const real_t c2 = Math::cos(half2), s2 = Math::sin(half2);
	const real_t c3 = Math::cos(half3), s3 = Math::sin(half3);
	return Quaternion(
			s1 * c2 * s3 + c1 * s2 * c3,
			s1 * c2 * c3 - c1 * s2 * s3,
			-s1 * s2 * c3 + c1 * c2 * s3,
			s1 * s2 * s3 + c1 * c2 * c3);
}

Vector3 Quaternion::get_euler(EulerOrder p_order) const {
	return Basis(*this).get_euler(p_order);
}

real_t Quaternion::length() const {
	return Math::sqrt(length_squared());
}

void Quaternion::normalize() {
	*this *= 1 / length();
}

Quaternion Quaternion::normalized() const {
	return *this * (1 / length());
}

bool Quaternion::is_normalized() const {
	return Math::is_equal_approx(length_squared(), real_t(1), NORMALIZED_EPSILON);
}

Vector3 Quaternion::get_axis() const {
	// At w = 1 or -1 the divisor below is zero. The identity returns (0, 0, 0) here, which makes
	// its log zero as well.
	if (Math::abs(w) > 1 - 0.00001) {
		return Vector3(x, y, z);
	}
	const real_t r = 1 / Math::sqrt(1 - w * w);
	return Vector3(x * r, y * r, z * r);
}

// Ranges over 0 to 2 pi, because a negative w is not folded to the shorter turn: w = -0.5 gives 4
// pi / 3. Since log uses this angle, the sign of a quaternion matters there.
real_t Quaternion::get_angle() const {
	return 2 * Math::acos(w);
}

real_t Quaternion::angle_to(const Quaternion &p_to) const {
	const real_t d = dot(p_to);
	// The dot product is the cosine of half the angle, and 2d² - 1 doubles it: d = 0.707 gives
	// acos(0), a quarter turn. Squaring also makes q and -q measure the same.
	return Math::acos(d * d * 2 - 1);
}

Quaternion Quaternion::log() const {
	// Uses the full angle, not the half angle, to pair with exp, which hands the vector length to
	// the axis-angle constructor.
	const Vector3 v = get_axis() * get_angle();
	return Quaternion(v.x, v.y, v.z, 0);
}

Quaternion Quaternion::exp() const {
	const Vector3 v(x, y, z);
	const real_t theta = v.length();
	const Vector3 n = v.normalized();
	if (theta < 0.00001 || !n.is_normalized()) {
		return Quaternion();
	}
	return Quaternion(n, theta);
}

Quaternion Quaternion::slerp(const Quaternion &p_to, real_t p_weight) const {
	real_t cosom = dot(p_to);
	Quaternion to = p_to;
	// q and -q are the same rotation; negating one when the dot product is negative keeps omega
	// within a quarter circle, the shorter arc.
	if (cosom < 0) {
		cosom = -cosom;
		to = -p_to;
	}
	real_t scale0, scale1;
	if (1 - cosom > APPROX_EPSILON) {
		const real_t omega = Math::acos(cosom);
		const real_t sinom = Math::sin(omega);
		// For keys with omega = pi / 4 and weight 0.5, both scales are 0.383 / 0.707 = 0.541. They
		// sum to more than 1, which keeps the result at unit length.
		scale0 = real_t(Math::sin((1.0 - p_weight) * omega) / sinom);
		scale1 = Math::sin(p_weight * omega) / sinom;
	} else {
		// Nearly the same rotation: a linear blend is as good and avoids dividing by ~0.
		scale0 = 1 - p_weight;
		scale1 = p_weight;
	}
	return Quaternion(
			scale0 * x + scale1 * to.x,
			scale0 * y + scale1 * to.y,
			scale0 * z + scale1 * to.z,
			scale0 * w + scale1 * to.w);
}

Quaternion Quaternion::slerpni(const Quaternion &p_to, real_t p_weight) const {
	const real_t d = dot(p_to);
	// sin(theta) approaches zero at both ends, theta near 0 and near pi, so this key is returned
	// whatever the weight.
	if (Math::abs(d) > 0.9999f) {
		return *this;
	}
	const real_t theta = Math::acos(d);
	const real_t f = 1 / Math::sin(theta);
	const real_t new_factor = Math::sin(p_weight * theta) * f;
	const real_t old_factor = Math::sin((1 - p_weight) * theta) * f;
	return Quaternion(
			old_factor * x + new_factor * p_to.x,
			old_factor * y + new_factor * p_to.y,
			old_factor * z + new_factor * p_to.z,
			old_factor * w + new_factor * p_to.w);
}

namespace {

// The four keys of a cubic interpolation after phase alignment and the shorter-path flips.
struct CubicKeys {
	Quaternion from, to, pre, post;
};

CubicKeys align_cubic_keys(const Quaternion &p_from, const Quaternion &p_to, const Quaternion &p_pre, const Quaternion &p_post) {
	CubicKeys k;
	// q and -q build the same matrix, so the sign the caller passed is lost in this round trip and
	// the flips below decide it.
	k.from = Basis(p_from).get_rotation_quaternion();
	k.pre = Basis(p_pre).get_rotation_quaternion();
	k.to = Basis(p_to).get_rotation_quaternion();
	k.post = Basis(p_post).get_rotation_quaternion();

	if (std::signbit(k.from.dot(k.pre))) {
		k.pre = -k.pre;
	}
	// `to` must be settled before `post`, which is compared with the final `to` rather than with
	// `from`. If `to` is negated, a `post` that agreed with it before now disagrees and is negated
	// too.
	const bool flip_to = std::signbit(k.from.dot(k.to));
	if (flip_to) {
		k.to = -k.to;
	}
	// After a flip of `to` a dot product of exactly +0 also flips `post`.
	const real_t to_post = k.to.dot(k.post);
	if (flip_to ? to_post <= 0 : std::signbit(to_post)) {
		k.post = -k.post;
	}
	return k;
}

// Blends the logarithms around one key per component with a scalar spline, then maps back.
template <typename Spline>
Quaternion blend_logs(const Quaternion &p_ln_from, const Quaternion &p_ln_to, const Quaternion &p_ln_pre, const Quaternion &p_ln_post, Spline p_spline) {
	return Quaternion(
			p_spline(p_ln_from.x, p_ln_to.x, p_ln_pre.x, p_ln_post.x),
			p_spline(p_ln_from.y, p_ln_to.y, p_ln_pre.y, p_ln_post.y),
			p_spline(p_ln_from.z, p_ln_to.z, p_ln_pre.z, p_ln_post.z),
			0);
}

template <typename Spline>
Quaternion cubic_interpolate(const CubicKeys &p_keys, real_t p_weight, Spline p_spline) {
	const Quaternion &from = p_keys.from;
	const Quaternion &to = p_keys.to;
	const Quaternion zero(0, 0, 0, 0);

	// inverse is only the conjugate, so this relies on the unit keys from align_cubic_keys. Each
	// logarithm is relative to `from`, whose own is therefore zero.
	const Quaternion from_inv = from.inverse();
	const Quaternion ln1 = blend_logs(zero, (from_inv * to).log(), (from_inv * p_keys.pre).log(), (from_inv * p_keys.post).log(), p_spline);
	const Quaternion q1 = from * ln1.exp();

	const Quaternion to_inv = to.inverse();
	// The same estimate seen from the other end: here `to` is the origin and takes the zero slot.
	const Quaternion ln2 = blend_logs((to_inv * from).log(), zero, (to_inv * p_keys.pre).log(), (to_inv * p_keys.post).log(), p_spline);
	const Quaternion q2 = to * ln2.exp();

	// At weight 0 the spline returns its zero `from` value, so q1 is `from`; at weight 1, q2 is
	// `to`. The slerp thus meets both keys and shifts trust from one estimate to the other between
	// them.
	return q1.slerp(q2, p_weight);
}

} // namespace

Quaternion Quaternion::spherical_cubic_interpolate(const Quaternion &p_b, const Quaternion &p_pre_a, const Quaternion &p_post_b, real_t p_weight) const {
	const CubicKeys keys = align_cubic_keys(*this, p_b, p_pre_a, p_post_b);
	return cubic_interpolate(keys, p_weight, [p_weight](real_t p_from, real_t p_to, real_t p_pre, real_t p_post) {
		return Math::catmull_rom(p_from, p_to, p_pre, p_post, p_weight);
	});
}

Quaternion Quaternion::spherical_cubic_interpolate_in_time(const Quaternion &p_b, const Quaternion &p_pre_a, const Quaternion &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const {
	const CubicKeys keys = align_cubic_keys(*this, p_b, p_pre_a, p_post_b);
	// The key times shape only the spline; the closing slerp still runs on p_weight.
	return cubic_interpolate(keys, p_weight, [=](real_t p_from, real_t p_to, real_t p_pre, real_t p_post) {
		return Math::catmull_rom_in_time(p_from, p_to, p_pre, p_post, p_weight, p_b_t, p_pre_a_t, p_post_b_t);
	});
}

bool Quaternion::is_equal_approx(const Quaternion &p_q) const {
	// Compares components, not rotations, so q and -q count as different.
	return Math::is_equal_approx(x, p_q.x) && Math::is_equal_approx(y, p_q.y) && Math::is_equal_approx(z, p_q.z) && Math::is_equal_approx(w, p_q.w);
}

bool Quaternion::is_same(const Quaternion &p_q) const {
	return Math::same_value(x, p_q.x) && Math::same_value(y, p_q.y) && Math::same_value(z, p_q.z) && Math::same_value(w, p_q.w);
}

bool Quaternion::is_finite() const {
	return Math::is_finite(x) && Math::is_finite(y) && Math::is_finite(z) && Math::is_finite(w);
}

Quaternion::operator String() const {
	return "(" + String::num_real(x, false) + ", " + String::num_real(y, false) + ", " + String::num_real(z, false) + ", " + String::num_real(w, false) + ")";
}
