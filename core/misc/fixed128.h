// Fixed128: signed 64.64 fixed-point numbers in two's complement over 128 bits, for exact
// decimal-friendly arithmetic (snapping to steps, exact geometric predicates). Plain functions
// on small value records: no allocation, no state, no reports; safe from any thread.
// Every result goes through a destination pointer, which may point at one of the operands.

#pragma once

#include <cstdint>

struct Fixed128 {
	uint64_t frac = 0; // Fraction, in units of 2^-64.
	int64_t whole = 0; // Integer part; the value is whole + frac / 2^64.
};

// The decimal separator accepted by r128FromString.
extern char R128_decimal;

// Converts a double. Values below -2^63 give the smallest value, 2^63 or more the largest;
// the fraction is truncated toward zero in magnitude. NaN gives 0.
void r128FromFloat(Fixed128 *r_dst, double p_value);
// Parses optional blanks, one sign, decimal digits or "0x"/"0X" and hexadecimal digits, then
// R128_decimal and fraction digits of the same base. When r_end is not null it receives the
// position of the first character not used.
void r128FromString(Fixed128 *r_dst, const char *p_text, char **r_end);
// The double nearest to the value (ties to even).
double r128ToFloat(const Fixed128 *p_value);

// Two's complement negation; the smallest value stays itself.
void r128Neg(Fixed128 *r_dst, const Fixed128 *p_value);
// Addition and subtraction with carry, wrapping on overflow.
void r128Add(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b);
void r128Sub(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b);
// Product rounded half away from zero; wraps when beyond the range.
void r128Mul(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b);
// Quotient truncated toward zero. A zero divisor gives the largest value (the smallest for a
// negative dividend); a quotient whose magnitude reaches 2^127 is taken as the largest value
// (then negated when exactly one operand is negative).
void r128Div(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b);
// -1, 0 or 1.
int r128Cmp(const Fixed128 *p_a, const Fixed128 *p_b);
// Rounds toward negative infinity: the integer part with the fraction cleared.
void r128Floor(Fixed128 *r_dst, const Fixed128 *p_value);
