// Callable calls against the direct call they stand for: a method callable (object lookup
// and a call by name), the same through one bound value, Object::callp by name, and the C++
// method itself called directly (inlined). Each iteration makes 256 calls on argument pairs
// that change between iterations. Plus the hash and order of method callables as connection
// keys use them.

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t CALLS = 256; // A power of two: the partner index wraps with a mask.

// Names are interned between setup and cleanup; the benchmarks run in between.
const bool names_ready = []() {
	StringName::setup();
	return true;
}();

// One method, "add", that sums two ints; scripts reach it by name, C++ calls `add` directly.
class Adder : public Object {
	NMCLASS(Adder, Object);

public:
	int64_t add(int64_t p_a, int64_t p_b) const { return int64_t(uint64_t(p_a) + uint64_t(p_b)); }

protected:
	static void _bind_methods() { ClassDB::bind_method("add", &Adder::add); }
};

std::vector<int64_t> call_operands() {
	std::vector<int64_t> values(CALLS);
	for (size_t i = 0; i < CALLS; i++) {
		values[i] = int64_t(i * 7919 % 1009);
	}
	return values;
}

void CallableMethodCall(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const Callable add(adder, StringName("add"));
	const std::vector<int64_t> natives = call_operands();
	const std::vector<Variant> values(natives.begin(), natives.end());
	RotatingStride strides(CALLS);
	Variant ret;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			const Variant *args[] = { &values[a], &values[b] };
			Callable::CallError ce;
			add.callp(args, 2, ret, ce);
		}
	}
	benchmark::DoNotOptimize(ret);
	p_state.SetItemsProcessed(p_state.iterations() * CALLS);
	memdelete(adder);
}
BENCHMARK(CallableMethodCall);

// The bound value is fixed; the argument passed changes.
void CallableBoundCall(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const Variant bound = 2;
	const Variant *bound_args[] = { &bound };
	const Callable add = Callable(adder, StringName("add")).bindp(bound_args, 1);
	const std::vector<int64_t> natives = call_operands();
	const std::vector<Variant> values(natives.begin(), natives.end());
	RotatingStride strides(CALLS);
	Variant ret;
	for (auto _ : p_state) {
		for (auto pair : strides.next()) {
			const Variant *args[] = { &values[pair.second] };
			Callable::CallError ce;
			add.callp(args, 1, ret, ce);
		}
	}
	benchmark::DoNotOptimize(ret);
	p_state.SetItemsProcessed(p_state.iterations() * CALLS);
	memdelete(adder);
}
BENCHMARK(CallableBoundCall);

void ObjectCallpByName(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const StringName add("add");
	const std::vector<int64_t> natives = call_operands();
	const std::vector<Variant> values(natives.begin(), natives.end());
	RotatingStride strides(CALLS);
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			const Variant *args[] = { &values[a], &values[b] };
			Callable::CallError ce;
			Variant ret = adder->callp(add, args, 2, ce);
			benchmark::DoNotOptimize(ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * CALLS);
	memdelete(adder);
}
BENCHMARK(ObjectCallpByName);

// The baseline: the method the callables stand for, called from C++.
void DirectMethodCall(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const std::vector<int64_t> values = call_operands();
	RotatingStride strides(CALLS);
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			keep_result(adder->add(values[a], values[b]));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * CALLS);
	memdelete(adder);
}
BENCHMARK(DirectMethodCall);

void CallableHashAndOrder(benchmark::State &p_state) {
	const StringName name("changed");
	std::vector<Callable> callables(CALLS);
	for (size_t i = 0; i < CALLS; i++) {
		callables[i] = Callable(ObjectID(uint64_t(i * 7919 % 1009 + 1)), name);
	}
	RotatingStride strides(CALLS);
	uint32_t acc = 0;
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			acc += callables[a].hash() + (callables[a] < callables[b] ? 1 : 0);
		}
	}
	benchmark::DoNotOptimize(acc);
	p_state.SetItemsProcessed(p_state.iterations() * CALLS);
}
BENCHMARK(CallableHashAndOrder);

} // namespace
