/*
 * Runs the global utility functions of Variant by name and checks the registry that describes
 * them. Many calls go through call_utility, which uses the checked form and keeps the result with
 * the call error; expect_results runs table rows through the checked and the validated form alike;
 * the pointer form is tested on raw values. The registry, the random generator, the byte codec and
 * the print handlers are shared by the whole program, so a test that changes one puts it back or
 * seeds it first. ErrorCapture separates reports sent to the error handler from errors returned to
 * the caller.
 */
#include "core/variant/variant_utility.h"

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_utility_bind.h"
#include "core/string/print_string.h"
#include "tests/core/variant/variant_parser_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using parser_test::same_value;
using parser_test::text_of;

namespace {

constexpr double UT_PI = 3.141592653589793;
constexpr double UT_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t UT_MIN64 = std::numeric_limits<int64_t>::min();
constexpr int64_t UT_MAX64 = std::numeric_limits<int64_t>::max();

struct UtilityCall {
	Variant result;
	Callable::CallError error;
};

// Arguments as the calling forms take them: an array of pointers (null when empty).
struct ArgumentList {
	// The pointers refer to the elements of values, so that vector must not grow once they are
	// taken, and a copied list would still point into the one it came from. The list has to
	// outlive the call it is used for.
	std::vector<Variant> values;
	std::vector<const Variant *> pointers;

	explicit ArgumentList(const std::vector<Variant> &p_values) :
			values(p_values) {
		for (const Variant &value : values) {
			pointers.push_back(&value);
		}
	}
	const Variant **ptr() { return pointers.empty() ? nullptr : pointers.data(); }
	int count() const { return int(pointers.size()); }
};

// Calls by name through the checked form; the result starts as the marker 7777.
UtilityCall call_utility(const char *p_name, std::initializer_list<Variant> p_args) {
	ArgumentList args(p_args);
	UtilityCall call;
	call.result = 7777;
	call.error.argument = -5;
	call.error.expected = -5;
	Variant::call_utility_function(p_name, &call.result, args.ptr(), args.count(), call.error);
	return call;
}

// The validated form, for the same arguments.
Variant validated(const char *p_name, std::initializer_list<Variant> p_args) {
	ArgumentList args(p_args);
	Variant result;
	// The lookup gives null for an unknown name, so only registered names may be passed. This form
	// has no error output; a refusal can be seen only in the result.
	Variant::get_validated_utility_function(p_name)(&result, args.ptr(), args.count());
	return result;
}

// The type of a literal matters in these rows: 3 stands for an int and 3.0 for a float, and a
// result of the wrong one fails.
struct Expected {
	const char *name;
	std::vector<Variant> args;
	Variant result;
};

// Each case: the exact result, with its type, through the checked and the validated form.
void expect_results(const std::vector<Expected> &p_cases) {
	for (const Expected &c : p_cases) {
		ArgumentList args(c.args);
		Variant result;
		Callable::CallError error;
		Variant::call_utility_function(c.name, &result, args.ptr(), args.count(), error);
		std::string args_text;
		for (const Variant &arg : c.args) {
			args_text += text_of(arg) + "; ";
		}
		EXPECT_EQ(error.error, Callable::CallError::CALL_OK) << c.name << "(" << args_text << ")";
		EXPECT_TRUE(same_value(result, c.result)) << c.name << "(" << args_text << ") gave " << text_of(result) << ", not " << text_of(c.result);
		// The comparison of signs tells -0.0 from 0.0, as round(-0.4) needs. NaN is left out
		// because its sign bit carries no meaning here.
		if (result.get_type() == Variant::FLOAT && c.result.get_type() == Variant::FLOAT && !std::isnan(double(c.result))) {
			// Exact to the bit, zeros' signs included.
			EXPECT_EQ(std::signbit(double(result)), std::signbit(double(c.result))) << c.name << "(" << args_text << ")";
		}
		Variant validated_result;
		Variant::get_validated_utility_function(c.name)(&validated_result, args.ptr(), args.count());
		EXPECT_TRUE(same_value(validated_result, c.result)) << "validated " << c.name << "(" << args_text << ")";
	}
}

} // namespace

TEST(VariantUtility, RegistryHoldsTheTableInOrder) {
	List<StringName> names;
	Variant::get_utility_function_list(&names);
	// This must stop the test, since the spot checks index ordered up to 113 and would read past
	// the end of a shorter list.
	ASSERT_EQ(names.size(), 114);
	EXPECT_EQ(Variant::get_utility_function_count(), 114);
	const char *spot_checks[][2] = { { "0", "sin" }, { "16", "posmod" }, { "17", "floor" }, { "35", "pow" }, { "45", "lerp" }, { "64", "wrap" }, { "78", "randomize" }, { "86", "weakref" }, { "87", "typeof" }, { "89", "str" }, { "92", "print" }, { "101", "var_to_str" }, { "107", "hash" }, { "113", "is_same" } };
	std::vector<std::string> ordered;
	for (const StringName &name : names) {
		ordered.push_back(utf8_of(name));
	}
	for (const auto &check : spot_checks) {
		EXPECT_EQ(ordered[size_t(std::stoi(check[0]))], check[1]);
	}

	int math = 0, random = 0, general = 0, vararg = 0, no_result = 0;
	for (const StringName &name : names) {
		// Each name falls in exactly one category, so the three totals below add up to 114 (78 + 8
		// + 28). The vararg and no-result totals are counted apart from this, and a function may
		// be in both.
		switch (Variant::get_utility_function_type(name)) {
			case Variant::UTILITY_CATEGORY_MATH:
				math++;
				break;
			case Variant::UTILITY_CATEGORY_RANDOM:
				random++;
				break;
			default:
				general++;
				break;
		}
		vararg += Variant::is_utility_function_vararg(name);
		no_result += !Variant::has_utility_function_return_value(name);
	}
	EXPECT_EQ(math, 78);
	EXPECT_EQ(random, 8);
	EXPECT_EQ(general, 28);
	EXPECT_EQ(vararg, 12);
	EXPECT_EQ(no_result, 11);
}

TEST(VariantUtility, QueriesAndDescriptions) {
	EXPECT_TRUE(Variant::has_utility_function("typeof"));
	EXPECT_FALSE(Variant::has_utility_function("_typeof"));
	EXPECT_FALSE(Variant::has_utility_function(StringName()));
	// An unknown name gets MATH and a count of 0, which are also real answers, so
	// has_utility_function has to be asked to tell them apart.
	EXPECT_EQ(Variant::get_utility_function_type("nope"), Variant::UTILITY_CATEGORY_MATH);
	EXPECT_EQ(Variant::get_utility_function_argument_count("nope"), 0);
	EXPECT_EQ(Variant::get_validated_utility_function("nope"), nullptr);
	EXPECT_EQ(Variant::get_ptr_utility_function("nope"), nullptr);

	// NIL has two meanings here: an argument that takes several types, such as index 2 of lerp,
	// and an index the function does not have, such as 1 or -1 of sin. Comparing the index with
	// the argument count separates the two.
	const struct {
		const char *name;
		int index;
		Variant::Type type;
	} argument_types[] = {
		{ "sin", 0, Variant::FLOAT },
		{ "sin", 1, Variant::NIL },
		{ "sin", -1, Variant::NIL },
		{ "posmod", 1, Variant::INT },
		{ "snappedi", 0, Variant::FLOAT },
		{ "snappedi", 1, Variant::INT },
		{ "type_convert", 0, Variant::NIL },
		{ "type_convert", 1, Variant::INT },
		{ "str_to_var", 0, Variant::STRING },
		{ "bytes_to_var", 0, Variant::PACKED_BYTE_ARRAY },
		{ "lerp", 2, Variant::NIL },
		{ "lerpf", 2, Variant::FLOAT },
		{ "lerpf", 3, Variant::NIL },
		{ "wrapi", 2, Variant::INT },
		{ "max", 0, Variant::NIL },
		{ "floor", 0, Variant::NIL },
		{ "rid_from_int64", 0, Variant::INT },
	};
	for (const auto &c : argument_types) {
		EXPECT_EQ(Variant::get_utility_function_argument_type(c.name, c.index), c.type) << c.name << " " << c.index;
	}
	// For a vararg function the count is no exact requirement: max takes two or more, and print
	// can be called with nothing at all.
	EXPECT_EQ(Variant::get_utility_function_argument_count("print"), 1);
	EXPECT_EQ(Variant::get_utility_function_argument_count("max"), 2);
	EXPECT_TRUE(Variant::has_utility_function_return_value("max"));
	EXPECT_EQ(Variant::get_utility_function_return_type("max"), Variant::NIL);
	EXPECT_EQ(Variant::get_utility_function_return_type("rid_from_int64"), Variant::RID);
	EXPECT_EQ(Variant::get_utility_function_return_type("instance_from_id"), Variant::OBJECT);
	EXPECT_EQ(Variant::get_utility_function_return_type("rand_from_seed"), Variant::PACKED_INT64_ARRAY);

	const MethodInfo max_info = Variant::get_utility_function_info("max");
	EXPECT_EQ(max_info.name, "max");
	EXPECT_EQ(max_info.flags, 17u);
	EXPECT_EQ(max_info.arguments.size(), 0);
	// A return type of NIL does not say whether there is a result. The usage does: 131078 for max
	// and floor, which return a value of varying type, and 6 for print, which returns none.
	EXPECT_EQ(max_info.return_value.usage, 131078u);
	const MethodInfo print_info = Variant::get_utility_function_info("print");
	EXPECT_EQ(print_info.flags, 17u);
	EXPECT_EQ(print_info.return_value.type, Variant::NIL);
	EXPECT_EQ(print_info.return_value.usage, 6u);
	const MethodInfo floor_info = Variant::get_utility_function_info("floor");
	ASSERT_EQ(floor_info.arguments.size(), 1);
	EXPECT_EQ(floor_info.arguments[0].name, "x");
	EXPECT_EQ(floor_info.arguments[0].type, Variant::NIL);
	EXPECT_EQ(floor_info.return_value.usage, 131078u);
	const MethodInfo unknown_info = Variant::get_utility_function_info("nope");
	EXPECT_EQ(unknown_info.name, "");
	EXPECT_EQ(unknown_info.flags, 1u);
}

TEST(VariantUtility, SignatureHashes) {
	// The hash covers the signature and not the name: sin and cos, both float to float, share one.
	// The fixed numbers fail when a signature or the way of hashing changes.
	EXPECT_EQ(Variant::get_utility_function_hash("sin"), 2140049587u);
	EXPECT_EQ(Variant::get_utility_function_hash("cos"), 2140049587u);
	EXPECT_EQ(Variant::get_utility_function_hash("print"), 2648703342u);
	EXPECT_EQ(Variant::get_utility_function_hash("randomize"), 1691721052u);
	EXPECT_EQ(Variant::get_utility_function_hash("max"), 3896050336u);

	ErrorCapture capture;
	EXPECT_EQ(Variant::get_utility_function_hash("nope"), 0u);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Parameter \"bfi\" is null.");
	EXPECT_EQ(capture.last().function, "get_utility_function_hash");
}

TEST(VariantUtility, DispatchChecksTheCount) {
	const UtilityCall none = call_utility("sin", {});
	EXPECT_EQ(none.error.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(none.error.expected, 1);
	// The count is checked before the function runs, so the marker survives; expected holds the
	// wanted number of arguments for too few and too many alike.
	EXPECT_EQ(int(none.result), 7777);
	const UtilityCall two = call_utility("sin", { 1, 2 });
	EXPECT_EQ(two.error.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(two.error.expected, 1);
	EXPECT_EQ(int(two.result), 7777);
	const UtilityCall unknown = call_utility("_typeof", { 1 });
	EXPECT_EQ(unknown.error.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
	EXPECT_EQ(unknown.error.argument, 0);
	EXPECT_EQ(unknown.error.expected, 0);
	EXPECT_EQ(call_utility("", {}).error.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
	// A vararg function checks its own minimum.
	const UtilityCall one_max = call_utility("max", { 1 });
	EXPECT_EQ(one_max.error.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(one_max.error.expected, 2);
}

namespace {

// The added 1000 makes a replacement visible: if the probe had taken the place of sin, sin(0)
// would give 1000.0 and not 0.0.
double guard_probe(double x) {
	return x + 1000;
}

} // namespace

TEST(VariantUtility, RegistrationGuards) {
	ErrorCapture capture;
	// A second "sin", and "_sin" that normalises to it, keep the first record.
	bind_utility<guard_probe>("sin", Variant::UTILITY_CATEGORY_MATH, { "x" });
	bind_utility<guard_probe>("_sin", Variant::UTILITY_CATEGORY_MATH, { "x" });
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().function, "register_utility_function");
	EXPECT_EQ(capture.last().error, "Condition \"utility_function_table.has(sname)\" is true.");
	EXPECT_TRUE(same_value(call_utility("sin", { 0 }).result, 0.0));

	// A fixed-count function whose names do not match its count is not registered.
	capture.clear();
	bind_utility<guard_probe>("guard_probe", Variant::UTILITY_CATEGORY_MATH, { "x", "y" });
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"argnames.size() != bfi.argcount\" is true.");
	EXPECT_EQ(capture.last().message, "Wrong number of arguments binding utility function: 'guard_probe'.");
	EXPECT_FALSE(Variant::has_utility_function("guard_probe"));
	// The registry outlives this test, so a leftover entry would also upset the count checks of
	// the first test.
	EXPECT_EQ(Variant::get_utility_function_count(), 114);
}

// The float functions convert their arguments first, so "0.5", true, nil and an empty Array work
// as 0.5, 1, 0 and 0. Inputs outside the domain count as its nearest edge: asin(1.5) is pi/2,
// acos(-1.0000001) is pi and atanh(2) is infinite. NaN passes through asin unchanged.
TEST(VariantUtility, ElementaryMath) {
	ErrorCapture capture;
	// posmod takes the sign of the divisor: -7 by 3 leaves -1, and adding 3 gives 2.
	// fposmod(-1e-20, 1.0) even returns 1.0, since the sum rounds up to the divisor. The tolerance
	// of is_equal_approx grows with the first argument, so swapping can change the answer: a
	// difference of 10.00005 is too much for 1000000, with about 10 allowed, but fits
	// 1000010.00005, with about 10.0001 allowed. An int function cuts float arguments, so
	// posmod(7.9, 2) works on 7 and 2.
	expect_results({
			{ "sin", { 1 }, ::sin(1.0) },
			{ "sin", { "0.5" }, ::sin(0.5) },
			{ "sin", { true }, ::sin(1.0) },
			{ "cos", { Variant() }, 1.0 },
			{ "sqrt", { Array() }, 0.0 },
			{ "asin", { 1.5 }, 1.5707963267948966 },
			{ "asin", { -2 }, -1.5707963267948966 },
			{ "asin", { UT_NAN }, UT_NAN },
			{ "acos", { 2 }, 0.0 },
			{ "acos", { -1.0000001 }, 3.141592653589793 },
			{ "acosh", { 0.5 }, 0.0 },
			{ "acosh", { 1 }, 0.0 },
			{ "atanh", { 1 }, INF },
			{ "atanh", { -1 }, -INF },
			{ "atanh", { 2 }, INF },
			{ "atan2", { 1, 0 }, UT_PI / 2 },
			{ "fposmod", { -7.5, 2 }, 0.5 },
			{ "fposmod", { 7.5, -2 }, -0.5 },
			{ "fposmod", { -0.0, 3 }, 0.0 },
			{ "fposmod", { 5, 0 }, UT_NAN },
			{ "fposmod", { -1e-20, 1.0 }, 1.0 },
			{ "fmod", { -7.5, 2 }, -1.5 },
			{ "posmod", { -7, 3 }, 2 },
			{ "posmod", { 7, -3 }, -2 },
			{ "posmod", { -7, -3 }, -1 },
			{ "posmod", { 7.9, 2 }, 1 },
			{ "posmod", { UT_MIN64, -1 }, 0 },
			{ "posmod", { UT_MIN64, 3 }, 1 },
			{ "is_equal_approx", { 1.0, 1.000009 }, true },
			{ "is_equal_approx", { 0, 0.00001 }, false },
			{ "is_equal_approx", { 100000, 100000.9 }, true },
			{ "is_equal_approx", { 1000000, 1000010.00005 }, false },
			{ "is_equal_approx", { 1000010.00005, 1000000 }, true },
			{ "is_equal_approx", { INF, INF }, true },
			{ "is_equal_approx", { UT_NAN, UT_NAN }, false },
			{ "is_zero_approx", { 0.00001 }, false },
			{ "is_zero_approx", { -0.0000099 }, true },
			{ "is_zero_approx", { Vector2(5, 5) }, true },
			{ "is_inf", { -INF }, true },
			{ "is_finite", { -INF }, false },
			{ "is_nan", { UT_NAN }, true },
			{ "is_finite", { UT_NAN }, false },
			{ "ease", { 0.5, 2 }, 0.25 },
			{ "ease", { 0.5, 0.5 }, 0.75 },
			{ "ease", { 0.25, -2 }, 0.125 },
			{ "ease", { 0.75, -2 }, 0.875 },
			{ "ease", { 0.7, 0 }, 0.0 },
			{ "ease", { 2, 1 }, 1.0 },
			{ "ease", { -1, 3 }, 0.0 },
			{ "ease", { 0.3, 1 }, 0.30000001192092896 },
			{ "step_decimals", { 0.5 }, 1 },
			{ "step_decimals", { 0.05 }, 2 },
			{ "step_decimals", { 0.125 }, 1 },
			{ "step_decimals", { 0.0001 }, 4 },
			{ "step_decimals", { 0.000000001 }, 9 },
			{ "step_decimals", { 0.0000000001 }, 0 },
			{ "step_decimals", { 2.0 }, 0 },
			{ "step_decimals", { -0.3 }, 1 },
			{ "step_decimals", { 0.9999 }, 1 },
			{ "step_decimals", { 3e9 }, 0 },
	});
	EXPECT_TRUE(capture.empty());

	// posmod by zero: 0 with the math library's report, no call error.
	const UtilityCall by_zero = call_utility("posmod", { 5, 0 });
	// The caller sees a successful call that returns 0; only the report tells that the divisor was
	// zero.
	EXPECT_EQ(by_zero.error.error, Callable::CallError::CALL_OK);
	EXPECT_TRUE(same_value(by_zero.result, 0));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "posmod");
	EXPECT_EQ(capture.last().error, "Condition \"p_y == 0\" is true. Returning: 0");
	EXPECT_EQ(capture.last().message, "Division by zero in posmod is undefined. Returning 0 as fallback.");
}

// The result type of the general functions follows the input: floor(7) stays an int and a Vector2
// gives a Vector2. round sends halves away from zero, so -2.5 becomes -3, whereas snapped behaves
// like adding half a step and rounding down: -2.5 with step 1 gives floor(-2.0), which is -2.
TEST(VariantUtility, RoundingSignAndSnapping) {
	// In snapped the step's type decides between numbers: step 1 turns 2.5 into the int 3, step
	// 1.0 into 3.0. A step of 0 does not snap, but 7.3 with int step 0 is still cut to 7. Floats
	// that fit no int, NaN and infinity included, become the smallest int. Vector3i works in 32
	// bits: 2147483647 with step 2 gives 2147483648, which wraps to INT32_MIN.
	expect_results({
			{ "floor", { -2.5 }, -3.0 },
			{ "ceil", { -2.5 }, -2.0 },
			{ "round", { 2.5 }, 3.0 },
			{ "round", { -2.5 }, -3.0 },
			{ "round", { 0.49999999999999994 }, 0.0 },
			{ "round", { -0.4 }, -0.0 },
			{ "roundi", { -0.5 }, -1 },
			{ "floor", { 7 }, 7 },
			{ "ceil", { Vector3i(1, 2, 3) }, Vector3i(1, 2, 3) },
			{ "round", { Vector2(1.5, -1.5) }, Vector2(2, -2) },
			{ "floor", { Vector3(1.7, -1.2, 3) }, Vector3(1, -2, 3) },
			{ "ceil", { Vector4(0.1, -0.1, 2, 2.5) }, Vector4(1, -0.0f, 2, 3) },
			{ "floori", { UT_NAN }, UT_MIN64 },
			{ "floori", { INF }, UT_MIN64 },
			{ "floori", { 1e300 }, UT_MIN64 },
			{ "floori", { -9.3e18 }, UT_MIN64 },
			{ "ceili", { 2.000001 }, 3 },
			{ "floorf", { true }, 1.0 },
			{ "abs", { -0.0 }, 0.0 },
			{ "absi", { UT_MIN64 }, UT_MIN64 },
			{ "absi", { Vector2(1, 2) }, 0 },
			{ "abs", { UT_MIN64 }, UT_MIN64 },
			{ "abs", { Vector2i(INT32_MIN, -3) }, Vector2i(INT32_MIN, 3) },
			{ "abs", { Vector4(-1, 2, -0.0, -3) }, Vector4(1, 2, 0, 3) },
			{ "sign", { -0.0 }, 0.0 },
			{ "signf", { UT_NAN }, 0.0 },
			{ "sign", { Vector3(-2, 0, 5) }, Vector3(-1, 0, 1) },
			{ "sign", { Vector2i(-9, 0) }, Vector2i(-1, 0) },
			{ "signi", { -5 }, -1 },
			{ "sign", { UT_MIN64 }, -1 },
			{ "snapped", { 2.5, 1 }, 3 },
			{ "snapped", { -2.5, 1 }, -2 },
			{ "snapped", { 2.5, 1.0 }, 3.0 },
			{ "snapped", { 7, 2.5 }, 7.5 },
			{ "snapped", { 7.3, 0 }, 7 },
			{ "snapped", { 7.3, 0.0 }, 7.3 },
			{ "snapped", { 1e300, 1 }, UT_MIN64 },
			{ "snappedi", { 7.6, 2 }, 8 },
			{ "snappedi", { -7.6, 0 }, -7 },
			{ "snappedi", { UT_NAN, 1 }, UT_MIN64 },
			{ "snappedf", { 7.3, 0.5 }, 7.5 },
			{ "snapped", { Vector2(1.3, 2.7), Vector2(0.5, 1) }, Vector2(1.5, 3) },
			{ "snapped", { Vector2i(7, -7), Vector2i(5, 0) }, Vector2i(5, -7) },
			{ "snapped", { Vector3i(INT32_MAX, 1, 1), Vector3i(2, 1, 1) }, Vector3i(INT32_MIN, 1, 1) },
	});

	const char *x_message = "Argument \"x\" must be \"int\", \"float\", \"Vector2\", \"Vector2i\", \"Vector3\", \"Vector3i\", \"Vector4\", or \"Vector4i\".";
	for (const Variant &refused : { Variant("1.5"), Variant(true), Variant() }) {
		for (const char *name : { "floor", "ceil", "round", "abs", "sign" }) {
			const UtilityCall call = call_utility(name, { refused });
			EXPECT_EQ(call.error.error, Callable::CallError::CALL_INVALID_ARGUMENT) << name;
			EXPECT_EQ(call.error.argument, 0);
			EXPECT_EQ(call.error.expected, Variant::NIL);
			EXPECT_EQ(String(call.result), x_message);
			// The reason for the refusal arrives as the result itself. In the validated form it is
			// the only sign, so a String coming back from a numeric call has to be read as a
			// failure.
			EXPECT_EQ(String(validated(name, { refused })), x_message);
		}
	}
	// The first argument fixes what the step may be. For a vector the error names the one type
	// wanted and the result is nil; for a number, where two types would do, expected is NIL and
	// the message lists them.
	const UtilityCall vector_step = call_utility("snapped", { Vector2(1, 1), 0.5 });
	EXPECT_EQ(vector_step.error.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	EXPECT_EQ(vector_step.error.argument, 1);
	EXPECT_EQ(vector_step.error.expected, Variant::VECTOR2);
	EXPECT_TRUE(same_value(vector_step.result, Variant()));
	const UtilityCall string_step = call_utility("snapped", { 1.0, "a" });
	EXPECT_EQ(string_step.error.argument, 1);
	EXPECT_EQ(string_step.error.expected, Variant::NIL);
	EXPECT_EQ(String(string_step.result), "Argument \"step\" must be \"int\" or \"float\".");
	EXPECT_EQ(call_utility("snapped", { "a", 1 }).error.argument, 0);
}

// Weights are not limited to 0 to 1: lerp(0, 10, 2) gives 20, and remap puts 15 in 0 to 10 at 1.5,
// hence 100 + 1.5 * 100 = 250. A zero-length range divides by zero in inverse_lerp, giving
// infinity or, for 0 by 0, NaN.
TEST(VariantUtility, Interpolation) {
	const double tau = 6.283185307179586;
	// smoothstep(0, 1, 0.25) is 0.25 * 0.25 * (3 - 2 * 0.25) = 0.15625; with edges that are almost
	// equal it becomes a plain step. A difference of exactly half a turn comes out with the
	// opposite sign of the target, -pi for pi. A negative amount in rotate_toward turns away from
	// the target but stops at the opposite angle, so -10 from 0 with target pi/2 ends at -pi/2.
	expect_results({
			{ "lerp", { 1, 3, 0.5 }, 2.0 },
			{ "lerp", { 0, 10, 2 }, 20.0 },
			{ "lerp", { 1.5, 3.0, "0.5" }, 2.25 },
			{ "lerp", { 1.5, 3.0, Array() }, 1.5 },
			{ "lerp", { Vector2(0, 0), Vector2(1, 0), 0.1 }, Vector2(0.1f, 0) },
			{ "lerp", { Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.5 }, Color(0.5, 0.5, 0.5, 0.5) },
			{ "lerp", { Vector4(0, 0, 0, 0), Vector4(2, 2, 2, 2), 0.5 }, Vector4(1, 1, 1, 1) },
			{ "lerpf", { 0, 1, 0.1 }, 0.1 },
			{ "cubic_interpolate", { 1, 2, 0, 3, 0.5 }, 1.5 },
			{ "cubic_interpolate", { 0, 1, 0, 1, 0.25 }, 0.203125 },
			{ "cubic_interpolate", { 7, 7, 7, 7, 0.5 }, 7.0 },
			{ "cubic_interpolate_angle", { 7, 7, 7, 7, 0.5 }, 0.7168146928204138 },
			{ "cubic_interpolate_angle", { 0, 3 * UT_PI / 2, 0, 3 * UT_PI / 2, 0.5 }, -0.7853981633974483 },
			{ "cubic_interpolate_in_time", { 1, 2, 0, 3, 0.5, 1, -1, 2 }, 1.5 },
			{ "cubic_interpolate_in_time", { 0, 1, 0, 2, 0.5, 1, -1, 2 }, 0.4375 },
			{ "cubic_interpolate", { 0, 1, 0, 2, 0.5 }, 0.4375 },
			{ "cubic_interpolate_in_time", { 1, 2, 0, 5, 0.3, 0, 0, 0 }, 2.5 },
			{ "bezier_interpolate", { 0, 1, 2, 3, 0.5 }, 1.5 },
			{ "bezier_derivative", { 0, 1, 2, 3, 0.5 }, 3.0 },
			{ "bezier_interpolate", { 0, 0, 1, 1, 0.25 }, 0.15625 },
			{ "bezier_derivative", { 0, 0, 1, 1, 0 }, 0.0 },
			{ "angle_difference", { 0, UT_PI }, -UT_PI },
			{ "angle_difference", { 0, -UT_PI }, UT_PI },
			{ "angle_difference", { 0, 3 * UT_PI / 2 }, -UT_PI / 2 },
			{ "angle_difference", { 0.1, 0.1 + tau }, 0.0 },
			{ "lerp_angle", { 0, UT_PI, 0.5 }, -UT_PI / 2 },
			{ "inverse_lerp", { 10, 20, 15 }, 0.5 },
			{ "inverse_lerp", { 0, 10, 20 }, 2.0 },
			{ "inverse_lerp", { 5, 5, 6 }, INF },
			{ "inverse_lerp", { 5, 5, 5 }, UT_NAN },
			{ "remap", { 15, 0, 10, 100, 200 }, 250.0 },
			{ "smoothstep", { 0, 1, 0.25 }, 0.15625 },
			{ "smoothstep", { 0, 1, -1 }, 0.0 },
			{ "smoothstep", { 1, 1, 1 }, 0.0 },
			{ "smoothstep", { 1, 1, 1.5 }, 1.0 },
			{ "smoothstep", { 1, 0.999999, 0.5 }, 1.0 },
			{ "smoothstep", { 1, 0.999999, 1.0 }, 0.0 },
			{ "smoothstep", { 1, 0, 0.25 }, 0.84375 },
			{ "move_toward", { 0, 10, 3 }, 3.0 },
			{ "move_toward", { 0, 10, 20 }, 10.0 },
			{ "move_toward", { 0, 10, -1 }, -1.0 },
			{ "move_toward", { 5, 5, -1 }, 5.0 },
			{ "rotate_toward", { 0, UT_PI / 2, 0.1 }, 0.1 },
			{ "rotate_toward", { 0, UT_PI / 2, 10 }, UT_PI / 2 },
			{ "rotate_toward", { 0, UT_PI / 2, -10 }, -UT_PI / 2 },
			{ "rotate_toward", { 0, UT_PI, 0.5 }, -0.5 },
			{ "rotate_toward", { 0, 0, -1 }, -1.0 },
			{ "deg_to_rad", { 180 }, 3.141592653589793 },
			{ "rad_to_deg", { 3.141592653589793 }, 180.0 },
			{ "linear_to_db", { 1 }, 0.0 },
			{ "linear_to_db", { 0 }, -INF },
			{ "linear_to_db", { -1 }, UT_NAN },
			{ "linear_to_db", { 10 }, 20.000000000000004 },
			{ "db_to_linear", { 0 }, 1.0 },
	});
	// An int and a float do not mix in lerp: the first argument sets the type wanted for the
	// second. The weight is converted, though, so "0.5" counts as 0.5 and an Array as 0.
	const UtilityCall mixed = call_utility("lerp", { 1, 3.0, 0.5 });
	EXPECT_EQ(mixed.error.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	EXPECT_EQ(mixed.error.argument, 1);
	EXPECT_EQ(mixed.error.expected, Variant::INT);
	EXPECT_TRUE(same_value(mixed.result, Variant()));
	for (const Variant &from : { Variant("a"), Variant(true) }) {
		const UtilityCall refused = call_utility("lerp", { from, 1, 0.5 });
		EXPECT_EQ(refused.error.argument, 0);
		EXPECT_EQ(refused.error.expected, Variant::NIL);
		EXPECT_EQ(String(refused.result), "Argument \"from\" must be \"int\", \"float\", \"Vector2\", \"Vector3\", \"Vector4\", \"Color\", \"Quaternion\", \"Basis\", \"Transform2D\", or \"Transform3D\".");
	}
}

// wrap keeps the lower end and leaves out the upper one, so 3.0 in 0 to 3 becomes 0.0, and an
// empty range gives the lower end. With ints it works on the low 32 bits: 2^31 is read as
// -2147483648 and wraps to 2 in 0 to 10, while wrapi uses all 64 bits and gives 8.
TEST(VariantUtility, Ranges) {
	// Ties in max keep the first argument, so max(2, 2.0) is the int 2. With swapped limits the
	// order of the two tests shows: clamp raises -5 to 10 and then lowers it to 0, while clampi
	// stops at the first limit that applies and gives 10. clamp compares whole vectors, so
	// Vector2(0.5, 5) lies between (0, 0) and (1, 1) because x decides, and y stays 5. nearest_po2
	// above 2^62 gives 2^63, which as a signed value is the smallest int.
	expect_results({
			{ "wrap", { 5, 0, 3 }, 2 },
			{ "wrap", { -1, 0, 3 }, 2 },
			{ "wrap", { 5, 2, 2 }, 2 },
			{ "wrap", { 5, 0.0, 3 }, 2.0 },
			{ "wrap", { 5.5, 0, 3 }, 2.5 },
			{ "wrap", { 3.0, 0, 3 }, 0.0 },
			{ "wrap", { int64_t(1) << 31, 0, 10 }, 2 },
			{ "wrap", { (int64_t(1) << 32) + 5, 0, 10 }, 5 },
			{ "wrapi", { int64_t(1) << 31, 0, 10 }, 8 },
			{ "wrapi", { (int64_t(1) << 32) + 5, 0, 10 }, 1 },
			{ "wrapi", { -1, 0, 3 }, 2 },
			{ "wrapi", { 5, 3, 3 }, 3 },
			{ "wrapi", { 5, 10, 0 }, 5 },
			{ "wrapi", { 0, 10, 0 }, 10 },
			{ "wrapi", { 7, 0, -1 }, 0 },
			{ "wrapi", { -7, 0, -1 }, 0 },
			{ "wrapi", { UT_MIN64, 0, -1 }, 0 },
			{ "wrapi", { UT_MAX64, UT_MIN64, UT_MAX64 }, UT_MIN64 },
			{ "wrapi", { 0, UT_MAX64, UT_MIN64 }, UT_MAX64 },
			{ "wrapf", { -0.5, 0, 1 }, 0.5 },
			{ "wrapf", { -1e-20, 0, 1 }, 0.0 },
			{ "wrapf", { 0.999999999, 0, 1 }, 0.0 },
			{ "wrapf", { 5, 1, 1.000001 }, 1.0 },
			{ "wrapf", { 1, -1, 1 }, -1.0 },
			{ "wrapf", { 7, 3, 1 }, 3.0 },
			{ "max", { 1, 2.5, 2 }, 2.5 },
			{ "max", { 2, 2.0 }, 2 },
			{ "max", { 1, 2 }, 2 },
			{ "min", { 3, 1.5, 2 }, 1.5 },
			{ "max", { UT_NAN, 1.0 }, UT_NAN },
			{ "max", { 1.0, UT_NAN }, 1.0 },
			{ "maxi", { -3, 2 }, 2 },
			{ "mini", { -3, 2 }, -3 },
			{ "maxf", { UT_NAN, 1 }, 1.0 },
			{ "maxf", { 1, UT_NAN }, UT_NAN },
			{ "minf", { UT_NAN, 1 }, 1.0 },
			{ "clamp", { 5, 0, 3 }, 3 },
			{ "clamp", { -1, 0.5, 3 }, 0.5 },
			{ "clamp", { 5, 10, 0 }, 0 },
			{ "clamp", { -5, 10, 0 }, 0 },
			{ "clampi", { -5, 10, 0 }, 10 },
			{ "clampi", { 15, 10, 0 }, 0 },
			{ "clampf", { 5, 10, 0 }, 10.0 },
			{ "clampf", { UT_NAN, 0, 1 }, UT_NAN },
			{ "clamp", { "b", "a", "c" }, "b" },
			{ "clamp", { "z", "a", "c" }, "c" },
			{ "clamp", { Vector2(0.5, 5), Vector2(0, 0), Vector2(1, 1) }, Vector2(0.5, 5) },
			{ "clamp", { Vector2(5, -5), Vector2(0, 0), Vector2(1, 1) }, Vector2(1, 1) },
			{ "nearest_po2", { 0 }, 0 },
			{ "nearest_po2", { 1 }, 1 },
			{ "nearest_po2", { 3 }, 4 },
			{ "nearest_po2", { 4 }, 4 },
			{ "nearest_po2", { 5 }, 8 },
			{ "nearest_po2", { -5 }, 0 },
			{ "nearest_po2", { (int64_t(1) << 31) + 1 }, int64_t(1) << 32 },
			{ "nearest_po2", { (int64_t(1) << 62) + 1 }, UT_MIN64 },
			{ "nearest_po2", { UT_MAX64 }, UT_MIN64 },
			{ "nearest_po2", { UT_MIN64 }, UT_MIN64 },
			{ "pingpong", { 3, 2 }, 1.0 },
			{ "pingpong", { 4, 2 }, 0.0 },
			{ "pingpong", { 2, 2 }, 2.0 },
			{ "pingpong", { 2.5, 2 }, 1.5 },
			{ "pingpong", { -1, 2 }, 1.0 },
			{ "pingpong", { 3, -2 }, 1.0 },
			{ "pingpong", { 3, 0 }, 0.0 },
	});
	// How expected is read depends on the error: for CALL_TOO_FEW_ARGUMENTS it is a number of
	// arguments, here 2, and for CALL_INVALID_ARGUMENT a type. In wrap and clamp the type wanted
	// for the later arguments follows the first, so INT is wanted beside 1 and FLOAT beside 1.5.
	// An argument of -5 is the starting mark, left alone by the count check.
	const struct {
		const char *name;
		std::vector<Variant> args;
		Callable::CallError::Error error;
		int argument;
		int expected;
	} refusals[] = {
		{ "wrap", { "a", 0, 1 }, Callable::CallError::CALL_INVALID_ARGUMENT, 0, Variant::FLOAT },
		{ "wrap", { 1, "a", 2 }, Callable::CallError::CALL_INVALID_ARGUMENT, 1, Variant::INT },
		{ "wrap", { 1.5, 0, Variant() }, Callable::CallError::CALL_INVALID_ARGUMENT, 2, Variant::FLOAT },
		{ "max", {}, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, -5, 2 },
		{ "max", { 1, "a" }, Callable::CallError::CALL_INVALID_ARGUMENT, 1, Variant::FLOAT },
		{ "max", { "a", 1 }, Callable::CallError::CALL_INVALID_ARGUMENT, 0, Variant::FLOAT },
		{ "max", { 1, 2, "x", 3 }, Callable::CallError::CALL_INVALID_ARGUMENT, 2, Variant::FLOAT },
		{ "clamp", { 1, "a", 2 }, Callable::CallError::CALL_INVALID_ARGUMENT, 1, Variant::INT },
	};
	for (const auto &c : refusals) {
		ArgumentList args(c.args);
		Variant result = 7777;
		Callable::CallError error;
		error.argument = -5;
		Variant::call_utility_function(c.name, &result, args.ptr(), args.count(), error);
		EXPECT_EQ(error.error, c.error) << c.name;
		EXPECT_EQ(error.argument, c.argument) << c.name;
		EXPECT_EQ(error.expected, c.expected) << c.name;
		// These functions clear the result to nil when they refuse, unlike the count check of a
		// fixed-count function, which leaves the marker 7777.
		EXPECT_TRUE(same_value(result, Variant())) << c.name;
	}
}

TEST(VariantUtility, PointerCallsWorkOnRawValues) {
	const double one = 1.0;
	const double nan = UT_NAN;
	// The pointer form takes the raw C++ type of each argument, a double for sin and an int64_t
	// for wrapi, and the caller has to supply exactly that type.
	const void *args[] = { &one };
	double sine = 0;
	Variant::get_ptr_utility_function("sin")(&sine, args, 1);
	EXPECT_EQ(sine, ::sin(1.0));

	// Boolean results write exactly one byte.
	uint8_t bytes[2] = { 0xAA, 0xAA };
	const void *nan_args[] = { &nan };
	Variant::get_ptr_utility_function("is_nan")(bytes, nan_args, 1);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1], 0xAA);

	// The range from 0 to -1 has length -1, and dividing the smallest int by -1 overflows in C++,
	// so wrapi has to avoid that division and give 0.
	const int64_t value = UT_MIN64;
	const int64_t zero = 0;
	const int64_t minus_one = -1;
	const void *wrap_args[] = { &value, &zero, &minus_one };
	int64_t wrapped = 99;
	Variant::get_ptr_utility_function("wrapi")(&wrapped, wrap_args, 3);
	EXPECT_EQ(wrapped, 0);

	const Variant a = 3;
	const Variant b = 9.5;
	// Arguments without a fixed type are passed as Variant pointers, and so are those of vararg
	// functions; results with a fixed type stay raw, so str writes a String.
	const void *max_args[] = { &a, &b };
	Variant best;
	Variant::get_ptr_utility_function("max")(&best, max_args, 2);
	EXPECT_TRUE(same_value(best, 9.5));

	const Variant text_arg = "x";
	const void *str_args[] = { &a, &text_arg };
	String joined;
	Variant::get_ptr_utility_function("str")(&joined, str_args, 2);
	EXPECT_EQ(joined, "3x");

	const String source = "[1, 2]";
	const void *parse_args[] = { &source };
	Variant parsed;
	Variant::get_ptr_utility_function("str_to_var")(&parsed, parse_args, 1);
	EXPECT_TRUE(same_value(parsed, Array({ 1, 2 })));
}

TEST(VariantUtility, RandomNumbers) {
	// Five functions draw from the one shared generator in a fixed order, so equal lists show that
	// the seed settles the whole sequence. Results are kept as text, which lets ints and floats
	// sit in one list.
	const auto draw_all = [] {
		std::vector<std::string> drawn;
		drawn.push_back(utf8_of(call_utility("randi", {}).result.get_construct_string()));
		drawn.push_back(utf8_of(call_utility("randf", {}).result.get_construct_string()));
		drawn.push_back(utf8_of(call_utility("randi_range", { 10, 1 }).result.get_construct_string()));
		drawn.push_back(utf8_of(call_utility("randf_range", { -1, 1 }).result.get_construct_string()));
		drawn.push_back(utf8_of(call_utility("randfn", { 0, 1 }).result.get_construct_string()));
		return drawn;
	};
	call_utility("seed", { 12345 });
	const std::vector<std::string> first = draw_all();
	call_utility("seed", { 12345 });
	EXPECT_EQ(draw_all(), first);

	for (int i = 0; i < 200; i++) {
		const int64_t ranged = call_utility("randi_range", { 10, 1 }).result;
		EXPECT_TRUE(ranged >= 1 && ranged <= 10) << ranged;
		const int64_t full = call_utility("randi", {}).result;
		EXPECT_TRUE(full >= 0 && full <= 4294967295LL);
		const double unit = call_utility("randf", {}).result;
		EXPECT_TRUE(unit >= 0.0 && unit <= 1.0);
		// A cast to float and back changes nothing, so randf yields only values that a float can
		// hold.
		EXPECT_EQ(double(float(unit)), unit);
	}

	// Equal ends take no draw; the low 32 bits of the ends count.
	call_utility("seed", { 7 });
	EXPECT_TRUE(same_value(call_utility("randi_range", { 3, 3 }).result, 3));
	// 2^32 has low 32 bits of 0, so this is the range 0 to 0 and takes no draw either. The next
	// randi is therefore the first after the seed, and equals the first randi after seeding again.
	EXPECT_TRUE(same_value(call_utility("randi_range", { 0, int64_t(1) << 32 }).result, 0));
	const Variant after_equal = call_utility("randi", {}).result;
	call_utility("seed", { 7 });
	EXPECT_TRUE(same_value(call_utility("randi", {}).result, after_equal));

	EXPECT_TRUE(same_value(call_utility("randfn", { 4.5, 0 }).result, 4.5));
	EXPECT_TRUE(same_value(call_utility("randf_range", { 2.5, 2.5 }).result, 2.5));

	const Variant from_seed = call_utility("rand_from_seed", { 99 }).result;
	ASSERT_EQ(from_seed.get_type(), Variant::PACKED_INT64_ARRAY);
	const PackedInt64Array pair = from_seed;
	ASSERT_EQ(pair.size(), 2);
	EXPECT_EQ(pair[1], 99);
	EXPECT_TRUE(same_value(call_utility("rand_from_seed", { 99 }).result, from_seed));
}

TEST(VariantUtility, TypesAndIdentity) {
	ErrorCapture capture;
	// Where no conversion exists, type_convert gives the target's default, as for 1.9 to Vector2i.
	// error_string keeps the low 32 bits, so 4294967297 (2^32 + 1) becomes 1 and gives "Failed".
	// is_same finds NaN equal to itself, yet tells 1 from 1.0 and two separate empty arrays apart.
	expect_results({
			{ "typeof", { Variant() }, 0 },
			{ "typeof", { 1.5 }, 3 },
			{ "type_convert", { "42", 2 }, 42 },
			{ "type_convert", { "42", Variant::STRING_NAME }, StringName("42") },
			{ "type_convert", { 42, Variant::STRING_NAME }, StringName() },
			{ "type_convert", { 42, 0 }, Variant() },
			{ "type_convert", { 42, 40 }, 42 },
			{ "type_convert", { 42, -1 }, 42 },
			{ "type_convert", { 1.9, Variant::VECTOR2I }, Vector2i() },
			{ "type_convert", { Vector2(1.9, -1.9), Variant::VECTOR2I }, Vector2i(1, -1) },
			{ "is_instance_valid", { Variant() }, false },
			{ "is_instance_valid", { 0 }, false },
			{ "is_same", { Array(), Array() }, false },
			{ "is_same", { 1, 1.0 }, false },
			{ "is_same", { UT_NAN, UT_NAN }, true },
			{ "rid_from_int64", { 0 }, RID() },
			{ "rid_from_int64", { -1 }, RID::from_uint64(UINT64_MAX) },
			{ "error_string", { 0 }, "OK" },
			{ "error_string", { 48 }, "Printer on fire" },
			{ "error_string", { 49 }, "(invalid error code)" },
			{ "error_string", { -1 }, "(invalid error code)" },
			{ "error_string", { 4294967297LL }, "Failed" },
			{ "type_string", { 4 }, "String" },
			{ "type_string", { 38 }, "PackedVector4Array" },
	});
	EXPECT_TRUE(capture.empty());

	const UtilityCall invalid_type = call_utility("type_convert", { 42, 39 });
	EXPECT_TRUE(same_value(invalid_type.result, 42));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "type_convert");
	EXPECT_EQ(capture.last().error, "Invalid type argument to type_convert(), use the TYPE_* constants. Returning the unconverted Variant.");

	for (int64_t type : { int64_t(39), int64_t(-1) }) {
		capture.clear();
		EXPECT_EQ(String(call_utility("type_string", { type }).result), "<invalid type>");
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().function, "type_string");
		EXPECT_EQ(capture.last().error, "Index (int)p_type = " + std::to_string(type) + " is out of bounds ((int)Variant::VARIANT_MAX = 39).");
		EXPECT_EQ(capture.last().message, "Invalid type argument to type_string(), use the TYPE_* constants.");
	}

	// The same shared array comes back from a conversion to its own type.
	Array shared = Array({ 1 });
	Array converted = call_utility("type_convert", { shared, Variant::ARRAY }).result;
	// Nothing was copied: the element added to converted also shows up in shared, whose size
	// becomes 2.
	converted.push_back(2);
	EXPECT_EQ(shared.size(), 2);
	EXPECT_TRUE(same_value(call_utility("is_same", { shared, shared }).result, true));

	// Objects: live, then freed (and a freed object's value keeps its type).
	Object *object = memnew(Object);
	// The Variant does not own a plain Object, which has to be freed below. As typeof still gives
	// OBJECT afterwards, only is_instance_valid tells whether the object can be used.
	const Variant held(object);
	const int64_t id = int64_t(uint64_t(object->get_instance_id()));
	EXPECT_TRUE(same_value(call_utility("is_instance_valid", { held }).result, true));
	EXPECT_TRUE(same_value(call_utility("is_instance_id_valid", { id }).result, true));
	EXPECT_EQ(call_utility("instance_from_id", { id }).result.get_validated_object(), object);
	memdelete(object);
	EXPECT_TRUE(same_value(call_utility("is_instance_valid", { held }).result, false));
	EXPECT_TRUE(same_value(call_utility("is_instance_id_valid", { id }).result, false));
	EXPECT_TRUE(same_value(call_utility("typeof", { held }).result, int64_t(Variant::OBJECT)));
	const Variant gone = call_utility("instance_from_id", { id }).result;
	EXPECT_EQ(gone.get_type(), Variant::OBJECT);
	EXPECT_EQ(gone.get_validated_object(), nullptr);

	// An id beyond the table's slots is reported by the object database.
	capture.clear();
	EXPECT_TRUE(same_value(call_utility("is_instance_id_valid", { int64_t(0xFFFFFF) }).result, false));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"slot >= slot_max\" is true. Returning: nullptr");

	const int64_t first_rid = call_utility("rid_allocate_id", {}).result;
	const int64_t second_rid = call_utility("rid_allocate_id", {}).result;
	EXPECT_GT(second_rid, first_rid);

	const int64_t hashed = call_utility("hash", { "text" }).result;
	EXPECT_EQ(hashed, int64_t(Variant("text").hash()));
	EXPECT_GE(hashed, 0);

	const UtilityCall bad_weakref = call_utility("weakref", { 5 });
	EXPECT_EQ(bad_weakref.error.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	EXPECT_EQ(bad_weakref.error.argument, 0);
	EXPECT_EQ(bad_weakref.error.expected, Variant::OBJECT);
	EXPECT_TRUE(same_value(bad_weakref.result, Variant()));
}

TEST(VariantUtility, TextConversions) {
	ErrorCapture capture;
	const UtilityCall joined = call_utility("str", { 1, "a", Variant() });
	EXPECT_EQ(String(joined.result), "1a<null>");
	const UtilityCall empty = call_utility("str", {});
	// str wants at least one argument. It leaves an empty String as the result of a refused call,
	// so the validated form, which has no error output, still gives text.
	EXPECT_EQ(empty.error.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(empty.error.expected, 1);
	EXPECT_EQ(String(empty.result), "");
	EXPECT_EQ(String(validated("str", {})), "");

	// var_to_str keeps the old name of negative infinity and writes -0.0 as 0.0.
	EXPECT_EQ(String(call_utility("var_to_str", { -INF }).result), "inf_neg");
	EXPECT_EQ(String(call_utility("var_to_str", { -0.0 }).result), "0.0");
	EXPECT_EQ(String(call_utility("var_to_str", { Vector3(-INFR, 0, 1) }).result), "Vector3(inf_neg, 0, 1)");

	// Text that cannot be parsed gives nil, the same as an empty text, so a caller cannot tell the
	// two apart by the result. The int 5 is turned into text first and read back as 5. Reading
	// ends after the first complete value, so the trailing words are ignored. The 100000 open
	// brackets have to end in nil and not in an exhausted stack.
	const struct {
		Variant text;
		Variant value;
	} parses[] = {
		{ "", Variant() },
		{ "; just a comment", Variant() },
		{ "[1,", Variant() },
		{ 5, 5 },
		{ "{\"a\": Vector2(1, 2)} trailing words", [] {
			 Dictionary d;
			 d["a"] = Vector2(1, 2);
			 return Variant(d);
		 }() },
		{ "#ff0000", Color(1, 0, 0, 1) },
		// Outside text may not create objects or load resources.
		{ "Object(Node, \"name\": \"x\")", Variant() },
		{ "Resource(\"res://icon.png\")", Variant() },
		{ String("[").repeat(100000), Variant() },
	};
	for (const auto &c : parses) {
		EXPECT_TRUE(same_value(call_utility("str_to_var", { c.text }).result, c.value)) << utf8_of(String(c.text).left(40));
	}
	// str_to_var prints nothing of its own.
	EXPECT_TRUE(capture.empty());

	// The text form of every value read back.
	for (const Variant &value : { Variant(0.1), Variant(StringName(String::chr(7) + String::chr(11))), Variant(PackedByteArray({ 1, 2 })) }) {
		// Each value has its own difficulty on the way back: 0.1 needs enough digits, characters 7
		// and 11 must survive, and the StringName and the byte array must keep their types.
		const Variant text = call_utility("var_to_str", { value }).result;
		EXPECT_TRUE(same_value(call_utility("str_to_var", { text }).result, value)) << utf8_of(String(text));
	}

	// Without a codec the byte conversions report and give empty results.
	capture.clear();
	EXPECT_TRUE(same_value(call_utility("var_to_bytes", { 1 }).result, PackedByteArray()));
	EXPECT_TRUE(same_value(call_utility("bytes_to_var", { PackedByteArray() }).result, Variant()));
	// No codec may be installed at this point; the codec test below removes its own again, so the
	// order of the tests does not matter.
	EXPECT_EQ(capture.count(), 2u);
}

namespace {

// A codec that stores an int as 4 little-endian bytes and refuses everything else, and knows
// an "object" marker it decodes only when objects are allowed.
Error toy_encode(const Variant &p_value, uint8_t *r_buffer, int &r_len, bool p_full_objects, int) {
	// An object is marked by length alone: 5 bytes with full objects, 4 without, filled with 0xEE.
	// The length is set even when the buffer is null, so a caller can measure first, allocate and
	// then call again to write.
	if (p_value.get_type() == Variant::OBJECT) {
		r_len = p_full_objects ? 5 : 4;
		if (r_buffer) {
			memset(r_buffer, 0xEE, size_t(r_len));
		}
		return OK;
	}
	if (p_value.get_type() != Variant::INT) {
		return ERR_INVALID_DATA;
	}
	r_len = 4;
	if (r_buffer) {
		const uint32_t v = uint32_t(int64_t(p_value));
		// The lowest byte goes first: 258 is 1 * 256 + 2 and is stored as 2, 1, 0, 0. The cast
		// above drops what lies beyond 32 bits.
		for (int i = 0; i < 4; i++) {
			r_buffer[i] = uint8_t(v >> (8 * i));
		}
	}
	return OK;
}

// The length alone selects the case: 5 is an object and needs permission, 4 is an int, and other
// lengths are refused. r_value is written only on success.
Error toy_decode(Variant &r_value, const uint8_t *p_buffer, int p_len, int *, bool p_allow_objects, int) {
	if (p_len == 5) {
		if (!p_allow_objects) {
			return ERR_UNAUTHORIZED;
		}
		r_value = Variant(static_cast<Object *>(nullptr));
		return OK;
	}
	if (p_len != 4) {
		return ERR_INVALID_DATA;
	}
	// The top byte is widened first, since 0xFF shifted by 24 does not fit a signed int. The step
	// through int32_t restores the sign: four bytes of 0xFF make 4294967295 and then -1.
	r_value = int64_t(int32_t(p_buffer[0] | (p_buffer[1] << 8) | (p_buffer[2] << 16) | (uint32_t(p_buffer[3]) << 24)));
	return OK;
}

} // namespace

TEST(VariantUtility, ByteConversionsThroughTheCodec) {
	// The codec is global to the program. The checks in this test do not return early, so the
	// reset at the end is reached; an ASSERT here could skip it.
	VariantUtilityFunctions::set_variant_codec(toy_encode, toy_decode);
	const PackedByteArray bytes = call_utility("var_to_bytes", { 258 }).result;
	EXPECT_EQ(to_std_vector(bytes), (std::vector<uint8_t>{ 2, 1, 0, 0 }));
	EXPECT_TRUE(same_value(call_utility("bytes_to_var", { bytes }).result, 258));
	EXPECT_TRUE(same_value(call_utility("var_to_bytes", { "text" }).result, PackedByteArray()));
	EXPECT_TRUE(same_value(call_utility("bytes_to_var", { PackedByteArray({ 1 }) }).result, Variant()));

	Object *object = memnew(Object);
	const PackedByteArray by_id = call_utility("var_to_bytes", { Variant(object) }).result;
	const PackedByteArray whole = call_utility("var_to_bytes_with_objects", { Variant(object) }).result;
	memdelete(object);
	EXPECT_NE(to_std_vector(by_id), to_std_vector(whole));
	EXPECT_TRUE(same_value(call_utility("bytes_to_var", { whole }).result, Variant()));
	EXPECT_EQ(call_utility("bytes_to_var_with_objects", { whole }).result.get_type(), Variant::OBJECT);
	VariantUtilityFunctions::set_variant_codec(nullptr, nullptr);
}

TEST(VariantUtility, PrintingAndReports) {
	// What reaches the printers and the error handler.
	struct Printed {
		std::vector<std::string> lines;
		// A static function is needed because the handler is a plain function pointer; p_data
		// brings back the Printed object. Error lines get "E:" so that one list shows both the
		// order and the stream.
		static void handler(void *p_data, const String &p_text, bool p_error, bool) {
			static_cast<Printed *>(p_data)->lines.push_back((p_error ? "E:" : "") + utf8_of(p_text));
		}
	} printed;
	PrintHandlerList handler;
	handler.handler = Printed::handler;
	handler.user_data = &printed;
	// The list keeps a pointer to this local handler, which in turn points to printed, so it has
	// to be removed before either goes out of scope.
	add_print_handler(&handler);

	call_utility("print", { "a", 1, true });
	call_utility("prints", { "a", 1, true });
	call_utility("printt", { "a", 1, true });
	call_utility("print", {});
	call_utility("print", { Variant() });
	call_utility("printerr", { "bad" });
	const UtilityCall verbose = call_utility("print_verbose", { "hidden" });
	remove_print_handler(&handler);
	EXPECT_EQ(verbose.error.error, Callable::CallError::CALL_OK);
	// print joins its arguments with nothing, prints with spaces and printt with tabs, and an
	// empty print still gives a line. The text of print_verbose is missing, although its call
	// succeeded.
	EXPECT_EQ(printed.lines, (std::vector<std::string>{ "a1true", "a 1 true", "a\t1\ttrue", "", "<null>", "E:bad" }));

	ErrorCapture capture;
	const UtilityCall pushed = call_utility("push_error", { "value:", 3 });
	EXPECT_EQ(pushed.error.error, Callable::CallError::CALL_OK);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "value:3");
	EXPECT_EQ(capture.last().function, "push_error");
	EXPECT_EQ(capture.last().line, 1024);
	EXPECT_EQ(capture.last().type, ERR_HANDLER_ERROR);
	call_utility("push_warning", { "careful" });
	EXPECT_EQ(capture.last().function, "push_warning");
	EXPECT_EQ(capture.last().line, 1034);
	EXPECT_EQ(capture.last().type, ERR_HANDLER_WARNING);

	capture.clear();
	for (const char *name : { "push_error", "push_warning" }) {
		// An empty call is refused through the call error alone; nothing reaches the error
		// handler.
		const UtilityCall none = call_utility(name, {});
		EXPECT_EQ(none.error.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
		EXPECT_EQ(none.error.expected, 1);
	}
	EXPECT_TRUE(capture.empty());
}
