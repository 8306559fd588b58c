#pragma once

// The segment-against-box test shared by AABB and Rect2: clips the segment against each axis
// slab in turn. Private to core/math; a pure function of its arguments, safe from any thread.

#include "core/math/math_defs.h"

/// Tests the segment p_from..p_to against the box p_position..p_position+p_size over the first
/// N axes of V. On a hit, writes the entry normal (the axis entered last, pointing against
/// the segment) and the entry point, each only when its pointer is set.
template <typename V, int N>
bool segment_slab_test(const V &p_from, const V &p_to, const V &p_position, const V &p_size, V *r_point, V *r_normal) {
	real_t min = 0;
	real_t max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < N; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = p_position[i];
		real_t box_end = box_begin + p_size[i];
		real_t cmin;
		real_t cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	if (r_normal) {
		V normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	if (r_point) {
		*r_point = p_from + (p_to - p_from) * min;
	}
	return true;
}
