// The built-in methods of the vector, rectangle, plane, quaternion and colour types: the exact
// method lists, the static methods and defaults, results by name at the edges the bindings
// settle (narrowing of ints and floats, 64-bit integer sums, tie-breaks, nil intersections), and
// every method agreeing in its three call forms.

#include "core/math/math_funcs.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_call_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// NaN compares false with everything, so the cases that feed it in show which operand each method
// falls back to when its comparison fails. Vector2(NaN, 1).min(Vector2(0, 0)) must give 0 on x,
// because the test "own value is smaller" fails and the argument is taken. In this file NaN is
// only an input: no expected result contains it, so no case depends on how two NaNs compare.
const real_t math_call_nan = std::numeric_limits<real_t>::quiet_NaN();

// One built-in type with its full method list. Three tests walk the same table of these entries:
// the order test, the flag test and the call-form test. A name added or moved here therefore
// changes what all three check.
struct MathMethodList {
	Variant::Type type;
	// Compared as a whole vector with the registered names, so position matters as much as
	// spelling. Static methods stand where they are registered, not necessarily last: from_euler
	// comes before get_axis and get_angle in the quaternion list.
	std::vector<std::string> names;
};

// When a method is bound, renamed or moved, its entry must change at the same position, or
// MethodListsInRegistrationOrder fails for that type. That test also guards the other two loops:
// they visit only the names written here, so a method left out would otherwise miss its flag and
// call-form checks without notice.
const MathMethodList math_method_lists[] = {
	{ Variant::VECTOR2, { "angle", "angle_to", "angle_to_point", "direction_to", "distance_to", "distance_squared_to",
								"length", "length_squared", "limit_length", "normalized", "is_normalized", "is_equal_approx",
								"is_zero_approx", "is_finite", "posmod", "posmodv", "project", "lerp", "slerp",
								"cubic_interpolate", "cubic_interpolate_in_time", "bezier_interpolate", "bezier_derivative",
								"max_axis_index", "min_axis_index", "move_toward", "rotated", "orthogonal", "floor", "ceil",
								"round", "aspect", "dot", "slide", "bounce", "reflect", "cross", "abs", "sign", "clamp",
								"clampf", "snapped", "snappedf", "min", "minf", "max", "maxf", "from_angle" } },
	{ Variant::VECTOR2I, { "aspect", "max_axis_index", "min_axis_index", "distance_to", "distance_squared_to", "length",
								 "length_squared", "sign", "abs", "clamp", "clampi", "snapped", "snappedi", "min", "mini", "max",
								 "maxi" } },
	{ Variant::RECT2, { "get_center", "get_area", "has_area", "has_point", "is_equal_approx", "is_finite", "intersects",
							  "encloses", "intersection", "merge", "expand", "get_support", "grow", "grow_side",
							  "grow_individual", "abs" } },
	{ Variant::RECT2I, { "get_center", "get_area", "has_area", "has_point", "intersects", "encloses", "intersection",
							   "merge", "expand", "grow", "grow_side", "grow_individual", "abs" } },
	{ Variant::VECTOR3, { "min_axis_index", "max_axis_index", "angle_to", "signed_angle_to", "direction_to", "distance_to",
								"distance_squared_to", "length", "length_squared", "limit_length", "normalized", "is_normalized",
								"is_equal_approx", "is_zero_approx", "is_finite", "inverse", "clamp", "clampf", "snapped",
								"snappedf", "rotated", "lerp", "slerp", "cubic_interpolate", "cubic_interpolate_in_time",
								"bezier_interpolate", "bezier_derivative", "move_toward", "dot", "cross", "outer", "abs",
								"floor", "ceil", "round", "posmod", "posmodv", "project", "slide", "bounce", "reflect", "sign",
								"octahedron_encode", "min", "minf", "max", "maxf", "octahedron_decode" } },
	{ Variant::VECTOR3I, { "min_axis_index", "max_axis_index", "distance_to", "distance_squared_to", "length",
								 "length_squared", "sign", "abs", "clamp", "clampi", "snapped", "snappedi", "min", "mini", "max",
								 "maxi" } },
	{ Variant::VECTOR4, { "min_axis_index", "max_axis_index", "length", "length_squared", "abs", "sign", "floor", "ceil",
								"round", "lerp", "cubic_interpolate", "cubic_interpolate_in_time", "posmod", "posmodv",
								"snapped", "snappedf", "clamp", "clampf", "normalized", "is_normalized", "direction_to",
								"distance_to", "distance_squared_to", "dot", "inverse", "is_equal_approx", "is_zero_approx",
								"is_finite", "min", "minf", "max", "maxf" } },
	{ Variant::VECTOR4I, { "min_axis_index", "max_axis_index", "length", "length_squared", "sign", "abs", "clamp", "clampi",
								 "snapped", "snappedi", "min", "mini", "max", "maxi", "distance_to", "distance_squared_to" } },
	{ Variant::PLANE, { "normalized", "get_center", "is_equal_approx", "is_finite", "is_point_over", "distance_to",
							  "has_point", "project", "intersect_3", "intersects_ray", "intersects_segment" } },
	{ Variant::QUATERNION, { "length", "length_squared", "normalized", "is_normalized", "is_equal_approx", "is_finite",
								   "inverse", "log", "exp", "angle_to", "dot", "slerp", "slerpni", "spherical_cubic_interpolate",
								   "spherical_cubic_interpolate_in_time", "get_euler", "from_euler", "get_axis", "get_angle" } },
	{ Variant::COLOR, { "to_argb32", "to_abgr32", "to_rgba32", "to_argb64", "to_abgr64", "to_rgba64", "to_html", "clamp",
							  "inverted", "lerp", "lightened", "darkened", "blend", "get_luminance", "srgb_to_linear",
							  "linear_to_srgb", "is_equal_approx", "hex", "hex64", "html", "html_is_valid", "from_string",
							  "from_hsv", "from_ok_hsl", "from_rgbe9995", "from_rgba8" } },
};

// The static methods of these types; every other method is const.
const std::vector<std::string> math_static_methods = { "from_angle", "octahedron_decode", "from_euler", "hex", "hex64", "html",
	"html_is_valid", "from_string", "from_hsv", "from_ok_hsl", "from_rgbe9995", "from_rgba8" };

// Decides from the type and the name together, since the shared name list doesn't record which
// type owns an entry. Colour may match any entry, while the other types can match only the three
// names spelled out in the condition. So (COLOR, "hex") is static, but (VECTOR2, "hex") is not,
// although "hex" is in the list. The three names are accepted whatever the type is, which is
// enough because the caller passes only pairs taken from math_method_lists.
bool math_method_is_static(Variant::Type p_type, const std::string &p_name) {
	if (p_type == Variant::COLOR || p_name == "from_angle" || p_name == "octahedron_decode" || p_name == "from_euler") {
		// Whole names are compared, so the colour method "to_html" passes "html" without matching,
		// runs off the end of the list and is reported as not static. A new static colour method
		// has to be added to the list too, or the flag test will expect it to be const.
		for (const std::string &name : math_static_methods) {
			if (name == p_name) {
				return true;
			}
		}
	}
	// Reached by two routes: a type and name that fail the condition above, such as (RECT2,
	// "grow"), and a colour method that the scan didn't find, such as "lerp". The caller expects
	// the const flag for both.
	return false;
}

} // namespace

// Reads the names from a sample value of each type and compares the two vectors in one step. An
// extra method, a missing one and two swapped ones all fail alike, and the type name in the
// message tells which list to look at.
TEST(VariantCallMath, MethodListsInRegistrationOrder) {
	for (const MathMethodList &list : math_method_lists) {
		EXPECT_EQ(method_names_of(call_sample_of_type(list.type)), list.names) << variant_type_name(list.type);
	}
}

// Checks the flags of each listed method by exact value, with math_method_is_static choosing
// between the two permitted combinations. A method in this table is expected to be either static
// or const, so a binding that could change its base value would fail here.
TEST(VariantCallMath, FlagsOfEveryMethod) {
	for (const MathMethodList &list : math_method_lists) {
		for (const std::string &name : list.names) {
			const MethodInfo info = Variant::get_builtin_method_info(list.type, StringName(name.c_str()));
			const bool is_static = math_method_is_static(list.type, name);
			// Equality is used rather than a test of single bits, so an unexpected additional flag
			// fails as well as a missing one. For Color, "hex" must carry NORMAL and STATIC, while
			// "to_html" must carry NORMAL and CONST. The cast gives the expected side an unsigned
			// 32-bit type, which avoids comparing signed with unsigned values.
			EXPECT_EQ(info.flags, uint32_t(METHOD_FLAG_NORMAL | (is_static ? METHOD_FLAG_STATIC : METHOD_FLAG_CONST))) << variant_type_name(list.type) << "." << name;
			// The vararg query is a separate entry point from the method info, so it gets its own
			// check. None of these methods takes a variable number of arguments, which is also why
			// the declared argument types are enough to build a complete call in the last test.
			EXPECT_FALSE(Variant::is_builtin_method_vararg(list.type, StringName(name.c_str())));
		}
	}
}

// Checks a selection of signatures rather than every method: those with defaults, those whose
// result type differs from the base type, and pairs that differ between the float and integer
// types. Vector2i is an example of the second kind, with length giving FLOAT and length_squared
// giving INT.
TEST(VariantCallMath, SignaturesAndDefaults) {
	// Each row goes through three separate queries below: argument types, return type and
	// defaults. The row order has no effect on the result.
	const struct {
		Variant::Type type;
		const char *method;
		std::vector<Variant::Type> arguments;
		// NIL in this column stands for a result that may be of any type, as for intersect_3,
		// which gives a Vector3 or nil. It doesn't mean that the method returns nothing; the usage
		// flag checked after the loop makes that distinction.
		Variant::Type result;
		// Holds the defaults of the trailing arguments only. from_hsv declares four floats but
		// lists just { 1.0 }, which belongs to the fourth, the alpha; the first three must be
		// passed. A braced single number makes one element here, not a vector of that size, so {
		// 255 } is one default value, and {} means that there are none.
		std::vector<Variant> defaults;
	} cases[] = {
		{ Variant::VECTOR2, "limit_length", { Variant::FLOAT }, Variant::VECTOR2, { 1.0 } },
		{ Variant::VECTOR2, "lerp", { Variant::VECTOR2, Variant::FLOAT }, Variant::VECTOR2, {} },
		{ Variant::VECTOR2, "max_axis_index", {}, Variant::INT, {} },
		{ Variant::VECTOR2, "from_angle", { Variant::FLOAT }, Variant::VECTOR2, {} },
		{ Variant::VECTOR2I, "length", {}, Variant::FLOAT, {} },
		{ Variant::VECTOR2I, "length_squared", {}, Variant::INT, {} },
		{ Variant::VECTOR2I, "clampi", { Variant::INT, Variant::INT }, Variant::VECTOR2I, {} },
		{ Variant::RECT2, "intersects", { Variant::RECT2, Variant::BOOL }, Variant::BOOL, { false } },
		{ Variant::RECT2, "grow_side", { Variant::INT, Variant::FLOAT }, Variant::RECT2, {} },
		{ Variant::RECT2I, "get_area", {}, Variant::INT, {} },
		{ Variant::RECT2I, "grow_side", { Variant::INT, Variant::INT }, Variant::RECT2I, {} },
		{ Variant::VECTOR3, "limit_length", { Variant::FLOAT }, Variant::VECTOR3, { 1.0 } },
		{ Variant::VECTOR3, "outer", { Variant::VECTOR3 }, Variant::BASIS, {} },
		{ Variant::VECTOR3, "octahedron_encode", {}, Variant::VECTOR2, {} },
		{ Variant::VECTOR3, "octahedron_decode", { Variant::VECTOR2 }, Variant::VECTOR3, {} },
		{ Variant::VECTOR4I, "distance_squared_to", { Variant::VECTOR4I }, Variant::INT, {} },
		{ Variant::PLANE, "has_point", { Variant::VECTOR3, Variant::FLOAT }, Variant::BOOL, { 0.00001 } },
		{ Variant::PLANE, "intersect_3", { Variant::PLANE, Variant::PLANE }, Variant::NIL, {} },
		{ Variant::QUATERNION, "get_euler", { Variant::INT }, Variant::VECTOR3, { 2 } },
		{ Variant::QUATERNION, "spherical_cubic_interpolate_in_time", { Variant::QUATERNION, Variant::QUATERNION, Variant::QUATERNION, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT }, Variant::QUATERNION, {} },
		{ Variant::COLOR, "to_argb32", {}, Variant::INT, {} },
		{ Variant::COLOR, "to_html", { Variant::BOOL }, Variant::STRING, { true } },
		{ Variant::COLOR, "clamp", { Variant::COLOR, Variant::COLOR }, Variant::COLOR, { Color(0, 0, 0, 0), Color(1, 1, 1, 1) } },
		{ Variant::COLOR, "from_string", { Variant::STRING, Variant::COLOR }, Variant::COLOR, {} },
		{ Variant::COLOR, "from_hsv", { Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT }, Variant::COLOR, { 1.0 } },
		{ Variant::COLOR, "from_ok_hsl", { Variant::FLOAT, Variant::FLOAT, Variant::FLOAT, Variant::FLOAT }, Variant::COLOR, { 1.0 } },
		{ Variant::COLOR, "from_rgba8", { Variant::INT, Variant::INT, Variant::INT, Variant::INT }, Variant::COLOR, { 255 } },
	};
	// The expectations are non-fatal, so one wrong signature doesn't hide the rows after it. The
	// message gives only the method name, and names such as grow_side and limit_length occur for
	// two types, so the printed types are needed to tell those rows apart.
	for (const auto &c : cases) {
		const StringName method(c.method);
		EXPECT_EQ(declared_argument_types(c.type, c.method), c.arguments) << c.method;
		EXPECT_EQ(Variant::get_builtin_method_return_type(c.type, method), c.result) << c.method;
		EXPECT_EQ(defaults_mismatch(c.type, c.method, c.defaults), "") << c.method;
	}
	// A result of any type (the intersections) is marked as such.
	const MethodInfo info = Variant::get_builtin_method_info(Variant::PLANE, StringName("intersects_ray"));
	// A declared return type of NIL would by itself look like a method without a result. This
	// usage bit tells callers that the value can be anything, which intersects_ray needs because
	// it returns a point on a hit and nil on a miss.
	EXPECT_TRUE(info.return_value.usage & PROPERTY_USAGE_NIL_IS_VARIANT);
	ErrorCapture ec; // Past the last argument, reported by the query.
	// Vector2.lerp takes two arguments, at indices 0 and 1, so 2 is the first index out of range.
	// The query must still answer, with NIL, rather than read beyond its argument table. The
	// capture has to be alive before this call in order to receive the report; the test doesn't
	// examine the report itself.
	EXPECT_EQ(Variant::get_builtin_method_argument_type(Variant::VECTOR2, StringName("lerp"), 2), Variant::NIL);
}

// Results by name. Floats are 32-bit in the math types: arguments narrow, results widen exactly.
TEST(VariantCallMath, CallsByName) {
	// Narrowed to real_t first because the math types compute and store at that precision. The
	// expected angles widen this value back to double, so they equal what the binding returns.
	// Using Math::PI / 2 directly as a double would differ in the digits that a 32-bit float can't
	// hold.
	const real_t half_pi = real_t(Math::PI / 2);
	// Each row gives a label, the base value, the method, its arguments and the expected result.
	// Several rows fix an order of evaluation. Clamping to crossed bounds 5 and 1 tests the lower
	// bound first: 3 is below 5 and becomes 5, while 10 is not below 5 but exceeds 1 and becomes
	// 1. Ties give the first axis for max_axis_index and the last for min_axis_index, so
	// Vector4(3, 1, 2, 1) gives 3. Snapping takes the floor after adding half a step, so -5 with
	// step 2 becomes floor(-2.5 + 0.5) * 2 = -4.
	const MethodCallCase cases[] = {
		// Vector2.
		{ "limit_length defaults to 1", Vector2(3, 4), "limit_length", {}, Vector2(0.6, 0.8) },
		{ "limit_length leaves a short vector", Vector2(0.3, 0.4), "limit_length", {}, Vector2(0.3, 0.4) },
		{ "limit_length of zero", Vector2(), "limit_length", {}, Vector2() },
		{ "limit_length negative flips", Vector2(3, 4), "limit_length", { -1 }, Vector2(-0.6, -0.8) },
		{ "length is a widened float", Vector2(0.1, 0), "length", {}, double(0.1f) },
		{ "length of (1, 1)", Vector2(1, 1), "length", {}, double(Math::sqrt(2.0f)) },
		{ "max_axis_index tie", Vector2(2, 2), "max_axis_index", {}, 0 },
		{ "min_axis_index tie", Vector2(2, 2), "min_axis_index", {}, 1 },
		{ "max_axis_index with NaN", Vector2(math_call_nan, 1), "max_axis_index", {}, 0 },
		{ "orthogonal", Vector2(2, -3), "orthogonal", {}, Vector2(-3, -2) },
		{ "aspect by zero", Vector2(1, 0), "aspect", {}, Math::INF },
		{ "aspect", Vector2(4, 2), "aspect", {}, 2.0 },
		{ "min takes the argument on NaN", Vector2(math_call_nan, 1), "min", { Vector2(0, 0) }, Vector2(0, 0) },
		{ "maxf", Vector2(5, 1), "maxf", { 2 }, Vector2(5, 2) },
		{ "maxf narrows its bound", Vector2(0, 0), "maxf", { 0.1 }, Vector2(0.1f, 0.1f) },
		{ "round halves away from zero", Vector2(0.5, -0.5), "round", {}, Vector2(1, -1) },
		{ "snappedf halves upward", Vector2(0.5, -0.5), "snappedf", { 1 }, Vector2(1, 0) },
		{ "posmod", Vector2(-1, 5), "posmod", { 3 }, Vector2(2, 2) },
		{ "sign of -0 and NaN", Vector2(-0.0f, math_call_nan), "sign", {}, Vector2(0, 0) },
		{ "clamp with crossed bounds", Vector2(3, 10), "clamp", { Vector2(5, 5), Vector2(1, 1) }, Vector2(5, 1) },
		{ "cross", Vector2(1, 0), "cross", { Vector2(0, 1) }, 1.0 },
		{ "angle_to", Vector2(1, 0), "angle_to", { Vector2(0, 1) }, double(half_pi) },
		{ "move_toward", Vector2(0, 0), "move_toward", { Vector2(10, 0), 3 }, Vector2(3, 0) },
		{ "from_angle through a value", Vector2(7, 7), "from_angle", { 0 }, Vector2(1, 0) },
		// Vector2i.
		{ "clampi keeps the low 32 bits", Vector2i(1, 2), "clampi", { 0, int64_t(4294967297) }, Vector2i(1, 1) },
		{ "clampi with crossed bounds", Vector2i(3, 10), "clampi", { 5, 1 }, Vector2i(5, 1) },
		{ "mini keeps the low 32 bits", Vector2i(5, 5), "mini", { int64_t(4294967298) }, Vector2i(2, 2) },
		{ "max_axis_index tie (int)", Vector2i(1, 1), "max_axis_index", {}, 0 },
		{ "min_axis_index tie (int)", Vector2i(1, 1), "min_axis_index", {}, 1 },
		{ "aspect in single precision", Vector2i(1, 3), "aspect", {}, double(1.0f / 3.0f) },
		{ "aspect through 32-bit floats", Vector2i(16777217, 1), "aspect", {}, 16777216.0 },
		{ "length in double precision", Vector2i(1, 1), "length", {}, Math::sqrt(2.0) },
		{ "length_squared in 64 bits", Vector2i(INT32_MAX, INT32_MAX), "length_squared", {}, int64_t(2) * INT32_MAX * INT32_MAX },
		{ "sign", Vector2i(-7, 0), "sign", {}, Vector2i(-1, 0) },
		{ "abs keeps the smallest value", Vector2i(INT32_MIN, -5), "abs", {}, Vector2i(INT32_MIN, 5) },
		{ "snappedi", Vector2i(5, -5), "snappedi", { 2 }, Vector2i(6, -4) },
		{ "snappedi by zero", Vector2i(5, -5), "snappedi", { 0 }, Vector2i(5, -5) },
		{ "distance_to", Vector2i(1, 1), "distance_to", { Vector2i(4, 5) }, 5.0 },
		// Rect2 and Rect2i.
		{ "touching rects do not intersect", Rect2(0, 0, 2, 2), "intersects", { Rect2(2, 0, 2, 2) }, false },
		{ "unless borders count", Rect2(0, 0, 2, 2), "intersects", { Rect2(2, 0, 2, 2), true }, true },
		{ "touching Rect2i", Rect2i(0, 0, 2, 2), "intersects", { Rect2i(2, 0, 2, 2) }, false },
		{ "overlapping Rect2i", Rect2i(0, 0, 10, 10), "intersects", { Rect2i(9, 0, 5, 5) }, true },
		{ "has_point at the position", Rect2(0, 0, 2, 2), "has_point", { Vector2(0, 0) }, true },
		{ "has_point at the end", Rect2(0, 0, 2, 2), "has_point", { Vector2(2, 1) }, false },
		{ "has_point in a negative size", Rect2(0, 0, -10, -10), "has_point", { Vector2(-5, -5) }, false },
		{ "Rect2i has_point", Rect2i(0, 0, 10, 10), "has_point", { Vector2i(9, 9) }, true },
		{ "Rect2i has_point at the end", Rect2i(0, 0, 10, 10), "has_point", { Vector2i(10, 5) }, false },
		{ "Rect2i centre", Rect2i(0, 0, 3, 3), "get_center", {}, Vector2i(1, 1) },
		{ "Rect2i centre truncates", Rect2i(0, 0, -3, -3), "get_center", {}, Vector2i(-1, -1) },
		{ "Rect2i centre mixed", Rect2i(0, 0, 5, -5), "get_center", {}, Vector2i(2, -2) },
		{ "grow_side left", Rect2(0, 0, 2, 2), "grow_side", { 0, 1 }, Rect2(-1, 0, 3, 2) },
		{ "grow_side top", Rect2(0, 0, 10, 10), "grow_side", { 1, 3 }, Rect2(0, -3, 10, 13) },
		{ "grow_side beyond the sides", Rect2(0, 0, 2, 2), "grow_side", { 4, 1 }, Rect2(0, 0, 2, 2) },
		{ "grow_side negative side", Rect2(0, 0, 2, 2), "grow_side", { -1, 1 }, Rect2(0, 0, 2, 2) },
		{ "Rect2i grow_side bottom", Rect2i(0, 0, 10, 10), "grow_side", { 3, 4 }, Rect2i(0, 0, 10, 14) },
		{ "Rect2i grow_side -1", Rect2i(0, 0, 10, 10), "grow_side", { -1, 4 }, Rect2i(0, 0, 10, 10) },
		{ "grow", Rect2(0, 0, 1, 1), "grow", { 0.5 }, Rect2(-0.5, -0.5, 2, 2) },
		{ "Rect2i grow", Rect2i(0, 0, 10, 10), "grow", { 2 }, Rect2i(-2, -2, 14, 14) },
		{ "grow_individual", Rect2(0, 0, 10, 10), "grow_individual", { 1, 2, 3, 4 }, Rect2(-1, -2, 14, 16) },
		{ "Rect2i grow_individual", Rect2i(0, 0, 1, 1), "grow_individual", { 1, 2, 3, 4 }, Rect2i(-1, -2, 5, 7) },
		{ "no intersection", Rect2(0, 0, 2, 2), "intersection", { Rect2(5, 5, 1, 1) }, Rect2() },
		{ "touching intersection is empty", Rect2(0, 0, 1, 1), "intersection", { Rect2(1, 0, 1, 1) }, Rect2() },
		{ "intersection", Rect2(0, 0, 4, 4), "intersection", { Rect2(2, -1, 4, 2) }, Rect2(2, 0, 2, 1) },
		{ "Rect2i intersection", Rect2i(0, 0, 10, 10), "intersection", { Rect2i(5, 5, 10, 10) }, Rect2i(5, 5, 5, 5) },
		{ "Rect2i touching intersection", Rect2i(0, 0, 10, 10), "intersection", { Rect2i(10, 0, 5, 5) }, Rect2i() },
		{ "merge", Rect2(0, 0, 1, 1), "merge", { Rect2(3, 3, 1, 1) }, Rect2(0, 0, 4, 4) },
		{ "merge with an empty rect", Rect2(5, 5, 1, 1), "merge", { Rect2() }, Rect2(0, 0, 6, 6) },
		{ "Rect2i merge with an empty rect", Rect2i(5, 5, 1, 1), "merge", { Rect2i() }, Rect2i(0, 0, 6, 6) },
		{ "expand", Rect2(0, 0, 1, 1), "expand", { Vector2(-1, 3) }, Rect2(-1, 0, 2, 3) },
		{ "expand inside", Rect2(0, 0, 1, 1), "expand", { Vector2(0.5, 0.5) }, Rect2(0, 0, 1, 1) },
		{ "Rect2i expand", Rect2i(0, 0, 10, 10), "expand", { Vector2i(-3, 12) }, Rect2i(-3, 0, 13, 12) },
		{ "encloses itself", Rect2(0, 0, 10, 10), "encloses", { Rect2(0, 0, 10, 10) }, true },
		{ "encloses too large", Rect2(0, 0, 10, 10), "encloses", { Rect2(2, 2, 9, 8) }, false },
		{ "Rect2i encloses", Rect2i(0, 0, 10, 10), "encloses", { Rect2i(2, 2, 8, 8) }, true },
		{ "get_support", Rect2(1, 2, 3, 4), "get_support", { Vector2(1, -1) }, Vector2(4, 2) },
		{ "get_support of zero", Rect2(1, 2, 3, 4), "get_support", { Vector2() }, Vector2(1, 2) },
		{ "abs", Rect2(0, 0, -2, 3), "abs", {}, Rect2(-2, 0, 2, 3) },
		{ "abs both", Rect2(10, 10, -4, -6), "abs", {}, Rect2(6, 4, 4, 6) },
		{ "Rect2i abs", Rect2i(5, 5, -3, -4), "abs", {}, Rect2i(2, 1, 3, 4) },
		{ "get_area", Rect2(0, 0, -2, 3), "get_area", {}, -6.0 },
		{ "has_area", Rect2(0, 0, -2, 3), "has_area", {}, false },
		{ "Rect2i area in 64 bits", Rect2i(0, 0, 65536, 65536), "get_area", {}, int64_t(4294967296) },
		{ "Rect2i negative area", Rect2i(0, 0, -2, 3), "get_area", {}, -6 },
		// Vector3, Vector3i, Vector4 and Vector4i.
		{ "Vector3 limit_length", Vector3(0, 0, 5), "limit_length", {}, Vector3(0, 0, 1) },
		{ "Vector3 min_axis_index ties", Vector3(1, 1, 1), "min_axis_index", {}, 2 },
		{ "Vector3 max_axis_index ties", Vector3(1, 1, 1), "max_axis_index", {}, 0 },
		{ "Vector3 min_axis_index", Vector3(2, 2, 5), "min_axis_index", {}, 1 },
		{ "Vector3 max_axis_index", Vector3(5, 5, 2), "max_axis_index", {}, 0 },
		{ "Vector3 round", Vector3(2.5, -2.5, 0.5), "round", {}, Vector3(3, -3, 1) },
		{ "Vector3 sign", Vector3(-0.0f, math_call_nan, -3), "sign", {}, Vector3(0, 0, -1) },
		{ "Vector3 minf with NaN", Vector3(1, math_call_nan, 5), "minf", { 2 }, Vector3(1, 2, 2) },
		{ "Vector3 length in single precision", Vector3(1, 1, 0), "length", {}, double(Math::sqrt(2.0f)) },
		{ "Vector3 inverse", Vector3(0, 2, -0.0f), "inverse", {}, Vector3(real_t(Math::INF), 0.5, -real_t(Math::INF)) },
		{ "signed_angle_to", Vector3(1, 0, 0), "signed_angle_to", { Vector3(0, 1, 0), Vector3(0, 0, 1) }, double(half_pi) },
		{ "signed_angle_to the other way", Vector3(1, 0, 0), "signed_angle_to", { Vector3(0, 1, 0), Vector3(0, 0, -1) }, -double(half_pi) },
		{ "octahedron_encode up", Vector3(0, 0, 1), "octahedron_encode", {}, Vector2(0.5, 0.5) },
		{ "octahedron_encode down", Vector3(0, 0, -1), "octahedron_encode", {}, Vector2(1, 1) },
		{ "outer", Vector3(1, 2, 3), "outer", { Vector3(1, 0, 2) }, Basis(1, 0, 2, 2, 0, 4, 3, 0, 6) },
		{ "Vector3i length in double precision", Vector3i(3, 4, 12), "length", {}, 13.0 },
		{ "Vector3i length_squared", Vector3i(65536, 65536, 0), "length_squared", {}, int64_t(8589934592) },
		{ "Vector3i distance in 64 bits", Vector3i(-1500000000, 0, 0), "distance_squared_to", { Vector3i(1500000000, 0, 0) }, int64_t(9000000000000000000) },
		{ "Vector3i abs", Vector3i(INT32_MIN, -5, 5), "abs", {}, Vector3i(INT32_MIN, 5, 5) },
		{ "Vector3i maxi", Vector3i(), "maxi", { int64_t(4294967297) }, Vector3i(1, 1, 1) },
		{ "Vector3i snappedi", Vector3i(5, -5, 3), "snappedi", { 2 }, Vector3i(6, -4, 4) },
		{ "Vector3i snappedi negative step", Vector3i(3, 3, 3), "snappedi", { -2 }, Vector3i(2, 2, 2) },
		{ "Vector4 min_axis_index scan", Vector4(1, 1, 2, 2), "min_axis_index", {}, 1 },
		{ "Vector4 min_axis_index last tie", Vector4(3, 1, 2, 1), "min_axis_index", {}, 3 },
		{ "Vector4 max_axis_index", Vector4(1, 3, 3, 0), "max_axis_index", {}, 1 },
		{ "Vector4 min_axis_index NaN", Vector4(math_call_nan, 0, 0, 0), "min_axis_index", {}, 0 },
		{ "Vector4 ties", Vector4(3, 3, 3, 3), "min_axis_index", {}, 3 },
		{ "Vector4 length", Vector4(1, 2, 2, 4), "length", {}, 5.0 },
		{ "Vector4 posmod", Vector4(-1, 5, -0.0f, 3), "posmod", { 3 }, Vector4(2, 2, 0, 0) },
		{ "Vector4 snappedf", Vector4(0.25, 0.74, -0.25, 1), "snappedf", { 0.5 }, Vector4(0.5, 0.5, 0, 1) },
		{ "Vector4 is_equal_approx", Vector4(1, 2, 3, 4), "is_equal_approx", { Vector4(1, 2, 3, 4.00003) }, true },
		{ "Vector4 not equal", Vector4(1, 2, 3, 4), "is_equal_approx", { Vector4(1, 2, 3, 4.0001) }, false },
		{ "Vector4i min_axis_index", Vector4i(2, 1, 1, 1), "min_axis_index", {}, 3 },
		{ "Vector4i max_axis_index", Vector4i(2, 2, 1, 1), "max_axis_index", {}, 0 },
		{ "Vector4i sign", Vector4i(-7, 0, 7, INT32_MIN), "sign", {}, Vector4i(-1, 0, 1, -1) },
		{ "Vector4i distance wraps in 32 bits", Vector4i(-1500000000, 0, 0, 0), "distance_squared_to", { Vector4i(1500000000, 0, 0, 0) }, int64_t(1676940297709551616) },
		{ "Vector4i snappedi", Vector4i(-7, 7, 1, 2), "snappedi", { 3 }, Vector4i(-6, 6, 0, 3) },
		{ "Vector4i length", Vector4i(1, 2, 2, 4), "length", {}, 5.0 },
		// Plane.
		{ "plane normalized zero", Plane(0, 0, 0, 5), "normalized", {}, Plane(0, 0, 0, 0) },
		{ "plane normalized", Plane(0, 2, 0, 4), "normalized", {}, Plane(0, 1, 0, 2) },
		{ "get_center", Plane(0, 1, 0, 1), "get_center", {}, Vector3(0, 1, 0) },
		{ "is_point_over on the plane", Plane(0, 1, 0, 1), "is_point_over", { Vector3(0, 1, 0) }, false },
		{ "is_point_over", Plane(0, 1, 0, 1), "is_point_over", { Vector3(0, 1.5, 0) }, true },
		{ "distance_to", Plane(0, 1, 0, 1), "distance_to", { Vector3(0, 3, 0) }, 2.0 },
		{ "has_point default tolerance", Plane(0, 1, 0, 0), "has_point", { Vector3(0, 0.000005, 0) }, true },
		{ "has_point beyond it", Plane(0, 1, 0, 0), "has_point", { Vector3(0, 0.0001, 0) }, false },
		{ "project", Plane(0, 1, 0, 1), "project", { Vector3(4, 5, 6) }, Vector3(4, 1, 6) },
		{ "intersect_3", Plane(1, 0, 0, 1), "intersect_3", { Plane(0, 1, 0, 2), Plane(0, 0, 1, 3) }, Vector3(1, 2, 3) },
		{ "intersect_3 of parallel planes", Plane(0, 1, 0, 0), "intersect_3", { Plane(0, 1, 0, 2), Plane(0, 0, 1, 3) }, Variant() },
		{ "intersects_ray", Plane(0, 1, 0, 0), "intersects_ray", { Vector3(0, 1, 0), Vector3(0, -1, 0) }, Vector3(0, 0, 0) },
		{ "intersects_ray parallel", Plane(0, 1, 0, 0), "intersects_ray", { Vector3(0, 1, 0), Vector3(1, 0, 0) }, Variant() },
		{ "intersects_ray behind", Plane(0, 1, 0, 0), "intersects_ray", { Vector3(0, 1, 0), Vector3(0, 1, 0) }, Variant() },
		{ "intersects_segment short", Plane(0, 1, 0, 1), "intersects_segment", { Vector3(0, 5, 0), Vector3(0, 2, 0) }, Variant() },
		{ "intersects_segment", Plane(0, 1, 0, 1), "intersects_segment", { Vector3(0, 5, 0), Vector3(0, -5, 0) }, Vector3(0, 1, 0) },
		// Quaternion.
		{ "quaternion inverse", Quaternion(1, 2, 3, 4), "inverse", {}, Quaternion(-1, -2, -3, 4) },
		{ "normalized", Quaternion(0, 0, 0, 2), "normalized", {}, Quaternion() },
		{ "get_axis of the identity", Quaternion(), "get_axis", {}, Vector3() },
		{ "get_angle of the identity", Quaternion(), "get_angle", {}, 0.0 },
		{ "get_angle of -1", Quaternion(0, 0, 0, -1), "get_angle", {}, double(real_t(Math::TAU)) },
		{ "get_euler defaults to YXZ", Quaternion::from_euler(Vector3(0.1, 0.2, 0.3)), "get_euler", {}, Quaternion::from_euler(Vector3(0.1, 0.2, 0.3)).get_euler(EULER_ORDER_YXZ) },
		{ "length_squared", Quaternion(1, 2, 3, 4), "length_squared", {}, 30.0 },
		{ "from_euler through a value", Quaternion(1, 2, 3, 4), "from_euler", { Vector3() }, Quaternion() },
		// Color.
		{ "to_argb32 is never negative", Color(1, 1, 1, 1), "to_argb32", {}, int64_t(4294967295) },
		{ "to_argb32 red", Color(1, 0, 0, 1), "to_argb32", {}, int64_t(4294901760) },
		{ "to_argb64 keeps its bits", Color(1, 1, 1, 1), "to_argb64", {}, -1 },
		{ "to_rgba64", Color(1, 1, 1, 1), "to_rgba64", {}, -1 },
		{ "to_html includes alpha", Color(1, 0.5, 0.25, 1), "to_html", {}, "ff8040ff" },
		{ "to_html without alpha", Color(1, 0.5, 0.25, 1), "to_html", { false }, "ff8040" },
		{ "to_html clamps", Color(2, -1, math_call_nan, 0.5), "to_html", {}, "ff000080" },
		{ "clamp defaults to 0 and 1", Color(2, -1, 0.5, 3), "clamp", {}, Color(1, 0, 0.5, 1) },
		{ "lightened", Color(0.5, 0, 1, 0.25), "lightened", { 1 }, Color(1, 1, 1, 0.25) },
		{ "darkened", Color(0.5, 0, 1, 0.25), "darkened", { 1 }, Color(0, 0, 0, 0.25) },
		{ "get_luminance of white", Color(1, 1, 1), "get_luminance", {}, 1.0 },
		{ "srgb_to_linear keeps the ends", Color(0, 1, 0, 0.5), "srgb_to_linear", {}, Color(0, 1, 0, 0.5) },
		{ "linear_to_srgb keeps the ends", Color(0, 1, 0, 0.5), "linear_to_srgb", {}, Color(0, 1, 0, 0.5) },
		{ "blend with an opaque colour", Color(0.2, 0.4, 0.6, 0.8), "blend", { Color(1, 0, 0, 1) }, Color(1, 0, 0, 1) },
		{ "blend of clear colours", Color(0, 0, 0, 0), "blend", { Color(1, 1, 1, 0) }, Color(0, 0, 0, 0) },
		{ "lerp", Color(0, 0, 0, 0), "lerp", { Color(1, 1, 1, 1), 0.5 }, Color(0.5, 0.5, 0.5, 0.5) },
	};
	// The integer rows depend on width. An int argument keeps its low 32 bits, so 4294967297,
	// which is 2^32 + 1, acts as 1. Between x = -1500000000 and 1500000000 the difference is
	// 3000000000: Vector3i squares it in 64 bits and gives 9000000000000000000, but Vector4i wraps
	// it to -1294967296 first and gives 1676940297709551616. Colours packed into 32 bits come back
	// as positive numbers, while opaque white packed into 64 bits sets every bit and so reads as
	// -1. Changing an intermediate type in a binding changes these results.
	for (const auto &c : cases) {
		// method_call looks the method up by name, so omitted arguments are filled from the
		// registered defaults: the limit_length rows without arguments pass only if 1 is supplied.
		// A missed plane intersection has to compare equal to Variant(), a real nil and not a zero
		// vector. The label is printed because many rows share a method name, and the loop goes on
		// after a failure.
		EXPECT_EQ(value_mismatch(method_call(c.base, c.method, c.args), c.expected), "") << c.label;
	}
}

// Calls static methods on the type itself, with no base value. CallsByName covers the other route
// for from_angle and from_euler, where the value they are called through must have no influence:
// Vector2(7, 7).from_angle(0) gives the same (1, 0) as the row here.
TEST(VariantCallMath, StaticConstructors) {
	const struct {
		const char *label;
		Variant::Type type;
		const char *method;
		// Trailing arguments may be left out to exercise the defaults. from_rgba8 with 255, 0, 0
		// takes 255 for alpha and comes out opaque, and from_hsv with three values does the same
		// with 1.0. from_string has no default, so its fallback colour is present in each of its
		// rows.
		std::vector<Variant> args;
		// The packed inputs can be worked out by hand. 4278190335 is 0xFF0000FF, read as red,
		// green, blue, alpha, hence (1, 0, 0, 1). 4294967551 is 2^32 + 255; its low 32 bits are
		// 0x000000FF, leaving only alpha. In 3221225473, or 0xC0000001, the top five bits hold
		// exponent 24 and the red mantissa is 1, so red is 1 * 2^(24 - 15 - 9) = 1. Channels from
		// from_rgba8 are divided by 255 without clamping, so 510 gives 2.
		Variant expected;
	} cases[] = {
		{ "from_angle", Variant::VECTOR2, "from_angle", { 0 }, Vector2(1, 0) },
		{ "octahedron_decode up", Variant::VECTOR3, "octahedron_decode", { Vector2(0.5, 0.5) }, Vector3(0, 0, 1) },
		{ "octahedron_decode down", Variant::VECTOR3, "octahedron_decode", { Vector2(1, 1) }, Vector3(0, 0, -1) },
		{ "from_euler", Variant::QUATERNION, "from_euler", { Vector3() }, Quaternion() },
		{ "hex", Variant::COLOR, "hex", { int64_t(4278190335) }, Color(1, 0, 0, 1) },
		{ "hex keeps the low 32 bits", Variant::COLOR, "hex", { int64_t(4294967551) }, Color(0, 0, 0, 1) },
		{ "hex64", Variant::COLOR, "hex64", { int64_t(0xFFFF00000000FFFF) }, Color(1, 0, 0, 1) },
		{ "html", Variant::COLOR, "html", { "#f00" }, Color(1, 0, 0, 1) },
		{ "html of the empty text", Variant::COLOR, "html", { "" }, Color() },
		{ "html_is_valid", Variant::COLOR, "html_is_valid", { "#ABCDEF12" }, true },
		{ "html_is_valid of five digits", Variant::COLOR, "html_is_valid", { "#12345" }, false },
		{ "from_string of a name", Variant::COLOR, "from_string", { "Dark Slate Gray", Color(0, 0, 1) }, Color::html("2f4f4f") },
		{ "from_string of a code", Variant::COLOR, "from_string", { "bad", Color(0, 0, 1) }, Color::html("bad") },
		{ "from_string falls back", Variant::COLOR, "from_string", { "nothing", Color(0, 0, 1) }, Color(0, 0, 1) },
		{ "from_hsv opaque by default", Variant::COLOR, "from_hsv", { 0.5, 1, 1 }, Color(0, 1, 1, 1) },
		{ "from_hsv grey", Variant::COLOR, "from_hsv", { 0, 0, 0.5 }, Color(0.5, 0.5, 0.5, 1) },
		{ "from_ok_hsl white", Variant::COLOR, "from_ok_hsl", { 0.3, 0.5, 1 }, Color(1, 1, 1, 1) },
		{ "from_ok_hsl clamps alpha", Variant::COLOR, "from_ok_hsl", { 0.3, 0.5, 0, 2 }, Color(0, 0, 0, 1) },
		{ "from_rgbe9995", Variant::COLOR, "from_rgbe9995", { int64_t(3221225473) }, Color(1, 0, 0, 1) },
		{ "from_rgba8 opaque by default", Variant::COLOR, "from_rgba8", { 255, 0, 0 }, Color(1, 0, 0, 1) },
		{ "from_rgba8 unclamped", Variant::COLOR, "from_rgba8", { 510, 0, 0, 255 }, Color(2, 0, 0, 1) },
	};
	// The three from_string rows depend on the order of interpretation. "Dark Slate Gray" matches
	// a named colour despite its spaces and capitals. "bad" looks like an ordinary word but
	// consists of three hex digits, so it is a colour code and the fallback must not be used.
	// "nothing" is neither a code nor a name, and only then does the blue passed as the second
	// argument come back.
	for (const auto &c : cases) {
		EXPECT_EQ(value_mismatch(static_method_call(c.type, c.method, c.args), c.expected), "") << c.label;
	}
}

// Failures of the bound operations are theirs: reported, with their fallback value.
TEST(VariantCallMath, OperationReportsPassThrough) {
	// The two values lie just outside the six Euler orders, numbered 0 to 5, so both ends of the
	// range check are exercised. They are int64_t because that is the integer type a Variant
	// holds.
	for (const int64_t order : { int64_t(-1), int64_t(6) }) {
		// A new capture for each pass makes the count start from zero, so exactly one report is
		// expected per order. It must be created before the call, since the report is raised while
		// the method runs.
		ErrorCapture ec;
		// The call itself succeeds: the method was found and its argument had the right type. The
		// result is therefore a Vector3 holding the fallback, not nil, and callers can't recognise
		// the failure from the value alone, because the identity rotation also has zero angles.
		EXPECT_EQ(method_call(Quaternion(), "get_euler", { order }), Variant(Vector3()));
		// Fatal on purpose, because the next line reads the last report, which exists only if
		// something was captured. A count above one would mean that the call layer added a report
		// of its own to the one from the operation.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "Invalid parameter for get_euler(order)");
	}
	ErrorCapture ec;
	// Five digits fit none of the accepted code lengths, in line with the html_is_valid row for
	// "#12345". The missing "#" is not what is being refused, since Color::html("bad") is used
	// above as a valid code. The message must quote the text exactly as it was passed, so altering
	// the input before reporting it would break the check below.
	EXPECT_EQ(static_method_call(Variant::COLOR, "html", { "12345" }), Variant(Color()));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Invalid color code: 12345.");
}

// Checks agreement rather than correctness: the arguments are generated, so no expected result is
// written down. The right values are fixed by the by-name and static tests, and this one extends
// them to the other call forms for each method in the table, including those that have no row of
// their own.
TEST(VariantCallMath, EveryMethodAgreesInItsThreeForms) {
	for (const MathMethodList &list : math_method_lists) {
		// One base serves all methods of the type. It is const, and the flag test expects each of
		// these methods to be static or const, so an earlier call shouldn't affect the input of a
		// later one.
		const Variant base = call_sample_of_type(list.type);
		for (const std::string &name : list.names) {
			// Declared inside the inner loop so that each method starts with no arguments. If it
			// were shared, the arguments of one method would pile up in front of those of the
			// next, and the counts would no longer fit.
			std::vector<Variant> args;
			// Builds the arguments from the declared types, including those that have defaults, so
			// each call is complete. Vector2.lerp gets a sample Vector2 and a sample float, and
			// Color.clamp gets two colours although both could be omitted. A new method needs no
			// extra code here once it is in the table, provided call_sample_of_type can supply its
			// argument types.
			for (const Variant::Type type : declared_argument_types(list.type, name.c_str())) {
				args.push_back(call_sample_of_type(type));
			}
			// Static methods go through the same check with a base value, so calling them through
			// an instance is covered for each one, from Vector2.from_angle to Color.from_rgba8.
			expect_call_forms_agree(base, name.c_str(), args);
		}
	}
}
