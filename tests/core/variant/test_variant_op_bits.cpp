/*
 * Checks the sign, shift and bitwise operators of Variant through its three call forms: the
 * checked evaluate, the validated evaluator on Variants and the raw evaluator on bare values. Each
 * table row goes through expect_int, expect_negate or straight to expect_bitwise_result, which
 * runs the three forms in turn and compares payload bytes instead of using ==. Unary operators
 * take the same path with a NIL right operand. Pairs of types that have no operator are handed to
 * expect_invalid_operation instead.
 */
#include "core/variant/variant_op.h"

#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// Bit-for-bit equality, so that -0.0 and 0.0 differ and a NaN's sign counts.
template <typename T>
bool same_bits(const T &p_a, const T &p_b) {
	// Compares the whole object representation, so T must have no padding bytes, whose contents
	// could differ between equal values.
	return std::memcmp(&p_a, &p_b, sizeof(T)) == 0;
}

// Hex digits of the bytes in memory order, so on a little-endian machine the int64_t 1 prints as
// 0100000000000000. It makes failures readable where ordinary printing would show the same text
// for two different NaNs.
template <typename T>
std::string bits_text(const T &p_value) {
	std::string text;
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&p_value);
	// Two hex digits and the terminator take three of these bytes.
	char buffer[4];
	for (size_t i = 0; i < sizeof(T); i++) {
		snprintf(buffer, sizeof(buffer), "%02x", bytes[i]);
		text += buffer;
	}
	return text;
}

// All three forms give `p_expected` (of type T), bit for bit; the cell's type is T's.
template <typename T, typename A, typename B = int64_t>
void expect_bitwise_result(Variant::Operator p_op, const A &p_a, const T &p_expected, const std::type_identity_t<B> *p_b = nullptr, const char *p_what = "") {
	// A null p_b marks a unary operator: the right Variant is then NIL and the raw form receives
	// the null pointer itself. B sits in a non-deduced context, so passing nullptr compiles and B
	// falls back to int64_t.
	const Variant a = p_a;
	const Variant b = p_b ? Variant(*p_b) : Variant();
	const Variant expected_variant = p_expected;
	SCOPED_TRACE(std::string(p_what) + " (" + describe_operation(p_op, a, b) + ")");
	// This must come first and must be an ASSERT: the lookups below give a null function for a
	// pair without a cell, and calling that would crash the test.
	ASSERT_EQ(Variant::get_operator_return_type(p_op, a.get_type(), b.get_type()), expected_variant.get_type());

	bool valid = false;
	// Starts as a String, so evaluate has to change the type as well as the value.
	Variant result = "left over";
	Variant::evaluate(p_op, a, b, result, valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(result.get_type(), expected_variant.get_type());
	EXPECT_TRUE(same_bits(*VariantPayload::get<T>(&result), p_expected)) << bits_text(*VariantPayload::get<T>(&result)) << " != " << bits_text(p_expected);

	// Unlike the checked form, the validated one is given a slot that already has the return type.
	Variant validated_result = T();
	Variant::get_validated_operator_evaluator(p_op, a.get_type(), b.get_type())(&a, &b, &validated_result);
	EXPECT_TRUE(same_bits(*VariantPayload::get<T>(&validated_result), p_expected)) << bits_text(*VariantPayload::get<T>(&validated_result));

	T raw_result = T();
	// The raw form sees p_a itself, not the Variant, so A must be exactly the payload type of the
	// operand: int64_t and not int, double and not float.
	Variant::get_ptr_operator_evaluator(p_op, a.get_type(), b.get_type())(&p_a, p_b, &raw_result);
	EXPECT_TRUE(same_bits(raw_result, p_expected)) << bits_text(raw_result);
}

template <typename T>
void expect_negate(const T &p_value, const T &p_expected, const char *p_what) {
	expect_bitwise_result<T, T>(Variant::OP_NEGATE, p_value, p_expected, nullptr, p_what);
	// "unary+" hands the operand back untouched.
	expect_bitwise_result<T, T>(Variant::OP_POSITIVE, p_value, p_value, nullptr, p_what);
}

void expect_int(Variant::Operator p_op, int64_t p_a, int64_t p_b, int64_t p_expected, const char *p_what) {
	expect_bitwise_result<int64_t, int64_t, int64_t>(p_op, p_a, p_expected, &p_b, p_what);
}

} // namespace

TEST(VariantSignOperators, NegationOfNumbersWrapsOrFlipsTheSignBit) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	// The explicit template argument matters: from plain literals T would be deduced as int, while
	// the payload of an INT is an int64_t.
	expect_negate<int64_t>(5, -5, "five");
	expect_negate<int64_t>(0, 0, "zero");
	// The positive counterpart, 2 to the 63rd, does not fit. Inverting all bits and adding 1 gives
	// the same pattern again.
	expect_negate<int64_t>(INT64_LOWEST, INT64_LOWEST, "minimum wraps to itself");
	expect_negate<int64_t>(std::numeric_limits<int64_t>::max(), INT64_LOWEST + 1, "maximum");
	// Tells a sign flip from a subtraction: 0.0 - 0.0 is 0.0, but the negation must be -0.0. The
	// byte comparison sees the difference, which == would not.
	expect_negate(0.0, -0.0, "zero");
	expect_negate(-0.0, 0.0, "minus zero");
	expect_negate(1.5, -1.5, "one and a half");
	expect_negate(inf, -inf, "infinity");
	expect_negate(nan, -nan, "NaN keeps its payload, its sign flips");
	expect_negate(-nan, nan, "negative NaN");
}

TEST(VariantSignOperators, NegationOfMathTypes) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	expect_negate(Vector2(1, -2), Vector2(-1, 2), "Vector2");
	expect_negate(Vector2(nan, 0), Vector2(-nan, -0.0f), "Vector2 with a NaN");
	expect_negate(Vector3(0, 0, 0), Vector3(-0.0f, -0.0f, -0.0f), "zero Vector3");
	expect_negate(Vector4(1, -0.0f, 3, -4), Vector4(-1, 0.0f, -3, 4), "Vector4");
	expect_negate(Vector2i(INT32_LOWEST, 5), Vector2i(INT32_LOWEST, -5), "Vector2i wraps");
	expect_negate(Vector3i(1, 0, -7), Vector3i(-1, 0, 7), "Vector3i");
	expect_negate(Vector4i(INT32_LOWEST, std::numeric_limits<int32_t>::max(), 0, 2), Vector4i(INT32_LOWEST, INT32_LOWEST + 1, 0, -2), "Vector4i");
	// The normal and the distance are both negated, so the plane covers the same points with its
	// sides swapped.
	expect_negate(Plane(Vector3(0, 1, 0), 2), Plane(Vector3(-0.0f, -1, -0.0f), -2), "Plane faces the other way");
	expect_negate(Quaternion(0, 0, 0, 1), Quaternion(-0.0f, -0.0f, -0.0f, -1), "identity Quaternion");
	// Negating a colour inverts each channel, alpha included, as 1 - c: 0.25 becomes 0.75 and an
	// alpha of 1 becomes 0. The next row follows the same rule outside the range, where 2 gives -1
	// and -1 gives 2.
	expect_negate(Color(1, 0.25f, 0, 1), Color(0, 0.75f, 1, 0), "Color");
	expect_negate(Color(2, -1, 0.5f, 0.5f), Color(-1, 2, 0.5f, 0.5f), "Color outside 0 to 1 is not clamped");
}

TEST(VariantSignOperators, OnlyNumbersAndVectorLikeTypesHaveASign) {
	// Neither true nor the text "1" is converted to a number first; the type alone decides.
	const Variant no_sign[] = { Variant(), true, "1", Rect2(), Rect2i(), ::AABB(), Transform2D(), Basis(), Transform3D(), Projection(), StringName("a"), Array(), Dictionary(), PackedInt32Array(), PackedFloat64Array() };
	for (const Variant &value : no_sign) {
		expect_invalid_operation(Variant::OP_NEGATE, value, Variant());
		expect_invalid_operation(Variant::OP_POSITIVE, value, Variant());
	}
	// Unary: the right type must be NIL.
	expect_invalid_operation(Variant::OP_NEGATE, 1, 1);
	expect_invalid_operation(Variant::OP_POSITIVE, 1.0, 1.0);
}

TEST(VariantBitOperators, ShiftsTakeTheCountModulo64) {
	// The count keeps its low six bits, so it is well defined where a plain C++ shift by 64 or by
	// a negative count is not. For -60, which is -64 + 4, the count is 4 and 256 becomes 16. Right
	// shifts copy the sign bit: -7 by 1 gives -4, while the integer division -7 / 2 gives -3.
	const struct {
		Variant::Operator op;
		int64_t a, b, expected;
		const char *what;
	} cases[] = {
		{ Variant::OP_SHIFT_LEFT, 1, 0, 1, "by zero" },
		{ Variant::OP_SHIFT_LEFT, 1, 63, INT64_LOWEST, "into the sign bit" },
		{ Variant::OP_SHIFT_LEFT, 1, 64, 1, "64 is 0" },
		{ Variant::OP_SHIFT_LEFT, 1, 65, 2, "65 is 1" },
		{ Variant::OP_SHIFT_LEFT, 1, -1, INT64_LOWEST, "-1 is 63" },
		{ Variant::OP_SHIFT_LEFT, INT64_LOWEST, 1, 0, "bits shifted out are lost" },
		{ Variant::OP_SHIFT_LEFT, -1, 4, -16, "negative value" },
		{ Variant::OP_SHIFT_LEFT, 3, INT64_LOWEST, 3, "minimum count is 0" },
		{ Variant::OP_SHIFT_RIGHT, -8, 1, -4, "negative stays negative" },
		{ Variant::OP_SHIFT_RIGHT, -1, 5, -1, "-1 by 5" },
		{ Variant::OP_SHIFT_RIGHT, -1, 63, -1, "-1 by 63" },
		{ Variant::OP_SHIFT_RIGHT, INT64_LOWEST, 63, -1, "minimum by 63" },
		{ Variant::OP_SHIFT_RIGHT, 8, 64, 8, "64 is 0" },
		{ Variant::OP_SHIFT_RIGHT, -7, 1, -4, "rounds toward minus infinity" },
		{ Variant::OP_SHIFT_RIGHT, 256, -60, 16, "-60 is 4" },
	};
	for (const auto &c : cases) {
		expect_int(c.op, c.a, c.b, c.expected, c.what);
	}
}

TEST(VariantBitOperators, BitwiseCombinationsAndComplement) {
	// The small rows are easy to follow in binary: 12 is 1100 and 10 is 1010, so and gives 1000
	// (8), or gives 1110 (14) and xor gives 0110 (6).
	const struct {
		Variant::Operator op;
		int64_t a, b, expected;
		const char *what;
	} cases[] = {
		{ Variant::OP_BIT_AND, -1, 255, 255, "and with all ones" },
		{ Variant::OP_BIT_AND, 12, 10, 8, "and" },
		{ Variant::OP_BIT_OR, INT64_LOWEST, 1, -9223372036854775807, "or into the minimum" },
		{ Variant::OP_BIT_OR, 12, 10, 14, "or" },
		{ Variant::OP_BIT_XOR, 0x5A5A, 0x5A5A, 0, "xor with itself" },
		{ Variant::OP_BIT_XOR, 12, 10, 6, "xor" },
		{ Variant::OP_BIT_XOR, -1, INT64_LOWEST, std::numeric_limits<int64_t>::max(), "xor of the sign bit" },
	};
	for (const auto &c : cases) {
		expect_int(c.op, c.a, c.b, c.expected, c.what);
	}
	// In two's complement the complement of x is -x - 1, so 5 gives -6 and the minimum gives the
	// maximum with no overflow.
	const struct {
		int64_t value, expected;
	} complements[] = { { 0, -1 }, { -1, 0 }, { 5, -6 }, { INT64_LOWEST, std::numeric_limits<int64_t>::max() } };
	for (const auto &c : complements) {
		expect_bitwise_result<int64_t, int64_t>(Variant::OP_BIT_NEGATE, c.value, c.expected, nullptr, "complement");
	}
}

TEST(VariantBitOperators, OnlyIntWithIntHasBits) {
	const Variant::Operator binary[] = { Variant::OP_SHIFT_LEFT, Variant::OP_SHIFT_RIGHT, Variant::OP_BIT_AND, Variant::OP_BIT_OR, Variant::OP_BIT_XOR };
	// A bool is not promoted to int here as it would be in C++, and integer vectors have no
	// bitwise operators even with their own type.
	const struct {
		Variant a, b;
	} pairs[] = {
		{ true, true },
		{ 1, true },
		{ 1.0, 1.0 },
		{ 1, 1.0 },
		{ 1.0, 1 },
		{ Vector2i(1, 1), Vector2i(1, 1) },
		{ Vector2i(1, 1), 1 },
		{ PackedInt64Array(), PackedInt64Array() },
		{ 1, Variant() },
	};
	for (const auto &pair : pairs) {
		// Nine pairs with five operators make 45 rejected combinations.
		for (const Variant::Operator op : binary) {
			expect_invalid_operation(op, pair.a, pair.b);
		}
	}
	// The right operand is NIL, as a unary operator requires, so it is the left type that causes
	// the rejection.
	const Variant no_complement[] = { true, 1.0, Vector2i(), Vector3i(), PackedByteArray() };
	for (const Variant &value : no_complement) {
		expect_invalid_operation(Variant::OP_BIT_NEGATE, value, Variant());
	}
}
