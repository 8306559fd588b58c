// Feeds arbitrary blocks to the FastLZ decoder, then checks that what the compressor makes of
// the decoded bytes decodes back to them.

#include "core/misc/fastlz.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 2 || p_size > (1 << 20)) {
		return 0;
	}
	// The first two bytes pick the output limit, so that short limits are reached too.
	const int maxout = (int(p_data[0]) << 8 | p_data[1]) * 4;
	const std::vector<uint8_t> block(p_data + 2, p_data + p_size);
	std::vector<uint8_t> out(static_cast<size_t>(maxout) + 1);
	const int size = fastlz_decompress(block.data(), int(block.size()), out.data(), maxout);
	if (size < 0 || size > maxout) {
		abort();
	}
	if (size == 0) {
		return 0;
	}

	std::vector<uint8_t> recompressed(size_t(size) + size_t(size) * 6 / 100 + 66);
	const int compressed = fastlz_compress(out.data(), size, recompressed.data());
	std::vector<uint8_t> roundtrip(static_cast<size_t>(size));
	if (fastlz_decompress(recompressed.data(), compressed, roundtrip.data(), size) != size ||
			memcmp(roundtrip.data(), out.data(), size_t(size)) != 0) {
		abort();
	}
	return 0;
}
