#pragma once

// Polygon shapes shared by the triangulation and partition tests and benchmarks. Plain value
// builders without gtest, so benchmarks can include them too.

#include "core/math/vector2.h"
#include "core/templates/vector.h"

#include <initializer_list>

// The polygon through the points, in order.
inline Vector<Vector2> polygon_of(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> result;
	for (const Vector2 &p : p_points) {
		result.push_back(p);
	}
	return result;
}

// A comb of p_teeth teeth hanging from a bar: 4 * p_teeth points, counter-clockwise, concave
// with 2 * (p_teeth - 1) reflex corners and collinear runs along its top.
inline Vector<Vector2> comb_polygon(int p_teeth) {
	Vector<Vector2> points;
	for (int i = 0; i < p_teeth; i++) {
		const real_t x = real_t(i * 4);
		points.push_back(Vector2(x, 0));
		points.push_back(Vector2(x + 2, 0));
		if (i < p_teeth - 1) {
			points.push_back(Vector2(x + 2, 10));
			points.push_back(Vector2(x + 4, 10));
		}
	}
	points.push_back(Vector2(real_t(p_teeth * 4 - 2), 12));
	points.push_back(Vector2(0, 12));
	return points;
}
