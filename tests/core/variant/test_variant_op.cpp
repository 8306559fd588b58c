/*
 * Checks the Variant operator table, in which a cell is chosen by operator, left type and right
 * type and offers a return type, a checked evaluation, a validated evaluator and a raw evaluator
 * on bare values. The helpers at the top run one case through these forms and demand the same
 * answer, so most tests are tables of operands and expected results. The first part fixes which
 * cells exist and how bad input is reported; the rest covers truth values, equality and ordering,
 * including NaN, freed objects and containers that hold themselves. Unary operators use NIL as
 * their right type.
 */
#include "core/variant/variant_op.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {


// Evaluates a bool-valued cell in its checked, validated and raw forms; all three must give
// the expected answer.
void expect_answer(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, bool p_expected, const std::string &p_case) {
	SCOPED_TRACE(p_case + " (" + describe_operation(p_op, p_a, p_b) + ")");
	EXPECT_EQ(Variant::get_operator_return_type(p_op, p_a.get_type(), p_b.get_type()), Variant::BOOL);

	bool valid = false;
	// Starts as a String, so the type check below passes only if evaluate replaced the old
	// content.
	Variant result = "left over";
	Variant::evaluate(p_op, p_a, p_b, result, valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(result.get_type(), Variant::BOOL);
	EXPECT_EQ(result.booleanize(), p_expected);

	const Variant::ValidatedOperatorEvaluator validated = Variant::get_validated_operator_evaluator(p_op, p_a.get_type(), p_b.get_type());
	// A fatal assertion returns from this helper, which keeps a missing evaluator from being
	// called through a null pointer.
	ASSERT_NE(validated, nullptr);
	// The slot already has the result type, BOOL, but holds the opposite answer, so an evaluator
	// that writes nothing is caught.
	Variant validated_result = !p_expected;
	validated(&p_a, &p_b, &validated_result);
	ASSERT_EQ(validated_result.get_type(), Variant::BOOL);
	EXPECT_EQ(validated_result.booleanize(), p_expected);

	const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(p_op, p_a.get_type(), p_b.get_type());
	ASSERT_NE(raw, nullptr);
	bool raw_result = !p_expected;
	// The raw form sees no Variant at all: it takes pointers to the bare operand values and writes
	// into a plain bool.
	raw(payload(p_a), payload(p_b), &raw_result);
	EXPECT_EQ(raw_result, p_expected);
}

// "==" gives the answer and "!=" its negation, in every form.
void expect_equal(const Variant &p_a, const Variant &p_b, bool p_expected, const std::string &p_case) {
	// Testing the negation as its own operator matters for NaN, where "==" must be false and "!="
	// true.
	expect_answer(Variant::OP_EQUAL, p_a, p_b, p_expected, p_case);
	expect_answer(Variant::OP_NOT_EQUAL, p_a, p_b, !p_expected, p_case);
}

struct OrderCase {
	Variant a;
	Variant b;
	// The answers of <, <=, > and >=.
	bool less, less_equal, greater, greater_equal;
	const char *what;
};

// The four answers are given separately because they do not follow from one another: with NaN all
// four are false, so "<=" is not the negation of ">".
void expect_order(const OrderCase &p_case) {
	expect_answer(Variant::OP_LESS, p_case.a, p_case.b, p_case.less, p_case.what);
	expect_answer(Variant::OP_LESS_EQUAL, p_case.a, p_case.b, p_case.less_equal, p_case.what);
	expect_answer(Variant::OP_GREATER, p_case.a, p_case.b, p_case.greater, p_case.what);
	expect_answer(Variant::OP_GREATER_EQUAL, p_case.a, p_case.b, p_case.greater_equal, p_case.what);
}

// Fills the components with 0 to 14 in column order, column 2 being (8, 9, 10, 11), and puts
// p_last in the sixteenth. Two results with different p_last differ in that component alone, which
// catches a comparison that stops early.
Projection counting_projection(float p_last) {
	Projection p;
	for (int c = 0; c < 4; c++) {
		p.columns[c] = Vector4(float(c * 4), float(c * 4 + 1), float(c * 4 + 2), float(c * 4 + 3));
	}
	p.columns[3].w = p_last;
	return p;
}

} // namespace

/*************************************************************************/
/*  Table and evaluation                                                 */
/*************************************************************************/

TEST(VariantOperators, EvaluateFillsResultAndValidity) {
	// The result may be one of the operands: the answer is complete before it is written.
	Variant value = 5;
	bool valid = false;
	// value is both left operand and result. It is an int when read and a bool when written, so
	// writing the type or payload too early would spoil the comparison.
	Variant::evaluate(Variant::OP_EQUAL, value, Variant(5), value, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(value.get_type(), Variant::BOOL);
	EXPECT_TRUE(value.booleanize());

	// A result that held a counted value releases it.
	Array held;
	held.push_back(1);
	// result now shares the array's counted storage. Overwriting it with a bool has to drop that
	// share first.
	Variant result = held;
	Variant::evaluate(Variant::OP_EQUAL, Variant(), Variant(), result, valid);
	EXPECT_EQ(result.get_type(), Variant::BOOL);
	EXPECT_TRUE(result.booleanize());
}

TEST(VariantOperators, PairsWithoutACellAreInvalidOperations) {
	Object *object = memnew(Object);
	// No conversion is made between types that merely look alike: a bool is not compared with an
	// int, nor a float vector with its integer twin. Truth values have "<" and ">" but not "<="
	// and ">=", and types without a natural order, such as Color or Dictionary, have no "<".
	const struct {
		Variant::Operator op;
		Variant a, b;
	} invalid_pairs[] = {
		{ Variant::OP_SUBTRACT, "a", "b" },
		{ Variant::OP_EQUAL, true, 1 },
		{ Variant::OP_EQUAL, 1, "1" },
		{ Variant::OP_EQUAL, 1.0, "1" },
		{ Variant::OP_EQUAL, Vector2(1, 2), Vector2i(1, 2) },
		{ Variant::OP_EQUAL, Vector3(), Vector3i() },
		{ Variant::OP_EQUAL, Rect2(), Rect2i() },
		{ Variant::OP_EQUAL, Color(), Vector4() },
		{ Variant::OP_EQUAL, Quaternion(), Vector4() },
		{ Variant::OP_EQUAL, "a", NodePath("a") },
		{ Variant::OP_EQUAL, StringName("a"), NodePath("a") },
		{ Variant::OP_EQUAL, Array(), PackedInt32Array() },
		{ Variant::OP_EQUAL, PackedInt32Array(), PackedInt64Array() },
		{ Variant::OP_EQUAL, Callable(), Signal() },
		{ Variant::OP_EQUAL, object, 1 },
		{ Variant::OP_LESS_EQUAL, false, true },
		{ Variant::OP_GREATER_EQUAL, false, true },
		{ Variant::OP_LESS, true, 1 },
		{ Variant::OP_LESS, Variant(), Variant() },
		{ Variant::OP_LESS, 1, Variant() },
		{ Variant::OP_LESS, "a", StringName("b") },
		{ Variant::OP_LESS, Vector2(), Vector2i() },
		{ Variant::OP_LESS, Color(), Color() },
		{ Variant::OP_LESS, Rect2(), Rect2() },
		{ Variant::OP_LESS, NodePath("a"), NodePath("b") },
		{ Variant::OP_LESS, object, object },
		{ Variant::OP_LESS, Dictionary(), Dictionary() },
		{ Variant::OP_LESS, Callable(), Callable() },
		{ Variant::OP_LESS, Signal(), Signal() },
		{ Variant::OP_LESS, PackedInt32Array(), PackedInt32Array() },
		{ Variant::OP_GREATER, PackedFloat64Array(), PackedFloat64Array() },
	};
	for (const auto &pair : invalid_pairs) {
		expect_invalid_operation(pair.op, pair.a, pair.b);
		// A missing "==" must also be missing as "!=" and with the operands swapped. The ordering
		// rows are checked just as they are listed.
		if (pair.op == Variant::OP_EQUAL) {
			expect_invalid_operation(Variant::OP_NOT_EQUAL, pair.a, pair.b);
			expect_invalid_operation(Variant::OP_EQUAL, pair.b, pair.a);
		}
	}
	// The rows above still hold this object, so it may go only after the loop has used them.
	memdelete(object);
}

TEST(VariantOperators, EveryCellIsWhollyFilledOrWhollyEmpty) {
	int filled = 0;
	for (int op = 0; op < Variant::OP_MAX; op++) {
		for (int a = 0; a < Variant::VARIANT_MAX; a++) {
			for (int b = 0; b < Variant::VARIANT_MAX; b++) {
				const Variant::Operator o = Variant::Operator(op);
				const Variant::Type return_type = Variant::get_operator_return_type(o, Variant::Type(a), Variant::Type(b));
				const bool validated = Variant::get_validated_operator_evaluator(o, Variant::Type(a), Variant::Type(b)) != nullptr;
				const bool raw = Variant::get_ptr_operator_evaluator(o, Variant::Type(a), Variant::Type(b)) != nullptr;
				// NIL as return type marks an empty cell, so no operator may have NIL as its
				// genuine result type.
				const bool has_cell = return_type != Variant::NIL;
				EXPECT_EQ(validated, has_cell) << op << " " << a << " " << b;
				EXPECT_EQ(raw, has_cell) << op << " " << a << " " << b;
				filled += has_cell;
			}
		}
	}
	// Without this, a table that was never filled would pass, since every cell would be
	// consistently empty.
	EXPECT_GT(filled, 0);
}

TEST(VariantOperators, ExactlyTheListedCellsAreFilled) {
	using V = Variant;
	// Each filled cell with its return type.
	std::map<std::tuple<int, int, int>, V::Type> expected;
	// Equality and inequality are entered together because a pair of types has either both cells
	// or neither.
	const auto both = [&](int p_a, int p_b) {
		expected[{ V::OP_EQUAL, p_a, p_b }] = V::BOOL;
		expected[{ V::OP_NOT_EQUAL, p_a, p_b }] = V::BOOL;
	};
	// NIL pairs with every type on either side, which gives 39 + 39 - 1 = 77 cells, as NIL with
	// NIL lands on one key twice. The 37 types other than NIL and OBJECT add a cell with
	// themselves, and the five pairs below bring the total to 119.
	for (int t = 0; t < V::VARIANT_MAX; t++) {
		both(V::NIL, t);
		both(t, V::NIL);
		if (t != V::NIL && t != V::OBJECT) {
			both(t, t);
		}
	}
	both(V::OBJECT, V::OBJECT);
	both(V::INT, V::FLOAT);
	both(V::FLOAT, V::INT);
	both(V::STRING, V::STRING_NAME);
	both(V::STRING_NAME, V::STRING);

	// Mixed numeric pairs are ordered, but a String and a StringName are not ordered against each
	// other even though they can be tested for equality.
	const int ordered[][2] = {
		{ V::INT, V::INT },
		{ V::INT, V::FLOAT },
		{ V::FLOAT, V::INT },
		{ V::FLOAT, V::FLOAT },
		{ V::STRING, V::STRING },
		{ V::STRING_NAME, V::STRING_NAME },
		{ V::VECTOR2, V::VECTOR2 },
		{ V::VECTOR2I, V::VECTOR2I },
		{ V::VECTOR3, V::VECTOR3 },
		{ V::VECTOR3I, V::VECTOR3I },
		{ V::VECTOR4, V::VECTOR4 },
		{ V::VECTOR4I, V::VECTOR4I },
		{ V::RID, V::RID },
		{ V::ARRAY, V::ARRAY },
	};
	for (const auto &pair : ordered) {
		// Relies on the four ordering operators having consecutive numbers, from "<" to ">=".
		for (int op = V::OP_LESS; op <= V::OP_GREATER_EQUAL; op++) {
			expected[{ op, pair[0], pair[1] }] = V::BOOL;
		}
	}
	// Truth values get just these two, which is why "<" and ">" have 15 cells while "<=" and ">="
	// have 14.
	expected[{ V::OP_LESS, V::BOOL, V::BOOL }] = V::BOOL;
	expected[{ V::OP_GREATER, V::BOOL, V::BOOL }] = V::BOOL;
	// NIL with NIL has a cell for "or" but none for "and" or "xor". The logic loop further down
	// skips this pair, so it has to be entered here.
	expected[{ V::OP_OR, V::NIL, V::NIL }] = V::BOOL;
	expected[{ V::OP_NOT, V::NIL, V::NIL }] = V::BOOL;

	// The arithmetic cells: operator, left type, right type, return type.
	const int arithmetic[][4] = {
		{ V::OP_DIVIDE, V::INT, V::INT, V::INT },
		{ V::OP_DIVIDE, V::INT, V::FLOAT, V::FLOAT },
		{ V::OP_DIVIDE, V::FLOAT, V::INT, V::FLOAT },
		{ V::OP_DIVIDE, V::FLOAT, V::FLOAT, V::FLOAT },
		{ V::OP_DIVIDE, V::VECTOR2, V::VECTOR2, V::VECTOR2 },
		{ V::OP_DIVIDE, V::VECTOR2, V::INT, V::VECTOR2 },
		{ V::OP_DIVIDE, V::VECTOR2, V::FLOAT, V::VECTOR2 },
		{ V::OP_DIVIDE, V::VECTOR3, V::VECTOR3, V::VECTOR3 },
		{ V::OP_DIVIDE, V::VECTOR3, V::INT, V::VECTOR3 },
		{ V::OP_DIVIDE, V::VECTOR3, V::FLOAT, V::VECTOR3 },
		{ V::OP_DIVIDE, V::VECTOR4, V::VECTOR4, V::VECTOR4 },
		{ V::OP_DIVIDE, V::VECTOR4, V::INT, V::VECTOR4 },
		{ V::OP_DIVIDE, V::VECTOR4, V::FLOAT, V::VECTOR4 },
		{ V::OP_DIVIDE, V::COLOR, V::COLOR, V::COLOR },
		{ V::OP_DIVIDE, V::COLOR, V::INT, V::COLOR },
		{ V::OP_DIVIDE, V::COLOR, V::FLOAT, V::COLOR },
		{ V::OP_DIVIDE, V::VECTOR2I, V::VECTOR2I, V::VECTOR2I },
		{ V::OP_DIVIDE, V::VECTOR2I, V::INT, V::VECTOR2I },
		{ V::OP_DIVIDE, V::VECTOR2I, V::FLOAT, V::VECTOR2 },
		{ V::OP_DIVIDE, V::VECTOR3I, V::VECTOR3I, V::VECTOR3I },
		{ V::OP_DIVIDE, V::VECTOR3I, V::INT, V::VECTOR3I },
		{ V::OP_DIVIDE, V::VECTOR3I, V::FLOAT, V::VECTOR3 },
		{ V::OP_DIVIDE, V::VECTOR4I, V::VECTOR4I, V::VECTOR4I },
		{ V::OP_DIVIDE, V::VECTOR4I, V::INT, V::VECTOR4I },
		{ V::OP_DIVIDE, V::VECTOR4I, V::FLOAT, V::VECTOR4 },
		{ V::OP_DIVIDE, V::TRANSFORM2D, V::INT, V::TRANSFORM2D },
		{ V::OP_DIVIDE, V::TRANSFORM2D, V::FLOAT, V::TRANSFORM2D },
		{ V::OP_DIVIDE, V::BASIS, V::INT, V::BASIS },
		{ V::OP_DIVIDE, V::BASIS, V::FLOAT, V::BASIS },
		{ V::OP_DIVIDE, V::TRANSFORM3D, V::INT, V::TRANSFORM3D },
		{ V::OP_DIVIDE, V::TRANSFORM3D, V::FLOAT, V::TRANSFORM3D },
		{ V::OP_DIVIDE, V::QUATERNION, V::INT, V::QUATERNION },
		{ V::OP_DIVIDE, V::QUATERNION, V::FLOAT, V::QUATERNION },
		{ V::OP_MODULE, V::INT, V::INT, V::INT },
		{ V::OP_MODULE, V::VECTOR2I, V::VECTOR2I, V::VECTOR2I },
		{ V::OP_MODULE, V::VECTOR2I, V::INT, V::VECTOR2I },
		{ V::OP_MODULE, V::VECTOR3I, V::VECTOR3I, V::VECTOR3I },
		{ V::OP_MODULE, V::VECTOR3I, V::INT, V::VECTOR3I },
		{ V::OP_MODULE, V::VECTOR4I, V::VECTOR4I, V::VECTOR4I },
		{ V::OP_MODULE, V::VECTOR4I, V::INT, V::VECTOR4I },
		{ V::OP_POWER, V::INT, V::INT, V::INT },
		{ V::OP_POWER, V::INT, V::FLOAT, V::FLOAT },
		{ V::OP_POWER, V::FLOAT, V::INT, V::FLOAT },
		{ V::OP_POWER, V::FLOAT, V::FLOAT, V::FLOAT },
	};
	// The return type is listed because it is not always the left type: an integer vector divided
	// by a float gives a float vector, whereas divided by an int it stays integer.
	for (const auto &cell : arithmetic) {
		expected[{ cell[0], cell[1], cell[2] }] = V::Type(cell[3]);
	}

	// "in": every type in a Dictionary and in an Array, and the pairs below.
	for (int t = 0; t < V::VARIANT_MAX; t++) {
		// These two columns hold 39 cells each, 78 together; the 22 pairs below bring "in" to 100.
		expected[{ V::OP_IN, t, V::DICTIONARY }] = V::BOOL;
		expected[{ V::OP_IN, t, V::ARRAY }] = V::BOOL;
	}
	// Numbers are looked up in every numeric packed array whichever of int or float they are. The
	// remaining packed arrays accept their own element type, and the string array accepts names as
	// well.
	const int contained[][2] = {
		{ V::STRING, V::STRING },
		{ V::STRING_NAME, V::STRING },
		{ V::STRING, V::STRING_NAME },
		{ V::STRING_NAME, V::STRING_NAME },
		{ V::STRING, V::OBJECT },
		{ V::STRING_NAME, V::OBJECT },
		{ V::INT, V::PACKED_BYTE_ARRAY },
		{ V::FLOAT, V::PACKED_BYTE_ARRAY },
		{ V::INT, V::PACKED_INT32_ARRAY },
		{ V::FLOAT, V::PACKED_INT32_ARRAY },
		{ V::INT, V::PACKED_INT64_ARRAY },
		{ V::FLOAT, V::PACKED_INT64_ARRAY },
		{ V::INT, V::PACKED_FLOAT32_ARRAY },
		{ V::FLOAT, V::PACKED_FLOAT32_ARRAY },
		{ V::INT, V::PACKED_FLOAT64_ARRAY },
		{ V::FLOAT, V::PACKED_FLOAT64_ARRAY },
		{ V::STRING, V::PACKED_STRING_ARRAY },
		{ V::STRING_NAME, V::PACKED_STRING_ARRAY },
		{ V::VECTOR2, V::PACKED_VECTOR2_ARRAY },
		{ V::VECTOR3, V::PACKED_VECTOR3_ARRAY },
		{ V::COLOR, V::PACKED_COLOR_ARRAY },
		{ V::VECTOR4, V::PACKED_VECTOR4_ARRAY },
	};
	for (const auto &pair : contained) {
		expected[{ V::OP_IN, pair[0], pair[1] }] = V::BOOL;
	}

	// Cells whose return type is not a truth value: { operator, left, right, return type }.
	const int typed_cells[][4] = {
		{ V::OP_MULTIPLY, V::INT, V::INT, V::INT },
		{ V::OP_MULTIPLY, V::INT, V::FLOAT, V::FLOAT },
		{ V::OP_MULTIPLY, V::INT, V::VECTOR2, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::INT, V::VECTOR2I, V::VECTOR2I },
		{ V::OP_MULTIPLY, V::INT, V::VECTOR3, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::INT, V::VECTOR3I, V::VECTOR3I },
		{ V::OP_MULTIPLY, V::INT, V::VECTOR4, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::INT, V::VECTOR4I, V::VECTOR4I },
		{ V::OP_MULTIPLY, V::INT, V::QUATERNION, V::QUATERNION },
		{ V::OP_MULTIPLY, V::INT, V::COLOR, V::COLOR },
		{ V::OP_MULTIPLY, V::FLOAT, V::INT, V::FLOAT },
		{ V::OP_MULTIPLY, V::FLOAT, V::FLOAT, V::FLOAT },
		{ V::OP_MULTIPLY, V::FLOAT, V::VECTOR2, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::FLOAT, V::VECTOR2I, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::FLOAT, V::VECTOR3, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::FLOAT, V::VECTOR3I, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::FLOAT, V::VECTOR4, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::FLOAT, V::VECTOR4I, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::FLOAT, V::QUATERNION, V::QUATERNION },
		{ V::OP_MULTIPLY, V::FLOAT, V::COLOR, V::COLOR },
		{ V::OP_MULTIPLY, V::VECTOR2, V::INT, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::VECTOR2, V::FLOAT, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::VECTOR2, V::VECTOR2, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::VECTOR2, V::TRANSFORM2D, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::VECTOR2I, V::INT, V::VECTOR2I },
		{ V::OP_MULTIPLY, V::VECTOR2I, V::FLOAT, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::VECTOR2I, V::VECTOR2I, V::VECTOR2I },
		{ V::OP_MULTIPLY, V::RECT2, V::TRANSFORM2D, V::RECT2 },
		{ V::OP_MULTIPLY, V::VECTOR3, V::INT, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3, V::FLOAT, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3, V::VECTOR3, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3, V::QUATERNION, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3, V::BASIS, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3, V::TRANSFORM3D, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3I, V::INT, V::VECTOR3I },
		{ V::OP_MULTIPLY, V::VECTOR3I, V::FLOAT, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::VECTOR3I, V::VECTOR3I, V::VECTOR3I },
		{ V::OP_MULTIPLY, V::TRANSFORM2D, V::INT, V::TRANSFORM2D },
		{ V::OP_MULTIPLY, V::TRANSFORM2D, V::FLOAT, V::TRANSFORM2D },
		{ V::OP_MULTIPLY, V::TRANSFORM2D, V::TRANSFORM2D, V::TRANSFORM2D },
		{ V::OP_MULTIPLY, V::TRANSFORM2D, V::VECTOR2, V::VECTOR2 },
		{ V::OP_MULTIPLY, V::TRANSFORM2D, V::RECT2, V::RECT2 },
		{ V::OP_MULTIPLY, V::TRANSFORM2D, V::PACKED_VECTOR2_ARRAY, V::PACKED_VECTOR2_ARRAY },
		{ V::OP_MULTIPLY, V::VECTOR4, V::INT, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::VECTOR4, V::FLOAT, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::VECTOR4, V::VECTOR4, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::VECTOR4, V::PROJECTION, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::VECTOR4I, V::INT, V::VECTOR4I },
		{ V::OP_MULTIPLY, V::VECTOR4I, V::FLOAT, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::VECTOR4I, V::VECTOR4I, V::VECTOR4I },
		{ V::OP_MULTIPLY, V::PLANE, V::TRANSFORM3D, V::PLANE },
		{ V::OP_MULTIPLY, V::QUATERNION, V::INT, V::QUATERNION },
		{ V::OP_MULTIPLY, V::QUATERNION, V::FLOAT, V::QUATERNION },
		{ V::OP_MULTIPLY, V::QUATERNION, V::QUATERNION, V::QUATERNION },
		{ V::OP_MULTIPLY, V::QUATERNION, V::VECTOR3, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::AABB, V::TRANSFORM3D, V::AABB },
		{ V::OP_MULTIPLY, V::BASIS, V::INT, V::BASIS },
		{ V::OP_MULTIPLY, V::BASIS, V::FLOAT, V::BASIS },
		{ V::OP_MULTIPLY, V::BASIS, V::BASIS, V::BASIS },
		{ V::OP_MULTIPLY, V::BASIS, V::VECTOR3, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::INT, V::TRANSFORM3D },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::FLOAT, V::TRANSFORM3D },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::TRANSFORM3D, V::TRANSFORM3D },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::VECTOR3, V::VECTOR3 },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::PLANE, V::PLANE },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::AABB, V::AABB },
		{ V::OP_MULTIPLY, V::TRANSFORM3D, V::PACKED_VECTOR3_ARRAY, V::PACKED_VECTOR3_ARRAY },
		{ V::OP_MULTIPLY, V::PROJECTION, V::VECTOR4, V::VECTOR4 },
		{ V::OP_MULTIPLY, V::PROJECTION, V::PROJECTION, V::PROJECTION },
		{ V::OP_MULTIPLY, V::COLOR, V::INT, V::COLOR },
		{ V::OP_MULTIPLY, V::COLOR, V::FLOAT, V::COLOR },
		{ V::OP_MULTIPLY, V::COLOR, V::COLOR, V::COLOR },
		{ V::OP_MULTIPLY, V::PACKED_VECTOR2_ARRAY, V::TRANSFORM2D, V::PACKED_VECTOR2_ARRAY },
		{ V::OP_MULTIPLY, V::PACKED_VECTOR3_ARRAY, V::TRANSFORM3D, V::PACKED_VECTOR3_ARRAY },
	};
	// Kept apart from expected. The comparison loop looks here first, so an entry in this map wins
	// over one for the same cell in the other.
	std::map<std::tuple<int, int, int>, V::Type> typed;
	for (const auto &cell : typed_cells) {
		// insert refuses a key that is already present, so a row listed twice is reported instead
		// of silently replacing the first.
		EXPECT_TRUE(typed.insert({ { cell[0], cell[1], cell[2] }, V::Type(cell[3]) }).second) << cell[0] << " " << cell[1] << " " << cell[2];
	}
	// Addition, subtraction and concatenation.
	const struct {
		int op, a, b;
		V::Type result;
	} valued[] = {
		{ V::OP_ADD, V::INT, V::INT, V::INT },
		{ V::OP_ADD, V::INT, V::FLOAT, V::FLOAT },
		{ V::OP_ADD, V::FLOAT, V::INT, V::FLOAT },
		{ V::OP_ADD, V::FLOAT, V::FLOAT, V::FLOAT },
		{ V::OP_ADD, V::STRING, V::STRING, V::STRING },
		{ V::OP_ADD, V::STRING, V::STRING_NAME, V::STRING },
		{ V::OP_ADD, V::STRING_NAME, V::STRING, V::STRING },
		{ V::OP_ADD, V::STRING_NAME, V::STRING_NAME, V::STRING },
		{ V::OP_SUBTRACT, V::INT, V::INT, V::INT },
		{ V::OP_SUBTRACT, V::INT, V::FLOAT, V::FLOAT },
		{ V::OP_SUBTRACT, V::FLOAT, V::INT, V::FLOAT },
		{ V::OP_SUBTRACT, V::FLOAT, V::FLOAT, V::FLOAT },
	};
	// Joining two names gives a String, not a StringName, so none of the text additions returns a
	// name.
	for (const auto &cell : valued) {
		typed[{ cell.op, cell.a, cell.b }] = cell.result;
	}
	// Eight types add and subtract with themselves. With the four numeric pairs above, that makes
	// the 12 cells of "-".
	for (const V::Type t : { V::VECTOR2, V::VECTOR2I, V::VECTOR3, V::VECTOR3I, V::VECTOR4, V::VECTOR4I, V::QUATERNION, V::COLOR }) {
		typed[{ V::OP_ADD, t, t }] = t;
		typed[{ V::OP_SUBTRACT, t, t }] = t;
	}
	// Arrays can be joined but not subtracted, and only with their own type. These 11 cells, the
	// eight above and the eight pairs in valued make 27 for "+".
	for (const V::Type t : { V::ARRAY, V::PACKED_BYTE_ARRAY, V::PACKED_INT32_ARRAY, V::PACKED_INT64_ARRAY, V::PACKED_FLOAT32_ARRAY,
			 V::PACKED_FLOAT64_ARRAY, V::PACKED_STRING_ARRAY, V::PACKED_VECTOR2_ARRAY, V::PACKED_VECTOR3_ARRAY,
			 V::PACKED_COLOR_ARRAY, V::PACKED_VECTOR4_ARRAY }) {
		typed[{ V::OP_ADD, t, t }] = t;
	}

	// Logic: "and", "or" and "xor" on every pair of the five types with a plain truth value
	// (NIL with NIL only for "or", above), "not" on every type.
	const int truth_types[] = { V::NIL, V::BOOL, V::INT, V::FLOAT, V::OBJECT };
	for (const int a : truth_types) {
		for (const int b : truth_types) {
			// Five types give 25 pairs; without NIL with NIL, 24 remain for each operator, and
			// "or" reaches 25 through the entry made earlier.
			if (a != V::NIL || b != V::NIL) {
				for (const int op : { V::OP_AND, V::OP_OR, V::OP_XOR }) {
					expected[{ op, a, b }] = V::BOOL;
				}
			}
		}
	}
	for (int t = 0; t < V::VARIANT_MAX; t++) {
		// A unary operator is stored under right type NIL, so "not" fills one cell per type, 39 in
		// all.
		expected[{ V::OP_NOT, t, V::NIL }] = V::BOOL;
	}

	// Sign and bits.
	const int signed_types[] = { V::INT, V::FLOAT, V::VECTOR2, V::VECTOR2I, V::VECTOR3, V::VECTOR3I, V::VECTOR4, V::VECTOR4I, V::PLANE, V::QUATERNION, V::COLOR };
	for (const int t : signed_types) {
		// Sign operators keep the operand's type. Listing the right type as NIL makes sure that no
		// binary variant of them slips in.
		expected[{ V::OP_NEGATE, t, V::NIL }] = V::Type(t);
		expected[{ V::OP_POSITIVE, t, V::NIL }] = V::Type(t);
	}
	for (const int op : { V::OP_SHIFT_LEFT, V::OP_SHIFT_RIGHT, V::OP_BIT_AND, V::OP_BIT_OR, V::OP_BIT_XOR }) {
		expected[{ op, V::INT, V::INT }] = V::INT;
	}
	expected[{ V::OP_BIT_NEGATE, V::INT, V::NIL }] = V::INT;

	// "%" with a text format on the left: every right type, giving a String.
	for (int t = 0; t < V::VARIANT_MAX; t++) {
		// The right operand may be of any type, NIL included, so the two text types add 39 cells
		// each to the 7 numeric remainders.
		typed[{ V::OP_MODULE, V::STRING, t }] = V::STRING;
		typed[{ V::OP_MODULE, V::STRING_NAME, t }] = V::STRING;
	}

	int filled[V::OP_MAX] = {};
	for (int op = 0; op < V::OP_MAX; op++) {
		for (int a = 0; a < V::VARIANT_MAX; a++) {
			for (int b = 0; b < V::VARIANT_MAX; b++) {
				const V::Type return_type = V::get_operator_return_type(V::Operator(op), V::Type(a), V::Type(b));
				const auto typed_cell = typed.find({ op, a, b });
				const auto wanted = expected.find({ op, a, b });
				// A cell found in neither map must be NIL. The loop therefore fails on cells that
				// exist without being listed as well as on listed ones that are absent.
				const V::Type wanted_type = typed_cell != typed.end() ? typed_cell->second : (wanted != expected.end() ? wanted->second : V::NIL);
				EXPECT_EQ(return_type, wanted_type) << op << " " << a << " " << b;
				// The bool adds 0 or 1, which leaves one count of filled cells per operator.
				filled[op] += return_type != V::NIL;
			}
		}
	}
	// The cell counts of the comparison operators.
	EXPECT_EQ(filled[V::OP_EQUAL], 119);
	EXPECT_EQ(filled[V::OP_NOT_EQUAL], 119);
	EXPECT_EQ(filled[V::OP_LESS], 15);
	EXPECT_EQ(filled[V::OP_LESS_EQUAL], 14);
	EXPECT_EQ(filled[V::OP_GREATER], 15);
	EXPECT_EQ(filled[V::OP_GREATER_EQUAL], 14);
	EXPECT_EQ(filled[V::OP_IN], 100);
	EXPECT_EQ(filled[V::OP_MULTIPLY], 74);
	EXPECT_EQ(filled[V::OP_DIVIDE], 33);
	EXPECT_EQ(filled[V::OP_POWER], 4);
	EXPECT_EQ(filled[V::OP_ADD], 27);
	EXPECT_EQ(filled[V::OP_SUBTRACT], 12);
	EXPECT_EQ(filled[V::OP_AND], 24);
	EXPECT_EQ(filled[V::OP_OR], 25);
	EXPECT_EQ(filled[V::OP_XOR], 24);
	EXPECT_EQ(filled[V::OP_NOT], 39);
	EXPECT_EQ(filled[V::OP_NEGATE], 11);
	EXPECT_EQ(filled[V::OP_POSITIVE], 11);
	EXPECT_EQ(filled[V::OP_SHIFT_LEFT], 1);
	EXPECT_EQ(filled[V::OP_BIT_NEGATE], 1);
	EXPECT_EQ(filled[V::OP_MODULE], 85); // 7 remainders and 78 text formats.
}

TEST(VariantOperators, OperatorAndTypeOutOfRangeAreReported) {
	struct Case {
		Variant::Operator op;
		Variant::Type a, b;
		const char *text;
	};
	// The index is reported as an unsigned 32-bit number, so -1 appears as 4294967295 and -2 as
	// 4294967294. A single upper-bound check thereby covers negative values too. The valid range
	// ends one below OP_MAX and VARIANT_MAX, which are themselves refused.
	const Case cases[] = {
		{ Variant::OP_MAX, Variant::INT, Variant::INT, "Index p_operator = 25 is out of bounds (Variant::OP_MAX = 25)." },
		{ Variant::Operator(-1), Variant::INT, Variant::INT, "Index p_operator = 4294967295 is out of bounds (Variant::OP_MAX = 25)." },
		{ Variant::OP_EQUAL, Variant::VARIANT_MAX, Variant::INT, "Index p_type_a = 39 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ Variant::OP_EQUAL, Variant::INT, Variant::VARIANT_MAX, "Index p_type_b = 39 is out of bounds (Variant::VARIANT_MAX = 39)." },
		{ Variant::OP_EQUAL, Variant::INT, Variant::Type(-2), "Index p_type_b = 4294967294 is out of bounds (Variant::VARIANT_MAX = 39)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture ec;
		EXPECT_EQ(Variant::get_operator_return_type(c.op, c.a, c.b), Variant::NIL);
		EXPECT_EQ(Variant::get_validated_operator_evaluator(c.op, c.a, c.b), nullptr);
		EXPECT_EQ(Variant::get_ptr_operator_evaluator(c.op, c.a, c.b), nullptr);
		// One report per lookup, in the order of the three calls above, and each names the
		// function that was called.
		ASSERT_EQ(ec.count(), 3u);
		EXPECT_EQ(ec[0].error, c.text);
		EXPECT_EQ(ec[0].function, "get_operator_return_type");
		EXPECT_EQ(ec[1].error, c.text);
		EXPECT_EQ(ec[1].function, "get_validated_operator_evaluator");
		EXPECT_EQ(ec[2].error, c.text);
		EXPECT_EQ(ec[2].function, "get_ptr_operator_evaluator");
	}

	// evaluate reports the first failing check only and writes neither result nor validity.
	const Variant::Operator bad_ops[] = { Variant::OP_MAX, Variant::Operator(-1) };
	const char *const bad_texts[] = {
		"Index p_op = 25 is out of bounds (Variant::OP_MAX = 25).",
		"Index p_op = 4294967295 is out of bounds (Variant::OP_MAX = 25).",
	};
	for (int i = 0; i < 2; i++) {
		ErrorCapture ec;
		// The flag and the result start with recognisable values, so that a write to either would
		// show. A caller cannot learn of a bad operator from the flag, which simply keeps its old
		// value.
		bool valid = true;
		Variant result = "kept";
		Variant::evaluate(bad_ops[i], Variant(1), Variant(2), result, valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(result.get_type(), Variant::STRING);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, bad_texts[i]);
		EXPECT_EQ(ec.last().function, "evaluate");
	}
}

TEST(VariantOperators, Names) {
	// The position in this list is the operator's number, so reordering the enum fails here. Signs
	// carry the prefix "unary" to set them apart from the binary "-" and "+".
	const char *const names[Variant::OP_MAX] = { "==", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/", "unary-", "unary+", "%", "**", "<<", ">>", "&", "|", "^", "~", "and", "or", "xor", "not", "in" };
	for (int op = 0; op < Variant::OP_MAX; op++) {
		EXPECT_EQ(Variant::get_operator_name(Variant::Operator(op)), String(names[op])) << op;
	}
	// Two numbers are pinned directly, one in the middle and the last, so the enum cannot shift
	// together with the list.
	EXPECT_EQ(Variant::OP_NEGATE, 10);
	EXPECT_EQ(Variant::OP_IN, 24);

	ErrorCapture ec;
	EXPECT_EQ(Variant::get_operator_name(Variant::OP_MAX), String());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_op = 25 is out of bounds (OP_MAX = 25).");
	EXPECT_EQ(ec.last().function, "get_operator_name");
}

TEST(VariantOperators, TablesOutliveUnregistration) {
	// The table is shared by the whole process. Evaluation must keep working between the two
	// calls, and the types have to be registered again before the test ends because later tests
	// depend on them.
	Variant::unregister_types();
	expect_equal(Variant(1), Variant(1), true, "after unregistration");
	Variant::register_types(); // Registering again rebuilds the same tables.
	expect_equal(Variant(1), Variant(2), false, "after registering again");
	expect_answer(Variant::OP_LESS, Variant(1), Variant(2), true, "after registering again");
}

TEST(VariantOperators, TruthValues) {
	Object *object = memnew(Object);
	// The Variant is made while the object is alive and outlives it, which gives the freed-object
	// row below. Creating it after the deletion would copy a dangling pointer.
	const Variant freed = object;
	memdelete(object);
	Transform2D identity;
	// A value counts as false when it equals its type's default, not when its numbers are zero:
	// opaque black and the identity transform are false, while a fully transparent black is true.
	// Text is judged by being empty, so "0" is true. NaN is true because it differs from zero.
	const struct {
		Variant value;
		bool truth;
	} cases[] = {
		{ Variant(), false },
		{ 0, false },
		{ -0.0, false },
		{ NaN, true },
		{ "", false },
		{ "0", true },
		{ Color(0, 0, 0, 1), false },
		{ Color(0, 0, 0, 0), true },
		{ identity, false },
		{ freed, false },
		{ Array(), false },
		{ 7, true },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.value.booleanize(), c.truth) << Variant::get_type_name(c.value.get_type()).utf8().get_data();
	}
}

/*************************************************************************/
/*  Equality                                                             */
/*************************************************************************/

TEST(VariantOperators, EqualityOfValues) {
	// The NaN sits in the middle of the basis, so a comparison that looks just at the first or
	// last component would miss it.
	Basis with_nan;
	with_nan.rows[1].y = NaNf;
	Transform2D moved;
	moved.columns[2].y = 1;
	// An int is converted to double before it meets a float. 9007199254740993 is 2^53 + 1, which a
	// double cannot hold, so it rounds to 2^53 and compares equal. The largest int rounds up to
	// 2^63 in the same way. Vectors are compared exactly: 3.0000002f is the next float after 3 and
	// already counts as different.
	const struct {
		Variant a, b;
		bool equal;
		const char *what;
	} cases[] = {
		{ true, true, true, "truth values" },
		{ true, false, false, "truth values" },
		{ 1, 1.0, true, "int meets float" },
		{ 1.0, 1, true, "float meets int" },
		{ int64_t(9007199254740993), 9007199254740992.0, true, "int rounded to the nearest double" },
		{ std::numeric_limits<int64_t>::max(), 9223372036854775808.0, true, "largest int" },
		{ NaN, NaN, false, "NaN equals nothing" },
		{ 0, NaN, false, "int against NaN" },
		{ -0.0, 0.0, true, "both zeros" },
		{ Vector2(NaNf, 0), Vector2(NaNf, 0), false, "vector with NaN" },
		{ Vector2(0.0f, -0.0f), Vector2(-0.0f, 0.0f), true, "vector zeros" },
		{ Vector3(1, 2, 3), Vector3(1, 2, 3.0000002f), false, "no tolerance" },
		{ Transform2D(), moved, false, "origin y differs" },
		{ counting_projection(15), counting_projection(15), true, "all sixteen components" },
		{ counting_projection(15), counting_projection(16), false, "last component" },
		{ with_nan, with_nan, false, "basis with NaN" },
		{ Color(1, 0, 0, 1), Color(1, 0, 0, 0.5), false, "alpha" },
		{ Vector4i(1, 2, 3, 4), Vector4i(1, 2, 3, 4), true, "integer vector" },
		{ Rect2i(1, 2, 3, 4), Rect2i(1, 2, 3, 5), false, "integer rectangle" },
		{ "abc", StringName("abc"), true, "string meets name" },
		{ StringName("abc"), "abc", true, "name meets string" },
		{ "abc", "ABC", false, "no case folding" },
		{ "", StringName(), true, "empty string and empty name" },
		{ StringName(), "", true, "empty name and empty string" },
		{ StringName("node"), StringName("node"), true, "one interned name" },
		{ StringName(), StringName(), true, "two empty names" },
		{ NodePath("a/b:c"), NodePath("a/b:c"), true, "paths of one text" },
		{ NodePath("a/b"), NodePath("/a/b"), false, "relative and absolute" },
		{ NodePath("a/b:c"), NodePath("a/b"), false, "sub-name" },
		{ NodePath(), NodePath("a"), false, "empty path" },
		{ NodePath(), NodePath(), true, "two empty paths" },
		{ ::RID(), ::RID(), true, "zero identifiers" },
		{ PackedInt32Array({ 1, 2 }), PackedInt32Array({ 1, 2 }), true, "packed integers" },
		{ PackedInt32Array({ 1, 2 }), PackedInt32Array({ 1, 2, 3 }), false, "packed sizes" },
		{ PackedInt32Array(), PackedInt32Array(), true, "empty packed" },
		{ PackedStringArray({ "a" }), PackedStringArray({ "a" }), true, "packed strings" },
		{ PackedColorArray({ Color(1, 1, 1, 1) }), PackedColorArray({ Color(1, 1, 1, 0) }), false, "packed colour alpha" },
		{ PackedFloat64Array({ -0.0 }), PackedFloat64Array({ 0.0 }), true, "packed zeros" },
		{ Callable(ObjectID(uint64_t(5)), StringName("run")), Callable(ObjectID(uint64_t(5)), StringName("run")), true, "method callables" },
		{ Callable(ObjectID(uint64_t(5)), StringName("run")), Callable(ObjectID(uint64_t(6)), StringName("run")), false, "callables of two objects" },
		{ Callable(), Callable(), true, "null callables" },
		{ Signal(ObjectID(uint64_t(5)), StringName("pressed")), Signal(ObjectID(uint64_t(5)), StringName("pressed")), true, "signals" },
		{ Signal(ObjectID(uint64_t(5)), StringName("pressed")), Signal(ObjectID(uint64_t(5)), StringName("released")), false, "signals of two names" },
		{ Signal(ObjectID(uint64_t(5)), StringName("pressed")), Signal(ObjectID(uint64_t(6)), StringName("pressed")), false, "signals of two objects" },
		{ Signal(), Signal(), true, "null signals" },
	};
	for (const auto &c : cases) {
		expect_equal(c.a, c.b, c.equal, c.what);
	}

	// A packed float array holding a NaN is unequal even to itself, storage shared or not.
	const Variant nan_floats = PackedFloat32Array({ NaNf });
	// Both operands share one storage here, so a shortcut that treats shared storage as equal
	// would give the wrong answer. Array behaves differently: it equals itself even when it holds
	// a NaN.
	expect_equal(nan_floats, nan_floats, false, "packed NaN against itself");
}

TEST(VariantOperators, NilAgainstEveryOtherType) {
	Object *object = memnew(Object);
	const Variant zero_values[] = { false, 0, 0.0, "", StringName(), Vector2(), Array(), Dictionary(), ::RID(), Callable(), Signal(), PackedByteArray(), Projection(), Transform3D() };
	for (const Variant &value : zero_values) {
		expect_equal(Variant(), value, false, "nil on the left");
		expect_equal(value, Variant(), false, "nil on the right");
	}
	expect_equal(Variant(), Variant(), true, "nil with nil");

	expect_answer(Variant::OP_NOT, Variant(), Variant(), true, "not nil");
	expect_answer(Variant::OP_OR, Variant(), Variant(), false, "nil or nil");
	// "or" is the one two-operand logic operator with a cell for nil and nil.
	expect_invalid_operation(Variant::OP_AND, Variant(), Variant());
	expect_invalid_operation(Variant::OP_XOR, Variant(), Variant());
	expect_invalid_operation(Variant::OP_NOT, Variant(), Variant(1)); // Unary: the right type is NIL.

	// The constant cells read no operand.
	const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(Variant::OP_NOT_EQUAL, Variant::NIL, Variant::STRING);
	ASSERT_NE(raw, nullptr);
	bool answer = false;
	// With NIL on one side and STRING on the other the answer is fixed by the types, so null
	// operand pointers must do no harm.
	raw(nullptr, nullptr, &answer);
	EXPECT_TRUE(answer);
	memdelete(object);
}

TEST(VariantOperators, ObjectEqualityFollowsTheLiveObject) {
	Object *a = memnew(Object);
	Object *b = memnew(Object);
	const Variant va = a;
	const Variant vb = b;
	// The cast keeps the type OBJECT with a null pointer inside. This is different from a NIL
	// Variant, yet the two compare as equal below.
	const Variant null_object = (Object *)nullptr;

	// Runs the checked and validated forms but not the raw one. A raw operand is a bare pointer,
	// which cannot tell that its object was freed, so that form has a test of its own.
	const auto check = [](const Variant &p_a, const Variant &p_b, bool p_equal, const char *p_what) {
		SCOPED_TRACE(p_what);
		for (int op = Variant::OP_EQUAL; op <= Variant::OP_NOT_EQUAL; op++) {
			const bool expected = op == Variant::OP_EQUAL ? p_equal : !p_equal;
			bool valid = false;
			Variant result;
			Variant::evaluate(Variant::Operator(op), p_a, p_b, result, valid);
			EXPECT_TRUE(valid);
			EXPECT_EQ(result.booleanize(), expected);
			Variant validated = !expected;
			Variant::get_validated_operator_evaluator(Variant::Operator(op), p_a.get_type(), p_b.get_type())(&p_a, &p_b, &validated);
			EXPECT_EQ(validated.booleanize(), expected);
		}
	};

	check(va, Variant(a), true, "same live object");
	check(va, vb, false, "two live objects");
	check(va, Variant(), false, "live object against nil");
	check(Variant(), va, false, "nil against live object");
	check(null_object, Variant(), true, "null object against nil");
	check(Variant(), null_object, true, "nil against null object");

	// From here va and vb hold pointers to deleted objects. They count as null, so the pair that
	// was unequal while both were alive is now equal.
	memdelete(a);
	memdelete(b);
	check(va, Variant(), true, "freed object against nil");
	check(Variant(), va, true, "nil against freed object");
	check(va, vb, true, "two freed objects");
	check(va, null_object, true, "freed object against null object");
}

TEST(VariantOperators, ObjectRawFormsComparePointers) {
	Object *object = memnew(Object);
	Object *other = memnew(Object);
	Object *null_pointer = nullptr;

	// A raw object operand is the address of a slot holding the pointer, hence &object. A null
	// slot address is allowed too and means the same as a slot that holds null.
	const struct {
		Variant::Type a, b;
		const void *left, *right;
		bool equal;
		const char *what;
	} cases[] = {
		{ Variant::OBJECT, Variant::OBJECT, &object, &object, true, "same pointer" },
		{ Variant::OBJECT, Variant::OBJECT, &object, &other, false, "two pointers" },
		{ Variant::OBJECT, Variant::OBJECT, nullptr, &null_pointer, true, "null slot against null object" },
		{ Variant::OBJECT, Variant::NIL, nullptr, nullptr, true, "null slot against nil" },
		{ Variant::OBJECT, Variant::NIL, &object, nullptr, false, "object against nil" },
		{ Variant::NIL, Variant::OBJECT, nullptr, &null_pointer, true, "nil against null object" },
		{ Variant::NIL, Variant::OBJECT, nullptr, &other, false, "nil against object" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		bool answer = !c.equal;
		Variant::get_ptr_operator_evaluator(Variant::OP_EQUAL, c.a, c.b)(c.left, c.right, &answer);
		EXPECT_EQ(answer, c.equal);
		// Preset to the wrong answer again, because "!=" is expected to give the opposite of the
		// value just checked.
		answer = c.equal;
		Variant::get_ptr_operator_evaluator(Variant::OP_NOT_EQUAL, c.a, c.b)(c.left, c.right, &answer);
		EXPECT_EQ(answer, !c.equal);
	}
	memdelete(object);
	memdelete(other);
}

TEST(VariantOperators, ContainerEqualityIsStrictPerElement) {
	Array ints;
	ints.push_back(1);
	Array floats;
	floats.push_back(1.0);
	// Elements must match in type as well as in value. On their own, 1 and 1.0 are equal, but an
	// array holding one is not equal to an array holding the other.
	expect_equal(ints, floats, false, "int element against float element");

	Array nan_array;
	nan_array.push_back(NaN);
	// Two handles to one body are equal without looking at the elements, so the NaN inside does
	// not matter.
	expect_equal(nan_array, nan_array, true, "one body");
	Array other_nan_array;
	other_nan_array.push_back(NaN);
	// With separate bodies the elements are compared, and NaN is unequal to NaN.
	expect_equal(nan_array, other_nan_array, false, "two bodies holding NaN");

	Dictionary a;
	a["k"] = 1;
	Dictionary b;
	b["k"] = 1;
	expect_equal(a, b, true, "dictionaries of equal entries");
	// The same strictness applies to dictionary values: replacing 1 by 1.0 under the same key
	// breaks the equality.
	b["k"] = 1.0;
	expect_equal(a, b, false, "value of another type");
}

/*************************************************************************/
/*  Ordering                                                             */
/*************************************************************************/

TEST(VariantOperators, OrderingOfValues) {
	// Vectors are ordered by the first component that differs, and a NaN reached on the way makes
	// all four answers false. Text goes by code point, so "B" (66) precedes "a" (97). The two
	// identifiers are 2^63 and 2^63 - 1: read as signed numbers the first would be negative and
	// the order would flip.
	const OrderCase cases[] = {
		// a, b, <, <=, >, >=
		{ 1, 2, true, true, false, false, "ints" },
		{ 1, 1.5, true, true, false, false, "int meets float" },
		{ 2, 1.5, false, false, true, true, "int meets float" },
		{ 1, 1.0, false, true, false, true, "int equal to float" },
		{ 1.0, 1, false, true, false, true, "float equal to int" },
		{ NaN, NaN, false, false, false, false, "NaN with NaN" },
		{ 0, NaN, false, false, false, false, "int with NaN" },
		{ NaN, 1.0, false, false, false, false, "NaN with float" },
		{ -0.0, 0.0, false, true, false, true, "both zeros" },
		{ -INFINITY, -1e308, true, true, false, false, "infinity" },
		{ int64_t(9007199254740993), 9007199254740992.0, false, true, false, true, "int rounded to the nearest double" },
		{ Vector2(1, 2), Vector2(1, 3), true, true, false, false, "second component decides" },
		{ Vector2(1, 5), Vector2(2, 0), true, true, false, false, "first component decides" },
		{ Vector2(1, 2), Vector2(1, 2), false, true, false, true, "equal vectors" },
		{ Vector2(NaNf, 0), Vector2(0, 0), false, false, false, false, "NaN first component" },
		{ Vector2(1, NaNf), Vector2(1, NaNf), false, false, false, false, "NaN last component" },
		{ Vector3(1, 2, 3), Vector3(1, 2, 2), false, false, true, true, "vector3" },
		{ Vector4(0, 0, 0, -0.0f), Vector4(0, 0, 0, 0), false, true, false, true, "vector4 zeros" },
		{ Vector3i(0, 0, -1), Vector3i(0, 0, 0), true, true, false, false, "signed components" },
		{ Vector2i(-1, 9), Vector2i(0, 0), true, true, false, false, "vector2i" },
		{ Vector4i(1, 2, 3, 4), Vector4i(1, 2, 4, 0), true, true, false, false, "vector4i" },
		{ "B", "a", true, true, false, false, "code point order" },
		{ "ab", "abc", true, true, false, false, "proper beginning first" },
		{ "", "a", true, true, false, false, "empty string first" },
		{ "", "", false, true, false, true, "empty strings" },
		{ ::RID::from_uint64(1ULL << 63), ::RID::from_uint64(~(1ULL << 63)), false, false, true, true, "unsigned identifiers" },
	};
	for (const OrderCase &c : cases) {
		expect_order(c);
	}

	// Truth values cannot go through expect_order, because it also asks for "<=" and ">=", which
	// have no cell for them.
	expect_answer(Variant::OP_LESS, false, true, true, "false before true");
	expect_answer(Variant::OP_GREATER, true, false, true, "true after false");
	expect_answer(Variant::OP_LESS, true, true, false, "truth values");
	expect_answer(Variant::OP_GREATER, false, true, false, "truth values");
}

TEST(VariantOperators, ArraysOrderElementByElement) {
	// Elements of different types are ordered by type number and not by value, so 2 comes before
	// 1.5 because INT precedes FLOAT. Elements that cannot be ordered, dictionaries and NaN alike,
	// tie, and the comparison moves on. Arrays holding NaN therefore answer true to "<=" and ">=",
	// which the bare numbers do not.
	const OrderCase cases[] = {
		// a, b, <, <=, >, >=
		{ array_of({ 1, 2 }), array_of({ 1, 3 }), true, true, false, false, "first differing element" },
		{ array_of({ 1 }), array_of({ 1, 0 }), true, true, false, false, "shorter first when the rest ties" },
		{ Array(), array_of({ 0 }), true, true, false, false, "empty first" },
		{ array_of({ 1, 2 }), array_of({ 1, 2 }), false, true, false, true, "equal contents" },
		{ array_of({ 2 }), array_of({ 1.5 }), true, true, false, false, "elements of two types by type number" },
		{ array_of({ Dictionary() }), array_of({ Dictionary() }), false, true, false, true, "unordered elements tie" },
		{ array_of({ 1, NaN }), array_of({ 1, NaN }), false, true, false, true, "NaN elements tie" },
	};
	for (const OrderCase &c : cases) {
		expect_order(c);
	}
	// Tying both ways is not equality.
	expect_equal(array_of({ 1, NaN }), array_of({ 1, NaN }), false, "NaN elements are unequal");

	// Arrays holding themselves order without exhausting the stack, and tie.
	Array a;
	// The array is now its own element, so comparing it with b descends without end unless the
	// depth is limited.
	a.push_back(a);
	Array b;
	b.push_back(b);
	{
		// Collects errors raised while the nested comparison runs. Their number is not checked,
		// just the answers.
		ErrorCapture ec;
		EXPECT_FALSE(Variant(a) < Variant(b));
		expect_answer(Variant::OP_GREATER, a, b, false, "self-holding arrays");
	}
	// An array that holds itself keeps its own reference count above zero, so without clearing
	// neither body would be released.
	a.clear();
	b.clear();
}

TEST(VariantOperators, NamesOrderByIdentity) {
	const StringName empty;
	const StringName zebra("zebra");
	const StringName apple("apple");
	// The empty name has a fixed place before the others, unlike two non-empty names, whose order
	// does not follow their texts.
	expect_order({ empty, zebra, true, true, false, false, "the empty name first" });
	expect_order({ empty, empty, false, true, false, true, "the empty name with itself" });
	expect_order({ zebra, zebra, false, true, false, true, "a name with itself" });

	// Two names order one fixed way, whatever their texts.
	bool valid = false;
	// Records whichever way the two names happen to order. The test must not expect "apple" first,
	// since names are ordered by identity and not alphabetically.
	Variant first;
	Variant::evaluate(Variant::OP_LESS, apple, zebra, first, valid);
	for (int i = 0; i < 3; i++) {
		Variant again;
		// Names built afresh from the same texts must give the recorded answer, which holds
		// because equal texts share one interned name.
		Variant::evaluate(Variant::OP_LESS, StringName("apple"), StringName("zebra"), again, valid);
		EXPECT_EQ(again.booleanize(), first.booleanize());
		Variant reverse;
		Variant::evaluate(Variant::OP_LESS, zebra, apple, reverse, valid);
		// Two different names never tie, so swapping the operands has to turn the answer around.
		EXPECT_NE(reverse.booleanize(), first.booleanize());
	}
}
