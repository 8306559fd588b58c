// Division, remainder and power of numbers, vectors, colours, quaternions, bases and
// transforms. Integer division and remainder refuse a zero divisor in their checked form only;
// the validated and raw forms test nothing, yet never trap: a zero divisor gives 0 and the
// quotient that does not fit (the lowest value divided by -1) wraps to the lowest value, its
// remainder being 0.

#include "core/variant/variant_op_register.h"
#include "core/variant/variant_payload.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// ---- Integers --------------------------------------------------------------
// Truncating division of signed integers that cannot trap.

template <typename I>
I int_quotient(I p_a, I p_b) {
	using U = std::make_unsigned_t<I>;
	if (p_b == 0) {
		return 0;
	}
	if (p_b == -1) {
		return I(U(0) - U(p_a)); // Wraps for the lowest value.
	}
	return p_a / p_b;
}

template <typename I>
I int_remainder(I p_a, I p_b) {
	if (p_b == 0 || p_b == -1) {
		return 0;
	}
	return p_a % p_b;
}

// An int that meets the components of an integer vector takes part with its low 32 bits.
int32_t low_32(int64_t p_value) {
	return int32_t(uint32_t(uint64_t(p_value)));
}

template <typename V, typename F>
V int_vector_map(const V &p_a, const V &p_b, F p_f) {
	V r;
	r.x = p_f(p_a.x, p_b.x);
	r.y = p_f(p_a.y, p_b.y);
	if constexpr (!std::is_same_v<V, Vector2i>) {
		r.z = p_f(p_a.z, p_b.z);
	}
	if constexpr (std::is_same_v<V, Vector4i>) {
		r.w = p_f(p_a.w, p_b.w);
	}
	return r;
}

template <typename V>
V int_vector_splat(int32_t p_value) {
	V r;
	r.x = p_value;
	r.y = p_value;
	if constexpr (!std::is_same_v<V, Vector2i>) {
		r.z = p_value;
	}
	if constexpr (std::is_same_v<V, Vector4i>) {
		r.w = p_value;
	}
	return r;
}

template <typename V>
bool has_zero_component(const V &p_v) {
	bool zero = p_v.x == 0 || p_v.y == 0;
	if constexpr (!std::is_same_v<V, Vector2i>) {
		zero = zero || p_v.z == 0;
	}
	if constexpr (std::is_same_v<V, Vector4i>) {
		zero = zero || p_v.w == 0;
	}
	return zero;
}

// ---- Quotients -------------------------------------------------------------
// One overload per operand pair; the evaluator's result type picks the one meant.

int64_t quotient(int64_t p_a, int64_t p_b) {
	return int_quotient<int64_t>(p_a, p_b);
}
double quotient(int64_t p_a, double p_b) {
	return double(p_a) / p_b;
}
double quotient(double p_a, int64_t p_b) {
	return p_a / double(p_b);
}
double quotient(double p_a, double p_b) {
	return p_a / p_b;
}

// The divisor as the single-precision components meet it: one rounding.
float single(int64_t p_value) {
	return float(p_value);
}
float single(double p_value) {
	return float(p_value);
}

Vector2 quotient(const Vector2 &p_a, const Vector2 &p_b) {
	return Vector2(p_a.x / p_b.x, p_a.y / p_b.y);
}
Vector3 quotient(const Vector3 &p_a, const Vector3 &p_b) {
	return Vector3(p_a.x / p_b.x, p_a.y / p_b.y, p_a.z / p_b.z);
}
Vector4 quotient(const Vector4 &p_a, const Vector4 &p_b) {
	return Vector4(p_a.x / p_b.x, p_a.y / p_b.y, p_a.z / p_b.z, p_a.w / p_b.w);
}
Color quotient(const Color &p_a, const Color &p_b) {
	return Color(p_a.r / p_b.r, p_a.g / p_b.g, p_a.b / p_b.b, p_a.a / p_b.a);
}

// By a single-precision scalar: a direct division of every component, except for Vector4 and
// Quaternion, which multiply by the reciprocal.
Vector2 scaled_down(const Vector2 &p_a, float p_s) {
	return Vector2(p_a.x / p_s, p_a.y / p_s);
}
Vector3 scaled_down(const Vector3 &p_a, float p_s) {
	return Vector3(p_a.x / p_s, p_a.y / p_s, p_a.z / p_s);
}
Vector4 scaled_down(const Vector4 &p_a, float p_s) {
	const float inv = 1.0f / p_s;
	return Vector4(p_a.x * inv, p_a.y * inv, p_a.z * inv, p_a.w * inv);
}
Quaternion scaled_down(const Quaternion &p_a, float p_s) {
	const float inv = 1.0f / p_s;
	Quaternion r;
	r.x = p_a.x * inv;
	r.y = p_a.y * inv;
	r.z = p_a.z * inv;
	r.w = p_a.w * inv;
	return r;
}
Color scaled_down(const Color &p_a, float p_s) {
	return Color(p_a.r / p_s, p_a.g / p_s, p_a.b / p_s, p_a.a / p_s);
}
Transform2D scaled_down(const Transform2D &p_a, float p_s) {
	Transform2D r;
	for (int i = 0; i < 3; i++) {
		r.columns[i] = scaled_down(p_a.columns[i], p_s);
	}
	return r;
}
Basis scaled_down(const Basis &p_a, float p_s) {
	Basis r;
	for (int i = 0; i < 3; i++) {
		r.rows[i] = scaled_down(p_a.rows[i], p_s);
	}
	return r;
}
Transform3D scaled_down(const Transform3D &p_a, float p_s) {
	Transform3D r;
	r.basis = scaled_down(p_a.basis, p_s);
	r.origin = scaled_down(p_a.origin, p_s);
	return r;
}

template <typename T, typename S, typename = std::enable_if_t<std::is_same_v<S, int64_t> || std::is_same_v<S, double>>>
T quotient(const T &p_a, S p_s) {
	return scaled_down(p_a, single(p_s));
}

template <typename V>
V int_vector_quotient(const V &p_a, const V &p_b) {
	return int_vector_map(p_a, p_b, [](int32_t a, int32_t b) { return int_quotient<int32_t>(a, b); });
}
Vector2i quotient(const Vector2i &p_a, const Vector2i &p_b) {
	return int_vector_quotient(p_a, p_b);
}
Vector3i quotient(const Vector3i &p_a, const Vector3i &p_b) {
	return int_vector_quotient(p_a, p_b);
}
Vector4i quotient(const Vector4i &p_a, const Vector4i &p_b) {
	return int_vector_quotient(p_a, p_b);
}
Vector2i quotient(const Vector2i &p_a, int64_t p_b) {
	return int_vector_quotient(p_a, int_vector_splat<Vector2i>(low_32(p_b)));
}
Vector3i quotient(const Vector3i &p_a, int64_t p_b) {
	return int_vector_quotient(p_a, int_vector_splat<Vector3i>(low_32(p_b)));
}
Vector4i quotient(const Vector4i &p_a, int64_t p_b) {
	return int_vector_quotient(p_a, int_vector_splat<Vector4i>(low_32(p_b)));
}

// An integer vector by a float gives the float vector of its size.
Vector2 quotient(const Vector2i &p_a, double p_b) {
	return scaled_down(Vector2(float(p_a.x), float(p_a.y)), single(p_b));
}
Vector3 quotient(const Vector3i &p_a, double p_b) {
	return scaled_down(Vector3(float(p_a.x), float(p_a.y), float(p_a.z)), single(p_b));
}
Vector4 quotient(const Vector4i &p_a, double p_b) {
	return scaled_down(Vector4(float(p_a.x), float(p_a.y), float(p_a.z), float(p_a.w)), single(p_b));
}

// ---- Remainders ------------------------------------------------------------

int64_t modulo(int64_t p_a, int64_t p_b) {
	return int_remainder<int64_t>(p_a, p_b);
}

template <typename V>
V int_vector_remainder(const V &p_a, const V &p_b) {
	return int_vector_map(p_a, p_b, [](int32_t a, int32_t b) { return int_remainder<int32_t>(a, b); });
}
template <typename V>
V modulo(const V &p_a, const V &p_b) {
	return int_vector_remainder(p_a, p_b);
}
template <typename V>
V modulo(const V &p_a, int64_t p_b) {
	return int_vector_remainder(p_a, int_vector_splat<V>(low_32(p_b)));
}

// ---- Zero divisors the checked forms refuse ----------------------------------

bool refused_divisor(int64_t, int64_t p_b) {
	return p_b == 0;
}
template <typename V>
bool refused_divisor(const V &, const V &p_b) {
	return has_zero_component(p_b);
}
template <typename V>
bool refused_divisor(const V &, int64_t p_b) {
	return low_32(p_b) == 0;
}
template <typename V>
bool refused_divisor(const V &, double p_b) {
	return p_b == 0.0;
} // A NaN divisor is divided by.

// ---- Powers ----------------------------------------------------------------

// Truncated toward zero; a value outside the 64-bit range, infinite or NaN gives the lowest
// value.
int64_t power(int64_t p_a, int64_t p_b) {
	const double value = std::pow(double(p_a), double(p_b));
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
		return INT64_MIN;
	}
	return int64_t(value);
}
double power(int64_t p_a, double p_b) {
	return std::pow(double(p_a), p_b);
}
double power(double p_a, int64_t p_b) {
	return std::pow(p_a, double(p_b));
}
double power(double p_a, double p_b) {
	return std::pow(p_a, p_b);
}

// ---- Evaluators ------------------------------------------------------------

struct DivideOp {
	template <typename R, typename A, typename B>
	static R compute(const A &p_a, const B &p_b) { return quotient(p_a, p_b); }
};

struct RemainderOp {
	template <typename R, typename A, typename B>
	static R compute(const A &p_a, const B &p_b) { return modulo(p_a, p_b); }
};

struct PowerOp {
	template <typename R, typename A, typename B>
	static R compute(const A &p_a, const B &p_b) { return power(p_a, p_b); }
};

// Writes a value over the one a result Variant of the return type holds.
template <typename R>
void write_in_place(Variant *r_ret, const R &p_value) {
	*VariantPayload::get<R>(r_ret) = p_value;
}

template <typename Op, typename R, typename A, typename B>
class OperatorEvaluatorDivPow {
public:
	static constexpr Variant::Type get_return_type() { return variant_type_of<R>(); }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const R value = Op::template compute<R>(*VariantPayload::get<A>(&p_left), *VariantPayload::get<B>(&p_right));
		*r_ret = value;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		write_in_place<R>(r_ret, Op::template compute<R>(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right)));
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<R *>(r_ret) = Op::template compute<R>(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
	}
};

// Integer division and remainder: the checked form refuses a zero divisor with `Message`.
// The validated form of an integer vector by one of its own kind gives the result its type
// first, whatever it held.
template <typename Op, const char *Message, typename R, typename A, typename B>
class OperatorEvaluatorNonZero {
public:
	static constexpr Variant::Type get_return_type() { return variant_type_of<R>(); }

	static void evaluate(const Variant &p_left, const Variant &p_right, Variant *r_ret, bool &r_valid) {
		const A &a = *VariantPayload::get<A>(&p_left);
		const B &b = *VariantPayload::get<B>(&p_right);
		if (refused_divisor(a, b)) {
			*r_ret = String(Message);
			r_valid = false;
			return;
		}
		const R value = Op::template compute<R>(a, b);
		*r_ret = value;
		r_valid = true;
	}
	static void validated_evaluate(const Variant *p_left, const Variant *p_right, Variant *r_ret) {
		const R value = Op::template compute<R>(*VariantPayload::get<A>(p_left), *VariantPayload::get<B>(p_right));
		if constexpr (std::is_same_v<A, B> && !std::is_same_v<A, int64_t>) {
			if (r_ret->get_type() != variant_type_of<R>()) {
				*r_ret = value;
				return;
			}
		}
		write_in_place<R>(r_ret, value);
	}
	static void ptr_evaluate(const void *p_left, const void *p_right, void *r_ret) {
		*static_cast<R *>(r_ret) = Op::template compute<R>(*static_cast<const A *>(p_left), *static_cast<const B *>(p_right));
	}
};

constexpr char division_by_zero_text[] = "Division by zero error";
constexpr char modulo_by_zero_text[] = "Modulo by zero error";

template <typename R, typename A, typename B>
class OperatorEvaluatorDiv : public OperatorEvaluatorDivPow<DivideOp, R, A, B> {};
template <typename R, typename A, typename B>
class OperatorEvaluatorDivNZ : public OperatorEvaluatorNonZero<DivideOp, division_by_zero_text, R, A, B> {};
template <typename R, typename A, typename B>
class OperatorEvaluatorModNZ : public OperatorEvaluatorNonZero<RemainderOp, modulo_by_zero_text, R, A, B> {};
template <typename R, typename A, typename B>
class OperatorEvaluatorPow : public OperatorEvaluatorDivPow<PowerOp, R, A, B> {};

template <typename R, typename A, typename B>
void register_div(Variant::Type p_a, Variant::Type p_b) {
	register_op<OperatorEvaluatorDiv<R, A, B>>(Variant::OP_DIVIDE, p_a, p_b);
}

// T by T, by int and by float, each giving T.
template <typename T>
void register_div_by_all(Variant::Type p_type) {
	register_div<T, T, T>(p_type, p_type);
	register_div<T, T, int64_t>(p_type, Variant::INT);
	register_div<T, T, double>(p_type, Variant::FLOAT);
}

// T by int and by float, each giving T.
template <typename T>
void register_div_by_scalar(Variant::Type p_type) {
	register_div<T, T, int64_t>(p_type, Variant::INT);
	register_div<T, T, double>(p_type, Variant::FLOAT);
}

// The integer vector T; divided by a float it gives the float vector F.
template <typename T, typename F>
void register_int_vector(Variant::Type p_type) {
	register_op<OperatorEvaluatorDivNZ<T, T, T>>(Variant::OP_DIVIDE, p_type, p_type);
	register_op<OperatorEvaluatorDivNZ<T, T, int64_t>>(Variant::OP_DIVIDE, p_type, Variant::INT);
	register_op<OperatorEvaluatorDivNZ<F, T, double>>(Variant::OP_DIVIDE, p_type, Variant::FLOAT);
	register_op<OperatorEvaluatorModNZ<T, T, T>>(Variant::OP_MODULE, p_type, p_type);
	register_op<OperatorEvaluatorModNZ<T, T, int64_t>>(Variant::OP_MODULE, p_type, Variant::INT);
}

} // namespace

void register_op_division() {
	register_op<OperatorEvaluatorDivNZ<int64_t, int64_t, int64_t>>(Variant::OP_DIVIDE, Variant::INT, Variant::INT);
	register_div<double, int64_t, double>(Variant::INT, Variant::FLOAT);
	register_div<double, double, int64_t>(Variant::FLOAT, Variant::INT);
	register_div<double, double, double>(Variant::FLOAT, Variant::FLOAT);

	register_div_by_all<Vector2>(Variant::VECTOR2);
	register_div_by_all<Vector3>(Variant::VECTOR3);
	register_div_by_all<Vector4>(Variant::VECTOR4);
	register_div_by_all<Color>(Variant::COLOR);

	register_int_vector<Vector2i, Vector2>(Variant::VECTOR2I);
	register_int_vector<Vector3i, Vector3>(Variant::VECTOR3I);
	register_int_vector<Vector4i, Vector4>(Variant::VECTOR4I);

	register_div_by_scalar<Transform2D>(Variant::TRANSFORM2D);
	register_div_by_scalar<Basis>(Variant::BASIS);
	register_div_by_scalar<Transform3D>(Variant::TRANSFORM3D);
	register_div_by_scalar<Quaternion>(Variant::QUATERNION);

	register_op<OperatorEvaluatorModNZ<int64_t, int64_t, int64_t>>(Variant::OP_MODULE, Variant::INT, Variant::INT);

	register_op<OperatorEvaluatorPow<int64_t, int64_t, int64_t>>(Variant::OP_POWER, Variant::INT, Variant::INT);
	register_op<OperatorEvaluatorPow<double, int64_t, double>>(Variant::OP_POWER, Variant::INT, Variant::FLOAT);
	register_op<OperatorEvaluatorPow<double, double, int64_t>>(Variant::OP_POWER, Variant::FLOAT, Variant::INT);
	register_op<OperatorEvaluatorPow<double, double, double>>(Variant::OP_POWER, Variant::FLOAT, Variant::FLOAT);
}
