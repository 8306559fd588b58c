/*
 * Checks how two transforms are blended when the method is picked from the shape of their bases.
 * Each basis is classified first: a sheared, mirrored or vanishing one forces a linear blend, a
 * pure rotation allows a plain spherical one, and a scaled rotation asks for a spherical blend
 * with separate axis lengths. The second basis decides between the two spherical forms, and nearly
 * equal rotations drop back to linear. Helpers replay that choice and run the blend, so tests can
 * check the chosen method and its result separately. The tests keep no shared state.
 */
#include "core/math/transform_interpolator.h"

#include "core/math/quaternion.h"
#include "core/math/transform_2d.h"
#include "core/math/transform_3d.h"
#include "tests/core/math/rotation_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotation_test;

namespace {

using TI = TransformInterpolator;

TI::Method method_for(const Basis &p_prev, const Basis &p_curr) {
	// The choice made by interpolate_basis, replayed from its public steps.
	Quaternion q0, q1;
	// A linear verdict on the first basis ends the choice, so q0 is used only once it has been
	// filled.
	if (TI::_test_basis(p_prev, false, q0) == TI::METHOD_LERP) {
		return TI::METHOD_LERP;
	}
	const TI::Method method = TI::_test_basis(p_curr, false, q1);
	// q and -q describe the same rotation, so the absolute dot product is compared. Equal
	// rotations give 1 - 1 = 0 and blend linearly, while a quarter turn from identity gives about
	// 1 - 0.707 = 0.293 and stays spherical.
	if (method == TI::METHOD_LERP || 1 - std::abs(q0.dot(q1)) <= 0.00001f) {
		return TI::METHOD_LERP;
	}
	// This is the second basis's verdict. Whether the first one was scaled has no say here.
	return method;
}

Basis interpolated(const Basis &p_prev, const Basis &p_curr, real_t p_fraction) {
	Basis result;
	TI::interpolate_basis(p_prev, p_curr, result, p_fraction);
	return result;
}

} // namespace

TEST(TransformInterpolator, TestBasisClassifiesBases) {
	struct Case {
		const char *name;
		Basis basis;
		TI::Method expected;
	};
	// A turn about three axes leaves no column on a coordinate axis, so the checks can't pass just
	// because entries are zero.
	const Basis r = Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f));
	const Case cases[] = {
		{ "identity", Basis(), TI::METHOD_SLERP },
		{ "rotation", r, TI::METHOD_SLERP },
		{ "scaled rotation", r * Basis::from_scale(Vector3(2, 1, 0.5f)), TI::METHOD_SCALED_SLERP },
		{ "mirrored", r * Basis::from_scale(Vector3(1, 1, -1)), TI::METHOD_LERP },
		{ "sheared", Basis(1, 0.3f, 0, 0, 1, 0, 0, 0, 1), TI::METHOD_LERP },
		{ "vanishing column", Basis::from_scale(Vector3(1, 0.003f, 1)), TI::METHOD_LERP },
		{ "zero", Basis(0, 0, 0, 0, 0, 0, 0, 0, 0), TI::METHOD_LERP },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Quaternion q;
		EXPECT_EQ(TI::_test_basis(c.basis, false, q), c.expected);
		// The quaternion is compared only for the spherical verdicts, since a linear blend has no
		// use for one.
		if (c.expected != TI::METHOD_LERP) {
			EXPECT_TRUE(same_rotation(q, c.basis.get_rotation_quaternion()));
		}
	}
	// A caller that already normalised asks for the scaled form.
	Quaternion q;
	// The same r gave METHOD_SLERP in the table above. Passing true changes the answer although
	// the basis is a pure rotation.
	EXPECT_EQ(TI::_test_basis(r, true, q), TI::METHOD_SCALED_SLERP);
}

TEST(TransformInterpolator, IdenticalRotationsBlendLinearly) {
	const Basis r = Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f));
	EXPECT_EQ(method_for(r, r), TI::METHOD_LERP);
	for (real_t f : { 0.0f, 0.3f, 1.0f }) {
		EXPECT_TRUE(near(interpolated(r, r, f), r)) << f;
	}
	// The same rotation with the opposite quaternion sign also counts as equal.
	EXPECT_EQ(method_for(Basis(Quaternion(0, 0, 0, 1)), Basis(Quaternion(0, 0, 0, -1))), TI::METHOD_LERP);
}

TEST(TransformInterpolator, SlerpKeepsUnitColumns) {
	const Basis from;
	const Basis to = rot_y(HALF_PI);
	EXPECT_EQ(method_for(from, to), TI::METHOD_SLERP);
	const Basis mid = interpolated(from, to, 0.5f);
	// Halfway through a quarter turn must be exactly an eighth turn, with columns still of length
	// 1.
	EXPECT_TRUE(near(mid, rot_y(HALF_PI / 2)));
	EXPECT_NEAR(mid.get_column(0).length(), 1, 1e-6f);
	// A linear blend would shrink the columns.
	EXPECT_NEAR(from.lerp(to, 0.5f).get_column(0).length(), 0.70710677f, 1e-6f);
}

TEST(TransformInterpolator, EqualRotationsWithScaleBlendLinearly) {
	const Basis r = rot_y(HALF_PI);
	const Basis prev = r * Basis::from_scale(Vector3(2, 2, 2));
	const Basis curr = r * Basis::from_scale(Vector3(4, 4, 4));
	EXPECT_EQ(method_for(prev, curr), TI::METHOD_LERP);
	const Basis mid = interpolated(prev, curr, 0.5f);
	// Matching columns point the same way, so a linear blend changes only their length: (2 + 4) /
	// 2 = 3 on each axis.
	EXPECT_TRUE(near(mid.get_scale_abs(), Vector3(3, 3, 3)));
}

TEST(TransformInterpolator, ScaledSlerpBlendsAxisLengths) {
	const Basis prev = rot_x(0.4f) * Basis::from_scale(Vector3(2, 1, 1));
	const Basis curr = rot_z(1.2f) * Basis::from_scale(Vector3(1, 3, 1));
	EXPECT_EQ(method_for(prev, curr), TI::METHOD_SCALED_SLERP);
	const Basis mid = interpolated(prev, curr, 0.5f);
	// Axis lengths blend one by one: (2 + 1) / 2 = 1.5, (1 + 3) / 2 = 2 and (1 + 1) / 2 = 1.
	EXPECT_TRUE(near(mid.get_scale_abs(), Vector3(1.5f, 2, 1)));
	// Lengths are applied to the blended rotation's own axes, so the columns stay at right angles.
	// A direct matrix blend would not ensure that.
	EXPECT_TRUE(mid.is_orthogonal());
	EXPECT_TRUE(same_rotation(mid.get_rotation_quaternion(), rot_x(0.4f).get_quaternion().slerp(rot_z(1.2f).get_quaternion(), 0.5f)));
}

TEST(TransformInterpolator, OnlyPrevNeedingNormalizeGivesPlainSlerp) {
	// Each side is tested on its own: curr's plain rotation decides the method.
	const Basis prev = rot_x(0.4f) * Basis::from_scale(Vector3(2, 2, 2));
	const Basis curr = rot_z(1.2f);
	EXPECT_EQ(method_for(prev, curr), TI::METHOD_SLERP);
	// Plain slerp of a scaled basis reads its rotation from the unnormalised matrix.
	Basis expected;
	// Forcing the method gives the reference value. The test thus pins which path is taken and
	// makes no claim about the scale that comes out.
	TI::interpolate_basis_via_method(prev, curr, expected, 0.5f, TI::METHOD_SLERP);
	EXPECT_TRUE(near(interpolated(prev, curr, 0.5f), expected));
}

TEST(TransformInterpolator, DegenerateBasesFallBackToLerp) {
	const Basis r = rot_y(0.8f);
	const Basis bad[] = {
		Basis::from_scale(Vector3(1, 0.003f, 1)),
		Basis(1, 0.3f, 0, 0, 1, 0, 0, 0, 1),
		Basis::from_scale(Vector3(-1, 1, 1)),
	};
	for (const Basis &b : bad) {
		SCOPED_TRACE(utf8_of(b));
		// Each bad basis is tried on both sides, because either one alone must be enough to rule
		// out a spherical blend.
		EXPECT_EQ(method_for(b, r), TI::METHOD_LERP);
		EXPECT_EQ(method_for(r, b), TI::METHOD_LERP);
		EXPECT_TRUE(near(interpolated(b, r, 0.25f), b.lerp(r, 0.25f)));
	}
}

TEST(TransformInterpolator, LinearBlendGuardsVanishingRows) {
	const Basis b = Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f));
	const Basis negated = b * -1.0f;
	Basis result;
	TI::interpolate_basis_via_method(b, negated, result, 0.5f, TI::METHOD_LERP);
	// Halfway between b and -b every row is zero. Each row is replaced by 0.0001 on its own axis,
	// which keeps the result from collapsing to a zero matrix.
	EXPECT_EQ(result, Basis(0.0001f, 0, 0, 0, 0.0001f, 0, 0, 0, 0.0001f));
	// Unknown method values blend linearly too.
	Basis other;
	TI::interpolate_basis_via_method(b, negated, other, 0.5f, TI::Method(7));
	EXPECT_EQ(other, result);
	// Rows that stay long enough are untouched; the fraction is not clamped.
	TI::interpolate_basis_via_method(Basis(), Basis::from_scale(Vector3(2, 2, 2)), result, 1.5f, TI::METHOD_LERP);
	EXPECT_EQ(result, Basis::from_scale(Vector3(2.5f, 2.5f, 2.5f)));
}

TEST(TransformInterpolator, OrthonormalizeReturnsColumnLengths) {
	Basis b = Basis::from_scale(Vector3(2, 0, 3));
	const Vector3 lengths = TI::_basis_orthonormalize(b);
	// A zero column reports length 0 and stays zero, where dividing by its length would give NaN.
	// The other columns are still normalised.
	EXPECT_EQ(lengths, Vector3(2, 0, 3));
	EXPECT_EQ(b.get_column(0), Vector3(1, 0, 0));
	EXPECT_EQ(b.get_column(1), Vector3(0, 0, 0));
	EXPECT_EQ(b.get_column(2), Vector3(0, 0, 1));

	Basis sheared(2, 1, 0.5f, 0.3f, 3, 1, 1, 0.2f, 4);
	const Basis expected = sheared.orthonormalized();
	// Must be read before the call below, which overwrites the basis in place.
	const Vector3 first = sheared.get_column(0);
	EXPECT_NEAR(TI::_basis_orthonormalize(sheared).x, first.length(), 1e-6f);
	EXPECT_TRUE(near(sheared, expected));
}

TEST(TransformInterpolator, OrthogonalityTolerance) {
	EXPECT_TRUE(TI::_basis_is_orthogonal(Basis(), 0.01f));
	// The tolerance bounds how far the axes may lean: a shear of 0.004 passes at 0.01 and 0.02
	// does not. The last case has perfect right angles but one length of 1.01, so unit length is
	// required as well.
	EXPECT_TRUE(TI::_basis_is_orthogonal(Basis(1, 0.004f, 0, 0, 1, 0, 0, 0, 1), 0.01f));
	EXPECT_FALSE(TI::_basis_is_orthogonal(Basis(1, 0.02f, 0, 0, 1, 0, 0, 0, 1), 0.01f));
	EXPECT_FALSE(TI::_basis_is_orthogonal(Basis::from_scale(Vector3(1, 1, 1.01f)), 0.01f));
}

TEST(TransformInterpolator, Transform3DBlendsOriginAndBasis) {
	const Transform3D prev(Basis(), Vector3(1, 2, 3));
	const Transform3D curr(rot_y(HALF_PI), Vector3(3, 2, -1));
	Transform3D result;
	TI::interpolate_transform_3d(prev, curr, result, 0.5f);
	EXPECT_TRUE(near(result.origin, Vector3(2, 2, 1)));
	EXPECT_TRUE(near(result.basis, rot_y(HALF_PI / 2)));
	// Extrapolation is allowed.
	TI::interpolate_transform_3d(prev, curr, result, 2);
	EXPECT_TRUE(near(result.origin, Vector3(5, 2, -5)));
	// The result may alias an input.
	Transform3D alias = prev;
	TI::interpolate_transform_3d(alias, curr, alias, 0.5f);
	EXPECT_TRUE(near(alias.origin, Vector3(2, 2, 1)));
}

TEST(TransformInterpolator, Transform2DHandednessFlip) {
	const Transform2D prev(0.3f, Vector2(1, 1), 0, Vector2(0, 0));
	const Transform2D curr(Vector2(0, 2), Vector2(3, 0), Vector2(4, 8)); // Determinant -6.
	Transform2D result;
	// The determinants are 1 and -6, so no blend exists that avoids a collapsed basis. The basis
	// jumps to curr at once, even at a quarter of the way, while the origin still blends: (4, 8) *
	// 0.25 = (1, 2).
	TI::interpolate_transform_2d(prev, curr, result, 0.25f);
	EXPECT_EQ(result.columns[0], curr.columns[0]);
	EXPECT_EQ(result.columns[1], curr.columns[1]);
	EXPECT_EQ(result.get_origin(), Vector2(1, 2));

	// Same handedness: the decomposed blend.
	const Transform2D other(1.3f, Vector2(2, 2), 0, Vector2(4, 8));
	TI::interpolate_transform_2d(prev, other, result, 0.5f);
	EXPECT_TRUE(near(result, prev.interpolate_with(other, 0.5f)));

	// A zero determinant counts as non-negative.
	const Transform2D flat(Vector2(1, 0), Vector2(2, 0), Vector2(0, 0));
	TI::interpolate_transform_2d(flat, prev, result, 0.5f);
	EXPECT_TRUE(near(result, flat.interpolate_with(prev, 0.5f)));
	const Transform2D mirrored(Vector2(1, 0), Vector2(0, -1), Vector2(0, 0));
	// Flat has determinant 0 and mirrored has -1. Zero sides with the positive ones, so this pair
	// counts as a flip and takes the second basis unchanged.
	TI::interpolate_transform_2d(flat, mirrored, result, 0.5f);
	EXPECT_EQ(result.columns[1], Vector2(0, -1));
}
