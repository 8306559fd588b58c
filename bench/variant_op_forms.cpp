// The three forms of an operator against the same operation written directly in C++, for the
// operations scripts run most: int + int, float * float, Vector3 + Vector3, String + String and
// String == String. Each benchmark applies the operator to neighbouring pairs of 256 values.
//   Checked:   Variant::evaluate (table lookup, type checks, result Variant assigned).
//   Validated: the evaluator a caller keeps for known types, writing into a typed result.
//   Raw:       the evaluator on bare values.
//   Direct:    the C++ operation on the bare values.

#include "core/math/vector3.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int VALUES = 256;

const bool tables_ready = []() {
	StringName::setup();
	Variant::register_types();
	return true;
}();

template <typename T>
std::vector<T> sample_values(T (*p_make)(int)) {
	std::vector<T> values;
	values.reserve(VALUES);
	for (int i = 0; i < VALUES; i++) {
		values.push_back(p_make(i));
	}
	return values;
}

template <typename T>
void run_checked(benchmark::State &p_state, Variant::Operator p_op, const std::vector<T> &p_natives) {
	const std::vector<Variant> values(p_natives.begin(), p_natives.end());
	Variant result;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			bool valid = false;
			Variant::evaluate(p_op, values[i - 1], values[i], result, valid);
			benchmark::DoNotOptimize(valid);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}

template <typename T>
void run_validated(benchmark::State &p_state, Variant::Operator p_op, const std::vector<T> &p_natives, Variant::Type p_type, const Variant &p_result_kind) {
	const std::vector<Variant> values(p_natives.begin(), p_natives.end());
	const Variant::ValidatedOperatorEvaluator evaluator = Variant::get_validated_operator_evaluator(p_op, p_type, p_type);
	Variant result = p_result_kind;
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			evaluator(&values[i - 1], &values[i], &result);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}

template <typename T, typename R>
void run_raw(benchmark::State &p_state, Variant::Operator p_op, const std::vector<T> &p_natives, Variant::Type p_type) {
	const Variant::PTROperatorEvaluator evaluator = Variant::get_ptr_operator_evaluator(p_op, p_type, p_type);
	R result{};
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			evaluator(&p_natives[i - 1], &p_natives[i], &result);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}

template <typename T, typename R>
void run_direct(benchmark::State &p_state, const std::vector<T> &p_natives, R (*p_operation)(const T &, const T &)) {
	R result{};
	for (auto _ : p_state) {
		for (int i = 1; i < VALUES; i++) {
			benchmark::DoNotOptimize(p_natives.data());
			result = p_operation(p_natives[i - 1], p_natives[i]);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * (VALUES - 1));
}

// Registers the four forms of one operation under "<name>/<form>".
template <typename T, typename R>
void register_forms(const std::string &p_name, Variant::Operator p_op, Variant::Type p_type, T (*p_make)(int), R (*p_direct)(const T &, const T &), const Variant &p_result_kind) {
	const std::vector<T> natives = sample_values(p_make);
	benchmark::RegisterBenchmark((p_name + "/Checked").c_str(), [=](benchmark::State &p_state) { run_checked(p_state, p_op, natives); });
	benchmark::RegisterBenchmark((p_name + "/Validated").c_str(), [=](benchmark::State &p_state) { run_validated(p_state, p_op, natives, p_type, p_result_kind); });
	benchmark::RegisterBenchmark((p_name + "/Raw").c_str(), [=](benchmark::State &p_state) { run_raw<T, R>(p_state, p_op, natives, p_type); });
	benchmark::RegisterBenchmark((p_name + "/Direct").c_str(), [=](benchmark::State &p_state) { run_direct(p_state, natives, p_direct); });
}

int64_t make_int(int p_i) {
	return int64_t(p_i) * 7919 - 1000;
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

const bool forms_registered = []() {
	register_forms<int64_t, int64_t>(
		"IntAddInt", Variant::OP_ADD, Variant::INT, make_int, [](const int64_t &p_a, const int64_t &p_b) { return int64_t(uint64_t(p_a) + uint64_t(p_b)); }, Variant(int64_t(0)));
	register_forms<double, double>(
		"FloatMultiplyFloat", Variant::OP_MULTIPLY, Variant::FLOAT, make_float, [](const double &p_a, const double &p_b) { return p_a * p_b; }, Variant(0.0));
	register_forms<Vector3, Vector3>(
		"Vector3AddVector3", Variant::OP_ADD, Variant::VECTOR3, make_vector3, [](const Vector3 &p_a, const Vector3 &p_b) { return p_a + p_b; }, Variant(Vector3()));
	register_forms<String, String>(
		"StringAddString", Variant::OP_ADD, Variant::STRING, make_string, [](const String &p_a, const String &p_b) { return p_a + p_b; }, Variant(String()));
	register_forms<String, bool>(
		"StringEqualString", Variant::OP_EQUAL, Variant::STRING, make_string, [](const String &p_a, const String &p_b) { return p_a == p_b; }, Variant(false));
	return true;
}();

} // namespace
