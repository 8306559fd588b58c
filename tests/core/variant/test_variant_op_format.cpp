/*
 * Checks the modulo operator with a text on its left, which formats the right operand into it. An
 * Array on the right supplies its elements as the values, while other operands count as one value.
 * FormatCase rows go through expect_format, which runs the checked, validated and raw forms; the
 * raw_format helper serves cases that need bare operands, such as null pointers. The forms differ
 * on failure, so expect_format checks a different outcome for the checked and validated ones.
 */
#include "core/variant/variant_op.h"

#include "core/object/object.h"
#include "core/variant/callable.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const NOT_ALL_CONVERTED = "not all arguments converted during string formatting";
const char *const NOT_ENOUGH = "not enough arguments for format string";

// One table row. The format is a Variant because both String and StringName may stand on the left,
// and each has its own cells.
struct FormatCase {
	Variant format;
	Variant values;
	bool ok;
	// The formatted text, or the formatter's message on failure.
	const char *expected;
	const char *what;
};

// Runs the three forms. On success all give the text; on failure the checked form gives the
// message with validity false, the raw form the message, and the validated form leaves the
// format text and reports "String formatting error: <message>.".
void expect_format(const FormatCase &p_case) {
	SCOPED_TRACE(p_case.what);
	const Variant::Type left = p_case.format.get_type();
	const Variant::Type right = p_case.values.get_type();
	EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_MODULE, left, right), Variant::STRING);
	ErrorCapture ec;

	// Starts as the wrong answer, so evaluate has to set it in both outcomes.
	bool valid = !p_case.ok;
	Variant result = 7;
	Variant::evaluate(Variant::OP_MODULE, p_case.format, p_case.values, result, valid);
	EXPECT_EQ(valid, p_case.ok);
	ASSERT_EQ(result.get_type(), Variant::STRING);
	EXPECT_EQ(utf8_of(result), p_case.expected);
	// Even a failed format reports nothing here, since the flag and the message already tell the
	// caller.
	EXPECT_TRUE(ec.empty());

	Variant validated = "left over";
	Variant::get_validated_operator_evaluator(Variant::OP_MODULE, left, right)(&p_case.format, &p_case.values, &validated);
	ASSERT_EQ(validated.get_type(), Variant::STRING);
	if (p_case.ok) {
		EXPECT_EQ(utf8_of(validated), p_case.expected);
		EXPECT_TRUE(ec.empty());
	} else {
		// The validated form has no validity flag to return, so the failure shows up as one
		// reported error and the unformatted text.
		EXPECT_EQ(utf8_of(validated), utf8_of(p_case.format));
		ASSERT_EQ(ec.count(), 1u);
		// These strings are compared literally: renaming the reporting function or rewording its
		// message fails the test.
		EXPECT_EQ(ec.last().function, "validated_evaluate");
		EXPECT_EQ(ec.last().error, "Method/function failed.");
		EXPECT_EQ(ec.last().message, std::string("String formatting error: ") + p_case.expected + ".");
		EXPECT_FALSE(ec.last().editor_notify);
		EXPECT_EQ(ec.last().type, ERR_HANDLER_ERROR);
		ec.clear();
	}
}

// The raw form of one cell on bare operands.
String raw_format(Variant::Type p_left, Variant::Type p_right, const void *p_format, const void *p_value) {
	// Must be a constructed String, as the evaluator receives it as a bare pointer and assigns to
	// it.
	String result = "left over";
	Variant::get_ptr_operator_evaluator(Variant::OP_MODULE, p_left, p_right)(p_format, p_value, &result);
	return result;
}

} // namespace

TEST(VariantOperatorFormat, ValuesFromTheRightOperand) {
	Dictionary dictionary;
	dictionary["k"] = 1;
	// An Array is opened one level deep: [1, "b"] fills two directives, while the inner array of
	// [[1, 2]] fills one and prints as [1, 2]. A packed array is not opened, so two directives
	// with two packed strings fail for lack of values. Nil counts as a value too, so a format
	// without directives accepts an empty array but not nil.
	const FormatCase cases[] = {
		{ "plain", Array(), true, "plain", "no directive, empty array" },
		{ "", Array(), true, "", "empty format, empty array" },
		{ "%s and %s", array_of({ 1, "b" }), true, "1 and b", "array elements in order" },
		{ "%d-%d", array_of({ 1, 2, 3 }), false, NOT_ALL_CONVERTED, "values left over" },
		{ "%s", array_of({ array_of({ 1, 2 }) }), true, "[1, 2]", "an inner array is one value" },
		{ "plain", Variant(), false, NOT_ALL_CONVERTED, "nil is one value" },
		{ "%s", Variant(), true, "<null>", "nil formatted" },
		{ "plain", 5, false, NOT_ALL_CONVERTED, "no directive, one value" },
		{ "%d%%", 42, true, "42%", "int" },
		{ "%.2f", 1.5, true, "1.50", "float" },
		{ "%s", true, true, "true", "bool" },
		{ "%s", StringName("name"), true, "name", "name value" },
		{ "%s", dictionary, true, "{ \"k\": 1 }", "a dictionary is one value" },
		{ "%s %s", PackedStringArray({ "a", "b" }), false, NOT_ENOUGH, "a packed array is one value" },
		{ "%s", PackedStringArray({ "a", "b" }), true, "[\"a\", \"b\"]", "packed array formatted" },
		{ "%v", Vector2i(1, 2), true, "(1.000000, 2.000000)", "vector" },
		{ "%d", "text", false, "a number is required", "wrong kind of value" },
		{ "%", Array(), false, "incomplete format", "incomplete directive" },
		{ StringName("%d!"), 3, true, "3!", "name as format" },
		{ StringName("plain"), 3, false, NOT_ALL_CONVERTED, "name as format fails" },
		{ StringName(), Array(), true, "", "empty name, empty array" },
		{ StringName(), 1, false, NOT_ALL_CONVERTED, "empty name with a value" },
	};
	for (const FormatCase &c : cases) {
		expect_format(c);
	}
}

TEST(VariantOperatorFormat, EveryRightTypeHasACellForTextsOnly) {
	// Takes in NIL and OBJECT as well, so a newly added type without format cells fails here. A
	// NodePath on the left has no cell with any type.
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		SCOPED_TRACE(t);
		EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_MODULE, Variant::STRING, Variant::Type(t)), Variant::STRING);
		EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_MODULE, Variant::STRING_NAME, Variant::Type(t)), Variant::STRING);
		EXPECT_EQ(Variant::get_operator_return_type(Variant::OP_MODULE, Variant::NODE_PATH, Variant::Type(t)), Variant::NIL);
	}
	bool valid = true;
	Variant result = 1;
	// The text has to be on the left; with the operands swapped there is no such operator.
	Variant::evaluate(Variant::OP_MODULE, 1, "%s", result, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(result.get_type(), Variant::NIL);
}

TEST(VariantOperatorFormat, ObjectsAreOneValue) {
	Object *object = memnew(Object);
	// The Variant refers to a plain Object without owning it, so the object can be deleted while
	// this still points to it.
	const Variant held = object;
	bool valid = false;
	Variant result;
	Variant::evaluate(Variant::OP_MODULE, "%s", held, result, valid);
	EXPECT_TRUE(valid);
	const String live = result;
	// The text for a live object is not fixed here; it must just differ from that of nil.
	EXPECT_NE(utf8_of(live), "<null>");

	// From here on held refers to freed memory, and formatting must notice that without reading
	// the object.
	memdelete(object);
	// Freed: formatted as a null object.
	expect_format({ "%s", held, true, "<Object#null>", "freed object" });
	expect_format({ StringName("%s"), held, true, "<Object#null>", "freed object, name format" });

	// The raw form: a null slot, or a null pointer, is a null object.
	const String format = "%s";
	// A raw object operand is the address of an Object pointer, so two things can be null: the
	// pointer stored there and the address itself.
	const Object *none = nullptr;
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::OBJECT, &format, nullptr)), "<Object#null>");
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::OBJECT, &format, &none)), "<Object#null>");
}

TEST(VariantOperatorFormat, RawFormsTakeBareValues) {
	const String format = "%s";
	const StringName name_format = "%s";
	const String plain = "plain";
	const bool yes = true;
	// Raw operands travel as untyped pointers and nothing converts them, so the variables need the
	// exact payload types: int64_t for INT and double for FLOAT.
	const int64_t number = -7;
	const double half = 0.5;
	const Array values = array_of({ "x" });
	// Declared as a byte because a bool variable cannot properly hold 2.
	const uint8_t odd_true = 2; // Any non-zero byte is true.

	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::BOOL, &format, &yes)), "true");
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::BOOL, &format, &odd_true)), "true");
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::INT, &format, &number)), "-7");
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::FLOAT, &format, &half)), "0.5");
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING_NAME, Variant::ARRAY, &name_format, &values)), "x");
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::NIL, &format, nullptr)), "<null>");
	// A failure leaves the formatter's message, unflagged and unreported.
	ErrorCapture ec;
	EXPECT_EQ(utf8_of(raw_format(Variant::STRING, Variant::NIL, &plain, nullptr)), NOT_ALL_CONVERTED);
	EXPECT_TRUE(ec.empty());
}

TEST(VariantOperatorFormat, ResultMayBeAnOperand) {
	Variant format = "%d+%d";
	bool valid = false;
	// The format text is read from the slot the result goes to, so the new text must be complete
	// before the old one is replaced.
	Variant::evaluate(Variant::OP_MODULE, format, array_of({ 1, 2 }), format, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8_of(format), "1+2");

	Variant values = array_of({ 3 });
	// Here the slot holds the array of values; overwriting it drops a reference to that array, so
	// the values must have been used by then.
	Variant::evaluate(Variant::OP_MODULE, Variant("%d"), values, values, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8_of(values), "3");
}
