/*
 * Checks division, modulo and power for numbers, vectors, colours and transforms. Tables of
 * ResultCase rows go through expect_results to expect_division_result, which runs the checked,
 * validated and raw forms and compares each result with expect_same_quotient. The forms part ways
 * on integer zero divisors: the checked form refuses them with a message, the other two return a
 * value, so these have tests of their own. Other tests cover results that share a slot with an
 * operand and type pairs without an operator.
 */
#include "core/variant/variant_op.h"

#include "core/variant/variant_construct.h"
#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

const float inff = std::numeric_limits<float>::infinity();

std::string describe_with_values(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	return std::string(p_a.stringify().utf8().get_data()) + " " + Variant::get_operator_name(p_op).utf8().get_data() + " " + p_b.stringify().utf8().get_data() + " (" + Variant::get_type_name(p_a.get_type()).utf8().get_data() + ", " + Variant::get_type_name(p_b.get_type()).utf8().get_data() + ")";
}

// Same type and value, a NaN matching a NaN; the sign of a float zero must match too.
void expect_same_quotient(const Variant &p_actual, const Variant &p_expected, const char *p_form) {
	SCOPED_TRACE(p_form);
	// The type is asserted first, because an INT 3 and a FLOAT 3.0 must not pass for each other
	// and the conversions below rely on it.
	ASSERT_EQ(p_actual.get_type(), p_expected.get_type());
	// hash_compare is used because == would make a NaN differ from itself.
	EXPECT_TRUE(p_actual.hash_compare(p_expected)) << p_actual.stringify().utf8().get_data() << " instead of " << p_expected.stringify().utf8().get_data();
	// Needed since 0.0 and -0.0 compare equal: -0.0 / 5 must stay -0.0. A NaN is left out, as IEEE
	// does not fix the sign of a computed one. The extra test applies to FLOAT results, not to
	// vector components.
	if (p_expected.get_type() == Variant::FLOAT && !std::isnan(double(p_expected))) {
		EXPECT_EQ(std::signbit(double(p_actual)), std::signbit(double(p_expected)));
	}
}

// The checked, validated and raw forms all give `p_expected`, of the cell's return type.
void expect_division_result(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, const Variant &p_expected) {
	SCOPED_TRACE(describe_with_values(p_op, p_a, p_b));
	const Variant::Type type = p_expected.get_type();
	EXPECT_EQ(Variant::get_operator_return_type(p_op, p_a.get_type(), p_b.get_type()), type);

	// Lives until the end of the function, so the final check covers error reports from all three
	// forms.
	ErrorCapture ec;
	bool valid = false;
	Variant result = "left over";
	Variant::evaluate(p_op, p_a, p_b, result, valid);
	EXPECT_TRUE(valid);
	expect_same_quotient(result, p_expected, "checked");

	const Variant::ValidatedOperatorEvaluator validated = Variant::get_validated_operator_evaluator(p_op, p_a.get_type(), p_b.get_type());
	// Stops here on a missing cell; calling a null evaluator would end the whole test program.
	ASSERT_NE(validated, nullptr);
	Variant validated_result = variant_default_value(type);
	validated(&p_a, &p_b, &validated_result);
	expect_same_quotient(validated_result, p_expected, "validated");

	const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(p_op, p_a.get_type(), p_b.get_type());
	ASSERT_NE(raw, nullptr);
	// The raw form gets just the address of the payload and cannot set a type, so the Variant must
	// already have the return type before the call.
	Variant raw_result = variant_default_value(type);
	raw(payload(p_a), payload(p_b), payload(raw_result));
	expect_same_quotient(raw_result, p_expected, "raw");
	EXPECT_TRUE(ec.empty());
}

// One table row. The literals choose the operator cell: 7 makes an INT operand and 7.0 a FLOAT
// one, so changing 2 to 2.0 in a row tests a different function.
struct ResultCase {
	Variant::Operator op;
	Variant a, b;
	Variant expected;
};

void expect_results(const std::initializer_list<ResultCase> &p_cases) {
	for (const ResultCase &c : p_cases) {
		expect_division_result(c.op, c.a, c.b, c.expected);
	}
}

constexpr Variant::Operator DIV = Variant::OP_DIVIDE;
constexpr Variant::Operator MOD = Variant::OP_MODULE;
constexpr Variant::Operator POW = Variant::OP_POWER;


} // namespace

TEST(VariantDivision, IntegersTruncateTowardZero) {
	// The quotient drops its fraction and the remainder takes the sign of the left operand, so
	// that quotient * b + remainder gives a back. For -7 and 2 that is -3 * 2 + -1. In the last
	// two rows the quotients are -1 and 0: the minimum plus the maximum leaves -1, and a maximum
	// smaller in magnitude than the divisor is returned whole.
	expect_results({
		{ DIV, 7, 2, 3 },
		{ DIV, -7, 2, -3 },
		{ DIV, 7, -2, -3 },
		{ DIV, -7, -2, 3 },
		{ DIV, 0, 5, 0 },
		{ DIV, INT64_HIGHEST, 2, INT64_HIGHEST / 2 },
		{ DIV, INT64_LOWEST, 1, INT64_LOWEST },
		{ DIV, INT64_LOWEST, INT64_LOWEST, 1 },
		{ MOD, -7, 2, -1 },
		{ MOD, 7, -2, 1 },
		{ MOD, 7, 2, 1 },
		{ MOD, -7, -2, -1 },
		{ MOD, 6, 3, 0 },
		{ MOD, INT64_LOWEST, INT64_HIGHEST, -1 },
		{ MOD, INT64_HIGHEST, INT64_LOWEST, INT64_HIGHEST },
	});
}

TEST(VariantDivision, ResultMayBeAnOperand) {
	Variant value = 7;
	bool valid = false;
	// The result slot is also the left operand, so both operands must be read before anything is
	// written to it.
	Variant::evaluate(DIV, value, Variant(2), value, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(value, Variant(3));

	Variant divisor = 0;
	// The same on the failing path: the message replaces the divisor, and that may happen only
	// after the divisor has been tested.
	Variant::evaluate(MOD, Variant(5), divisor, divisor, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(divisor, Variant("Modulo by zero error"));
}

TEST(VariantDivision, CheckedFormRefusesZeroDivisors) {
	// One zero component is enough to refuse the whole vector, whichever position it has. For an
	// int divisor the low 32 bits decide: 4294967296 is 2 to the 32nd, so they are all zero, and
	// the same holds for its multiples, such as 8589934592 and the 64-bit minimum.
	const struct {
		Variant::Operator op;
		Variant a, b;
		const char *message;
	} cases[] = {
		{ DIV, 1, 0, "Division by zero error" },
		{ DIV, INT64_LOWEST, 0, "Division by zero error" },
		{ MOD, 1, 0, "Modulo by zero error" },
		{ MOD, 0, 0, "Modulo by zero error" },
		{ DIV, Vector2i(4, 4), Vector2i(2, 0), "Division by zero error" },
		{ DIV, Vector2i(4, 4), Vector2i(0, 2), "Division by zero error" },
		{ DIV, Vector3i(1, 1, 1), Vector3i(1, 1, 0), "Division by zero error" },
		{ DIV, Vector4i(1, 1, 1, 1), Vector4i(1, 1, 1, 0), "Division by zero error" },
		{ MOD, Vector2i(4, 4), Vector2i(2, 0), "Modulo by zero error" },
		{ MOD, Vector3i(1, 1, 1), Vector3i(0, 1, 1), "Modulo by zero error" },
		{ MOD, Vector4i(1, 1, 1, 1), Vector4i(1, 1, 0, 1), "Modulo by zero error" },
		// An int divisor of an integer vector counts with its low 32 bits.
		{ DIV, Vector2i(1, 1), 0, "Division by zero error" },
		{ DIV, Vector2i(1, 1), int64_t(4294967296), "Division by zero error" },
		{ DIV, Vector3i(1, 1, 1), int64_t(-4294967296), "Division by zero error" },
		{ DIV, Vector4i(1, 1, 1, 1), INT64_LOWEST, "Division by zero error" },
		{ MOD, Vector2i(1, 1), int64_t(4294967296), "Modulo by zero error" },
		{ MOD, Vector3i(1, 1, 1), 0, "Modulo by zero error" },
		{ MOD, Vector4i(1, 1, 1, 1), int64_t(8589934592), "Modulo by zero error" },
		// Divided by a float, both zeros are refused.
		{ DIV, Vector2i(3, 4), 0.0, "Division by zero error" },
		{ DIV, Vector2i(3, 4), -0.0, "Division by zero error" },
		{ DIV, Vector3i(3, 4, 5), 0.0, "Division by zero error" },
		{ DIV, Vector4i(3, 4, 5, 6), -0.0, "Division by zero error" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(describe_with_values(c.op, c.a, c.b));
		ErrorCapture ec;
		// The result starts as a shared array, so the message has to replace a value that owns
		// memory.
		Array held;
		held.push_back(1);
		Variant result = held;
		// Starts true, so evaluate must clear it.
		bool valid = true;
		Variant::evaluate(c.op, c.a, c.b, result, valid);
		EXPECT_FALSE(valid);
		ASSERT_EQ(result.get_type(), Variant::STRING);
		EXPECT_EQ(String(result), String(c.message));
		// The refusal is told through the flag and the text alone; nothing goes to the error
		// handler.
		EXPECT_TRUE(ec.empty());
	}
}

// The validated and raw forms test nothing, yet never trap: a zero divisor gives 0 and a
// quotient that does not fit wraps (its remainder is 0). The float divisor of an integer
// vector follows IEEE rules.
TEST(VariantDivision, UncheckedFormsNeverTrap) {
	// Integer vectors are handled one component at a time: (5, 5, 5) modulo (3, 0, -1) gives 2,
	// then 0 for the zero divisor, then 0. With a float divisor the result is a float vector,
	// where 1 / -0.0 is minus infinity and 0 / -0.0 is NaN.
	const ResultCase cases[] = {
		{ DIV, 1, 0, 0 },
		{ DIV, INT64_LOWEST, 0, 0 },
		{ MOD, 1, 0, 0 },
		{ DIV, Vector2i(4, 4), Vector2i(2, 0), Vector2i(2, 0) },
		{ MOD, Vector3i(5, 5, 5), Vector3i(3, 0, -1), Vector3i(2, 0, 0) },
		{ DIV, Vector4i(1, 2, 3, 4), int64_t(4294967296), Vector4i(0, 0, 0, 0) },
		{ MOD, Vector2i(1, 2), 0, Vector2i(0, 0) },
		{ DIV, Vector2i(1, -1), 0.0, Vector2(inff, -inff) },
		{ DIV, Vector3i(0, 1, -1), -0.0, Vector3(NaNf, -inff, inff) },
		{ DIV, Vector4i(0, 2, 0, 0), 0.0, Vector4(NaNf, inff, NaNf, NaNf) },
	};
	// The checked form is not run here, as it refuses zero divisors and would give a message
	// instead of these values.
	for (const ResultCase &c : cases) {
		SCOPED_TRACE(describe_with_values(c.op, c.a, c.b));
		ErrorCapture ec;
		// The expected value supplies the slot type, which for an integer vector divided by a
		// float is the float vector of the same size.
		const Variant::Type type = c.expected.get_type();
		Variant validated_result = variant_default_value(type);
		Variant::get_validated_operator_evaluator(c.op, c.a.get_type(), c.b.get_type())(&c.a, &c.b, &validated_result);
		expect_same_quotient(validated_result, c.expected, "validated");
		Variant raw_result = variant_default_value(type);
		Variant::get_ptr_operator_evaluator(c.op, c.a.get_type(), c.b.get_type())(payload(c.a), payload(c.b), payload(raw_result));
		expect_same_quotient(raw_result, c.expected, "raw");
		EXPECT_TRUE(ec.empty());
	}
}

TEST(VariantDivision, QuotientsThatDoNotFitWrap) {
	// The minimum divided by -1 would be 2 to the 63rd, one more than the maximum, so it wraps
	// back to the minimum with remainder 0. A plain C++ division is undefined there and traps on
	// x86, so -1 needs care in an evaluator. These rows go through the checked form too, which
	// must accept them as valid.
	expect_results({
		{ DIV, INT64_LOWEST, -1, INT64_LOWEST },
		{ MOD, INT64_LOWEST, -1, 0 },
		{ DIV, INT64_HIGHEST, -1, -INT64_HIGHEST },
		{ MOD, 7, -1, 0 },
		{ DIV, Vector2i(INT32_LOWEST, 6), Vector2i(-1, -1), Vector2i(INT32_LOWEST, -6) },
		{ MOD, Vector2i(INT32_LOWEST, 6), Vector2i(-1, 4), Vector2i(0, 2) },
		{ DIV, Vector3i(INT32_LOWEST, 1, -1), -1, Vector3i(INT32_LOWEST, -1, 1) },
		// The low 32 bits of 4294967295 are -1.
		{ DIV, Vector4i(INT32_LOWEST, 2, 3, 4), int64_t(4294967295), Vector4i(INT32_LOWEST, -2, -3, -4) },
		{ MOD, Vector4i(INT32_LOWEST, 2, 3, 4), -1, Vector4i(0, 0, 0, 0) },
	});
}

TEST(VariantDivision, IntegerVectors) {
	// An int divisor is cut to 32 bits before use: 4294967298 is 2 to the 32nd plus 2, so it
	// divides by 2 and (4, 6) becomes (2, 3). Each component truncates on its own, as in 100 / -7,
	// which gives -14. A float divisor is not cut and changes the result type, so (3, 4) / 2.0
	// keeps its fraction as 1.5.
	expect_results({
		{ DIV, Vector2i(4, 6), Vector2i(2, 3), Vector2i(2, 2) },
		{ DIV, Vector3i(-7, 7, 9), Vector3i(2, -2, 3), Vector3i(-3, -3, 3) },
		{ DIV, Vector4i(8, -8, 1, 100), Vector4i(3, 3, 2, -7), Vector4i(2, -2, 0, -14) },
		{ DIV, Vector2i(4, 6), int64_t(4294967298), Vector2i(2, 3) },
		{ DIV, Vector3i(9, -9, 0), 2, Vector3i(4, -4, 0) },
		{ MOD, Vector3i(7, -7, 1), int64_t(4294967298), Vector3i(1, -1, 1) },
		{ MOD, Vector2i(-7, 7), Vector2i(2, -2), Vector2i(-1, 1) },
		{ MOD, Vector4i(10, 11, 12, -13), Vector4i(3, 4, 5, 6), Vector4i(1, 3, 2, -1) },
		{ MOD, Vector4i(10, 11, 12, -13), 4, Vector4i(2, 3, 0, -1) },
		// Divided by a float they give float vectors.
		{ DIV, Vector2i(3, 4), 2.0, Vector2(1.5f, 2.0f) },
		{ DIV, Vector2i(3, 4), NaN, Vector2(NaNf, NaNf) },
		{ DIV, Vector3i(9, 9, 9), 10.0, Vector3(0.9f, 0.9f, 0.9f) },
		{ DIV, Vector4i(9, 9, 9, 9), 10.0, Vector4(0.90000004f, 0.90000004f, 0.90000004f, 0.90000004f) },
		{ DIV, Vector2i(1, -1), -INF, Vector2(-0.0f, 0.0f) },
	});
}

TEST(VariantDivision, ValidatedIntegerVectorByItsKindSetsTheResultType) {
	// Covers division and modulo between integer vectors of equal size, for two, three and four
	// components.
	const ResultCase cases[] = {
		{ DIV, Vector2i(4, 6), Vector2i(2, 3), Vector2i(2, 2) },
		{ DIV, Vector3i(4, 6, 8), Vector3i(2, 3, 4), Vector3i(2, 2, 2) },
		{ DIV, Vector4i(4, 6, 8, 9), Vector4i(2, 3, 4, 3), Vector4i(2, 2, 2, 3) },
		{ MOD, Vector2i(5, 7), Vector2i(2, 3), Vector2i(1, 1) },
		{ MOD, Vector3i(5, 7, 9), Vector3i(2, 3, 4), Vector3i(1, 1, 1) },
		{ MOD, Vector4i(5, 7, 9, 11), Vector4i(2, 3, 4, 5), Vector4i(1, 1, 1, 1) },
	};
	// Contents of a different type from the result, from nothing to an array that owns memory. For
	// these cells the validated evaluator must set the type itself and release what was there.
	const Variant previous[] = { Variant(), Variant("text"), Variant(Array()), Variant(Transform3D()), Variant(1.5) };
	for (const ResultCase &c : cases) {
		for (const Variant &held : previous) {
			SCOPED_TRACE(describe_with_values(c.op, c.a, c.b) + " over " + Variant::get_type_name(held.get_type()).utf8().get_data());
			// A fresh copy for each call, with no default value of the return type put in first,
			// unlike in the other tests.
			Variant result = held;
			Variant::get_validated_operator_evaluator(c.op, c.a.get_type(), c.b.get_type())(&c.a, &c.b, &result);
			expect_same_quotient(result, c.expected, "validated");
		}
	}
}

TEST(VariantDivision, FloatsFollowIeee) {
	// One float operand is enough to leave integer rules: 1 / 0.0 is infinity and valid, in the
	// checked form as well, and an int 0 divisor counts as 0.0. In the last row a double has 53
	// significant bits, too few for the 64-bit maximum, so it rounds up to 2 to the 63rd.
	expect_results({
		{ DIV, 7.0, 2.0, 3.5 },
		{ DIV, 7, 2.0, 3.5 },
		{ DIV, 7.0, 2, 3.5 },
		{ DIV, 1, 0.0, INF },
		{ DIV, -1, 0.0, -INF },
		{ DIV, 1, -0.0, -INF },
		{ DIV, 0, 0.0, NaN },
		{ DIV, 1.0, 0, INF },
		{ DIV, -1.0, 0, -INF },
		{ DIV, 0.0, 0.0, NaN },
		{ DIV, -0.0, 5, -0.0 },
		{ DIV, 1.0, INF, 0.0 },
		{ DIV, NaN, 1.0, NaN },
		// The int operand becomes the nearest double.
		{ DIV, INT64_HIGHEST, 1.0, 9223372036854775808.0 },
	});
}

TEST(VariantDivision, FloatMathTypes) {
	// Dividing a transform scales the origin as well as the axes: with divisor 2 the origin (2, 4)
	// becomes (1, 2).
	Transform2D t2(1, 2, 3, 4, 2, 4);
	Basis basis(2, 4, 6, 8, 10, 12, 14, 16, 18);
	Transform3D t3(basis, Vector3(2, -4, 6));
	// Rounding differs by type. 9 / 10 in single precision is 0.9f, as Vector2 and Vector3 expect,
	// while Vector4 and Quaternion expect 0.90000004f, which is 9 times the rounded reciprocal
	// 0.1f. Replacing one method by the other changes the last bit and fails these rows. The
	// double divisor 1e300 becomes infinity in single precision and gives 0, and 1e-300 becomes 0
	// and gives infinity.
	expect_results({
		{ DIV, Vector2(1, 3), Vector2(2, 4), Vector2(0.5f, 0.75f) },
		{ DIV, Vector3(1, 1, 1), 0, Vector3(inff, inff, inff) },
		{ DIV, Vector3(1, 2, 3), Vector3(0, -2, 0.5f), Vector3(inff, -1, 6) },
		{ DIV, Vector4(0, 1, -1, 0), 0.0, Vector4(NaNf, inff, -inff, NaNf) },
		{ DIV, Vector4(2, 4, 6, 8), Vector4(2, 2, 2, 2), Vector4(1, 2, 3, 4) },
		{ DIV, Vector4(9, 9, 9, 9), 10.0, Vector4(0.90000004f, 0.90000004f, 0.90000004f, 0.90000004f) },
		{ DIV, Vector3(9, 9, 9), 10.0, Vector3(0.9f, 0.9f, 0.9f) },
		{ DIV, Vector2(9, 9), 10, Vector2(0.9f, 0.9f) },
		// A double divisor is rounded to single precision once.
		{ DIV, Vector2(1, 1), 1e300, Vector2(0, 0) },
		{ DIV, Vector2(1, 1), 1e-300, Vector2(inff, inff) },
		{ DIV, Color(1, 1, 1, 1), 2, Color(0.5f, 0.5f, 0.5f, 0.5f) },
		{ DIV, Color(1, 1, 1, 1), 4.0, Color(0.25f, 0.25f, 0.25f, 0.25f) },
		{ DIV, Color(1, 2, 3, 4), Color(2, 2, 2, 8), Color(0.5f, 1, 1.5f, 0.5f) },
		{ DIV, t2, 2, Transform2D(0.5f, 1, 1.5f, 2, 1, 2) },
		{ DIV, t2, 0.5, Transform2D(2, 4, 6, 8, 4, 8) },
		{ DIV, basis, 2, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9) },
		{ DIV, basis, 0.0, Basis(inff, inff, inff, inff, inff, inff, inff, inff, inff) },
		{ DIV, t3, 2.0, Transform3D(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, -2, 3)) },
		{ DIV, Quaternion(2, 4, 6, 8), 2, Quaternion(1, 2, 3, 4) },
		{ DIV, Quaternion(9, 9, 9, 9), 10.0, Quaternion(0.90000004f, 0.90000004f, 0.90000004f, 0.90000004f) },
		{ DIV, Quaternion(1, -1, 0, 1), 0, Quaternion(inff, -inff, NaNf, inff) },
	});
}

TEST(VariantPower, Integers) {
	// Results that do not fit become the minimum and do not wrap: 10 to the 19th would wrap to
	// -8446744073709551616, and the square of the maximum would wrap to 1. Negative exponents cut
	// the fraction off, so 2 to the -1 is 0, while 0 to the -1, an infinity, also becomes the
	// minimum. Computing the power by repeated integer multiplication would break these rows.
	expect_results({
		{ POW, 2, 10, 1024 },
		{ POW, 2, 62, int64_t(4611686018427387904) },
		{ POW, 2, 63, INT64_LOWEST },
		{ POW, 10, 19, INT64_LOWEST },
		{ POW, -2, 63, INT64_LOWEST },
		{ POW, -2, 3, -8 },
		{ POW, 3, 0, 1 },
		{ POW, 0, 0, 1 },
		{ POW, 2, -1, 0 },
		{ POW, 1, -5, 1 },
		{ POW, -1, -1, -1 },
		{ POW, 0, -1, INT64_LOWEST },
		{ POW, INT64_HIGHEST, 2, INT64_LOWEST },
		{ POW, INT64_LOWEST, 1, INT64_LOWEST },
	});
}

TEST(VariantPower, Floats) {
	// A float on either side makes the result a FLOAT, so 2.0 to the 3 is 8.0 and not 8. The
	// special cases are those of the C pow function: a negative base with a fractional exponent
	// gives NaN, anything to the 0 gives 1.0, even NaN, and -0.0 to an odd negative exponent gives
	// minus infinity. 10 to the 400 is beyond the range of a double.
	expect_results({
		{ POW, -8.0, 0.5, NaN },
		{ POW, 2, 0.5, 1.4142135623730951 },
		{ POW, 2.0, 3, 8.0 },
		{ POW, 2.0, 0.5, 1.4142135623730951 },
		{ POW, 2.0, -1, 0.5 },
		{ POW, 0.0, -1, INF },
		{ POW, -0.0, -1, -INF },
		{ POW, 10, 400.0, INF },
		{ POW, NaN, 0, 1.0 },
		{ POW, 2, NaN, NaN },
	});
}

TEST(VariantDivision, AbsentPairsAreInvalid) {
	// Operand order matters: a vector can be divided by a number, but not a number by a vector.
	// Float and integer vectors do not mix, and neither do sizes. Modulo has no cell for floats,
	// and a text on the left of a division is not parsed as a number.
	const struct {
		Variant::Operator op;
		Variant a, b;
	} cases[] = {
		{ MOD, 7.0, 2.0 },
		{ MOD, 7, 2.0 },
		{ MOD, 7.0, 2 },
		{ MOD, Vector2(1, 1), Vector2(1, 1) },
		{ MOD, Vector2(1, 1), 2 },
		{ MOD, Vector2i(1, 1), 2.0 },
		{ MOD, Vector3i(1, 1, 1), Vector2i(1, 1) },
		{ POW, Vector2(1, 1), 2 },
		{ POW, Vector2i(1, 1), 2 },
		{ POW, true, 2 },
		{ DIV, 1.0, Vector2(1, 1) },
		{ DIV, 1, Vector2i(1, 1) },
		{ DIV, Vector2(1, 1), Vector2i(1, 1) },
		{ DIV, Vector2i(1, 1), Vector2(1, 1) },
		{ DIV, Vector2i(1, 1), Vector3i(1, 1, 1) },
		{ DIV, Vector3(1, 1, 1), Vector4(1, 1, 1, 1) },
		{ DIV, Rect2(), 2 },
		{ DIV, Rect2i(), 2 },
		{ DIV, Plane(), 2.0 },
		{ DIV, ::AABB(), 2 },
		{ DIV, Projection(), 2.0 },
		{ DIV, Quaternion(), Quaternion() },
		{ DIV, Basis(), Basis() },
		{ DIV, Transform2D(), Transform2D() },
		{ DIV, Transform3D(), Transform3D() },
		{ DIV, Color(), Vector4() },
		{ DIV, true, 1 },
		{ DIV, "4", 2 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(describe_with_values(c.op, c.a, c.b));
		ErrorCapture ec;
		bool valid = true;
		// Must end up as NIL; a zero divisor, by contrast, leaves a String with the message.
		Variant result = 1;
		Variant::evaluate(c.op, c.a, c.b, result, valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(result.get_type(), Variant::NIL);
		EXPECT_EQ(Variant::get_operator_return_type(c.op, c.a.get_type(), c.b.get_type()), Variant::NIL);
		// Both lookups give null for an absent pair, so a caller has to test the pointer, or the
		// return type, before calling.
		EXPECT_EQ(Variant::get_validated_operator_evaluator(c.op, c.a.get_type(), c.b.get_type()), nullptr);
		EXPECT_EQ(Variant::get_ptr_operator_evaluator(c.op, c.a.get_type(), c.b.get_type()), nullptr);
		EXPECT_TRUE(ec.empty());
	}
}
