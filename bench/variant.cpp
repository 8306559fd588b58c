// Variant and formatting against their standard counterparts, side by side: vformat against
// snprintf for a typical report text, copying a String Variant against a std::string, hashing a
// Variant-keyed map against an int-keyed std::unordered_map, and the text form of an Array.

#include "core/templates/hash_map.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"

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
		snprintf(buffer, sizeof(buffer), "Node '%s' has %d children (%x).", name.c_str(), i, i);
		std::string text(buffer);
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

void VariantKeyedLookup(benchmark::State &p_state) {
	HashMap<Variant, int, VariantHasher, VariantComparator> map;
	for (int i = 0; i < KEYS; i++) {
		map[i] = i;
	}
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < KEYS; i++) {
			sum += *map.getptr(Variant(i));
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(VariantKeyedLookup);

void StdUnorderedMapLookup(benchmark::State &p_state) {
	std::unordered_map<int64_t, int> map;
	for (int i = 0; i < KEYS; i++) {
		map[i] = i;
	}
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < KEYS; i++) {
			sum += map.find(i)->second;
		}
	}
	benchmark::DoNotOptimize(sum);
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
