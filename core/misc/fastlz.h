// FastLZ: the byte-aligned LZ77 block codec behind the file layer's FastLZ compression mode.
// The block format is stored in files, so these functions write and accept exactly that format.
// Plain functions on caller-owned buffers: no allocation (the compressor's hash table lives on
// the stack), no state between calls, safe to call from any thread at once.

#pragma once

// Compresses p_length bytes into p_output and returns the compressed size (0 for no input).
// Inputs up to 65,535 bytes use level 1, longer ones level 2. p_output must hold the worst
// case: p_length + p_length * 6 / 100 bytes, and never fewer than 66.
int fastlz_compress(const void *p_input, int p_length, void *p_output);

// Level 1 block: distances up to 8,191 bytes, match pieces up to 264 bytes.
int fastlz1_compress(const void *p_input, int p_length, void *p_output);
// Level 2 block: adds runs, unbounded match lengths and far distances (up to 73,724 bytes).
int fastlz2_compress(const void *p_input, int p_length, void *p_output);

// Decompresses the p_length-byte block at p_input into at most p_maxout bytes at p_output.
// Returns the number of bytes written, or 0 when the block is malformed, is of an unknown level
// or does not fit in p_maxout bytes. Never reads or writes outside the two buffers.
int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);

// The two level decoders; they check nothing about the level bits of the first byte.
int fastlz1_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);
int fastlz2_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);
