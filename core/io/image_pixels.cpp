// Image: reading and writing single pixels of level 0 as colours, filling, and the run codecs
// that loops over many pixels share.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include "core/math/rect2i.h"
#include "core/math/vector2i.h"

#include <cstring>

/*************************************************************************/
/*  Run codecs                                                           */
/*************************************************************************/

void ImageCodec::decode_run(Image::Format p_format, const uint8_t *p_src, Color *r_colors, int64_t p_count) {
	// The format is tested once and the loop is compiled separately for each format, so no pixel
	// pays for a switch. Pixels must be packed without gaps. For a compressed format the visitor
	// is not called and r_colors stays untouched.
	with_uncompressed_format(p_format, [&]<Image::Format F>() {
		constexpr int size = pixel_size(F);
		for (int64_t i = 0; i < p_count; i++) {
			r_colors[i] = decode<F>(p_src + i * size);
		}
	});
}

void ImageCodec::encode_run(Image::Format p_format, const Color *p_colors, uint8_t *r_dst, int64_t p_count) {
	with_uncompressed_format(p_format, [&]<Image::Format F>() {
		constexpr int size = pixel_size(F);
		for (int64_t i = 0; i < p_count; i++) {
			encode<F>(r_dst + i * size, p_colors[i]);
		}
	});
}

/*************************************************************************/
/*  Single pixels                                                        */
/*************************************************************************/

Color Image::_get_color_at_ofs(const uint8_t *p_ptr, uint32_t p_ofs) const {
	Color color;
	const bool decoded = ImageCodec::with_uncompressed_format(format, [&]<Format F>() {
		color = ImageCodec::decode<F>(p_ptr + size_t(p_ofs) * ImageCodec::pixel_size(F));
	});
	if (unlikely(!decoded)) {
		FAIL_ALWAYS_V_MSG(Color(), "Can't get_pixel() on compressed image, sorry.");
	}
	return color;
}

// p_ofs counts pixels, not bytes; the codec's pixel size turns it into a byte offset.
void Image::_set_color_at_ofs(uint8_t *p_ptr, uint32_t p_ofs, const Color &p_color) {
	const bool encoded = ImageCodec::with_uncompressed_format(format, [&]<Format F>() {
		ImageCodec::encode<F>(p_ptr + size_t(p_ofs) * ImageCodec::pixel_size(F), p_color);
	});
	if (unlikely(!encoded)) {
		FAIL_ALWAYS_MSG("Can't set_pixel() on compressed image, sorry.");
	}
}

Color Image::get_pixel(int p_x, int p_y) const {
	// Outside the image nothing is read (an empty image has no valid coordinates).
	FAIL_INDEX_V(p_x, width, Color());
	FAIL_INDEX_V(p_y, height, Color());
	// Rows are stored one after another: with a width of 4, the pixel (1, 2) has the index 2 * 4 +
	// 1 = 9. The bounds checks above make the unsigned casts exact.
	const uint32_t ofs = uint32_t(p_y) * uint32_t(width) + uint32_t(p_x);
	return _get_color_at_ofs(data.ptr(), ofs);
}

Color Image::get_pixelv(const Vector2i &p_point) const {
	return get_pixel(p_point.x, p_point.y);
}

void Image::set_pixel(int p_x, int p_y, const Color &p_color) {
	FAIL_INDEX(p_x, width);
	FAIL_INDEX(p_y, height);
	uint8_t *ptr = data.ptrw();
	const uint32_t ofs = uint32_t(p_y) * uint32_t(width) + uint32_t(p_x);
	_set_color_at_ofs(ptr, ofs, p_color);
}

void Image::set_pixelv(const Vector2i &p_point, const Color &p_color) {
	set_pixel(p_point.x, p_point.y, p_color);
}

/*************************************************************************/
/*  Filling                                                              */
/*************************************************************************/

namespace {

// Repeats the pixel at p_start over the p_count pixels from there by copies that double in
// size; source and destination never overlap.
void image_repeat_pixel(uint8_t *p_start, int64_t p_count, int p_pixel_size) {
	const size_t pixel_size = size_t(p_pixel_size);
	int64_t offset = 1;
	int64_t stride = 1;
	// The first offset pixels are already filled, and stride always equals offset here, so each
	// copy doubles the filled part. For 7 pixels it copies 1, then 2, and stops at 4; the copy
	// after the loop adds the last 3.
	while (offset + stride <= p_count) {
		memcpy(p_start + size_t(offset) * pixel_size, p_start, size_t(stride) * pixel_size);
		offset += stride;
		stride *= 2;
	}
	if (offset < p_count) {
		memcpy(p_start + size_t(offset) * pixel_size, p_start, size_t(p_count - offset) * pixel_size);
	}
}

} // namespace

void Image::fill(const Color &p_color) {
	if (data.is_empty()) {
		return;
	}
	FAIL_IF_MSG(is_compressed(), "Cannot fill in compressed image formats.");

	uint8_t *dst = data.ptrw();
	// The colour is encoded once; the other pixels are copies of its bytes.
	_set_color_at_ofs(dst, 0, p_color);
	// The count covers level 0 only, so stored mipmaps keep their old content until they are
	// generated again.
	image_repeat_pixel(dst, ImageCodec::pixel_count(width, height), get_format_pixel_size(format));
}

void Image::fill_rect(const Rect2i &p_rect, const Color &p_color) {
	if (data.is_empty()) {
		return;
	}
	FAIL_IF_MSG(is_compressed(), "Cannot fill rect in compressed image formats.");

	// In 64 bits: a rectangle near the ends of the int range must not wrap.
	int64_t x = p_rect.position.x;
	int64_t y = p_rect.position.y;
	int64_t w = p_rect.size.x;
	int64_t h = p_rect.size.y;
	// A negative size extends to the left or upwards: x = 5 with w = -3 becomes x = 2 with w = 3,
	// covering columns 2 to 4.
	if (w < 0) {
		x += w;
		w = -w;
	}
	if (h < 0) {
		y += h;
		h = -h;
	}
	if (!(x + w > 0 && x < width && y + h > 0 && y < height)) {
		return;
	}
	// Clips to the image with exclusive ends: on an image 10 wide, x = -2 with w = 5 leaves
	// columns 0 to 2.
	const int64_t x0 = MAX<int64_t>(x, 0);
	const int64_t x1 = MIN<int64_t>(x + w, width);
	const int64_t y0 = MAX<int64_t>(y, 0);
	const int64_t y1 = MIN<int64_t>(y + h, height);
	// Catches a rectangle of zero width or height inside the image, which passes the overlap test
	// above.
	if (x1 - x0 <= 0 || y1 - y0 <= 0) {
		return;
	}

	const int pixel_size = get_format_pixel_size(format);
	uint8_t *dst = data.ptrw();
	const uint32_t start = uint32_t(y0 * width + x0);
	_set_color_at_ofs(dst, start, p_color);
	uint8_t *first = dst + size_t(start) * pixel_size;
	// Rows of full width follow each other without a gap, so the whole area is one run.
	if (x1 - x0 == width) {
		image_repeat_pixel(first, (x1 - x0) * (y1 - y0), pixel_size);
		return;
	}
	image_repeat_pixel(first, x1 - x0, pixel_size);
	const size_t row_bytes = size_t(x1 - x0) * pixel_size;
	// The finished first row is the pattern for the others. It is narrower than the image here, so
	// source and destination cannot overlap.
	for (int64_t k = 1; k < y1 - y0; k++) {
		memcpy(first + size_t(k * width) * pixel_size, first, row_bytes);
	}
}
