/*
 * Exercises the mipmap chain of an image: building it, dropping it, copying a level out and
 * shrinking by it. A plain reference filter halves level 0 down to 1 x 1, and the first test
 * compares the joined levels with the image's own data. Both sides use the same averaging kernels,
 * so that comparison covers the choice of source pixels, the level sizes and their order, while
 * later tests pin the rounding with literal numbers. Offsets such as 15 or 64 rest on the levels
 * lying back to back behind level 0.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "core/math/vector2i.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// The halving rule written out: destination (x, y) averages source (2x, 2y), (2x + 1, 2y),
// (2x, 2y + 1), (2x + 1, 2y + 1), a side of 1 repeating its column or row.
template <typename T>
std::vector<T> halve_reference(const std::vector<T> &p_src, int p_w, int p_h, int p_channels, void (*p_average)(T &, const T &, const T &, const T &, const T &), void (*p_renormalize)(T *)) {
	const int dw = MAX(p_w >> 1, 1);
	const int dh = MAX(p_h >> 1, 1);
	// A side of 1 has no second column or row, so the offset drops to 0 and the same pixel is read
	// twice. Longer sides stay in range: width 5 gives dw = 2, the last column read is 3, and
	// column 4 is left out.
	const int right = p_w == 1 ? 0 : 1;
	const int down = p_h == 1 ? 0 : 1;
	std::vector<T> out(size_t(dw) * dh * p_channels);
	for (int y = 0; y < dh; y++) {
		for (int x = 0; x < dw; x++) {
			auto at = [&](int p_x, int p_y, int p_c) { return p_src[(size_t(p_y) * p_w + p_x) * p_channels + p_c]; };
			T *o = &out[(size_t(y) * dw + x) * p_channels];
			for (int c = 0; c < p_channels; c++) {
				p_average(o[c], at(2 * x, 2 * y, c), at(2 * x + right, 2 * y, c), at(2 * x, 2 * y + down, c), at(2 * x + right, 2 * y + down, c));
			}
			if (p_renormalize) {
				p_renormalize(o);
			}
		}
	}
	return out;
}

// Builds the expected buffer, level 0 first and 1 x 1 last. Level 0 is taken from the image
// itself, so what a comparison tests is the derived levels. For 37 x 21 the sizes run 18 x 10, 9 x
// 5, 4 x 2, 2 x 1, 1 x 1; a 1 x 1 image gives level 0 alone.
template <typename T>
std::vector<T> chain_reference(const Ref<Image> &p_image, int p_channels, void (*p_average)(T &, const T &, const T &, const T &, const T &), void (*p_renormalize)(T *)) {
	const std::vector<T> all = image_words_of<T>(p_image);
	int w = p_image->get_width(), h = p_image->get_height();
	std::vector<T> level(all.begin(), all.begin() + size_t(w) * h * p_channels);
	std::vector<T> chain = level;
	while (w > 1 || h > 1) {
		// Each level is filtered from the one before it, not from level 0, so rounding carries
		// down the chain. The sizes are halved after this call because it still needs those of the
		// source.
		level = halve_reference(level, w, h, p_channels, p_average, p_renormalize);
		w = MAX(w >> 1, 1);
		h = MAX(h >> 1, 1);
		chain.insert(chain.end(), level.begin(), level.end());
	}
	return chain;
}

} // namespace

TEST(ImageMipmaps, EveryFilteredFormatFollowsTheHalvingRule) {
	struct Case {
		Image::Format format;
		int channels;
		bool renormalize;
	};
	// channels counts stored words per pixel, so RGBE9995, a single 32-bit word, has 1.
	const Case cases[] = {
		{ Image::FORMAT_L8, 1, false },
		{ Image::FORMAT_LA8, 2, false },
		{ Image::FORMAT_RGB8, 3, false },
		{ Image::FORMAT_RGB8, 3, true },
		{ Image::FORMAT_RGBA8, 4, false },
		{ Image::FORMAT_RGBA8, 4, true },
		{ Image::FORMAT_RF, 1, false },
		{ Image::FORMAT_RGBF, 3, true },
		{ Image::FORMAT_RGBAF, 4, false },
		{ Image::FORMAT_RGH, 2, false },
		{ Image::FORMAT_RGBAH, 4, true },
		{ Image::FORMAT_RGBE9995, 1, false },
	};
	const int sizes[][2] = { { 37, 21 }, { 1, 8 }, { 16, 16 }, { 9, 1 }, { 64, 3 } };
	for (const Case &c : cases) {
		for (const auto &size : sizes) {
			SCOPED_TRACE(utf8_of(Image::get_format_name(c.format)) + (c.renormalize ? " renormalised " : " ") + std::to_string(size[0]) + "x" + std::to_string(size[1]));
			const Ref<Image> image = image_random(size[0], size[1], c.format, uint64_t(size[0] * 31 + c.format));
			ASSERT_EQ(image->generate_mipmaps(c.renormalize), OK);
			EXPECT_TRUE(image->has_mipmaps());
			EXPECT_EQ(image->get_data_size(), Image::get_image_data_size(size[0], size[1], c.format, true));
			// The branches rely on the order of the format enumerators: the table's byte formats
			// end at RGBA8, its floats at RGBAF and its halves at RGBAH. A new row has to fall in
			// the range that matches its word type.
			if (c.format <= Image::FORMAT_RGBA8) {
				void (*renormalize)(uint8_t *) = c.renormalize ? Image::renormalize_uint8 : nullptr;
				if (c.channels < 3) {
					renormalize = nullptr;
				}
				EXPECT_EQ(image_words_of<uint8_t>(image), chain_reference<uint8_t>(image, c.channels, Image::average_4_uint8, renormalize));
			} else if (c.format <= Image::FORMAT_RGBAF) {
				EXPECT_EQ(image_words_of<float>(image), chain_reference<float>(image, c.channels, Image::average_4_float, c.renormalize ? Image::renormalize_float : nullptr));
			} else if (c.format <= Image::FORMAT_RGBAH) {
				EXPECT_EQ(image_words_of<uint16_t>(image), chain_reference<uint16_t>(image, c.channels, Image::average_4_half, c.renormalize ? Image::renormalize_half : nullptr));
			} else {
				EXPECT_EQ(image_words_of<uint32_t>(image), chain_reference<uint32_t>(image, 1, Image::average_4_rgbe9995, nullptr));
			}
		}
	}
}

TEST(ImageMipmaps, OddSizesAndStrips) {
	// 5 x 3: level 1 (2 x 1) averages columns 0-3 of rows 0-1; column 4 and row 2 are unread.
	const Ref<Image> image = image_from_bytes(5, 3, Image::FORMAT_L8, { 0, 0, 4, 4, 200, 0, 0, 4, 8, 200, 200, 200, 200, 200, 200 });
	ASSERT_EQ(image->generate_mipmaps(), OK);
	EXPECT_EQ(image->get_mipmap_count(), 2);
	const std::vector<uint8_t> bytes = image_bytes(image);
	// Level 0 fills bytes 0 to 14. Columns 2 and 3 hold 4, 4, 4 and 8, so (20 + 2) >> 2 = 5. The
	// last level is made from a single row, which counts twice, so (0 + 5 + 0 + 5 + 2) >> 2 = 3.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 15, bytes.end()), (std::vector<uint8_t>{ 0, 5, (2 * 0 + 2 * 5 + 2) >> 2 }));

	// 1 x 8: every level keeps width 1 and averages each pixel with the one below.
	const Ref<Image> strip = image_from_bytes(1, 8, Image::FORMAT_L8, { 0, 2, 4, 6, 8, 10, 12, 14 });
	strip->generate_mipmaps();
	EXPECT_EQ(image_bytes(strip), (std::vector<uint8_t>{ 0, 2, 4, 6, 8, 10, 12, 14, 1, 5, 9, 13, 3, 11, 7 }));

	// Halves round up: (0 + 0 + 0 + 2 + 2) >> 2 = 1, (0 + 0 + 1 + 1 + 2) >> 2 = 1, (1 + 2) >> 2 = 0.
	const Ref<Image> rounding = image_from_bytes(6, 2, Image::FORMAT_L8, { 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 0, 1 });
	rounding->generate_mipmaps();
	const std::vector<uint8_t> rounded = image_bytes(rounding);
	EXPECT_EQ(std::vector<uint8_t>(rounded.begin() + 12, rounded.begin() + 15), (std::vector<uint8_t>{ 1, 1, 0 }));

	// A 1 x 1 image gains the flag and no level.
	const Ref<Image> one = image_from_bytes(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	EXPECT_EQ(one->generate_mipmaps(), OK);
	EXPECT_TRUE(one->has_mipmaps());
	EXPECT_EQ(image_bytes(one), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
}

TEST(ImageMipmaps, GeneratingAgainGivesTheSameChain) {
	const Ref<Image> image = image_random(33, 17, Image::FORMAT_RGBA8, 99);
	image->generate_mipmaps();
	const std::vector<uint8_t> first = image_bytes(image);
	// The image now carries a chain. The second run has to start from level 0 again and replace
	// the old levels instead of adding to them.
	image->generate_mipmaps();
	EXPECT_EQ(image_bytes(image), first);
}

TEST(ImageMipmaps, Renormalisation) {
	// Blocks averaging to (0, 0, 0) and (3, 0, 4).
	const Ref<Image> zero = image_from_bytes(2, 2, Image::FORMAT_RGBF, image_words<float>({ 1, 0, 0, -1, 0, 0, 0, 2, 0, 0, -2, 0 }));
	zero->generate_mipmaps(true);
	const std::vector<float> zero_words = image_words_of<float>(zero);
	// Level 0 is 4 pixels of 3 floats, so the new level starts at word 12. A zero vector has no
	// direction and must stay zero, where dividing by its length would give NaN.
	EXPECT_EQ(std::vector<float>(zero_words.begin() + 12, zero_words.end()), (std::vector<float>{ 0, 0, 0 }));
	const Ref<Image> vector = image_from_bytes(2, 2, Image::FORMAT_RGBF, image_words<float>({ 3, 0, 4, 3, 0, 4, 3, 0, 4, 3, 0, 4 }));
	vector->generate_mipmaps(true);
	const std::vector<float> vector_words = image_words_of<float>(vector);
	EXPECT_EQ(std::vector<float>(vector_words.begin() + 12, vector_words.end()), (std::vector<float>{ 0.6f, 0, 0.8f }));

	// RGBA8: the colour is renormalised, alpha only averaged.
	const Ref<Image> rgba = image_from_bytes(2, 1, Image::FORMAT_RGBA8, { 255, 128, 128, 10, 255, 128, 128, 20 });
	rgba->generate_mipmaps(true);
	uint8_t expected[3] = { 255, 128, 128 };
	// Both pixels have the same colour, so averaging leaves 255, 128, 128 and one run of the
	// kernel on those gives the expected bytes. Alpha is (10 + 20 + 10 + 20 + 2) >> 2 = 15.
	Image::renormalize_uint8(expected);
	const std::vector<uint8_t> rgba_bytes = image_bytes(rgba);
	EXPECT_EQ(std::vector<uint8_t>(rgba_bytes.begin() + 8, rgba_bytes.end()), (std::vector<uint8_t>{ expected[0], expected[1], expected[2], 15 }));

	// Formats without a renormalising kernel ignore the request.
	for (Image::Format format : { Image::FORMAT_RG8, Image::FORMAT_RGF, Image::FORMAT_RGBE9995 }) {
		const Ref<Image> plain = image_random(6, 6, format, 3);
		const Ref<Image> asked = plain->duplicate();
		plain->generate_mipmaps(false);
		asked->generate_mipmaps(true);
		EXPECT_EQ(image_bytes(plain), image_bytes(asked)) << utf8_of(Image::get_format_name(format));
	}
}

TEST(ImageMipmaps, HalfAveraging) {
	// Starts as a pattern that none of the expected results equals, so a kernel that writes
	// nothing fails at the first check.
	uint16_t out = 0xFFFF;
	const uint16_t tiny = 0x0200; // 2^-15, a subnormal half.
	Image::average_4_half(out, tiny, tiny, tiny, tiny);
	EXPECT_EQ(out, 0);
	const uint16_t minus_one = 0xBC00;
	Image::average_4_half(out, minus_one, minus_one, minus_one, minus_one);
	EXPECT_EQ(out, minus_one);
	const uint16_t inf = 0x7C00;
	const uint16_t one = 0x3C00;
	Image::average_4_half(out, inf, one, one, one);
	EXPECT_EQ(out, inf);
	const uint16_t largest = 0x7BFF;
	// Four times 65504 is far beyond the half range, so the sum has to be taken in a wider type
	// before the average fits again.
	Image::average_4_half(out, largest, largest, largest, largest);
	EXPECT_EQ(out, largest);
}

TEST(ImageMipmaps, RefusalsAndEmptyImages) {
	ErrorCapture ec;
	const Ref<Image> compressed = Image::create_empty(8, 8, false, Image::FORMAT_DXT1);
	EXPECT_EQ(compressed->generate_mipmaps(), ERR_UNAVAILABLE);
	EXPECT_EQ(ec.last().function, "generate_mipmaps");
	EXPECT_EQ(ec.last().error, "Condition \"is_compressed()\" is true. Returning: ERR_UNAVAILABLE");
	EXPECT_EQ(ec.last().message, "Cannot generate mipmaps from compressed image formats.");
	const Ref<Image> packed = Image::create_empty(8, 8, false, Image::FORMAT_RGBA4444);
	EXPECT_EQ(packed->generate_mipmaps(), ERR_UNAVAILABLE);
	EXPECT_EQ(ec.last().error, "Condition \"format == FORMAT_RGBA4444\" is true. Returning: ERR_UNAVAILABLE");
	EXPECT_EQ(ec.last().message, "Cannot generate mipmaps from RGBA4444 format.");
	const Ref<Image> empty = memnew(Image);
	EXPECT_EQ(empty->generate_mipmaps(), ERR_UNCONFIGURED);
	EXPECT_EQ(ec.last().error, "Condition \"width == 0 || height == 0\" is true. Returning: ERR_UNCONFIGURED");
	EXPECT_EQ(ec.last().message, "Cannot generate mipmaps with width or height equal to 0.");
	// The refusal leaves the image as created: no mipmap flag, and 8 * 8 pixels of 2 bytes.
	EXPECT_FALSE(packed->has_mipmaps());
	EXPECT_EQ(packed->get_data_size(), 128);
}

TEST(ImageMipmaps, PackedSixteenBitLevelsAverageEachField) {
	// RGB565 has no filter of its own: each field is averaged as an integer.
	const uint16_t a = uint16_t(31 << 11 | 0 << 5 | 1);
	const uint16_t b = uint16_t(0 << 11 | 63 << 5 | 2);
	const Ref<Image> image = image_from_bytes(2, 1, Image::FORMAT_RGB565, image_words<uint16_t>({ a, b }));
	EXPECT_EQ(image->generate_mipmaps(), OK);
	// Word 2 is the first one after level 0. The single row counts twice, so red is 64 >> 2 = 16,
	// green 128 >> 2 = 32 and blue 8 >> 2 = 2. Averaging the words as plain integers would let
	// bits cross from one field into the next.
	EXPECT_EQ(image_words_of<uint16_t>(image)[2], uint16_t(((31 + 31 + 2) >> 2) << 11 | ((63 + 63 + 2) >> 2) << 5 | ((1 + 1 + 2 + 2 + 2) >> 2)));
}

TEST(ImageMipmaps, ClearingAndCopyingLevels) {
	const Ref<Image> image = image_random(4, 4, Image::FORMAT_RGBA8, 8);
	const std::vector<uint8_t> flat = image_bytes(image);
	image->clear_mipmaps();
	EXPECT_EQ(image_bytes(image), flat);
	image->generate_mipmaps();
	const std::vector<uint8_t> chain = image_bytes(image);

	const Ref<Image> level = image->get_image_from_mipmap(1);
	EXPECT_EQ(level->get_size(), Vector2i(2, 2));
	EXPECT_FALSE(level->has_mipmaps());
	EXPECT_EQ(image_bytes(level), std::vector<uint8_t>(chain.begin() + 64, chain.begin() + 80));
	ErrorCapture ec;
	// Index 0 is level 0, so an image with 2 mipmaps accepts 0 to 2.
	EXPECT_TRUE(image->get_image_from_mipmap(3).is_null());
	EXPECT_EQ(ec.last().error, "Index p_mipmap = 3 is out of bounds (get_mipmap_count() + 1 = 3).");
	EXPECT_TRUE(image->get_image_from_mipmap(-1).is_null());

	image->clear_mipmaps();
	EXPECT_FALSE(image->has_mipmaps());
	EXPECT_EQ(image_bytes(image), flat);
}

TEST(ImageMipmaps, ShrinkingByTwo) {
	// With a chain: level 1 becomes level 0 and the rest of the chain stays.
	const Ref<Image> image = image_random(4, 4, Image::FORMAT_RGBA8, 12);
	image->generate_mipmaps();
	const std::vector<uint8_t> chain = image_bytes(image);
	image->shrink_x2();
	EXPECT_EQ(image->get_size(), Vector2i(2, 2));
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>(chain.begin() + 64, chain.end()));

	// Without a chain: level 0 is filtered.
	const Ref<Image> flat = image_random(6, 4, Image::FORMAT_RGBAF, 12);
	const Ref<Image> reference = flat->duplicate();
	reference->generate_mipmaps();
	flat->shrink_x2();
	EXPECT_EQ(flat->get_size(), Vector2i(3, 2));
	EXPECT_EQ(image_bytes(flat), image_bytes(reference->get_image_from_mipmap(1)));

	// A side below 2 without a chain, a 1 x 1 image with one, compressed data: refused.
	ErrorCapture ec;
	const Ref<Image> thin = image_random(1, 5, Image::FORMAT_L8, 1);
	const std::vector<uint8_t> thin_bytes = image_bytes(thin);
	// A side of 1 is not held at 1 here as it is in a chain: 1 >> 1 = 0 leaves the new buffer
	// empty.
	thin->shrink_x2();
	EXPECT_EQ(ec.last().error, "Condition \"data.is_empty() || new_data.is_empty()\" is true.");
	EXPECT_EQ(image_bytes(thin), thin_bytes);
	EXPECT_EQ(thin->get_size(), Vector2i(1, 5));

	// The mipmap flag is set but the count is 0, so the shrink takes the chain route and asks for
	// a level 1 that does not exist.
	const Ref<Image> one = image_from_bytes(1, 1, Image::FORMAT_L8, { 7 }, true);
	one->shrink_x2();
	EXPECT_EQ(ec.last().error, "Index p_mipmap = 1 is out of bounds (get_mipmap_count() + 1 = 1).");
	EXPECT_EQ(image_bytes(one), std::vector<uint8_t>{ 7 });

	const Ref<Image> compressed = Image::create_empty(8, 8, false, Image::FORMAT_DXT1);
	compressed->shrink_x2();
	EXPECT_EQ(ec.last().error, "Condition \"is_compressed()\" is true.");
	const Ref<Image> compressed_chain = Image::create_empty(8, 8, true, Image::FORMAT_DXT1);
	compressed_chain->shrink_x2();
	EXPECT_EQ(compressed_chain->get_size(), Vector2i(4, 4));
	// A DXT1 block covers 4 x 4 pixels in 8 bytes, and the 2 x 2 and 1 x 1 levels still take a
	// whole block. Dropping level 0 needs no filtering, which is why compressed data can shrink
	// with a chain but not without one.
	EXPECT_EQ(compressed_chain->get_data_size(), 8 + 8 + 8);

	const Ref<Image> empty = memnew(Image);
	empty->shrink_x2();
	EXPECT_EQ(ec.last().error, "Condition \"data.is_empty()\" is true.");
}
