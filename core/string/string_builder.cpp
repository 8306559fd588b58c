/*
 * Collects text pieces and joins them in a single allocation. Both append overloads file the piece
 * in a list of its kind, put one entry in part_order and add to total_length. as_string replays
 * part_order to fill the buffer, and its indexes stay right because each accepted piece adds one
 * entry and one list element.
 */
#include "core/string/string_builder.h"

#include "core/errors/error_macros.h"

#include <cstring>

namespace {

// Widens Latin-1 bytes to code points, eight at a time where it can.
void _widen_latin1(char32_t *r_dst, const char *p_src, int32_t p_len) {
	// Unsigned bytes keep values above 127 from being sign-extended: byte 0xE9 becomes 233.
	const uint8_t *src = reinterpret_cast<const uint8_t *>(p_src);
	int32_t i = 0;
	for (; i + 8 <= p_len; i += 8) {
		for (int32_t j = 0; j < 8; j++) {
			r_dst[i + j] = char32_t(src[i + j]);
		}
	}
	for (; i < p_len; i++) {
		r_dst[i] = char32_t(src[i]);
	}
}

} // namespace

StringBuilder &StringBuilder::append(const String &p_string) {
	const int32_t len = p_string.length();
	if (len == 0) {
		return *this;
	}
	// total_length stays at or below MAX_LENGTH, so the subtraction cannot go negative and the
	// later sum cannot overflow.
	FAIL_IF_V_MSG(len > String::MAX_LENGTH - total_length, *this, "The text would be longer than the longest String.");
	string_parts.push_back(p_string);
	part_order.push_back(-1);
	total_length += len;
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_cstring) {
	if (!p_cstring) {
		return *this;
	}
	const size_t len = strlen(p_cstring);
	FAIL_IF_V_MSG(len > size_t(String::MAX_LENGTH - total_length), *this, "The text would be longer than the longest String.");
	cstring_parts.push_back(p_cstring);
	part_order.push_back(int32_t(len));
	total_length += int32_t(len);
	return *this;
}

String StringBuilder::as_string() const {
	if (total_length == 0) {
		return String();
	}
	String result;
	if (result.resize_uninitialized(int64_t(total_length) + 1) != OK) {
		return String();
	}
	char32_t *dst = result.ptrw();
	int32_t write_pos = 0;
	// C string "ab", String "c" and C string "d" give the entries 2, -1, 1, and write_pos goes to
	// 2, 3, 4.
	uint32_t string_index = 0;
	uint32_t cstring_index = 0;
	for (const int32_t entry : part_order) {
		if (entry == -1) {
			const String &piece = string_parts[string_index++];
			const int32_t len = piece.length();
			memcpy(dst + write_pos, piece.get_data(), size_t(len) * sizeof(char32_t));
			write_pos += len;
		} else {
			_widen_latin1(dst + write_pos, cstring_parts[cstring_index++], entry);
			write_pos += entry;
		}
	}
	dst[write_pos] = 0;
	return result;
}
