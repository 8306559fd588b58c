/*
 * Plane arithmetic on normal · p = d: the intersection tests solve for a crossing, return false if
 * there is none, and write the point only when a result pointer is given.
 */
#include "core/math/plane.h"

#include "core/math/math_funcs.h"
#include "core/string/ustring.h"

void Plane::normalize() {
	real_t l = normal.length();
	if (l == 0) {
		*this = Plane(0, 0, 0, 0);
		return;
	}
	normal /= l;
	// d shrinks with the normal so the same points stay on the plane: normal (0, 2, 0), d 4
	// becomes (0, 1, 0), d 2.
	d /= l;
}

Plane Plane::normalized() const {
	Plane p = *this;
	p.normalize();
	return p;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	static const Vector3 p1 = Vector3(1, 0, 0);
	static const Vector3 p2 = Vector3(0, 1, 0);
	// A normal almost along X would leave nearly nothing after the projection below, so Y is used
	// instead.
	Vector3 p = Math::abs(normal.dot(p1)) > real_t(0.99) ? p2 : p1;
	p -= normal * normal.dot(p);
	return p.normalized();
}

bool Plane::intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result) const {
	const Plane &p_plane0 = *this;
	const Vector3 &normal0 = p_plane0.normal;
	const Vector3 &normal1 = p_plane1.normal;
	const Vector3 &normal2 = p_plane2.normal;

	real_t denom = normal0.cross(normal1).dot(normal2);
	// Also zero when no two planes are parallel but the normals are coplanar, as with (1, 0, 0),
	// (0, 1, 0), (1, 1, 0).
	if (Math::is_zero_approx(denom)) {
		return false;
	}
	if (r_result) {
		*r_result = ((normal1.cross(normal2) * p_plane0.d) + (normal2.cross(normal0) * p_plane1.d) + (normal0.cross(normal1) * p_plane2.d)) / denom;
	}
	return true;
}

bool Plane::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_result) const {
	real_t den = normal.dot(p_dir);
	if (Math::is_zero_approx(den)) {
		return false;
	}
	real_t dist = (normal.dot(p_from) - d) / den;
	// dist is the negated ray parameter, so positive means behind the origin.
	if (dist > APPROX_EPSILON) {
		return false;
	}
	if (r_result) {
		*r_result = p_from - p_dir * dist;
	}
	return true;
}

bool Plane::intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *r_result) const {
	Vector3 segment = p_begin - p_end;
	real_t den = normal.dot(segment);
	if (Math::is_zero_approx(den)) {
		return false;
	}
	// Fraction from begin to end: heights 3 and -1 over the plane give 3 / 4.
	real_t dist = (normal.dot(p_begin) - d) / den;
	if (dist < real_t(-0.00001) || dist > real_t(1.00001)) {
		return false;
	}
	if (r_result) {
		*r_result = p_begin - segment * dist;
	}
	return true;
}

bool Plane::is_equal_approx(const Plane &p_plane) const {
	// Opposite-facing planes over the same points compare unequal.
	return normal.is_equal_approx(p_plane.normal) && Math::is_equal_approx(d, p_plane.d);
}

bool Plane::is_same(const Plane &p_plane) const {
	return normal.is_same(p_plane.normal) && Math::same_value(d, p_plane.d);
}

bool Plane::is_finite() const {
	return normal.is_finite() && Math::is_finite(d);
}

Plane::operator String() const {
	return "[N: " + String(normal) + ", D: " + String::num_real(d, false) + "]";
}
