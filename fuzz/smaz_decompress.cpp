// Feeds arbitrary streams to the Smaz decoder with output rooms of every size.

#include "core/misc/smaz.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 16)) {
		return 0;
	}
	// The first byte picks the output room.
	const int outlen = int(p_data[0]) * 8;
	const std::vector<char> in(p_data + 1, p_data + p_size);
	std::vector<char> out(static_cast<size_t>(outlen));
	const int result = smaz_decompress(in.data(), int(in.size()), out.data(), outlen);
	if (result < 0 || result > outlen + 1) {
		abort();
	}
	return 0;
}
