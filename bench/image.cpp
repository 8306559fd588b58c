// Image resizing, mipmap generation and format conversion against their peers: stb_image_resize
// (compiled here, with the engine's flags) with the filter closest to each interpolation, and a
// plain loop for RGBA8 to RGBAF and back. Every case starts from a plain 1024 x 1024 RGBA8
// picture and cycles through four different ones, so no iteration sees the input of the last.
//
// Filters: nearest against stb's box filter (its cheapest; stb has no point sampling),
// bilinear and trilinear against stb's triangle filter, cubic against Catmull-Rom (the same
// a = -0.5 cubic), Lanczos against Catmull-Rom too (stb has no Lanczos; its widest sharp
// filter). Trilinear starts without mipmaps, so it builds its own temporary chain, as stb
// filters the full picture. Each engine call allocates its result; stb writes into a buffer
// made before the loop.

#include "core/core_globals.h"
#include "core/io/image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#undef STB_IMAGE_RESIZE_IMPLEMENTATION

namespace {

constexpr int SOURCE_SIZE = 1024;
constexpr int SOURCE_COUNT = 4;

// Images are objects whose names are interned; the names are set up before the benchmarks run.
// The class names interned on first use are let go at exit, after the run: no leak report then.
const bool names_ready = []() {
	StringName::setup();
	CoreGlobals::leak_reporting_enabled = false;
	return true;
}();

// A smooth picture with noise on top, different for each seed.
std::vector<uint8_t> make_picture(int p_seed) {
	std::vector<uint8_t> pixels(size_t(SOURCE_SIZE) * SOURCE_SIZE * 4);
	uint32_t state = 0x12345678u + uint32_t(p_seed) * 0x9E3779B9u;
	for (int y = 0; y < SOURCE_SIZE; y++) {
		for (int x = 0; x < SOURCE_SIZE; x++) {
			state = state * 1664525u + 1013904223u;
			uint8_t *p = &pixels[(size_t(y) * SOURCE_SIZE + x) * 4];
			p[0] = uint8_t((x + p_seed * 40) ^ (state >> 28));
			p[1] = uint8_t((y * 3) + (state >> 27));
			p[2] = uint8_t((x + y) / 8 + (state >> 26));
			p[3] = uint8_t(255 - (state >> 28));
		}
	}
	return pixels;
}

const std::vector<std::vector<uint8_t>> &pictures() {
	static const std::vector<std::vector<uint8_t>> all = [] {
		std::vector<std::vector<uint8_t>> list;
		for (int i = 0; i < SOURCE_COUNT; i++) {
			list.push_back(make_picture(i));
		}
		return list;
	}();
	return all;
}

// The same pictures as images, made per benchmark run: they must be gone before the engine's
// names are torn down at exit, so none lives in a static.
std::vector<Ref<Image>> make_images() {
	std::vector<Ref<Image>> list;
	for (const std::vector<uint8_t> &pixels : pictures()) {
		Vector<uint8_t> data;
		data.resize(int64_t(pixels.size()));
		memcpy(data.ptrw(), pixels.data(), pixels.size());
		list.push_back(Image::create_from_data(SOURCE_SIZE, SOURCE_SIZE, false, Image::FORMAT_RGBA8, data));
	}
	return list;
}

void BM_ImageResize(benchmark::State &state, Image::Interpolation p_interpolation) {
	const int size = int(state.range(0));
	const std::vector<Ref<Image>> sources = make_images();
	int next = 0;
	for (auto _ : state) {
		// The copy shares the source's pixels; resize builds a new buffer and leaves them.
		const Ref<Image> image = sources[next]->duplicate();
		next = (next + 1) % SOURCE_COUNT;
		image->resize(size, size, p_interpolation);
		benchmark::DoNotOptimize(image->ptr());
	}
	state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}

void BM_StbResize(benchmark::State &state, stbir_filter p_filter) {
	const int size = int(state.range(0));
	const std::vector<std::vector<uint8_t>> &sources = pictures();
	std::vector<uint8_t> out(size_t(size) * size * 4);
	int next = 0;
	for (auto _ : state) {
		const std::vector<uint8_t> &src = sources[next];
		next = (next + 1) % SOURCE_COUNT;
		stbir_resize_uint8_generic(src.data(), SOURCE_SIZE, SOURCE_SIZE, 0, out.data(), size, size, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, p_filter, STBIR_COLORSPACE_LINEAR, nullptr);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}

void BM_ImageMipmaps(benchmark::State &state) {
	const std::vector<Ref<Image>> sources = make_images();
	int next = 0;
	for (auto _ : state) {
		const Ref<Image> image = sources[next]->duplicate();
		next = (next + 1) % SOURCE_COUNT;
		image->generate_mipmaps();
		benchmark::DoNotOptimize(image->ptr());
	}
}

// The same chain with stb: each level the box filter of the one before, into one buffer.
void BM_StbMipmaps(benchmark::State &state) {
	const std::vector<std::vector<uint8_t>> &sources = pictures();
	std::vector<uint8_t> chain(size_t(Image::get_image_data_size(SOURCE_SIZE, SOURCE_SIZE, Image::FORMAT_RGBA8, true)));
	int next = 0;
	for (auto _ : state) {
		const std::vector<uint8_t> &src = sources[next];
		next = (next + 1) % SOURCE_COUNT;
		memcpy(chain.data(), src.data(), src.size());
		size_t offset = 0;
		int w = SOURCE_SIZE;
		int h = SOURCE_SIZE;
		while (w > 1 || h > 1) {
			const int nw = w > 1 ? w / 2 : 1;
			const int nh = h > 1 ? h / 2 : 1;
			const size_t next_offset = offset + size_t(w) * h * 4;
			stbir_resize_uint8_generic(chain.data() + offset, w, h, 0, chain.data() + next_offset, nw, nh, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
			offset = next_offset;
			w = nw;
			h = nh;
		}
		benchmark::DoNotOptimize(chain.data());
		benchmark::ClobberMemory();
	}
}

void BM_ImageConvertRoundTrip(benchmark::State &state) {
	const std::vector<Ref<Image>> sources = make_images();
	int next = 0;
	for (auto _ : state) {
		const Ref<Image> image = sources[next]->duplicate();
		next = (next + 1) % SOURCE_COUNT;
		image->convert(Image::FORMAT_RGBAF);
		image->convert(Image::FORMAT_RGBA8);
		benchmark::DoNotOptimize(image->ptr());
	}
	state.SetItemsProcessed(state.iterations() * int64_t(SOURCE_SIZE) * SOURCE_SIZE);
}

// The plain loop: bytes to floats in 0...1 and back, truncated, with the same clamping.
void BM_PlainConvertRoundTrip(benchmark::State &state) {
	const std::vector<std::vector<uint8_t>> &sources = pictures();
	std::vector<float> floats(size_t(SOURCE_SIZE) * SOURCE_SIZE * 4);
	std::vector<uint8_t> bytes(floats.size());
	int next = 0;
	for (auto _ : state) {
		const std::vector<uint8_t> &src = sources[next];
		next = (next + 1) % SOURCE_COUNT;
		for (size_t i = 0; i < floats.size(); i++) {
			floats[i] = float(double(src[i]) / 255.0);
		}
		for (size_t i = 0; i < floats.size(); i++) {
			const double v = double(floats[i]) * 255.0;
			bytes[i] = v <= 0.0 ? 0 : (v >= 255.0 ? 255 : uint8_t(v));
		}
		benchmark::DoNotOptimize(bytes.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * int64_t(SOURCE_SIZE) * SOURCE_SIZE);
}

} // namespace

BENCHMARK_CAPTURE(BM_ImageResize, nearest, Image::INTERPOLATE_NEAREST)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbResize, box, STBIR_FILTER_BOX)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageResize, bilinear, Image::INTERPOLATE_BILINEAR)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageResize, trilinear, Image::INTERPOLATE_TRILINEAR)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbResize, triangle, STBIR_FILTER_TRIANGLE)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageResize, cubic, Image::INTERPOLATE_CUBIC)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageResize, lanczos, Image::INTERPOLATE_LANCZOS)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StbResize, catmullrom, STBIR_FILTER_CATMULLROM)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMipmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbMipmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageConvertRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainConvertRoundTrip)->Unit(benchmark::kMillisecond);
