#pragma once

// Number text written into a caller's buffer, for writers that build a long text without a
// String per number. The text is the same as that of the String functions named below.
//
//   char32_t chars[NUMBER_TEXT_INT_SIZE];
//   const int length = number_text_int(-42, chars);          // "-42", as itos writes it
//   char ascii[NUMBER_TEXT_FIXED_SIZE];
//   const int n = number_text_fixed(0.25, 3, ascii);          // "0.25", as String::num writes it

#include <cstdint>

/// Room for the longest integer text: a sign and 19 digits.
inline constexpr int NUMBER_TEXT_INT_SIZE = 20;
/// Room for the longest fixed-point text: a sign, 309 integer digits, a point and 32 decimals.
inline constexpr int NUMBER_TEXT_FIXED_SIZE = 1 + 309 + 1 + 32 + 8;

/// The decimal digits of the value with a leading "-" when negative (`itos`); the length.
int number_text_int(int64_t p_value, char32_t *r_chars);
/// The value with p_decimals decimals (0 to 32) rounded exactly, trailing decimal zeros removed
/// down to one ("nan", "inf", "-inf" for those): `String::num(p_value, p_decimals)` in ASCII.
/// The length.
int number_text_fixed(double p_value, int p_decimals, char *r_buffer);
