/*
 * Tests Image's whole-image colour operations: alpha tests and repair, premultiplying, sRGB
 * conversion, normal and bump maps, and the brightness, contrast and saturation adjustment. Most
 * tests build a tiny image from literal bytes, run one operation in place and compare the bytes,
 * so rounding and truncation are fixed exactly. They also fix how each operation treats formats it
 * does not handle, since some ignore them silently and others report an error and leave the pixels
 * alone.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An RGBA8 row of pixels with these alphas (colour bytes 100, 150, 200).
Ref<Image> color_alphas(const std::vector<uint8_t> &p_alphas) {
	// Only the alpha varies between pixels, so the outcome of a test depends on nothing else.
	std::vector<uint8_t> bytes;
	for (uint8_t alpha : p_alphas) {
		bytes.insert(bytes.end(), { 100, 150, 200, alpha });
	}
	return image_from_bytes(int(p_alphas.size()), 1, Image::FORMAT_RGBA8, bytes);
}

} // namespace

TEST(ImageColor, IsInvisibleReadsTheAlphaOfEachFormat) {
	struct Case {
		const char *name;
		Ref<Image> image;
		bool invisible;
	};
	// One visible pixel is enough, even with alpha 1 in the last place. The float cases hang on a
	// comparison with zero: minus zero (0x8000 as a half) equals it and is clear, while NaN and
	// the smallest half, 0x0001, do not and are visible. RGBA4444 keeps alpha in its low four
	// bits. Formats without alpha and compressed ones count as visible without a look at the
	// pixels.
	const Case cases[] = {
		{ "no pixels", memnew(Image), true },
		{ "RGB8", Image::create_empty(2, 2, false, Image::FORMAT_RGB8), false },
		{ "RGBA8 clear", Image::create_empty(2, 2, false, Image::FORMAT_RGBA8), true },
		{ "RGBA8 one", color_alphas({ 0, 0, 1 }), false },
		{ "LA8", image_from_bytes(2, 1, Image::FORMAT_LA8, { 255, 0, 255, 0 }), true },
		{ "LA8 visible", image_from_bytes(2, 1, Image::FORMAT_LA8, { 0, 0, 0, 3 }), false },
		{ "RGBA4444", image_from_bytes(1, 1, Image::FORMAT_RGBA4444, image_words<uint16_t>({ 0xFFF0 })), true },
		{ "RGBA4444 visible", image_from_bytes(1, 1, Image::FORMAT_RGBA4444, image_words<uint16_t>({ 0x0001 })), false },
		{ "RGBAF minus zero", image_from_bytes(1, 1, Image::FORMAT_RGBAF, image_words<float>({ 1, 1, 1, -0.0f })), true },
		{ "RGBAF NaN", image_from_bytes(1, 1, Image::FORMAT_RGBAF, image_words<float>({ 0, 0, 0, NAN })), false },
		{ "RGBAH minus zero", image_from_bytes(1, 1, Image::FORMAT_RGBAH, image_words<uint16_t>({ 0x3C00, 0, 0, 0x8000 })), true },
		{ "RGBAH tiny", image_from_bytes(1, 1, Image::FORMAT_RGBAH, image_words<uint16_t>({ 0, 0, 0, 0x0001 })), false },
		{ "DXT5", Image::create_empty(4, 4, false, Image::FORMAT_DXT5), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		EXPECT_EQ(c.image->is_invisible(), c.invisible);
		EXPECT_TRUE(ec.empty());
	}
}

TEST(ImageColor, DetectAlpha) {
	struct Case {
		const char *name;
		Ref<Image> image;
		Image::AlphaMode mode;
	};
	// Alpha 0 and 1 count as clear, 254 and 255 as opaque, and 2 to 253 as blending. One blending
	// pixel decides for the image, and without one a clear pixel gives ALPHA_BIT. Only RGBA8 and
	// LA8 are scanned: zero-filled RGBA4444 and RGBAF images still give ALPHA_NONE, and the
	// compressed formats answer by format alone.
	const Case cases[] = {
		{ "no pixels", memnew(Image), Image::ALPHA_NONE },
		{ "bit", color_alphas({ 0, 1, 254, 255 }), Image::ALPHA_BIT },
		{ "2 blends", color_alphas({ 0, 255, 2 }), Image::ALPHA_BLEND },
		{ "253 blends", color_alphas({ 253, 255 }), Image::ALPHA_BLEND },
		{ "opaque", color_alphas({ 254, 255 }), Image::ALPHA_NONE },
		{ "LA8 bit", image_from_bytes(2, 1, Image::FORMAT_LA8, { 9, 255, 9, 1 }), Image::ALPHA_BIT },
		{ "LA8 blend", image_from_bytes(2, 1, Image::FORMAT_LA8, { 9, 255, 9, 100 }), Image::ALPHA_BLEND },
		{ "RGBA4444", Image::create_empty(2, 2, false, Image::FORMAT_RGBA4444), Image::ALPHA_NONE },
		{ "RGBAF", Image::create_empty(2, 2, false, Image::FORMAT_RGBAF), Image::ALPHA_NONE },
		{ "DXT5", Image::create_empty(4, 4, false, Image::FORMAT_DXT5), Image::ALPHA_BLEND },
		{ "DXT3", Image::create_empty(4, 4, false, Image::FORMAT_DXT3), Image::ALPHA_BLEND },
		{ "BPTC", Image::create_empty(4, 4, false, Image::FORMAT_BPTC_RGBA), Image::ALPHA_NONE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.image->detect_alpha(), c.mode);
	}
}

TEST(ImageColor, FixAlphaEdgesTakesTheNearestOpaqueColour) {
	// 11 x 9, all transparent black; opaque markers placed per case.
	struct Marker {
		int x, y;
		uint8_t r;
	};
	struct Case {
		const char *name;
		std::vector<Marker> markers;
		int x, y;
		uint8_t expected_r;
	};
	// Distances for the pixel under test: the two ties are 2 pixels away on either side. In
	// "nearer" the squared distances are 16 + 16 = 32 against 1 + 1 = 2. In "too far" one marker
	// is 5 columns off and the other 5 rows. The corner case, 4 columns and 4 rows off, shows that
	// the window is a square and not a circle.
	const Case cases[] = {
		// Equal distance left and right in one row: the left one (read first).
		{ "left wins", { { 3, 4, 10 }, { 7, 4, 20 } }, 5, 4, 10 },
		// Equal distance above and below: the upper one.
		{ "upper wins", { { 5, 6, 20 }, { 5, 2, 10 } }, 5, 4, 10 },
		// The strictly nearer wins, wherever it is in the scan.
		{ "nearer", { { 1, 0, 10 }, { 6, 5, 20 } }, 5, 4, 20 },
		// Nothing within 4 columns and rows: unchanged.
		{ "too far", { { 0, 4, 10 }, { 5, 8, 20 } }, 5, 3, 0 },
		{ "corner window", { { 4, 4, 30 } }, 0, 0, 30 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Image> image = Image::create_empty(11, 9, false, Image::FORMAT_RGBA8);
		uint8_t *w = image->ptrw();
		for (const Marker &m : c.markers) {
			uint8_t *px = w + (m.y * 11 + m.x) * 4;
			px[0] = m.r;
			px[1] = 128;
			px[2] = 255;
			// Alpha 20 is the lowest that counts as opaque; the pixel under test gets 19, the
			// highest that is still repaired.
			px[3] = 20;
		}
		w[(c.y * 11 + c.x) * 4 + 3] = 19;
		// Holding a second reference to the buffer makes the repair copy it before writing. The
		// last check in the loop would see the new colour here if it did not.
		const Vector<uint8_t> shared = image->get_data();
		image->fix_alpha_edges();
		const uint8_t *px = image->ptr() + (c.y * 11 + c.x) * 4;
		EXPECT_EQ(px[0], c.expected_r);
		EXPECT_EQ(px[3], 19) << "alpha never changes";
		// The buffer was forked, not written under a sharer.
		EXPECT_EQ(shared[(c.y * 11 + c.x) * 4], 0);
	}
	// Only pixels within 4 of an opaque one are repaired.
	Ref<Image> row = image_from_bytes(7, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	row->fix_alpha_edges();
	// Pixels 1 to 4 take the first pixel's colour, while 5 and 6 are out of reach. A repaired
	// pixel keeps its low alpha and so does not become a source itself; otherwise the colour would
	// creep along the whole row.
	EXPECT_EQ(image_bytes(row), (std::vector<uint8_t>{ 10, 20, 30, 255, 10, 20, 30, 0, 10, 20, 30, 5, 10, 20, 30, 0, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

	// Other formats are left alone silently.
	Ref<Image> rgb = Image::create_empty(2, 1, false, Image::FORMAT_RGB8);
	ErrorCapture ec;
	rgb->fix_alpha_edges();
	EXPECT_TRUE(ec.empty());
}

TEST(ImageColor, PremultiplyAlpha) {
	Ref<Image> image = image_from_bytes(4, 1, Image::FORMAT_RGBA8, { 255, 128, 7, 255, 255, 128, 7, 0, 255, 128, 1, 128, 200, 100, 50, 64 });
	image->premultiply_alpha();
	// The bytes fit (c * a + 255) >> 8: 50 at alpha 64 gives 3455 >> 8 = 13, where a truncated 50
	// * 64 / 255 would give 12. Alpha 255 leaves a colour exact and alpha 0 clears it.
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 255, 128, 7, 255, 0, 0, 0, 0, 128, 64, 1, 128, 50, 25, 13, 64 }));

	Ref<Image> rgb = image_from_bytes(1, 1, Image::FORMAT_RGB8, { 9, 9, 9 });
	ErrorCapture ec;
	rgb->premultiply_alpha();
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(image_bytes(rgb), (std::vector<uint8_t>{ 9, 9, 9 }));
}

TEST(ImageColor, SrgbTablesTellingRows) {
	Ref<Image> to_linear = image_from_bytes(8, 1, Image::FORMAT_R8, { 0, 12, 13, 64, 128, 188, 254, 255 });
	// The conversions accept only RGB8 and RGBA8, so the R8 row is widened first; its values then
	// sit at every third byte.
	to_linear->convert(Image::FORMAT_RGB8);
	to_linear->srgb_to_linear();
	Ref<Image> to_srgb = image_from_bytes(8, 1, Image::FORMAT_R8, { 0, 1, 10, 55, 128, 200, 254, 255 });
	to_srgb->convert(Image::FORMAT_RGB8);
	to_srgb->linear_to_srgb();
	// Results are truncated, not rounded: 1 turns into about 12.7 in sRGB and is stored as 12. The
	// inputs 12 and 13 straddle the step from 0 to 1 in the other direction.
	const std::vector<uint8_t> linear = { 0, 0, 1, 13, 55, 128, 252, 255 };
	const std::vector<uint8_t> srgb = { 0, 12, 55, 127, 187, 229, 254, 255 };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(to_linear->ptr()[i * 3], linear[size_t(i)]) << i;
		EXPECT_EQ(to_srgb->ptr()[i * 3], srgb[size_t(i)]) << i;
	}

	// Every table entry against the transfer functions, truncated.
	Ref<Image> ramp = Image::create_empty(256, 1, false, Image::FORMAT_RGB8);
	for (int c = 0; c < 256; c++) {
		ramp->ptrw()[c * 3] = uint8_t(c);
	}
	// Copied before the first conversion, which works in place and would otherwise spoil the input
	// of the second.
	Ref<Image> ramp_back = ramp->duplicate();
	ramp->srgb_to_linear();
	ramp_back->linear_to_srgb();
	for (int c = 0; c < 256; c++) {
		const double x = c / 255.0;
		const double l = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
		const double s = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
		// The small addition keeps a result that should be whole, such as 255 for c = 255, from
		// being floored one lower through rounding error in the double arithmetic.
		EXPECT_EQ(ramp->ptr()[c * 3], int(std::floor(255.0 * l + 1e-9))) << c;
		EXPECT_EQ(ramp_back->ptr()[c * 3], int(std::floor(255.0 * s + 1e-9))) << c;
	}
}

TEST(ImageColor, SrgbConversionsKeepAlphaCoverLevelsAndRefuseOtherFormats) {
	Ref<Image> image = image_from_bytes(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(16, 128));
	image->generate_mipmaps();
	image->srgb_to_linear();
	const std::vector<uint8_t> bytes = image_bytes(image);
	for (size_t i = 0; i < bytes.size(); i++) {
		// Covers 20 bytes: four pixels of the base level and the single pixel of the mipmap. Alpha
		// is linear already, so every fourth byte stays 128 while the colours go from 128 to 55.
		EXPECT_EQ(bytes[i], i % 4 == 3 ? 128 : 55) << i;
	}

	Ref<Image> rgbf = Image::create_empty(1, 1, false, Image::FORMAT_RGBF);
	rgbf->fill(Color(0.5f, 0.5f, 0.5f));
	for (int pass = 0; pass < 2; pass++) {
		ErrorCapture ec;
		pass == 0 ? rgbf->srgb_to_linear() : rgbf->linear_to_srgb();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"format != FORMAT_RGB8 && format != FORMAT_RGBA8\" is true.");
		EXPECT_EQ(rgbf->get_pixel(0, 0), Color(0.5f, 0.5f, 0.5f));
	}
	Ref<Image> empty = memnew(Image);
	ErrorCapture ec;
	empty->srgb_to_linear();
	EXPECT_TRUE(ec.empty());
}

TEST(ImageColor, NormalMapToXY) {
	Ref<Image> image = image_from_bytes(1, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 40 });
	image->normal_map_to_xy();
	EXPECT_EQ(image->get_format(), Image::FORMAT_LA8);
	// Green goes to the luminance byte and red to the alpha byte, so the two come out swapped;
	// blue and the old alpha are dropped.
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 20, 10 }));

	Ref<Image> rgb = image_from_bytes(2, 1, Image::FORMAT_RGB8, { 1, 2, 3, 4, 5, 6 });
	rgb->normal_map_to_xy();
	EXPECT_EQ(image_bytes(rgb), (std::vector<uint8_t>{ 2, 1, 5, 4 }));

	Ref<Image> dxt = Image::create_empty(4, 4, false, Image::FORMAT_DXT1);
	ErrorCapture ec;
	dxt->normal_map_to_xy();
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_DXT1);
	// A 4 x 4 DXT1 image is a single block of 8 bytes, and both format and data stay as they were.
	EXPECT_EQ(image_bytes(dxt), std::vector<uint8_t>(8, 0));
}

TEST(ImageColor, RgbeToSrgb) {
	Ref<Image> image = Image::create_empty(2, 2, true, Image::FORMAT_RGBE9995);
	image->set_pixel(0, 0, Color(1, 0.5f, 0, 1));
	image->set_pixel(1, 0, Color(0.001f, 2, 0.25f, 1));
	const std::vector<uint8_t> before = image_bytes(image);
	const Ref<Image> srgb = image->rgbe_to_srgb();
	ASSERT_TRUE(srgb.is_valid());
	EXPECT_EQ(srgb->get_format(), Image::FORMAT_RGB8);
	EXPECT_TRUE(srgb->has_mipmaps());
	EXPECT_EQ(image_bytes(image), before);
	// 1 -> 1; 0.5 -> 0.7354; 0 -> 0; the second pixel by the rule from the stored colour.
	const std::vector<uint8_t> bytes = image_bytes(srgb);
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3), (std::vector<uint8_t>{ 255, 187, 0 }));
	// Read back instead of using the colour that was set, because RGBE9995 shares one exponent
	// among the three channels and cannot hold 0.001 exactly beside 2.
	const Color stored = image->get_pixel(1, 0);
	for (int i = 0; i < 3; i++) {
		const float v = stored[i];
		const float s = v < 0.0031308f ? 12.92f * v : float(1.055 * double(powf(v, 0.41666666f)) - 0.055);
		// Green was set to 2, which is beyond the 8-bit range, so the clamp has to come before the
		// cast.
		EXPECT_EQ(bytes[size_t(3 + i)], uint8_t(CLAMP(double(s) * 255.0, 0.0, 255.0))) << i;
	}
	// Rebuilds the mipmaps from the converted base level alone. Equal bytes mean that the result's
	// smaller levels match those made from the sRGB pixels.
	Ref<Image> expected = Image::create_from_data(2, 2, false, Image::FORMAT_RGB8, srgb->get_image_from_mipmap(0)->get_data());
	expected->generate_mipmaps();
	EXPECT_EQ(bytes, image_bytes(expected));

	Ref<Image> rgb = Image::create_empty(1, 1, false, Image::FORMAT_RGB8);
	ErrorCapture ec;
	EXPECT_TRUE(rgb->rgbe_to_srgb().is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"format != FORMAT_RGBE9995\" is true. Returning: Ref<Image>()");
	ec.clear();
	EXPECT_TRUE(Ref<Image>(memnew(Image))->rgbe_to_srgb().is_null());
	EXPECT_TRUE(ec.empty());
}

TEST(ImageColor, BumpMapToNormalMap) {
	Ref<Image> single = Image::create_empty(1, 1, true, Image::FORMAT_RGB8);
	single->fill(Color(0.3f, 0.3f, 0.3f));
	single->bump_map_to_normal_map();
	EXPECT_EQ(single->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(single->has_mipmaps());
	// With one pixel both neighbours wrap round to itself, so there is no slope. The flat normal
	// (0, 0, 1) maps to 127.5, 127.5 and 255 and is truncated.
	EXPECT_EQ(image_bytes(single), (std::vector<uint8_t>{ 127, 127, 255, 255 }));

	// Heights 0 1 / 0 0 in RF: pixel (0, 0) sees its right neighbour at 1 and the one below at 0.
	Ref<Image> slope = image_from_bytes(2, 2, Image::FORMAT_RF, image_words<float>({ 0, 1, 0, 0 }));
	slope->bump_map_to_normal_map(1.0f);
	const std::vector<uint8_t> bytes = image_bytes(slope);
	// The normal is (0 - 1, 0, 1) over the square root of 2. Its x of -0.7071 becomes (0.5 -
	// 0.35355) * 255 = 37.3 and its z becomes 217.7, both truncated.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{ 37, 127, 217, 255 }));
	// Pixel (1, 0) wraps to (0, 0) on the right: nx = 1, ny = -1 (its lower neighbour is 0).
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<uint8_t>{ 201, 53, 201, 255 }));

	// Heights that are not numbers or infinite give the flat normal, not an undefined byte.
	Ref<Image> wild = image_from_bytes(3, 1, Image::FORMAT_RF, image_words<float>({ NAN, INFINITY, 0 }));
	wild->bump_map_to_normal_map(1.0f);
	EXPECT_EQ(image_bytes(wild), (std::vector<uint8_t>{ 127, 127, 255, 255, 127, 127, 255, 255, 127, 127, 255, 255 }));

	Ref<Image> dxt = Image::create_empty(4, 4, false, Image::FORMAT_DXT1);
	ErrorCapture ec;
	dxt->bump_map_to_normal_map();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"is_compressed()\" is true.");
	ec.clear();
	Ref<Image> empty = memnew(Image);
	empty->bump_map_to_normal_map();
	EXPECT_EQ(ec.last().error, "Parameter \"rp\" is null.");
}

TEST(ImageColor, AdjustBcs) {
	// Neutral settings are not exact on bytes: 1 to 63 lose one, 0 and 64 to 255 stay.
	Ref<Image> grey = Image::create_empty(256, 1, false, Image::FORMAT_RGBA8);
	for (int c = 0; c < 256; c++) {
		uint8_t *px = grey->ptrw() + c * 4;
		px[0] = px[1] = px[2] = uint8_t(c);
		// Alpha runs against the colour, so an adjustment that touched it could not go unnoticed.
		px[3] = uint8_t(255 - c);
	}
	grey->adjust_bcs(1, 1, 1);
	for (int c = 0; c < 256; c++) {
		const uint8_t *px = grey->ptr() + c * 4;
		const int expected = (c >= 1 && c <= 63) ? c - 1 : c;
		EXPECT_EQ(px[0], expected) << c;
		EXPECT_EQ(px[2], expected) << c;
		EXPECT_EQ(px[3], 255 - c) << c;
	}

	Ref<Image> colour = Image::create_empty(2, 2, false, Image::FORMAT_RGBAF);
	colour->fill(Color(0.9f, 0.3f, 0.0f, 0.25f));
	colour->generate_mipmaps();
	colour->adjust_bcs(1, 1, 0);
	const Color grey_out = colour->get_pixel(0, 0);
	// Saturation 0 gives the plain average, (0.9 + 0.3 + 0) / 3 = 0.4, with no luminance weights,
	// and alpha stays out of it.
	EXPECT_FLOAT_EQ(grey_out.r, 0.4f);
	EXPECT_EQ(grey_out.r, grey_out.g);
	EXPECT_EQ(grey_out.g, grey_out.b);
	EXPECT_EQ(grey_out.a, 0.25f);
	// The mipmap level is adjusted too.
	const float *level1 = reinterpret_cast<const float *>(colour->ptr() + colour->get_mipmap_offset(1));
	EXPECT_FLOAT_EQ(level1[0], 0.4f);

	Ref<Image> flat = Image::create_empty(1, 1, false, Image::FORMAT_RGBF);
	flat->fill(Color(0.9f, 0.3f, 0.1f));
	flat->adjust_bcs(2, 0, 1);
	// Contrast 0 pulls every channel to 0.5 and brightness 2 does not double that to 1, so
	// brightness is applied before contrast.
	EXPECT_EQ(flat->get_pixel(0, 0), Color(0.5f, 0.5f, 0.5f));

	Ref<Image> l8 = image_from_bytes(1, 1, Image::FORMAT_L8, { 255 });
	l8->adjust_bcs(0.5f, 1, 1);
	// 255 * 0.5 = 127.5 is truncated to 127, and the image is still one byte in L8.
	EXPECT_EQ(image_bytes(l8), (std::vector<uint8_t>{ 127 }));

	Ref<Image> dxt = Image::create_empty(4, 4, false, Image::FORMAT_DXT1);
	ErrorCapture ec;
	dxt->adjust_bcs(2, 2, 2);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Cannot adjust_bcs in compressed image formats.");
}
