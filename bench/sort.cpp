// The engine's IntroSorter against std::sort on the same shuffled data: 32-bit integers,
// floats and engine Strings. Each iteration sorts a fresh copy of the input.

#include "core/string/ustring.h"
#include "core/templates/sort_array.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

template <typename T>
std::vector<T> make_input(int64_t p_count);

template <>
std::vector<int> make_input<int>(int64_t p_count) {
	std::mt19937 rng(42);
	std::vector<int> v(p_count);
	for (int &x : v) {
		x = int(rng());
	}
	return v;
}

template <>
std::vector<float> make_input<float>(int64_t p_count) {
	std::mt19937 rng(42);
	std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
	std::vector<float> v(p_count);
	for (float &x : v) {
		x = dist(rng);
	}
	return v;
}

template <>
std::vector<String> make_input<String>(int64_t p_count) {
	std::mt19937 rng(42);
	std::vector<String> v;
	v.reserve(p_count);
	for (int64_t i = 0; i < p_count; i++) {
		char text[32];
		snprintf(text, sizeof(text), "name_%u", unsigned(rng() % 1000000));
		v.push_back(String(text));
	}
	return v;
}

template <typename T>
void BM_IntroSorter(benchmark::State &state) {
	const std::vector<T> input = make_input<T>(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<T> v = input;
		state.ResumeTiming();
		IntroSorter<T>().sort(v.data(), int64_t(v.size()));
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename T>
void BM_StdSort(benchmark::State &state) {
	const std::vector<T> input = make_input<T>(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<T> v = input;
		state.ResumeTiming();
		std::sort(v.begin(), v.end());
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_IntroSorter<int>)->Range(1 << 8, 1 << 18);
BENCHMARK(BM_StdSort<int>)->Range(1 << 8, 1 << 18);
BENCHMARK(BM_IntroSorter<float>)->Range(1 << 8, 1 << 18);
BENCHMARK(BM_StdSort<float>)->Range(1 << 8, 1 << 18);
BENCHMARK(BM_IntroSorter<String>)->Range(1 << 8, 1 << 16);
BENCHMARK(BM_StdSort<String>)->Range(1 << 8, 1 << 16);
