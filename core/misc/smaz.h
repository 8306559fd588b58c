// Smaz: decoder for short texts compressed against the fixed 254-entry codebook of the Smaz
// scheme; optimised translation catalogues store their messages this way. A plain function on
// caller-owned buffers: no allocation, no state, safe to call from any thread at once.

#pragma once

// Decodes the p_inlen bytes at p_in into at most p_outlen bytes at p_out and returns the number
// of bytes written. Returns p_outlen + 1 when the text does not fit, and also when the stream is
// truncated (a token whose bytes run past the input); nothing past either buffer is touched.
// p_outlen is expected below INT_MAX (an output room of INT_MAX bytes is used as INT_MAX - 1).
int smaz_decompress(const char *p_in, int p_inlen, char *p_out, int p_outlen);
