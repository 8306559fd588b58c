#pragma once

// Small helpers shared by the String sources (ustring*.cpp), kept in one place so that each has
// one definition. Internal to core/string: included by those sources only.

#include "core/typedefs.h"

// Stands in for each code unit or sequence that a decoder cannot read.
inline constexpr char32_t _replacement_char = 0xfffd;

// An 8-bit key byte widened as a signed value: bytes above 0x7F become values no character has.
_FORCE_INLINE_ char32_t widen(char p_byte) {
	return char32_t(int32_t(int8_t(p_byte)));
}

_FORCE_INLINE_ char32_t widen(char32_t p_char) {
	return p_char;
}
