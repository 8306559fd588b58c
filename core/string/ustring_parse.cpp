// Reading numbers out of String text: the two decimal integer grammars, the engine's own
// decimal-to-double converter, hexadecimal and binary integers, the validity tests and the
// splitting of delimited lists into numbers. ASCII digits and "." only, whatever the locale.

#include "core/string/ustring.h"

#include "core/errors/error_macros.h"
#include "core/string/char_utils.h"
#include "core/templates/vector.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr uint64_t INT64_MAX_MAGNITUDE = 9223372036854775807ULL;
constexpr uint64_t INT64_MIN_MAGNITUDE = 9223372036854775808ULL;

// Whether adding p_digit in p_base to p_magnitude leaves the signed 64-bit range. Checked
// against limit / base and limit % base only, so nothing wider than 64 bits is needed.
constexpr bool digit_overflows(uint64_t p_magnitude, uint32_t p_digit, uint32_t p_base, bool p_positive) {
	const uint64_t limit = p_positive ? INT64_MAX_MAGNITUDE : INT64_MIN_MAGNITUDE;
	return p_magnitude > limit / p_base || (p_magnitude == limit / p_base && p_digit > limit % p_base);
}

// The signed value of a magnitude already known to be in range.
constexpr int64_t signed_value(uint64_t p_magnitude, bool p_positive) {
	return int64_t(p_positive ? p_magnitude : 0 - p_magnitude);
}

constexpr char32_t fold_ascii(char32_t p_char) {
	return is_ascii_upper_case(p_char) ? char32_t(p_char + (U'a' - U'A')) : p_char;
}

String overflow_message(const String &p_text, bool p_positive) {
	return "Cannot represent " + p_text + " as a 64-bit signed integer, since the value is " + (p_positive ? "too large." : "too small.");
}

// How far `read_digit_run` got: through the whole text, or stopped at a character that is
// not a digit or at the digit that would leave the signed 64-bit range.
struct DigitRun {
	enum Stop {
		DONE,
		BAD_DIGIT,
		OVERFLOW,
	};
	Stop stop = DONE;
	const char32_t *at = nullptr; // The character it stopped at.
	uint64_t magnitude = 0;
	bool positive = true;
};

constexpr int binary_digit_value(char32_t p_char) {
	return is_binary_digit(p_char) ? int(p_char - U'0') : -1;
}

// The hex_to_int()/bin_to_int() grammar: an optional "-", then "0" and the prefix letter (either
// case) skipped when the whole text is longer than two characters, then only digits of BASE.
// The reports are the callers', so that they name them.
template <uint32_t BASE, typename DigitValue>
DigitRun read_digit_run(const String &p_text, char32_t p_prefix, DigitValue p_digit_value) {
	DigitRun run;
	const int len = p_text.length();
	if (len == 0) {
		return run;
	}
	const char32_t *s = p_text.ptr();
	const char32_t *end = s + len;
	run.positive = s[0] != U'-';
	if (!run.positive) {
		s++;
	}
	if (len > 2 && s[0] == U'0' && fold_ascii(s[1]) == p_prefix) {
		s += 2;
	}
	for (; s < end; s++) {
		const int digit = p_digit_value(*s);
		if (digit < 0 || digit_overflows(run.magnitude, uint32_t(digit), BASE, run.positive)) {
			run.stop = digit < 0 ? DigitRun::BAD_DIGIT : DigitRun::OVERFLOW;
			run.at = s;
			return run;
		}
		run.magnitude = run.magnitude * BASE + uint32_t(digit);
	}
	return run;
}

// The to_int() grammar: digits before the first ".", other characters skipped, a "-" read
// while the magnitude is 0 flips the sign. Named for its overflow report.
int64_t _to_int(const String &p_string) {
	const int len = p_string.length();
	const char32_t *str = p_string.get_data();
	int to = len;
	for (int i = 0; i < len; i++) {
		if (str[i] == U'.') {
			to = i;
			break;
		}
	}

	uint64_t integer = 0;
	bool positive = true;
	for (int i = 0; i < to; i++) {
		const char32_t c = str[i];
		if (is_digit(c)) {
			const uint32_t digit = uint32_t(c - U'0');
			const bool overflow = digit_overflows(integer, digit, 10, positive);
			// The report quotes this expression as written.
			// clang-format off
			FAIL_IF_V_MSG(overflow, positive ? 9223372036854775807LL : (-9223372036854775807LL-1), overflow_message(p_string, positive));
			// clang-format on
			integer = integer * 10 + digit;
		} else if (c == U'-' && integer == 0) {
			positive = !positive;
		}
	}
	return signed_value(integer, positive);
}

constexpr bool is_strtod_blank(char32_t p_char) {
	return p_char == U' ' || p_char == U'\t' || p_char == U'\n';
}

// Exponent digits beyond this magnitude no longer change the (clamped) result.
constexpr int64_t EXPONENT_SATURATION = 1000000000;
constexpr int MAX_EXPONENT = 511;
constexpr int MAX_SIGNIFICANT_DIGITS = 18;

} // namespace

// Decimal text to double: blanks, a sign, at most 18 significant digits with one optional
// point, an optional exponent clamped to magnitude 511. Reading stops at the terminator or at
// p_limit (when not null). r_end (when not null) receives the end of the number, or p_string
// when there is no digit.
static double built_in_strtod(const char32_t *p_string, const char32_t *p_limit, const char32_t **r_end) {
	const auto at = [p_limit](const char32_t *p_at) -> char32_t {
		return (p_limit != nullptr && p_at >= p_limit) ? 0 : *p_at;
	};

	const char32_t *p = p_string;
	while (is_strtod_blank(at(p))) {
		p++;
	}
	bool negative = false;
	if (at(p) == U'-') {
		negative = true;
		p++;
	} else if (at(p) == U'+') {
		p++;
	}

	// Mantissa: digits with at most one point. Leading zeros are not significant, so they do
	// not use up the 18 digits that are read.
	const char32_t *mantissa = p;
	int64_t digit_count = 0;
	int64_t point_position = -1; // Digits before the point.
	int64_t leading_zeros = 0;
	bool nonzero_seen = false;
	for (;; p++) {
		const char32_t c = at(p);
		if (is_digit(c)) {
			if (c != U'0') {
				nonzero_seen = true;
			} else if (!nonzero_seen) {
				leading_zeros++;
			}
			digit_count++;
		} else if (c == U'.' && point_position < 0) {
			point_position = digit_count;
		} else {
			break;
		}
	}
	if (digit_count == 0) {
		if (r_end) {
			*r_end = p_string;
		}
		return negative ? -0.0 : 0.0;
	}
	if (point_position < 0) {
		point_position = digit_count;
	}
	const int64_t significant = digit_count - leading_zeros;
	const int64_t used = MIN<int64_t>(significant, MAX_SIGNIFICANT_DIGITS);
	const int64_t fraction_exponent = point_position - leading_zeros - used;

	// The significant digits, as ASCII, for a correctly rounded conversion below.
	char digits[MAX_SIGNIFICANT_DIGITS + 1 + 1 + 20];
	int64_t skip = leading_zeros;
	int64_t taken = 0;
	bool fraction_is_zero = true;
	for (const char32_t *q = mantissa; taken < used; q++) {
		const char32_t c = *q;
		if (c == U'.') {
			continue;
		}
		if (skip > 0) {
			skip--;
			continue;
		}
		if (c != U'0') {
			fraction_is_zero = false;
		}
		digits[taken++] = char(c);
	}

	// Exponent: "e" or "E", an optional sign and at least one digit; otherwise the number
	// ends before the "e".
	int64_t exponent = 0;
	bool exponent_negative = false;
	if (at(p) == U'e' || at(p) == U'E') {
		const char32_t *q = p + 1;
		if (at(q) == U'-') {
			exponent_negative = true;
			q++;
		} else if (at(q) == U'+') {
			q++;
		}
		if (is_digit(at(q))) {
			for (; is_digit(at(q)); q++) {
				if (exponent < EXPONENT_SATURATION) {
					exponent = exponent * 10 + int64_t(at(q) - U'0');
				}
			}
			p = q;
		}
	}
	const int64_t total = exponent_negative ? fraction_exponent - exponent : fraction_exponent + exponent;
	int64_t magnitude = total < 0 ? -total : total;
	if (magnitude > MAX_EXPONENT) {
		PRINT_WARNING("Exponent too high");
		magnitude = MAX_EXPONENT;
	}

	// The digits times the power of ten, rounded once to the nearest double: text written
	// from a double reads back as the same double. A zero mantissa stays zero.
	double fraction = 0.0;
	if (!fraction_is_zero) {
		char *end = digits + taken;
		*end++ = 'e';
		end = std::to_chars(end, digits + sizeof(digits), total < 0 ? -magnitude : magnitude).ptr;
		const std::from_chars_result read = std::from_chars(digits, end, fraction);
		if (read.ec == std::errc::result_out_of_range) {
			fraction = total < 0 ? 0.0 : std::numeric_limits<double>::infinity();
		}
	}

	if (r_end) {
		*r_end = p;
	}
	return negative ? -fraction : fraction;
}

/*************************************************************************/
/*  Integers                                                             */
/*************************************************************************/

int64_t String::to_int() const {
	if (is_empty()) {
		return 0;
	}
	return _to_int(*this);
}

int64_t String::to_int(const char32_t *p_str, int p_len, bool p_clamp) {
	if (p_str == nullptr || p_len == 0 || p_str[0] == 0) {
		return 0;
	}
	const char32_t *limit = p_len < 0 ? nullptr : p_str + p_len;
	uint64_t integer = 0;
	int sign = 1;
	bool reading = false;
	for (const char32_t *str = p_str; str != limit && *str != 0; str++) {
		const char32_t c = *str;
		if (is_digit(c)) {
			const uint32_t digit = uint32_t(c - U'0');
			if (digit_overflows(integer, digit, 10, sign == 1)) {
				if (p_clamp) {
					return sign == 1 ? INT64_MAX : INT64_MIN;
				}
				const String text = p_len < 0 ? String(p_str) : String(p_str, p_len);
				// The report quotes this expression as written.
				// clang-format off
				FAIL_ALWAYS_V_MSG(sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1), overflow_message(text, sign == 1));
				// clang-format on
			}
			integer = integer * 10 + digit;
			reading = true;
		} else if (reading) {
			break;
		} else if (c == U'-') {
			sign = -1;
			reading = true;
		} else if (c == U'+') {
			reading = true;
		}
	}
	return signed_value(integer, sign == 1);
}

int64_t String::hex_to_int() const {
	const DigitRun run = read_digit_run<16>(*this, U'x', hex_digit_value);
	if (run.stop == DigitRun::BAD_DIGIT) {
		FAIL_ALWAYS_V_MSG(0, "Invalid hexadecimal notation character \"" + String::chr(*run.at) + "\" (U+" + num_uint64(uint64_t(*run.at), 16, true).lpad(4, "0") + ") in string \"" + *this + "\".");
	}
	const int sign = run.positive ? 1 : -1;
	const bool overflow = run.stop == DigitRun::OVERFLOW;
	// The report quotes this expression as written.
	// clang-format off
	FAIL_IF_V_MSG(overflow, sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1), overflow_message(*this, sign == 1));
	// clang-format on
	return signed_value(run.magnitude, run.positive);
}

int64_t String::bin_to_int() const {
	const DigitRun run = read_digit_run<2>(*this, U'b', binary_digit_value);
	if (run.stop == DigitRun::BAD_DIGIT) {
		return 0;
	}
	const int sign = run.positive ? 1 : -1;
	const bool overflow = run.stop == DigitRun::OVERFLOW;
	// The report quotes this expression as written.
	// clang-format off
	FAIL_IF_V_MSG(overflow, sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1), overflow_message(*this, sign == 1));
	// clang-format on
	return signed_value(run.magnitude, run.positive);
}

/*************************************************************************/
/*  Floats                                                               */
/*************************************************************************/

double String::to_float() const {
	if (is_empty()) {
		return 0;
	}
	return built_in_strtod(get_data(), nullptr, nullptr);
}

double String::to_float(const char32_t *p_str, const char32_t **r_end) {
	if (p_str == nullptr) {
		if (r_end) {
			*r_end = p_str;
		}
		return 0;
	}
	return built_in_strtod(p_str, nullptr, r_end);
}

/*************************************************************************/
/*  Validity tests                                                       */
/*************************************************************************/

bool String::is_valid_int() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const char32_t *s = get_data();
	int from = 0;
	if (len != 1 && (s[0] == U'+' || s[0] == U'-')) {
		from++;
	}
	for (int i = from; i < len; i++) {
		if (!is_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_float() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const char32_t *s = get_data();
	int from = 0;
	if (s[0] == U'+' || s[0] == U'-') {
		from++;
	}
	if (from >= len) {
		return false;
	}

	bool exponent_found = false;
	bool period_found = false;
	bool sign_found = false;
	bool exponent_values_found = false;
	bool numbers_found = false;
	for (int i = from; i < len; i++) {
		const char32_t c = s[i];
		if (is_digit(c)) {
			if (exponent_found) {
				exponent_values_found = true;
			} else {
				numbers_found = true;
			}
		} else if (c == U'e' || c == U'E') {
			if (exponent_found || !numbers_found) {
				return false;
			}
			exponent_found = true;
		} else if (c == U'.') {
			if (exponent_found || period_found) {
				return false;
			}
			period_found = true;
		} else if (c == U'+' || c == U'-') {
			if (!exponent_found || exponent_values_found || sign_found) {
				return false;
			}
			sign_found = true;
		} else {
			return false;
		}
	}
	return numbers_found;
}

bool String::is_valid_hex_number(bool p_with_prefix) const {
	const int len = length();
	if (len == 0 || (len == 1 && p_with_prefix)) {
		return false;
	}
	const char32_t *s = get_data();
	int from = 0;
	if (len != 1 && (s[0] == U'+' || s[0] == U'-')) {
		from++;
	}
	if (p_with_prefix) {
		if (len < 3 || s[from] != U'0' || s[from + 1] != U'x') {
			return false;
		}
		from += 2;
	}
	if (from == len) {
		return false;
	}
	for (int i = from; i < len; i++) {
		if (!is_hex_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_numeric() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const char32_t *s = get_data();
	int from = s[0] == U'-' ? 1 : 0;
	bool point_found = false;
	for (int i = from; i < len; i++) {
		if (s[i] == U'.') {
			if (point_found) {
				return false;
			}
			point_found = true;
		} else if (!is_digit(s[i])) {
			return false;
		}
	}
	return true;
}

/*************************************************************************/
/*  Splitting into numbers                                               */
/*************************************************************************/

namespace {

// Converts each piece between separators (the empty ones only with p_allow_empty) with
// p_convert(begin, end). p_find(from, r_separator_length) gives the next separator at or after
// `from`, or -1.
template <typename T, typename Find, typename Convert>
Vector<T> split_numbers(const String &p_text, bool p_allow_empty, Find p_find, Convert p_convert) {
	Vector<T> ret;
	const int len = p_text.length();
	const char32_t *s = p_text.get_data();
	int from = 0;
	for (;;) {
		int separator_length = 0;
		int end = p_find(from, separator_length);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			ret.push_back(p_convert(s + from, s + end));
		}
		if (end == len) {
			break;
		}
		from = end + separator_length;
	}
	return ret;
}

// The separator finder for a single separator.
auto one_separator(const String &p_text, const String &p_separator) {
	return [&p_text, &p_separator](int p_from, int &r_length) {
		r_length = p_separator.length();
		return p_text.find(p_separator, p_from);
	};
}

} // namespace

Vector<double> String::split_floats(const String &p_splitter, bool p_allow_empty) const {
	return split_numbers<double>(*this, p_allow_empty, one_separator(*this, p_splitter), [](const char32_t *p_begin, const char32_t *p_end) {
		return built_in_strtod(p_begin, p_end, nullptr);
	});
}

Vector<float> String::split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	// An empty separator would match everywhere without advancing: it is never found.
	Vector<String> splitters;
	for (const String &splitter : p_splitters) {
		if (!splitter.is_empty()) {
			splitters.push_back(splitter);
		}
	}
	const auto find_splitter = [&](int p_from, int &r_length) {
		int key = 0;
		const int at = splitters.is_empty() ? -1 : findmk(splitters, p_from, &key);
		if (at >= 0) {
			r_length = splitters[key].length();
		}
		return at;
	};
	return split_numbers<float>(*this, p_allow_empty, find_splitter, [](const char32_t *p_begin, const char32_t *p_end) {
		return float(built_in_strtod(p_begin, p_end, nullptr));
	});
}

Vector<int> String::split_ints(const String &p_splitter, bool p_allow_empty) const {
	return split_numbers<int>(*this, p_allow_empty, one_separator(*this, p_splitter), [](const char32_t *p_begin, const char32_t *p_end) {
		// The low 32 bits of the 64-bit value.
		return int(uint32_t(uint64_t(to_int(p_begin, int(p_end - p_begin)))));
	});
}
