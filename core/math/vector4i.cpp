/*
 * Converts the integer vector to and from its real-valued counterpart and to text, searches for
 * extreme axes, and snaps components to steps.
 */
#include "core/math/vector4i.h"

#include "core/math/vector4.h"
#include "core/string/ustring.h"

Vector4i::Vector4i(const Vector4 &p_vec4) :
		x(Math::truncate_to_int32(p_vec4.x)), y(Math::truncate_to_int32(p_vec4.y)), z(Math::truncate_to_int32(p_vec4.z)), w(Math::truncate_to_int32(p_vec4.w)) {}

Vector4i::Axis Vector4i::min_axis_index() const {
	int axis = AXIS_X;
	int32_t best = x;
	for (int i = 1; i < 4; i++) {
		// Accepting equality moves ties to the later axis: (2, 1, 1, 5) picks y, then z. With the
		// strict test in max_axis_index, four equal components give w here and x there.
		if ((*this)[i] <= best) {
			axis = i;
			best = (*this)[i];
		}
	}
	return Axis(axis);
}

Vector4i::Axis Vector4i::max_axis_index() const {
	int axis = AXIS_X;
	int32_t best = x;
	for (int i = 1; i < 4; i++) {
		if ((*this)[i] > best) {
			axis = i;
			best = (*this)[i];
		}
	}
	return Axis(axis);
}

Vector4i Vector4i::snapped(const Vector4i &p_step) const {
	// A snapped value beyond 32 bits becomes the nearer limit, which need not be a multiple of the
	// step.
	return Vector4i(
			Math::truncate_to_int32(Math::snapped(x, p_step.x)),
			Math::truncate_to_int32(Math::snapped(y, p_step.y)),
			Math::truncate_to_int32(Math::snapped(z, p_step.z)),
			Math::truncate_to_int32(Math::snapped(w, p_step.w)));
}

Vector4i Vector4i::snappedi(int32_t p_step) const {
	return snapped(Vector4i(p_step, p_step, p_step, p_step));
}

Vector4i::operator Vector4() const {
	return Vector4(real_t(x), real_t(y), real_t(z), real_t(w));
}

Vector4i::operator String() const {
	return "(" + itos(x) + ", " + itos(y) + ", " + itos(z) + ", " + itos(w) + ")";
}
