// Callable calls against the direct call they stand for: a method callable (object lookup
// and a call by name), the same through one bound value, and the plain virtual call of the
// object's method; plus the hash and order of method callables as connection keys use them.

#include "core/variant/callable.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

namespace {

// Names are interned between setup and cleanup; the benchmarks run in between.
const bool names_ready = []() {
	StringName::setup();
	return true;
}();

// One method, "add", that sums two ints.
class Adder : public Object {
	NMCLASS(Adder, Object);

public:
	int64_t add(int64_t p_a, int64_t p_b) { return p_a + p_b; }

protected:
	static void _bind_methods() { ClassDB::bind_method("add", &Adder::add); }
};

void CallableMethodCall(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const Callable add(adder, StringName("add"));
	const Variant a = 1;
	const Variant b = 2;
	const Variant *args[] = { &a, &b };
	for (auto _ : p_state) {
		Variant ret;
		Callable::CallError ce;
		add.callp(args, 2, ret, ce);
		benchmark::DoNotOptimize(ret);
	}
	memdelete(adder);
}
BENCHMARK(CallableMethodCall);

void CallableBoundCall(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const Variant a = 1;
	const Variant b = 2;
	const Variant *bound_args[] = { &b };
	const Callable add = Callable(adder, StringName("add")).bindp(bound_args, 1);
	const Variant *args[] = { &a };
	for (auto _ : p_state) {
		Variant ret;
		Callable::CallError ce;
		add.callp(args, 1, ret, ce);
		benchmark::DoNotOptimize(ret);
	}
	memdelete(adder);
}
BENCHMARK(CallableBoundCall);

void ObjectCallpDirect(benchmark::State &p_state) {
	Adder *adder = memnew(Adder);
	const StringName add("add");
	const Variant a = 1;
	const Variant b = 2;
	const Variant *args[] = { &a, &b };
	for (auto _ : p_state) {
		Callable::CallError ce;
		Variant ret = adder->callp(add, args, 2, ce);
		benchmark::DoNotOptimize(ret);
	}
	memdelete(adder);
}
BENCHMARK(ObjectCallpDirect);

void CallableHashAndOrder(benchmark::State &p_state) {
	const StringName name("changed");
	Callable callables[64];
	for (int i = 0; i < 64; i++) {
		callables[i] = Callable(ObjectID(uint64_t(i + 1)), name);
	}
	uint32_t acc = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < 63; i++) {
			acc += callables[i].hash() + (callables[i] < callables[i + 1] ? 1 : 0);
		}
	}
	benchmark::DoNotOptimize(acc);
}
BENCHMARK(CallableHashAndOrder);

} // namespace
