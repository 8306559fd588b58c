/*
 * Blends two transforms for a moment between ticks. In 3D the origin is blended linearly, while
 * the basis goes through a classification that picks a linear blend or a slerp, then through the
 * code for that method. In 2D a change of handedness is caught first, and other pairs go to
 * Transform2D::interpolate_with. The unchecked helpers rely on that classification or on a prior
 * orthonormalisation, so callers of the single steps must meet those conditions themselves.
 */
#include "core/math/transform_interpolator.h"

#include "core/math/math_funcs.h"
#include "core/math/quaternion.h"
#include "core/math/transform_2d.h"
#include "core/math/transform_3d.h"

#include <cmath>

namespace {

// Normalises in place and returns the former length (0 for a zero vector, which stays zero).
real_t normalize_returning_length(Vector3 &r_vector) {
	const real_t length_sq = r_vector.x * r_vector.x + r_vector.y * r_vector.y + r_vector.z * r_vector.z;
	// Guards the division below. A vector so short that its squares underflow to 0 is treated as
	// zero too.
	if (length_sq == 0) {
		r_vector = Vector3();
		return 0;
	}
	const real_t length = Math::sqrt(length_sq);
	r_vector = Vector3(r_vector.x / length, r_vector.y / length, r_vector.z / length);
	return length;
}

} // namespace

void TransformInterpolator::interpolate_transform_2d(const Transform2D &p_prev, const Transform2D &p_curr, Transform2D &r_result, real_t p_fraction) {
	// A NaN determinant counts as negative.
	const bool prev_non_negative = p_prev.determinant() >= 0;
	const bool curr_non_negative = p_curr.determinant() >= 0;
	if (prev_non_negative != curr_non_negative) {
		// The handedness flips between the ticks: the axes cannot be blended.
		const Vector2 &o0 = p_prev.columns[2];
		const Vector2 &o1 = p_curr.columns[2];
		// The current axes apply at once, whatever the fraction; only the origin glides. The
		// result is complete before r_result is written, so r_result may be one of the inputs.
		const Transform2D result(p_curr.columns[0], p_curr.columns[1], o0 + (o1 - o0) * p_fraction);
		r_result = result;
		return;
	}
	r_result = p_prev.interpolate_with(p_curr, p_fraction);
}

void TransformInterpolator::interpolate_transform_3d(const Transform3D &p_prev, const Transform3D &p_curr, Transform3D &r_result, real_t p_fraction) {
	const Vector3 origin = p_prev.origin + (p_curr.origin - p_prev.origin) * p_fraction;
	Basis basis;
	interpolate_basis(p_prev.basis, p_curr.basis, basis, p_fraction);
	r_result.basis = basis;
	r_result.origin = origin;
}

void TransformInterpolator::interpolate_basis(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction) {
	Quaternion q0;
	Method method = _test_basis(p_prev, false, q0);
	if (method != METHOD_LERP) {
		Quaternion q1;
		method = _test_basis(p_curr, false, q1);
		if (method != METHOD_LERP) {
			const real_t dot = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
			// The dot product is the cosine of half the angle between the rotations, so this
			// tolerance takes in rotations up to about 0.5 degrees apart. The absolute value is
			// needed because q and -q are the same rotation.
			if (1 - Math::abs(dot) <= 0.00001f) {
				// Equal rotations (either sign): a linear blend is exact and cheaper.
				method = METHOD_LERP;
			}
		}
	}
	interpolate_basis_via_method(p_prev, p_curr, r_result, p_fraction, method);
}

void TransformInterpolator::interpolate_basis_via_method(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction, Method p_method) {
	switch (p_method) {
		case METHOD_SLERP: {
			// Expects two orthonormal bases; lengths are not looked at here.
			r_result = _basis_slerp_unchecked(p_prev, p_curr, p_fraction);
		} break;
		case METHOD_SCALED_SLERP: {
			Basis prev = p_prev;
			Basis curr = p_curr;
			const Vector3 lengths_prev = _basis_orthonormalize(prev);
			const Vector3 lengths_curr = _basis_orthonormalize(curr);
			Basis result = _basis_slerp_unchecked(prev, curr, p_fraction);
			const Vector3 lengths = lengths_prev + (lengths_curr - lengths_prev) * p_fraction;
			for (Vector3 &row : result.rows) {
				// The lengths belong to columns, so x, y and z of every row get their own factor.
				// Lengths (2, 1, 1) double the first column only.
				row = Vector3(row.x * lengths.x, row.y * lengths.y, row.z * lengths.z);
			}
			r_result = result;
		} break;
		default: {
			Basis result = p_prev.lerp(p_curr, p_fraction);
			// Keep rows from vanishing; a different component per row keeps them apart.
			constexpr real_t GUARD = 0.0001f;
			for (int n = 0; n < 3; n++) {
				if (result.rows[n].length_squared() < GUARD * GUARD) {
					// Halfway between the identity and a basis mirrored in X, row 0 is (0, 0, 0)
					// and becomes (0.0001, 0, 0), so the determinant is 0.0001 instead of 0.
					result.rows[n][n] = GUARD;
				}
			}
			r_result = result;
		} break;
	}
}

// Works on its own copy of the basis. r_quat may be written even when the answer is METHOD_LERP,
// so use it only with the other two answers.
TransformInterpolator::Method TransformInterpolator::_test_basis(Basis p_basis, bool p_needed_normalize, Quaternion &r_quat) {
	Vector3 columns[3] = { p_basis.get_column(0), p_basis.get_column(1), p_basis.get_column(2) };
	const real_t al[3] = { columns[0].length_squared(), columns[1].length_squared(), columns[2].length_squared() };

	if (p_needed_normalize || !Math::is_equal_approx(al[0], real_t(1), 0.001f) || !Math::is_equal_approx(al[1], real_t(1), 0.001f) || !Math::is_equal_approx(al[2], real_t(1), 0.001f)) {
		// Squared lengths: a column shorter than about 0.003 has no dependable direction, and a
		// zero one would divide by zero below.
		if (al[0] < 0.00001f || al[1] < 0.00001f || al[2] < 0.00001f) {
			return METHOD_LERP;
		}
		for (int i = 0; i < 3; i++) {
			columns[i] /= Math::sqrt(al[i]);
		}
		p_basis.set_columns(columns[0], columns[1], columns[2]);
		p_needed_normalize = true;
	}

	if (!Math::is_equal_approx(p_basis.determinant(), real_t(1), 0.01f)) {
		return METHOD_LERP; // Also rejects mirrored bases.
	}
	// The determinant alone is too lenient. Two unit columns 8 degrees off square still give about
	// 0.990 and pass, but their product with the transpose has about 0.14 off the diagonal and
	// fails here.
	if (!_basis_is_orthogonal(p_basis, 0.01f)) {
		return METHOD_LERP;
	}
	r_quat = _basis_to_quat_unchecked(p_basis);
	if (!r_quat.is_normalized()) {
		return METHOD_LERP;
	}
	return p_needed_normalize ? METHOD_SCALED_SLERP : METHOD_SLERP;
}

bool TransformInterpolator::_basis_is_orthogonal(const Basis &p_basis, real_t p_epsilon) {
	const Basis m = p_basis * p_basis.transposed();
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			// The diagonal must be 1, so scale fails as well as skew: a uniform scale of 2 gives 4
			// there.
			if (!Math::is_equal_approx(m.rows[r][c], r == c ? real_t(1) : real_t(0), p_epsilon)) {
				return false;
			}
		}
	}
	return true;
}

Quaternion TransformInterpolator::_basis_to_quat_unchecked(const Basis &p_basis) {
	// Basis::get_quaternion is this very conversion and checks nothing.
	return p_basis.get_quaternion();
}

Basis TransformInterpolator::_basis_slerp_unchecked(Basis p_from, Basis p_to, real_t p_fraction) {
	const Quaternion q0 = _basis_to_quat_unchecked(p_from);
	Quaternion q1 = _basis_to_quat_unchecked(p_to);

	real_t cosom = q0.dot(q1);
	// Negating one quaternion keeps its rotation but makes the blend take the shorter way round.
	if (cosom < 0) {
		cosom = -cosom;
		q1 = -q1;
	}
	real_t scale0, scale1;
	// Near-equal rotations would divide by a sine close to 0. A cosine rounded slightly above 1
	// also takes the linear branch and so never reaches acos.
	if (1 - cosom > 0.00001f) {
		const real_t omega = Math::acos(cosom);
		const real_t sinom = Math::sin(omega);
		// For rotations 90 degrees apart omega is 45 degrees; at fraction 0.5 both weights are
		// sin(22.5°) / sin(45°), about 0.541, which keeps the quaternion at unit length.
		scale0 = Math::sin((1 - p_fraction) * omega) / sinom;
		scale1 = Math::sin(p_fraction * omega) / sinom;
	} else {
		scale0 = 1 - p_fraction;
		scale1 = p_fraction;
	}
	const Quaternion q(
			scale0 * q0.x + scale1 * q1.x,
			scale0 * q0.y + scale1 * q1.y,
			scale0 * q0.z + scale1 * q1.z,
			scale0 * q0.w + scale1 * q1.w);
	return Basis(q);
}

Vector3 TransformInterpolator::_basis_orthonormalize(Basis &r_basis) {
	Vector3 x = r_basis.get_column(0);
	Vector3 y = r_basis.get_column(1);
	Vector3 z = r_basis.get_column(2);

	const real_t len_x = normalize_returning_length(x);
	// Relies on x being a unit vector by now. The length taken next is what remains of y: for
	// columns (1, 0, 0) and (1, 1, 0) it is 1, not 1.414.
	y = y - x * x.dot(y);
	const real_t len_y = normalize_returning_length(y);
	z = z - x * x.dot(z) - y * y.dot(z);
	const real_t len_z = normalize_returning_length(z);

	r_basis.set_columns(x, y, z);
	return Vector3(len_x, len_y, len_z);
}
