// The operator tables: one cell per operator, left type and right type, filled once at
// start-up and read afterwards from any thread without locks; `Variant::evaluate` and the
// lookups; the operator names and the truth value of a Variant.

#include "core/variant/variant_op.h"

#include "core/variant/callable.h"
#include "core/variant/variant_op_register.h"

#include <utility>

// Zero-initialised static storage: every cell starts empty (NIL and null forms).
static Variant::Type operator_return_type_table[Variant::OP_MAX][Variant::VARIANT_MAX][Variant::VARIANT_MAX];
// Holds the checked form of each cell. A null pointer here is the mark of an unsupported operator
// and type pair: `evaluate` tests only this table, so the other three must be filled or left empty
// together with it.
static VariantEvaluatorFunction operator_evaluator_table[Variant::OP_MAX][Variant::VARIANT_MAX][Variant::VARIANT_MAX];
// Callers fetch these pointers once through the lookups and then call them directly, so the choice
// by type is not repeated on each operation.
static Variant::ValidatedOperatorEvaluator validated_operator_evaluator_table[Variant::OP_MAX][Variant::VARIANT_MAX][Variant::VARIANT_MAX];
static Variant::PTROperatorEvaluator ptr_operator_evaluator_table[Variant::OP_MAX][Variant::VARIANT_MAX][Variant::VARIANT_MAX];

/*************************************************************************/
/*  Registration                                                         */
/*************************************************************************/

void variant_op_set_cell(Variant::Operator p_op, Variant::Type p_type_a, Variant::Type p_type_b, Variant::Type p_return_type, VariantEvaluatorFunction p_evaluate, Variant::ValidatedOperatorEvaluator p_validated, Variant::PTROperatorEvaluator p_ptr) {
	// Indices are used as given, with no range check, so callers must pass values below `OP_MAX`
	// and `VARIANT_MAX`. The left type is the second index and the right type the third. A second
	// call for the same cell replaces all four entries, so the last registration wins.
	operator_return_type_table[p_op][p_type_a][p_type_b] = p_return_type;
	operator_evaluator_table[p_op][p_type_a][p_type_b] = p_evaluate;
	validated_operator_evaluator_table[p_op][p_type_a][p_type_b] = p_validated;
	ptr_operator_evaluator_table[p_op][p_type_a][p_type_b] = p_ptr;
}

// "==" and "!=" of two values of one type.
template <typename T>
static void register_equality(Variant::Type p_type) {
	// `T` must be the C++ type that a Variant of `p_type` holds, since the evaluators read both
	// operands as `T` without testing them. The compiler cannot catch a mismatched pair.
	register_op<OperatorEvaluatorEqual<T, T>>(Variant::OP_EQUAL, p_type, p_type);
	register_op<OperatorEvaluatorNotEqual<T, T>>(Variant::OP_NOT_EQUAL, p_type, p_type);
}

// "==" and "!=" of two value types that meet (int with float, String with StringName).
template <typename A, typename B>
static void register_mixed_equality(Variant::Type p_type_a, Variant::Type p_type_b) {
	// Fills one operand order only. The caller registers the swapped pair as well, or `b == a`
	// would have no cell while `a == b` works.
	register_op<OperatorEvaluatorEqual<A, B>>(Variant::OP_EQUAL, p_type_a, p_type_b);
	register_op<OperatorEvaluatorNotEqual<A, B>>(Variant::OP_NOT_EQUAL, p_type_a, p_type_b);
}

// "<", "<=", ">" and ">=".
template <typename A, typename B>
static void register_ordering(Variant::Type p_type_a, Variant::Type p_type_b) {
	// `A` and `B` must support all four C++ comparisons with each other. StringName is the
	// exception, served by its own overloads in the comparison structs.
	register_op<OperatorEvaluatorLess<A, B>>(Variant::OP_LESS, p_type_a, p_type_b);
	register_op<OperatorEvaluatorLessEqual<A, B>>(Variant::OP_LESS_EQUAL, p_type_a, p_type_b);
	register_op<OperatorEvaluatorGreater<A, B>>(Variant::OP_GREATER, p_type_a, p_type_b);
	register_op<OperatorEvaluatorGreaterEqual<A, B>>(Variant::OP_GREATER_EQUAL, p_type_a, p_type_b);
}

// NIL against NIL, and against every type but OBJECT in either order, has a fixed answer.
template <Variant::Type T>
static void register_nil_equality() {
	// With NIL on both sides the two operand orders are the same cell, so it is written once.
	// OBJECT matches neither branch and gets nothing here, because its answer depends on whether
	// the object still exists.
	if constexpr (T == Variant::NIL) {
		register_op<OperatorEvaluatorAlwaysTrue<Variant::OP_EQUAL, Variant::NIL, Variant::NIL>>(Variant::OP_EQUAL, Variant::NIL, Variant::NIL);
		register_op<OperatorEvaluatorAlwaysFalse<Variant::OP_NOT_EQUAL, Variant::NIL, Variant::NIL>>(Variant::OP_NOT_EQUAL, Variant::NIL, Variant::NIL);
	} else if constexpr (T != Variant::OBJECT) {
		// For example, `null == 0` and `0 == null` are both false, and the matching "!=" cells are
		// true: NIL differs even from the zero value of another type.
		register_op<OperatorEvaluatorAlwaysFalse<Variant::OP_EQUAL, Variant::NIL, T>>(Variant::OP_EQUAL, Variant::NIL, T);
		register_op<OperatorEvaluatorAlwaysFalse<Variant::OP_EQUAL, T, Variant::NIL>>(Variant::OP_EQUAL, T, Variant::NIL);
		register_op<OperatorEvaluatorAlwaysTrue<Variant::OP_NOT_EQUAL, Variant::NIL, T>>(Variant::OP_NOT_EQUAL, Variant::NIL, T);
		register_op<OperatorEvaluatorAlwaysTrue<Variant::OP_NOT_EQUAL, T, Variant::NIL>>(Variant::OP_NOT_EQUAL, T, Variant::NIL);
	}
}

// The type is a template argument of `register_nil_equality`, so a runtime loop cannot supply it.
// The pack holds 0 up to `VARIANT_MAX` - 1, and the comma fold makes one call per type.
template <int... Types>
static void register_nil_equalities(std::integer_sequence<int, Types...>) {
	(register_nil_equality<Variant::Type(Types)>(), ...);
}

static void register_equality_operators() {
	register_nil_equalities(std::make_integer_sequence<int, Variant::VARIANT_MAX>());

	// Fills the OBJECT cells that the loop over types skipped. Each operand order has its own
	// class, because the class decides which side is looked up as an object; swapping two of them
	// would look up the NIL side.
	register_op<OperatorEvaluatorEqualNilObject>(Variant::OP_EQUAL, Variant::NIL, Variant::OBJECT);
	register_op<OperatorEvaluatorNotEqualNilObject>(Variant::OP_NOT_EQUAL, Variant::NIL, Variant::OBJECT);
	register_op<OperatorEvaluatorEqualObjectNil>(Variant::OP_EQUAL, Variant::OBJECT, Variant::NIL);
	register_op<OperatorEvaluatorNotEqualObjectNil>(Variant::OP_NOT_EQUAL, Variant::OBJECT, Variant::NIL);
	register_op<OperatorEvaluatorEqualObject>(Variant::OP_EQUAL, Variant::OBJECT, Variant::OBJECT);
	register_op<OperatorEvaluatorNotEqualObject>(Variant::OP_NOT_EQUAL, Variant::OBJECT, Variant::OBJECT);

	// The int side becomes a double before comparing, so large ints can lose their last digits:
	// 9007199254740993 becomes 9007199254740992.0 and therefore equals that float.
	register_mixed_equality<int64_t, double>(Variant::INT, Variant::FLOAT);
	register_mixed_equality<double, int64_t>(Variant::FLOAT, Variant::INT);
	// These two types meet for equality only. The ordering registration pairs each of them just
	// with itself.
	register_mixed_equality<String, StringName>(Variant::STRING, Variant::STRING_NAME);
	register_mixed_equality<StringName, String>(Variant::STRING_NAME, Variant::STRING);

	register_equality<bool>(Variant::BOOL);
	register_equality<int64_t>(Variant::INT);
	// "!=" is computed as the negation of "==", so a NaN compared with itself gives false for "=="
	// and true for "!=".
	register_equality<double>(Variant::FLOAT);
	register_equality<String>(Variant::STRING);
	register_equality<Vector2>(Variant::VECTOR2);
	register_equality<Vector2i>(Variant::VECTOR2I);
	register_equality<Rect2>(Variant::RECT2);
	register_equality<Rect2i>(Variant::RECT2I);
	register_equality<Vector3>(Variant::VECTOR3);
	register_equality<Vector3i>(Variant::VECTOR3I);
	register_equality<Transform2D>(Variant::TRANSFORM2D);
	register_equality<Vector4>(Variant::VECTOR4);
	register_equality<Vector4i>(Variant::VECTOR4I);
	register_equality<Plane>(Variant::PLANE);
	register_equality<Quaternion>(Variant::QUATERNION);
	register_equality<::AABB>(Variant::AABB);
	register_equality<Basis>(Variant::BASIS);
	register_equality<Transform3D>(Variant::TRANSFORM3D);
	register_equality<Projection>(Variant::PROJECTION);
	register_equality<Color>(Variant::COLOR);
	register_equality<StringName>(Variant::STRING_NAME);
	register_equality<NodePath>(Variant::NODE_PATH);
	register_equality<::RID>(Variant::RID);
	register_equality<Callable>(Variant::CALLABLE);
	register_equality<Signal>(Variant::SIGNAL);
	register_equality<Dictionary>(Variant::DICTIONARY);
	register_equality<Array>(Variant::ARRAY);
	register_equality<PackedByteArray>(Variant::PACKED_BYTE_ARRAY);
	register_equality<PackedInt32Array>(Variant::PACKED_INT32_ARRAY);
	register_equality<PackedInt64Array>(Variant::PACKED_INT64_ARRAY);
	register_equality<PackedFloat32Array>(Variant::PACKED_FLOAT32_ARRAY);
	register_equality<PackedFloat64Array>(Variant::PACKED_FLOAT64_ARRAY);
	register_equality<PackedStringArray>(Variant::PACKED_STRING_ARRAY);
	register_equality<PackedVector2Array>(Variant::PACKED_VECTOR2_ARRAY);
	register_equality<PackedVector3Array>(Variant::PACKED_VECTOR3_ARRAY);
	register_equality<PackedColorArray>(Variant::PACKED_COLOR_ARRAY);
	register_equality<PackedVector4Array>(Variant::PACKED_VECTOR4_ARRAY);
}

// The logic cells of NIL with a fixed answer; "and" and "xor" of two NILs have none.
static void register_nil_logic_operators() {
	// A cell is still needed for a constant answer, since an empty one would make `evaluate`
	// report the operation as invalid.
	register_op<OperatorEvaluatorAlwaysFalse<Variant::OP_OR, Variant::NIL, Variant::NIL>>(Variant::OP_OR, Variant::NIL, Variant::NIL);
	// "not" takes one operand, and its cell is kept under NIL as the right type. A lookup for it
	// must pass NIL there.
	register_op<OperatorEvaluatorAlwaysTrue<Variant::OP_NOT, Variant::NIL, Variant::NIL>>(Variant::OP_NOT, Variant::NIL, Variant::NIL);
}

static void register_ordering_operators() {
	// Two truth values have "<" and ">" only.
	register_op<OperatorEvaluatorLess<bool, bool>>(Variant::OP_LESS, Variant::BOOL, Variant::BOOL);
	// False orders before true, so `true > false` is true and two equal values give false for both
	// operators.
	register_op<OperatorEvaluatorGreater<bool, bool>>(Variant::OP_GREATER, Variant::BOOL, Variant::BOOL);

	register_ordering<int64_t, int64_t>(Variant::INT, Variant::INT);
	// Mixed numbers compare as doubles: 3 < 3.5 becomes 3.0 < 3.5. When the float is NaN all four
	// answers are false, so "<=" cannot be replaced by the negation of ">".
	register_ordering<int64_t, double>(Variant::INT, Variant::FLOAT);
	register_ordering<double, int64_t>(Variant::FLOAT, Variant::INT);
	register_ordering<double, double>(Variant::FLOAT, Variant::FLOAT);
	register_ordering<String, String>(Variant::STRING, Variant::STRING);
	// The order follows addresses, so it can differ from one run to the next. It suits sorted
	// lookups within a run, not saved or displayed lists.
	register_ordering<StringName, StringName>(Variant::STRING_NAME, Variant::STRING_NAME);
	// The first differing component decides: (1, 9) < (2, 0) holds because 1 < 2, and y counts
	// only when the x values are equal.
	register_ordering<Vector2, Vector2>(Variant::VECTOR2, Variant::VECTOR2);
	register_ordering<Vector2i, Vector2i>(Variant::VECTOR2I, Variant::VECTOR2I);
	register_ordering<Vector3, Vector3>(Variant::VECTOR3, Variant::VECTOR3);
	register_ordering<Vector3i, Vector3i>(Variant::VECTOR3I, Variant::VECTOR3I);
	register_ordering<Vector4, Vector4>(Variant::VECTOR4, Variant::VECTOR4);
	register_ordering<Vector4i, Vector4i>(Variant::VECTOR4I, Variant::VECTOR4I);
	register_ordering<::RID, ::RID>(Variant::RID, Variant::RID);
	register_ordering<Array, Array>(Variant::ARRAY, Variant::ARRAY);
}

// Empties every cell, then lets each operator group fill its own. It must finish before other
// threads evaluate or look up operators: the tables are read without locks, and during a rebuild a
// supported pair can briefly look unsupported.
void Variant::_register_variant_operators() {
	// Registering again rebuilds the same tables.
	for (int op = 0; op < OP_MAX; op++) {
		for (int a = 0; a < VARIANT_MAX; a++) {
			for (int b = 0; b < VARIANT_MAX; b++) {
				operator_return_type_table[op][a][b] = NIL;
				operator_evaluator_table[op][a][b] = nullptr;
				validated_operator_evaluator_table[op][a][b] = nullptr;
				ptr_operator_evaluator_table[op][a][b] = nullptr;
			}
		}
	}

	// These calls must follow the clearing loop, which would otherwise wipe their cells. If two
	// groups ever wrote the same cell, the later call would win.
	register_equality_operators();
	register_ordering_operators();
	register_nil_logic_operators();
	register_op_addition();
	register_op_multiply();
	register_op_division();
	register_op_format();
	register_op_in();
	register_op_bits();
	register_op_logic();
}

// The tables stay: operators keep working while and after the other services go.
void Variant::_unregister_variant_operators() {}

/*************************************************************************/
/*  Evaluation and lookup                                                */
/*************************************************************************/

// An operator or type read as an unsigned 32-bit number, reported that way when out of range.
#define FAIL_OPERATOR_INDEX_V(m_index, m_size, m_retval)                                                                           \
	if (unlikely(uint32_t(m_index) >= uint32_t(m_size))) {                                                                         \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(uint32_t(m_index)), m_size, _STR(m_index), _STR(m_size)); \
		return m_retval;                                                                                                           \
	} else                                                                                                                         \
		((void)0)

// Picks the checked evaluator by the operand types and runs it. An unsupported pair sets `r_valid`
// to false and `r_ret` to NIL, while an out-of-range index is reported and returns with both
// outputs untouched.
void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Type type_a = p_a.get_type();
	const Type type_b = p_b.get_type();
	// The empty last argument turns the macro's return into a plain `return;`, as this function is
	// void. Read as unsigned, -1 becomes 4294967295, so a single comparison catches both ends of
	// the range.
	FAIL_OPERATOR_INDEX_V(p_op, Variant::OP_MAX, );
	FAIL_OPERATOR_INDEX_V(type_a, Variant::VARIANT_MAX, );
	FAIL_OPERATOR_INDEX_V(type_b, Variant::VARIANT_MAX, );

	const VariantEvaluatorFunction evaluator = operator_evaluator_table[p_op][type_a][type_b];
	if (unlikely(!evaluator)) {
		r_valid = false;
		// `r_ret` may be one of the operands, so clearing it can destroy an input. Nothing reads
		// the operands after this point.
		r_ret = Variant();
		return;
	}
	// The evaluator is responsible for setting `r_valid`; it is not preset here.
	evaluator(p_a, p_b, &r_ret, r_valid);
}

// NIL is the answer for an empty cell as well as for a bad index, though only the bad index
// reports an error.
Variant::Type Variant::get_operator_return_type(Operator p_operator, Type p_type_a, Type p_type_b) {
	FAIL_OPERATOR_INDEX_V(p_operator, Variant::OP_MAX, NIL);
	FAIL_OPERATOR_INDEX_V(p_type_a, Variant::VARIANT_MAX, NIL);
	FAIL_OPERATOR_INDEX_V(p_type_b, Variant::VARIANT_MAX, NIL);
	return operator_return_type_table[p_operator][p_type_a][p_type_b];
}

// Null means the pair is unsupported, so test the result before calling it. The function returned
// checks nothing: operands must have exactly these types, and the result Variant must already hold
// the type given by `get_operator_return_type`, BOOL for `INT < FLOAT`.
Variant::ValidatedOperatorEvaluator Variant::get_validated_operator_evaluator(Operator p_operator, Type p_type_a, Type p_type_b) {
	FAIL_OPERATOR_INDEX_V(p_operator, Variant::OP_MAX, nullptr);
	FAIL_OPERATOR_INDEX_V(p_type_a, Variant::VARIANT_MAX, nullptr);
	FAIL_OPERATOR_INDEX_V(p_type_b, Variant::VARIANT_MAX, nullptr);
	return validated_operator_evaluator_table[p_operator][p_type_a][p_type_b];
}

// Here operands are bare values rather than Variants. For `INT < FLOAT` the arguments point to an
// `int64_t` and a `double`, and the result to a `bool`.
Variant::PTROperatorEvaluator Variant::get_ptr_operator_evaluator(Operator p_operator, Type p_type_a, Type p_type_b) {
	FAIL_OPERATOR_INDEX_V(p_operator, Variant::OP_MAX, nullptr);
	FAIL_OPERATOR_INDEX_V(p_type_a, Variant::VARIANT_MAX, nullptr);
	FAIL_OPERATOR_INDEX_V(p_type_b, Variant::VARIANT_MAX, nullptr);
	return ptr_operator_evaluator_table[p_operator][p_type_a][p_type_b];
}

// Indexed by the operator's enum value, so the order must match `Variant::Operator` exactly. Too
// many names fail to compile, but too few leave null pointers at the end without any compile
// error.
static const char *const _operator_names[Variant::OP_MAX] = {
	"==",
	"!=",
	"<",
	"<=",
	">",
	">=",
	"+",
	"-",
	"*",
	"/",
	"unary-",
	"unary+",
	"%",
	"**",
	"<<",
	">>",
	"&",
	"|",
	"^",
	"~",
	"and",
	"or",
	"xor",
	"not",
	"in",
};

// An operator out of range is reported and gives an empty String.
String Variant::get_operator_name(Operator p_op) {
	FAIL_OPERATOR_INDEX_V(p_op, OP_MAX, String());
	return String(_operator_names[p_op]);
}

#undef FAIL_OPERATOR_INDEX_V

// The truth value comes straight from `is_zero` and uses none of the operator tables, so it does
// not depend on their registration.
bool Variant::booleanize() const {
	return !is_zero();
}
