// Throughput of the Variant byte encoding on a mixed buffer of about 1 MB (numbers, strings,
// vectors, small dictionaries, nested arrays and packed arrays): encoding (measure, then
// write) and decoding, in bytes of encoding per second, beside a plain copy of the same bytes.

#include "core/io/marshalls.h"
#include "core/string/string_name.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Names are interned between setup and cleanup; the benchmarks run in between.
const bool marshalls_names_ready = []() {
	// Runs during static initialization, before main and so before a benchmark can build the
	// sample, which holds the StringName "tag". The bool only gives the initializer a place to
	// run.
	StringName::setup();
	return true;
}();

// One mixed value: an Array whose encoding is about p_bytes long.
Array marshalls_bench_value(int p_bytes) {
	Array root;
	// A running estimate, not a measurement: each case adds a fixed guess. A cycle of eight adds
	// 708, so for 1048576 the loop runs 1481 cycles (1048548), then three more values, and stops
	// at 1048612 with 11851 elements. A p_bytes of 0 gives an empty array.
	int approx = 0;
	for (int i = 0; approx < p_bytes; i++) {
		switch (i % 8) {
			case 0:
				// The 64-bit cast comes before the product, which leaves the 32-bit range from the
				// second use on: 8 * 2654435761 = 21235486088.
				root.push_back(int64_t(i) * 2654435761LL);
				approx += 12;
				break;
			case 1:
				root.push_back(double(i) * 0.37);
				approx += 12;
				break;
			case 2:
				root.push_back(String("item_") + itos(i) + " with a short description");
				approx += 40;
				break;
			case 3:
				root.push_back(Vector3(real_t(i), real_t(i) * 0.5f, -real_t(i)));
				approx += 16;
				break;
			case 4: {
				Dictionary entry;
				entry["id"] = i;
				entry["name"] = String("entity") + itos(i);
				entry["position"] = Vector2(real_t(i), real_t(-i));
				root.push_back(entry);
				approx += 100;
			} break;
			case 5: {
				Array nested = { i, true, Color(0.1f, 0.2f, 0.3f, 1.0f), StringName("tag") };
				root.push_back(nested);
				approx += 52;
			} break;
			case 6: {
				Vector<float> floats;
				floats.resize(64);
				for (int k = 0; k < 64; k++) {
					floats.write[k] = float(k) * 0.25f;
				}
				root.push_back(floats);
				// 64 floats are 256 bytes of payload; the other 8 allow for what surrounds them.
				approx += 264;
			} break;
			default: {
				Vector<uint8_t> bytes;
				bytes.resize(200);
				// The mask keeps the fill within one byte, so i = 7 and i = 263 both fill with 7.
				memset(bytes.ptrw(), i & 0xFF, 200);
				root.push_back(bytes);
				approx += 212;
			} break;
		}
	}
	return root;
}

const Array &marshalls_bench_sample() {
	// Built on the first call and then shared, so the benchmarks work on the same values.
	static const Array sample = marshalls_bench_value(1 << 20);
	return sample;
}

std::vector<uint8_t> marshalls_bench_encoded() {
	int len = 0;
	// With a null buffer encode_variant only reports the length, which sizes the vector for the
	// writing call below.
	encode_variant(marshalls_bench_sample(), nullptr, len);
	std::vector<uint8_t> out(static_cast<size_t>(len));
	encode_variant(marshalls_bench_sample(), out.data(), len);
	return out;
}

void EncodeVariantMixed1MB(benchmark::State &p_state) {
	const Variant value = marshalls_bench_sample();
	int len = 0;
	// Sizes the buffer before timing starts, so the loop pays for measuring and writing but not
	// for allocating the output.
	encode_variant(value, nullptr, len);
	std::vector<uint8_t> buffer(static_cast<size_t>(len));
	for (auto _ : p_state) {
		int measured = 0;
		encode_variant(value, nullptr, measured);
		int written = 0;
		encode_variant(value, buffer.data(), written);
		benchmark::DoNotOptimize(buffer.data());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * len);
	p_state.counters["bytes"] = double(len);
}
BENCHMARK(EncodeVariantMixed1MB)->Unit(benchmark::kMillisecond);

void DecodeVariantMixed1MB(benchmark::State &p_state) {
	const std::vector<uint8_t> bytes = marshalls_bench_encoded();
	for (auto _ : p_state) {
		// Declared inside the loop, so freeing the decoded tree is timed along with building it.
		Variant value;
		int used = 0;
		decode_variant(value, bytes.data(), int(bytes.size()), &used);
		benchmark::DoNotOptimize(&value);
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(DecodeVariantMixed1MB)->Unit(benchmark::kMillisecond);

void MemcpyMixed1MB(benchmark::State &p_state) {
	const std::vector<uint8_t> bytes = marshalls_bench_encoded();
	// Allocated once outside the loop, which leaves only the copy in the timing.
	std::vector<uint8_t> copy(bytes.size());
	for (auto _ : p_state) {
		memcpy(copy.data(), bytes.data(), bytes.size());
		benchmark::DoNotOptimize(copy.data());
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(MemcpyMixed1MB)->Unit(benchmark::kMillisecond);

} // namespace
