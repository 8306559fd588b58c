// The engine's IntroSorter against std::sort on the same shuffled data: 32-bit integers,
// floats and engine Strings. Every iteration sorts a fresh copy of another input: one of eight
// shuffles, rotated by a start that moves every iteration, so no input repeats and the branch
// predictor cannot learn one. The copy is part of the timed work on both sides (the timer is
// never paused).

#include "core/string/ustring.h"
#include "core/templates/sort_array.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr size_t SORT_SHUFFLES = 8;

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

// Copies the next input of the rotation into p_work (same size).
template <typename T>
void copy_next_input(RotatingOrders<T> &p_inputs, std::vector<T> &p_work) {
	size_t i = 0;
	for (const T &p_value : p_inputs.next()) {
		p_work[i++] = p_value;
	}
}

template <typename T>
void BM_IntroSorter(benchmark::State &state) {
	RotatingOrders<T> inputs(make_input<T>(state.range(0)), SORT_SHUFFLES);
	std::vector<T> v(size_t(state.range(0)));
	for (auto _ : state) {
		copy_next_input(inputs, v);
		IntroSorter<T>().sort(v.data(), int64_t(v.size()));
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename T>
void BM_StdSort(benchmark::State &state) {
	RotatingOrders<T> inputs(make_input<T>(state.range(0)), SORT_SHUFFLES);
	std::vector<T> v(size_t(state.range(0)));
	for (auto _ : state) {
		copy_next_input(inputs, v);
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
