#pragma once

// The UTF-8 decoder that reads one sequence at a time and reports every bad one. String's
// decoder (`append_utf8`) reads many bytes at a time while the input is well formed and hands
// the rest over to this one at the first byte it does not take; the tests run it on its own
// to compare the two. Internal to core/string and its tests.

#include "core/errors/error_list.h"

#include <cstdint>

class String;

/// Decodes p_src[0, p_count) into p_dst, at most one character per byte, up to the first 0
/// byte. Each bad sequence is reported through p_reporter (`print_unicode_error`), becomes
/// U+FFFD and sets r_result to ERR_INVALID_DATA (else r_result is left alone); carriage
/// returns are dropped if p_skip_cr. Answers the end of what was written (no terminator).
char32_t *utf8_decode_checked(const String &p_reporter, const uint8_t *p_src, uint64_t p_count, bool p_skip_cr, char32_t *p_dst, Error &r_result);
