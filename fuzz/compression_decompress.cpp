// Feeds arbitrary streams to the decompressors with an output limit, as a byte array's
// decompress and decompress_dynamic do: the first byte picks the mode, the next two the limit.
// A result never exceeds the limit, and a failed dynamic decompression leaves its output empty.

#include "core/io/compression.h"
#include "core/templates/vector.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 4 || p_size > (1 << 18)) {
		return 0;
	}
	const Compression::Mode mode = Compression::Mode(p_data[0] % 5);
	const int64_t limit = (int64_t(p_data[1]) << 8 | p_data[2]) * 4;
	const std::vector<uint8_t> stream(p_data + 3, p_data + p_size);

	// Known size: a buffer of exactly the limit.
	std::vector<uint8_t> out(static_cast<size_t>(limit));
	const int64_t size = Compression::decompress(out.data(), limit, stream.data(), int64_t(stream.size()), mode);
	if (size > limit) {
		abort();
	}

	// Unknown size, for the stream modes.
	if (mode == Compression::MODE_DEFLATE || mode == Compression::MODE_GZIP || mode == Compression::MODE_BROTLI) {
		Vector<uint8_t> dynamic;
		const int status = Compression::decompress_dynamic(&dynamic, limit, stream.data(), int64_t(stream.size()), mode);
		if ((status == 0 && dynamic.size() > limit) || (status != 0 && dynamic.size() != 0)) {
			abort();
		}
	}
	return 0;
}
