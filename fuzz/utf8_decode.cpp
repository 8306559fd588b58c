// Fuzzes the UTF-8 decoder: any bytes, counted and 0-terminated, with and without dropping
// carriage returns. The decoded text holds only scalar values, so its UTF-8 form must decode
// again without a report to the same string.

#include "core/string/ustring.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 1 << 16) {
		return 0;
	}
	const bool skip_cr = p_size > 0 && (p_data[0] & 1);

	String counted;
	counted.append_utf8(reinterpret_cast<const char *>(p_data), int(p_size), skip_cr);
	if (counted.length() > int(p_size)) {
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
