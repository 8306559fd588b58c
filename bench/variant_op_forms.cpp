// The three forms of an operator against the same operation written directly in C++ and
// inlined in the loop, for the operations scripts run most: int + int, int < int,
// float * float, Vector3 + Vector3, String + String and String == String. Every iteration
// pairs each of 256 values with the value a rotating stride further on, so the pairs (and the
// answers of "<") change between iterations; every form visits the same pairs.
//   Checked:   Variant::evaluate (table lookup, type checks, result Variant assigned).
//   Validated: the evaluator a caller keeps for known types, writing into a typed result.
//   Raw:       the evaluator on bare values.
//   Direct:    the C++ operation on the bare values, inlined.

#include "core/math/vector3.h"
#include "core/variant/variant.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr size_t VALUES = 256; // A power of two: the partner index wraps with a mask.

const bool tables_ready = []() {
	StringName::setup();
	Variant::register_types();
	return true;
}();

template <typename T>
std::vector<T> sample_values(T (*p_make)(int)) {
	std::vector<T> values;
	values.reserve(VALUES);
	for (size_t i = 0; i < VALUES; i++) {
		values.push_back(p_make(int(i)));
	}
	return values;
}

template <typename T>
void run_checked(benchmark::State &p_state, Variant::Operator p_op, const std::vector<T> &p_natives) {
	const std::vector<Variant> values(p_natives.begin(), p_natives.end());
	Variant result;
	RotatingStride strides(VALUES);
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			bool valid = false;
			Variant::evaluate(p_op, values[a], values[b], result, valid);
			keep_result(valid);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

template <typename T>
void run_validated(benchmark::State &p_state, Variant::Operator p_op, const std::vector<T> &p_natives, Variant::Type p_type, const Variant &p_result_kind) {
	const std::vector<Variant> values(p_natives.begin(), p_natives.end());
	const Variant::ValidatedOperatorEvaluator evaluator = Variant::get_validated_operator_evaluator(p_op, p_type, p_type);
	Variant result = p_result_kind;
	RotatingStride strides(VALUES);
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			evaluator(&values[a], &values[b], &result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

template <typename T, typename R>
void run_raw(benchmark::State &p_state, Variant::Operator p_op, const std::vector<T> &p_natives, Variant::Type p_type) {
	const Variant::PTROperatorEvaluator evaluator = Variant::get_ptr_operator_evaluator(p_op, p_type, p_type);
	R result{};
	RotatingStride strides(VALUES);
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			evaluator(&p_natives[a], &p_natives[b], &result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

// The operation is a type, not a pointer: it is inlined into the loop.
template <typename T, typename Operation>
void run_direct(benchmark::State &p_state, const std::vector<T> &p_natives) {
	RotatingStride strides(VALUES);
	for (auto _ : p_state) {
		for (auto [a, b] : strides.next()) {
			keep_result(Operation::apply(p_natives[a], p_natives[b]));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

// Registers the four forms of one operation under "<name>/<form>".
template <typename T, typename R, typename Operation>
void register_forms(const std::string &p_name, Variant::Operator p_op, Variant::Type p_type, T (*p_make)(int), const Variant &p_result_kind) {
	const std::vector<T> natives = sample_values(p_make);
	benchmark::RegisterBenchmark((p_name + "/Checked").c_str(), [=](benchmark::State &p_state) { run_checked(p_state, p_op, natives); });
	benchmark::RegisterBenchmark((p_name + "/Validated").c_str(), [=](benchmark::State &p_state) { run_validated(p_state, p_op, natives, p_type, p_result_kind); });
	benchmark::RegisterBenchmark((p_name + "/Raw").c_str(), [=](benchmark::State &p_state) { run_raw<T, R>(p_state, p_op, natives, p_type); });
	benchmark::RegisterBenchmark((p_name + "/Direct").c_str(), [=](benchmark::State &p_state) { run_direct<T, Operation>(p_state, natives); });
}

int64_t make_int(int p_i) {
	return int64_t(p_i) * 7919 % 1009 - 500;
}
double make_float(int p_i) {
	return 1.0 + p_i * 0.001;
}
Vector3 make_vector3(int p_i) {
	return Vector3(p_i, p_i * 0.5f, -p_i);
}
String make_string(int p_i) {
	return "item_" + itos(p_i % 8);
}

struct IntAdd {
	static int64_t apply(int64_t p_a, int64_t p_b) { return int64_t(uint64_t(p_a) + uint64_t(p_b)); }
};
struct IntLess {
	static bool apply(int64_t p_a, int64_t p_b) { return p_a < p_b; }
};
struct FloatMultiply {
	static double apply(double p_a, double p_b) { return p_a * p_b; }
};
struct Vector3Add {
	static Vector3 apply(const Vector3 &p_a, const Vector3 &p_b) { return p_a + p_b; }
};
struct StringAdd {
	static String apply(const String &p_a, const String &p_b) { return p_a + p_b; }
};
struct StringEqual {
	static bool apply(const String &p_a, const String &p_b) { return p_a == p_b; }
};

const bool forms_registered = []() {
	register_forms<int64_t, int64_t, IntAdd>("IntAddInt", Variant::OP_ADD, Variant::INT, make_int, Variant(int64_t(0)));
	register_forms<int64_t, bool, IntLess>("IntLessInt", Variant::OP_LESS, Variant::INT, make_int, Variant(false));
	register_forms<double, double, FloatMultiply>("FloatMultiplyFloat", Variant::OP_MULTIPLY, Variant::FLOAT, make_float, Variant(0.0));
	register_forms<Vector3, Vector3, Vector3Add>("Vector3AddVector3", Variant::OP_ADD, Variant::VECTOR3, make_vector3, Variant(Vector3()));
	register_forms<String, String, StringAdd>("StringAddString", Variant::OP_ADD, Variant::STRING, make_string, Variant(String()));
	register_forms<String, bool, StringEqual>("StringEqualString", Variant::OP_EQUAL, Variant::STRING, make_string, Variant(false));
	return true;
}();

} // namespace
