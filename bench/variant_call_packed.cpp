// Container methods called as scripts call them, against the standard containers doing the same
// work:
//   PackedFloat32Array `get` and `set` through their validated forms (the checked 64-bit index,
//   the element widened into a float Variant), over 4096 elements in a scattered order, against
//   `std::vector<float>` indexed directly with the same order.
//   Array `sort` of 100000 ints through Variant::callp, against std::sort of a
//   std::vector<Variant> with the same comparator (the Variant "<" operator, VariantOperatorLess).
//   Both sorts start from a fresh copy of the same shuffled values each iteration; the copy is
//   timed on both sides.

#include "bench/variant_bench_setup.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int ELEMENTS = 4096;
constexpr int SORTED_VALUES = 100000;

// The visiting order: a fixed permutation of 0 .. ELEMENTS - 1 (7919 is prime to 4096).
std::vector<int64_t> scattered_indices() {
	std::vector<int64_t> indices;
	for (int i = 0; i < ELEMENTS; i++) {
		indices.push_back((int64_t(i) * 7919) % ELEMENTS);
	}
	return indices;
}

std::vector<int64_t> shuffled_ints() {
	std::vector<int64_t> values;
	uint64_t state = 0x9E3779B97F4A7C15ull;
	for (int i = 0; i < SORTED_VALUES; i++) {
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		values.push_back(int64_t(state >> 33) % 1000000);
	}
	return values;
}

void BM_PackedFloat32GetValidated(benchmark::State &state) {
	PackedFloat32Array floats;
	floats.resize(ELEMENTS);
	for (int i = 0; i < ELEMENTS; i++) {
		floats.set(i, float(i) * 0.5f);
	}
	Variant base = floats;
	const std::vector<int64_t> order = scattered_indices();
	std::vector<Variant> index_values(order.begin(), order.end());
	const Variant::ValidatedBuiltinMethodFn get = Variant::get_validated_builtin_method(Variant::PACKED_FLOAT32_ARRAY, StringName("get"));
	Variant ret = 0.0;
	for (auto _ : state) {
		double sum = 0;
		for (const Variant &index : index_values) {
			const Variant *args[] = { &index };
			get(&base, args, 1, &ret);
			sum += double(ret);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_PackedFloat32GetValidated);

void BM_StdVectorFloatGet(benchmark::State &state) {
	std::vector<float> floats(ELEMENTS);
	for (int i = 0; i < ELEMENTS; i++) {
		floats[i] = float(i) * 0.5f;
	}
	const std::vector<int64_t> order = scattered_indices();
	for (auto _ : state) {
		double sum = 0;
		for (const int64_t index : order) {
			benchmark::DoNotOptimize(index);
			sum += double(floats[size_t(index)]);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_StdVectorFloatGet);

void BM_PackedFloat32SetValidated(benchmark::State &state) {
	PackedFloat32Array floats;
	floats.resize(ELEMENTS);
	Variant base = floats;
	floats = PackedFloat32Array(); // The Variant holds the only reference: no copy on write.
	const std::vector<int64_t> order = scattered_indices();
	std::vector<Variant> index_values(order.begin(), order.end());
	const Variant value = 1.25;
	const Variant::ValidatedBuiltinMethodFn set = Variant::get_validated_builtin_method(Variant::PACKED_FLOAT32_ARRAY, StringName("set"));
	for (auto _ : state) {
		for (const Variant &index : index_values) {
			const Variant *args[] = { &index, &value };
			set(&base, args, 2, nullptr);
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_PackedFloat32SetValidated);

void BM_StdVectorFloatSet(benchmark::State &state) {
	std::vector<float> floats(ELEMENTS);
	const std::vector<int64_t> order = scattered_indices();
	const double value = 1.25;
	for (auto _ : state) {
		for (const int64_t index : order) {
			benchmark::DoNotOptimize(index);
			floats[size_t(index)] = float(value);
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_StdVectorFloatSet);

void BM_ArraySortMethod(benchmark::State &state) {
	Array source;
	for (const int64_t value : shuffled_ints()) {
		source.push_back(value);
	}
	const StringName sort("sort");
	for (auto _ : state) {
		Variant array = source.duplicate();
		Variant ret;
		Callable::CallError error;
		array.callp(sort, nullptr, 0, ret, error);
		benchmark::DoNotOptimize(array);
	}
	state.SetItemsProcessed(state.iterations() * SORTED_VALUES);
}
BENCHMARK(BM_ArraySortMethod)->Unit(benchmark::kMillisecond);

void BM_StdSortVariants(benchmark::State &state) {
	std::vector<Variant> source;
	for (const int64_t value : shuffled_ints()) {
		source.push_back(value);
	}
	for (auto _ : state) {
		std::vector<Variant> values = source;
		std::sort(values.begin(), values.end(), VariantOperatorLess());
		benchmark::DoNotOptimize(values.data());
	}
	state.SetItemsProcessed(state.iterations() * SORTED_VALUES);
}
BENCHMARK(BM_StdSortVariants)->Unit(benchmark::kMillisecond);

} // namespace
