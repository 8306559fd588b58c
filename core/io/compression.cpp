/*
 * Turns byte buffers into FastLZ, zlib, gzip or Zstandard data and back, and decodes Brotli. A
 * caller asks get_max_compressed_buffer_size for the room, then calls compress with the same mode;
 * compress is told no capacity for p_dst and relies on that room. decompress writes into a buffer
 * of known size, while decompress_dynamic serves streams of unknown length: its zlib and Brotli
 * loops ask CompressionDynamicOutput for room, let the decoder fill it and report the bytes made.
 * Calls share the tuning statics, read anew on each call, and one cached Zstandard decoder.
 */
#include "core/io/compression.h"
#include "core/io/zlib_memory.h"

#include "core/errors/error_macros.h"
#include "core/misc/fastlz.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/templates/vector.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>

int Compression::zlib_level = Z_DEFAULT_COMPRESSION;
int Compression::gzip_level = Z_DEFAULT_COMPRESSION;
int Compression::zstd_level = 3;
bool Compression::zstd_long_distance_matching = false;
// A base-2 logarithm: 27 stands for a window of 2^27 bytes, 128 MiB. It is handed to Zstandard
// only while zstd_long_distance_matching is on.
int Compression::zstd_window_log_size = 27;
int Compression::gzip_chunk = 16384;

// Called by zlib through z_stream::zalloc. A stream that gets this must also get zlib_engine_free,
// or memory from one heap would be released to another.
void *zlib_engine_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size) {
	(void)p_opaque;
	// Multiplied in 64 bits: in unsigned int, 65536 items of 65536 bytes would come to 0.
	const uint64_t bytes = uint64_t(p_items) * uint64_t(p_size);
	return Memory::alloc_static(size_t(bytes));
}

void zlib_engine_free(void *p_opaque, void *p_address) {
	(void)p_opaque;
	Memory::free_static(p_address);
}

namespace {

// 15 selects a 32 KiB window with the zlib header; adding 16 (31 in all) tells zlib to use the
// gzip wrapper instead. Compression and decompression both take the value from here, so the two
// sides agree on the wrapper.
int compression_window_bits(Compression::Mode p_mode) {
	return p_mode == Compression::MODE_GZIP ? 15 + 16 : 15;
}

// A zlib or gzip compression stream over the engine's heap; false when zlib refuses the level.
bool compression_deflate_init(z_stream &r_strm, Compression::Mode p_mode, int p_level) {
	// zlib reads the allocator fields during deflateInit2, so they are set before it; the memset
	// also leaves opaque null, which both allocator functions ignore. After true the caller owes a
	// deflateEnd; after false there is nothing to end.
	memset(&r_strm, 0, sizeof(r_strm));
	r_strm.zalloc = zlib_engine_alloc;
	r_strm.zfree = zlib_engine_free;
	return deflateInit2(&r_strm, p_level, Z_DEFLATED, compression_window_bits(p_mode), 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

// The one Zstandard decoder context of the process, rebuilt when the long-distance settings
// change: making one costs more than decoding a small buffer.
struct CompressionZstdDecoder {
	// Held for the whole decode and not just for a rebuild, because a ZSTD_DCtx can serve only one
	// decompression at a time.
	Mutex mutex;
	ZSTD_DCtx *context = nullptr;
	// The settings the context was built with; decompress compares them with the current statics
	// to see whether the context still fits.
	bool long_distance_matching = false;
	int window_log_size = 0;

	~CompressionZstdDecoder() {
		if (context) {
			ZSTD_freeDCtx(context);
		}
	}
};

CompressionZstdDecoder &compression_zstd_decoder() {
	// C++ lets only one thread construct a function-local static. The Zstandard context inside is
	// made later, by the first decompression, under the mutex.
	static CompressionZstdDecoder decoder;
	return decoder;
}

// The output of decompress_dynamic: grows by the chunk size but never past the limit. Once
// the output stands at the limit, the decoder writes into a one-byte probe instead, and any
// byte written there means the stream is longer than the limit allows.
class CompressionDynamicOutput {
public:
	CompressionDynamicOutput(Vector<uint8_t> *r_dst, int64_t p_limit, int64_t p_chunk) :
		dst(r_dst), limit(p_limit), chunk(p_chunk) {}

	/// Room for the next decoder step: false when the output could not grow.
	bool next_room(uint8_t *&r_out, int64_t &r_room) {
		// With a limit of 20000 and a chunk of 16384, steps that fill their room get 16384 bytes,
		// then 3616, then the one-byte probe. A negative limit skips the clamp.
		r_room = chunk;
		if (limit >= 0 && r_room > limit - total) {
			r_room = limit - total;
		}
		probing = r_room == 0;
		if (probing) {
			r_out = &probe;
			r_room = 1;
			return true;
		}
		// Sized from total and not from the present size, so room that a step left unused is
		// offered again. The resize may move the storage, hence the pointer is fetched afresh
		// after it.
		if (dst->resize(total + r_room) != OK) {
			return false;
		}
		r_out = dst->ptrw() + total;
		return true;
	}

	/// Counts what the step produced; false when that went over the limit.
	bool take(int64_t p_produced) {
		// Making nothing is fine here: the output can end exactly at the limit while the decoder
		// still has the end of the stream, such as a checksum, to read.
		if (probing) {
			return p_produced == 0;
		}
		total += p_produced;
		return true;
	}

	bool is_probing() const { return probing; }

	// The vector was grown before each step, so the part of the last chunk that the decoder did
	// not fill is cut off.
	void finish() { dst->resize(total); }
	void discard() { dst->clear(); }

private:
	Vector<uint8_t> *dst;
	int64_t limit;
	int64_t chunk;
	// Bytes decoded so far. With a limit set it never exceeds it, so limit - total in next_room
	// does not go negative.
	int64_t total = 0;
	bool probing = false;
	uint8_t probe = 0;
};

// Decodes step by step until success, an error or the end of the input. The decoder advances
// next_in and available_in itself, so each round continues where the last one stopped. Results are
// turned into zlib status codes to match what the zlib path of decompress_dynamic returns.
int compression_brotli_dynamic(Vector<uint8_t> *r_dst, int64_t p_max_dst_size, const uint8_t *p_src, int64_t p_src_size) {
	BrotliDecoderState *state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
	FAIL_IF_NULL_V(state, Z_DATA_ERROR);

	CompressionDynamicOutput output(r_dst, p_max_dst_size, Compression::gzip_chunk);
	output.discard();
	size_t available_in = size_t(p_src_size);
	const uint8_t *next_in = p_src;
	int status = Z_OK;
	for (;;) {
		uint8_t *next_out = nullptr;
		int64_t room = 0;
		if (!output.next_room(next_out, room)) {
			status = Z_MEM_ERROR;
			break;
		}
		size_t available_out = size_t(room);
		const BrotliDecoderResult result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
		if (result == BROTLI_DECODER_RESULT_ERROR) {
			PRINT_WARNING(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state)));
			status = Z_DATA_ERROR;
			break;
		}
		// available_out comes back as the unused room: 16384 offered and 6384 left means 10000
		// bytes made. A decoder that wants more output while on the probe has also gone over the
		// limit.
		if (!output.take(room - int64_t(available_out)) || (output.is_probing() && result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)) {
			status = Z_BUF_ERROR;
			break;
		}
		// Success ends the loop even when input bytes remain; whatever follows the Brotli stream
		// is ignored.
		if (result == BROTLI_DECODER_RESULT_SUCCESS) {
			break;
		}
		if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
			// All input is consumed (the decoder asks only then): the stream is cut short.
			status = Z_BUF_ERROR;
			break;
		}
	}
	BrotliDecoderDestroyInstance(state);
	if (status != Z_OK) {
		output.discard();
		return status;
	}
	output.finish();
	return Z_OK;
}

} // namespace

int64_t Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int64_t p_src_size, Mode p_mode) {
	FAIL_IF_V(p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			FAIL_IF_V_MSG(p_src_size > 2147483647, -1, "Cannot compress a FastLZ/LZ77 file 2 GiB or larger. LZ77 supports larger files, but FastLZ's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.");
			// FastLZ needs at least 16 bytes of input, so a shorter source is padded with zeros: 5
			// bytes go in as 5 plus 11 zeros. The real length is not stored, so the caller must
			// give it to decompress. With size 0, p_src is not read.
			if (p_src_size < 16) {
				uint8_t src[16];
				memset(&src[0], 0, 16);
				if (p_src_size > 0) {
					memcpy(&src[0], p_src, size_t(p_src_size));
				}
				return fastlz_compress(src, 16, p_dst);
			}
			return fastlz_compress(p_src, int(p_src_size), p_dst);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			FAIL_IF_V_MSG(p_src_size > 2147483647, -1, "Cannot compress a Deflate or GZip file 2 GiB or larger. Deflate and GZip are both limited to 4 GiB, and ZLib's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.");
			z_stream strm;
			if (!compression_deflate_init(strm, p_mode, p_mode == MODE_DEFLATE ? zlib_level : gzip_level)) {
				return -1;
			}
			// The bound is also the output room zlib is told it has, so p_dst must really hold
			// that many bytes.
			const uLong room = deflateBound(&strm, uLong(p_src_size));
			strm.avail_in = uInt(p_src_size);
			strm.next_in = const_cast<Bytef *>(p_src);
			strm.avail_out = uInt(room);
			strm.next_out = p_dst;
			deflate(&strm, Z_FINISH);
			// What was offered minus what is left: a room of 1000 with 700 unused means 300 bytes
			// written.
			const int64_t written = int64_t(room) - int64_t(strm.avail_out);
			deflateEnd(&strm);
			return written;
		}
		case MODE_ZSTD: {
			ZSTD_CCtx *context = ZSTD_createCCtx();
			FAIL_IF_NULL_V(context, -1);
			ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, zstd_level);
			if (zstd_long_distance_matching) {
				ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
				ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, zstd_window_log_size);
			}
			// ZSTD_compress2 honours the parameters set above; the level-only entry point would
			// drop long-distance matching and the window log.
			const size_t written = ZSTD_compress2(context, p_dst, ZSTD_compressBound(size_t(p_src_size)), p_src, size_t(p_src_size));
			ZSTD_freeCCtx(context);
			// A Zstandard error code is a size_t close to its maximum, so the cast turns it into a
			// negative result.
			return int64_t(written);
		}
		case MODE_BROTLI: {
			FAIL_ALWAYS_V_MSG(-1, "Only brotli decompression is supported.");
		}
	}
	FAIL_ALWAYS_V(-1);
}

int64_t Compression::get_max_compressed_buffer_size(int64_t p_src_size, Mode p_mode) {
	FAIL_IF_V(p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			FAIL_IF_V_MSG(p_src_size > 2147483647, -1, "Cannot compress a FastLZ/LZ77 file 2 GiB or larger. LZ77 supports larger files, but FastLZ's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.");
			// FastLZ output can be larger than its input, so 6 percent is added, with a floor of
			// 66 bytes: 1000 gives 1060, while 50 gives 53 and is raised to 66.
			const int64_t size = p_src_size + p_src_size * 6 / 100;
			return size < 66 ? 66 : size;
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			FAIL_IF_V_MSG(p_src_size > 2147483647, -1, "Cannot compress a Deflate or GZip file 2 GiB or larger. Deflate and GZip are both limited to 4 GiB, and ZLib's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.");
			// The stream exists only to be asked for its bound. It is set up with the real mode
			// because the gzip wrapper takes more bytes than the zlib one.
			z_stream strm;
			if (!compression_deflate_init(strm, p_mode, Z_DEFAULT_COMPRESSION)) {
				return -1;
			}
			const int64_t bound = int64_t(deflateBound(&strm, uLong(p_src_size)));
			deflateEnd(&strm);
			return bound;
		}
		case MODE_ZSTD: {
			return int64_t(ZSTD_compressBound(size_t(p_src_size)));
		}
		case MODE_BROTLI: {
			FAIL_ALWAYS_V_MSG(-1, "Only brotli decompression is supported.");
		}
	}
	FAIL_ALWAYS_V(-1);
}

int64_t Compression::decompress(uint8_t *p_dst, int64_t p_dst_max_size, const uint8_t *p_src, int64_t p_src_size, Mode p_mode) {
	FAIL_IF_V(p_dst_max_size < 0 || p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			FAIL_IF_V_MSG(p_dst_max_size > 2147483647, -1, "Cannot decompress a FastLZ/LZ77 file 2 GiB or larger. LZ77 supports larger files, but FastLZ's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.");
			FAIL_IF_V(p_src_size > 2147483647, -1);
			// For a 5-byte source p_dst_max_size must be 5: the block unpacks to 16 bytes, the
			// first 5 are copied and the padding is dropped.
			if (p_dst_max_size < 16) {
				// The counterpart of the zero fill in compress: a short buffer went in as 16 bytes.
				// A block that does not give those 16 bytes is corrupt: never hand out the
				// scratch buffer's unwritten bytes as output.
				uint8_t dst[16] = {};
				const int size = fastlz_decompress(p_src, int(p_src_size), dst, 16);
				FAIL_IF_V_MSG(size < p_dst_max_size, -1, "Corrupt FastLZ block.");
				if (p_dst_max_size > 0) {
					memcpy(p_dst, &dst[0], size_t(p_dst_max_size));
				}
				return p_dst_max_size;
			}
			const int size = fastlz_decompress(p_src, int(p_src_size), p_dst, int(p_dst_max_size));
			FAIL_IF_V_MSG(size == 0, -1, "Corrupt FastLZ block.");
			return size;
		}
		case MODE_ZSTD: {
			CompressionZstdDecoder &decoder = compression_zstd_decoder();
			MutexLock lock(decoder.mutex);
			// Also true on the first call, and after a failed creation, which leaves context null
			// so that the next call tries again.
			if (!decoder.context || decoder.long_distance_matching != zstd_long_distance_matching || decoder.window_log_size != zstd_window_log_size) {
				if (decoder.context) {
					ZSTD_freeDCtx(decoder.context);
				}
				decoder.context = ZSTD_createDCtx();
				FAIL_IF_NULL_V(decoder.context, -1);
				if (zstd_long_distance_matching) {
					ZSTD_DCtx_setParameter(decoder.context, ZSTD_d_windowLogMax, zstd_window_log_size);
				}
				decoder.long_distance_matching = zstd_long_distance_matching;
				decoder.window_log_size = zstd_window_log_size;
			}
			const size_t size = ZSTD_decompressDCtx(decoder.context, p_dst, size_t(p_dst_max_size), p_src, size_t(p_src_size));
			// The library's error codes read as negative sizes; they go back unchanged.
			FAIL_IF_V_MSG(ZSTD_isError(size), int64_t(size), ZSTD_getErrorName(size));
			return int64_t(size);
		}
		case MODE_BROTLI: {
			// Goes in as the capacity of p_dst and comes out as the number of bytes decoded.
			size_t decoded_size = size_t(p_dst_max_size);
			const BrotliDecoderResult res = BrotliDecoderDecompress(size_t(p_src_size), p_src, &decoded_size, p_dst);
			FAIL_IF_V(res != BROTLI_DECODER_RESULT_SUCCESS, -1);
			return int64_t(decoded_size);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			FAIL_IF_V_MSG(p_dst_max_size > 2147483647, -1, "Cannot decompress a Deflate or GZip file 2 GiB or larger. Deflate and GZip are both limited to 4 GiB, and ZLib's implementation uses C++ `int` so is limited to 2 GiB. Consider using Zstd instead.");
			FAIL_IF_V(p_src_size > 4294967295LL, -1);
			z_stream strm;
			memset(&strm, 0, sizeof(strm));
			strm.zalloc = zlib_engine_alloc;
			strm.zfree = zlib_engine_free;
			int err = inflateInit2(&strm, compression_window_bits(p_mode));
			FAIL_IF_V(err != 0, -1);
			strm.avail_in = uInt(p_src_size);
			strm.next_in = const_cast<Bytef *>(p_src);
			// zlib refuses a null output even with no room; an empty stream needs none.
			uint8_t no_room = 0;
			strm.avail_out = uInt(p_dst_max_size);
			strm.next_out = p_dst_max_size == 0 ? &no_room : p_dst;
			err = inflate(&strm, Z_FINISH);
			const int64_t total = int64_t(strm.total_out);
			inflateEnd(&strm);
			// 1 is Z_STREAM_END. A stream that is cut short, or that needs more than
			// p_dst_max_size bytes, does not reach it and fails; one that decodes to fewer bytes
			// succeeds with its true size.
			FAIL_IF_V(err != 1, -1);
			return total;
		}
	}
	FAIL_ALWAYS_V(-1);
}

int Compression::decompress_dynamic(Vector<uint8_t> *r_dst, int64_t p_max_dst_size, const uint8_t *p_src, int64_t p_src_size, Mode p_mode) {
	FAIL_IF_NULL_V(r_dst, Z_STREAM_ERROR);
	// These refusals come before the output is touched, so r_dst keeps its old content.
	FAIL_IF_V(p_src_size <= 0, Z_DATA_ERROR);
	// With a chunk of 0 each step would be a probe, and the first decoded byte would count as over
	// the limit.
	FAIL_IF_V(gzip_chunk <= 0, Z_STREAM_ERROR);
	if (p_mode == MODE_BROTLI) {
		return compression_brotli_dynamic(r_dst, p_max_dst_size, p_src, p_src_size);
	}
	FAIL_IF_V(p_mode != MODE_DEFLATE && p_mode != MODE_GZIP, Z_ERRNO);
	FAIL_IF_V(p_src_size > 4294967295LL, Z_ERRNO);

	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	int err = inflateInit2(&strm, compression_window_bits(p_mode));
	FAIL_IF_V(err != 0, -1);

	CompressionDynamicOutput output(r_dst, p_max_dst_size, gzip_chunk);
	output.discard();
	strm.avail_in = uInt(p_src_size);
	strm.next_in = const_cast<Bytef *>(p_src);
	do {
		uint8_t *next_out = nullptr;
		int64_t room = 0;
		if (!output.next_room(next_out, room)) {
			err = Z_MEM_ERROR;
			break;
		}
		strm.avail_out = uInt(room);
		strm.next_out = next_out;
		// Z_OK means there is more to do and the loop goes round again. Once the input is used up
		// without an end marker, inflate can make no progress and answers Z_BUF_ERROR, which is
		// how a truncated stream stops the loop.
		err = inflate(&strm, Z_SYNC_FLUSH);
		// Z_NEED_DICT is a positive status that the error test below would let through; no
		// dictionary can be supplied here, so it counts as corrupt input.
		if (err == Z_NEED_DICT) {
			err = Z_DATA_ERROR;
		}
		if (err == Z_BUF_ERROR || err == Z_MEM_ERROR || err == Z_DATA_ERROR || err == Z_STREAM_ERROR) {
			if (strm.msg) {
				PRINT_WARNING(strm.msg);
			}
			break;
		}
		if (!output.take(room - int64_t(strm.avail_out))) {
			err = Z_BUF_ERROR;
			break;
		}
	} while (err != Z_STREAM_END);
	inflateEnd(&strm);
	// The breaks above also arrive here, after inflateEnd has released the decoder, so partial
	// output is dropped in one place.
	if (err != Z_STREAM_END) {
		output.discard();
		return err;
	}
	output.finish();
	return Z_OK;
}
