// Variant "<" in its three forms against the plain comparison it wraps: the checked form
// through Variant::evaluate (table lookup, type checks, a bool assigned to the result), the
// validated form a caller keeps for known types, the raw form on bare values, and a bare
// int64_t comparison inlined in the loop. Every side reads its answer the same way (the bool
// in place, inline) and counts the true ones; the pairs compared change every iteration. Also
// the Variant order of mixed values, as sorting uses it.

#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t VALUES = 1024; // A power of two: the partner index wraps with a mask.

// The operator tables are filled at registration, before the benchmarks run.
const bool tables_ready = []() {
	StringName::setup();
	Variant::register_types();
	return true;
}();

std::vector<int64_t> less_operands() {
	std::vector<int64_t> values(VALUES);
	for (size_t i = 0; i < VALUES; i++) {
		values[i] = int64_t((i * 7919) % VALUES);
	}
	return values;
}

void EvaluateChecked(benchmark::State &p_state) {
	const std::vector<int64_t> natives = less_operands();
	const std::vector<Variant> values(natives.begin(), natives.end());
	RotatingStride strides(VALUES);
	Variant result = false;
	int64_t count = 0;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			bool valid = false;
			Variant::evaluate(Variant::OP_LESS, values[a], values[b], result, valid);
			count += *VariantPayload::get<bool>(&result);
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}
BENCHMARK(EvaluateChecked);

void EvaluateValidated(benchmark::State &p_state) {
	const std::vector<int64_t> natives = less_operands();
	const std::vector<Variant> values(natives.begin(), natives.end());
	const Variant::ValidatedOperatorEvaluator less = Variant::get_validated_operator_evaluator(Variant::OP_LESS, Variant::INT, Variant::INT);
	RotatingStride strides(VALUES);
	Variant result = false;
	int64_t count = 0;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			less(&values[a], &values[b], &result);
			count += *VariantPayload::get<bool>(&result);
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}
BENCHMARK(EvaluateValidated);

void EvaluateRaw(benchmark::State &p_state) {
	const std::vector<int64_t> values = less_operands();
	const Variant::PTROperatorEvaluator less = Variant::get_ptr_operator_evaluator(Variant::OP_LESS, Variant::INT, Variant::INT);
	RotatingStride strides(VALUES);
	bool result = false;
	int64_t count = 0;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			less(&values[a], &values[b], &result);
			count += result;
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}
BENCHMARK(EvaluateRaw);

void PlainInt64Less(benchmark::State &p_state) {
	const std::vector<int64_t> values = less_operands();
	RotatingStride strides(VALUES);
	int64_t count = 0;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			count += values[a] < values[b];
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}
BENCHMARK(PlainInt64Less);

void VariantLessMixedTypes(benchmark::State &p_state) {
	std::vector<Variant> values(VALUES);
	for (size_t i = 0; i < VALUES; i++) {
		switch (i % 3) {
			case 0:
				values[i] = int64_t(i);
				break;
			case 1:
				values[i] = double(i) / 2;
				break;
			default:
				values[i] = String::num_int64(int64_t(i));
				break;
		}
	}
	RotatingStride strides(VALUES);
	int64_t count = 0;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			count += values[a] < values[b];
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}
BENCHMARK(VariantLessMixedTypes);

} // namespace
