#pragma once

// TransformInterpolator: blends the transform of the previous physics tick with the current one
// by a fraction (0 gives the previous, 1 the current; not clamped). Bases that are rotations,
// possibly with per-axis scale, are slerped; any other basis is blended linearly. Static pure
// functions: no state, callable from any thread, nothing allocated.

#include "core/math/math_defs.h"

struct Basis;
struct Quaternion;
struct Transform2D;
struct Transform3D;
struct Vector3;

class TransformInterpolator {
public:
	enum Method : int {
		METHOD_LERP, // Element-wise blend of the basis, with a guard against vanishing rows.
		METHOD_SLERP, // Quaternion slerp between two pure rotations.
		METHOD_SCALED_SLERP, // Slerp of the rotations with per-axis scale removed, scale blended.
	};

	static void interpolate_transform_2d(const Transform2D &p_prev, const Transform2D &p_curr, Transform2D &r_result, real_t p_fraction);
	static void interpolate_transform_3d(const Transform3D &p_prev, const Transform3D &p_curr, Transform3D &r_result, real_t p_fraction);
	/// Chooses the method both bases allow and applies it.
	static void interpolate_basis(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction);
	static void interpolate_basis_via_method(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction, Method p_method);

	// Steps of the above, public for their tests.

	/// The method one basis allows; fills r_quat with its rotation when it allows a slerp.
	static Method _test_basis(Basis p_basis, bool p_needed_normalize, Quaternion &r_quat);
	/// Whether b·bᵀ is the identity within p_epsilon, element by element.
	static bool _basis_is_orthogonal(const Basis &p_basis, real_t p_epsilon);
	/// The quaternion of a rotation matrix, without any validity check.
	static Quaternion _basis_to_quat_unchecked(const Basis &p_basis);
	/// Slerp between the rotations of two orthonormal bases, without renormalising.
	static Basis _basis_slerp_unchecked(Basis p_from, Basis p_to, real_t p_fraction);
	/// Gram-Schmidt on the columns in place; returns the three former column lengths.
	static Vector3 _basis_orthonormalize(Basis &r_basis);
};
