/*
 * Checks Image::resize and resize_to_po2 against slow reference kernels and against results worked
 * out by hand. A ResizePlane keeps a copy of the source pixels from before the resize; the
 * reference functions read samples from it and append the result row by row, pixel by pixel,
 * channel by channel, in the layout that image_bytes returns. Comparisons with the references are
 * byte-exact, for half and float samples too, so the references must round, clamp and order their
 * arithmetic as the engine does. The remaining tests cover trilinear level choice, mipmap
 * rebuilding, packed formats, error reports and power-of-two sizes.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

// Plain per-pixel forms of the kernels, written from their rules without any of the engine's
// shortcuts (row caches, vector lanes, streaming sums), on float samples.
enum ResizeSample {
	RESIZE_SAMPLE_U8,
	RESIZE_SAMPLE_HALF,
	RESIZE_SAMPLE_FLOAT,
};

// A copy of an image's pixels, with tightly packed rows and interleaved channels. It owns its
// bytes, so it still holds the source after the image has been resized in place.
struct ResizePlane {
	ResizeSample sample;
	int channels;
	int width, height;
	std::vector<uint8_t> bytes;

	int size() const { return sample == RESIZE_SAMPLE_U8 ? 1 : (sample == RESIZE_SAMPLE_HALF ? 2 : 4); }
	float get(int p_x, int p_y, int p_c) const {
		// Counts in samples and scales to bytes last. In an RGB float plane 7 wide, x = 2, y = 1,
		// c = 1 is sample (7 + 2) * 3 + 1 = 28, at byte 112.
		const uint8_t *p = bytes.data() + ((size_t(p_y) * width + p_x) * channels + p_c) * size();
		if (sample == RESIZE_SAMPLE_U8) {
			return float(*p);
		}
		if (sample == RESIZE_SAMPLE_HALF) {
			// memcpy reads the sample without needing the byte buffer to be aligned for it and
			// without breaking the aliasing rules.
			uint16_t h;
			memcpy(&h, p, 2);
			return Math::half_bits_to_float(h);
		}
		float f;
		memcpy(&f, p, 4);
		return f;
	}
	// For byte planes only, since the index is not scaled by the sample size. The unsigned 32-bit
	// result feeds the wrapping arithmetic of the bilinear reference.
	uint32_t get_u8(int p_x, int p_y, int p_c) const { return bytes[(size_t(p_y) * width + p_x) * channels + p_c]; }
};

// Stores a result the way the kernel of that family does.
void resize_store(std::vector<uint8_t> &r_out, ResizeSample p_sample, float p_value, bool p_round_bytes) {
	if (p_sample == RESIZE_SAMPLE_U8) {
		// nearbyint rounds to nearest by default, with ties to even, so 204.6875 gives 205.
		// Without p_round_bytes the cast below cuts the fraction off.
		float v = p_round_bytes ? std::nearbyint(p_value) : p_value;
		// Clamping must come before the cast: converting a float whose whole part does not fit
		// uint8_t is undefined, and cubic and Lanczos sums can leave 0..255 because some of their
		// weights are negative.
		v = v < 0 ? 0 : (v > 255 ? 255 : v);
		r_out.push_back(uint8_t(v));
	} else if (p_sample == RESIZE_SAMPLE_HALF) {
		const uint16_t h = Math::float_to_half_bits(p_value);
		r_out.insert(r_out.end(), reinterpret_cast<const uint8_t *>(&h), reinterpret_cast<const uint8_t *>(&h) + 2);
	} else {
		r_out.insert(r_out.end(), reinterpret_cast<const uint8_t *>(&p_value), reinterpret_cast<const uint8_t *>(&p_value) + 4);
	}
}

// Copies the source pixel under the centre of each destination pixel as raw bytes, so no sample
// type is decoded. As i + 0.5 stays below the destination size, the truncated index stays inside
// the source.
std::vector<uint8_t> reference_nearest(const ResizePlane &p_src, int p_dw, int p_dh) {
	std::vector<uint8_t> out;
	const int pixel = p_src.channels * p_src.size();
	for (int i = 0; i < p_dh; i++) {
		const int sy = int(((i + 0.5) * p_src.height) / p_dh);
		for (int j = 0; j < p_dw; j++) {
			const int sx = int(((j + 0.5) * p_src.width) / p_dw);
			const uint8_t *p = p_src.bytes.data() + (size_t(sy) * p_src.width + sx) * pixel;
			out.insert(out.end(), p, p + pixel);
		}
	}
	return out;
}

// Finds the two source pixels around the centre of destination pixel p_i, and the weight of the
// second in steps of 1/256. From 2 to 4 pixels, p_i = 1 gives pos = 1.5 * 2 * 256 / 4 = 192, so
// r_0 = 0, r_1 = 320 >> 8 = 1 and r_f = 320 & 255 = 64.
void reference_bilinear_position(int p_i, int p_s, int p_d, uint32_t &r_0, uint32_t &r_1, uint32_t &r_f) {
	const uint32_t pos = uint32_t((((p_i + 0.5) * p_s) * 256.0) / p_d);
	// Subtracting half a pixel would wrap for a centre left of the first source centre. Both
	// indices are 0 there, so the fraction has no effect: the pixel is blended with itself.
	r_0 = pos >= 128 ? (pos - 128) >> 8 : 0;
	r_1 = std::min<uint32_t>((pos + 128) >> 8, uint32_t(p_s - 1));
	r_f = (pos + 128) & 255;
}

std::vector<uint8_t> reference_bilinear(const ResizePlane &p_src, int p_dw, int p_dh) {
	std::vector<uint8_t> out;
	for (int i = 0; i < p_dh; i++) {
		uint32_t y0, y1, fy;
		reference_bilinear_position(i, p_src.height, p_dh, y0, y1, fy);
		for (int j = 0; j < p_dw; j++) {
			uint32_t x0, x1, fx;
			reference_bilinear_position(j, p_src.width, p_dw, x0, x1, fx);
			for (int c = 0; c < p_src.channels; c++) {
				if (p_src.sample == RESIZE_SAMPLE_U8) {
					// Unsigned 32-bit arithmetic with wrap-around, exactly as the rule reads.
					const uint32_t p00 = p_src.get_u8(x0, y0, c) * 256, p10 = p_src.get_u8(x1, y0, c) * 256;
					const uint32_t p01 = p_src.get_u8(x0, y1, c) * 256, p11 = p_src.get_u8(x1, y1, c) * 256;
					// On a falling edge the difference wraps and the shift brings in zeros instead
					// of sign bits. That disturbs v only from bit 16 upwards, and the final mask
					// keeps bits 8 to 15. From 255 to 0 with fx = 64 the result is still 48960 >>
					// 8 = 191.
					const uint32_t top = p00 + (((p10 - p00) * fx) >> 8);
					const uint32_t bottom = p01 + (((p11 - p01) * fx) >> 8);
					const uint32_t v = top + (((bottom - top) * fy) >> 8);
					out.push_back(uint8_t((v >> 8) & 255));
					continue;
				}
				// Dividing by 256 is exact in float, so this path uses the same weights as the
				// byte path.
				const float tx = float(fx) * (1.0f / 256.0f), ty = float(fy) * (1.0f / 256.0f);
				const float a = p_src.get(x0, y0, c), b = p_src.get(x1, y0, c);
				const float cc = p_src.get(x0, y1, c), d = p_src.get(x1, y1, c);
				// Keep this form: a * (1 - tx) + b * tx can round differently, and the test
				// compares every bit of the result.
				const float top = a + (b - a) * tx;
				const float bottom = cc + (d - cc) * tx;
				resize_store(out, p_src.sample, top + (bottom - top) * ty, false);
			}
		}
	}
	return out;
}

// The Catmull-Rom weight: 1 at distance 0, 0 at other whole distances and negative between 1 and
// 2. Halfway between two pixels the four weights are -0.0625, 0.5625, 0.5625 and -0.0625, which
// sum to 1.
double reference_cubic_weight(double p_t) {
	const double u = std::fabs(p_t);
	if (u <= 1) {
		return (1.5 * u - 2.5) * u * u + 1;
	}
	if (u < 2) {
		return ((-0.5 * u + 2.5) * u - 4) * u + 2;
	}
	return 0;
}

std::vector<uint8_t> reference_cubic(const ResizePlane &p_src, int p_dw, int p_dh) {
	std::vector<uint8_t> out;
	const double xs = double(p_src.width) / p_dw, ys = double(p_src.height) / p_dh;
	for (int i = 0; i < p_dh; i++) {
		const double oy = (i + 0.5) * ys - 0.5;
		// int() truncates toward zero instead of rounding down. From 4 to 8 pixels, i = 0 gives oy
		// = -0.25, so y0 = 0 and dy = -0.25. The taps then miss pixel -2, whose weight would be
		// -0.0234375, and the others sum to 1.0234375.
		const int y0 = int(oy);
		const double dy = oy - y0;
		for (int j = 0; j < p_dw; j++) {
			const double ox = (j + 0.5) * xs - 0.5;
			const int x0 = int(ox);
			const double dx = ox - x0;
			for (int c = 0; c < p_src.channels; c++) {
				double sum = 0;
				for (int n = -1; n <= 2; n++) {
					const double kn = reference_cubic_weight(dy - n);
					// Taps outside the image repeat the edge pixel. The weights are not divided by
					// their sum, unlike in the Lanczos reference.
					const int sy = std::clamp(y0 + n, 0, p_src.height - 1);
					for (int m = -1; m <= 2; m++) {
						const double km = reference_cubic_weight(m - dx);
						const int sx = std::clamp(x0 + m, 0, p_src.width - 1);
						sum += double(p_src.get(sx, sy, c)) * (kn * km);
					}
				}
				resize_store(out, p_src.sample, float(sum), true);
			}
		}
	}
	return out;
}

float reference_lanczos3(float p_t) {
	if (std::fabs(p_t) >= 3.0f) {
		return 0.0f;
	}
	auto sincn = [](float p_u) {
		const float pu = 3.1415927f * p_u;
		// At distance 0 the quotient would be 0 / 0, a NaN; the limit of the function there is 1.
		return pu == 0.0f ? 1.0f : std::sin(pu) / pu;
	};
	return sincn(p_t) * sincn(p_t / 3.0f);
}

// Works in two passes, first along the rows into t, then down the columns. t holds floats that are
// neither rounded nor clamped, so an overshoot from the first pass still counts in the second.
std::vector<uint8_t> reference_lanczos(const ResizePlane &p_src, int p_dw, int p_dh) {
	const int cc = p_src.channels;
	// The whole intermediate buffer: source rows x destination columns.
	std::vector<float> t(size_t(p_src.height) * p_dw * cc);
	{
		const float scale = float(p_src.width) / float(p_dw);
		// When shrinking, the kernel is stretched by the scale so that it spans more source
		// pixels; when enlarging, it keeps its own width. From 16 to 8, f = 2 and r = 6, which
		// makes 12 taps; from 8 to 32, f = 1 and r = 3.
		const float f = std::max(scale, 1.0f);
		const int r = int(3.0f * f);
		for (int x = 0; x < p_dw; x++) {
			const float cx = (x + 0.5f) * scale;
			// Taps outside the image are dropped, not moved to the edge. From 16 to 8, x = 0 has
			// cx = 1, so the range -4 to 7 is cut to 0 to 7.
			const int first = std::max(0, int(cx) - r + 1), last = std::min(p_src.width - 1, int(cx) + r);
			for (int y = 0; y < p_src.height; y++) {
				for (int c = 0; c < cc; c++) {
					float p = 0, w = 0;
					for (int k = first; k <= last; k++) {
						const float wk = reference_lanczos3(((k + 0.5f) - cx) / f);
						p += p_src.get(k, y, c) * wk;
						w += wk;
					}
					// Dividing by the sum of the weights makes up for dropped taps and for weights
					// that do not sum to one. This is what keeps a uniform image uniform.
					t[(size_t(y) * p_dw + x) * cc + c] = p / w;
				}
			}
		}
	}
	std::vector<uint8_t> out;
	const float scale = float(p_src.height) / float(p_dh);
	const float f = std::max(scale, 1.0f);
	// Scale and radius are worked out again, as one axis may shrink while the other grows.
	const int r = int(3.0f * f);
	for (int y = 0; y < p_dh; y++) {
		const float cy = (y + 0.5f) * scale;
		const int first = std::max(0, int(cy) - r + 1), last = std::min(p_src.height - 1, int(cy) + r);
		for (int x = 0; x < p_dw; x++) {
			for (int c = 0; c < cc; c++) {
				float p = 0, w = 0;
				for (int k = first; k <= last; k++) {
					const float wk = reference_lanczos3(((k + 0.5f) - cy) / f);
					p += t[(size_t(k) * p_dw + x) * cc + c] * wk;
					w += wk;
				}
				resize_store(out, p_src.sample, p / w, true);
			}
		}
	}
	return out;
}

struct ResizeFormat {
	Image::Format format;
	ResizeSample sample;
	int channels;
};

// L8 has to stay first: the Lanczos edge test takes entry 0 to describe its L8 image.
const ResizeFormat resize_formats[] = {
	{ Image::FORMAT_L8, RESIZE_SAMPLE_U8, 1 },
	{ Image::FORMAT_LA8, RESIZE_SAMPLE_U8, 2 },
	{ Image::FORMAT_RGB8, RESIZE_SAMPLE_U8, 3 },
	{ Image::FORMAT_RGBA8, RESIZE_SAMPLE_U8, 4 },
	{ Image::FORMAT_RF, RESIZE_SAMPLE_FLOAT, 1 },
	{ Image::FORMAT_RGBF, RESIZE_SAMPLE_FLOAT, 3 },
	{ Image::FORMAT_RGBAF, RESIZE_SAMPLE_FLOAT, 4 },
	{ Image::FORMAT_RGH, RESIZE_SAMPLE_HALF, 2 },
	{ Image::FORMAT_RGBAH, RESIZE_SAMPLE_HALF, 4 },
};

// Call it before the resize, which changes the image in place.
ResizePlane plane_of(const Ref<Image> &p_image, const ResizeFormat &p_format) {
	return { p_format.sample, p_format.channels, p_image->get_width(), p_image->get_height(), image_bytes(p_image) };
}

} // namespace

TEST(ImageResize, EveryKernelMatchesItsRuleInEveryFormat) {
	// Larger and smaller, by whole and by odd factors, along one axis or both, with widths
	// that leave remainders to the vector loops.
	const int sizes[][4] = {
		{ 7, 5, 23, 11 },
		{ 23, 11, 7, 5 },
		{ 16, 16, 8, 8 },
		{ 9, 3, 9, 13 },
		{ 1, 1, 5, 3 },
		{ 37, 19, 3, 2 },
		{ 12, 12, 1, 1 },
		{ 30, 4, 61, 4 },
	};
	const Image::Interpolation kernels[] = { Image::INTERPOLATE_NEAREST, Image::INTERPOLATE_BILINEAR, Image::INTERPOLATE_CUBIC, Image::INTERPOLATE_LANCZOS };
	for (const ResizeFormat &format : resize_formats) {
		for (const auto &size : sizes) {
			for (Image::Interpolation kernel : kernels) {
				SCOPED_TRACE(utf8_of(Image::get_format_name(format.format)) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) + " to " + std::to_string(size[2]) + "x" + std::to_string(size[3]) + " kernel " + std::to_string(kernel));
				const Ref<Image> image = image_random(size[0], size[1], format.format, uint64_t(size[0] * 7 + size[3] + format.format * 3));
				const ResizePlane plane = plane_of(image, format);
				std::vector<uint8_t> expected;
				switch (kernel) {
					case Image::INTERPOLATE_NEAREST:
						expected = reference_nearest(plane, size[2], size[3]);
						break;
					case Image::INTERPOLATE_BILINEAR:
						expected = reference_bilinear(plane, size[2], size[3]);
						break;
					case Image::INTERPOLATE_CUBIC:
						expected = reference_cubic(plane, size[2], size[3]);
						break;
					// Only Lanczos is left for the default, so a kernel added to the list above
					// needs a case of its own.
					default:
						expected = reference_lanczos(plane, size[2], size[3]);
						break;
				}
				image->resize(size[2], size[3], kernel);
				// ASSERT leaves the whole test at a wrong size, while a failed EXPECT below lets
				// the remaining cases run.
				ASSERT_EQ(image->get_size(), Vector2i(size[2], size[3]));
				EXPECT_EQ(image->get_format(), format.format);
				EXPECT_EQ(image_bytes(image), expected);
			}
		}
	}
}

TEST(ImageResize, NearestExamples) {
	const Ref<Image> square = image_from_bytes(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 });
	square->resize(4, 4, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(image_bytes(square), (std::vector<uint8_t>{ 1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4 }));
	// Going from 4 to 2, the centres fall at 1.0 and 3.0, which picks 2 and 4. Going from 3 to 2
	// below, they fall at 0.75 and 2.25, which truncate to pixels 0 and 2.
	const Ref<Image> four = image_from_bytes(4, 1, Image::FORMAT_L8, { 1, 2, 3, 4 });
	four->resize(2, 1, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(image_bytes(four), (std::vector<uint8_t>{ 2, 4 }));
	const Ref<Image> three = image_from_bytes(3, 1, Image::FORMAT_L8, { 1, 2, 3 });
	three->resize(2, 1, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(image_bytes(three), (std::vector<uint8_t>{ 1, 3 }));
}

TEST(ImageResize, BilinearExamples) {
	const Ref<Image> ramp = image_from_bytes(2, 1, Image::FORMAT_L8, { 0, 255 });
	ramp->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image_bytes(ramp), (std::vector<uint8_t>{ 0, 63, 191, 255 }));
	// Each centre lies midway between two pixels, so the fraction is 128: 0 and 100 give 50, while
	// 200 and 255 give 227.5, cut to 227.
	const Ref<Image> row = image_from_bytes(4, 1, Image::FORMAT_L8, { 0, 100, 200, 255 });
	row->resize(2, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image_bytes(row), (std::vector<uint8_t>{ 50, 227 }));
	const Ref<Image> square = image_from_bytes(2, 2, Image::FORMAT_L8, { 10, 20, 30, 40 });
	square->resize(4, 4, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image_bytes(square), (std::vector<uint8_t>{ 10, 12, 17, 20, 15, 17, 22, 25, 25, 27, 32, 35, 30, 32, 37, 40 }));

	// The same size along one axis copies that axis exactly: each row is scaled on its own.
	const Ref<Image> random = image_random(9, 6, Image::FORMAT_RGBA8, 4);
	// With an unchanged height, pos is 256 * i + 128, so the first row index is i and the fraction
	// is 0. Scaling the six rows one at a time must therefore match scaling the whole image.
	std::vector<uint8_t> rows;
	for (int y = 0; y < 6; y++) {
		const Ref<Image> row_image = random->get_region(Rect2i(0, y, 9, 1));
		row_image->resize(17, 1, Image::INTERPOLATE_BILINEAR);
		const std::vector<uint8_t> row_bytes = image_bytes(row_image);
		rows.insert(rows.end(), row_bytes.begin(), row_bytes.end());
	}
	random->resize(17, 6, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image_bytes(random), rows);
}

TEST(ImageResize, CubicExamples) {
	// Column 0 comes to -0.0703125 * 255, about -17.9, and clamps to 0. In column 1 the bright
	// pixel weighs 0.2265625 - 0.0234375 = 0.203125, which gives 51.8, rounded to 52.
	const Ref<Image> edge = image_from_bytes(2, 2, Image::FORMAT_L8, { 0, 255, 0, 255 });
	edge->resize(4, 2, Image::INTERPOLATE_CUBIC);
	EXPECT_EQ(image_bytes(edge), (std::vector<uint8_t>{ 0, 52, 203, 255, 0, 52, 203, 255 }));

	// Truncating toward zero gives the first rows and columns of an enlargement weights
	// summing past one.
	const Ref<Image> flat = image_from_bytes(4, 4, Image::FORMAT_L8, std::vector<uint8_t>(16, 200));
	flat->resize(8, 8, Image::INTERPOLATE_CUBIC);
	const std::vector<uint8_t> bytes = image_bytes(flat);
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			// One truncated axis gives 200 * 1.0234375 = 204.7, rounded to 205. The corner has the
			// excess on both axes, about 209.48, rounded to 209.
			const int expected = (x == 0 && y == 0) ? 209 : ((x == 0 || y == 0) ? 205 : 200);
			EXPECT_EQ(bytes[y * 8 + x], expected) << x << ", " << y;
		}
	}
}

TEST(ImageResize, LanczosKeepsUniformImagesAndClamps) {
	for (const auto &size : { std::pair<int, int>(3, 17), std::pair<int, int>(40, 6), std::pair<int, int>(1, 1), std::pair<int, int>(64, 64) }) {
		const Ref<Image> image = image_from_bytes(13, 9, Image::FORMAT_L8, std::vector<uint8_t>(13 * 9, 77));
		image->resize(size.first, size.second, Image::INTERPOLATE_LANCZOS);
		EXPECT_EQ(image_bytes(image), std::vector<uint8_t>(size_t(size.first) * size.second, 77));
	}
	// A hard edge rings past both ends; the bytes clamp.
	const Ref<Image> edge = image_from_bytes(8, 1, Image::FORMAT_L8, { 0, 0, 0, 0, 255, 255, 255, 255 });
	const ResizePlane plane = plane_of(edge, resize_formats[0]);
	edge->resize(32, 1, Image::INTERPOLATE_LANCZOS);
	EXPECT_EQ(image_bytes(edge), reference_lanczos(plane, 32, 1));
}

TEST(ImageResize, HalfResultsTruncate) {
	// Tiny results become +0 whatever their sign; huge ones infinity.
	const Ref<Image> tiny = image_from_bytes(2, 1, Image::FORMAT_RH, image_words<uint16_t>({ 0x8001, 0x8001 }));
	tiny->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image_words_of<uint16_t>(tiny), (std::vector<uint16_t>{ 0, 0, 0, 0 }));
	// 0x7BFF is 65504, the largest finite half. In the first column the cubic weights sum to
	// 1.0234375, which gives 67039.25, past the half range. They sum to 1 in the other columns, so
	// only entry 0 is checked.
	const Ref<Image> huge = image_from_bytes(2, 1, Image::FORMAT_RH, image_words<uint16_t>({ 0x7BFF, 0x7BFF }));
	huge->resize(4, 1, Image::INTERPOLATE_CUBIC);
	EXPECT_EQ(image_words_of<uint16_t>(huge)[0], 0x7C00);
}

TEST(ImageResize, TrilinearChoosesAndBlendsLevels) {
	const Ref<Image> base = image_random(256, 256, Image::FORMAT_RGBA8, 21);
	base->generate_mipmaps();
	auto level = [&](int p_level) { return image_bytes(base->get_image_from_mipmap(p_level)); };

	// Resizes a duplicate, so base keeps its levels for the later checks. Only level 0 is
	// returned, because the result carries mipmaps that the expected bytes do not have.
	auto trilinear = [&](int p_w, int p_h) {
		const Ref<Image> image = base->duplicate();
		image->resize(p_w, p_h, Image::INTERPOLATE_TRILINEAR);
		EXPECT_TRUE(image->has_mipmaps());
		return image->get_image_from_mipmap(0);
	};
	// Exact halvings read one level as it is.
	EXPECT_EQ(image_bytes(trilinear(128, 128)), level(1));
	EXPECT_EQ(image_bytes(trilinear(64, 64)), level(2));

	// Between levels: bilinear from each, blended with alpha = 164 (L = 1.3561437).
	auto blend = [&](int p_w, int p_h, int p_l1, int p_l2, uint32_t p_alpha) {
		const Ref<Image> a = base->get_image_from_mipmap(p_l1);
		const Ref<Image> b = base->get_image_from_mipmap(p_l2);
		a->resize(p_w, p_h, Image::INTERPOLATE_BILINEAR);
		b->resize(p_w, p_h, Image::INTERPOLATE_BILINEAR);
		std::vector<uint8_t> out = image_bytes(b);
		const std::vector<uint8_t> first = image_bytes(a);
		for (size_t i = 0; i < out.size(); i++) {
			// p_alpha is the share of p_l1, the larger level, out of 256. With 100 in out, 200 in
			// first and an alpha of 164, this is (100 * 92 + 200 * 164) >> 8 = 42000 >> 8 = 164.
			out[i] = uint8_t((out[i] * (256 - p_alpha) + first[i] * p_alpha) >> 8);
		}
		return out;
	};
	// 100 / 256 = 0.390625, whose negative base-2 logarithm is 1.356, between levels 1 and 2.
	// Level 1 gets (1 - 0.356) * 256 = 164.8, cut to 164.
	EXPECT_EQ(image_bytes(trilinear(100, 100)), blend(100, 100, 1, 2, 164));
	// With unequal axes the numbers fit the mean of the two ratios: (0.78125 + 0.390625) / 2 =
	// 0.5859 gives level 0.771, and level 0 gets about 58.6 of 256, cut to 58.
	EXPECT_EQ(image_bytes(trilinear(200, 100)), blend(200, 100, 0, 1, 58));

	// Growing on average is bilinear from level 0.
	const Ref<Image> up = base->duplicate();
	up->clear_mipmaps();
	const Ref<Image> bilinear = up->duplicate();
	// 300 / 256 and 250 / 256 average about 1.07, so this counts as growing although the height
	// shrinks.
	up->resize(300, 250, Image::INTERPOLATE_TRILINEAR);
	bilinear->resize(300, 250, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image_bytes(up), image_bytes(bilinear));
	EXPECT_FALSE(up->has_mipmaps());

	// Without mipmaps a temporary chain is read, and the image ends without one.
	const Ref<Image> flat = base->get_image_from_mipmap(0);
	flat->resize(100, 100, Image::INTERPOLATE_TRILINEAR);
	EXPECT_FALSE(flat->has_mipmaps());
	EXPECT_EQ(image_bytes(flat), blend(100, 100, 1, 2, 164));
}

TEST(ImageResize, MipmapsAreRegeneratedAfterAResize) {
	const Ref<Image> image = image_random(20, 10, Image::FORMAT_RGBAF, 2, true);
	image->resize(7, 13, Image::INTERPOLATE_CUBIC);
	EXPECT_TRUE(image->has_mipmaps());
	// Rebuilding the chain from the new level 0 and comparing whole buffers shows that the smaller
	// levels are made from the resized pixels, not by resizing each old level.
	const Ref<Image> level0 = image->get_image_from_mipmap(0);
	level0->generate_mipmaps();
	EXPECT_EQ(image_bytes(image), image_bytes(level0));

	const Ref<Image> plain = image_random(20, 10, Image::FORMAT_RGB8, 2);
	plain->resize(5, 5);
	EXPECT_FALSE(plain->has_mipmaps());
}

TEST(ImageResize, PackedFormatsScaleThroughTheirColours) {
	const Ref<Image> image = image_random(6, 4, Image::FORMAT_RGB565, 5);
	const Ref<Image> wide = image->duplicate();
	// The detour through float colours must give the same bytes as the direct resize. Blending the
	// packed 16-bit values instead would carry bits from one channel into the next.
	wide->convert(Image::FORMAT_RGBF);
	wide->resize(12, 8, Image::INTERPOLATE_BILINEAR);
	wide->convert(Image::FORMAT_RGB565);
	image->resize(12, 8, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGB565);
	EXPECT_EQ(image_bytes(image), image_bytes(wide));

	const Ref<Image> shared = Image::create_empty(4, 4, true, Image::FORMAT_RGBE9995);
	// These channels are powers of two within the range of one shared exponent, so the format
	// holds them exactly.
	shared->fill(Color(2, 1, 0.5f));
	shared->resize(8, 8, Image::INTERPOLATE_LANCZOS);
	EXPECT_EQ(shared->get_pixel(3, 3), Color(2, 1, 0.5f));
	EXPECT_TRUE(shared->has_mipmaps());
}

TEST(ImageResize, RefusalsAndLimits) {
	// Both texts are compared word for word, so renaming a parameter used in the checks of resize
	// changes the expected error.
	struct Case {
		int w, h;
		const char *error;
		const char *message;
	};
	// The side limits are passed by one pixel, and 4097 * 65536 passes the pixel limit by 65536.
	// 65536 * 65536 is 2^32, which is 0 in 32 bits, so refusing it needs the product in a wider
	// type.
	const Case cases[] = {
		{ 0, 4, "Condition \"p_width <= 0\" is true.", "Image width must be greater than 0." },
		{ 4, -1, "Condition \"p_height <= 0\" is true.", "Image height must be greater than 0." },
		{ 16777217, 1, "Condition \"p_width > MAX_WIDTH\" is true.", "Image width cannot be greater than 16777216 pixels." },
		{ 1, 16777217, "Condition \"p_height > MAX_HEIGHT\" is true.", "Image height cannot be greater than 16777216 pixels." },
		{ 4097, 65536, "Condition \"p_width * p_height > MAX_PIXELS\" is true.", "Too many pixels for image, maximum is 268435456 pixels." },
		{ 65536, 65536, "Condition \"p_width * p_height > MAX_PIXELS\" is true.", "Too many pixels for image, maximum is 268435456 pixels." },
	};
	const Ref<Image> image = image_random(4, 4, Image::FORMAT_RGBA8, 6);
	const std::vector<uint8_t> before = image_bytes(image);
	for (const Case &c : cases) {
		// A new capture for each case, so that count() covers that case alone.
		ErrorCapture ec;
		image->resize(c.w, c.h);
		ASSERT_EQ(ec.count(), 1u) << c.error;
		EXPECT_EQ(ec.last().function, "resize");
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}
	EXPECT_EQ(image_bytes(image), before);

	ErrorCapture ec;
	const Ref<Image> empty = memnew(Image);
	empty->resize(4, 4);
	EXPECT_EQ(ec.last().error, "Condition \"data.is_empty()\" is true.");
	EXPECT_EQ(ec.last().message, "Cannot resize image before creating it, use set_data() first.");
	const Ref<Image> compressed = Image::create_empty(4, 4, false, Image::FORMAT_DXT1);
	compressed->resize(8, 8);
	EXPECT_EQ(ec.last().message, "Cannot resize in compressed image formats.");
	compressed->resize_to_po2();
	// The error carries the name resize_to_po2, so that method makes the check itself instead of
	// leaving it to resize.
	EXPECT_EQ(ec.last().function, "resize_to_po2");
	EXPECT_EQ(ec.last().message, "Cannot resize in compressed image formats.");

	// The same size does nothing at all, whatever the interpolation.
	ec.clear();
	image->resize(4, 4, Image::Interpolation(99));
	EXPECT_TRUE(ec.empty());
	// An interpolation outside the enumeration would leave a blank image: refused.
	image->resize(8, 8, Image::Interpolation(99));
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(image_bytes(image), before);
}

TEST(ImageResize, PowersOfTwo) {
	const Ref<Image> image = Image::create_empty(100, 20, false, Image::FORMAT_L8);
	// Each side goes up to the next power of two on its own, 100 to 128 and 20 to 32. With the
	// square flag below, both take the larger result, 128.
	image->resize_to_po2();
	EXPECT_EQ(image->get_size(), Vector2i(128, 32));
	const Ref<Image> square = Image::create_empty(100, 20, false, Image::FORMAT_L8);
	square->resize_to_po2(true, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(square->get_size(), Vector2i(128, 128));

	ErrorCapture ec;
	const Ref<Image> same = image_random(64, 64, Image::FORMAT_L8, 1);
	// Holding this keeps the old buffer alive, so equal pointers below mean that the buffer was
	// kept, not that a new one landed at a freed address.
	const Vector<uint8_t> data = same->get_data();
	same->resize_to_po2();
	EXPECT_EQ(same->get_data().ptr(), data.ptr());
	const Ref<Image> one = image_random(1, 1, Image::FORMAT_L8, 1);
	one->resize_to_po2();
	EXPECT_EQ(one->get_size(), Vector2i(1, 1));
	// An image without data is passed over silently here, while resize reports an error for it.
	const Ref<Image> empty = memnew(Image);
	empty->resize_to_po2();
	EXPECT_TRUE(ec.empty());
}
