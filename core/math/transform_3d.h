#pragma once

// Transform3D: the 3D affine transform of nodes, cameras, bodies and bones: a Basis (rotation,
// scale, shear) and an origin. A plain value: copy it freely between threads. Singular bases
// invert to infinities and NaN; nothing is reported except the colinear look-at warning.

#include "core/math/basis.h"

class String;

struct [[nodiscard]] Transform3D {
	Basis basis;
	Vector3 origin;

	/// The identity.
	constexpr Transform3D() = default;
	constexpr Transform3D(const Basis &p_basis, const Vector3 &p_origin = Vector3()) :
			basis(p_basis), origin(p_origin) {}
	/// From the three axes (the basis columns) and the origin.
	Transform3D(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z, const Vector3 &p_origin);
	/// From the basis rows (xx, xy, xz / yx, yy, yz / zx, zy, zz) and the origin.
	constexpr Transform3D(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz, real_t p_ox, real_t p_oy, real_t p_oz) :
			basis(p_xx, p_xy, p_xz, p_yx, p_yy, p_yz, p_zx, p_zy, p_zz), origin(p_ox, p_oy, p_oz) {}

	/// basis·v + origin (a point).
	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const;
	/// basisᵀ·(v - origin): the inverse of xform for an orthonormal basis.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const;

	/// The general inverse.
	_FORCE_INLINE_ void affine_invert();
	_FORCE_INLINE_ Transform3D affine_inverse() const;
	/// The inverse of a transform whose basis is orthonormal.
	void invert();
	Transform3D inverse() const;

	/// A rotation about the parent origin (the origin turns too).
	void rotate(const Vector3 &p_axis, real_t p_angle);
	Transform3D rotated(const Vector3 &p_axis, real_t p_angle) const;
	/// A rotation of the own axes; the origin stays.
	Transform3D rotated_local(const Vector3 &p_axis, real_t p_angle) const;

	/// A copy at this origin whose -Z (+Z with p_use_model_front) axis points at p_target.
	Transform3D looking_at(const Vector3 &p_target, const Vector3 &p_up = Vector3(0, 1, 0), bool p_use_model_front = false) const;
	/// Places this transform at p_eye looking at p_target.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up = Vector3(0, 1, 0), bool p_use_model_front = false);

	/// Scales about the parent origin (basis rows and origin).
	void scale(const Vector3 &p_scale);
	Transform3D scaled(const Vector3 &p_scale) const;
	/// Scales the own axes (basis columns); the origin stays.
	Transform3D scaled_local(const Vector3 &p_scale) const;

	/// Moves along the own axes.
	void translate_local(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate_local(const Vector3 &p_translation);
	/// Moves in the parent frame.
	Transform3D translated(const Vector3 &p_offset) const;
	/// Moves along the own axes.
	Transform3D translated_local(const Vector3 &p_offset) const;

	void orthonormalize();
	Transform3D orthonormalized() const;
	void orthogonalize();
	Transform3D orthogonalized() const;

	bool is_equal_approx(const Transform3D &p_transform) const;
	/// Exact equality, NaN equal to NaN.
	bool is_same(const Transform3D &p_transform) const;
	bool is_finite() const;

	/// Blends rotation (slerp), signed scale and origin separately.
	Transform3D interpolate_with(const Transform3D &p_transform, real_t p_weight) const;

	/// The product: p_transform applies first, then this.
	_FORCE_INLINE_ void operator*=(const Transform3D &p_transform);
	_FORCE_INLINE_ Transform3D operator*(const Transform3D &p_transform) const;

	bool operator==(const Transform3D &p_transform) const { return basis == p_transform.basis && origin == p_transform.origin; }
	bool operator!=(const Transform3D &p_transform) const { return !(*this == p_transform); }

	/// "[X: " + basis column 0 + ", Y: " + column 1 + ", Z: " + column 2 + ", O: " + origin + "]".
	operator String() const;
};

static_assert(sizeof(Transform3D) == 12 * sizeof(real_t));

Vector3 Transform3D::xform(const Vector3 &p_vector) const {
	const Vector3 v = basis.xform(p_vector);
	return Vector3(v.x + origin.x, v.y + origin.y, v.z + origin.z);
}

Vector3 Transform3D::xform_inv(const Vector3 &p_vector) const {
	return basis.xform_inv(Vector3(p_vector.x - origin.x, p_vector.y - origin.y, p_vector.z - origin.z));
}

void Transform3D::operator*=(const Transform3D &p_transform) {
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform3D Transform3D::operator*(const Transform3D &p_transform) const {
	Transform3D t = *this;
	t *= p_transform;
	return t;
}

void Transform3D::affine_invert() {
	basis.invert();
	origin = basis.xform(Vector3(-origin.x, -origin.y, -origin.z));
}

Transform3D Transform3D::affine_inverse() const {
	Transform3D t = *this;
	t.affine_invert();
	return t;
}
