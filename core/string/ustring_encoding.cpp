// String encodings: ASCII, UTF-8 and UTF-16 decoders, the ASCII/Latin-1, UTF-8, UTF-16 and
// UTF-32 encoders, operating-system code pages, hexadecimal, digests, and the String forms of
// the error reports. Decoders never stop at bad input: each problem is reported through
// `print_unicode_error`, replaced, and told to the caller through the result code.

#include "core/string/ustring.h"

#include "core/crypto/crypto_core.h"
#include "core/errors/error_macros.h"
#include "core/string/char_utils.h"
#include "core/string/ustring_private.h"
#include "core/string/ustring_utf8.h"
#include "core/os/os.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/*************************************************************************/
/*  Decoders                                                             */
/*************************************************************************/

Error String::append_ascii(const Span<char> &p_range) {
	if (p_range.is_empty()) {
		return OK;
	}
	const int prev_length = length();
	const Error grow_err = _grow_by(p_range.size());
	if (grow_err != OK) {
		return grow_err;
	}
	Error result = OK;
	char32_t *dst = _ptrw_after_resize() + prev_length;
	for (const char ch : p_range) {
		const uint8_t c = uint8_t(ch);
		if (unlikely(c == 0)) {
			print_unicode_error("Unexpected NUL character", true);
			*dst++ = _replacement_char;
		} else if (unlikely(c > 127)) {
			print_unicode_error(vformat("Invalid ASCII codepoint (%x)", uint32_t(c)), true);
			*dst++ = _replacement_char;
			result = ERR_INVALID_DATA;
		} else {
			*dst++ = char32_t(c);
		}
	}
	*dst = 0;
	return result;
}

static _FORCE_INLINE_ bool _is_continuation(uint8_t p_byte) {
	return p_byte >= 0x80 && p_byte <= 0xbf;
}

// Whether p_byte may follow a three- or four-byte lead (0xe0-0xf7): its range excludes
// overlong forms (after 0xe0 and 0xf0), the surrogates (after 0xed) and values above
// U+10FFFF (after 0xf4).
static _FORCE_INLINE_ bool _utf8_second_byte_fits(uint8_t p_lead, uint8_t p_byte) {
	const uint8_t lo = p_lead == 0xe0 ? 0xa0 : (p_lead == 0xf0 ? 0x90 : 0x80);
	const uint8_t hi = p_lead == 0xed ? 0x9f : (p_lead == 0xf4 ? 0x8f : 0xbf);
	return p_byte >= lo && p_byte <= hi;
}

// One step of the checking decoder at p_pos (not a 0 byte): a character, or a bad sequence
// reported and replaced. Answers the position after it.
static uint64_t _utf8_checked_step(const String &p_reporter, const uint8_t *p_src, uint64_t p_pos, uint64_t p_count, bool p_skip_cr, char32_t *&r_dst, Error &r_result) {
	const uint8_t *src = p_src;
	const uint64_t pos = p_pos;
	char32_t *&dst = r_dst;
	const uint8_t c = src[pos];
	if (c < 0x80) {
		if (c != 0x0d || !p_skip_cr) {
			*dst++ = c;
		}
		return pos + 1;
	}
	const uint8_t c2 = pos + 1 < p_count ? src[pos + 1] : 0;
	const uint8_t c3 = pos + 2 < p_count ? src[pos + 2] : 0;
	const uint8_t c4 = pos + 3 < p_count ? src[pos + 3] : 0;

	// Every failure below writes U+FFFD and consumes `consumed` bytes.
	uint64_t consumed = 1;
	if (c >= 0xc0 && c <= 0xdf) {
		if (pos + 1 >= p_count) {
			p_reporter.print_unicode_error(vformat("Missing %x UTF-8 continuation byte", c), true);
		} else if (!_is_continuation(c2)) {
			p_reporter.print_unicode_error(vformat("Byte %x is not a correct continuation byte after %x", c2, c));
		} else if (c == 0xc0 || c == 0xc1) {
			p_reporter.print_unicode_error(vformat("Overlong encoding (%x %x)", c, c2));
		} else {
			*dst++ = (char32_t(c & 0x1f) << 6) | char32_t(c2 & 0x3f);
			return pos + 2;
		}
	} else if (c >= 0xe0 && c <= 0xf7) {
		// Three- and four-byte forms.
		const bool four_bytes = c >= 0xf0;
		if (c2 == 0) {
			p_reporter.print_unicode_error(vformat("Missing %x UTF-8 continuation byte", c), true);
		} else if (!_utf8_second_byte_fits(c, c2)) {
			p_reporter.print_unicode_error(vformat("Byte %x is not a correct continuation byte after %x", c2, c));
		} else if (c3 == 0) {
			p_reporter.print_unicode_error(vformat("Missing %x %x UTF-8 continuation byte", c, c2), true);
		} else if (!_is_continuation(c3)) {
			p_reporter.print_unicode_error(vformat("Byte %x is not a correct continuation byte after %x %x", c3, c, c2));
			consumed = 2;
		} else if (!four_bytes) {
			*dst++ = (char32_t(c & 0x0f) << 12) | (char32_t(c2 & 0x3f) << 6) | char32_t(c3 & 0x3f);
			return pos + 3;
		} else if (!_is_continuation(c4)) {
			if (c4 == 0) {
				p_reporter.print_unicode_error(vformat("Missing %x %x %x UTF-8 continuation byte", c, c2, c3), true);
			} else {
				p_reporter.print_unicode_error(vformat("Byte %x is not a correct continuation byte after %x %x %x", c4, c, c2, c3));
				consumed = 3;
			}
		} else {
			const uint32_t value = (uint32_t(c & 0x07) << 18) | (uint32_t(c2 & 0x3f) << 12) | (uint32_t(c3 & 0x3f) << 6) | uint32_t(c4 & 0x3f);
			if (value <= 0x10ffff) {
				*dst++ = char32_t(value);
				return pos + 4;
			}
			p_reporter.print_unicode_error(vformat("Invalid unicode codepoint (%d)", value), true);
		}
	} else {
		p_reporter.print_unicode_error(vformat("Invalid UTF-8 leading byte (%x)", c), true);
	}
	*dst++ = _replacement_char;
	r_result = ERR_INVALID_DATA;
	return pos + consumed;
}

char32_t *utf8_decode_checked(const String &p_reporter, const uint8_t *p_src, uint64_t p_count, bool p_skip_cr, char32_t *p_dst, Error &r_result) {
	char32_t *dst = p_dst;
	uint64_t pos = 0;
	while (pos < p_count && p_src[pos] != 0) {
		pos = _utf8_checked_step(p_reporter, p_src, pos, p_count, p_skip_cr, dst, r_result);
	}
	return dst;
}

// The many-bytes-at-a-time steps of the decoder: SSE2 on x86-64 (every such processor has
// it), plain loops the compiler may vectorise elsewhere. A block is 16 bytes.
#if defined(__SSE2__)

// The count of bytes in p_src[0, p_count) that are not continuation bytes (0x80-0xbf): the
// character count of well-formed input.
static uint64_t _utf8_count_leads(const uint8_t *p_src, uint64_t p_count) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i last_continuation = _mm_set1_epi8(int8_t(0xbf)); // Compared as signed bytes.
	uint64_t total = 0;
	uint64_t pos = 0;
	while (p_count - pos >= 16) {
		// Up to 255 blocks per byte-wide count.
		const uint64_t blocks = MIN((p_count - pos) / 16, uint64_t(255));
		__m128i counts = zero;
		for (uint64_t b = 0; b < blocks; b++, pos += 16) {
			const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_src + pos));
			counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(bytes, last_continuation));
		}
		const __m128i sums = _mm_sad_epu8(counts, zero);
		total += uint64_t(_mm_cvtsi128_si64(sums)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
	}
	for (; pos < p_count; pos++) {
		total += int8_t(p_src[pos]) > int8_t(0xbf);
	}
	return total;
}

// One bit per byte of the block that is not a plain ASCII character to copy: a byte above
// 0x7f, a 0 byte, and a carriage return when they are dropped.
static _FORCE_INLINE_ uint32_t _utf8_block_stops(const uint8_t *p_src, bool p_skip_cr) {
	const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_src));
	__m128i stops = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
	if (p_skip_cr) {
		stops = _mm_or_si128(stops, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x0d)));
	}
	return uint32_t(_mm_movemask_epi8(_mm_or_si128(stops, bytes)));
}

// Widens the 16 bytes of a block to 16 characters.
static _FORCE_INLINE_ void _utf8_widen_block(const uint8_t *p_src, char32_t *p_dst) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_src));
	const __m128i low = _mm_unpacklo_epi8(bytes, zero);
	const __m128i high = _mm_unpackhi_epi8(bytes, zero);
	__m128i *dst = reinterpret_cast<__m128i *>(p_dst);
	_mm_storeu_si128(dst, _mm_unpacklo_epi16(low, zero));
	_mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(low, zero));
	_mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(high, zero));
	_mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(high, zero));
}

#else

static uint64_t _utf8_count_leads(const uint8_t *p_src, uint64_t p_count) {
	uint64_t total = 0;
	for (uint64_t pos = 0; pos < p_count; pos++) {
		total += int8_t(p_src[pos]) > int8_t(0xbf);
	}
	return total;
}

static _FORCE_INLINE_ uint32_t _utf8_block_stops(const uint8_t *p_src, bool p_skip_cr) {
	uint32_t stops = 0;
	for (int i = 0; i < 16; i++) {
		const uint8_t c = p_src[i];
		stops |= uint32_t(c >= 0x80 || c == 0 || (p_skip_cr && c == 0x0d)) << i;
	}
	return stops;
}

static _FORCE_INLINE_ void _utf8_widen_block(const uint8_t *p_src, char32_t *p_dst) {
	for (int i = 0; i < 16; i++) {
		p_dst[i] = char32_t(p_src[i]);
	}
}

#endif

namespace {

// Where the well-formed decoder stopped.
struct Utf8FastEnd {
	uint64_t pos; // The first byte not read.
	char32_t *dst; // The end of what was written.
	bool finished; // The end or a 0 byte was reached: nothing is left to decode.
};

} // namespace

// Decodes well-formed UTF-8, many bytes at a time while they are ASCII, into p_dst, which has
// room for p_room characters. Stops at the end, at a 0 byte, or before the first byte that
// starts anything but a well-formed sequence; reports nothing.
static Utf8FastEnd _utf8_decode_well_formed(const uint8_t *p_src, uint64_t p_count, bool p_skip_cr, char32_t *p_dst, uint64_t p_room) {
	char32_t *dst = p_dst;
	char32_t *const dst_end = p_dst + p_room;
	uint64_t pos = 0;
	while (pos < p_count) {
		uint8_t c = p_src[pos];
		if (c < 0x80 && p_count - pos >= 16) {
			// A run of ASCII: whole blocks at a time, then the bytes before the first stop. A
			// whole block fits: each of its bytes is a character the room was counted for.
			const uint32_t stops = _utf8_block_stops(p_src + pos, p_skip_cr);
			if (stops == 0) {
				_utf8_widen_block(p_src + pos, dst);
				pos += 16;
				dst += 16;
				continue;
			}
			const uint32_t plain = uint32_t(__builtin_ctz(stops));
			if (plain > 0) {
				if (dst_end - dst >= 16) {
					_utf8_widen_block(p_src + pos, dst);
				} else {
					for (uint32_t i = 0; i < plain; i++) {
						dst[i] = char32_t(p_src[pos + i]);
					}
				}
				pos += plain;
				dst += plain;
				c = p_src[pos];
			}
		}
		if (c < 0x80) {
			if (c == 0) {
				return { pos, dst, true };
			}
			if (c != 0x0d || !p_skip_cr) {
				*dst++ = c;
			}
			pos++;
			continue;
		}
		const uint64_t left = p_count - pos;
		if (c >= 0xc2 && c <= 0xdf) {
			if (left < 2 || !_is_continuation(p_src[pos + 1])) {
				break;
			}
			*dst++ = (char32_t(c & 0x1f) << 6) | char32_t(p_src[pos + 1] & 0x3f);
			pos += 2;
		} else if (c >= 0xe0 && c <= 0xf4) {
			const bool four_bytes = c >= 0xf0;
			if (left < (four_bytes ? 4u : 3u) || !_utf8_second_byte_fits(c, p_src[pos + 1]) || !_is_continuation(p_src[pos + 2]) || (four_bytes && !_is_continuation(p_src[pos + 3]))) {
				break;
			}
			const char32_t c2 = p_src[pos + 1] & 0x3f;
			const char32_t c3 = p_src[pos + 2] & 0x3f;
			if (four_bytes) {
				*dst++ = (char32_t(c & 0x07) << 18) | (c2 << 12) | (c3 << 6) | char32_t(p_src[pos + 3] & 0x3f);
				pos += 4;
			} else {
				*dst++ = (char32_t(c & 0x0f) << 12) | (c2 << 6) | c3;
				pos += 3;
			}
		} else {
			break;
		}
	}
	return { pos, dst, pos == p_count };
}

Error String::append_utf8(const char *p_utf8, int p_len, bool p_skip_cr) {
	if (!p_utf8) {
		return ERR_INVALID_DATA;
	}
	const uint8_t *src = reinterpret_cast<const uint8_t *>(p_utf8);

	// A byte-order mark is skipped. With a negative count the input is 0-terminated, so the
	// short-circuit never reads past the terminator.
	if ((p_len < 0 || p_len >= 3) && src[0] == 0xef && src[1] == 0xbb && src[2] == 0xbf) {
		src += 3;
		if (p_len >= 0) {
			p_len -= 3;
		}
	}
	const uint64_t count = p_len < 0 ? uint64_t(strlen(reinterpret_cast<const char *>(src))) : uint64_t(p_len);
	if (count == 0) {
		return OK;
	}

	const int prev_length = length();
	// The limit holds for the byte count, as if every byte became a character: the same
	// input is refused whatever it holds.
	if (unlikely(count > uint64_t(MAX_LENGTH) - uint64_t(prev_length))) {
		return _grow_by(count);
	}
	// Well-formed input has one character per byte that is not a continuation byte: the
	// result is made at that size. The room left always covers the non-continuation bytes
	// left (each character written or carriage return dropped uses one, and a bad sequence
	// starting at one uses it), so the fast decoder may write a whole block; only a stray
	// continuation byte, which becomes a character of its own, needs one more place.
	const uint64_t leads = _utf8_count_leads(src, count);
	Error grow_err = _grow_by(leads);
	if (grow_err != OK) {
		return grow_err;
	}
	char32_t *dst_start = _ptrw_after_resize() + prev_length;
	Utf8FastEnd fast = _utf8_decode_well_formed(src, count, p_skip_cr, dst_start, leads);
	char32_t *dst = fast.dst;
	uint64_t pos = fast.pos;
	Error result = OK;
	while (!fast.finished) {
		// Bad input: the checking decoder reads the sequence the fast one did not take, and
		// the fast one goes on after it.
		if (_is_continuation(src[pos])) {
			const int64_t written = dst - dst_start;
			grow_err = _cowdata.template resize<false>(_cowdata.size() + 1);
			if (grow_err != OK) {
				// Out of memory: the string is left as it was.
				if (prev_length == 0) {
					clear();
				} else {
					_cowdata.template resize<false>(int64_t(prev_length) + 1);
					_ptrw_after_resize()[prev_length] = 0;
				}
				return grow_err;
			}
			dst_start = _ptrw_after_resize() + prev_length;
			dst = dst_start + written;
		}
		pos = _utf8_checked_step(*this, src, pos, count, p_skip_cr, dst, result);
		const char32_t *room_end = _ptrw_after_resize() + (_cowdata.size() - 1); // Before the terminator's place.
		fast = _utf8_decode_well_formed(src + pos, count - pos, p_skip_cr, dst, uint64_t(room_end - dst));
		dst = fast.dst;
		pos += fast.pos;
	}

	const int64_t new_length = int64_t(prev_length) + (dst - dst_start);
	*dst = 0;
	if (new_length == 0) {
		clear();
	} else {
		_cowdata.template resize<false>(new_length + 1);
	}
	return result;
}

Error String::append_utf8(const Span<char> &p_range, bool p_skip_cr) {
	if (unlikely(p_range.size() > uint64_t(MAX_LENGTH))) {
		return _grow_by(p_range.size()); // Refused before a byte is read: no string holds it.
	}
	if (p_range.is_empty()) {
		return OK; // An empty run of a null pointer is not an error.
	}
	return append_utf8(p_range.ptr(), int(p_range.size()), p_skip_cr);
}

static _FORCE_INLINE_ bool _is_lead_surrogate(uint32_t p_unit) {
	return (p_unit & 0xfffffc00) == 0xd800;
}

static _FORCE_INLINE_ bool _is_trail_surrogate(uint32_t p_unit) {
	return (p_unit & 0xfffffc00) == 0xdc00;
}

Error String::append_utf16(const char16_t *p_utf16, int p_len, bool p_default_little_endian) {
	if (!p_utf16) {
		return ERR_INVALID_DATA;
	}
	if (p_len == 0) {
		clear();
		return OK;
	}

	const char16_t *src = p_utf16;
	bool byteswap = !p_default_little_endian;
	if (src[0] == 0xfeff || src[0] == 0xfffe) {
		byteswap = src[0] == 0xfffe;
		src++;
		if (p_len > 0) {
			p_len--;
			if (p_len == 0) {
				clear();
				return OK;
			}
		}
	}
	const uint64_t limit = p_len < 0 ? UINT64_MAX : uint64_t(p_len);
	auto unit_at = [&](uint64_t p_i) -> uint32_t {
		return byteswap ? BSWAP16(src[p_i]) : src[p_i];
	};

	// Checking pass: count the characters and report unpaired surrogates.
	uint64_t char_count = 0;
	uint64_t units = 0;
	bool lead_pending = false;
	bool decode_error = false;
	uint32_t prev = 0;
	for (; units < limit && src[units] != 0; units++) {
		const uint32_t c = unit_at(units);
		if (_is_lead_surrogate(c)) {
			if (lead_pending) {
				print_unicode_error(vformat("Unpaired lead surrogate (%x [trail?] %x)", prev, c));
				decode_error = true;
			}
			lead_pending = true;
			char_count++;
		} else if (_is_trail_surrogate(c)) {
			if (lead_pending) {
				lead_pending = false; // The trail completes a pair counted with its lead.
			} else {
				print_unicode_error(vformat("Unpaired trail surrogate (%x [lead?] %x)", prev, c));
				decode_error = true;
				char_count++;
			}
		} else {
			// A lead followed by anything but a trail stays unpaired: report it too, so that
			// the result never claims clean input.
			if (lead_pending) {
				print_unicode_error(vformat("Unpaired lead surrogate (%x [trail?] %x)", prev, c));
				decode_error = true;
			}
			lead_pending = false;
			char_count++;
		}
		prev = c;
	}
	if (lead_pending) {
		print_unicode_error(vformat("Unpaired lead surrogate (%x [eol])", prev));
		decode_error = true;
	}
	if (char_count == 0) {
		clear();
		return OK;
	}

	// Writing pass.
	const int prev_length = length();
	const Error grow_err = _grow_by(char_count);
	if (grow_err != OK) {
		return grow_err;
	}
	char32_t *dst = _ptrw_after_resize() + prev_length;
	for (uint64_t i = 0; i < units; i++) {
		const uint32_t c = unit_at(i);
		if (_is_lead_surrogate(c) && i + 1 < units) {
			const uint32_t c2 = unit_at(i + 1);
			if (_is_trail_surrogate(c2)) {
				*dst++ = char32_t((c << 10) + c2 - 0x35fdc00);
				i++;
				continue;
			}
		}
		*dst++ = char32_t(c);
	}
	*dst = 0;
	return decode_error ? ERR_PARSE_ERROR : OK;
}

/*************************************************************************/
/*  Encoders                                                             */
/*************************************************************************/

CharString String::ascii(bool p_allow_extended) const {
	const int len = length();
	if (len == 0) {
		return CharString();
	}
	CharString cs;
	if (cs.resize_uninitialized(int64_t(len) + 1) != OK) {
		return CharString();
	}
	char *dst = cs.ptrw();
	const char32_t *src = get_data();
	const uint32_t limit = p_allow_extended ? 256 : 128;
	for (int i = 0; i < len; i++) {
		const uint32_t c = uint32_t(src[i]);
		if (c < limit) {
			dst[i] = char(uint8_t(c));
		} else {
			print_unicode_error(vformat("Invalid unicode codepoint (%x), cannot represent as ASCII/Latin-1", c));
			dst[i] = 0x20;
		}
	}
	dst[len] = 0;
	return cs;
}

CharString utf8_encode_checked(const String &p_text, Vector<uint8_t> *r_ch_length_map) {
	const int len = p_text.length();
	if (len == 0) {
		return CharString();
	}
	const char32_t *src = p_text.get_data();

	uint8_t *length_map = nullptr;
	if (r_ch_length_map) {
		if (r_ch_length_map->resize(len) == OK) {
			length_map = r_ch_length_map->ptrw();
		}
	}

	// Sizing pass, in 64 bits: up to 6 bytes per character.
	uint64_t total = 0;
	for (int i = 0; i < len; i++) {
		const uint32_t c = uint32_t(src[i]);
		uint8_t bytes;
		if (c < 0x80) {
			bytes = 1;
		} else if (c < 0x800) {
			bytes = 2;
		} else if (c < 0x10000) {
			bytes = 3;
		} else if (c < 0x200000) {
			bytes = 4;
		} else if (c < 0x4000000) {
			p_text.print_unicode_error(vformat("Invalid unicode codepoint (%x)", c));
			bytes = 5;
		} else if (c < 0x80000000) {
			p_text.print_unicode_error(vformat("Invalid unicode codepoint (%x)", c));
			bytes = 6;
		} else {
			p_text.print_unicode_error(vformat("Invalid unicode codepoint (%x), cannot represent as UTF-8", c), true);
			bytes = 3;
		}
		if (length_map) {
			length_map[i] = bytes;
		}
		total += bytes;
	}
	// A form longer than a signed 32-bit count is refused (and reported) by the buffer's size
	// check, as any negative size is.
	CharString utf8s;
	if (utf8s.resize_uninitialized(total > uint64_t(INT32_MAX) - 1 ? -1 : int64_t(total) + 1) != OK) {
		return CharString();
	}
	uint8_t *dst = reinterpret_cast<uint8_t *>(utf8s.ptrw());
	for (int i = 0; i < len; i++) {
		const uint32_t c = uint32_t(src[i]);
		if (c < 0x80) {
			*dst++ = uint8_t(c);
		} else if (c < 0x800) {
			*dst++ = uint8_t(0xc0 | (c >> 6));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else if (c < 0x10000) {
			*dst++ = uint8_t(0xe0 | (c >> 12));
			*dst++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else if (c < 0x200000) {
			*dst++ = uint8_t(0xf0 | (c >> 18));
			*dst++ = uint8_t(0x80 | ((c >> 12) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else if (c < 0x4000000) {
			*dst++ = uint8_t(0xf8 | (c >> 24));
			*dst++ = uint8_t(0x80 | ((c >> 18) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 12) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else if (c < 0x80000000) {
			*dst++ = uint8_t(0xfc | (c >> 30));
			*dst++ = uint8_t(0x80 | ((c >> 24) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 18) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 12) & 0x3f));
			*dst++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
			*dst++ = uint8_t(0x80 | (c & 0x3f));
		} else {
			p_text.print_unicode_error(vformat("Non scalar value (%x)", c), true);
			*dst++ = 0xef;
			*dst++ = 0xbf;
			*dst++ = 0xbd;
		}
	}
	*dst = 0;
	return utf8s;
}

// The many-characters-at-a-time steps of the encoder, as for the decoder: SSE2 where every
// processor has it, plain loops elsewhere.
#if defined(__SSE2__)

// The byte count of the UTF-8 form of p_src[0, p_len), or false if a value needs a report
// (one above U+1FFFFF, which has no four-byte form).
static bool _utf8_encoded_size(const char32_t *p_src, int p_len, uint64_t *r_total) {
	const __m128i one_byte = _mm_set1_epi32(0x7f);
	const __m128i two_bytes = _mm_set1_epi32(0x7ff);
	const __m128i three_bytes = _mm_set1_epi32(0xffff);
	__m128i seen = _mm_setzero_si128();
	// Per lane, the bytes beyond the first; at most 3 * 2^29 for a string's length.
	__m128i extra = _mm_setzero_si128();
	int i = 0;
	for (; p_len - i >= 4; i += 4) {
		const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_src + i));
		seen = _mm_or_si128(seen, chars);
		// Signed compares: a value at or above 2^31 is caught by `seen`.
		extra = _mm_sub_epi32(extra, _mm_cmpgt_epi32(chars, one_byte));
		extra = _mm_sub_epi32(extra, _mm_cmpgt_epi32(chars, two_bytes));
		extra = _mm_sub_epi32(extra, _mm_cmpgt_epi32(chars, three_bytes));
	}
	alignas(16) uint32_t seen_lanes[4];
	alignas(16) uint32_t extra_lanes[4];
	_mm_store_si128(reinterpret_cast<__m128i *>(seen_lanes), seen);
	_mm_store_si128(reinterpret_cast<__m128i *>(extra_lanes), extra);
	uint32_t all = seen_lanes[0] | seen_lanes[1] | seen_lanes[2] | seen_lanes[3];
	uint64_t total = uint64_t(p_len) + extra_lanes[0] + extra_lanes[1] + extra_lanes[2] + extra_lanes[3];
	for (; i < p_len; i++) {
		const uint32_t c = uint32_t(p_src[i]);
		all |= c;
		total += uint64_t(c > 0x7f) + uint64_t(c > 0x7ff) + uint64_t(c > 0xffff);
	}
	*r_total = total;
	return all < 0x200000;
}

// Stores the 16 characters of a block narrowed to bytes (those above 0x7f become bytes of no
// meaning) and answers one bit per character above 0x7f.
static _FORCE_INLINE_ uint32_t _utf8_narrow_block(const char32_t *p_src, uint8_t *p_dst) {
	const __m128i *src = reinterpret_cast<const __m128i *>(p_src);
	const __m128i one_byte = _mm_set1_epi32(0x7f);
	const __m128i a = _mm_loadu_si128(src);
	const __m128i b = _mm_loadu_si128(src + 1);
	const __m128i c = _mm_loadu_si128(src + 2);
	const __m128i d = _mm_loadu_si128(src + 3);
	// Values below 0x80 pass both saturating packs unchanged.
	_mm_storeu_si128(reinterpret_cast<__m128i *>(p_dst), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
	const __m128i wide_ab = _mm_packs_epi32(_mm_cmpgt_epi32(a, one_byte), _mm_cmpgt_epi32(b, one_byte));
	const __m128i wide_cd = _mm_packs_epi32(_mm_cmpgt_epi32(c, one_byte), _mm_cmpgt_epi32(d, one_byte));
	return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(wide_ab, wide_cd)));
}

#else

static bool _utf8_encoded_size(const char32_t *p_src, int p_len, uint64_t *r_total) {
	uint32_t all = 0;
	uint64_t total = uint64_t(p_len);
	for (int i = 0; i < p_len; i++) {
		const uint32_t c = uint32_t(p_src[i]);
		all |= c;
		total += uint64_t(c > 0x7f) + uint64_t(c > 0x7ff) + uint64_t(c > 0xffff);
	}
	*r_total = total;
	return all < 0x200000;
}

static _FORCE_INLINE_ uint32_t _utf8_narrow_block(const char32_t *p_src, uint8_t *p_dst) {
	uint32_t wide = 0;
	for (int i = 0; i < 16; i++) {
		p_dst[i] = uint8_t(p_src[i]);
		wide |= uint32_t(p_src[i] > 0x7f) << i;
	}
	return wide;
}

#endif

CharString String::utf8(Vector<uint8_t> *r_ch_length_map) const {
	const int len = length();
	uint64_t total;
	// With a length map, or values that need a report, the checking encoder does the work.
	if (len == 0 || r_ch_length_map || !_utf8_encoded_size(get_data(), len, &total)) {
		return utf8_encode_checked(*this, r_ch_length_map);
	}
	CharString utf8s;
	if (utf8s.resize_uninitialized(total > uint64_t(INT32_MAX) - 1 ? -1 : int64_t(total) + 1) != OK) {
		return CharString();
	}
	// Every value is below U+200000. ASCII goes a block of 16 characters at a time: the block
	// is stored whole, which leaves room, as each of at least 16 characters left takes at least
	// a byte, and what follows its first wider character is written again after it.
	const char32_t *src = get_data();
	uint8_t *dst = reinterpret_cast<uint8_t *>(utf8s.ptrw());
	int i = 0;
	while (i < len) {
		if (uint32_t(src[i]) < 0x80) {
			if (len - i < 16) {
				*dst++ = uint8_t(src[i++]);
				continue;
			}
			const uint32_t wide = _utf8_narrow_block(src + i, dst);
			const int plain = wide == 0 ? 16 : __builtin_ctz(wide);
			i += plain;
			dst += plain;
			continue;
		}
		// A run of wider characters.
		do {
			const uint32_t c = uint32_t(src[i]);
			if (c < 0x800) {
				dst[0] = uint8_t(0xc0 | (c >> 6));
				dst[1] = uint8_t(0x80 | (c & 0x3f));
				dst += 2;
			} else if (c < 0x10000) {
				dst[0] = uint8_t(0xe0 | (c >> 12));
				dst[1] = uint8_t(0x80 | ((c >> 6) & 0x3f));
				dst[2] = uint8_t(0x80 | (c & 0x3f));
				dst += 3;
			} else {
				dst[0] = uint8_t(0xf0 | (c >> 18));
				dst[1] = uint8_t(0x80 | ((c >> 12) & 0x3f));
				dst[2] = uint8_t(0x80 | ((c >> 6) & 0x3f));
				dst[3] = uint8_t(0x80 | (c & 0x3f));
				dst += 4;
			}
			i++;
		} while (i < len && uint32_t(src[i]) >= 0x80);
	}
	*dst = 0;
	return utf8s;
}

Char16String String::utf16() const {
	const int len = length();
	if (len == 0) {
		return Char16String();
	}
	const char32_t *src = get_data();

	uint64_t total = 0;
	for (int i = 0; i < len; i++) {
		const uint32_t c = uint32_t(src[i]);
		if (c > 0xffff && c <= 0x10ffff) {
			total += 2;
		} else {
			if (c > 0x10ffff) {
				print_unicode_error(vformat("Invalid unicode codepoint (%x), cannot represent as UTF-16", c), true);
			} else if (c >= 0xd800 && c <= 0xdfff) {
				print_unicode_error(vformat("Unpaired surrogate (%x)", c));
			}
			total += 1;
		}
	}
	// As in `utf8`: a form too long for a signed 32-bit count is refused by the size check.
	Char16String utf16s;
	if (utf16s.resize_uninitialized(total > uint64_t(INT32_MAX) - 1 ? -1 : int64_t(total) + 1) != OK) {
		return Char16String();
	}
	char16_t *dst = utf16s.ptrw();
	for (int i = 0; i < len; i++) {
		const uint32_t c = uint32_t(src[i]);
		if (c < 0x10000) {
			*dst++ = char16_t(c);
		} else if (c <= 0x10ffff) {
			*dst++ = char16_t((c >> 10) + 0xd7c0);
			*dst++ = char16_t((c & 0x3ff) | 0xdc00);
		} else {
			*dst++ = char16_t(0xfffd);
		}
	}
	*dst = 0;
	return utf16s;
}

// The bytes of a run of units, without a terminator.
template <typename T>
static Vector<uint8_t> _units_to_bytes(const T *p_units, int64_t p_count) {
	Vector<uint8_t> bytes;
	if (p_count <= 0) {
		return bytes;
	}
	const int64_t byte_count = p_count * int64_t(sizeof(T));
	if (bytes.resize(byte_count) != OK) {
		return Vector<uint8_t>();
	}
	memcpy(bytes.ptrw(), p_units, size_t(byte_count));
	return bytes;
}

Vector<uint8_t> String::to_ascii_buffer() const {
	const CharString charstr = ascii(false);
	return _units_to_bytes(charstr.get_data(), charstr.length());
}

Vector<uint8_t> String::to_utf8_buffer() const {
	const CharString charstr = utf8();
	return _units_to_bytes(charstr.get_data(), charstr.length());
}

Vector<uint8_t> String::to_utf16_buffer() const {
	const Char16String charstr = utf16();
	return _units_to_bytes(charstr.get_data(), charstr.length());
}

Vector<uint8_t> String::to_utf32_buffer() const {
	return _units_to_bytes(get_data(), length());
}

Vector<uint8_t> String::to_wchar_buffer() const {
	return _units_to_bytes(get_data(), length());
}

Vector<uint8_t> String::to_multibyte_char_buffer(const String &p_encoding) const {
	const OS *os = OS::get_singleton();
	FAIL_IF_NULL_V_MSG(os, Vector<uint8_t>(), "Code-page conversion needs the operating-system layer.");
	return os->string_to_multibyte(p_encoding, *this);
}

/*************************************************************************/
/*  Hexadecimal and digests                                              */
/*************************************************************************/

String String::hex_encode_buffer(const uint8_t *p_buffer, int p_len) {
	static const char hex[] = "0123456789abcdef";
	FAIL_IF_V(p_len < 0, String());
	if (p_len == 0) {
		return String();
	}
	String ret;
	if (ret._grow_by(uint64_t(p_len) * 2) != OK) {
		return String();
	}
	char32_t *dst = ret._ptrw_after_resize();
	for (int i = 0; i < p_len; i++) {
		*dst++ = char32_t(hex[p_buffer[i] >> 4]);
		*dst++ = char32_t(hex[p_buffer[i] & 0xf]);
	}
	*dst = 0;
	return ret;
}

String String::md5(const uint8_t *p_md5) {
	return hex_encode_buffer(p_md5, 16);
}

Vector<uint8_t> String::hex_decode() const {
	FAIL_IF_V_MSG(length() % 2 != 0, Vector<uint8_t>(), "Hexadecimal string of uneven length.");
	Vector<uint8_t> out;
	const int len = length();
	if (len == 0) {
		return out;
	}
	if (out.resize(len / 2) != OK) {
		return Vector<uint8_t>();
	}
	uint8_t *dst = out.ptrw();
	const char32_t *src = get_data();
	for (int i = 0; i < len; i++) {
		const int v = hex_digit_value(src[i]);
		if (v < 0) {
			FAIL_ALWAYS_V_MSG(Vector<uint8_t>(), vformat("Invalid hexadecimal character \"%s\" at index %d.", String::chr(src[i]), i));
		}
		if (i % 2 == 0) {
			dst[i / 2] = uint8_t(v << 4);
		} else {
			dst[i / 2] |= uint8_t(v);
		}
	}
	return out;
}

// The digest of the UTF-8 form, made by one of CryptoCore's functions.
template <int SIZE>
static Vector<uint8_t> _utf8_digest(const String &p_text, Error (*p_digest)(const uint8_t *, size_t, uint8_t *)) {
	const CharString cs = p_text.utf8();
	Vector<uint8_t> ret;
	ret.resize(SIZE);
	p_digest(reinterpret_cast<const uint8_t *>(cs.get_data()), size_t(cs.length()), ret.ptrw());
	return ret;
}

Vector<uint8_t> String::md5_buffer() const {
	return _utf8_digest<16>(*this, CryptoCore::md5);
}

Vector<uint8_t> String::sha1_buffer() const {
	return _utf8_digest<20>(*this, CryptoCore::sha1);
}

Vector<uint8_t> String::sha256_buffer() const {
	return _utf8_digest<32>(*this, CryptoCore::sha256);
}

String String::md5_text() const {
	const Vector<uint8_t> digest = md5_buffer();
	return hex_encode_buffer(digest.ptr(), 16);
}

String String::sha1_text() const {
	const Vector<uint8_t> digest = sha1_buffer();
	return hex_encode_buffer(digest.ptr(), 20);
}

String String::sha256_text() const {
	const Vector<uint8_t> digest = sha256_buffer();
	return hex_encode_buffer(digest.ptr(), 32);
}

/*************************************************************************/
/*  String forms of the error reports                                    */
/*************************************************************************/

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, bool p_editor_notify, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), "", p_editor_notify, p_type);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error, p_message.utf8().get_data(), p_editor_notify, p_type);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_message, p_editor_notify, p_type);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_message.utf8().get_data(), p_editor_notify, p_type);
}

void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const String &p_message, bool p_editor_notify, bool p_fatal) {
	_err_print_index_error(p_function, p_file, p_line, p_index, p_size, p_index_str, p_size_str, p_message.utf8().get_data(), p_editor_notify, p_fatal);
}
