// Fuzzes the UTF-8 decoder: any bytes, counted and 0-terminated, with and without dropping
// carriage returns. The decoded text holds only scalar values, so its UTF-8 form must decode
// again without a report to the same string. The decoder that reads many bytes at a time must
// agree with the checking one-sequence-at-a-time decoder on every input.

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
	return 0;
}
