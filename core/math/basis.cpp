/*
 * Implements a 3x3 matrix that holds the rotation, scale and shear of 3D transforms, with
 * conversions to and from axis and angle, quaternions and Euler angles. The matrix is stored by
 * rows, while its columns are the transformed x, y and z axes, so methods that reason about axes
 * read or write columns. Multiplying from the left acts in the parent's axes and multiplying from
 * the right in the basis's own, which separates the plain methods from the local ones. The direct
 * quaternion and Euler readers expect a pure rotation; their rotation and normalized counterparts
 * first strip scale and mirroring through rotation_part.
 */
#include "core/math/basis.h"

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/math/quaternion.h"
#include "core/string/ustring.h"

#include <utility>

namespace {

// Limit of the sine of the middle Euler angle beyond which the rotation is treated as gimbal
// locked (the float nearest 1 - 0.00000025).
constexpr real_t EULER_LOCK_LIMIT = 0.99999976f;
constexpr real_t HALF_PI = 1.5707964f;
constexpr real_t PI = 3.1415927f;



} // namespace

Basis::Basis(const Quaternion &p_quaternion) {
	set_quaternion(p_quaternion);
}

// Each stored row gathers one component from all three axis vectors, which is why the arguments
// are spread across the rows.
void Basis::set_columns(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
	rows[0] = Vector3(p_x.x, p_y.x, p_z.x);
	rows[1] = Vector3(p_x.y, p_y.y, p_z.y);
	rows[2] = Vector3(p_x.z, p_y.z, p_z.z);
}

// ---- Linear algebra ----

void Basis::transpose() {
	std::swap(rows[0].y, rows[1].x);
	std::swap(rows[0].z, rows[2].x);
	std::swap(rows[1].z, rows[2].y);
}

Basis Basis::transposed() const {
	Basis b = *this;
	b.transpose();
	return b;
}

Basis Basis::operator+(const Basis &p_matrix) const {
	return Basis(rows[0] + p_matrix.rows[0], rows[1] + p_matrix.rows[1], rows[2] + p_matrix.rows[2]);
}

Basis Basis::operator-(const Basis &p_matrix) const {
	return Basis(rows[0] - p_matrix.rows[0], rows[1] - p_matrix.rows[1], rows[2] - p_matrix.rows[2]);
}

Basis Basis::operator*(real_t p_scalar) const {
	return Basis(rows[0] * p_scalar, rows[1] * p_scalar, rows[2] * p_scalar);
}

Basis Basis::operator/(real_t p_scalar) const {
	return Basis(rows[0] / p_scalar, rows[1] / p_scalar, rows[2] / p_scalar);
}

void Basis::operator+=(const Basis &p_matrix) {
	*this = *this + p_matrix;
}

void Basis::operator-=(const Basis &p_matrix) {
	*this = *this - p_matrix;
}

void Basis::operator*=(real_t p_scalar) {
	*this = *this * p_scalar;
}

void Basis::operator/=(real_t p_scalar) {
	*this = *this / p_scalar;
}

// ---- Scale ----

Basis Basis::from_scale(const Vector3 &p_scale) {
	return Basis(p_scale.x, 0, 0, 0, p_scale.y, 0, 0, 0, p_scale.z);
}

// Multiplying whole rows equals putting the scale matrix on the left, so the stretch happens along
// the parent's axes after the existing transform.
void Basis::scale(const Vector3 &p_scale) {
	rows[0] *= p_scale.x;
	rows[1] *= p_scale.y;
	rows[2] *= p_scale.z;
}

Basis Basis::scaled(const Vector3 &p_scale) const {
	Basis b = *this;
	b.scale(p_scale);
	return b;
}

// Scaling by component within each row multiplies the columns instead, as with a scale matrix on
// the right: each local axis changes length but keeps its line.
void Basis::scale_local(const Vector3 &p_scale) {
	for (Vector3 &row : rows) {
		row.x *= p_scale.x;
		row.y *= p_scale.y;
		row.z *= p_scale.z;
	}
}

Basis Basis::scaled_local(const Vector3 &p_scale) const {
	Basis b = *this;
	b.scale_local(p_scale);
	return b;
}

// Takes the lengths of the columns, the transformed axes. Lengths cannot show a mirroring, so the
// result has no negative component.
Vector3 Basis::get_scale_abs() const {
	return Vector3(
			Vector3(rows[0].x, rows[1].x, rows[2].x).length(),
			Vector3(rows[0].y, rows[1].y, rows[2].y).length(),
			Vector3(rows[0].z, rows[1].z, rows[2].z).length());
}

// A mirroring makes the determinant negative, but the matrix does not tell which axis was flipped,
// so the sign goes to all three. A basis scaled by (1, 1, -1) reads back as (-1, -1, -1).
Vector3 Basis::get_scale() const {
	return get_scale_abs() * Math::sign(determinant());
}

// Averages row lengths, not column lengths; for a rotation with uniform scale the two agree.
real_t Basis::get_uniform_scale() const {
	return (rows[0].length() + rows[1].length() + rows[2].length()) / 3;
}

// ---- Rotation ----

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_angle) {
	// The copy keeps the axis intact if the caller passes a reference to one of this basis's own
	// rows, which are overwritten below. The axis must have unit length, as the formula does not
	// normalize it. Axis (0, 0, 1) with a quarter turn has c = 0 and s = 1, giving rows (0, -1,
	// 0), (1, 0, 0) and (0, 0, 1), which carries x onto y.
	const Vector3 a = p_axis;
	const real_t c = Math::cos(p_angle);
	const real_t s = Math::sin(p_angle);
	const real_t t = 1 - c;
	const real_t xx = a.x * a.x, yy = a.y * a.y, zz = a.z * a.z;
	rows[0].x = xx + c * (1 - xx);
	rows[1].y = yy + c * (1 - yy);
	rows[2].z = zz + c * (1 - zz);

	real_t xyt = a.x * a.y * t;
	real_t zs = a.z * s;
	rows[0].y = xyt - zs;
	rows[1].x = xyt + zs;

	real_t xzt = a.x * a.z * t;
	real_t ys = a.y * s;
	rows[0].z = xzt + ys;
	rows[2].x = xzt - ys;

	real_t yzt = a.y * a.z * t;
	real_t xs = a.x * s;
	rows[1].z = yzt - xs;
	rows[2].y = yzt + xs;
}

void Basis::get_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	const real_t m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
	const real_t m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
	const real_t m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;

	if (Math::abs(m01 - m10) < APPROX_EPSILON && Math::abs(m02 - m20) < APPROX_EPSILON && Math::abs(m12 - m21) < APPROX_EPSILON) {
		// Symmetric: the angle is 0 or pi.
		if (Math::abs(m01) < APPROX_EPSILON && Math::abs(m02) < APPROX_EPSILON && Math::abs(m12) < APPROX_EPSILON &&
				Math::abs(m10) < APPROX_EPSILON && Math::abs(m20) < APPROX_EPSILON && Math::abs(m21) < APPROX_EPSILON &&
				Math::abs(m00 + m11 + m22 - 3) < 0.00003) {
			// Without a turn no axis is better than another, so a fixed unit axis is returned.
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}
		constexpr real_t HALF_SQRT2 = 0.70710677f;
		// In a half turn about a unit axis the first diagonal element is 2x² - 1 and m01 is 2xy,
		// so these six values are the squares and pairwise products of the axis components.
		const real_t xx = (m00 + 1) / 2;
		const real_t yy = (m11 + 1) / 2;
		const real_t zz = (m22 + 1) / 2;
		const real_t xy = (m01 + m10) / 4;
		const real_t xz = (m02 + m20) / 4;
		const real_t yz = (m12 + m21) / 4;
		real_t x, y, z;
		// Taking the root of the largest square keeps the divisor away from zero, and the products
		// then give the other two components their relative signs. A half turn about y has xx = 0,
		// yy = 1 and zz = 0, which leads to (0, 1, 0).
		if (xx > yy && xx > zz) {
			if (xx < 0.00001) {
				x = 0;
				y = HALF_SQRT2;
				z = HALF_SQRT2;
			} else {
				x = Math::sqrt(xx);
				y = xy / x;
				z = xz / x;
			}
		} else if (yy > zz) {
			if (yy < 0.00001) {
				x = HALF_SQRT2;
				y = 0;
				z = HALF_SQRT2;
			} else {
				y = Math::sqrt(yy);
				x = xy / y;
				z = yz / y;
			}
		} else {
			if (zz < 0.00001) {
				x = HALF_SQRT2;
				y = HALF_SQRT2;
				z = 0;
			} else {
				z = Math::sqrt(zz);
				x = xz / z;
				y = yz / z;
			}
		}
		r_axis = Vector3(x, y, z);
		r_angle = PI;
		return;
	}

	// The differences across the diagonal equal the axis times twice the sine of the angle, so
	// their length d normalizes the axis. A quarter turn about z has m10 - m01 = 2 and d = 2,
	// hence z = 1. The trace is 1 plus twice the cosine; here it is 1, so the angle is acos(0).
	double d = Math::sqrt((m21 - m12) * (m21 - m12) + (m02 - m20) * (m02 - m20) + (m10 - m01) * (m10 - m01));
	// Avoids blowing up rounding noise by dividing by a tiny length.
	if (Math::abs(d) < 0.00001) {
		d = 1;
	}
	r_axis = Vector3(real_t((m21 - m12) / d), real_t((m02 - m20) / d), real_t((m10 - m01) / d));
	r_angle = Math::acos((m00 + m11 + m22 - 1) / 2);
}

void Basis::rotate(const Vector3 &p_axis, real_t p_angle) {
	*this = rotated(p_axis, p_angle);
}

Basis Basis::rotated(const Vector3 &p_axis, real_t p_angle) const {
	// The new rotation stands on the left, so it turns the basis about an axis given in parent
	// coordinates.
	return Basis(p_axis, p_angle) * (*this);
}

void Basis::rotate_local(const Vector3 &p_axis, real_t p_angle) {
	*this = rotated_local(p_axis, p_angle);
}

Basis Basis::rotated_local(const Vector3 &p_axis, real_t p_angle) const {
	// On the right, the rotation takes its axis in the basis's own coordinates.
	return (*this) * Basis(p_axis, p_angle);
}

void Basis::rotate(const Quaternion &p_quaternion) {
	*this = rotated(p_quaternion);
}

Basis Basis::rotated(const Quaternion &p_quaternion) const {
	return Basis(p_quaternion) * (*this);
}

void Basis::rotate_to_align(Vector3 p_start_direction, Vector3 p_end_direction) {
	const Vector3 axis = p_start_direction.cross(p_end_direction).normalized();
	// Parallel and exactly opposite directions have a zero cross product and so define no axis;
	// the basis then stays as it is.
	if (axis.length_squared() == 0) {
		return;
	}
	real_t dot = p_start_direction.dot(p_end_direction);
	// Rounding can push the product slightly past 1, outside the domain of acos. Both directions
	// should have unit length, because the product is read directly as a cosine.
	dot = dot < -1 ? real_t(-1) : (dot > 1 ? real_t(1) : dot);
	const real_t angle = Math::acos(dot);
	*this = Basis(axis, angle) * (*this);
}

void Basis::set_quaternion(const Quaternion &p_quaternion) {
	const Quaternion &q = p_quaternion;
	const real_t d = q.length_squared();
	// Dividing by the squared length lets a quaternion of other than unit length give a proper
	// rotation; (0, 0, 0, 2) still yields the identity. The length must not be zero.
	const real_t s = 2 / d;
	const real_t xs = q.x * s, ys = q.y * s, zs = q.z * s;
	const real_t wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
	const real_t xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
	const real_t yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
	rows[0] = Vector3(1 - (yy + zz), xy - wz, xz + wy);
	rows[1] = Vector3(xy + wz, 1 - (xx + zz), yz - wx);
	rows[2] = Vector3(xz - wy, yz + wx, 1 - (xx + yy));
}

void Basis::set_quaternion_scale(const Quaternion &p_quaternion, const Vector3 &p_scale) {
	set_quaternion(p_quaternion);
	// Scaling locally after the rotation is set makes the factors apply along the rotated axes, so
	// get_scale_abs reads back their magnitudes.
	scale_local(p_scale);
}

Quaternion Basis::get_quaternion() const {
	const real_t m[3][3] = {
		{ rows[0].x, rows[0].y, rows[0].z },
		{ rows[1].x, rows[1].y, rows[1].z },
		{ rows[2].x, rows[2].y, rows[2].z },
	};
	const real_t trace = m[0][0] + m[1][1] + m[2][2];
	real_t q[4];
	// For a rotation, trace + 1 is four times the square of w. A positive trace therefore means w
	// is large enough to divide by, and the other three follow from differences across the
	// diagonal.
	if (trace > 0) {
		real_t s = Math::sqrt(trace + 1);
		q[3] = s * 0.5f;
		s = 0.5f / s;
		q[0] = (m[2][1] - m[1][2]) * s;
		q[1] = (m[0][2] - m[2][0]) * s;
		q[2] = (m[1][0] - m[0][1]) * s;
	} else {
		// With w possibly near zero, the largest diagonal element points to the largest of x, y
		// and z, which becomes the divisor instead. A half turn about x has the diagonal 1, -1,
		// -1: i is 0, s is 2, and the result is (1, 0, 0, 0). The indices j and k follow i
		// cyclically, which keeps the signs right.
		const int i = m[0][0] < m[1][1] ? (m[1][1] < m[2][2] ? 2 : 1) : (m[0][0] < m[2][2] ? 2 : 0);
		const int j = (i + 1) % 3;
		const int k = (i + 2) % 3;
		real_t s = Math::sqrt(m[i][i] - m[j][j] - m[k][k] + 1);
		q[i] = s * 0.5f;
		s = 0.5f / s;
		q[3] = (m[k][j] - m[j][k]) * s;
		q[j] = (m[j][i] + m[i][j]) * s;
		q[k] = (m[k][i] + m[i][k]) * s;
	}
	return Quaternion(q[0], q[1], q[2], q[3]);
}

// The proper rotation of this matrix: orthonormalised, with a mirroring moved into the scale.
static Basis rotation_part(const Basis &p_basis) {
	Basis m = p_basis.orthonormalized();
	// Orthonormalizing keeps a mirroring, which neither a quaternion nor Euler angles can express.
	// Negating all three axes flips the determinant, since (-1)³ is -1, and leaves a proper
	// rotation.
	if (m.determinant() < 0) {
		m.scale(Vector3(-1, -1, -1));
	}
	return m;
}

Quaternion Basis::get_rotation_quaternion() const {
	return rotation_part(*this).get_quaternion();
}

void Basis::set_euler(const Vector3 &p_euler, EulerOrder p_order) {
	real_t c = Math::cos(p_euler.x);
	real_t s = Math::sin(p_euler.x);
	const Basis xmat(1, 0, 0, 0, c, -s, 0, s, c);
	c = Math::cos(p_euler.y);
	s = Math::sin(p_euler.y);
	const Basis ymat(c, 0, s, 0, 1, 0, -s, 0, c);
	c = Math::cos(p_euler.z);
	s = Math::sin(p_euler.z);
	const Basis zmat(c, -s, 0, s, c, 0, 0, 0, 1);

	// The letters of an order give the matrix product from left to right, so the last one acts
	// first on a vector: XYZ turns about z, then y, then x. get_euler relies on these exact
	// products.
	switch (p_order) {
		case EULER_ORDER_XYZ:
			*this = xmat * (ymat * zmat);
			break;
		case EULER_ORDER_XZY:
			*this = xmat * zmat * ymat;
			break;
		case EULER_ORDER_YXZ:
			*this = ymat * xmat * zmat;
			break;
		case EULER_ORDER_YZX:
			*this = ymat * zmat * xmat;
			break;
		case EULER_ORDER_ZXY:
			*this = zmat * xmat * ymat;
			break;
		case EULER_ORDER_ZYX:
			*this = zmat * ymat * xmat;
			break;
		default:
			FAIL_ALWAYS_MSG("Invalid Euler order parameter.");
	}
}

Basis Basis::from_euler(const Vector3 &p_euler, EulerOrder p_order) {
	Basis b;
	b.set_euler(p_euler, p_order);
	return b;
}

void Basis::set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale, EulerOrder p_order) {
	*this = from_euler(p_euler, p_order);
	scale_local(p_scale);
}

// Undoes set_euler for the same order by reading angles from the elements of the product. In each
// order one element is plus or minus the sine of the middle angle, and the outer two come from
// atan2 of elements sharing its cosine. Near the lock limit that cosine vanishes, so one outer
// angle is set to 0 and the other takes the whole remaining turn. Scale must be removed
// beforehand, as asin reads the element directly.
Vector3 Basis::get_euler(EulerOrder p_order) const {
	const real_t m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
	const real_t m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
	const real_t m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;
	constexpr real_t T = EULER_LOCK_LIMIT;

	switch (p_order) {
		case EULER_ORDER_XYZ: {
			const real_t s = m02;
			if (s < T) {
				if (s > -T) {
					// asin only reaches from -90 to 90 degrees, so a turn of 150 about Y would
					// otherwise come back as 30 with half turns about X and Z. Reading it with
					// atan2 keeps the single angle.
					if (m10 == 0 && m01 == 0 && m12 == 0 && m21 == 0 && m11 == 1) {
						// A pure rotation about Y.
						return Vector3(0, Math::atan2(m02, m00), 0);
					}
					return Vector3(Math::atan2(-m12, m22), Math::asin(m02), Math::atan2(-m01, m00));
				}
				return Vector3(Math::atan2(m21, m11), -HALF_PI, 0);
			}
			return Vector3(Math::atan2(m21, m11), HALF_PI, 0);
		}
		case EULER_ORDER_XZY: {
			// In this order m01 is minus the sine of z, so an element near -1 means z is +90
			// degrees.
			const real_t s = m01;
			if (s < T) {
				if (s > -T) {
					return Vector3(Math::atan2(m21, m11), Math::atan2(m02, m00), Math::asin(-m01));
				}
				return Vector3(-Math::atan2(m12, m22), 0, HALF_PI);
			}
			return Vector3(-Math::atan2(m12, m22), 0, -HALF_PI);
		}
		case EULER_ORDER_YXZ: {
			// m12 is minus the sine of x here, which is why the locked branches return the
			// opposite sign of the element.
			const real_t s = m12;
			if (s < T) {
				if (s > -T) {
					if (m10 == 0 && m01 == 0 && m02 == 0 && m20 == 0 && m00 == 1) {
						// A pure rotation about X.
						return Vector3(Math::atan2(-m12, m11), 0, 0);
					}
					return Vector3(Math::asin(-m12), Math::atan2(m02, m22), Math::atan2(m10, m11));
				}
				return Vector3(HALF_PI, Math::atan2(m01, m00), 0);
			}
			return Vector3(-HALF_PI, -Math::atan2(m01, m00), 0);
		}
		case EULER_ORDER_YZX: {
			// m10 is the sine of z itself, so the signs match in the locked branches.
			const real_t s = m10;
			if (s < T) {
				if (s > -T) {
					return Vector3(Math::atan2(-m12, m11), Math::atan2(-m20, m00), Math::asin(m10));
				}
				return Vector3(Math::atan2(m21, m22), 0, -HALF_PI);
			}
			return Vector3(Math::atan2(m21, m22), 0, HALF_PI);
		}
		case EULER_ORDER_ZXY: {
			const real_t s = m21;
			if (s < T) {
				if (s > -T) {
					return Vector3(Math::asin(m21), Math::atan2(-m20, m22), Math::atan2(-m01, m11));
				}
				return Vector3(-HALF_PI, Math::atan2(m02, m00), 0);
			}
			return Vector3(HALF_PI, Math::atan2(m02, m00), 0);
		}
		case EULER_ORDER_ZYX: {
			// m20 is minus the sine of y. When locked, x is the angle set to 0 and z takes the
			// turn.
			const real_t s = m20;
			if (s < T) {
				if (s > -T) {
					return Vector3(Math::atan2(m21, m22), Math::asin(-m20), Math::atan2(m10, m00));
				}
				return Vector3(0, HALF_PI, -Math::atan2(m01, m11));
			}
			return Vector3(0, -HALF_PI, -Math::atan2(m01, m11));
		}
		default: {
			FAIL_ALWAYS_V_MSG(Vector3(), "Invalid parameter for get_euler(order)");
		}
	}
}

Vector3 Basis::get_euler_normalized(EulerOrder p_order) const {
	return rotation_part(*this).get_euler(p_order);
}

// ---- Orthogonality ----

void Basis::orthonormalize() {
	// Gram-Schmidt in the order x, y, z: x keeps its direction, y loses its part along x, and z
	// loses its parts along both. Each axis must be normalized before the next step, because the
	// projections assume unit length. Any skew is thus corrected in y and z, never in x.
	Vector3 x = get_column(0);
	Vector3 y = get_column(1);
	Vector3 z = get_column(2);
	x.normalize();
	y = y - x * x.dot(y);
	y.normalize();
	z = z - x * x.dot(z) - y * y.dot(z);
	z.normalize();
	set_columns(x, y, z);
}

Basis Basis::orthonormalized() const {
	Basis b = *this;
	b.orthonormalize();
	return b;
}

void Basis::orthogonalize() {
	// The scale has to be read first, since orthonormalize discards it.
	const Vector3 s = get_scale();
	orthonormalize();
	scale_local(s);
}

Basis Basis::orthogonalized() const {
	Basis b = *this;
	b.orthogonalize();
	return b;
}

// Tests only the right angles between the axes; their lengths may be anything.
bool Basis::is_orthogonal() const {
	const Vector3 x = get_column(0);
	const Vector3 y = get_column(1);
	const Vector3 z = get_column(2);
	return Math::is_zero_approx(x.dot(y)) && Math::is_zero_approx(x.dot(z)) && Math::is_zero_approx(y.dot(z));
}

bool Basis::is_orthonormal() const {
	const Vector3 x = get_column(0);
	const Vector3 y = get_column(1);
	const Vector3 z = get_column(2);
	return Math::is_equal_approx(x.length_squared(), real_t(1)) && Math::is_equal_approx(y.length_squared(), real_t(1)) && Math::is_equal_approx(z.length_squared(), real_t(1)) &&
			Math::is_zero_approx(x.dot(y)) && Math::is_zero_approx(x.dot(z)) && Math::is_zero_approx(y.dot(z));
}

// Equal lengths and right angles mean a rotation with uniform scale. A mirrored basis passes as
// well, as the determinant is not looked at.
bool Basis::is_conformal() const {
	const Vector3 x = get_column(0);
	const Vector3 y = get_column(1);
	const Vector3 z = get_column(2);
	const real_t x_len_sq = x.length_squared();
	return Math::is_equal_approx(x_len_sq, y.length_squared()) && Math::is_equal_approx(x_len_sq, z.length_squared()) &&
			Math::is_zero_approx(x.dot(y)) && Math::is_zero_approx(x.dot(z)) && Math::is_zero_approx(y.dot(z));
}

// ---- Comparison ----

bool Basis::is_equal_approx(const Basis &p_basis) const {
	return rows[0].is_equal_approx(p_basis.rows[0]) && rows[1].is_equal_approx(p_basis.rows[1]) && rows[2].is_equal_approx(p_basis.rows[2]);
}

bool Basis::is_same(const Basis &p_basis) const {
	return rows[0].is_same(p_basis.rows[0]) && rows[1].is_same(p_basis.rows[1]) && rows[2].is_same(p_basis.rows[2]);
}

bool Basis::is_finite() const {
	return rows[0].is_finite() && rows[1].is_finite() && rows[2].is_finite();
}

// ---- Interpolation and construction ----

Basis Basis::lerp(const Basis &p_to, real_t p_weight) const {
	Basis b;
	for (int i = 0; i < 3; i++) {
		// Blends the elements one by one, so rotations do not stay rotations: halfway between the
		// identity and a half turn about z, the first two rows are zero.
		b.rows[i] = rows[i] + (p_to.rows[i] - rows[i]) * p_weight;
	}
	return b;
}

Basis Basis::slerp(const Basis &p_to, real_t p_weight) const {
	const Quaternion from = get_quaternion();
	const Quaternion to = p_to.get_quaternion();
	// The quaternions carry only the turn, so the row lengths are blended separately and put back
	// below; lengths 1 and 3 at weight 0.5 give 2.
	Basis b(from.slerp(to, p_weight));
	for (int i = 0; i < 3; i++) {
		const real_t from_length = rows[i].length();
		const real_t to_length = p_to.rows[i].length();
		b.rows[i] *= from_length + (to_length - from_length) * p_weight;
	}
	return b;
}

Basis Basis::looking_at(const Vector3 &p_target, const Vector3 &p_up, bool p_use_model_front) {
	Vector3 z = p_target.normalized();
	// By default the local -z axis points at the target; with the model front it is +z.
	if (!p_use_model_front) {
		z = -z;
	}
	Vector3 x = p_up.cross(z);
	if (x.is_zero_approx()) {
		PRINT_WARNING("Target and up vectors are colinear. This is not advised as it may cause unwanted rotation around local Z axis.");
		// Parallel vectors leave the roll undefined, so any direction perpendicular to up serves
		// as x.
		x = p_up.get_any_perpendicular();
	}
	x.normalize();
	// The order z cross x gives a right-handed basis; swapping the operands would mirror it.
	const Vector3 y = z.cross(x);
	Basis b;
	b.set_columns(x, y, z);
	return b;
}

Basis Basis::diagonalize() {
	constexpr int ITERATION_LIMIT = 1024;
	constexpr real_t QUARTER_PI = 0.7853982f;

	// Sums the squares above the diagonal only, because the method expects a symmetric matrix.
	// This is the Jacobi method: each pass turns one off-diagonal pair to zero until the sum is
	// negligible or the limit is reached.
	real_t off = rows[0].y * rows[0].y + rows[0].z * rows[0].z + rows[1].z * rows[1].z;
	Basis acc;
	if (off <= 1e-10f) {
		return acc;
	}

	for (int iteration = 0; off > 1e-10f && iteration < ITERATION_LIMIT; iteration++) {
		const real_t m01_sq = rows[0].y * rows[0].y;
		const real_t m02_sq = rows[0].z * rows[0].z;
		const real_t m12_sq = rows[1].z * rows[1].z;
		int i, j;
		// Picks the largest off-diagonal element, as removing it reduces the remaining sum the
		// most.
		if (m01_sq > m02_sq) {
			if (m12_sq > m01_sq) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 1;
			}
		} else {
			if (m12_sq > m02_sq) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 2;
			}
		}

		const real_t mii = rows[i][i];
		const real_t mjj = rows[j][j];
		const real_t mij = rows[i][j];
		real_t angle;
		// Equal diagonal elements would make the quotient divide by zero, and its limit is an
		// eighth of a turn. With 2 and 2 on the diagonal and 1 beside them, that angle leaves 1
		// and 3 on the diagonal.
		if (Math::is_equal_approx(mjj, mii)) {
			angle = QUARTER_PI;
		} else {
			angle = 0.5f * Math::atan(2 * mij / (mjj - mii));
		}

		Basis rot;
		rot.rows[i][i] = rot.rows[j][j] = Math::cos(angle);
		rot.rows[j][i] = Math::sin(angle);
		rot.rows[i][j] = -Math::sin(angle);

		// The rotation zeroes this element and its mirror and keeps the summed squares of the
		// other two, so subtracting its square updates the total without a new sum.
		off -= mij * mij;

		*this = rot * (*this) * rot.transposed();
		// Each new rotation goes on the left, so the result times the original matrix times the
		// result's transpose gives the diagonal matrix left in this basis.
		acc = rot * acc;
	}
	return acc;
}

void Basis::rotate_sh(real_t *p_values) const {
	const real_t m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
	const real_t m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
	const real_t m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;

	// The coefficients are replaced in place while later lines still need the old ones, hence the
	// copy. The caller must supply nine values; the first is never written, because the constant
	// band does not change under rotation.
	real_t src[9];
	for (int i = 0; i < 9; i++) {
		src[i] = p_values[i];
	}

	// Band 1.
	p_values[1] = m11 * src[1] - m12 * src[2] + m10 * src[3];
	p_values[2] = -m21 * src[1] + m22 * src[2] - m20 * src[3];
	p_values[3] = m01 * src[1] - m02 * src[2] + m00 * src[3];

	// Band 2: project onto five fixed directions, rotate them, and read the coefficients back.
	constexpr real_t SQRT3 = 1.7320509f;
	constexpr real_t HALF_SQRT3 = 0.8660254f;
	constexpr real_t ONE_HALF = 0.50000006f;
	constexpr real_t THIRD = -0.33333334f;
	constexpr real_t TWO_THIRDS = -0.6666667f;

	// Weights that express band 2 through the five directions in columns. With an identity basis
	// the sums below return the input: d[0] is sh[2], which is src[4], and d[4] adds up to twice
	// src[8] before it is halved.
	const real_t sh[5] = {
		src[7] + src[8] + src[8] - src[5],
		src[4] + SQRT3 * src[6] + src[7] + src[8],
		src[4],
		-src[7],
		-src[5],
	};
	const Vector3 columns[5] = {
		Vector3(m00, m10, m20),
		Vector3(m02, m12, m22),
		Vector3(m00 + m01, m10 + m11, m20 + m21),
		Vector3(m00 + m02, m10 + m12, m20 + m22),
		Vector3(m01 + m02, m11 + m12, m21 + m22),
	};
	// Each entry is minus a third of the squared length of its direction, 1 for the first two and
	// 2 for the sums of two columns, which keeps the z² term free of a constant part.
	const real_t k[5] = { THIRD, THIRD, TWO_THIRDS, TWO_THIRDS, TWO_THIRDS };

	real_t d[5] = { 0, 0, 0, 0, 0 };
	for (int n = 0; n < 5; n++) {
		const real_t f = sh[n];
		const Vector3 &c = columns[n];
		d[0] += f * c.x * c.y;
		d[1] += f * c.y * c.z;
		d[2] += f * (c.z * c.z + k[n]);
		d[3] += f * c.x * c.z;
		d[4] += f * c.x * c.x - f * c.y * c.y;
	}

	p_values[4] = d[0];
	p_values[5] = -d[1];
	p_values[6] = d[2] * HALF_SQRT3;
	p_values[7] = -d[3];
	p_values[8] = d[4] * ONE_HALF;
}

Basis::operator String() const {
	// Prints the columns, the transformed axes, although the matrix is stored by rows.
	return "[X: " + String(get_column(0)) + ", Y: " + String(get_column(1)) + ", Z: " + String(get_column(2)) + "]";
}
