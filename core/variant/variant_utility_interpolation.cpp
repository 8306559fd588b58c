// Utility functions: interpolation, angle and level conversions, and ranges (wrap, min, max,
// clamp, powers of two, ping-pong). The formulas keep the order of their operations: results
// are exact to the last bit.

#include "core/variant/variant_utility.h"

#include "core/math/math_funcs.h"
#include "core/variant/variant_utility_bind.h"

#include <cmath>

namespace {

// The modulus and the half turn used by the angle functions below; angles here are in radians.
constexpr double UTILITY_TAU = 6.283185307179586;
constexpr double UTILITY_PI = 3.141592653589793;

// ---- Interpolation of numbers ----

double utility_lerpf(double from, double to, double weight) {
	// The weight is not clamped, so it also extrapolates: from 0 to 10 at 1.5 gives 15.
	return (to - from) * weight + from;
}

// A cubic through `from` at weight 0 and `to` at weight 1, with `pre` and `post` shaping the
// slopes at the ends. For from 0, to 10, pre 0, post 10 at 0.5: c0 is 5, c1 is 12.5, c2 is 10, and
// the result is 5.
double utility_cubic_interpolate(double from, double to, double pre, double post, double weight) {
	const double w2 = weight * weight;
	const double w3 = w2 * weight;
	const double c0 = (to - pre) * weight + (from + from);
	// The terms are added from the lowest power of the weight to the highest. The running sum
	// holds twice the value, which is why it is halved once at the end.
	const double c1 = (((-5 * from + (pre + pre)) + 4 * to) - post) * w2 + c0;
	const double c2 = (((from * 3 - pre) - to * 3) + post) * w3 + c1;
	return c2 * 0.5;
}

// An angle unwrapped around `p_around`: the value of the same direction nearest to it.
_FORCE_INLINE_ double utility_unwrap_angle(double p_angle, double p_around) {
	// `d` lies within one turn either way; fmod(2d) - d folds it into half a turn either way. In
	// degrees, 350 around 10: d is 340, fmod(680, 360) is 320, and 320 + 10 - 340 gives -10, the
	// same direction as 350.
	const double d = ::fmod(p_angle - p_around, UTILITY_TAU);
	return (::fmod(d + d, UTILITY_TAU) + p_around) - d;
}

// The four keys of an angle cubic, unwrapped so that it goes the short way.
struct UtilityAngleKeys {
	double from, to, pre, post;
};

// The order matters: `from` is reduced first, `pre` and `to` are unwrapped around it, and `post`
// around the unwrapped `to`, so that neighbouring keys are at most half a turn apart. In degrees,
// from 350, to 10 and post 30 become 350, 370 and 390.
UtilityAngleKeys utility_angle_keys(double from, double to, double pre, double post) {
	UtilityAngleKeys keys;
	keys.from = ::fmod(from, UTILITY_TAU);
	keys.pre = utility_unwrap_angle(pre, keys.from);
	keys.to = utility_unwrap_angle(to, keys.from);
	keys.post = utility_unwrap_angle(post, keys.to);
	return keys;
}

// The result is not wrapped back into one turn: going from 350 to 10 degrees ends at 370, so
// callers should compare directions and not raw values.
double utility_cubic_interpolate_angle(double from, double to, double pre, double post, double weight) {
	const UtilityAngleKeys k = utility_angle_keys(from, to, pre, post);
	return utility_cubic_interpolate(k.from, k.to, k.pre, k.post, weight);
}

// The cubic for keys at uneven times: `from` sits at time 0, the others at `to_t`, `pre_t` and
// `post_t`. Three linear blends (a1, a2, a3) are blended into two (b1, b2) and then into one. With
// times 1, -1 and 2 and from 0, to 10, pre 0, post 10 at weight 0.5: a1 is 0, a2 is 5, a3 is 10,
// b1 is 3.75, b2 is 6.25 and the result is 5, as in the even cubic.
double utility_cubic_interpolate_in_time(double from, double to, double pre, double post, double weight, double to_t, double pre_t, double post_t) {
	// Time within the segment. Adding 0.0 turns a product of -0.0 into 0.0 and leaves other values
	// as they are.
	const double t = to_t * weight + 0.0;
	// Each blend weight has a fixed value for a span of zero length, which avoids a division by
	// zero. Here a `pre` at time 0 makes a1 equal to `pre`.
	const double w1 = pre_t == 0 ? 0.0 : (t - pre_t) / -pre_t;
	const double a1 = (from - pre) * w1 + pre;
	// Apart from rounding this is `weight` again. When `to_t` is 0 both ends share one time, and
	// the halfway point is taken.
	const double w2 = to_t == 0 ? 0.5 : t / to_t;
	const double a2 = (to - from) * w2 + from;
	// Negative inside the segment, because t lies before `to_t`: a3 extends the line from `to` to
	// `post` backwards.
	const double w3 = (post_t - to_t) == 0 ? 1.0 : (t - to_t) / (post_t - to_t);
	const double a3 = (post - to) * w3 + to;
	const double w4 = (to_t - pre_t) == 0 ? 0.0 : (t - pre_t) / (to_t - pre_t);
	const double b1 = (a2 - a1) * w4 + a1;
	const double w5 = post_t == 0 ? 1.0 : t / post_t;
	const double b2 = (a3 - a2) * w5 + a2;
	return (b2 - b1) * w2 + b1;
}

double utility_cubic_interpolate_angle_in_time(double from, double to, double pre, double post, double weight, double to_t, double pre_t, double post_t) {
	const UtilityAngleKeys k = utility_angle_keys(from, to, pre, post);
	return utility_cubic_interpolate_in_time(k.from, k.to, k.pre, k.post, weight, to_t, pre_t, post_t);
}

// The cubic Bezier polynomial in one dimension. It gives `start` at t 0 and `end` at t 1; the
// controls pull the curve without lying on it in general. For 0, 0, 10, 10 at 0.5 the last two
// terms are 3.75 and 1.25, giving 5.
double utility_bezier_interpolate(double start, double control_1, double control_2, double end, double t) {
	const double u = 1 - t;
	const double u2 = u * u;
	const double u3 = u2 * u;
	const double t2 = t * t;
	const double t3 = t2 * t;
	return ((start * u3 + ((control_1 * u2) * t) * 3) + ((control_2 * u) * t2) * 3) + end * t3;
}

// The derivative by t of the curve above. At t 0 it is three times control_1 - start, and at t 1
// three times end - control_2. For 0, 0, 10, 10 at 0.5 the middle term alone counts and gives 15.
double utility_bezier_derivative(double start, double control_1, double control_2, double end, double t) {
	const double u = 1 - t;
	const double u2 = u * u;
	const double t2 = t * t;
	return ((((control_2 - control_1) * 6) * u) * t + ((control_1 - start) * 3) * u2) + ((end - control_2) * 3) * t2;
}

// The signed shortest turn, at most half a turn either way. In degrees, from 350 to 10: d is -340,
// fmod(-680, 360) is -320, and the result is 20. For an exact half turn the sign flips: a
// difference of +pi comes back as -pi.
double utility_angle_difference(double from, double to) {
	const double d = ::fmod(to - from, UTILITY_TAU);
	return ::fmod(d + d, UTILITY_TAU) - d;
}

// Starts at `from` and follows the short way without wrapping: halfway from 350 to 10 degrees is
// 360, not 0.
double utility_lerp_angle(double from, double to, double weight) {
	return utility_angle_difference(from, to) * weight + from;
}

// `weight` is here the value to locate: 15 between 10 and 20 gives 0.5. With equal ends the
// division gives an infinity, or NaN if the value equals them too.
double utility_inverse_lerp(double from, double to, double weight) {
	return (weight - from) / (to - from);
}

// The inverse lerp over the input range, then a lerp over the output range: 5 from 0..10 to
// 100..200 gives 150. Values outside the input range are not clamped, and an empty input range
// divides by zero.
double utility_remap(double value, double istart, double istop, double ostart, double ostop) {
	return (ostop - ostart) * ((value - istart) / (istop - istart)) + ostart;
}

double utility_smoothstep(double from, double to, double x) {
	// For nearly equal ends the ramp becomes a hard step, since the division below would be by a
	// value near zero. The step rises if from <= to and falls otherwise, matching the direction of
	// the ramp.
	if (Math::is_equal_approx(from, to)) {
		if (from <= to) {
			return x <= from ? 0.0 : 1.0;
		}
		return x <= to ? 1.0 : 0.0;
	}
	// Reversed ends work without a special case, as both differences change sign. Clamping comes
	// before the polynomial, which would leave 0..1 outside that range. For 0, 10 and x 2.5: s is
	// 0.25 and the result 2.5 * 0.0625 = 0.15625.
	double s = (x - from) / (to - from);
	if (s < 0) {
		s = 0.0;
	} else if (s > 1) {
		s = 1.0;
	}
	return (3 - (s + s)) * (s * s);
}

double utility_move_toward(double from, double to, double delta) {
	// Returning `to` itself avoids overshoot and rounding error on arrival: from 0 to 10, a delta
	// of 3 gives 3 and a delta of 12 gives 10. A negative delta fails this test and moves away
	// from `to`.
	if (delta >= ::fabs(to - from)) {
		return to;
	}
	const double difference = to - from;
	// The zero direction keeps `from` in place when it already equals `to` and the delta is
	// negative.
	const double direction = difference > 0 ? 1.0 : (difference < 0 ? -1.0 : 0.0);
	return from + delta * direction;
}

// The step is `delta` clamped between magnitude - pi and magnitude. The upper limit stops at the
// target; the lower one lets a negative delta turn away as far as the opposite direction. In
// degrees with a difference of 20: delta 5 steps 5, delta 30 steps 20, and delta -200 steps -160.
double utility_rotate_toward(double from, double to, double delta) {
	const double difference = utility_angle_difference(from, to);
	const double magnitude = ::fabs(difference);
	double step;
	if (delta < magnitude - UTILITY_PI) {
		step = magnitude - UTILITY_PI;
	} else if (magnitude < delta) {
		step = magnitude;
	} else {
		step = delta;
	}
	// The step is applied to `from` unwrapped, so arriving gives the direction of `to` but perhaps
	// another number: from 350 to 10 degrees ends at 370.
	return difference >= 0 ? from + step : from - step;
}

double utility_deg_to_rad(double deg) { return deg * 0.017453292519943295; }
double utility_rad_to_deg(double rad) { return rad * 57.29577951308232; }
// A level of 1 gives 0, 10 gives about 20, 0 gives minus infinity and a negative level NaN. The
// factor is the reciprocal of the one in the next function, so the two undo each other up to
// rounding.
double utility_linear_to_db(double lin) { return ::log(lin) * 8.685889638065037; }
double utility_db_to_linear(double db) { return ::exp(db * 0.11512925464970228); }

// `lerp` declares its weight as any type and reads it as a double.
Variant utility_lerp_entry(const Variant &from, const Variant &to, const Variant &weight, Callable::CallError &r_error) {
	return VariantUtilityFunctions::lerp(from, to, double(weight), r_error);
}

// Components of the float vector types interpolate in 32-bit arithmetic.
template <typename V>
V utility_lerp_components(const V &p_from, const V &p_to, float p_weight) {
	V result = p_from;
	// The component count comes from the size of the type, so `V` must hold nothing but floats.
	for (int i = 0; i < int(sizeof(V) / sizeof(float)); i++) {
		result[i] = (p_to[i] - p_from[i]) * p_weight + p_from[i];
	}
	return result;
}

// ---- Ranges ----

_FORCE_INLINE_ int64_t utility_wrapping_sub(int64_t p_a, int64_t p_b) {
	// Signed overflow is undefined in C++, so the operation runs on unsigned values and wraps
	// modulo 2^64.
	return int64_t(uint64_t(p_a) - uint64_t(p_b));
}

_FORCE_INLINE_ int64_t utility_wrapping_add(int64_t p_a, int64_t p_b) {
	return int64_t(uint64_t(p_a) + uint64_t(p_b));
}

// The truncating remainder; by -1 it is 0 (the quotient would overflow for the most
// negative dividend). The divisor is never 0.
_FORCE_INLINE_ int64_t utility_remainder(int64_t p_a, int64_t p_b) {
	return p_b == -1 ? 0 : p_a % p_b;
}

// Wraps into the range from `min` up to but not including `max`; an empty range gives `min`, which
// also keeps the divisor from being 0.
int64_t utility_wrapi(int64_t value, int64_t min, int64_t max) {
	const int64_t range = utility_wrapping_sub(max, min);
	if (range == 0) {
		return min;
	}
	// The first remainder may be negative; adding the range and taking the remainder again fixes
	// the sign. For -1 in 0..5: -1, then (-1 + 5) % 5 = 4.
	int64_t r = utility_remainder(utility_wrapping_sub(value, min), range);
	r = utility_remainder(utility_wrapping_add(r, range), range);
	return utility_wrapping_add(min, r);
}

double utility_wrapf(double value, double min, double max) {
	return Math::wrapf(value, min, max);
}

int64_t utility_maxi(int64_t a, int64_t b) { return a > b ? a : b; }
// Comparisons with NaN are false, so `b` is then returned: (NaN, 1) gives 1 but (1, NaN) gives
// NaN. utility_minf behaves the same way.
double utility_maxf(double a, double b) { return a > b ? a : b; }
int64_t utility_mini(int64_t a, int64_t b) { return a < b ? a : b; }
double utility_minf(double a, double b) { return a < b ? a : b; }

// `min` is tested first, which matters if the limits are reversed: 0 with min 5 and max 3 gives 5,
// while 7 gives 3.
int64_t utility_clampi(int64_t value, int64_t min, int64_t max) {
	return value < min ? min : (value < max ? value : max);
}

double utility_clampf(double value, double min, double max) {
	// Written so that a NaN value fails both tests and comes back as NaN; the form used for
	// integers would return `max`.
	return value < min ? min : (max < value ? max : value);
}

// Rounds up, not to the closer power: 5 becomes 4 (binary 100), the shifts fill it to 7, and
// adding 1 gives 8. Subtracting first keeps exact powers unchanged. Zero and negative values end
// with all bits set and wrap to 0.
int64_t utility_nearest_po2(int64_t value) {
	uint64_t x = uint64_t(value) - 1;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	x |= x >> 32;
	return int64_t(x + 1);
}

double utility_pingpong(double value, double length) {
	if (length == 0) {
		return 0.0;
	}
	// A triangle wave with a period of twice the length. For value 4 and length 3: x is 1/6, f is
	// the same, and |1 - 3| gives 2. Using floor keeps f non-negative for negative values too.
	const double x = (value - length) / (length + length);
	const double f = x - ::floor(x);
	return ::fabs(((f * length) * 2) - length);
}

_FORCE_INLINE_ bool utility_is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::FLOAT;
}

// Fills in the error and returns an empty Variant, so that callers can report and leave in one
// statement.
Variant utility_invalid_argument(Callable::CallError &r_error, int p_argument, Variant::Type p_expected) {
	r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
	r_error.argument = p_argument;
	r_error.expected = p_expected;
	return Variant();
}

// The first argument that wins `p_op` against every later one (`best op candidate` true
// replaces best).
Variant utility_pick(const Variant **p_args, int p_argcount, Callable::CallError &r_error, Variant::Operator p_op) {
	if (p_argcount < 2) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		// For this error `expected` carries a count and not a type.
		r_error.expected = 2;
		return Variant();
	}
	Variant best = *p_args[0];
	// The loop checks the later arguments only, so the first one is checked here.
	if (!utility_is_number(best)) {
		return utility_invalid_argument(r_error, 0, Variant::FLOAT);
	}
	for (int i = 1; i < p_argcount; i++) {
		if (!utility_is_number(*p_args[i])) {
			return utility_invalid_argument(r_error, i, Variant::FLOAT);
		}
		bool valid = false;
		Variant result;
		Variant::evaluate(p_op, best, *p_args[i], result, valid);
		if (!valid) {
			return utility_invalid_argument(r_error, i, best.get_type());
		}
		// Both operators passed in are strict, so on a tie the earlier argument stays. The winner
		// keeps its own type: the maximum of 1 and 2.5 is the float 2.5.
		if (result.booleanize()) {
			best = *p_args[i];
		}
	}
	r_error.error = Callable::CallError::CALL_OK;
	return best;
}

} // namespace

Variant VariantUtilityFunctions::lerp(const Variant &from, const Variant &to, double weight, Callable::CallError &r_error) {
	switch (from.get_type()) {
		case Variant::INT:
		case Variant::FLOAT:
		case Variant::VECTOR2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::VECTOR4:
		case Variant::QUATERNION:
		case Variant::BASIS:
		case Variant::TRANSFORM3D:
		case Variant::COLOR:
			break;
		default:
			r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
			r_error.argument = 0;
			// No single type can be named as expected, so the returned text lists the accepted
			// ones.
			r_error.expected = Variant::NIL;
			return "Argument \"from\" must be \"int\", \"float\", \"Vector2\", \"Vector3\", \"Vector4\", \"Color\", \"Quaternion\", \"Basis\", \"Transform2D\", or \"Transform3D\".";
	}
	// Ints and floats do not mix here: an int `from` with a float `to` is refused as argument 1.
	if (from.get_type() != to.get_type()) {
		return utility_invalid_argument(r_error, 1, from.get_type());
	}
	r_error.error = Callable::CallError::CALL_OK;
	const float w = float(weight);
	switch (from.get_type()) {
		case Variant::INT:
		case Variant::FLOAT: {
			// Numbers use the full double weight, not `w`, and give a float even for two ints:
			// from 1 to 2 at 0.5 is 1.5.
			const double a = double(from);
			return (double(to) - a) * weight + a;
		}
		case Variant::VECTOR2:
			return utility_lerp_components(Vector2(from), Vector2(to), w);
		case Variant::VECTOR3:
			return utility_lerp_components(Vector3(from), Vector3(to), w);
		case Variant::COLOR:
			return utility_lerp_components(Color(from), Color(to), w);
		case Variant::VECTOR4:
			return Vector4(from).lerp(Vector4(to), w);
		case Variant::QUATERNION:
			return Quaternion(from).slerp(Quaternion(to), w);
		case Variant::BASIS:
			return Basis(from).slerp(Basis(to), w);
		case Variant::TRANSFORM2D:
			return Transform2D(from).interpolate_with(Transform2D(to), w);
		// Can be reached by TRANSFORM3D alone, as the first switch has refused the unlisted types.
		default:
			return Transform3D(from).interpolate_with(Transform3D(to), w);
	}
}

Variant VariantUtilityFunctions::wrap(const Variant &value, const Variant &min, const Variant &max, Callable::CallError &r_error) {
	if (!utility_is_number(value)) {
		return utility_invalid_argument(r_error, 0, Variant::FLOAT);
	}
	if (!utility_is_number(min)) {
		return utility_invalid_argument(r_error, 1, value.get_type());
	}
	if (!utility_is_number(max)) {
		return utility_invalid_argument(r_error, 2, value.get_type());
	}
	r_error.error = Callable::CallError::CALL_OK;
	// A single float among the three moves the whole computation to doubles.
	if (value.get_type() == Variant::INT && min.get_type() == Variant::INT && max.get_type() == Variant::INT) {
		// Integers wrap in their 32-bit forms.
		return utility_wrapi(int(value), int(min), int(max));
	}
	return utility_wrapf(double(value), double(min), double(max));
}

// A candidate replaces the best when best < candidate: for 1, 3, 2 the best goes from 1 to 3 and
// stays there.
Variant VariantUtilityFunctions::max(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	return utility_pick(p_args, p_argcount, r_error, Variant::OP_LESS);
}

Variant VariantUtilityFunctions::min(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	return utility_pick(p_args, p_argcount, r_error, Variant::OP_GREATER);
}

// Accepts whatever types Variant can compare with these operators, and returns the value or the
// chosen limit with its own type.
Variant VariantUtilityFunctions::clamp(const Variant &value, const Variant &min, const Variant &max, Callable::CallError &r_error) {
	Variant r = value;
	bool valid = false;
	Variant result;
	Variant::evaluate(Variant::OP_LESS, r, min, result, valid);
	if (!valid) {
		return utility_invalid_argument(r_error, 1, r.get_type());
	}
	if (result.booleanize()) {
		r = min;
	}
	// Compares `r`, which may already be `min`, so with reversed limits `max` wins: 0 with min 5
	// and max 3 gives 3, where utility_clampi gives 5.
	Variant::evaluate(Variant::OP_GREATER, r, max, result, valid);
	if (!valid) {
		return utility_invalid_argument(r_error, 2, r.get_type());
	}
	if (result.booleanize()) {
		r = max;
	}
	r_error.error = Callable::CallError::CALL_OK;
	return r;
}

// The names in each list follow the parameter order of the bound function; change both together.
void register_utility_functions_interpolation() {
	const Variant::UtilityFunctionCategory math = Variant::UTILITY_CATEGORY_MATH;
	bind_utility<utility_lerp_entry>("lerp", math, { "from", "to", "weight" });
	bind_utility<utility_lerpf>("lerpf", math, { "from", "to", "weight" });
	bind_utility<utility_cubic_interpolate>("cubic_interpolate", math, { "from", "to", "pre", "post", "weight" });
	bind_utility<utility_cubic_interpolate_angle>("cubic_interpolate_angle", math, { "from", "to", "pre", "post", "weight" });
	bind_utility<utility_cubic_interpolate_in_time>("cubic_interpolate_in_time", math, { "from", "to", "pre", "post", "weight", "to_t", "pre_t", "post_t" });
	bind_utility<utility_cubic_interpolate_angle_in_time>("cubic_interpolate_angle_in_time", math, { "from", "to", "pre", "post", "weight", "to_t", "pre_t", "post_t" });
	bind_utility<utility_bezier_interpolate>("bezier_interpolate", math, { "start", "control_1", "control_2", "end", "t" });
	bind_utility<utility_bezier_derivative>("bezier_derivative", math, { "start", "control_1", "control_2", "end", "t" });
	bind_utility<utility_angle_difference>("angle_difference", math, { "from", "to" });
	bind_utility<utility_lerp_angle>("lerp_angle", math, { "from", "to", "weight" });
	bind_utility<utility_inverse_lerp>("inverse_lerp", math, { "from", "to", "weight" });
	bind_utility<utility_remap>("remap", math, { "value", "istart", "istop", "ostart", "ostop" });
	bind_utility<utility_smoothstep>("smoothstep", math, { "from", "to", "x" });
	bind_utility<utility_move_toward>("move_toward", math, { "from", "to", "delta" });
	bind_utility<utility_rotate_toward>("rotate_toward", math, { "from", "to", "delta" });
	bind_utility<utility_deg_to_rad>("deg_to_rad", math, { "deg" });
	bind_utility<utility_rad_to_deg>("rad_to_deg", math, { "rad" });
	bind_utility<utility_linear_to_db>("linear_to_db", math, { "lin" });
	bind_utility<utility_db_to_linear>("db_to_linear", math, { "db" });
}

void register_utility_functions_ranges() {
	const Variant::UtilityFunctionCategory math = Variant::UTILITY_CATEGORY_MATH;
	bind_utility<VariantUtilityFunctions::wrap>("wrap", math, { "value", "min", "max" });
	bind_utility<utility_wrapi>("wrapi", math, { "value", "min", "max" });
	bind_utility<utility_wrapf>("wrapf", math, { "value", "min", "max" });
	// The 2 agrees with the smallest count that utility_pick accepts.
	bind_utility_vararg<VariantUtilityFunctions::max>("max", math, 2);
	bind_utility<utility_maxi>("maxi", math, { "a", "b" });
	bind_utility<utility_maxf>("maxf", math, { "a", "b" });
	bind_utility_vararg<VariantUtilityFunctions::min>("min", math, 2);
	bind_utility<utility_mini>("mini", math, { "a", "b" });
	bind_utility<utility_minf>("minf", math, { "a", "b" });
	bind_utility<VariantUtilityFunctions::clamp>("clamp", math, { "value", "min", "max" });
	bind_utility<utility_clampi>("clampi", math, { "value", "min", "max" });
	bind_utility<utility_clampf>("clampf", math, { "value", "min", "max" });
	bind_utility<utility_nearest_po2>("nearest_po2", math, { "value" });
	bind_utility<utility_pingpong>("pingpong", math, { "value", "length" });
}
