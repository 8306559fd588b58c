/*
 * Snaps integer vectors by way of floating point and converts them to real vectors or text.
 */
#include "core/math/vector2i.h"

#include "core/math/vector2.h"
#include "core/string/ustring.h"

Vector2i Vector2i::snapped(const Vector2i &p_step) const {
	return Vector2i(Math::truncate_to_int32(Math::snapped(x, p_step.x)), Math::truncate_to_int32(Math::snapped(y, p_step.y)));
}

Vector2i Vector2i::snappedi(int32_t p_step) const {
	return snapped(Vector2i(p_step, p_step));
}

Vector2i::operator Vector2() const {
	// Large values may lose their low bits: 16777217 becomes 16777216.
	return Vector2(real_t(x), real_t(y));
}

Vector2i::operator String() const {
	return "(" + itos(x) + ", " + itos(y) + ")";
}
