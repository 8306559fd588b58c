/*
 * Computes the longer operations on a two-component float vector: limiting, stepping, wrapping,
 * snapping, interpolating and converting. Most work on x and y independently through a scalar Math
 * helper, while limit_length, move_toward and slerp treat the vector as a length and a direction.
 * Each returns a new value and leaves its operands unchanged.
 */
#include "core/math/vector2.h"

#include "core/math/vector2i.h"
#include "core/string/ustring.h"

Vector2 Vector2::limit_length(real_t p_len) const {
	const real_t l = length();
	Vector2 v = *this;
	// Testing l > 0 first keeps a zero vector out of the division; (3, 4) limited to 2 has l = 5
	// and becomes (1.2, 1.6).
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

Vector2 Vector2::move_toward(const Vector2 &p_to, real_t p_delta) const {
	const Vector2 vd = p_to - *this;
	const real_t len = vd.length();
	// The epsilon test matters for a negative delta, which steps away from the target: without it,
	// coinciding points would divide by zero.
	return len <= p_delta || len < APPROX_EPSILON ? p_to : *this + vd / len * p_delta;
}

Vector2 Vector2::posmod(real_t p_mod) const {
	return Vector2(Math::positive_fmod(x, p_mod), Math::positive_fmod(y, p_mod));
}

Vector2 Vector2::posmodv(const Vector2 &p_modv) const {
	return Vector2(Math::positive_fmod(x, p_modv.x), Math::positive_fmod(y, p_modv.y));
}

Vector2 Vector2::snapped(const Vector2 &p_step) const {
	// The casts narrow the double results back to real_t.
	return Vector2(real_t(Math::snapped(x, p_step.x)), real_t(Math::snapped(y, p_step.y)));
}

Vector2 Vector2::snappedf(real_t p_step) const {
	return snapped(Vector2(p_step, p_step));
}

Vector2 Vector2::slerp(const Vector2 &p_to, real_t p_weight) const {
	const real_t start_length_sq = length_squared();
	const real_t end_length_sq = p_to.length_squared();
	if (unlikely(start_length_sq == 0 || end_length_sq == 0)) {
		// A zero vector has no direction to turn from or to: interpolate straight.
		return lerp(p_to, p_weight);
	}
	const real_t start_length = Math::sqrt(start_length_sq);
	// Length and angle are interpolated separately: from (1, 0) to (0, 3) at weight 0.5 the length
	// is 2 and the turn 45 degrees, giving about (1.41, 1.41).
	const real_t result_length = Math::lerp(start_length, Math::sqrt(end_length_sq), p_weight);
	const real_t angle = angle_to(p_to);
	// rotated keeps the starting length, so the ratio rescales it; the zero check above keeps this
	// divisor nonzero.
	return rotated(angle * p_weight) * (result_length / start_length);
}

Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_weight) const {
	return Vector2(Math::catmull_rom(x, p_b.x, p_pre_a.x, p_post_b.x, p_weight), Math::catmull_rom(y, p_b.y, p_pre_a.y, p_post_b.y, p_weight));
}

Vector2 Vector2::cubic_interpolate_in_time(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const {
	// Both axes share the same weight and times, so they stay in step along the curve.
	return Vector2(
			Math::catmull_rom_in_time(x, p_b.x, p_pre_a.x, p_post_b.x, p_weight, p_b_t, p_pre_a_t, p_post_b_t),
			Math::catmull_rom_in_time(y, p_b.y, p_pre_a.y, p_post_b.y, p_weight, p_b_t, p_pre_a_t, p_post_b_t));
}

Vector2 Vector2::bezier_interpolate(const Vector2 &p_control_1, const Vector2 &p_control_2, const Vector2 &p_end, real_t p_t) const {
	// This vector is the curve's start point.
	return Vector2(Math::bezier_point(x, p_control_1.x, p_control_2.x, p_end.x, p_t), Math::bezier_point(y, p_control_1.y, p_control_2.y, p_end.y, p_t));
}

Vector2 Vector2::bezier_derivative(const Vector2 &p_control_1, const Vector2 &p_control_2, const Vector2 &p_end, real_t p_t) const {
	return Vector2(Math::bezier_slope(x, p_control_1.x, p_control_2.x, p_end.x, p_t), Math::bezier_slope(y, p_control_1.y, p_control_2.y, p_end.y, p_t));
}

Vector2::operator Vector2i() const {
	return Vector2i(Math::truncate_to_int32(x), Math::truncate_to_int32(y));
}

Vector2::operator String() const {
	return "(" + String::num_real(x, true) + ", " + String::num_real(y, true) + ")";
}
