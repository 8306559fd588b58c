/*
 * Converts small images between pixel formats with Image::convert and compares the resulting bytes
 * with expected ones. For pairs within one family (8-bit, float or half) the sweep over formats
 * takes them from a hand-written reference; for other uncompressed pairs it reads and writes pixel
 * by pixel. Since convert works in place, source bytes or pixels that are needed later are taken
 * before the call. The remaining tests pin down single values, mipmap levels, refused formats with
 * their error texts, and the move of red and alpha into red and green.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Relies on the enum order: the formats up to FORMAT_RGBA8 have to be the ones with one byte per
// channel, since no other property is looked at.
bool convert_is_u8(Image::Format p_format) {
	return p_format <= Image::FORMAT_RGBA8;
}

// Both ends are included, so the float formats must stay next to each other in the enum, from RF
// to RGBAF. The half check below depends on the same kind of layout.
bool convert_is_float(Image::Format p_format) {
	return p_format >= Image::FORMAT_RF && p_format <= Image::FORMAT_RGBAF;
}

bool convert_is_half(Image::Format p_format) {
	return p_format >= Image::FORMAT_RH && p_format <= Image::FORMAT_RGBAH;
}

// The direct rules, written out from the tables: 8-bit formats read as (R, G, B, A) bytes and
// store luminance with the fixed-point Rec. 709 weights; float and half formats copy words.
std::vector<uint8_t> convert_direct_reference(Image::Format p_src, Image::Format p_dst, const std::vector<uint8_t> &p_bytes, int p_pixels) {
	// Both formats must belong to one family, which the caller ensures. With an 8-bit source, a
	// destination not listed in the switch is written as RGBA8; otherwise the destination's
	// channel count comes from dividing its pixel size by the source's word size.
	std::vector<uint8_t> out;
	const int src_size = Image::get_format_pixel_size(p_src);
	for (int i = 0; i < p_pixels; i++) {
		const uint8_t *s = p_bytes.data() + i * src_size;
		if (convert_is_u8(p_src)) {
			uint32_t r, g, b, a;
			switch (p_src) {
				case Image::FORMAT_L8:
					r = g = b = s[0];
					a = 255;
					break;
				case Image::FORMAT_LA8:
					r = g = b = s[0];
					a = s[1];
					break;
				case Image::FORMAT_R8:
					r = s[0];
					g = b = 0;
					a = 255;
					break;
				case Image::FORMAT_RG8:
					r = s[0];
					g = s[1];
					b = 0;
					a = 255;
					break;
				case Image::FORMAT_RGB8:
					r = s[0];
					g = s[1];
					b = s[2];
					a = 255;
					break;
				default:
					r = s[0];
					g = s[1];
					b = s[2];
					a = s[3];
					break;
			}
			// The weights add up to 65536, so grey keeps its value, and 32768 rounds to the
			// nearest integer. Pure red gives 13938 * 255 + 32768 = 3586958, which shifted right
			// by 16 is 54. The largest sum, for white, still fits in 32 bits.
			const uint8_t lum = uint8_t((13938 * r + 46869 * g + 4729 * b + 32768) >> 16);
			switch (p_dst) {
				case Image::FORMAT_L8:
					out.insert(out.end(), { lum });
					break;
				case Image::FORMAT_LA8:
					out.insert(out.end(), { lum, uint8_t(a) });
					break;
				case Image::FORMAT_R8:
					out.insert(out.end(), { uint8_t(r) });
					break;
				case Image::FORMAT_RG8:
					out.insert(out.end(), { uint8_t(r), uint8_t(g) });
					break;
				case Image::FORMAT_RGB8:
					out.insert(out.end(), { uint8_t(r), uint8_t(g), uint8_t(b) });
					break;
				default:
					out.insert(out.end(), { uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a) });
					break;
			}
			continue;
		}
		// A source that is neither 8-bit nor float is treated as half from here on.
		const bool is_float = convert_is_float(p_src);
		const size_t word = is_float ? 4 : 2;
		const int src_channels = src_size / int(word);
		const int dst_channels = Image::get_format_pixel_size(p_dst) / int(word);
		for (int c = 0; c < dst_channels; c++) {
			uint8_t bytes[4] = {};
			// Channels the source has are copied bit for bit. Missing ones stay zero from the
			// initialiser, except alpha, which becomes one: RGF to RGBAF copies channels 0 and 1,
			// leaves 2 at zero and sets 3 to 1.0.
			if (c < src_channels) {
				memcpy(bytes, s + c * word, word);
			} else if (c == 3) {
				// These are the bit patterns of 1.0 as a 32-bit and a 16-bit float. For halves
				// memcpy takes the first two bytes, which hold 0x3C00 on a little-endian machine.
				const uint32_t one = is_float ? 0x3F800000u : 0x3C00u;
				memcpy(bytes, &one, word);
			}
			out.insert(out.end(), bytes, bytes + word);
		}
	}
	return out;
}

} // namespace

TEST(ImageConvert, EveryPairMatchesItsRoute) {
	// The loops cast plain integers to formats, so they count on the uncompressed formats filling
	// the enum from 0 up to RGBE9995.
	constexpr int uncompressed = Image::FORMAT_RGBE9995 + 1;
	for (int s = 0; s < uncompressed; s++) {
		for (int d = 0; d < uncompressed; d++) {
			const Image::Format src = Image::Format(s);
			const Image::Format dst = Image::Format(d);
			SCOPED_TRACE(utf8_of(Image::get_format_name(src)) + " to " + utf8_of(Image::get_format_name(dst)));
			const Ref<Image> image = image_random(7, 5, src, uint64_t(s * 100 + d));
			const std::vector<uint8_t> before = image_bytes(image);

			std::vector<uint8_t> expected;
			const bool direct = (convert_is_u8(src) && convert_is_u8(dst)) || (convert_is_float(src) && convert_is_float(dst)) || (convert_is_half(src) && convert_is_half(dst));
			// Checked before the direct route because an equal pair outside the three families,
			// such as RGBE9995 to itself, must keep its bytes and not go through get_pixel and
			// set_pixel.
			if (s == d) {
				expected = before;
			} else if (direct) {
				// 35 is 7 * 5, the pixels of the single level.
				expected = convert_direct_reference(src, dst, before, 35);
			} else {
				// The general route is exactly get_pixel followed by set_pixel.
				const Ref<Image> reference = Image::create_empty(7, 5, false, dst);
				for (int y = 0; y < 5; y++) {
					for (int x = 0; x < 7; x++) {
						reference->set_pixel(x, y, image->get_pixel(x, y));
					}
				}
				expected = image_bytes(reference);
			}

			image->convert(dst);
			EXPECT_EQ(image->get_format(), dst);
			EXPECT_EQ(image_bytes(image), expected);
		}
	}
}

TEST(ImageConvert, LuminanceAndChannelExamples) {
	struct Case {
		Image::Format src;
		std::vector<uint8_t> bytes;
		Image::Format dst;
		std::vector<uint8_t> expected;
	};
	// Each row holds five pixels, matching the 5 by 1 image built below. Green gives 182 and blue
	// 18 by the weighted rule. An RG8 source gains blue 0 and alpha 255, while LA8 to RG8 repeats
	// the luminance 7 and drops the alpha 8.
	const Case cases[] = {
		{ Image::FORMAT_RGB8, { 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 255, 255, 255 }, Image::FORMAT_L8, { 54, 182, 18, 128, 255 } },
		{ Image::FORMAT_R8, { 255, 255, 255, 255, 255 }, Image::FORMAT_L8, { 54, 54, 54, 54, 54 } },
		{ Image::FORMAT_L8, { 200, 0, 1, 2, 3 }, Image::FORMAT_R8, { 200, 0, 1, 2, 3 } },
		{ Image::FORMAT_RGB8, std::vector<uint8_t>(15, 9), Image::FORMAT_LA8, { 9, 255, 9, 255, 9, 255, 9, 255, 9, 255 } },
		{ Image::FORMAT_RG8, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, Image::FORMAT_RGBA8, { 1, 2, 0, 255, 3, 4, 0, 255, 5, 6, 0, 255, 7, 8, 0, 255, 9, 10, 0, 255 } },
		{ Image::FORMAT_LA8, { 7, 8, 7, 8, 7, 8, 7, 8, 7, 8 }, Image::FORMAT_RG8, { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 } },
	};
	for (const Case &c : cases) {
		const Ref<Image> image = image_from_bytes(5, 1, c.src, c.bytes);
		image->convert(c.dst);
		EXPECT_EQ(image_bytes(image), c.expected) << utf8_of(Image::get_format_name(c.src)) << " to " << utf8_of(Image::get_format_name(c.dst));
	}

	// The general route stores the largest channel, truncated, not the weighted luminance.
	const Ref<Image> red = image_from_bytes(1, 1, Image::FORMAT_RGBF, image_words<float>({ 1, 0, 0 }));
	red->convert(Image::FORMAT_L8);
	// The weighted rule would give 54 for this red, so 255 shows which route was taken.
	EXPECT_EQ(image_bytes(red), std::vector<uint8_t>{ 255 });

	const Ref<Image> floats = image_from_bytes(3, 1, Image::FORMAT_RGBAF, image_words<float>({ 0.999f, 1.5f, -0.2f, 1, NaNf, 1, 1, 1, 0, 0, 0, 0 }));
	floats->convert(Image::FORMAT_RGBA8);
	// Truncation turns 0.999 * 255 = 254.7 into 254. The value 1.5 is clamped to 255, and both
	// -0.2 and NaN end as 0.
	EXPECT_EQ(image_bytes(floats), (std::vector<uint8_t>{ 254, 255, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0 }));

	// A NaN never compares equal to itself, so the check is on integer words. It also shows that
	// the low bits 0x1234 survive, which means the word was copied.
	const uint32_t nan_bits = 0x7FC01234;
	const Ref<Image> nan = image_from_bytes(1, 1, Image::FORMAT_RGBAF, image_words<uint32_t>({ nan_bits, 1, 2, 3 }));
	nan->convert(Image::FORMAT_RF);
	EXPECT_EQ(image_words_of<uint32_t>(nan), std::vector<uint32_t>{ nan_bits });

	const Ref<Image> rg = image_from_bytes(1, 1, Image::FORMAT_RGF, image_words<float>({ 0.25f, -0.0f }));
	rg->convert(Image::FORMAT_RGBAF);
	// Compared as bits because -0.0f equals 0.0f as a float; 0x80000000 proves the sign was kept.
	EXPECT_EQ(image_words_of<uint32_t>(rg), (std::vector<uint32_t>{ image_float_bits(0.25f), 0x80000000u, 0, 0x3F800000u }));

	const Ref<Image> rh = image_from_bytes(1, 1, Image::FORMAT_RH, image_words<uint16_t>({ 0x1234 }));
	rh->convert(Image::FORMAT_RGBAH);
	EXPECT_EQ(image_words_of<uint16_t>(rh), (std::vector<uint16_t>{ 0x1234, 0, 0, 0x3C00 }));
}

TEST(ImageConvert, MipmapLevelsAreConvertedAsTheyAre) {
	// Levels that do not average level 0: each keeps its own converted pixels.
	const Ref<Image> image = image_random(5, 3, Image::FORMAT_RGBA8, 17, true);
	// The count leaves out the base level, hence the <= in the loop. The expected colours are
	// gathered level by level, in the order in which the buffer stores them.
	const int levels = image->get_mipmap_count();
	std::vector<Color> expected;
	for (int level = 0; level <= levels; level++) {
		const Ref<Image> part = image->get_image_from_mipmap(level);
		for (int y = 0; y < part->get_height(); y++) {
			for (int x = 0; x < part->get_width(); x++) {
				expected.push_back(part->get_pixel(x, y));
			}
		}
	}
	image->convert(Image::FORMAT_RGBAF);
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_EQ(image->get_mipmap_count(), levels);
	EXPECT_EQ(image->get_size(), Vector2i(5, 3));
	const std::vector<float> floats = image_words_of<float>(image);
	// Four floats per pixel over all levels. It has to be an ASSERT, since the loop below indexes
	// floats by the size of expected.
	ASSERT_EQ(floats.size(), expected.size() * 4);
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(Color(floats[i * 4], floats[i * 4 + 1], floats[i * 4 + 2], floats[i * 4 + 3]), expected[i]) << i;
	}
}

TEST(ImageConvert, RefusalsLeaveTheImageAlone) {
	const Ref<Image> image = image_random(4, 4, Image::FORMAT_RGBA8, 5);
	const std::vector<uint8_t> before = image_bytes(image);
	// Taken before any conversion and compared at the very end, after the one conversion of this
	// image that succeeds.
	const Vector<uint8_t> held = image->get_data();
	ErrorCapture ec;
	image->convert(Image::FORMAT_MAX);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "convert");
	EXPECT_EQ(ec.last().error, "Index p_new_format = 39 is out of bounds (FORMAT_MAX = 39).");
	EXPECT_EQ(ec.last().message, "The Image format specified (39) is out of range. See Image's Format enum.");
	image->convert(Image::Format(-1));
	EXPECT_EQ(ec.last().error, "Index p_new_format = -1 is out of bounds (FORMAT_MAX = 39).");
	image->convert(Image::FORMAT_DXT1);
	EXPECT_EQ(ec.last().error, "Condition \"Image::is_format_compressed(format) || Image::is_format_compressed(p_new_format)\" is true.");
	EXPECT_EQ(ec.last().message, "Cannot convert to (or from) compressed formats. Use compress() and decompress() instead.");
	// One error for each of the three refused calls.
	EXPECT_EQ(ec.count(), 3u);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(image_bytes(image), before);

	ec.clear();
	const Ref<Image> compressed = Image::create_empty(4, 4, false, Image::FORMAT_DXT5);
	compressed->convert(Image::FORMAT_RGBA8);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(compressed->get_format(), Image::FORMAT_DXT5);

	// Empty images and conversions to the current format say nothing.
	ec.clear();
	const Ref<Image> empty = memnew(Image);
	// DXT1 was refused for the filled image above, so silence here means emptiness is checked
	// before compression. Likewise the DXT5 image converted to DXT5 shows that an equal format is
	// accepted before the compression check.
	empty->convert(Image::FORMAT_DXT1);
	empty->convert(Image::FORMAT_RGBAF);
	compressed->convert(Image::FORMAT_DXT5);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(empty->get_format(), Image::FORMAT_L8);

	// A converted image leaves earlier holders of its buffer with the old bytes.
	image->convert(Image::FORMAT_RGB8);
	EXPECT_EQ(to_std_vector(held), before);
}

TEST(ImageConvert, RedAndAlphaMoveToRedAndGreen) {
	// Three pixels for a 2 by 1 image: two in the base level and one in the mipmap, so the smaller
	// level must be rearranged too.
	const Ref<Image> image = image_from_bytes(2, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40 }, true);
	image->convert_ra_rgba8_to_rg();
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 10, 40, 0, 255, 10, 40, 0, 255, 10, 40, 0, 255 }));

	ErrorCapture ec;
	image_from_bytes(1, 1, Image::FORMAT_RGB8, { 1, 2, 3 })->convert_ra_rgba8_to_rg();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "convert_ra_rgba8_to_rg");
	EXPECT_EQ(ec.last().error, "Condition \"format != FORMAT_RGBA8\" is true.");
}
