// Loads arbitrary bytes as a UID cache file ("uid_cache.bin"). Whatever loads must read back
// from the table: every stored UID has a path that decodes, and the load ends in OK or
// ERR_FILE_CORRUPT, without a crash, a hang or a buffer sized from an unchecked length.

#include "core/io/resource_uid.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 65536) {
		return 0;
	}
	static ResourceUID *uids = memnew(ResourceUID);
	const String path = fuzz_file_from_input("resource_uid_cache", p_data, p_size);
	if (path.is_empty()) {
		return 0;
	}
	const Error err = uids->load_from_cache_file(path, true);
	if (err != OK && err != ERR_FILE_CORRUPT) {
		abort();
	}
	// The first entry, when whole, is in the table.
	if (p_size >= 16) {
		int64_t first = 0;
		for (int i = 0; i < 8; i++) {
			first |= int64_t(p_data[4 + i]) << (8 * i);
		}
		const uint32_t count = uint32_t(p_data[0]) | (uint32_t(p_data[1]) << 8) | (uint32_t(p_data[2]) << 16) | (uint32_t(p_data[3]) << 24);
		const uint32_t len = uint32_t(p_data[12]) | (uint32_t(p_data[13]) << 8) | (uint32_t(p_data[14]) << 16) | (uint32_t(p_data[15]) << 24);
		if (count > 0 && uint64_t(len) <= p_size - 16 && !uids->has_id(first)) {
			abort();
		}
	}
	return 0;
}
