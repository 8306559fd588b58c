#pragma once

// The fuzz input as an engine byte array, for targets that hand it to code taking one.

#include "core/templates/vector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline Vector<uint8_t> fuzz_bytes(const uint8_t *p_data, size_t p_size) {
	Vector<uint8_t> bytes;
	bytes.resize(int64_t(p_size));
	if (p_size > 0) {
		memcpy(bytes.ptrw(), p_data, p_size);
	}
	return bytes;
}
