// Variant values and the two Variant containers against their standard counterparts, side by
// side: copying and destroying a Variant of each kind of payload (inline, pooled, counted),
// Dictionary insertion and lookup with String and int keys against std::unordered_map, Array
// push and iteration against std::vector<Variant>, and the hash of whole containers.

#include "core/math/transform_3d.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int ENTRIES = 1000;

// ---- Copy and destruction by type ------------------------------------------------------------

Variant sample_of_kind(int p_kind) {
	switch (p_kind) {
		case 0:
			return Variant(int64_t(42));
		case 1:
			return Variant(1.5);
		case 2:
			return Variant(Vector3(1, 2, 3));
		case 3:
			return Variant(String("a string long enough to be worth sharing"));
		case 4:
			return Variant(Transform3D());
		case 5: {
			Array array;
			array.push_back(1);
			return Variant(array);
		}
		case 6: {
			Dictionary dictionary;
			dictionary[1] = 2;
			return Variant(dictionary);
		}
		default: {
			PackedInt32Array packed;
			packed.resize(64);
			return Variant(packed);
		}
	}
}

const char *const KIND_NAMES[] = { "int", "float", "Vector3", "String", "Transform3D", "Array", "Dictionary", "PackedInt32Array" };

void VariantCopyDestroy(benchmark::State &p_state) {
	const Variant source = sample_of_kind(int(p_state.range(0)));
	p_state.SetLabel(KIND_NAMES[p_state.range(0)]);
	for (auto _ : p_state) {
		Variant copy = source;
		benchmark::DoNotOptimize(&copy);
	}
}
BENCHMARK(VariantCopyDestroy)->DenseRange(0, 7);

// ---- Dictionary against std::unordered_map ---------------------------------------------------

std::vector<String> string_keys() {
	std::vector<String> keys;
	keys.reserve(ENTRIES);
	for (int i = 0; i < ENTRIES; i++) {
		keys.push_back("key_" + itos(i * 7919));
	}
	return keys;
}

std::vector<std::string> std_string_keys() {
	std::vector<std::string> keys;
	keys.reserve(ENTRIES);
	for (int i = 0; i < ENTRIES; i++) {
		keys.push_back("key_" + std::to_string(i * 7919));
	}
	return keys;
}

void DictionaryInsertStringKeys(benchmark::State &p_state) {
	const std::vector<String> keys = string_keys();
	for (auto _ : p_state) {
		Dictionary dictionary;
		for (int i = 0; i < ENTRIES; i++) {
			dictionary[keys[i]] = i;
		}
		benchmark::DoNotOptimize(dictionary.size());
	}
}
BENCHMARK(DictionaryInsertStringKeys);

void StdUnorderedMapInsertStringKeys(benchmark::State &p_state) {
	const std::vector<std::string> keys = std_string_keys();
	for (auto _ : p_state) {
		std::unordered_map<std::string, Variant> map;
		for (int i = 0; i < ENTRIES; i++) {
			map[keys[i]] = i;
		}
		benchmark::DoNotOptimize(map.size());
	}
}
BENCHMARK(StdUnorderedMapInsertStringKeys);

void DictionaryLookupStringKeys(benchmark::State &p_state) {
	const std::vector<String> keys = string_keys();
	Dictionary dictionary;
	for (int i = 0; i < ENTRIES; i++) {
		dictionary[keys[i]] = i;
	}
	// Keys held as Variants, as a script passes them.
	std::vector<Variant> lookups(keys.begin(), keys.end());
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const Variant &key : lookups) {
			sum += int64_t(*dictionary.getptr(key));
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(DictionaryLookupStringKeys);

void StdUnorderedMapLookupStringKeys(benchmark::State &p_state) {
	const std::vector<std::string> keys = std_string_keys();
	std::unordered_map<std::string, Variant> map;
	for (int i = 0; i < ENTRIES; i++) {
		map[keys[i]] = i;
	}
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const std::string &key : keys) {
			sum += int64_t(map.find(key)->second);
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(StdUnorderedMapLookupStringKeys);

void DictionaryInsertIntKeys(benchmark::State &p_state) {
	for (auto _ : p_state) {
		Dictionary dictionary;
		for (int i = 0; i < ENTRIES; i++) {
			dictionary[i * 7919] = i;
		}
		benchmark::DoNotOptimize(dictionary.size());
	}
}
BENCHMARK(DictionaryInsertIntKeys);

void StdUnorderedMapInsertIntKeys(benchmark::State &p_state) {
	for (auto _ : p_state) {
		std::unordered_map<int64_t, Variant> map;
		for (int i = 0; i < ENTRIES; i++) {
			map[int64_t(i) * 7919] = i;
		}
		benchmark::DoNotOptimize(map.size());
	}
}
BENCHMARK(StdUnorderedMapInsertIntKeys);

void DictionaryLookupIntKeys(benchmark::State &p_state) {
	Dictionary dictionary;
	for (int i = 0; i < ENTRIES; i++) {
		dictionary[i * 7919] = i;
	}
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < ENTRIES; i++) {
			sum += int64_t(*dictionary.getptr(i * 7919));
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(DictionaryLookupIntKeys);

void StdUnorderedMapLookupIntKeys(benchmark::State &p_state) {
	std::unordered_map<int64_t, Variant> map;
	for (int i = 0; i < ENTRIES; i++) {
		map[int64_t(i) * 7919] = i;
	}
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < ENTRIES; i++) {
			sum += int64_t(map.find(int64_t(i) * 7919)->second);
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(StdUnorderedMapLookupIntKeys);

// ---- Array against std::vector<Variant> ------------------------------------------------------

void ArrayPushBack(benchmark::State &p_state) {
	for (auto _ : p_state) {
		Array array;
		for (int i = 0; i < ENTRIES; i++) {
			array.push_back(i);
		}
		benchmark::DoNotOptimize(array.size());
	}
}
BENCHMARK(ArrayPushBack);

void StdVectorPushBack(benchmark::State &p_state) {
	for (auto _ : p_state) {
		std::vector<Variant> vector;
		for (int i = 0; i < ENTRIES; i++) {
			vector.push_back(i);
		}
		benchmark::DoNotOptimize(vector.size());
	}
}
BENCHMARK(StdVectorPushBack);

void ArrayIterate(benchmark::State &p_state) {
	Array array;
	for (int i = 0; i < ENTRIES; i++) {
		array.push_back(i);
	}
	const Array &view = array;
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const Variant &value : view) {
			sum += int64_t(value);
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(ArrayIterate);

void StdVectorIterate(benchmark::State &p_state) {
	std::vector<Variant> vector;
	for (int i = 0; i < ENTRIES; i++) {
		vector.push_back(i);
	}
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const Variant &value : vector) {
			sum += int64_t(value);
		}
	}
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(StdVectorIterate);

// ---- Hashing whole containers ----------------------------------------------------------------

void HashArrayOfInts(benchmark::State &p_state) {
	Array array;
	for (int i = 0; i < ENTRIES; i++) {
		array.push_back(i);
	}
	const Variant value = array;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(value.hash());
	}
}
BENCHMARK(HashArrayOfInts);

void HashDictionaryOfStrings(benchmark::State &p_state) {
	const std::vector<String> keys = string_keys();
	Dictionary dictionary;
	for (int i = 0; i < ENTRIES; i++) {
		dictionary[keys[i]] = keys[ENTRIES - 1 - i];
	}
	const Variant value = dictionary;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(value.hash());
	}
}
BENCHMARK(HashDictionaryOfStrings);

// Ten arrays of a hundred arrays of ten ints: nesting as well as size.
void HashNestedArrays(benchmark::State &p_state) {
	Array outer;
	for (int i = 0; i < 10; i++) {
		Array middle;
		for (int j = 0; j < 100; j++) {
			Array inner;
			for (int k = 0; k < 10; k++) {
				inner.push_back(i * 1000 + j * 10 + k);
			}
			middle.push_back(inner);
		}
		outer.push_back(middle);
	}
	const Variant value = outer;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(value.hash());
	}
}
BENCHMARK(HashNestedArrays);

} // namespace
