// Message lookup through TranslationServer::translate against the C library's dgettext and
// dngettext, over one 10,000-message catalogue written once as a MO file: the C library reads
// the file, the engine loads the same bytes (as a PO catalogue, and as the compact catalogue
// built from it). Each iteration is 100,000 lookups of messages in one of eight shuffles
// started at a rotating position; the plural cases also vary the count. Engine keys are the
// StringNames its callers hold, C library keys the C strings its callers hold. Compare rates
// (items per second): the cold case looks up each of the 5,000 singular messages once.

#include "core/io/translation_loader_po.h"
#include "core/string/optimized_translation.h"
#include "core/string/translation_domain.h"
#include "core/string/translation_po.h"
#include "core/string/translation_server.h"

#include "bench/bench_inputs.h"
#include "bench/variant_bench_setup.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libintl.h>
#include <string>
#include <vector>

namespace {

constexpr int CATALOGUE_SIZE = 10000;
constexpr int LOOKUPS_PER_ITERATION = 100000;
const char *const BENCH_DOMAIN = "nemra_bench";

void put_u32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out.push_back(char((p_value >> (8 * i)) & 0xff));
	}
}

struct BenchCatalogue {
	std::vector<std::string> singular;
	std::vector<std::string> plural_id;
	std::vector<std::string> plural_plural;
	std::vector<StringName> singular_names;
	std::vector<StringName> plural_id_names;
	std::vector<StringName> plural_plural_names;
	std::string mo;
};

// Half singular messages, half plural ones (two forms, French rule), sorted by source as the
// MO format expects.
BenchCatalogue make_catalogue() {
	BenchCatalogue c;
	std::vector<std::pair<std::string, std::string>> entries;
	entries.push_back({ "", "Language: fr\nPlural-Forms: nplurals=2; plural=(n > 1);\n" });
	for (int i = 0; i < CATALOGUE_SIZE / 2; i++) {
		char id[64], str[64];
		snprintf(id, sizeof(id), "Menu entry number %05d", i);
		snprintf(str, sizeof(str), "Entrée de menu numéro %05d", i);
		c.singular.push_back(id);
		entries.push_back({ id, str });
		char pid[64], ppl[64], f0[64], f1[64];
		snprintf(pid, sizeof(pid), "%%d item of kind %05d", i);
		snprintf(ppl, sizeof(ppl), "%%d items of kind %05d", i);
		snprintf(f0, sizeof(f0), "%%d objet de type %05d", i);
		snprintf(f1, sizeof(f1), "%%d objets de type %05d", i);
		c.plural_id.push_back(pid);
		c.plural_plural.push_back(ppl);
		entries.push_back({ std::string(pid) + '\0' + ppl, std::string(f0) + '\0' + f1 });
	}
	std::sort(entries.begin(), entries.end());

	const uint32_t n = uint32_t(entries.size());
	const uint32_t ids = 28;
	const uint32_t strs = ids + 8 * n;
	const uint32_t data = strs + 8 * n;
	std::string id_table, str_table, blob;
	for (const auto &e : entries) {
		put_u32(id_table, uint32_t(e.first.size()));
		put_u32(id_table, data + uint32_t(blob.size()));
		blob += e.first;
		blob.push_back('\0');
	}
	for (const auto &e : entries) {
		put_u32(str_table, uint32_t(e.second.size()));
		put_u32(str_table, data + uint32_t(blob.size()));
		blob += e.second;
		blob.push_back('\0');
	}
	put_u32(c.mo, 0x950412de);
	put_u32(c.mo, 0);
	put_u32(c.mo, n);
	put_u32(c.mo, ids);
	put_u32(c.mo, strs);
	put_u32(c.mo, 0); // No hash table: the C library searches the sorted table.
	put_u32(c.mo, 0);
	c.mo += id_table + str_table + blob;
	return c;
}

struct BenchSetup {
	BenchCatalogue catalogue;
	TranslationServer *server = nullptr;
	Ref<TranslationPO> po;
	Ref<OptimizedTranslation> optimized;
	std::vector<uint32_t> singular_indices;
	std::vector<uint32_t> plural_indices;

	BenchSetup() {
		catalogue = make_catalogue();
		for (const std::string &s : catalogue.singular) {
			catalogue.singular_names.push_back(StringName(String::utf8(s.c_str())));
		}
		for (size_t i = 0; i < catalogue.plural_id.size(); i++) {
			catalogue.plural_id_names.push_back(StringName(String::utf8(catalogue.plural_id[i].c_str())));
			catalogue.plural_plural_names.push_back(StringName(String::utf8(catalogue.plural_plural[i].c_str())));
		}
		for (uint32_t i = 0; i < LOOKUPS_PER_ITERATION; i++) {
			singular_indices.push_back(i % uint32_t(catalogue.singular.size()));
			plural_indices.push_back(i % uint32_t(catalogue.plural_id.size()));
		}

		server = memnew(TranslationServer);
		server->set_locale("fr");
		Vector<uint8_t> bytes;
		bytes.resize(int64_t(catalogue.mo.size()));
		memcpy(bytes.ptrw(), catalogue.mo.data(), catalogue.mo.size());
		Ref<Resource> res = TranslationLoaderPO::load_translation_from_buffer(bytes, "bench.mo");
		po = Ref<TranslationPO>(cast_to<TranslationPO>(res.ptr()));
		optimized.instantiate();
		optimized->generate(po);

		// The C library's side: the same file under <dir>/fr/LC_MESSAGES, chosen by LANGUAGE.
		const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nemra-bench-translation-" + std::to_string(getpid()));
		std::filesystem::create_directories(dir / "fr" / "LC_MESSAGES");
		FILE *f = fopen((dir / "fr" / "LC_MESSAGES" / (std::string(BENCH_DOMAIN) + ".mo")).c_str(), "wb");
		fwrite(catalogue.mo.data(), 1, catalogue.mo.size(), f);
		fclose(f);
		setlocale(LC_ALL, "C.UTF-8");
		setenv("LANGUAGE", "fr", 1);
		bindtextdomain(BENCH_DOMAIN, dir.c_str());
		bind_textdomain_codeset(BENCH_DOMAIN, "UTF-8");
	}

	// Before the name table goes at exit.
	~BenchSetup() {
		po.unref();
		optimized.unref();
		memdelete(server);
		catalogue = BenchCatalogue();
	}
};

BenchSetup &bench_setup() {
	static BenchSetup setup;
	return setup;
}

void use_catalogue(const Ref<Translation> &p_translation) {
	TranslationServer *server = bench_setup().server;
	server->clear();
	server->add_translation(p_translation);
}

void BM_Translate_Engine(benchmark::State &state, bool p_optimized) {
	BenchSetup &s = bench_setup();
	use_catalogue(p_optimized ? Ref<Translation>(s.optimized) : Ref<Translation>(s.po));
	if (s.server->translate(s.catalogue.singular_names[0]) == s.catalogue.singular_names[0]) {
		state.SkipWithError("catalogue not loaded");
		return;
	}
	RotatingOrders<uint32_t> orders(s.singular_indices, 8);
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			benchmark::DoNotOptimize(s.server->translate(s.catalogue.singular_names[i]));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * LOOKUPS_PER_ITERATION);
}

void BM_Translate_Plain_Engine(benchmark::State &state) {
	BM_Translate_Engine(state, false);
}

void BM_Translate_Optimized_Engine(benchmark::State &state) {
	BM_Translate_Engine(state, true);
}

// Every message looked up once right after the compact catalogue's arrays were set again, so
// each lookup decodes and interns its text: the cost before the catalogue has warmed up.
void BM_Translate_Optimized_Cold_Engine(benchmark::State &state) {
	BenchSetup &s = bench_setup();
	use_catalogue(s.optimized);
	const Variant strings = s.optimized->get("strings");
	std::vector<uint32_t> all(s.catalogue.singular.size());
	for (uint32_t i = 0; i < uint32_t(all.size()); i++) {
		all[i] = i;
	}
	RotatingOrders<uint32_t> orders(all, 8);
	for (auto _ : state) {
		state.PauseTiming();
		s.optimized->set("strings", strings); // Forgets the decoded texts.
		state.ResumeTiming();
		for (uint32_t i : orders.next()) {
			benchmark::DoNotOptimize(s.server->translate(s.catalogue.singular_names[i]));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(all.size()));
}

void BM_Translate_Dgettext(benchmark::State &state) {
	BenchSetup &s = bench_setup();
	if (std::string(dgettext(BENCH_DOMAIN, s.catalogue.singular[0].c_str())) == s.catalogue.singular[0]) {
		state.SkipWithError("the C library found no catalogue");
		return;
	}
	RotatingOrders<uint32_t> orders(s.singular_indices, 8);
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			benchmark::DoNotOptimize(dgettext(BENCH_DOMAIN, s.catalogue.singular[i].c_str()));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * LOOKUPS_PER_ITERATION);
}

void BM_TranslatePlural_Engine(benchmark::State &state) {
	BenchSetup &s = bench_setup();
	use_catalogue(s.po);
	RotatingOrders<uint32_t> orders(s.plural_indices, 8);
	int n = 0;
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			n = (n + 1) % 7;
			benchmark::DoNotOptimize(s.server->translate_plural(s.catalogue.plural_id_names[i], s.catalogue.plural_plural_names[i], n));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * LOOKUPS_PER_ITERATION);
}

void BM_TranslatePlural_Dngettext(benchmark::State &state) {
	BenchSetup &s = bench_setup();
	RotatingOrders<uint32_t> orders(s.plural_indices, 8);
	int n = 0;
	for (auto _ : state) {
		for (uint32_t i : orders.next()) {
			n = (n + 1) % 7;
			benchmark::DoNotOptimize(dngettext(BENCH_DOMAIN, s.catalogue.plural_id[i].c_str(), s.catalogue.plural_plural[i].c_str(), n));
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * LOOKUPS_PER_ITERATION);
}

} // namespace

BENCHMARK(BM_Translate_Plain_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Translate_Optimized_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Translate_Optimized_Cold_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Translate_Dgettext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslatePlural_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslatePlural_Dngettext)->Unit(benchmark::kMillisecond);
