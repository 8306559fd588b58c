#pragma once

// Registration of the operator cells, shared by the translation units that each register one
// family of evaluators. Internal to core/variant: included by the operator sources only.

#include "core/variant/variant.h"

#include <type_traits>

typedef void (*VariantEvaluatorFunction)(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid);

// Stores one cell of the operator tables.
void variant_op_set_cell(Variant::Operator p_op, Variant::Type p_type_a, Variant::Type p_type_b, Variant::Type p_return_type, VariantEvaluatorFunction p_evaluate, Variant::ValidatedOperatorEvaluator p_validated, Variant::PTROperatorEvaluator p_ptr);

// Fills the cell with the return type and the three forms of the evaluator class `T`.
template <typename T>
void register_op(Variant::Operator p_op, Variant::Type p_type_a, Variant::Type p_type_b) {
	variant_op_set_cell(p_op, p_type_a, p_type_b, T::get_return_type(), &T::evaluate, &T::validated_evaluate, &T::ptr_evaluate);
}

// The Variant type holding a value of type T.
template <typename T>
constexpr Variant::Type variant_type_of() {
	if constexpr (std::is_same_v<T, int64_t>) {
		return Variant::INT;
	} else if constexpr (std::is_same_v<T, double>) {
		return Variant::FLOAT;
	} else if constexpr (std::is_same_v<T, Vector2>) {
		return Variant::VECTOR2;
	} else if constexpr (std::is_same_v<T, Vector2i>) {
		return Variant::VECTOR2I;
	} else if constexpr (std::is_same_v<T, Vector3>) {
		return Variant::VECTOR3;
	} else if constexpr (std::is_same_v<T, Vector3i>) {
		return Variant::VECTOR3I;
	} else if constexpr (std::is_same_v<T, Vector4>) {
		return Variant::VECTOR4;
	} else if constexpr (std::is_same_v<T, Vector4i>) {
		return Variant::VECTOR4I;
	} else if constexpr (std::is_same_v<T, Quaternion>) {
		return Variant::QUATERNION;
	} else if constexpr (std::is_same_v<T, Color>) {
		return Variant::COLOR;
	} else if constexpr (std::is_same_v<T, PackedByteArray>) {
		return Variant::PACKED_BYTE_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedInt32Array>) {
		return Variant::PACKED_INT32_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedInt64Array>) {
		return Variant::PACKED_INT64_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedFloat32Array>) {
		return Variant::PACKED_FLOAT32_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedFloat64Array>) {
		return Variant::PACKED_FLOAT64_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedStringArray>) {
		return Variant::PACKED_STRING_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedVector2Array>) {
		return Variant::PACKED_VECTOR2_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedVector3Array>) {
		return Variant::PACKED_VECTOR3_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedColorArray>) {
		return Variant::PACKED_COLOR_ARRAY;
	} else if constexpr (std::is_same_v<T, PackedVector4Array>) {
		return Variant::PACKED_VECTOR4_ARRAY;
	} else if constexpr (std::is_same_v<T, Transform2D>) {
		return Variant::TRANSFORM2D;
	} else if constexpr (std::is_same_v<T, Basis>) {
		return Variant::BASIS;
	} else {
		static_assert(std::is_same_v<T, Transform3D>, "no Variant type for this value type");
		return Variant::TRANSFORM3D;
	}
}

// One entry per family, each in its own source.
void register_op_multiply();
void register_op_division();
void register_op_format();
void register_op_in();
void register_op_addition();
void register_op_logic();
void register_op_bits();
