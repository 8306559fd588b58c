// HashMap and AHashMap against std::unordered_map and absl::flat_hash_map: insertion, lookups
// that hit, lookups that miss, erasure and iteration, for integer keys.

#include "core/templates/a_hash_map.h"
#include "core/templates/hash_map.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Keys present in the maps, and keys that are not (odd versus even after mixing).
std::vector<uint32_t> make_keys(size_t p_count, uint32_t p_parity) {
	std::mt19937 rng(uint32_t(p_count) * 7 + p_parity);
	std::vector<uint32_t> keys(p_count);
	for (uint32_t &key : keys) {
		key = (rng() & ~1u) | p_parity;
	}
	return keys;
}

// A uniform interface over the four maps.
template <typename M>
struct Ops;

template <>
struct Ops<HashMap<uint32_t, uint32_t>> {
	using Map = HashMap<uint32_t, uint32_t>;
	static void insert(Map &p_map, uint32_t p_key, uint32_t p_value) { p_map.insert(p_key, p_value); }
	static const uint32_t *find(const Map &p_map, uint32_t p_key) { return p_map.getptr(p_key); }
	static void erase(Map &p_map, uint32_t p_key) { p_map.erase(p_key); }
};

template <>
struct Ops<AHashMap<uint32_t, uint32_t>> {
	using Map = AHashMap<uint32_t, uint32_t>;
	static void insert(Map &p_map, uint32_t p_key, uint32_t p_value) { p_map.insert(p_key, p_value); }
	static const uint32_t *find(const Map &p_map, uint32_t p_key) { return p_map.getptr(p_key); }
	static void erase(Map &p_map, uint32_t p_key) { p_map.erase(p_key); }
};

template <typename M>
struct StdOps {
	static void insert(M &p_map, uint32_t p_key, uint32_t p_value) { p_map.insert_or_assign(p_key, p_value); }
	static const uint32_t *find(const M &p_map, uint32_t p_key) {
		auto it = p_map.find(p_key);
		return it == p_map.end() ? nullptr : &it->second;
	}
	static void erase(M &p_map, uint32_t p_key) { p_map.erase(p_key); }
};

template <>
struct Ops<std::unordered_map<uint32_t, uint32_t>> : StdOps<std::unordered_map<uint32_t, uint32_t>> {};
template <>
struct Ops<absl::flat_hash_map<uint32_t, uint32_t>> : StdOps<absl::flat_hash_map<uint32_t, uint32_t>> {};

template <typename M>
void fill(M &p_map, const std::vector<uint32_t> &p_keys) {
	for (uint32_t key : p_keys) {
		Ops<M>::insert(p_map, key, key);
	}
}

template <typename M>
void BM_Insert(benchmark::State &p_state) {
	const std::vector<uint32_t> keys = make_keys(p_state.range(0), 0);
	for (auto _ : p_state) {
		M map;
		fill(map, keys);
		benchmark::DoNotOptimize(map);
	}
	p_state.SetItemsProcessed(p_state.iterations() * keys.size());
}

template <typename M>
void BM_LookupHit(benchmark::State &p_state) {
	const std::vector<uint32_t> keys = make_keys(p_state.range(0), 0);
	M map;
	fill(map, keys);
	std::vector<uint32_t> probes = keys;
	std::shuffle(probes.begin(), probes.end(), std::mt19937(5));
	for (auto _ : p_state) {
		uint64_t sum = 0;
		for (uint32_t key : probes) {
			sum += *Ops<M>::find(map, key);
		}
		benchmark::DoNotOptimize(sum);
	}
	p_state.SetItemsProcessed(p_state.iterations() * probes.size());
}

template <typename M>
void BM_LookupMiss(benchmark::State &p_state) {
	const std::vector<uint32_t> keys = make_keys(p_state.range(0), 0);
	const std::vector<uint32_t> probes = make_keys(p_state.range(0), 1);
	M map;
	fill(map, keys);
	for (auto _ : p_state) {
		uint64_t found = 0;
		for (uint32_t key : probes) {
			found += Ops<M>::find(map, key) != nullptr;
		}
		benchmark::DoNotOptimize(found);
	}
	p_state.SetItemsProcessed(p_state.iterations() * probes.size());
}

template <typename M>
void BM_Erase(benchmark::State &p_state) {
	const std::vector<uint32_t> keys = make_keys(p_state.range(0), 0);
	for (auto _ : p_state) {
		p_state.PauseTiming();
		M map;
		fill(map, keys);
		p_state.ResumeTiming();
		for (uint32_t key : keys) {
			Ops<M>::erase(map, key);
		}
		benchmark::DoNotOptimize(map);
	}
	p_state.SetItemsProcessed(p_state.iterations() * keys.size());
}

template <typename M>
void BM_Iterate(benchmark::State &p_state) {
	const std::vector<uint32_t> keys = make_keys(p_state.range(0), 0);
	M map;
	fill(map, keys);
	for (auto _ : p_state) {
		uint64_t sum = 0;
		for (const auto &entry : map) {
			if constexpr (requires { entry.value; }) {
				sum += entry.value;
			} else {
				sum += entry.second;
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	p_state.SetItemsProcessed(p_state.iterations() * keys.size());
}

using NemraHashMap = HashMap<uint32_t, uint32_t>;
using NemraAHashMap = AHashMap<uint32_t, uint32_t>;
using StdMap = std::unordered_map<uint32_t, uint32_t>;
using AbslMap = absl::flat_hash_map<uint32_t, uint32_t>;

#define HASH_BENCH(m_name)                                                 \
	BENCHMARK_TEMPLATE(m_name, NemraHashMap)->Arg(1000)->Arg(1000000);      \
	BENCHMARK_TEMPLATE(m_name, NemraAHashMap)->Arg(1000)->Arg(1000000);     \
	BENCHMARK_TEMPLATE(m_name, StdMap)->Arg(1000)->Arg(1000000);            \
	BENCHMARK_TEMPLATE(m_name, AbslMap)->Arg(1000)->Arg(1000000)

HASH_BENCH(BM_Insert);
HASH_BENCH(BM_LookupHit);
HASH_BENCH(BM_LookupMiss);
HASH_BENCH(BM_Erase);
HASH_BENCH(BM_Iterate);

} // namespace
