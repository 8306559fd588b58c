// Image: regions of level 0: the used rectangle, copying a region out, blitting and blending
// rectangles between images (optionally masked), cropping, quarter and half turns, mirrors.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include "core/math/face3.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "core/variant/variant.h"

#include <cstring>

namespace {

// The part of a source rectangle that lands inside both images, per axis: a negative source
// start moves the destination, a negative destination moves the source, and the size is cut
// to what both images hold. In 64 bits, so no corner can wrap. False when nothing is left.
bool image_clip_blit(const Rect2i &p_src_rect, const Vector2i &p_dest, int p_src_w, int p_src_h, int p_dst_w, int p_dst_h, int64_t r_src[2], int64_t r_dst[2], int64_t r_size[2]) {
	const int64_t src_dims[2] = { p_src_w, p_src_h };
	const int64_t dst_dims[2] = { p_dst_w, p_dst_h };
	const int64_t positions[2] = { p_src_rect.position.x, p_src_rect.position.y };
	const int64_t sizes[2] = { p_src_rect.size.x, p_src_rect.size.y };
	const int64_t dests[2] = { p_dest.x, p_dest.y };
	for (int axis = 0; axis < 2; axis++) {
		int64_t pos = positions[axis];
		int64_t size = sizes[axis];
		int64_t dest = dests[axis];
		if (pos < 0) {
			dest -= pos;
			size += pos;
			pos = 0;
		}
		if (dest < 0) {
			pos -= dest;
			size += dest;
			dest = 0;
		}
		size = MAX<int64_t>(0, MIN(size, MIN(src_dims[axis] - pos, dst_dims[axis] - dest)));
		r_src[axis] = pos;
		r_dst[axis] = dest;
		r_size[axis] = size;
	}
	return r_size[0] > 0 && r_size[1] > 0;
}

// Alpha that lets a pixel through: anything but 0 (a NaN passes).
_FORCE_INLINE_ bool image_alpha_passes(float p_alpha) {
	return !(p_alpha == 0.0f);
}

} // namespace

/*************************************************************************/
/*  Used rectangle and regions                                           */
/*************************************************************************/

Rect2i Image::get_used_rect() const {
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8 && format != FORMAT_RGBA4444 && format != FORMAT_RGB565 && format != FORMAT_RGBAF && format != FORMAT_RGBAH) {
		return Rect2i(0, 0, width, height);
	}
	if (data.is_empty()) {
		return Rect2i();
	}

	int minx = 0xFFFFFF, miny = 0xFFFFFFF;
	int maxx = -1, maxy = -1;
	const uint8_t *src = data.ptr();
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			if (!(_get_color_at_ofs(src, uint32_t(y) * uint32_t(width) + uint32_t(x)).a > 0)) {
				continue;
			}
			minx = MIN(minx, x);
			maxx = MAX(maxx, x);
			miny = MIN(miny, y);
			maxy = MAX(maxy, y);
		}
	}
	if (maxx == -1) {
		return Rect2i();
	}
	return Rect2i(minx, miny, maxx - minx + 1, maxy - miny + 1);
}

Ref<Image> Image::get_region(const Rect2i &p_region) const {
	Ref<Image> img;
	img.instantiate();
	img->initialize_data(p_region.size.x, p_region.size.y, mipmaps, format);
	// Images live behind references, so this one can be handed to the blit as one.
	img->blit_rect(Ref<Image>(const_cast<Image *>(this)), p_region, Vector2i(0, 0));
	return img;
}

/*************************************************************************/
/*  Blits and blends                                                     */
/*************************************************************************/

void Image::blit_rect(const Ref<Image> &p_src, const Rect2i &p_src_rect, const Vector2i &p_dest) {
	FAIL_IF_MSG(p_src.is_null(), "Cannot blit_rect an image: invalid source Image object.");
	const int64_t dsize = data.size();
	const int64_t srcdsize = p_src->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(format != p_src->format);
	FAIL_IF_MSG(is_compressed(), "Cannot blit_rect in compressed image formats.");

	int64_t src[2], dst[2], size[2];
	if (!image_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src, dst, size)) {
		return;
	}

	const size_t pixel_size = size_t(get_format_pixel_size(format));
	// The destination is made private first; a source sharing this very buffer is read
	// through it, pixel by pixel in order, so an overlapping self-blit copies forward.
	uint8_t *dst_data = data.ptrw();
	const uint8_t *src_data = p_src->data.ptr();
	const bool same_buffer = src_data == dst_data;
	for (int64_t i = 0; i < size[1]; i++) {
		uint8_t *dst_row = dst_data + (size_t(dst[1] + i) * size_t(width) + size_t(dst[0])) * pixel_size;
		const uint8_t *src_row = src_data + (size_t(src[1] + i) * size_t(p_src->width) + size_t(src[0])) * pixel_size;
		if (!same_buffer) {
			memcpy(dst_row, src_row, size_t(size[0]) * pixel_size);
			continue;
		}
		for (int64_t j = 0; j < size[0]; j++) {
			for (size_t k = 0; k < pixel_size; k++) {
				dst_row[size_t(j) * pixel_size + k] = src_row[size_t(j) * pixel_size + k];
			}
		}
	}
}

void Image::blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2i &p_src_rect, const Vector2i &p_dest) {
	FAIL_IF_MSG(p_src.is_null(), "Cannot blit_rect_mask an image: invalid source Image object.");
	FAIL_IF_MSG(p_mask.is_null(), "Cannot blit_rect_mask an image: invalid mask Image object.");
	const int64_t dsize = data.size();
	const int64_t srcdsize = p_src->data.size();
	const int64_t maskdsize = p_mask->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(maskdsize == 0);
	FAIL_IF_MSG(p_src->width != p_mask->width, "Source image width is different from mask width.");
	FAIL_IF_MSG(p_src->height != p_mask->height, "Source image height is different from mask height.");
	FAIL_IF(format != p_src->format);
	FAIL_IF(is_compressed());

	int64_t src[2], dst[2], size[2];
	if (!image_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src, dst, size)) {
		return;
	}

	const size_t pixel_size = size_t(get_format_pixel_size(format));
	uint8_t *dst_data = data.ptrw();
	const uint8_t *src_data = p_src->data.ptr();
	const uint8_t *mask_data = p_mask->data.ptr();
	for (int64_t i = 0; i < size[1]; i++) {
		for (int64_t j = 0; j < size[0]; j++) {
			const uint32_t src_ofs = uint32_t((src[1] + i) * p_src->width + src[0] + j);
			if (!image_alpha_passes(p_mask->_get_color_at_ofs(mask_data, src_ofs).a)) {
				continue;
			}
			const size_t dst_ofs = size_t(dst[1] + i) * size_t(width) + size_t(dst[0] + j);
			for (size_t k = 0; k < pixel_size; k++) {
				dst_data[dst_ofs * pixel_size + k] = src_data[size_t(src_ofs) * pixel_size + k];
			}
		}
	}
}

void Image::blend_rect(const Ref<Image> &p_src, const Rect2i &p_src_rect, const Vector2i &p_dest) {
	FAIL_IF_MSG(p_src.is_null(), "Cannot blend_rect an image: invalid source Image object.");
	const int64_t dsize = data.size();
	const int64_t srcdsize = p_src->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(format != p_src->format);

	int64_t src[2], dst[2], size[2];
	if (!image_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src, dst, size)) {
		return;
	}

	// The source is held for the call, so blending an image into itself keeps it alive.
	const Ref<Image> source = p_src;
	for (int64_t i = 0; i < size[1]; i++) {
		for (int64_t j = 0; j < size[0]; j++) {
			const Color sc = source->_get_color_at_ofs(source->data.ptr(), uint32_t((src[1] + i) * source->width + src[0] + j));
			if (!image_alpha_passes(sc.a)) {
				continue;
			}
			const uint32_t dst_ofs = uint32_t((dst[1] + i) * width + dst[0] + j);
			const Color dc = _get_color_at_ofs(data.ptr(), dst_ofs);
			_set_color_at_ofs(data.ptrw(), dst_ofs, dc.blend(sc));
		}
	}
}

void Image::blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2i &p_src_rect, const Vector2i &p_dest) {
	FAIL_IF_MSG(p_src.is_null(), "Cannot blend_rect_mask an image: invalid source Image object.");
	FAIL_IF_MSG(p_mask.is_null(), "Cannot blend_rect_mask an image: invalid mask Image object.");
	const int64_t dsize = data.size();
	const int64_t srcdsize = p_src->data.size();
	const int64_t maskdsize = p_mask->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(maskdsize == 0);
	FAIL_IF_MSG(p_src->width != p_mask->width, "Source image width is different from mask width.");
	FAIL_IF_MSG(p_src->height != p_mask->height, "Source image height is different from mask height.");
	FAIL_IF(format != p_src->format);

	int64_t src[2], dst[2], size[2];
	if (!image_clip_blit(p_src_rect, p_dest, p_src->width, p_src->height, width, height, src, dst, size)) {
		return;
	}

	const Ref<Image> source = p_src;
	const Ref<Image> mask = p_mask;
	for (int64_t i = 0; i < size[1]; i++) {
		for (int64_t j = 0; j < size[0]; j++) {
			const uint32_t src_ofs = uint32_t((src[1] + i) * source->width + src[0] + j);
			if (!image_alpha_passes(mask->_get_color_at_ofs(mask->data.ptr(), src_ofs).a)) {
				continue;
			}
			const Color sc = source->_get_color_at_ofs(source->data.ptr(), src_ofs);
			if (!image_alpha_passes(sc.a)) {
				continue;
			}
			const uint32_t dst_ofs = uint32_t((dst[1] + i) * width + dst[0] + j);
			const Color dc = _get_color_at_ofs(data.ptr(), dst_ofs);
			_set_color_at_ofs(data.ptrw(), dst_ofs, dc.blend(sc));
		}
	}
}

/*************************************************************************/
/*  Cropping                                                             */
/*************************************************************************/

void Image::crop_from_point(int p_x_value, int p_y_value, int p_width_value, int p_height_value) {
	// The end positions are compared in 64 bits and read in the reports as the arguments are
	// named, hence the 64-bit locals with those names.
	const int64_t p_x = p_x_value;
	const int64_t p_y = p_y_value;
	const int64_t p_width = p_width_value;
	const int64_t p_height = p_height_value;
	FAIL_IF_MSG(is_compressed(), "Cannot crop in compressed image formats.");
	FAIL_IF_MSG(p_x < 0, "Start x position cannot be smaller than 0.");
	FAIL_IF_MSG(p_y < 0, "Start y position cannot be smaller than 0.");
	FAIL_IF_MSG(p_width <= 0, "Width of image must be greater than 0.");
	FAIL_IF_MSG(p_height <= 0, "Height of image must be greater than 0.");
	FAIL_IF_MSG(p_x + p_width > MAX_WIDTH, vformat("End x position cannot be greater than %d.", MAX_WIDTH));
	FAIL_IF_MSG(p_y + p_height > MAX_HEIGHT, vformat("End y position cannot be greater than %d.", MAX_HEIGHT));

	if (p_width == width && p_height == height && p_x == 0 && p_y == 0) {
		return;
	}

	Ref<Image> cropped;
	cropped.instantiate();
	cropped->initialize_data(p_width_value, p_height_value, false, format);
	if (cropped->data.is_empty()) {
		return; // The new size was refused (reported); nothing is written.
	}

	// The window past the right or bottom edge stays as the zero bytes it was made with.
	const size_t pixel_size = size_t(get_format_pixel_size(format));
	const int64_t copy_w = MAX<int64_t>(0, MIN<int64_t>(p_width, width - p_x));
	const int64_t copy_h = MAX<int64_t>(0, MIN<int64_t>(p_height, height - p_y));
	if (copy_w > 0) {
		const uint8_t *src = data.ptr();
		uint8_t *dst = cropped->data.ptrw();
		for (int64_t y = 0; y < copy_h; y++) {
			memcpy(dst + size_t(y * p_width) * pixel_size, src + (size_t(p_y + y) * size_t(width) + size_t(p_x)) * pixel_size, size_t(copy_w) * pixel_size);
		}
	}

	if (mipmaps) {
		cropped->generate_mipmaps();
	}
	_take_over(**cropped);
}

void Image::crop(int p_width, int p_height) {
	crop_from_point(0, 0, p_width, p_height);
}

/*************************************************************************/
/*  Turns and mirrors                                                    */
/*************************************************************************/

namespace {

// Moves pixels of p_pixel_size bytes in place so that index j takes the pixel that p_source
// names for it, walking each cycle of the permutation once from its first unvisited index
// with one pixel held aside. The visited marks are bits, not pixels. False, with the pixels
// untouched, when there is no memory for the marks.
template <typename F>
bool image_permute_pixels(uint8_t *p_data, int64_t p_count, size_t p_pixel_size, F &&p_source) {
	Vector<uint64_t> visited;
	if (visited.resize((p_count + 63) / 64) != OK) {
		return false; // The vector reported; the pixels stay as they were.
	}
	memset(visited.ptrw(), 0, size_t(visited.size()) * sizeof(uint64_t));
	uint64_t *marks = visited.ptrw();
	uint8_t held[16];
	int64_t placed = 0;
	for (int64_t start = 0; start < p_count && placed < p_count; start++) {
		if (marks[start >> 6] & (uint64_t(1) << (start & 63))) {
			continue;
		}
		int64_t k = start;
		int64_t src = p_source(k);
		marks[k >> 6] |= uint64_t(1) << (k & 63);
		placed++;
		if (src == start) {
			continue; // A fixed point.
		}
		memcpy(held, p_data + size_t(start) * p_pixel_size, p_pixel_size);
		while (src != start) {
			memcpy(p_data + size_t(k) * p_pixel_size, p_data + size_t(src) * p_pixel_size, p_pixel_size);
			k = src;
			marks[k >> 6] |= uint64_t(1) << (k & 63);
			placed++;
			src = p_source(k);
		}
		memcpy(p_data + size_t(k) * p_pixel_size, held, p_pixel_size);
	}
	return true;
}

// Runs a change of level 0 alone: a mipmap chain is dropped first and rebuilt afterwards (also
// when the change gives up), so the chain always matches level 0.
template <typename F>
void image_change_level_zero(Image &p_image, F &&p_change) {
	const bool used_mipmaps = p_image.has_mipmaps();
	if (used_mipmaps) {
		p_image.clear_mipmaps();
	}
	p_change();
	if (used_mipmaps) {
		p_image.generate_mipmaps();
	}
}

_FORCE_INLINE_ void image_swap_pixels(uint8_t *p_a, uint8_t *p_b, size_t p_pixel_size) {
	uint8_t held[16];
	memcpy(held, p_a, p_pixel_size);
	memcpy(p_a, p_b, p_pixel_size);
	memcpy(p_b, held, p_pixel_size);
}

} // namespace

void Image::rotate_90(ClockDirection p_direction) {
	FAIL_IF_MSG(is_compressed(), "Cannot rotate in compressed image formats.");
	FAIL_IF_MSG(width <= 0, vformat("The Image width specified (%d pixels) must be greater than 0 pixels.", width));
	FAIL_IF_MSG(height <= 0, vformat("The Image height specified (%d pixels) must be greater than 0 pixels.", height));

	image_change_level_zero(*this, [&]() {
		const size_t pixel_size = size_t(get_format_pixel_size(format));
		uint8_t *pixels = data.ptrw();
		const int64_t w = width;
		const int64_t h = height;
		const bool clockwise = p_direction == CLOCKWISE;
		if (w == h) {
			const int64_t n = w;
			auto at = [&](int64_t p_x, int64_t p_y) { return pixels + size_t(p_y * n + p_x) * pixel_size; };
			for (int64_t y = 0; y < n / 2; y++) {
				for (int64_t x = 0; x < (n + 1) / 2; x++) {
					// The four cells one quarter turn apart, in turning order.
					uint8_t *p0 = at(x, y);
					uint8_t *p1 = at(n - 1 - y, x);
					uint8_t *p2 = at(n - 1 - x, n - 1 - y);
					uint8_t *p3 = at(y, n - 1 - x);
					if (clockwise) {
						image_swap_pixels(p0, p3, pixel_size);
						image_swap_pixels(p3, p2, pixel_size);
						image_swap_pixels(p2, p1, pixel_size);
					} else {
						image_swap_pixels(p0, p1, pixel_size);
						image_swap_pixels(p1, p2, pixel_size);
						image_swap_pixels(p2, p3, pixel_size);
					}
				}
			}
		} else {
			// The new image is h wide: new pixel (x', y') = j takes old (y', h - 1 - x') turning
			// clockwise, old (w - 1 - y', x') the other way.
			const bool turned = image_permute_pixels(pixels, w * h, pixel_size, [&](int64_t p_index) {
				const int64_t nx = p_index % h;
				const int64_t ny = p_index / h;
				return clockwise ? (h - 1 - nx) * w + ny : nx * w + (w - 1 - ny);
			});
			if (!turned) {
				return; // Still the old image, with its old size.
			}
		}
		SWAP(width, height);
	});
}

void Image::rotate_180() {
	FAIL_IF_MSG(is_compressed(), "Cannot rotate in compressed image formats.");
	FAIL_IF_MSG(width <= 0, vformat("The Image width specified (%d pixels) must be greater than 0 pixels.", width));
	FAIL_IF_MSG(height <= 0, vformat("The Image height specified (%d pixels) must be greater than 0 pixels.", height));

	image_change_level_zero(*this, [&]() {
		const size_t pixel_size = size_t(get_format_pixel_size(format));
		uint8_t *pixels = data.ptrw();
		const int64_t count = int64_t(width) * height;
		for (int64_t k = 0; k < count / 2; k++) {
			image_swap_pixels(pixels + size_t(k) * pixel_size, pixels + size_t(count - 1 - k) * pixel_size, pixel_size);
		}
	});
}

void Image::flip_x() {
	FAIL_IF_MSG(is_compressed(), "Cannot flip_x in compressed image formats.");
	if (data.is_empty()) {
		return;
	}

	image_change_level_zero(*this, [&]() {
		const size_t pixel_size = size_t(get_format_pixel_size(format));
		uint8_t *pixels = data.ptrw();
		for (int y = 0; y < height; y++) {
			uint8_t *row = pixels + size_t(y) * size_t(width) * pixel_size;
			for (int x = 0; x < width / 2; x++) {
				image_swap_pixels(row + size_t(x) * pixel_size, row + size_t(width - 1 - x) * pixel_size, pixel_size);
			}
		}
	});
}

void Image::flip_y() {
	FAIL_IF_MSG(is_compressed(), "Cannot flip_y in compressed image formats.");
	if (data.is_empty()) {
		return;
	}

	image_change_level_zero(*this, [&]() {
		const size_t row_bytes = size_t(width) * size_t(get_format_pixel_size(format));
		uint8_t *pixels = data.ptrw();
		uint8_t held[256];
		for (int y = 0; y < height / 2; y++) {
			uint8_t *top = pixels + size_t(y) * row_bytes;
			uint8_t *bottom = pixels + size_t(height - 1 - y) * row_bytes;
			for (size_t done = 0; done < row_bytes; done += sizeof(held)) {
				const size_t n = MIN(sizeof(held), row_bytes - done);
				memcpy(held, top + done, n);
				memcpy(top + done, bottom + done, n);
				memcpy(bottom + done, held, n);
			}
		}
	});
}
