// StringName against String and std::string, side by side: making a name whose text is
// already interned, making (and releasing) a name of a new text, and comparing two equal or
// two different values. Names compare by pointer, so their comparison does not depend on
// the text's length; the texts are identifier-like, 25 characters with a shared prefix. Every
// iteration is a pass over the 1024 texts in one of eight shuffles started at a rotating
// position.

#include "core/string/string_name.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The table exists between setup and cleanup; the benchmarks run in between.
const bool names_ready = []() {
	StringName::setup();
	return true;
}();

std::string make_text(int p_index) {
	std::string text = "benchmark_property_";
	text += std::to_string(100000 + p_index);
	return text; // 25 characters.
}

constexpr int TEXT_COUNT = 1024;

// Text indices in rotating shuffles, shared by every benchmark here.
RotatingOrders<uint32_t> text_orders() {
	std::vector<uint32_t> indices(TEXT_COUNT);
	for (uint32_t i = 0; i < TEXT_COUNT; i++) {
		indices[i] = i;
	}
	return RotatingOrders<uint32_t>(indices, 8);
}

std::vector<std::string> make_texts(int p_offset) {
	std::vector<std::string> texts;
	for (int i = 0; i < TEXT_COUNT; i++) {
		texts.push_back(make_text(p_offset + i));
	}
	return texts;
}

// ---- Making a value from a C string whose text is already known ----

void BM_Create_Existing_StringName_FromCString(benchmark::State &state) {
	const std::vector<std::string> texts = make_texts(0);
	std::vector<StringName> held;
	for (const std::string &text : texts) {
		held.push_back(StringName(text.c_str()));
	}
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			StringName name(texts[i].c_str());
			benchmark::DoNotOptimize(name);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}
BENCHMARK(BM_Create_Existing_StringName_FromCString);

void BM_Create_Existing_StringName_FromString(benchmark::State &state) {
	std::vector<String> texts;
	std::vector<StringName> held;
	for (const std::string &text : make_texts(0)) {
		texts.push_back(String(text.c_str()));
		held.push_back(StringName(texts.back()));
	}
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			StringName name(texts[i]);
			benchmark::DoNotOptimize(name);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}
BENCHMARK(BM_Create_Existing_StringName_FromString);

void BM_Create_String_FromCString(benchmark::State &state) {
	const std::vector<std::string> texts = make_texts(0);
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			String text(texts[i].c_str());
			benchmark::DoNotOptimize(text);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}
BENCHMARK(BM_Create_String_FromCString);

void BM_Create_StdString_FromCString(benchmark::State &state) {
	const std::vector<std::string> texts = make_texts(0);
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			std::string text(texts[i].c_str());
			benchmark::DoNotOptimize(text);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}
BENCHMARK(BM_Create_StdString_FromCString);

// ---- Making a value of a text not yet interned (the record is made and released) ----

void BM_Create_New_StringName_FromCString(benchmark::State &state) {
	const std::vector<std::string> texts = make_texts(TEXT_COUNT);
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			StringName name(texts[i].c_str());
			benchmark::DoNotOptimize(name);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}
BENCHMARK(BM_Create_New_StringName_FromCString);

void BM_Create_New_StringName_FromString(benchmark::State &state) {
	std::vector<String> texts;
	for (const std::string &text : make_texts(TEXT_COUNT)) {
		texts.push_back(String(text.c_str()));
	}
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			StringName name(texts[i]);
			benchmark::DoNotOptimize(name);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}
BENCHMARK(BM_Create_New_StringName_FromString);

// ---- Copying a value ----

void BM_Copy_StringName(benchmark::State &state) {
	const StringName name(make_text(0).c_str());
	for (auto _ : state) {
		StringName copy = name;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_Copy_StringName);

void BM_Copy_String(benchmark::State &state) {
	const String text(make_text(0).c_str());
	for (auto _ : state) {
		String copy = text;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_Copy_String);

void BM_Copy_StdString(benchmark::State &state) {
	const std::string text = make_text(0);
	for (auto _ : state) {
		std::string copy = text;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_Copy_StdString);

// ---- Comparing two values: equal texts held separately, and texts differing at the end ----

template <typename T>
void compare_pairs(benchmark::State &state, const std::vector<T> &p_left, const std::vector<T> &p_right) {
	RotatingOrders<uint32_t> orders = text_orders();
	for (auto _ : state) {
		for (uint32_t k : orders.next()) {
			bool equal = p_left[k] == p_right[k];
			benchmark::DoNotOptimize(equal);
		}
	}
	state.SetItemsProcessed(state.iterations() * TEXT_COUNT);
}

void BM_Compare_Equal_StringName(benchmark::State &state) {
	std::vector<StringName> left, right;
	for (const std::string &text : make_texts(0)) {
		left.push_back(StringName(text.c_str()));
		right.push_back(StringName(String(text.c_str())));
	}
	compare_pairs(state, left, right);
}
BENCHMARK(BM_Compare_Equal_StringName);

void BM_Compare_Equal_String(benchmark::State &state) {
	std::vector<String> left, right;
	for (const std::string &text : make_texts(0)) {
		left.push_back(String(text.c_str()));
		right.push_back(String(text.c_str())); // Its own buffer.
	}
	compare_pairs(state, left, right);
}
BENCHMARK(BM_Compare_Equal_String);

void BM_Compare_Equal_StdString(benchmark::State &state) {
	const std::vector<std::string> left = make_texts(0);
	const std::vector<std::string> right = make_texts(0);
	compare_pairs(state, left, right);
}
BENCHMARK(BM_Compare_Equal_StdString);

void BM_Compare_Different_StringName(benchmark::State &state) {
	std::vector<StringName> left, right;
	for (int i = 0; i < TEXT_COUNT; i++) {
		left.push_back(StringName(make_text(i).c_str()));
		right.push_back(StringName(make_text(i + 1).c_str()));
	}
	compare_pairs(state, left, right);
}
BENCHMARK(BM_Compare_Different_StringName);

void BM_Compare_Different_String(benchmark::State &state) {
	std::vector<String> left, right;
	for (int i = 0; i < TEXT_COUNT; i++) {
		left.push_back(String(make_text(i).c_str()));
		right.push_back(String(make_text(i + 1).c_str()));
	}
	compare_pairs(state, left, right);
}
BENCHMARK(BM_Compare_Different_String);

void BM_Compare_Different_StdString(benchmark::State &state) {
	const std::vector<std::string> left = make_texts(0);
	const std::vector<std::string> right = make_texts(1);
	compare_pairs(state, left, right);
}
BENCHMARK(BM_Compare_Different_StdString);

} // namespace
