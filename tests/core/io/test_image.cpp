/*
 * Checks the Image class through its public calls: per-format size rules, mipmap offsets, argument
 * checks, buffer sharing, the dictionary form, encoded-bytes construction and the slice lists of
 * 3D images. One table of format facts feeds a small size formula, and the sweep tests compare
 * Image's own answers with it, while other tests pin sizes worked out by hand. Refusals are
 * checked by opening an ErrorCapture just before the call and comparing the count and text of what
 * was reported. The decoder hooks are static state shared by the whole process, so the test that
 * replaces them restores them on exit.
 */
#include "core/io/image.h"

#include "core/math/vector2i.h"
#include "core/object/class_db.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// What Image must report for one format. A level takes pixels x pixel_size >> rshift bytes, so
// formats that need less than a byte per pixel use a size of 1 and a shift: DXT1 has 1 and 1,
// which makes a 4 x 4 block 16 >> 1 = 8 bytes. The block field is the side of the square block in
// pixels, 1 for uncompressed formats.
struct FormatRow {
	Image::Format format;
	const char *name;
	int pixel_size;
	int rshift;
	int block;
};

// The names must equal what get_format_name returns, and they can differ from the enum:
// FORMAT_RGB565 goes by "RGBA5551", and one name carries the FORMAT_ prefix. The dictionary form
// stores the same names, so changing one also changes what that form accepts.
const FormatRow image_format_rows[] = {
	{ Image::FORMAT_L8, "Lum8", 1, 0, 1 },
	{ Image::FORMAT_LA8, "LumAlpha8", 2, 0, 1 },
	{ Image::FORMAT_R8, "Red8", 1, 0, 1 },
	{ Image::FORMAT_RG8, "RedGreen", 2, 0, 1 },
	{ Image::FORMAT_RGB8, "RGB8", 3, 0, 1 },
	{ Image::FORMAT_RGBA8, "RGBA8", 4, 0, 1 },
	{ Image::FORMAT_RGBA4444, "RGBA4444", 2, 0, 1 },
	{ Image::FORMAT_RGB565, "RGBA5551", 2, 0, 1 },
	{ Image::FORMAT_RF, "RFloat", 4, 0, 1 },
	{ Image::FORMAT_RGF, "RGFloat", 8, 0, 1 },
	{ Image::FORMAT_RGBF, "RGBFloat", 12, 0, 1 },
	{ Image::FORMAT_RGBAF, "RGBAFloat", 16, 0, 1 },
	{ Image::FORMAT_RH, "RHalf", 2, 0, 1 },
	{ Image::FORMAT_RGH, "RGHalf", 4, 0, 1 },
	{ Image::FORMAT_RGBH, "RGBHalf", 6, 0, 1 },
	{ Image::FORMAT_RGBAH, "RGBAHalf", 8, 0, 1 },
	{ Image::FORMAT_RGBE9995, "RGBE9995", 4, 0, 1 },
	{ Image::FORMAT_DXT1, "DXT1 RGB8", 1, 1, 4 },
	{ Image::FORMAT_DXT3, "DXT3 RGBA8", 1, 0, 4 },
	{ Image::FORMAT_DXT5, "DXT5 RGBA8", 1, 0, 4 },
	{ Image::FORMAT_RGTC_R, "RGTC Red8", 1, 1, 4 },
	{ Image::FORMAT_RGTC_RG, "RGTC RedGreen8", 1, 0, 4 },
	{ Image::FORMAT_BPTC_RGBA, "BPTC_RGBA", 1, 0, 4 },
	{ Image::FORMAT_BPTC_RGBF, "BPTC_RGBF", 1, 0, 4 },
	{ Image::FORMAT_BPTC_RGBFU, "BPTC_RGBFU", 1, 0, 4 },
	{ Image::FORMAT_ETC, "ETC", 1, 1, 4 },
	{ Image::FORMAT_ETC2_R11, "ETC2_R11", 1, 1, 4 },
	{ Image::FORMAT_ETC2_R11S, "ETC2_R11S", 1, 1, 4 },
	{ Image::FORMAT_ETC2_RG11, "ETC2_RG11", 1, 0, 4 },
	{ Image::FORMAT_ETC2_RG11S, "ETC2_RG11S", 1, 0, 4 },
	{ Image::FORMAT_ETC2_RGB8, "ETC2_RGB8", 1, 1, 4 },
	{ Image::FORMAT_ETC2_RGBA8, "ETC2_RGBA8", 1, 0, 4 },
	{ Image::FORMAT_ETC2_RGB8A1, "ETC2_RGB8A1", 1, 1, 4 },
	{ Image::FORMAT_ETC2_RA_AS_RG, "ETC2_RA_AS_RG", 1, 0, 4 },
	{ Image::FORMAT_DXT5_RA_AS_RG, "FORMAT_DXT5_RA_AS_RG", 1, 0, 4 },
	{ Image::FORMAT_ASTC_4x4, "ASTC_4x4", 1, 0, 4 },
	{ Image::FORMAT_ASTC_4x4_HDR, "ASTC_4x4_HDR", 1, 0, 4 },
	{ Image::FORMAT_ASTC_8x8, "ASTC_8x8", 1, 2, 8 },
	{ Image::FORMAT_ASTC_8x8_HDR, "ASTC_8x8_HDR", 1, 2, 8 },
};

// Bytes of one level by the rule: sides rounded up to the block, then pixels x size >> shift.
int64_t level_bytes(const FormatRow &p_row, int64_t p_w, int64_t p_h) {
	// Integer division makes this round up: a width of 13 with block 4 gives 16 / 4 * 4 = 16, and
	// a height of 7 gives 8. For DXT1 that is 16 x 8 >> 1 = 64 bytes. A block of 1 leaves the
	// sides as they are. The sum is in 64 bits so that large sides do not wrap.
	const int64_t w = (p_w + p_row.block - 1) / p_row.block * p_row.block;
	const int64_t h = (p_h + p_row.block - 1) / p_row.block * p_row.block;
	return (w * h * p_row.pixel_size) >> p_row.rshift;
}

} // namespace

// Looks up each row by its own format value, so the order of the table does not matter, only that
// it covers the enum.
TEST(Image, FormatTableForEveryFormat) {
	// A format added to the enum without a row here fails at once, instead of going untested in
	// the loops below.
	ASSERT_EQ(std::size(image_format_rows), size_t(Image::FORMAT_MAX));
	for (const FormatRow &row : image_format_rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(Image::get_format_pixel_size(row.format), row.pixel_size);
		EXPECT_EQ(Image::get_format_pixel_rshift(row.format), row.rshift);
		EXPECT_EQ(Image::get_format_block_size(row.format), row.block);
		int w = 0, h = 0;
		Image::get_format_min_pixel_size(row.format, w, h);
		EXPECT_EQ(w, row.block);
		EXPECT_EQ(h, row.block);
		// Holds only while the compressed formats sit together at the end of the enum, from
		// FORMAT_DXT1 on. An uncompressed format added after that point would break it.
		EXPECT_EQ(Image::is_format_compressed(row.format), row.format >= Image::FORMAT_DXT1);
		EXPECT_EQ(utf8_of(Image::get_format_name(row.format)), row.name);
	}
	// FORMAT_MAX is no real format, yet these queries answer it with fixed values. It counts as
	// compressed because it too lies past FORMAT_DXT1.
	EXPECT_EQ(Image::get_format_pixel_size(Image::FORMAT_MAX), 0);
	EXPECT_EQ(Image::get_format_pixel_rshift(Image::FORMAT_MAX), 0);
	EXPECT_EQ(Image::get_format_block_size(Image::FORMAT_MAX), 1);
	EXPECT_TRUE(Image::is_format_compressed(Image::FORMAT_MAX));

	// Opened only here, so the count covers the name query alone: unlike the queries above, it
	// reports the bad index as well as returning an empty string.
	ErrorCapture ec;
	EXPECT_EQ(Image::get_format_name(Image::FORMAT_MAX), String());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "get_format_name");
	EXPECT_EQ(ec.last().error, "Index p_format = 39 is out of bounds (FORMAT_MAX = 39).");
}

// Walks the mipmap chain by hand and compares every level with both the member queries and the
// static ones, which must agree on offsets but not on dimensions.
TEST(Image, LevelSizesAndOffsetsOfEveryFormat) {
	// Odd sizes, a square and a strip, so rounding to the block and the 1 x 1 tail both show.
	const int sizes[][2] = { { 16, 16 }, { 13, 7 }, { 1, 9 }, { 40, 3 } };
	for (const FormatRow &row : image_format_rows) {
		for (const auto &size : sizes) {
			SCOPED_TRACE(std::string(row.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
			const Ref<Image> image = Image::create_empty(size[0], size[1], true, row.format);
			ASSERT_FALSE(image->is_empty());

			int64_t expected_offset = 0;
			// The static query reports plain halving with a floor of 1. For 13 x 7 this runs 13 x
			// 7, 6 x 3, 3 x 1, 1 x 1.
			int w = size[0], h = size[1];
			// The image's own walk halves with a floor of one block.
			int iw = size[0], ih = size[1];
			// Index of the level being checked. As the loop leaves before the increment at 1 x 1,
			// it ends as the number of levels after level 0, which is what get_mipmap_count
			// returns: 3 for 13 x 7.
			int levels = 0;
			while (true) {
				int64_t ofs, level_size;
				int lw, lh;
				image->get_mipmap_offset_size_and_dimensions(levels, ofs, level_size, lw, lh);
				EXPECT_EQ(ofs, expected_offset) << "level " << levels;
				EXPECT_EQ(level_size, level_bytes(row, w, h)) << "level " << levels;
				EXPECT_EQ(image->get_mipmap_offset(levels), expected_offset);
				EXPECT_EQ(Image::get_image_mipmap_offset(size[0], size[1], row.format, levels), expected_offset);
				int sw, sh;
				EXPECT_EQ(Image::get_image_mipmap_offset_and_dimensions(size[0], size[1], row.format, levels, sw, sh), expected_offset);
				EXPECT_EQ(Vector2i(sw, sh), Vector2i(w, h));
				// For a block of 4, the 13 x 7 walk reads 13 x 7, 6 x 4, 4 x 4, 4 x 4 here. The
				// byte sizes still match the plain walk, since 6 x 3 and 6 x 4 both round up to 8
				// x 4.
				EXPECT_EQ(Vector2i(lw, lh), Vector2i(iw, ih));
				expected_offset += level_bytes(row, w, h);
				// The chain ends when both sides reach 1, not just the shorter one, so 40 x 3 goes
				// on through 5 x 1 and 2 x 1. The same holds for block formats, whose last levels
				// each still take a full block.
				if (w == 1 && h == 1) {
					break;
				}
				w = MAX(1, w >> 1);
				h = MAX(1, h >> 1);
				iw = MAX(row.block, iw >> 1);
				ih = MAX(row.block, ih >> 1);
				levels++;
			}
			EXPECT_EQ(image->get_mipmap_count(), levels);
			EXPECT_EQ(Image::get_image_required_mipmaps(size[0], size[1], row.format), levels);
			EXPECT_EQ(image->get_data_size(), expected_offset);
			EXPECT_EQ(Image::get_image_data_size(size[0], size[1], row.format, true), expected_offset);
			// Without mipmaps the size is level 0 alone.
			EXPECT_EQ(Image::get_image_data_size(size[0], size[1], row.format, false), level_bytes(row, size[0], size[1]));
		}
	}
}

// Uses literal byte counts instead of the formula above, so a mistake shared by the formula and
// Image would still show.
TEST(Image, SizesOfTheExampleTable) {
	struct Case {
		Image::Format format;
		int w, h;
		bool mipmaps;
		int64_t bytes;
		int levels;
	};
	// Worked rows: RGBA8 at 5 x 3 is 60 + 8 + 4 = 72 bytes over levels 5 x 3, 2 x 1 and 1 x 1.
	// ASTC 8x8 at 20 x 12 pads to 24 x 16, so 384 >> 2 = 96, then 32, then three single blocks of
	// 16, 176 in all.
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, 256, 256, false, 262144, 0 },
		{ Image::FORMAT_RGBA8, 256, 256, true, 349524, 8 },
		{ Image::FORMAT_RGBA8, 5, 3, true, 72, 2 },
		{ Image::FORMAT_RGB8, 3, 5, false, 45, 0 },
		{ Image::FORMAT_L8, 4, 1, true, 7, 2 },
		{ Image::FORMAT_DXT1, 16, 16, true, 184, 4 },
		{ Image::FORMAT_DXT5, 16, 16, true, 368, 4 },
		{ Image::FORMAT_DXT1, 1, 1, false, 8, 0 },
		{ Image::FORMAT_ETC2_RGBA8, 13, 7, false, 128, 0 },
		{ Image::FORMAT_ASTC_8x8, 8, 8, false, 16, 0 },
		{ Image::FORMAT_ASTC_8x8_HDR, 8, 8, false, 16, 0 },
		{ Image::FORMAT_ASTC_8x8, 20, 12, true, 176, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(Image::get_format_name(c.format)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
		const Ref<Image> image = Image::create_empty(c.w, c.h, c.mipmaps, c.format);
		EXPECT_EQ(image->get_data_size(), c.bytes);
		EXPECT_EQ(image->get_mipmap_count(), c.levels);
	}
	const Ref<Image> rgba = Image::create_empty(256, 256, true, Image::FORMAT_RGBA8);
	EXPECT_EQ(rgba->get_mipmap_offset(1), 262144);
	// Level 1 is 128 x 128 x 4 = 65536 bytes, so level 2 starts at 262144 + 65536.
	EXPECT_EQ(rgba->get_mipmap_offset(2), 327680);

	// A 1 x 1 image with mipmaps has no further level.
	EXPECT_EQ(Image::create_empty(1, 1, true, Image::FORMAT_RGBA8)->get_data_size(), 4);
	EXPECT_EQ(Image::create_empty(1, 1, true, Image::FORMAT_RGBA8)->get_mipmap_count(), 0);
}

TEST(Image, BlockFormatLevelDimensionsFloorAtTheBlock) {
	const Ref<Image> image = Image::create_empty(16, 16, true, Image::FORMAT_DXT1);
	// Level 0 takes 256 >> 1 = 128 bytes and level 1 takes 32. From 4 x 4 down each level is one
	// block of 8 bytes, hence the even steps at the end.
	const int64_t offsets[] = { 0, 128, 160, 168, 176 };
	for (int level = 0; level <= 4; level++) {
		EXPECT_EQ(image->get_mipmap_offset(level), offsets[level]);
		EXPECT_EQ(Image::get_image_mipmap_offset(16, 16, Image::FORMAT_DXT1, level), offsets[level]);
	}
	int64_t ofs, size;
	int w, h;
	image->get_mipmap_offset_size_and_dimensions(3, ofs, size, w, h);
	EXPECT_EQ(Vector2i(w, h), Vector2i(4, 4));
	// The same level through the static query: 16 >> 3 = 2, with no floor at the block. Callers of
	// the two queries must not mix up their dimensions.
	Image::get_image_mipmap_offset_and_dimensions(16, 16, Image::FORMAT_DXT1, 3, w, h);
	EXPECT_EQ(Vector2i(w, h), Vector2i(2, 2));

	// A negative level measures as nothing, at the size of level 0.
	image->get_mipmap_offset_size_and_dimensions(-1, ofs, size, w, h);
	EXPECT_EQ(ofs, 0);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(Vector2i(w, h), Vector2i(16, 16));
}

TEST(Image, SizeQueriesNeverOverflowOrHang) {
	// Levels far past the 1 x 1 level count as more 1 x 1 levels, without walking them.
	EXPECT_EQ(Image::get_image_mipmap_offset(4, 4, Image::FORMAT_RGBA8, 1000000000), (16 + 4 + 1) * 4 + int64_t(1000000000 - 3) * 4);
	int64_t ofs, size;
	int w, h;
	// The image has no mipmaps, yet this query accepts any level, whereas get_mipmap_offset
	// refuses one that is not there. Each level from 4 x 4 down is one 8-byte block, so the offset
	// is the level times 8 and needs 64 bits.
	Image::create_empty(4, 4, false, Image::FORMAT_DXT1)->get_mipmap_offset_size_and_dimensions(INT32_MAX, ofs, size, w, h);
	EXPECT_EQ(size, 8);
	EXPECT_EQ(ofs, int64_t(INT32_MAX) * 8);
	// Sides at the ends of the int range saturate instead of wrapping.
	EXPECT_EQ(Image::get_image_data_size(INT32_MAX, INT32_MAX, Image::FORMAT_RGBAF, true), INT64_MAX);
	// The true size is just under 2^64, which would wrap to a negative number in a signed 64-bit
	// value. Being above zero is enough to rule that out.
	EXPECT_GT(Image::get_image_data_size(INT32_MAX, INT32_MAX, Image::FORMAT_RGBA8, false), 0);
	// A negative side counts as no pixels instead of giving a negative size.
	EXPECT_EQ(Image::get_image_data_size(-5, 3, Image::FORMAT_RGBA8, false), 0);
}

TEST(Image, InitializeDataRefusesBadArguments) {
	struct Case {
		int w, h;
		Image::Format format;
		const char *error;
		const char *message;
	};
	// Each row breaks one rule, except the first, where both sides are 0 and only the width is
	// reported, since it is checked first. 65536 x 65536 is 2^32, which would be 0 in 32-bit
	// arithmetic and slip under the pixel limit; 16777216 x 17 exceeds the limit by one row.
	const Case cases[] = {
		{ 0, 0, Image::FORMAT_L8, "Condition \"p_width <= 0\" is true.", "The Image width specified (0 pixels) must be greater than 0 pixels." },
		{ 4, -2, Image::FORMAT_L8, "Condition \"p_height <= 0\" is true.", "The Image height specified (-2 pixels) must be greater than 0 pixels." },
		{ 16777217, 1, Image::FORMAT_L8, "Condition \"p_width > MAX_WIDTH\" is true.", "The Image width specified (16777217 pixels) cannot be greater than 16777216 pixels." },
		{ 1, 16777217, Image::FORMAT_L8, "Condition \"p_height > MAX_HEIGHT\" is true.", "The Image height specified (16777217 pixels) cannot be greater than 16777216 pixels." },
		{ 16777216, 17, Image::FORMAT_L8, "Condition \"p_width * p_height > MAX_PIXELS\" is true.", "Too many pixels for Image. Maximum is 16777216x16777216 = 268435456 pixels." },
		{ 65536, 65536, Image::FORMAT_L8, "Condition \"p_width * p_height > MAX_PIXELS\" is true.", "Too many pixels for Image. Maximum is 16777216x16777216 = 268435456 pixels." },
		{ 4, 4, Image::FORMAT_MAX, "Index p_format = 39 is out of bounds (FORMAT_MAX = 39).", "The Image format specified (39) is out of range. See Image's Format enum." },
		{ 4, 4, Image::Format(-1), "Index p_format = -1 is out of bounds (FORMAT_MAX = 39).", "The Image format specified (-1) is out of range. See Image's Format enum." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		// Starts from a valid image, so the checks below can show that a refused call leaves the
		// size, format and bytes as they were.
		const Ref<Image> image = Image::create_empty(2, 2, false, Image::FORMAT_RGB8);
		const std::vector<uint8_t> before = image_bytes(image);
		ErrorCapture ec;
		image->initialize_data(c.w, c.h, false, c.format);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "initialize_data");
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(image->get_width(), 2);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGB8);
		EXPECT_EQ(image_bytes(image), before);

		ec.clear();
		// The factory returns an empty image here, not a null reference, so callers must test
		// is_empty() to notice a refusal.
		EXPECT_TRUE(Image::create_from_data(c.w, c.h, false, c.format, Vector<uint8_t>())->is_empty());
		EXPECT_EQ(ec.count(), 1u);
	}
}

TEST(Image, PixelLimitIsExact) {
	// 2^24 x 16 is exactly the most pixels an image may have (ASTC 8x8 keeps it at 64 MiB).
	ErrorCapture ec;
	const Ref<Image> image = Image::create_empty(16777216, 16, false, Image::FORMAT_ASTC_8x8);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(image->get_data_size(), int64_t(16777216) * 16 / 4);
}

TEST(Image, DataOfTheWrongSizeIsRefusedWithTheExpectedSize) {
	ErrorCapture ec;
	// Levels of 64, 16 and 4 bytes make the expected 84. The third factor in the message is the
	// pixel size, not the level count.
	const Ref<Image> image = image_from_bytes(4, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(10), true);
	EXPECT_TRUE(image->is_empty());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "initialize_data");
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ec.last().message, "Expected Image data size of 4x4x4 (RGBA8 with 2 mipmaps) = 84 bytes, got 10 bytes instead.");

	ec.clear();
	// The product in the text, 8 x 8 x 1, leaves out the shift: 64 >> 2 gives the 16 bytes
	// expected. Passing 64 shows that the shift is part of the check.
	image_from_bytes(8, 8, Image::FORMAT_ASTC_8x8_HDR, std::vector<uint8_t>(64));
	EXPECT_EQ(ec.last().message, "Expected Image data size of 8x8x1 (ASTC_8x8_HDR without mipmaps) = 16 bytes, got 64 bytes instead.");

	ec.clear();
	image_from_bytes(2, 1, Image::FORMAT_L8, std::vector<uint8_t>(1), true);
	EXPECT_EQ(ec.last().message, "Expected Image data size of 2x1x1 (Lum8 with 1 mipmap) = 3 bytes, got 1 bytes instead.");
}

TEST(Image, TakingDataSharesTheBufferAndZeroFillingForks) {
	Vector<uint8_t> bytes = image_test_vector({ 1, 2, 3, 4 });
	const Ref<Image> image = Image::create_from_data(2, 2, false, Image::FORMAT_L8, bytes);
	EXPECT_EQ(image->get_data().ptr(), bytes.ptr());

	// This second reference keeps the old buffer alive. The zero fill below must therefore go to a
	// new buffer, or the held bytes would turn to zeros too.
	const Vector<uint8_t> held = image->get_data();
	image->initialize_data(2, 2, false, Image::FORMAT_L8);
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>(4, 0));
	EXPECT_EQ(to_std_vector(held), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
}

TEST(Image, ConstructorsAndEmptyState) {
	const Ref<Image> empty = memnew(Image);
	EXPECT_TRUE(empty->is_empty());
	EXPECT_EQ(empty->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(empty->get_size(), Vector2i(0, 0));
	EXPECT_FALSE(empty->has_mipmaps());

	const Ref<Image> sized = memnew(Image(3, 2, true, Image::FORMAT_RGB8));
	EXPECT_EQ(sized->get_data_size(), Image::get_image_data_size(3, 2, Image::FORMAT_RGB8, true));

	ErrorCapture ec;
	const Ref<Image> refused = memnew(Image(0, 2, true, Image::FORMAT_RGB8));
	EXPECT_TRUE(refused->is_empty());
	EXPECT_TRUE(refused->has_mipmaps()); // The flag is set before the size is checked.
	EXPECT_EQ(ec.count(), 1u);

	EXPECT_EQ(empty->get_class(), "Image");
	EXPECT_TRUE(ClassDB::is_parent_class("Image", "Resource"));
}

TEST(Image, DictionaryFormRoundTripsWithTheSameBuffer) {
	const Ref<Image> image = image_random(5, 3, Image::FORMAT_RGB565, 7, true);
	const Dictionary d = image->_get_data();
	// Stops the test on a wrong size, because the key loop below indexes five entries.
	ASSERT_EQ(d.size(), 5);
	EXPECT_EQ(int(d["width"]), 5);
	EXPECT_EQ(int(d["height"]), 3);
	EXPECT_EQ(String(d["format"]), "RGBA5551");
	EXPECT_EQ(bool(d["mipmaps"]), true);
	// The order of the keys is part of the check, not just their presence.
	const Array keys = d.keys();
	const char *names[] = { "width", "height", "format", "mipmaps", "data" };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(String(keys[i]), names[i]);
	}

	const Ref<Image> copy = memnew(Image);
	copy->_set_data(d);
	EXPECT_EQ(copy->get_format(), Image::FORMAT_RGB565);
	EXPECT_EQ(copy->get_size(), Vector2i(5, 3));
	EXPECT_TRUE(copy->has_mipmaps());
	// Equal pointers show that neither direction copies the pixels.
	EXPECT_EQ(copy->get_data().ptr(), image->get_data().ptr());
}

TEST(Image, DictionaryFormRefusesMissingKeysAndUnknownFormats) {
	Dictionary d = image_random(2, 2, Image::FORMAT_RGBA8, 3)->_get_data();
	{
		// Works on a duplicate because Dictionary copies share their contents: erasing from a
		// plain copy would also strip the key from d for the cases that follow.
		Dictionary missing = d.duplicate();
		missing.erase("format");
		const Ref<Image> image = memnew(Image);
		ErrorCapture ec;
		image->_set_data(missing);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().function, "_set_data");
		EXPECT_EQ(ec.last().error, "Condition \"!p_data.has(\"format\")\" is true.");
		EXPECT_TRUE(image->is_empty());
	}
	// Only the exact table name is accepted: not the enum's own spelling, not another letter case
	// and not the name with a FORMAT_ prefix.
	for (const char *name : { "RGB565", "rgba8", "FORMAT_RGBA8" }) {
		Dictionary bad = d.duplicate();
		bad["format"] = name;
		const Ref<Image> image = memnew(Image);
		ErrorCapture ec;
		image->_set_data(bad);
		ASSERT_EQ(ec.count(), 1u) << name;
		EXPECT_EQ(ec.last().error, "Condition \"ddformat == FORMAT_MAX\" is true.");
		EXPECT_TRUE(image->is_empty());
	}
	Dictionary dxt = d.duplicate();
	dxt["format"] = "FORMAT_DXT5_RA_AS_RG";
	// The 2 x 2 size from d rounds up to one 4 x 4 block, which takes 16 bytes in this format.
	dxt["data"] = Vector<uint8_t>(image_test_vector(std::vector<uint8_t>(16)));
	const Ref<Image> image = memnew(Image);
	image->_set_data(dxt);
	EXPECT_EQ(image->get_format(), Image::FORMAT_DXT5_RA_AS_RG);
}

TEST(Image, MipmapOffsetChecksTheLevel) {
	const Ref<Image> image = Image::create_empty(4, 4, true, Image::FORMAT_L8);
	// Level 2 follows 16 + 4 bytes. It is the last level, so 3 is the first index refused, with -1
	// as the result.
	EXPECT_EQ(image->get_mipmap_offset(2), 20);
	ErrorCapture ec;
	EXPECT_EQ(image->get_mipmap_offset(3), -1);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "get_mipmap_offset");
	EXPECT_EQ(ec.last().error, "Index p_mipmap = 3 is out of bounds (get_mipmap_count() + 1 = 3).");

	const Ref<Image> flat = Image::create_empty(4, 4, false, Image::FORMAT_L8);
	EXPECT_EQ(flat->get_mipmap_offset(0), 0);
	EXPECT_EQ(flat->get_mipmap_offset(1), -1);
}

TEST(Image, CopiesShareTheBuffer) {
	const Ref<Image> image = image_random(3, 3, Image::FORMAT_RGBA8, 11, true);
	const Ref<Image> copy = memnew(Image);
	copy->copy_internals_from(image);
	EXPECT_EQ(copy->get_data().ptr(), image->get_data().ptr());
	EXPECT_EQ(copy->get_size(), image->get_size());
	EXPECT_TRUE(copy->has_mipmaps());

	ErrorCapture ec;
	copy->copy_internals_from(Ref<Image>());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_image.is_null()\" is true.");
	EXPECT_EQ(ec.last().message, "Cannot copy image internals: invalid Image object.");

	// Set before duplicating, so that the path check below shows the duplicate does not take the
	// path over.
	image->set_path("res://picture.image");
	const Ref<Image> duplicate = image->duplicate();
	ASSERT_TRUE(duplicate.is_valid());
	EXPECT_NE(duplicate.ptr(), image.ptr());
	EXPECT_EQ(duplicate->get_data().ptr(), image->get_data().ptr());
	EXPECT_EQ(duplicate->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(duplicate->get_path(), String());

	// A write to the copy forks its buffer; the original keeps its bytes.
	const std::vector<uint8_t> before = image_bytes(image);
	// Flipping all the bits guarantees that the byte changes, whatever the random image held.
	duplicate->ptrw()[0] ^= 0xFF;
	EXPECT_EQ(image_bytes(image), before);
}

namespace {

// Stands for a decoder that rejects its input, which it signals with a null reference.
Ref<Image> image_decoder_failing(const uint8_t *, int) {
	return Ref<Image>();
}

// Takes the first four bytes as the pixels of a 2 x 2 L8 image. The length is tested before the
// bytes are read, and shorter input gives a null reference.
Ref<Image> image_decoder_two_by_two(const uint8_t *p_data, int p_size) {
	return p_size >= 4 ? image_from_bytes(2, 2, Image::FORMAT_L8, { p_data[0], p_data[1], p_data[2], p_data[3] }) : Ref<Image>();
}

// Sets the three decoder hooks of the encoded-bytes constructor for one test.
struct DecoderHooks {
	// The initialisers save the hooks in place at construction and the destructor puts them back.
	// The test assigns the new hooks itself, after creating this object. Restoring in the
	// destructor also covers a failed ASSERT, which returns from the test early.
	Image::ImageMemLoadFunc png = Image::_png_mem_loader_func;
	Image::ImageMemLoadFunc jpg = Image::_jpg_mem_loader_func;
	Image::ImageMemLoadFunc webp = Image::_webp_mem_loader_func;
	~DecoderHooks() {
		Image::_png_mem_loader_func = png;
		Image::_jpg_mem_loader_func = jpg;
		Image::_webp_mem_loader_func = webp;
	}
};

} // namespace

TEST(Image, EncodedBytesConstructorTriesEachDecoderInTurn) {
	const DecoderHooks hooks;
	const uint8_t bytes[] = { 9, 8, 7, 6 };
	{
		// Runs with the hooks as the test found them. The four bytes start no PNG, JPEG or WebP
		// file, so the image stays empty.
		const Ref<Image> none = memnew(Image(bytes, 4));
		EXPECT_TRUE(none->is_empty());
	}
	Image::_png_mem_loader_func = image_decoder_failing;
	Image::_jpg_mem_loader_func = image_decoder_two_by_two;
	// Opened after the first construction, so only reports from the second one are counted.
	ErrorCapture ec;
	const Ref<Image> image = memnew(Image(bytes, 4));
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 9, 8, 7, 6 }));
	// The failed PNG decoding shows as the copy's report before the JPEG decoder runs.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "copy_internals_from");
}

// Builds one correct slice list, then spoils a single thing in each copy, so each result has just
// one possible cause.
TEST(Image, ValidatesThe3DSliceLists) {
	auto slices = [](int p_w, int p_h, int p_count) {
		Vector<Ref<Image>> list;
		for (int i = 0; i < p_count; i++) {
			list.push_back(Image::create_empty(p_w, p_h, false, Image::FORMAT_RGBA8));
		}
		return list;
	};
	// The depth halves along with the sides: four slices of 4 x 4, two of 2 x 2 and one of 1 x 1,
	// seven in all, stored level after level.
	Vector<Ref<Image>> chain = slices(4, 4, 4);
	chain.append_array(slices(2, 2, 2));
	chain.append_array(slices(1, 1, 1));
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, chain), Image::VALIDATE_3D_OK);

	Vector<Ref<Image>> extra = chain;
	extra.push_back(Image::create_empty(1, 1, false, Image::FORMAT_RGBA8));
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, extra), Image::VALIDATE_3D_ERR_TOO_MANY_IMAGES);
	Vector<Ref<Image>> short_chain = chain;
	short_chain.remove_at(6);
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, short_chain), Image::VALIDATE_3D_ERR_MISSING_IMAGES);

	Vector<Ref<Image>> with_mipmaps = chain;
	// Index 5 is the second 2 x 2 slice. Its size and format are right, so only its own mipmaps
	// can be the reason for the refusal.
	with_mipmaps.set(5, Image::create_empty(2, 2, true, Image::FORMAT_RGBA8));
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, with_mipmaps), Image::VALIDATE_3D_ERR_HAS_MIPMAPS);
	Vector<Ref<Image>> wrong_size = chain;
	wrong_size.set(1, Image::create_empty(4, 2, false, Image::FORMAT_RGBA8));
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, wrong_size), Image::VALIDATE_3D_ERR_SIZE_MISMATCH);
	Vector<Ref<Image>> wrong_format = chain;
	wrong_format.set(0, Image::create_empty(4, 4, false, Image::FORMAT_RGB8));
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, wrong_format), Image::VALIDATE_3D_ERR_FORMAT_MISMATCH);
	Vector<Ref<Image>> with_empty = chain;
	with_empty.set(2, Ref<Image>());
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 4, true, with_empty), Image::VALIDATE_3D_ERR_EMPTY_IMAGE);

	// Each axis stops at 1 by itself: 8 x 2, 4 x 1, 2 x 1, 1 x 1, with one slice per level as the
	// depth is already 1.
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 8, 2, 1, true, [&] {
		Vector<Ref<Image>> list = slices(8, 2, 1);
		list.append_array(slices(4, 1, 1));
		list.append_array(slices(2, 1, 1));
		list.append_array(slices(1, 1, 1));
		return list;
	}()),
			Image::VALIDATE_3D_OK);
	// A depth of 0 without mipmaps asks for no slices, so an empty list is complete.
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, 0, false, Vector<Ref<Image>>()), Image::VALIDATE_3D_OK);
	// A negative depth with mipmaps would start a level before the list: never read there.
	EXPECT_EQ(Image::validate_3d_image(Image::FORMAT_RGBA8, 4, 4, -3, true, chain), Image::VALIDATE_3D_ERR_MISSING_IMAGES);

	// Indexed by the value of the error enum, so the order must follow it. The first value past
	// the end gives an empty string.
	const char *texts[] = { "Ok", "Empty Image found", "Missing Images", "Too many Images", "Image size mismatch", "Image format mismatch", "Image has included mipmaps" };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(utf8_of(Image::get_3d_image_validation_error_text(Image::Image3DValidateError(i))), texts[i]);
	}
	EXPECT_EQ(Image::get_3d_image_validation_error_text(Image::Image3DValidateError(7)), String());
}
