// Opens a block-compressed ("NCPF") file made from the input and reads it: sequentially in
// pieces of a size the first byte picks, then at positions taken from the input. What a file
// gives back must never pass its length. Headers that declare blocks above 1 MiB are skipped,
// to keep each run short: the reader refuses sizes above its own limit, which the tests cover.

#include "core/io/file_access_compressed.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 16)) {
		return 0;
	}
	const uint8_t *file = p_data + 1;
	const size_t file_size = p_size - 1;
	if (file_size >= 12) {
		const uint32_t block_size = uint32_t(file[8]) | uint32_t(file[9]) << 8 | uint32_t(file[10]) << 16 | uint32_t(file[11]) << 24;
		if (block_size > (1u << 20) && block_size <= FileAccessCompressed::MAX_BLOCK_SIZE) {
			return 0;
		}
	}
	const String path = fuzz_file_from_input("ncpf", file, file_size);
	if (path.is_empty()) {
		return 0;
	}
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("NCPF", Compression::MODE_ZSTD, 4096);
	if (fac->open_internal(path, FileAccess::READ) != OK) {
		if (fac->is_open()) {
			abort(); // A failed open leaves the object closed.
		}
		return 0;
	}
	const uint64_t length = fac->get_length();
	const size_t piece = size_t(p_data[0]) * 37 + 1;
	std::vector<uint8_t> buf(piece);
	// Stops after 4 MiB: a valid file may expand far beyond the input.
	uint64_t total = 0;
	while (total < (4u << 20)) {
		const uint64_t got = fac->get_buffer(buf.data(), piece);
		if (got == uint64_t(-1)) {
			break; // A damaged block.
		}
		total += got;
		if (total > length) {
			abort();
		}
		if (got < piece) {
			break;
		}
	}
	for (size_t i = 0; i + 4 <= file_size && i < 64; i += 4) {
		const uint64_t at = length == 0 ? 0 : (uint64_t(file[i]) | uint64_t(file[i + 1]) << 8 | uint64_t(file[i + 2]) << 16) % (length + 1);
		fac->seek(at);
		if (fac->get_position() != at) {
			continue; // A damaged block stops a seek.
		}
		const uint64_t got = fac->get_buffer(buf.data(), piece);
		if (got != uint64_t(-1) && at + got > length) {
			abort();
		}
	}
	return 0;
}
