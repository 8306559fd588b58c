#pragma once

// Basis: a 3x3 real_t matrix stored as three rows; the linear part (rotation, scale, shear) of a
// 3D transform and the hub of rotation conversions (Euler angles, quaternions, axis-angle).
// A plain value: no allocation, no shared state; copy it freely between threads. Degenerate
// input follows the formulas (a singular matrix inverts to infinities) and reports nothing.

#include "core/math/vector3.h"

class String;
struct Quaternion;

// The six orders of Euler angles. The letters name the factors of the matrix product from left
// to right, so the rightmost axis turns a vector first. An Euler vector always holds the angle
// about X in x, about Y in y and about Z in z, whatever the order.
enum EulerOrder : int {
	EULER_ORDER_XYZ,
	EULER_ORDER_XZY,
	EULER_ORDER_YXZ,
	EULER_ORDER_YZX,
	EULER_ORDER_ZXY,
	EULER_ORDER_ZYX,
};

struct [[nodiscard]] Basis {
	Vector3 rows[3] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1),
	};

	/// The identity.
	constexpr Basis() = default;
	/// From three rows.
	constexpr Basis(const Vector3 &p_row0, const Vector3 &p_row1, const Vector3 &p_row2) :
			rows{ p_row0, p_row1, p_row2 } {}
	/// From nine reals, row by row.
	constexpr Basis(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz) :
			rows{ Vector3(p_xx, p_xy, p_xz), Vector3(p_yx, p_yy, p_yz), Vector3(p_zx, p_zy, p_zz) } {}
	/// The rotation of a quaternion (see set_quaternion).
	explicit Basis(const Quaternion &p_quaternion);
	/// The rotation of p_angle radians about the unit axis p_axis.
	Basis(const Vector3 &p_axis, real_t p_angle) { set_axis_angle(p_axis, p_angle); }

	/// Row access: rows[r][c] is element (r, c).
	_FORCE_INLINE_ const Vector3 &operator[](int p_row) const { return rows[p_row]; }
	_FORCE_INLINE_ Vector3 &operator[](int p_row) { return rows[p_row]; }

	/// Column i: the image of the unit axis i.
	_FORCE_INLINE_ Vector3 get_column(int p_index) const;
	_FORCE_INLINE_ void set_column(int p_index, const Vector3 &p_value);
	/// Columns 0, 1, 2 at once.
	void set_columns(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z);
	/// The main diagonal.
	Vector3 get_main_diagonal() const { return Vector3(rows[0].x, rows[1].y, rows[2].z); }

	// ---- Linear algebra ----

	/// The general inverse by cofactors; a singular matrix gives infinite or NaN elements.
	_FORCE_INLINE_ void invert();
	_FORCE_INLINE_ Basis inverse() const;
	void transpose();
	Basis transposed() const;
	/// Expansion along column 0.
	_FORCE_INLINE_ real_t determinant() const;

	/// M·v.
	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const;
	/// Mᵀ·v (the inverse transform when the matrix is orthonormal).
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const;
	/// The dot product of the vector with column 0, 1 or 2 (one component of Mᵀ·v).
	_FORCE_INLINE_ real_t tdotx(const Vector3 &p_v) const { return rows[0][0] * p_v.x + rows[1][0] * p_v.y + rows[2][0] * p_v.z; }
	_FORCE_INLINE_ real_t tdoty(const Vector3 &p_v) const { return rows[0][1] * p_v.x + rows[1][1] * p_v.y + rows[2][1] * p_v.z; }
	_FORCE_INLINE_ real_t tdotz(const Vector3 &p_v) const { return rows[0][2] * p_v.x + rows[1][2] * p_v.y + rows[2][2] * p_v.z; }

	/// The matrix product this·p_matrix (p_matrix applies first).
	_FORCE_INLINE_ Basis operator*(const Basis &p_matrix) const;
	_FORCE_INLINE_ void operator*=(const Basis &p_matrix);
	Basis operator+(const Basis &p_matrix) const;
	Basis operator-(const Basis &p_matrix) const;
	Basis operator*(real_t p_scalar) const;
	Basis operator/(real_t p_scalar) const;
	void operator+=(const Basis &p_matrix);
	void operator-=(const Basis &p_matrix);
	void operator*=(real_t p_scalar);
	void operator/=(real_t p_scalar);

	/// Element-wise equality (0.0 equals -0.0; NaN equals nothing).
	bool operator==(const Basis &p_matrix) const { return rows[0] == p_matrix.rows[0] && rows[1] == p_matrix.rows[1] && rows[2] == p_matrix.rows[2]; }
	bool operator!=(const Basis &p_matrix) const { return !(*this == p_matrix); }

	// ---- Scale ----

	/// diag(s.x, s.y, s.z).
	static Basis from_scale(const Vector3 &p_scale);
	/// diag(s)·this: scales along the parent axes (row r times s[r]).
	void scale(const Vector3 &p_scale);
	Basis scaled(const Vector3 &p_scale) const;
	/// this·diag(s): scales the own axes (column c times s[c]).
	void scale_local(const Vector3 &p_scale);
	Basis scaled_local(const Vector3 &p_scale) const;
	/// The column lengths.
	Vector3 get_scale_abs() const;
	/// The column lengths times the sign of the determinant (0 for a singular matrix).
	Vector3 get_scale() const;
	/// The mean of the three row lengths.
	real_t get_uniform_scale() const;

	// ---- Rotation ----

	/// Becomes the rotation of p_angle about p_axis (unit length, taken on trust).
	void set_axis_angle(const Vector3 &p_axis, real_t p_angle);
	/// The rotation axis and angle of this matrix.
	void get_axis_angle(Vector3 &r_axis, real_t &r_angle) const;
	/// R·this: rotation about the parent axes.
	void rotate(const Vector3 &p_axis, real_t p_angle);
	Basis rotated(const Vector3 &p_axis, real_t p_angle) const;
	/// this·R: rotation about the own axes.
	void rotate_local(const Vector3 &p_axis, real_t p_angle);
	Basis rotated_local(const Vector3 &p_axis, real_t p_angle) const;
	/// Q·this with Q the matrix of the quaternion.
	void rotate(const Quaternion &p_quaternion);
	Basis rotated(const Quaternion &p_quaternion) const;
	/// Pre-multiplies by the shortest rotation turning p_start_direction into p_end_direction.
	void rotate_to_align(Vector3 p_start_direction, Vector3 p_end_direction);

	/// Becomes the rotation of q (any non-zero length; the zero quaternion gives NaN).
	void set_quaternion(const Quaternion &p_quaternion);
	/// Becomes Q·diag(s).
	void set_quaternion_scale(const Quaternion &p_quaternion, const Vector3 &p_scale);
	/// The quaternion of this matrix read as a rotation (no normalisation).
	Quaternion get_quaternion() const;
	/// get_quaternion of the rotation part (orthonormalised, mirror removed).
	Quaternion get_rotation_quaternion() const;

	/// Becomes the product of single-axis rotations in the given order; an invalid order reports
	/// an error and leaves the matrix unchanged.
	void set_euler(const Vector3 &p_euler, EulerOrder p_order = EULER_ORDER_YXZ);
	static Basis from_euler(const Vector3 &p_euler, EulerOrder p_order = EULER_ORDER_YXZ);
	/// Becomes E·diag(s).
	void set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale, EulerOrder p_order = EULER_ORDER_YXZ);
	/// The Euler angles of this rotation; an invalid order reports an error and gives (0, 0, 0).
	Vector3 get_euler(EulerOrder p_order = EULER_ORDER_YXZ) const;
	/// get_euler of the rotation part.
	Vector3 get_euler_normalized(EulerOrder p_order = EULER_ORDER_YXZ) const;

	// ---- Orthogonality ----

	/// Gram-Schmidt on the columns; zero columns stay zero.
	void orthonormalize();
	Basis orthonormalized() const;
	/// Orthonormalises and keeps the signed column lengths.
	void orthogonalize();
	Basis orthogonalized() const;
	bool is_orthogonal() const;
	bool is_orthonormal() const;
	bool is_conformal() const;

	// ---- Comparison ----

	bool is_equal_approx(const Basis &p_basis) const;
	/// Exact equality, NaN equal to NaN.
	bool is_same(const Basis &p_basis) const;
	bool is_finite() const;

	// ---- Interpolation and construction ----

	/// Element-wise from + (to - from)·weight.
	Basis lerp(const Basis &p_to, real_t p_weight) const;
	/// Slerp of the rotations, linear blend of the row lengths.
	Basis slerp(const Basis &p_to, real_t p_weight) const;
	/// The frame whose -Z (or +Z with p_use_model_front) axis points along p_target.
	static Basis looking_at(const Vector3 &p_target, const Vector3 &p_up = Vector3(0, 1, 0), bool p_use_model_front = false);

	/// Jacobi eigen-decomposition of a symmetric matrix: this becomes (nearly) diagonal, and the
	/// accumulated rotation (eigenvectors in its rows) is returned.
	Basis diagonalize();
	/// Rotates the nine coefficients of a second-order spherical-harmonic signal in place.
	void rotate_sh(real_t *p_values) const;

	/// "[X: " + column 0 + ", Y: " + column 1 + ", Z: " + column 2 + "]".
	operator String() const;
};

static_assert(sizeof(Basis) == 9 * sizeof(real_t));

Vector3 Basis::get_column(int p_index) const {
	return Vector3(rows[0][p_index], rows[1][p_index], rows[2][p_index]);
}

void Basis::set_column(int p_index, const Vector3 &p_value) {
	rows[0][p_index] = p_value.x;
	rows[1][p_index] = p_value.y;
	rows[2][p_index] = p_value.z;
}

real_t Basis::determinant() const {
	return rows[0].x * (rows[1].y * rows[2].z - rows[2].y * rows[1].z) -
			rows[1].x * (rows[0].y * rows[2].z - rows[2].y * rows[0].z) +
			rows[2].x * (rows[0].y * rows[1].z - rows[1].y * rows[0].z);
}

Vector3 Basis::xform(const Vector3 &p_vector) const {
	return Vector3(
			rows[0].x * p_vector.x + rows[0].y * p_vector.y + rows[0].z * p_vector.z,
			rows[1].x * p_vector.x + rows[1].y * p_vector.y + rows[1].z * p_vector.z,
			rows[2].x * p_vector.x + rows[2].y * p_vector.y + rows[2].z * p_vector.z);
}

Vector3 Basis::xform_inv(const Vector3 &p_vector) const {
	return Vector3(
			rows[0].x * p_vector.x + rows[1].x * p_vector.y + rows[2].x * p_vector.z,
			rows[0].y * p_vector.x + rows[1].y * p_vector.y + rows[2].y * p_vector.z,
			rows[0].z * p_vector.x + rows[1].z * p_vector.y + rows[2].z * p_vector.z);
}

Basis Basis::operator*(const Basis &p_matrix) const {
	const Basis &a = *this;
	const Basis &b = p_matrix;
	return Basis(
			a.rows[0].x * b.rows[0].x + a.rows[0].y * b.rows[1].x + a.rows[0].z * b.rows[2].x,
			a.rows[0].x * b.rows[0].y + a.rows[0].y * b.rows[1].y + a.rows[0].z * b.rows[2].y,
			a.rows[0].x * b.rows[0].z + a.rows[0].y * b.rows[1].z + a.rows[0].z * b.rows[2].z,
			a.rows[1].x * b.rows[0].x + a.rows[1].y * b.rows[1].x + a.rows[1].z * b.rows[2].x,
			a.rows[1].x * b.rows[0].y + a.rows[1].y * b.rows[1].y + a.rows[1].z * b.rows[2].y,
			a.rows[1].x * b.rows[0].z + a.rows[1].y * b.rows[1].z + a.rows[1].z * b.rows[2].z,
			a.rows[2].x * b.rows[0].x + a.rows[2].y * b.rows[1].x + a.rows[2].z * b.rows[2].x,
			a.rows[2].x * b.rows[0].y + a.rows[2].y * b.rows[1].y + a.rows[2].z * b.rows[2].y,
			a.rows[2].x * b.rows[0].z + a.rows[2].y * b.rows[1].z + a.rows[2].z * b.rows[2].z);
}

void Basis::operator*=(const Basis &p_matrix) {
	*this = *this * p_matrix;
}

void Basis::invert() {
	const real_t m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
	const real_t m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
	const real_t m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;
	const real_t co0 = m11 * m22 - m12 * m21;
	const real_t co1 = m12 * m20 - m10 * m22;
	const real_t co2 = m10 * m21 - m11 * m20;
	const real_t det = m00 * co0 + m01 * co1 + m02 * co2;
	const real_t s = 1 / det;
	rows[0] = Vector3(co0 * s, (m02 * m21 - m01 * m22) * s, (m01 * m12 - m02 * m11) * s);
	rows[1] = Vector3(co1 * s, (m00 * m22 - m02 * m20) * s, (m02 * m10 - m00 * m12) * s);
	rows[2] = Vector3(co2 * s, (m01 * m20 - m00 * m21) * s, (m00 * m11 - m01 * m10) * s);
}

Basis Basis::inverse() const {
	Basis b = *this;
	b.invert();
	return b;
}
