#pragma once

// The grow_side dispatch shared by Rect2 and Rect2i: turns one side into the matching
// grow_individual call. Private to core/math; a pure function, safe from any thread.

#include "core/math/rect2.h"

/// Grows the one side p_side of p_rect by p_amount; any value that names no side returns
/// p_rect unchanged.
template <typename R, typename T>
R rect_grow_side(const R &p_rect, Side p_side, T p_amount) {
	switch (uint32_t(p_side)) {
		case SIDE_LEFT:
			return p_rect.grow_individual(p_amount, 0, 0, 0);
		case SIDE_TOP:
			return p_rect.grow_individual(0, p_amount, 0, 0);
		case SIDE_RIGHT:
			return p_rect.grow_individual(0, 0, p_amount, 0);
		case SIDE_BOTTOM:
			return p_rect.grow_individual(0, 0, 0, p_amount);
		default:
			return p_rect;
	}
}
