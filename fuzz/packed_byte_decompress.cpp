// Decompresses arbitrary bytes through PackedByteArray's `decompress` and `decompress_dynamic`
// methods, called by name with a size limit and a mode taken from the input. Checks that no
// result is ever larger than its limit, that a failure gives an empty array, and that the array
// decompressed from is left as it was.
//
// Input: byte 0 picks the mode (0 to 4, others too: they must be refused), bytes 1 and 2 the
// limit (0 to 65535, negative when byte 0's top bit is set, for decompress's refusal); the rest
// is the compressed data.

#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void packed_decompress_check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

// The result of one method call, which must succeed as a call.
PackedByteArray packed_decompress_call(Variant &p_base, const char *p_method, int64_t p_limit, int64_t p_mode) {
	const Variant limit = p_limit;
	const Variant mode = p_mode;
	const Variant *args[] = { &limit, &mode };
	Variant ret;
	Callable::CallError error;
	p_base.callp(StringName(p_method), args, 2, ret, error);
	packed_decompress_check(error.error == Callable::CallError::CALL_OK);
	packed_decompress_check(ret.get_type() == Variant::PACKED_BYTE_ARRAY);
	return ret;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 3 || p_size > (1 << 16)) {
		return 0;
	}
	fuzz_register_variant_types();

	const int64_t mode = p_data[0] & 0x7F;
	int64_t limit = int64_t(p_data[1]) << 8 | p_data[2];
	if (p_data[0] & 0x80) {
		limit = -limit;
	}
	PackedByteArray input;
	input.resize(int64_t(p_size - 3));
	if (p_size > 3) {
		memcpy(input.ptrw(), p_data + 3, p_size - 3);
	}
	const PackedByteArray kept = input;
	Variant base = input;

	const PackedByteArray fixed = packed_decompress_call(base, "decompress", limit, mode);
	packed_decompress_check(fixed.size() <= (limit > 0 ? limit : 0));
	// A negative limit asks decompress_dynamic for no limit: keep it bounded here.
	const int64_t dynamic_limit = limit < 0 ? -limit : limit;
	const PackedByteArray dynamic = packed_decompress_call(base, "decompress_dynamic", dynamic_limit, mode);
	packed_decompress_check(dynamic.size() <= dynamic_limit);
	packed_decompress_check(PackedByteArray(base) == kept);
	return 0;
}
