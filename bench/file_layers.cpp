// The file layers against their libraries on the same bytes, part of bench_packs:
//   - a sequential read of a 64 MB compressed ("NCPF", Zstandard, 4096-byte blocks) file through
//     FileAccessCompressed, against reading the same file's blocks with stdio and decompressing
//     each with a Zstandard context directly;
//   - opening and reading a 16 MB encrypted ("NMEC") file through FileAccessEncrypted, against
//     reading it with stdio and decrypting it with mbedTLS's AES-256-CFB directly, and against
//     the same plus the MD5 check the format makes (the layer's whole work, by hand).
// Both sides read through the page cache: the files are written once, to the system's
// temporary folder, and removed at exit. The read size rotates between passes.

#include "core/io/file_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/file_access_encrypted.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>
#include <mbedtls/aes.h>
#include <mbedtls/md5.h>
#include <mbedtls/version.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t LAYER_BENCH_NCPF_SIZE = size_t(64) << 20;
constexpr size_t LAYER_BENCH_NMEC_SIZE = size_t(16) << 20;
constexpr size_t LAYER_BENCH_READ_SIZES[] = { 65536, 40000, 131072, 8192 };

std::vector<uint8_t> layer_bench_text(size_t p_size) {
	std::vector<uint8_t> out(p_size);
	static const char *words[] = { "node ", "scene ", "position ", "velocity ", "0.25 ", "1024 ", "true ", "name=\"player\" ", "\n" };
	uint32_t state = 7;
	size_t at = 0;
	while (at < p_size) {
		state = state * 1103515245u + 12345u;
		const char *word = words[(state >> 16) % 9];
		for (size_t k = 0; word[k] && at < p_size; k++) {
			out[at++] = uint8_t(word[k]);
		}
	}
	return out;
}

Vector<uint8_t> layer_bench_key() {
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.write[i] = uint8_t(i * 11 + 3);
	}
	return key;
}

// The two files, written on first use.
struct LayerBenchFiles {
	std::string ncpf;
	std::string nmec;

	LayerBenchFiles() {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		const std::string stem = "/tmp/nemra-bench-layers-" + std::to_string(getpid());
		ncpf = stem + ".ncpf";
		nmec = stem + ".nmec";
		{
			const std::vector<uint8_t> text = layer_bench_text(LAYER_BENCH_NCPF_SIZE);
			Ref<FileAccess> f = FileAccess::open_compressed(String::utf8(ncpf.c_str()), FileAccess::WRITE, FileAccess::COMPRESSION_ZSTD);
			f->store_buffer(text.data(), text.size());
		}
		{
			const std::vector<uint8_t> text = layer_bench_text(LAYER_BENCH_NMEC_SIZE);
			Ref<FileAccess> f = FileAccess::open_encrypted(String::utf8(nmec.c_str()), FileAccess::WRITE, layer_bench_key());
			f->store_buffer(text.data(), text.size());
		}
	}
	~LayerBenchFiles() {
		unlink(ncpf.c_str());
		unlink(nmec.c_str());
	}
};

const LayerBenchFiles &layer_bench_files() {
	static LayerBenchFiles files;
	return files;
}

uint32_t layer_bench_u32(const uint8_t *p_at) {
	return uint32_t(p_at[0]) | uint32_t(p_at[1]) << 8 | uint32_t(p_at[2]) << 16 | uint32_t(p_at[3]) << 24;
}

// Reads a file to its end in pieces of `p_chunk` bytes; the count read.
uint64_t layer_bench_read_through(const Ref<FileAccess> &p_file, std::vector<uint8_t> &r_out, size_t p_chunk) {
	uint64_t total = 0;
	while (true) {
		const uint64_t got = p_file->get_buffer(r_out.data(), p_chunk);
		total += got;
		if (got < p_chunk) {
			break;
		}
	}
	benchmark::DoNotOptimize(r_out.data());
	return total;
}

// Opens a file through a layer each pass (`p_open`) and reads its `p_size` bytes to the end.
template <typename OpenFunc>
void layer_bench_read_layer(benchmark::State &state, OpenFunc p_open, uint64_t p_size) {
	std::vector<uint8_t> out(131072);
	size_t pass = 0;
	for (auto _ : state) {
		const size_t chunk = LAYER_BENCH_READ_SIZES[pass++ % 4];
		Ref<FileAccess> f = p_open();
		if (layer_bench_read_through(f, out, chunk) != p_size) {
			state.SkipWithError("short read");
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p_size));
}

void BM_NcpfReadLayer(benchmark::State &state) {
	const String path = String::utf8(layer_bench_files().ncpf.c_str());
	layer_bench_read_layer(state, [&] { return FileAccess::open_compressed(path, FileAccess::READ, FileAccess::COMPRESSION_ZSTD); }, LAYER_BENCH_NCPF_SIZE);
}

// The same file, its blocks read with stdio and decompressed by one Zstandard context, the
// plain bytes handed out in the same pieces as the layer's reads.
void BM_NcpfReadZstdDirect(benchmark::State &state) {
	const std::string &path = layer_bench_files().ncpf;
	std::vector<uint8_t> out(131072);
	ZSTD_DCtx *dctx = ZSTD_createDCtx();
	size_t pass = 0;
	for (auto _ : state) {
		const size_t chunk = LAYER_BENCH_READ_SIZES[pass++ % 4];
		FILE *f = fopen(path.c_str(), "rb");
		uint8_t header[16];
		fread(header, 1, 16, f);
		const uint32_t block_size = layer_bench_u32(header + 8);
		const uint32_t total = layer_bench_u32(header + 12);
		const uint32_t count = total / block_size + 1;
		std::vector<uint8_t> table(size_t(count) * 4);
		fread(table.data(), 1, table.size(), f);
		uint32_t largest = 0;
		for (uint32_t i = 0; i < count; i++) {
			largest = std::max(largest, layer_bench_u32(table.data() + i * 4));
		}
		std::vector<uint8_t> compressed(largest);
		std::vector<uint8_t> block(block_size);
		size_t block_len = 0;
		size_t block_pos = 0;
		uint32_t next = 0;
		uint64_t done = 0;
		while (done < total) {
			size_t filled = 0;
			while (filled < chunk && done < total) {
				if (block_pos == block_len) {
					const uint32_t csize = layer_bench_u32(table.data() + next * 4);
					fread(compressed.data(), 1, csize, f);
					block_len = ZSTD_decompressDCtx(dctx, block.data(), block.size(), compressed.data(), csize);
					block_pos = 0;
					next++;
				}
				const size_t take = std::min(chunk - filled, block_len - block_pos);
				memcpy(out.data() + filled, block.data() + block_pos, take);
				filled += take;
				block_pos += take;
				done += take;
			}
		}
		fclose(f);
		benchmark::DoNotOptimize(out.data());
		if (done != LAYER_BENCH_NCPF_SIZE) {
			state.SkipWithError("short read");
		}
	}
	ZSTD_freeDCtx(dctx);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LAYER_BENCH_NCPF_SIZE));
}

void BM_NmecReadLayer(benchmark::State &state) {
	const String path = String::utf8(layer_bench_files().nmec.c_str());
	const Vector<uint8_t> key = layer_bench_key();
	layer_bench_read_layer(state, [&] { return FileAccess::open_encrypted(path, FileAccess::READ, key); }, LAYER_BENCH_NMEC_SIZE);
}

// The same file read with stdio and decrypted in one AES-256-CFB pass of mbedTLS; with
// `state.range(0)` the MD5 check of the format as well.
void BM_NmecReadMbedtlsDirect(benchmark::State &state) {
	const std::string &path = layer_bench_files().nmec;
	const Vector<uint8_t> key = layer_bench_key();
	const bool check_md5 = state.range(0) != 0;
	std::vector<uint8_t> out(131072);
	size_t pass = 0;
	for (auto _ : state) {
		const size_t chunk = LAYER_BENCH_READ_SIZES[pass++ % 4];
		FILE *f = fopen(path.c_str(), "rb");
		uint8_t header[44];
		fread(header, 1, 44, f);
		uint64_t length = 0;
		memcpy(&length, header + 20, 8);
		uint8_t iv[16];
		memcpy(iv, header + 28, 16);
		std::vector<uint8_t> data((length + 15) & ~uint64_t(15));
		fread(data.data(), 1, data.size(), f);
		fclose(f);
		mbedtls_aes_context aes;
		mbedtls_aes_init(&aes);
		mbedtls_aes_setkey_enc(&aes, key.ptr(), 256);
		size_t iv_off = 0;
		mbedtls_aes_crypt_cfb128(&aes, MBEDTLS_AES_DECRYPT, data.size(), &iv_off, iv, data.data(), data.data());
		mbedtls_aes_free(&aes);
		if (check_md5) {
			uint8_t digest[16];
#if MBEDTLS_VERSION_MAJOR < 3
			mbedtls_md5_ret(data.data(), length, digest);
#else
			mbedtls_md5(data.data(), length, digest);
#endif
			if (memcmp(digest, header + 4, 16) != 0) {
				state.SkipWithError("digest");
			}
		}
		for (uint64_t at = 0; at < length; at += chunk) {
			memcpy(out.data(), data.data() + at, std::min<uint64_t>(chunk, length - at));
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LAYER_BENCH_NMEC_SIZE));
}

} // namespace

BENCHMARK(BM_NcpfReadLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NcpfReadZstdDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NmecReadLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NmecReadMbedtlsDirect)->Arg(0)->Arg(1)->ArgName("md5")->Unit(benchmark::kMillisecond);
