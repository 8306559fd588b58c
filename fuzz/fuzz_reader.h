#pragma once

// The byte reader shared by the fuzz targets: hands out the input one byte at a time and zeros
// once it runs out, so a target can read as much as it likes. Borrows the input; one per run.

#include <cstddef>
#include <cstdint>

struct FuzzReader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;

	uint8_t next() { return at < size ? data[at++] : 0; }
	bool done() const { return at >= size; }
};
