#include "core/misc/fixed128.h"

#include <cmath>

char R128_decimal = '.';

namespace {

__extension__ typedef unsigned __int128 R128U;

inline R128U r128_bits(const Fixed128 *p_value) {
	return (R128U(uint64_t(p_value->whole)) << 64) | p_value->frac;
}

inline void r128_store(Fixed128 *r_dst, R128U p_bits) {
	r_dst->frac = uint64_t(p_bits);
	r_dst->whole = int64_t(uint64_t(p_bits >> 64));
}

inline bool r128_is_negative(R128U p_bits) {
	return (p_bits >> 127) != 0;
}

// Magnitude as an unsigned number; the smallest value gives 2^127.
inline R128U r128_magnitude(R128U p_bits) {
	return r128_is_negative(p_bits) ? R128U(0) - p_bits : p_bits;
}

constexpr R128U R128_MAX_BITS = (R128U(0x7FFFFFFFFFFFFFFFULL) << 64) | 0xFFFFFFFFFFFFFFFFULL;
constexpr R128U R128_MIN_BITS = R128U(1) << 127;

inline int r128_hex_digit(char p_c, uint64_t p_base) {
	int digit = -1;
	if (p_c >= '0' && p_c <= '9') {
		digit = p_c - '0';
	} else if (p_base == 16 && p_c >= 'a' && p_c <= 'f') {
		digit = p_c - 'a' + 10;
	} else if (p_base == 16 && p_c >= 'A' && p_c <= 'F') {
		digit = p_c - 'A' + 10;
	}
	return digit;
}

inline int r128_leading_zeros32(uint32_t p_value) {
	return p_value == 0 ? 32 : __builtin_clz(p_value);
}

// Long division of p_u (p_m 32-bit digits, least significant first) by p_v (p_n digits, the
// top one non-zero, p_n <= p_m): quotient digits into r_q[0 .. p_m - p_n]. Knuth's algorithm D.
void r128_divide_digits(uint32_t *r_q, const uint32_t *p_u, int p_m, const uint32_t *p_v, int p_n) {
	constexpr uint64_t BASE = 1ULL << 32;
	if (p_n == 1) {
		uint64_t remainder = 0;
		for (int j = p_m - 1; j >= 0; j--) {
			const uint64_t current = remainder * BASE + p_u[j];
			r_q[j] = uint32_t(current / p_v[0]);
			remainder = current - uint64_t(r_q[j]) * p_v[0];
		}
		return;
	}

	// Normalise so that the divisor's top digit has its top bit set.
	uint32_t un[7];
	uint32_t vn[4];
	const int shift = r128_leading_zeros32(p_v[p_n - 1]);
	for (int i = p_n - 1; i > 0; i--) {
		vn[i] = uint32_t((uint64_t(p_v[i]) << shift) | (uint64_t(p_v[i - 1]) >> (32 - shift)));
	}
	vn[0] = p_v[0] << shift;
	un[p_m] = uint32_t(uint64_t(p_u[p_m - 1]) >> (32 - shift));
	for (int i = p_m - 1; i > 0; i--) {
		un[i] = uint32_t((uint64_t(p_u[i]) << shift) | (uint64_t(p_u[i - 1]) >> (32 - shift)));
	}
	un[0] = p_u[0] << shift;

	for (int j = p_m - p_n; j >= 0; j--) {
		// Estimate the digit from the top two digits; it is at most two too large.
		const uint64_t numerator = uint64_t(un[j + p_n]) * BASE + un[j + p_n - 1];
		uint64_t qhat = numerator / vn[p_n - 1];
		uint64_t rhat = numerator - qhat * vn[p_n - 1];
		while (qhat >= BASE || qhat * vn[p_n - 2] > BASE * rhat + un[j + p_n - 2]) {
			qhat--;
			rhat += vn[p_n - 1];
			if (rhat >= BASE) {
				break;
			}
		}

		// Multiply and subtract, tracking the borrow in unsigned arithmetic.
		uint64_t borrow = 0;
		for (int i = 0; i < p_n; i++) {
			const uint64_t product = qhat * vn[i] + borrow;
			const uint32_t product_low = uint32_t(product);
			borrow = product >> 32;
			const uint32_t digit = un[i + j];
			un[i + j] = digit - product_low;
			borrow += digit < product_low ? 1 : 0;
		}
		const uint32_t top = un[j + p_n];
		un[j + p_n] = uint32_t(top - borrow);
		r_q[j] = uint32_t(qhat);

		if (uint64_t(top) < borrow) {
			// The estimate was one too large: add the divisor back.
			r_q[j]--;
			uint64_t carry = 0;
			for (int i = 0; i < p_n; i++) {
				const uint64_t sum = uint64_t(un[i + j]) + vn[i] + carry;
				un[i + j] = uint32_t(sum);
				carry = sum >> 32;
			}
			un[j + p_n] = uint32_t(un[j + p_n] + carry);
		}
	}
}

// Correctly rounded conversion (ties to even) of p_value * 2^-64.
double r128_unsigned_to_float(R128U p_value) {
	if (p_value == 0) {
		return 0.0;
	}
	const uint64_t high = uint64_t(p_value >> 64);
	const int top_bit = high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(uint64_t(p_value));
	if (top_bit <= 52) {
		return std::ldexp(double(uint64_t(p_value)), -64);
	}
	const int shift = top_bit - 52;
	uint64_t mantissa = uint64_t(p_value >> shift);
	const R128U rest = p_value & ((R128U(1) << shift) - 1);
	const R128U half = R128U(1) << (shift - 1);
	if (rest > half || (rest == half && (mantissa & 1))) {
		mantissa++; // May become 2^53, which a double still holds exactly.
	}
	return std::ldexp(double(mantissa), shift - 64);
}

} // namespace

void r128FromFloat(Fixed128 *r_dst, double p_value) {
	if (p_value < -9223372036854775808.0) {
		r128_store(r_dst, R128_MIN_BITS);
		return;
	}
	if (p_value >= 9223372036854775808.0) {
		r128_store(r_dst, R128_MAX_BITS);
		return;
	}
	if (std::isnan(p_value)) {
		r128_store(r_dst, 0);
		return;
	}
	const bool negative = p_value < 0;
	const double magnitude = negative ? -p_value : p_value;
	// The magnitude is at most 2^63 (for -2^63), which an unsigned 64-bit integer holds.
	const uint64_t whole = uint64_t(magnitude);
	const uint64_t frac = uint64_t((magnitude - double(whole)) * 18446744073709551616.0);
	const R128U bits = (R128U(whole) << 64) | frac;
	r128_store(r_dst, negative ? R128U(0) - bits : bits);
}

void r128FromString(Fixed128 *r_dst, const char *p_text, char **r_end) {
	const char *s = p_text;
	while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\r') {
		s++;
	}
	bool negative = false;
	if (*s == '-') {
		negative = true;
		s++;
	} else if (*s == '+') {
		s++;
	}
	uint64_t base = 10;
	if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
		base = 16;
		s += 2;
	}

	uint64_t whole = 0;
	for (int digit = r128_hex_digit(*s, base); digit >= 0; digit = r128_hex_digit(*++s, base)) {
		whole = whole * base + uint64_t(digit);
	}

	uint64_t frac = 0;
	if (*s == R128_decimal) {
		const char *first = ++s;
		while (r128_hex_digit(*s, base) >= 0) {
			s++;
		}
		// Built from the last digit to the first, each step dividing by the base.
		for (const char *c = s; c != first;) {
			--c;
			const R128U numerator = (R128U(uint64_t(r128_hex_digit(*c, base))) << 64) | frac;
			frac = uint64_t(numerator / base);
		}
	}

	const R128U bits = (R128U(whole) << 64) | frac;
	r128_store(r_dst, negative ? R128U(0) - bits : bits);
	if (r_end) {
		*r_end = const_cast<char *>(s);
	}
}

double r128ToFloat(const Fixed128 *p_value) {
	const R128U bits = r128_bits(p_value);
	const double magnitude = r128_unsigned_to_float(r128_magnitude(bits));
	return r128_is_negative(bits) ? -magnitude : magnitude;
}

void r128Neg(Fixed128 *r_dst, const Fixed128 *p_value) {
	r128_store(r_dst, R128U(0) - r128_bits(p_value));
}

void r128Add(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b) {
	r128_store(r_dst, r128_bits(p_a) + r128_bits(p_b));
}

void r128Sub(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b) {
	r128_store(r_dst, r128_bits(p_a) - r128_bits(p_b));
}

void r128Mul(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b) {
	const R128U a = r128_bits(p_a);
	const R128U b = r128_bits(p_b);
	const bool negative = r128_is_negative(a) != r128_is_negative(b);
	const R128U ma = r128_magnitude(a);
	const R128U mb = r128_magnitude(b);
	const uint64_t a0 = uint64_t(ma), a1 = uint64_t(ma >> 64);
	const uint64_t b0 = uint64_t(mb), b1 = uint64_t(mb >> 64);

	// The 256-bit product from four partial products; bits 64 to 191 are the result, bit 63
	// rounds it half away from zero. Bits from 192 up are dropped (the product wraps).
	const R128U p00 = R128U(a0) * b0;
	const R128U p01 = R128U(a0) * b1;
	const R128U p10 = R128U(a1) * b0;
	const R128U p11 = R128U(a1) * b1;
	const R128U middle = (p00 >> 64) + uint64_t(p01) + uint64_t(p10); // Below 3 * 2^64.
	const uint64_t word1 = uint64_t(middle);
	const uint64_t word2 = uint64_t((middle >> 64) + (p01 >> 64) + (p10 >> 64) + uint64_t(p11));
	R128U result = (R128U(word2) << 64) | word1;
	result += (uint64_t(p00) >> 63);

	r128_store(r_dst, negative ? R128U(0) - result : result);
}

void r128Div(Fixed128 *r_dst, const Fixed128 *p_a, const Fixed128 *p_b) {
	const R128U a = r128_bits(p_a);
	const R128U b = r128_bits(p_b);
	if (b == 0) {
		r128_store(r_dst, r128_is_negative(a) ? R128_MIN_BITS : R128_MAX_BITS);
		return;
	}
	const bool negative = r128_is_negative(a) != r128_is_negative(b);
	const R128U ma = r128_magnitude(a);
	const R128U mb = r128_magnitude(b);

	// (|a| << 64) / |b| in 32-bit digits: a six-digit dividend, up to four divisor digits.
	uint32_t u[6] = { 0, 0 };
	for (int i = 0; i < 4; i++) {
		u[i + 2] = uint32_t(ma >> (32 * i));
	}
	uint32_t v[4];
	int n = 0;
	for (int i = 0; i < 4; i++) {
		v[i] = uint32_t(mb >> (32 * i));
		if (v[i]) {
			n = i + 1;
		}
	}
	uint32_t q[6] = {};
	r128_divide_digits(q, u, 6, v, n);

	const bool overflow = q[4] != 0 || q[5] != 0 || (q[3] >> 31) != 0;
	R128U quotient = R128_MAX_BITS;
	if (!overflow) {
		quotient = (R128U(q[3]) << 96) | (R128U(q[2]) << 64) | (R128U(q[1]) << 32) | q[0];
	}
	r128_store(r_dst, negative ? R128U(0) - quotient : quotient);
}

int r128Cmp(const Fixed128 *p_a, const Fixed128 *p_b) {
	if (p_a->whole != p_b->whole) {
		return p_a->whole < p_b->whole ? -1 : 1;
	}
	if (p_a->frac != p_b->frac) {
		return p_a->frac < p_b->frac ? -1 : 1;
	}
	return 0;
}

void r128Floor(Fixed128 *r_dst, const Fixed128 *p_value) {
	r_dst->whole = p_value->whole;
	r_dst->frac = 0;
}
