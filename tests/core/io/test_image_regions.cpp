/*
 * Exercises the operations that copy rectangles of pixels or rearrange a whole image: blits,
 * blends, used rectangle, regions, crops, turns and flips. Many tests start from an image whose
 * bytes encode their own coordinates, so an expected table reads as a map of where the pixels came
 * from. Refusal tests run a table of calls under an ErrorCapture, compare the condition and
 * message, then check that the image is unchanged. On an image with mipmaps a blit leaves the
 * chain as it was, while crops, turns and flips rebuild it from the new level 0.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "core/math/face3.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An L8 image whose pixel (x, y) holds the byte 10 * y + x + 1: every pixel tells where it came
// from, and 0 stays free for cleared and padded pixels.
Ref<Image> region_numbered(int p_width, int p_height, Image::Format p_format = Image::FORMAT_L8) {
	std::vector<uint8_t> bytes;
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			// The numbers are unique up to a width of 10: at width 11, pixel (10, 0) would hold
			// 11, the same as (0, 1). The cast wraps above 255, so the height has to stay small as
			// well.
			bytes.push_back(uint8_t(10 * y + x + 1));
		}
	}
	Ref<Image> image = image_from_bytes(p_width, p_height, Image::FORMAT_L8, bytes);
	if (p_format != Image::FORMAT_L8) {
		image->convert(p_format);
	}
	return image;
}

// The rows of an L8 image as bytes.
std::vector<std::vector<uint8_t>> region_rows(const Ref<Image> &p_image) {
	const std::vector<uint8_t> bytes = image_bytes(p_image);
	std::vector<std::vector<uint8_t>> rows;
	for (int y = 0; y < p_image->get_height(); y++) {
		rows.emplace_back(bytes.begin() + y * p_image->get_width(), bytes.begin() + (y + 1) * p_image->get_width());
	}
	return rows;
}

Ref<Image> region_rgba(int p_width, int p_height, const Color &p_color) {
	Ref<Image> image = Image::create_empty(p_width, p_height, false, Image::FORMAT_RGBA8);
	image->fill(p_color);
	return image;
}

} // namespace

TEST(ImageRegions, BlitClipsBothRectanglesPerAxis) {
	// The two rectangles are cut together: what a negative corner removes on one side also moves
	// the start on the other. Source corner (-2, -3) with size 4 x 4 starts reading at (0, 0),
	// lands at (2, 3) and keeps 2 x 1 pixels, hence the 1 and 2 at the end of the last row. A
	// destination of -1 instead moves the source start to column 1, whose byte is 2.
	struct Case {
		Rect2i src_rect;
		Vector2i dest;
		std::vector<std::vector<uint8_t>> rows;
	};
	// Source 4 x 4 numbered; destination 4 x 4 of zeros.
	const Case cases[] = {
		// Negative source corner: copied from (0, 0) to (2, 3), smaller by 2 and 3.
		{ Rect2i(-2, -3, 4, 4), Vector2i(0, 0), { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 1, 2 } } },
		// Negative destination: source x + 1 lands on column 0.
		{ Rect2i(0, 0, 2, 1), Vector2i(-1, 0), { { 2, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		// Past the right and bottom edges of both: cut to the smaller.
		{ Rect2i(2, 2, 10, 10), Vector2i(3, 3), { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 23 } } },
		// Nothing left: unchanged.
		{ Rect2i(0, 0, 4, 4), Vector2i(4, 0), { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		{ Rect2i(-5, 0, 4, 4), Vector2i(0, 0), { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		{ Rect2i(1, 1, 2, 2), Vector2i(1, 0), { { 0, 12, 13, 0 }, { 0, 22, 23, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		// Far outside, with extreme values: never out of bounds.
		{ Rect2i(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX), Vector2i(INT32_MAX / 2, 0), { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
		{ Rect2i(0, 0, 4, 4), Vector2i(INT32_MIN / 2, INT32_MIN / 2), { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
	};
	const Ref<Image> src = region_numbered(4, 4);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.src_rect) + " to " + testing::PrintToString(c.dest));
		ErrorCapture ec;
		// A fresh zeroed destination for each case keeps earlier copies from showing up in the
		// rows.
		Ref<Image> dest = Image::create_empty(4, 4, false, Image::FORMAT_L8);
		dest->blit_rect(src, c.src_rect, c.dest);
		EXPECT_EQ(region_rows(dest), c.rows);
		EXPECT_TRUE(ec.empty());
	}
}

TEST(ImageRegions, BlitOntoItselfCopiesForward) {
	Ref<Image> image = region_numbered(4, 1);
	// Pixels are copied one at a time from left to right in the shared buffer, so the 1 from
	// column 0 spreads. A copy that allowed for overlap, as memmove does, would give 1, 1, 2, 3.
	image->blit_rect(image, Rect2i(0, 0, 3, 1), Vector2i(1, 0));
	// Column 1 is written before it is read for column 2.
	EXPECT_EQ(region_rows(image), (std::vector<std::vector<uint8_t>>{ { 1, 1, 1, 1 } }));
}

TEST(ImageRegions, BlitWritesLevelZeroOnlyAndForksTheBuffer) {
	Ref<Image> dest = Image::create_empty(2, 2, true, Image::FORMAT_L8);
	dest->fill(Color(1, 1, 1));
	// Byte 4 is the 1 x 1 level, behind the four bytes of level 0 that the blit replaces.
	dest->ptrw()[4] = 7;
	// Holds the buffer as it is at this point. The blit must write to a copy, so before[0] still
	// reads the 255 left by the fill.
	const Vector<uint8_t> before = dest->get_data();
	dest->blit_rect(region_numbered(2, 2), Rect2i(0, 0, 2, 2), Vector2i());
	EXPECT_EQ(image_bytes(dest), (std::vector<uint8_t>{ 1, 2, 11, 12, 7 }));
	EXPECT_EQ(before[0], 255);
}

TEST(ImageRegions, BlitAndBlendRefusals) {
	const Ref<Image> l8 = region_numbered(2, 2);
	const Ref<Image> rgba = region_rgba(2, 2, Color(1, 0, 0, 1));
	const Ref<Image> empty = memnew(Image);
	// Each mask differs from the 2 x 2 source in one side: small_mask trips the width check, while
	// short_mask has the right width and gets as far as the height check.
	const Ref<Image> small_mask = region_rgba(1, 2, Color(1, 1, 1, 1));
	const Ref<Image> short_mask = region_rgba(2, 1, Color(1, 1, 1, 1));
	const Ref<Image> dxt = Image::create_empty(4, 4, false, Image::FORMAT_DXT1);
	// call is handed the destination; source and mask are captured by reference from the images
	// above, which have to outlive the table. An empty message means the condition is reported
	// without one.
	struct Case {
		const char *name;
		Ref<Image> dest;
		std::function<void(const Ref<Image> &)> call;
		std::string error;
		std::string message;
	};
	const Rect2i r(0, 0, 2, 2);
	const Case cases[] = {
		{ "blit null", l8, [&](const Ref<Image> &d) { d->blit_rect(Ref<Image>(), r, Vector2i()); }, "Condition \"p_src.is_null()\" is true.", "Cannot blit_rect an image: invalid source Image object." },
		{ "blit into empty", empty, [&](const Ref<Image> &d) { d->blit_rect(l8, r, Vector2i()); }, "Condition \"dsize == 0\" is true.", "" },
		{ "blit from empty", l8, [&](const Ref<Image> &d) { d->blit_rect(empty, r, Vector2i()); }, "Condition \"srcdsize == 0\" is true.", "" },
		{ "blit formats", l8, [&](const Ref<Image> &d) { d->blit_rect(rgba, r, Vector2i()); }, "Condition \"format != p_src->format\" is true.", "" },
		{ "blit compressed", dxt, [&](const Ref<Image> &d) { d->blit_rect(dxt, r, Vector2i()); }, "Condition \"is_compressed()\" is true.", "Cannot blit_rect in compressed image formats." },
		{ "blit mask null source", rgba, [&](const Ref<Image> &d) { d->blit_rect_mask(Ref<Image>(), rgba, r, Vector2i()); }, "Condition \"p_src.is_null()\" is true.", "Cannot blit_rect_mask an image: invalid source Image object." },
		{ "blit mask null mask", rgba, [&](const Ref<Image> &d) { d->blit_rect_mask(rgba, Ref<Image>(), r, Vector2i()); }, "Condition \"p_mask.is_null()\" is true.", "Cannot blit_rect_mask an image: invalid mask Image object." },
		{ "blit mask empty mask", rgba, [&](const Ref<Image> &d) { d->blit_rect_mask(rgba, empty, r, Vector2i()); }, "Condition \"maskdsize == 0\" is true.", "" },
		{ "blit mask width", rgba, [&](const Ref<Image> &d) { d->blit_rect_mask(rgba, small_mask, r, Vector2i()); }, "Condition \"p_src->width != p_mask->width\" is true.", "Source image width is different from mask width." },
		{ "blit mask height", rgba, [&](const Ref<Image> &d) { d->blit_rect_mask(rgba, short_mask, r, Vector2i()); }, "Condition \"p_src->height != p_mask->height\" is true.", "Source image height is different from mask height." },
		{ "blit mask formats", l8, [&](const Ref<Image> &d) { d->blit_rect_mask(rgba, rgba, r, Vector2i()); }, "Condition \"format != p_src->format\" is true.", "" },
		{ "blend null", rgba, [&](const Ref<Image> &d) { d->blend_rect(Ref<Image>(), r, Vector2i()); }, "Condition \"p_src.is_null()\" is true.", "Cannot blend_rect an image: invalid source Image object." },
		{ "blend formats", rgba, [&](const Ref<Image> &d) { d->blend_rect(l8, r, Vector2i()); }, "Condition \"format != p_src->format\" is true.", "" },
		{ "blend mask null", rgba, [&](const Ref<Image> &d) { d->blend_rect_mask(rgba, Ref<Image>(), r, Vector2i()); }, "Condition \"p_mask.is_null()\" is true.", "Cannot blend_rect_mask an image: invalid mask Image object." },
		{ "blend mask width", rgba, [&](const Ref<Image> &d) { d->blend_rect_mask(rgba, small_mask, r, Vector2i()); }, "Condition \"p_src->width != p_mask->width\" is true.", "Source image width is different from mask width." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The images serve several cases, so the call works on a duplicate. Comparing its bytes
		// afterwards shows that a refused call wrote nothing.
		const Ref<Image> dest = c.dest->duplicate();
		const std::vector<uint8_t> before = image_bytes(dest);
		ErrorCapture ec;
		c.call(dest);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(image_bytes(dest), before);
	}
}

TEST(ImageRegions, MaskedBlitCopiesWhereTheMaskIsVisible) {
	const Ref<Image> src = region_numbered(3, 1);
	// RGBAF is needed here: RGBA8 would store an alpha of 0.001 as 0, since 0.001 * 255 = 0.255 is
	// truncated, and would turn NaN into 0 as well.
	Ref<Image> mask = Image::create_empty(3, 1, false, Image::FORMAT_RGBAF);
	mask->set_pixel(0, 0, Color(0, 0, 0, 0.001f));
	mask->set_pixel(1, 0, Color(1, 1, 1, 0));
	mask->set_pixel(2, 0, Color(0, 0, 0, NAN));
	Ref<Image> dest = Image::create_empty(3, 1, false, Image::FORMAT_L8);
	dest->blit_rect_mask(src, mask, Rect2i(0, 0, 3, 1), Vector2i());
	// A NaN alpha counts as visible.
	EXPECT_EQ(image_bytes(dest), (std::vector<uint8_t>{ 1, 0, 3 }));

	// The mask is read at the source coordinates, not the destination's.
	Ref<Image> shifted = Image::create_empty(3, 1, false, Image::FORMAT_L8);
	// Source columns 1 and 2 go to columns 0 and 1. The mask's alpha is 0 at column 1, so column 0
	// stays 0, and the NaN at column 2 lets the 3 through to column 1.
	shifted->blit_rect_mask(src, mask, Rect2i(1, 0, 2, 1), Vector2i(0, 0));
	EXPECT_EQ(image_bytes(shifted), (std::vector<uint8_t>{ 0, 3, 0 }));
}

TEST(ImageRegions, BlendCompositesOverTheDestination) {
	// With source alpha s and destination alpha d, the result has alpha s + d * (1 - s) and colour
	// (source * s + dest * d * (1 - s)) / alpha. Red at 0.5 over opaque blue gives alpha 1 and red
	// 0.5. A source alpha of -1 over 0.5 gives -1 + 0.5 * 2 = 0, which cannot be divided by, hence
	// the zeros. A source alpha of 0 has to be skipped before this: over a destination alpha of 0
	// the formula would end in zeros too and lose the stored colour.
	struct Case {
		Color dest;
		Color src;
		Color result;
	};
	// In RGBAF, where the values are exact.
	const Case cases[] = {
		// Half-transparent source over transparent: the source colour with alpha 0.5.
		{ Color(0, 0, 0, 0), Color(1, 0.5f, 0, 0.5f), Color(1, 0.5f, 0, 0.5f) },
		// Half-transparent over opaque: alpha 1, the average.
		{ Color(0, 0, 1, 1), Color(1, 0, 0, 0.5f), Color(0.5f, 0, 0.5f, 1) },
		// A transparent source leaves the destination as it was.
		{ Color(0.2f, 0.4f, 0.6f, 0.3f), Color(1, 1, 1, 0), Color(0.2f, 0.4f, 0.6f, 0.3f) },
		{ Color(0.2f, 0.4f, 0.6f, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1) },
		// A source alpha of minus zero counts as 0.
		{ Color(0.2f, 0.4f, 0.6f, 0), Color(1, 1, 1, -0.0f), Color(0.2f, 0.4f, 0.6f, 0) },
		// A blended alpha of 0 gives all zero.
		{ Color(0.2f, 0.4f, 0.6f, 0.5f), Color(1, 1, 1, -1), Color(0, 0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.src) + " over " + testing::PrintToString(c.dest));
		Ref<Image> dest = Image::create_empty(2, 1, false, Image::FORMAT_RGBAF);
		dest->fill(c.dest);
		Ref<Image> src = Image::create_empty(1, 1, false, Image::FORMAT_RGBAF);
		src->fill(c.src);
		dest->blend_rect(src, Rect2i(0, 0, 1, 1), Vector2i(1, 0));
		EXPECT_EQ(dest->get_pixel(1, 0), c.result);
		// The pixel outside the destination rectangle keeps its value.
		EXPECT_EQ(dest->get_pixel(0, 0), c.dest);
	}
	// In RGBA8 the result is quantised by the pixel writer.
	Ref<Image> bytes = region_rgba(1, 1, Color(0, 0, 1, 1));
	bytes->blend_rect(region_rgba(1, 1, Color(1, 0, 0, 1)), Rect2i(0, 0, 1, 1), Vector2i());
	EXPECT_EQ(image_bytes(bytes), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
}

// Pixel 0 has alpha in both source and mask, pixel 1 is hidden by the mask and pixel 2 is
// transparent in the source, so red replaces blue at pixel 0 alone. The mask is black at pixel 0
// and white at pixel 1, which shows that its colour plays no part.
TEST(ImageRegions, MaskedBlendNeedsBothAlphas) {
	Ref<Image> dest = region_rgba(3, 1, Color(0, 0, 1, 1));
	Ref<Image> src = region_rgba(3, 1, Color(1, 0, 0, 1));
	src->set_pixel(2, 0, Color(1, 0, 0, 0));
	Ref<Image> mask = region_rgba(3, 1, Color(0, 0, 0, 1));
	mask->set_pixel(1, 0, Color(1, 1, 1, 0));
	dest->blend_rect_mask(src, mask, Rect2i(0, 0, 3, 1), Vector2i());
	EXPECT_EQ(image_bytes(dest), (std::vector<uint8_t>{ 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255 }));
}

TEST(ImageRegions, BlendOnCompressedImagesChangesNothing) {
	Ref<Image> dxt = Image::create_empty(4, 4, false, Image::FORMAT_DXT5);
	ErrorCapture ec;
	dxt->blend_rect(dxt, Rect2i(0, 0, 1, 1), Vector2i());
	EXPECT_FALSE(ec.empty());
	EXPECT_EQ(image_bytes(dxt), std::vector<uint8_t>(16, 0));
}

TEST(ImageRegions, UsedRect) {
	// RGB8 has no alpha channel, so the whole image counts as used.
	EXPECT_EQ(region_numbered(3, 2, Image::FORMAT_RGB8)->get_used_rect(), Rect2i(0, 0, 3, 2));
	EXPECT_EQ(Image::create_empty(9, 9, false, Image::FORMAT_RGBA8)->get_used_rect(), Rect2i());
	EXPECT_EQ(Ref<Image>(memnew(Image))->get_used_rect(), Rect2i());
	Ref<Image> one = Image::create_empty(9, 9, false, Image::FORMAT_RGBA8);
	// The pixel is black, so it is the alpha that makes it count as used.
	one->set_pixel(5, 7, Color(0, 0, 0, 1));
	EXPECT_EQ(one->get_used_rect(), Rect2i(5, 7, 1, 1));
	one->set_pixel(2, 3, Color(0, 0, 0, 0.5f));
	// Both corner pixels belong to the rectangle: columns 2 to 5 make a width of 4, rows 3 to 7 a
	// height of 5.
	EXPECT_EQ(one->get_used_rect(), Rect2i(2, 3, 4, 5));
	Ref<Image> la = Image::create_empty(4, 4, false, Image::FORMAT_LA8);
	la->set_pixel(3, 0, Color(1, 1, 1, 1));
	EXPECT_EQ(la->get_used_rect(), Rect2i(3, 0, 1, 1));
}

TEST(ImageRegions, RegionCopiesAndClipsAtTheEdge) {
	const Ref<Image> image = region_numbered(4, 3);
	const Ref<Image> region = image->get_region(Rect2i(2, 1, 3, 2));
	EXPECT_EQ(region->get_size(), Vector2i(3, 2));
	// The rectangle asks for columns 2 to 4 but the image ends at column 3. The region keeps the
	// requested size and its last column stays 0.
	EXPECT_EQ(region_rows(region), (std::vector<std::vector<uint8_t>>{ { 13, 14, 0 }, { 23, 24, 0 } }));

	ErrorCapture ec;
	// A width of 0 is refused when the region's image is created, and the blit into that empty
	// image then reports dsize == 0, hence at least two errors. The caller still gets a valid Ref
	// to an image without data, so failure has to be detected with is_empty(), not is_valid().
	const Ref<Image> bad = image->get_region(Rect2i(0, 0, 0, 2));
	EXPECT_TRUE(bad.is_valid());
	EXPECT_TRUE(bad->is_empty());
	ASSERT_GE(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"dsize == 0\" is true.");
}

TEST(ImageRegions, CropPadsAndKeeps) {
	Ref<Image> image = region_numbered(2, 2);
	image->crop(4, 2);
	EXPECT_EQ(region_rows(image), (std::vector<std::vector<uint8_t>>{ { 1, 2, 0, 0 }, { 11, 12, 0, 0 } }));

	Ref<Image> same = region_numbered(2, 2);
	const Vector<uint8_t> before = same->get_data();
	same->crop(2, 2);
	// before keeps a second hold on the buffer, so write access would have moved the image to a
	// new one. The equal pointer shows that a crop to the present size leaves the data alone.
	EXPECT_EQ(same->ptr(), before.ptr());

	Ref<Image> window = region_numbered(4, 4);
	window->crop_from_point(1, 2, 2, 3);
	EXPECT_EQ(region_rows(window), (std::vector<std::vector<uint8_t>>{ { 22, 23 }, { 32, 33 }, { 0, 0 } }));

	// With mipmaps the chain is rebuilt from the new level 0.
	Ref<Image> chained = region_numbered(4, 2);
	chained->generate_mipmaps();
	// The new level 1 must come from the cropped pixels: (1 + 2 + 11 + 12 + 2) >> 2 = 7.
	chained->crop(2, 2);
	EXPECT_TRUE(chained->has_mipmaps());
	Ref<Image> expected = region_numbered(2, 2);
	expected->generate_mipmaps();
	EXPECT_EQ(image_bytes(chained), image_bytes(expected));
}

TEST(ImageRegions, CropRefusals) {
	struct Case {
		int x, y, w, h;
		Image::Format format;
		std::string error;
		std::string message;
	};
	// Each row breaks a single rule, since one error is expected per call. The sums must not wrap:
	// INT32_MAX + INT32_MAX in 32 bits would come out as -2 and pass as below MAX_WIDTH. The limit
	// applies to the end position, so a start of 16777216 already fails with a width of 1.
	const Case cases[] = {
		{ 0, 0, 1, 1, Image::FORMAT_DXT1, "Condition \"is_compressed()\" is true.", "Cannot crop in compressed image formats." },
		{ -1, 0, 1, 1, Image::FORMAT_L8, "Condition \"p_x < 0\" is true.", "Start x position cannot be smaller than 0." },
		{ 0, -1, 1, 1, Image::FORMAT_L8, "Condition \"p_y < 0\" is true.", "Start y position cannot be smaller than 0." },
		{ 0, 0, 0, 1, Image::FORMAT_L8, "Condition \"p_width <= 0\" is true.", "Width of image must be greater than 0." },
		{ 0, 0, 1, -5, Image::FORMAT_L8, "Condition \"p_height <= 0\" is true.", "Height of image must be greater than 0." },
		{ INT32_MAX, 0, INT32_MAX, 1, Image::FORMAT_L8, "Condition \"p_x + p_width > MAX_WIDTH\" is true.", "End x position cannot be greater than 16777216." },
		{ 16777216, 0, 1, 1, Image::FORMAT_L8, "Condition \"p_x + p_width > MAX_WIDTH\" is true.", "End x position cannot be greater than 16777216." },
		{ 0, INT32_MAX, 1, 2, Image::FORMAT_L8, "Condition \"p_y + p_height > MAX_HEIGHT\" is true.", "End y position cannot be greater than 16777216." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Ref<Image> image = Image::create_empty(4, 4, false, c.format);
		const std::vector<uint8_t> before = image_bytes(image);
		ErrorCapture ec;
		image->crop_from_point(c.x, c.y, c.w, c.h);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(image->get_size(), Vector2i(4, 4));
		EXPECT_EQ(image_bytes(image), before);
	}
	// A window of more pixels than an image may hold is refused at creation: unchanged.
	Ref<Image> image = region_numbered(2, 2);
	ErrorCapture ec;
	// Each side alone is just within the limit, so the checks on the sides let it through, and the
	// product of 2^48 pixels is what stops it. Size and bytes may be replaced only after the new
	// image exists, or the old picture would be lost.
	image->crop(16777216, 16777216);
	EXPECT_FALSE(ec.empty());
	EXPECT_EQ(image->get_size(), Vector2i(2, 2));
	EXPECT_EQ(region_rows(image), (std::vector<std::vector<uint8_t>>{ { 1, 2 }, { 11, 12 } }));
}

TEST(ImageRegions, RotationsAndFlips) {
	using Rows = std::vector<std::vector<uint8_t>>;
	// The shape of rows also states the new size: a 3 x 2 image after a quarter turn gives 3 rows
	// of 2. Clockwise, the new top row is the old first column read from the bottom, 11 then 1;
	// counterclockwise, it is the old last column read from the top, 3 then 13.
	struct Case {
		const char *name;
		int width, height;
		std::function<void(Image &)> op;
		Rows rows;
	};
	const Case cases[] = {
		{ "cw 3x2", 3, 2, [](Image &i) { i.rotate_90(CLOCKWISE); }, { { 11, 1 }, { 12, 2 }, { 13, 3 } } },
		{ "ccw 3x2", 3, 2, [](Image &i) { i.rotate_90(COUNTERCLOCKWISE); }, { { 3, 13 }, { 2, 12 }, { 1, 11 } } },
		{ "cw 3x3", 3, 3, [](Image &i) { i.rotate_90(CLOCKWISE); }, { { 21, 11, 1 }, { 22, 12, 2 }, { 23, 13, 3 } } },
		{ "ccw 2x2", 2, 2, [](Image &i) { i.rotate_90(COUNTERCLOCKWISE); }, { { 2, 12 }, { 1, 11 } } },
		{ "cw 4x1", 4, 1, [](Image &i) { i.rotate_90(CLOCKWISE); }, { { 1 }, { 2 }, { 3 }, { 4 } } },
		{ "cw 1x3", 1, 3, [](Image &i) { i.rotate_90(CLOCKWISE); }, { { 21, 11, 1 } } },
		{ "cw 1x1", 1, 1, [](Image &i) { i.rotate_90(CLOCKWISE); }, { { 1 } } },
		{ "180 3x2", 3, 2, [](Image &i) { i.rotate_180(); }, { { 13, 12, 11 }, { 3, 2, 1 } } },
		{ "180 3x3", 3, 3, [](Image &i) { i.rotate_180(); }, { { 23, 22, 21 }, { 13, 12, 11 }, { 3, 2, 1 } } },
		{ "flip x", 3, 2, [](Image &i) { i.flip_x(); }, { { 3, 2, 1 }, { 13, 12, 11 } } },
		{ "flip y", 3, 3, [](Image &i) { i.flip_y(); }, { { 21, 22, 23 }, { 11, 12, 13 }, { 1, 2, 3 } } },
		{ "flip y 1 high", 3, 1, [](Image &i) { i.flip_y(); }, { { 1, 2, 3 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Image> image = region_numbered(c.width, c.height);
		c.op(*image.ptr());
		EXPECT_EQ(region_rows(image), c.rows);
	}
}

TEST(ImageRegions, QuarterTurnsOfOddShapesWalkEveryCycle) {
	// Non-square shapes go through the permutation cycles; every pixel lands once, in every
	// pixel size.
	const Image::Format formats[] = { Image::FORMAT_L8, Image::FORMAT_RGB8, Image::FORMAT_RGBAF, Image::FORMAT_RGBAH };
	const Vector2i sizes[] = { Vector2i(5, 3), Vector2i(2, 7), Vector2i(6, 4), Vector2i(17, 9) };
	for (Image::Format format : formats) {
		for (const Vector2i &size : sizes) {
			SCOPED_TRACE(utf8_of(Image::get_format_name(format)) + " " + testing::PrintToString(size));
			const Ref<Image> start = image_random(size.x, size.y, format, uint64_t(size.x * 31 + size.y));
			Ref<Image> image = start->duplicate();
			image->rotate_90(CLOCKWISE);
			ASSERT_EQ(image->get_size(), Vector2i(size.y, size.x));
			const int pixel = Image::get_format_pixel_size(format);
			const std::vector<uint8_t> turned = image_bytes(image);
			const std::vector<uint8_t> original = image_bytes(start);
			// The turned image is size.y wide and size.x high, so the loop bounds are swapped.
			for (int y = 0; y < size.x; y++) {
				for (int x = 0; x < size.y; x++) {
					// New (x, y) is old (y, h - 1 - x).
					const int old = (size.y - 1 - x) * size.x + y;
					ASSERT_TRUE(std::equal(turned.begin() + (y * size.y + x) * pixel, turned.begin() + (y * size.y + x + 1) * pixel, original.begin() + old * pixel)) << x << "," << y;
				}
			}
			image->rotate_90(COUNTERCLOCKWISE);
			EXPECT_EQ(image_bytes(image), original);
			for (int i = 0; i < 4; i++) {
				image->rotate_90(CLOCKWISE);
			}
			EXPECT_EQ(image_bytes(image), original);
			// A half turn and a flip are their own inverses, so pairs of them must give the
			// starting bytes back.
			image->rotate_180();
			image->rotate_180();
			image->flip_x();
			image->flip_x();
			image->flip_y();
			image->flip_y();
			EXPECT_EQ(image_bytes(image), original);
		}
	}
}

TEST(ImageRegions, OrientationRebuildsMipmapsAndRefusesCompressed) {
	Ref<Image> image = region_numbered(4, 2);
	image->generate_mipmaps();
	image->rotate_90(CLOCKWISE);
	EXPECT_TRUE(image->has_mipmaps());
	Ref<Image> expected = region_numbered(4, 2);
	// The expected image is turned first and filtered afterwards, which is the order the rebuilt
	// chain has to match.
	expected->rotate_90(CLOCKWISE);
	expected->generate_mipmaps();
	EXPECT_EQ(image_bytes(image), image_bytes(expected));

	// RGBA4444 cannot rebuild its chain: it comes out without mipmaps.
	Ref<Image> packed = Image::create_empty(2, 2, true, Image::FORMAT_RGBA4444);
	ErrorCapture mip;
	// create_empty can allocate a chain for this format, but rebuilding it after the flip needs
	// the filter, which refuses RGBA4444.
	packed->flip_x();
	EXPECT_FALSE(packed->has_mipmaps());
	EXPECT_EQ(mip.last().message, "Cannot generate mipmaps from RGBA4444 format.");

	struct Case {
		std::function<void(Image &)> op;
		std::string message;
	};
	const Case cases[] = {
		{ [](Image &i) { i.rotate_90(CLOCKWISE); }, "Cannot rotate in compressed image formats." },
		{ [](Image &i) { i.rotate_180(); }, "Cannot rotate in compressed image formats." },
		{ [](Image &i) { i.flip_x(); }, "Cannot flip_x in compressed image formats." },
		{ [](Image &i) { i.flip_y(); }, "Cannot flip_y in compressed image formats." },
	};
	for (const Case &c : cases) {
		Ref<Image> dxt = Image::create_empty(8, 4, false, Image::FORMAT_DXT1);
		ErrorCapture ec;
		c.op(*dxt.ptr());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"is_compressed()\" is true.");
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(dxt->get_size(), Vector2i(8, 4));
	}

	Ref<Image> empty = memnew(Image);
	ErrorCapture ec;
	// Unlike a fill, a half turn of an empty image is reported, once, through its width of 0.
	empty->rotate_180();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "The Image width specified (0 pixels) must be greater than 0 pixels.");
}
