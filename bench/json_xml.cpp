// JSON and XML reading and writing against established libraries, on the same seeded data: a
// document of about 5 MB of nested objects, arrays, numbers and strings, written once as compact
// JSON text and once as XML (elements with attributes and text). JSON is parsed by the engine's
// JSON into Variants and by RapidJSON, nlohmann::json and simdjson into their own document
// trees (simdjson parses only); the trees are written back as text by the engine, RapidJSON and
// nlohmann::json. XML is walked node by node by XMLParser (names, attributes and text decoded)
// and parsed into document trees by pugixml and tinyxml2. Throughput is per byte of the text.
//
// The same work on every side: a parse builds the whole tree and the tree is freed within the
// iteration; a write walks the tree parsed from the same text, members in document order (the
// engine's key sorting is off). The engine reads and writes String text (32-bit characters);
// the "FromUTF8" and "ToUTF8" forms add the conversion from and to the UTF-8 bytes the other
// libraries read and write. "EngineHeapBlocksOnly" is no parse: it allocates and frees the heap
// blocks of one engine parse, the part of the engine's time no parser change can remove while
// every string and container is a heap block of its own.

#include "core/io/json.h"
#include "core/io/xml_parser.h"
#include "core/math/random_pcg.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include "bench/random_document.h"
#include "bench/variant_bench_setup.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t DOCUMENT_BYTES = 5 * 1024 * 1024;

constexpr const char *JSON_SYLLABLES[] = { "ka", "ru", "mi", "to", "sen", "do", "la", "vi", "zo", " ", "\u00e9", "&" };

// Leaves: a word, an integral number, a number with three decimals, a bool. Numbers are
// floats, as JSON reads them back.
Variant json_leaf(RandomPCG &r_rng, const DocumentShape &p_shape, uint32_t p_kind) {
	switch (p_kind) {
		case 0:
			return random_document_word(r_rng, p_shape);
		case 1:
			return double(int64_t(r_rng.rand()) - 2000000000);
		case 2:
			return double(int(r_rng.rand(2000001)) - 1000000) / 1000.0;
		default:
			return r_rng.rand(2) == 0;
	}
}

constexpr DocumentShape JSON_SHAPE = { 4, 4, 8, JSON_SYLLABLES, 12, 2, 8, &json_leaf };

// The JSON text: an array of random values until it reaches the size.
const std::string &json_document() {
	static const std::string document = []() {
		RandomPCG rng(20261218);
		const Array root = random_document(rng, JSON_SHAPE, 1, 256, int64_t(DOCUMENT_BYTES), [](const Array &p_root) {
			return int64_t(JSON::stringify(p_root, "", false).utf8().length());
		});
		return std::string(JSON::stringify(root, "", false).utf8().get_data());
	}();
	return document;
}

void append_xml_element(std::string &r_text, RandomPCG &r_rng, int p_depth) {
	const std::string name = "n" + std::to_string(r_rng.rand(40));
	r_text += "<" + name;
	const uint32_t attribute_count = r_rng.rand(4);
	for (uint32_t i = 0; i < attribute_count; i++) {
		r_text += " a" + std::to_string(i) + "=\"" + std::to_string(int(r_rng.rand(100000)) - 50000) + "&amp;x\"";
	}
	const uint32_t child_count = p_depth > 5 ? 0 : r_rng.rand(6);
	if (child_count == 0 && r_rng.rand(3) == 0) {
		r_text += "/>";
		return;
	}
	r_text += ">";
	r_text += random_document_word(r_rng, JSON_SHAPE).replace("&", "&amp;").utf8().get_data();
	for (uint32_t i = 0; i < child_count; i++) {
		r_text += "\n";
		r_text.append(size_t(p_depth + 1), '\t');
		append_xml_element(r_text, r_rng, p_depth + 1);
	}
	r_text += "</" + name + ">";
}

const std::string &xml_document() {
	static const std::string document = []() {
		RandomPCG rng(20261218);
		std::string text = "<?xml version=\"1.0\"?>\n<root>";
		while (text.size() < DOCUMENT_BYTES) {
			text += "\n\t";
			append_xml_element(text, rng, 1);
		}
		text += "\n</root>\n";
		return text;
	}();
	return document;
}

const String &json_document_string() {
	static const String text = String::utf8(json_document().c_str(), int(json_document().size()));
	return text;
}

// ---- JSON parse ----

void BM_JSONParse_Engine(benchmark::State &state) {
	const String &text = json_document_string();
	for (auto _ : state) {
		Ref<JSON> json;
		json.instantiate();
		if (json->parse(text) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(json->get_data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json_document().size()));
}
BENCHMARK(BM_JSONParse_Engine)->Unit(benchmark::kMillisecond);

// The engine's parse as a caller holding UTF-8 bytes pays for it: decoding included.
void BM_JSONParse_EngineFromUTF8(benchmark::State &state) {
	const std::string &text = json_document();
	for (auto _ : state) {
		Ref<JSON> json;
		json.instantiate();
		json->parse(String::utf8(text.c_str(), int(text.size())));
		benchmark::DoNotOptimize(json->get_data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JSONParse_EngineFromUTF8)->Unit(benchmark::kMillisecond);

void BM_JSONParse_RapidJSON(benchmark::State &state) {
	const std::string &text = json_document();
	for (auto _ : state) {
		rapidjson::Document document;
		document.Parse(text.c_str(), text.size());
		if (document.HasParseError()) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(document.Size());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JSONParse_RapidJSON)->Unit(benchmark::kMillisecond);

void BM_JSONParse_Nlohmann(benchmark::State &state) {
	const std::string &text = json_document();
	for (auto _ : state) {
		nlohmann::json document = nlohmann::json::parse(text);
		benchmark::DoNotOptimize(document.size());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JSONParse_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_JSONParse_Simdjson(benchmark::State &state) {
	const std::string &text = json_document();
	simdjson::padded_string padded(text);
	simdjson::dom::parser parser;
	for (auto _ : state) {
		simdjson::dom::element document;
		if (parser.parse(padded).get(document) != simdjson::SUCCESS) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(document);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JSONParse_Simdjson)->Unit(benchmark::kMillisecond);

// ---- The heap blocks of the engine's parse alone ----

// The sizes of the heap blocks one engine parse of the document asks the heap layer for
// (allocations and reallocations, in order), recorded once through the layer's observer.
std::vector<size_t> *json_parse_recorded_sizes = nullptr;

void json_parse_record_size(size_t p_bytes) {
	json_parse_recorded_sizes->push_back(p_bytes);
}

const std::vector<size_t> &json_parse_block_sizes() {
	static const std::vector<size_t> sizes = []() {
		const String &text = json_document_string();
		std::vector<size_t> recorded;
		recorded.reserve(4 * 1024 * 1024);
		json_parse_recorded_sizes = &recorded;
		{
			Ref<JSON> json;
			json.instantiate();
			Memory::set_allocation_observer(&json_parse_record_size);
			json->parse(text);
			Memory::set_allocation_observer(nullptr);
		}
		json_parse_recorded_sizes = nullptr;
		return recorded;
	}();
	return sizes;
}

// What BM_JSONParse_Engine spends on the heap alone, a floor for it while every string and
// container is its own heap block: the blocks one parse asks for, of the same sizes in the
// same order, allocated through the same heap layer and then freed in that order (the order
// in which freeing the parsed tree releases them, but for the entries of each object, freed in
// slot order). Nothing is parsed, built or written.
void BM_JSONParse_EngineHeapBlocksOnly(benchmark::State &state) {
	const std::vector<size_t> &sizes = json_parse_block_sizes();
	std::vector<void *> blocks(sizes.size());
	for (auto _ : state) {
		for (size_t i = 0; i < sizes.size(); i++) {
			blocks[i] = Memory::alloc_static(sizes[i]);
		}
		benchmark::ClobberMemory();
		for (void *block : blocks) {
			Memory::free_static(block);
		}
	}
	state.counters["blocks"] = double(sizes.size());
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json_document().size()));
}
BENCHMARK(BM_JSONParse_EngineHeapBlocksOnly)->Unit(benchmark::kMillisecond);

// ---- JSON stringify ----

// The engine's tree of the document, as its parse makes it.
Variant parsed_json_document() {
	Ref<JSON> json;
	json.instantiate();
	json->parse(json_document_string());
	return json->get_data();
}

void BM_JSONStringify_Engine(benchmark::State &state) {
	const Variant data = parsed_json_document();
	size_t bytes = 0;
	for (auto _ : state) {
		const String text = JSON::stringify(data, "", false);
		bytes = size_t(text.length());
		benchmark::DoNotOptimize(text.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JSONStringify_Engine)->Unit(benchmark::kMillisecond);

// The engine's text as UTF-8 bytes, as a caller writing a file pays for it.
void BM_JSONStringify_EngineToUTF8(benchmark::State &state) {
	const Variant data = parsed_json_document();
	size_t bytes = 0;
	for (auto _ : state) {
		const CharString text = JSON::stringify(data, "", false).utf8();
		bytes = size_t(text.length());
		benchmark::DoNotOptimize(text.get_data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JSONStringify_EngineToUTF8)->Unit(benchmark::kMillisecond);

void BM_JSONStringify_RapidJSON(benchmark::State &state) {
	rapidjson::Document document;
	document.Parse(json_document().c_str(), json_document().size());
	size_t bytes = 0;
	for (auto _ : state) {
		rapidjson::StringBuffer buffer;
		rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
		document.Accept(writer);
		bytes = buffer.GetSize();
		benchmark::DoNotOptimize(buffer.GetString());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JSONStringify_RapidJSON)->Unit(benchmark::kMillisecond);

void BM_JSONStringify_Nlohmann(benchmark::State &state) {
	const nlohmann::json document = nlohmann::json::parse(json_document());
	size_t bytes = 0;
	for (auto _ : state) {
		const std::string text = document.dump();
		bytes = text.size();
		benchmark::DoNotOptimize(text.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JSONStringify_Nlohmann)->Unit(benchmark::kMillisecond);

// ---- XML parse ----

void BM_XMLParse_Engine(benchmark::State &state) {
	const std::string &text = xml_document();
	for (auto _ : state) {
		Ref<XMLParser> parser;
		parser.instantiate();
		parser->_open_buffer(reinterpret_cast<const uint8_t *>(text.data()), text.size());
		int64_t nodes = 0;
		while (parser->read() == OK) {
			nodes++;
		}
		benchmark::DoNotOptimize(nodes);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XMLParse_Engine)->Unit(benchmark::kMillisecond);

void BM_XMLParse_Pugixml(benchmark::State &state) {
	const std::string &text = xml_document();
	for (auto _ : state) {
		pugi::xml_document document;
		const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
		if (!result) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(document.first_child());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XMLParse_Pugixml)->Unit(benchmark::kMillisecond);

void BM_XMLParse_Tinyxml2(benchmark::State &state) {
	const std::string &text = xml_document();
	for (auto _ : state) {
		tinyxml2::XMLDocument document;
		if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(document.FirstChild());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XMLParse_Tinyxml2)->Unit(benchmark::kMillisecond);

} // namespace
