#pragma once

// Face3: one triangle of three vertices (A, B, C), the faces of triangle meshes. A plain value;
// degenerate triangles follow the formulas (an all-zero plane, zero area). Copy it freely
// between threads.

#include "core/math/plane.h"
#include "core/math/vector3.h"

/// The winding of a triangle's vertices as seen from the side its plane's normal points to.
enum ClockDirection : int {
	CLOCKWISE,
	COUNTERCLOCKWISE,
};

struct [[nodiscard]] Face3 {
	Vector3 vertex[3];

	constexpr Face3() = default;
	constexpr Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) :
			vertex{ p_v1, p_v2, p_v3 } {}

	/// The plane through the three vertices, its normal chosen by the winding.
	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	real_t get_area() const;
	/// A uniformly distributed point of the triangle; draws twice from Math::default_rand.
	Vector3 get_random_point_inside() const;
	/// The point of the triangle (interior or border) nearest to p_point.
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	/// Where the ray meets the triangle (either winding); out pointer may be null.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection = nullptr) const;
	/// Where the segment meets the triangle (either winding); out pointer may be null.
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection = nullptr) const;

	constexpr bool operator==(const Face3 &p_face) const { return vertex[0] == p_face.vertex[0] && vertex[1] == p_face.vertex[1] && vertex[2] == p_face.vertex[2]; }
	constexpr bool operator!=(const Face3 &p_face) const { return !(*this == p_face); }
};

template <>
struct is_zero_constructible<Face3> : std::true_type {};
