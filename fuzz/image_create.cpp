// Creates images from arbitrary width, height, format, mipmap flag and data, then works on the
// result. Checks that creation either refuses (an empty image) or gives exactly the size,
// format and data size asked for, with every mipmap level inside the data; and that pixel
// access at any coordinates, and one operation picked by the input, stay inside the data
// (the sanitizers watch every access) and keep the image consistent.
//
// Input: width and height (32 bits each, little-endian, any value), a format byte (signed, so
// out-of-range formats occur), a flag byte (bit 0 mipmaps, bit 1 a zero-filled image instead
// of the data, bits 2 to 5 the operation), four bytes of operation arguments; the rest is the
// data.

#include "core/io/image.h"
#include "core/math/color.h"
#include "core/math/face3.h"
#include "core/math/rect2i.h"
#include "core/math/vector2i.h"
#include "core/variant/dictionary.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

int32_t read_int32(FuzzReader &r_reader) {
	uint32_t value = 0;
	for (int i = 0; i < 4; i++) {
		value |= uint32_t(r_reader.next()) << (8 * i);
	}
	return int32_t(value);
}

// The image is what it claims to be.
void check_consistent(const Ref<Image> &p_image) {
	if (p_image->is_empty()) {
		return;
	}
	const int64_t size = p_image->get_data_size();
	check(p_image->get_width() > 0 && p_image->get_height() > 0);
	check(size == Image::get_image_data_size(p_image->get_width(), p_image->get_height(), p_image->get_format(), p_image->has_mipmaps()));
	int64_t previous_end = 0;
	for (int level = 0; level <= p_image->get_mipmap_count(); level++) {
		int64_t offset = 0;
		int64_t level_size = 0;
		p_image->get_mipmap_offset_and_size(level, offset, level_size);
		check(offset == previous_end && level_size > 0 && offset + level_size <= size);
		previous_end = offset + level_size;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 16)) {
		return 0;
	}
	FuzzReader reader{ p_data, p_size };
	const int32_t width = read_int32(reader);
	const int32_t height = read_int32(reader);
	const Image::Format format = Image::Format(int8_t(reader.next()));
	const uint8_t flags = reader.next();
	const bool mipmaps = flags & 1;
	uint8_t args[4];
	for (uint8_t &arg : args) {
		arg = reader.next();
	}

	Ref<Image> image;
	if (flags & 2) {
		// Zero-filled: only sizes that cost little memory.
		if (int64_t(width) * int64_t(height) > (1 << 14) || int64_t(width) * int64_t(height) < 0) {
			return 0;
		}
		image = Image::create_empty(width, height, mipmaps, format);
	} else {
		const size_t at = reader.at;
		Vector<uint8_t> data;
		data.resize(int64_t(p_size - at));
		for (size_t i = at; i < p_size; i++) {
			data.set(int64_t(i - at), p_data[i]);
		}
		image = Image::create_from_data(width, height, mipmaps, format, data);
		check(image->is_empty() || image->get_data_size() == data.size());
	}
	check(image.is_valid());
	if (image->is_empty()) {
		return 0;
	}
	check(image->get_width() == width && image->get_height() == height && image->get_format() == format && image->has_mipmaps() == mipmaps);
	check_consistent(image);

	// Pixels at coordinates from the input, inside or not.
	const int px = int(int8_t(args[0])) * 3;
	const int py = int(int8_t(args[1])) * 3;
	const Color read = image->get_pixel(px, py);
	image->set_pixel(px, py, Color(read.b, read.r, read.g, 0.5f));
	(void)image->get_pixelv(Vector2i(image->get_width() - 1, image->get_height() - 1));

	// Operations that touch every pixel only on small images, to keep runs fast.
	if (int64_t(image->get_width()) * image->get_height() > (1 << 14)) {
		return 0;
	}
	const int small = 1 + args[2] % 40;
	const int other = 1 + args[3] % 40;
	switch ((flags >> 2) & 15) {
		case 0:
			image->convert(Image::Format(int8_t(args[2])));
			break;
		case 1:
			image->resize(small, other, Image::Interpolation(args[3] % 6));
			break;
		case 2:
			image->generate_mipmaps(args[2] & 1);
			break;
		case 3:
			image->rotate_90(args[2] & 1 ? COUNTERCLOCKWISE : CLOCKWISE);
			break;
		case 4:
			image->rotate_180();
			image->flip_x();
			image->flip_y();
			break;
		case 5:
			image->crop_from_point(args[0] % 8, args[1] % 8, small, other);
			break;
		case 6:
			image->blit_rect(image, Rect2i(int(int8_t(args[0])), int(int8_t(args[1])), small, other), Vector2i(int(int8_t(args[2])), int(int8_t(args[3]))));
			break;
		case 7:
			image->blend_rect_mask(image->duplicate(), image, Rect2i(int(int8_t(args[0])), int(int8_t(args[1])), small, other), Vector2i(int(int8_t(args[2])), int(int8_t(args[3]))));
			break;
		case 8:
			image->shrink_x2();
			break;
		case 9:
			image->fill_rect(Rect2i(int(int8_t(args[0])), int(int8_t(args[1])), int(int8_t(args[2])), int(int8_t(args[3]))), Color(0.25f, 0.5f, 0.75f, 1));
			break;
		case 10:
			(void)image->get_used_rect();
			(void)image->detect_alpha();
			(void)image->is_invisible();
			(void)image->detect_used_channels();
			break;
		case 11:
			image->fix_alpha_edges();
			image->premultiply_alpha();
			image->srgb_to_linear();
			image->normal_map_to_xy();
			break;
		case 12:
			image->adjust_bcs(float(args[2]) / 64.0f, float(args[3]) / 64.0f, 0.5f);
			image->bump_map_to_normal_map(float(int8_t(args[2])));
			break;
		case 13:
			(void)image->get_region(Rect2i(int(int8_t(args[0])), int(int8_t(args[1])), small, other));
			// A long thin image made square would be large: only short sides.
			if (MAX(image->get_width(), image->get_height()) <= 256) {
				image->resize_to_po2(args[2] & 1, Image::Interpolation(args[3] % 5));
			}
			break;
		case 14:
			(void)image->rgbe_to_srgb();
			(void)image->compute_image_metrics(image->duplicate(), args[2] & 1);
			break;
		default:
			image->set_data(small, other, mipmaps, format, image->get_data());
			break;
	}
	check_consistent(image);
	return 0;
}
