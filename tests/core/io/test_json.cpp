/*
 * Tests JSON in both directions and then its script bindings. The writing tests turn Variants into
 * text through the json() helper and compare it with literals, including containers that hold
 * themselves, change while being written or nest too deeply. The parsing tests run a fresh parser
 * through json_parse() and look at the error, message, line and data it leaves, while one test
 * reuses a single parser to show what survives between parses. Several tests close the loop by
 * writing parsed data again, which works because parsed numbers are floats and print with a
 * decimal point.
 */
#include "core/io/json.h"

#include "core/math/random_pcg.h"

#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/variant/container_fixtures.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// Keys are sorted unless a test asks otherwise; passing false for p_sort_keys makes the order
// inside the dictionary visible in the text.
std::string json(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = true, bool p_full_precision = false) {
	return utf8_of(JSON::stringify(p_value, p_indent, p_sort_keys, p_full_precision));
}

} // namespace

// The compact form has up to 15 significant digits and the full one up to 18: a third gives
// 0.333333333333333 or 0.333333333333333315. Floats keep a decimal point, so 1 and 1.0 differ in
// the text. The sign of -0.0 and the value 1e-40 are lost in both forms. nan and -inf come out as
// bare words. Types without a JSON form, such as Vector2, become a quoted string, and so does
// PackedByteArray, unlike the packed arrays in the next test.
TEST(JSONStringify, Scalars) {
	const double inf = std::numeric_limits<double>::infinity();
	const struct {
		Variant value;
		const char *compact;
		const char *full_precision;
	} cases[] = {
		{ Variant(), "null", "null" },
		{ true, "true", "true" },
		{ false, "false", "false" },
		{ 1, "1", "1" },
		{ int64_t(-42), "-42", "-42" },
		{ std::numeric_limits<int64_t>::min(), "-9223372036854775808", "-9223372036854775808" },
		{ 1.0, "1.0", "1.0" },
		{ 0.0, "0.0", "0.0" },
		{ -0.0, "0.0", "0.0" },
		{ 0.1, "0.1", "0.100000000000000006" },
		{ 1234.5678, "1234.5678", "1234.56780000000003" },
		{ 1.0 / 3.0, "0.333333333333333", "0.333333333333333315" },
		{ 100.0, "100.0", "100.0" },
		{ 1e20, "100000000000000000000.0", "100000000000000000000.0" },
		{ 1e-5, "0.00001", "0.0000100000000000000008" },
		{ 1e-40, "0.0", "0.0" },
		{ std::nan(""), "nan", "nan" },
		{ -inf, "-inf", "-inf" },
		{ "a\"b\\c\nd\te", "\"a\\\"b\\\\c\\nd\\te\"", "\"a\\\"b\\\\c\\nd\\te\"" },
		{ StringName("name"), "\"name\"", "\"name\"" },
		{ "\b\f\r then a run longer than sixteen characters\"", "\"\\b\\f\\r then a run longer than sixteen characters\\\"\"", "\"\\b\\f\\r then a run longer than sixteen characters\\\"\"" },
		// A vertical tab has no short JSON escape: written as \u000b so that the text reads back.
		{ "v\vt\\v", "\"v\\u000bt\\\\v\"", "\"v\\u000bt\\\\v\"" },
		{ Vector2(1, 2), "\"(1.0, 2.0)\"", "\"(1.0, 2.0)\"" },
		{ PackedByteArray({ 1, 2 }), "\"[1, 2]\"", "\"[1, 2]\"" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(json(c.value), c.compact);
		EXPECT_EQ(json(c.value, "", true, true), c.full_precision);
	}
	// Non-ASCII and other control characters pass unescaped.
	EXPECT_EQ(JSON::stringify(String(U"é\u0001")), String(U"\"é\u0001\""));
}

// An empty array stays "[]" when indented, but an empty dictionary gets a blank line between its
// braces.
TEST(JSONStringify, ContainersAndLayout) {
	Dictionary members;
	members["b"] = 1;
	members["a"] = 2;
	EXPECT_EQ(json(members), "{\"a\":2,\"b\":1}");
	EXPECT_EQ(json(members, "", false), "{\"b\":1,\"a\":2}");

	Array pair;
	pair.push_back(1);
	pair.push_back(2);
	EXPECT_EQ(json(pair), "[1,2]");
	EXPECT_EQ(json(pair, "  "), "[\n  1,\n  2\n]");

	EXPECT_EQ(json(Array()), "[]");
	EXPECT_EQ(json(Array(), "  "), "[]");
	EXPECT_EQ(json(Dictionary()), "{}");
	EXPECT_EQ(json(Dictionary(), "  "), "{\n\n}");

	// Nested, indented, keys of mixed types sorted by type number, then converted to text.
	Dictionary nested;
	nested["list"] = pair;
	nested[2] = Dictionary();
	nested[StringName("k")] = true;
	// The members were inserted as list, 2, k and are written as 2, k, list. The integer key turns
	// into the string "2", since JSON keys must be strings.
	EXPECT_EQ(json(nested, "\t"), "{\n\t\"2\": {\n\n\t},\n\t\"k\": true,\n\t\"list\": [\n\t\t1,\n\t\t2\n\t]\n}");

	// Packed arrays of numbers and strings are JSON arrays.
	EXPECT_EQ(json(PackedInt32Array({ 1, -2 })), "[1,-2]");
	EXPECT_EQ(json(PackedInt64Array({ 3 })), "[3]");
	EXPECT_EQ(json(PackedFloat64Array({ 0.5, 2 })), "[0.5,2.0]");
	// 0.1f is widened to a double before it is written, so its rounding error shows within the 15
	// digits.
	EXPECT_EQ(json(PackedFloat32Array({ 0.1f })), "[0.100000001490116]");
	EXPECT_EQ(json(PackedStringArray({ "x", "y" })), "[\"x\",\"y\"]");
	EXPECT_EQ(json(PackedInt32Array()), "[]");
}

// The inner occurrence is replaced by a quoted marker, so the text remains valid JSON and the
// other elements are still written. Each cut raises one report.
TEST(JSONStringify, SelfContainingContainersAreCutWhereTheyRecur) {
	Array array;
	array.push_back(1);
	array.push_back(array);
	Dictionary dictionary;
	dictionary["me"] = dictionary;

	ErrorCapture ec;
	EXPECT_EQ(json(array), "[1,\"[...]\"]");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "_stringify");
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ec.last().message, "Converting circular structure to JSON.");

	ec.clear();
	EXPECT_EQ(json(dictionary), "{\"me\":\"{...}\"}");
	EXPECT_EQ(ec.count(), 1u);

	// The same container twice in a parent, without holding itself, is written twice.
	ec.clear();
	Array inner;
	inner.push_back(7);
	Array parent;
	parent.push_back(inner);
	parent.push_back(inner);
	EXPECT_EQ(json(parent), "[[7],[7]]");
	// No report here: what counts is whether a container is still open further up, not whether it
	// was met before.
	EXPECT_TRUE(ec.empty());

	// A container that holds itself keeps its own reference count above zero. Emptying it breaks
	// the cycle, so that its memory can be released.
	array.clear();
	dictionary.clear();
}

// An object's text may run code that empties the containers being written: an array stops
// where it now ends, a dictionary writes the members it had when its writing began.
TEST(JSONStringify, ContainersEmptiedWhileBeingWritten) {
	ContainerEmptier *emptier = memnew(ContainerEmptier);
	emptier->array.push_back(emptier);
	emptier->array.push_back("after");
	emptier->array.push_back("more");
	// Writing the first element empties the array, so the loop finds no second element and "after"
	// and "more" never appear.
	EXPECT_EQ(json(emptier->array), "[\"emptied\"]");

	emptier->dictionary[1] = emptier;
	emptier->dictionary[2] = "after";
	emptier->dictionary[3] = "more";
	// All three members appear although the first value empties the dictionary in the middle of
	// the writing.
	EXPECT_EQ(json(emptier->dictionary), "{\"1\":\"emptied\",\"2\":\"after\",\"3\":\"more\"}");

	// Deeper down, and as a key.
	emptier->dictionary["a"] = Array({ emptier, "x" });
	emptier->dictionary["b"] = "y";
	// The inner array is not one of the two containers the object empties, so its "x" is still
	// written.
	EXPECT_EQ(json(emptier->dictionary, "", false), "{\"a\":[\"emptied\",\"x\"],\"b\":\"y\"}");
	emptier->dictionary[emptier] = 1;
	emptier->dictionary["z"] = Array({ 2 });
	// The members "a" and "b" are absent because the previous write emptied the dictionary; only
	// the object key and "z" were added since.
	EXPECT_EQ(json(emptier->dictionary), "{\"z\":[2],\"emptied\":1}");
	// The object came from memnew and is held by a plain pointer, so it has to be deleted by hand.
	memdelete(emptier);
}

TEST(JSONStringify, DepthLimit) {
	// 1025 levels are written; the value one level deeper becomes "...".
	Array deepest;
	deepest.push_back(5);
	Array value = deepest;
	// Wraps the innermost array 1024 times, giving 1025 arrays around the 5. The number itself
	// would be level 1026, so it is the value that is cut.
	for (int i = 0; i < 1024; i++) {
		Array outer;
		outer.push_back(value);
		value = outer;
	}
	ErrorCapture ec;
	const std::string written = json(value);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "JSON structure is too deep. Bailing.");
	EXPECT_EQ(written, std::string(1025, '[') + "..." + std::string(1025, ']'));

	ec.clear();
	// One array less, 1024 in all, leaves room for the number, and nothing is reported.
	EXPECT_EQ(json(value[0]), std::string(1023, '[') + "[5]" + std::string(1023, ']'));
	EXPECT_TRUE(ec.empty());
}

// This limit is separate from the depth limit and has its own message. The exact place of the cut
// is not pinned: the test asks only for one report and for the marker somewhere in the text.
TEST(JSONStringify, TowerOfSharedArraysIsCutOff) {
	Array level = doubling_tower_over_zero(100);
	ErrorCapture ec;
	const std::string written = json(level);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "JSON structure repeats too many containers. Bailing.");
	EXPECT_NE(written.find("..."), std::string::npos);
}

TEST(JSONStringify, VariantToJsonStringSortsAndIsCompact) {
	Dictionary members;
	members["z"] = 0.5;
	members["a"] = Array();
	EXPECT_EQ(utf8_of(Variant(members).to_json_string()), "{\"a\":[],\"z\":0.5}");
}

namespace {

// Holds what a parser leaves behind, so that a test can look at it after the parser itself has
// been released.
struct JSONParseOutcome {
	Error error = OK;
	std::string message;
	int line = 0;
	Variant data;
};

// Uses a new parser for each text, so no message, line or data from an earlier parse can leak into
// the outcome. The getters are read after parse() because that call fills them.
JSONParseOutcome json_parse(const String &p_text) {
	Ref<JSON> parser;
	parser.instantiate();
	JSONParseOutcome outcome;
	outcome.error = parser->parse(p_text);
	outcome.message = utf8_of(parser->get_error_message());
	outcome.line = parser->get_error_line();
	outcome.data = parser->get_data();
	return outcome;
}

// nested_arrays(2, "1") gives "[[1]]".
std::string nested_arrays(int p_levels, const char *p_inner) {
	return std::string(size_t(p_levels), '[') + p_inner + std::string(size_t(p_levels), ']');
}

} // namespace

TEST(JSONParse, FailuresCarryTheirMessageAndLine) {
	const struct {
		const char *text;
		Error error;
		const char *message;
		int line;
	} cases[] = {
		{ "", ERR_PARSE_ERROR, "Unknown error getting token", 0 },
		{ "   ", ERR_PARSE_ERROR, "Expected value, got 'EOF'", 0 },
		{ "[,]", ERR_PARSE_ERROR, "Expected value, got '',''", 0 },
		{ "]", ERR_PARSE_ERROR, "Expected value, got '']''", 0 },
		{ "[1 2]", ERR_PARSE_ERROR, "Expected ','", 0 },
		{ "[1,", ERR_PARSE_ERROR, "Expected ']'", 0 },
		{ "[1,\n", ERR_PARSE_ERROR, "Expected value, got 'EOF'", 1 },
		{ "-", ERR_PARSE_ERROR, "Expected 'EOF'", 0 },
		{ "+1", ERR_PARSE_ERROR, "Unexpected character", 0 },
		{ ".5", ERR_PARSE_ERROR, "Unexpected character", 0 },
		{ "1e", ERR_PARSE_ERROR, "Expected 'EOF'", 0 },
		{ "tru", ERR_PARSE_ERROR, "Expected 'true', 'false', or 'null', got 'tru'", 0 },
		{ "True", ERR_PARSE_ERROR, "Expected 'true', 'false', or 'null', got 'True'", 0 },
		{ "nulls", ERR_PARSE_ERROR, "Expected 'true', 'false', or 'null', got 'nulls'", 0 },
		{ "\"\\uDE00\"", ERR_PARSE_ERROR, "Invalid UTF-16 sequence in string, unpaired trail surrogate", 0 },
		{ "\"\\uD83Dx\"", ERR_PARSE_ERROR, "Invalid UTF-16 sequence in string, unpaired lead surrogate", 0 },
		{ "\"\\uD83D\\u0041\"", ERR_PARSE_ERROR, "Invalid UTF-16 sequence in string, unpaired lead surrogate", 0 },
		{ "\"\\v\"", ERR_PARSE_ERROR, "Invalid escape sequence", 0 },
		{ "\"\\u00G0\"", ERR_PARSE_ERROR, "Malformed hex constant in string", 0 },
		{ "\"\\u00", ERR_PARSE_ERROR, "Unterminated string", 0 },
		{ "\"abc\\", ERR_PARSE_ERROR, "Unterminated string", 0 },
		{ "\"a\nb", ERR_PARSE_ERROR, "Unterminated string", 1 },
		{ "{1:2}", ERR_PARSE_ERROR, "Expected key", 0 },
		{ "{\"a\" 2}", ERR_PARSE_ERROR, "Expected ':'", 0 },
		{ "{\"a\":1 \"b\":2}", ERR_PARSE_ERROR, "Expected '}' or ','", 0 },
		{ "{\"a\":1,", ERR_PARSE_ERROR, "Expected '}'", 0 },
		{ "[1]\n\n x", ERR_PARSE_ERROR, "Expected 'EOF'", 2 },
		{ "#", ERR_PARSE_ERROR, "Unexpected character", 0 },
		{ "\"\xc3\xa9\"x", ERR_PARSE_ERROR, "Expected 'EOF'", 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// The texts are UTF-8: the bytes c3 a9 in the last row have to become the single character
		// é before parsing.
		const JSONParseOutcome outcome = json_parse(String::utf8(c.text));
		EXPECT_EQ(outcome.error, c.error);
		EXPECT_EQ(outcome.message, c.message);
		EXPECT_EQ(outcome.line, c.line);
	}
}

// Numbers come back as floats, so "42" is 42.0. The parser accepts more than strict JSON: leading
// zeros as in "007", and raw line feeds and tabs inside strings. A surrogate pair such as D83D
// DE00 becomes one character, U+1F600.
TEST(JSONParse, Values) {
	const struct {
		const char *text;
		Variant value;
	} cases[] = {
		{ "42", 42.0 },
		{ "-0", -0.0 },
		{ "1e2", 100.0 },
		{ "007", 7.0 },
		{ "1.5E-3", 0.0015 },
		{ "true", true },
		{ " false\n\n", false },
		{ "null", Variant() },
		{ "\"a\\\"\\\\\\/\\b\\f\\n\\r\\t\"", String(U"a\"\\/\b\f\n\r\t") },
		{ "\"\\u00e9\\uD83D\\uDE00\n\"", String(U"\u00e9\U0001F600\n") },
		{ "\"a\tb\"", String(U"a\tb") },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		const JSONParseOutcome outcome = json_parse(String::utf8(c.text));
		ASSERT_EQ(outcome.error, OK) << outcome.message;
		// Checked apart from the value, so that a number read as an integer would fail here.
		EXPECT_EQ(outcome.data.get_type(), c.value.get_type());
		EXPECT_TRUE(outcome.data == c.value) << utf8_of(String(outcome.data));
	}
	// -0 keeps its sign; a raw line feed inside a string counts a line.
	EXPECT_TRUE(std::signbit(double(json_parse("-0").data)));
	EXPECT_EQ(json_parse("\"\n\" x").line, 1);
	// "\u0000" is a character of the string.
	const String with_zero = json_parse("\"a\\u0000b\"").data;
	// The escaped zero does not end the string: the three characters are a, 0 and b.
	EXPECT_EQ(with_zero.length(), 3);
	EXPECT_EQ(with_zero[1], U'\0');
}

// Every number reads as the engine's decimal reader reads its text, to the bit: the short
// forms the parser reads on its own and the long or exponent forms it hands to the reader.
TEST(JSONParse, NumbersMatchTheDecimalReaderBitForBit) {
	// The number is wrapped in brackets, so it is followed by ']' and not by the end of the text.
	// A failed ASSERT inside this lambda leaves only the lambda, and the loops below go on with
	// the next text.
	const auto expect_same = [](const std::string &p_text) {
		SCOPED_TRACE(p_text);
		const JSONParseOutcome outcome = json_parse(String(("[" + p_text + "]").c_str()));
		ASSERT_EQ(outcome.error, OK) << outcome.message;
		const double read = double(Array(outcome.data)[0]);
		const double expected = String(p_text.c_str()).to_float();
		// Comparing bits tells -0.0 from 0.0, which == treats as equal, and shows an error in the
		// last place.
		EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected)) << read << " " << expected;
	};
	// Mixes digit counts around 15 and 16 with values that need careful rounding. 9007199254740993
	// is 2^53 + 1, which no double can hold, and the last two lie at the smallest and largest ends
	// of the finite range.
	for (const char *text : { "0", "-0", "-0.0", "1.", "-1.", "0.1", "0.3", "2.675", "-123.456", "1234567890.0",
			 "123456789012345", "12345678901234.5", "0.000000000000001", "999999999999999",
			 "1234567890123456", "9007199254740993", "0.1000000000000000055511", "123456789012345.6",
			 "000000000000000000001.5", "1.5e3", "1E-7", "4.9e-324", "1.7976931348623157e308" }) {
		expect_same(text);
	}
	// Seeded decimal texts of 1 to 18 digits, with and without a point and a sign.
	RandomPCG rng(424242);
	// The fixed seed gives the same texts on each run, so a failure can be repeated.
	for (int i = 0; i < 20000; i++) {
		std::string text = rng.rand(2) ? "-" : "";
		const uint32_t digits = 1 + rng.rand(18);
		// May equal 0 or digits, and both mean no point. With 3 digits, a point of 1 gives d.dd; 0
		// is skipped below because the parser refuses a number that starts with a point, and 3 is
		// never reached by the loop.
		const uint32_t point = rng.rand(digits + 1);
		for (uint32_t d = 0; d < digits; d++) {
			if (d == point && d > 0) {
				text += '.';
			}
			text += char('0' + rng.rand(10));
		}
		expect_same(text);
	}
}

// Keys repeat across the objects of a document (and are shared while reading it): every key,
// however often and in whatever form it comes, reads back as written.
TEST(JSONParse, RepeatedKeysReadBackAsWritten) {
	const JSONParseOutcome small = json_parse(U"[{\"\":1,\"a\":2,\"ab\":3,\"a\\\"b\":4,\"\u00e9\":5},{\"ab\":6,\"a\":7,\"\":8,\"a\\\"b\":9,\"\u00e9\":10}]");
	ASSERT_EQ(small.error, OK) << small.message;
	// Written without sorting, so the text shows that the second object keeps its own key order
	// although the keys were already met in the first.
	EXPECT_EQ(json(small.data, "", false), utf8_of(String(U"[{\"\":1.0,\"a\":2.0,\"ab\":3.0,\"a\\\"b\":4.0,\"\u00e9\":5.0},{\"ab\":6.0,\"a\":7.0,\"\":8.0,\"a\\\"b\":9.0,\"\u00e9\":10.0}]")));

	// More distinct keys than are ever shared, each in three objects.
	std::string text = "[";
	for (int copy = 0; copy < 3; copy++) {
		text += copy > 0 ? ",{" : "{";
		// The value depends on both key and copy, so a value that landed in the wrong object would
		// be noticed: k2999 is 2999, 3000 and 3001 in the three objects.
		for (int key = 0; key < 6000; key++) {
			text += (key > 0 ? ",\"k" : "\"k") + std::to_string(key) + "\":" + std::to_string(key + copy);
		}
		text += "}";
	}
	text += "]";
	const JSONParseOutcome large = json_parse(String(text.c_str()));
	ASSERT_EQ(large.error, OK) << large.message;
	const Array objects = large.data;
	ASSERT_EQ(objects.size(), 3);
	for (int copy = 0; copy < 3; copy++) {
		const Dictionary object = objects[copy];
		ASSERT_EQ(object.size(), 6000);
		for (int key : { 0, 1, 2999, 3000, 5999 }) {
			EXPECT_EQ(double(object[String(("k" + std::to_string(key)).c_str())]), double(key + copy)) << key;
		}
		// The key list follows the order of the text, so position 4321 must hold k4321.
		EXPECT_EQ(String(object.get_key_list()[4321]), String("k4321"));
	}
}

// Arrays and objects nested in each other at many sizes read back whole and in order.
TEST(JSONParse, NestedContainersReadBackWhole) {
	RandomPCG rng(77);
	// Builds a random value: kind 0 is an array, 1 an object, 2 a number and 3 a string. Below
	// depth 4 only kinds 2 and 3 are drawn, which ends the recursion. It is a std::function
	// captured by reference because the lambda calls itself.
	const std::function<Variant(int)> make = [&](int p_depth) -> Variant {
		const uint32_t kind = p_depth > 4 ? 2 + rng.rand(2) : rng.rand(4);
		// Half of the draws give fewer than 4 elements and the others up to 59, so both tiny and
		// larger containers occur, empty ones included.
		const uint32_t count = rng.rand(2) ? rng.rand(4) : rng.rand(60);
		if (kind == 0) {
			Array array;
			for (uint32_t i = 0; i < count; i++) {
				array.push_back(make(p_depth + 1));
			}
			return array;
		}
		if (kind == 1) {
			Dictionary object;
			for (uint32_t i = 0; i < count; i++) {
				// Only 40 keys exist, so later draws can overwrite earlier ones and the object may
				// end up with fewer than count members.
				object[itos(rng.rand(40))] = make(p_depth + 1);
			}
			return object;
		}
		// Numbers are multiples of 1/8, which a double holds exactly, from -125000 to 124999.875.
		// They are floats from the start, since an integer would read back as a float and print
		// differently.
		return kind == 2 ? Variant(double(int(rng.rand(2000000)) - 1000000) / 8.0) : Variant(String("s") + itos(rng.rand()));
	};
	for (int round = 0; round < 20; round++) {
		const Variant value = make(0);
		// Sorting is off so that the order of members is part of the comparison, and full
		// precision keeps digits from being lost.
		const String text = JSON::stringify(value, "", false, true);
		const JSONParseOutcome outcome = json_parse(text);
		ASSERT_EQ(outcome.error, OK) << outcome.message;
		EXPECT_EQ(JSON::stringify(outcome.data, "", false, true), text);
	}
}

TEST(JSONParse, ContainersAcceptTrailingCommasAndKeepTheLastRepeatedKey) {
	const JSONParseOutcome array = json_parse("[1,2,]");
	ASSERT_EQ(array.error, OK);
	EXPECT_EQ(json(array.data), "[1.0,2.0]");

	const JSONParseOutcome object = json_parse("{\"b\": [ {} ], \"a\": 1, \"a\": \"x\",}");
	ASSERT_EQ(object.error, OK);
	// The object also ends in a comma. The second "a" replaces the value 1 by "x" without adding a
	// member.
	EXPECT_EQ(json(object.data, "", false), "{\"b\":[{}],\"a\":\"x\"}");

	// Repeated keys at several levels, their values containers: each object keeps the first
	// place and the last value of a key, whatever was read between.
	const JSONParseOutcome nested = json_parse("{\"a\":{\"a\":[1,{\"a\":2,\"a\":3}],\"b\":4,\"a\":{}},\"c\":[],\"a\":[{\"d\":5,\"e\":6,\"d\":{\"d\":7}}]}");
	ASSERT_EQ(nested.error, OK) << nested.message;
	// In the innermost object, d is first 5 and later {"d":7}. The new value takes the old place,
	// so d is still written before e.
	EXPECT_EQ(json(nested.data, "", false), "{\"a\":[{\"d\":{\"d\":7.0},\"e\":6.0}],\"c\":[]}");
}

// Every key of a parsed object is found by lookup, as a String and as a StringName, whatever
// its text: plain, empty, made from escapes or shared with an earlier object; and the object
// takes new keys and removals afterwards.
TEST(JSONParse, ParsedKeysAreFoundByLookup) {
	struct Case {
		// The key as it stands between the quotes of the JSON text, escapes included.
		const char32_t *json_key;
		// The key expected after reading, or null where it cannot be given as a zero-terminated
		// literal.
		const char32_t *text;
	};
	const Case cases[] = {
		{ U"a", U"a" },
		{ U"", U"" },
		{ U"name", U"name" },
		{ U"a\\\"b", U"a\"b" },
		{ U"\\u00e9t\\u00e9", U"\u00e9t\u00e9" },
		{ U"\\ud83d\\ude00", U"\U0001F600" },
		{ U"line\\nbreak\\t", U"line\nbreak\t" },
		// Looked up by the key read: the text stops at its 0 as a C string.
		{ U"nul\\u0000inside", nullptr },
		{ U"\u00e9l\u00e8ve", U"\u00e9l\u00e8ve" },
		{ U"a long key of many words that no other key repeats", U"a long key of many words that no other key repeats" },
	};
	String text = U"[";
	for (int copy = 0; copy < 2; copy++) {
		text += copy > 0 ? U",{" : U"{";
		for (size_t i = 0; i < std::size(cases); i++) {
			// With ten cases, the first object holds 0 to 9 and the second 10 to 19, so no value
			// occurs in both.
			text += (i > 0 ? U",\"" : U"\"") + String(cases[i].json_key) + U"\":" + itos(int64_t(i) + 10 * copy);
		}
		text += U"}";
	}
	text += U"]";
	const JSONParseOutcome parsed = json_parse(text);
	ASSERT_EQ(parsed.error, OK) << parsed.message;
	const Array objects = parsed.data;
	ASSERT_EQ(objects.size(), 2);
	for (int copy = 0; copy < 2; copy++) {
		Dictionary object = objects[copy];
		ASSERT_EQ(object.size(), int(std::size(cases)));
		for (size_t i = 0; i < std::size(cases); i++) {
			String key = cases[i].text;
			if (cases[i].text == nullptr) {
				// Position i works because the key list follows the order in which the cases were
				// written into the text.
				key = String(object.get_key_list()[int(i)]);
				// Three characters of "nul", the zero and six of "inside" make ten.
				ASSERT_EQ(key.length(), 10) << "the escaped 0 stays in the key";
			}
			EXPECT_TRUE(object.has(key)) << i;
			EXPECT_EQ(int64_t(double(object.get(key, Variant()))), int64_t(i) + 10 * copy) << i;
			EXPECT_TRUE(object.has(StringName(key))) << i;
		}
		// Adds a key and then removes the first one, to show that the parsed dictionary's lookup
		// still works after both: the untouched second key and the new one must be found.
		object[String("added")] = 1;
		ASSERT_TRUE(object.erase(String(cases[0].text)));
		EXPECT_TRUE(object.has(String(cases[1].text)));
		EXPECT_EQ(int(object.get(String("added"), 0)), 1);
	}
}

// A scalar takes a level of its own, as it does when writing: 1025 empty arrays pass, and so do
// 1024 around a number, but 1025 around a number do not.
TEST(JSONParse, DepthLimit) {
	EXPECT_EQ(json_parse(String(nested_arrays(1025, "").c_str())).error, OK);
	EXPECT_EQ(json_parse(String(nested_arrays(1024, "1").c_str())).error, OK);
	for (const std::string &too_deep : { nested_arrays(1026, ""), nested_arrays(1025, "1"), std::string(2000, '{') }) {
		const JSONParseOutcome outcome = json_parse(String(too_deep.c_str()));
		// The run of '{' fails earlier and for another reason: an object needs a key after its
		// brace, so the second one is already a parse error.
		EXPECT_EQ(outcome.error, too_deep[0] == '{' ? ERR_PARSE_ERROR : ERR_OUT_OF_MEMORY);
		if (too_deep[0] == '[') {
			EXPECT_EQ(outcome.message, "JSON structure is too deep");
		}
	}
	// Deep but unterminated nesting fails without running out of stack.
	EXPECT_EQ(json_parse(String(std::string(1000000, '[').c_str())).message, "JSON structure is too deep");
}

// One parser goes through all the steps, and each expectation depends on the calls before it, so
// their order matters.
TEST(JSONParse, ObjectStateAcrossParses) {
	Ref<JSON> parser;
	parser.instantiate();
	EXPECT_EQ(parser->parse("[1]", true), OK);
	EXPECT_EQ(parser->get_parsed_text(), "[1]");
	EXPECT_EQ(parser->parse("[1", false), ERR_PARSE_ERROR);
	EXPECT_EQ(json(parser->get_data()), "[1.0]"); // Other failures keep the data.
	// A parse that does not keep its source leaves the previously kept text in place, so this is
	// still the text of the first call.
	EXPECT_EQ(parser->get_parsed_text(), "[1]");
	EXPECT_EQ(parser->parse("2 3", true), ERR_PARSE_ERROR);
	EXPECT_EQ(parser->get_data().get_type(), Variant::NIL); // "Expected 'EOF'" clears it.
	// The source is kept when asked for, even though the parse failed.
	EXPECT_EQ(parser->get_parsed_text(), "2 3");
	EXPECT_EQ(parser->parse("\n\n{", false), ERR_PARSE_ERROR);
	EXPECT_EQ(parser->get_error_line(), 2);
	EXPECT_EQ(parser->parse("{}"), OK);
	EXPECT_EQ(parser->get_error_line(), 0);
	// Success resets the line but not the message, which still comes from the unclosed brace
	// above. The message means something only when parse() returned an error.
	EXPECT_EQ(utf8_of(parser->get_error_message()), "Expected '}'");
	parser->set_data(5);
	// Setting the data directly also drops the kept text "2 3", which no longer belongs to it.
	EXPECT_EQ(parser->get_parsed_text(), "");
	EXPECT_EQ(int(parser->get_data()), 5);
}

TEST(JSONParse, ParseStringReportsAndGivesNil) {
	ErrorCapture ec;
	EXPECT_EQ(json(JSON::parse_string("{\"a\":[true,null]}")), "{\"a\":[true,null]}");
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(JSON::parse_string("\n[1 2]").get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"error != Error::OK\" is true. Returning: Variant()");
	// The line in the report counts from 0 as well: the bad token stands after one line feed.
	EXPECT_EQ(ec.last().message, "Parse JSON failed. Error at line 1: Expected ','");
}

TEST(JSONParse, StringifiedValuesReadBack) {
	Dictionary value;
	value["text"] = String(U"q\"\\\n\t\v\u00e9\U0001F600");
	value["list"] = Array({ 1.5, -2.0, true, Variant(), "" });
	value["nested"] = Dictionary();
	for (const char *indent : { "", "\t" }) {
		const String text = JSON::stringify(value, indent, true, true);
		const JSONParseOutcome outcome = json_parse(text);
		ASSERT_EQ(outcome.error, OK) << outcome.message;
		EXPECT_EQ(JSON::stringify(outcome.data, indent, true, true), text);
	}
}

TEST(JSONBindings, MethodsAndDataPropertyByName) {
	// A static local runs its initializer once, so the classes are registered a single time even
	// if the test is repeated in one process. They go from base to derived.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<JSON>();
		return true;
	}();
	(void)registered;
	// Each row gives the name, the number of arguments, whether the method is static, and the
	// defaults of the trailing arguments: stringify takes four, of which the last three may be
	// left out.
	static const BoundMethodRow rows[] = {
		{ "stringify", 4, true, { Variant(String()), Variant(true), Variant(false) } },
		{ "parse_string", 1, true, {} },
		{ "parse", 2, false, { Variant(false) } },
		{ "get_data", 0, false, {} },
		{ "set_data", 1, false, {} },
		{ "get_parsed_text", 0, false, {} },
		{ "get_error_line", 0, false, {} },
		{ "get_error_message", 0, false, {} },
		{ "from_native", 2, true, { Variant(false) } },
		{ "to_native", 2, true, { Variant(false) } },
	};
	expect_bound_methods("JSON", rows);
	PropertyInfo data_info;
	ASSERT_TRUE(ClassDB::get_property_info("JSON", "data", &data_info));
	EXPECT_EQ(data_info.type, Variant::NIL);
	// With this usage flag, the type NIL above means that the property takes a value of any type,
	// not that it is empty.
	EXPECT_EQ(data_info.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT));
	EXPECT_EQ(ClassDB::get_property_setter("JSON", "data"), StringName("set_data"));
	EXPECT_EQ(ClassDB::get_property_getter("JSON", "data"), StringName("get_data"));

	// This local hides the json() helper for the rest of the test, so the text checks below call
	// JSON::stringify directly.
	Ref<JSON> json;
	json.instantiate();
	Callable::CallError ce;
	// keep_source defaults to false; the status comes back as an int.
	EXPECT_EQ(int64_t(call_bound(*json.ptr(), ce, "parse", String("[1, 2]"))), int64_t(OK));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	// The source was not kept, which shows that the default for the second argument was applied.
	EXPECT_EQ(json->get_parsed_text(), String());
	EXPECT_EQ(call_bound(*json.ptr(), ce, "get_data"), json->get_data());
	EXPECT_EQ(json->get("data"), json->get_data());
	EXPECT_EQ(int64_t(call_bound(*json.ptr(), ce, "parse", String("[1,"), true)), int64_t(ERR_PARSE_ERROR));
	EXPECT_EQ(String(call_bound(*json.ptr(), ce, "get_parsed_text")), String("[1,"));
	EXPECT_EQ(int64_t(call_bound(*json.ptr(), ce, "get_error_line")), int64_t(json->get_error_line()));
	EXPECT_EQ(String(call_bound(*json.ptr(), ce, "get_error_message")), json->get_error_message());
	// Goes through the property name and so through the bound setter, not through a direct call of
	// set_data().
	json->set("data", Variant(int64_t(7)));
	EXPECT_EQ(json->get_data(), Variant(int64_t(7)));

	Dictionary members;
	members["b"] = 1;
	members["a"] = 2;
	// Defaults: no indent, sorted keys, short floats.
	EXPECT_EQ(String(call_bound(*json.ptr(), ce, "stringify", members)), JSON::stringify(members));
	EXPECT_EQ(String(call_bound(*json.ptr(), ce, "stringify", members, String("\t"), false)), JSON::stringify(members, "\t", false));
	EXPECT_EQ(call_bound(*json.ptr(), ce, "parse_string", String("{\"x\": 1}")), JSON::parse_string("{\"x\": 1}"));
	EXPECT_EQ(call_bound(*json.ptr(), ce, "from_native", Vector2(1, 2)), JSON::from_native(Vector2(1, 2)));
	// Unlike stringify, which turns a Vector2 into plain text, this pair gives the original type
	// back.
	EXPECT_EQ(call_bound(*json.ptr(), ce, "to_native", JSON::from_native(Vector2(1, 2))), Variant(Vector2(1, 2)));

	// Only the status in ce matters for these two calls: parse needs at least its text, and
	// get_error_line takes no argument.
	call_bound(*json.ptr(), ce, "parse");
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	call_bound(*json.ptr(), ce, "get_error_line", 1);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
}
