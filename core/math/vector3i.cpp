/*
 * Holds the Vector3i step rounding and its conversions to Vector3 and text, each done component by
 * component.
 */
#include "core/math/vector3i.h"

#include "core/math/vector3.h"
#include "core/string/ustring.h"

Vector3i Vector3i::snapped(const Vector3i &p_step) const {
	// Rounding to a multiple can leave the 32-bit range, so the double is narrowed through
	// `truncate_to_int32`.
	return Vector3i(
			Math::truncate_to_int32(Math::snapped(x, p_step.x)),
			Math::truncate_to_int32(Math::snapped(y, p_step.y)),
			Math::truncate_to_int32(Math::snapped(z, p_step.z)));
}

Vector3i Vector3i::snappedi(int32_t p_step) const {
	return snapped(Vector3i(p_step, p_step, p_step));
}

Vector3i::operator Vector3() const {
	return Vector3(real_t(x), real_t(y), real_t(z));
}

Vector3i::operator String() const {
	return "(" + itos(x) + ", " + itos(y) + ", " + itos(z) + ")";
}
