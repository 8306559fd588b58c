// Image: the data model: formats, the layout of the mipmap chain, creation, the stored
// dictionary form, copies and the validation of 3D slice lists.

#include "core/io/image.h"

#include "core/math/vector2i.h"
#include "core/object/class_db.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cstring>

namespace {

// How a format is measured: a level takes its pixel count, with both sides rounded up to `block`,
// times `pixel_size`, shifted right by `rshift`. One 4 x 4 block of DXT1 is 16 * 1 >> 1 = 8 bytes,
// and one 8 x 8 block of ASTC_8x8 is 64 * 1 >> 2 = 16 bytes.
struct ImageFormatInfo {
	const char *name;
	int pixel_size;
	int rshift;
	int block;
};

// Indexed by the Format value, so the rows must keep the order of the enumeration. The names are
// also the stored form: _get_data writes them and _set_data looks them up, so changing one makes
// existing data unreadable. A row left out at the end would be zero-filled, and its block of 0
// would be a division by zero in image_level_bytes.
const ImageFormatInfo image_format_info[Image::FORMAT_MAX] = {
	{ "Lum8", 1, 0, 1 },
	{ "LumAlpha8", 2, 0, 1 },
	{ "Red8", 1, 0, 1 },
	{ "RedGreen", 2, 0, 1 },
	{ "RGB8", 3, 0, 1 },
	{ "RGBA8", 4, 0, 1 },
	{ "RGBA4444", 2, 0, 1 },
	// The stored name of RGB565 is "RGBA5551": files carry it so.
	{ "RGBA5551", 2, 0, 1 },
	{ "RFloat", 4, 0, 1 },
	{ "RGFloat", 8, 0, 1 },
	{ "RGBFloat", 12, 0, 1 },
	{ "RGBAFloat", 16, 0, 1 },
	{ "RHalf", 2, 0, 1 },
	{ "RGHalf", 4, 0, 1 },
	{ "RGBHalf", 6, 0, 1 },
	{ "RGBAHalf", 8, 0, 1 },
	{ "RGBE9995", 4, 0, 1 },
	{ "DXT1 RGB8", 1, 1, 4 },
	{ "DXT3 RGBA8", 1, 0, 4 },
	{ "DXT5 RGBA8", 1, 0, 4 },
	{ "RGTC Red8", 1, 1, 4 },
	{ "RGTC RedGreen8", 1, 0, 4 },
	{ "BPTC_RGBA", 1, 0, 4 },
	{ "BPTC_RGBF", 1, 0, 4 },
	{ "BPTC_RGBFU", 1, 0, 4 },
	{ "ETC", 1, 1, 4 },
	{ "ETC2_R11", 1, 1, 4 },
	{ "ETC2_R11S", 1, 1, 4 },
	{ "ETC2_RG11", 1, 0, 4 },
	{ "ETC2_RG11S", 1, 0, 4 },
	{ "ETC2_RGB8", 1, 1, 4 },
	{ "ETC2_RGBA8", 1, 0, 4 },
	{ "ETC2_RGB8A1", 1, 1, 4 },
	{ "ETC2_RA_AS_RG", 1, 0, 4 },
	{ "FORMAT_DXT5_RA_AS_RG", 1, 0, 4 },
	{ "ASTC_4x4", 1, 0, 4 },
	{ "ASTC_4x4_HDR", 1, 0, 4 },
	{ "ASTC_8x8", 1, 2, 8 },
	{ "ASTC_8x8_HDR", 1, 2, 8 },
};

// Values outside the enumeration (FORMAT_MAX and beyond, or negative) measure as nothing.
ImageFormatInfo image_info_of(Image::Format p_format) {
	if (p_format < 0 || p_format >= Image::FORMAT_MAX) {
		// The block is 1 rather than 0 because image_level_bytes takes remainders by it; the pixel
		// size of 0 makes each level 0 bytes.
		return { nullptr, 0, 0, 1 };
	}
	return image_format_info[p_format];
}

// Expects operands that are not negative. The test subtracts because the sum itself could
// overflow.
int64_t image_saturating_add(int64_t p_a, int64_t p_b) {
	return p_a > INT64_MAX - p_b ? INT64_MAX : p_a + p_b;
}

int64_t image_saturating_mul(int64_t p_a, int64_t p_b) {
	// Expects operands that are not negative; the test for 0 keeps the division defined.
	if (p_a != 0 && p_b > INT64_MAX / p_a) {
		return INT64_MAX;
	}
	return p_a * p_b;
}

// Bytes of one level of w x h pixels: both sides rounded up to the block, in 64 bits. Sides
// below 0 count as 0; a count past the 64-bit range saturates.
int64_t image_level_bytes(int p_width, int p_height, const ImageFormatInfo &p_info) {
	int64_t w = MAX(p_width, 0);
	int64_t h = MAX(p_height, 0);
	// A side of 5 with block 4 leaves a remainder of 1 and grows by 3 to 8. A 10 x 6 DXT1 level
	// thus counts as 12 x 8 = 96 pixels, or 48 bytes.
	if (w % p_info.block != 0) {
		w += p_info.block - w % p_info.block;
	}
	if (h % p_info.block != 0) {
		h += p_info.block - h % p_info.block;
	}
	// Each side is below 2^31 + 8, so the product of the two stays below 2^63.
	return image_saturating_mul(w * h, p_info.pixel_size) >> p_info.rshift;
}

} // namespace

/*************************************************************************/
/*  Formats                                                              */
/*************************************************************************/

int Image::get_format_pixel_size(Format p_format) {
	// Not enough on its own for compressed formats: DXT1 gives 1 here, and only the shift of 1
	// brings it down to half a byte per pixel.
	return image_info_of(p_format).pixel_size;
}

int Image::get_format_pixel_rshift(Format p_format) {
	return image_info_of(p_format).rshift;
}

int Image::get_format_block_size(Format p_format) {
	return image_info_of(p_format).block;
}

void Image::get_format_min_pixel_size(Format p_format, int &r_w, int &r_h) {
	r_w = r_h = get_format_block_size(p_format);
}

String Image::get_format_name(Format p_format) {
	// The size queries accept a format out of range and measure nothing; here it is reported and
	// gives an empty name.
	FAIL_INDEX_V(p_format, FORMAT_MAX, String());
	return image_format_info[p_format].name;
}

/*************************************************************************/
/*  Sizes and layout                                                     */
/*************************************************************************/

int64_t Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps, int *r_mm_width, int *r_mm_height) {
	// Walks the chain from the base level, adding up bytes. With `p_mipmaps` at 0 or above it sums
	// levels 0 to `p_mipmaps` inclusive; a negative value sums the whole chain down to 1 x 1.
	// `r_mipmaps` receives the index of the last level summed. For RGBA8 at 4 x 2 the whole chain
	// is 32 + 8 + 4 = 44 bytes and the index is 2.
	const ImageFormatInfo info = image_info_of(p_format);
	int64_t size = 0;
	int w = p_width;
	int h = p_height;
	int mm = 0;
	while (true) {
		const int64_t level = image_level_bytes(w, h, info);
		if (p_mipmaps >= 0) {
			// Handles the rest in one step, so a very large `p_mipmaps` does not mean as many
			// rounds. A 1 x 1 RGBA8 image asked for level 3 gives 4 * (3 - 0 + 1) = 16 bytes.
			if (w == 1 && h == 1 && mm < p_mipmaps) {
				// Every level up to the one asked for is a further 1 x 1 level.
				size = image_saturating_add(size, image_saturating_mul(level, int64_t(p_mipmaps) - mm + 1));
				mm = p_mipmaps;
				if (r_mm_width) {
					*r_mm_width = 1;
				}
				if (r_mm_height) {
					*r_mm_height = 1;
				}
				break;
			}
			size = image_saturating_add(size, level);
			// The sides are halved before the loop can end, so the reported width and height
			// belong to the level after the last one summed.
			// get_image_mipmap_offset_and_dimensions depends on this order.
			w = MAX(1, w >> 1);
			h = MAX(1, h >> 1);
			if (r_mm_width) {
				*r_mm_width = w;
			}
			if (r_mm_height) {
				*r_mm_height = h;
			}
			if (mm == p_mipmaps) {
				break;
			}
		} else {
			size = image_saturating_add(size, level);
			// Tested after adding, so the 1 x 1 level is counted. Sides of 0 or less also end
			// here, since the halving below lifts them to 1.
			if (w == 1 && h == 1) {
				break;
			}
			w = MAX(1, w >> 1);
			h = MAX(1, h >> 1);
			if (r_mm_width) {
				*r_mm_width = w;
			}
			if (r_mm_height) {
				*r_mm_height = h;
			}
		}
		mm++;
	}
	r_mipmaps = mm;
	return size;
}

int64_t Image::get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps) {
	int mm;
	// -1 asks for the whole chain and 0 for the base level alone.
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps ? -1 : 0);
}

int Image::get_image_required_mipmaps(int p_width, int p_height, Format p_format) {
	int mm;
	_get_dst_image_size(p_width, p_height, p_format, mm, -1);
	// The index of the last level is also the number of levels beyond the base: 8 x 8 goes on to
	// 4, 2 and 1, which gives 3.
	return mm;
}

int64_t Image::get_image_mipmap_offset(int p_width, int p_height, Format p_format, int p_mipmap) {
	if (p_mipmap <= 0) {
		return 0;
	}
	int mm;
	// A level starts where the ones before it end, so its offset is the size of levels 0 to
	// `p_mipmap` - 1.
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmap - 1);
}

int64_t Image::get_image_mipmap_offset_and_dimensions(int p_width, int p_height, Format p_format, int p_mipmap, int &r_w, int &r_h) {
	if (p_mipmap <= 0) {
		r_w = p_width;
		r_h = p_height;
		return 0;
	}
	int mm;
	// The sides come out right because the walk reports those of the level following the last one
	// summed, which is `p_mipmap` itself.
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmap - 1, &r_w, &r_h);
}

Vector2i Image::get_size() const {
	return Vector2i(width, height);
}

int Image::get_mipmap_count() const {
	// The base level is not counted, so valid level indices run from 0 to this number inclusive.
	return mipmaps ? get_image_required_mipmaps(width, height, format) : 0;
}

// Unlike _get_dst_image_size, this walk stops halving at the block size instead of 1, so
// compressed levels report sides of at least a block once halved. A 16 x 4 DXT1 image has levels
// of 16 x 4, 8 x 4, 4 x 4 and then 4 x 4 again. The offsets of both walks agree, because smaller
// sides are rounded up to a block when measured. A negative level gives offset 0 and the base
// sides.
void Image::_get_mipmap_offset_and_size(int p_mipmap, int64_t &r_offset, int &r_width, int &r_height) const {
	const ImageFormatInfo info = image_info_of(format);
	int w = width;
	int h = height;
	int64_t offset = 0;
	for (int i = 0; i < p_mipmap; i++) {
		const int64_t level = image_level_bytes(w, h, info);
		const int next_w = MAX(info.block, w >> 1);
		const int next_h = MAX(info.block, h >> 1);
		// Both sides must have settled: in a 16 x 4 DXT1 image the height stands still from the
		// start while the width goes on shrinking.
		if (next_w == w && next_h == h) {
			// The floor is reached: every remaining level is this one again.
			offset = image_saturating_add(offset, image_saturating_mul(level, int64_t(p_mipmap) - i));
			break;
		}
		offset = image_saturating_add(offset, level);
		w = next_w;
		h = next_h;
	}
	r_offset = offset;
	r_width = w;
	r_height = h;
}

int64_t Image::get_mipmap_offset(int p_mipmap) const {
	// The bound is one more than the count because level 0, the base, is a valid index too. A
	// refused index gives -1.
	FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, -1);
	int64_t offset;
	int w, h;
	_get_mipmap_offset_and_size(p_mipmap, offset, w, h);
	return offset;
}

void Image::get_mipmap_offset_and_size(int p_mipmap, int64_t &r_ofs, int64_t &r_size) const {
	int w, h;
	get_mipmap_offset_size_and_dimensions(p_mipmap, r_ofs, r_size, w, h);
}

void Image::get_mipmap_offset_size_and_dimensions(int p_mipmap, int64_t &r_ofs, int64_t &r_size, int &r_w, int &r_h) const {
	_get_mipmap_offset_and_size(p_mipmap, r_ofs, r_w, r_h);
	// r_w and r_h were filled in by the call above and are measured here. A negative level gets
	// size 0, although its sides are those of the base.
	r_size = p_mipmap < 0 ? 0 : image_level_bytes(r_w, r_h, image_info_of(format));
}

/*************************************************************************/
/*  Creation and the buffer                                              */
/*************************************************************************/

// The checks compare in 64 bits (the pixel count must not wrap) and read in their reports as
// the arguments are named, hence the 64-bit locals with the arguments' names.
#define IMAGE_CHECK_INITIALIZE_ARGUMENTS(m_width, m_height, m_format)                                                                          \
	const int64_t p_width = m_width;                                                                                                           \
	const int64_t p_height = m_height;                                                                                                         \
	FAIL_IF_MSG(p_width <= 0, vformat("The Image width specified (%d pixels) must be greater than 0 pixels.", p_width));                      \
	FAIL_IF_MSG(p_height <= 0, vformat("The Image height specified (%d pixels) must be greater than 0 pixels.", p_height));                   \
	FAIL_IF_MSG(p_width > MAX_WIDTH, vformat("The Image width specified (%d pixels) cannot be greater than %d pixels.", p_width, MAX_WIDTH));  \
	FAIL_IF_MSG(p_height > MAX_HEIGHT, vformat("The Image height specified (%d pixels) cannot be greater than %d pixels.", p_height, MAX_HEIGHT)); \
	FAIL_IF_MSG(p_width * p_height > MAX_PIXELS, vformat("Too many pixels for Image. Maximum is %dx%d = %d pixels.", MAX_WIDTH, MAX_HEIGHT, MAX_PIXELS)); \
	FAIL_INDEX_MSG(m_format, FORMAT_MAX, vformat("The Image format specified (%d) is out of range. See Image's Format enum.", m_format))

void Image::initialize_data(int p_width_value, int p_height_value, bool p_use_mipmaps, Format p_format) {
	IMAGE_CHECK_INITIALIZE_ARGUMENTS(p_width_value, p_height_value, p_format);

	int mm;
	// The index of the last level goes to `mm`, which is not needed here; only the byte count is.
	const int64_t size = _get_dst_image_size(p_width_value, p_height_value, p_format, mm, p_use_mipmaps ? -1 : 0);
	Vector<uint8_t> new_data;
	if (new_data.resize(size) != OK) {
		return; // The vector reported.
	}
	memset(new_data.ptrw(), 0, size_t(size));

	// The members change only now, after the checks and the allocation, so a refused call leaves
	// the image as it was.
	data = new_data;
	width = p_width_value;
	height = p_height_value;
	mipmaps = p_use_mipmaps;
	format = p_format;
}

void Image::initialize_data(int p_width_value, int p_height_value, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data) {
	IMAGE_CHECK_INITIALIZE_ARGUMENTS(p_width_value, p_height_value, p_format);

	int mm;
	const int64_t size = _get_dst_image_size(p_width_value, p_height_value, p_format, mm, p_use_mipmaps ? -1 : 0);
	// The buffer must have exactly the computed length; it is neither cut nor padded. An RGBA8
	// image of 2 x 2 needs 16 bytes without mipmaps and 16 + 4 = 20 with them.
	if (unlikely(p_data.size() != size)) {
		String description = get_format_name(p_format) + " ";
		if (!p_use_mipmaps) {
			description += "without mipmaps";
		} else if (mm == 1) {
			description += "with 1 mipmap";
		} else {
			description += vformat("with %d mipmaps", mm);
		}
		const String dimensions = vformat("%dx%dx%d (%s)", p_width, p_height, get_format_pixel_size(p_format), description);
		FAIL_ALWAYS_MSG(vformat("Expected Image data size of %s = %d bytes, got %d bytes instead.", dimensions, size, p_data.size()));
	}

	// Reached only with a buffer of the right length, so the members keep describing the data they
	// stand beside.
	height = p_height_value;
	width = p_width_value;
	format = p_format;
	data = p_data;
	mipmaps = p_use_mipmaps;
}

#undef IMAGE_CHECK_INITIALIZE_ARGUMENTS

void Image::set_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data) {
	initialize_data(p_width, p_height, p_use_mipmaps, p_format, p_data);
}

Ref<Image> Image::create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	Ref<Image> image;
	image.instantiate();
	// When the arguments are refused the caller still gets a valid reference, to an image that was
	// never filled, so a null check does not detect the failure.
	image->initialize_data(p_width, p_height, p_use_mipmaps, p_format);
	return image;
}

Ref<Image> Image::create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data) {
	Ref<Image> image;
	image.instantiate();
	image->initialize_data(p_width, p_height, p_use_mipmaps, p_format, p_data);
	return image;
}

void Image::copy_internals_from(const Ref<Image> &p_image) {
	// The constructor from memory relies on this check: a decoder that returns null is reported
	// here and the image stays unchanged.
	FAIL_IF_MSG(p_image.is_null(), "Cannot copy image internals: invalid Image object.");
	format = p_image->format;
	width = p_image->width;
	height = p_image->height;
	mipmaps = p_image->mipmaps;
	data = p_image->data;
}

void Image::_take_over(Image &p_from) {
	format = p_from.format;
	width = p_from.width;
	height = p_from.height;
	mipmaps = p_from.mipmaps;
	// `p_from` is only read and keeps its own fields.
	data = p_from.data;
}

// The parameters change nothing: the same five fields are copied whatever the caller asks for.
Ref<Resource> Image::_duplicate(const DuplicateParams &p_params) const {
	(void)p_params;
	Ref<Image> copy;
	copy.instantiate();
	_record_duplicate(copy);
	copy->format = format;
	copy->width = width;
	copy->height = height;
	copy->mipmaps = mipmaps;
	copy->data = data;
	return copy;
}

/*************************************************************************/
/*  Stored form                                                          */
/*************************************************************************/

Dictionary Image::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	// Stored by name, not by number, so the saved form does not depend on the order of the
	// enumeration. The keys written here are the ones _set_data requires.
	d["format"] = get_format_name(format);
	d["mipmaps"] = mipmaps;
	d["data"] = data;
	return d;
}

void Image::_set_data(const Dictionary &p_data) {
	// Each key is required before any value is read, so an incomplete dictionary leaves the image
	// untouched.
	FAIL_IF(!p_data.has("width"));
	FAIL_IF(!p_data.has("height"));
	FAIL_IF(!p_data.has("format"));
	FAIL_IF(!p_data.has("mipmaps"));
	FAIL_IF(!p_data.has("data"));

	const int dwidth = p_data["width"];
	const int dheight = p_data["height"];
	const String dformat = p_data["format"];
	const bool dmipmaps = p_data["mipmaps"];
	const Vector<uint8_t> ddata = p_data["data"];
	// FORMAT_MAX stands for "not found". Names must match the table exactly, letter case included:
	// "RGBA8" is found, "rgba8" is refused.
	Format ddformat = FORMAT_MAX;
	for (int i = 0; i < FORMAT_MAX; i++) {
		if (dformat == image_format_info[i].name) {
			ddformat = Format(i);
			break;
		}
	}
	FAIL_IF(ddformat == FORMAT_MAX);

	// The sides and the buffer's length are checked there, so a dictionary whose values do not fit
	// together is reported and changes nothing.
	initialize_data(dwidth, dheight, dmipmaps, ddformat, ddata);
}

/*************************************************************************/
/*  3D textures                                                          */
/*************************************************************************/

Image::Image3DValidateError Image::validate_3d_image(Format p_format, int p_width, int p_height, int p_depth, bool p_mipmaps, const Vector<Ref<Image>> &p_images) {
	// The list holds the slices of level 0 first, then those of each smaller level, with all three
	// sides halved from level to level. A 4 x 4 x 4 texture with mipmaps needs 4 + 2 + 1 = 7
	// images. `offset` is the index of the current level's first slice. The first mismatch decides
	// the result, so a slice with both a wrong format and a wrong size is reported for its format.
	int64_t offset = 0;
	int w = p_width;
	int h = p_height;
	int d = p_depth;
	while (true) {
		for (int i = 0; i < d; i++) {
			const int64_t idx = offset + i;
			// A negative depth moves the first slice of later levels below the list's start.
			if (idx < 0 || idx >= p_images.size()) {
				return VALIDATE_3D_ERR_MISSING_IMAGES;
			}
			const Ref<Image> &slice = p_images[idx];
			if (slice.is_null() || slice->is_empty()) {
				return VALIDATE_3D_ERR_EMPTY_IMAGE;
			}
			if (slice->get_format() != p_format) {
				return VALIDATE_3D_ERR_FORMAT_MISMATCH;
			}
			if (slice->get_width() != w || slice->get_height() != h) {
				return VALIDATE_3D_ERR_SIZE_MISMATCH;
			}
			// Smaller levels are separate entries in the list, so a slice must not carry a chain
			// of its own.
			if (slice->has_mipmaps()) {
				return VALIDATE_3D_ERR_HAS_MIPMAPS;
			}
		}
		offset += d;
		// All three sides must reach 1, so a shallow texture goes on with single slices: 8 x 8 x 2
		// needs 2 + 1 + 1 + 1 = 5 images.
		if (!p_mipmaps || (w == 1 && h == 1 && d == 1)) {
			break;
		}
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		d = MAX(1, d >> 1);
	}
	// `offset` is now the number of images the texture needs. Too few were caught in the loop, so
	// a difference here means images left over.
	return offset != p_images.size() ? VALIDATE_3D_ERR_TOO_MANY_IMAGES : VALIDATE_3D_OK;
}

String Image::get_3d_image_validation_error_text(Image3DValidateError p_error) {
	switch (p_error) {
		case VALIDATE_3D_OK:
			return "Ok";
		case VALIDATE_3D_ERR_EMPTY_IMAGE:
			return "Empty Image found";
		case VALIDATE_3D_ERR_MISSING_IMAGES:
			return "Missing Images";
		case VALIDATE_3D_ERR_TOO_MANY_IMAGES:
			return "Too many Images";
		case VALIDATE_3D_ERR_SIZE_MISMATCH:
			return "Image size mismatch";
		case VALIDATE_3D_ERR_FORMAT_MISMATCH:
			return "Image format mismatch";
		case VALIDATE_3D_ERR_HAS_MIPMAPS:
			return "Image has included mipmaps";
	}
	// Reached only by a value outside the enumeration, which gets an empty text.
	return String();
}

/*************************************************************************/
/*  Construction                                                         */
/*************************************************************************/

Image::Image() {
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	// Set ahead of the checks, so the flag keeps the requested value even when initialize_data
	// refuses the arguments.
	mipmaps = p_use_mipmaps;
	initialize_data(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data) {
	mipmaps = p_use_mipmaps;
	initialize_data(p_width, p_height, p_use_mipmaps, p_format, p_data);
}

Image::Image(const uint8_t *p_mem_png_jpg, int p_len) {
	// Each decoder reports its own failure and a null result is reported by the copy, before
	// the next decoder is tried.
	if (_png_mem_loader_func) {
		// The loaders are function pointers that may be unset, hence the test before each call.
		copy_internals_from(_png_mem_loader_func(p_mem_png_jpg, p_len));
	}
	// Goes on only while nothing has been decoded, so the first loader that succeeds decides the
	// content. If none does, the image stays empty, which the caller has to check.
	if (is_empty() && _jpg_mem_loader_func) {
		copy_internals_from(_jpg_mem_loader_func(p_mem_png_jpg, p_len));
	}
	if (is_empty() && _webp_mem_loader_func) {
		copy_internals_from(_webp_mem_loader_func(p_mem_png_jpg, p_len));
	}
}

Image::~Image() {
}

