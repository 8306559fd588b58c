/*
 * Pins the behaviour of Basis, a 3x3 matrix stored by rows and read here mainly by columns, and of
 * the Vector3 functions built on it. Results are compared with hand-computed numbers or with
 * products of the rot_x, rot_y and rot_z helpers, which fixes turning direction and multiplication
 * order. Exact equality is used where no rounding difference is accepted, and near() or
 * EXPECT_NEAR where some is. GENERAL_BASIS is shared and const, so tests that modify a matrix work
 * on a copy. ErrorCapture collects reported errors, letting tests check their text, their number
 * or their absence.
 */
#include "core/math/basis.h"

#include "core/math/quaternion.h"
#include "tests/core/math/rotation_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotation_test;

namespace {

// A general matrix with no special structure.
const Basis GENERAL_BASIS(2, 1, 0.5f, 0.3f, 3, 1, 1, 0.2f, 4);

// Position matters: the composition test pairs entry i with entry i of its table of products, so
// the two lists must be reordered together. X, Y and Z each stand in the middle twice.
const EulerOrder ALL_ORDERS[] = { EULER_ORDER_XYZ, EULER_ORDER_XZY, EULER_ORDER_YXZ, EULER_ORDER_YZX, EULER_ORDER_ZXY, EULER_ORDER_ZYX };

} // namespace

TEST(Basis, TextFormListsColumns) {
	EXPECT_EQ(utf8_of(Basis()), "[X: (1.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0), Z: (0.0, 0.0, 1.0)]");
	// The nine arguments fill the rows (1, 2, 3), (4, 5, 6) and (7, 8, 9.5), while the text reads
	// down the columns, so X prints as 1, 4, 7.
	EXPECT_EQ(utf8_of(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9.5f)), "[X: (1.0, 4.0, 7.0), Y: (2.0, 5.0, 8.0), Z: (3.0, 6.0, 9.5)]");
	EXPECT_EQ(utf8_of(Basis(-0.25f, 0, 0, 0, 1, 0, 0, 0, 1)), "[X: (-0.25, 0.0, 0.0), Y: (0.0, 1.0, 0.0), Z: (0.0, 0.0, 1.0)]");
}

TEST(Basis, ColumnsAndRows) {
	Basis b = GENERAL_BASIS;
	EXPECT_EQ(b.get_column(1), Vector3(1, 3, 0.2f));
	b.set_column(2, Vector3(7, 8, 9));
	// Setting column 2 touches only the last element of each row: (2, 1, 0.5) becomes (2, 1, 7).
	EXPECT_EQ(b.rows[0], Vector3(2, 1, 7));
	EXPECT_EQ(b.rows[2], Vector3(1, 0.2f, 9));
	EXPECT_EQ(b.get_main_diagonal(), Vector3(2, 3, 9));
	EXPECT_EQ(GENERAL_BASIS.transposed().get_column(0), GENERAL_BASIS.rows[0]);
	EXPECT_EQ(GENERAL_BASIS.xform(Vector3(1, 0, 0)), GENERAL_BASIS.get_column(0));
	// xform_inv multiplies by the transpose, so the Y unit vector picks out row 1. That equals the
	// true inverse only for an orthonormal matrix, which GENERAL_BASIS is not; use inverse() for a
	// matrix like this one.
	EXPECT_EQ(GENERAL_BASIS.xform_inv(Vector3(0, 1, 0)), GENERAL_BASIS.rows[1]);
}

TEST(Basis, ProductAppliesRightFactorFirst) {
	const Basis rz = rot_z(HALF_PI);
	const Basis rx = rot_x(HALF_PI);
	const Vector3 v(1, 0, 0);
	// Rz turns X into Y, then Rx turns Y into Z.
	EXPECT_TRUE(near((rx * rz).xform(v), Vector3(0, 0, 1)));
	EXPECT_TRUE(near(rx.xform(rz.xform(v)), (rx * rz).xform(v)));
	Basis b = rx;
	// The in-place product puts the new factor on the right, so rz acts on a vector before rx
	// does.
	b *= rz;
	EXPECT_EQ(b, rx * rz);
}

TEST(Basis, InverseAndDeterminant) {
	// Expansion down the first column (2, 0.3, 1): 2 * 11.8 - 0.3 * 3.9 + 1 * -0.5 = 23.6 - 1.17 -
	// 0.5 = 21.93.
	EXPECT_NEAR(GENERAL_BASIS.determinant(), 2 * (3 * 4 - 0.2f * 1) - 0.3f * (1 * 4 - 0.2f * 0.5f) + 1 * (1 * 1 - 3 * 0.5f), 1e-5f);
	EXPECT_TRUE(near(GENERAL_BASIS * GENERAL_BASIS.inverse(), Basis()));
	EXPECT_TRUE(near(GENERAL_BASIS.inverse() * GENERAL_BASIS, Basis()));
	Basis b = GENERAL_BASIS;
	b.invert();
	EXPECT_EQ(b, GENERAL_BASIS.inverse());
	// For a pure rotation the inverse is the transpose, which gives a check that does not depend
	// on the cofactor arithmetic.
	EXPECT_TRUE(near(rot_y(0.3f).inverse(), rot_y(0.3f).transposed()));
}

TEST(Basis, SingularInverseGivesNonFiniteElementsSilently) {
	ErrorCapture ec;
	// The second row is twice the first, so the determinant is 4 + 8 - 12 = 0. Small whole numbers
	// keep this exact, which is why the next check can compare with 0 directly.
	const Basis singular(1, 2, 3, 2, 4, 6, 1, 0, 1);
	EXPECT_EQ(singular.determinant(), 0);
	// Inverting does not report a zero determinant. Callers that may hold a singular matrix have
	// to test the determinant beforehand or is_finite() afterwards.
	const Basis inv = singular.inverse();
	EXPECT_FALSE(inv.is_finite());
	EXPECT_TRUE(std::isinf(inv.rows[0].x) || std::isnan(inv.rows[0].x));
	EXPECT_TRUE(ec.empty());
}

TEST(Basis, ScaleSidesAndSignedScale) {
	const Vector3 s(2, 3, 5);
	EXPECT_EQ(Basis::from_scale(s), Basis(2, 0, 0, 0, 3, 0, 0, 0, 5));
	// scaled() acts after the basis, in the parent's space, and so multiplies rows: row 0 by 2 and
	// row 2 by 5. scaled_local() acts before it and multiplies columns instead.
	const Basis parent = GENERAL_BASIS.scaled(s);
	EXPECT_EQ(parent.rows[0], GENERAL_BASIS.rows[0] * 2);
	EXPECT_EQ(parent.rows[2], GENERAL_BASIS.rows[2] * 5);
	const Basis local = GENERAL_BASIS.scaled_local(s);
	EXPECT_EQ(local.get_column(0), GENERAL_BASIS.get_column(0) * 2);
	EXPECT_EQ(local.get_column(2), GENERAL_BASIS.get_column(2) * 5);

	const Basis r = Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f));
	// Negating all three axes gives a determinant of -30. The signed scale reports that mirroring
	// as a minus on every axis, while get_scale_abs() returns plain column lengths.
	const Basis mirrored = r * Basis::from_scale(Vector3(-2, -3, -5));
	EXPECT_TRUE(near(mirrored.get_scale(), Vector3(-2, -3, -5)));
	EXPECT_TRUE(near(mirrored.get_scale_abs(), Vector3(2, 3, 5)));
	// A quaternion cannot hold a reflection, so the mirroring and the scale must be taken out
	// first. What remains is r, and the same holds for the Euler angles below.
	EXPECT_TRUE(same_rotation(mirrored.get_rotation_quaternion(), r.get_quaternion()));
	EXPECT_TRUE(near(mirrored.get_euler_normalized(), Vector3(0.3f, -0.7f, 1.1f)));
	// A singular matrix has no sign to give, so the signed scale is zero on every axis even though
	// the columns themselves are not zero.
	EXPECT_EQ(Basis(1, 2, 3, 2, 4, 6, 1, 0, 1).get_scale(), Vector3(0, 0, 0));
}

TEST(Basis, UniformScaleAveragesRowLengths) {
	// Row lengths are 2.2913, 3.1765 and 4.1280, with a mean of 3.1986. Column lengths 2.2561,
	// 3.1686 and 4.1533 average 3.1927, so the tight tolerance tells the two apart.
	EXPECT_NEAR(GENERAL_BASIS.get_uniform_scale(), 3.1985724f, 1e-6f);
	const Vector3 columns = GENERAL_BASIS.get_scale_abs();
	EXPECT_NEAR((columns.x + columns.y + columns.z) / 3, 3.1926702f, 1e-6f);
}

TEST(Basis, AxisAngleMatchesSingleAxisRotations) {
	EXPECT_TRUE(near(Basis(Vector3(1, 0, 0), 0.4f), rot_x(0.4f)));
	EXPECT_TRUE(near(Basis(Vector3(0, 1, 0), 0.4f), rot_y(0.4f)));
	EXPECT_TRUE(near(Basis(Vector3(0, 0, 1), 0.4f), rot_z(0.4f)));
	// Positive angles turn counter-clockwise looking down the axis: X goes towards Y about Z.
	EXPECT_TRUE(near(Basis(Vector3(0, 0, 1), HALF_PI).xform(Vector3(1, 0, 0)), Vector3(0, 1, 0)));
}

TEST(Basis, RotationSides) {
	const Vector3 axis = Vector3(1, 2, 3).normalized();
	// rotated() multiplies from the left, turning about an axis given in the parent's space.
	// rotated_local() multiplies from the right, so its axis is read in the basis's own space.
	EXPECT_TRUE(near(GENERAL_BASIS.rotated(axis, 0.5f), Basis(axis, 0.5f) * GENERAL_BASIS));
	EXPECT_TRUE(near(GENERAL_BASIS.rotated_local(axis, 0.5f), GENERAL_BASIS * Basis(axis, 0.5f)));
	Basis b = GENERAL_BASIS;
	b.rotate(axis, 0.5f);
	EXPECT_EQ(b, GENERAL_BASIS.rotated(axis, 0.5f));
	b = GENERAL_BASIS;
	b.rotate_local(axis, 0.5f);
	EXPECT_EQ(b, GENERAL_BASIS.rotated_local(axis, 0.5f));
	EXPECT_TRUE(near(GENERAL_BASIS.rotated(Quaternion(axis, 0.5f)), Basis(axis, 0.5f) * GENERAL_BASIS));
}

TEST(Basis, EulerOrdersComposeTheirFactors) {
	const Vector3 e(0.3f, -0.7f, 1.1f);
	const Basis x = rot_x(e.x), y = rot_y(e.y), z = rot_z(e.z);
	// Entries follow ALL_ORDERS. The name reads left to right like the product, so in XYZ the Z
	// rotation reaches a vector first.
	const Basis expected[] = { x * y * z, x * z * y, y * x * z, y * z * x, z * x * y, z * y * x };
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(near(Basis::from_euler(e, ALL_ORDERS[i]), expected[i]));
	}
	// The default order is YXZ.
	EXPECT_EQ(Basis::from_euler(e), Basis::from_euler(e, EULER_ORDER_YXZ));
}

TEST(Basis, EulerRoundTripsInEveryOrder) {
	// Middle angles inside (-pi/2, pi/2) come back as given.
	const Vector3 angles[] = { Vector3(0.3f, -0.7f, 1.1f), Vector3(-1.2f, 0.2f, -1.4f), Vector3(0, 0, 0), Vector3(0.01f, 1.2f, -0.5f) };
	// Every component stays within 1.5708 of zero, because X, Y and Z each become the middle angle
	// in some order. A larger middle angle would come back as a different triple.
	for (const Vector3 &e : angles) {
		for (EulerOrder order : ALL_ORDERS) {
			SCOPED_TRACE(testing::Message() << "order " << int(order) << " angles " << utf8_of(e));
			Basis b;
			b.set_euler(e, order);
			EXPECT_TRUE(near(b.get_euler(order), e, 2e-5f));
		}
	}
	// Wider angles come back as an equivalent triple that rebuilds the same matrix.
	const Vector3 wide(-2.8f, 2.0f, 3.0f);
	// All three wide angles exceed pi/2 in size, so whichever one is in the middle is out of
	// range. Only the rebuilt matrices are compared, since the triples may differ.
	for (EulerOrder order : ALL_ORDERS) {
		SCOPED_TRACE(int(order));
		const Basis b = Basis::from_euler(wide, order);
		const Vector3 e = b.get_euler(order);
		EXPECT_TRUE(near(Basis::from_euler(e, order), b, 2e-5f));
	}
}

TEST(Basis, EulerGimbalLockMergesOuterAngles) {
	// Middle angle at +-90 degrees in every order: the rebuilt matrix must still match.
	for (EulerOrder order : ALL_ORDERS) {
		for (real_t middle : { HALF_PI, -HALF_PI }) {
			SCOPED_TRACE(testing::Message() << "order " << int(order) << " middle " << middle);
			Vector3 e(0.4f, 0.2f, 0.3f);
			// The middle factor is the second letter of the order.
			const int middle_axis[] = { 1, 2, 0, 2, 0, 1 };
			// The enum value itself is the index, so the values must run from 0 to 5 in the order
			// of ALL_ORDERS. For YXZ the entry is 0, and X receives the right angle.
			e[middle_axis[order]] = middle;
			const Basis b = Basis::from_euler(e, order);
			EXPECT_TRUE(near(Basis::from_euler(b.get_euler(order), order), b, 1e-5f));
		}
	}
	EXPECT_EQ(rot_y(HALF_PI).get_euler(EULER_ORDER_XYZ), Vector3(0, 1.5707964f, 0));
	// With Y at 90 degrees the X and Z rotations turn about the same line, so only their sum is
	// defined. X takes 0.4 + 0.2 = 0.6 and Z is set to 0.
	EXPECT_TRUE(near(Basis::from_euler(Vector3(0.4f, HALF_PI, 0.2f), EULER_ORDER_XYZ).get_euler(EULER_ORDER_XYZ), Vector3(0.6f, 1.5707964f, 0)));
}

TEST(Basis, EulerPureSingleAxisPaths) {
	const Vector3 pure_x = Basis(Vector3(1, 0, 0), 0.5f).get_euler(EULER_ORDER_YXZ);
	// Exact equality: the other two angles must be true zeros, with no rounding residue.
	EXPECT_EQ(pure_x, Vector3(0.5f, 0, 0));
	// Y is the middle angle of XYZ and 2.5 lies beyond pi/2. The equivalent triple (pi, 0.64, pi)
	// would describe the same matrix, but a rotation about Y alone must keep its single angle.
	const Vector3 pure_y = Basis(Vector3(0, 1, 0), 2.5f).get_euler(EULER_ORDER_XYZ);
	EXPECT_EQ(pure_y.x, 0);
	EXPECT_NEAR(pure_y.y, 2.5f, 1e-6f);
	EXPECT_EQ(pure_y.z, 0);
}

TEST(Basis, InvalidEulerOrderReports) {
	{
		ErrorCapture ec;
		// Valid orders are 0 to 5, so 6 is the first value past the end. The call reports one
		// error and returns a zero vector, which by itself looks like a valid result.
		EXPECT_EQ(GENERAL_BASIS.get_euler(EulerOrder(6)), Vector3());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "get_euler");
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Vector3()");
		EXPECT_EQ(ec.last().message, "Invalid parameter for get_euler(order)");
	}
	{
		ErrorCapture ec;
		Basis b = GENERAL_BASIS;
		// A rejected order leaves the matrix as it was, with no partial write.
		b.set_euler(Vector3(1, 2, 3), EulerOrder(-1));
		EXPECT_EQ(b, GENERAL_BASIS);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "set_euler");
		EXPECT_EQ(ec.last().error, "Method/function failed.");
		EXPECT_EQ(ec.last().message, "Invalid Euler order parameter.");
		// from_euler() has no earlier matrix to keep, so a rejected order yields the identity.
		EXPECT_EQ(Basis::from_euler(Vector3(1, 2, 3), EulerOrder(7)), Basis());
		Basis scaled;
		// The bad order drops only the rotation; the scale is still applied. With the two calls
		// before it this makes three reports, as the capture is not cleared in between.
		scaled.set_euler_scale(Vector3(1, 2, 3), Vector3(2, 3, 4), EulerOrder(9));
		EXPECT_EQ(scaled, Basis::from_scale(Vector3(2, 3, 4)));
		EXPECT_EQ(ec.count(), 3u);
	}
}

TEST(Basis, EulerScaleAppliesScaleFirst) {
	const Vector3 e(0.3f, -0.7f, 1.1f), s(2, 3, 4);
	Basis b;
	b.set_euler_scale(e, s, EULER_ORDER_ZXY);
	// The scale is the right factor, so it stretches the columns of the rotation: column 0 by 2,
	// column 1 by 3, column 2 by 4.
	EXPECT_TRUE(near(b, Basis::from_euler(e, EULER_ORDER_ZXY) * Basis::from_scale(s)));
}

TEST(Basis, QuaternionConversions) {
	// A half turn has trace -1, which makes w zero. The conversion therefore cannot divide by w
	// and must start from the largest diagonal element, here X.
	EXPECT_EQ(Basis(1, 0, 0, 0, -1, 0, 0, 0, -1).get_quaternion(), Quaternion(1, 0, 0, 0));
	EXPECT_EQ(Basis().get_quaternion(), Quaternion(0, 0, 0, 1));
	// Half turns about Y and Z take the other diagonal branches.
	EXPECT_EQ(Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1).get_quaternion(), Quaternion(0, 1, 0, 0));
	EXPECT_EQ(Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1).get_quaternion(), Quaternion(0, 0, 1, 0));

	const Quaternion q = Quaternion(Vector3(0.48f, 0.6f, 0.64f), 2.5f);
	const Basis b(q);
	EXPECT_TRUE(b.is_orthonormal());
	// q and -q describe the same rotation, so the components may come back with all signs flipped.
	EXPECT_TRUE(same_rotation(b.get_quaternion(), q));
	// Any non-zero length denotes the same rotation.
	EXPECT_TRUE(near(Basis(q * 3), b));
	// A zero quaternion has no direction, and scaling by its length divides by zero. The result is
	// non-finite instead of falling back to the identity.
	EXPECT_FALSE(Basis(Quaternion(0, 0, 0, 0)).is_finite());

	Basis scaled;
	scaled.set_quaternion_scale(q, Vector3(2, 3, 4));
	EXPECT_TRUE(near(scaled, b * Basis::from_scale(Vector3(2, 3, 4))));
}

TEST(Basis, AxisAngleExtraction) {
	struct Case {
		Basis basis;
		Vector3 axis;
		real_t angle;
	};
	// The identity has no axis of its own, so Y with angle 0 is the agreed answer. The negated
	// identity is not a rotation but still gets a fixed answer. A turn of -0.7 comes back as 0.7
	// about the opposite axis, and at exactly pi either axis sign would be valid, so the table
	// fixes one.
	const Case cases[] = {
		{ Basis(), Vector3(0, 1, 0), 0 },
		{ Basis(-1, 0, 0, 0, -1, 0, 0, 0, -1), Vector3(0.70710677f, 0.70710677f, 0), PI },
		{ Basis(1, 0, 0, 0, -1, 0, 0, 0, -1), Vector3(1, 0, 0), PI },
		{ Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1), Vector3(0, 1, 0), PI },
		{ Basis(Vector3(0.48f, 0.6f, 0.64f), -0.7f), Vector3(-0.48f, -0.6f, -0.64f), 0.7f },
		{ Basis(Vector3(0.48f, 0.6f, 0.64f), 2.5f), Vector3(0.48f, 0.6f, 0.64f), 2.5f },
		{ Basis(Vector3(0, 0.6f, 0.8f), PI), Vector3(0, 0.6f, 0.8f), PI },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.basis));
		Vector3 axis;
		// -1 matches none of the expected angles, so a path that forgot to write the output would
		// be noticed.
		real_t angle = -1;
		c.basis.get_axis_angle(axis, angle);
		EXPECT_TRUE(near(axis, c.axis, 1e-5f));
		EXPECT_NEAR(angle, c.angle, 1e-5f);
	}
}

TEST(Basis, RotateToAlign) {
	Basis b = GENERAL_BASIS;
	// The turn is applied from the left: taking X to Y is a quarter turn about Z.
	b.rotate_to_align(Vector3(1, 0, 0), Vector3(0, 1, 0));
	EXPECT_TRUE(near(b, rot_z(HALF_PI) * GENERAL_BASIS));
	// The cross product of X with each of these vectors is zero, so there is no axis to turn about
	// and the matrix stays unchanged. This includes the exactly opposite direction, where no half
	// turn is made.
	for (const Vector3 &end : { Vector3(2, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 0) }) {
		b = GENERAL_BASIS;
		b.rotate_to_align(Vector3(1, 0, 0), end);
		EXPECT_EQ(b, GENERAL_BASIS) << utf8_of(end);
	}
	b = Basis();
	b.rotate_to_align(Vector3(0, 0, 1), Vector3(1, 1, 0).normalized());
	EXPECT_TRUE(near(b.xform(Vector3(0, 0, 1)), Vector3(1, 1, 0).normalized()));
}

TEST(Basis, OrthonormalizeIsGramSchmidtOnColumns) {
	const Basis o = GENERAL_BASIS.orthonormalized();
	EXPECT_TRUE(o.is_orthonormal());
	// The first column keeps its direction and the later ones are adjusted to it, so the result
	// depends on column order.
	EXPECT_TRUE(near(o.get_column(0), GENERAL_BASIS.get_column(0).normalized()));
	// The second column stays in the plane of the first two.
	EXPECT_NEAR(o.get_column(1).dot(GENERAL_BASIS.get_column(0).cross(GENERAL_BASIS.get_column(1))), 0, 1e-6f);
	Basis b = GENERAL_BASIS;
	b.orthonormalize();
	EXPECT_EQ(b, o);

	// Orthogonalizing straightens the axes but restores the original scale, so the columns are
	// perpendicular without having unit length.
	const Basis og = GENERAL_BASIS.orthogonalized();
	EXPECT_TRUE(og.is_orthogonal());
	EXPECT_FALSE(og.is_orthonormal());
	EXPECT_TRUE(near(og.get_scale(), GENERAL_BASIS.get_scale()));

	// Degenerate: a zero column stays zero, a repeated column collapses to zero.
	const Basis degenerate = Basis(1, 1, 0, 0, 0, 0, 0, 0, 0).orthonormalized();
	EXPECT_TRUE(degenerate.is_finite());
	// Columns 0 and 1 are both (1, 0, 0). Removing the projection leaves (1, 0, 0) - (1, 0, 0) =
	// 0, and normalizing that must give zero, not NaN.
	EXPECT_EQ(degenerate.get_column(1), Vector3(0, 0, 0));
	EXPECT_EQ(degenerate.get_column(2), Vector3(0, 0, 0));
}

TEST(Basis, ShapeTests) {
	struct Case {
		Basis basis;
		bool orthogonal, orthonormal, conformal;
	};
	// Conformal means perpendicular columns of equal length; orthonormal also needs that length to
	// be 1. A mirror passes all three, as the sign of the determinant plays no part. The zero
	// matrix is orthogonal and conformal because its dot products and lengths are all 0.
	const Case cases[] = {
		{ Basis(), true, true, true },
		{ Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f)), true, true, true },
		{ Basis::from_scale(Vector3(2, 2, 2)), true, false, true },
		{ Basis::from_scale(Vector3(-1, 1, 1)), true, true, true },
		{ Basis::from_scale(Vector3(1, 2, 3)), true, false, false },
		{ GENERAL_BASIS, false, false, false },
		{ Basis(0, 0, 0, 0, 0, 0, 0, 0, 0), true, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.basis));
		EXPECT_EQ(c.basis.is_orthogonal(), c.orthogonal);
		EXPECT_EQ(c.basis.is_orthonormal(), c.orthonormal);
		EXPECT_EQ(c.basis.is_conformal(), c.conformal);
	}
}

TEST(Basis, ComparisonsAndNaN) {
	const real_t nan = std::nanf("");
	const Basis with_nan(nan, 0, 0, 0, 1, 0, 0, 0, 1);
	// Only is_same() accepts NaN as equal to itself, so it suits change detection, where the other
	// comparisons would report a difference forever.
	EXPECT_TRUE(with_nan.is_same(with_nan));
	EXPECT_FALSE(with_nan.is_equal_approx(with_nan));
	EXPECT_FALSE(with_nan == with_nan);
	EXPECT_FALSE(with_nan.is_finite());
	EXPECT_TRUE(Basis(-0.0f, 0, 0, 0, 1, 0, 0, 0, 1).is_same(Basis(0, 0, 0, 0, 1, 0, 0, 0, 1)));
	EXPECT_TRUE(GENERAL_BASIS.is_equal_approx(GENERAL_BASIS + Basis(0.000001f, 0, 0, 0, 0, 0, 0, 0, 0)));
	// Scaling the first row by 1.001 moves its 2 to 2.002, well past the tolerance, whereas the
	// 0.000001 above stays inside it.
	EXPECT_FALSE(GENERAL_BASIS.is_equal_approx(GENERAL_BASIS.scaled(Vector3(1.001f, 1, 1))));
}

TEST(Basis, LerpAndSlerp) {
	// lerp() blends element by element, so halfway between two rotations is in general not a
	// rotation; slerp() below turns at a steady rate.
	EXPECT_TRUE(near(GENERAL_BASIS.lerp(Basis(), 0.25f), GENERAL_BASIS + (Basis() - GENERAL_BASIS) * 0.25f));
	const Basis from;
	const Basis to = rot_z(HALF_PI);
	EXPECT_TRUE(near(from.slerp(to, 0.5f), rot_z(HALF_PI / 2)));
	EXPECT_TRUE(near(from.slerp(to, 0), from));
	EXPECT_TRUE(near(from.slerp(to, 1), to));
	// Row lengths blend linearly.
	const Basis big = rot_z(HALF_PI).scaled(Vector3(3, 3, 3));
	const Basis mid = from.slerp(big, 0.5f);
	// Lengths run from 1 to 3, so halfway is 1 + (3 - 1) * 0.5 = 2.
	EXPECT_NEAR(mid.rows[0].length(), 2, 1e-5f);
	EXPECT_NEAR(mid.rows[2].length(), 2, 1e-5f);
}

TEST(Basis, LookingAt) {
	ErrorCapture ec;
	// Forward is -Z by default, so looking along -Z needs no turn.
	EXPECT_TRUE(near(Basis::looking_at(Vector3(0, 0, -1)), Basis()));
	// With the last argument false, column 2 points away from the target, and column 0 is up cross
	// column 2: (0, 1, 0) x (-1, 0, 0) = (0, 0, 1). Passing true points column 2 at the target,
	// which flips column 0 and keeps column 1.
	Basis b = Basis::looking_at(Vector3(1, 0, 0), Vector3(0, 1, 0), false);
	EXPECT_TRUE(near(b.get_column(0), Vector3(0, 0, 1)));
	EXPECT_TRUE(near(b.get_column(1), Vector3(0, 1, 0)));
	EXPECT_TRUE(near(b.get_column(2), Vector3(-1, 0, 0)));
	b = Basis::looking_at(Vector3(1, 0, 0), Vector3(0, 1, 0), true);
	EXPECT_TRUE(near(b.get_column(0), Vector3(0, 0, -1)));
	EXPECT_TRUE(near(b.get_column(1), Vector3(0, 1, 0)));
	EXPECT_TRUE(near(b.get_column(2), Vector3(1, 0, 0)));
	EXPECT_TRUE(ec.empty());
}

TEST(Basis, LookingAtColinearUpWarns) {
	ErrorCapture ec;
	const Basis b = Basis::looking_at(Vector3(0, 2, 0), Vector3(0, 1, 0), false);
	EXPECT_TRUE(near(b.get_column(0), Vector3(0, 0, -1)));
	EXPECT_TRUE(near(b.get_column(1), Vector3(1, 0, 0)));
	EXPECT_TRUE(near(b.get_column(2), Vector3(0, -1, 0)));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec.last().function, "looking_at");
	EXPECT_EQ(ec.last().error, "Target and up vectors are colinear. This is not advised as it may cause unwanted rotation around local Z axis.");

	// A zero up vector adds the perpendicular-vector error and leaves X and Y zero.
	ec.clear();
	// A zero up vector also has a zero cross product, so the warning comes first. The search for a
	// perpendicular then fails and adds the error, in that order.
	const Basis zero_up = Basis::looking_at(Vector3(0, 0, -1), Vector3(0, 0, 0));
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec[1].error, "Condition \"is_zero_approx()\" is true. Returning: Vector3(0, 0, 0)");
	EXPECT_EQ(ec[1].message, "The Vector3 must not be zero.");
	EXPECT_EQ(zero_up.get_column(0), Vector3(0, 0, 0));
	EXPECT_EQ(zero_up.get_column(1), Vector3(0, 0, 0));
	EXPECT_EQ(zero_up.get_column(2), Vector3(0, 0, 1));
}

TEST(Basis, DiagonalizeSymmetricMatrix) {
	Basis m(2, 1, 0, 1, 2, 0, 0, 0, 3);
	const Basis acc = m.diagonalize();
	// diagonalize() overwrites the matrix with its eigenvalues and returns the rotation. The
	// upper-left block (2, 1; 1, 2) has eigenvalues 1 and 3, reached by a 45 degree turn.
	EXPECT_TRUE(near(m, Basis(1, 0, 0, 0, 3, 0, 0, 0, 3)));
	EXPECT_TRUE(near(acc, Basis(0.70710677f, -0.70710677f, 0, 0.70710677f, 0.70710677f, 0, 0, 0, 1)));

	// Already diagonal: the identity comes back and nothing changes.
	Basis d = Basis::from_scale(Vector3(4, 5, 6));
	EXPECT_EQ(d.diagonalize(), Basis());
	EXPECT_EQ(d, Basis::from_scale(Vector3(4, 5, 6)));

	// A full symmetric matrix: the rows of the result are eigenvectors.
	const Basis s(4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5);
	// A copy is needed, because the untouched matrix is multiplied with each eigenvector
	// afterwards.
	Basis work = s;
	const Basis vectors = work.diagonalize();
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const Vector3 v = vectors.rows[i];
		// Row i belongs to diagonal entry i: multiplying by the matrix must only stretch that row
		// by its eigenvalue.
		EXPECT_TRUE(near(s.xform(v), v * work.rows[i][i], 1e-4f));
	}
}

TEST(Basis, RotateSphericalHarmonics) {
	const real_t original[9] = { 0.5f, 0.1f, -0.2f, 0.3f, 0.05f, -0.4f, 0.25f, 0.15f, -0.35f };
	real_t values[9];
	for (int i = 0; i < 9; i++) {
		values[i] = original[i];
	}
	// The coefficients are changed in place, so each step below continues from the result of the
	// previous one.
	Basis().rotate_sh(values);
	for (int i = 0; i < 9; i++) {
		EXPECT_NEAR(values[i], original[i], 1e-6f) << i;
	}

	// A rotation keeps the energy of each band and the band-0 value.
	const Basis r = Basis::from_euler(Vector3(0.3f, -0.7f, 1.1f));
	r.rotate_sh(values);
	EXPECT_EQ(values[0], original[0]);
	real_t band1_before = 0, band1_after = 0, band2_before = 0, band2_after = 0;
	// Index 0 is band 0, indices 1 to 3 are band 1 and 4 to 8 are band 2. Rotation mixes
	// coefficients only within a band, so each sum of squares is kept: 0.14 and 0.37.
	for (int i = 1; i < 4; i++) {
		band1_before += original[i] * original[i];
		band1_after += values[i] * values[i];
	}
	for (int i = 4; i < 9; i++) {
		band2_before += original[i] * original[i];
		band2_after += values[i] * values[i];
	}
	EXPECT_NEAR(band1_after, band1_before, 1e-5f);
	EXPECT_NEAR(band2_after, band2_before, 1e-5f);

	// Rotating back restores the coefficients.
	r.inverse().rotate_sh(values);
	// The wider tolerance covers the rounding of three successive rotations.
	for (int i = 0; i < 9; i++) {
		EXPECT_NEAR(values[i], original[i], 1e-5f) << i;
	}
}

TEST(Vector3Rotation, RotatedAppliesTheAxisAngleBasis) {
	EXPECT_TRUE(near(Vector3(1, 0, 0).rotated(Vector3(0, 0, 1), HALF_PI), Vector3(0, 1, 0)));
	EXPECT_TRUE(near(Vector3(0, 1, 0).rotated(Vector3(1, 0, 0), HALF_PI), Vector3(0, 0, 1)));
	const Vector3 axis = Vector3(1, -2, 0.5f).normalized();
	const Vector3 v(0.3f, 4, -1.5f);
	// No tolerance: both sides must go through the same arithmetic, so a separate formula in
	// rotated() could fail here.
	EXPECT_EQ(v.rotated(axis, 0.8f), Basis(axis, 0.8f).xform(v));
	Vector3 w = v;
	w.rotate(axis, 0.8f);
	EXPECT_EQ(w, v.rotated(axis, 0.8f));
	// The length is kept and the component along the axis too.
	EXPECT_NEAR(w.length(), v.length(), 1e-5f);
	EXPECT_NEAR(w.dot(axis), v.dot(axis), 1e-5f);
}

TEST(Vector3Rotation, OuterProductRows) {
	// Row i is the left vector's component i times the right vector, so the second row is 2 * (4,
	// 5, 6) = (8, 10, 12).
	EXPECT_EQ(Vector3(1, 2, 3).outer(Vector3(4, 5, 6)), Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	// Here b · c = 3 + 0.5 - 12 = -8.5, so both sides come to (-4.25, 8.5, -17).
	const Vector3 a(0.5f, -1, 2), b(3, 0.25f, -4), c(1, 2, 3);
	// (a bᵀ) c = a (b · c).
	EXPECT_TRUE(near(a.outer(b).xform(c), a * b.dot(c)));
}
