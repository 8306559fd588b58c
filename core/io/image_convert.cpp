// Image: conversion between the uncompressed formats. Pairs inside one group (8-bit, float,
// half) have a straight converter each; every other pair decodes each pixel to a colour and
// encodes it again, with exactly the rules of get_pixel and set_pixel.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include "core/variant/variant.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Converts pixel data by choosing, for each pair of source and target format, either a specialised
// loop or a detour through Color. The format groups steer templates that fill a table of function
// pointers at compile time, where a null entry means the detour. Image::convert looks the pair up
// once, fills a second image level by level and takes it over only at the end, so the early exits
// leave the original untouched. The last method instead rearranges channels in place.
enum ImageConvertGroup {
	IMAGE_CONVERT_GROUP_NONE,
	IMAGE_CONVERT_GROUP_U8,
	IMAGE_CONVERT_GROUP_FLOAT,
	IMAGE_CONVERT_GROUP_HALF,
};

// Relies on the order of the Format enum: the 8-bit formats come first, and the float and half
// formats each form an unbroken range. Uncompressed formats outside these ranges, such as
// RGBE9995, get no group and hence no direct converter.
constexpr ImageConvertGroup image_convert_group(Image::Format p_format) {
	if (p_format <= Image::FORMAT_RGBA8) {
		return IMAGE_CONVERT_GROUP_U8;
	}
	if (p_format >= Image::FORMAT_RF && p_format <= Image::FORMAT_RGBAF) {
		return IMAGE_CONVERT_GROUP_FLOAT;
	}
	if (p_format >= Image::FORMAT_RH && p_format <= Image::FORMAT_RGBAH) {
		return IMAGE_CONVERT_GROUP_HALF;
	}
	return IMAGE_CONVERT_GROUP_NONE;
}

// Channels of the float and half formats (R, RG, RGB, RGBA).
constexpr int image_convert_channels(Image::Format p_format) {
	// Counts from the first format of the group, so the third gives 3. Meaningful only for float
	// and half formats; other input yields a number without sense.
	return image_convert_group(p_format) == IMAGE_CONVERT_GROUP_FLOAT ? p_format - Image::FORMAT_RF + 1 : p_format - Image::FORMAT_RH + 1;
}

// Rec. 709 luma in 16-bit fixed point; the weights add up to 65536, so grey stays grey.
_FORCE_INLINE_ uint8_t image_convert_luminance(uint32_t p_r, uint32_t p_g, uint32_t p_b) {
	// The 32768 is one half in this scale and rounds to nearest: (100, 200, 50) sums to 11004050,
	// or 167.9, and gives 168. The largest sum fits in 32 bits and the result never exceeds 255.
	return uint8_t((13938 * p_r + 46869 * p_g + 4729 * p_b + 32768) >> 16);
}

// Widens the source pixel to r, g, b, a, then writes the channels the target has; the branches are
// resolved at compile time for each pair. The final else of both chains stands for RGBA8, so the
// template must be used with 8-bit formats only.
template <Image::Format S, Image::Format D>
void image_convert_u8_channels(const uint8_t *p_src, uint8_t *p_dst, int64_t p_count) {
	constexpr int src_size = ImageCodec::pixel_size(S);
	constexpr int dst_size = ImageCodec::pixel_size(D);
	for (int64_t i = 0; i < p_count; i++) {
		const uint8_t *s = p_src + i * src_size;
		uint8_t *d = p_dst + i * dst_size;
		uint32_t r, g, b, a;
		if constexpr (S == Image::FORMAT_L8) {
			r = g = b = s[0];
			a = 255;
		} else if constexpr (S == Image::FORMAT_LA8) {
			r = g = b = s[0];
			a = s[1];
		} else if constexpr (S == Image::FORMAT_R8) {
			// Red alone is not grey: with green and blue at 0, an R8 value of 255 becomes 54 in
			// L8, while L8 to R8 keeps 255.
			r = s[0];
			g = b = 0;
			a = 255;
		} else if constexpr (S == Image::FORMAT_RG8) {
			r = s[0];
			g = s[1];
			b = 0;
			a = 255;
		} else if constexpr (S == Image::FORMAT_RGB8) {
			r = s[0];
			g = s[1];
			b = s[2];
			a = 255;
		} else {
			r = s[0];
			g = s[1];
			b = s[2];
			a = s[3];
		}
		if constexpr (D == Image::FORMAT_L8) {
			d[0] = image_convert_luminance(r, g, b);
		} else if constexpr (D == Image::FORMAT_LA8) {
			d[0] = image_convert_luminance(r, g, b);
			d[1] = uint8_t(a);
		} else if constexpr (D == Image::FORMAT_R8) {
			d[0] = uint8_t(r);
		} else if constexpr (D == Image::FORMAT_RG8) {
			d[0] = uint8_t(r);
			d[1] = uint8_t(g);
		} else if constexpr (D == Image::FORMAT_RGB8) {
			d[0] = uint8_t(r);
			d[1] = uint8_t(g);
			d[2] = uint8_t(b);
		} else {
			d[0] = uint8_t(r);
			d[1] = uint8_t(g);
			d[2] = uint8_t(b);
			d[3] = uint8_t(a);
		}
	}
}

// Copies the channel words bit for bit; missing green and blue become 0, missing alpha
// becomes one (p_one: 1.0 as a float or half word).
template <typename T, int SC, int DC, T ONE>
void image_copy_channels(const uint8_t *p_src, uint8_t *p_dst, int64_t p_count) {
	constexpr int shared = SC < DC ? SC : DC;
	for (int64_t i = 0; i < p_count; i++) {
		T pixel[4];
		// Only the channels both formats have are read, so a narrower target simply loses the
		// trailing ones. Copying integer words also keeps NaN patterns and signed zeros intact.
		memcpy(pixel, p_src + i * (SC * sizeof(T)), shared * sizeof(T));
		// From RG to RGBA this sets channel 2 to 0 and channel 3 to ONE; for a narrower target it
		// does not run.
		for (int c = shared; c < DC; c++) {
			pixel[c] = c == 3 ? ONE : T(0);
		}
		memcpy(p_dst + i * (DC * sizeof(T)), pixel, DC * sizeof(T));
	}
}

typedef void (*ImageDirectConverter)(const uint8_t *p_src, uint8_t *p_dst, int64_t p_count);

template <int S, int D>
constexpr ImageDirectConverter image_direct_converter() {
	constexpr Image::Format src = Image::Format(S);
	constexpr Image::Format dst = Image::Format(D);
	constexpr ImageConvertGroup group = image_convert_group(src);
	// Equal formats need no entry because convert() returns before the lookup. Mixed groups get
	// null since their channel words differ in size or meaning.
	if constexpr (src == dst || group == IMAGE_CONVERT_GROUP_NONE || group != image_convert_group(dst)) {
		return nullptr;
	} else if constexpr (group == IMAGE_CONVERT_GROUP_U8) {
		return &image_convert_u8_channels<src, dst>;
	} else if constexpr (group == IMAGE_CONVERT_GROUP_FLOAT) {
		return &image_copy_channels<uint32_t, image_convert_channels(src), image_convert_channels(dst), 0x3F800000u>;
	} else {
		return &image_copy_channels<uint16_t, image_convert_channels(src), image_convert_channels(dst), uint16_t(0x3C00)>;
	}
}

// Table side length; it assumes that FORMAT_RGBE9995 is the last uncompressed format in the enum.
constexpr int IMAGE_CONVERT_FORMATS = Image::FORMAT_RGBE9995 + 1;

template <size_t... I>
constexpr std::array<ImageDirectConverter, sizeof...(I)> image_direct_converter_table(std::index_sequence<I...>) {
	// The remainder is the source and the quotient the target: entry 22 is source 5, target 1, the
	// same as 1 x 17 + 5 in convert(). Both places must change together.
	return { image_direct_converter<int(I % IMAGE_CONVERT_FORMATS), int(I / IMAGE_CONVERT_FORMATS)>()... };
}

// Indexed by target x 17 + source.
constexpr std::array<ImageDirectConverter, IMAGE_CONVERT_FORMATS * IMAGE_CONVERT_FORMATS> image_direct_converters =
		image_direct_converter_table(std::make_index_sequence<IMAGE_CONVERT_FORMATS * IMAGE_CONVERT_FORMATS>());

// Decodes to colours and encodes again, a chunk of pixels at a time (no allocation).
void image_convert_through_colors(Image::Format p_src_format, const uint8_t *p_src, Image::Format p_dst_format, uint8_t *p_dst, int64_t p_count) {
	constexpr int64_t chunk = 256;
	Color colors[chunk];
	const int src_size = Image::get_format_pixel_size(p_src_format);
	const int dst_size = Image::get_format_pixel_size(p_dst_format);
	for (int64_t done = 0; done < p_count; done += chunk) {
		// The last chunk may be short: 600 pixels run as 256, 256 and 88.
		const int64_t n = MIN(chunk, p_count - done);
		ImageCodec::decode_run(p_src_format, p_src + done * src_size, colors, n);
		ImageCodec::encode_run(p_dst_format, colors, p_dst + done * dst_size, n);
	}
}

} // namespace

void Image::convert(Format p_new_format) {
	FAIL_INDEX_MSG(p_new_format, FORMAT_MAX, vformat("The Image format specified (%d) is out of range. See Image's Format enum.", p_new_format));
	if (data.is_empty() || p_new_format == format) {
		return;
	}
	// Must come before the table lookup, as the table has no entries for compressed formats.
	FAIL_IF_MSG(Image::is_format_compressed(format) || Image::is_format_compressed(p_new_format), "Cannot convert to (or from) compressed formats. Use compress() and decompress() instead.");

	// Stays 0 without mipmaps, so the loop below, which includes its upper bound, still handles
	// the base level.
	int levels = 0;
	if (mipmaps) {
		_get_dst_image_size(width, height, format, levels, -1);
	}

	Ref<Image> converted;
	converted.instantiate();
	// Same dimensions and mipmap setting as the source, so both images have matching levels with
	// equal pixel counts.
	converted->initialize_data(width, height, mipmaps, p_new_format);
	if (converted->data.is_empty()) {
		return; // The allocation failed and was reported.
	}

	const ImageDirectConverter direct = image_direct_converters[p_new_format * IMAGE_CONVERT_FORMATS + format];
	const uint8_t *src = data.ptr();
	uint8_t *dst = converted->data.ptrw();
	for (int level = 0; level <= levels; level++) {
		int64_t src_ofs, src_size;
		int w, h;
		get_mipmap_offset_size_and_dimensions(level, src_ofs, src_size, w, h);
		// Offsets are asked of each image separately: the pixel sizes may differ, so the same
		// level starts at different bytes.
		const int64_t dst_ofs = converted->get_mipmap_offset(level);
		const int64_t count = ImageCodec::pixel_count(w, h);
		if (direct) {
			direct(src + src_ofs, dst + dst_ofs, count);
		} else {
			image_convert_through_colors(format, src + src_ofs, p_new_format, dst + dst_ofs, count);
		}
	}

	// Comes last because src points into this image's own buffer, which is replaced here.
	_take_over(**converted);
}

// Moves the second component from alpha to green, in place and on all levels: (200, 7, 9, 90)
// becomes (200, 90, 0, 255). The format stays RGBA8.
void Image::convert_ra_rgba8_to_rg() {
	FAIL_IF(format != FORMAT_RGBA8);
	FAIL_IF(data.is_empty());

	const int64_t size = data.size();
	uint8_t *wp = data.ptrw();
	for (int64_t i = 0; i + 3 < size; i += 4) {
		// Alpha has to be read before the last assignment overwrites it with 255.
		wp[i + 1] = wp[i + 3];
		wp[i + 2] = 0;
		wp[i + 3] = 255;
	}
}
