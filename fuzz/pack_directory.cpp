// Reads a pack made from the input through the pack registry (version, header, appended-pack
// trailer, directory, removal and loose entries), then opens and reads every file it registered.

#include "core/io/file_access_pack.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_packs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 16)) {
		return 0;
	}
	const String path = fuzz_file_from_input("pack", p_data, p_size);
	if (path.is_empty()) {
		return 0;
	}
	PackedData packs;
	if (packs.add_pack(path, false, 0) != OK) {
		return 0;
	}
	fuzz_read_packed_tree(packs, packs.get_root(), "res://");
	return 0;
}
