// HashMap and AHashMap against std::unordered_map, absl::flat_hash_map and absl::node_hash_map
// (which, like HashMap, keeps every entry at a fixed address): insertion, lookups
// that hit, lookups that miss, erasure and iteration, for integer keys and String keys (the
// String baselines use the engine's String hash, so the tables are compared, not the hashes),
// at 1000, 100k and 1M keys. Every pass visits the keys in one of eight shuffles started at a
// rotating position; insertion and erasure time only the pass itself (UseManualTime).

#include "core/string/ustring.h"
#include "core/templates/a_hash_map.h"
#include "core/templates/hash_map.h"

#include "bench/bench_inputs.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/node_hash_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct StringHash {
	size_t operator()(const String &p_string) const { return p_string.hash(); }
};

// Keys present in the maps (parity 0), and keys that are not (parity 1).
template <typename K>
std::vector<K> make_keys(size_t p_count, uint32_t p_parity);

template <>
std::vector<uint32_t> make_keys<uint32_t>(size_t p_count, uint32_t p_parity) {
	std::mt19937 rng(uint32_t(p_count) * 7 + p_parity);
	std::vector<uint32_t> keys(p_count);
	for (uint32_t &key : keys) {
		key = (rng() & ~1u) | p_parity;
	}
	return keys;
}

template <>
std::vector<String> make_keys<String>(size_t p_count, uint32_t p_parity) {
	std::mt19937 rng(uint32_t(p_count) * 7 + p_parity);
	std::vector<String> keys(p_count);
	char text[32];
	for (String &key : keys) {
		snprintf(text, sizeof(text), "%s_node_%u", p_parity ? "missing" : "present", uint32_t(rng()));
		key = String(text);
	}
	return keys;
}

// A uniform interface over the maps, inlined into the loops as any caller's lookup would be.
#define HASH_BENCH_INLINE inline __attribute__((always_inline))
template <typename M>
struct Ops {
	template <typename K, typename V>
	static HASH_BENCH_INLINE void insert(M &p_map, const K &p_key, const V &p_value) { p_map.insert(p_key, p_value); }
	template <typename K>
	static HASH_BENCH_INLINE auto find(const M &p_map, const K &p_key) { return p_map.getptr(p_key); }
	template <typename K>
	static HASH_BENCH_INLINE void erase(M &p_map, const K &p_key) { p_map.erase(p_key); }
};

template <typename M>
struct StdOps {
	template <typename K, typename V>
	static HASH_BENCH_INLINE void insert(M &p_map, const K &p_key, const V &p_value) { p_map.insert_or_assign(p_key, p_value); }
	template <typename K>
	static HASH_BENCH_INLINE auto find(const M &p_map, const K &p_key) {
		auto it = p_map.find(p_key);
		return it == p_map.end() ? nullptr : &it->second;
	}
	template <typename K>
	static HASH_BENCH_INLINE void erase(M &p_map, const K &p_key) { p_map.erase(p_key); }
};

template <typename K, typename H>
struct Ops<std::unordered_map<K, uint32_t, H>> : StdOps<std::unordered_map<K, uint32_t, H>> {};
template <typename K, typename H>
struct Ops<absl::flat_hash_map<K, uint32_t, H>> : StdOps<absl::flat_hash_map<K, uint32_t, H>> {};
template <typename K, typename H>
struct Ops<absl::node_hash_map<K, uint32_t, H>> : StdOps<absl::node_hash_map<K, uint32_t, H>> {};

template <typename M, typename K>
void fill(M &p_map, const std::vector<K> &p_keys) {
	uint32_t i = 0;
	for (const K &key : p_keys) {
		Ops<M>::insert(p_map, key, i++);
	}
}

constexpr size_t KEY_SHUFFLES = 8;

// Seconds between two clock readings.
inline double seconds_between(std::chrono::steady_clock::time_point p_from, std::chrono::steady_clock::time_point p_to) {
	return std::chrono::duration<double>(p_to - p_from).count();
}

// Filling a new map; the map's destruction falls outside the timed region.
template <typename M, typename K>
void BM_Insert(benchmark::State &p_state) {
	RotatingOrders<K> orders(make_keys<K>(p_state.range(0), 0), KEY_SHUFFLES);
	for (auto _ : p_state) {
		M map;
		const auto start = std::chrono::steady_clock::now();
		uint32_t i = 0;
		for (const K &p_key : orders.next()) {
			Ops<M>::insert(map, p_key, i++);
		}
		benchmark::DoNotOptimize(map);
		p_state.SetIterationTime(seconds_between(start, std::chrono::steady_clock::now()));
	}
	p_state.SetItemsProcessed(p_state.iterations() * orders.size());
}

template <typename M, typename K>
void BM_LookupHit(benchmark::State &p_state) {
	const std::vector<K> keys = make_keys<K>(p_state.range(0), 0);
	M map;
	fill(map, keys);
	RotatingOrders<K> probes(keys, KEY_SHUFFLES);
	for (auto _ : p_state) {
		for (const K &p_key : probes.next()) {
			benchmark::DoNotOptimize(*Ops<M>::find(map, p_key));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * probes.size());
}

template <typename M, typename K>
void BM_LookupMiss(benchmark::State &p_state) {
	M map;
	fill(map, make_keys<K>(p_state.range(0), 0));
	RotatingOrders<K> probes(make_keys<K>(p_state.range(0), 1), KEY_SHUFFLES);
	for (auto _ : p_state) {
		for (const K &p_key : probes.next()) {
			benchmark::DoNotOptimize(Ops<M>::find(map, p_key));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * probes.size());
}

// Erasing every key of a full map, in another order than the insertion's. Filling the map and
// destroying it fall outside the timed region (the region is the whole erase pass, never a
// single erase).
template <typename M, typename K>
void BM_Erase(benchmark::State &p_state) {
	const std::vector<K> keys = make_keys<K>(p_state.range(0), 0);
	RotatingOrders<K> orders(keys, KEY_SHUFFLES);
	for (auto _ : p_state) {
		M map;
		fill(map, keys);
		const auto start = std::chrono::steady_clock::now();
		for (const K &p_key : orders.next()) {
			Ops<M>::erase(map, p_key);
		}
		benchmark::DoNotOptimize(map);
		p_state.SetIterationTime(seconds_between(start, std::chrono::steady_clock::now()));
	}
	p_state.SetItemsProcessed(p_state.iterations() * keys.size());
}

template <typename M, typename K>
void BM_Iterate(benchmark::State &p_state) {
	const std::vector<K> keys = make_keys<K>(p_state.range(0), 0);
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

using IntHashMap = HashMap<uint32_t, uint32_t>;
using IntAHashMap = AHashMap<uint32_t, uint32_t>;
using IntStd = std::unordered_map<uint32_t, uint32_t, std::hash<uint32_t>>;
using IntAbsl = absl::flat_hash_map<uint32_t, uint32_t, absl::Hash<uint32_t>>;
using IntAbslNode = absl::node_hash_map<uint32_t, uint32_t, absl::Hash<uint32_t>>;
using StrHashMap = HashMap<String, uint32_t>;
using StrAHashMap = AHashMap<String, uint32_t>;
using StrStd = std::unordered_map<String, uint32_t, StringHash>;
using StrAbsl = absl::flat_hash_map<String, uint32_t, StringHash>;
using StrAbslNode = absl::node_hash_map<String, uint32_t, StringHash>;

// With --benchmark_repetitions, the minimum is reported too: on a busy machine it is the
// steadiest figure for comparing the maps.
double minimum(const std::vector<double> &p_values) {
	return *std::min_element(p_values.begin(), p_values.end());
}

// Sizes: in the caches, beyond the second-level cache, and beyond the last-level cache.
#define HASH_BENCH_ONE(m_name, m_map, m_key) \
	BENCHMARK_TEMPLATE(m_name, m_map, m_key)->Arg(1000)->Arg(100000)->Arg(1000000)->ComputeStatistics("min", minimum)
#define HASH_BENCH_ONE_MANUAL(m_name, m_map, m_key) HASH_BENCH_ONE(m_name, m_map, m_key)->UseManualTime()

#define HASH_BENCH_MAPS(m_form, m_name)       \
	m_form(m_name, IntHashMap, uint32_t);  \
	m_form(m_name, IntAHashMap, uint32_t); \
	m_form(m_name, IntStd, uint32_t);      \
	m_form(m_name, IntAbsl, uint32_t);     \
	m_form(m_name, IntAbslNode, uint32_t); \
	m_form(m_name, StrHashMap, String);    \
	m_form(m_name, StrAHashMap, String);   \
	m_form(m_name, StrStd, String);        \
	m_form(m_name, StrAbsl, String);       \
	m_form(m_name, StrAbslNode, String)

HASH_BENCH_MAPS(HASH_BENCH_ONE_MANUAL, BM_Insert);
HASH_BENCH_MAPS(HASH_BENCH_ONE, BM_LookupHit);
HASH_BENCH_MAPS(HASH_BENCH_ONE, BM_LookupMiss);
HASH_BENCH_MAPS(HASH_BENCH_ONE_MANUAL, BM_Erase);
HASH_BENCH_MAPS(HASH_BENCH_ONE, BM_Iterate);

#undef HASH_BENCH_MAPS
#undef HASH_BENCH_ONE_MANUAL
#undef HASH_BENCH_ONE
#undef HASH_BENCH_INLINE

} // namespace
