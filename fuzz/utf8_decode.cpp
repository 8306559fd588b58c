// Fuzzes the UTF-8 decoder: any bytes, counted and 0-terminated, with and without dropping
// carriage returns. The decoded text holds only scalar values, so its UTF-8 form must decode
// again without a report to the same string. The decoder that reads many bytes at a time must
// agree with the checking one-sequence-at-a-time decoder on every input, and the encoder with
// the checking encoder on the input read as raw 32-bit values.

#include "core/string/ustring.h"
#include "core/string/ustring_utf8.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1 << 16) {
		return 0;
	}
	const bool skip_cr = p_size > 0 && (p_data[0] & 1);

	String counted;
	const Error counted_result = counted.append_utf8(reinterpret_cast<const char *>(p_data), int(p_size), skip_cr);
	if (counted.length() > int(p_size)) {
		abort();
	}

	// The checking decoder alone, after the byte-order mark the caller skips.
	const size_t bom = p_size >= 3 && p_data[0] == 0xef && p_data[1] == 0xbb && p_data[2] == 0xbf ? 3 : 0;
	std::vector<char32_t> checked(p_size);
	Error checked_result = OK;
	const char32_t *checked_end = utf8_decode_checked(String(), p_data + bom, p_size - bom, skip_cr, checked.data(), checked_result);
	if (checked_result != counted_result || std::u32string(checked.data(), size_t(checked_end - checked.data())) != std::u32string(counted.get_data(), size_t(counted.length()))) {
		abort();
	}

	std::vector<char> terminated(p_data, p_data + p_size);
	terminated.push_back(0);
	String until_zero;
	until_zero.append_utf8(terminated.data(), -1, skip_cr);
	// Decoding stops at a 0 byte either way.
	if (until_zero != counted) {
		abort();
	}

	for (const char32_t c : counted) {
		if (c == 0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) {
			abort();
		}
	}
	const CharString utf8 = counted.utf8();
	String again;
	if (again.append_utf8(utf8.get_data(), utf8.length()) != OK) {
		abort();
	}
	// A decoded U+FEFF at the start is read back as a byte-order mark.
	if (again != counted && !(counted.length() > 0 && counted[0] == 0xfeff)) {
		abort();
	}

	// Any 32-bit values, stored without the appender's checks; each is shifted right by its
	// low five bits, so that ASCII and every length of form come up often.
	const size_t value_count = p_size / 4;
	if (value_count > 0) {
		String raw;
		if (raw.resize_uninitialized(int64_t(value_count) + 1) == OK) {
			char32_t *values = raw.ptrw();
			for (size_t i = 0; i < value_count; i++) {
				uint32_t value;
				memcpy(&value, p_data + i * 4, 4);
				values[i] = char32_t(value >> (value & 31));
			}
			values[value_count] = 0;
			const CharString fast = raw.utf8();
			const CharString checked_bytes = utf8_encode_checked(raw, nullptr);
			if (fast.length() != checked_bytes.length() || memcmp(fast.get_data(), checked_bytes.get_data(), size_t(fast.length())) != 0) {
				abort();
			}
		}
	}
	return 0;
}
