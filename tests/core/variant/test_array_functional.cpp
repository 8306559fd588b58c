/*
 * Runs the reordering, slicing and callable-driven methods of Array on small inputs and checks the
 * results mostly through their variant_text form. Copying an Array copies a handle to the same
 * elements, so a callable that holds a copy can change the array being walked, and several tests
 * rest on that. An ErrorCapture has to be alive before the call whose reports it should hold, and
 * a CallLog passed to test_callable counts the calls made. The ordering tests work in place, while
 * slice, filter and map hand back a new Array. The shuffle test also depends on the global Math
 * generator, which it seeds again before every run.
 */
#include "core/math/math_funcs.h"
#include "core/variant/array.h"
#include "tests/core/variant/array_test_callables.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Calls p_value with 0 to p_count - 1 in order. The parameter is a plain function pointer, so only
// lambdas without captures can be passed.
Array make_ints(int p_count, int (*p_value)(int)) {
	Array array;
	for (int i = 0; i < p_count; i++) {
		array.push_back(p_value(i));
	}
	return array;
}

// Gives the int-typed array [0, 1, 2, 3]. The type is set while the array is still empty, because
// set_typed refuses an array that already has elements.
Array make_typed_ints() {
	Array array;
	array.set_typed(Variant::INT, StringName(), Variant());
	for (int i = 0; i < 4; i++) {
		array.push_back(i);
	}
	return array;
}

// The elements' texts in sorted order: equal for two permutations of the same elements.
std::vector<std::string> sorted_texts(const Array &p_array) {
	// Texts can always be ordered, even when the elements have no order among themselves. Strings
	// are printed with quotes, so the number 1 and the string "1" stay distinct.
	std::vector<std::string> texts;
	for (const Variant &element : p_array) {
		texts.push_back(variant_text(element));
	}
	std::sort(texts.begin(), texts.end());
	return texts;
}

// Requires exactly one report, and checks the count first so that last() is not read from an empty
// capture. ASSERT_EQ leaves only this helper, so the calling test goes on.
void expect_read_only_report(const ErrorCapture &p_ec, const char *p_function) {
	ASSERT_EQ(p_ec.count(), 1u);
	EXPECT_EQ(p_ec.last().function, p_function);
	EXPECT_EQ(p_ec.last().error, "Condition \"_p->read_only\" is true.");
	EXPECT_EQ(p_ec.last().message, "Array is in read-only state.");
}

// The report of a call that failed as a callable taking no argument fails.
void expect_failed_call_report(const ErrorCapture &p_ec, const char *p_function, const char *p_returning, int p_argument_count) {
	// As above, a wrong count ends the helper before last() is read.
	ASSERT_EQ(p_ec.count(), 1u);
	EXPECT_EQ(p_ec.last().function, p_function);
	EXPECT_EQ(p_ec.last().error, std::string("Method/function failed. Returning: ") + p_returning);
	// The count is the number of arguments the method passed to its callable: 2 for reduce, which
	// passes accumulator and element, and 1 for the others.
	EXPECT_EQ(p_ec.last().message, std::string("Error calling method from '") + p_function + "': 'Object::test_method': Method expected 0 argument(s), but called with " + std::to_string(p_argument_count) + ".");
}

} // namespace

// ---- Ordering ----

TEST(ArrayOrdering, SortComparesNumbersByValueAndTextsByText) {
	struct Case {
		Array array;
		const char *sorted;
	};
	const Case cases[] = {
		{ array_of({ 2, 1.5, 1 }), "[1, 1.5, 2]" },
		{ array_of({ "b", "a" }), "[\"a\", \"b\"]" },
		{ array_of({ 3 }), "[3]" },
		{ Array(), "[]" },
	};
	for (const Case &c : cases) {
		// A second handle to the case's array, needed because sort() cannot be called through the
		// const case. The elements in the table are reordered too, so a case can be used only
		// once.
		Array a = c.array;
		a.sort();
		EXPECT_EQ(variant_text(a), c.sorted);
	}
}

TEST(ArrayOrdering, SortOfManyElementsMatchesTheStandardSort) {
	// Past the insertion threshold, and with runs of equal values.
	for (int count : { 16, 17, 100, 1000 }) {
		SCOPED_TRACE(count);
		// Values run from -40 to 56: i = 0 gives -40 and i = 1 gives 62 - 40 = 22. The first 97
		// values are all different, so repeats come only with the counts 100 and 1000.
		Array a = make_ints(count, [](int i) { return (i * 7919) % 97 - 40; });
		std::vector<int64_t> expected;
		// The expected values have to be copied out before a.sort(), which reorders the array in
		// place.
		for (const Variant &element : a) {
			expected.push_back(int64_t(element));
		}
		std::sort(expected.begin(), expected.end());
		a.sort();
		ASSERT_EQ(a.size(), count);
		for (int i = 0; i < count; i++) {
			EXPECT_EQ(int64_t(a[i]), expected[i]);
		}
	}
}

TEST(ArrayOrdering, SortOfUnorderedTypesKeepsEveryElement) {
	// Strings, numbers, vectors and nil have no "<" between them: some order, nothing lost.
	Array a;
	// Fifteen elements of each of the four kinds, interleaved so that neighbours always differ in
	// type.
	for (int i = 0; i < 60; i++) {
		switch (i % 4) {
			case 0:
				a.push_back(i);
				break;
			case 1:
				a.push_back(String::num_int64(i));
				break;
			case 2:
				a.push_back(Vector2(i, -i));
				break;
			default:
				a.push_back(Variant());
				break;
		}
	}
	const std::vector<std::string> before = sorted_texts(a);
	// Holds whatever the sort may report. The test asserts nothing about reports, only that the
	// elements survive.
	ErrorCapture ec;
	a.sort();
	EXPECT_EQ(sorted_texts(a), before);
}

TEST(ArrayOrdering, SortCustomFollowsTheCallable) {
	Array a = array_of({ 1, 5, 3, 5, 2 });
	a.sort_custom(test_callable(compare_greater));
	EXPECT_EQ(variant_text(a), "[5, 5, 3, 2, 1]");

	// 31 and 50 share no factor, so the values are 0 to 49 once each in mixed order. After an
	// ascending sort the element at place i must therefore be i itself.
	Array many = make_ints(50, [](int i) { return (i * 31) % 50; });
	CallLog log;
	many.sort_custom(test_callable(compare_less, &log));
	EXPECT_GT(log.calls, 0);
	for (int i = 0; i < 50; i++) {
		EXPECT_EQ(int(many[i]), i);
	}
}

TEST(ArrayOrdering, SortCustomWithABrokenComparatorKeepsAPermutation) {
	// Always true: up to 16 elements the insertion pass alone reverses without a report.
	Array small = make_ints(16, [](int i) { return i; });
	{
		ErrorCapture ec;
		small.sort_custom(test_callable(answer_true));
		EXPECT_TRUE(ec.empty());
		for (int i = 0; i < 16; i++) {
			EXPECT_EQ(int(small[i]), 15 - i);
		}
	}
	for (int count : { 17, 40, 300 }) {
		SCOPED_TRACE(count);
		Array a = make_ints(count, [](int i) { return i; });
		const std::vector<std::string> before = sorted_texts(a);
		ErrorCapture ec;
		a.sort_custom(test_callable(answer_true));
		// Only the presence and text of the reports are checked, not their number, since that
		// depends on how the sort partitions the elements.
		ASSERT_FALSE(ec.empty());
		for (const ErrorCapture::Report &report : ec.reports()) {
			EXPECT_EQ(report.error, "bad comparison function; sorting will be broken");
		}
		EXPECT_EQ(sorted_texts(a), before);
	}
}

TEST(ArrayOrdering, SortCustomWithAFailingComparatorReportsAndGoesOn) {
	Array a = array_of({ 3, 1, 2 });
	ErrorCapture ec;
	// Each failed comparison counts as false, so the sort still finishes. The resulting order
	// means nothing, hence the check for a permutation alone.
	a.sort_custom(test_callable(fail_like_argumentless_call));
	ASSERT_FALSE(ec.empty());
	// The report comes from the comparator object that wraps the callable, not from sort_custom,
	// which is why the function name is "operator()".
	EXPECT_EQ(ec.last().function, "operator()");
	EXPECT_EQ(ec.last().error, "Condition \"err.error != Callable::CallError::CALL_OK\" is true. Returning: false");
	EXPECT_EQ(sorted_texts(a), sorted_texts(array_of({ 1, 2, 3 })));
}

TEST(ArrayOrdering, SortCustomComparatorMayChangeTheArray) {
	for (int count : { 5, 40 }) {
		SCOPED_TRACE(count);
		Array a = make_ints(count, [](int i) { return (i * 13) % 7; });
		// The comparator empties the array in the middle of the sort. The array must still be
		// empty afterwards, so the sort may not put its elements back.
		a.sort_custom(test_callable(clear_then_less(a)));
		EXPECT_TRUE(a.is_empty());

		Array b = make_ints(count, [](int i) { return i; });
		// The lambda holds its own handle to the same array, so its push_back shows through b. It
		// is mutable because a captured copy is otherwise const. The number of comparisons is not
		// fixed, so only growth is checked.
		b.sort_custom(test_callable([b](const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) mutable {
			b.push_back(b.size());
			compare_less(p_args, p_argcount, r_ret, r_error);
		}));
		EXPECT_GT(b.size(), count);
	}
}

TEST(ArrayOrdering, ReorderingsRefuseAReadOnlyArray) {
	struct Case {
		const char *function;
		void (*run)(Array &);
	};
	const Case cases[] = {
		{ "sort", [](Array &p_a) { p_a.sort(); } },
		{ "sort_custom", [](Array &p_a) { p_a.sort_custom(test_callable(compare_less)); } },
		{ "shuffle", [](Array &p_a) { p_a.shuffle(); } },
		{ "reverse", [](Array &p_a) { p_a.reverse(); } },
	};
	for (const Case &c : cases) {
		// An empty array must be refused as well: the read-only check has to come before any
		// shortcut for arrays with nothing to reorder.
		for (bool empty : { false, true }) {
			SCOPED_TRACE(std::string(c.function) + (empty ? " empty" : ""));
			Array a = empty ? Array() : array_of({ 3, 1, 2 });
			a.make_read_only();
			ErrorCapture ec;
			c.run(a);
			expect_read_only_report(ec, c.function);
			EXPECT_EQ(variant_text(a), empty ? "[]" : "[3, 1, 2]");
		}
	}
}

TEST(ArrayOrdering, ReorderingLeavesAnArraySharingTheBufferAlone) {
	Array a = array_of({ 3, 1, 2 });
	// duplicate() makes a separate array, whereas a plain assignment would give a second handle
	// that follows every reordering of a.
	const Array copy = a.duplicate(false);
	a.sort();
	EXPECT_EQ(variant_text(a), "[1, 2, 3]");
	EXPECT_EQ(variant_text(copy), "[3, 1, 2]");
	a.reverse();
	EXPECT_EQ(variant_text(copy), "[3, 1, 2]");
}

// Pins the number of draws and how they are used, so a change to either alters seeded results and
// fails here. For n elements shuffle draws n - 1 times.
TEST(ArrayOrdering, ShuffleDrawsOncePerElementButOne) {
	Math::seed(99);
	std::vector<uint32_t> draws;
	for (int i = 0; i < 8; i++) {
		draws.push_back(Math::rand());
	}

	Math::seed(99);
	Array one = array_of({ "x" });
	one.shuffle();
	// One element needs no draw, so the next number is still the first of the sequence.
	EXPECT_EQ(Math::rand(), draws[0]);

	Math::seed(99);
	Array a = make_ints(6, [](int i) { return i; });
	a.shuffle();
	// Six elements use draws 0 to 4, which leaves draws[5] as the next one.
	EXPECT_EQ(Math::rand(), draws[5]);

	// The same walk by hand: from the last place down, swap with a drawn place at or below.
	std::vector<int> expected = { 0, 1, 2, 3, 4, 5 };
	// The first step swaps place 5 with draws[0] % 6 and the last swaps place 1 with draws[4] % 2.
	// A place may be swapped with itself.
	for (int i = 5, d = 0; i >= 1; i--, d++) {
		std::swap(expected[i], expected[draws[d] % uint32_t(i + 1)]);
	}
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(int(a[i]), expected[i]);
	}
}

TEST(ArrayOrdering, ReverseSwapsAroundTheMiddle) {
	struct Case {
		Array array;
		const char *reversed;
	};
	// Odd and even lengths differ in the middle: 2 stays put in [1, 2, 3], while 2 and 3 change
	// places in [1, 2, 3, 4].
	const Case cases[] = {
		{ array_of({ 1, 2, 3 }), "[3, 2, 1]" },
		{ array_of({ 1, 2, 3, 4 }), "[4, 3, 2, 1]" },
		{ array_of({ 1 }), "[1]" },
		{ Array(), "[]" },
	};
	for (const Case &c : cases) {
		Array a = c.array;
		a.reverse();
		EXPECT_EQ(variant_text(a), c.reversed);
	}
}

// ---- Slicing ----

TEST(ArraySlice, TakesEveryStepFromBeginToEnd) {
	const Array a = array_of({ 0, 1, 2, 3, 4, 5 });
	struct Case {
		int begin, end, step;
		const char *sliced;
	};
	// The end is excluded and negative bounds count from the back. A downward slice that should
	// include index 0 needs an end of -7 here, as -1 would mean the last element: 5, -7, -2 takes
	// 5, 3 and 1. The INT_MAX and INT_MIN steps yield one element and guard against overflow in
	// the index arithmetic.
	const Case cases[] = {
		{ 1, 4, 1, "[1, 2, 3]" },
		{ -2, INT_MAX, 1, "[4, 5]" },
		{ 4, 1, -1, "[4, 3, 2]" },
		{ 5, -7, -2, "[5, 3, 1]" },
		{ 0, 6, 4, "[0, 4]" },
		{ 10, INT_MAX, 1, "[]" },
		{ -10, 3, -1, "[]" },
		{ 0, INT_MAX, 1, "[0, 1, 2, 3, 4, 5]" },
		{ INT_MIN, INT_MAX, 1, "[0, 1, 2, 3, 4, 5]" },
		{ INT_MAX, INT_MIN, -1, "[5, 4, 3, 2, 1, 0]" },
		{ 2, 2, 1, "[]" },
		{ 0, 6, INT_MAX, "[0]" },
		{ 5, -7, INT_MIN, "[5]" },
		{ -1, -7, -1, "[5, 4, 3, 2, 1, 0]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.begin) + ", " + std::to_string(c.end) + ", " + std::to_string(c.step));
		ErrorCapture ec;
		EXPECT_EQ(variant_text(a.slice(c.begin, c.end, c.step)), c.sliced);
		// Bounds outside the array are clamped or give an empty slice, and are not reported as
		// errors.
		EXPECT_TRUE(ec.empty());
	}
	EXPECT_EQ(variant_text(Array().slice(0)), "[]");
}

TEST(ArraySlice, RefusesZeroStepsAndBoundsAgainstTheStep) {
	const Array a = make_typed_ints();
	struct Case {
		int begin, end, step;
		const char *error;
		const char *message;
	};
	// The source has four elements, 0 to 3. A zero step would never advance, and the other two
	// cases have bounds that run against the sign of the step.
	const Case cases[] = {
		{ 0, 3, 0, "Condition \"p_step == 0\" is true. Returning: result", "Slice step cannot be zero." },
		{ 3, 1, 1, "Condition \"p_step > 0 && begin > end\" is true. Returning: result", "Slice step is positive, but bounds are decreasing." },
		{ 1, 4, -1, "Condition \"p_step < 0 && begin < end\" is true. Returning: result", "Slice step is negative, but bounds are increasing." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture ec;
		const Array result = a.slice(c.begin, c.end, c.step);
		EXPECT_TRUE(result.is_empty());
		// Even a refused slice returns an array with the source's element type, unlike a failed
		// filter, which returns an untyped one.
		EXPECT_EQ(result.get_typed_builtin(), uint32_t(Variant::INT));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "slice");
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}
}

TEST(ArraySlice, KeepsTheTypingAndDuplicatesOnlyWhenDeep) {
	const Array ints = make_typed_ints();
	const Array sliced = ints.slice(1, 3);
	EXPECT_EQ(sliced.get_typed_builtin(), uint32_t(Variant::INT));
	EXPECT_EQ(variant_text(sliced), "[1, 2]");

	const Array inner = array_of({ 1 });
	// The same inner array sits at the top level and one level further down, so both depths of
	// copying can be checked.
	const Array nested = array_of({ inner, array_of({ inner }) });

	const Array shallow = nested.slice(0);
	EXPECT_TRUE(Array(shallow[0]).is_same_instance(inner));
	EXPECT_TRUE(Array(Array(shallow[1])[0]).is_same_instance(inner));

	// The end and step are spelled out only to reach the deep argument. Both levels must be new
	// arrays with equal contents.
	const Array deep = nested.slice(0, INT_MAX, 1, true);
	EXPECT_FALSE(Array(deep[0]).is_same_instance(inner));
	EXPECT_FALSE(Array(deep[1]).is_same_instance(Array(nested[1])));
	EXPECT_FALSE(Array(Array(deep[1])[0]).is_same_instance(inner));
	EXPECT_EQ(variant_text(deep), variant_text(nested));

	Array read_only = array_of({ 1, 2 });
	read_only.make_read_only();
	// The slice is a new array, so the source's read-only state does not carry over.
	EXPECT_FALSE(read_only.slice(0).is_read_only());
}

// ---- Functional operations ----

TEST(ArrayFunctional, FilterKeepsTruthyAnswersAndTheTyping) {
	const Array ints = make_typed_ints();
	const Array kept = ints.filter(test_callable(is_two));
	EXPECT_EQ(variant_text(kept), "[2]");
	EXPECT_EQ(kept.get_typed_builtin(), uint32_t(Variant::INT));

	// Any truthy answer keeps the element: 1, a non-empty String.
	const Array mixed = array_of({ 0, "", "x", 3 });
	EXPECT_EQ(variant_text(mixed.filter(test_callable(identity))), "[\"x\", 3]");
	EXPECT_EQ(variant_text(mixed.filter(test_callable(answer_one))), variant_text(mixed));
	EXPECT_EQ(variant_text(Array().filter(test_callable(answer_one))), "[]");
}

TEST(ArrayFunctional, MapGivesAnUntypedArrayOfAnswers) {
	const Array ints = make_typed_ints();
	const Array texts = ints.map(test_callable([](const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
		r_ret = String(*p_args[0]) + "!";
	}));
	// The answers may be of another type than the elements, here strings from ints, so the
	// source's INT typing must not be kept.
	EXPECT_EQ(texts.get_typed_builtin(), uint32_t(Variant::NIL));
	EXPECT_EQ(variant_text(texts), "[\"0!\", \"1!\", \"2!\", \"3!\"]");
}

TEST(ArrayFunctional, ReduceStartsFromTheFirstElementWithoutAnAccumulator) {
	const TestCallFunction add = [](const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
		r_ret = int64_t(*p_args[0]) + int64_t(*p_args[1]);
	};
	struct Case {
		Array array;
		Variant accumulator;
		Variant result;
		int calls;
	};
	// With a nil accumulator the first element is the start: 1 + 2, then 3 + 3, makes two calls.
	// An accumulator of 0 gives the same 6 in three calls, which shows that 0 counts as given. An
	// empty array returns the accumulator itself without a call.
	const Case cases[] = {
		{ array_of({ 1, 2, 3 }), Variant(), 6, 2 },
		{ array_of({ 5 }), Variant(), 5, 0 },
		{ Array(), Variant(), Variant(), 0 },
		{ array_of({ 1, 2, 3 }), 0, 6, 3 },
		{ array_of({ 1, 2, 3 }), 10, 16, 3 },
		{ Array(), 7, 7, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_text(c.array) + " from " + variant_text(c.accumulator));
		CallLog log;
		const Variant result = c.array.reduce(test_callable(add, &log), c.accumulator);
		// Types are compared separately because an int and a float of the same value compare equal
		// as Variants.
		EXPECT_EQ(result.get_type(), c.result.get_type());
		EXPECT_TRUE(result == c.result);
		EXPECT_EQ(log.calls, c.calls);
	}
}

TEST(ArrayFunctional, AnyAndAllStopAtTheFirstDecidingElement) {
	struct Case {
		Array array;
		bool any;
		int any_calls;
		bool all;
		int all_calls;
	};
	// For [0, 1, 1], any stops at the second element and all at the first. On an empty array any
	// is false and all is true, without a call.
	const Case cases[] = {
		{ Array(), false, 0, true, 0 },
		{ array_of({ 0, 1, 1 }), true, 2, false, 1 },
		{ array_of({ 1, "x", 2.0 }), true, 1, true, 3 },
		{ array_of({ 0, "", Variant() }), false, 3, false, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_text(c.array));
		CallLog any_log;
		EXPECT_EQ(c.array.any(test_callable(identity, &any_log)), c.any);
		EXPECT_EQ(any_log.calls, c.any_calls);
		CallLog all_log;
		EXPECT_EQ(c.array.all(test_callable(identity, &all_log)), c.all);
		EXPECT_EQ(all_log.calls, c.all_calls);
	}
}

TEST(ArrayFunctional, AFailedCallReportsOnceAndStops) {
	const Array a = array_of({ 1, 2, 3, 4, 5 });
	struct Case {
		const char *function;
		const char *returning;
		bool answer; // What the calls before the failing one answer, so the walk goes on.
		const char *result;
		Variant (*run)(const Array &, const Callable &);
	};
	// The lambdas bring the five methods to one signature. "any" needs false from its first two
	// calls and the others true, or the walk could end before the third call fails.
	const Case cases[] = {
		{ "filter", "Array()", true, "[]", [](const Array &p_a, const Callable &p_c) { return Variant(p_a.filter(p_c)); } },
		{ "map", "Array()", true, "[]", [](const Array &p_a, const Callable &p_c) { return Variant(p_a.map(p_c)); } },
		{ "reduce", "Variant()", true, "<null>", [](const Array &p_a, const Callable &p_c) { return p_a.reduce(p_c, 0); } },
		{ "any", "false", false, "false", [](const Array &p_a, const Callable &p_c) { return Variant(p_a.any(p_c)); } },
		{ "all", "false", true, "false", [](const Array &p_a, const Callable &p_c) { return Variant(p_a.all(p_c)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.function);
		CallLog log;
		ErrorCapture ec;
		const Variant result = c.run(a, test_callable(fail_from_call(3, c.answer), &log));
		EXPECT_EQ(log.calls, 3);
		// What the first two calls produced is dropped: filter has accepted two elements by then
		// and still returns an empty array.
		EXPECT_EQ(variant_text(result), c.result);
		if (result.get_type() == Variant::ARRAY) {
			EXPECT_EQ(Array(result).get_typed_builtin(), uint32_t(Variant::NIL));
		}
		expect_failed_call_report(ec, c.function, c.returning, std::string(c.function) == "reduce" ? 2 : 1);
	}
	// A typed source still gives the untyped empty array.
	ErrorCapture ec;
	EXPECT_EQ(make_typed_ints().filter(test_callable(fail_like_argumentless_call)).get_typed_builtin(), uint32_t(Variant::NIL));
}

TEST(ArrayFunctional, CallablesThatChangeTheArrayStayInside) {
	struct Case {
		const char *function;
		bool answer; // Keeps the walk going.
		// Calls expected when the callable appends to the array of two: 2 if the walk is bound to
		// its starting size, 11 if it follows the growth.
		int grown_calls;
		Variant (*run)(const Array &, const Callable &);
	};
	const Case cases[] = {
		{ "filter", true, 2, [](const Array &p_a, const Callable &p_c) { return Variant(p_a.filter(p_c)); } },
		{ "map", true, 2, [](const Array &p_a, const Callable &p_c) { return Variant(p_a.map(p_c)); } },
		{ "reduce", true, 11, [](const Array &p_a, const Callable &p_c) { return p_a.reduce(p_c, 0); } },
		{ "any", false, 11, [](const Array &p_a, const Callable &p_c) { return Variant(p_a.any(p_c)); } },
		{ "all", true, 11, [](const Array &p_a, const Callable &p_c) { return Variant(p_a.all(p_c)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.function);
		const TestCallFunction answer = c.answer ? TestCallFunction(answer_true) : TestCallFunction(answer_false);

		// Each call rebuilds the array one shorter before it reads its argument.
		Array shrinking = array_of({ 1, 2, 3, 4, 5, 6 });
		CallLog shrink_log;
		c.run(shrinking, test_callable(shrink_then(shrinking, [answer](const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
			// The last argument is the element for every method; for reduce the first is the
			// accumulator, which turns into a bool after one call. The copy reads the element
			// after the array was rebuilt, so its storage has to outlive that change.
			const Variant argument_copy = *p_args[p_argcount - 1];
			EXPECT_EQ(argument_copy.get_type(), Variant::INT);
			answer(p_args, p_argcount, r_ret, r_error);
		}),
							 &shrink_log));
		// The size is checked again at each step: after the calls for indexes 0, 1 and 2 the array
		// has 5, 4 and then 3 elements, so index 3 is never visited.
		EXPECT_EQ(shrink_log.calls, 3);
		EXPECT_EQ(shrinking.size(), 3);

		// Growing: filter and map walk the elements they sized their result for, the others
		// follow the array to its new end.
		Array growing = array_of({ 0, 1 });
		CallLog grow_log;
		c.run(growing, test_callable(grow_then(growing, answer), &grow_log));
		EXPECT_EQ(grow_log.calls, c.grown_calls);
	}
}

TEST(ArrayFunctional, FilterAndMapWalkOnlyTheElementsTheyStartedWith) {
	Array a = array_of({ 0, 1 });
	CallLog log;
	const Array mapped = a.map(test_callable(grow_until_ten(a), &log));
	EXPECT_EQ(log.calls, 2);
	EXPECT_EQ(variant_text(mapped), "[false, false]");
	// Two calls added one element each, and neither addition was walked.
	EXPECT_EQ(a.size(), 4);

	Array b = array_of({ 0, 1 });
	// Pushes through its own handle to the same array, so b ends with four elements while the
	// result holds only the original two.
	const Array filtered = b.filter(test_callable([b](const Variant **p_args, int, Variant &r_ret, Callable::CallError &) mutable {
		b.push_back(*p_args[0]);
		r_ret = true;
	}));
	EXPECT_EQ(variant_text(filtered), "[0, 1]");
	EXPECT_EQ(variant_text(b), "[0, 1, 0, 1]");
}

TEST(ArrayFunctional, AWalkOutlivesTheHandleItWasCalledOn) {
	// The callable drops the last other handle's hold by reassigning the very handle walked.
	Array a = array_of({ 1, 2, 3 });
	CallLog log;
	// Captures a by reference, unlike the tests above, so the assignment replaces the handle
	// itself instead of changing the shared elements. All three calls must still come, which
	// requires filter to keep the elements alive on its own.
	const Array kept = a.filter(test_callable([&a](const Variant **, int, Variant &r_ret, Callable::CallError &) {
		a = Array();
		r_ret = true;
	},
		&log));
	EXPECT_EQ(log.calls, 3);
	EXPECT_EQ(variant_text(kept), "[1, 2, 3]");
	EXPECT_TRUE(a.is_empty());
}
