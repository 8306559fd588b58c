// Feeds arbitrary bytes to the Variant decoder, with full objects refused or allowed (the first
// byte chooses), from a buffer of exactly the input's size so that any read past it is caught.
// A value that decodes must encode, and its encoding must decode to a value whose encoding has
// the same size (objects travel by the identifier of the stand-in the decoder made, so the
// bytes themselves may differ).

#include "core/io/marshalls.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> fuzz_encode(const Variant &p_value, bool p_full_objects) {
	int len = 0;
	if (encode_variant(p_value, nullptr, len, p_full_objects) != OK || len <= 0 || len % 4) {
		abort();
	}
	std::vector<uint8_t> out(static_cast<size_t>(len));
	int written = 0;
	if (encode_variant(p_value, out.data(), written, p_full_objects) != OK || written != len) {
		abort();
	}
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 20)) {
		return 0;
	}
	const bool allow_objects = p_data[0] & 1;
	const std::vector<uint8_t> input(p_data + 1, p_data + p_size);
	Variant value;
	int used = 0;
	if (decode_variant(value, input.data(), int(input.size()), &used, allow_objects) != OK) {
		return 0;
	}
	// Only a packed byte array's padding may be missing from the input's end.
	if (used < 4 || used > int(input.size()) + 3) {
		abort();
	}

	const std::vector<uint8_t> first = fuzz_encode(value, allow_objects);
	Variant again;
	int again_used = 0;
	if (decode_variant(again, first.data(), int(first.size()), &again_used, allow_objects) != OK || again_used != int(first.size())) {
		abort();
	}
	const std::vector<uint8_t> second = fuzz_encode(again, allow_objects);
	if (second.size() != first.size()) {
		abort();
	}
	return 0;
}
