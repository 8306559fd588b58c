#pragma once

// Transform2D: the 2D affine transform of canvas items, 2D nodes and physics bodies, held as
// three columns (X axis, Y axis, origin) of real_t. A plain value: copy it freely between
// threads. Singular transforms invert to infinities and NaN; nothing is reported.

#include "core/math/vector2.h"

class String;

struct [[nodiscard]] Transform2D {
	/// columns[0] is the X axis, columns[1] the Y axis, columns[2] the origin.
	Vector2 columns[3] = {
		Vector2(1, 0),
		Vector2(0, 1),
		Vector2(0, 0),
	};

	/// The identity.
	constexpr Transform2D() = default;
	/// From the six elements: X axis (xx, xy), Y axis (yx, yy), origin (ox, oy).
	constexpr Transform2D(real_t p_xx, real_t p_xy, real_t p_yx, real_t p_yy, real_t p_ox, real_t p_oy) :
			columns{ Vector2(p_xx, p_xy), Vector2(p_yx, p_yy), Vector2(p_ox, p_oy) } {}
	constexpr Transform2D(const Vector2 &p_x, const Vector2 &p_y, const Vector2 &p_origin) :
			columns{ p_x, p_y, p_origin } {}
	/// A rotation of p_rotation radians placed at p_position.
	Transform2D(real_t p_rotation, const Vector2 &p_position);
	/// Rotation, per-axis scale and skew (the Y axis turned by p_rotation + p_skew), placed at p_position.
	Transform2D(real_t p_rotation, const Vector2 &p_scale, real_t p_skew, const Vector2 &p_position);

	_FORCE_INLINE_ const Vector2 &operator[](int p_column) const { return columns[p_column]; }
	_FORCE_INLINE_ Vector2 &operator[](int p_column) { return columns[p_column]; }

	_FORCE_INLINE_ const Vector2 &get_origin() const { return columns[2]; }
	_FORCE_INLINE_ void set_origin(const Vector2 &p_origin) { columns[2] = p_origin; }

	/// x·v.x + y·v.y + origin (a point).
	_FORCE_INLINE_ Vector2 xform(const Vector2 &p_vector) const;
	/// The inverse of xform for an orthonormal transform.
	_FORCE_INLINE_ Vector2 xform_inv(const Vector2 &p_vector) const;
	/// x·v.x + y·v.y (a direction).
	_FORCE_INLINE_ Vector2 basis_xform(const Vector2 &p_vector) const;
	/// (x·v, y·v): the inverse direction transform of an orthonormal transform.
	_FORCE_INLINE_ Vector2 basis_xform_inv(const Vector2 &p_vector) const;

	/// x.x·y.y - x.y·y.x.
	_FORCE_INLINE_ real_t determinant() const { return columns[0].x * columns[1].y - columns[0].y * columns[1].x; }

	/// The inverse of an orthonormal transform (2x2 part transposed).
	void invert();
	Transform2D inverse() const;
	/// The general inverse.
	void affine_invert();
	Transform2D affine_inverse() const;

	/// A rotation about the parent origin (the origin turns too).
	void rotate(real_t p_angle);
	Transform2D rotated(real_t p_angle) const;
	/// A rotation of the own axes; the origin stays.
	Transform2D rotated_local(real_t p_angle) const;
	real_t get_rotation() const;
	/// Keeps the scale; any skew is lost.
	void set_rotation(real_t p_rotation);

	/// (length of x, sign(determinant) · length of y).
	Vector2 get_scale() const;
	void set_scale(const Vector2 &p_scale);
	real_t get_skew() const;
	void set_skew(real_t p_skew);

	/// Scales along the parent axes, origin included.
	void scale(const Vector2 &p_scale);
	Transform2D scaled(const Vector2 &p_scale) const;
	/// As scale, without touching the origin.
	void scale_basis(const Vector2 &p_scale);
	/// Scales the own axes; the origin stays.
	Transform2D scaled_local(const Vector2 &p_scale) const;

	/// Moves along the own axes.
	void translate_local(real_t p_tx, real_t p_ty);
	void translate_local(const Vector2 &p_translation);
	/// Moves in the parent frame.
	Transform2D translated(const Vector2 &p_offset) const;
	/// Moves along the own axes (origin = xform(offset)).
	Transform2D translated_local(const Vector2 &p_offset) const;
	Transform2D untranslated() const;

	/// Gram-Schmidt on the two axes; the origin stays.
	void orthonormalize();
	Transform2D orthonormalized() const;
	/// Rotation and uniform scale, possibly mirrored.
	bool is_conformal() const;

	bool is_equal_approx(const Transform2D &p_transform) const;
	/// Exact equality, NaN equal to NaN.
	bool is_same(const Transform2D &p_transform) const;
	bool is_finite() const;

	/// At this origin, with this rotation turned so that the X axis points at p_target; scale
	/// and skew are dropped.
	Transform2D looking_at(const Vector2 &p_target) const;
	/// Decomposed blend of rotation, scale, skew and origin.
	Transform2D interpolate_with(const Transform2D &p_transform, real_t p_weight) const;

	/// The product: p_transform applies first, then this.
	_FORCE_INLINE_ Transform2D operator*(const Transform2D &p_transform) const;
	_FORCE_INLINE_ void operator*=(const Transform2D &p_transform) { *this = *this * p_transform; }

	bool operator==(const Transform2D &p_transform) const { return columns[0] == p_transform.columns[0] && columns[1] == p_transform.columns[1] && columns[2] == p_transform.columns[2]; }
	bool operator!=(const Transform2D &p_transform) const { return !(*this == p_transform); }

	/// "[X: " + x + ", Y: " + y + ", O: " + origin + "]".
	operator String() const;
};

static_assert(sizeof(Transform2D) == 6 * sizeof(real_t));

Vector2 Transform2D::basis_xform(const Vector2 &p_vector) const {
	return Vector2(
			columns[0].x * p_vector.x + columns[1].x * p_vector.y,
			columns[0].y * p_vector.x + columns[1].y * p_vector.y);
}

Vector2 Transform2D::basis_xform_inv(const Vector2 &p_vector) const {
	return Vector2(
			columns[0].x * p_vector.x + columns[0].y * p_vector.y,
			columns[1].x * p_vector.x + columns[1].y * p_vector.y);
}

Vector2 Transform2D::xform(const Vector2 &p_vector) const {
	const Vector2 v = basis_xform(p_vector);
	return Vector2(v.x + columns[2].x, v.y + columns[2].y);
}

Vector2 Transform2D::xform_inv(const Vector2 &p_vector) const {
	return basis_xform_inv(Vector2(p_vector.x - columns[2].x, p_vector.y - columns[2].y));
}

Transform2D Transform2D::operator*(const Transform2D &p_transform) const {
	return Transform2D(basis_xform(p_transform.columns[0]), basis_xform(p_transform.columns[1]), xform(p_transform.columns[2]));
}
