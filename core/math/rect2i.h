#pragma once

// Rect2i: an axis-aligned rectangle of integer cells (grid regions, pixel areas). A plain
// value: position then size; the far corner is derived. A negative size is not rejected and
// follows the formulas; sums wrap instead of overflowing. Copy it freely between threads.

#include "core/math/rect2.h"
#include "core/math/vector2i.h"

class String;

struct [[nodiscard]] Rect2i {
	Vector2i position;
	Vector2i size;

	constexpr Rect2i() = default;
	constexpr Rect2i(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
	constexpr Rect2i(const Vector2i &p_position, const Vector2i &p_size) :
			position(p_position), size(p_size) {}

	_FORCE_INLINE_ Vector2i get_end() const { return position + size; }
	_FORCE_INLINE_ void set_end(const Vector2i &p_end) { size = p_end - position; }

	/// Copy with each side pushed out by its own amount.
	Rect2i grow_individual(int32_t p_left, int32_t p_top, int32_t p_right, int32_t p_bottom) const;
	/// Copy with one side pushed out; a side outside the four grows nothing.
	Rect2i grow_side(Side p_side, int32_t p_amount) const;

	constexpr bool operator==(const Rect2i &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	constexpr bool operator!=(const Rect2i &p_rect) const { return !(*this == p_rect); }

	/// Position and size converted to real_t.
	operator Rect2() const;
	/// "[P: " + position + ", S: " + size + "]".
	operator String() const;
};

template <>
struct is_zero_constructible<Rect2i> : std::true_type {};
