#include "core/math/rect2i.h"

#include "core/string/ustring.h"

Rect2i Rect2i::grow_individual(int32_t p_left, int32_t p_top, int32_t p_right, int32_t p_bottom) const {
	Rect2i g = *this;
	g.position.x = Math::wrapping_sub(g.position.x, p_left);
	g.position.y = Math::wrapping_sub(g.position.y, p_top);
	g.size.x = Math::wrapping_add(Math::wrapping_add(g.size.x, p_left), p_right);
	g.size.y = Math::wrapping_add(Math::wrapping_add(g.size.y, p_top), p_bottom);
	return g;
}

Rect2i Rect2i::grow_side(Side p_side, int32_t p_amount) const {
	switch (uint32_t(p_side)) {
		case SIDE_LEFT:
			return grow_individual(p_amount, 0, 0, 0);
		case SIDE_TOP:
			return grow_individual(0, p_amount, 0, 0);
		case SIDE_RIGHT:
			return grow_individual(0, 0, p_amount, 0);
		case SIDE_BOTTOM:
			return grow_individual(0, 0, 0, p_amount);
		default:
			return *this;
	}
}

Rect2i::operator Rect2() const {
	return Rect2(Vector2(position), Vector2(size));
}

Rect2i::operator String() const {
	return "[P: " + String(position) + ", S: " + String(size) + "]";
}
