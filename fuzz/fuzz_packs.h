#pragma once

// What the pack and ZIP targets do with a container the registry accepted: open every file it
// registered and read it, a bounded amount each, with seeks back and forth.

#include "core/io/file_access_pack.h"

#include <cstdint>
#include <cstdlib>

inline void fuzz_read_packed_tree(PackedData &p_packs, const PackedData::PackedDir *p_dir, const String &p_path, int p_depth = 0) {
	if (p_depth > 64) {
		return;
	}
	for (const String &name : p_dir->files) {
		Ref<FileAccess> f = p_packs.try_open_path(p_path.path_join(name));
		if (f.is_null() || !f->is_open()) {
			continue;
		}
		uint8_t buffer[4096];
		uint64_t total = 0;
		while (total < (1 << 20)) {
			const uint64_t read = f->get_buffer(buffer, sizeof(buffer));
			if (read == 0 || read > sizeof(buffer)) {
				break;
			}
			total += read;
		}
		if (total > f->get_length()) {
			abort();
		}
		f->seek(total / 2);
		f->get_buffer(buffer, sizeof(buffer));
		f->seek(1);
		f->get_buffer(buffer, 16);
	}
	for (const auto &E : p_dir->subdirs) {
		fuzz_read_packed_tree(p_packs, E.value, p_path.path_join(E.key), p_depth + 1);
	}
}
