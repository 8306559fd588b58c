#pragma once

// Rect2: an axis-aligned rectangle of 2D code (shape bounds, viewport rectangles). A plain
// value: position (the corner with the smallest coordinates) then size; the far corner is
// derived. A negative size is not rejected and follows the formulas. Copy it freely.

#include "core/math/vector2.h"

class String;
struct Rect2i;
struct Transform2D;

/// The four sides of a rectangle, for growing one side. Any other value names no side.
enum Side : int {
	SIDE_LEFT,
	SIDE_TOP,
	SIDE_RIGHT,
	SIDE_BOTTOM,
};

struct [[nodiscard]] Rect2 {
	Vector2 position;
	Vector2 size;

	constexpr Rect2() = default;
	constexpr Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
	constexpr Rect2(const Vector2 &p_position, const Vector2 &p_size) :
			position(p_position), size(p_size) {}

	_FORCE_INLINE_ Vector2 get_end() const { return position + size; }
	_FORCE_INLINE_ void set_end(const Vector2 &p_end) { size = p_end - position; }
	_FORCE_INLINE_ Vector2 get_center() const { return position + size * real_t(0.5); }
	_FORCE_INLINE_ real_t get_area() const { return size.x * size.y; }
	/// Both size components above zero.
	_FORCE_INLINE_ bool has_area() const { return size.x > 0 && size.y > 0; }

	/// Whether the point lies inside: the position edges belong to the rectangle, the far edges
	/// do not (a NaN coordinate fails no test and counts as inside).
	_FORCE_INLINE_ bool has_point(const Vector2 &p_point) const {
		if (p_point.x < position.x || p_point.y < position.y) {
			return false;
		}
		return !(p_point.x >= position.x + size.x) && !(p_point.y >= position.y + size.y);
	}
	/// Whether the given rectangle lies inside this one, borders included.
	_FORCE_INLINE_ bool encloses(const Rect2 &p_rect) const {
		return p_rect.position.x >= position.x && p_rect.position.y >= position.y &&
				p_rect.position.x + p_rect.size.x <= position.x + size.x && p_rect.position.y + p_rect.size.y <= position.y + size.y;
	}

	/// Overlap test; rectangles that only touch count only with p_include_borders.
	_FORCE_INLINE_ bool intersects(const Rect2 &p_rect, bool p_include_borders = false) const {
		if (p_include_borders) {
			return position.x <= p_rect.position.x + p_rect.size.x && position.x + size.x >= p_rect.position.x &&
					position.y <= p_rect.position.y + p_rect.size.y && position.y + size.y >= p_rect.position.y;
		}
		return position.x < p_rect.position.x + p_rect.size.x && position.x + size.x > p_rect.position.x &&
				position.y < p_rect.position.y + p_rect.size.y && position.y + size.y > p_rect.position.y;
	}
	/// Clips the segment against the rectangle: the entry point and the outward normal of the
	/// entry side (the zero normal and p_from when the segment starts inside). Both out pointers
	/// may be null.
	bool intersects_segment(const Vector2 &p_from, const Vector2 &p_to, Vector2 *r_pos = nullptr, Vector2 *r_normal = nullptr) const;
	/// Whether p_rect, carried by p_xform, overlaps this rectangle (separating-axis test;
	/// touching does not count).
	bool intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const;

	/// The common part; the all-zero rectangle when they do not overlap (touching included).
	Rect2 intersection(const Rect2 &p_rect) const;
	/// The smallest rectangle holding both (neither counts as empty).
	Rect2 merge(const Rect2 &p_rect) const;
	/// Copy grown to hold the point.
	Rect2 expand(const Vector2 &p_vector) const;
	/// The corner furthest along the direction (a zero or NaN component takes the position side).
	_FORCE_INLINE_ Vector2 get_support(const Vector2 &p_direction) const {
		return Vector2(p_direction.x > 0 ? position.x + size.x : position.x, p_direction.y > 0 ? position.y + size.y : position.y);
	}
	/// The same area with a non-negative size.
	Rect2 abs() const;

	/// Copy with every side pushed out by the amount.
	Rect2 grow(real_t p_amount) const;
	/// Copy with each side pushed out by its own amount.
	Rect2 grow_individual(real_t p_left, real_t p_top, real_t p_right, real_t p_bottom) const;
	/// Copy with one side pushed out; a side outside the four grows nothing.
	Rect2 grow_side(Side p_side, real_t p_amount) const;

	bool is_equal_approx(const Rect2 &p_rect) const;
	bool is_finite() const;

	constexpr bool operator==(const Rect2 &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	constexpr bool operator!=(const Rect2 &p_rect) const { return !(*this == p_rect); }

	/// Position and size each truncated toward zero.
	operator Rect2i() const;
	/// "[P: " + position + ", S: " + size + "]".
	operator String() const;
};

template <>
struct is_zero_constructible<Rect2> : std::true_type {};
