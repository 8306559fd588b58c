// Image: colour and channel processing: alpha detection and repair, premultiplication, the
// sRGB transfer functions, normal-map packing, shared-exponent HDR to sRGB, bump maps to
// normal maps, and brightness, contrast and saturation.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include <cstring>

#include "core/io/image_srgb_tables.inc"

// Inspects and rewrites pixel colour and alpha directly in the image's byte buffer. The alpha
// queries read only the base level, while the table mapping, the channel packing and adjust_bcs
// run across the whole buffer, smaller levels included. Operations that need a fixed layout either
// turn other formats away or call convert() first, so they may change the image's format as well
// as its bytes. rgbe_to_srgb differs in that it leaves this image alone and returns a new one.
bool Image::is_invisible() const {
	const int64_t len = get_image_data_size(width, height, format, false);
	if (len == 0 || data.is_empty()) {
		return true;
	}
	const uint8_t *r = data.ptr();
	switch (format) {
		case FORMAT_LA8: {
			for (int64_t i = 0; i < len / 2; i++) {
				if (r[i * 2 + 1] != 0) {
					return false;
				}
			}
		} break;
		case FORMAT_RGBA8: {
			for (int64_t i = 0; i < len / 4; i++) {
				if (r[i * 4 + 3] != 0) {
					return false;
				}
			}
		} break;
		case FORMAT_RGBA4444: {
			for (int64_t i = 0; i < len / 2; i++) {
				if ((ImageCodec::load<uint16_t>(r + i * 2) & 0x000F) != 0) {
					return false;
				}
			}
		} break;
		case FORMAT_RGBAF: {
			// +0.0 and -0.0 are transparent; NaN is not.
			for (int64_t i = 0; i < len / 16; i++) {
				if ((ImageCodec::load<uint32_t>(r + i * 16 + 12) & 0x7FFFFFFFu) != 0) {
					return false;
				}
			}
		} break;
		case FORMAT_RGBAH: {
			for (int64_t i = 0; i < len / 8; i++) {
				if ((ImageCodec::load<uint16_t>(r + i * 8 + 6) & 0x7FFF) != 0) {
					return false;
				}
			}
		} break;
		default:
			return false;
	}
	return true;
}

// Scans for the strongest kind of alpha present: one value from 2 to 253 settles on ALPHA_BLEND at
// once. Values 0 and 1 count as fully transparent, 254 and 255 as opaque, so alphas of 0, 1 and
// 255 give ALPHA_BIT.
Image::AlphaMode Image::detect_alpha() const {
	if (data.is_empty()) {
		return ALPHA_NONE;
	}
	// Decided by the format alone; the compressed blocks are not decoded.
	if (format == FORMAT_DXT3 || format == FORMAT_DXT5) {
		return ALPHA_BLEND;
	}
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8) {
		return ALPHA_NONE;
	}

	const int pixel_size = get_format_pixel_size(format);
	const int64_t count = get_image_data_size(width, height, format, false) / pixel_size;
	const uint8_t *r = data.ptr();
	bool bit = false;
	for (int64_t i = 0; i < count; i++) {
		// Alpha is the last byte in both accepted formats: offset 1 in LA8, offset 3 in RGBA8.
		const uint8_t a = r[i * pixel_size + pixel_size - 1];
		if (a > 1 && a < 254) {
			return ALPHA_BLEND;
		}
		if (a <= 1) {
			bit = true;
		}
	}
	return bit ? ALPHA_BIT : ALPHA_NONE;
}

// Gives nearly transparent pixels (alpha below 20) the colour of the nearest more opaque pixel
// within 4 pixels, so that filtering across an edge does not pull in unrelated colour. Alpha
// itself is not changed.
void Image::fix_alpha_edges() {
	if (data.is_empty() || format != FORMAT_RGBA8) {
		return;
	}

	constexpr int alpha_threshold = 20;
	constexpr int max_radius = 4;
	// Reads come from the snapshot: a pixel repaired in this pass never serves as a source.
	const Vector<uint8_t> snapshot = data;
	const uint8_t *src = snapshot.ptr();
	uint8_t *dst = data.ptrw();

	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const size_t ofs = (size_t(y) * size_t(width) + size_t(x)) * 4;
			if (src[ofs + 3] >= alpha_threshold) {
				continue;
			}
			// The farthest corner of the window lies at squared distance 16 + 16 = 32, so starting
			// at 33 lets any candidate win.
			int closest_dist = max_radius * max_radius * 2 + 1;
			const uint8_t *closest = nullptr;
			const int from_y = MAX(0, y - max_radius);
			const int to_y = MIN(height - 1, y + max_radius);
			const int from_x = MAX(0, x - max_radius);
			const int to_x = MIN(width - 1, x + max_radius);
			for (int k = from_y; k <= to_y; k++) {
				for (int l = from_x; l <= to_x; l++) {
					const uint8_t *candidate = src + (size_t(k) * size_t(width) + size_t(l)) * 4;
					if (candidate[3] < alpha_threshold) {
						continue;
					}
					const int dist = (x - l) * (x - l) + (y - k) * (y - k);
					// The strict comparison keeps the first of equally near candidates: the upper
					// row, then the left column.
					if (dist < closest_dist) {
						closest_dist = dist;
						closest = candidate;
					}
				}
			}
			if (closest) {
				dst[ofs + 0] = closest[0];
				dst[ofs + 1] = closest[1];
				dst[ofs + 2] = closest[2];
			}
		}
	}
}

void Image::premultiply_alpha() {
	if (data.is_empty() || format != FORMAT_RGBA8) {
		return;
	}
	uint8_t *wp = data.ptrw();
	const int64_t count = ImageCodec::pixel_count(width, height);
	for (int64_t i = 0; i < count; i++) {
		uint8_t *px = wp + i * 4;
		const uint32_t a = px[3];
		// Adding 255 before the shift keeps both ends exact without a division: alpha 255 leaves
		// 100 at 25755 >> 8 = 100, and alpha 0 gives 255 >> 8 = 0. The result replaces the
		// straight colour, so a second call would darken it again.
		px[0] = uint8_t((px[0] * a + 255) >> 8);
		px[1] = uint8_t((px[1] * a + 255) >> 8);
		px[2] = uint8_t((px[2] * a + 255) >> 8);
	}
}

namespace {

// Maps the colour bytes of every level through a table; alpha bytes stay.
void image_map_color_bytes(Vector<uint8_t> &p_data, Image::Format p_format, const uint8_t *p_table) {
	const int64_t size = p_data.size();
	uint8_t *wp = p_data.ptrw();
	if (p_format == Image::FORMAT_RGBA8) {
		for (int64_t i = 0; i + 3 < size; i += 4) {
			wp[i] = p_table[wp[i]];
			wp[i + 1] = p_table[wp[i + 1]];
			wp[i + 2] = p_table[wp[i + 2]];
		}
	} else {
		// Treats each byte as colour, which holds for RGB8, the one other format the callers let
		// through.
		for (int64_t i = 0; i < size; i++) {
			wp[i] = p_table[wp[i]];
		}
	}
}

} // namespace

void Image::srgb_to_linear() {
	if (data.is_empty()) {
		return;
	}
	FAIL_IF(format != FORMAT_RGB8 && format != FORMAT_RGBA8);
	image_map_color_bytes(data, format, image_srgb_to_linear_table);
}

void Image::linear_to_srgb() {
	if (data.is_empty()) {
		return;
	}
	FAIL_IF(format != FORMAT_RGB8 && format != FORMAT_RGBA8);
	image_map_color_bytes(data, format, image_linear_to_srgb_table);
}

// Keeps x and y of the normal and drops z: x goes to alpha, y to luminance. A pixel with red 200
// and green 90 ends as L 90, A 200.
void Image::normal_map_to_xy() {
	convert(FORMAT_RGBA8);
	if (format != FORMAT_RGBA8) {
		return; // A compressed image: the conversion reported.
	}
	if (!data.is_empty()) {
		const int64_t size = data.size();
		uint8_t *wp = data.ptrw();
		for (int64_t i = 0; i + 3 < size; i += 4) {
			const uint8_t r = wp[i];
			const uint8_t g = wp[i + 1];
			// Green fills all three colour channels because the conversion to LA8 takes a weighted
			// sum of them; with equal inputs that sum returns green exactly.
			wp[i] = g;
			wp[i + 1] = g;
			wp[i + 2] = g;
			wp[i + 3] = r;
		}
	}
	convert(FORMAT_LA8);
}

Ref<Image> Image::rgbe_to_srgb() {
	if (data.is_empty()) {
		return Ref<Image>();
	}
	FAIL_IF_V(format != FORMAT_RGBE9995, Ref<Image>());

	Ref<Image> new_image = create_empty(width, height, false, FORMAT_RGB8);
	auto to_srgb = [](float p_value) {
		// The sRGB curve is linear near black and a power of 1/2.4 above; 0.5 becomes about 0.735
		// and 1.0 stays 1.0.
		if (p_value < 0.0031308f) {
			return 12.92f * p_value;
		}
		return float(1.055 * double(Math::pow(p_value, 0.41666666f)) - 0.055);
	};
	for (int row = 0; row < height; row++) {
		for (int col = 0; col < width; col++) {
			const Color c = get_pixel(col, row);
			new_image->set_pixel(col, row, Color(to_srgb(c.r), to_srgb(c.g), to_srgb(c.b), c.a));
		}
	}
	// The new image starts with a base level only; its smaller levels are rebuilt from the
	// converted pixels.
	if (has_mipmaps()) {
		new_image->generate_mipmaps();
	}
	return new_image;
}

void Image::bump_map_to_normal_map(float p_bump_scale) {
	FAIL_IF(is_compressed());
	// The result buffer holds a single level, so the mipmaps must go before it replaces the data.
	// RF then makes each height one 4-byte float.
	clear_mipmaps();
	convert(FORMAT_RF);

	Vector<uint8_t> result_image;
	const uint8_t *rp = data.ptr();
	FAIL_IF_NULL(rp);
	if (result_image.resize(ImageCodec::pixel_count(width, height) * 4) != OK) {
		return;
	}
	uint8_t *wp = result_image.ptrw();

	auto height_at = [&](int p_x, int p_y) {
		return ImageCodec::load<float>(rp + (size_t(p_y) * size_t(width) + size_t(p_x)) * 4);
	};
	for (int ty = 0; ty < height; ty++) {
		// The last row and column take their neighbour from the opposite side, so a tiling height
		// map gives a tiling normal map.
		const int py = ty + 1 < height ? ty + 1 : 0;
		for (int tx = 0; tx < width; tx++) {
			const int px = tx + 1 < width ? tx + 1 : 0;
			const float here = height_at(tx, ty);
			// The two differences run in opposite directions: x falls when the height rises to the
			// right, y grows when it rises downwards. With scale 1, a rise of 1 to the right and
			// none below, the normal is (-0.707, 0, 0.707), stored as 37, 127, 217.
			float nx = p_bump_scale * (here - height_at(px, ty));
			float ny = p_bump_scale * (height_at(tx, py) - here);
			float nz = 1.0f;
			const float length = Math::sqrt(nx * nx + ny * ny + nz * nz);
			nx /= length;
			ny /= length;
			nz = 1.0f / length;
			if (!(Math::is_finite(nx) && Math::is_finite(ny) && Math::is_finite(nz))) {
				// Heights that are not numbers or infinite give no slope: the flat normal.
				nx = 0.0f;
				ny = 0.0f;
				nz = 1.0f;
			}
			uint8_t *out = wp + (size_t(ty) * size_t(width) + size_t(tx)) * 4;
			out[0] = uint8_t(double(nx) * 127.5 + 127.5);
			out[1] = uint8_t(double(ny) * 127.5 + 127.5);
			out[2] = uint8_t(double(nz) * 127.5 + 127.5);
			out[3] = 255;
		}
	}
	// Format and data must change together, since the new buffer is laid out as RGBA8 and no
	// longer as RF.
	format = FORMAT_RGBA8;
	data = result_image;
}

void Image::adjust_bcs(float p_brightness, float p_contrast, float p_saturation) {
	FAIL_IF_MSG(is_compressed(), "Cannot adjust_bcs in compressed image formats.");
	if (data.is_empty()) {
		return;
	}

	// Every level, the buffer taken as one run of pixels.
	const int pixel_size = get_format_pixel_size(format);
	const int64_t count = data.size() / pixel_size;
	uint8_t *wp = data.ptrw();
	constexpr int64_t chunk = 256;
	Color colors[chunk];
	for (int64_t done = 0; done < count; done += chunk) {
		const int64_t n = MIN(chunk, count - done);
		uint8_t *px = wp + done * pixel_size;
		// Decoding and encoding share the same bytes; this works because the whole chunk is in
		// colors before any of it is written back.
		ImageCodec::decode_run(format, px, colors, n);
		for (int64_t i = 0; i < n; i++) {
			Color &c = colors[i];
			// Brightness scales first, then contrast stretches around 0.5, then saturation moves
			// each channel away from or towards the mean of the three. Factors of 1 are neutral,
			// and saturation 0 turns (0.6, 0.4, 0.2) into 0.4 throughout. Alpha is carried along
			// unchanged.
			const float r1 = (c.r * p_brightness - 0.5f) * p_contrast + 0.5f;
			const float g1 = (c.g * p_brightness - 0.5f) * p_contrast + 0.5f;
			const float b1 = (c.b * p_brightness - 0.5f) * p_contrast + 0.5f;
			const float mean = ((r1 + g1) + b1) / 3.0f;
			c.r = (r1 - mean) * p_saturation + mean;
			c.g = (g1 - mean) * p_saturation + mean;
			c.b = (b1 - mean) * p_saturation + mean;
		}
		ImageCodec::encode_run(format, colors, px, n);
	}
}
