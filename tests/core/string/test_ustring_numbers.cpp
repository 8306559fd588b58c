/*
 * Checks the text that String writes for integers, fixed-point, default-precision and shortest
 * reals, and the padding helpers. Tables of literal texts pin the edge cases, while loops over
 * random values compare the output with the C or C++ library's own conversion, or read the text
 * back to the same value. The random engines have fixed seeds, so a failing value comes up again
 * on the next run. Two tests depend on a locale: one switches the thread to "C" and has to restore
 * it afterwards, the other runs under a decimal comma.
 */
#include "core/string/ustring.h"

#include "tests/core/string/locale_test_helpers.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>

/*************************************************************************/
/*  Integer text                                                         */
/*************************************************************************/

TEST(StringNumbers, IntegerTextInEveryBase) {
	struct Case {
		int64_t value;
		int base;
		bool upper;
		const char *expected;
	};
	// The INT64_MIN rows matter because its magnitude, 2^63, does not fit int64_t: negating the
	// value before taking digits would overflow. Negative values are a sign plus the magnitude,
	// not two's complement, so -1 in base 16 is "-1" and not sixteen f's.
	const Case cases[] = {
		{ 0, 10, false, "0" },
		{ 7, 10, false, "7" },
		{ -7, 10, false, "-7" },
		{ 255, 16, false, "ff" },
		{ 255, 16, true, "FF" },
		{ -255, 2, false, "-11111111" },
		{ 35, 36, false, "z" },
		{ 35, 36, true, "Z" },
		{ 36, 36, false, "10" },
		{ INT64_MAX, 10, false, "9223372036854775807" },
		{ INT64_MIN, 10, false, "-9223372036854775808" },
		{ INT64_MIN, 16, false, "-8000000000000000" },
		{ INT64_MIN, 2, false, "-1000000000000000000000000000000000000000000000000000000000000000" },
		{ -1, 16, false, "-1" },
	};
	for (const Case &c : cases) {
		// Adds the row's expected text to any failure in this scope, since the line number alone
		// is the same for the whole table.
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(String::num_int64(c.value, c.base, c.upper), String(c.expected));
	}

	EXPECT_EQ(itos(INT64_MIN), String("-9223372036854775808"));
	EXPECT_EQ(itos(0), String("0"));
	EXPECT_EQ(itos(-42), String("-42"));
	EXPECT_EQ(uitos(UINT64_MAX), String("18446744073709551615"));
	EXPECT_EQ(String::num_uint64(UINT64_MAX, 36), String("3w5e11264sgsf"));
	EXPECT_EQ(String::num_uint64(UINT64_MAX, 16, true), String("FFFFFFFFFFFFFFFF"));
	EXPECT_EQ(String::num_uint64(0, 2), String("0"));
	// Unsigned values never get a sign.
	EXPECT_EQ(String::num_uint64(uint64_t(-1) - 1, 10), String("18446744073709551614"));
}

// Decimal text is written two digits at a time: every digit count, both signs, and the values
// on each side of a power of ten read the same as the C++ library's text.
TEST(StringNumbers, DecimalTextAtEveryDigitCount) {
	// Holds 10^(digits - 1), the smallest value with that many digits, so power - 1 is the largest
	// value with one digit less. With digits = 2 the values are 9, 10, 11 and 53.
	uint64_t power = 1;
	for (int digits = 1; digits <= 20; digits++) {
		// In the last pass 10^19 * 5 + 3 exceeds 64 bits and wraps. Unsigned wrapping is well
		// defined, and the result is just one more large value to compare.
		for (uint64_t value : { power - 1, power, power + 1, power * 5 + 3 }) {
			SCOPED_TRACE(value);
			EXPECT_EQ(uitos(value), String(std::to_string(value).c_str()));
			// Values of 2^63 and above turn negative here, which gives long negative numbers too:
			// 10^19 becomes -8446744073709551616. None of the values equals 2^63 itself, so the
			// negation below does not overflow.
			const int64_t signed_value = int64_t(value);
			EXPECT_EQ(itos(signed_value), String(std::to_string(signed_value).c_str()));
			EXPECT_EQ(itos(-signed_value), String(std::to_string(-signed_value).c_str()));
		}
		// 10^19 is the largest power of ten that fits uint64_t, so the twentieth pass must not
		// multiply again.
		if (digits < 20) {
			power *= 10;
		}
	}
}

TEST(StringNumbers, IntegerTextReadsBackInItsBase) {
	std::mt19937_64 rng(7);
	for (int i = 0; i < 2000; i++) {
		// The random shift spreads the values over all bit lengths. Without it nearly every value
		// would be close to 64 bits long and short texts would hardly be tried.
		const uint64_t value = rng() >> (rng() % 64);
		// rng() % 35 gives 0 to 34, so the base covers exactly the accepted range, 2 to 36.
		const int base = 2 + int(rng() % 35);
		const std::string text = utf8_of(String::num_uint64(value, base));
		uint64_t parsed = 0;
		const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
		ASSERT_EQ(result.ec, std::errc()) << text;
		// from_chars stops quietly at the first character that is no digit in the base, so the end
		// pointer is what proves that the whole text was a number.
		ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
		ASSERT_EQ(parsed, value) << text << " base " << base;
	}
}

TEST(StringNumbers, BaseOutsideTwoToThirtySixIsReported) {
	struct Case {
		int base;
		const char *message;
	};
	const Case cases[] = {
		{ 37, "Cannot convert to base 37, since the value is greater than 36." },
		{ 1, "Cannot convert to base 1, since the value is less than 2." },
		{ -5, "Cannot convert to base -5, since the value is less than 2." },
	};
	for (const Case &c : cases) {
		// A new capture for each row, so the count below covers just this row's two calls.
		ErrorCapture ec;
		EXPECT_EQ(String::num_int64(5, c.base), String());
		EXPECT_EQ(String::num_uint64(5, c.base), String());
		// One report per call, in call order: ec[0] comes from num_int64 and ec[1] from
		// num_uint64. The checks index ec[1], hence the ASSERT.
		ASSERT_EQ(ec.count(), 2u);
		EXPECT_EQ(ec[0].error, "Condition \"base < 2 || base > 36\" is true. Returning: \"\"");
		EXPECT_EQ(ec[0].message, c.message);
		// Function name, file path and condition are compared as text, so renaming or moving the
		// function, or rewording its check, means changing these lines as well.
		EXPECT_EQ(ec[0].function, "num_int64");
		EXPECT_EQ(ec[0].file, "./core/string/ustring_numbers.cpp");
		EXPECT_EQ(ec[1].error, ec[0].error);
		EXPECT_EQ(ec[1].message, c.message);
		EXPECT_EQ(ec[1].function, "num_uint64");
	}
}

TEST(StringNumbers, NumCharactersCountsSign) {
	const std::pair<int64_t, int> cases[] = {
		{ 0, 1 },
		{ -7, 2 },
		{ 10, 2 },
		{ 9, 1 },
		{ -10, 3 },
		{ INT64_MIN, 20 },
		{ INT64_MAX, 19 },
	};
	for (const auto &[value, expected] : cases) {
		EXPECT_EQ(String::num_characters(value), expected) << value;
		// Ties the count to the real text: INT64_MIN has 19 digits and a sign, hence 20. A change
		// to how itos writes a number has to be matched in num_characters.
		EXPECT_EQ(String::num_characters(value), itos(value).length()) << value;
	}
}

/*************************************************************************/
/*  Fixed-point text                                                     */
/*************************************************************************/

TEST(StringNumbers, FixedPointText) {
	struct Case {
		double value;
		int decimals;
		const char *expected;
	};
	// With -1 the number of decimals depends on the magnitude: 1/3 keeps 14, while 1e15 keeps none
	// and so gets no ".0". An explicit count is capped at 32, and trailing zeros are cut down to
	// one decimal, so 1.0 with 40 gives "1.0"; with 0 there is no point at all. The sign survives
	// rounding to zero: -0.001 with 1 decimal is "-0.0".
	const Case cases[] = {
		{ 2.0, -1, "2.0" },
		{ 5.25, 1, "5.2" }, // Ties to even on the exact binary value.
		{ 5.35, 1, "5.3" }, // 5.35 is stored as 5.34999...
		{ 1.5, 0, "2" },
		{ 0.5, 0, "0" },
		{ 2.5, 0, "2" },
		{ 3.5, 0, "4" },
		{ 123.456, -1, "123.456" },
		{ 1e20, -1, "100000000000000000000" },
		{ 1e15, -1, "1000000000000000" },
		{ -0.0, -1, "-0.0" },
		{ 0.0, -1, "0.0" },
		{ -0.0, 0, "-0" },
		{ -0.001, 1, "-0.0" },
		{ 1.0, 40, "1.0" },
		{ 0.1, -1, "0.1" },
		{ 0.1, 20, "0.10000000000000000555" },
		{ 0.1, 32, "0.10000000000000000555111512312578" },
		{ 1.0 / 3.0, -1, "0.33333333333333" },
		{ 1234.5678, -1, "1234.5678" },
		{ -1234.5678, 2, "-1234.57" },
		{ 5e-324, 32, "0.0" },
		{ 0.000123, 3, "0.0" },
		{ 0.0005, 3, "0.001" }, // 0.0005 is stored slightly above the tie.
		{ 9.9999, 2, "10.0" },
		{ 99999.5, 0, "100000" },
		{ 1e22, 2, "10000000000000000000000.0" },
		{ 4294967296.25, 1, "4294967296.2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(String::num(c.value, c.decimals), String(c.expected));
	}
	EXPECT_EQ(rtos(2.0), String("2.0"));
	EXPECT_EQ(rtos(0.25), String("0.25"));
}

TEST(StringNumbers, NonFiniteValuesHaveFixedNames) {
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// The list mixes default, zero, ordinary and above-cap counts to show that the precision has
	// no effect on these names.
	for (int decimals : { -1, 0, 5, 40 }) {
		EXPECT_EQ(String::num(nan, decimals), String("nan"));
		// The sign bit of a NaN is dropped, whereas negative infinity keeps its sign.
		EXPECT_EQ(String::num(-nan, decimals), String("nan"));
		EXPECT_EQ(String::num(inf, decimals), String("inf"));
		EXPECT_EQ(String::num(-inf, decimals), String("-inf"));
	}
	for (bool trailing : { false, true }) {
		EXPECT_EQ(String::num_real(nan, trailing), String("nan"));
		EXPECT_EQ(String::num_real(-inf, trailing), String("-inf"));
		EXPECT_EQ(String::num_real(float(inf), trailing), String("inf"));
	}
	EXPECT_EQ(String::num_scientific(nan), String("nan"));
	EXPECT_EQ(String::num_scientific(inf), String("inf"));
	EXPECT_EQ(String::num_scientific(-inf), String("-inf"));
	EXPECT_EQ(String::num_scientific(-std::numeric_limits<float>::infinity()), String("-inf"));
	EXPECT_EQ(String::num_scientific(std::numeric_limits<float>::quiet_NaN()), String("nan"));
}

TEST(StringNumbers, LargestValuesKeepEveryIntegerDigit) {
	const double max = std::numeric_limits<double>::max();
	// Asking for 32 decimals forces a fractional part, which is all zeros for so large a value and
	// is then trimmed to one.
	const std::string text = utf8_of(String::num(max, 32));
	// 309 integer digits, then ".0" after trimming.
	ASSERT_EQ(text.size(), 311u);
	// Shortest text would stop after 17 digits, at "17976931348623157". The "081" that follows
	// shows that the exact binary value is expanded rather than padded with zeros.
	EXPECT_EQ(text.substr(0, 20), "17976931348623157081");
	EXPECT_EQ(text.substr(309), ".0");
	EXPECT_EQ(utf8_of(String::num(-max)).size(), 310u); // Default precision: no decimals.
}

// Compares with the C library's conversion under the "C" locale, then trimmed the same way.
TEST(StringNumbers, FixedPointMatchesExactConversion) {
	// snprintf takes its decimal point from the current locale, and the trimming below looks for
	// '.', so the reference text has to be made under "C". uselocale switches the calling thread
	// only.
	locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
	ASSERT_NE(c_locale, (locale_t)0);
	const locale_t previous = uselocale(c_locale);

	std::mt19937_64 rng(12345);
	// The longest text is a sign, 309 integer digits, a point and 32 decimals: 343 characters plus
	// the terminator.
	char expected[512];
	for (int i = 0; i < 20000; i++) {
		double value;
		// Six kinds of value take turns, since random bit patterns alone would almost never hit
		// ties, short decimals or ordinary magnitudes.
		switch (i % 6) {
			case 0: // Any finite bit pattern.
				do {
					// Infinities and NaN are drawn again; they have fixed names and a test of
					// their own.
					value = std::bit_cast<double>(rng());
				} while (!std::isfinite(value));
				break;
			case 1: // Moderate magnitudes.
				// rng() >> 11 leaves 53 bits, which a double holds exactly, and ldexp then only
				// moves the exponent.
				value = std::ldexp(double(rng() >> 11), int(rng() % 120) - 100);
				break;
			case 2: // Exact ties at some decimal place.
				// A multiple of 1/1024 is exact in binary and has at most ten decimals. When all
				// ten are used the last is a 5, so rounding to nine is a true tie: 1/1024 =
				// 0.0009765625 becomes 0.000976562, with an even last digit.
				value = double(int64_t(rng() % 2000000) - 1000000) / 1024.0;
				break;
			case 3: // Short decimals.
				// Most of these have no exact binary form, so the rounding must follow the stored
				// value and not the decimal that was meant.
				value = double(int64_t(rng() % 200000) - 100000) / 1000.0;
				break;
			case 4: // Around 2^64 once scaled by a few decimals.
				value = std::ldexp(double(rng() >> 11), 50 + int(rng() % 20));
				break;
			default: // Tiny magnitudes, many decimals.
				// The values stay below 2^-27, about 7.5e-9, so seven or fewer decimals round them
				// to zero and larger counts bring out their first digits.
				value = std::ldexp(double(rng() >> 11), -int(rng() % 60) - 80);
				break;
		}
		// Gives 0 to 33; the 33 goes one past the cap, which the reference applies by hand on the
		// next line.
		const int decimals = int(rng() % 34);
		const int clamped = MIN(decimals, 32);
		int len = snprintf(expected, sizeof(expected), "%.*f", clamped, value);
		// Zeros are trimmed only behind a point. Without this test "100", printed with 0 decimals,
		// would shrink to "1".
		if (memchr(expected, '.', size_t(len))) {
			while (expected[len - 1] == '0') {
				len--;
			}
			// All decimals were zeros, so one is put back: "2.000" is cut to "2." and becomes
			// "2.0". The slot written to held a trimmed zero.
			if (expected[len - 1] == '.') {
				expected[len++] = '0';
			}
		}
		// The string built below ends at the terminator, so it has to move to the trimmed length.
		expected[len] = 0;
		ASSERT_EQ(utf8_of(String::num(value, decimals)), std::string(expected)) << std::hexfloat << value << " decimals " << decimals;
	}

	// The thread must leave c_locale before it is freed, because a locale object may not be used
	// after freelocale.
	uselocale(previous);
	freelocale(c_locale);
}

/*************************************************************************/
/*  Default-precision text                                               */
/*************************************************************************/

TEST(StringNumbers, RealTextDoublePrecision) {
	struct Case {
		double value;
		bool trailing;
		const char *expected;
	};
	// The flag decides whether a whole number gets ".0"; it does not affect values with a
	// fraction. Negative zero loses its sign here, unlike in String::num. The decimals shrink as
	// the integer part grows: 1/3 shows 14 of them and 1000/3 shows 12.
	const Case cases[] = {
		{ 3.0, true, "3.0" },
		{ 3.0, false, "3" },
		{ -0.0, true, "0.0" },
		{ -0.0, false, "0" },
		{ -12.0, true, "-12.0" },
		{ 0.1, true, "0.1" },
		{ 1.5, false, "1.5" },
		{ 123.456, true, "123.456" },
		{ 1.0 / 3.0, true, "0.33333333333333" },
		{ 1000.0 / 3.0, true, "333.333333333333" },
		{ -9223372036854775808.0, true, "-9223372036854775808.0" },
		// Integral values beyond the 64-bit range print all their digits, like the others.
		{ 9223372036854775808.0, true, "9223372036854775808.0" },
		{ 1e20, false, "100000000000000000000" },
		{ -1e20, true, "-100000000000000000000.0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(String::num_real(c.value, c.trailing), String(c.expected));
	}
}

TEST(StringNumbers, RealTextSinglePrecision) {
	struct Case {
		float value;
		bool trailing;
		const char *expected;
	};
	// The float overload works with about six digits, so 1/3 is "0.333333". In the 1234567.5f row
	// no decimals are left, and the value is rounded to a whole number without ".0" although the
	// flag is set.
	const Case cases[] = {
		{ 0.1f, true, "0.1" }, // Not the widening error 0.100000001490116.
		{ 3.0f, true, "3.0" },
		{ 3.0f, false, "3" },
		{ -0.0f, true, "0.0" },
		{ 1.0f / 3.0f, true, "0.333333" },
		{ 123.456f, true, "123.456" },
		{ -2.5f, false, "-2.5" },
		{ 1234567.5f, true, "1234568" }, // 6 - 6 decimals.
		{ 0.3f, false, "0.3" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(String::num_real(c.value, c.trailing), String(c.expected));
	}
}

/*************************************************************************/
/*  Shortest text                                                        */
/*************************************************************************/

TEST(StringNumbers, ShortestTextLayout) {
	struct Case {
		double value;
		const char *expected;
	};
	// Decimal exponents from -4 to 14 are written out plainly and others in scientific form, so
	// 1e14 and 0.0001 are plain but 1e15 and 0.00001 are not. The exponent has a sign and at least
	// two digits. In the last row the literal 2^53 + 1 is itself rounded to 2^53 by the compiler,
	// hence the final 2.
	const Case cases[] = {
		{ 100.0, "100" },
		{ 1e15, "1e+15" },
		{ 1e14, "100000000000000" },
		{ 123456789012345.0, "123456789012345" },
		{ 1234567890123456.0, "1.234567890123456e+15" },
		{ 0.0001, "0.0001" },
		{ 0.00001, "1e-05" },
		{ 0.00012, "0.00012" },
		{ 1.5e-7, "1.5e-07" },
		{ 1e100, "1e+100" },
		{ 1e-100, "1e-100" },
		{ 0.1, "0.1" },
		{ 1.0 / 3.0, "0.3333333333333333" },
		{ -0.0, "-0" },
		{ 0.0, "0" },
		{ 5e-324, "5e-324" },
		{ std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
		{ std::numeric_limits<double>::min(), "2.2250738585072014e-308" },
		{ -1.5, "-1.5" },
		{ 123.456, "123.456" },
		{ 1.0, "1" },
		{ 9007199254740993.0, "9.007199254740992e+15" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(String::num_scientific(c.value), String(c.expected));
	}
}

TEST(StringNumbers, ShortestTextOfFloatUsesSinglePrecision) {
	struct Case {
		float value;
		const char *expected;
	};
	// Digits are chosen to tell a float from its neighbouring floats, not from neighbouring
	// doubles. The smallest subnormal, about 1.4e-45, therefore needs just one digit: "1e-45".
	const Case cases[] = {
		{ 0.1f, "0.1" },
		{ 1.0f / 3.0f, "0.33333334" },
		{ 16777216.0f, "16777216" },
		{ 1e-45f, "1e-45" },
		{ std::numeric_limits<float>::max(), "3.4028235e+38" },
		{ -0.0f, "-0" },
		{ 2.5f, "2.5" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(String::num_scientific(c.value), String(c.expected));
	}
}

// Every text reads back to the same bits, and is never longer than the shortest possible.
template <typename T, typename Bits>
void check_shortest_round_trip(uint64_t p_seed, int p_count) {
	// The ASSERT macros return from the enclosing function, which is why this helper returns void;
	// a failure ends the loop at the first bad value.
	std::mt19937_64 rng(p_seed);
	int longer = 0;
	for (int i = 0; i < p_count; i++) {
		// For float, Bits is uint32_t and the conversion keeps the low half of the draw.
		const T value = std::bit_cast<T>(Bits(rng()));
		if (!std::isfinite(value)) {
			continue;
		}
		const std::string text = utf8_of(String::num_scientific(value));
		T parsed;
		const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
		ASSERT_EQ(result.ec, std::errc()) << text;
		ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
		// Compares bits because == treats 0.0 and -0.0 as equal and would miss a lost sign.
		ASSERT_EQ(std::bit_cast<Bits>(parsed), std::bit_cast<Bits>(value)) << text;

		char shortest[64];
		// to_chars without a precision gives the fewest digits that read back exactly. The
		// scientific form is forced so that the text has an 'e' to measure from.
		const auto written = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific);
		const std::string reference(shortest, written.ptr);
		// The position of 'e' less the point and the sign is the digit count. For "-1.5e+00" that
		// is 4 - 1 - 1 = 2.
		const size_t reference_digits = reference.find('e') - (reference.find('.') == std::string::npos ? 0 : 1) - (value < 0 ? 1 : 0);
		// Leading zeros and the zeros that pad an integer are not significant.
		const std::string mantissa = text.substr(0, text.find('e'));
		size_t significant = 0;
		bool started = false;
		size_t trailing_zeros = 0;
		for (char c : mantissa) {
			if (c < '0' || c > '9') {
				continue;
			}
			// Counting starts at the first nonzero digit, so "0.00012" has 2 significant digits.
			started = started || c != '0';
			if (started) {
				significant++;
				trailing_zeros = c == '0' ? trailing_zeros + 1 : 0;
			}
		}
		// "100" counts 3 digits, and removing its 2 padding zeros leaves 1, the same as "1e+02".
		// Behind a point a trailing zero is a wasted digit and stays counted.
		if (mantissa.find('.') == std::string::npos) {
			significant -= trailing_zeros;
		}
		ASSERT_GE(significant, reference_digits) << text << " vs " << reference;
		// A longer text is tolerated but counted: with 50000 draws, fewer than 500 may be longer
		// than the reference.
		longer += significant > reference_digits ? 1 : 0;
	}
	// Grisu2 is shortest in almost all cases.
	EXPECT_LT(longer, p_count / 100);
}

TEST(StringNumbers, ShortestTextRoundTripsDoubles) {
	check_shortest_round_trip<double, uint64_t>(99, 50000);
}

TEST(StringNumbers, ShortestTextRoundTripsFloats) {
	check_shortest_round_trip<float, uint32_t>(77, 50000);
}

/*************************************************************************/
/*  Padding                                                              */
/*************************************************************************/

TEST(StringNumbers, PaddingHelpers) {
	struct Case {
		String result;
		const char *expected;
	};
	// pad_decimals cuts instead of rounding, adds a missing point, and drops the point for counts
	// of 0 or less. pad_zeros counts the digits before the point and puts zeros after a sign; text
	// that is empty or starts with a point stays as it is. lpad and rpad repeat the pad text once
	// per missing character, so "x" padded to 4 with "ab" gets three copies and ends up 7 long.
	const Case cases[] = {
		{ String("1.999").pad_decimals(2), "1.99" },
		{ String("7").pad_decimals(3), "7.000" },
		{ String("7.5").pad_decimals(0), "7" },
		{ String("7.5").pad_decimals(-3), "7" },
		{ String("7").pad_decimals(0), "7" },
		{ String("7.").pad_decimals(2), "7.00" },
		{ String("1.2.3").pad_decimals(1), "1.2" },
		{ String("-1.25").pad_decimals(4), "-1.2500" },
		{ String("").pad_decimals(2), ".00" },
		{ String("-5.3").pad_zeros(3), "-005.3" },
		{ String("abc").pad_zeros(3), "abc000" },
		{ String("12345").pad_zeros(3), "12345" },
		{ String(".5").pad_zeros(3), ".5" },
		{ String("+7").pad_zeros(2), "+07" },
		{ String("5").pad_zeros(-2147483647 - 1), "5" },
		{ String("").pad_zeros(3), "" },
		{ String("42").lpad(5), "   42" },
		{ String("42").lpad(2), "42" },
		{ String("42").lpad(4, "0"), "0042" },
		{ String("x").rpad(4, "ab"), "xababab" },
		{ String("x").rpad(3), "x  " },
		{ String("abcdef").rpad(3), "abcdef" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.result, String(c.expected));
	}
}

/*************************************************************************/
/*  Locale independence                                                  */
/*************************************************************************/

TEST(StringNumbers, TextIgnoresTheProcessLocale) {
	CommaLocale comma;
	if (!comma.active()) {
		GTEST_SKIP() << "no locale with a decimal comma can be loaded here";
	}
	// The C library itself follows the locale here.
	char probe[32];
	snprintf(probe, sizeof(probe), "%.1f", 1.5);
	// Proves that the comma locale is really in force; otherwise the checks below would pass
	// without testing anything.
	ASSERT_STREQ(probe, "1,5");

	EXPECT_EQ(String::num(1.5), String("1.5"));
	EXPECT_EQ(String::num(-1234.5678, 3), String("-1234.568"));
	EXPECT_EQ(rtos(0.25), String("0.25"));
	EXPECT_EQ(String::num_real(2.5, true), String("2.5"));
	EXPECT_EQ(String::num_real(2.5f, true), String("2.5"));
	// Long enough to show a thousands separator too, if the locale's grouping leaked into the
	// text.
	EXPECT_EQ(String::num_real(1234567.0, true), String("1234567.0"));
	EXPECT_EQ(String::num_scientific(1.5e-7), String("1.5e-07"));
	EXPECT_EQ(String::num_scientific(0.5f), String("0.5"));
	EXPECT_EQ(itos(1234567), String("1234567"));
}

// The shortest text of reals is what files and `var_to_str` hold, so it must never change by a
// single byte: a checksum of the texts of a large seeded sample of doubles and floats (any bit
// pattern, short decimals as hand-made data holds them, and the special values) pins it. Each
// finite text also reads back to its value.
TEST(StringNumbers, ShortestTextIsPinnedOnALargeSample) {
	uint64_t checksum = 0xcbf29ce484222325ull;
	int mismatches = 0;
	char buffer[64];
	// Generic so that doubles and floats each reach their own overload. It feeds the text into the
	// checksum byte by byte, which makes the order of the calls part of the result.
	const auto add = [&](auto p_value) {
		const int length = String::num_scientific_ascii(p_value, buffer);
		for (int i = 0; i < length; i++) {
			checksum = (checksum ^ uint8_t(buffer[i])) * 0x100000001b3ull;
		}
		// Marks the end of a text. Without it "1" then "23" would give the same checksum as "12"
		// then "3".
		checksum = (checksum ^ uint8_t('|')) * 0x100000001b3ull;
		if (std::isfinite(p_value)) {
			// strtod needs a terminator. It is written after hashing, so it does not enter the
			// checksum.
			buffer[length] = 0;
			const double read = std::strtod(buffer, nullptr);
			// A float's text identifies it only among floats, so the double that was read is
			// narrowed before comparing. Since 0.0 == -0.0, a lost sign of zero shows up in the
			// checksum alone.
			if (sizeof(p_value) == sizeof(float) ? float(read) != float(p_value) : read != double(p_value)) {
				mismatches++;
			}
		}
	};
	const double edge_values[] = { 0.0, -0.0, 1.0, -1.0, 0.1, 1e15, 1e16, 1e-4, 1e-5, 123456789012345678.0,
		std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
		std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
		std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon() };
	for (double special : edge_values) {
		add(special);
		add(float(special));
	}
	// The float limits are added separately because the double maximum and minimum become infinity
	// and zero when narrowed.
	add(std::numeric_limits<float>::max());
	add(std::numeric_limits<float>::min());
	add(std::numeric_limits<float>::denorm_min());
	add(std::numeric_limits<float>::epsilon());

	// Seed, loop counts and order of the draws all feed the checksum, so changing any of them
	// calls for a new expected value.
	std::mt19937_64 rng(20261218);
	for (int i = 0; i < 400000; i++) {
		const uint64_t bits = rng();
		add(std::bit_cast<double>(bits));
		add(std::bit_cast<float>(uint32_t(bits >> 32)));
	}
	static constexpr double scales[] = { 1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 1e8 };
	for (int i = 0; i < 400000; i++) {
		const uint64_t bits = rng();
		// A whole number from -10000000 to 10000000 is divided by a power of ten: a remainder of
		// 10000123 and scale 1000 give 0.123. The scale is picked from the upper bits so that it
		// varies independently of the number.
		const double decimal = double(int64_t(bits % 20000001) - 10000000) / scales[(bits >> 32) % 9];
		add(decimal);
		add(float(decimal));
	}
	// Kept apart from the checksum to tell failures apart: with 0 mismatches and a different
	// checksum, the texts still read back but their bytes have changed.
	EXPECT_EQ(mismatches, 0);
	EXPECT_EQ(checksum, 9914198913748016295ull);
}
