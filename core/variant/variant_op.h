#pragma once

// The operator evaluators: one class per operation, with no data and no instances, each
// computing its operation in three forms that `Variant::_register_variant_operators` stores in
// one table cell (see the Operators section of variant.h):
//   - `evaluate`: checked, on whole Variants; assigns a Variant of the return type to the
//     result (which may be one of the operands) and sets the validity flag.
//   - `validated_evaluate`: the result already holds the return type; its value is written in
//     place, nothing is tested.
//   - `ptr_evaluate`: on bare values (an OBJECT operand is a pointer to an object pointer, a
//     null one counting as no object); nothing is tested.
// `get_return_type` is the type registration stores in the cell. Stateless: any thread may
// call any form at once. Included by the table's source and by tests only.

#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_payload.h"

#include <cstdint>

class Object;

// ---- Value comparisons -----------------------------------------------------
// Exact and IEEE: a NaN equals nothing and orders with nothing, -0.0 equals 0.0, an int meeting
// a float is converted to the nearest double. Vectors order lexicographically by component.

struct VariantOpEqual {
	template <typename A, typename B>
	static _FORCE_INLINE_ bool compare(const A &p_a, const B &p_b) { return p_a == p_b; }
};

struct VariantOpNotEqual {
	template <typename A, typename B>
	static _FORCE_INLINE_ bool compare(const A &p_a, const B &p_b) { return !(p_a == p_b); }
};

// Names order by the address of their interned entry (the empty name first): a fixed order
// while both names live, not an alphabetical one.
_FORCE_INLINE_ uintptr_t variant_op_name_key(const StringName &p_name) {
	return uintptr_t(p_name.data_unique_pointer());
}

struct VariantOpLess {
	template <typename A, typename B>
	static _FORCE_INLINE_ bool compare(const A &p_a, const B &p_b) { return p_a < p_b; }
	static _FORCE_INLINE_ bool compare(const StringName &p_a, const StringName &p_b) { return variant_op_name_key(p_a) < variant_op_name_key(p_b); }
};

struct VariantOpLessEqual {
	template <typename A, typename B>
	static _FORCE_INLINE_ bool compare(const A &p_a, const B &p_b) { return p_a <= p_b; }
	static _FORCE_INLINE_ bool compare(const StringName &p_a, const StringName &p_b) { return variant_op_name_key(p_a) <= variant_op_name_key(p_b); }
};

struct VariantOpGreater {
	template <typename A, typename B>
	static _FORCE_INLINE_ bool compare(const A &p_a, const B &p_b) { return p_a > p_b; }
	static _FORCE_INLINE_ bool compare(const StringName &p_a, const StringName &p_b) { return variant_op_name_key(p_a) > variant_op_name_key(p_b); }
};

struct VariantOpGreaterEqual {
	template <typename A, typename B>
	static _FORCE_INLINE_ bool compare(const A &p_a, const B &p_b) { return p_a >= p_b; }
	static _FORCE_INLINE_ bool compare(const StringName &p_a, const StringName &p_b) { return variant_op_name_key(p_a) >= variant_op_name_key(p_b); }
};

// ---- Comparison evaluators -------------------------------------------------

/// A `bool` answer computed by `Compare` from the left value (type `A`) and the right one
/// (type `B`), the value types the two Variants hold.
template <typename Compare, typename A, typename B>
class OperatorEvaluatorCompare {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = Compare::compare(*VariantPayload::get<A>(&p_left), *VariantPayload::get<B>(&p_right));
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = Compare::compare(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = Compare::compare(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
	}
};

template <typename A, typename B>
using OperatorEvaluatorEqual = OperatorEvaluatorCompare<VariantOpEqual, A, B>;
template <typename A, typename B>
using OperatorEvaluatorNotEqual = OperatorEvaluatorCompare<VariantOpNotEqual, A, B>;
template <typename A, typename B>
using OperatorEvaluatorLess = OperatorEvaluatorCompare<VariantOpLess, A, B>;
template <typename A, typename B>
using OperatorEvaluatorLessEqual = OperatorEvaluatorCompare<VariantOpLessEqual, A, B>;
template <typename A, typename B>
using OperatorEvaluatorGreater = OperatorEvaluatorCompare<VariantOpGreater, A, B>;
template <typename A, typename B>
using OperatorEvaluatorGreaterEqual = OperatorEvaluatorCompare<VariantOpGreaterEqual, A, B>;

// ---- Object equality -------------------------------------------------------
// The checked and validated forms resolve each OBJECT operand through ObjectDB, so a freed
// object counts as no object (and equals NIL); the raw forms compare the pointers given.

// The object an OBJECT operand of a raw form names.
_FORCE_INLINE_ const Object *variant_op_raw_object(const void *p_operand) {
	return p_operand ? *static_cast<const Object *const *>(p_operand) : nullptr;
}

/// OBJECT with OBJECT: the same live object, or both none.
class OperatorEvaluatorEqualObject {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static bool compare(const Variant &p_left, const Variant &p_right) { return p_left.get_validated_object() == p_right.get_validated_object(); }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = compare(p_left, p_right);
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = compare(*p_left, *p_right);
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = variant_op_raw_object(p_left) == variant_op_raw_object(p_right);
	}
};

class OperatorEvaluatorNotEqualObject {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = !OperatorEvaluatorEqualObject::compare(p_left, p_right);
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = !OperatorEvaluatorEqualObject::compare(*p_left, *p_right);
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = variant_op_raw_object(p_left) != variant_op_raw_object(p_right);
	}
};

/// OBJECT on the left, NIL on the right: the object is gone or was never there.
class OperatorEvaluatorEqualObjectNil {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		const bool answer = p_left.get_validated_object() == nullptr;
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = p_left->get_validated_object() == nullptr;
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = variant_op_raw_object(p_left) == nullptr;
	}
};

class OperatorEvaluatorNotEqualObjectNil {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		const bool answer = p_left.get_validated_object() != nullptr;
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = p_left->get_validated_object() != nullptr;
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = variant_op_raw_object(p_left) != nullptr;
	}
};

/// NIL on the left, OBJECT on the right.
class OperatorEvaluatorEqualNilObject {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = p_right.get_validated_object() == nullptr;
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = p_right->get_validated_object() == nullptr;
	}
	static void ptr_evaluate(const void *, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = variant_op_raw_object(p_right) == nullptr;
	}
};

class OperatorEvaluatorNotEqualNilObject {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const bool answer = p_right.get_validated_object() != nullptr;
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = p_right->get_validated_object() != nullptr;
	}
	static void ptr_evaluate(const void *, const void *p_right, void *r_ret) {
		*static_cast<bool *>(r_ret) = variant_op_raw_object(p_right) != nullptr;
	}
};

// ---- Constant results ------------------------------------------------------
// Cells whose answer does not depend on the operands: NIL compared with NIL or with a value
// of another type, "not" of NIL and NIL "or" NIL. The parameters only tell the cells apart; no operand is read, so the raw
// form's operand pointers may be null.

template <bool Answer>
class OperatorEvaluatorConstant {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	static void evaluate(const Variant &, const Variant &, Variant *r_ret, bool &r_valid) {
		*r_ret = Answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = Answer;
	}
	static void ptr_evaluate(const void *, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = Answer;
	}
};

template <Variant::Operator Op, Variant::Type TypeA, Variant::Type TypeB>
class OperatorEvaluatorAlwaysTrue : public OperatorEvaluatorConstant<true> {};

template <Variant::Operator Op, Variant::Type TypeA, Variant::Type TypeB>
class OperatorEvaluatorAlwaysFalse : public OperatorEvaluatorConstant<false> {};
