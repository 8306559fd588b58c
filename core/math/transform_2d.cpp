/*
 * Implements a 2D affine transform stored as three columns: the two basis axes and the origin.
 * Rotation, scale and skew are not stored; the getters work them out from the axes and the setters
 * rebuild the axes, so setting one can affect another. `rotated`, `scaled` and `translated` act in
 * the parent's space, after the existing transform, while the `_local` forms act in its own space,
 * before it.
 */
#include "core/math/transform_2d.h"

#include "core/math/math_funcs.h"
#include "core/string/ustring.h"

#include <cmath>
#include <utility>

namespace {

constexpr real_t RIGHT_ANGLE = 1.5707964f;
constexpr real_t TAU = 6.2831855f;



// Blends two angles along the shorter way round.
real_t blend_angle(real_t p_from, real_t p_to, real_t p_weight) {
	// Example: from 3.0 to -3.0 the difference is -6.0 and the distance 0.283, so half weight
	// gives about 3.14 instead of swinging back through 0. The result is not wrapped into one
	// turn.
	const real_t difference = Math::fmod(p_to - p_from, TAU);
	const real_t distance = Math::fmod(2 * difference, TAU) - difference;
	return p_from + distance * p_weight;
}

} // namespace

Transform2D::Transform2D(real_t p_rotation, const Vector2 &p_position) {
	const real_t c = Math::cos(p_rotation);
	const real_t s = Math::sin(p_rotation);
	columns[0] = Vector2(c, s);
	columns[1] = Vector2(-s, c);
	columns[2] = p_position;
}

// The skew is added to the y axis's angle only, so the x axis alone carries the rotation and a
// zero skew leaves the axes perpendicular.
Transform2D::Transform2D(real_t p_rotation, const Vector2 &p_scale, real_t p_skew, const Vector2 &p_position) {
	columns[0] = Vector2(Math::cos(p_rotation) * p_scale.x, Math::sin(p_rotation) * p_scale.x);
	columns[1] = Vector2(-Math::sin(p_rotation + p_skew) * p_scale.y, Math::cos(p_rotation + p_skew) * p_scale.y);
	columns[2] = p_position;
}

// Swapping the off-diagonal terms transposes the basis, which is its inverse only when the axes
// are perpendicular and of unit length. With scale or skew, use `affine_invert`.
void Transform2D::invert() {
	std::swap(columns[0].y, columns[1].x);
	// The basis has to be inverted before this step, because the new origin is the negated old one
	// carried by the inverse basis.
	columns[2] = basis_xform(-columns[2]);
}

Transform2D Transform2D::inverse() const {
	Transform2D t = *this;
	t.invert();
	return t;
}

void Transform2D::affine_invert() {
	// The determinant must not be zero; dividing by it would fill the columns with infinities or
	// NaN.
	const real_t det = determinant();
	const real_t idet = 1 / det;
	// Swaps the diagonal, then negates the other two terms and divides by the determinant. For a
	// plain scale of (2, 4) the determinant is 8 and the diagonal becomes 4/8 and 2/8, that is 0.5
	// and 0.25.
	std::swap(columns[0].x, columns[1].y);
	columns[0] = Vector2(columns[0].x * idet, columns[0].y * -idet);
	columns[1] = Vector2(columns[1].x * -idet, columns[1].y * idet);
	columns[2] = basis_xform(-columns[2]);
}

Transform2D Transform2D::affine_inverse() const {
	Transform2D t = *this;
	t.affine_invert();
	return t;
}

void Transform2D::rotate(real_t p_angle) {
	*this = Transform2D(p_angle, Vector2()) * (*this);
}

Transform2D Transform2D::rotated(real_t p_angle) const {
	return Transform2D(p_angle, Vector2()) * (*this);
}

Transform2D Transform2D::rotated_local(real_t p_angle) const {
	return (*this) * Transform2D(p_angle, Vector2());
}

real_t Transform2D::get_rotation() const {
	return Math::atan2(columns[0].y, columns[0].x);
}

void Transform2D::set_rotation(real_t p_rotation) {
	// The scale is read before the axes are overwritten. They are rebuilt perpendicular, so any
	// skew is lost, while a mirror survives as the negative y scale.
	const Vector2 s = get_scale();
	const real_t cr = Math::cos(p_rotation);
	const real_t sr = Math::sin(p_rotation);
	columns[0] = Vector2(cr, sr);
	columns[1] = Vector2(-sr, cr);
	set_scale(s);
}

// Any mirroring is reported on y: a basis built with scale (-1, 1) reads back as (1, -1) with a
// rotation of half a turn.
Vector2 Transform2D::get_scale() const {
	return Vector2(columns[0].length(), Math::sign(determinant()) * columns[1].length());
}

void Transform2D::set_scale(const Vector2 &p_scale) {
	// Normalising first makes the new scale replace the old one. The axis directions stay, so a
	// mirrored basis given (1, 1) still reads back as (1, -1).
	columns[0].normalize();
	columns[1].normalize();
	columns[0] *= p_scale.x;
	columns[1] *= p_scale.y;
}

// Measures the angle between the axes beyond a right angle; the sign factor undoes a mirror first,
// so a mirrored perpendicular basis has skew 0.
real_t Transform2D::get_skew() const {
	const real_t det = determinant();
	return Math::acos(columns[0].normalized().dot(columns[1].normalized() * Math::sign(det))) - RIGHT_ANGLE;
}

void Transform2D::set_skew(real_t p_skew) {
	// Taken before the y axis is replaced, so that a mirror is kept. The x axis does not change,
	// and the old y length is reapplied.
	const real_t det = determinant();
	columns[1] = columns[0].rotated(RIGHT_ANGLE + p_skew).normalized() * Math::sign(det) * columns[1].length();
}

// The origin is scaled too: (3, 4) scaled by (2, 2) moves to (6, 8). `scale_basis` leaves it in
// place.
void Transform2D::scale(const Vector2 &p_scale) {
	scale_basis(p_scale);
	columns[2].x *= p_scale.x;
	columns[2].y *= p_scale.y;
}

Transform2D Transform2D::scaled(const Vector2 &p_scale) const {
	Transform2D t = *this;
	t.scale(p_scale);
	return t;
}

// Scales along the parent's axes, so a non-uniform scale can skew a rotated basis; `scaled_local`
// multiplies whole columns and keeps their directions up to sign.
void Transform2D::scale_basis(const Vector2 &p_scale) {
	columns[0].x *= p_scale.x;
	columns[0].y *= p_scale.y;
	columns[1].x *= p_scale.x;
	columns[1].y *= p_scale.y;
}

Transform2D Transform2D::scaled_local(const Vector2 &p_scale) const {
	return Transform2D(columns[0] * p_scale.x, columns[1] * p_scale.y, columns[2]);
}

void Transform2D::translate_local(real_t p_tx, real_t p_ty) {
	translate_local(Vector2(p_tx, p_ty));
}

void Transform2D::translate_local(const Vector2 &p_translation) {
	// The offset is in local units: under a scale of 2, translating by (1, 0) moves the origin by
	// 2.
	columns[2] += basis_xform(p_translation);
}

Transform2D Transform2D::translated(const Vector2 &p_offset) const {
	return Transform2D(columns[0], columns[1], columns[2] + p_offset);
}

Transform2D Transform2D::translated_local(const Vector2 &p_offset) const {
	return Transform2D(columns[0], columns[1], xform(p_offset));
}

Transform2D Transform2D::untranslated() const {
	return Transform2D(columns[0], columns[1], Vector2());
}

void Transform2D::orthonormalize() {
	Vector2 x = columns[0];
	Vector2 y = columns[1];
	// The x axis must have unit length before the next step, which subtracts y's projection on it.
	// The x direction is kept and y gives way.
	x.normalize();
	y = y - x * x.dot(y);
	y.normalize();
	columns[0] = x;
	columns[1] = y;
}

Transform2D Transform2D::orthonormalized() const {
	Transform2D t = *this;
	t.orthonormalize();
	return t;
}

bool Transform2D::is_conformal() const {
	const Vector2 &x = columns[0];
	const Vector2 &y = columns[1];
	// Accepts y as x turned a quarter turn, and below that its mirror image; a uniform scale
	// passes both ways.
	if (Math::is_equal_approx(x.x, y.y) && Math::is_equal_approx(x.y, -y.x)) {
		return true;
	}
	return Math::is_equal_approx(x.x, -y.y) && Math::is_equal_approx(x.y, y.x);
}

bool Transform2D::is_equal_approx(const Transform2D &p_transform) const {
	return columns[0].is_equal_approx(p_transform.columns[0]) && columns[1].is_equal_approx(p_transform.columns[1]) && columns[2].is_equal_approx(p_transform.columns[2]);
}

bool Transform2D::is_same(const Transform2D &p_transform) const {
	return columns[0].is_same(p_transform.columns[0]) && columns[1].is_same(p_transform.columns[1]) && columns[2].is_same(p_transform.columns[2]);
}

bool Transform2D::is_finite() const {
	return columns[0].is_finite() && columns[1].is_finite() && columns[2].is_finite();
}

// The result keeps the origin but drops scale and skew.
Transform2D Transform2D::looking_at(const Vector2 &p_target) const {
	Transform2D result(get_rotation(), columns[2]);
	Vector2 p = affine_inverse().xform(p_target);
	const Vector2 s = get_scale();
	// Puts the scale back so that the angle is undistorted: with scale (2, 1), a target at (2, 2)
	// is (1, 2) locally and (2, 2) again here, 45 degrees.
	p = Vector2(p.x * s.x, p.y * s.y);
	result.set_rotation(result.get_rotation() + Math::atan2(p.y, p.x));
	return result;
}

// Blends the decomposed parts, since blending the columns directly would shorten the axes partway
// through a rotation. The weight is not clamped, so values outside 0 to 1 extrapolate.
Transform2D Transform2D::interpolate_with(const Transform2D &p_transform, real_t p_weight) const {
	const Vector2 s0 = get_scale();
	const Vector2 s1 = p_transform.get_scale();
	return Transform2D(
			blend_angle(get_rotation(), p_transform.get_rotation(), p_weight),
			s0 + (s1 - s0) * p_weight,
			blend_angle(get_skew(), p_transform.get_skew(), p_weight),
			columns[2] + (p_transform.columns[2] - columns[2]) * p_weight);
}

Transform2D::operator String() const {
	return "[X: " + String(columns[0]) + ", Y: " + String(columns[1]) + ", O: " + String(columns[2]) + "]";
}
