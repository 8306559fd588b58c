/*
 * Checks what colours become in memory, what they read back as, and how pixel access and fills
 * behave at their limits. A table drives the main test: a colour is written, the stored bytes are
 * compared, then the colour read back is compared bit for bit, since storing may lose precision or
 * channels. The half and shared-exponent conversions are also tested on their own. The other tests
 * check that refused or out-of-range access leaves the bytes alone, and that fills clip to the
 * image and write level 0.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

struct PixelCase {
	Image::Format format;
	Color written;
	std::vector<uint8_t> stored;
	Color read;
};

float byte_read(int p_byte) {
	return float(double(p_byte) / 255.0);
}

std::vector<uint8_t> half_words(std::initializer_list<uint16_t> p_words) {
	return image_words<uint16_t>(p_words);
}

} // namespace

TEST(ImagePixels, EveryFormatWritesAndReadsByItsRule) {
	const float h = byte_read(127);
	// Scaled values are truncated: 0.5 * 255 = 127.5 is stored as 127, and in RGB565 0.5 gives 15
	// and 31, so 15 << 11 | 31 << 5 = 0x7BE0. The integer formats clamp to 0 and 1 and store NaN
	// as 0. L8 and LA8 store the largest of red, green and blue and read it back in all three. In
	// the other formats a channel that is not stored reads as 0, or as 1 for alpha; the 9s are
	// values that must leave no trace.
	const std::vector<PixelCase> cases = {
		{ Image::FORMAT_L8, Color(1, 0, 0, 1), { 255 }, Color(1, 1, 1, 1) },
		{ Image::FORMAT_L8, Color(0.2f, 0.5f, 0.1f, 0.0f), { 127 }, Color(h, h, h, 1) },
		{ Image::FORMAT_LA8, Color(0.1f, 0.2f, 0.0f, 0.5f), { 51, 127 }, Color(byte_read(51), byte_read(51), byte_read(51), h) },
		{ Image::FORMAT_R8, Color(0.999f, 1, 1, 0), { 254 }, Color(byte_read(254), 0, 0, 1) },
		{ Image::FORMAT_RG8, Color(-1, 2, 0, 0), { 0, 255 }, Color(0, 1, 0, 1) },
		{ Image::FORMAT_RGB8, Color(0.5f, 1, 0.2f, 0.3f), { 127, 255, 51 }, Color(h, 1, byte_read(51), 1) },
		{ Image::FORMAT_RGBA8, Color(0.5f, 0.5f, 0.5f, 0.5f), { 127, 127, 127, 127 }, Color(h, h, h, h) },
		{ Image::FORMAT_RGBA8, Color(NaNf, 0, 1, NaNf), { 0, 0, 255, 0 }, Color(0, 0, 1, 0) },
		{ Image::FORMAT_RGBA4444, Color(1, 0, 0, 1), half_words({ 0xF00F }), Color(1, 0, 0, 1) },
		{ Image::FORMAT_RGBA4444, Color(0.5f, 2, NaNf, -1), half_words({ 0x7F00 }), Color(float(7 / 15.0), 1, 0, 0) },
		{ Image::FORMAT_RGB565, Color(1, 1, 1, 0), half_words({ 0xFFFF }), Color(1, 1, 1, 1) },
		{ Image::FORMAT_RGB565, Color(0.5f, 0.5f, NaNf, 0), half_words({ 0x7BE0 }), Color(float(15 / 31.0), float(31 / 63.0), 0, 1) },
		{ Image::FORMAT_RF, Color(-3.5f, 9, 9, 9), image_words<float>({ -3.5f }), Color(-3.5f, 0, 0, 1) },
		{ Image::FORMAT_RGF, Color(1000, -0.0f, 9, 9), image_words<float>({ 1000, -0.0f }), Color(1000, -0.0f, 0, 1) },
		{ Image::FORMAT_RGBF, Color(1, 2, 3, 9), image_words<float>({ 1, 2, 3 }), Color(1, 2, 3, 1) },
		{ Image::FORMAT_RGBAF, Color(1, 2, 3, -4), image_words<float>({ 1, 2, 3, -4 }), Color(1, 2, 3, -4) },
		{ Image::FORMAT_RH, Color(1, 9, 9, 9), half_words({ 0x3C00 }), Color(1, 0, 0, 1) },
		{ Image::FORMAT_RGH, Color(1e-5f, -1e-5f, 9, 9), half_words({ 0, 0 }), Color(0, 0, 0, 1) },
		{ Image::FORMAT_RGBH, Color(70000, 65520, 0.1f, 9), half_words({ 0x7C00, 0x7BFF, 0x2E66 }), Color(INFINITY, 65504, Math::half_bits_to_float(0x2E66), 1) },
		{ Image::FORMAT_RGBAH, Color(-70000, -2, 0.5f, 0.25f), half_words({ 0xFC00, 0xC000, 0x3800, 0x3400 }), Color(-INFINITY, -2, 0.5f, 0.25f) },
		{ Image::FORMAT_RGBE9995, Color(1, 0.5f, 0.25f, 0.3f), image_words<uint32_t>({ 0x81010100 }), Color(1, 0.5f, 0.25f, 1) },
		{ Image::FORMAT_RGBE9995, Color(-1, -2, 0, 0), image_words<uint32_t>({ 0 }), Color(0, 0, 0, 1) },
	};
	for (const PixelCase &c : cases) {
		SCOPED_TRACE(utf8_of(Image::get_format_name(c.format)));
		const Ref<Image> image = Image::create_empty(2, 1, false, c.format);
		// The second of two pixels is used so that its offset is not 0; its bytes are the second
		// half of the buffer.
		image->set_pixel(1, 0, c.written);
		const std::vector<uint8_t> bytes = image_bytes(image);
		const std::vector<uint8_t> second(bytes.begin() + bytes.size() / 2, bytes.end());
		EXPECT_EQ(second, c.stored);
		const Color read = image->get_pixel(1, 0);
		// Comparing floats with == treats -0.0 and 0.0 as equal, which would hide a lost sign in
		// the RGF row.
		for (int i = 0; i < 4; i++) {
			// Bitwise where the rule is exact: signed zeros and infinities included.
			EXPECT_EQ(image_float_bits(read[i]), image_float_bits(c.read[i])) << "channel " << i << ": " << read[i] << " vs " << c.read[i];
		}
		EXPECT_EQ(image->get_pixelv(Vector2i(1, 0)), image->get_pixel(1, 0));
	}
}

TEST(ImagePixels, SharedExponentPacking) {
	struct Case {
		Color color;
		uint32_t word;
	};
	// Red takes the low 9 bits, then green, then blue, and the exponent the top 5; a channel is
	// worth mantissa * 2^(exponent - 24). 0x81010100 has exponent 16 and mantissas 256, 128 and
	// 64, so 1, 0.5 and 0.25. The largest value is 511 * 2^7 = 65408; 100000 is cut to it, and 1
	// beside it rounds to 0. 0.9999 would round to mantissa 512 at exponent 15, which 9 bits
	// cannot hold, so it becomes 256 at exponent 16.
	const Case cases[] = {
		{ Color(1, 0.5f, 0.25f), 0x81010100 },
		{ Color(1, 1, 1), 0x84020100 },
		{ Color(0, 0, 0), 0 },
		{ Color(65408, 0, 0), 0xF80001FF },
		{ Color(100000, 1, 1), 0xF80001FF },
		{ Color(0.9999f, 0, 0), 0x80000100 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.color.to_rgbe9995(), c.word) << c.color.r;
	}
	EXPECT_EQ(Color::from_rgbe9995(0x80000100), Color(1, 0, 0, 1));
}

TEST(ImagePixels, HalfConversionsAreExactOneWayAndTruncateTheOther) {
	// Widening: every pattern, compared with the value it stands for.
	for (uint32_t bits = 0; bits < 0x10000; bits++) {
		const float value = Math::half_bits_to_float(uint16_t(bits));
		const uint32_t exponent = (bits >> 10) & 0x1F;
		const uint32_t mantissa = bits & 0x3FF;
		const bool negative = bits & 0x8000;
		if (exponent == 0x1F) {
			EXPECT_TRUE(mantissa ? std::isnan(value) : std::isinf(value)) << bits;
			continue;
		}
		// Exponent 0 has no implied leading bit and counts in steps of 2^-24. Otherwise the
		// implied 1024 is added: 0x3C00 has exponent 15 and mantissa 0, so 1024 * 2^-10 = 1.
		const double magnitude = exponent == 0 ? std::ldexp(double(mantissa), -24) : std::ldexp(double(mantissa + 1024), int(exponent) - 25);
		EXPECT_EQ(double(value), negative ? -magnitude : magnitude) << bits;
		// Needed for 0x8000, because -0.0 == 0.0 satisfies the check above.
		EXPECT_EQ(std::signbit(value), negative) << bits;
		// Normal halves narrow back to themselves.
		if (exponent != 0) {
			EXPECT_EQ(Math::float_to_half_bits(value), bits);
		}
	}
	// 65520 lies halfway between 65504 and 65536; truncation keeps 65504, where rounding to
	// nearest even would give infinity. Values below 2^-14, the smallest normal half, become 0,
	// which is why the loop narrows back normal halves only, and -0.0 loses its sign too. NaNs
	// keep their sign and come out with the whole mantissa set.
	EXPECT_EQ(Math::float_to_half_bits(65520.0f), 0x7BFF);
	EXPECT_EQ(Math::float_to_half_bits(65536.0f), 0x7C00);
	EXPECT_EQ(Math::float_to_half_bits(-INFINITY), 0xFC00);
	EXPECT_EQ(Math::float_to_half_bits(-NaNf), 0xFFFF);
	EXPECT_EQ(Math::float_to_half_bits(NaNf), 0x7FFF);
	EXPECT_EQ(Math::float_to_half_bits(6.103515625e-05f), 0x0400);
	EXPECT_EQ(Math::float_to_half_bits(6.0e-05f), 0);
	EXPECT_EQ(Math::float_to_half_bits(-0.0f), 0);
	EXPECT_EQ(Math::float_to_half_bits(0.1f), 0x2E66);
}

TEST(ImagePixels, CompressedFormatsAreRefused) {
	const Ref<Image> image = Image::create_empty(4, 4, false, Image::FORMAT_DXT5);
	const std::vector<uint8_t> before = image_bytes(image);
	ErrorCapture ec;
	EXPECT_EQ(image->get_pixel(1, 1), Color(0, 0, 0, 1));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "_get_color_at_ofs");
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Color()");
	EXPECT_EQ(ec.last().message, "Can't get_pixel() on compressed image, sorry.");

	ec.clear();
	image->set_pixel(1, 1, Color(1, 1, 1));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "_set_color_at_ofs");
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ec.last().message, "Can't set_pixel() on compressed image, sorry.");

	ec.clear();
	image->fill(Color(1, 1, 1));
	EXPECT_EQ(ec.last().function, "fill");
	EXPECT_EQ(ec.last().error, "Condition \"is_compressed()\" is true.");
	EXPECT_EQ(ec.last().message, "Cannot fill in compressed image formats.");
	image->fill_rect(Rect2i(0, 0, 2, 2), Color(1, 1, 1));
	EXPECT_EQ(ec.last().function, "fill_rect");
	EXPECT_EQ(ec.last().message, "Cannot fill rect in compressed image formats.");
	EXPECT_EQ(image_bytes(image), before);
}

TEST(ImagePixels, CoordinatesOutsideTheImageReadAndWriteNothing) {
	const Ref<Image> image = Image::create_empty(3, 2, false, Image::FORMAT_RGBA8);
	const std::vector<uint8_t> before = image_bytes(image);
	ErrorCapture ec;
	// The INT32_MAX point needs the bounds check to come before an offset is computed from it.
	const Vector2i points[] = { Vector2i(3, 0), Vector2i(0, 2), Vector2i(-1, 0), Vector2i(0, -1), Vector2i(INT32_MAX, INT32_MAX) };
	for (const Vector2i &p : points) {
		EXPECT_EQ(image->get_pixelv(p), Color());
		image->set_pixelv(p, Color(1, 1, 1, 1));
	}
	// Five points, with one error for the read and one for the write.
	EXPECT_EQ(ec.count(), 10u);
	EXPECT_EQ(ec[0].error, "Index p_x = 3 is out of bounds (width = 3).");
	EXPECT_EQ(image_bytes(image), before);

	ec.clear();
	const Ref<Image> empty = memnew(Image);
	EXPECT_EQ(empty->get_pixel(0, 0), Color());
	EXPECT_EQ(ec.count(), 1u);
}

TEST(ImagePixels, FillWritesLevelZeroOnly) {
	const Ref<Image> image = Image::create_empty(5, 3, true, Image::FORMAT_RGB8);
	// held shares the image's buffer, so fill has to move to its own copy before writing.
	const Vector<uint8_t> held = image->get_data();
	image->fill(Color(1, 0.5f, 0));
	const std::vector<uint8_t> bytes = image_bytes(image);
	for (int i = 0; i < 15; i++) {
		EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + i * 3, bytes.begin() + i * 3 + 3)), (std::vector<uint8_t>{ 255, 127, 0 })) << i;
	}
	// Level 0 is 15 pixels of 3 bytes; the 2 x 1 and 1 x 1 levels behind it stay zero.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 45, bytes.end()), std::vector<uint8_t>(bytes.size() - 45, 0));
	EXPECT_EQ(to_std_vector(held), std::vector<uint8_t>(held.size(), 0)); // Other holders keep theirs.

	const Ref<Image> one = Image::create_empty(1, 1, false, Image::FORMAT_RGBAF);
	one->fill(Color(1, 2, 3, 4));
	EXPECT_EQ(one->get_pixel(0, 0), Color(1, 2, 3, 4));

	ErrorCapture ec;
	const Ref<Image> empty = memnew(Image);
	empty->fill(Color(1, 1, 1));
	empty->fill_rect(Rect2i(0, 0, 1, 1), Color(1, 1, 1));
	// Filling an empty image does nothing and reports nothing, unlike reading a pixel from it.
	EXPECT_TRUE(ec.empty());
	EXPECT_TRUE(empty->is_empty());
}

TEST(ImagePixels, FillRectClipsToTheImage) {
	struct Case {
		Rect2i rect;
		Rect2i filled; // The expected pixels, within the 8 x 8 image.
	};
	// A negative size spans backwards, so (4, 4, -2, -2) covers columns and rows 2 and 3.
	// INT32_MAX - 1 + 10 does not fit in 32 bits, and a wrapped end must not be taken for a
	// position in the image. The INT32_MIN rectangle ends at -1, just before the first pixel.
	const Case cases[] = {
		{ Rect2i(-2, -2, 4, 4), Rect2i(0, 0, 2, 2) },
		{ Rect2i(4, 4, -2, -2), Rect2i(2, 2, 2, 2) },
		{ Rect2i(0, 3, 8, 2), Rect2i(0, 3, 8, 2) },
		{ Rect2i(2, 1, 3, 5), Rect2i(2, 1, 3, 5) },
		{ Rect2i(6, 6, 100, 100), Rect2i(6, 6, 2, 2) },
		{ Rect2i(8, 0, 4, 4), Rect2i() },
		{ Rect2i(-4, 0, 4, 4), Rect2i() },
		{ Rect2i(INT32_MAX - 1, INT32_MAX - 1, 10, 10), Rect2i() },
		{ Rect2i(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect2i() },
		{ Rect2i(0, 0, 0, 5), Rect2i() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.rect));
		const Ref<Image> image = Image::create_empty(8, 8, false, Image::FORMAT_L8);
		ErrorCapture ec;
		image->fill_rect(c.rect, Color(1, 1, 1));
		EXPECT_TRUE(ec.empty());
		for (int y = 0; y < 8; y++) {
			for (int x = 0; x < 8; x++) {
				// The ends are exclusive, so a zero-sized Rect2i() matches no pixel.
				const bool inside = x >= c.filled.position.x && x < c.filled.position.x + c.filled.size.x && y >= c.filled.position.y && y < c.filled.position.y + c.filled.size.y;
				EXPECT_EQ(image->get_data()[y * 8 + x], inside ? 255 : 0) << x << ", " << y;
			}
		}
	}
}
