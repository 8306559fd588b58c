// Utility functions: elementary math, classification, easing, and rounding, sign and
// snapping of numbers and vectors.

#include "core/variant/variant_utility.h"

#include "core/math/math_funcs.h"
#include "core/variant/variant_utility_bind.h"

#include <cmath>

namespace {

// ---- Elementary math ----

double utility_sin(double angle_rad) { return ::sin(angle_rad); }
double utility_cos(double angle_rad) { return ::cos(angle_rad); }
double utility_tan(double angle_rad) { return ::tan(angle_rad); }
double utility_sinh(double x) { return ::sinh(x); }
double utility_cosh(double x) { return ::cosh(x); }
double utility_tanh(double x) { return ::tanh(x); }
// This one, acos, acosh and atanh go through Math and not the C library, so their results outside
// the domain are decided there.
double utility_asin(double x) { return Math::asin(x); }
double utility_acos(double x) { return Math::acos(x); }
double utility_atan(double x) { return ::atan(x); }
// Takes `y` first. The signs of both arguments select the quadrant: (1, -1) gives three quarters
// of pi, where the arctangent of the quotient would give minus a quarter of pi.
double utility_atan2(double y, double x) { return ::atan2(y, x); }
double utility_asinh(double x) { return ::asinh(x); }
double utility_acosh(double x) { return Math::acosh(x); }
double utility_atanh(double x) { return Math::atanh(x); }
// A negative argument gives NaN.
double utility_sqrt(double x) { return ::sqrt(x); }
// The result has the sign of `x`: fmod(-1, 3) is -1.
double utility_fmod(double x, double y) { return ::fmod(x, y); }
double utility_fposmod(double x, double y) { return Math::fposmod(x, y); }
int64_t utility_posmod(int64_t x, int64_t y) { return Math::posmod(x, y); }
// A negative base with a fractional exponent gives NaN.
double utility_pow(double base, double exp) { return ::pow(base, exp); }
// The natural logarithm: 0 gives minus infinity and a negative argument NaN.
double utility_log(double x) { return ::log(x); }
double utility_exp(double x) { return ::exp(x); }
bool utility_is_nan(double x) { return Math::is_nan(x); }
bool utility_is_inf(double x) { return Math::is_inf(x); }
bool utility_is_equal_approx(double a, double b) { return Math::is_equal_approx(a, b); }
bool utility_is_zero_approx(double x) { return Math::is_zero_approx(x); }
bool utility_is_finite(double x) { return Math::is_finite(x); }
// Both take their arguments at single precision.
double utility_ease(float x, float curve) { return Math::ease(double(x), double(curve)); }
int64_t utility_step_decimals(float x) { return Math::step_decimals(double(x)); }

// ---- Rounding, sign and snapping of numbers ----

double utility_floorf(double x) { return ::floor(x); }
// The floor must come before the conversion, which only drops the fraction: -1.5 becomes -2 this
// way, but would become -1 by truncation alone. utility_ceili and utility_roundi follow the same
// order.
int64_t utility_floori(double x) { return Math::truncate_to_int64_or_min(::floor(x)); }
double utility_ceilf(double x) { return ::ceil(x); }
int64_t utility_ceili(double x) { return Math::truncate_to_int64_or_min(::ceil(x)); }
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
double utility_roundf(double x) { return ::round(x); }
int64_t utility_roundi(double x) { return Math::truncate_to_int64_or_min(::round(x)); }
double utility_absf(double x) { return ::fabs(x); }
int64_t utility_absi(int64_t x) { return Math::abs(x); }
double utility_signf(double x) { return Math::sign(x); }
int64_t utility_signi(int64_t x) { return Math::sign(x); }
double utility_snappedf(double x, double step) { return Math::snapped(x, step); }
// The snapping runs in double and the integer is made last, so a fraction in `x` still counts. A
// step beyond 2^53 may be rounded when it becomes a double.
int64_t utility_snappedi(double x, int64_t step) { return Math::truncate_to_int64_or_min(Math::snapped(x, double(step))); }

// Components snap at double precision: reals round back to 32 bits, integers truncate.
real_t utility_snap_real(real_t p_value, real_t p_step) {
	return real_t(Math::snapped(double(p_value), double(p_step)));
}
int32_t utility_snap_int(int32_t p_value, int32_t p_step) {
	// A double holds any 32-bit integer exactly, so nothing is lost before the snap itself.
	return Math::truncate_to_int32_or_min(Math::snapped(double(p_value), double(p_step)));
}

// One operation applied to each component of a vector.
template <typename V, typename Op>
V utility_per_component(const V &p_value, Op p_op) {
	V result = p_value;
	// The component count is the size of the vector divided by the size of one component, which
	// serves float and 32-bit integer vectors alike: 12 / 4 is 3. It holds as long as the vector
	// stores nothing but its components.
	for (int i = 0; i < int(sizeof(V) / sizeof(result[0])); i++) {
		result[i] = p_op(p_value[i]);
	}
	return result;
}

// Component i of the result depends on component i of both inputs. Both must have the same type
// `V`, which is why VariantUtilityFunctions::snapped compares the types before it converts.
template <typename V, typename Op>
V utility_per_component_pair(const V &p_value, const V &p_other, Op p_op) {
	V result = p_value;
	for (int i = 0; i < int(sizeof(V) / sizeof(result[0])); i++) {
		result[i] = p_op(p_value[i], p_other[i]);
	}
	return result;
}

// Replaces the CALL_OK that utility_round_value and utility_map_number set before their switch.
// The explanation is returned as the value, and `expected` stays NIL because several types would
// do.
Variant utility_refuse_x(Callable::CallError &r_error) {
	r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
	r_error.argument = 0;
	r_error.expected = Variant::NIL;
	return "Argument \"x\" must be \"int\", \"float\", \"Vector2\", \"Vector2i\", \"Vector3\", \"Vector3i\", \"Vector4\", or \"Vector4i\".";
}

// The rounding of a number or a vector; integer values come back unchanged.
template <double (*ROUND_DOUBLE)(double), float (*ROUND_FLOAT)(float)>
Variant utility_round_value(const Variant &x, Callable::CallError &r_error) {
	// Success is assumed up front; the default branch of the switch is the one place that
	// overwrites it.
	r_error.error = Callable::CallError::CALL_OK;
	// Vector components go through the float variant of the rounding function, while a scalar
	// float below uses the double one.
	const auto component = [](real_t p_value) { return ROUND_FLOAT(p_value); };
	switch (x.get_type()) {
		case Variant::INT:
		case Variant::VECTOR2I:
		case Variant::VECTOR3I:
		case Variant::VECTOR4I:
			// Returning the Variant itself also keeps large integers exact; a trip through double
			// could change values beyond 2^53.
			return x;
		case Variant::FLOAT:
			// The result stays a float: the floor of 2.7 is 2.0. The variants ending in `i` are
			// the ones that give an integer.
			return ROUND_DOUBLE(double(x));
		case Variant::VECTOR2:
			return utility_per_component(Vector2(x), component);
		case Variant::VECTOR3:
			return utility_per_component(Vector3(x), component);
		case Variant::VECTOR4:
			return utility_per_component(Vector4(x), component);
		default:
			return utility_refuse_x(r_error);
	}
}

} // namespace

Variant VariantUtilityFunctions::floor(const Variant &x, Callable::CallError &r_error) {
	// Inside this member the plain name `floor` would find the member itself, so the `::` is
	// needed to reach the C function. The template parameter type then picks the double overload.
	// The same holds for ceil and round below.
	return utility_round_value<::floor, ::floorf>(x, r_error);
}

Variant VariantUtilityFunctions::ceil(const Variant &x, Callable::CallError &r_error) {
	return utility_round_value<::ceil, ::ceilf>(x, r_error);
}

Variant VariantUtilityFunctions::round(const Variant &x, Callable::CallError &r_error) {
	// Halves move away from zero in vectors too: (2.5, -2.5) becomes (3, -3).
	return utility_round_value<::round, ::roundf>(x, r_error);
}

namespace {

// One operation on a number or on each component of a vector: `p_int` and `p_double` for the
// scalars, `p_real` and `p_int32` for the components.
template <typename IntOp, typename DoubleOp, typename RealOp, typename Int32Op>
Variant utility_map_number(const Variant &x, Callable::CallError &r_error, IntOp p_int, DoubleOp p_double, RealOp p_real, Int32Op p_int32) {
	// As in utility_round_value, CALL_OK is set first and an unsupported type overwrites it in the
	// default branch.
	r_error.error = Callable::CallError::CALL_OK;
	switch (x.get_type()) {
		case Variant::INT:
			// A scalar int is handled with 64 bits, whereas the components of the integer vectors
			// below have 32. This is why the two need separate operations.
			return p_int(int64_t(x));
		case Variant::FLOAT:
			return p_double(double(x));
		case Variant::VECTOR2:
			return utility_per_component(Vector2(x), p_real);
		case Variant::VECTOR3:
			return utility_per_component(Vector3(x), p_real);
		case Variant::VECTOR4:
			return utility_per_component(Vector4(x), p_real);
		case Variant::VECTOR2I:
			return utility_per_component(Vector2i(x), p_int32);
		case Variant::VECTOR3I:
			return utility_per_component(Vector3i(x), p_int32);
		case Variant::VECTOR4I:
			return utility_per_component(Vector4i(x), p_int32);
		default:
			return utility_refuse_x(r_error);
	}
}

} // namespace

// Integers have operations of their own and do not pass through floating point, so large values
// keep their low bits. The floating-point versions also turn -0.0 into 0.0.
Variant VariantUtilityFunctions::abs(const Variant &x, Callable::CallError &r_error) {
	return utility_map_number(
			x, r_error,
			[](int64_t p_value) { return Math::abs(p_value); },
			[](double p_value) { return ::fabs(p_value); },
			[](real_t p_value) { return ::fabsf(p_value); },
			[](int32_t p_value) { return Math::abs(p_value); });
}

// The parameter type of each lambda fixes the type Math::sign is called with: 64-bit for a scalar
// int, 32-bit for a component of an integer vector.
Variant VariantUtilityFunctions::sign(const Variant &x, Callable::CallError &r_error) {
	return utility_map_number(
			x, r_error,
			[](int64_t p_value) { return Math::sign(p_value); },
			[](double p_value) { return Math::sign(p_value); },
			[](real_t p_value) { return Math::sign(p_value); },
			[](int32_t p_value) { return Math::sign(p_value); });
}

// Snaps a number by a number or a vector by a vector of the same type, component by component. The
// checks run in a fixed order, first `x`, then `step`, and the conversions come after both.
Variant VariantUtilityFunctions::snapped(const Variant &x, const Variant &step, Callable::CallError &r_error) {
	const Variant::Type type = x.get_type();
	// Checks `x` before `step` is looked at, so if both are wrong the error names argument 0.
	switch (type) {
		case Variant::INT:
		case Variant::FLOAT:
		case Variant::VECTOR2:
		case Variant::VECTOR2I:
		case Variant::VECTOR3:
		case Variant::VECTOR3I:
		case Variant::VECTOR4:
		case Variant::VECTOR4I:
			break;
		default:
			return utility_refuse_x(r_error);
	}

	if (type == Variant::INT || type == Variant::FLOAT) {
		// The step's type decides the result's.
		if (step.get_type() == Variant::INT) {
			r_error.error = Callable::CallError::CALL_OK;
			// An int step gives an int even for a float `x`. Two ints also go through double here,
			// so values beyond 2^53 may lose low bits.
			return Math::truncate_to_int64_or_min(Math::snapped(double(x), double(step)));
		}
		if (step.get_type() == Variant::FLOAT) {
			r_error.error = Callable::CallError::CALL_OK;
			// A float step gives a float, even when `x` is an int.
			return Math::snapped(double(x), double(step));
		}
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 1;
		// Two types would be accepted, so none is named here and the returned text gives both.
		r_error.expected = Variant::NIL;
		return "Argument \"step\" must be \"int\" or \"float\".";
	}

	// From here on `x` is a vector. The step must match it exactly: a Vector2 with a Vector2i
	// step, or with a plain number, is refused, and the error names the type of `x` as the
	// expected one.
	if (step.get_type() != type) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 1;
		r_error.expected = type;
		return Variant();
	}
	r_error.error = Callable::CallError::CALL_OK;
	switch (type) {
		case Variant::VECTOR2:
			return utility_per_component_pair(Vector2(x), Vector2(step), utility_snap_real);
		case Variant::VECTOR3:
			return utility_per_component_pair(Vector3(x), Vector3(step), utility_snap_real);
		case Variant::VECTOR4:
			return utility_per_component_pair(Vector4(x), Vector4(step), utility_snap_real);
		case Variant::VECTOR2I:
			return utility_per_component_pair(Vector2i(x), Vector2i(step), utility_snap_int);
		case Variant::VECTOR3I:
			return utility_per_component_pair(Vector3i(x), Vector3i(step), utility_snap_int);
		// Only VECTOR4I is left at this point: numbers have returned above, and the first switch
		// has refused the unlisted types.
		default:
			return utility_per_component_pair(Vector4i(x), Vector4i(step), utility_snap_int);
	}
}

// Binds the functions under the names in quotes. The argument names follow the parameter order of
// each function, so atan2 lists `y` before `x`.
void register_utility_functions_elementary() {
	const Variant::UtilityFunctionCategory math = Variant::UTILITY_CATEGORY_MATH;
	bind_utility<utility_sin>("sin", math, { "angle_rad" });
	bind_utility<utility_cos>("cos", math, { "angle_rad" });
	bind_utility<utility_tan>("tan", math, { "angle_rad" });
	bind_utility<utility_sinh>("sinh", math, { "x" });
	bind_utility<utility_cosh>("cosh", math, { "x" });
	bind_utility<utility_tanh>("tanh", math, { "x" });
	bind_utility<utility_asin>("asin", math, { "x" });
	bind_utility<utility_acos>("acos", math, { "x" });
	bind_utility<utility_atan>("atan", math, { "x" });
	bind_utility<utility_atan2>("atan2", math, { "y", "x" });
	bind_utility<utility_asinh>("asinh", math, { "x" });
	bind_utility<utility_acosh>("acosh", math, { "x" });
	bind_utility<utility_atanh>("atanh", math, { "x" });
	bind_utility<utility_sqrt>("sqrt", math, { "x" });
	bind_utility<utility_fmod>("fmod", math, { "x", "y" });
	bind_utility<utility_fposmod>("fposmod", math, { "x", "y" });
	bind_utility<utility_posmod>("posmod", math, { "x", "y" });
}

// Three forms are bound for most operations: the plain name takes a Variant and keeps vectors
// working, the name ending in `f` takes doubles, and the one ending in `i` returns a 64-bit
// integer.
void register_utility_functions_rounding() {
	const Variant::UtilityFunctionCategory math = Variant::UTILITY_CATEGORY_MATH;
	bind_utility<VariantUtilityFunctions::floor>("floor", math, { "x" });
	bind_utility<utility_floorf>("floorf", math, { "x" });
	bind_utility<utility_floori>("floori", math, { "x" });
	bind_utility<VariantUtilityFunctions::ceil>("ceil", math, { "x" });
	bind_utility<utility_ceilf>("ceilf", math, { "x" });
	bind_utility<utility_ceili>("ceili", math, { "x" });
	bind_utility<VariantUtilityFunctions::round>("round", math, { "x" });
	bind_utility<utility_roundf>("roundf", math, { "x" });
	bind_utility<utility_roundi>("roundi", math, { "x" });
	bind_utility<VariantUtilityFunctions::abs>("abs", math, { "x" });
	bind_utility<utility_absf>("absf", math, { "x" });
	bind_utility<utility_absi>("absi", math, { "x" });
	bind_utility<VariantUtilityFunctions::sign>("sign", math, { "x" });
	bind_utility<utility_signf>("signf", math, { "x" });
	bind_utility<utility_signi>("signi", math, { "x" });
	bind_utility<VariantUtilityFunctions::snapped>("snapped", math, { "x", "step" });
	bind_utility<utility_snappedf>("snappedf", math, { "x", "step" });
	bind_utility<utility_snappedi>("snappedi", math, { "x", "step" });
}

// Besides the checks for NaN, infinity and approximate equality, this binds pow, log, exp, ease
// and step_decimals. Like the two functions above, it does nothing but register.
void register_utility_functions_math_tests() {
	const Variant::UtilityFunctionCategory math = Variant::UTILITY_CATEGORY_MATH;
	bind_utility<utility_pow>("pow", math, { "base", "exp" });
	bind_utility<utility_log>("log", math, { "x" });
	bind_utility<utility_exp>("exp", math, { "x" });
	bind_utility<utility_is_nan>("is_nan", math, { "x" });
	bind_utility<utility_is_inf>("is_inf", math, { "x" });
	bind_utility<utility_is_equal_approx>("is_equal_approx", math, { "a", "b" });
	bind_utility<utility_is_zero_approx>("is_zero_approx", math, { "x" });
	bind_utility<utility_is_finite>("is_finite", math, { "x" });
	bind_utility<utility_ease>("ease", math, { "x", "curve" });
	bind_utility<utility_step_decimals>("step_decimals", math, { "x" });
}
