/*
 * Gives the raw pointer that untyped call forms expect from a Variant, and checks operator pairs
 * that must have no implementation. The read-only lookup switches on the stored type, and the
 * writable one goes through it, so the list of types is kept in one place. The operator check
 * evaluates the pair by value, then asks for its return type, validated form and pointer form,
 * with a trace that names the pair in each failure.
 */
#pragma once

// Helpers of the operator tests: the bare value a raw form takes, the trace text of a case,
// and the check that an operation is invalid in every form.

#include "core/variant/callable.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The bare value a raw form takes for a Variant (OBJECT excepted: see the object tests).
inline const void *payload(const Variant &p_value) {
	// The pointer is obtained from p_value itself, so that Variant has to outlive its use. A new
	// Variant type needs its own case here, with the C++ type that the Variant holds for it.
	switch (p_value.get_type()) {
		case Variant::NIL:
			// Null is the regular answer for NIL and records no failure, unlike the null of the
			// default branch.
			return nullptr;
		case Variant::BOOL:
			return VariantPayload::get<bool>(&p_value);
		case Variant::INT:
			return VariantPayload::get<int64_t>(&p_value);
		case Variant::FLOAT:
			return VariantPayload::get<double>(&p_value);
		case Variant::STRING:
			return VariantPayload::get<String>(&p_value);
		case Variant::VECTOR2:
			return VariantPayload::get<Vector2>(&p_value);
		case Variant::VECTOR2I:
			return VariantPayload::get<Vector2i>(&p_value);
		case Variant::RECT2:
			return VariantPayload::get<Rect2>(&p_value);
		case Variant::RECT2I:
			return VariantPayload::get<Rect2i>(&p_value);
		case Variant::VECTOR3:
			return VariantPayload::get<Vector3>(&p_value);
		case Variant::VECTOR3I:
			return VariantPayload::get<Vector3i>(&p_value);
		case Variant::TRANSFORM2D:
			return VariantPayload::get<Transform2D>(&p_value);
		case Variant::VECTOR4:
			return VariantPayload::get<Vector4>(&p_value);
		case Variant::VECTOR4I:
			return VariantPayload::get<Vector4i>(&p_value);
		case Variant::PLANE:
			return VariantPayload::get<Plane>(&p_value);
		case Variant::QUATERNION:
			return VariantPayload::get<Quaternion>(&p_value);
		case Variant::AABB:
			return VariantPayload::get<::AABB>(&p_value);
		case Variant::BASIS:
			return VariantPayload::get<Basis>(&p_value);
		case Variant::TRANSFORM3D:
			return VariantPayload::get<Transform3D>(&p_value);
		case Variant::PROJECTION:
			return VariantPayload::get<Projection>(&p_value);
		case Variant::COLOR:
			return VariantPayload::get<Color>(&p_value);
		case Variant::STRING_NAME:
			return VariantPayload::get<StringName>(&p_value);
		case Variant::NODE_PATH:
			return VariantPayload::get<NodePath>(&p_value);
		case Variant::RID:
			return VariantPayload::get<::RID>(&p_value);
		case Variant::CALLABLE:
			return VariantPayload::get<Callable>(&p_value);
		case Variant::SIGNAL:
			return VariantPayload::get<Signal>(&p_value);
		case Variant::DICTIONARY:
			return VariantPayload::get<Dictionary>(&p_value);
		case Variant::ARRAY:
			return VariantPayload::get<Array>(&p_value);
		case Variant::PACKED_BYTE_ARRAY:
			return VariantPayload::get<PackedByteArray>(&p_value);
		case Variant::PACKED_INT32_ARRAY:
			return VariantPayload::get<PackedInt32Array>(&p_value);
		case Variant::PACKED_INT64_ARRAY:
			return VariantPayload::get<PackedInt64Array>(&p_value);
		case Variant::PACKED_FLOAT32_ARRAY:
			return VariantPayload::get<PackedFloat32Array>(&p_value);
		case Variant::PACKED_FLOAT64_ARRAY:
			return VariantPayload::get<PackedFloat64Array>(&p_value);
		case Variant::PACKED_STRING_ARRAY:
			return VariantPayload::get<PackedStringArray>(&p_value);
		case Variant::PACKED_VECTOR2_ARRAY:
			return VariantPayload::get<PackedVector2Array>(&p_value);
		case Variant::PACKED_VECTOR3_ARRAY:
			return VariantPayload::get<PackedVector3Array>(&p_value);
		case Variant::PACKED_COLOR_ARRAY:
			return VariantPayload::get<PackedColorArray>(&p_value);
		case Variant::PACKED_VECTOR4_ARRAY:
			return VariantPayload::get<PackedVector4Array>(&p_value);
		default:
			// OBJECT ends up here too. The failure is recorded without stopping the test, so the
			// caller goes on with a null pointer.
			ADD_FAILURE() << "no bare value for type " << int(p_value.get_type());
			return nullptr;
	}
}

inline void *payload(Variant &p_value) {
	// std::as_const selects the const overload; without it this function would call itself without
	// end. Casting const away is allowed because the caller's Variant is not const.
	return const_cast<void *>(payload(std::as_const(p_value)));
}

// "<left type> <operator> <right type>", the trace of an operator case.
inline std::string describe_operation(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	// The first piece is made a std::string so that + joins text rather than pointers. The utf8()
	// temporaries live until the end of the full expression, which keeps their get_data() pointers
	// valid.
	return std::string(Variant::get_type_name(p_a.get_type()).utf8().get_data()) + " " + Variant::get_operator_name(p_op).utf8().get_data() + " " + Variant::get_type_name(p_b.get_type()).utf8().get_data();
}

// No cell: the pair is an invalid operation, not false. Every form says so, and nothing is
// reported.
inline void expect_invalid_operation(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	SCOPED_TRACE(describe_operation(p_op, p_a, p_b));
	ErrorCapture ec;
	// Both outputs start with the opposite of what is expected, so an evaluate that leaves them
	// untouched fails the two checks after it.
	bool valid = true;
	Variant result = "left over";
	Variant::evaluate(p_op, p_a, p_b, result, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(result.get_type(), Variant::NIL);
	// For a return type, NIL stands for no such operation, in agreement with the null evaluators
	// below.
	EXPECT_EQ(Variant::get_operator_return_type(p_op, p_a.get_type(), p_b.get_type()), Variant::NIL);
	EXPECT_EQ(Variant::get_validated_operator_evaluator(p_op, p_a.get_type(), p_b.get_type()), nullptr);
	EXPECT_EQ(Variant::get_ptr_operator_evaluator(p_op, p_a.get_type(), p_b.get_type()), nullptr);
	EXPECT_TRUE(ec.empty());
}
