#pragma once

// Compression: the engine's one entry point for compressing and decompressing byte buffers, in
// five formats picked by a mode number (FastLZ blocks, zlib streams, Zstandard frames, gzip
// streams, and Brotli streams for decompression only). Static functions over process-wide
// tuning values; start-up copies the project's settings into the values, before worker threads
// use them. Every function may run on any thread: Zstandard decompressions share one cached
// decoder context and are serialised by its lock; the other modes keep their state per call.
//
//   Vector<uint8_t> out;
//   out.resize(Compression::get_max_compressed_buffer_size(size, Compression::MODE_ZSTD));
//   const int64_t written = Compression::compress(out.ptrw(), src, size, Compression::MODE_ZSTD);

#include "core/typedefs.h"

template <typename T>
class Vector;

class Compression {
public:
	/// The values are also the file layer's compression constants.
	enum Mode : int32_t {
		MODE_FASTLZ,
		MODE_DEFLATE,
		MODE_ZSTD,
		MODE_GZIP,
		MODE_BROTLI,
	};

	/// Deflate level of MODE_DEFLATE and MODE_GZIP (-1: zlib's default level).
	static int zlib_level;
	static int gzip_level;
	/// Zstandard compression level.
	static int zstd_level;
	/// Long-distance matching when compressing, and a raised window limit when decompressing.
	static bool zstd_long_distance_matching;
	/// Window log used with long-distance matching.
	static int zstd_window_log_size;
	/// How much the output of `decompress_dynamic` grows per step.
	static int gzip_chunk;

	/// Writes the compressed form of p_src_size bytes to p_dst, which must hold at least
	/// `get_max_compressed_buffer_size` bytes. Returns the bytes written, or a negative value.
	static int64_t compress(uint8_t *p_dst, const uint8_t *p_src, int64_t p_src_size, Mode p_mode = MODE_ZSTD);
	/// The worst-case compressed size of p_src_size bytes, or -1.
	static int64_t get_max_compressed_buffer_size(int64_t p_src_size, Mode p_mode = MODE_ZSTD);
	/// Decompresses into at most p_dst_max_size bytes, the size the caller knows the output to
	/// have. Returns the bytes produced, or a negative value (p_dst's content is then undefined).
	static int64_t decompress(uint8_t *p_dst, int64_t p_dst_max_size, const uint8_t *p_src, int64_t p_src_size, Mode p_mode = MODE_ZSTD);
	/// Decompresses a stream of unknown output size (MODE_DEFLATE, MODE_GZIP, MODE_BROTLI) into
	/// r_dst, replacing its content. A negative p_max_dst_size means no limit; otherwise r_dst
	/// never grows past p_max_dst_size bytes, and more output than that fails with -5.
	/// Returns 0, or a zlib status: -1 (refused), -3 (corrupt input), -5 (truncated input or
	/// over the limit), -4 (out of memory). Failures found while decoding leave r_dst empty.
	static int decompress_dynamic(Vector<uint8_t> *r_dst, int64_t p_max_dst_size, const uint8_t *p_src, int64_t p_src_size, Mode p_mode);
};
