#include "core/variant/variant_op.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {


// The bare value a raw form takes for a Variant. An OBJECT operand is a pointer to an object
// pointer, kept in `r_object`; NIL has none.
const void *raw_operand(const Variant &p_value, Object *&r_object) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return nullptr;
		case Variant::OBJECT:
			r_object = p_value.get_validated_object();
			return &r_object;
#define RAW_OPERAND(m_type, m_value_type) \
	case Variant::m_type:                 \
		return VariantPayload::get<m_value_type>(&p_value);
			RAW_OPERAND(BOOL, bool)
			RAW_OPERAND(INT, int64_t)
			RAW_OPERAND(FLOAT, double)
			RAW_OPERAND(STRING, String)
			RAW_OPERAND(VECTOR2, Vector2)
			RAW_OPERAND(VECTOR2I, Vector2i)
			RAW_OPERAND(RECT2, Rect2)
			RAW_OPERAND(RECT2I, Rect2i)
			RAW_OPERAND(VECTOR3, Vector3)
			RAW_OPERAND(VECTOR3I, Vector3i)
			RAW_OPERAND(TRANSFORM2D, Transform2D)
			RAW_OPERAND(VECTOR4, Vector4)
			RAW_OPERAND(VECTOR4I, Vector4i)
			RAW_OPERAND(PLANE, Plane)
			RAW_OPERAND(QUATERNION, Quaternion)
			RAW_OPERAND(AABB, ::AABB)
			RAW_OPERAND(BASIS, Basis)
			RAW_OPERAND(TRANSFORM3D, Transform3D)
			RAW_OPERAND(PROJECTION, Projection)
			RAW_OPERAND(COLOR, Color)
			RAW_OPERAND(STRING_NAME, StringName)
			RAW_OPERAND(NODE_PATH, NodePath)
			RAW_OPERAND(RID, ::RID)
			RAW_OPERAND(CALLABLE, Callable)
			RAW_OPERAND(SIGNAL, Signal)
			RAW_OPERAND(DICTIONARY, Dictionary)
			RAW_OPERAND(ARRAY, Array)
			RAW_OPERAND(PACKED_BYTE_ARRAY, PackedByteArray)
			RAW_OPERAND(PACKED_INT32_ARRAY, PackedInt32Array)
			RAW_OPERAND(PACKED_INT64_ARRAY, PackedInt64Array)
			RAW_OPERAND(PACKED_FLOAT32_ARRAY, PackedFloat32Array)
			RAW_OPERAND(PACKED_FLOAT64_ARRAY, PackedFloat64Array)
			RAW_OPERAND(PACKED_STRING_ARRAY, PackedStringArray)
			RAW_OPERAND(PACKED_VECTOR2_ARRAY, PackedVector2Array)
			RAW_OPERAND(PACKED_VECTOR3_ARRAY, PackedVector3Array)
			RAW_OPERAND(PACKED_COLOR_ARRAY, PackedColorArray)
			RAW_OPERAND(PACKED_VECTOR4_ARRAY, PackedVector4Array)
#undef RAW_OPERAND
		default:
			ADD_FAILURE() << "no bare value for type " << int(p_value.get_type());
			return nullptr;
	}
}

// The checked form, which must report the operation valid.
bool checked_answer(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	bool valid = false;
	Variant result = "left over";
	Variant::evaluate(p_op, p_a, p_b, result, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(result.get_type(), Variant::BOOL);
	return result.booleanize();
}

// The validated form, written into a result that already holds a bool.
bool validated_answer(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, bool p_start) {
	const Variant::ValidatedOperatorEvaluator validated = Variant::get_validated_operator_evaluator(p_op, p_a.get_type(), p_b.get_type());
	EXPECT_NE(validated, nullptr);
	Variant result = p_start;
	if (validated) {
		validated(&p_a, &p_b, &result);
	}
	EXPECT_EQ(result.get_type(), Variant::BOOL);
	return result.booleanize();
}

// All three forms give the expected answer, and the cell's type is bool. A NIL operand of the
// raw form gets a pointer that must not be read.
void expect_logic(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, bool p_expected, const std::string &p_case) {
	SCOPED_TRACE(p_case + " (" + describe_operation(p_op, p_a, p_b) + ")");
	EXPECT_EQ(Variant::get_operator_return_type(p_op, p_a.get_type(), p_b.get_type()), Variant::BOOL);
	EXPECT_EQ(checked_answer(p_op, p_a, p_b), p_expected);
	EXPECT_EQ(validated_answer(p_op, p_a, p_b, !p_expected), p_expected);

	const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(p_op, p_a.get_type(), p_b.get_type());
	ASSERT_NE(raw, nullptr);
	Object *left_object = nullptr;
	Object *right_object = nullptr;
	const void *left = raw_operand(p_a, left_object);
	const void *right = raw_operand(p_b, right_object);
	// The result is one byte: 1 or 0.
	unsigned char raw_result[2] = { 0xAA, 0x55 };
	raw(left, right, raw_result);
	EXPECT_EQ(raw_result[0], p_expected ? 1 : 0);
	EXPECT_EQ(raw_result[1], 0x55);
}

bool combine(Variant::Operator p_op, bool p_a, bool p_b) {
	switch (p_op) {
		case Variant::OP_AND:
			return p_a && p_b;
		case Variant::OP_OR:
			return p_a || p_b;
		default:
			return p_a != p_b;
	}
}

const Variant::Operator binary_logic[] = { Variant::OP_AND, Variant::OP_OR, Variant::OP_XOR };

} // namespace

TEST(VariantLogicOperators, EveryPairOfTheFiveTypesCombinesTruthValues) {
	Object *object = memnew(Object);
	// Values of the five types with their truth value.
	const struct {
		Variant value;
		bool truth;
	} operands[] = {
		{ Variant(), false },
		{ false, false },
		{ true, true },
		{ 0, false },
		{ 1, true },
		{ -1, true },
		{ INT64_MIN, true },
		{ 0.0, false },
		{ -0.0, false },
		{ 0.5, true },
		{ NaN, true },
		{ std::numeric_limits<double>::infinity(), true },
		{ std::numeric_limits<double>::denorm_min(), true },
		{ Variant((Object *)nullptr), false },
		{ Variant(object), true },
	};
	for (const Variant::Operator op : binary_logic) {
		for (const auto &a : operands) {
			for (const auto &b : operands) {
				if (a.value.get_type() == Variant::NIL && b.value.get_type() == Variant::NIL) {
					continue;
				}
				expect_logic(op, a.value, b.value, combine(op, a.truth, b.truth), "combination");
			}
		}
	}
	memdelete(object);
}

TEST(VariantLogicOperators, NamedCases) {
	const struct {
		Variant::Operator op;
		Variant a, b;
		bool expected;
		const char *what;
	} cases[] = {
		{ Variant::OP_OR, 0.0, -0.0, false, "zero or minus zero" },
		{ Variant::OP_AND, NaN, true, true, "NaN and true" },
		{ Variant::OP_XOR, 3, 5, false, "both true" },
		{ Variant::OP_XOR, 3, 0, true, "one true" },
		{ Variant::OP_XOR, true, 1, false, "true xor 1" },
		{ Variant::OP_AND, 2, 0.5, true, "int and float" },
		{ Variant::OP_AND, Variant(), true, false, "nil and true" },
		{ Variant::OP_AND, 1, Variant(), false, "1 and nil" },
		{ Variant::OP_AND, NaN, Variant(), false, "NaN and nil" },
		{ Variant::OP_OR, Variant(), 5, true, "nil or 5" },
		{ Variant::OP_OR, 5, Variant(), true, "5 or nil" },
		{ Variant::OP_XOR, Variant(), 0.0, false, "nil xor 0.0" },
		{ Variant::OP_XOR, -0.0, Variant(), false, "-0.0 xor nil" },
		{ Variant::OP_XOR, Variant(), NaN, true, "nil xor NaN" },
	};
	for (const auto &c : cases) {
		expect_logic(c.op, c.a, c.b, c.expected, c.what);
	}
}

TEST(VariantLogicOperators, NilWithNil) {
	expect_invalid_operation(Variant::OP_AND, Variant(), Variant());
	expect_invalid_operation(Variant::OP_XOR, Variant(), Variant());
	expect_logic(Variant::OP_OR, Variant(), Variant(), false, "nil or nil");
	expect_logic(Variant::OP_NOT, Variant(), Variant(), true, "not nil");
}

TEST(VariantLogicOperators, OtherTypesHaveNoBinaryCells) {
	const struct {
		Variant a, b;
	} pairs[] = {
		{ "a", true },
		{ true, "a" },
		{ Vector2(), 1 },
		{ 1.0, Vector2i() },
		{ Array(), Array() },
		{ Variant(), "" },
		{ StringName("x"), Variant() },
		{ ::RID(), 1 },
		{ PackedByteArray(), false },
	};
	for (const auto &pair : pairs) {
		for (const Variant::Operator op : binary_logic) {
			expect_invalid_operation(op, pair.a, pair.b);
		}
	}
}

TEST(VariantLogicOperators, FreedObjectIsFalseInCheckedAndValidatedForms) {
	Object *object = memnew(Object);
	const Variant freed = object;
	memdelete(object);

	const struct {
		Variant other;
		bool truth;
	} others[] = { { Variant(), false }, { true, true }, { 0, false }, { 2.0, true }, { freed, false } };
	for (const auto &other : others) {
		for (const Variant::Operator op : binary_logic) {
			SCOPED_TRACE(describe_operation(op, freed, other.other));
			const bool expected = combine(op, false, other.truth);
			EXPECT_EQ(checked_answer(op, freed, other.other), expected);
			EXPECT_EQ(validated_answer(op, freed, other.other, !expected), expected);
			const bool mirrored = combine(op, other.truth, false);
			EXPECT_EQ(checked_answer(op, other.other, freed), mirrored);
			EXPECT_EQ(validated_answer(op, other.other, freed, !mirrored), mirrored);
		}
	}
	EXPECT_TRUE(checked_answer(Variant::OP_NOT, freed, Variant()));
	EXPECT_TRUE(validated_answer(Variant::OP_NOT, freed, Variant(), false));
}

TEST(VariantLogicOperators, RawFormsTestObjectPointersOnly) {
	// The raw forms do not ask whether the object exists: any non-null pointer is true.
	Object *object = memnew(Object);
	Object *null_object = nullptr;
	const bool yes = true;
	const int64_t zero = 0;
	const struct {
		Variant::Operator op;
		Variant::Type a, b;
		const void *left, *right;
		bool expected;
		const char *what;
	} cases[] = {
		{ Variant::OP_AND, Variant::OBJECT, Variant::BOOL, &object, &yes, true, "object and true" },
		{ Variant::OP_AND, Variant::OBJECT, Variant::BOOL, &null_object, &yes, false, "null object and true" },
		{ Variant::OP_AND, Variant::BOOL, Variant::OBJECT, &yes, nullptr, false, "true and null slot" },
		{ Variant::OP_OR, Variant::OBJECT, Variant::OBJECT, nullptr, &null_object, false, "null slot or null object" },
		{ Variant::OP_XOR, Variant::OBJECT, Variant::INT, &object, &zero, true, "object xor 0" },
		// A NIL operand is never read, whatever its pointer.
		{ Variant::OP_OR, Variant::NIL, Variant::OBJECT, nullptr, &object, true, "nil or object" },
		{ Variant::OP_XOR, Variant::OBJECT, Variant::NIL, &null_object, nullptr, false, "null object xor nil" },
		{ Variant::OP_AND, Variant::NIL, Variant::OBJECT, nullptr, &object, false, "nil and object" },
		{ Variant::OP_AND, Variant::INT, Variant::NIL, &zero, nullptr, false, "0 and nil" },
		{ Variant::OP_NOT, Variant::OBJECT, Variant::NIL, &object, nullptr, false, "not object" },
		{ Variant::OP_NOT, Variant::OBJECT, Variant::NIL, &null_object, nullptr, true, "not null object" },
		{ Variant::OP_NOT, Variant::OBJECT, Variant::NIL, nullptr, nullptr, true, "not null slot" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const Variant::PTROperatorEvaluator raw = Variant::get_ptr_operator_evaluator(c.op, c.a, c.b);
		ASSERT_NE(raw, nullptr);
		bool answer = !c.expected;
		raw(c.left, c.right, &answer);
		EXPECT_EQ(answer, c.expected);
	}
	memdelete(object);
}

TEST(VariantLogicOperators, NotIsTrueForTheDefaultValueOfEachType) {
	Object *object = memnew(Object);
	Transform2D zero_transform2d;
	zero_transform2d.columns[0] = Vector2();
	zero_transform2d.columns[1] = Vector2();
	Basis zero_basis;
	zero_basis.rows[0] = Vector3();
	zero_basis.rows[1] = Vector3();
	zero_basis.rows[2] = Vector3();
	Projection zero_projection;
	for (int c = 0; c < 4; c++) {
		zero_projection.columns[c] = Vector4();
	}
	Array typed_empty;
	typed_empty.set_typed(Variant::INT, StringName(), Variant());
	Array holding_nil;
	holding_nil.push_back(Variant());
	Dictionary one_entry;
	one_entry[1] = 2;

	const struct {
		Variant value;
		bool expected;
		const char *what;
	} cases[] = {
		{ false, true, "false" },
		{ true, false, "true" },
		{ 0, true, "int zero" },
		{ INT64_MIN, false, "most negative int" },
		{ 0.0, true, "zero" },
		{ -0.0, true, "minus zero" },
		{ NaN, false, "NaN" },
		{ Variant((Object *)nullptr), true, "null object" },
		{ Variant(object), false, "live object" },
		{ "", true, "empty string" },
		{ " ", false, "one space" },
		{ Vector2(), true, "zero Vector2" },
		{ Vector2(NaNf, 0), false, "Vector2 with a NaN" },
		{ Vector3(-0.0f, 0.0f, 0.0f), true, "Vector3 with minus zero" },
		{ Vector3(0, 0, 1), false, "Vector3 not zero" },
		{ Vector4(), true, "zero Vector4" },
		{ Vector2i(), true, "zero Vector2i" },
		{ Vector2i(0, -1), false, "Vector2i not zero" },
		{ Vector3i(), true, "zero Vector3i" },
		{ Vector4i(0, 0, 0, 1), false, "Vector4i not zero" },
		{ Rect2(), true, "zero Rect2" },
		{ Rect2(0, 0, 0, 1), false, "Rect2 with a size" },
		{ Rect2i(), true, "zero Rect2i" },
		{ Rect2i(1, 0, 0, 0), false, "Rect2i with a position" },
		{ Transform2D(), true, "identity Transform2D" },
		{ zero_transform2d, false, "zero Transform2D" },
		{ Plane(), true, "default Plane" },
		{ Plane(Vector3(0, 1, 0), 0), false, "Plane with a normal" },
		{ Quaternion(0, 0, 0, 1), true, "identity Quaternion" },
		{ Quaternion(0, 0, 0, 0), false, "zero Quaternion" },
		{ ::AABB(), true, "zero AABB" },
		{ Basis(), true, "identity Basis" },
		{ zero_basis, false, "zero Basis" },
		{ Transform3D(), true, "identity Transform3D" },
		{ Transform3D(zero_basis, Vector3()), false, "zero Transform3D" },
		{ Transform3D(Basis(), Vector3(0, 0, 1)), false, "moved Transform3D" },
		{ Projection(), true, "identity Projection" },
		{ zero_projection, false, "zero Projection" },
		{ Color(0, 0, 0, 1), true, "opaque black" },
		{ Color(0, 0, 0, 0), false, "transparent black" },
		{ StringName(), true, "empty name" },
		{ StringName(""), true, "name from an empty string" },
		{ StringName("a"), false, "a name" },
		{ NodePath(), true, "empty path" },
		{ NodePath(""), true, "path from an empty string" },
		{ NodePath("a"), false, "a path" },
		{ ::RID(), true, "default RID" },
		{ ::RID::from_uint64(1), false, "RID 1" },
		{ Callable(), true, "null Callable" },
		{ Callable(object, "free"), false, "Callable with a method" },
		{ Signal(), true, "null Signal" },
		{ Signal(object, "changed"), false, "Signal with a name" },
		{ Dictionary(), true, "empty Dictionary" },
		{ one_entry, false, "Dictionary with an entry" },
		{ Array(), true, "empty Array" },
		{ typed_empty, true, "empty typed Array" },
		{ holding_nil, false, "Array holding nil" },
		{ PackedByteArray(), true, "empty PackedByteArray" },
		{ PackedByteArray({ 0 }), false, "PackedByteArray with a zero byte" },
		{ PackedInt32Array(), true, "empty PackedInt32Array" },
		{ PackedInt32Array({ 0 }), false, "PackedInt32Array with a zero" },
		{ PackedInt64Array(), true, "empty PackedInt64Array" },
		{ PackedFloat32Array({ 0.0f }), false, "PackedFloat32Array with a zero" },
		{ PackedFloat64Array(), true, "empty PackedFloat64Array" },
		{ PackedStringArray({ String() }), false, "PackedStringArray with an empty string" },
		{ PackedVector2Array(), true, "empty PackedVector2Array" },
		{ PackedVector3Array({ Vector3() }), false, "PackedVector3Array with a zero vector" },
		{ PackedColorArray(), true, "empty PackedColorArray" },
		{ PackedVector4Array(), true, "empty PackedVector4Array" },
	};
	for (const auto &c : cases) {
		expect_logic(Variant::OP_NOT, c.value, Variant(), c.expected, c.what);
	}
	memdelete(object);
}

TEST(VariantLogicOperators, NotHasACellForEveryType) {
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		SCOPED_TRACE(Variant::get_type_name(Variant::Type(t)).utf8().get_data());
		EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_NOT, Variant::Type(t), Variant::NIL), Variant::BOOL);
		// Unary: no right operand type but NIL.
		EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_NOT, Variant::Type(t), Variant::INT), Variant::NIL);
	}
}
