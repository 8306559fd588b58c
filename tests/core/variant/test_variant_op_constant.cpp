/*
 * Checks operators whose answer follows from the operand types alone: NIL with NIL, and NIL
 * compared with a default value of other types in both orders. Each case runs through
 * expect_constant, which calls the checked, validated and raw forms. The result slots start with
 * contents that cannot pass for the answer.
 */
#include "core/variant/variant_op.h"

#include "core/variant/callable.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default value of a type, built by its constructor without arguments.
Variant checked_default_of(Variant::Type p_type) {
	Variant value;
	Callable::CallError error;
	// No arguments are passed, so the argument array may be null.
	Variant::construct(p_type, value, nullptr, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(value.get_type(), p_type);
	return value;
}

// Checked, validated and raw forms all give `p_expected`; the raw form reads neither operand
// (both pointers are null) and writes one byte.
void expect_constant(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, bool p_expected) {
	SCOPED_TRACE(std::string(Variant::get_type_name(p_a.get_type()).utf8().get_data()) + " " + Variant::get_operator_name(p_op).utf8().get_data() + " " + Variant::get_type_name(p_b.get_type()).utf8().get_data());
	ASSERT_EQ(Variant::get_operator_return_type(p_op, p_a.get_type(), p_b.get_type()), Variant::BOOL);

	bool valid = false;
	// The result starts by sharing this array, so overwriting it with a bool must drop one
	// reference and leave the elements alone.
	Array held;
	held.push_back(1);
	Variant result = held;
	Variant::evaluate(p_op, p_a, p_b, result, valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(result.get_type(), Variant::BOOL);
	EXPECT_EQ(result.booleanize(), p_expected);
	EXPECT_EQ(held.size(), 1); // Released by the result, still held here.

	// Starts as the opposite answer, so an evaluator that writes nothing fails.
	Variant validated = !p_expected;
	Variant::get_validated_operator_evaluator(p_op, p_a.get_type(), p_b.get_type())(&p_a, &p_b, &validated);
	EXPECT_EQ(validated.booleanize(), p_expected);

	// 0xAA is neither 0 nor 1, so the first byte must be written; the second guards against
	// writing past one byte.
	unsigned char raw[2] = { 0xAA, 0x55 };
	Variant::get_ptr_operator_evaluator(p_op, p_a.get_type(), p_b.get_type())(nullptr, nullptr, raw);
	EXPECT_EQ(raw[0], p_expected ? 1 : 0);
	EXPECT_EQ(raw[1], 0x55);
}

} // namespace

TEST(VariantConstantOperators, NilAgainstEveryTypeButObject) {
	expect_constant(Variant::OP_EQUAL, Variant(), Variant(), true);
	expect_constant(Variant::OP_NOT_EQUAL, Variant(), Variant(), false);
	expect_constant(Variant::OP_OR, Variant(), Variant(), false);
	expect_constant(Variant::OP_NOT, Variant(), Variant(), true);
	// Starts after NIL, whose comparison with itself has the opposite results and is tested above.
	for (int t = Variant::BOOL; t < Variant::VARIANT_MAX; t++) {
		if (t == Variant::OBJECT) {
			continue;
		}
		const Variant value = checked_default_of(Variant::Type(t));
		expect_constant(Variant::OP_EQUAL, Variant(), value, false);
		expect_constant(Variant::OP_EQUAL, value, Variant(), false);
		expect_constant(Variant::OP_NOT_EQUAL, Variant(), value, true);
		expect_constant(Variant::OP_NOT_EQUAL, value, Variant(), true);
	}
}
