// Lists a ZIP archive made from the input into the pack registry, then opens every entry and
// reads it (with seeks back and forth), a bounded amount each.

#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_packs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 16)) {
		return 0;
	}
	// The source takes archives by their extension.
	const String path = fuzz_file_path("zip-source") + ".zip";
	FILE *out = fopen(path.utf8().get_data(), "wb");
	if (!out) {
		return 0;
	}
	fwrite(p_data, 1, p_size, out);
	fclose(out);

	PackedData packs;
	packs.add_pack_source(ZipArchive::get_singleton());
	if (packs.add_pack(path, false, 0) != OK) {
		return 0;
	}
	fuzz_read_packed_tree(packs, packs.get_root(), "res://");
	return 0;
}
