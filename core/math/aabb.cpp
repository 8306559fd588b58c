/*
 * Computes unions, overlaps, growth, axis queries, corners, edges and intersection tests for
 * axis-aligned boxes. Most methods first turn position and size into a near and a far corner, work
 * on the corners axis by axis, and turn the result back into a position and size at the end. The
 * const methods return copies or fill out parameters, while merge_with changes the box in place
 * and merge wraps it around a copy. There is no shared changing state, so the methods can be
 * called in any order.
 */
#include "core/math/aabb.h"

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/math/segment_slab_test.h"
#include "core/string/ustring.h"

#include <utility>

// Compares far corners instead of sizes, because a size means nothing until the new position is
// known. On one axis, the ranges 0 to 2 and 5 to 6 give position 0 and size 6, with the gap
// included.
void AABB::merge_with(const AABB &p_aabb) {
	Vector3 beg_1 = position;
	Vector3 beg_2 = p_aabb.position;
	Vector3 end_1 = position + size;
	Vector3 end_2 = p_aabb.position + p_aabb.size;

	Vector3 min;
	Vector3 max;
	min.x = (beg_1.x < beg_2.x) ? beg_1.x : beg_2.x;
	min.y = (beg_1.y < beg_2.y) ? beg_1.y : beg_2.y;
	min.z = (beg_1.z < beg_2.z) ? beg_1.z : beg_2.z;
	max.x = (end_1.x > end_2.x) ? end_1.x : end_2.x;
	max.y = (end_1.y > end_2.y) ? end_1.y : end_2.y;
	max.z = (end_1.z > end_2.z) ? end_1.z : end_2.z;

	position = min;
	size = max - min;
}

AABB AABB::merge(const AABB &p_aabb) const {
	AABB aabb = *this;
	aabb.merge_with(p_aabb);
	return aabb;
}

AABB AABB::intersection(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;

	// A gap on a single axis is enough to rule out a common part. Ranges 0 to 2 and 1 to 5 pass
	// this test, and the larger start and smaller end below turn them into 1 to 2.
	if (src_min.x > dst_max.x || src_max.x < dst_min.x) {
		return AABB();
	}
	if (src_min.y > dst_max.y || src_max.y < dst_min.y) {
		return AABB();
	}
	if (src_min.z > dst_max.z || src_max.z < dst_min.z) {
		return AABB();
	}

	Vector3 min;
	Vector3 max;
	min.x = (src_min.x > dst_min.x) ? src_min.x : dst_min.x;
	max.x = (src_max.x < dst_max.x) ? src_max.x : dst_max.x;
	min.y = (src_min.y > dst_min.y) ? src_min.y : dst_min.y;
	max.y = (src_max.y < dst_max.y) ? src_max.y : dst_max.y;
	min.z = (src_min.z > dst_min.z) ? src_min.z : dst_min.z;
	max.z = (src_max.z < dst_max.z) ? src_max.z : dst_max.z;

	return AABB(min, max - min);
}

// With a non-negative size, at most one side moves per axis, and a point already inside changes
// nothing. A range of 0 to 2 with a point at 5 becomes 0 to 5.
AABB AABB::expand(const Vector3 &p_point) const {
	Vector3 begin = position;
	Vector3 end = position + size;

	if (p_point.x < begin.x) {
		begin.x = p_point.x;
	}
	if (p_point.y < begin.y) {
		begin.y = p_point.y;
	}
	if (p_point.z < begin.z) {
		begin.z = p_point.z;
	}
	if (p_point.x > end.x) {
		end.x = p_point.x;
	}
	if (p_point.y > end.y) {
		end.y = p_point.y;
	}
	if (p_point.z > end.z) {
		end.z = p_point.z;
	}
	return AABB(begin, end - begin);
}

AABB AABB::grow(real_t p_amount) const {
	AABB aabb = *this;
	aabb.position.x -= p_amount;
	aabb.position.y -= p_amount;
	aabb.position.z -= p_amount;
	// Twice the amount, because the position has already moved back by one amount and the far side
	// must move out by one as well: position 1, size 2 and amount 0.5 give 0.5 and 3. A negative
	// amount shrinks the box, and the size is not clamped at zero.
	aabb.size.x += 2 * p_amount;
	aabb.size.y += 2 * p_amount;
	aabb.size.z += 2 * p_amount;
	return aabb;
}

int AABB::get_longest_axis_index() const {
	int axis = 0;
	real_t max_size = size.x;
	// The strict comparison keeps the earlier axis on a tie, so a size of (2, 5, 5) gives 1.
	if (size.y > max_size) {
		axis = 1;
		max_size = size.y;
	}
	if (size.z > max_size) {
		axis = 2;
	}
	return axis;
}

Vector3 AABB::get_longest_axis() const {
	static const Vector3 axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	return axes[get_longest_axis_index()];
}

real_t AABB::get_longest_axis_size() const {
	const real_t larger = size.y > size.x ? size.y : size.x;
	return size.z > larger ? size.z : larger;
}

real_t AABB::get_shortest_axis_size() const {
	const real_t smaller = size.y < size.x ? size.y : size.x;
	return size.z < smaller ? size.z : smaller;
}

int AABB::get_shortest_axis_index() const {
	int axis = 0;
	real_t min_size = size.x;
	if (size.y < min_size) {
		axis = 1;
		min_size = size.y;
	}
	if (size.z < min_size) {
		axis = 2;
	}
	return axis;
}

Vector3 AABB::get_shortest_axis() const {
	static const Vector3 axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	return axes[get_shortest_axis_index()];
}

void AABB::get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const {
	// Only indices 0 to 11 get past this check, so the default case below stands for edge 11.
	FAIL_INDEX(p_edge, 12);
	const Vector3 p = position;
	const Vector3 e = position + size;
	switch (p_edge) {
		case 0:
			r_from = Vector3(e.x, p.y, p.z);
			r_to = Vector3(p.x, p.y, p.z);
			break;
		case 1:
			r_from = Vector3(e.x, p.y, e.z);
			r_to = Vector3(e.x, p.y, p.z);
			break;
		case 2:
			r_from = Vector3(p.x, p.y, e.z);
			r_to = Vector3(e.x, p.y, e.z);
			break;
		case 3:
			r_from = Vector3(p.x, p.y, p.z);
			r_to = Vector3(p.x, p.y, e.z);
			break;
		case 4:
			r_from = Vector3(p.x, e.y, p.z);
			r_to = Vector3(e.x, e.y, p.z);
			break;
		case 5:
			r_from = Vector3(e.x, e.y, p.z);
			r_to = Vector3(e.x, e.y, e.z);
			break;
		case 6:
			r_from = Vector3(e.x, e.y, e.z);
			r_to = Vector3(p.x, e.y, e.z);
			break;
		case 7:
			r_from = Vector3(p.x, e.y, e.z);
			r_to = Vector3(p.x, e.y, p.z);
			break;
		case 8:
			r_from = Vector3(p.x, p.y, e.z);
			r_to = Vector3(p.x, e.y, e.z);
			break;
		case 9:
			r_from = Vector3(p.x, p.y, p.z);
			r_to = Vector3(p.x, e.y, p.z);
			break;
		case 10:
			r_from = Vector3(e.x, p.y, p.z);
			r_to = Vector3(e.x, e.y, p.z);
			break;
		default:
			r_from = Vector3(e.x, p.y, e.z);
			r_to = Vector3(e.x, e.y, e.z);
			break;
	}
}

Vector3 AABB::get_endpoint(int p_point) const {
	if (p_point < 0 || p_point > 7) {
		FAIL_ALWAYS_V(Vector3());
	}
	const Vector3 e = position + size;
	// Point 5 is binary 101, which picks the far x, the near y and the far z.
	return Vector3((p_point & 4) ? e.x : position.x, (p_point & 2) ? e.y : position.y, (p_point & 1) ? e.z : position.z);
}

bool AABB::find_intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, bool &r_inside, Vector3 *r_intersection_point, Vector3 *r_normal) const {
	r_inside = false;
	const Vector3 end = position + size;
	real_t tmin = -1e20f;
	real_t tmax = 1e20f;
	int axis = 0;

	for (int i = 0; i < 3; i++) {
		// A ray parallel to this pair of faces never crosses them, and dividing by zero would give
		// no usable distance. It can only hit if its origin already lies between them.
		if (p_dir[i] == 0) {
			if (p_from[i] < position[i] || p_from[i] > end[i]) {
				return false;
			}
			continue;
		}
		real_t t1 = (position[i] - p_from[i]) / p_dir[i];
		real_t t2 = (end[i] - p_from[i]) / p_dir[i];
		// A negative direction reaches the far face first; after the swap t1 is the entry and t2
		// the exit on this axis.
		if (t1 > t2) {
			std::swap(t1, t2);
		}
		// The ray is inside the box only once it has entered on all axes, so the latest entry
		// counts. Its axis is kept to place the hit point and the normal.
		if (t1 >= tmin) {
			tmin = t1;
			axis = i;
		}
		if (t2 < tmax) {
			// The exit on this axis lies behind the origin, so the whole box does too.
			if (t2 < 0) {
				return false;
			}
			tmax = t2;
		}
		// Entering one axis after leaving another means the ray passes beside the box.
		if (tmin > tmax) {
			return false;
		}
	}

	// Exits behind the origin were rejected above, so a negative entry means the origin is within
	// the box. An origin exactly on the entry face gives 0 and does not count as inside.
	r_inside = tmin < 0;
	if (r_intersection_point) {
		*r_intersection_point = p_from + p_dir * tmin;
		// Put the point exactly on the entry face despite rounding.
		(*r_intersection_point)[axis] = p_dir[axis] >= 0 ? position[axis] : end[axis];
	}
	if (r_normal) {
		*r_normal = Vector3();
		(*r_normal)[axis] = p_dir[axis] >= 0 ? -1 : 1;
	}
	return true;
}

bool AABB::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection_point, Vector3 *r_normal) const {
	return segment_slab_test<Vector3, 3>(p_from, p_to, position, size, r_intersection_point, r_normal);
}

bool AABB::intersects_plane(const Plane &p_plane) const {
	const Vector3 e = position + size;
	const Vector3 points[8] = {
		Vector3(position.x, position.y, position.z),
		Vector3(position.x, position.y, e.z),
		Vector3(position.x, e.y, position.z),
		Vector3(position.x, e.y, e.z),
		Vector3(e.x, position.y, position.z),
		Vector3(e.x, position.y, e.z),
		Vector3(e.x, e.y, position.z),
		Vector3(e.x, e.y, e.z),
	};

	bool over = false;
	bool under = false;
	for (const Vector3 &point : points) {
		real_t distance = p_plane.distance_to(point);
		// A corner exactly on the plane counts as under. A box resting on the positive side with
		// one face on the plane is therefore reported as crossing, while one touching it from the
		// negative side is not.
		if (distance > 0) {
			over = true;
		} else if (distance <= 0) {
			under = true;
		}
	}
	return under && over;
}

bool AABB::is_equal_approx(const AABB &p_aabb) const {
	return position.is_equal_approx(p_aabb.position) && size.is_equal_approx(p_aabb.size);
}

bool AABB::is_same(const AABB &p_aabb) const {
	return position.is_same(p_aabb.position) && size.is_same(p_aabb.size);
}

bool AABB::is_finite() const {
	return position.is_finite() && size.is_finite();
}

AABB::operator String() const {
	return "[P: " + String(position) + ", S: " + String(size) + "]";
}
