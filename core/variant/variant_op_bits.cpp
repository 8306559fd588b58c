// Sign and bitwise operators. "unary-" and "unary+" act on int, float and the vector-like math
// types; the shifts, "&", "|", "^" and "~" on int alone. Integers wrap (the sums are done in
// unsigned arithmetic); floats change sign by flipping the sign bit, so 0.0 negates to -0.0 and
// a NaN stays a NaN.

#include "core/variant/variant_op.h"
#include "core/variant/variant_op_register.h"

// The Variant type of each value type these operators return.
template <typename T>
struct VariantOpBitsType;

// The primary template is only declared, so returning a value type that has no specialization here
// stops the build instead of reporting a wrong Variant type. The pairs are written by hand and
// must match the types the evaluators store.
#define VARIANT_OP_BITS_TYPE(m_value_type, m_variant_type)             \
	template <>                                                        \
	struct VariantOpBitsType<m_value_type> {                           \
		static constexpr Variant::Type type = Variant::m_variant_type; \
	};

VARIANT_OP_BITS_TYPE(int64_t, INT)
VARIANT_OP_BITS_TYPE(double, FLOAT)
VARIANT_OP_BITS_TYPE(Vector2, VECTOR2)
VARIANT_OP_BITS_TYPE(Vector2i, VECTOR2I)
VARIANT_OP_BITS_TYPE(Vector3, VECTOR3)
VARIANT_OP_BITS_TYPE(Vector3i, VECTOR3I)
VARIANT_OP_BITS_TYPE(Vector4, VECTOR4)
VARIANT_OP_BITS_TYPE(Vector4i, VECTOR4I)
VARIANT_OP_BITS_TYPE(Plane, PLANE)
VARIANT_OP_BITS_TYPE(Quaternion, QUATERNION)
VARIANT_OP_BITS_TYPE(Color, COLOR)

#undef VARIANT_OP_BITS_TYPE

namespace {

// ---- Negation, by type -----------------------------------------------------

_FORCE_INLINE_ int64_t variant_op_negate(int64_t p_value) {
	// Subtracting in uint64_t wraps modulo 2^64, where negating the signed value would overflow
	// for the lowest int. 5 gives 2^64 - 5, which reads back as -5; -2^63 gives 2^63, which reads
	// back as -2^63, so the lowest value is its own negation.
	return int64_t(0 - uint64_t(p_value));
}

// Needed for the components of the integer vectors: with an int32_t argument, the int64_t, double
// and float overloads would be equally good matches and the call ambiguous.
_FORCE_INLINE_ int32_t variant_op_negate(int32_t p_value) {
	// Wraps in 32 bits, so a component of -2147483648 stays as it is.
	return int32_t(0 - uint32_t(p_value));
}

// Unary minus on an IEEE value flips its sign bit alone.
_FORCE_INLINE_ double variant_op_negate(double p_value) {
	return -p_value;
}

// Keeps a float component in single precision; without this overload it would be promoted to
// double and narrowed again.
_FORCE_INLINE_ float variant_op_negate(float p_value) {
	return -p_value;
}

// The vector overloads go through the scalar ones, which must stay declared above them. A zero
// component therefore becomes -0.0: (0, 2) gives (-0.0, -2).
_FORCE_INLINE_ Vector2 variant_op_negate(const Vector2 &p_value) {
	return Vector2(variant_op_negate(p_value.x), variant_op_negate(p_value.y));
}

_FORCE_INLINE_ Vector3 variant_op_negate(const Vector3 &p_value) {
	return Vector3(variant_op_negate(p_value.x), variant_op_negate(p_value.y), variant_op_negate(p_value.z));
}

_FORCE_INLINE_ Vector4 variant_op_negate(const Vector4 &p_value) {
	return Vector4(variant_op_negate(p_value.x), variant_op_negate(p_value.y), variant_op_negate(p_value.z), variant_op_negate(p_value.w));
}

// Each component wraps on its own, so (-2147483648, 3) gives (-2147483648, -3).
_FORCE_INLINE_ Vector2i variant_op_negate(const Vector2i &p_value) {
	return Vector2i(variant_op_negate(p_value.x), variant_op_negate(p_value.y));
}

_FORCE_INLINE_ Vector3i variant_op_negate(const Vector3i &p_value) {
	return Vector3i(variant_op_negate(p_value.x), variant_op_negate(p_value.y), variant_op_negate(p_value.z));
}

_FORCE_INLINE_ Vector4i variant_op_negate(const Vector4i &p_value) {
	return Vector4i(variant_op_negate(p_value.x), variant_op_negate(p_value.y), variant_op_negate(p_value.z), variant_op_negate(p_value.w));
}

// The same plane facing the other way.
_FORCE_INLINE_ Plane variant_op_negate(const Plane &p_value) {
	// Normal and distance must change sign together: a point with n . p = d also satisfies -n . p
	// = -d. Negating the normal alone would move the plane to the other side of the origin.
	return Plane(variant_op_negate(p_value.normal), variant_op_negate(p_value.d));
}

// Negating all four components gives the same rotation, not the inverse one, which would keep the
// sign of w.
_FORCE_INLINE_ Quaternion variant_op_negate(const Quaternion &p_value) {
	return Quaternion(variant_op_negate(p_value.x), variant_op_negate(p_value.y), variant_op_negate(p_value.z), variant_op_negate(p_value.w));
}

// Every channel, alpha included, becomes 1 - c; nothing is clamped.
_FORCE_INLINE_ Color variant_op_negate(const Color &p_value) {
	// The one overload here that is not a sign change: 0.25 gives 0.75, 1.5 gives -0.5, and an
	// opaque colour comes out with alpha 0.
	return Color(1.0f - p_value.r, 1.0f - p_value.g, 1.0f - p_value.b, 1.0f - p_value.a);
}

} // namespace

// ---- Sign ------------------------------------------------------------------

template <typename R, typename A>
class OperatorEvaluatorNeg {
public:
	static constexpr Variant::Type get_return_type() { return VariantOpBitsType<R>::type; }

	// The unnamed right operand is ignored, because a unary operator still has to fit the
	// two-operand signature. This form assigns a whole Variant, so r_ret may hold any type
	// beforehand.
	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// The type A picks the overload. The result is complete before r_ret is written, so r_ret
		// may be the operand itself.
		const R result = variant_op_negate(*VariantPayload::get<A>(&p_left));
		*r_ret = result;
		r_valid = true;
	}
	// Writes through the payload without setting a type, so r_ret must already hold an R and
	// p_left an A.
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<R>(r_ret) = variant_op_negate(*VariantPayload::get<A>(p_left));
	}
	// Works on bare values: the pointers must address an A and an R, and nothing here can check
	// that.
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<R *>(r_ret) = variant_op_negate(*static_cast<const A *>(p_left));
	}
};

// The operand unchanged, bit for bit.
template <typename R, typename A>
class OperatorEvaluatorPos {
public:
	static constexpr Variant::Type get_return_type() { return VariantOpBitsType<R>::type; }

	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// A plain copy rather than arithmetic: adding 0.0, for instance, would turn -0.0 into 0.0.
		const R result = *VariantPayload::get<A>(&p_left);
		*r_ret = result;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<R>(r_ret) = *VariantPayload::get<A>(p_left);
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<R *>(r_ret) = *static_cast<const A *>(p_left);
	}
};

// ---- Bits of int -----------------------------------------------------------

namespace {

// The count of a shift is the right operand's six low bits.
_FORCE_INLINE_ unsigned variant_op_shift_count(int64_t p_count) {
	// C++ leaves a shift of a 64-bit value by a negative count or by 64 and more undefined; the
	// mask keeps it in 0 to 63. A count of 64 becomes 0, 65 becomes 1 and -1 becomes 63.
	return unsigned(uint64_t(p_count) & 63);
}

struct VariantOpShiftLeft {
	// Shifts as unsigned, so bits pushed past the top are dropped and the sign bit can be set: 1
	// << 63 gives the lowest value, while 1 << 64 leaves 1.
	static _FORCE_INLINE_ int64_t compute(int64_t p_a, int64_t p_b) { return int64_t(uint64_t(p_a) << variant_op_shift_count(p_b)); }
};

// Arithmetic: the sign bit fills the vacated bits.
struct VariantOpShiftRight {
	// Rounds toward negative infinity, unlike integer division: -5 >> 1 is -3, whereas -5 / 2 is
	// -2.
	static _FORCE_INLINE_ int64_t compute(int64_t p_a, int64_t p_b) { return p_a >> variant_op_shift_count(p_b); }
};

struct VariantOpBitAnd {
	static _FORCE_INLINE_ int64_t compute(int64_t p_a, int64_t p_b) { return p_a & p_b; }
};

struct VariantOpBitOr {
	static _FORCE_INLINE_ int64_t compute(int64_t p_a, int64_t p_b) { return p_a | p_b; }
};

// For 12 and 10, "&" gives 8, "|" gives 14 and "^" gives 6. A negative operand takes part in two's
// complement, so x ^ -1 equals ~x.
struct VariantOpBitXor {
	static _FORCE_INLINE_ int64_t compute(int64_t p_a, int64_t p_b) { return p_a ^ p_b; }
};

} // namespace

// Compute supplies a static compute() that defines a result for every pair of ints, so evaluate
// has no operand to refuse and always reports success.
template <typename Compute, typename R, typename A, typename B>
class OperatorEvaluatorIntBits {
public:
	static constexpr Variant::Type get_return_type() { return VariantOpBitsType<R>::type; }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const R result = Compute::compute(*VariantPayload::get<A>(&p_left), *VariantPayload::get<B>(&p_right));
		*r_ret = result;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		*VariantPayload::get<R>(r_ret) = Compute::compute(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<R *>(r_ret) = Compute::compute(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
	}
};

// The aliases fix the operation and leave only the value types to be named at registration.
template <typename R, typename A, typename B>
using OperatorEvaluatorShiftLeft = OperatorEvaluatorIntBits<VariantOpShiftLeft, R, A, B>;
template <typename R, typename A, typename B>
using OperatorEvaluatorShiftRight = OperatorEvaluatorIntBits<VariantOpShiftRight, R, A, B>;
template <typename R, typename A, typename B>
using OperatorEvaluatorBitAnd = OperatorEvaluatorIntBits<VariantOpBitAnd, R, A, B>;
template <typename R, typename A, typename B>
using OperatorEvaluatorBitOr = OperatorEvaluatorIntBits<VariantOpBitOr, R, A, B>;
template <typename R, typename A, typename B>
using OperatorEvaluatorBitXor = OperatorEvaluatorIntBits<VariantOpBitXor, R, A, B>;

// The complement, -x - 1.
template <typename R, typename A>
class OperatorEvaluatorBitNeg {
public:
	static constexpr Variant::Type get_return_type() { return VariantOpBitsType<R>::type; }

	static void evaluate(const Variant &p_left, const Variant &, Variant *r_ret, bool &r_valid) {
		// The payload pointer is dereferenced first, then complemented: 5 gives -6 and 0 gives -1.
		// No input overflows.
		const R result = ~*VariantPayload::get<A>(&p_left);
		*r_ret = result;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *, Variant *r_ret) {
		*VariantPayload::get<R>(r_ret) = ~*VariantPayload::get<A>(p_left);
	}
	static void ptr_evaluate(const void *p_left, const void *, void *r_ret) {
		*static_cast<R *>(r_ret) = ~*static_cast<const A *>(p_left);
	}
};

// T and p_type must name the same type, since the evaluators read the operand as a T without
// looking at its tag. NIL as the right type marks the operator as unary.
template <typename T>
static void register_sign(Variant::Type p_type) {
	register_op<OperatorEvaluatorNeg<T, T>>(Variant::OP_NEGATE, p_type, Variant::NIL);
	register_op<OperatorEvaluatorPos<T, T>>(Variant::OP_POSITIVE, p_type, Variant::NIL);
}

void register_op_bits() {
	register_sign<int64_t>(Variant::INT);
	register_sign<double>(Variant::FLOAT);
	register_sign<Vector2>(Variant::VECTOR2);
	register_sign<Vector2i>(Variant::VECTOR2I);
	register_sign<Vector3>(Variant::VECTOR3);
	register_sign<Vector3i>(Variant::VECTOR3I);
	register_sign<Vector4>(Variant::VECTOR4);
	register_sign<Vector4i>(Variant::VECTOR4I);
	register_sign<Plane>(Variant::PLANE);
	register_sign<Quaternion>(Variant::QUATERNION);
	register_sign<Color>(Variant::COLOR);

	// Both operand types are INT in these entries; no conversion from float takes place in the
	// evaluators, which read each payload as int64_t.
	register_op<OperatorEvaluatorShiftLeft<int64_t, int64_t, int64_t>>(Variant::OP_SHIFT_LEFT, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorShiftRight<int64_t, int64_t, int64_t>>(Variant::OP_SHIFT_RIGHT, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorBitAnd<int64_t, int64_t, int64_t>>(Variant::OP_BIT_AND, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorBitOr<int64_t, int64_t, int64_t>>(Variant::OP_BIT_OR, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorBitXor<int64_t, int64_t, int64_t>>(Variant::OP_BIT_XOR, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorBitNeg<int64_t, int64_t>>(Variant::OP_BIT_NEGATE, Variant::INT, Variant::NIL);
}
