/*
 * These tests pin down what the Variant add and subtract operators return for numbers, math types,
 * text, arrays and packed arrays, and which type pairs they reject. Most tests are tables of
 * operands and expected sums that run_cases passes to expect_all_forms, which evaluates each row
 * through the checked, validated and raw evaluators and compares each result through
 * expect_same_sum. Arrays have their own loop because their element typing must be checked apart
 * from their contents. The remaining checks cover what a table row cannot show: results that are
 * also operands, storage shared or separated after a sum, and the state left behind by an invalid
 * pair.
 */
#include "core/variant/variant_op.h"

#include "core/variant/callable.h"

#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Same type and value; a float also keeps its sign of zero and NaN stays NaN.
void expect_same_sum(const Variant &p_actual, const Variant &p_expected, const std::string &p_case) {
	// A type mismatch returns from this helper at once, so the conversions to double below run
	// only on a result that really is a float.
	ASSERT_EQ(p_actual.get_type(), p_expected.get_type()) << p_case;
	if (p_expected.get_type() == Variant::FLOAT) {
		const double actual = p_actual;
		const double expected = p_expected;
		// NaN compares unequal even to itself, so EXPECT_EQ would fail on a correct NaN result.
		if (std::isnan(expected)) {
			EXPECT_TRUE(std::isnan(actual)) << p_case;
		} else {
			// The comparison is exact, with no tolerance, so expected values must be written as
			// the same double computation would give them.
			EXPECT_EQ(actual, expected) << p_case;
			// -0.0 == 0.0 is true, so the sign has to be compared separately; otherwise 0.0 would
			// pass where -0.0 is expected.
			EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << p_case;
		}
		return;
	}
	EXPECT_TRUE(p_actual.hash_compare(p_expected)) << p_case << ": " << std::string(p_actual.stringify().utf8().get_data());
}

// The checked, validated and raw forms of the cell all give the expected value.
void expect_all_forms(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, const Variant &p_expected, const std::string &p_case) {
	// The return type is looked up from the operand types alone. If it differs from the expected
	// type, the assertion leaves before any evaluator is fetched, so the validated and raw calls
	// run only for a pair whose return type is as expected.
	const Variant::Type return_type = Variant::get_operator_return_type(p_op, p_a.get_type(), p_b.get_type());
	ASSERT_EQ(return_type, p_expected.get_type()) << p_case;

	Variant checked;
	// Starts as false so that the check passes only if evaluate itself reports success.
	bool valid = false;
	Variant::evaluate(p_op, p_a, p_b, checked, valid);
	EXPECT_TRUE(valid) << p_case;
	expect_same_sum(checked, p_expected, p_case + " (checked)");

	// The destination already holds a value of the return type before the evaluator is called.
	Variant validated = default_value_of(return_type);
	Variant::get_validated_operator_evaluator(p_op, p_a.get_type(), p_b.get_type())(&p_a, &p_b, &validated);
	expect_same_sum(validated, p_expected, p_case + " (validated)");

	Variant a = p_a;
	Variant b = p_b;
	// The raw evaluator gets bare payload pointers and no type information, so the result Variant
	// must already contain a payload of the right type for it to write into.
	Variant raw = default_value_of(return_type);
	Variant::get_ptr_operator_evaluator(p_op, p_a.get_type(), p_b.get_type())(payload(a), payload(b), payload(raw));
	expect_same_sum(raw, p_expected, p_case + " (raw)");
}

struct ArithmeticCase {
	Variant::Operator op;
	Variant a, b, expected;
};

// The index in the message is the zero-based row of the table. A failed assertion inside
// expect_all_forms returns only from that helper, so the later rows still run.
void run_cases(const ArithmeticCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		const ArithmeticCase &c = p_cases[i];
		expect_all_forms(c.op, c.a, c.b, c.expected,
			std::string(Variant::get_operator_name(c.op).utf8().get_data()) + " case " + std::to_string(i));
	}
}

} // namespace

// Integer sums wrap modulo 2^64: the lowest value plus itself is -2^64, which wraps to 0. As soon
// as one operand is a float the result is a float, so the integer 9007199254740993 (2^53 + 1),
// which a double cannot hold, rounds to 9007199254740992 before 0.0 is added. Doubling the largest
// finite double overflows to infinity.
TEST(VariantOperatorsAdd, NumbersWrapOrFollowIEEE) {
	const ArithmeticCase cases[] = {
		{ Variant::OP_ADD, 2, 3, 5 },
		{ Variant::OP_SUBTRACT, 2, 3, -1 },
		{ Variant::OP_ADD, INT64_HIGHEST, 1, INT64_LOWEST },
		{ Variant::OP_SUBTRACT, INT64_LOWEST, 1, INT64_HIGHEST },
		{ Variant::OP_ADD, INT64_LOWEST, INT64_LOWEST, 0 },
		{ Variant::OP_SUBTRACT, 0, INT64_LOWEST, INT64_LOWEST },
		{ Variant::OP_ADD, 2, 0.5, 2.5 },
		{ Variant::OP_ADD, int64_t(9007199254740993), 0.0, 9007199254740992.0 },
		{ Variant::OP_SUBTRACT, 5, 0.5, 4.5 },
		{ Variant::OP_SUBTRACT, 0.5, 5, -4.5 },
		{ Variant::OP_ADD, 0.25, 1, 1.25 },
		{ Variant::OP_ADD, 0.1, 0.2, 0.1 + 0.2 },
		{ Variant::OP_ADD, INF, 1, INF },
		{ Variant::OP_ADD, INF, -INF, NaN },
		{ Variant::OP_SUBTRACT, INF, INF, NaN },
		{ Variant::OP_ADD, NaN, 1.0, NaN },
		{ Variant::OP_SUBTRACT, 1, NaN, NaN },
		{ Variant::OP_ADD, -0.0, -0.0, -0.0 },
		{ Variant::OP_ADD, -0.0, 0.0, 0.0 },
		{ Variant::OP_SUBTRACT, -0.0, 0.0, -0.0 },
		{ Variant::OP_SUBTRACT, 0.0, 0.0, 0.0 },
		{ Variant::OP_SUBTRACT, 0, 0.0, 0.0 },
		{ Variant::OP_ADD, 1.7976931348623157e308, 1.7976931348623157e308, INF },
	};
	run_cases(cases, std::size(cases));
}

// Integer vector components wrap at 32 bits, unlike the 64-bit scalar integers: 2147483647 +
// 2147483647 is 4294967294, which wraps to -2. The lowest value is spelled -2147483647 - 1 because
// 2147483648 does not fit in an int. The fractions used are exact in binary, so the results can be
// compared without tolerance.
TEST(VariantOperatorsAdd, MathTypesComputePerComponent) {
	const ArithmeticCase cases[] = {
		{ Variant::OP_ADD, Vector2(1.5f, 2), Vector2(0.25f, -3), Vector2(1.75f, -1) },
		{ Variant::OP_SUBTRACT, Vector2(1.5f, 2), Vector2(0.25f, -3), Vector2(1.25f, 5) },
		{ Variant::OP_ADD, Vector2i(2147483647, 0), Vector2i(1, 0), Vector2i(-2147483647 - 1, 0) },
		{ Variant::OP_SUBTRACT, Vector2i(-2147483647 - 1, 3), Vector2i(1, 4), Vector2i(2147483647, -1) },
		{ Variant::OP_ADD, Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(5, 7, 9) },
		{ Variant::OP_SUBTRACT, Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(-3, -3, -3) },
		{ Variant::OP_ADD, Vector3i(1, 2147483647, 3), Vector3i(1, 2147483647, -3), Vector3i(2, -2, 0) },
		{ Variant::OP_SUBTRACT, Vector3i(1, 2, 3), Vector3i(3, 2, 1), Vector3i(-2, 0, 2) },
		{ Variant::OP_ADD, Vector4(1, 2, 3, 4), Vector4(0.5f, 0.5f, 0.5f, 0.5f), Vector4(1.5f, 2.5f, 3.5f, 4.5f) },
		{ Variant::OP_SUBTRACT, Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4), Vector4() },
		{ Variant::OP_ADD, Vector4i(1, 2, 3, 2147483647), Vector4i(1, 1, 1, 2147483647), Vector4i(2, 3, 4, -2) },
		{ Variant::OP_SUBTRACT, Vector4i(0, 0, 0, -2147483647 - 1), Vector4i(1, 2, 3, 1), Vector4i(-1, -2, -3, 2147483647) },
		// Quaternions are not normalised; colours are not clamped and include alpha.
		{ Variant::OP_ADD, Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, 2) },
		{ Variant::OP_SUBTRACT, Quaternion(1, 2, 3, 4), Quaternion(4, 3, 2, 1), Quaternion(-3, -1, 1, 3) },
		{ Variant::OP_ADD, Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(2, 2, 2, 2) },
		{ Variant::OP_SUBTRACT, Color(0, 0.5f, 1, 1), Color(1, 0.25f, 0, 1), Color(-1, 0.25f, 1, 0) },
	};
	run_cases(cases, std::size(cases));
}

// All four pairings of String and StringName must return a String, even two StringNames; the type
// check in expect_same_sum would reject a StringName result.
TEST(VariantOperatorsAdd, TextsConcatenateToAString) {
	const ArithmeticCase cases[] = {
		{ Variant::OP_ADD, "ab", "cd", "abcd" },
		{ Variant::OP_ADD, "a", StringName("b"), "ab" },
		{ Variant::OP_ADD, StringName("a"), "b", "ab" },
		{ Variant::OP_ADD, StringName("a"), StringName("b"), "ab" },
		{ Variant::OP_ADD, "", StringName(), "" },
		{ Variant::OP_ADD, StringName(), StringName(), "" },
		{ Variant::OP_ADD, StringName(), "x", "x" },
		{ Variant::OP_ADD, String::utf8("é"), StringName(String::utf8("ü")), String::utf8("éü") },
	};
	run_cases(cases, std::size(cases));

	// The result may be an operand: both are read before it is written.
	Variant text = "ab";
	Variant::get_validated_operator_evaluator(Variant::OP_ADD, Variant::STRING, Variant::STRING)(&text, &text, &text);
	EXPECT_EQ(String(text), "abab");
}

namespace {

} // namespace

// The sum is typed only when both operands have the same element type. INT with untyped, or INT
// with FLOAT, gives an untyped array, even when one operand is empty and each remaining element
// would fit the type.
TEST(VariantOperatorsAdd, ArraysKeepTheTypingOnlyBothShare) {
	const struct {
		Array a, b;
		Array expected;
		Variant::Type typed_as; // NIL: untyped.
	} cases[] = {
		{ typed_array_of(Variant::INT, { 1 }), typed_array_of(Variant::INT, { 2 }), Array{ 1, 2 }, Variant::INT },
		{ typed_array_of(Variant::INT, { 1 }), Array{ "x" }, Array{ 1, "x" }, Variant::NIL },
		{ Array(), typed_array_of(Variant::INT, { 2 }), Array{ 2 }, Variant::NIL },
		{ typed_array_of(Variant::INT, { 1 }), typed_array_of(Variant::FLOAT, { 2.5 }), Array{ 1, 2.5 }, Variant::NIL },
		{ Array{ 1, "a" }, Array{ Vector2(), Variant() }, Array{ 1, "a", Vector2(), Variant() }, Variant::NIL },
		{ Array(), Array(), Array(), Variant::NIL },
		{ typed_array_of(Variant::STRING, {}), typed_array_of(Variant::STRING, {}), Array(), Variant::STRING },
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		const auto &c = cases[i];
		// The operands are held in Variants because the validated evaluator takes pointers to
		// Variants and the raw one needs their payloads.
		Variant a = c.a;
		Variant b = c.b;
		Variant checked;
		bool valid = false;
		Variant::evaluate(Variant::OP_ADD, a, b, checked, valid);
		EXPECT_TRUE(valid);
		// The validated form sets the result's type itself, whatever it held.
		Variant validated = 42;
		Variant::get_validated_operator_evaluator(Variant::OP_ADD, Variant::ARRAY, Variant::ARRAY)(&a, &b, &validated);
		// The raw form needs an existing Array payload. Its old element must not survive in the
		// sum, and its untyped state must give way to the typing of the operands.
		Variant raw = Array{ "old" };
		Variant::get_ptr_operator_evaluator(Variant::OP_ADD, Variant::ARRAY, Variant::ARRAY)(payload(a), payload(b), payload(raw));
		for (const Variant *result : { &checked, &validated, &raw }) {
			ASSERT_EQ(result->get_type(), Variant::ARRAY) << i;
			// The expected arrays are untyped even where the sum is typed, so hash_compare judges
			// the elements while is_typed and get_typed_builtin judge the typing.
			const Array sum = *result;
			EXPECT_EQ(sum.is_typed(), c.typed_as != Variant::NIL) << i;
			EXPECT_EQ(sum.get_typed_builtin(), uint32_t(c.typed_as)) << i;
			EXPECT_TRUE(Variant(sum).hash_compare(c.expected)) << i;
			EXPECT_FALSE(sum.is_read_only()) << i;
		}
	}
}

// Read-only operands must not make the sum read-only, and writing to the sum must not reach them.
TEST(VariantOperatorsAdd, ArraySumIsNewAndWritable) {
	Array inner{ 7 };
	Array left{ 1, inner };
	Array right{ 2 };
	left.make_read_only();
	right.make_read_only();
	Variant result;
	bool valid = false;
	Variant::evaluate(Variant::OP_ADD, left, right, result, valid);
	ASSERT_TRUE(valid);
	Array sum = result;
	EXPECT_FALSE(sum.is_read_only());
	// Replacing one element and appending another would show up in left if the sum shared its
	// storage; left must still begin with 1 and hold two elements.
	sum[0] = 10;
	sum.push_back(3);
	EXPECT_EQ(int(left[0]), 1);
	EXPECT_EQ(left.size(), 2);
	EXPECT_EQ(right.size(), 1);
	// Elements are copied as Variants: a nested array is shared.
	Array nested = sum[1];
	nested.push_back(8);
	// Appending through the sum's nested array turns inner from { 7 } into { 7, 8 }.
	EXPECT_EQ(inner.size(), 2);

	// One array added to itself gives each element twice, in order.
	Array self{ 1, "b" };
	Variant::evaluate(Variant::OP_ADD, self, self, result, valid);
	EXPECT_TRUE(Variant(result).hash_compare(Array{ 1, "b", 1, "b" }));
}

// The calls build on each other: left becomes { 1, 2, 3 } first, and that new value is then the
// left operand when right, still { 3 }, becomes { 1, 2, 3, 3 }. Reordering them changes the
// expected values.
TEST(VariantOperatorsAdd, ValidatedResultMayBeAnOperand) {
	// An array result that is also an operand still receives both operands' elements.
	Variant left = Array{ 1, 2 };
	Variant right = Array{ 3 };
	const Variant::ValidatedOperatorEvaluator add_arrays = Variant::get_validated_operator_evaluator(Variant::OP_ADD, Variant::ARRAY, Variant::ARRAY);
	add_arrays(&left, &right, &left);
	EXPECT_TRUE(left.hash_compare(Array{ 1, 2, 3 }));
	add_arrays(&left, &right, &right);
	EXPECT_TRUE(right.hash_compare(Array{ 1, 2, 3, 3 }));

	// A packed result that is the left operand gets the right elements appended in place;
	// one that is the right operand still gets the left elements followed by its own.
	const Variant::ValidatedOperatorEvaluator add_packed = Variant::get_validated_operator_evaluator(Variant::OP_ADD, Variant::PACKED_INT32_ARRAY, Variant::PACKED_INT32_ARRAY);
	Variant packed_left = PackedInt32Array({ 1, 2 });
	Variant packed_right = PackedInt32Array({ 3 });
	add_packed(&packed_left, &packed_right, &packed_left);
	EXPECT_TRUE(packed_left.hash_compare(PackedInt32Array({ 1, 2, 3 })));
	add_packed(&packed_left, &packed_right, &packed_right);
	EXPECT_TRUE(packed_right.hash_compare(PackedInt32Array({ 1, 2, 3, 3 })));
	// Writing the second sum into the right operand must leave the left one as the first call made
	// it.
	EXPECT_TRUE(packed_left.hash_compare(PackedInt32Array({ 1, 2, 3 })));
}

TEST(VariantOperatorsAdd, PackedArraysAppendOfOneKind) {
	const ArithmeticCase cases[] = {
		{ Variant::OP_ADD, PackedByteArray({ 1, 255 }), PackedByteArray({ 0 }), PackedByteArray({ 1, 255, 0 }) },
		{ Variant::OP_ADD, PackedInt32Array({ 1, 2 }), PackedInt32Array(), PackedInt32Array({ 1, 2 }) },
		{ Variant::OP_ADD, PackedInt32Array(), PackedInt32Array(), PackedInt32Array() },
		{ Variant::OP_ADD, PackedInt32Array(), PackedInt32Array({ 3 }), PackedInt32Array({ 3 }) },
		{ Variant::OP_ADD, PackedInt64Array({ INT64_HIGHEST }), PackedInt64Array({ INT64_LOWEST }), PackedInt64Array({ INT64_HIGHEST, INT64_LOWEST }) },
		{ Variant::OP_ADD, PackedFloat32Array({ 0.5f }), PackedFloat32Array({ -1.0f }), PackedFloat32Array({ 0.5f, -1.0f }) },
		{ Variant::OP_ADD, PackedFloat64Array({ 0.5 }), PackedFloat64Array({ INF }), PackedFloat64Array({ 0.5, INF }) },
		{ Variant::OP_ADD, PackedStringArray({ "a" }), PackedStringArray({ "b", "" }), PackedStringArray({ "a", "b", "" }) },
		{ Variant::OP_ADD, PackedVector2Array({ Vector2(1, 2) }), PackedVector2Array({ Vector2(3, 4) }), PackedVector2Array({ Vector2(1, 2), Vector2(3, 4) }) },
		{ Variant::OP_ADD, PackedVector3Array({ Vector3(1, 2, 3) }), PackedVector3Array(), PackedVector3Array({ Vector3(1, 2, 3) }) },
		{ Variant::OP_ADD, PackedColorArray(), PackedColorArray({ Color(1, 0, 0) }), PackedColorArray({ Color(1, 0, 0) }) },
		{ Variant::OP_ADD, PackedVector4Array({ Vector4(1, 2, 3, 4) }), PackedVector4Array({ Vector4() }), PackedVector4Array({ Vector4(1, 2, 3, 4), Vector4() }) },
	};
	run_cases(cases, std::size(cases));

	// The left operand never changes; an empty right operand leaves the storage shared.
	const PackedInt32Array left({ 1 });
	Variant result;
	bool valid = false;
	Variant::evaluate(Variant::OP_ADD, left, PackedInt32Array({ 2 }), result, valid);
	EXPECT_TRUE(result.hash_compare(PackedInt32Array({ 1, 2 })));
	EXPECT_EQ(left.size(), 1);
	EXPECT_EQ(left[0], 1);
	// The result still holds { 1, 2 } from the previous sum, which this call replaces.
	Variant::evaluate(Variant::OP_ADD, left, PackedInt32Array(), result, valid);
	const PackedInt32Array same = result;
	// Equal pointers show that no elements were copied; comparing contents alone could not tell a
	// shared buffer from a duplicate.
	EXPECT_EQ(same.ptr(), left.ptr());
}

// Operands are not converted to make a pair fit: a number does not join with text, a bool does not
// count as an integer, and packed arrays of different kinds do not mix. Text and arrays can be
// added but not subtracted.
TEST(VariantOperatorsAdd, OtherPairsAreInvalid) {
	const struct {
		Variant::Operator op;
		Variant a, b;
	} cases[] = {
		{ Variant::OP_ADD, 1, "1" },
		{ Variant::OP_ADD, "1", 1 },
		{ Variant::OP_ADD, Vector2(), 1.0 },
		{ Variant::OP_ADD, Vector2(), Vector2i() },
		{ Variant::OP_ADD, Vector2i(), Vector3i() },
		{ Variant::OP_ADD, Array(), PackedInt32Array() },
		{ Variant::OP_ADD, PackedInt32Array(), PackedInt64Array() },
		{ Variant::OP_ADD, Variant(), Variant() },
		{ Variant::OP_ADD, true, true },
		{ Variant::OP_ADD, true, 1 },
		{ Variant::OP_ADD, Rect2(), Rect2() },
		{ Variant::OP_ADD, Dictionary(), Dictionary() },
		{ Variant::OP_ADD, NodePath("a"), "b" },
		{ Variant::OP_SUBTRACT, "a", "b" },
		{ Variant::OP_SUBTRACT, StringName("a"), StringName("b") },
		{ Variant::OP_SUBTRACT, Array(), Array() },
		{ Variant::OP_SUBTRACT, PackedInt32Array(), PackedInt32Array() },
		{ Variant::OP_SUBTRACT, Vector3(), 1 },
	};
	for (const auto &c : cases) {
		// Both outputs start with the opposite of what is expected, so the checks pass only if
		// evaluate clears the old 5 to NIL and sets valid to false.
		Variant result = 5;
		bool valid = true;
		Variant::evaluate(c.op, c.a, c.b, result, valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(result.get_type(), Variant::NIL);
		// The type lookup must agree with evaluate, reporting NIL for a pair that has no operator.
		EXPECT_EQ(Variant::get_operator_return_type(c.op, c.a.get_type(), c.b.get_type()), Variant::NIL);
	}
}
