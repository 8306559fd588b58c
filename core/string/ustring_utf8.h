#pragma once

// The UTF-8 decoder and encoder that take one sequence or character at a time and report
// every bad one. String's decoder (`append_utf8`) reads many bytes at a time while the input
// is well formed, leaves each sequence it does not take to the checking decoder's step, and
// goes on after it; String's encoder (`utf8`) leaves to the checking encoder the strings that hold a
// value needing a report and the calls that ask for a length map. The tests run the checking
// forms on their own to compare. Internal to core/string and its tests.

#include "core/errors/error_list.h"
#include "core/string/ustring.h"

#include <cstdint>

template <typename T>
class Vector;

/// Decodes p_src[0, p_count) into p_dst, at most one character per byte, up to the first 0
/// byte. Each bad sequence is reported through p_reporter (`print_unicode_error`), becomes
/// U+FFFD and sets r_result to ERR_INVALID_DATA (else r_result is left alone); carriage
/// returns are dropped if p_skip_cr. Answers the end of what was written (no terminator).
char32_t *utf8_decode_checked(const String &p_reporter, const uint8_t *p_src, uint64_t p_count, bool p_skip_cr, char32_t *p_dst, Error &r_result);

/// The UTF-8 form of p_text (`String::utf8`): values above U+1FFFFF are reported, those up to
/// U+7FFFFFFF get the old five- and six-byte forms, larger ones U+FFFD. r_ch_length_map, if
/// given, gets the byte count of each character.
CharString utf8_encode_checked(const String &p_text, Vector<uint8_t> *r_ch_length_map);
