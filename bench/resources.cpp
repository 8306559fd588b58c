// The resource system: loading many small binary resources on the calling thread and as threaded
// loads on the worker pool, the binary format's cost on a resource holding 64 MB of packed arrays
// against writing and reading the same bytes with fwrite/fread, and ResourceCache lookups by path.
//
// Every load uses CACHE_MODE_IGNORE so that each pass reads the files again.

#include "bench/bench_inputs.h"
#include "core/io/dir_access.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_registration.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/worker_thread_pool.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A small resource: a number, a name and a few packed numbers.
class BenchResource : public Resource {
	NMCLASS(BenchResource, Resource);

public:
	int64_t number = 0;
	String label;
	Vector<int32_t> ints;
	Vector<float> floats;
	Vector<uint8_t> bytes;

	void set_number(int64_t p_value) { number = p_value; }
	int64_t get_number() const { return number; }
	void set_label(const String &p_value) { label = p_value; }
	String get_label() const { return label; }
	void set_ints(const Vector<int32_t> &p_value) { ints = p_value; }
	Vector<int32_t> get_ints() const { return ints; }
	void set_floats(const Vector<float> &p_value) { floats = p_value; }
	Vector<float> get_floats() const { return floats; }
	void set_bytes(const Vector<uint8_t> &p_value) { bytes = p_value; }
	Vector<uint8_t> get_bytes() const { return bytes; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_number", &BenchResource::set_number);
		ClassDB::bind_method("get_number", &BenchResource::get_number);
		ClassDB::bind_method("set_label", &BenchResource::set_label);
		ClassDB::bind_method("get_label", &BenchResource::get_label);
		ClassDB::bind_method("set_ints", &BenchResource::set_ints);
		ClassDB::bind_method("get_ints", &BenchResource::get_ints);
		ClassDB::bind_method("set_floats", &BenchResource::set_floats);
		ClassDB::bind_method("get_floats", &BenchResource::get_floats);
		ClassDB::bind_method("set_bytes", &BenchResource::set_bytes);
		ClassDB::bind_method("get_bytes", &BenchResource::get_bytes);
		const StringName cls = get_class_static();
		ClassDB::add_property(cls, PropertyInfo(Variant::INT, "number"), "set_number", "get_number");
		ClassDB::add_property(cls, PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");
		ClassDB::add_property(cls, PropertyInfo(Variant::PACKED_INT32_ARRAY, "ints"), "set_ints", "get_ints");
		ClassDB::add_property(cls, PropertyInfo(Variant::PACKED_FLOAT32_ARRAY, "floats"), "set_floats", "get_floats");
		ClassDB::add_property(cls, PropertyInfo(Variant::PACKED_BYTE_ARRAY, "bytes"), "set_bytes", "get_bytes");
	}
};

constexpr int RESOURCE_BENCH_SMALL_COUNT = 1000;
constexpr int64_t RESOURCE_BENCH_LARGE_BYTES = 64 << 20;

// The engine pieces the benchmarks need, and a folder of files made once.
struct ResourceBenchWorld {
	std::string folder;
	std::vector<String> small_paths;
	String large_path;
	std::string raw_path;

	ResourceBenchWorld() {
		// The class records live to the end of the process, so the name table is never torn
		// down here: no exit-time report about names the registry still holds.
		StringName::setup();
		Variant::register_types();
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
		register_resource_types();
		ClassDB::register_class<BenchResource>();

		folder = (std::filesystem::temp_directory_path() / ("nemra-bench-resources-" + std::to_string(getpid()))).string();
		std::filesystem::create_directories(folder);
		for (int i = 0; i < RESOURCE_BENCH_SMALL_COUNT; i++) {
			Ref<BenchResource> res;
			res.instantiate();
			res->number = i;
			res->label = "resource " + itos(i);
			res->ints.resize(16);
			for (int j = 0; j < 16; j++) {
				res->ints.write[j] = i * j;
			}
			const String path = String::utf8((folder + "/small_" + std::to_string(i) + ".res").c_str());
			ResourceSaver::save(res, path);
			small_paths.push_back(path);
		}
		large_path = String::utf8((folder + "/large.res").c_str());
		raw_path = folder + "/large.raw";
	}

	~ResourceBenchWorld() {
		std::error_code ec;
		std::filesystem::remove_all(folder, ec);
	}
};

ResourceBenchWorld &resource_bench_world() {
	static ResourceBenchWorld world;
	return world;
}

// 32 MB of floats and 32 MB of bytes.
Ref<BenchResource> resource_bench_large() {
	Ref<BenchResource> res;
	res.instantiate();
	res->floats.resize(RESOURCE_BENCH_LARGE_BYTES / 2 / 4);
	float *f = res->floats.ptrw();
	for (int64_t i = 0; i < res->floats.size(); i++) {
		f[i] = float(i) * 0.5f;
	}
	res->bytes.resize(RESOURCE_BENCH_LARGE_BYTES / 2);
	uint8_t *b = res->bytes.ptrw();
	for (int64_t i = 0; i < res->bytes.size(); i++) {
		b[i] = uint8_t(i * 31);
	}
	return res;
}

void BM_LoadSmallSerial(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	RotatingOrders<String> orders(world.small_paths, 4);
	for (auto _ : state) {
		for (const String &path : orders.next()) {
			const Ref<Resource> res = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
			keep_result(res.ptr());
		}
	}
	state.SetItemsProcessed(state.iterations() * RESOURCE_BENCH_SMALL_COUNT);
}
BENCHMARK(BM_LoadSmallSerial)->Unit(benchmark::kMillisecond);

// Load tasks are normal-priority pool tasks, and the pool lets only a share of its workers
// ("threading/worker_pool/low_priority_thread_ratio", 0.3 by default) run those at once, never
// all of them. Argument 0 is how many loads may run at once: the pool gets one worker more and
// a ratio of 1, so that exactly that many run. Argument 1, when present, is a pool size started
// with the default ratio instead, to show what a default pool gives.
void BM_LoadSmallThreaded(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	WorkerThreadPool pool(true);
	if (state.range(1) > 0) {
		pool.init(int(state.range(1)));
	} else {
		pool.init(int(state.range(0)) + 1, 1.0f);
	}
	state.counters["loads_at_once"] = double(pool.get_low_priority_limit());
	RotatingOrders<String> orders(world.small_paths, 4);
	for (auto _ : state) {
		const auto pass = orders.next();
		for (const String &path : pass) {
			ResourceLoader::load_threaded_request(path, "", false, ResourceFormatLoader::CACHE_MODE_IGNORE);
		}
		for (const String &path : pass) {
			const Ref<Resource> res = ResourceLoader::load_threaded_get(path);
			keep_result(res.ptr());
		}
	}
	pool.finish();
	state.SetItemsProcessed(state.iterations() * RESOURCE_BENCH_SMALL_COUNT);
}
// Wall time is the figure; the CPU column is the whole process (every worker), which shows
// what the load-task machinery adds over the serial loads even on a busy machine.
BENCHMARK(BM_LoadSmallThreaded)
	->ArgNames({ "loads_at_once", "default_pool" })
	->Args({ 1, 0 })
	->Args({ 2, 0 })
	->Args({ 4, 0 })
	->Args({ 7, 0 })
	->Args({ 0, 8 })
	->Unit(benchmark::kMillisecond)
	->MeasureProcessCPUTime()
	->UseRealTime();

// Waits, untimed, until a file just written is on the disk, so that the next write does not
// pay for its write-back (the kernel holds a writer back while much is left to write).
void resource_bench_settle(const std::string &p_path) {
	const int fd = open(p_path.c_str(), O_RDONLY);
	if (fd >= 0) {
		fdatasync(fd);
		::close(fd);
	}
}

// BM_SaveLarge, BM_SaveLargeFwrite and BM_SaveLargeFwriteReplace each flush their file,
// untimed, after every write. The save replaces its file through a rename, as
// BM_SaveLargeFwriteReplace does; BM_SaveLargeFwrite writes over its own file. The format's own
// cost is the save against BM_SaveLargeFwriteReplace; BM_SaveLargeAgainstFwrite below times
// all three side by side, which compares better on a busy machine.
void BM_SaveLarge(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	const Ref<BenchResource> res = resource_bench_large();
	const std::string path = world.large_path.utf8().get_data();
	for (auto _ : state) {
		benchmark::DoNotOptimize(ResourceSaver::save(res, world.large_path));
		state.PauseTiming();
		resource_bench_settle(path);
		state.ResumeTiming();
	}
	state.SetBytesProcessed(state.iterations() * RESOURCE_BENCH_LARGE_BYTES);
}
BENCHMARK(BM_SaveLarge)->Unit(benchmark::kMillisecond);

// The same bytes with fwrite over the previous file.
void resource_bench_fwrite_large(const Ref<BenchResource> &p_res, const std::string &p_path) {
	FILE *out = fopen(p_path.c_str(), "wb");
	fwrite(p_res->floats.ptr(), 4, size_t(p_res->floats.size()), out);
	fwrite(p_res->bytes.ptr(), 1, size_t(p_res->bytes.size()), out);
	fclose(out);
}

void BM_SaveLargeFwrite(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	const Ref<BenchResource> res = resource_bench_large();
	for (auto _ : state) {
		resource_bench_fwrite_large(res, world.raw_path);
		state.PauseTiming();
		resource_bench_settle(world.raw_path);
		state.ResumeTiming();
	}
	state.SetBytesProcessed(state.iterations() * RESOURCE_BENCH_LARGE_BYTES);
}
BENCHMARK(BM_SaveLargeFwrite)->Unit(benchmark::kMillisecond);

// The same bytes with fwrite to a temporary file renamed over the previous one: the safe
// replacement the save does, without the format.
void resource_bench_fwrite_replace_large(const Ref<BenchResource> &p_res, const std::string &p_path) {
	const std::string temporary_path = p_path + ".tmp";
	resource_bench_fwrite_large(p_res, temporary_path);
	std::rename(temporary_path.c_str(), p_path.c_str());
}

void BM_SaveLargeFwriteReplace(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	const Ref<BenchResource> res = resource_bench_large();
	const std::string path = world.raw_path + ".replaced";
	for (auto _ : state) {
		resource_bench_fwrite_replace_large(res, path);
		state.PauseTiming();
		resource_bench_settle(path);
		state.ResumeTiming();
	}
	state.SetBytesProcessed(state.iterations() * RESOURCE_BENCH_LARGE_BYTES);
}
BENCHMARK(BM_SaveLargeFwriteReplace)->Unit(benchmark::kMillisecond);

// Writing 64 MB depends on how much the kernel still has to write back from before, so two
// separate benchmarks compare poorly on a busy machine. Here each iteration does three writes
// of the same bytes, in rotating order: the save (the time reported), fwrite over the previous
// file ("fwrite_ms"), and fwrite to a temporary file renamed over the previous one
// ("fwrite_replace_ms": the safe replacement the save also does). "save_over_fwrite" and
// "save_over_fwrite_replace" are the ratios of the sums; the second is the format's own
// overhead. Argument 0 writes to the benchmark's folder on disk; 1 to a folder in /dev/shm
// (memory, no write-back), when the machine has one, which leaves out the disk and the other
// processes' writing.
//
// Two things keep the three sides on equal terms. An untimed first round writes every file
// once: the first 64 MB written into a fresh folder costs several times a later write (the
// kernel finds new pages for it), and without that round the save, which starts the rotation,
// paid it alone. On disk, each write is flushed to the disk untimed before the next one starts,
// so that no side pays for the write-back of the one before it.
void BM_SaveLargeAgainstFwrite(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	const Ref<BenchResource> res = resource_bench_large();
	String large_path = world.large_path;
	std::string raw_path = world.raw_path;
	std::string memory_folder;
	const bool in_memory = state.range(0) == 1;
	if (in_memory) {
		std::error_code ec;
		if (!std::filesystem::is_directory("/dev/shm", ec)) {
			state.SkipWithError("no /dev/shm");
			return;
		}
		memory_folder = "/dev/shm/nemra-bench-resources-" + std::to_string(getpid());
		std::filesystem::create_directories(memory_folder, ec);
		large_path = String::utf8((memory_folder + "/large.res").c_str());
		raw_path = memory_folder + "/large.raw";
	}
	const std::string replaced_path = raw_path + ".replaced";
	const std::string written_paths[3] = { large_path.utf8().get_data(), raw_path, replaced_path };
	const auto write_side = [&](int p_which) {
		if (p_which == 0) {
			benchmark::DoNotOptimize(ResourceSaver::save(res, large_path));
		} else if (p_which == 1) {
			resource_bench_fwrite_large(res, raw_path);
		} else {
			resource_bench_fwrite_replace_large(res, replaced_path);
		}
	};
	const auto settle_side = [&](int p_which) {
		if (!in_memory) {
			resource_bench_settle(written_paths[p_which]);
		}
	};
	for (int which = 0; which < 3; which++) {
		write_side(which);
		settle_side(which);
	}
	using clock = std::chrono::steady_clock;
	double seconds[3] = { 0.0, 0.0, 0.0 };
	// The rotation goes on from one run to the next: a run of one iteration (a slow disk)
	// would otherwise always time the save first.
	static int next_first = 0;
	int first = next_first;
	next_first = (next_first + 1) % 3;
	for (auto _ : state) {
		double save_time = 0.0;
		for (int step = 0; step < 3; step++) {
			const int which = (first + step) % 3;
			const clock::time_point start = clock::now();
			write_side(which);
			const double took = std::chrono::duration<double>(clock::now() - start).count();
			settle_side(which);
			seconds[which] += took;
			if (which == 0) {
				save_time = took;
			}
		}
		first = (first + 1) % 3;
		state.SetIterationTime(save_time);
	}
	const double iterations = double(state.iterations() > 0 ? state.iterations() : 1);
	state.counters["fwrite_ms"] = seconds[1] * 1000.0 / iterations;
	state.counters["fwrite_replace_ms"] = seconds[2] * 1000.0 / iterations;
	state.counters["save_over_fwrite"] = seconds[1] > 0.0 ? seconds[0] / seconds[1] : 0.0;
	state.counters["save_over_fwrite_replace"] = seconds[2] > 0.0 ? seconds[0] / seconds[2] : 0.0;
	state.SetBytesProcessed(state.iterations() * RESOURCE_BENCH_LARGE_BYTES);
	if (!memory_folder.empty()) {
		std::error_code ec;
		std::filesystem::remove_all(memory_folder, ec);
	}
}
BENCHMARK(BM_SaveLargeAgainstFwrite)->ArgName("in_memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadLarge(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	ResourceSaver::save(resource_bench_large(), world.large_path);
	for (auto _ : state) {
		const Ref<BenchResource> res = ResourceLoader::load(world.large_path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
		keep_result(res->bytes.ptr());
	}
	state.SetBytesProcessed(state.iterations() * RESOURCE_BENCH_LARGE_BYTES);
}
BENCHMARK(BM_LoadLarge)->Unit(benchmark::kMillisecond);

void BM_LoadLargeFread(benchmark::State &state) {
	ResourceBenchWorld &world = resource_bench_world();
	{
		const Ref<BenchResource> res = resource_bench_large();
		FILE *out = fopen(world.raw_path.c_str(), "wb");
		fwrite(res->floats.ptr(), 4, size_t(res->floats.size()), out);
		fwrite(res->bytes.ptr(), 1, size_t(res->bytes.size()), out);
		fclose(out);
	}
	for (auto _ : state) {
		// An owned result, as the loader gives: two arrays filled from the file.
		Vector<float> floats;
		Vector<uint8_t> bytes;
		floats.resize(RESOURCE_BENCH_LARGE_BYTES / 2 / 4);
		bytes.resize(RESOURCE_BENCH_LARGE_BYTES / 2);
		FILE *in = fopen(world.raw_path.c_str(), "rb");
		benchmark::DoNotOptimize(fread(floats.ptrw(), 4, size_t(floats.size()), in));
		benchmark::DoNotOptimize(fread(bytes.ptrw(), 1, size_t(bytes.size()), in));
		fclose(in);
		keep_result(bytes.ptr());
	}
	state.SetBytesProcessed(state.iterations() * RESOURCE_BENCH_LARGE_BYTES);
}
BENCHMARK(BM_LoadLargeFread)->Unit(benchmark::kMillisecond);

void BM_CacheLookup(benchmark::State &state) {
	const int count = int(state.range(0));
	std::vector<Ref<BenchResource>> held;
	std::vector<String> paths;
	for (int i = 0; i < count; i++) {
		Ref<BenchResource> res;
		res.instantiate();
		const String path = "res://bench/cached_" + itos(i) + ".res";
		res->set_path(path);
		held.push_back(res);
		paths.push_back(path);
	}
	RotatingOrders<String> orders(paths, 8);
	for (auto _ : state) {
		for (const String &path : orders.next()) {
			const Ref<Resource> res = ResourceCache::get_ref(path);
			keep_result(res.ptr());
		}
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CacheLookup)->Arg(100)->Arg(10000);

} // namespace
