/*
 * Implements the Vector3 operations too long to be inline; each reads its inputs and keeps no
 * state between calls. Rotation takes two routes: the public methods build a Basis, while `slerp`
 * applies the same matrix through a local helper. Remainder, snapping and curves hand each
 * component to a Math function independently. The octahedral methods come in pairs, each decoder
 * undoing its encoder, with the tangent pair layered on the plain one.
 */
#include "core/math/vector3.h"

#include "core/math/basis.h"
#include "core/math/vector2.h"
#include "core/math/vector3i.h"
#include "core/string/ustring.h"

namespace {

// The vector turned by the angle about the unit axis: the rows of the axis-angle rotation
// matrix applied to it (the same matrix `Basis::set_axis_angle` builds).
Vector3 rotate_about_axis(const Vector3 &p_v, const Vector3 &p_axis, real_t p_angle) {
	const real_t c = Math::cos(p_angle);
	const real_t s = Math::sin(p_angle);
	const real_t t = 1 - c;
	const Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	// These rows are a pure rotation only for a unit axis. A quarter turn about (0, 0, 1) has c =
	// 0, s = 1, t = 1, giving rows (0, -1, 0), (1, 0, 0), (0, 0, 1), so (1, 0, 0) becomes (0, 1,
	// 0).
	const Vector3 row0(axis_sq.x + c * (1 - axis_sq.x), p_axis.x * p_axis.y * t - p_axis.z * s, p_axis.x * p_axis.z * t + p_axis.y * s);
	const Vector3 row1(p_axis.x * p_axis.y * t + p_axis.z * s, axis_sq.y + c * (1 - axis_sq.y), p_axis.y * p_axis.z * t - p_axis.x * s);
	const Vector3 row2(p_axis.x * p_axis.z * t - p_axis.y * s, p_axis.y * p_axis.z * t + p_axis.x * s, axis_sq.z + c * (1 - axis_sq.z));
	return Vector3(row0.dot(p_v), row1.dot(p_v), row2.dot(p_v));
}

} // namespace

Vector3 Vector3::limit_length(real_t p_len) const {
	const real_t l = length();
	Vector3 v = *this;
	// The test for l > 0 keeps a zero vector out of the division. (3, 4, 0) limited to 2 is
	// divided by 5, then doubled: (1.2, 1.6, 0).
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

Vector3 Vector3::move_toward(const Vector3 &p_to, real_t p_delta) const {
	const Vector3 vd = p_to - *this;
	const real_t len = vd.length();
	// Returning `p_to` itself, not a computed point, makes arrival exact, so a caller can compare
	// for equality. From the origin to (10, 0, 0), a delta of 3 gives (3, 0, 0) and a delta of 12
	// gives the target.
	return len <= p_delta || len < APPROX_EPSILON ? p_to : *this + vd / len * p_delta;
}

Vector3 Vector3::get_any_perpendicular() const {
	FAIL_IF_V_MSG(is_zero_approx(), Vector3(0, 0, 0), "The Vector3 must not be zero.");
	const real_t ax = Math::abs(x);
	// The helper axis must not be parallel to this vector. If x is least, another component is
	// non-zero, so X works; otherwise x is non-zero, so Y works even when z is smallest. (0, 0, 2)
	// crossed with X gives (0, 2, 0), normalized to (0, 1, 0).
	const bool x_least = ax <= Math::abs(y) && ax <= Math::abs(z);
	return cross(x_least ? Vector3(1, 0, 0) : Vector3(0, 1, 0)).normalized();
}

// The result is complete before it is assigned, so `p_axis` may refer to this same vector.
void Vector3::rotate(const Vector3 &p_axis, real_t p_angle) {
	*this = rotated(p_axis, p_angle);
}

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_angle) const {
	return Basis(p_axis, p_angle).xform(*this);
}

Basis Vector3::outer(const Vector3 &p_with) const {
	return Basis(p_with * x, p_with * y, p_with * z);
}

Vector3 Vector3::posmod(real_t p_mod) const {
	return Vector3(Math::positive_fmod(x, p_mod), Math::positive_fmod(y, p_mod), Math::positive_fmod(z, p_mod));
}

Vector3 Vector3::posmodv(const Vector3 &p_modv) const {
	return Vector3(Math::positive_fmod(x, p_modv.x), Math::positive_fmod(y, p_modv.y), Math::positive_fmod(z, p_modv.z));
}

Vector3 Vector3::snapped(const Vector3 &p_step) const {
	return Vector3(real_t(Math::snapped(x, p_step.x)), real_t(Math::snapped(y, p_step.y)), real_t(Math::snapped(z, p_step.z)));
}

Vector3 Vector3::snappedf(real_t p_step) const {
	return snapped(Vector3(p_step, p_step, p_step));
}

Vector3 Vector3::slerp(const Vector3 &p_to, real_t p_weight) const {
	const real_t start_length_sq = length_squared();
	const real_t end_length_sq = p_to.length_squared();
	if (unlikely(start_length_sq == 0 || end_length_sq == 0)) {
		// A zero vector has no direction to turn from or to: interpolate straight.
		return lerp(p_to, p_weight);
	}
	Vector3 axis = cross(p_to);
	const real_t axis_length_sq = axis.length_squared();
	if (unlikely(axis_length_sq == 0)) {
		// Parallel or opposite: no single plane to turn in.
		return lerp(p_to, p_weight);
	}
	// The helper needs a unit axis, and the zero test above must come before this division.
	axis /= Math::sqrt(axis_length_sq);
	const real_t start_length = Math::sqrt(start_length_sq);
	const real_t result_length = Math::lerp(start_length, Math::sqrt(end_length_sq), p_weight);
	const real_t angle = angle_to(p_to);
	// Direction and length are blended separately. From (2, 0, 0) to (0, 4, 0) at weight 0.5, the
	// turn is 45 degrees and the length 3, so the rotated vector is scaled by 3 / 2 to about
	// (2.12, 2.12, 0).
	return rotate_about_axis(*this, axis, angle * p_weight) * (result_length / start_length);
}

Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_weight) const {
	return Vector3(
			Math::catmull_rom(x, p_b.x, p_pre_a.x, p_post_b.x, p_weight),
			Math::catmull_rom(y, p_b.y, p_pre_a.y, p_post_b.y, p_weight),
			Math::catmull_rom(z, p_b.z, p_pre_a.z, p_post_b.z, p_weight));
}

Vector3 Vector3::cubic_interpolate_in_time(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const {
	// The three components share the same time values, so they stay in step along the curve.
	return Vector3(
			Math::catmull_rom_in_time(x, p_b.x, p_pre_a.x, p_post_b.x, p_weight, p_b_t, p_pre_a_t, p_post_b_t),
			Math::catmull_rom_in_time(y, p_b.y, p_pre_a.y, p_post_b.y, p_weight, p_b_t, p_pre_a_t, p_post_b_t),
			Math::catmull_rom_in_time(z, p_b.z, p_pre_a.z, p_post_b.z, p_weight, p_b_t, p_pre_a_t, p_post_b_t));
}

Vector3 Vector3::bezier_interpolate(const Vector3 &p_control_1, const Vector3 &p_control_2, const Vector3 &p_end, real_t p_t) const {
	return Vector3(
			Math::bezier_point(x, p_control_1.x, p_control_2.x, p_end.x, p_t),
			Math::bezier_point(y, p_control_1.y, p_control_2.y, p_end.y, p_t),
			Math::bezier_point(z, p_control_1.z, p_control_2.z, p_end.z, p_t));
}

Vector3 Vector3::bezier_derivative(const Vector3 &p_control_1, const Vector3 &p_control_2, const Vector3 &p_end, real_t p_t) const {
	return Vector3(
			Math::bezier_slope(x, p_control_1.x, p_control_2.x, p_end.x, p_t),
			Math::bezier_slope(y, p_control_1.y, p_control_2.y, p_end.y, p_t),
			Math::bezier_slope(z, p_control_1.z, p_control_2.z, p_end.z, p_t));
}

Vector2 Vector3::octahedron_encode() const {
	// Dividing by the sum of magnitudes puts the point on the octahedron |x| + |y| + |z| = 1; a
	// zero vector gives NaN here.
	const Vector3 n = *this / (Math::abs(x) + Math::abs(y) + Math::abs(z));
	Vector2 o;
	if (n.z >= 0) {
		o.x = n.x;
		o.y = n.y;
	} else {
		// The lower half folds over the diagonals onto the upper one.
		o.x = (1 - Math::abs(n.y)) * (n.x >= 0 ? real_t(1) : real_t(-1));
		// Zero must count as positive: (0, 0, -1) then maps to the corner (1, 1), where a sign of
		// 0 would land it on the centre, which belongs to (0, 0, 1).
		o.y = (1 - Math::abs(n.x)) * (n.y >= 0 ? real_t(1) : real_t(-1));
	}
	o.x = o.x * real_t(0.5) + real_t(0.5);
	o.y = o.y * real_t(0.5) + real_t(0.5);
	return o;
}

Vector3 Vector3::octahedron_decode(const Vector2 &p_oct) {
	const Vector2 f(p_oct.x * 2 - 1, p_oct.y * 2 - 1);
	Vector3 n(f.x, f.y, 1 - Math::abs(f.x) - Math::abs(f.y));
	// A negative z marks a folded point, and t is how far to pull x and y back. The corner (1, 1)
	// gives z = -1 and t = 1, restoring (0, 0, -1); the upper half has t = 0.
	const real_t t = CLAMP(-n.z, real_t(0), real_t(1));
	n.x += n.x >= 0 ? -t : t;
	n.y += n.y >= 0 ? -t : t;
	return n.normalized();
}

Vector2 Vector3::octahedron_tangent_encode(real_t p_sign) const {
	// The smallest value a signed 16-bit unit normal can hold, so a packed y never reaches 0.5
	// from above and the sign survives quantisation.
	const real_t bias = real_t(1.0 / 32767.0);
	Vector2 res = octahedron_encode();
	// Without the floor, y = 0 would pack to 0.5 for both signs and decode as positive. An encoded
	// y of 0.5 becomes 0.75, or 0.25 for a negative sign.
	res.y = MAX(res.y, bias) * real_t(0.5) + real_t(0.5);
	res.y = p_sign >= 0 ? res.y : 1 - res.y;
	return res;
}

Vector3 Vector3::octahedron_tangent_decode(const Vector2 &p_oct, real_t *r_sign) {
	// A packed y of 0.25 gives c = -0.5: the sign is -1 and the magnitude 0.5 is the original
	// encoded y.
	const real_t c = p_oct.y * 2 - 1;
	*r_sign = c >= 0 ? real_t(1) : real_t(-1);
	return octahedron_decode(Vector2(p_oct.x, Math::abs(c)));
}

Vector3::operator Vector3i() const {
	return Vector3i(Math::truncate_to_int32(x), Math::truncate_to_int32(y), Math::truncate_to_int32(z));
}

Vector3::operator String() const {
	return "(" + String::num_real(x, true) + ", " + String::num_real(y, true) + ", " + String::num_real(z, true) + ")";
}
