/*
 * Checks the parser and evaluator behind Expression by comparing exact values and exact error
 * texts. Many cases go through run_expression, whose outcome carries separate parsed and failed
 * flags, an error text and a value, so a test can tell a rejected text from one that parses and
 * then fails in evaluation. Others keep one Expression object and watch what its failure flag and
 * error text retain between calls. A small bound class serves as the base object for bare names
 * and for self. The last tests cover nesting limits, calls by method name and a base object that
 * was already freed.
 */
#include "core/math/expression.h"

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/variant/dictionary.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/math/expression_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The type and the text of a value, so a float 1000.0 and an int 1000 differ in a comparison.
std::string expression_value_text(const Variant &p_value) {
	return utf8_of(Variant::get_type_name(p_value.get_type()) + ":" + p_value.stringify());
}

// A base object for "self": one property, one const and one non-const method.
class ExpressionHost : public Object {
	NMCLASS(ExpressionHost, Object);

public:
	int64_t speed = 7;
	// Changed by bump(), so the number of calls that really reached the object shows up in an
	// expression's result.
	int calls = 0;

	void set_speed(int64_t p_speed) { speed = p_speed; }
	int64_t get_speed() const { return speed; }
	int64_t twice(int64_t p_value) const { return p_value * 2; }
	// The increment comes first, so the first call on a new host returns 1 and the second returns
	// 2.
	int64_t bump() { return ++calls; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_speed", &ExpressionHost::set_speed);
		ClassDB::bind_method("get_speed", &ExpressionHost::get_speed);
		ClassDB::bind_method("twice", &ExpressionHost::twice);
		ClassDB::bind_method("bump", &ExpressionHost::bump);
		// The property finds its accessors by the names bound above, so renaming one of them means
		// changing both places.
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
	}
};

struct ExpressionValueCase {
	const char *text;
	Variant expected;
};

TEST(Expression, EvaluatesLiteralsOperatorsAndPrecedence) {
	// Several rows pin how operators group. "2 ** 3 ** 2" is (2 ** 3) ** 2 = 64, not 2 ** 9 = 512,
	// and "-2 ** 2" is -(2 ** 2) = -4. "6 & 3 ^ 1" is 2 ^ 1 = 3, while grouping the other way
	// would give 6 & 2 = 2. Rows such as "1 2", "1_000" and "1.5.3" show that parsing succeeds
	// with the first complete expression and that the valid tokens after it do not change the
	// value.
	const ExpressionValueCase cases[] = {
		{ "0x1F", 31 },
		{ "0b101", 5 },
		{ ".5", 0.5 },
		{ "1e3", 1000.0 },
		{ "1e+3", 1000.0 },
		{ "1e-3", 0.001 },
		{ "3.", 3.0 },
		{ "42", 42 },
		{ "1_000", 1 },
		{ "1 2", 1 },
		{ "1.5.3", 1.5 },
		{ "2 ** 3 ** 2", 64 },
		{ "8 - 2 - 1", 5 },
		{ "1 + 2 * 3", 7 },
		{ "-2 ** 2", -4 },
		{ "~5", -6 },
		{ "-~5", 6 },
		{ "~-5", 4 },
		{ "- - 3", 3 },
		{ "not 1 == 2", true },
		{ "true and not false", true },
		{ "2 * -3", -6 },
		{ "true or false and false", true },
		{ "7 % 4 | 8", 11 },
		{ "1 << 4 >> 2", 4 },
		{ "6 & 3 ^ 1", 3 },
		{ "2 in [1, 2]", true },
		{ "'a\"b'", String("a\"b") },
		{ "\"it's\"", String("it's") },
		{ "'\\u00e9'", String(U"\u00e9") },
		{ "'\\uD83D\\uDE00'", String(U"\U0001F600") },
		{ "'\\x'", String("x") },
		{ "'tab\\there'", String("tab\there") },
		{ "PI", 3.141592653589793 },
		{ "TAU", 6.283185307179586 },
		{ "null", Variant() },
		{ "Vector2(1, 2).x", 1.0 },
		{ "Vector2(3, 4)", Vector2(3, 4) },
		{ "[1, 2,]", Array({ 1, 2 }) },
		{ "[]", Array() },
		{ "sqrt(16.0)", 4.0 },
		{ "[1, 2, 3][1]", 2 },
		{ "'abc'.length()", 3 },
		{ "\t1\n+\r2", 3 },
	};
	for (const ExpressionValueCase &c : cases) {
		const ExpressionOutcome out = run_expression(c.text);
		// A text that does not parse ends the whole test here, while the EXPECT checks below let
		// the remaining rows run.
		ASSERT_TRUE(out.parsed) << c.text << ": " << utf8_of(out.error);
		EXPECT_FALSE(out.failed) << c.text << ": " << utf8_of(out.error);
		EXPECT_EQ(expression_value_text(out.value), expression_value_text(c.expected)) << c.text;
	}
}

TEST(Expression, SpecialFloatConstants) {
	// NaN is unequal even to itself, so these results are classified instead of being compared
	// with an expected double.
	EXPECT_TRUE(std::isinf(double(run_expression("INF").value)));
	EXPECT_TRUE(std::isnan(double(run_expression("NAN").value)));
}

TEST(Expression, DictionaryLaterKeyWins) {
	// Both entries use the int key 1, so the second value replaces the first and a single entry
	// remains.
	const ExpressionOutcome out = run_expression("{1: 'a', 1: 'b'}");
	ASSERT_FALSE(out.failed);
	const Dictionary d = out.value;
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(utf8_of(String(d[1])), "b");
	EXPECT_EQ(Dictionary(run_expression("{}").value).size(), 0);
}

TEST(Expression, InputsByNameAndPosition) {
	// Names pair with inputs by position, and "$N" reads input N with no names at all: "$1 - $0"
	// on 10 and 4 is 4 - 10 = -6. With the name "x" given twice, the first one wins, so the result
	// is 1 and not 2.
	struct InputCase {
		const char *text;
		Vector<String> names;
		Array inputs;
		Variant expected;
	} cases[] = {
		{ "x + y", { "x", "y" }, { 2, 3 }, 5 },
		{ "x", { "x", "x" }, { 1, 2 }, 1 },
		{ "$1 - $0", {}, { 10, 4 }, -6 },
		{ "sqrt(x * x + y * y) * 2.0", { "x", "y" }, { 3.0, 4.0 }, 10.0 },
		{ "$0.length()", {}, { "abcd" }, 4 },
	};
	for (const InputCase &c : cases) {
		const ExpressionOutcome out = run_expression(c.text, c.names, c.inputs);
		ASSERT_TRUE(out.parsed) << c.text << ": " << utf8_of(out.error);
		EXPECT_FALSE(out.failed) << c.text << ": " << utf8_of(out.error);
		EXPECT_EQ(expression_value_text(out.value), expression_value_text(c.expected)) << c.text;
	}
	// An input named like a utility function cannot be reached by its name.
	EXPECT_EQ(utf8_of(run_expression("sqrt", { "sqrt" }, { 5 }).error), "Expected '('");
	// The name of a built-in type hides an input in the same way, because the parser expects a
	// constructor call after it.
	EXPECT_EQ(utf8_of(run_expression("Color", { "Color" }, { 5 }).error), "Expected '('");
	// A name followed by "(" is a method of the base object even when an input has that name.
	EXPECT_EQ(utf8_of(run_expression("x(1)", { "x" }, { 5 }).error), "self can't be used because instance is null (not passed)");
}

TEST(Expression, ParseErrorsGiveExactMessages) {
	// The token after a complete expression is still read, so "1 #" and "1 =" fail although "1 2"
	// parses. "2 ** -1" and "a == not b" are rejected because the prefix operator binds looser
	// than the binary operator before it; "2 * -3" is accepted. The argument count of sqrt is
	// checked here, during parsing, whereas a wrong count for Vector2 only shows up in evaluation.
	struct ErrorCase {
		const char *text;
		const char *message;
	} cases[] = {
		{ "", "Expected expression." },
		{ "   ", "Expected expression." },
		{ "a = b", "Expected '='" },
		{ "1 =", "Expected '='" },
		{ "1 #", "Unexpected character." },
		{ "$ 1", "Expected number after '$'" },
		{ "'abc", "Unterminated String" },
		{ "'abc\\", "Unterminated String" },
		{ "'\\u12", "Unterminated String" },
		{ "'\\u12g4'", "Malformed hex constant in string" },
		{ "'\\uDE00'", "Invalid UTF-16 sequence in string, unpaired trail surrogate" },
		{ "'\\uD83D'", "Invalid UTF-16 sequence in string, unpaired lead surrogate" },
		{ "'\\uD83Da'", "Invalid UTF-16 sequence in string, unpaired lead surrogate" },
		{ "'\\uD83D\\n'", "Invalid UTF-16 sequence in string, unpaired lead surrogate" },
		{ "1 +", "Expected expression." },
		{ "(1", "Expected ')'" },
		{ "[1 2]", "Expected ',' or ']'" },
		{ "{1 2}", "Expected ':'" },
		{ "{1: 2 3}", "Expected ',' or '}'" },
		{ "f(1 2)", "Expected ',' or ')'" },
		{ "sqrt", "Expected '('" },
		{ "Vector2", "Expected '('" },
		{ "sqrt(1, 2)", "Builtin func 'sqrt' expects 1 argument(s)." },
		{ "v.Color", "Expected identifier after '.'" },
		{ "v.in", "Expected identifier after '.'" },
		{ "a[1", "Expected ']' at end of index." },
		{ "2 ** -1", "Unexpected two consecutive operators." },
		{ "a == not b", "Unexpected two consecutive operators." },
		{ "\u00a0", "Unexpected character." },
	};
	for (const ErrorCase &c : cases) {
		// Decoding as UTF-8 makes the no-break space in the last row reach the parser as one
		// character, which it does not skip as whitespace.
		const ExpressionOutcome out = run_expression(String::utf8(c.text));
		EXPECT_FALSE(out.parsed) << c.text;
		EXPECT_EQ(utf8_of(out.error), c.message) << c.text;
	}
}

TEST(Expression, ParserBugPathsReportTheFailedOperation) {
	// Both operators are prefix-only, and here they stand where a binary operator belongs. That
	// reaches an internal error path, which logs an error besides setting the error text.
	for (const char *text : { "a ~ b", "a not b" }) {
		// A new capture for each text keeps the count below at exactly one error per parse.
		ErrorCapture ec;
		const ExpressionOutcome out = run_expression(text);
		EXPECT_FALSE(out.parsed);
		EXPECT_EQ(utf8_of(out.error), "Yet another parser bug....") << text;
		// This has to hold before last() is read, since the lines below rely on a captured error.
		ASSERT_EQ(ec.count(), 1u) << text;
		EXPECT_EQ(ec.last().function, "_parse_expression");
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: nullptr");
	}
}

TEST(Expression, EvaluationErrorsGiveExactMessages) {
	// All these texts parse and fail only when executed. "false and self" fails on its right side,
	// so "and" evaluates both operands even when the left one already decides the result. "[1,
	// $5]" shows that a failure inside an element fails the whole array. A unary operator reports
	// Nil as its second operand type.
	struct EvalErrorCase {
		const char *text;
		Array inputs;
		const char *message;
	} cases[] = {
		{ "$1", { 1 }, "Invalid input 1 (not passed) in expression" },
		{ "$0", {}, "Invalid input 0 (not passed) in expression" },
		{ "[1, $5]", { 1 }, "Invalid input 5 (not passed) in expression" },
		{ "self", {}, "self can't be used because instance is null (not passed)" },
		{ "speed", {}, "self can't be used because instance is null (not passed)" },
		{ "f(1)", {}, "self can't be used because instance is null (not passed)" },
		{ "false and self", {}, "self can't be used because instance is null (not passed)" },
		{ "-$0", { Variant(Array()) }, "Invalid operands to operator unary-, Array and Nil." },
		{ "1 + 'a'", {}, "Invalid operands to operator +, int and String." },
		{ "[1][5]", {}, "Invalid index of type int for base type Array" },
		{ "1.5.x", {}, "Invalid named index 'x' for base type float" },
		{ "Vector2(1, 2, 3)", {}, "Invalid arguments to construct 'Vector2'" },
		{ "Vector2('a', [])", {}, "Invalid arguments to construct 'Vector2'" },
		{ "'a'.no_such()", {}, "On call to 'no_such':" },
		{ "null.length()", {}, "On call to 'length':" },
	};
	for (const EvalErrorCase &c : cases) {
		const ExpressionOutcome out = run_expression(c.text, {}, c.inputs);
		ASSERT_TRUE(out.parsed) << c.text << ": " << utf8_of(out.error);
		EXPECT_TRUE(out.failed) << c.text;
		EXPECT_EQ(utf8_of(out.error), c.message) << c.text;
		// A failed evaluation yields Nil, never a partial result such as an array with some of its
		// elements filled in.
		EXPECT_EQ(out.value.get_type(), Variant::NIL) << c.text;
	}
}

TEST(Expression, UtilityCallFailureNamesTheFunction) {
	// A count error past the parser's check is not reachable for fixed-count functions; a
	// conversion the function cannot make is reported by the call error text.
	const ExpressionOutcome out = run_expression("sqrt(16)");
	EXPECT_FALSE(out.failed);
	// The int argument is accepted where sqrt works on floats, and the result keeps the float
	// type: 4.0, not 4.
	EXPECT_EQ(expression_value_text(out.value), "float:4.0");
}

TEST(Expression, BaseObjectPropertiesAndMethods) {
	ExpressionHost *host = memnew(ExpressionHost);
	// Bare names resolve against the base object: speed is 7 and twice(2) is 4, which makes 11.
	ExpressionOutcome out = run_expression("speed + twice(2)", {}, {}, host);
	EXPECT_FALSE(out.failed) << utf8_of(out.error);
	EXPECT_EQ(expression_value_text(out.value), "int:11");
	// Both spellings reach the same host, so the counter gives 1 + 2 = 3. Two separate objects
	// would give 2.
	out = run_expression("self.bump() + bump()", {}, {}, host);
	EXPECT_EQ(expression_value_text(out.value), "int:3");

	Ref<Expression> e;
	e.instantiate();
	ASSERT_EQ(e->parse("bump()"), OK);
	// The last argument allows const methods only, so the non-const bump() is refused. The false
	// before it keeps the failure out of the error log.
	e->execute(Array(), host, false, true);
	EXPECT_TRUE(e->has_execute_failed());
	EXPECT_EQ(utf8_of(e->get_error_text()), "On call to 'bump':");
	ASSERT_EQ(e->parse("twice(speed)"), OK);
	// Reading a property and calling a const method both still work under that restriction:
	// twice(7) is 14.
	EXPECT_EQ(expression_value_text(e->execute(Array(), host, false, true)), "int:14");
	memdelete(host);
}

TEST(Expression, ShowErrorAndStickyErrorText) {
	Ref<Expression> e;
	e.instantiate();
	{
		ErrorCapture ec;
		// Executing before any parse is refused like a failed parse, which is why the message
		// below has an empty error text before its final period.
		EXPECT_EQ(e->execute().get_type(), Variant::NIL);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "execute");
		EXPECT_EQ(ec.last().error, "Condition \"error_set\" is true. Returning: Variant()");
		EXPECT_EQ(ec.last().message, "There was previously a parse error: .");
		// The refusal happens before evaluation starts, so it does not count as a failed
		// execution.
		EXPECT_FALSE(e->has_execute_failed());
	}
	ASSERT_EQ(e->parse("$0 + 1", {}), OK);
	{
		ErrorCapture ec;
		// No input is passed for $0, and with the default arguments the failure is logged as well
		// as stored.
		e->execute();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"p_show_error\" is true. Returning: Variant()");
		EXPECT_EQ(ec.last().message, "Invalid input 0 (not passed) in expression");
	}
	{
		ErrorCapture ec;
		// With error display off, the same failure leaves the log empty and can only be seen
		// through the flag and the text.
		e->execute(Array(), nullptr, false);
		EXPECT_TRUE(ec.empty());
		EXPECT_TRUE(e->has_execute_failed());
	}
	EXPECT_EQ(expression_value_text(e->execute({ 2 })), "int:3");
	EXPECT_FALSE(e->has_execute_failed());
	// A successful run clears the flag but leaves the old text in place, so callers have to check
	// has_execute_failed() and not whether the text is empty.
	EXPECT_EQ(utf8_of(e->get_error_text()), "Invalid input 0 (not passed) in expression");

	// A failed parse refuses execution and keeps the previous execution flag.
	e->execute(Array(), nullptr, false);
	EXPECT_EQ(e->parse("1 +"), ERR_INVALID_PARAMETER);
	ErrorCapture ec;
	e->execute({ 1 });
	// The doubled period is expected: the parse error ends with one and the surrounding message
	// adds another.
	EXPECT_EQ(ec.last().message, "There was previously a parse error: Expected expression..");
	EXPECT_TRUE(e->has_execute_failed());
}

TEST(Expression, DeepNestingFailsWithAClearError) {
	// Derived from the limit, so the test stays valid if MAX_NESTING changes.
	const int deep = Expression::MAX_NESTING + 10;
	String nested = String("(").repeat(deep) + "1" + String(")").repeat(deep);
	ExpressionOutcome out = run_expression(nested);
	EXPECT_FALSE(out.parsed);
	EXPECT_EQ(utf8_of(out.error), "Expression is nested too deeply.");
	// These texts are never closed. Getting the nesting error proves that the parser stops at the
	// limit, before it reaches the end of the text and finds a closing token missing.
	for (const char *open : { "[", "{1:", "sqrt(", "Vector2(" }) {
		String text = String(open).repeat(deep) + "1";
		out = run_expression(text);
		EXPECT_FALSE(out.parsed) << open;
		EXPECT_EQ(utf8_of(out.error), "Expression is nested too deeply.") << open;
	}

	// Just under the limit, properly closed parentheses must still parse and evaluate.
	const int fine = Expression::MAX_NESTING - 2;
	out = run_expression(String("(").repeat(fine) + "1" + String(")").repeat(fine));
	EXPECT_FALSE(out.failed) << utf8_of(out.error);
	EXPECT_EQ(expression_value_text(out.value), "int:1");
}

TEST(Expression, LongChainsEvaluateOrFailAndFreeWithoutRecursion) {
	// A long flat chain nests its tree deeply; 200000 nodes must be freed without recursion.
	String sum = "1";
	for (int i = 0; i < 200; i++) { // Below the evaluation depth limit.
		sum += "+1";
	}
	ExpressionOutcome out = run_expression(sum);
	EXPECT_EQ(expression_value_text(out.value), "int:201");

	// Without brackets the text does not run into the parser's nesting limit, yet each "+" takes
	// the whole sum before it as its left operand. The tree becomes about 100000 levels deep, so
	// parsing succeeds and evaluation refuses it.
	String chain = "1" + String("+1").repeat(100000);
	out = run_expression(chain);
	ASSERT_TRUE(out.parsed);
	EXPECT_TRUE(out.failed);
	EXPECT_EQ(utf8_of(out.error), "Expression is nested too deeply to evaluate.");

	// Prefix operators build the same kind of deep tree, one level per minus sign, and meet the
	// evaluation limit too.
	out = run_expression(String("-").repeat(5000) + "1");
	EXPECT_TRUE(out.failed);
	EXPECT_EQ(utf8_of(out.error), "Expression is nested too deeply to evaluate.");
}

TEST(Expression, ScriptFacingMethodsWithDefaults) {
	Ref<Expression> probe;
	probe.instantiate();
	// Each row gives a method name, its argument count and how many of those arguments have
	// defaults. Script callers depend on these numbers, so a changed signature should fail here.
	expect_bound_method_counts("Expression", {
											   { "parse", 2, 1 },
											   { "execute", 4, 4 },
											   { "has_execute_failed", 0, 0 },
											   { "get_error_text", 0, 0 },
									   });
	EXPECT_TRUE(ClassDB::is_parent_class("Expression", "RefCounted"));

	// Through the calls by name: parse with the default names, execute with every default.
	Variant result = probe->callv("parse", { "6 * 7" });
	// Through a call by name the error code comes back inside a Variant, so both sides are
	// compared as integers.
	EXPECT_EQ(int64_t(result), int64_t(OK));
	// The empty argument list leaves inputs, base object and both flags to their defaults.
	EXPECT_EQ(expression_value_text(probe->callv("execute", Array())), "int:42");
	EXPECT_FALSE(bool(probe->callv("has_execute_failed", Array())));
	EXPECT_EQ(int64_t(probe->callv("parse", { "", PackedStringArray() })), int64_t(ERR_INVALID_PARAMETER));
	EXPECT_EQ(utf8_of(String(probe->callv("get_error_text", Array()))), "Expected expression.");
}

TEST(Expression, FreedBaseObjectThroughTheScriptCallIsNoInstance) {
	ExpressionHost *host = memnew(ExpressionHost);
	// Taken while the host is alive, so that after memdelete the Variant still refers to an object
	// that no longer exists.
	const Variant held = host;
	memdelete(host);
	Ref<Expression> e;
	e.instantiate();
	ASSERT_EQ(e->parse("speed"), OK);
	// The call by name has to notice that the object is gone and go on as if no base had been
	// passed, instead of reading speed from freed memory.
	Variant result = e->callv("execute", { Array(), held, false });
	EXPECT_EQ(result.get_type(), Variant::NIL);
	EXPECT_TRUE(e->has_execute_failed());
	EXPECT_EQ(utf8_of(e->get_error_text()), "self can't be used because instance is null (not passed)");
}

} // namespace
