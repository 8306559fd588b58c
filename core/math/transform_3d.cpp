/*
 * Pairs a basis with an origin and handles the work the basis cannot do alone. Axis arithmetic is
 * left to Basis, while the methods here decide what becomes of the origin: parent-frame operations
 * change it too, own-axis ones keep it or move it along the basis. Some mutators are the source of
 * their copying twin (invert, scale), while rotate is built on rotated. No state outlives a call.
 */
#include "core/math/transform_3d.h"

#include "core/math/quaternion.h"
#include "core/string/ustring.h"

Transform3D::Transform3D(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z, const Vector3 &p_origin) :
		origin(p_origin) {
	basis.set_columns(p_x, p_y, p_z);
}

void Transform3D::invert() {
	basis.transpose();
	// Needs the basis already transposed. For a quarter turn about Z with origin (1, 0, 0), the
	// transposed basis takes (-1, 0, 0) to (0, 1, 0), the point that the old transform sent to
	// zero.
	origin = basis.xform(-origin);
}

Transform3D Transform3D::inverse() const {
	Transform3D t = *this;
	t.invert();
	return t;
}

void Transform3D::rotate(const Vector3 &p_axis, real_t p_angle) {
	*this = rotated(p_axis, p_angle);
}

Transform3D Transform3D::rotated(const Vector3 &p_axis, real_t p_angle) const {
	const Basis r(p_axis, p_angle);
	return Transform3D(r * basis, r.xform(origin));
}

Transform3D Transform3D::rotated_local(const Vector3 &p_axis, real_t p_angle) const {
	// Multiplying on the right applies the new turn before the existing basis, hence about the own
	// axes; rotated multiplies on the left.
	return Transform3D(basis * Basis(p_axis, p_angle), origin);
}

Transform3D Transform3D::looking_at(const Vector3 &p_target, const Vector3 &p_up, bool p_use_model_front) const {
	return Transform3D(Basis::looking_at(p_target - origin, p_up, p_use_model_front), origin);
}

void Transform3D::set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up, bool p_use_model_front) {
	basis = Basis::looking_at(p_target - p_eye, p_up, p_use_model_front);
	origin = p_eye;
}

void Transform3D::scale(const Vector3 &p_scale) {
	basis.scale(p_scale);
	origin = Vector3(origin.x * p_scale.x, origin.y * p_scale.y, origin.z * p_scale.z);
}

Transform3D Transform3D::scaled(const Vector3 &p_scale) const {
	Transform3D t = *this;
	t.scale(p_scale);
	return t;
}

Transform3D Transform3D::scaled_local(const Vector3 &p_scale) const {
	return Transform3D(basis.scaled_local(p_scale), origin);
}

void Transform3D::translate_local(real_t p_tx, real_t p_ty, real_t p_tz) {
	translate_local(Vector3(p_tx, p_ty, p_tz));
}

void Transform3D::translate_local(const Vector3 &p_translation) {
	origin += basis.xform(p_translation);
}

Transform3D Transform3D::translated(const Vector3 &p_offset) const {
	return Transform3D(basis, origin + p_offset);
}

Transform3D Transform3D::translated_local(const Vector3 &p_offset) const {
	return Transform3D(basis, origin + basis.xform(p_offset));
}

void Transform3D::orthonormalize() {
	basis.orthonormalize();
}

Transform3D Transform3D::orthonormalized() const {
	return Transform3D(basis.orthonormalized(), origin);
}

void Transform3D::orthogonalize() {
	basis.orthogonalize();
}

Transform3D Transform3D::orthogonalized() const {
	return Transform3D(basis.orthogonalized(), origin);
}

bool Transform3D::is_equal_approx(const Transform3D &p_transform) const {
	return basis.is_equal_approx(p_transform.basis) && origin.is_equal_approx(p_transform.origin);
}

bool Transform3D::is_same(const Transform3D &p_transform) const {
	return basis.is_same(p_transform.basis) && origin.is_same(p_transform.origin);
}

bool Transform3D::is_finite() const {
	return basis.is_finite() && origin.is_finite();
}

// Shear has no part in the blend, so a sheared basis is not reproduced even at weight 0. The
// weight is not clamped.
Transform3D Transform3D::interpolate_with(const Transform3D &p_transform, real_t p_weight) const {
	const Vector3 s0 = basis.get_scale();
	const Quaternion q0 = basis.get_rotation_quaternion();
	const Vector3 s1 = p_transform.basis.get_scale();
	const Quaternion q1 = p_transform.basis.get_rotation_quaternion();

	const Quaternion q = q0.slerp(q1, p_weight).normalized();
	// Signs blend as well: a scale of -1 going to 1 passes through 0 at weight 0.5, where the
	// basis is singular.
	const Vector3 s = s0 + (s1 - s0) * p_weight;
	const Vector3 p = origin + (p_transform.origin - origin) * p_weight;

	Transform3D result;
	result.basis.set_quaternion_scale(q, s);
	result.origin = p;
	return result;
}

Transform3D::operator String() const {
	return "[X: " + String(basis.get_column(0)) + ", Y: " + String(basis.get_column(1)) + ", Z: " + String(basis.get_column(2)) + ", O: " + String(origin) + "]";
}
