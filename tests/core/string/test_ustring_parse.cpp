/*
 * Checks how String reads numbers: decimal integers, reals, hexadecimal and binary, the validity
 * predicates, and the splitters that turn a list into numbers. Most tests walk a table of inputs
 * with expected values, and an ErrorCapture around the calls shows whether a report was made and
 * what it said. Out-of-range integers are clamped to the int64_t limits, and the messages for them
 * are built by one shared helper. The real parser is also checked against the writer, by reading
 * back text from num_scientific. The splitting tests rely on the same parsing rules, applied to
 * one piece at a time.
 */
#include "core/string/ustring.h"

#include "core/templates/vector.h"
#include "tests/core/string/locale_test_helpers.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char *TOO_LARGE = " as a 64-bit signed integer, since the value is too large.";
constexpr const char *TOO_SMALL = " as a 64-bit signed integer, since the value is too small.";

// Builds the message expected from all the integer parsers. p_text is the input as the parser
// quotes it, and p_positive picks the ending that fits the limit the result was clamped to.
std::string overflow_message(const char *p_text, bool p_positive) {
	return std::string("Cannot represent ") + p_text + (p_positive ? TOO_LARGE : TOO_SMALL);
}

} // namespace

/*************************************************************************/
/*  to_int                                                               */
/*************************************************************************/

TEST(StringParse, ToIntReadsDigitsBeforeThePoint) {
	struct Case {
		const char *text;
		int64_t expected;
	};
	// The member to_int reads up to the first '.' and skips what is not a digit, so "1a2" is 12
	// and "1,000" is 1000. A "-" flips the sign only while the magnitude is 0: "--12" flips twice
	// and gives 12, while in "1-2" it is ignored. The row with many leading zeros shows that
	// overflow is judged by value and not by length.
	const Case cases[] = {
		{ "", 0 },
		{ "12.9", 12 },
		{ "-12", -12 },
		{ "--12", 12 },
		{ "1-2", 12 },
		{ "12-3", 123 },
		{ "1,000", 1000 },
		{ "1a2", 12 },
		{ "abc", 0 },
		{ "-", 0 },
		{ ".5", 0 },
		{ "-0-5", 5 }, // The second "-" comes while the magnitude is still 0.
		{ "9223372036854775807", INT64_MAX },
		{ "-9223372036854775808", INT64_MIN },
		{ "00000000000000000000123", 123 },
		{ "1.2.3", 1 },
		{ " 42 ", 42 },
	};
	// One capture spans the whole table, because none of these inputs, not even the empty or
	// digitless ones, may cause a report.
	ErrorCapture ec;
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
	}
	EXPECT_TRUE(ec.empty());
}

TEST(StringParse, ToIntOverflowReportsAndClamps) {
	struct Case {
		const char *text;
		int64_t expected;
		bool positive;
	};
	// The first and third rows lie exactly one past each limit. The last row has digits left after
	// the overflow and a fraction, and its message must still quote the full text.
	const Case cases[] = {
		{ "9223372036854775808", INT64_MAX, true },
		{ "9999999999999999999", INT64_MAX, true },
		{ "-9223372036854775809", INT64_MIN, false },
		{ "123456789012345678901234567890.5", INT64_MAX, true },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
		// Exactly one report, however many digits follow the one that overflows.
		ASSERT_EQ(ec.count(), 1u) << c.text;
		EXPECT_EQ(ec.last().error, "Condition \"overflow\" is true. Returning: positive ? 9223372036854775807LL : (-9223372036854775807LL-1)");
		EXPECT_EQ(ec.last().message, overflow_message(c.text, c.positive));
		EXPECT_EQ(ec.last().function, "_to_int");
		EXPECT_EQ(ec.last().file, "./core/string/ustring_parse.cpp");
	}
}

TEST(StringParse, StaticToIntSkipsToTheNumber) {
	struct Case {
		const char32_t *text;
		int length;
		int64_t expected;
	};
	// Unlike the member function, this overload skips to the first sign or digit and stops at the
	// next character that is no digit, so "12 34" is 12 and "--5" is 0. A length of -1 reads up to
	// the terminator; any other length given here bounds the scan, so "ab12" with length 2 never
	// reaches its digits.
	const Case cases[] = {
		{ U"x-42abc", -1, -42 },
		{ U"12 34", 5, 12 },
		{ U"12345", 3, 123 },
		{ U"12345", 0, 0 },
		{ U"", -1, 0 },
		{ U"+7", -1, 7 },
		{ U"abc", -1, 0 },
		{ U"-", -1, 0 },
		{ U"a+-5", -1, 0 }, // "+" starts the number, "-" then ends it.
		{ U"--5", -1, 0 },
		{ U"ab12", 2, 0 },
		{ U"-9223372036854775808", -1, INT64_MIN },
		{ U"9223372036854775807", -1, INT64_MAX },
	};
	ErrorCapture ec;
	for (const Case &c : cases) {
		EXPECT_EQ(String::to_int(c.text, c.length), c.expected) << String(c.text).utf8().get_data();
	}
	// A null pointer reads as 0, with no report.
	EXPECT_EQ(String::to_int(nullptr), 0);
	EXPECT_TRUE(ec.empty());
}

TEST(StringParse, StaticToIntOverflow) {
	{
		ErrorCapture ec;
		// With true as the third argument the result is clamped silently; the calls below leave it
		// out and get a report.
		EXPECT_EQ(String::to_int(U"99999999999999999999", -1, true), INT64_MAX);
		EXPECT_EQ(String::to_int(U"-99999999999999999999", -1, true), INT64_MIN);
		EXPECT_TRUE(ec.empty());
	}
	{
		ErrorCapture ec;
		EXPECT_EQ(String::to_int(U"x9223372036854775808y"), INT64_MAX);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1)");
		// The whole input, not only the number.
		EXPECT_EQ(ec.last().message, overflow_message("x9223372036854775808y", true));
		EXPECT_EQ(ec.last().function, "to_int");
	}
	{
		ErrorCapture ec;
		// Only the characters within the length make the message.
		EXPECT_EQ(String::to_int(U"-9223372036854775809,5", 20), INT64_MIN);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, overflow_message("-9223372036854775809", false));
	}
}

/*************************************************************************/
/*  to_float                                                             */
/*************************************************************************/

TEST(StringParse, ToFloatGrammar) {
	struct Case {
		const char32_t *text;
		double expected;
		int end; // Characters consumed.
	};
	const double inf = std::numeric_limits<double>::infinity();
	// An exponent is consumed only if it has digits, so "1.5e+" ends after 3 characters. Without
	// any digits nothing is consumed, not even leading blanks: " ." ends at 0. In the e-309 row
	// 10^-309 is itself subnormal, so multiplying by it directly would lose digits although the
	// result, near 1e-292, is an ordinary double.
	const Case cases[] = {
		{ U"1.5e3", 1500.0, 5 },
		{ U".5", 0.5, 2 },
		{ U"5.", 5.0, 2 },
		{ U"1.5e", 1.5, 3 },
		{ U"1.5e+", 1.5, 3 },
		{ U"1.5E-2", 0.015, 6 },
		{ U"  +2.5x", 2.5, 6 },
		{ U"\t\n-3", -3.0, 4 },
		{ U"\r3", 0.0, 0 }, // Only spaces, tabs and line feeds are blanks.
		{ U"inf", 0.0, 0 },
		{ U"abc", 0.0, 0 },
		{ U"-", 0.0, 0 },
		{ U" .", 0.0, 0 },
		{ U"0x1p3", 0.0, 1 },
		{ U"1..2", 1.0, 2 },
		{ U"123456789", 123456789.0, 9 },
		{ U"1234567890123456789012", 1.234567890123456789e21, 22 },
		{ U"0.000000000000000000001", 1e-21, 23 }, // Leading zeros are not significant digits.
		{ U"0000000000000000000001e300", 1e300, 26 },
		{ U"1e308", 1e308, 5 },
		{ U"1e309", inf, 5 },
		{ U"123456789012345678e-309", 1.23456789012345678e-292, 23 },
		{ U"1e-320", 1e-320, 6 },
		{ U"0e400", 0.0, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.text).utf8().get_data());
		const char32_t *end = nullptr;
		const double value = String::to_float(c.text, &end);
		// Infinity and zero need an exact comparison: inf - inf is NaN, which is within no
		// tolerance, and a tolerance relative to zero is zero.
		if (std::isinf(c.expected) || c.expected == 0.0) {
			EXPECT_EQ(value, c.expected);
		} else {
			// The tolerance is a few units in the last place. For 1e-320 it underflows to 0, so
			// that row has to match exactly.
			EXPECT_NEAR(value, c.expected, std::fabs(c.expected) * 1e-15);
		}
		EXPECT_EQ(end - c.text, c.end);
		// The member function must give the same value as the pointer version, though it reports
		// no end position.
		EXPECT_EQ(String(c.text).to_float(), value);
	}
	EXPECT_EQ(String().to_float(), 0.0);
	EXPECT_EQ(String::to_float(nullptr), 0.0);
}

TEST(StringParse, ToFloatSignedZero) {
	// The sign is kept even when no digit follows it, so "-" and "-x" also give negative zero.
	for (const char *text : { "-0", "-0.0", "-", "-x", "-0e5" }) {
		const double value = String(text).to_float();
		EXPECT_EQ(value, 0.0) << text;
		// Needed besides the comparison above, because -0.0 == 0.0 is true.
		EXPECT_TRUE(std::signbit(value)) << text;
	}
	EXPECT_FALSE(std::signbit(String("0").to_float()));
	// A zero mantissa stays zero whatever the exponent (no NaN from 0 times infinity).
	ErrorCapture ec;
	const double huge_zero = String("0e999").to_float();
	EXPECT_EQ(huge_zero, 0.0);
	EXPECT_FALSE(std::isnan(huge_zero));
	EXPECT_EQ(ec.count(), 1u); // Still the exponent warning.
}

TEST(StringParse, ToFloatExponentBeyond511Warns) {
	struct Case {
		const char *text;
		double expected;
	};
	// The 2^32 rows would expose a 32-bit exponent that wraps: "1e4294967296" would turn into 1e0
	// and read as 1.
	const Case cases[] = {
		{ "1e600", std::numeric_limits<double>::infinity() },
		{ "1e-600", 0.0 },
		{ "-1e512", -std::numeric_limits<double>::infinity() },
		// Exponent digits far beyond any integer width saturate instead of wrapping.
		{ "1e99999999999999999999999999999999", std::numeric_limits<double>::infinity() },
		{ "1e-99999999999999999999999999999999", 0.0 },
		{ "0.1e-4294967296", 0.0 },
		{ "1e4294967296", std::numeric_limits<double>::infinity() },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		EXPECT_EQ(String(c.text).to_float(), c.expected) << c.text;
		ASSERT_EQ(ec.count(), 1u) << c.text;
		EXPECT_EQ(ec.last().error, "Exponent too high");
		EXPECT_EQ(ec.last().message, "");
		// The report is a warning, and parsing still goes on to return infinity or zero.
		EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
		EXPECT_EQ(ec.last().function, "built_in_strtod");
	}
	ErrorCapture ec;
	// 511 is the last exponent without a warning. The result overflows to infinity all the same,
	// so the warning depends on the exponent as written and not on the result.
	EXPECT_EQ(String("1e511").to_float(), std::numeric_limits<double>::infinity());
	EXPECT_EQ(String("1e-308").to_float(), 1e-308);
	EXPECT_TRUE(ec.empty());
}

// Decimal text is rounded once to the nearest double, so the text written for any finite
// double, subnormals included, reads back as that very double.
TEST(StringParse, ToFloatReadsWrittenTextBackExactly) {
	std::mt19937_64 rng(5);
	for (int i = 0; i < 20000; i++) {
		double value;
		do {
			value = std::bit_cast<double>(rng());
		} while (!std::isfinite(value));
		// Seventeen significant digits are enough to identify any double, one less than the 18 the
		// parser keeps, so nothing is lost between writer and parser.
		const String text = String::num_scientific(value);
		const double parsed = text.to_float();
		ASSERT_EQ(parsed, value) << text.utf8().get_data();
	}
	// Long digit runs: the first 18 significant digits, correctly rounded.
	struct Case {
		const char *text;
		double expected;
	};
	// The leading 0 of the first row must not use up one of the 18 digits. 2.2250738585072011e-308
	// lies just below the smallest normal double. 9007199254740993 is 2^53 + 1, halfway between
	// two doubles. In the last row the dropped 9 is far less than the spacing of 256 between
	// doubles there, so both spellings name the same value.
	const Case cases[] = {
		{ "04444444400000000000000000000000000000E0", 4444444400000000000000000000000000000.0 },
		{ "0.1", 0.1 },
		{ "2.2250738585072011e-308", 2.2250738585072011e-308 },
		{ "9007199254740993", 9007199254740992.0 }, // Ties to even.
		{ "1.7976931348623157e308", 1.7976931348623157e308 },
		{ "1234567890123456789", 1234567890123456780.0 }, // The 19th digit is dropped.
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).to_float(), c.expected) << c.text;
	}
}

/*************************************************************************/
/*  Hexadecimal and binary                                               */
/*************************************************************************/

TEST(StringParse, HexAndBinaryValues) {
	struct Case {
		const char *text;
		int64_t hex;
		int64_t bin;
	};
	// The letter b is a hexadecimal digit, so "0b101" is 0xb101 in one column and 5 in the other.
	// Both limits of int64_t appear, since -2^63 must be accepted without being taken for an
	// overflow.
	const Case cases[] = {
		{ "", 0, 0 },
		{ "0xFF", 255, 0 },
		{ "0XfF", 255, 0 },
		{ "-0x10", -16, 0 },
		{ "ff", 255, 0 },
		{ "-0x", 0, 0 },
		{ "0", 0, 0 },
		{ "-", 0, 0 },
		{ "10", 16, 2 },
		{ "-101", -257, -5 },
		{ "0b101", 0xb101, 5 },
		{ "0B11", 0xb11, 3 },
		{ "-0x8000000000000000", INT64_MIN, 0 },
		{ "7fffffffffffffff", INT64_MAX, 0 },
	};
	ErrorCapture ec;
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).hex_to_int(), c.hex) << c.text;
		// A 0 in the bin column means that the row is not tried as binary; the empty text is the
		// exception.
		if (c.bin != 0 || String(c.text).is_empty()) {
			EXPECT_EQ(String(c.text).bin_to_int(), c.bin) << c.text;
		}
	}
	EXPECT_TRUE(ec.empty());

	// A bad binary digit gives 0 without a report.
	for (const char *text : { "102", "0b2", "+1", "0x1", "1 0" }) {
		EXPECT_EQ(String(text).bin_to_int(), 0) << text;
	}
	// A 1 and 63 zeros is 2^63, which fits only with the minus sign, so this is the lowest value
	// read without a report.
	EXPECT_EQ(String("-0b" + String("1") + String("0").repeat(63)).bin_to_int(), INT64_MIN);
	EXPECT_TRUE(ec.empty());
}

TEST(StringParse, HexBadCharacterIsReported) {
	struct Case {
		String text;
		const char *message;
	};
	// The message quotes the offending character itself, its code point with at least four
	// hexadecimal digits, and the whole input. The last two rows go through String::utf8 so that
	// the byte sequence becomes a single character, reported as one code point.
	const Case cases[] = {
		{ "0x", "Invalid hexadecimal notation character \"x\" (U+0078) in string \"0x\"." },
		{ "+ff", "Invalid hexadecimal notation character \"+\" (U+002B) in string \"+ff\"." },
		{ "12G", "Invalid hexadecimal notation character \"G\" (U+0047) in string \"12G\"." },
		{ String::utf8("a\xf0\x9f\x98\x80"), "Invalid hexadecimal notation character \"\xf0\x9f\x98\x80\" (U+1F600) in string \"a\xf0\x9f\x98\x80\"." },
		{ String::utf8("\xe2\x82\xac"), "Invalid hexadecimal notation character \"\xe2\x82\xac\" (U+20AC) in string \"\xe2\x82\xac\"." },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		// Digits read before the bad character are discarded: "12G" gives 0, not 0x12.
		EXPECT_EQ(c.text.hex_to_int(), 0);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Method/function failed. Returning: 0");
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(ec.last().function, "hex_to_int");
	}
}

TEST(StringParse, HexAndBinaryOverflow) {
	// The hexadecimal and binary parsers are expected to report the same condition text, so one
	// string serves both.
	const char *condition = "Condition \"overflow\" is true. Returning: sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1)";
	{
		ErrorCapture ec;
		// 2^63 is one more than INT64_MAX. The input is a positive number, not a bit pattern, so
		// it is clamped instead of turning into INT64_MIN.
		EXPECT_EQ(String("0x8000000000000000").hex_to_int(), INT64_MAX);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, condition);
		EXPECT_EQ(ec.last().message, overflow_message("0x8000000000000000", true));
		EXPECT_EQ(ec.last().function, "hex_to_int");
	}
	{
		ErrorCapture ec;
		EXPECT_EQ(String("-0x8000000000000001").hex_to_int(), INT64_MIN);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, overflow_message("-0x8000000000000001", false));
	}
	{
		// The prefix, a 1 and 63 zeros: 2^63 again, the smallest positive value that overflows.
		const String text = "0b1" + String("0").repeat(63);
		ErrorCapture ec;
		EXPECT_EQ(text.bin_to_int(), INT64_MAX);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, condition);
		EXPECT_EQ(ec.last().message, "Cannot represent " + std::string(text.utf8().get_data()) + TOO_LARGE);
		EXPECT_EQ(ec.last().function, "bin_to_int");
	}
}

/*************************************************************************/
/*  Validity tests                                                       */
/*************************************************************************/

TEST(StringParse, ValidityTests) {
	struct Case {
		const char *text;
		bool valid_int;
		bool valid_float;
		bool numeric;
	};
	// The three predicates differ on purpose-built rows: is_numeric refuses "+" and exponents but
	// accepts a bare "-" or ".", while the other two want at least one digit. is_valid_float also
	// accepts an exponent without digits, as in "1e", although to_float stops before such an 'e'.
	// Blanks are refused, so "1 " fails all three.
	const Case cases[] = {
		{ "", false, false, false },
		{ "+", false, false, false },
		{ "-", false, false, true },
		{ "+5", true, true, false },
		{ "-5", true, true, true },
		{ "007", true, true, true },
		{ "5.", false, true, true },
		{ ".5", false, true, true },
		{ ".", false, false, true },
		{ "-.", false, false, true },
		{ "1e5", false, true, false },
		{ "1E-5", false, true, false },
		{ "1e", false, true, false },
		{ "1e+", false, true, false },
		{ "e5", false, false, false },
		{ "1e5.0", false, false, false },
		{ "1-e", false, false, false },
		{ "1e+-5", false, false, false },
		{ "1e5+", false, false, false },
		{ "1ee5", false, false, false },
		{ "inf", false, false, false },
		{ "1.2.3", false, false, false },
		{ "1 ", false, false, false },
		{ "--1", false, false, false },
	};
	for (const Case &c : cases) {
		const String s(c.text);
		EXPECT_EQ(s.is_valid_int(), c.valid_int) << c.text;
		EXPECT_EQ(s.is_valid_float(), c.valid_float) << c.text;
		EXPECT_EQ(s.is_numeric(), c.numeric) << c.text;
	}
}

TEST(StringParse, ValidHexNumber) {
	struct Case {
		const char *text;
		bool with_prefix;
		bool without_prefix;
	};
	// The argument states whether "0x" is required or refused, so no text passes both ways. A sign
	// is optional and at least one digit is needed. Digits may have either case but the x may not,
	// which is stricter than hex_to_int, where "0XfF" reads as 255.
	const Case cases[] = {
		{ "", false, false },
		{ "0xff", true, false },
		{ "0XFF", false, false }, // Only a lower-case x.
		{ "-0x", false, false },
		{ "-0xA", true, false },
		{ "+0x1", true, false },
		{ "ff", false, true },
		{ "-fF09", false, true },
		{ "f", false, true },
		{ "-", false, false },
		{ "0x", false, false },
		{ "g", false, false },
		{ "0xg", false, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).is_valid_hex_number(true), c.with_prefix) << c.text;
		EXPECT_EQ(String(c.text).is_valid_hex_number(false), c.without_prefix) << c.text;
	}
}

/*************************************************************************/
/*  Splitting                                                            */
/*************************************************************************/

TEST(StringParse, SplitFloats) {
	// Empty pieces count as 0 unless the second argument is false, which drops them. An empty text
	// is a single empty piece, so it gives { 0 } or nothing.
	EXPECT_EQ(to_std_vector(String("1,2,,3").split_floats(",")), (std::vector<double>{ 1, 2, 0, 3 }));
	EXPECT_EQ(to_std_vector(String("1,2,,3").split_floats(",", false)), (std::vector<double>{ 1, 2, 3 }));
	EXPECT_EQ(to_std_vector(String("").split_floats(",")), (std::vector<double>{ 0 }));
	EXPECT_TRUE(String("").split_floats(",", false).is_empty());
	// A piece without a number is not an empty piece: "x" reads as 0 and keeps its place.
	EXPECT_EQ(to_std_vector(String("1,2.5,x").split_floats(",")), (std::vector<double>{ 1, 2.5, 0 }));
	EXPECT_EQ(to_std_vector(String("1,").split_floats(",")), (std::vector<double>{ 1, 0 }));
	// Each piece ends at its separator: "1e" + "5" is not 1e5.
	EXPECT_EQ(to_std_vector(String("1e::5").split_floats("::")), (std::vector<double>{ 1, 5 }));
	// An empty separator does not split at all, so the text is one piece and parsing ends at the
	// blank.
	EXPECT_EQ(to_std_vector(String("12 34").split_floats("")), (std::vector<double>{ 12 }));
	EXPECT_EQ(to_std_vector(String(" 1.5 ; -2e2 ").split_floats(";")), (std::vector<double>{ 1.5, -200 }));
}

TEST(StringParse, SplitFloatsAnySeparator) {
	Vector<String> separators;
	separators.push_back(",");
	separators.push_back("; ");
	// ";" alone is no separator: the third piece is "3;4", read as 3.
	EXPECT_EQ(to_std_vector(String("1,2; 3;4").split_floats_mk(separators, true)), (std::vector<float>{ 1, 2, 3 }));
	// The match at "; " is followed directly by ",", which leaves one empty piece between them and
	// another at the end.
	EXPECT_EQ(to_std_vector(String("1; ,").split_floats_mk(separators, true)), (std::vector<float>{ 1, 0, 0 }));
	// The results are floats, so the expected value is 0.1f; the double 0.1 would not compare
	// equal.
	EXPECT_EQ(to_std_vector(String("0.1,,; 2").split_floats_mk(separators, false)), (std::vector<float>{ 0.1f, 2 }));
	EXPECT_EQ(to_std_vector(String("0.1,,; 2").split_floats_mk(separators, true)), (std::vector<float>{ 0.1f, 0, 0, 2 }));
	// An empty separator is never found, so the loop always advances.
	separators.push_back("");
	EXPECT_EQ(to_std_vector(String("7,8").split_floats_mk(separators, true)), (std::vector<float>{ 7, 8 }));
	// Without separators the whole text is a single piece.
	EXPECT_EQ(to_std_vector(String("78").split_floats_mk(Vector<String>(), true)), (std::vector<float>{ 78 }));
}

TEST(StringParse, SplitIntsKeepsLow32Bits) {
	// 4294967297 is 2^32 + 1: it is read as a 64-bit number and then cut to its low 32 bits, which
	// leaves 1.
	EXPECT_EQ(to_std_vector(String("4294967297").split_ints(",", true)), (std::vector<int>{ 1 }));
	// Pieces follow the rules of the static to_int, so "x3" is 3, where split_floats would read 0.
	EXPECT_EQ(to_std_vector(String("1,-2,,x3").split_ints(",", true)), (std::vector<int>{ 1, -2, 0, 3 }));
	EXPECT_EQ(to_std_vector(String("1,-2,,x3").split_ints(",", false)), (std::vector<int>{ 1, -2, 3 }));
	// The piece length bounds the number: "12" then "34".
	EXPECT_EQ(to_std_vector(String("12,34").split_ints(",", true)), (std::vector<int>{ 12, 34 }));

	ErrorCapture ec;
	// The second piece is clamped to INT64_MAX, whose low 32 bits are all ones, hence -1. The
	// report quotes that piece only, not the whole list.
	EXPECT_EQ(to_std_vector(String("1,99999999999999999999").split_ints(",", true)), (std::vector<int>{ 1, -1 }));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "to_int");
	EXPECT_EQ(ec.last().message, overflow_message("99999999999999999999", true));
}

/*************************************************************************/
/*  Locale independence                                                  */
/*************************************************************************/

TEST(StringParse, ParsingIgnoresTheProcessLocale) {
	CommaLocale comma;
	if (!comma.active()) {
		GTEST_SKIP() << "no locale with a decimal comma can be loaded here";
	}
	// Checks that the comma locale is in force, without which the expectations below would prove
	// nothing.
	ASSERT_EQ(strtod("1,5", nullptr), 1.5); // The C library itself follows the locale here.

	EXPECT_EQ(String("1.5").to_float(), 1.5);
	// The comma ends the number even though the locale uses it as the decimal mark.
	EXPECT_EQ(String("1,5").to_float(), 1.0);
	EXPECT_EQ(String("-2.25e1").to_float(), -22.5);
	EXPECT_TRUE(String("1.5").is_valid_float());
	EXPECT_FALSE(String("1,5").is_valid_float());
	// Here the comma has to act as the separator while the point stays the decimal mark.
	EXPECT_EQ(to_std_vector(String("1.5,2.5").split_floats(",")), (std::vector<double>{ 1.5, 2.5 }));
	EXPECT_EQ(String("12.9").to_int(), 12);
}
