// The Variant text form against JSON libraries, side by side on the same data: a seeded corpus
// of about 1 MB of nested arrays, dictionaries, strings, vectors and packed arrays, read with
// `str_to_var` and written with `var_to_str`, and the same data as JSON read and written by
// RapidJSON and nlohmann::json (each into and out of its own document tree). Throughput is
// reported per byte of each side's own text. Also a utility function called by name (checked),
// through its validated and raw forms, against std::sin.

#include "core/math/random_pcg.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "core/variant/variant_utility.h"

#include "bench/random_document.h"
#include "bench/variant_bench_setup.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int64_t CORPUS_CHARACTERS = 1 << 20;

constexpr const char *TEXT_SYLLABLES[] = { "ka", "ru", "mi", "to", "sen", "do", "la", "vi", "\\", "\"", "zo", " " };

// Reals with few digits, as hand-made and exported data mostly holds.
real_t random_real(RandomPCG &r_rng) {
	return real_t(int(r_rng.rand(20001)) - 10000) / 100;
}

// Leaves: a word, an integer, a vector, packed floats, packed integers.
Variant text_leaf(RandomPCG &r_rng, const DocumentShape &p_shape, uint32_t p_kind) {
	switch (p_kind) {
		case 0:
			return random_document_word(r_rng, p_shape);
		case 1:
			return int64_t(r_rng.rand()) - 2000000000;
		case 2:
			return Vector3(random_real(r_rng), random_real(r_rng), random_real(r_rng));
		case 3: {
			PackedFloat32Array floats;
			const uint32_t count = r_rng.rand(16);
			for (uint32_t i = 0; i < count; i++) {
				floats.push_back(random_real(r_rng));
			}
			return floats;
		}
		default: {
			PackedInt32Array ints;
			const uint32_t count = r_rng.rand(16);
			for (uint32_t i = 0; i < count; i++) {
				ints.push_back(int32_t(r_rng.rand(100000)));
			}
			return ints;
		}
	}
}

constexpr DocumentShape TEXT_SHAPE = { 3, 5, 6, TEXT_SYLLABLES, 12, 2, 6, &text_leaf };

// A 32-bit real as the double its shortest text stands for, so that the JSON holds the same
// digits as the engine's text.
double json_real(float p_value) {
	return String::num_scientific(p_value).to_float();
}

// The same value as JSON: vectors and packed arrays become arrays of numbers.
nlohmann::json to_json(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::ARRAY: {
			nlohmann::json array = nlohmann::json::array();
			const Array source = p_value;
			for (int i = 0; i < source.size(); i++) {
				array.push_back(to_json(source[i]));
			}
			return array;
		}
		case Variant::DICTIONARY: {
			nlohmann::json object = nlohmann::json::object();
			const Dictionary source = p_value;
			for (const Variant &key : source.keys()) {
				object[String(key).utf8().get_data()] = to_json(source[key]);
			}
			return object;
		}
		case Variant::STRING:
			return String(p_value).utf8().get_data();
		case Variant::INT:
			return int64_t(p_value);
		case Variant::VECTOR3: {
			const Vector3 v = p_value;
			return nlohmann::json::array({ json_real(v.x), json_real(v.y), json_real(v.z) });
		}
		case Variant::PACKED_FLOAT32_ARRAY: {
			nlohmann::json array = nlohmann::json::array();
			for (float f : PackedFloat32Array(p_value)) {
				array.push_back(json_real(f));
			}
			return array;
		}
		default: {
			nlohmann::json array = nlohmann::json::array();
			for (int32_t i : PackedInt32Array(p_value)) {
				array.push_back(i);
			}
			return array;
		}
	}
}

struct TextCorpus {
	Variant value;
	String text;
	std::string json;
};

const TextCorpus &corpus() {
	static const TextCorpus built = [] {
		TextCorpus result;
		RandomPCG rng(20240517);
		const Array root = random_document(rng, TEXT_SHAPE, 0, 64, CORPUS_CHARACTERS, [](const Array &p_root) {
			return int64_t(VariantUtilityFunctions::var_to_str(p_root).length());
		});
		result.value = root;
		result.text = VariantUtilityFunctions::var_to_str(root);
		result.json = to_json(root).dump();
		return result;
	}();
	return built;
}

void StrToVar(benchmark::State &p_state) {
	const String &text = corpus().text;
	for (auto _ : p_state) {
		const Variant value = VariantUtilityFunctions::str_to_var(text);
		benchmark::DoNotOptimize(&value);
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * text.length());
}
BENCHMARK(StrToVar)->Unit(benchmark::kMillisecond);

void write_text_of(benchmark::State &p_state, const Variant &p_value) {
	int64_t length = 0;
	for (auto _ : p_state) {
		const String text = VariantUtilityFunctions::var_to_str(p_value);
		length = text.length();
		benchmark::DoNotOptimize(text.ptr());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * length);
}

void VarToStr(benchmark::State &p_state) {
	write_text_of(p_state, corpus().value);
}
BENCHMARK(VarToStr)->Unit(benchmark::kMillisecond);

// The value as `str_to_var` reads it from its text, laid out in memory as the JSON documents
// the other libraries write are: built in one pass over the text.
void VarToStrRead(benchmark::State &p_state) {
	const Variant value = VariantUtilityFunctions::str_to_var(corpus().text);
	if (VariantUtilityFunctions::var_to_str(value) != corpus().text) {
		p_state.SkipWithError("The text read back writes differently.");
		return;
	}
	write_text_of(p_state, value);
}
BENCHMARK(VarToStrRead)->Unit(benchmark::kMillisecond);

void RapidJsonParse(benchmark::State &p_state) {
	const std::string &json = corpus().json;
	for (auto _ : p_state) {
		rapidjson::Document document;
		document.Parse(json.c_str(), json.size());
		benchmark::DoNotOptimize(&document);
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(json.size()));
}
BENCHMARK(RapidJsonParse)->Unit(benchmark::kMillisecond);

void RapidJsonWrite(benchmark::State &p_state) {
	const std::string &json = corpus().json;
	rapidjson::Document document;
	document.Parse(json.c_str(), json.size());
	size_t length = 0;
	for (auto _ : p_state) {
		rapidjson::StringBuffer buffer;
		rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
		document.Accept(writer);
		length = buffer.GetSize();
		benchmark::DoNotOptimize(buffer.GetString());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(length));
}
BENCHMARK(RapidJsonWrite)->Unit(benchmark::kMillisecond);

void NlohmannParse(benchmark::State &p_state) {
	const std::string &json = corpus().json;
	for (auto _ : p_state) {
		const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
		benchmark::DoNotOptimize(&document);
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(json.size()));
}
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);

void NlohmannWrite(benchmark::State &p_state) {
	const nlohmann::json document = nlohmann::json::parse(corpus().json, nullptr, false);
	size_t length = 0;
	for (auto _ : p_state) {
		const std::string text = document.dump();
		length = text.size();
		benchmark::DoNotOptimize(text.data());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(length));
}
BENCHMARK(NlohmannWrite)->Unit(benchmark::kMillisecond);

// ---- A utility function in its three forms ----

constexpr int SINES = 1024;

void SinChecked(benchmark::State &p_state) {
	const StringName name = "sin";
	Variant arguments[SINES];
	for (int i = 0; i < SINES; i++) {
		arguments[i] = double(i) / SINES;
	}
	Variant result;
	double sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < SINES; i++) {
			const Variant *argument = &arguments[i];
			Callable::CallError error;
			Variant::call_utility_function(name, &result, &argument, 1, error);
			sum += double(result);
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(int64_t(p_state.iterations()) * SINES);
}
BENCHMARK(SinChecked);

void SinValidated(benchmark::State &p_state) {
	const Variant::ValidatedUtilityFunction sine = Variant::get_validated_utility_function("sin");
	Variant arguments[SINES];
	for (int i = 0; i < SINES; i++) {
		arguments[i] = double(i) / SINES;
	}
	Variant result = 0.0;
	double sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < SINES; i++) {
			const Variant *argument = &arguments[i];
			sine(&result, &argument, 1);
			sum += double(result);
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(int64_t(p_state.iterations()) * SINES);
}
BENCHMARK(SinValidated);

void SinPointer(benchmark::State &p_state) {
	const Variant::PTRUtilityFunction sine = Variant::get_ptr_utility_function("sin");
	double arguments[SINES];
	for (int i = 0; i < SINES; i++) {
		arguments[i] = double(i) / SINES;
	}
	double sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < SINES; i++) {
			const void *argument = &arguments[i];
			double result;
			sine(&result, &argument, 1);
			sum += result;
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(int64_t(p_state.iterations()) * SINES);
}
BENCHMARK(SinPointer);

void SinStd(benchmark::State &p_state) {
	double arguments[SINES];
	for (int i = 0; i < SINES; i++) {
		arguments[i] = double(i) / SINES;
	}
	double sum = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < SINES; i++) {
			benchmark::DoNotOptimize(arguments[i]);
			sum += std::sin(arguments[i]);
		}
	}
	benchmark::DoNotOptimize(sum);
	p_state.SetItemsProcessed(int64_t(p_state.iterations()) * SINES);
}
BENCHMARK(SinStd);

} // namespace
