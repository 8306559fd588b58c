#pragma once

// Registration of the operator cells, shared by the translation units that each register one
// family of evaluators. Internal to core/variant: included by the operator sources only.

#include "core/variant/variant_payload.h"

#include <type_traits>

typedef void (*VariantEvaluatorFunction)(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid);

// Stores one cell of the operator tables.
void variant_op_set_cell(Variant::Operator p_op, Variant::Type p_type_a, Variant::Type p_type_b, Variant::Type p_return_type, VariantEvaluatorFunction p_evaluate, Variant::ValidatedOperatorEvaluator p_validated, Variant::PTROperatorEvaluator p_ptr);

// Fills the cell with the return type and the three forms of the evaluator class `T`.
template <typename T>
void register_op(Variant::Operator p_op, Variant::Type p_type_a, Variant::Type p_type_b) {
	variant_op_set_cell(p_op, p_type_a, p_type_b, T::get_return_type(), &T::evaluate, &T::validated_evaluate, &T::ptr_evaluate);
}

// One entry per family, each in its own source.
void register_op_multiply();
void register_op_division();
void register_op_format();
void register_op_in();
void register_op_addition();
void register_op_logic();
void register_op_bits();
