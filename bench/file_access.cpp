// FileAccess against the C and C++ standard libraries on the same files: block reads and writes
// against fread/fwrite, one 32-bit value at a time against fread/fwrite of 4 bytes, and line
// reading against std::getline. The files live in the system's temporary folder; sizes and line
// lengths vary by argument. Compression against the libraries is bench_compression's.

#include "core/io/file_access.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each FileAccess benchmark is paired with a standard-library twin that does the same work on a
// file of the same name, so the two results of a pair can be compared directly. The read cases
// build their input before the timed loop, the write cases recreate their output on every pass,
// and both remove the file after the loop. Opening the file is part of each timed pass. Every path
// comes from bench_files(), whose first call registers FileAccessUnix for filesystem access, so a
// path has to be built before FileAccess::open is called. The process id in the name keeps
// concurrent runs apart.
struct BenchFiles {
	BenchFiles() { FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM); }
	std::string path(const std::string &p_name) const { return "/tmp/nemra-bench-" + std::to_string(getpid()) + "-" + p_name; }
};

// The function-local static is constructed on the first call only, so the registration runs once
// however many benchmarks ask for a path.
const BenchFiles &bench_files() {
	static BenchFiles files;
	return files;
}

// A file of `p_size` bytes of varying content; the same path for the same size.
std::string make_data_file(int64_t p_size) {
	const std::string path = bench_files().path("data-" + std::to_string(p_size));
	FILE *f = fopen(path.c_str(), "wb");
	for (int64_t i = 0; i < p_size; i++) {
		// i * 131 alone would repeat its low byte every 256 bytes; the shifted term changes every
		// 128 bytes and makes neighbouring runs differ. For i = 200 the low byte of 26200 is 88,
		// and 88 ^ 1 gives 89.
		fputc(int((i * 131) ^ (i >> 7)) & 0xFF, f);
	}
	fclose(f);
	return path;
}

// About 10 MB of text lines of `p_line_length` characters (plus LF), with a CR now and then.
std::string make_text_file(int64_t p_line_length) {
	const std::string path = bench_files().path("text-" + std::to_string(p_line_length));
	FILE *f = fopen(path.c_str(), "wb");
	std::string line(size_t(p_line_length), 'x');
	for (size_t i = 0; i < line.size(); i++) {
		// 7 and 26 share no factor, so the line steps through all 26 letters before repeating: a,
		// h, o, v, c and so on.
		line[i] = char('a' + (i * 7) % 26);
	}
	// The + 1 counts the LF. With 80 characters this gives 10000000 / 81 = 123456 lines; the CR on
	// every sixteenth line comes on top of the 10 MB.
	const int64_t lines = (10 * 1000 * 1000) / (p_line_length + 1);
	for (int64_t i = 0; i < lines; i++) {
		fwrite(line.data(), 1, line.size(), f);
		fputs(i % 16 == 0 ? "\r\n" : "\n", f);
	}
	fclose(f);
	return path;
}

constexpr uint64_t BENCH_BLOCK = 4096;

void BM_ReadBlocks_FileAccess(benchmark::State &state) {
	const std::string path = make_data_file(state.range(0));
	std::vector<uint8_t> block(BENCH_BLOCK);
	for (auto _ : state) {
		Ref<FileAccess> f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
		uint64_t total = 0;
		uint64_t got;
		// A count of 0 ends the loop, and so does one larger than the block, which keeps an
		// impossible count out of the total.
		while ((got = f->get_buffer(block.data(), BENCH_BLOCK)) > 0 && got <= BENCH_BLOCK) {
			total += got;
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
	unlink(path.c_str());
}

void BM_ReadBlocks_fread(benchmark::State &state) {
	const std::string path = make_data_file(state.range(0));
	std::vector<uint8_t> block(BENCH_BLOCK);
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "rb");
		uint64_t total = 0;
		size_t got;
		while ((got = fread(block.data(), 1, BENCH_BLOCK, f)) > 0) {
			total += got;
		}
		fclose(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
	unlink(path.c_str());
}

void BM_WriteBlocks_FileAccess(benchmark::State &state) {
	const std::string path = bench_files().path("out-blocks");
	const std::vector<uint8_t> block(BENCH_BLOCK, 0x5a);
	// The division drops a partial block, so the byte count reported below uses blocks *
	// BENCH_BLOCK, not the argument. 4 << 20 gives 1024 blocks.
	const int64_t blocks = state.range(0) / int64_t(BENCH_BLOCK);
	for (auto _ : state) {
		Ref<FileAccess> f = FileAccess::open(String::utf8(path.c_str()), FileAccess::WRITE);
		for (int64_t i = 0; i < blocks; i++) {
			f->store_buffer(block.data(), BENCH_BLOCK);
		}
		f->close();
	}
	state.SetBytesProcessed(state.iterations() * blocks * int64_t(BENCH_BLOCK));
	unlink(path.c_str());
}

void BM_WriteBlocks_fwrite(benchmark::State &state) {
	const std::string path = bench_files().path("out-blocks");
	const std::vector<uint8_t> block(BENCH_BLOCK, 0x5a);
	const int64_t blocks = state.range(0) / int64_t(BENCH_BLOCK);
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "wb");
		for (int64_t i = 0; i < blocks; i++) {
			fwrite(block.data(), 1, BENCH_BLOCK, f);
		}
		// fclose writes out what stdio still buffers, so it has to stay inside the timed pass.
		fclose(f);
	}
	state.SetBytesProcessed(state.iterations() * blocks * int64_t(BENCH_BLOCK));
	unlink(path.c_str());
}

void BM_Get32_FileAccess(benchmark::State &state) {
	const int64_t count = state.range(0);
	// Four bytes per value, so exactly `count` reads fit and none runs past the end.
	const std::string path = make_data_file(count * 4);
	for (auto _ : state) {
		Ref<FileAccess> f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
		// The byte order is set on the handle, and each pass opens a new one, so it is set again
		// every time.
		f->set_big_endian(state.range(1));
		uint32_t sum = 0;
		for (int64_t i = 0; i < count; i++) {
			sum += f->get_32();
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * count);
	unlink(path.c_str());
}

void BM_Get32_fread(benchmark::State &state) {
	const int64_t count = state.range(0);
	const std::string path = make_data_file(count * 4);
	const bool big = state.range(1);
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "rb");
		uint32_t sum = 0;
		for (int64_t i = 0; i < count; i++) {
			uint32_t v = 0;
			fread(&v, 4, 1, f);
			// On a little-endian host the bytes 01 02 03 04 load as 0x04030201, and the swap gives
			// the big-endian value 0x01020304.
			sum += big ? __builtin_bswap32(v) : v;
		}
		fclose(f);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * count);
	unlink(path.c_str());
}

void BM_Store32_FileAccess(benchmark::State &state) {
	const int64_t count = state.range(0);
	const std::string path = bench_files().path("out-32");
	for (auto _ : state) {
		Ref<FileAccess> f = FileAccess::open(String::utf8(path.c_str()), FileAccess::WRITE);
		f->set_big_endian(state.range(1));
		for (int64_t i = 0; i < count; i++) {
			// The product is computed in 64 bits and the cast keeps the low 32: i = 2 gives
			// 5308871522, stored as 1013904226. The fwrite twin must use the same formula to write
			// the same values.
			f->store_32(uint32_t(i * 2654435761u));
		}
		f->close();
	}
	state.SetItemsProcessed(state.iterations() * count);
	unlink(path.c_str());
}

void BM_Store32_fwrite(benchmark::State &state) {
	const int64_t count = state.range(0);
	const std::string path = bench_files().path("out-32");
	const bool big = state.range(1);
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "wb");
		for (int64_t i = 0; i < count; i++) {
			uint32_t v = uint32_t(i * 2654435761u);
			if (big) {
				v = __builtin_bswap32(v);
			}
			fwrite(&v, 4, 1, f);
		}
		fclose(f);
	}
	state.SetItemsProcessed(state.iterations() * count);
	unlink(path.c_str());
}

void BM_GetLine_FileAccess(benchmark::State &state) {
	const std::string path = make_text_file(state.range(0));
	int64_t bytes = 0;
	for (auto _ : state) {
		Ref<FileAccess> f = FileAccess::open(String::utf8(path.c_str()), FileAccess::READ);
		// The length includes the line endings, which the character count leaves out.
		bytes = int64_t(f->get_length());
		int64_t chars = 0;
		while (!f->eof_reached()) {
			chars += f->get_line().length();
		}
		benchmark::DoNotOptimize(chars);
	}
	state.SetBytesProcessed(state.iterations() * bytes);
	unlink(path.c_str());
}

void BM_GetLine_std_getline(benchmark::State &state) {
	const std::string path = make_text_file(state.range(0));
	int64_t bytes = 0;
	for (auto _ : state) {
		std::ifstream in(path, std::ios::binary);
		std::string line;
		int64_t chars = 0;
		// Without this reset the count would grow over all passes and then be multiplied by the
		// iterations again below.
		bytes = 0;
		while (std::getline(in, line)) {
			// Counted before the CR is removed, with 1 for the LF that getline drops: an
			// 80-character line ending in CR LF adds 81 + 1 = 82 bytes, so the sum matches the
			// file's length.
			bytes += int64_t(line.size()) + 1;
			// The same result as FileAccess: CRs dropped.
			if (!line.empty() && line.back() == '\r') {
				line.pop_back();
			}
			chars += int64_t(line.size());
		}
		benchmark::DoNotOptimize(chars);
	}
	state.SetBytesProcessed(state.iterations() * bytes);
	unlink(path.c_str());
}

} // namespace

BENCHMARK(BM_ReadBlocks_FileAccess)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBlocks_fread)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBlocks_FileAccess)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBlocks_fwrite)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
// The second argument is the byte order: 0 leaves the values as they are, 1 selects big-endian.
BENCHMARK(BM_Get32_FileAccess)->Args({ 1000000, 0 })->Args({ 1000000, 1 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get32_fread)->Args({ 1000000, 0 })->Args({ 1000000, 1 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store32_FileAccess)->Args({ 1000000, 0 })->Args({ 1000000, 1 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store32_fwrite)->Args({ 1000000, 0 })->Args({ 1000000, 1 })->Unit(benchmark::kMillisecond);
// The total text size stays near 10 MB while the line count falls from 476190 at 20 characters to
// 24937 at 400, which separates the cost per line from the cost per byte.
BENCHMARK(BM_GetLine_FileAccess)->Arg(20)->Arg(80)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetLine_std_getline)->Arg(20)->Arg(80)->Arg(400)->Unit(benchmark::kMillisecond);
