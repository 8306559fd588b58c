/*
 * Checks what the Array searches return and which errors they report, for plain and typed arrays.
 * Most tests walk a table of cases and name the running case with SCOPED_TRACE, so a failure shows
 * its inputs. An ErrorCapture gathers the errors raised during its scope, which lets a test demand
 * silence or compare the exact report. Callables built with test_callable drive the custom
 * searches, and a CallLog counts how often they ran. The exact error texts are part of what is
 * pinned, so rewording a condition in Array breaks these tests.
 */
#include "core/math/math_funcs.h"
#include "core/variant/array.h"
#include "tests/core/variant/array_test_callables.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

// Rebuilds the report of a refused probe, which quotes the source condition together with the word
// passed to validate. For "count" and "0" the result is: Condition "!_p->typed.validate(value,
// "count")" is true. Returning: 0.
std::string validate_condition(const char *p_word, const char *p_returning) {
	return std::string("Condition \"!_p->typed.validate(value, \"") + p_word + "\")\" is true. Returning: " + p_returning;
}

} // namespace

TEST(ArraySearch, FindStartsAtFromAndNeverCountsFromTheEnd) {
	const Array a = array_of({ 1, 2, 3, 2 });
	struct Case {
		int from;
		int found;
	};
	// Starting at 2 skips the match at index 1 and lands on 3. A start of 4 equals the size, so
	// nothing is left to scan, and a negative start gives -1 even though 2 is present.
	const Case cases[] = { { 0, 1 }, { 1, 1 }, { 2, 3 }, { 3, 3 }, { 4, -1 }, { 100, -1 }, { -1, -1 }, { INT_MIN, -1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.from);
		EXPECT_EQ(a.find(2, c.from), c.found);
	}
	EXPECT_EQ(a.find(9), -1);
}

TEST(ArraySearch, RfindStartsInsideTheArrayWhateverFromSays) {
	// With equal elements everywhere, the returned index is the start index that rfind settled on.
	const Array a = array_of({ 7, 7, 7 });
	struct Case {
		int from;
		int found;
	};
	// Any start outside the array, on either side, starts at the last element.
	const Case cases[] = { { 10, 2 }, { -1, 2 }, { -4, 2 }, { INT_MIN, 2 }, { INT_MAX, 2 }, { -2, 1 }, { -3, 0 }, { 0, 0 }, { 1, 1 } };
	// Negative starts count from the end: -2 becomes 3 - 2 = 1 and -3 becomes 0. With -4 the sum
	// is still -1, outside the array, so the walk begins at index 2.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.from);
		EXPECT_EQ(a.rfind(7, c.from), c.found);
	}
	// The walk goes down from index 1, so the 3 at index 2 is out of its reach.
	EXPECT_EQ(array_of({ 1, 2, 3 }).rfind(3, 1), -1);
}

TEST(ArraySearch, ProbeIsConvertedByTheTypingBeforeComparing) {
	const Array floats = typed_array_of(Variant::FLOAT, { 0.5, 1.0, 1.0 });
	// The int 1 becomes 1.0 before the comparison, which is why it matches here but the reverse
	// mix on the untyped array below does not.
	EXPECT_EQ(floats.find(1), 1);
	EXPECT_EQ(floats.rfind(1), 2);
	EXPECT_EQ(floats.count(1), 2);
	EXPECT_TRUE(floats.has(1));
	EXPECT_EQ(floats.bsearch(1), 1);

	// Untyped: equality needs equal types.
	const Array ints = array_of({ 1 });
	EXPECT_EQ(ints.find(1.0), -1);
	EXPECT_EQ(ints.count(1.0), 0);

	// String and StringName of one text match, typed or not.
	EXPECT_EQ(array_of({ 0, "a" }).find(StringName("a")), 1);
	EXPECT_EQ(array_of({ StringName("a") }).count("a"), 1);
	const Array names = typed_array_of(Variant::STRING_NAME, { StringName("x"), StringName("y") });
	EXPECT_EQ(names.find("y"), 1);
	const Array strings = typed_array_of(Variant::STRING, { "x", "y" });
	EXPECT_TRUE(strings.has(StringName("x")));
}

TEST(ArraySearch, NanFindsNan) {
	// By IEEE rules NAN == NAN is false, so a search built on plain float equality would give -1
	// and a count of 0 here.
	const Array a = array_of({ 1.0, NAN });
	EXPECT_EQ(a.find(NAN), 1);
	EXPECT_EQ(a.rfind(NAN), 1);
	EXPECT_EQ(a.count(NAN), 1);
}

TEST(ArraySearch, RefusedProbeReportsTwice) {
	const Array empty_strings = typed_array_of(Variant::STRING, {});
	{
		// An empty array answers find and rfind before looking at the probe.
		ErrorCapture ec;
		EXPECT_EQ(empty_strings.find(5), -1);
		EXPECT_EQ(empty_strings.rfind(5), -1);
		EXPECT_TRUE(ec.empty());
	}
	const Array strings = typed_array_of(Variant::STRING, { "a" });
	struct Case {
		const char *function;
		const char *word;
		const char *returning;
		// Returns true when the search gave its fallback value. The lambdas capture nothing, so
		// they convert to this plain function pointer.
		bool (*run)(const Array &);
	};
	const Case cases[] = {
		{ "find", "find", "-1", [](const Array &a) { return a.find(5) == -1; } },
		{ "rfind", "rfind", "-1", [](const Array &a) { return a.rfind(5) == -1; } },
		{ "count", "count", "0", [](const Array &a) { return a.count(5) == 0; } },
		{ "has", "use 'has'", "false", [](const Array &a) { return !a.has(5); } },
		{ "bsearch", "binary search", "-1", [](const Array &a) { return a.bsearch(5) == -1; } },
		{ "bsearch_custom", "custom binary search", "-1", [](const Array &a) { return a.bsearch_custom(5, test_callable(compare_less), true) == -1; } },
	};
	for (const Case &c : cases) {
		for (const Array *a : { &strings, &empty_strings }) {
			// On an empty array these two return before validating, so the two reports expected
			// below would not appear.
			if (a->is_empty() && (std::string(c.function) == "find" || std::string(c.function) == "rfind")) {
				continue;
			}
			SCOPED_TRACE(std::string(c.function) + (a->is_empty() ? " on empty" : ""));
			ErrorCapture ec;
			EXPECT_TRUE(c.run(*a));
			// ASSERT rather than EXPECT, because the lines below index both entries. The validator
			// reports the type mismatch first, then the search method reports that validation
			// failed.
			ASSERT_EQ(ec.count(), 2u);
			EXPECT_EQ(ec[0].function, "_internal_validate");
			EXPECT_EQ(ec[0].message, std::string("Attempted to ") + c.word + " a variable of type 'int' into a TypedArray of type 'String'.");
			EXPECT_EQ(ec[1].function, c.function);
			EXPECT_EQ(ec[1].error, validate_condition(c.word, c.returning));
			EXPECT_EQ(ec[1].message, "");
		}
	}
}

TEST(ArraySearch, BsearchFindsBothEndsOfARun) {
	const Array a = array_of({ 1, 2, 2, 3 });
	struct Case {
		Variant value;
		bool before;
		int index;
	};
	// The index is an insertion point, not a sign that the value exists: before gives the first
	// slot whose element is not less than the value, otherwise the slot after the last equal one.
	// For 2 in {1, 2, 2, 3} that is 1 and 3; the absent 2.5 gives 3 and the absent 9 gives the
	// size, 4. The floats show that ordering mixes int and float, unlike the equality used by
	// find.
	const Case cases[] = {
		{ 2, true, 1 },
		{ 2, false, 3 },
		{ 0, true, 0 },
		{ 0, false, 0 },
		{ 9, true, 4 },
		{ 9, false, 4 },
		{ 2.5, true, 3 },
		{ 1.0, false, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.value).utf8().get_data() + std::string(c.before ? " before" : " after"));
		EXPECT_EQ(a.bsearch(c.value, c.before), c.index);
		// With a plain less-than callable the custom search has to agree with the built-in one on
		// the whole table.
		EXPECT_EQ(a.bsearch_custom(c.value, test_callable(compare_less), c.before), c.index);
	}
	EXPECT_EQ(Array().bsearch(5), 0);
	EXPECT_EQ(Array().bsearch_custom(5, test_callable(compare_less)), 0);
	// Descending order through the callable.
	EXPECT_EQ(array_of({ 9, 5, 5, 1 }).bsearch_custom(5, test_callable(compare_greater), true), 1);
	// Here "less" means "sorts earlier", so the callable must match the order the array is already
	// in.
	EXPECT_EQ(array_of({ 9, 5, 5, 1 }).bsearch_custom(5, test_callable(compare_greater), false), 3);
}

TEST(ArraySearch, BsearchCustomCountsAFailedComparisonAsNotLess) {
	ErrorCapture ec;
	// Reading the failures as "not less" keeps pulling the upper bound down, so the search ends at
	// 0 although 2 sits at index 1.
	EXPECT_EQ(array_of({ 1, 2, 3 }).bsearch_custom(2, test_callable(fail_like_argumentless_call), true), 0);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().error, "Condition \"err.error != Callable::CallError::CALL_OK\" is true. Returning: false");
}

TEST(ArraySearch, MinAndMaxKeepTheEarliestOfTies) {
	struct Case {
		Array array;
		Variant min;
		Variant max;
	};
	const Case cases[] = {
		{ array_of({ 3, 1, 1 }), 1, 3 },
		{ array_of({ 1, 2.5 }), 1, 2.5 },
		{ array_of({ "b", "a", "c" }), "a", "c" },
		{ array_of({ 4 }), 4, 4 },
		{ Array(), Variant(), Variant() },
		// No "<" between an int and a String: NIL, silently.
		{ array_of({ 3, "a" }), Variant(), Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(Variant(c.array)).utf8().get_data());
		ErrorCapture ec;
		const Variant min = c.array.min();
		const Variant max = c.array.max();
		// The type is checked apart from the value because an int and a float of equal value
		// compare equal with ==, so a 1.0 returned for 1 would pass unnoticed.
		EXPECT_EQ(min.get_type(), c.min.get_type());
		EXPECT_TRUE(min == c.min);
		EXPECT_EQ(max.get_type(), c.max.get_type());
		EXPECT_TRUE(max == c.max);
		EXPECT_TRUE(ec.empty());
	}
	// Ties keep the earliest index: the two equal values are told apart by type.
	EXPECT_EQ(array_of({ 2, 1, 1.0 }).min().get_type(), Variant::INT);
	EXPECT_EQ(array_of({ 1.0, 2, 2.0 }).max().get_type(), Variant::INT);
}

TEST(ArraySearch, PickRandomDrawsOnceFromTheGlobalGenerator) {
	Math::seed(1234);
	// Records the first two draws of the seed; seeding again with the same number replays them, so
	// the test can predict what pick_random will consume.
	const uint32_t first = Math::rand();
	const uint32_t second = Math::rand();

	Math::seed(1234);
	EXPECT_EQ(int(array_of({ "only" }).pick_random() == Variant("only")), 1);
	// Getting the second draw proves that the one-element array still used up the first, though
	// there was nothing to choose.
	EXPECT_EQ(Math::rand(), second);

	Math::seed(1234);
	const Array a = array_of({ 10, 11, 12, 13, 14 });
	// Element i holds 10 + i, so the value reveals the index, which is the draw modulo the size. A
	// draw of 7 would give index 2 and the value 12.
	EXPECT_EQ(int(a.pick_random()), 10 + int(first % 5));

	ErrorCapture ec;
	EXPECT_EQ(Array().pick_random().get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "pick_random");
	EXPECT_EQ(ec.last().error, "Condition \"_p->array.is_empty()\" is true. Returning: Variant()");
	EXPECT_EQ(ec.last().message, "Can't take value from empty array.");
}

TEST(ArraySearch, FindCustomNeedsABoolAnswer) {
	const Array a = array_of({ 1, 2, 3, 2 });
	EXPECT_EQ(a.find_custom(test_callable(is_two)), 1);
	EXPECT_EQ(a.find_custom(test_callable(is_two), 2), 3);
	EXPECT_EQ(a.find_custom(test_callable(is_two), 4), -1);
	EXPECT_EQ(a.rfind_custom(test_callable(is_two)), 3);
	EXPECT_EQ(a.rfind_custom(test_callable(is_two), 2), 1);
	// 4 - 10 is still below zero, so the start falls back to the last index, 3, which matches at
	// once.
	EXPECT_EQ(a.rfind_custom(test_callable(is_two), -10), 3);
	EXPECT_EQ(Array().rfind_custom(test_callable(is_two)), -1);

	// A negative start answers at once, without a call.
	CallLog log;
	EXPECT_EQ(a.find_custom(test_callable(is_two, &log), -1), -1);
	EXPECT_EQ(log.calls, 0);

	struct Case {
		const char *function;
		const char *returning;
		int (*run)(const Array &);
	};
	// Both searches return -1, yet the reports differ because they quote the return expression as
	// written: a variable named ret in one, the literal -1 in the other.
	const Case cases[] = {
		{ "find_custom", "ret", [](const Array &p_a) { return p_a.find_custom(test_callable(answer_one)); } },
		{ "rfind_custom", "-1", [](const Array &p_a) { return p_a.rfind_custom(test_callable(answer_one)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.function);
		ErrorCapture ec;
		EXPECT_EQ(c.run(a), -1);
		// One report for four elements: an answer that is not a bool ends the walk and is not
		// taken as true or false.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, c.function);
		EXPECT_EQ(ec.last().error, std::string("Condition \"res.get_type() != Variant::Type::BOOL\" is true. Returning: ") + c.returning);
		EXPECT_EQ(ec.last().message, std::string("Error on method from '") + c.function + "': Return type of callable must be boolean.");
	}
}

TEST(ArraySearch, FindCustomReportsAFailedCall) {
	const Array a = array_of({ 1, 2 });
	struct Case {
		const char *function;
		const char *returning;
		int (*run)(const Array &, CallLog *);
	};
	const Case cases[] = {
		{ "find_custom", "ret", [](const Array &p_a, CallLog *p_log) { return p_a.find_custom(test_callable(fail_like_argumentless_call, p_log)); } },
		{ "rfind_custom", "-1", [](const Array &p_a, CallLog *p_log) { return p_a.rfind_custom(test_callable(fail_like_argumentless_call, p_log)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.function);
		CallLog log;
		ErrorCapture ec;
		EXPECT_EQ(c.run(a, &log), -1);
		// The array has two elements, so a single call shows that the first failure stops the
		// search.
		EXPECT_EQ(log.calls, 1);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, c.function);
		EXPECT_EQ(ec.last().error, std::string("Method/function failed. Returning: ") + c.returning);
		EXPECT_EQ(ec.last().message, std::string("Error calling method from '") + c.function + "': 'Object::test_method': Method expected 0 argument(s), but called with 1.");
	}
}

TEST(ArraySearch, PredicateThatChangesTheArrayStaysInside) {
	// Each call rebuilds the array one shorter before it reads its argument: the argument must
	// stay readable and the walk must stop at the array's new end.
	struct Case {
		bool backward;
		int target;
		int found;
		int calls;
		int size_after;
	};
	// Forward for 2: the calls leave 5 and then 4 elements, and the second call matches index 1.
	// Forward for 6: after three calls the size is 3, so index 3 is past the end and the 6 is not
	// reached. Backward for 2: indexes 5 down to 1 take five calls and leave one element, yet the
	// match still reports index 1.
	const Case cases[] = {
		{ false, 2, 1, 2, 4 },
		{ false, 6, -1, 3, 3 },
		{ true, 2, 1, 5, 1 },
		{ true, 9, -1, 6, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.backward ? "rfind_custom " : "find_custom ") + std::to_string(c.target));
		// Built anew for each case, since the predicate shrinks the very array being searched.
		Array a = array_of({ 1, 2, 3, 4, 5, 6 });
		CallLog log;
		const Callable predicate = test_callable(shrink_then_equals(a, c.target), &log);
		EXPECT_EQ(c.backward ? a.rfind_custom(predicate) : a.find_custom(predicate), c.found);
		EXPECT_EQ(log.calls, c.calls);
		EXPECT_EQ(a.size(), c.size_after);
	}

	// A growing array is followed to its new end.
	Array grown = array_of({ 0 });
	CallLog grow_log;
	EXPECT_EQ(grown.find_custom(test_callable(grow_until_ten(grown), &grow_log)), 10);
	// Indexes 0 to 10 make eleven calls, so the size must be read again as the walk goes on.
	EXPECT_EQ(grow_log.calls, 11);

	// The binary search keeps reading the elements it started with.
	Array cleared = array_of({ 3, 1, 2 });
	// The middle element 1 is less than 2, which leaves index 2, where 2 is not less than itself.
	// Reaching that answer needs the original elements, although the array ends up empty.
	EXPECT_EQ(cleared.bsearch_custom(2, test_callable(clear_then_less(cleared))), 2);
	EXPECT_TRUE(cleared.is_empty());
}
