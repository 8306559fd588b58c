// Number text and number parsing against the C and C++ libraries, side by side: fixed-point
// text (String::num against snprintf), shortest text (String::num_scientific against
// std::to_chars), integer text (itos against std::to_chars) and parsing (to_float against
// strtod, to_int against strtoll). Both sides of a text conversion end with an owned text: the
// library sides write into a stack buffer and then build a std::u32string from it (the engine's
// String holds UTF-32 too); the "Buffer" forms show the library conversion alone. Every pass
// visits the values in one of eight shuffles started at a rotating position.

#include "core/string/ustring.h"

#include "bench/bench_inputs.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Each pass converts this many values. Both sample functions size their vectors by it and every
// SetItemsProcessed multiplies by it, so the reported rate counts single conversions and stays
// right only while the two agree.
constexpr int COUNT = 1024;
// Shared by all the benchmarks below, so that both sides of a comparison run through the same
// number of orders.
constexpr size_t NUMBER_SHUFFLES = 8;

// The fixed seed makes every call return the same values in [-1000, 1000), so an engine benchmark
// and its library counterpart convert identical input.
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
		// Shifting by 0 to 59 bits spreads the magnitudes, and so the text lengths: a shift of 0
		// keeps the full 64-bit range, while 59 leaves only -16 to 15. The shift is made on the
		// signed value, so negative numbers stay negative.
		v = int64_t(rng()) >> (rng() % 60);
	}
	return values;
}

void NumFixedDefault(benchmark::State &p_state) {
	// Sampling and shuffling happen before the timed loop, here and in the benchmarks below.
	RotatingOrders<double> values(sample_doubles(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (double v : values.next()) {
			benchmark::DoNotOptimize(String::num(v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(NumFixedDefault);

void SnprintfFixed12(benchmark::State &p_state) {
	RotatingOrders<double> values(sample_doubles(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (double v : values.next()) {
			// Large enough for any finite double at 12 decimals: the longest takes a sign, 309
			// digits, the point, 12 decimals and the terminator, 324 bytes. The sampled values
			// need 18 characters at most.
			char buffer[400];
			const int length = snprintf(buffer, sizeof(buffer), "%.*f", 12, v);
			// snprintf's result leaves out the terminator, so the range holds just the text. Each
			// char widens to one char32_t, which is exact because the text is ASCII.
			std::u32string text(buffer, buffer + length);
			benchmark::DoNotOptimize(text.data());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(SnprintfFixed12);

void NumScientific(benchmark::State &p_state) {
	RotatingOrders<double> values(sample_doubles(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (double v : values.next()) {
			benchmark::DoNotOptimize(String::num_scientific(v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(NumScientific);

void ToCharsShortest(benchmark::State &p_state) {
	RotatingOrders<double> values(sample_doubles(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (double v : values.next()) {
			char buffer[64];
			// to_chars writes no terminator, so the returned end pointer is the only mark of the
			// text's length. The shortest form of a double takes at most 24 characters, as in
			// -1.7976931348623157e+308.
			char *end = std::to_chars(buffer, buffer + sizeof(buffer), v).ptr;
			std::u32string text(static_cast<const char *>(buffer), static_cast<const char *>(end));
			benchmark::DoNotOptimize(text.data());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToCharsShortest);

void ToCharsShortestBuffer(benchmark::State &p_state) {
	RotatingOrders<double> values(sample_doubles(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (double v : values.next()) {
			char buffer[64];
			// No string is built here, so the gap to ToCharsShortest is the cost of making and
			// freeing the std::u32string.
			benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToCharsShortestBuffer);

void Itos(benchmark::State &p_state) {
	RotatingOrders<int64_t> values(sample_ints(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (int64_t v : values.next()) {
			benchmark::DoNotOptimize(itos(v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(Itos);

void ToCharsInt(benchmark::State &p_state) {
	RotatingOrders<int64_t> values(sample_ints(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (int64_t v : values.next()) {
			// The longest int64_t text, -9223372036854775808, has 20 characters.
			char buffer[32];
			char *end = std::to_chars(buffer, buffer + sizeof(buffer), v).ptr;
			std::u32string text(static_cast<const char *>(buffer), static_cast<const char *>(end));
			benchmark::DoNotOptimize(text.data());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToCharsInt);

void ToCharsIntBuffer(benchmark::State &p_state) {
	RotatingOrders<int64_t> values(sample_ints(), NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (int64_t v : values.next()) {
			char buffer[32];
			benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), v));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToCharsIntBuffer);

// The texts are made before timing starts, so the loop measures parsing alone. Strtod builds its
// texts with the same num_scientific call, so both parsers read the same digits.
void ToFloat(benchmark::State &p_state) {
	std::vector<String> texts;
	for (double v : sample_doubles()) {
		texts.push_back(String::num_scientific(v));
	}
	RotatingOrders<String> orders(texts, NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (const String &t : orders.next()) {
			benchmark::DoNotOptimize(t.to_float());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToFloat);

void Strtod(benchmark::State &p_state) {
	std::vector<std::string> texts;
	for (double v : sample_doubles()) {
		// The temporary that utf8() returns lives until the end of this statement, by which time
		// push_back has stored its own std::string copy.
		texts.push_back(String::num_scientific(v).utf8().get_data());
	}
	RotatingOrders<std::string> orders(texts, NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (const std::string &t : orders.next()) {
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
	RotatingOrders<String> orders(texts, NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (const String &t : orders.next()) {
			benchmark::DoNotOptimize(t.to_int());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(ToInt);

// Parses the decimal text of the same sample_ints values as ToInt, with the base fixed at 10 so
// that no prefix detection takes place.
void Strtoll(benchmark::State &p_state) {
	std::vector<std::string> texts;
	for (int64_t v : sample_ints()) {
		texts.push_back(std::to_string(v));
	}
	RotatingOrders<std::string> orders(texts, NUMBER_SHUFFLES);
	for (auto _ : p_state) {
		for (const std::string &t : orders.next()) {
			benchmark::DoNotOptimize(strtoll(t.c_str(), nullptr, 10));
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * COUNT);
}
BENCHMARK(Strtoll);

} // namespace
