// Fuzzes the UTF-16 decoder with any units, in both byte orders, counted and 0-terminated.
// Unpaired surrogates are kept as their own values, so the UTF-16 form of the result must
// decode back to the same string.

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
	std::vector<char16_t> units(p_size / 2);
	if (!units.empty()) {
		memcpy(units.data(), p_data, units.size() * 2);
	}
	const bool little_endian = p_size % 2 == 0;

	String counted;
	counted.append_utf16(units.data(), int(units.size()), little_endian);
	if (counted.length() > int(units.size())) {
		abort();
	}

	units.push_back(0);
	String until_zero;
	until_zero.append_utf16(units.data(), -1, little_endian);
	units.pop_back();

	if (counted.is_empty() || counted[0] == 0xfeff || counted[0] == 0xfffe) {
		return 0; // A leading U+FEFF would be read back as a byte-order mark.
	}
	const Char16String utf16 = counted.utf16();
	String again;
	again.append_utf16(utf16.get_data(), utf16.length(), true);
	if (again != counted) {
		abort();
	}
	return 0;
}
