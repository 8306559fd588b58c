/*
 * Derives new integer rectangles by taking the minimum and maximum of corners per axis and
 * recomputing the size as end minus begin. As in Rect2, the corner functions expect non-negative
 * sizes. `grow` and `grow_side` both end in `grow_individual`, so the wrapping arithmetic for
 * growth sits in one place.
 */
#include "core/math/rect2i.h"

#include "core/math/rect_grow_side.h"
#include "core/string/ustring.h"

Rect2i Rect2i::intersection(const Rect2i &p_rect) const {
	if (!intersects(p_rect)) {
		return Rect2i();
	}
	const Vector2i begin = position.max(p_rect.position);
	return Rect2i(begin, get_end().min(p_rect.get_end()) - begin);
}

Rect2i Rect2i::merge(const Rect2i &p_rect) const {
	const Vector2i begin = position.min(p_rect.position);
	return Rect2i(begin, get_end().max(p_rect.get_end()) - begin);
}

Rect2i Rect2i::expand(const Vector2i &p_vector) const {
	const Vector2i begin = position.min(p_vector);
	return Rect2i(begin, get_end().max(p_vector) - begin);
}

Rect2i Rect2i::abs() const {
	return Rect2i(position + size.mini(0), size.abs());
}

Rect2i Rect2i::grow(int32_t p_amount) const {
	return grow_individual(p_amount, p_amount, p_amount, p_amount);
}

Rect2i Rect2i::grow_individual(int32_t p_left, int32_t p_top, int32_t p_right, int32_t p_bottom) const {
	Rect2i g = *this;
	// Signed overflow is undefined in C++, so the sums go through the wrapping helpers instead of
	// plain operators.
	g.position.x = Math::wrapping_sub(g.position.x, p_left);
	g.position.y = Math::wrapping_sub(g.position.y, p_top);
	g.size.x = Math::wrapping_add(Math::wrapping_add(g.size.x, p_left), p_right);
	g.size.y = Math::wrapping_add(Math::wrapping_add(g.size.y, p_top), p_bottom);
	return g;
}

Rect2i Rect2i::grow_side(Side p_side, int32_t p_amount) const {
	return rect_grow_side(*this, p_side, p_amount);
}

// A single-precision real_t holds every integer exactly only up to 16777216; larger coordinates
// may be rounded.
Rect2i::operator Rect2() const {
	return Rect2(Vector2(position), Vector2(size));
}

Rect2i::operator String() const {
	return "[P: " + String(position) + ", S: " + String(size) + "]";
}
