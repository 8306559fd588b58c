#pragma once

// Plane: an oriented plane, the points p with normal · p = d; points with normal · p > d lie
// over it. A plain value (normal then d); the operations take the normal as unit length on
// trust, only normalize/normalized make one. Copy it freely between threads.

#include "core/math/vector3.h"

class String;

struct [[nodiscard]] Plane {
	Vector3 normal;
	real_t d = 0;

	constexpr Plane() = default;
	constexpr Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	constexpr Plane(const Vector3 &p_normal, real_t p_d = 0) :
			normal(p_normal), d(p_d) {}
	/// The plane with the given normal through the given point.
	Plane(const Vector3 &p_normal, const Vector3 &p_point) :
			normal(p_normal), d(p_normal.dot(p_point)) {}

	/// Divides normal and d by the normal's length; a zero normal makes the all-zero plane.
	void normalize();
	Plane normalized() const;

	/// The point of the plane nearest the origin (normal · d).
	_FORCE_INLINE_ Vector3 get_center() const { return normal * d; }
	/// A unit vector perpendicular to the normal.
	Vector3 get_any_perpendicular_normal() const;

	/// Signed distance, positive over the plane.
	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_point) const { return normal.dot(p_point) - d; }
	_FORCE_INLINE_ bool is_point_over(const Vector3 &p_point) const { return normal.dot(p_point) > d; }
	_FORCE_INLINE_ bool has_point(const Vector3 &p_point, real_t p_tolerance) const {
		real_t dist = normal.dot(p_point) - d;
		return (dist < 0 ? -dist : dist) <= p_tolerance;
	}
	/// The foot of the point on the plane.
	_FORCE_INLINE_ Vector3 project(const Vector3 &p_point) const { return p_point - normal * distance_to(p_point); }

	/// The common point of this plane and two others; false (result untouched) when two of them
	/// are parallel.
	bool intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result = nullptr) const;
	/// Where the ray meets the plane; false when parallel or when the plane lies behind the
	/// origin (a crossing within APPROX_EPSILON behind it counts).
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_result = nullptr) const;
	/// Where the segment meets the plane (a crossing within 0.00001 of either end counts).
	bool intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *r_result = nullptr) const;

	bool is_equal_approx(const Plane &p_plane) const;
	/// Key equality: exact, NaN equal to NaN.
	bool is_same(const Plane &p_plane) const;
	bool is_finite() const;

	constexpr Plane operator-() const { return Plane(-normal.x, -normal.y, -normal.z, -d); }
	constexpr bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	constexpr bool operator!=(const Plane &p_plane) const { return !(*this == p_plane); }

	/// "[N: " + normal + ", D: " + d without a ".0" on whole numbers + "]".
	operator String() const;
};

template <>
struct is_zero_constructible<Plane> : std::true_type {};
