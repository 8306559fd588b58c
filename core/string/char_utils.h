// Character classes used by String: ASCII tests for parsing numbers and names,
// the blanks that separate words, and the Unicode letter-case and identifier sets.
// The Unicode sets are sorted tables of inclusive ranges generated into
// char_range.inc and searched by binary search.

#pragma once

#include <cstdint>

struct CharRange {
	char32_t start;
	char32_t end;
};

#include "core/string/char_range.inc"

// True when c lies inside one of the sorted, non-overlapping ranges.
template <int N>
constexpr bool char_ranges_contain(const CharRange (&ranges)[N], char32_t c) {
	int low = 0;
	int high = N - 1;
	while (low <= high) {
		const int middle = (low + high) / 2;
		if (c < ranges[middle].start) {
			high = middle - 1;
		} else if (c > ranges[middle].end) {
			low = middle + 1;
		} else {
			return true;
		}
	}
	return false;
}

constexpr bool is_ascii_upper_case(char32_t c) {
	return c >= 'A' && c <= 'Z';
}

constexpr bool is_ascii_lower_case(char32_t c) {
	return c >= 'a' && c <= 'z';
}

constexpr bool is_digit(char32_t c) {
	return c >= '0' && c <= '9';
}

constexpr bool is_hex_digit(char32_t c) {
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hexadecimal digit of either case, or -1 for any other character.
constexpr int hex_digit_value(char32_t c) {
	if (is_digit(c)) {
		return int(c - '0');
	}
	if (c >= 'a' && c <= 'f') {
		return int(c - 'a') + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return int(c - 'A') + 10;
	}
	return -1;
}

constexpr bool is_binary_digit(char32_t c) {
	return c == '0' || c == '1';
}

constexpr bool is_ascii_alphabet_char(char32_t c) {
	return is_ascii_upper_case(c) || is_ascii_lower_case(c);
}

constexpr bool is_ascii_alphanumeric_char(char32_t c) {
	return is_ascii_alphabet_char(c) || is_digit(c);
}

constexpr bool is_underscore(char32_t c) {
	return c == '_';
}

// A character of an ASCII identifier: letter, digit or '_'.
constexpr bool is_ascii_identifier_char(char32_t c) {
	return is_ascii_alphanumeric_char(c) || is_underscore(c);
}

// The blanks that separate words in the case and word conversions. Stripping and
// splitting at spaces use a different class: every code point up to U+0020.
constexpr bool is_whitespace(char32_t c) {
	return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
			(c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
			c == 0x205F || c == 0x3000;
}

// Unicode Uppercase property.
constexpr bool is_unicode_upper_case(char32_t c) {
	return char_ranges_contain(upper_case_letters, c);
}

// Unicode Lowercase property.
constexpr bool is_unicode_lower_case(char32_t c) {
	return char_ranges_contain(lower_case_letters, c);
}

// '_' or XID_Start.
constexpr bool is_unicode_identifier_start(char32_t c) {
	return char_ranges_contain(xid_start, c);
}

// XID_Continue (which includes '_' and the digits).
constexpr bool is_unicode_identifier_continue(char32_t c) {
	return char_ranges_contain(xid_continue, c);
}
