// "+" and "-": sums and differences of numbers, vectors, quaternions and colours, and the
// concatenation of texts, arrays and packed arrays. None of these fails: integers wrap,
// floating-point results follow IEEE 754.

#include "core/variant/variant_op_register.h"

#include "core/variant/array.h"
#include "core/variant/container_type_validate.h"
#include "core/variant/variant_payload.h"

#include <cstdint>
#include <type_traits>

namespace {

// ---- Numbers, vectors, quaternions and colours ----------------------------
// An int meeting a float is converted to the nearest double first; two ints wrap; the math
// types compute component-wise (the integer vectors wrap per component).

struct AddValues {
	template <typename R, typename A, typename B>
	static _FORCE_INLINE_ R apply(const A &p_a, const B &p_b) {
		if constexpr (std::is_same_v<R, int64_t>) {
			return int64_t(uint64_t(p_a) + uint64_t(p_b));
		} else if constexpr (std::is_same_v<R, double>) {
			return double(p_a) + double(p_b);
		} else {
			return p_a + p_b;
		}
	}
};

struct SubtractValues {
	template <typename R, typename A, typename B>
	static _FORCE_INLINE_ R apply(const A &p_a, const B &p_b) {
		if constexpr (std::is_same_v<R, int64_t>) {
			return int64_t(uint64_t(p_a) - uint64_t(p_b));
		} else if constexpr (std::is_same_v<R, double>) {
			return double(p_a) - double(p_b);
		} else {
			return p_a - p_b;
		}
	}
};

template <typename Operation, typename R, typename A, typename B>
class OperatorEvaluatorArithmetic {
public:
	static constexpr Variant::Type get_return_type() { return variant_type_of<R>(); }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const R value = Operation::template apply<R>(*VariantPayload::get<A>(&p_left), *VariantPayload::get<B>(&p_right));
		*r_ret = value;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<R>(r_ret) = Operation::template apply<R>(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<R *>(r_ret) = Operation::template apply<R>(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
	}
};

template <typename R, typename A, typename B>
using OperatorEvaluatorAdd = OperatorEvaluatorArithmetic<AddValues, R, A, B>;
template <typename R, typename A, typename B>
using OperatorEvaluatorSub = OperatorEvaluatorArithmetic<SubtractValues, R, A, B>;

// ---- Texts -----------------------------------------------------------------
// Always a String, also from two names; an empty name reads as the empty text.

_FORCE_INLINE_ const String &text_of(const String &p_text) {
	return p_text;
}
_FORCE_INLINE_ String text_of(const StringName &p_name) {
	return String(p_name);
}

template <typename A, typename B>
class OperatorEvaluatorStringConcat {
public:
	static constexpr Variant::Type get_return_type() { return Variant::STRING; }
	static String concat(const A &p_a, const B &p_b) { return text_of(p_a) + text_of(p_b); }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const String value = concat(*VariantPayload::get<A>(&p_left), *VariantPayload::get<B>(&p_right));
		*r_ret = value;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		// Both operands are read before the result (which may be one of them) is written.
		String value = concat(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right));
		*VariantPayload::get<String>(r_ret) = value;
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		String value = concat(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
		*static_cast<String *>(r_ret) = value;
	}
};

// ---- Arrays ----------------------------------------------------------------
// The sum is a new, writable array; it keeps the typing only when both operands share it.
// Elements are copied as Variants, stored as they are.

class OperatorEvaluatorAddArray {
public:
	static constexpr Variant::Type get_return_type() { return Variant::ARRAY; }

	static Array sum(const Array &p_left, const Array &p_right) {
		const int left_size = p_left.size();
		const int right_size = p_right.size();
		Array result;
		if (p_left.is_typed() && p_left.is_same_typed(p_right)) {
			result.set_typed(p_left.get_element_type());
		}
		result.resize(left_size + right_size);
		for (int i = 0; i < left_size; i++) {
			result[i] = p_left[i];
		}
		for (int i = 0; i < right_size; i++) {
			result[left_size + i] = p_right[i];
		}
		return result;
	}

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const Array value = sum(*VariantPayload::get<Array>(&p_left), *VariantPayload::get<Array>(&p_right));
		*r_ret = value;
		r_valid = true;
	}
	// Sets the result's type itself, whatever it held. The sum is complete before the result
	// is written, so a result that is also an operand still receives both operands' elements.
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		const Array value = sum(*VariantPayload::get<Array>(p_left), *VariantPayload::get<Array>(p_right));
		*r_ret = value;
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		const Array value = sum(*static_cast<const Array *>(p_left), *static_cast<const Array *>(p_right));
		*static_cast<Array *>(r_ret) = value;
	}
};

// ---- Packed arrays ---------------------------------------------------------
// The left elements followed by the right ones; an empty right operand leaves the result
// sharing the left operand's storage, which copy-on-write keeps unchanged otherwise.

template <typename E>
class OperatorEvaluatorAppendArray {
public:
	static constexpr Variant::Type get_return_type() { return variant_type_of<Vector<E>>(); }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		Vector<E> value = *VariantPayload::get<Vector<E>>(&p_left);
		value.append_array(*VariantPayload::get<Vector<E>>(&p_right));
		*r_ret = value;
		r_valid = true;
	}
	// The right operand is taken (shared) first, so a result that is the right operand still
	// receives its own elements after the left ones; a result that is the left operand has the
	// right elements appended in place.
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		const Vector<E> right = *VariantPayload::get<Vector<E>>(p_right);
		Vector<E> &result = *VariantPayload::get<Vector<E>>(r_ret);
		result = *VariantPayload::get<Vector<E>>(p_left);
		result.append_array(right);
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		Vector<E> value = *static_cast<const Vector<E> *>(p_left);
		value.append_array(*static_cast<const Vector<E> *>(p_right));
		*static_cast<Vector<E> *>(r_ret) = value;
	}
};

// "+" and "-" of two values of one math type.
template <typename T>
void register_math_sum(Variant::Type p_type) {
	register_op<OperatorEvaluatorAdd<T, T, T>>(Variant::OP_ADD, p_type, p_type);
	register_op<OperatorEvaluatorSub<T, T, T>>(Variant::OP_SUBTRACT, p_type, p_type);
}

} // namespace

void register_op_addition() {
	register_op<OperatorEvaluatorAdd<int64_t, int64_t, int64_t>>(Variant::OP_ADD, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorAdd<double, int64_t, double>>(Variant::OP_ADD, Variant::INT, Variant::FLOAT);
	register_op<OperatorEvaluatorAdd<double, double, int64_t>>(Variant::OP_ADD, Variant::FLOAT, Variant::INT);
	register_op<OperatorEvaluatorAdd<double, double, double>>(Variant::OP_ADD, Variant::FLOAT, Variant::FLOAT);
	register_op<OperatorEvaluatorSub<int64_t, int64_t, int64_t>>(Variant::OP_SUBTRACT, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorSub<double, int64_t, double>>(Variant::OP_SUBTRACT, Variant::INT, Variant::FLOAT);
	register_op<OperatorEvaluatorSub<double, double, int64_t>>(Variant::OP_SUBTRACT, Variant::FLOAT, Variant::INT);
	register_op<OperatorEvaluatorSub<double, double, double>>(Variant::OP_SUBTRACT, Variant::FLOAT, Variant::FLOAT);

	register_math_sum<Vector2>(Variant::VECTOR2);
	register_math_sum<Vector2i>(Variant::VECTOR2I);
	register_math_sum<Vector3>(Variant::VECTOR3);
	register_math_sum<Vector3i>(Variant::VECTOR3I);
	register_math_sum<Vector4>(Variant::VECTOR4);
	register_math_sum<Vector4i>(Variant::VECTOR4I);
	register_math_sum<Quaternion>(Variant::QUATERNION);
	register_math_sum<Color>(Variant::COLOR);

	register_op<OperatorEvaluatorStringConcat<String, String>>(Variant::OP_ADD, Variant::STRING, Variant::STRING);
	register_op<OperatorEvaluatorStringConcat<String, StringName>>(Variant::OP_ADD, Variant::STRING, Variant::STRING_NAME);
	register_op<OperatorEvaluatorStringConcat<StringName, String>>(Variant::OP_ADD, Variant::STRING_NAME, Variant::STRING);
	register_op<OperatorEvaluatorStringConcat<StringName, StringName>>(Variant::OP_ADD, Variant::STRING_NAME, Variant::STRING_NAME);

	register_op<OperatorEvaluatorAddArray>(Variant::OP_ADD, Variant::ARRAY, Variant::ARRAY);

	register_op<OperatorEvaluatorAppendArray<uint8_t>>(Variant::OP_ADD, Variant::PACKED_BYTE_ARRAY, Variant::PACKED_BYTE_ARRAY);
	register_op<OperatorEvaluatorAppendArray<int32_t>>(Variant::OP_ADD, Variant::PACKED_INT32_ARRAY, Variant::PACKED_INT32_ARRAY);
	register_op<OperatorEvaluatorAppendArray<int64_t>>(Variant::OP_ADD, Variant::PACKED_INT64_ARRAY, Variant::PACKED_INT64_ARRAY);
	register_op<OperatorEvaluatorAppendArray<float>>(Variant::OP_ADD, Variant::PACKED_FLOAT32_ARRAY, Variant::PACKED_FLOAT32_ARRAY);
	register_op<OperatorEvaluatorAppendArray<double>>(Variant::OP_ADD, Variant::PACKED_FLOAT64_ARRAY, Variant::PACKED_FLOAT64_ARRAY);
	register_op<OperatorEvaluatorAppendArray<String>>(Variant::OP_ADD, Variant::PACKED_STRING_ARRAY, Variant::PACKED_STRING_ARRAY);
	register_op<OperatorEvaluatorAppendArray<Vector2>>(Variant::OP_ADD, Variant::PACKED_VECTOR2_ARRAY, Variant::PACKED_VECTOR2_ARRAY);
	register_op<OperatorEvaluatorAppendArray<Vector3>>(Variant::OP_ADD, Variant::PACKED_VECTOR3_ARRAY, Variant::PACKED_VECTOR3_ARRAY);
	register_op<OperatorEvaluatorAppendArray<Color>>(Variant::OP_ADD, Variant::PACKED_COLOR_ARRAY, Variant::PACKED_COLOR_ARRAY);
	register_op<OperatorEvaluatorAppendArray<Vector4>>(Variant::OP_ADD, Variant::PACKED_VECTOR4_ARRAY, Variant::PACKED_VECTOR4_ARRAY);
}
