// Compression's wrapper against calling each library directly on the same 1 MB of text-like
// bytes, side by side per mode: compression (FastLZ, Deflate, Zstandard, gzip) and
// decompression (the same four and Brotli). The difference is the wrapper's overhead.

#include "core/io/compression.h"
#include "core/misc/fastlz.h"
#include "core/templates/vector.h"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// 1 << 20 is 1048576 bytes. The known-size decompression benchmarks allocate exactly this much
// output, and the decompression benchmarks report it as their bytes per iteration, so input and
// output sizes have to change together.
constexpr int COMPRESSION_BENCH_SIZE = 1 << 20;

// The static is filled on the first call and then handed out by reference, so both sides of a
// comparison read the very same bytes.
const Bytes &compression_bench_input() {
	static const Bytes input = [] {
		Bytes out(COMPRESSION_BENCH_SIZE);
		uint32_t state = 1;
		static const char *words[] = { "node ", "scene ", "position ", "velocity ", "0.25 ", "1024 ", "true ", "name=\"player\" ", "\n" };
		size_t at = 0;
		while (at < out.size()) {
			// A linear congruential step, wrapping modulo 2^32. The word is picked from the upper
			// half because the low bits of such a generator repeat after short periods. From state
			// 1 the next state is 1103527590; shifted right by 16 that is 16838, and 16838 % 9 = 8
			// picks the newline.
			state = state * 1103515245u + 12345u;
			const char *word = words[(state >> 16) % 9];
			// The second condition cuts the last word short where the buffer ends, so the input
			// has its exact size.
			for (size_t k = 0; word[k] && at < out.size(); k++) {
				out[at++] = uint8_t(word[k]);
			}
		}
		return out;
	}();
	return input;
}

// The library's own one-shot zlib or gzip compression, with the wrapper's settings.
int64_t compression_bench_zlib(Bytes &r_out, const Bytes &p_in, int p_window_bits) {
	z_stream strm;
	// Zeroed allocator fields make zlib use its default allocation functions.
	memset(&strm, 0, sizeof(strm));
	// The window bits also choose the container: 15 gives a zlib stream, 31 (15 + 16) a gzip one.
	deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, p_window_bits, 8, Z_DEFAULT_STRATEGY);
	// The bound depends on the parameters just set, so it is asked for after the init. With that
	// much room a single Z_FINISH call can write the whole stream.
	const uLong room = deflateBound(&strm, uLong(p_in.size()));
	if (r_out.size() < room) {
		r_out.resize(room);
	}
	strm.next_in = const_cast<Bytef *>(p_in.data());
	strm.avail_in = uInt(p_in.size());
	strm.next_out = r_out.data();
	strm.avail_out = uInt(room);
	deflate(&strm, Z_FINISH);
	const int64_t size = int64_t(strm.total_out);
	deflateEnd(&strm);
	return size;
}

// Unpacks in one call into r_out, which is not grown here: the caller sizes it for the whole
// decompressed data and passes the window bits the data was packed with.
int64_t compression_bench_inflate(Bytes &r_out, const Bytes &p_in, int p_window_bits) {
	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	inflateInit2(&strm, p_window_bits);
	strm.next_in = const_cast<Bytef *>(p_in.data());
	strm.avail_in = uInt(p_in.size());
	strm.next_out = r_out.data();
	strm.avail_out = uInt(r_out.size());
	inflate(&strm, Z_FINISH);
	const int64_t size = int64_t(strm.total_out);
	inflateEnd(&strm);
	return size;
}

// Prepares the input of the decompression benchmarks outside their timed loops. The wrapper and
// the library side both unpack what this returns for a mode, so they decode identical streams.
Bytes compression_bench_packed(Compression::Mode p_mode) {
	const Bytes &in = compression_bench_input();
	if (p_mode == Compression::MODE_BROTLI) {
		// In and out: the capacity going into the encoder, the bytes written coming out, which is
		// why the buffer is resized to it afterwards.
		size_t size = BrotliEncoderMaxCompressedSize(in.size());
		Bytes out(size);
		BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, in.size(), in.data(), &size, out.data());
		out.resize(size);
		return out;
	}
	// Allocated at the worst-case size for the mode, then shrunk to the size compress() returns.
	Bytes out(size_t(Compression::get_max_compressed_buffer_size(int64_t(in.size()), p_mode)));
	out.resize(size_t(Compression::compress(out.data(), in.data(), int64_t(in.size()), p_mode)));
	return out;
}

void CompressionCompress(benchmark::State &p_state) {
	const Compression::Mode mode = Compression::Mode(p_state.range(0));
	const Bytes &in = compression_bench_input();
	// Allocated once before the loop, so the caller's buffer is not part of the measured time.
	Bytes out(size_t(Compression::get_max_compressed_buffer_size(int64_t(in.size()), mode)));
	int64_t size = 0;
	for (auto _ : p_state) {
		size = Compression::compress(out.data(), in.data(), int64_t(in.size()), mode);
		benchmark::DoNotOptimize(out.data());
	}
	// Counts uncompressed bytes, so the rates of modes with different ratios can be compared.
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(in.size()));
	// Input size over the size from the last iteration: 1048576 bytes packed into 262144 would
	// show as 4.
	p_state.counters["ratio"] = double(in.size()) / double(size);
}
// DenseRange includes both ends, so the runs are 0, 1, 2 and 3. LibraryCompress takes the same
// numbers, which lets the rows be paired by mode.
BENCHMARK(CompressionCompress)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void LibraryCompress(benchmark::State &p_state) {
	const int mode = int(p_state.range(0));
	const Bytes &in = compression_bench_input();
	// 2098176 bytes for the 1 MB input. FastLZ is given no output capacity, so the buffer itself
	// has to leave room for data that grows when packed.
	Bytes out(in.size() * 2 + 1024);
	int64_t size = 0;
	for (auto _ : p_state) {
		switch (mode) {
			case Compression::MODE_FASTLZ:
				size = fastlz_compress(in.data(), int(in.size()), out.data());
				break;
			case Compression::MODE_DEFLATE:
				size = compression_bench_zlib(out, in, 15);
				break;
			case Compression::MODE_ZSTD:
				size = int64_t(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
				break;
			// Gzip, the remaining mode of the registered range; a mode added to that range needs
			// its own case above.
			default:
				size = compression_bench_zlib(out, in, 31);
				break;
		}
		benchmark::DoNotOptimize(out.data());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(in.size()));
	p_state.counters["ratio"] = double(in.size()) / double(size);
}
BENCHMARK(LibraryCompress)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void CompressionDecompress(benchmark::State &p_state) {
	const Compression::Mode mode = Compression::Mode(p_state.range(0));
	const Bytes packed = compression_bench_packed(mode);
	Bytes out(COMPRESSION_BENCH_SIZE);
	for (auto _ : p_state) {
		const int64_t size = Compression::decompress(out.data(), int64_t(out.size()), packed.data(), int64_t(packed.size()), mode);
		benchmark::DoNotOptimize(size);
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * COMPRESSION_BENCH_SIZE);
}
BENCHMARK(CompressionDecompress)->ArgName("mode")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void LibraryDecompress(benchmark::State &p_state) {
	const int mode = int(p_state.range(0));
	const Bytes packed = compression_bench_packed(Compression::Mode(mode));
	Bytes out(COMPRESSION_BENCH_SIZE);
	// Created once and reused, so setting up a context is not timed in each iteration. Only the
	// Zstandard case uses it.
	ZSTD_DCtx *context = ZSTD_createDCtx();
	for (auto _ : p_state) {
		int64_t size = 0;
		switch (mode) {
			case Compression::MODE_FASTLZ:
				size = fastlz_decompress(packed.data(), int(packed.size()), out.data(), int(out.size()));
				break;
			case Compression::MODE_DEFLATE:
				size = compression_bench_inflate(out, packed, 15);
				break;
			case Compression::MODE_ZSTD:
				size = int64_t(ZSTD_decompressDCtx(context, out.data(), out.size(), packed.data(), packed.size()));
				break;
			case Compression::MODE_GZIP:
				size = compression_bench_inflate(out, packed, 31);
				break;
			default: {
				// Holds the capacity before the call and the decoded size after it, so it is set
				// again in every iteration.
				size_t decoded = out.size();
				BrotliDecoderDecompress(packed.size(), packed.data(), &decoded, out.data());
				size = int64_t(decoded);
			} break;
		}
		benchmark::DoNotOptimize(size);
	}
	ZSTD_freeDCtx(context);
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * COMPRESSION_BENCH_SIZE);
}
BENCHMARK(LibraryDecompress)->ArgName("mode")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Decompression of unknown size through the growing output, for the stream modes, beside the
// known-size form above.
void CompressionDecompressDynamic(benchmark::State &p_state) {
	const Compression::Mode mode = Compression::Mode(p_state.range(0));
	const Bytes packed = compression_bench_packed(mode);
	for (auto _ : p_state) {
		// A new vector for each iteration, so growing the output from empty is part of what is
		// measured.
		Vector<uint8_t> out;
		Compression::decompress_dynamic(&out, -1, packed.data(), int64_t(packed.size()), mode);
		benchmark::DoNotOptimize(out.ptr());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * COMPRESSION_BENCH_SIZE);
}
BENCHMARK(CompressionDecompressDynamic)->ArgName("mode")->Arg(Compression::MODE_DEFLATE)->Arg(Compression::MODE_GZIP)->Arg(Compression::MODE_BROTLI)->Unit(benchmark::kMillisecond);

} // namespace
