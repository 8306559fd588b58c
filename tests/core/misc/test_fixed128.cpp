/*
 * Checks signed 64.64 fixed-point arithmetic, in which a value is whole + frac / 2^64 and the two
 * words together form one 128-bit two's complement number. Small helpers build values from words,
 * doubles or text and turn them into native 128-bit integers and back. Hand-computed cases cover
 * rounding, wrapping and saturation. Seeded random cases compare products and quotients with
 * slower digit-by-digit or bit-by-bit arithmetic on magnitudes, whose sign is applied last.
 */
#include "core/misc/fixed128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// __extension__ keeps GCC and Clang from warning about the non-standard 128-bit type in pedantic
// builds.
__extension__ typedef unsigned __int128 U128;

// The fraction counts upward from p_whole even for negative values, so -1.5 is fixed_of(-2, 1ULL
// << 63).
Fixed128 fixed_of(int64_t p_whole, uint64_t p_frac) {
	Fixed128 value;
	value.whole = p_whole;
	value.frac = p_frac;
	return value;
}

Fixed128 from_float(double p_value) {
	Fixed128 value;
	r128FromFloat(&value, p_value);
	return value;
}

Fixed128 from_string(const char *p_text, const char **r_end = nullptr) {
	Fixed128 value;
	char *end = nullptr;
	r128FromString(&value, p_text, &end);
	if (r_end) {
		*r_end = end;
	}
	return value;
}

// Arithmetic on these bits wraps modulo 2^128, so U128(0) - bits negates the value.
U128 fixed_bits(const Fixed128 &p_value) {
	return (U128(uint64_t(p_value.whole)) << 64) | p_value.frac;
}

Fixed128 from_bits(U128 p_bits) {
	return fixed_of(int64_t(uint64_t(p_bits >> 64)), uint64_t(p_bits));
}

// The limits are 2^63 - 2^-64 and -2^63. The range is asymmetric: SMALLEST has no positive
// counterpart.
const Fixed128 LARGEST = fixed_of(INT64_MAX, UINT64_MAX);
const Fixed128 SMALLEST = fixed_of(INT64_MIN, 0);

// Reference quotient of (|a| << 64) / |b|, one bit at a time.
U128 reference_unsigned_quotient(U128 p_a, U128 p_b, bool *r_overflow) {
	// The 192-bit dividend as three words, most significant first.
	uint64_t dividend[3] = { uint64_t(p_a >> 64), uint64_t(p_a), 0 };
	U128 remainder = 0;
	U128 quotient = 0;
	*r_overflow = false;
	for (int i = 0; i < 192; i++) {
		const uint64_t bit = (dividend[i / 64] >> (63 - i % 64)) & 1;
		// The shift below drops the top bit of the remainder. Keeping it as carry means a 129-bit
		// remainder still counts as larger than the divisor, and the wrapped subtraction then
		// gives the right result.
		const bool carry = (remainder >> 127) != 0;
		remainder = (remainder << 1) | bit;
		// This bit leaves the quotient in the next shift. Together with the test after the loop,
		// it reports any quotient whose bits reach 2^127, which is a value of 2^63 or more.
		if ((quotient >> 127) != 0) {
			*r_overflow = true;
		}
		quotient <<= 1;
		if (carry || remainder >= p_b) {
			remainder -= p_b;
			quotient |= 1;
		}
	}
	if ((quotient >> 127) != 0) {
		*r_overflow = true;
	}
	return quotient;
}

} // namespace

// Copying m_value into _v evaluates the expression once, and do/while makes the macro a single
// statement.
#define EXPECT_FIXED_EQ(m_whole, m_frac, m_value) \
	do {                                          \
		const Fixed128 _v = (m_value);            \
		EXPECT_EQ(int64_t(m_whole), _v.whole);    \
		EXPECT_EQ(uint64_t(m_frac), _v.frac);     \
	} while (false)

TEST(Fixed128, FromFloatSplitsWholeAndFraction) {
	EXPECT_FIXED_EQ(1, 1ULL << 63, from_float(1.5));
	EXPECT_FIXED_EQ(-2, 1ULL << 63, from_float(-1.5));
	EXPECT_FIXED_EQ(0, 0, from_float(0.0));
	EXPECT_FIXED_EQ(0, 0, from_float(-0.0));
	EXPECT_FIXED_EQ(-1, 0, from_float(-1.0));
	EXPECT_FIXED_EQ(3, 1ULL << 62, from_float(3.25));
}

// 2^63 is the first double above the range, while -2^63 still fits. NaN becomes zero.
TEST(Fixed128, FromFloatSaturatesOutOfRange) {
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, from_float(1e30));
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, from_float(9223372036854775808.0));
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, from_float(INFINITY));
	EXPECT_FIXED_EQ(INT64_MIN, 0, from_float(-1e30));
	EXPECT_FIXED_EQ(INT64_MIN, 0, from_float(-INFINITY));
	// -2^63 itself is in range and exact.
	EXPECT_FIXED_EQ(INT64_MIN, 0, from_float(-9223372036854775808.0));
	EXPECT_FIXED_EQ(0, 0, from_float(NAN));
}

TEST(Fixed128, FromStringParsesSignBaseAndFraction) {
	struct Case {
		const char *text;
		int64_t whole;
		uint64_t frac;
		// Characters consumed from the start of text, leading whitespace included; 0 means the end
		// pointer stays at the start.
		size_t used;
	};
	// Negative text is stored with an upward fraction: -2.75 is -3 + 0.25. Decimal fractions are
	// truncated: 2^64 / 10 ends in a further hex digit 9, yet 0.1 keeps ...999 instead of rounding
	// to ...99A. A point is consumed even when no digit follows it.
	const Case cases[] = {
		{ "  -0.5", -1, 1ULL << 63, 6 },
		{ "0x1.8", 1, 1ULL << 63, 5 },
		{ "12abc", 12, 0, 2 },
		{ "3.", 3, 0, 2 },
		{ "+7", 7, 0, 2 },
		{ "\t\n\v\r42", 42, 0, 6 },
		{ "\f1", 0, 0, 0 }, // Form feeds are not skipped.
		{ "0X1F.4", 31, 1ULL << 62, 6 },
		{ "0.25", 0, 1ULL << 62, 4 },
		{ "-2.75", -3, 1ULL << 62, 5 },
		{ "0.1", 0, 0x1999999999999999ULL, 3 },
		{ "1.a", 1, 0, 2 },
		{ "", 0, 0, 0 },
		{ "18446744073709551617", 1, 0, 20 }, // The integer part wraps modulo 2^64.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const char *end = nullptr;
		const Fixed128 value = from_string(c.text, &end);
		EXPECT_EQ(c.whole, value.whole);
		EXPECT_EQ(c.frac, value.frac);
		EXPECT_EQ(c.used, size_t(end - c.text));
	}
	Fixed128 value;
	r128FromString(&value, "5.5", nullptr);
	EXPECT_FIXED_EQ(5, 1ULL << 63, value);
}

TEST(Fixed128, ToFloatIsTheNearestDouble) {
	// The cast to a const reference allows taking the address of the temporary, which lives until
	// the end of the full expression.
	EXPECT_EQ(0.1, r128ToFloat(&static_cast<const Fixed128 &>(from_string("0.1"))));
	EXPECT_EQ(-1.5, r128ToFloat(&static_cast<const Fixed128 &>(from_float(-1.5))));
	EXPECT_EQ(0.0, r128ToFloat(&static_cast<const Fixed128 &>(fixed_of(0, 0))));
	EXPECT_EQ(-9223372036854775808.0, r128ToFloat(&SMALLEST));
	// LARGEST lies only 2^-64 below 2^63, far less than the spacing of doubles there, so it rounds
	// up to 2^63.
	EXPECT_EQ(9223372036854775808.0, r128ToFloat(&LARGEST));
	// 2^53 + 1 lies half-way between two doubles: ties go to the even one.
	const Fixed128 tie = fixed_of((1LL << 53) + 1, 0);
	EXPECT_EQ(9007199254740992.0, r128ToFloat(&tie));
	const Fixed128 above_tie = fixed_of((1LL << 53) + 1, 1);
	EXPECT_EQ(9007199254740994.0, r128ToFloat(&above_tie));
	const Fixed128 smallest_fraction = fixed_of(0, 1);
	EXPECT_EQ(std::ldexp(1.0, -64), r128ToFloat(&smallest_fraction));

	std::mt19937_64 rng(7);
	for (int i = 0; i < 1000; i++) {
		const double d = std::ldexp(double(int64_t(rng())), -int(rng() % 80));
		const Fixed128 value = from_float(d);
		// Only doubles inside the range and without bits below 2^-64 can survive the round trip,
		// so the others are skipped.
		if (std::fabs(d) < 9.2e18 && std::ldexp(d, 64) == std::trunc(std::ldexp(d, 64))) {
			EXPECT_EQ(d, r128ToFloat(&value)) << d; // Exactly representable: comes back unchanged.
		}
	}
}

TEST(Fixed128, NegAddSubWrap) {
	Fixed128 r;
	const Fixed128 one_and_half = from_float(1.5);
	r128Neg(&r, &one_and_half);
	EXPECT_FIXED_EQ(-2, 1ULL << 63, r);
	r128Neg(&r, &SMALLEST);
	EXPECT_FIXED_EQ(INT64_MIN, 0, r);

	const Fixed128 quarter = from_float(0.75);
	// The fractions 0.5 + 0.75 overflow frac and carry one into whole, giving 2.25. The
	// subtraction below borrows instead: -0.75 is -1 + 0.25.
	r128Add(&r, &one_and_half, &quarter);
	EXPECT_FIXED_EQ(2, 1ULL << 62, r);
	r128Sub(&r, &quarter, &one_and_half);
	EXPECT_FIXED_EQ(-1, 1ULL << 62, r);

	const Fixed128 tiny = fixed_of(0, 1);
	r128Add(&r, &LARGEST, &tiny);
	EXPECT_FIXED_EQ(INT64_MIN, 0, r);
	r128Sub(&r, &SMALLEST, &tiny);
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, r);

	// The destination may be an operand.
	Fixed128 acc = from_float(1.5);
	// Both fractions are 2^63, so frac wraps to 0 and the carry must reach whole even though the
	// operands are being overwritten.
	r128Add(&acc, &acc, &acc);
	EXPECT_FIXED_EQ(3, 0, acc);
}

TEST(Fixed128, MulRoundsHalfAwayFromZero) {
	Fixed128 r;
	const Fixed128 half = from_float(0.5);
	r128Mul(&r, &half, &half);
	EXPECT_FIXED_EQ(0, 1ULL << 62, r);

	const Fixed128 minus_two = from_float(-2);
	const Fixed128 three = from_float(3);
	r128Mul(&r, &minus_two, &three);
	EXPECT_FIXED_EQ(-6, 0, r);
	r128Mul(&r, &minus_two, &minus_two);
	EXPECT_FIXED_EQ(4, 0, r);

	// 2^-64 * 0.5 is exactly half of the last place: rounds up in magnitude.
	const Fixed128 tiny = fixed_of(0, 1);
	r128Mul(&r, &tiny, &half);
	EXPECT_FIXED_EQ(0, 1, r);
	const Fixed128 minus_half = from_float(-0.5);
	// The exact product -2^-65 rounds away from zero to -2^-64, whose bits are all ones.
	r128Mul(&r, &tiny, &minus_half);
	EXPECT_FIXED_EQ(-1, UINT64_MAX, r);
	// Just below half rounds down.
	const Fixed128 below_half = fixed_of(0, (1ULL << 63) - 1);
	r128Mul(&r, &tiny, &below_half);
	EXPECT_FIXED_EQ(0, 0, r);

	Fixed128 acc = from_float(1.5);
	r128Mul(&acc, &acc, &acc);
	EXPECT_FIXED_EQ(2, 1ULL << 62, acc);
}

TEST(Fixed128, MulMatchesWidePortableProduct) {
	// Against a product of 32-bit digits: bits 64..191 of the 256-bit magnitude product plus
	// bit 63, then the sign.
	std::mt19937_64 rng(11);
	for (int i = 0; i < 5000; i++) {
		// The right shift varies the size of whole while keeping its sign, so small and large
		// operands both occur.
		Fixed128 a = fixed_of(int64_t(rng()) >> (rng() % 64), rng());
		Fixed128 b = fixed_of(int64_t(rng()) >> (rng() % 64), rng());
		const U128 ua = fixed_bits(a), ub = fixed_bits(b);
		const bool neg_a = (ua >> 127) != 0, neg_b = (ub >> 127) != 0;
		// Negating SMALLEST gives 2^127, which still fits the unsigned type.
		const U128 ma = neg_a ? U128(0) - ua : ua;
		const U128 mb = neg_b ? U128(0) - ub : ub;
		uint32_t da[4], db[4], p[8] = {};
		for (int k = 0; k < 4; k++) {
			da[k] = uint32_t(ma >> (32 * k));
			db[k] = uint32_t(mb >> (32 * k));
		}
		for (int x = 0; x < 4; x++) {
			uint64_t carry = 0;
			for (int y = 0; y < 4; y++) {
				// The sum cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
				const uint64_t t = uint64_t(da[x]) * db[y] + p[x + y] + carry;
				p[x + y] = uint32_t(t);
				carry = t >> 32;
			}
			p[x + 4] = uint32_t(carry);
		}
		U128 expected = 0;
		// The full product has 128 fraction bits, so digits 0 and 1 fall below the result's last
		// place. Digits 6 and 7 are ignored, which makes an oversized product wrap.
		for (int k = 5; k >= 2; k--) {
			expected = (expected << 32) | p[k];
		}
		// Bit 63 is worth half of the last place. Adding it before the sign is applied rounds ties
		// away from zero for both signs.
		expected += p[1] >> 31;
		if (neg_a != neg_b) {
			expected = U128(0) - expected;
		}
		Fixed128 r;
		r128Mul(&r, &a, &b);
		ASSERT_TRUE(fixed_bits(r) == expected) << i;
	}
}

TEST(Fixed128, DivTruncatesAndSaturates) {
	Fixed128 r;
	const Fixed128 one = from_float(1);
	const Fixed128 minus_one = from_float(-1);
	const Fixed128 three = from_float(3);
	const Fixed128 zero = fixed_of(0, 0);
	r128Div(&r, &one, &three);
	EXPECT_FIXED_EQ(0, 0x5555555555555555ULL, r);
	r128Div(&r, &minus_one, &three);
	// The magnitude 0x5555555555555555 is truncated first and then negated, so the quotient is
	// rounded toward zero.
	EXPECT_FIXED_EQ(-1, 0xAAAAAAAAAAAAAAABULL, r);
	// Division by zero takes the limit matching the dividend's sign, and 0 / 0 counts as positive.
	// A negative dividend gives exactly SMALLEST here, unlike the overflowing quotients below,
	// which give -LARGEST.
	r128Div(&r, &one, &zero);
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, r);
	r128Div(&r, &minus_one, &zero);
	EXPECT_FIXED_EQ(INT64_MIN, 0, r);
	r128Div(&r, &zero, &zero);
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, r);

	const Fixed128 seven = from_float(7), two = from_float(-2);
	// 7 / -2 is -3.5, stored as -4 + 0.5.
	r128Div(&r, &seven, &two);
	EXPECT_FIXED_EQ(-4, 1ULL << 63, r);

	// Quotients of 2^63 or more saturate, then take the sign.
	const Fixed128 tiny = fixed_of(0, 1);
	r128Div(&r, &one, &tiny);
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, r);
	r128Div(&r, &minus_one, &tiny);
	EXPECT_FIXED_EQ(INT64_MIN, 1, r);
	r128Div(&r, &SMALLEST, &one); // Magnitude 2^127: saturated before the sign is applied.
	EXPECT_FIXED_EQ(INT64_MIN, 1, r);
	r128Div(&r, &SMALLEST, &minus_one);
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, r);
	const Fixed128 half = from_float(0.5);
	r128Div(&r, &LARGEST, &half);
	EXPECT_FIXED_EQ(INT64_MAX, UINT64_MAX, r);

	Fixed128 acc = from_float(6);
	r128Div(&acc, &acc, &three);
	EXPECT_FIXED_EQ(2, 0, acc);
}

TEST(Fixed128, DivMatchesBitwiseLongDivision) {
	std::mt19937_64 rng(13);
	for (int i = 0; i < 5000; i++) {
		// Shifts spread the operands over every digit count of the divisor.
		Fixed128 a = from_bits((U128(rng()) << 64 | rng()) >> (rng() % 128));
		Fixed128 b = from_bits((U128(rng()) << 64 | rng()) >> (rng() % 128));
		if (rng() & 1) {
			r128Neg(&a, &a);
		}
		if (rng() & 1) {
			r128Neg(&b, &b);
		}
		// The large shifts often leave zero, for which the reference quotient has no meaning;
		// DivTruncatesAndSaturates covers that case.
		if (fixed_bits(b) == 0) {
			continue;
		}
		const U128 ua = fixed_bits(a), ub = fixed_bits(b);
		const bool neg_a = (ua >> 127) != 0, neg_b = (ub >> 127) != 0;
		bool overflow;
		U128 expected = reference_unsigned_quotient(neg_a ? U128(0) - ua : ua, neg_b ? U128(0) - ub : ub, &overflow);
		// Saturation must come before the sign, so that a negative overflow becomes -LARGEST
		// (INT64_MIN, 1) and not SMALLEST.
		if (overflow) {
			expected = fixed_bits(LARGEST);
		}
		if (neg_a != neg_b) {
			expected = U128(0) - expected;
		}
		Fixed128 r;
		r128Div(&r, &a, &b);
		ASSERT_TRUE(fixed_bits(r) == expected) << i;
	}
}

TEST(Fixed128, CmpOrdersSignedValues) {
	// The values must stay in ascending order, because the expected result comes from comparing
	// indices. 2^-64 next to 0.5 also needs an unsigned comparison of frac: read as signed, 1ULL
	// << 63 would be negative.
	const Fixed128 values[] = { SMALLEST, from_float(-1.5), from_float(-0.5), fixed_of(0, 0), fixed_of(0, 1), from_float(0.5), from_float(2), LARGEST };
	const int n = int(std::size(values));
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			EXPECT_EQ(i < j ? -1 : (i > j ? 1 : 0), r128Cmp(&values[i], &values[j])) << i << " " << j;
		}
	}
}

// Since frac counts upward, clearing it is a floor for negative values too: -0.5 is -1 + 0.5 and
// becomes -1.
TEST(Fixed128, FloorRoundsTowardNegativeInfinity) {
	Fixed128 r;
	const Fixed128 minus_half = from_float(-0.5);
	r128Floor(&r, &minus_half);
	EXPECT_FIXED_EQ(-1, 0, r);
	const Fixed128 value = from_float(2.75);
	r128Floor(&r, &value);
	EXPECT_FIXED_EQ(2, 0, r);
	const Fixed128 exact = from_float(-3);
	r128Floor(&r, &exact);
	EXPECT_FIXED_EQ(-3, 0, r);
}

TEST(Fixed128, SnapsToDecimalStep) {
	// How a range control snaps a value to a step: round(value / step) * step.
	const Fixed128 value = from_string("0.35");
	const Fixed128 step = from_string("0.1");
	const Fixed128 half = from_string("0.5");
	Fixed128 q;
	// 0.35 / 0.1 is about 3.5, adding a half gives about 4, and the floor is 4. Multiplying by the
	// truncated step lands slightly under 0.4, but the nearest double is still 0.4.
	r128Div(&q, &value, &step);
	r128Add(&q, &q, &half);
	r128Floor(&q, &q);
	r128Mul(&q, &q, &step);
	EXPECT_EQ(0.4, r128ToFloat(&q));
}

#undef EXPECT_FIXED_EQ
