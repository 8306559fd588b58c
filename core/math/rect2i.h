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
	/// position + size / 2, the halving truncated toward zero.
	_FORCE_INLINE_ Vector2i get_center() const { return position + size / 2; }
	/// The exact product of the size components (64-bit, it never overflows).
	_FORCE_INLINE_ int64_t get_area() const { return int64_t(size.x) * int64_t(size.y); }
	/// Both size components above zero.
	_FORCE_INLINE_ bool has_area() const { return size.x > 0 && size.y > 0; }

	/// Whether the point lies inside: the position edges belong to the rectangle, the far edges
	/// do not.
	_FORCE_INLINE_ bool has_point(const Vector2i &p_point) const {
		const Vector2i end = get_end();
		return p_point.x >= position.x && p_point.y >= position.y && p_point.x < end.x && p_point.y < end.y;
	}
	/// Overlap of the interiors: rectangles that only touch do not intersect.
	_FORCE_INLINE_ bool intersects(const Rect2i &p_rect) const {
		const Vector2i end = get_end();
		const Vector2i other_end = p_rect.get_end();
		return position.x < other_end.x && end.x > p_rect.position.x && position.y < other_end.y && end.y > p_rect.position.y;
	}
	/// Whether the given rectangle lies inside this one, borders included.
	_FORCE_INLINE_ bool encloses(const Rect2i &p_rect) const {
		const Vector2i end = get_end();
		const Vector2i other_end = p_rect.get_end();
		return p_rect.position.x >= position.x && p_rect.position.y >= position.y && other_end.x <= end.x && other_end.y <= end.y;
	}

	/// The common part; the all-zero rectangle when they do not overlap (touching included).
	Rect2i intersection(const Rect2i &p_rect) const;
	/// The smallest rectangle holding both (neither counts as empty).
	Rect2i merge(const Rect2i &p_rect) const;
	/// Copy grown to hold the point.
	Rect2i expand(const Vector2i &p_vector) const;
	/// The same area with a non-negative size (a size of -2147483648 stays as it is).
	Rect2i abs() const;
	/// Copy with every side pushed out by the amount.
	Rect2i grow(int32_t p_amount) const;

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
