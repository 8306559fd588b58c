// Number text and number parsing against the C and C++ libraries, side by side: fixed-point
// text (String::num against snprintf), shortest text (String::num_scientific against
// std::to_chars), integer text (itos against std::to_chars) and parsing (to_float against
// strtod, to_int against strtoll). The library sides write into stack buffers, so they measure
// the conversion alone; the String sides include building the result String.

#include "core/string/ustring.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int COUNT = 1024;

std::vector<double> sample_doubles() {
	std::mt19937_64 rng(42);
	std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
	std::vector<double> values(COUNT);
	for (double &v : values) {
		v = mantissa(rng);
	}
	return values;
}

std::vector<int64_t> sample_ints() {
	std::mt19937_64 rng(43);
	std::vector<int64_t> values(COUNT);
	for (int64_t &v : values) {
		v = int64_t(rng()) >> (rng() % 60);
	}
	return values;
}

void NumFixedDefault(benchmark::State &p_state) {
	const std::vector<double> values = sample_doubles();
	for (auto _ : p_state) {
		for (double v : values) {
			benchmark::DoNotOptimize(String::num(v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(NumFixedDefault);

void SnprintfFixed12(benchmark::State &p_state) {
	const std::vector<double> values = sample_doubles();
	char buffer[400];
	for (auto _ : p_state) {
		for (double v : values) {
			benchmark::DoNotOptimize(snprintf(buffer, sizeof(buffer), "%.*f", 12, v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(SnprintfFixed12);

void NumScientific(benchmark::State &p_state) {
	const std::vector<double> values = sample_doubles();
	for (auto _ : p_state) {
		for (double v : values) {
			benchmark::DoNotOptimize(String::num_scientific(v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(NumScientific);

void ToCharsShortest(benchmark::State &p_state) {
	const std::vector<double> values = sample_doubles();
	char buffer[64];
	for (auto _ : p_state) {
		for (double v : values) {
			benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToCharsShortest);

void Itos(benchmark::State &p_state) {
	const std::vector<int64_t> values = sample_ints();
	for (auto _ : p_state) {
		for (int64_t v : values) {
			benchmark::DoNotOptimize(itos(v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(Itos);

void ToCharsInt(benchmark::State &p_state) {
	const std::vector<int64_t> values = sample_ints();
	char buffer[32];
	for (auto _ : p_state) {
		for (int64_t v : values) {
			benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToCharsInt);

void ToFloat(benchmark::State &p_state) {
	std::vector<String> texts;
	for (double v : sample_doubles()) {
		texts.push_back(String::num_scientific(v));
	}
	for (auto _ : p_state) {
		for (const String &t : texts) {
			benchmark::DoNotOptimize(t.to_float());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToFloat);

void Strtod(benchmark::State &p_state) {
	std::vector<std::string> texts;
	for (double v : sample_doubles()) {
		texts.push_back(String::num_scientific(v).utf8().get_data());
	}
	for (auto _ : p_state) {
		for (const std::string &t : texts) {
			benchmark::DoNotOptimize(strtod(t.c_str(), nullptr));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(Strtod);

void ToInt(benchmark::State &p_state) {
	std::vector<String> texts;
	for (int64_t v : sample_ints()) {
		texts.push_back(itos(v));
	}
	for (auto _ : p_state) {
		for (const String &t : texts) {
			benchmark::DoNotOptimize(t.to_int());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToInt);

void Strtoll(benchmark::State &p_state) {
	std::vector<std::string> texts;
	for (int64_t v : sample_ints()) {
		texts.push_back(std::to_string(v));
	}
	for (auto _ : p_state) {
		for (const std::string &t : texts) {
			benchmark::DoNotOptimize(strtoll(t.c_str(), nullptr, 10));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(Strtoll);

} // namespace
