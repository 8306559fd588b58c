/*
 * Implements the longer Vector4 operations, none of which changes the vector. The axis searches
 * compare components with one another through the indexed accessor, while remainder, snapping and
 * interpolation treat x, y, z and w independently through Math functions.
 */
#include "core/math/vector4.h"

#include "core/math/vector4i.h"
#include "core/string/ustring.h"

Vector4::Axis Vector4::min_axis_index() const {
	int axis = AXIS_X;
	real_t best = x;
	for (int i = 1; i < 4; i++) {
		// `<=` lets a later equal component win: (1, 0, 0, 2) gives AXIS_Z. A NaN in x is never
		// replaced, since comparisons with it are false; a NaN elsewhere is skipped.
		if ((*this)[i] <= best) {
			axis = i;
			best = (*this)[i];
		}
	}
	// The cast relies on the enumerators running from 0 to 3 in the order `operator[]` uses.
	return Axis(axis);
}

Vector4::Axis Vector4::max_axis_index() const {
	int axis = AXIS_X;
	real_t best = x;
	for (int i = 1; i < 4; i++) {
		// Strict `>` keeps the first of equal components, so (3, 5, 5, 1) gives AXIS_Y. NaN
		// behaves as in the minimum search.
		if ((*this)[i] > best) {
			axis = i;
			best = (*this)[i];
		}
	}
	return Axis(axis);
}

Vector4 Vector4::posmod(real_t p_mod) const {
	return Vector4(Math::positive_fmod(x, p_mod), Math::positive_fmod(y, p_mod), Math::positive_fmod(z, p_mod), Math::positive_fmod(w, p_mod));
}

Vector4 Vector4::posmodv(const Vector4 &p_modv) const {
	return Vector4(Math::positive_fmod(x, p_modv.x), Math::positive_fmod(y, p_modv.y), Math::positive_fmod(z, p_modv.z), Math::positive_fmod(w, p_modv.w));
}

Vector4 Vector4::snapped(const Vector4 &p_step) const {
	return Vector4(
			real_t(Math::snapped(x, p_step.x)),
			real_t(Math::snapped(y, p_step.y)),
			real_t(Math::snapped(z, p_step.z)),
			real_t(Math::snapped(w, p_step.w)));
}

Vector4 Vector4::snappedf(real_t p_step) const {
	// One step serves all four components, w included.
	return snapped(Vector4(p_step, p_step, p_step, p_step));
}

Vector4 Vector4::cubic_interpolate(const Vector4 &p_b, const Vector4 &p_pre_a, const Vector4 &p_post_b, real_t p_weight) const {
	return Vector4(
			Math::catmull_rom(x, p_b.x, p_pre_a.x, p_post_b.x, p_weight),
			Math::catmull_rom(y, p_b.y, p_pre_a.y, p_post_b.y, p_weight),
			Math::catmull_rom(z, p_b.z, p_pre_a.z, p_post_b.z, p_weight),
			Math::catmull_rom(w, p_b.w, p_pre_a.w, p_post_b.w, p_weight));
}

Vector4 Vector4::cubic_interpolate_in_time(const Vector4 &p_b, const Vector4 &p_pre_a, const Vector4 &p_post_b, real_t p_weight, real_t p_b_t, real_t p_pre_a_t, real_t p_post_b_t) const {
	// The weight and the three times are common to the components; only the point values differ.
	return Vector4(
			Math::catmull_rom_in_time(x, p_b.x, p_pre_a.x, p_post_b.x, p_weight, p_b_t, p_pre_a_t, p_post_b_t),
			Math::catmull_rom_in_time(y, p_b.y, p_pre_a.y, p_post_b.y, p_weight, p_b_t, p_pre_a_t, p_post_b_t),
			Math::catmull_rom_in_time(z, p_b.z, p_pre_a.z, p_post_b.z, p_weight, p_b_t, p_pre_a_t, p_post_b_t),
			Math::catmull_rom_in_time(w, p_b.w, p_pre_a.w, p_post_b.w, p_weight, p_b_t, p_pre_a_t, p_post_b_t));
}

Vector4::operator Vector4i() const {
	return Vector4i(*this);
}

Vector4::operator String() const {
	return "(" + String::num_real(x, true) + ", " + String::num_real(y, true) + ", " + String::num_real(z, true) + ", " + String::num_real(w, true) + ")";
}
