// The three forms of a built-in method against the same operation called directly in C++:
// String `find` and `length`, and Vector2 `dot`. Each benchmark runs the method on 256
// different values (texts of varied length with the sought text at varied places; vector pairs).
//   ByName:    Variant::callp (name lookup, defaults, conversion, result Variant assigned).
//   Validated: the validated form a compiled script keeps, writing into a typed result.
//   Pointer:   the pointer form an extension keeps, on bare values.
//   Direct:    the C++ operation on the bare values.
// Vector2's methods are not registered yet: its `dot` uses the pointer form the binder makes for
// it, the one its registration will store.

#include "bench/variant_bench_setup.h"
#include "core/math/vector2.h"
#include "core/variant/variant.h"
#include "core/variant/variant_call_bind.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int VALUES = 256;

// Texts of 8 to 71 characters holding "needle" (three in four), at varied places; the sought
// texts vary too, some found, some not.
struct FindInputs {
	std::vector<String> texts;
	std::vector<String> needles;
	std::vector<Variant> text_values;
	std::vector<Variant> needle_values;

	FindInputs() {
		for (int i = 0; i < VALUES; i++) {
			String text;
			const int length = 8 + (i * 37) % 64;
			for (int c = 0; c < length; c++) {
				text += char32_t('a' + (i + c * 7) % 23);
			}
			if (i % 4 != 0) {
				text = text.insert((i * 13) % length, "needle");
			}
			texts.push_back(text);
			static const char *sought[] = { "needle", "eedl", "needles", "dle" };
			needles.push_back(String(sought[i % 4]));
			text_values.push_back(text);
			needle_values.push_back(needles.back());
		}
	}
};

const FindInputs &find_inputs() {
	static const FindInputs inputs;
	return inputs;
}

void find_by_name(benchmark::State &p_state) {
	const FindInputs &in = find_inputs();
	std::vector<Variant> bases = in.text_values;
	const StringName method("find");
	Variant result;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			const Variant *args[] = { &in.needle_values[i] };
			Callable::CallError error;
			bases[i].callp(method, args, 1, result, error);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void find_validated(benchmark::State &p_state) {
	const FindInputs &in = find_inputs();
	std::vector<Variant> bases = in.text_values;
	const Variant::ValidatedBuiltinMethodFn find = Variant::get_validated_builtin_method(Variant::STRING, StringName("find"));
	const Variant from = 0;
	Variant result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			const Variant *args[] = { &in.needle_values[i], &from };
			find(&bases[i], args, 2, &result);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void find_pointer(benchmark::State &p_state) {
	const FindInputs &in = find_inputs();
	std::vector<String> texts = in.texts;
	const Variant::PtrBuiltinMethodFn find = Variant::get_ptr_builtin_method(Variant::STRING, StringName("find"));
	const int64_t from = 0;
	int64_t result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			const void *args[] = { &in.needles[i], &from };
			find(&texts[i], args, &result, 2);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void find_direct(benchmark::State &p_state) {
	const FindInputs &in = find_inputs();
	int64_t result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			result = in.texts[i].find(in.needles[i], 0);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void length_by_name(benchmark::State &p_state) {
	std::vector<Variant> bases = find_inputs().text_values;
	const StringName method("length");
	Variant result;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			Callable::CallError error;
			bases[i].callp(method, nullptr, 0, result, error);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void length_validated(benchmark::State &p_state) {
	std::vector<Variant> bases = find_inputs().text_values;
	const Variant::ValidatedBuiltinMethodFn length = Variant::get_validated_builtin_method(Variant::STRING, StringName("length"));
	Variant result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			length(&bases[i], nullptr, 0, &result);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void length_pointer(benchmark::State &p_state) {
	std::vector<String> texts = find_inputs().texts;
	const Variant::PtrBuiltinMethodFn length = Variant::get_ptr_builtin_method(Variant::STRING, StringName("length"));
	int64_t result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			length(&texts[i], nullptr, &result, 0);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void length_direct(benchmark::State &p_state) {
	const std::vector<String> &texts = find_inputs().texts;
	int64_t result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			result = texts[i].length();
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

std::vector<Vector2> dot_inputs() {
	std::vector<Vector2> vectors;
	for (int i = 0; i < VALUES + 1; i++) {
		vectors.push_back(Vector2(i * 0.25f - 3.0f, 1.5f - i * 0.125f));
	}
	return vectors;
}

void dot_pointer(benchmark::State &p_state) {
	std::vector<Vector2> vectors = dot_inputs();
	const Variant::PtrBuiltinMethodFn dot = &BuiltinMethod<&Vector2::dot, BuiltinBase<Vector2>>::ptrcall;
	double result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			const void *args[] = { &vectors[i + 1] };
			dot(&vectors[i], args, &result, 1);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

void dot_direct(benchmark::State &p_state) {
	const std::vector<Vector2> vectors = dot_inputs();
	double result = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < VALUES; i++) {
			result = vectors[i].dot(vectors[i + 1]);
			benchmark::DoNotOptimize(&result);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * VALUES);
}

} // namespace

BENCHMARK(find_by_name)->Name("StringFind/ByName");
BENCHMARK(find_validated)->Name("StringFind/Validated");
BENCHMARK(find_pointer)->Name("StringFind/Pointer");
BENCHMARK(find_direct)->Name("StringFind/Direct");
BENCHMARK(length_by_name)->Name("StringLength/ByName");
BENCHMARK(length_validated)->Name("StringLength/Validated");
BENCHMARK(length_pointer)->Name("StringLength/Pointer");
BENCHMARK(length_direct)->Name("StringLength/Direct");
BENCHMARK(dot_pointer)->Name("Vector2Dot/Pointer");
BENCHMARK(dot_direct)->Name("Vector2Dot/Direct");
