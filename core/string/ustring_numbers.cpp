// Numbers as String text: integers in bases 2 to 36, fixed-point text of doubles, the shortest
// text that reads back to the same double or float (Grisu2), and the padding helpers that shape
// number text. Every text uses ASCII digits and "." whatever the process locale: nothing here
// calls a locale-dependent routine, the fixed-point digits are computed exactly in integers.

#include "core/string/ustring.h"

#include "core/errors/error_macros.h"
#include "core/string/char_utils.h"
#include "core/string/number_text.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

/*************************************************************************/
/*  Integer text                                                         */
/*************************************************************************/

// Digits of a magnitude in a base; 0 has one digit.
int count_digits(uint64_t p_magnitude, uint32_t p_base) {
	int digits = 1;
	while (p_magnitude >= p_base) {
		p_magnitude /= p_base;
		digits++;
	}
	return digits;
}

// Decimal digits of a magnitude, with divisions by constants (which compile to multiplications).
int count_decimal_digits(uint64_t p_magnitude) {
	int digits = 1;
	while (true) {
		if (p_magnitude < 10) {
			return digits;
		}
		if (p_magnitude < 100) {
			return digits + 1;
		}
		if (p_magnitude < 1000) {
			return digits + 2;
		}
		if (p_magnitude < 10000) {
			return digits + 3;
		}
		p_magnitude /= 10000;
		digits += 4;
	}
}

// "00" to "99": the decimal digits are written two at a time.
struct DecimalPairs {
	char32_t digits[200];
	constexpr DecimalPairs() :
			digits() {
		for (int i = 0; i < 100; i++) {
			digits[2 * i] = char32_t(U'0' + i / 10);
			digits[2 * i + 1] = char32_t(U'0' + i % 10);
		}
	}
};
constexpr DecimalPairs DECIMAL_PAIRS;

// Base 10, the text of nearly every number printed (the same result as the general loop below),
// written into dst; the length.
int decimal_chars(uint64_t p_magnitude, bool p_negative, char32_t *dst) {
	const int digits = count_decimal_digits(p_magnitude);
	const int chars = digits + (p_negative ? 1 : 0);
	int i = chars;
	while (p_magnitude >= 100) {
		const uint32_t pair = uint32_t(p_magnitude % 100) * 2;
		p_magnitude /= 100;
		dst[--i] = DECIMAL_PAIRS.digits[pair + 1];
		dst[--i] = DECIMAL_PAIRS.digits[pair];
	}
	if (p_magnitude >= 10) {
		dst[--i] = DECIMAL_PAIRS.digits[p_magnitude * 2 + 1];
		dst[--i] = DECIMAL_PAIRS.digits[p_magnitude * 2];
	} else {
		dst[--i] = char32_t(U'0' + p_magnitude);
	}
	if (p_negative) {
		dst[0] = U'-';
	}
	return chars;
}

String decimal_text(uint64_t p_magnitude, bool p_negative) {
	const int chars = count_decimal_digits(p_magnitude) + (p_negative ? 1 : 0);
	String result;
	if (result.resize_uninitialized(int64_t(chars) + 1) != OK) {
		return result;
	}
	char32_t *dst = result.ptrw();
	decimal_chars(p_magnitude, p_negative, dst);
	dst[chars] = 0;
	return result;
}

// Sized once, filled from the last digit backwards.
String integer_text(uint64_t p_magnitude, bool p_negative, uint32_t p_base, bool p_capitalize) {
	if (p_base == 10) {
		return decimal_text(p_magnitude, p_negative);
	}
	const int digits = count_digits(p_magnitude, p_base);
	const int chars = digits + (p_negative ? 1 : 0);
	String result;
	if (result.resize_uninitialized(int64_t(chars) + 1) != OK) {
		return result;
	}
	char32_t *dst = result.ptrw();
	const char32_t letter_a = p_capitalize ? U'A' : U'a';
	dst[chars] = 0;
	for (int i = chars - 1; i >= chars - digits; i--) {
		const uint32_t digit = uint32_t(p_magnitude % p_base);
		p_magnitude /= p_base;
		dst[i] = digit < 10 ? char32_t(U'0' + digit) : char32_t(letter_a + (digit - 10));
	}
	if (p_negative) {
		dst[0] = U'-';
	}
	return result;
}

// Magnitude of a signed value without overflow (the most negative value included).
constexpr uint64_t magnitude_of(int64_t p_value) {
	return p_value < 0 ? 0 - uint64_t(p_value) : uint64_t(p_value);
}

String ascii_text(const char *p_chars, int p_count) {
	String result;
	if (p_count <= 0 || result.resize_uninitialized(int64_t(p_count) + 1) != OK) {
		return result;
	}
	char32_t *dst = result.ptrw();
	for (int i = 0; i < p_count; i++) {
		dst[i] = char32_t(uint8_t(p_chars[i]));
	}
	dst[p_count] = 0;
	return result;
}

/*************************************************************************/
/*  Exact fixed-point digits                                             */
/*************************************************************************/

// An unsigned integer of up to MAX_LIMBS 32-bit limbs, least significant first. Big enough for
// the largest double times 10^32 (about 2^1131).
class BigUnsigned {
	static constexpr int MAX_LIMBS = 40;
	uint32_t limbs[MAX_LIMBS];
	int count = 0;

public:
	explicit BigUnsigned(uint64_t p_value) {
		while (p_value != 0) {
			limbs[count++] = uint32_t(p_value);
			p_value >>= 32;
		}
	}

	bool is_zero() const { return count == 0; }
	bool is_odd() const { return count > 0 && (limbs[0] & 1u); }

	void multiply_small(uint32_t p_factor) {
		uint64_t carry = 0;
		for (int i = 0; i < count; i++) {
			const uint64_t product = uint64_t(limbs[i]) * p_factor + carry;
			limbs[i] = uint32_t(product);
			carry = product >> 32;
		}
		if (carry != 0) {
			limbs[count++] = uint32_t(carry);
		}
	}

	void multiply_pow10(int p_exponent) {
		for (; p_exponent >= 9; p_exponent -= 9) {
			multiply_small(1000000000u);
		}
		static constexpr uint32_t small_pow10[9] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000 };
		if (p_exponent > 0) {
			multiply_small(small_pow10[p_exponent]);
		}
	}

	void add_one() {
		for (int i = 0; i < count; i++) {
			if (++limbs[i] != 0) {
				return;
			}
		}
		limbs[count++] = 1;
	}

	void shift_left(int p_bits) {
		if (count == 0 || p_bits <= 0) {
			return;
		}
		const int limb_shift = p_bits / 32;
		const int bit_shift = p_bits % 32;
		int new_count = count + limb_shift + 1;
		limbs[new_count - 1] = 0;
		for (int i = count - 1; i >= 0; i--) {
			const uint64_t wide = uint64_t(limbs[i]) << bit_shift;
			limbs[i + limb_shift + 1] |= uint32_t(wide >> 32);
			limbs[i + limb_shift] = uint32_t(wide);
		}
		for (int i = 0; i < limb_shift; i++) {
			limbs[i] = 0;
		}
		count = new_count;
		trim();
	}

	bool bit(int p_index) const {
		const int limb = p_index / 32;
		return limb < count && ((limbs[limb] >> (p_index % 32)) & 1u);
	}

	// Whether any bit below p_index is set.
	bool any_bit_below(int p_index) const {
		const int full = MIN(p_index / 32, count);
		for (int i = 0; i < full; i++) {
			if (limbs[i] != 0) {
				return true;
			}
		}
		if (full < count && p_index % 32 != 0) {
			return (limbs[full] & ((1u << (p_index % 32)) - 1u)) != 0;
		}
		return false;
	}

	void shift_right(int p_bits) {
		const int limb_shift = p_bits / 32;
		const int bit_shift = p_bits % 32;
		if (limb_shift >= count) {
			count = 0;
			return;
		}
		const int new_count = count - limb_shift;
		for (int i = 0; i < new_count; i++) {
			uint64_t wide = limbs[i + limb_shift];
			if (i + limb_shift + 1 < count) {
				wide |= uint64_t(limbs[i + limb_shift + 1]) << 32;
			}
			limbs[i] = uint32_t(wide >> bit_shift);
		}
		count = new_count;
		trim();
	}

	// Divides by p_divisor and returns the remainder.
	uint32_t divide_small(uint32_t p_divisor) {
		uint64_t remainder = 0;
		for (int i = count - 1; i >= 0; i--) {
			const uint64_t current = (remainder << 32) | limbs[i];
			limbs[i] = uint32_t(current / p_divisor);
			remainder = current % p_divisor;
		}
		trim();
		return uint32_t(remainder);
	}

	// Writes the decimal digits (at least one) and returns their count.
	int write_decimal(char *r_buffer) {
		char reversed[360];
		int length = 0;
		do {
			uint32_t chunk = divide_small(1000000000u);
			for (int i = 0; i < 9; i++) {
				reversed[length++] = char('0' + chunk % 10);
				chunk /= 10;
				if (is_zero() && chunk == 0) {
					break;
				}
			}
		} while (!is_zero());
		for (int i = 0; i < length; i++) {
			r_buffer[i] = reversed[length - 1 - i];
		}
		return length;
	}

private:
	void trim() {
		while (count > 0 && limbs[count - 1] == 0) {
			count--;
		}
	}
};

// Longest fixed-point text: sign, 309 integer digits, point, 32 decimals.
constexpr int FIXED_BUFFER_SIZE = NUMBER_TEXT_FIXED_SIZE;

// Powers of five whose product with a 53-bit mantissa stays below 2^128.
constexpr int FIXED_FAST_MAX_DECIMALS = 27;
struct PowersOfFive {
	uint64_t values[FIXED_FAST_MAX_DECIMALS + 1] = {};
	constexpr PowersOfFive() {
		values[0] = 1;
		for (int i = 1; i <= FIXED_FAST_MAX_DECIMALS; i++) {
			values[i] = values[i - 1] * 5;
		}
	}
};
constexpr PowersOfFive POWERS_OF_FIVE;

// mantissa * 2^exponent * 10^decimals rounded to an integer (ties to even) in 128-bit
// arithmetic; false when the decimals or the result are too large for it.
bool scale_fixed_fast(uint64_t p_mantissa, int p_exponent, int p_decimals, uint64_t &r_scaled) {
	if (p_decimals > FIXED_FAST_MAX_DECIMALS) {
		return false;
	}
	// 10^d = 5^d * 2^d.
	const unsigned __int128 product = static_cast<unsigned __int128>(p_mantissa) * POWERS_OF_FIVE.values[p_decimals];
	const int shift = p_exponent + p_decimals;
	unsigned __int128 scaled;
	if (shift >= 0) {
		if (product != 0 && (shift >= 64 || (product >> (64 - shift)) != 0)) {
			return false;
		}
		scaled = product << shift;
	} else if (-shift >= 128) {
		scaled = 0; // Below 2^-12: rounds to zero.
	} else {
		const int right = -shift;
		scaled = product >> right;
		const unsigned __int128 rest = product - (scaled << right);
		const unsigned __int128 half = static_cast<unsigned __int128>(1) << (right - 1);
		if (rest > half || (rest == half && (scaled & 1) != 0)) {
			scaled += 1;
		}
	}
	if ((scaled >> 64) != 0) {
		return false;
	}
	r_scaled = uint64_t(scaled);
	return true;
}

// Writes |p_value| (finite) with exactly p_decimals decimals as the C fixed-point conversion
// does: the exact binary value rounded to the nearest text, ties to even. Returns the length.
int write_fixed(double p_value, int p_decimals, char *r_buffer) {
	const uint64_t bits = std::bit_cast<uint64_t>(p_value);
	const int biased_exponent = int((bits >> 52) & 0x7ff);
	uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
	int exponent;
	if (biased_exponent == 0) {
		exponent = -1074;
	} else {
		mantissa |= uint64_t(1) << 52;
		exponent = biased_exponent - 1075;
	}

	// scaled = mantissa * 2^exponent * 10^decimals, rounded to an integer: in 128 bits when it
	// fits (the numbers people write), else with the arbitrary-precision integer.
	char digits[FIXED_BUFFER_SIZE];
	int digit_count = 0;
	uint64_t small_scaled = 0;
	if (scale_fixed_fast(mantissa, exponent, p_decimals, small_scaled)) {
		char reversed[24];
		do {
			reversed[digit_count++] = char('0' + small_scaled % 10);
			small_scaled /= 10;
		} while (small_scaled != 0);
		for (int i = 0; i < digit_count; i++) {
			digits[i] = reversed[digit_count - 1 - i];
		}
	} else {
		BigUnsigned scaled(mantissa);
		scaled.multiply_pow10(p_decimals);
		if (exponent >= 0) {
			scaled.shift_left(exponent);
		} else {
			const int shift = -exponent;
			const bool half = scaled.bit(shift - 1);
			const bool below_half = scaled.any_bit_below(shift - 1);
			scaled.shift_right(shift);
			if (half && (below_half || scaled.is_odd())) {
				scaled.add_one();
			}
		}
		digit_count = scaled.write_decimal(digits);
	}
	int length = 0;
	if (std::signbit(p_value)) {
		r_buffer[length++] = '-';
	}
	// At least one integer digit: pad with leading zeros.
	const int leading_zeros = MAX(0, p_decimals + 1 - digit_count);
	const int total_digits = digit_count + leading_zeros;
	const int integer_digits = total_digits - p_decimals;
	for (int i = 0; i < total_digits; i++) {
		if (i == integer_digits) {
			r_buffer[length++] = '.';
		}
		r_buffer[length++] = i < leading_zeros ? '0' : digits[i - leading_zeros];
	}
	return length;
}

/*************************************************************************/
/*  Shortest digits (Grisu2)                                             */
/*************************************************************************/

// A value f * 2^e with a 64-bit significand.
struct DiyFp {
	uint64_t f = 0;
	int e = 0;
};

struct CachedPower {
	uint64_t f;
	int e;
	int k;
};

constexpr CachedPower CACHED_POWERS[] = {
#include "core/string/cached_powers.inc"
};
constexpr int CACHED_POWERS_MIN_DEC_EXP = -300;
constexpr int CACHED_POWERS_DEC_STEP = 8;
constexpr int CACHED_POWERS_COUNT = int(sizeof(CACHED_POWERS) / sizeof(CACHED_POWERS[0]));
static_assert(CACHED_POWERS_COUNT == 79);

// The binary exponent window of the scaled value.
constexpr int GRISU_ALPHA = -60;
constexpr int GRISU_GAMMA = -32;

DiyFp diy_multiply(const DiyFp &p_a, const DiyFp &p_b) {
	const unsigned __int128 product = (unsigned __int128)p_a.f * p_b.f;
	// Rounded upper half.
	const uint64_t high = uint64_t(product >> 64) + uint64_t((product >> 63) & 1u);
	return DiyFp{ high, p_a.e + p_b.e + 64 };
}

DiyFp diy_normalize(DiyFp p_x) {
	const int shift = std::countl_zero(p_x.f);
	return DiyFp{ p_x.f << shift, p_x.e - shift };
}

DiyFp diy_normalize_to(const DiyFp &p_x, int p_target_exponent) {
	return DiyFp{ p_x.f << (p_x.e - p_target_exponent), p_target_exponent };
}

struct Boundaries {
	DiyFp w;
	DiyFp minus;
	DiyFp plus;
};

// The value and the midpoints to its neighbours in the precision of T, normalised, the
// boundaries sharing the upper one's exponent.
template <typename T>
Boundaries compute_boundaries(T p_value) {
	using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
	constexpr int precision = std::numeric_limits<T>::digits; // Hidden bit included.
	constexpr int bias = std::numeric_limits<T>::max_exponent - 1 + (precision - 1);
	constexpr int min_exponent = 1 - bias;
	constexpr uint64_t hidden_bit = uint64_t(1) << (precision - 1);

	const uint64_t bits = std::bit_cast<Bits>(p_value);
	const uint64_t biased_exponent = bits >> (precision - 1);
	const uint64_t fraction = bits & (hidden_bit - 1);

	const DiyFp v = biased_exponent == 0
		? DiyFp{ fraction, min_exponent }
		: DiyFp{ fraction + hidden_bit, int(biased_exponent) - bias };
	// The lower neighbour is closer at a power of two (except the smallest normal value).
	const bool lower_closer = fraction == 0 && biased_exponent > 1;
	const DiyFp m_plus{ 2 * v.f + 1, v.e - 1 };
	const DiyFp m_minus = lower_closer ? DiyFp{ 4 * v.f - 1, v.e - 2 } : DiyFp{ 2 * v.f - 1, v.e - 1 };

	Boundaries result;
	result.w = diy_normalize(v);
	result.plus = diy_normalize(m_plus);
	result.minus = diy_normalize_to(m_minus, result.plus.e);
	return result;
}

// The index of the cached power c with GRISU_ALPHA <= c.e + p_exponent + 64 <= GRISU_GAMMA.
constexpr int cached_power_index(int p_exponent) {
	// k ~= ceil((alpha - e - 1) * log10(2)); 78913 / 2^18 ~= log10(2).
	const int f = GRISU_ALPHA - p_exponent - 1;
	const int k = (f * 78913) / (1 << 18) + (f > 0 ? 1 : 0);
	int index = (k - CACHED_POWERS_MIN_DEC_EXP + CACHED_POWERS_DEC_STEP - 1) / CACHED_POWERS_DEC_STEP;
	index = CLAMP(index, 0, CACHED_POWERS_COUNT - 1);
	while (index < CACHED_POWERS_COUNT - 1 && CACHED_POWERS[index].e + p_exponent + 64 < GRISU_ALPHA) {
		index++;
	}
	while (index > 0 && CACHED_POWERS[index].e + p_exponent + 64 > GRISU_GAMMA) {
		index--;
	}
	return index;
}

// Every binary exponent of a normalised boundary of a double or float, the smallest
// subnormal's included, looked up instead of searched.
constexpr int CACHED_POWER_TABLE_MIN_EXPONENT = -1140;
constexpr int CACHED_POWER_TABLE_SIZE = 2120;
struct CachedPowerIndexTable {
	uint8_t index[CACHED_POWER_TABLE_SIZE] = {};
	constexpr CachedPowerIndexTable() {
		for (int i = 0; i < CACHED_POWER_TABLE_SIZE; i++) {
			index[i] = uint8_t(cached_power_index(CACHED_POWER_TABLE_MIN_EXPONENT + i));
		}
	}
};
constexpr CachedPowerIndexTable CACHED_POWER_INDICES;

_FORCE_INLINE_ const CachedPower &cached_power_for(int p_exponent) {
	const int slot = p_exponent - CACHED_POWER_TABLE_MIN_EXPONENT;
	if (likely(slot >= 0 && slot < CACHED_POWER_TABLE_SIZE)) {
		return CACHED_POWERS[CACHED_POWER_INDICES.index[slot]];
	}
	return CACHED_POWERS[cached_power_index(p_exponent)];
}

constexpr uint32_t GRISU_POWERS_OF_TEN[10] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };

// Largest power of ten <= p_n and its digit count (1 and 1 for zero).
_FORCE_INLINE_ int largest_pow10(uint32_t p_n, uint32_t &r_pow10) {
	// 1233 / 4096 ~= log10(2): a guess from the bit length that is exact or one too high.
	const uint32_t n = p_n | 1u; // Zero counts as one digit; the lowest bit never moves a count.
	const int guess = ((32 - std::countl_zero(n)) * 1233) >> 12;
	const int digits = guess + (n >= GRISU_POWERS_OF_TEN[guess] ? 1 : 0);
	r_pow10 = GRISU_POWERS_OF_TEN[digits - 1];
	return digits;
}

// p_n / 10^p_exponent with constant divisors, which compile to multiplications.
_FORCE_INLINE_ uint32_t divide_by_pow10(uint32_t p_n, int p_exponent) {
	switch (p_exponent) {
		case 0:
			return p_n;
		case 1:
			return p_n / 10u;
		case 2:
			return p_n / 100u;
		case 3:
			return p_n / 1000u;
		case 4:
			return p_n / 10000u;
		case 5:
			return p_n / 100000u;
		case 6:
			return p_n / 1000000u;
		case 7:
			return p_n / 10000000u;
		case 8:
			return p_n / 100000000u;
		default:
			return p_n / 1000000000u;
	}
}

// Moves the last digit down while that brings the digits closer to the value and stays
// inside the rounding interval.
void grisu_round(char *p_buffer, int p_length, uint64_t p_dist, uint64_t p_delta, uint64_t p_rest, uint64_t p_ten_k) {
	while (p_rest < p_dist && p_delta - p_rest >= p_ten_k && (p_rest + p_ten_k < p_dist || p_dist - p_rest > p_rest + p_ten_k - p_dist)) {
		p_buffer[p_length - 1]--;
		p_rest += p_ten_k;
	}
}

// Generates the digits of a number inside (M-, M+), all scaled into the exponent window.
void grisu_digit_gen(char *r_buffer, int &r_length, int &r_decimal_exponent, const DiyFp &p_minus, const DiyFp &p_w, const DiyFp &p_plus) {
	uint64_t delta = p_plus.f - p_minus.f;
	uint64_t dist = p_plus.f - p_w.f;
	const int shift = -p_plus.e;
	const uint64_t one = uint64_t(1) << shift;

	uint32_t p1 = uint32_t(p_plus.f >> shift); // Integral part, below 2^32.
	uint64_t p2 = p_plus.f & (one - 1); // Fractional part.

	uint32_t pow10;
	int n = largest_pow10(p1, pow10);
	while (n > 0) {
		const uint32_t digit = divide_by_pow10(p1, n - 1);
		p1 -= digit * GRISU_POWERS_OF_TEN[n - 1];
		r_buffer[r_length++] = char('0' + digit);
		n--;
		const uint64_t rest = (uint64_t(p1) << shift) + p2;
		if (rest <= delta) {
			r_decimal_exponent += n;
			grisu_round(r_buffer, r_length, dist, delta, rest, uint64_t(GRISU_POWERS_OF_TEN[n]) << shift);
			return;
		}
	}

	int m = 0;
	for (;;) {
		p2 *= 10;
		const uint64_t digit = p2 >> shift;
		p2 &= one - 1;
		r_buffer[r_length++] = char('0' + digit);
		m++;
		delta *= 10;
		dist *= 10;
		if (p2 <= delta) {
			break;
		}
	}
	r_decimal_exponent -= m;
	grisu_round(r_buffer, r_length, dist, delta, p2, one);
}

// Shortest digits of a finite positive value: value ~= digits * 10^r_decimal_exponent.
template <typename T>
int grisu2(T p_value, char *r_digits, int &r_decimal_exponent) {
	const Boundaries b = compute_boundaries(p_value);
	const CachedPower &cached = cached_power_for(b.plus.e);
	const DiyFp c{ cached.f, cached.e };

	const DiyFp w = diy_multiply(b.w, c);
	DiyFp w_minus = diy_multiply(b.minus, c);
	DiyFp w_plus = diy_multiply(b.plus, c);
	// Stay strictly inside the interval the rounded products may have widened.
	w_minus.f += 1;
	w_plus.f -= 1;

	int length = 0;
	r_decimal_exponent = -cached.k;
	grisu_digit_gen(r_digits, length, r_decimal_exponent, w_minus, w, w_plus);
	return length;
}

// "nan", "inf" or "-inf" into the buffer and its length; 0 (nothing written) for a finite value.
template <typename T>
int non_finite_text(T p_value, char *r_buffer) {
	if (std::isnan(p_value)) {
		memcpy(r_buffer, "nan", 3);
		return 3;
	}
	if (std::isinf(p_value)) {
		if (std::signbit(p_value)) {
			memcpy(r_buffer, "-inf", 4);
			return 4;
		}
		memcpy(r_buffer, "inf", 3);
		return 3;
	}
	return 0;
}

// The shortest text into a buffer of at least 32 characters; the number written.
template <typename T>
int shortest_text_ascii(T p_value, char *r_buffer) {
	if (const int named = non_finite_text(p_value, r_buffer)) {
		return named;
	}
	char *buffer = r_buffer;
	int length = 0;
	if (std::signbit(p_value)) {
		buffer[length++] = '-';
		p_value = -p_value;
	}
	if (p_value == T(0)) {
		buffer[length++] = '0';
		return length;
	}
	char digits[32];
	int exponent = 0;
	const int k = grisu2(p_value, digits, exponent);
	const int n = k + exponent; // Position of the decimal point after the first digit.

	if (exponent >= 0 && n <= 15) {
		memcpy(buffer + length, digits, size_t(k));
		length += k;
		for (int i = 0; i < exponent; i++) {
			buffer[length++] = '0';
		}
	} else if (n >= 1 && n <= 15) {
		memcpy(buffer + length, digits, size_t(n));
		length += n;
		buffer[length++] = '.';
		memcpy(buffer + length, digits + n, size_t(k - n));
		length += k - n;
	} else if (n >= -3 && n <= 0) {
		buffer[length++] = '0';
		buffer[length++] = '.';
		for (int i = 0; i < -n; i++) {
			buffer[length++] = '0';
		}
		memcpy(buffer + length, digits, size_t(k));
		length += k;
	} else {
		buffer[length++] = digits[0];
		if (k > 1) {
			buffer[length++] = '.';
			memcpy(buffer + length, digits + 1, size_t(k - 1));
			length += k - 1;
		}
		buffer[length++] = 'e';
		const int e10 = n - 1;
		buffer[length++] = e10 >= 0 ? '+' : '-';
		const int magnitude = e10 >= 0 ? e10 : -e10;
		if (magnitude >= 100) {
			buffer[length++] = char('0' + magnitude / 100);
		}
		buffer[length++] = char('0' + (magnitude / 10) % 10);
		buffer[length++] = char('0' + magnitude % 10);
	}
	return length;
}

template <typename T>
String shortest_text(T p_value) {
	char buffer[32];
	const int length = shortest_text_ascii(p_value, buffer);
	return ascii_text(buffer, length);
}

} // namespace

/*************************************************************************/
/*  String members                                                       */
/*************************************************************************/

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	const int base = p_base;
	FAIL_IF_V_MSG(base < 2 || base > 36, "", "Cannot convert to base " + itos(base) + ", since the value is " + (base < 2 ? "less than 2." : "greater than 36."));
	return integer_text(magnitude_of(p_num), p_num < 0, uint32_t(base), p_capitalize_hex);
}

String String::num_uint64(uint64_t p_num, int p_base, bool p_capitalize_hex) {
	const int base = p_base;
	FAIL_IF_V_MSG(base < 2 || base > 36, "", "Cannot convert to base " + itos(base) + ", since the value is " + (base < 2 ? "less than 2." : "greater than 36."));
	return integer_text(p_num, false, uint32_t(base), p_capitalize_hex);
}

int String::num_characters(int64_t p_val) {
	return count_digits(magnitude_of(p_val), 10) + (p_val < 0 ? 1 : 0);
}

String String::num(double p_num, int p_decimals) {
	if (p_decimals < 0 && std::isfinite(p_num)) {
		p_decimals = 14;
		const double abs_num = std::fabs(p_num);
		if (abs_num > 10) {
			p_decimals -= int(std::floor(std::log10(abs_num)));
		}
		p_decimals = MAX(p_decimals, 0);
	}
	char buffer[FIXED_BUFFER_SIZE];
	return ascii_text(buffer, number_text_fixed(p_num, p_decimals, buffer));
}

String String::num_real(double p_num, bool p_trailing) {
	if (!std::isfinite(p_num)) {
		return num(p_num);
	}
	if (p_num == std::trunc(p_num)) {
		// Integral: every integer digit, no sign for negative zero.
		String text;
		if (p_num >= -9223372036854775808.0 && p_num < 9223372036854775808.0) {
			text = itos(int64_t(p_num));
		} else {
			text = num(p_num, 0);
		}
		if (p_trailing) {
			text += ".0";
		}
		return text;
	}
	int decimals = 14;
	const double abs_num = std::fabs(p_num);
	if (abs_num > 10) {
		decimals -= int(std::floor(std::log10(abs_num)));
	}
	return num(p_num, MAX(decimals, 0));
}

String String::num_real(float p_num, bool p_trailing) {
	if (!std::isfinite(p_num)) {
		return num(double(p_num));
	}
	if (p_num == std::trunc(p_num)) {
		String text;
		if (p_num >= -9223372036854775808.0f && p_num < 9223372036854775808.0f) {
			text = itos(int64_t(p_num));
		} else {
			text = num(double(p_num), 0);
		}
		if (p_trailing) {
			text += ".0";
		}
		return text;
	}
	int decimals = 6;
	const float abs_num = std::fabs(p_num);
	if (abs_num > 10) {
		decimals -= int(std::floor(std::log10(abs_num)));
	}
	return num(double(p_num), MAX(decimals, 0));
}

String String::num_scientific(double p_num) {
	return shortest_text(p_num);
}

String String::num_scientific(float p_num) {
	return shortest_text(p_num);
}

int String::num_scientific_ascii(double p_num, char *r_buffer) {
	return shortest_text_ascii(p_num, r_buffer);
}

int String::num_scientific_ascii(float p_num, char *r_buffer) {
	return shortest_text_ascii(p_num, r_buffer);
}

String String::pad_decimals(int p_digits) const {
	const char32_t *src = get_data();
	const int len = length();
	int point = -1;
	for (int i = 0; i < len; i++) {
		if (src[i] == U'.') {
			point = i;
			break;
		}
	}

	if (point == -1) {
		if (p_digits <= 0) {
			return *this;
		}
		return *this + "." + String("0").repeat(p_digits);
	}
	if (p_digits <= 0) {
		return left(point);
	}
	const int decimals = len - point - 1;
	if (decimals > p_digits) {
		return left(point + 1 + p_digits);
	}
	return *this + String("0").repeat(p_digits - decimals);
}

String String::pad_zeros(int p_digits) const {
	const char32_t *src = get_data();
	const int len = length();
	int end = len;
	for (int i = 0; i < len; i++) {
		if (src[i] == U'.') {
			end = i;
			break;
		}
	}
	if (end == 0) {
		return *this;
	}
	int begin = 0;
	while (begin < end && !is_digit(src[begin])) {
		begin++;
	}
	// 64-bit: p_digits may be as low as INT32_MIN.
	const int64_t missing = int64_t(p_digits) - (end - begin);
	if (missing <= 0) {
		return *this;
	}
	return insert(begin, String("0").repeat(int(missing)));
}

String String::lpad(int p_min_length, const String &p_character) const {
	const int len = length();
	if (len >= p_min_length) {
		return *this;
	}
	return p_character.repeat(p_min_length - len) + *this;
}

String String::rpad(int p_min_length, const String &p_character) const {
	const int len = length();
	if (len >= p_min_length) {
		return *this;
	}
	return *this + p_character.repeat(p_min_length - len);
}

/*************************************************************************/
/*  Free functions                                                       */
/*************************************************************************/

int number_text_int(int64_t p_value, char32_t *r_chars) {
	return decimal_chars(magnitude_of(p_value), p_value < 0, r_chars);
}

int number_text_fixed(double p_value, int p_decimals, char *r_buffer) {
	if (const int named = non_finite_text(p_value, r_buffer)) {
		return named;
	}
	int length = write_fixed(p_value, CLAMP(p_decimals, 0, 32), r_buffer);
	// Trailing decimal zeros go; an integral value keeps one.
	if (memchr(r_buffer, '.', size_t(length)) != nullptr) {
		while (r_buffer[length - 1] == '0') {
			length--;
		}
		if (r_buffer[length - 1] == '.') {
			r_buffer[length++] = '0';
		}
	}
	return length;
}

String itos(int64_t p_val) {
	return integer_text(magnitude_of(p_val), p_val < 0, 10, false);
}

String uitos(uint64_t p_val) {
	return integer_text(p_val, false, 10, false);
}

String rtos(double p_val) {
	return String::num(p_val);
}
