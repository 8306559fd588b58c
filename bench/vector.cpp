// Vector (copy-on-write) against std::vector: appends, indexed reads, copies, inserts and
// removals at the front, and resizes. Each pair runs the same work on both containers.

#include "core/templates/vector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int64_t SIZES_LOW = 1 << 10;
constexpr int64_t SIZES_HIGH = 1 << 16;

// The element count is read once, as any caller's loop would hold it: re-read in the loop it
// would be reloaded after each store of the engine's size word (which may alias it), measuring
// the benchmark's own bookkeeping rather than the append.
void BM_Vector_PushBack(benchmark::State &state) {
	const int64_t count = state.range(0);
	for (auto _ : state) {
		Vector<int> v;
		for (int64_t i = 0; i < count; i++) {
			v.push_back(int(i));
		}
		benchmark::DoNotOptimize(v.ptr());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdVector_PushBack(benchmark::State &state) {
	const int64_t count = state.range(0);
	for (auto _ : state) {
		std::vector<int> v;
		for (int64_t i = 0; i < count; i++) {
			v.push_back(int(i));
		}
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Vector_IndexedRead(benchmark::State &state) {
	Vector<int> v;
	v.resize(state.range(0));
	int *w = v.ptrw();
	for (int64_t i = 0; i < state.range(0); i++) {
		w[i] = int(i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (int64_t i = 0; i < v.size(); i++) {
			sum += v[i];
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdVector_IndexedRead(benchmark::State &state) {
	std::vector<int> v(state.range(0));
	for (int64_t i = 0; i < state.range(0); i++) {
		v[i] = int(i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (size_t i = 0; i < v.size(); i++) {
			sum += v[i];
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A copy that is only read: Vector shares the block, std::vector copies every element.
void BM_Vector_CopyAndRead(benchmark::State &state) {
	Vector<int> v;
	v.resize_initialized(state.range(0));
	for (auto _ : state) {
		Vector<int> copy = v;
		benchmark::DoNotOptimize(copy[copy.size() - 1]);
	}
}

void BM_StdVector_CopyAndRead(benchmark::State &state) {
	std::vector<int> v(state.range(0));
	for (auto _ : state) {
		std::vector<int> copy = v;
		benchmark::DoNotOptimize(copy[copy.size() - 1]);
	}
}

// A copy that is then written: Vector forks (one block copy) on the first write.
void BM_Vector_CopyAndWrite(benchmark::State &state) {
	Vector<int> v;
	v.resize_initialized(state.range(0));
	for (auto _ : state) {
		Vector<int> copy = v;
		copy.write[0] = 1;
		benchmark::DoNotOptimize(copy.ptr());
	}
}

void BM_StdVector_CopyAndWrite(benchmark::State &state) {
	std::vector<int> v(state.range(0));
	for (auto _ : state) {
		std::vector<int> copy = v;
		copy[0] = 1;
		benchmark::DoNotOptimize(copy.data());
	}
}

void BM_Vector_InsertRemoveFront(benchmark::State &state) {
	Vector<int> v;
	v.resize_initialized(state.range(0));
	for (auto _ : state) {
		v.insert(0, 7);
		v.remove_at(0);
	}
	benchmark::DoNotOptimize(v.ptr());
}

void BM_StdVector_InsertRemoveFront(benchmark::State &state) {
	std::vector<int> v(state.range(0));
	for (auto _ : state) {
		v.insert(v.begin(), 7);
		v.erase(v.begin());
	}
	benchmark::DoNotOptimize(v.data());
}

// Grow to the size and clear again (Vector frees its block on clear; std::vector keeps capacity
// unless shrunk, so it is shrunk here to do the same work).
void BM_Vector_ResizeAndClear(benchmark::State &state) {
	for (auto _ : state) {
		Vector<int> v;
		v.resize_initialized(state.range(0));
		benchmark::DoNotOptimize(v.ptr());
		v.clear();
	}
}

void BM_StdVector_ResizeAndClear(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<int> v;
		v.resize(state.range(0));
		benchmark::DoNotOptimize(v.data());
		v.clear();
		v.shrink_to_fit();
	}
}

} // namespace

BENCHMARK(BM_Vector_PushBack)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_StdVector_PushBack)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_Vector_IndexedRead)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_StdVector_IndexedRead)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_Vector_CopyAndRead)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_StdVector_CopyAndRead)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_Vector_CopyAndWrite)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_StdVector_CopyAndWrite)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_Vector_InsertRemoveFront)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_StdVector_InsertRemoveFront)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_Vector_ResizeAndClear)->Range(SIZES_LOW, SIZES_HIGH);
BENCHMARK(BM_StdVector_ResizeAndClear)->Range(SIZES_LOW, SIZES_HIGH);
