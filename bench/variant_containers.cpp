// Variant values and the two Variant containers against their standard counterparts, side by
// side: copying and destroying a Variant of each kind of payload (inline, pooled, counted),
// Dictionary insertion and lookup with String and int keys against std::unordered_map holding
// the same keys, Array push and iteration against std::vector<Variant>, and the hash of whole
// containers.

#include "core/math/transform_3d.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Number of keys or elements in each container below, except the samples by kind and the nested
// arrays. The insert and lookup benchmarks also report it as items per round.
constexpr int ENTRIES = 1000;

// ---- Copy and destruction by type ------------------------------------------------------------

Variant sample_of_kind(int p_kind) {
	// The case numbers, the order of KIND_NAMES and the DenseRange of VariantCopyDestroy form one
	// list: a new kind has to be added to all three. The default case serves kind 7.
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

// Indexed directly by the benchmark argument without a bounds check, so the registered range must
// not go past the last entry.
const char *const KIND_NAMES[] = { "int", "float", "Vector3", "String", "Transform3D", "Array", "Dictionary", "PackedInt32Array" };

void VariantCopyDestroy(benchmark::State &p_state) {
	// Built before timing and alive throughout, so destroying a copy never gives up the last hold
	// on a counted payload. What is timed is taking and dropping a share, not freeing the
	// contents.
	const Variant source = sample_of_kind(int(p_state.range(0)));
	p_state.SetLabel(KIND_NAMES[p_state.range(0)]);
	for (auto _ : p_state) {
		// The copy dies at the end of each iteration, which puts its destruction inside the
		// measured time.
		Variant copy = source;
		benchmark::DoNotOptimize(&copy);
	}
}
// Both ends are included: eight runs, one for each kind from 0 to 7, told apart in the report by
// their labels.
BENCHMARK(VariantCopyDestroy)->DenseRange(0, 7);

// ---- Dictionary against std::unordered_map ---------------------------------------------------
// Both sides hold the same keys, engine Strings (hashed with String::hash on both sides) or
// 64-bit ints, and Variant values; the Dictionary is given its keys as Variants, as a script
// holds them. Lookups and insertions visit the keys in one of eight shuffles, started at a
// rotating position, never in insertion order.

constexpr size_t KEY_SHUFFLES = 8;

// Hasher for the std::unordered_map side. Key equality is left to the map's default, the == of
// String.
struct EngineStringHash {
	size_t operator()(const String &p_string) const { return p_string.hash(); }
};

std::vector<String> string_keys() {
	std::vector<String> keys;
	keys.reserve(ENTRIES);
	for (int i = 0; i < ENTRIES; i++) {
		// Gives "key_0", "key_7919", "key_15838" and so on up to "key_7911081". The keys are
		// distinct, so a filled container holds exactly ENTRIES entries, and the largest product
		// fits an int.
		keys.push_back("key_" + itos(i * 7919));
	}
	return keys;
}

// Random ids, not a progression: an identity hash spreads a progression over the buckets
// without a single collision, which no real key set does.
std::vector<int64_t> int_keys() {
	// Both int-keyed containers take their keys from this one call, which keeps the two sides
	// comparable.
	return distinct_random_ints(ENTRIES, 41);
}

// Converts each element in order, so index i still names the same key. Callers do this before
// timing, so wrapping the keys is not charged to the Dictionary.
template <typename K>
std::vector<Variant> as_variants(const std::vector<K> &p_keys) {
	return std::vector<Variant>(p_keys.begin(), p_keys.end());
}

void DictionaryInsertStringKeys(benchmark::State &p_state) {
	RotatingOrders<Variant> orders(as_variants(string_keys()), KEY_SHUFFLES);
	for (auto _ : p_state) {
		// A new Dictionary each round: growth from empty and the final destruction are part of the
		// measured time, as they are for the map.
		Dictionary dictionary;
		int64_t i = 0;
		for (const Variant &p_key : orders.next()) {
			// The value is the position in the current visiting order, not the key's original
			// index, and it is turned into a Variant on each insertion.
			dictionary[p_key] = i++;
		}
		benchmark::DoNotOptimize(dictionary.size());
	}
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(DictionaryInsertStringKeys);

void StdUnorderedMapInsertStringKeys(benchmark::State &p_state) {
	RotatingOrders<String> orders(string_keys(), KEY_SHUFFLES);
	for (auto _ : p_state) {
		std::unordered_map<String, Variant, EngineStringHash> map;
		int64_t i = 0;
		for (const String &p_key : orders.next()) {
			// operator[] first creates an empty Variant for the new key and then assigns to it. No
			// capacity is reserved, so rehashing is included.
			map[p_key] = i++;
		}
		benchmark::DoNotOptimize(map.size());
	}
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(StdUnorderedMapInsertStringKeys);

void DictionaryLookupStringKeys(benchmark::State &p_state) {
	const std::vector<Variant> keys = as_variants(string_keys());
	Dictionary dictionary;
	for (int i = 0; i < ENTRIES; i++) {
		// Filled outside the timed loop, in key order; only the lookups follow the shuffled
		// orders.
		dictionary[keys[i]] = i;
	}
	RotatingOrders<Variant> orders(keys, KEY_SHUFFLES);
	// Accumulates over all rounds and is handed to DoNotOptimize once at the end, which keeps the
	// lookups from being removed. Each full round adds 0 + 1 + ... + 999 = 499500.
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const Variant &p_key : orders.next()) {
			// Dereferenced without a null check: the visiting orders are made from the very keys
			// inserted above, so each lookup must hit. A key set with misses would need a check
			// here.
			sum += int64_t(*dictionary.getptr(p_key));
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(DictionaryLookupStringKeys);

void StdUnorderedMapLookupStringKeys(benchmark::State &p_state) {
	const std::vector<String> keys = string_keys();
	std::unordered_map<String, Variant, EngineStringHash> map;
	for (int i = 0; i < ENTRIES; i++) {
		map[keys[i]] = i;
	}
	RotatingOrders<String> orders(keys, KEY_SHUFFLES);
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const String &p_key : orders.next()) {
			// find cannot insert, unlike operator[], so the map stays unchanged while it is timed.
			// The result is used without comparing it to end(), again because every key is
			// present.
			sum += int64_t(map.find(p_key)->second);
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(StdUnorderedMapLookupStringKeys);

void DictionaryInsertIntKeys(benchmark::State &p_state) {
	// Keys reach the Dictionary already wrapped, so the timed loop includes hashing and comparing
	// Variants but not creating the keys.
	RotatingOrders<Variant> orders(as_variants(int_keys()), KEY_SHUFFLES);
	for (auto _ : p_state) {
		Dictionary dictionary;
		int64_t i = 0;
		for (const Variant &p_key : orders.next()) {
			dictionary[p_key] = i++;
		}
		benchmark::DoNotOptimize(dictionary.size());
	}
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(DictionaryInsertIntKeys);

void StdUnorderedMapInsertIntKeys(benchmark::State &p_state) {
	RotatingOrders<int64_t> orders(int_keys(), KEY_SHUFFLES);
	for (auto _ : p_state) {
		// Keys are bare 64-bit ints with the standard hash, while the values are Variants as in
		// the Dictionary. The gap between the two sides therefore includes the cost of Variant
		// keys.
		std::unordered_map<int64_t, Variant> map;
		int64_t i = 0;
		for (int64_t p_key : orders.next()) {
			map[p_key] = i++;
		}
		benchmark::DoNotOptimize(map.size());
	}
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(StdUnorderedMapInsertIntKeys);

void DictionaryLookupIntKeys(benchmark::State &p_state) {
	const std::vector<Variant> keys = as_variants(int_keys());
	Dictionary dictionary;
	for (int i = 0; i < ENTRIES; i++) {
		dictionary[keys[i]] = i;
	}
	RotatingOrders<Variant> orders(keys, KEY_SHUFFLES);
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (const Variant &p_key : orders.next()) {
			// The same reliance on hits as with String keys: lookups use only inserted keys, so
			// the pointer is not tested.
			sum += int64_t(*dictionary.getptr(p_key));
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(DictionaryLookupIntKeys);

void StdUnorderedMapLookupIntKeys(benchmark::State &p_state) {
	const std::vector<int64_t> keys = int_keys();
	std::unordered_map<int64_t, Variant> map;
	for (int i = 0; i < ENTRIES; i++) {
		// The value is the key's index, as on the Dictionary side, so both lookups add up the same
		// numbers.
		map[keys[i]] = i;
	}
	RotatingOrders<int64_t> orders(keys, KEY_SHUFFLES);
	int64_t sum = 0;
	for (auto _ : p_state) {
		for (int64_t p_key : orders.next()) {
			sum += int64_t(map.find(p_key)->second);
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(p_state.iterations() * ENTRIES);
}
BENCHMARK(StdUnorderedMapLookupIntKeys);

// ---- Array against std::vector<Variant> ------------------------------------------------------

void ArrayPushBack(benchmark::State &p_state) {
	for (auto _ : p_state) {
		// Growth from empty and destruction are timed with the pushes. No item count is set, so
		// the reported time covers all ENTRIES pushes together, not a single one.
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
		// Nothing is reserved, to match the Array side: reallocation while growing is part of the
		// comparison.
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
	// Iterating through a const reference selects the const begin and end, so the loop only ever
	// reads the Array.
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
		// Elements are read by reference on both sides, so no Variant is copied; the work is
		// stepping and the conversion to int64_t.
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
	// Wrapped once before timing, so the loop measures only Variant::hash, including its dispatch
	// on the held type.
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
		// Pairs each key with its mirror in the list: "key_0" holds "key_7911081". Values are thus
		// strings too, taken from the same set as the keys.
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
				// Each leaf is distinct, from 0 to 9999: i = 2, j = 34, k = 5 gives 2345. With the
				// outer and middle levels that makes 1011 arrays around 10000 ints.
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
