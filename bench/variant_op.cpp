// Variant operators in their three forms against the plain comparison they wrap: the checked
// form through Variant::evaluate (table lookup and a bool Variant), the validated form a caller
// keeps for known types, the raw form on bare values, and a bare int64_t comparison. Also the
// Variant order of mixed values, as sorting uses it.

#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int VALUES = 1024;

// The operator tables are filled at registration, before the benchmarks run.
const bool tables_ready = []() {
	StringName::setup();
	Variant::register_types();
	return true;
}();

void EvaluateChecked(benchmark::State &p_state) {
	Variant values[VALUES];
	for (int i = 0; i < VALUES; i++) {
		values[i] = (i * 7919) % VALUES;
	}
	int64_t count = 0;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			bool valid = false;
			Variant result;
			Variant::evaluate(Variant::OP_LESS, values[i - 1], values[i], result, valid);
			count += result.booleanize();
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}
BENCHMARK(EvaluateChecked);

void EvaluateValidated(benchmark::State &p_state) {
	Variant values[VALUES];
	for (int i = 0; i < VALUES; i++) {
		values[i] = (i * 7919) % VALUES;
	}
	const Variant::ValidatedOperatorEvaluator less = Variant::get_validated_operator_evaluator(Variant::OP_LESS, Variant::INT, Variant::INT);
	int64_t count = 0;
	Variant result = false;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			less(&values[i - 1], &values[i], &result);
			count += result.booleanize();
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}
BENCHMARK(EvaluateValidated);

void EvaluateRaw(benchmark::State &p_state) {
	int64_t values[VALUES];
	for (int i = 0; i < VALUES; i++) {
		values[i] = (i * 7919) % VALUES;
	}
	const Variant::PTROperatorEvaluator less = Variant::get_ptr_operator_evaluator(Variant::OP_LESS, Variant::INT, Variant::INT);
	int64_t count = 0;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			bool result;
			less(&values[i - 1], &values[i], &result);
			count += result;
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}
BENCHMARK(EvaluateRaw);

void PlainInt64Less(benchmark::State &p_state) {
	int64_t values[VALUES];
	for (int i = 0; i < VALUES; i++) {
		values[i] = (i * 7919) % VALUES;
	}
	int64_t count = 0;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			benchmark::DoNotOptimize(values);
			count += values[i - 1] < values[i];
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}
BENCHMARK(PlainInt64Less);

void VariantLessMixedTypes(benchmark::State &p_state) {
	Variant values[VALUES];
	for (int i = 0; i < VALUES; i++) {
		switch (i % 3) {
			case 0:
				values[i] = i;
				break;
			case 1:
				values[i] = double(i) / 2;
				break;
			default:
				values[i] = String::num_int64(i);
				break;
		}
	}
	int64_t count = 0;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			count += values[i - 1] < values[i];
		}
	}
	benchmark::DoNotOptimize(count);
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}
BENCHMARK(VariantLessMixedTypes);

} // namespace
