// Opening and reading 1,000 small files (200 to 2,200 bytes, in ten folders) from an "NMPC"
// pack, from a ZIP archive (Deflate) and from a plain folder, through FileAccess::open and the
// pack registry, beside the raw libraries on the same files: fopen/fread for the folder and
// minizip (an archive handle per file, as the ZIP source opens them) for the archive. Each
// iteration opens the files in another order. Part of bench_packs, with the file layers.

#include "bench/bench_inputs.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/pck_packer.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>
#include <unzip.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PACKS_BENCH_FILES = 1000;

// The files on disk, the pack and the archive made from them, made once per process.
struct PacksBenchSet {
	std::string root;
	std::string pack;
	std::string archive;
	std::vector<std::string> names; // Relative: "d3/f317.txt".
	uint64_t total_bytes = 0;

	PacksBenchSet() {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
		root = "/tmp/nemra-bench-packs-" + std::to_string(getpid());
		pack = root + ".pck";
		archive = root + ".zip";
		Ref<PCKPacker> packer = memnew(PCKPacker);
		packer->pck_start(String::utf8(pack.c_str()));
		zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
		for (int i = 0; i < PACKS_BENCH_FILES; i++) {
			const std::string name = "d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt";
			names.push_back(name);
			std::string data;
			const int size = 200 + (i * 37) % 2001;
			for (int b = 0; b < size; b++) {
				data.push_back(char('a' + (b * 7 + i) % 26));
			}
			total_bytes += uint64_t(size);
			const std::string path = root + "/" + name;
			std::filesystem::create_directories(std::filesystem::path(path).parent_path());
			FILE *f = fopen(path.c_str(), "wb");
			fwrite(data.data(), 1, data.size(), f);
			fclose(f);
			packer->add_file(String::utf8(("res://" + name).c_str()), String::utf8(path.c_str()));
			zip_fileinfo info = {};
			zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
			zipWriteInFileInZip(zf, data.data(), unsigned(data.size()));
			zipCloseFileInZip(zf);
		}
		packer->flush();
		zipClose(zf, nullptr);
	}
	~PacksBenchSet() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
		std::filesystem::remove(pack, ec);
		std::filesystem::remove(archive, ec);
	}
};

PacksBenchSet &packs_bench_set() {
	static PacksBenchSet set;
	return set;
}

// The paths in the form each side opens them.
std::vector<String> packs_bench_paths(const std::string &p_prefix) {
	std::vector<String> paths;
	for (const std::string &name : packs_bench_set().names) {
		paths.push_back(String::utf8((p_prefix + name).c_str()));
	}
	return paths;
}

// Opens and reads every file through FileAccess::open, in the pass's order.
void packs_bench_read_all(benchmark::State &state, RotatingOrders<String> &p_orders) {
	std::vector<uint8_t> buffer(4096);
	for (auto _ : state) {
		uint64_t total = 0;
		for (const String &path : p_orders.next()) {
			Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
			total += f->get_buffer(buffer.data(), buffer.size());
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * PACKS_BENCH_FILES);
	state.SetBytesProcessed(int64_t(state.iterations() * packs_bench_set().total_bytes));
}

void BM_OpenRead1000_Pack(benchmark::State &state) {
	PacksBenchSet &set = packs_bench_set();
	PackedData packs;
	packs.add_pack(String::utf8(set.pack.c_str()), false, 0);
	RotatingOrders<String> orders(packs_bench_paths("res://"), 8);
	packs_bench_read_all(state, orders);
}

void BM_OpenRead1000_Zip(benchmark::State &state) {
	PacksBenchSet &set = packs_bench_set();
	PackedData packs;
	packs.add_pack_source(ZipArchive::get_singleton());
	packs.add_pack(String::utf8(set.archive.c_str()), false, 0);
	RotatingOrders<String> orders(packs_bench_paths("res://"), 8);
	packs_bench_read_all(state, orders);
}

void BM_OpenRead1000_Folder(benchmark::State &state) {
	RotatingOrders<String> orders(packs_bench_paths(packs_bench_set().root + "/"), 8);
	packs_bench_read_all(state, orders);
}

void BM_OpenRead1000_Folder_fopen(benchmark::State &state) {
	std::vector<std::string> paths;
	for (const std::string &name : packs_bench_set().names) {
		paths.push_back(packs_bench_set().root + "/" + name);
	}
	RotatingOrders<std::string> orders(paths, 8);
	std::vector<uint8_t> buffer(4096);
	for (auto _ : state) {
		uint64_t total = 0;
		for (const std::string &path : orders.next()) {
			FILE *f = fopen(path.c_str(), "rb");
			total += fread(buffer.data(), 1, buffer.size(), f);
			fclose(f);
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * PACKS_BENCH_FILES);
	state.SetBytesProcessed(int64_t(state.iterations() * packs_bench_set().total_bytes));
}

void BM_OpenRead1000_Zip_minizip(benchmark::State &state) {
	PacksBenchSet &set = packs_bench_set();
	// The entries' places, found once, as the ZIP source lists them.
	std::vector<unz64_file_pos> places;
	{
		unzFile zf = unzOpen64(set.archive.c_str());
		for (const std::string &name : set.names) {
			unzLocateFile(zf, name.c_str(), 1);
			unz64_file_pos pos;
			unzGetFilePos64(zf, &pos);
			places.push_back(pos);
		}
		unzClose(zf);
	}
	RotatingOrders<unz64_file_pos> orders(places, 8);
	std::vector<uint8_t> buffer(4096);
	for (auto _ : state) {
		uint64_t total = 0;
		for (const unz64_file_pos &place : orders.next()) {
			unzFile zf = unzOpen64(set.archive.c_str());
			unz64_file_pos pos = place;
			unzGoToFilePos64(zf, &pos);
			unzOpenCurrentFile(zf);
			total += uint64_t(unzReadCurrentFile(zf, buffer.data(), unsigned(buffer.size())));
			unzCloseCurrentFile(zf);
			unzClose(zf);
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * PACKS_BENCH_FILES);
	state.SetBytesProcessed(int64_t(state.iterations() * set.total_bytes));
}

} // namespace

BENCHMARK(BM_OpenRead1000_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRead1000_Zip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRead1000_Zip_minizip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRead1000_Folder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRead1000_Folder_fopen)->Unit(benchmark::kMillisecond);
