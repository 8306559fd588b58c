// Time's date conversions against the C library's gmtime_r and timegm, and the OS tick counter
// against a bare clock_gettime. Unix times are spread over 1600..2400 so the year estimate is
// exercised across centuries.

#include "core/os/time.h"
#include "core/variant/variant.h"
#include "platform/macos/os_macos.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

namespace {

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

} // namespace
