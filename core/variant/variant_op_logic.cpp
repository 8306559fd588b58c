// "and", "or", "xor" and "not". The binary operators take NIL, bool, int, float and OBJECT in
// every combination (NIL with NIL aside) and reduce each operand to its truth value; "not"
// takes every type and is true for the default value of the type.

#include "core/variant/variant_op.h"
#include "core/variant/variant_op_register.h"

#include "core/variant/callable.h"

namespace {

// ---- Truth values ----------------------------------------------------------
// `checked` reads a whole Variant (checked and validated forms), `raw` a bare value.

struct LogicNil {
	// A compile-time constant, since `ptr_evaluate` and `register_logic_left` branch on it with
	// `if constexpr`. This struct has no `raw`, so code that calls `raw` on a NIL operand does not
	// compile.
	static constexpr Variant::Type type = Variant::NIL;
	// Resolved like an object: a Variant holding no object gives none, so NIL is false.
	static _FORCE_INLINE_ bool checked(const Variant &p_value) { return p_value.get_validated_object() != nullptr; }
};

// The payload already is the truth value, so neither form compares anything.
struct LogicBool {
	static constexpr Variant::Type type = Variant::BOOL;
	static _FORCE_INLINE_ bool checked(const Variant &p_value) { return *VariantPayload::get<bool>(&p_value); }
	static _FORCE_INLINE_ bool raw(const void *p_value) { return *static_cast<const bool *>(p_value); }
};

// All 64 bits are tested, so negative numbers are true and so is 4294967296 (2^32), whose low 32
// bits are zero. Narrowing the value before the test would turn it false.
struct LogicInt {
	static constexpr Variant::Type type = Variant::INT;
	static _FORCE_INLINE_ bool checked(const Variant &p_value) { return *VariantPayload::get<int64_t>(&p_value) != 0; }
	static _FORCE_INLINE_ bool raw(const void *p_value) { return *static_cast<const int64_t *>(p_value) != 0; }
};

// Every non-zero value and NaN are true; 0.0 and -0.0 are false.
struct LogicFloat {
	static constexpr Variant::Type type = Variant::FLOAT;
	// `!= 0.0` is what makes NaN true: NaN is unequal to everything. A test written as "less than
	// or greater than zero" would make it false.
	static _FORCE_INLINE_ bool checked(const Variant &p_value) { return *VariantPayload::get<double>(&p_value) != 0.0; }
	static _FORCE_INLINE_ bool raw(const void *p_value) { return *static_cast<const double *>(p_value) != 0.0; }
};

// A live object is true; a null or freed one is false. The raw form only tests the pointers.
struct LogicObject {
	static constexpr Variant::Type type = Variant::OBJECT;
	// Resolving the object, rather than testing a stored pointer, is what lets a freed object
	// count as false here.
	static _FORCE_INLINE_ bool checked(const Variant &p_value) { return p_value.get_validated_object() != nullptr; }
	static _FORCE_INLINE_ bool raw(const void *p_value) { return variant_op_raw_object(p_value) != nullptr; }
};

// ---- Combinations ----------------------------------------------------------

struct LogicAnd {
	// Used twice: `register_logic` registers the evaluator under this operator, and `ptr_evaluate`
	// picks the answer for a NIL operand by it. It must agree with what `combine` computes.
	static constexpr Variant::Operator op = Variant::OP_AND;
	// Both arguments are finished bools by now, so the short circuit of `&&` skips no operand's
	// evaluation.
	static _FORCE_INLINE_ bool combine(bool p_a, bool p_b) { return p_a && p_b; }
};

struct LogicOr {
	static constexpr Variant::Operator op = Variant::OP_OR;
	static _FORCE_INLINE_ bool combine(bool p_a, bool p_b) { return p_a || p_b; }
};

struct LogicXor {
	static constexpr Variant::Operator op = Variant::OP_XOR;
	// Unequal means exclusive "or" only because both sides are already bools. The ints 2 and 1
	// differ, yet each reduces to true, so 2 "xor" 1 is false.
	static _FORCE_INLINE_ bool combine(bool p_a, bool p_b) { return p_a != p_b; }
};

} // namespace

/// A binary logical operator on the truth values of its two operands; both are always
/// computed. The raw form never reads a NIL operand: "and" with NIL is false, "or" and "xor"
/// with NIL give the truth value of the other operand.
template <typename Op, typename A, typename B>
class OperatorEvaluatorLogic {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }

	// The checked form: `r_ret` may hold any type beforehand, because a whole Variant is assigned
	// to it. The operands must really have the types that `A` and `B` read, as their payloads are
	// fetched without a check here.
	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		// The answer is complete before `r_ret` is written, so the result may go into the same
		// Variant as one of the operands.
		const bool answer = Op::combine(A::checked(p_left), B::checked(p_right));
		*r_ret = answer;
		// Every operand value of these types has a truth value, so the operation cannot fail.
		r_valid = true;
	}
	// Writes straight into the bool payload and leaves the type of `r_ret` alone, so the caller
	// must pass a Variant that already is a BOOL.
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = Op::combine(A::checked(*p_left), B::checked(*p_right));
	}
	// The pointers carry no type: each must point to the native value that `A` or `B` reads, an
	// `int64_t` for INT or a `double` for FLOAT, and `r_ret` to a bool.
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		bool answer;
		if constexpr (A::type == Variant::NIL) {
			// NIL stands for false: false "or" x and false "xor" x are both x, so one expression
			// serves the two. NIL "xor" 5 gives `B::raw`, which is true. For "and" the constant is
			// chosen and `p_right` is not read either.
			answer = Op::op == Variant::OP_AND ? false : B::raw(p_right);
		} else if constexpr (B::type == Variant::NIL) {
			// The mirror case. It is reached only when the left type is not NIL, so `A::raw`
			// exists.
			answer = Op::op == Variant::OP_AND ? false : A::raw(p_left);
		} else {
			answer = Op::combine(A::raw(p_left), B::raw(p_right));
		}
		*static_cast<bool *>(r_ret) = answer;
	}
};

// One named class per combination: OperatorEvaluator<left>X<right><operator>.
#define LOGIC_EVALUATORS(m_left, m_right)                                                                               \
	using OperatorEvaluator##m_left##X##m_right##And = OperatorEvaluatorLogic<LogicAnd, Logic##m_left, Logic##m_right>; \
	using OperatorEvaluator##m_left##X##m_right##Or = OperatorEvaluatorLogic<LogicOr, Logic##m_left, Logic##m_right>;   \
	using OperatorEvaluator##m_left##X##m_right##Xor = OperatorEvaluatorLogic<LogicXor, Logic##m_left, Logic##m_right>;

// One left type against all five right types, giving 15 aliases. An alias makes no new class:
// `OperatorEvaluatorBoolXIntAnd` is the very type that `register_logic` names by its template
// arguments.
#define LOGIC_EVALUATORS_LEFT(m_left) \
	LOGIC_EVALUATORS(m_left, Nil)     \
	LOGIC_EVALUATORS(m_left, Bool)    \
	LOGIC_EVALUATORS(m_left, Int)     \
	LOGIC_EVALUATORS(m_left, Float)   \
	LOGIC_EVALUATORS(m_left, Object)

// The NIL rows are written out one by one because `LOGIC_EVALUATORS_LEFT` would add NIL with NIL,
// a pair that has no evaluator here.
LOGIC_EVALUATORS(Nil, Bool)
LOGIC_EVALUATORS(Nil, Int)
LOGIC_EVALUATORS(Nil, Float)
LOGIC_EVALUATORS(Nil, Object)
LOGIC_EVALUATORS_LEFT(Bool)
LOGIC_EVALUATORS_LEFT(Int)
LOGIC_EVALUATORS_LEFT(Float)
LOGIC_EVALUATORS_LEFT(Object)

#undef LOGIC_EVALUATORS_LEFT
#undef LOGIC_EVALUATORS

// ---- "not" -----------------------------------------------------------------

class OperatorEvaluatorNotBool {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	// "not" has one operand but shares the two-operand signature. The right one is unnamed and
	// never read; it is registered as NIL.
	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		const bool answer = !*VariantPayload::get<bool>(&p_left);
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = !*VariantPayload::get<bool>(p_left);
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = !*static_cast<const bool *>(p_left);
	}
};

class OperatorEvaluatorNotInt {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// Zero is the only int that gives true, so the answer is the exact opposite of
		// `LogicInt::checked`.
		const bool answer = *VariantPayload::get<int64_t>(&p_left) == 0;
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = *VariantPayload::get<int64_t>(p_left) == 0;
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = *static_cast<const int64_t *>(p_left) == 0;
	}
};

// -0.0 gives true, NaN false.
class OperatorEvaluatorNotFloat {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// Stays the opposite of `LogicFloat::checked` for NaN too: NaN equals nothing, so this is
		// false while its truth value is true.
		const bool answer = *VariantPayload::get<double>(&p_left) == 0.0;
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = *VariantPayload::get<double>(p_left) == 0.0;
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = *static_cast<const double *>(p_left) == 0.0;
	}
};

// True for a null or freed object; the raw form tests the pointers only.
class OperatorEvaluatorNotObject {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// Needs the same resolving call as `LogicObject::checked`, or "not" and the binary
		// operators could disagree about a freed object.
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

/// True when the value equals the default value of its type, by the type's own equality:
/// empty, zero, identity, null.
template <typename T>
class OperatorEvaluatorNot {
public:
	static constexpr Variant::Type get_return_type() { return Variant::BOOL; }
	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// A fresh `T()` is the yardstick, not a test for zeros. A Vector2 of zeros gives true, but
		// a Basis of zeros gives false, because its default is the identity.
		const bool answer = *VariantPayload::get<T>(&p_left) == T();
		*r_ret = answer;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<bool>(r_ret) = *VariantPayload::get<T>(p_left) == T();
	}
	// `p_left` must point to a native `T`; nothing here can verify it.
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<bool *>(r_ret) = *static_cast<const T *>(p_left) == T();
	}
};

// The two type arguments must name the types that `A` and `B` read. A mismatch would compile, and
// the evaluator would then read a payload as the wrong type.
template <typename Op, typename A, typename B>
static void register_logic(Variant::Type p_type_a, Variant::Type p_type_b) {
	using Evaluator = OperatorEvaluatorLogic<Op, A, B>;
	register_op<Evaluator>(Op::op, p_type_a, p_type_b);
}

template <typename Op, typename A>
static void register_logic_left() {
	// NIL with NIL must be dropped at compile time: the raw form would call `LogicNil::raw`, which
	// does not exist. A plain `if` would still instantiate it.
	if constexpr (A::type != Variant::NIL) {
		register_logic<Op, A, LogicNil>(A::type, Variant::NIL);
	}
	register_logic<Op, A, LogicBool>(A::type, Variant::BOOL);
	register_logic<Op, A, LogicInt>(A::type, Variant::INT);
	register_logic<Op, A, LogicFloat>(A::type, Variant::FLOAT);
	register_logic<Op, A, LogicObject>(A::type, Variant::OBJECT);
}

// Registers 24 pairs for one operator: four with NIL on the left and five for each of the other
// four left types.
template <typename Op>
static void register_logic_operator() {
	register_logic_left<Op, LogicNil>();
	register_logic_left<Op, LogicBool>();
	register_logic_left<Op, LogicInt>();
	register_logic_left<Op, LogicFloat>();
	register_logic_left<Op, LogicObject>();
}

// `p_type` must be the Variant type whose payload is a `T`, as the evaluator reads it unchecked.
template <typename T>
static void register_not(Variant::Type p_type) {
	register_op<OperatorEvaluatorNot<T>>(Variant::OP_NOT, p_type, Variant::NIL);
}

// Fills 72 binary cells, 24 for each of three operators, and then one "not" cell for each type
// except NIL.
void register_op_logic() {
	register_logic_operator<LogicAnd>();
	register_logic_operator<LogicOr>();
	register_logic_operator<LogicXor>();

	// NIL's "not" and NIL "or" NIL have fixed answers, registered with the other constant cells.
	register_op<OperatorEvaluatorNotBool>(Variant::OP_NOT, Variant::BOOL, Variant::NIL);
	register_op<OperatorEvaluatorNotInt>(Variant::OP_NOT, Variant::INT, Variant::NIL);
	register_op<OperatorEvaluatorNotFloat>(Variant::OP_NOT, Variant::FLOAT, Variant::NIL);
	// OBJECT needs its own class: its truth depends on whether the object is still alive, which
	// comparing with a default value cannot tell.
	register_op<OperatorEvaluatorNotObject>(Variant::OP_NOT, Variant::OBJECT, Variant::NIL);
	// Only the empty text gives true; "0" is not empty, so its "not" is false.
	register_not<String>(Variant::STRING);
	register_not<Vector2>(Variant::VECTOR2);
	register_not<Vector2i>(Variant::VECTOR2I);
	register_not<Rect2>(Variant::RECT2);
	register_not<Rect2i>(Variant::RECT2I);
	register_not<Vector3>(Variant::VECTOR3);
	register_not<Vector3i>(Variant::VECTOR3I);
	register_not<Transform2D>(Variant::TRANSFORM2D);
	register_not<Vector4>(Variant::VECTOR4);
	register_not<Vector4i>(Variant::VECTOR4I);
	register_not<Plane>(Variant::PLANE);
	register_not<Quaternion>(Variant::QUATERNION);
	register_not<::AABB>(Variant::AABB);
	register_not<Basis>(Variant::BASIS);
	register_not<Transform3D>(Variant::TRANSFORM3D);
	register_not<Projection>(Variant::PROJECTION);
	register_not<Color>(Variant::COLOR);
	register_not<StringName>(Variant::STRING_NAME);
	register_not<NodePath>(Variant::NODE_PATH);
	register_not<::RID>(Variant::RID);
	register_not<Callable>(Variant::CALLABLE);
	register_not<Signal>(Variant::SIGNAL);
	register_not<Dictionary>(Variant::DICTIONARY);
	// What counts is having no elements, not what they are: an Array holding a single null differs
	// from the empty default and gives false.
	register_not<Array>(Variant::ARRAY);
	register_not<PackedByteArray>(Variant::PACKED_BYTE_ARRAY);
	register_not<PackedInt32Array>(Variant::PACKED_INT32_ARRAY);
	register_not<PackedInt64Array>(Variant::PACKED_INT64_ARRAY);
	register_not<PackedFloat32Array>(Variant::PACKED_FLOAT32_ARRAY);
	register_not<PackedFloat64Array>(Variant::PACKED_FLOAT64_ARRAY);
	register_not<PackedStringArray>(Variant::PACKED_STRING_ARRAY);
	register_not<PackedVector2Array>(Variant::PACKED_VECTOR2_ARRAY);
	register_not<PackedVector3Array>(Variant::PACKED_VECTOR3_ARRAY);
	register_not<PackedColorArray>(Variant::PACKED_COLOR_ARRAY);
	register_not<PackedVector4Array>(Variant::PACKED_VECTOR4_ARRAY);
}
