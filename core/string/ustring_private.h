#pragma once

// Small helpers shared by the String sources (ustring*.cpp), kept in one place so that each has
// one definition. Internal to core/string: included by those sources only.

#include "core/typedefs.h"

#include <cstring>

// Stands in for each code unit or sequence that a decoder cannot read.
inline constexpr char32_t _replacement_char = 0xfffd;

// An 8-bit key byte widened as a signed value: bytes above 0x7F become values no character has.
_FORCE_INLINE_ char32_t widen(char p_byte) {
	return char32_t(int32_t(int8_t(p_byte)));
}

_FORCE_INLINE_ char32_t widen(char32_t p_char) {
	return p_char;
}

// True for the values the appenders store as they are: Unicode scalar values other than 0.
_FORCE_INLINE_ bool _is_storable(char32_t p_c) {
	return uint32_t(p_c) - 1 < 0xd7ff || uint32_t(p_c) - 0xe000 < 0x102000;
}

// Copies p_count values and answers whether every one is storable; four at a time where the
// processor has 16-byte vectors (the last four overlapping the ones before when p_count is not
// a multiple of four), so short pieces cost no call and long ones no branch per value.
_FORCE_INLINE_ bool _copy_storable(char32_t *p_dst, const char32_t *p_src, uint64_t p_count) {
#if defined(__SSE2__)
	if (p_count >= 4) {
		typedef uint32_t StringChars4 __attribute__((vector_size(16)));
		StringChars4 bad = { 0, 0, 0, 0 };
		const auto copy_four = [&](uint64_t p_at) {
			StringChars4 c;
			memcpy(&c, p_src + p_at, sizeof(c));
			memcpy(p_dst + p_at, &c, sizeof(c));
			// 0 and values above U+10FFFF (c - 1 wraps or exceeds), and the surrogates.
			bad |= (StringChars4)(c - 1 > 0x10fffe) | (StringChars4)(c - 0xd800 < 0x800);
		};
		for (uint64_t i = 0; i + 4 <= p_count; i += 4) {
			copy_four(i);
		}
		copy_four(p_count - 4);
		return (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
	}
#endif
	bool clean = true;
	for (uint64_t i = 0; i < p_count; i++) {
		const char32_t c = p_src[i];
		p_dst[i] = c;
		clean &= _is_storable(c);
	}
	return clean;
}
