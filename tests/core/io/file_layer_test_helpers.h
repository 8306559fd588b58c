#pragma once

// Helpers for the tests of the file layers (encrypted, compressed and in-memory files): byte
// conversions between engine vectors and standard strings, a deterministic filler, and whole-file
// reads through a FileAccess.

#include "core/io/file_access.h"
#include "core/templates/vector.h"

#include <cstdint>
#include <cstring>
#include <string>

inline Vector<uint8_t> layer_bytes(const std::string &p_text) {
	Vector<uint8_t> out;
	out.resize(int64_t(p_text.size()));
	if (!p_text.empty()) {
		memcpy(out.ptrw(), p_text.data(), p_text.size());
	}
	return out;
}

inline std::string layer_text(const Vector<uint8_t> &p_bytes) {
	return std::string(reinterpret_cast<const char *>(p_bytes.ptr()), size_t(p_bytes.size()));
}

// p_size bytes of a fixed pattern that compresses somewhat but not to nothing.
inline std::string layer_pattern(size_t p_size, uint32_t p_seed = 1) {
	std::string out(p_size, '\0');
	uint32_t state = p_seed * 2654435761u + 1;
	for (size_t i = 0; i < p_size; i++) {
		state = state * 1103515245u + 12345u;
		out[i] = (i % 7 == 0) ? char(state >> 24) : char('a' + (i / 13) % 26);
	}
	return out;
}

// Reads from the current position to the end, in one request.
inline std::string layer_read_rest(const Ref<FileAccess> &p_file) {
	const uint64_t left = p_file->get_length() - p_file->get_position();
	std::string out(left, '\0');
	const uint64_t got = left > 0 ? p_file->get_buffer(reinterpret_cast<uint8_t *>(out.data()), left) : 0;
	out.resize(got == uint64_t(-1) ? 0 : got);
	return out;
}
