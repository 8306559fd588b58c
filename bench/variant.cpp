// Variant and formatting against their standard counterparts, side by side: vformat against
// snprintf for a typical report text (both produce an owned text), copying a String Variant
// against a std::string, a Variant-keyed map against an int-keyed std::unordered_map holding the
// same keys, and the text form of an Array.

#include "core/templates/hash_map.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

constexpr int KEYS = 1000;

void Vformat(benchmark::State &p_state) {
	const String name = "player_sprite";
	int i = 0;
	for (auto _ : p_state) {
		String text = vformat("Node '%s' has %d children (%x).", name, i, i);
		benchmark::DoNotOptimize(text.ptr());
		i++;
	}
}
BENCHMARK(Vformat);

void Snprintf(benchmark::State &p_state) {
	const std::string name = "player_sprite";
	int i = 0;
	for (auto _ : p_state) {
		char buffer[128];
		const int length = snprintf(buffer, sizeof(buffer), "Node '%s' has %d children (%x).", name.c_str(), i, i);
		std::u32string text(buffer, buffer + length); // UTF-32, as the engine's String.
		benchmark::DoNotOptimize(text.data());
		i++;
	}
}
BENCHMARK(Snprintf);

void VariantCopyString(benchmark::State &p_state) {
	const Variant source = String("a string long enough to live on the heap in either form");
	for (auto _ : p_state) {
		Variant copy = source;
		benchmark::DoNotOptimize(&copy);
	}
}
BENCHMARK(VariantCopyString);

void StdStringCopy(benchmark::State &p_state) {
	const std::string source = "a string long enough to live on the heap in either form";
	for (auto _ : p_state) {
		std::string copy = source;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(StdStringCopy);

// The same random int keys on both sides, looked up in one of eight shuffles started at a
// rotating position; the Variant-keyed map is given its keys as Variants.
std::vector<int64_t> lookup_keys() {
	return distinct_random_ints(KEYS, 43);
}

void VariantKeyedLookup(benchmark::State &p_state) {
	const std::vector<int64_t> natives = lookup_keys();
	const std::vector<Variant> keys(natives.begin(), natives.end());
	HashMap<Variant, int, VariantHasher, VariantComparator> map;
	for (int i = 0; i < KEYS; i++) {
		map[keys[i]] = i;
	}
	RotatingOrders<Variant> orders(keys, 8);
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const Variant &p_key : orders.next()) {
			sum += *map.getptr(p_key);
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(p_state.iterations() * KEYS);
}
BENCHMARK(VariantKeyedLookup);

void StdUnorderedMapLookup(benchmark::State &p_state) {
	const std::vector<int64_t> keys = lookup_keys();
	std::unordered_map<int64_t, int> map;
	for (int i = 0; i < KEYS; i++) {
		map[keys[i]] = i;
	}
	RotatingOrders<int64_t> orders(keys, 8);
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (int64_t p_key : orders.next()) {
			sum += map.find(p_key)->second;
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(p_state.iterations() * KEYS);
}
BENCHMARK(StdUnorderedMapLookup);

void ArrayTextForm(benchmark::State &p_state) {
	Array array;
	for (int i = 0; i < 100; i++) {
		array.push_back(i % 2 ? Variant(i) : Variant(String("item")));
	}
	const Variant value = array;
	for (auto _ : p_state) {
		String text = value.stringify();
		benchmark::DoNotOptimize(text.ptr());
	}
}
BENCHMARK(ArrayTextForm);

} // namespace
