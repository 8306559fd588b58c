// Time's date conversions against the C library's gmtime_r and timegm, the OS tick counter
// against a bare clock_gettime, and project setting reads (plain, with overrides, with an
// override that applies) against a plain HashMap<String, Variant> lookup of the same keys.
// Unix times are spread over 1600..2400 so the year estimate is exercised across centuries;
// setting keys are probed in rotating shuffled orders.

#include "bench/bench_inputs.h"
#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/string/string_name.h"
#include "core/os/time.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"
#include "platform/macos/os_macos.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

namespace {

// The name table, the value tables and the settings class, made before the benchmarks run.
// The names kept in function statics are made first, so that they outlive the clean-up
// registered after them.
const bool bench_os_time_tables_ready = []() {
	StringName::setup();
	Variant::register_types();
	ClassDB::register_class<ProjectSettings>();
	CoreStringNames::get_singleton();
	memdelete(memnew(ProjectSettings));
	std::atexit([]() {
		ClassDB::cleanup();
		Variant::unregister_types();
		StringName::cleanup();
	});
	return true;
}();

std::vector<int64_t> bench_unix_times() {
	std::mt19937_64 rng(42);
	std::uniform_int_distribution<int64_t> dist(-11676096000, 13569465600);
	std::vector<int64_t> times(1024);
	for (int64_t &t : times) {
		t = dist(rng);
	}
	return times;
}

void BM_TimeDictFromUnixTime(benchmark::State &state) {
	Time time;
	const std::vector<int64_t> times = bench_unix_times();
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(time.get_datetime_dict_from_unix_time(times[i++ & 1023]));
	}
}
BENCHMARK(BM_TimeDictFromUnixTime);

void BM_TimeStringFromUnixTime(benchmark::State &state) {
	Time time;
	const std::vector<int64_t> times = bench_unix_times();
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(time.get_datetime_string_from_unix_time(times[i++ & 1023]));
	}
}
BENCHMARK(BM_TimeStringFromUnixTime);

void BM_LibcGmtime(benchmark::State &state) {
	const std::vector<int64_t> times = bench_unix_times();
	size_t i = 0;
	struct tm parts = {};
	for (auto _ : state) {
		const time_t t = time_t(times[i++ & 1023]);
		benchmark::DoNotOptimize(gmtime_r(&t, &parts));
	}
}
BENCHMARK(BM_LibcGmtime);

void BM_TimeUnixFromDict(benchmark::State &state) {
	Time time;
	const std::vector<int64_t> times = bench_unix_times();
	std::vector<Dictionary> dicts;
	for (int64_t t : times) {
		dicts.push_back(time.get_datetime_dict_from_unix_time(t));
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(time.get_unix_time_from_datetime_dict(dicts[i++ & 1023]));
	}
}
BENCHMARK(BM_TimeUnixFromDict);

void BM_LibcTimegm(benchmark::State &state) {
	const std::vector<int64_t> times = bench_unix_times();
	std::vector<struct tm> parts(times.size());
	for (size_t k = 0; k < times.size(); k++) {
		const time_t t = time_t(times[k]);
		gmtime_r(&t, &parts[k]);
	}
	size_t i = 0;
	for (auto _ : state) {
		struct tm copy = parts[i++ & 1023];
		benchmark::DoNotOptimize(timegm(&copy));
	}
}
BENCHMARK(BM_LibcTimegm);

void BM_OsTicksUsec(benchmark::State &state) {
	OS_MacOS os;
	for (auto _ : state) {
		benchmark::DoNotOptimize(os.get_ticks_usec());
	}
}
BENCHMARK(BM_OsTicksUsec);

void BM_ClockGettimeMonotonic(benchmark::State &state) {
	struct timespec ts = {};
	for (auto _ : state) {
		clock_gettime(CLOCK_MONOTONIC, &ts);
		benchmark::DoNotOptimize(ts);
	}
}
BENCHMARK(BM_ClockGettimeMonotonic);

// Settings benchmarks: 512 user settings among the 112 built-in ones, and the same keys and
// values in a HashMap<String, Variant>. The OS answers the feature tag "bench" as its own.
constexpr int BENCH_SETTING_COUNT = 512;

class BenchFeatureOS : public OS_MacOS {
protected:
	bool _check_internal_feature_support(const String &p_feature) const override { return p_feature == "bench"; }
};

struct BenchSettings {
	BenchFeatureOS os;
	ProjectSettings *settings = nullptr;
	std::vector<String> keys;
	std::vector<StringName> names;
	HashMap<String, Variant> plain;

	// With `p_overrides`, each setting also has an override ".bench" (applies) or ".absent"
	// (does not), alternating.
	explicit BenchSettings(bool p_overrides) {
		settings = memnew(ProjectSettings);
		for (int i = 0; i < BENCH_SETTING_COUNT; i++) {
			const String key = "bench/group_" + itos(i % 16) + "/setting_" + itos(i);
			settings->set_setting(key, i);
			if (p_overrides) {
				settings->set_setting(key + (i % 2 ? ".bench" : ".absent"), -i);
			}
			plain.insert(key, i);
			keys.push_back(key);
			names.push_back(StringName(key));
		}
	}
	~BenchSettings() { memdelete(settings); }
};

std::vector<uint32_t> bench_setting_indices() {
	std::vector<uint32_t> indices(BENCH_SETTING_COUNT);
	for (uint32_t i = 0; i < indices.size(); i++) {
		indices[i] = i;
	}
	return indices;
}

void BM_SettingsGetSetting(benchmark::State &state) {
	BenchSettings bench(false);
	RotatingOrders<uint32_t> probes(bench_setting_indices(), 8);
	for (auto _ : state) {
		for (uint32_t i : probes.next()) {
			benchmark::DoNotOptimize(bench.settings->get_setting(bench.keys[i]));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * BENCH_SETTING_COUNT);
}
BENCHMARK(BM_SettingsGetSetting);

void BM_SettingsGetWithOverrideNone(benchmark::State &state) {
	BenchSettings bench(false);
	RotatingOrders<uint32_t> probes(bench_setting_indices(), 8);
	for (auto _ : state) {
		for (uint32_t i : probes.next()) {
			benchmark::DoNotOptimize(bench.settings->get_setting_with_override(bench.names[i]));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * BENCH_SETTING_COUNT);
}
BENCHMARK(BM_SettingsGetWithOverrideNone);

// Half the keys have an override that applies, half one whose tag is absent.
void BM_SettingsGetWithOverrides(benchmark::State &state) {
	BenchSettings bench(true);
	RotatingOrders<uint32_t> probes(bench_setting_indices(), 8);
	for (auto _ : state) {
		for (uint32_t i : probes.next()) {
			benchmark::DoNotOptimize(bench.settings->get_setting_with_override(bench.names[i]));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * BENCH_SETTING_COUNT);
}
BENCHMARK(BM_SettingsGetWithOverrides);

void BM_HashMapStringVariantGet(benchmark::State &state) {
	BenchSettings bench(false);
	RotatingOrders<uint32_t> probes(bench_setting_indices(), 8);
	for (auto _ : state) {
		for (uint32_t i : probes.next()) {
			const Variant *value = bench.plain.getptr(bench.keys[i]);
			// An owned copy, as the settings hand out.
			benchmark::DoNotOptimize(value ? *value : Variant());
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * BENCH_SETTING_COUNT);
}
BENCHMARK(BM_HashMapStringVariantGet);

} // namespace
