/*
 * Builds planes, areas, random points and nearest points from a triangle's three vertices, and
 * hands ray and segment tests to Geometry3D. Each method reads only the vertices and its arguments
 * and leaves the triangle unchanged.
 */
#include "core/math/face3.h"

#include "core/math/geometry_3d.h"
#include "core/math/math_funcs.h"

Plane Face3::get_plane(ClockDirection p_dir) const {
	Vector3 normal;
	// Swapping the cross product's operands flips the normal. For (0,0,0), (1,0,0), (0,1,0),
	// CLOCKWISE gives (0,0,-1) and the other winding (0,0,1).
	if (p_dir == CLOCKWISE) {
		normal = (vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]);
	} else {
		normal = (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	}
	normal.normalize();
	return Plane(normal, normal.dot(vertex[0]));
}

real_t Face3::get_area() const {
	return (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]).length() * real_t(0.5);
}

Vector3 Face3::get_random_point_inside() const {
	real_t a = real_t(Math::random(0.0, 1.0));
	real_t b = real_t(Math::random(0.0, 1.0));
	// Sorted, the two draws cut 0..1 into three lengths that serve as vertex weights and sum to 1:
	// draws 0.7 and 0.2 give weights 0.2, 0.5 and 0.3.
	if (a > b) {
		real_t tmp = a;
		a = b;
		b = tmp;
	}
	return vertex[0] * a + vertex[1] * (b - a) + vertex[2] * (real_t(1.0) - b);
}

static _FORCE_INLINE_ real_t _clamp01(real_t p_value) {
	return p_value < 0 ? 0 : (p_value > 1 ? 1 : p_value);
}

Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	const Vector3 edge0 = vertex[1] - vertex[0];
	const Vector3 edge1 = vertex[2] - vertex[0];
	const Vector3 v0 = vertex[0] - p_point;

	real_t a = edge0.dot(edge0);
	real_t b = edge0.dot(edge1);
	real_t c = edge1.dot(edge1);
	real_t d = edge0.dot(v0);
	real_t e = edge1.dot(v0);

	// Here s and t are still multiplied by det, so their signs and s + t < det pick the region
	// before any division.
	real_t det = a * c - b * b;
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;

	if (s + t < det) {
		if (s < 0) {
			if (t < 0) {
				if (d < 0) {
					s = _clamp01(-d / a);
					t = 0;
				} else {
					s = 0;
					t = _clamp01(-e / c);
				}
			} else {
				s = 0;
				t = _clamp01(-e / c);
			}
		} else if (t < 0) {
			s = _clamp01(-d / a);
			t = 0;
		} else {
			real_t inv_det = 1 / det;
			s *= inv_det;
			t *= inv_det;
		}
	} else {
		if (s < 0) {
			real_t tmp0 = b + d;
			real_t tmp1 = c + e;
			if (tmp1 > tmp0) {
				real_t numer = tmp1 - tmp0;
				real_t denom = a - 2 * b + c;
				s = _clamp01(numer / denom);
				t = 1 - s;
			} else {
				s = 0;
				t = _clamp01(-e / c);
			}
		} else if (t < 0) {
			if (a + d > b + e) {
				real_t numer = c + e - b - d;
				real_t denom = a - 2 * b + c;
				s = _clamp01(numer / denom);
				t = 1 - s;
			} else {
				s = _clamp01(-d / a);
				t = 0;
			}
		} else {
			// Nearest to the edge between vertex[1] and vertex[2], where s + t = 1. With unit
			// edges along x and y from the origin, point (1,1,0) gives numer 1, denom 2 and the
			// result (0.5,0.5,0).
			real_t numer = c + e - b - d;
			real_t denom = a - 2 * b + c;
			s = _clamp01(numer / denom);
			t = 1 - s;
		}
	}

	return vertex[0] + edge0 * s + edge1 * t;
}

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection) const {
	return Geometry3D::ray_intersects_triangle(p_from, p_dir, vertex[0], vertex[1], vertex[2], r_intersection);
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection) const {
	return Geometry3D::segment_intersects_triangle(p_from, p_to, vertex[0], vertex[1], vertex[2], r_intersection);
}
