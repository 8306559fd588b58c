/*
 * Holds the larger Rect2 operations: the segment and transformed-rectangle tests, and the
 * functions that derive a new rectangle from an old one. The combining functions pick the smaller
 * or larger corner coordinate on each axis, then turn the two corners back into position and size.
 * They expect non-negative sizes, because only then is `get_end` the far corner; `abs` produces
 * such a rectangle.
 */
#include "core/math/rect2.h"

#include "core/math/rect2i.h"
#include "core/math/rect_grow_side.h"
#include "core/math/segment_slab_test.h"
#include "core/math/transform_2d.h"
#include "core/string/ustring.h"

// Example: from (-5, 5) to (5, 5) against position (0, 0) and size (10, 10), the x slab is entered
// at 0.5, giving the point (0, 5) and the normal (-1, 0).
bool Rect2::intersects_segment(const Vector2 &p_from, const Vector2 &p_to, Vector2 *r_pos, Vector2 *r_normal) const {
	return segment_slab_test<Vector2, 2>(p_from, p_to, position, size, r_pos, r_normal);
}

bool Rect2::intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const {
	// The four corners of p_rect carried by the transform.
	const Vector2 xf_points[4] = {
		p_xform.xform(p_rect.position),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
		p_xform.xform(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
	};

	// Quick rejection on this rectangle's own axes.
	const Vector2 end = position + size;
	// Each flag records that some corner lies past that edge on the inner side. One that stays
	// false means all four corners are on or beyond the edge, which already separates the two.
	bool low_y = false;
	bool high_y = false;
	bool low_x = false;
	bool high_x = false;
	for (const Vector2 &point : xf_points) {
		low_y = low_y || point.y > position.y;
		high_y = high_y || point.y < end.y;
		low_x = low_x || point.x > position.x;
		high_x = high_x || point.x < end.x;
	}
	if (!low_y || !high_y || !low_x || !high_x) {
		return false;
	}

	// Separation along the transform's two axes.
	const Vector2 own_points[4] = {
		position,
		Vector2(end.x, position.y),
		Vector2(position.x, end.y),
		end,
	};
	// The axes need no normalising: both rectangles are projected on the same vector, so its
	// length scales both intervals alike.
	for (int axis_index = 0; axis_index < 2; axis_index++) {
		const Vector2 &axis = p_xform.columns[axis_index];
		real_t mina = axis.dot(own_points[0]);
		real_t maxa = mina;
		real_t minb = axis.dot(xf_points[0]);
		real_t maxb = minb;
		for (int i = 1; i < 4; i++) {
			const real_t da = axis.dot(own_points[i]);
			mina = da < mina ? da : mina;
			maxa = da > maxa ? da : maxa;
			const real_t db = axis.dot(xf_points[i]);
			minb = db < minb ? db : minb;
			maxb = db > maxb ? db : maxb;
		}
		// Example: a 2 by 2 square at the origin and another turned 45 degrees with its first
		// corner at (3, 1.5) pass the quick test, but along (0.71, 0.71) they span 0 to 2.83 and
		// 3.18 to 5.18, so this gap separates them.
		if (mina > maxb || minb > maxa) {
			return false;
		}
	}
	return true;
}

Rect2 Rect2::intersection(const Rect2 &p_rect) const {
	// Without this return, disjoint spans would give a negative size: 0 to 2 against 5 to 6 begins
	// at 5, finishes at 2 and has size -3.
	if (!intersects(p_rect)) {
		return Rect2();
	}
	const Vector2 end = get_end();
	const Vector2 other_end = p_rect.get_end();
	const Vector2 begin(p_rect.position.x > position.x ? p_rect.position.x : position.x, p_rect.position.y > position.y ? p_rect.position.y : position.y);
	const Vector2 finish(other_end.x < end.x ? other_end.x : end.x, other_end.y < end.y ? other_end.y : end.y);
	return Rect2(begin, finish - begin);
}

// A zero-sized rectangle still pulls the result toward its position: Rect2() merged with (5, 5, 1,
// 1) gives (0, 0, 6, 6).
Rect2 Rect2::merge(const Rect2 &p_rect) const {
	const Vector2 end = get_end();
	const Vector2 other_end = p_rect.get_end();
	const Vector2 begin(p_rect.position.x < position.x ? p_rect.position.x : position.x, p_rect.position.y < position.y ? p_rect.position.y : position.y);
	const Vector2 finish(other_end.x > end.x ? other_end.x : end.x, other_end.y > end.y ? other_end.y : end.y);
	return Rect2(begin, finish - begin);
}

// A point beyond the far corner lands on the new far edge, which `has_point` does not count as
// inside.
Rect2 Rect2::expand(const Vector2 &p_vector) const {
	Vector2 begin = position;
	Vector2 end = get_end();
	begin.x = p_vector.x < begin.x ? p_vector.x : begin.x;
	begin.y = p_vector.y < begin.y ? p_vector.y : begin.y;
	end.x = p_vector.x > end.x ? p_vector.x : end.x;
	end.y = p_vector.y > end.y ? p_vector.y : end.y;
	return Rect2(begin, end - begin);
}

// Only a negative component moves the position: (10, 0) with size (-4, 3) becomes (6, 0) with size
// (4, 3).
Rect2 Rect2::abs() const {
	return Rect2(position + size.minf(0), size.abs());
}

// A negative amount shrinks and is not stopped at zero: size 4 grown by -3 becomes -2.
Rect2 Rect2::grow(real_t p_amount) const {
	return Rect2(position.x - p_amount, position.y - p_amount, size.x + p_amount * 2, size.y + p_amount * 2);
}

Rect2 Rect2::grow_individual(real_t p_left, real_t p_top, real_t p_right, real_t p_bottom) const {
	Rect2 g = *this;
	g.position.x -= p_left;
	g.position.y -= p_top;
	g.size.x = g.size.x + p_left + p_right;
	g.size.y = g.size.y + p_top + p_bottom;
	return g;
}

Rect2 Rect2::grow_side(Side p_side, real_t p_amount) const {
	return rect_grow_side(*this, p_side, p_amount);
}

bool Rect2::is_equal_approx(const Rect2 &p_rect) const {
	return position.is_equal_approx(p_rect.position) && size.is_equal_approx(p_rect.size);
}

bool Rect2::is_finite() const {
	return position.is_finite() && size.is_finite();
}

// The far corner is not converted itself: position 0.6 with size 1.6 ends at 2.2, but the result
// is 0 with size 1 and ends at 1.
Rect2::operator Rect2i() const {
	return Rect2i(Vector2i(position), Vector2i(size));
}

Rect2::operator String() const {
	return "[P: " + String(position) + ", S: " + String(size) + "]";
}
