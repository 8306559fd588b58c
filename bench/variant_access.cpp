// Construction, member and element access and iteration through the Variant tables, against
// the same work written directly in C++. Every benchmark walks 256 different inputs (or, for
// iteration, an Array of 100000 ints) per round.
//   Checked:   the by-name or dispatched form (`Variant::construct`, `get_named`, `set_indexed`,
//              the iteration protocol).
//   Validated: the form a compiled script keeps for known types, fetched once.
//   Direct:    the C++ operation (the baseline).

#include "core/variant/array.h"
#include "core/variant/variant.h"

#include "bench/variant_bench_setup.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Also the item count per round in the construct, get and set benchmarks, so their reported rate
// is per single operation. The input builders and the loops share it: a loop that ran past it
// would index beyond the vectors.
constexpr int INPUTS = 256;

// ---- Vector2(x, y) from two floats ----

std::vector<Variant> construct_arguments() {
	std::vector<Variant> arguments;
	// Two floats per input: pair i sits at 2 * i and 2 * i + 1. Input 3, for example, reads
	// elements 6 and 7, which are 2.0 and 2.25.
	for (int i = 0; i < INPUTS * 2; i++) {
		arguments.push_back(0.5 + i * 0.25);
	}
	return arguments;
}

void BM_ConstructVector2_Checked(benchmark::State &p_state) {
	const std::vector<Variant> arguments = construct_arguments();
	Variant result;
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			// The array only borrows pointers into `arguments`, which is const and outlives the
			// loop, so they stay valid. Filling it is part of the timed work here and in the
			// validated form.
			const Variant *args[] = { &arguments[2 * i], &arguments[2 * i + 1] };
			Callable::CallError error;
			Variant::construct(Variant::VECTOR2, result, args, 2, error);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

void BM_ConstructVector2_Validated(benchmark::State &p_state) {
	const std::vector<Variant> arguments = construct_arguments();
	// The constructor is picked by its index among those of Vector2, so 3 has to stay the index of
	// the (x, y) form. The call below passes neither an argument count nor an error slot, so the
	// two float Variants must match that form exactly.
	const Variant::ValidatedConstructor constructor = Variant::get_validated_constructor(Variant::VECTOR2, 3);
	Variant result;
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			const Variant *args[] = { &arguments[2 * i], &arguments[2 * i + 1] };
			constructor(&result, args);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

void BM_ConstructVector2_Direct(benchmark::State &p_state) {
	std::vector<double> arguments;
	// The Variants are unwrapped to doubles before timing starts, so the baseline does not pay for
	// argument conversion.
	for (const Variant &argument : construct_arguments()) {
		arguments.push_back(double(argument));
	}
	Variant result;
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			// Makes the compiler assume the inputs may have changed, so each pass loads them again
			// instead of reusing or precomputing results.
			benchmark::DoNotOptimize(arguments.data());
			// The result is still wrapped in a Variant, so the baseline differs from the other two
			// forms in how the arguments arrive, not in what is produced.
			result = Variant(Vector2(arguments[2 * i], arguments[2 * i + 1]));
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

// ---- Vector2.x ----

std::vector<Vector2> member_inputs() {
	std::vector<Vector2> vectors;
	for (int i = 0; i < INPUTS; i++) {
		// Input 5 is (2.5, -5). The two components differ for every input but the first, and x
		// changes from one input to the next.
		vectors.push_back(Vector2(i * 0.5f, -i));
	}
	return vectors;
}

void BM_GetNamedX_Checked(benchmark::State &p_state) {
	const std::vector<Vector2> natives = member_inputs();
	const std::vector<Variant> values(natives.begin(), natives.end());
	// The name is built once outside the timed loop, so the loop measures the lookup by name and
	// not the making of the StringName.
	const StringName x("x");
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			bool valid = false;
			Variant read = values[i].get_named(x, valid);
			benchmark::DoNotOptimize(&read);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

void BM_GetNamedX_Validated(benchmark::State &p_state) {
	const std::vector<Vector2> natives = member_inputs();
	const std::vector<Variant> values(natives.begin(), natives.end());
	// Bound to one type and one member. The call has no validity flag, so every base handed to it
	// must hold a Vector2, as `values` does.
	const Variant::MemberValidatedGetter getter = Variant::get_member_validated_getter(Variant::VECTOR2, "x");
	// Starts as a float because the getter writes into an existing Variant. It is reused across
	// calls, while the checked form creates and destroys a Variant for each read.
	Variant read = 0.0;
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			getter(&values[i], &read);
			benchmark::DoNotOptimize(&read);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

void BM_GetNamedX_Direct(benchmark::State &p_state) {
	const std::vector<Vector2> natives = member_inputs();
	// A bare double: unlike the direct construction above, this baseline contains no Variant work
	// at all.
	double read = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			benchmark::DoNotOptimize(natives.data());
			read = natives[i].x;
			benchmark::DoNotOptimize(&read);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

// ---- PackedFloat32Array[i] = value ----

std::vector<double> element_values() {
	std::vector<double> values;
	for (int i = 0; i < INPUTS; i++) {
		// Runs from -7 to 375.5 in steps of 1.5. Each value is exact in 32 bits, so narrowing to
		// float loses nothing.
		values.push_back(i * 1.5 - 7);
	}
	return values;
}

void BM_SetIndexedFloat32_Checked(benchmark::State &p_state) {
	const std::vector<double> natives = element_values();
	const std::vector<Variant> values(natives.begin(), natives.end());
	PackedFloat32Array buffer;
	// Sized before the loop, so indices 0 to INPUTS - 1 are in range and the writes never take the
	// out-of-bounds path.
	buffer.resize(INPUTS);
	Variant packed = buffer;
	buffer = PackedFloat32Array(); // The Variant's holder owns the only buffer: no copy on write.
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			bool valid = false;
			bool oob = false;
			packed.set_indexed(i, values[i], valid, oob);
			benchmark::DoNotOptimize(valid);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

void BM_SetIndexedFloat32_Validated(benchmark::State &p_state) {
	const std::vector<double> natives = element_values();
	const std::vector<Variant> values(natives.begin(), natives.end());
	PackedFloat32Array buffer;
	buffer.resize(INPUTS);
	Variant packed = buffer;
	// Drops the second reference here too; otherwise the first write would have to separate the
	// shared buffer.
	buffer = PackedFloat32Array();
	// Fetched for the container type alone. The call reports only an out-of-range index, so the
	// value's type must already suit the array: float Variants here.
	const Variant::IndexedValidatedSetter setter = Variant::get_member_validated_indexed_setter(Variant::PACKED_FLOAT32_ARRAY);
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			bool oob = false;
			setter(&packed, i, &values[i], &oob);
			benchmark::DoNotOptimize(oob);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

void BM_SetIndexedFloat32_Direct(benchmark::State &p_state) {
	const std::vector<double> values = element_values();
	std::vector<float> buffer(INPUTS);
	for (auto _ : p_state) {
		for (int i = 0; i < INPUTS; i++) {
			benchmark::DoNotOptimize(values.data());
			// The narrowing from double to float stays inside the loop, since storing a 64-bit
			// float into this array needs it in the other forms too.
			buffer[i] = float(values[i]);
			benchmark::DoNotOptimize(buffer.data());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * INPUTS);
}

// ---- for x in Array of ints ----

constexpr int ITERATED = 100000;

Array iterated_array() {
	Array array;
	// Sized once and then filled by index, so the Array does not grow step by step. Element i is 3
	// * i - 5, from -5 up to 299992.
	array.resize(ITERATED);
	for (int i = 0; i < ITERATED; i++) {
		array[i] = int64_t(i) * 3 - 5;
	}
	return array;
}

void BM_IterateArray_Checked(benchmark::State &p_state) {
	const Variant array = iterated_array();
	for (auto _ : p_state) {
		// Restarts in each round and needs 64 bits: one pass adds up to 14999350000.
		int64_t sum = 0;
		Variant iter;
		bool valid = false;
		// `iter` is state that only the protocol interprets: iter_init must set it before iter_get
		// or iter_next may use it. The returned bool alone ends the loop; `valid` is not
		// consulted.
		for (bool more = array.iter_init(iter, valid); more; more = array.iter_next(iter, valid)) {
			const Variant element = array.iter_get(iter, valid);
			sum += int64_t(element);
		}
		benchmark::DoNotOptimize(sum);
	}
	p_state.SetItemsProcessed(p_state.iterations() * ITERATED);
}

void BM_IterateArray_Direct(benchmark::State &p_state) {
	const Array array = iterated_array();
	for (auto _ : p_state) {
		int64_t sum = 0;
		const int size = array.size();
		for (int i = 0; i < size; i++) {
			// Copies the element into a Variant as the checked loop does, so the difference
			// between the two lies in the stepping and dispatch.
			const Variant element = array[i];
			sum += int64_t(element);
		}
		benchmark::DoNotOptimize(sum);
	}
	p_state.SetItemsProcessed(p_state.iterations() * ITERATED);
}

} // namespace

// Benchmarks run in registration order, which keeps the forms of one operation next to each other
// in the report. Array iteration has no validated entry.
BENCHMARK(BM_ConstructVector2_Checked);
BENCHMARK(BM_ConstructVector2_Validated);
BENCHMARK(BM_ConstructVector2_Direct);
BENCHMARK(BM_GetNamedX_Checked);
BENCHMARK(BM_GetNamedX_Validated);
BENCHMARK(BM_GetNamedX_Direct);
BENCHMARK(BM_SetIndexedFloat32_Checked);
BENCHMARK(BM_SetIndexedFloat32_Validated);
BENCHMARK(BM_SetIndexedFloat32_Direct);
BENCHMARK(BM_IterateArray_Checked);
BENCHMARK(BM_IterateArray_Direct);
