#pragma once

// AABB: an axis-aligned box of 3D code (bounds of meshes and shapes, volumes of bounding-volume
// trees). A plain value: position (the smallest corner) then size; the far corner is derived.
// A negative size is not rejected and follows the formulas. Copy it freely between threads.

#include "core/math/plane.h"
#include "core/math/vector3.h"

class String;

struct [[nodiscard]] AABB {
	Vector3 position;
	Vector3 size;

	constexpr AABB() = default;
	constexpr AABB(const Vector3 &p_position, const Vector3 &p_size) :
			position(p_position), size(p_size) {}

	_FORCE_INLINE_ Vector3 get_end() const { return position + size; }
	_FORCE_INLINE_ void set_end(const Vector3 &p_end) { size = p_end - position; }
	_FORCE_INLINE_ Vector3 get_center() const { return position + size * real_t(0.5); }
	_FORCE_INLINE_ real_t get_volume() const { return size.x * size.y * size.z; }
	/// All three size components above zero.
	_FORCE_INLINE_ bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
	/// At least one size component above zero.
	_FORCE_INLINE_ bool has_surface() const { return size.x > 0 || size.y > 0 || size.z > 0; }
	/// The same box with a non-negative size.
	AABB abs() const { return AABB(position + size.minf(0), size.abs()); }

	/// Strict overlap: boxes that only touch do not intersect.
	_FORCE_INLINE_ bool intersects(const AABB &p_aabb) const;
	/// Whether the given box lies inside this one, borders included.
	_FORCE_INLINE_ bool encloses(const AABB &p_aabb) const;
	/// Whether the point lies inside, borders included.
	_FORCE_INLINE_ bool has_point(const Vector3 &p_point) const;

	/// Grows this box to the smallest box holding both.
	void merge_with(const AABB &p_aabb);
	AABB merge(const AABB &p_aabb) const;
	/// The common part; the all-zero box when they do not meet (touching gives zero thickness).
	AABB intersection(const AABB &p_aabb) const;
	/// Copy grown to hold the point.
	AABB expand(const Vector3 &p_point) const;
	/// Copy with every side pushed out by p_amount.
	AABB grow(real_t p_amount) const;

	/// The corner furthest along the direction (a zero component takes the position side).
	_FORCE_INLINE_ Vector3 get_support(const Vector3 &p_direction) const;
	/// Axis of the largest (smallest) size component; ties go to the earlier axis.
	Vector3 get_longest_axis() const;
	int get_longest_axis_index() const;
	Vector3 get_shortest_axis() const;
	int get_shortest_axis_index() const;
	/// The largest (smallest) size component.
	real_t get_longest_axis_size() const;
	real_t get_shortest_axis_size() const;

	/// Endpoints of edge 0 to 11 (0-3 on the low y face, 4-7 on the high one, 8-11 along y).
	void get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const;
	/// Corner 0 to 7: bit 2 selects the x end, bit 1 the y end, bit 0 the z end.
	Vector3 get_endpoint(int p_point) const;

	/// Slab test of a ray. Reports the entry point even when the ray starts inside (r_inside is
	/// then true and the point lies behind the origin). Every out pointer may be null.
	bool find_intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, bool &r_inside, Vector3 *r_intersection_point = nullptr, Vector3 *r_normal = nullptr) const;
	/// Slab test of a segment: the entry point and the normal of the entry face (the zero normal
	/// and p_from when the segment starts inside). Both out pointers may be null.
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection_point = nullptr, Vector3 *r_normal = nullptr) const;
	/// Whether the plane passes between the corners (one over it, one on or under it).
	bool intersects_plane(const Plane &p_plane) const;

	bool is_equal_approx(const AABB &p_aabb) const;
	/// Key equality: exact, NaN equal to NaN.
	bool is_same(const AABB &p_aabb) const;
	bool is_finite() const;

	constexpr bool operator==(const AABB &p_aabb) const { return position == p_aabb.position && size == p_aabb.size; }
	constexpr bool operator!=(const AABB &p_aabb) const { return !(*this == p_aabb); }

	/// "[P: " + position + ", S: " + size + "]".
	operator String() const;
};

template <>
struct is_zero_constructible<AABB> : std::true_type {};

bool AABB::intersects(const AABB &p_aabb) const {
	return position.x < p_aabb.position.x + p_aabb.size.x && position.x + size.x > p_aabb.position.x &&
			position.y < p_aabb.position.y + p_aabb.size.y && position.y + size.y > p_aabb.position.y &&
			position.z < p_aabb.position.z + p_aabb.size.z && position.z + size.z > p_aabb.position.z;
}

bool AABB::encloses(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;
	return src_min.x <= dst_min.x && src_max.x >= dst_max.x &&
			src_min.y <= dst_min.y && src_max.y >= dst_max.y &&
			src_min.z <= dst_min.z && src_max.z >= dst_max.z;
}

bool AABB::has_point(const Vector3 &p_point) const {
	return position.x <= p_point.x && p_point.x <= position.x + size.x &&
			position.y <= p_point.y && p_point.y <= position.y + size.y &&
			position.z <= p_point.z && p_point.z <= position.z + size.z;
}

Vector3 AABB::get_support(const Vector3 &p_direction) const {
	return Vector3(
			p_direction.x > 0 ? position.x + size.x : position.x,
			p_direction.y > 0 ? position.y + size.y : position.y,
			p_direction.z > 0 ? position.z + size.z : position.z);
}
