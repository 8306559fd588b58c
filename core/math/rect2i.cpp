#include "core/math/rect2i.h"

#include "core/math/rect_grow_side.h"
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
	return rect_grow_side(*this, p_side, p_amount);
}

Rect2i::operator Rect2() const {
	return Rect2(Vector2(position), Vector2(size));
}

Rect2i::operator String() const {
	return "[P: " + String(position) + ", S: " + String(size) + "]";
}
