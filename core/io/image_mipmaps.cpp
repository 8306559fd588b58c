// Image: mipmap chains: building every level from the one above with a 2 x 2 box filter
// (optionally renormalising normal maps), dropping the chain, halving the image and copying
// one level out.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/*************************************************************************/
/*  Averaging and renormalising functions                                */
/*************************************************************************/

void Image::average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d) {
	// Adding 2 before the shift rounds halves up: 1, 2, 2, 1 sum to 6, and (6 + 2) >> 2 gives 2
	// for an average of 1.5. The sum is at most 1020, far inside 32 bits.
	p_out = uint8_t((uint32_t(p_a) + p_b + p_c + p_d + 2) >> 2);
}

// The parentheses fix the order of the additions. Float addition is not associative, so another
// grouping could change the last bits of the result.
void Image::average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d) {
	p_out = (((p_a + p_b) + p_c) + p_d) * 0.25f;
}

// The sum is formed in float, so rounding to half happens once, at the end. Four times the largest
// finite half, 65504, is 262016, which a half could not hold but a float can.
void Image::average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d) {
	const float sum = ((Math::half_bits_to_float(p_a) + Math::half_bits_to_float(p_b)) + Math::half_bits_to_float(p_c)) + Math::half_bits_to_float(p_d);
	p_out = Math::float_to_half_bits(sum * 0.25f);
}

// The packed word shares one exponent between its channels, so words cannot be averaged as
// integers. Each is unpacked to floats, averaged per channel and packed again.
void Image::average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d) {
	const Color a = Color::from_rgbe9995(p_a);
	const Color b = Color::from_rgbe9995(p_b);
	const Color c = Color::from_rgbe9995(p_c);
	const Color d = Color::from_rgbe9995(p_d);
	const Color average((((a.r + b.r) + c.r) + d.r) * 0.25f, (((a.g + b.g) + c.g) + d.g) * 0.25f, (((a.b + b.b) + c.b) + d.b) * 0.25f);
	p_out = average.to_rgbe9995();
}

// Maps the three bytes from 0..255 to -1..1, scales the vector to length 1 and maps it back,
// truncating. For 191, 191, 191 each component is about 0.498, becomes 0.577 after the division
// and is stored as 201. An alpha byte behind the three is not touched.
void Image::renormalize_uint8(uint8_t *p_rgb) {
	float v[3];
	for (int i = 0; i < 3; i++) {
		v[i] = float(double(p_rgb[i]) / 255.0);
		v[i] = v[i] + v[i];
		v[i] = v[i] - 1.0f;
	}
	const float length_squared = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
	for (int i = 0; i < 3; i++) {
		// A zero length takes the midpoint instead of dividing by zero; 127.5 is truncated to 127.
		const float result = length_squared == 0.0f ? 127.5f : ((v[i] / Math::sqrt(length_squared)) + 1.0f) * 0.5f * 255.0f;
		p_rgb[i] = uint8_t(CLAMP(int(result), 0, 255));
	}
}

void Image::renormalize_float(float *p_rgb) {
	const float length_squared = (p_rgb[0] * p_rgb[0] + p_rgb[1] * p_rgb[1]) + p_rgb[2] * p_rgb[2];
	// A zero vector has no direction, and dividing by its length would give NaN, so it stays zero.
	if (length_squared == 0.0f) {
		p_rgb[0] = p_rgb[1] = p_rgb[2] = 0.0f;
		return;
	}
	const float length = Math::sqrt(length_squared);
	p_rgb[0] /= length;
	p_rgb[1] /= length;
	p_rgb[2] /= length;
}

// Works on a float copy through renormalize_float, so a zero vector stays zero here too.
void Image::renormalize_half(uint16_t *p_rgb) {
	float v[3] = { Math::half_bits_to_float(p_rgb[0]), Math::half_bits_to_float(p_rgb[1]), Math::half_bits_to_float(p_rgb[2]) };
	renormalize_float(v);
	for (int i = 0; i < 3; i++) {
		p_rgb[i] = Math::float_to_half_bits(v[i]);
	}
}

void Image::renormalize_rgbe9995(uint32_t *p_rgb) {
	// The shared exponent leaves nothing to renormalise.
	(void)p_rgb;
}

/*************************************************************************/
/*  Level-halving kernels                                                */
/*************************************************************************/

namespace {

// Halves one level of CC components a pixel: destination pixel (x, y) averages source pixels
// (2x, 2y), (2x + 1, 2y), (2x, 2y + 1) and (2x + 1, 2y + 1); a side of 1 repeats its single
// column or row, and the last column or row of an odd side is never read.
template <typename T, int CC, bool RENORMALIZE, void (*AVERAGE)(T &, const T &, const T &, const T &, const T &), void (*RENORMALIZE_RGB)(T *)>
void image_halve_level(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
	const T *src = reinterpret_cast<const T *>(p_src);
	T *dst = reinterpret_cast<T *>(p_dst);
	const uint32_t dst_w = MAX<uint32_t>(p_width >> 1, 1);
	const uint32_t dst_h = MAX<uint32_t>(p_height >> 1, 1);
	// Both steps count elements of T, not bytes. A step of 0 makes the second sample of a pair the
	// same as the first, which is how a side of 1 avoids reading outside the level.
	const size_t right = p_width == 1 ? 0 : CC;
	const size_t down = p_height == 1 ? 0 : size_t(p_width) * CC;

	for (uint32_t y = 0; y < dst_h; y++) {
		// Each destination row starts two source rows further on. For a 5 x 3 source with one
		// component the result is 2 x 1: pixel 0 averages elements 0, 1, 5 and 6, and pixel 1
		// averages 2, 3, 7 and 8.
		const T *up = src + size_t(y) * 2 * down;
		const T *low = up + down;
		T *out = dst + size_t(y) * dst_w * CC;
		for (uint32_t x = 0; x < dst_w; x++) {
			for (int j = 0; j < CC; j++) {
				AVERAGE(out[j], up[j], up[j + right], low[j], low[j + right]);
			}
			// Runs after the component loop because it needs all three averaged components. It
			// rewrites out[0] to out[2], so it may be enabled only where CC is at least 3.
			if constexpr (RENORMALIZE) {
				RENORMALIZE_RGB(out);
			}
			// For a width of 1 this adds nothing, which is harmless because the row then has a
			// single destination pixel.
			up += 2 * right;
			low += 2 * right;
			out += CC;
		}
	}
}

// The 8-bit box filter over whole rows: sums of 16-bit lanes, then (sum + 2) >> 2, exactly as
// average_4_uint8. Pixels too few for a vector go through the plain kernel's rule.
template <int CC>
void image_halve_level_u8(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
#if defined(__SSE2__)
	if constexpr (CC == 4) {
		// The vector code always reads two columns and two rows. A level with a side of 1 goes to
		// the plain kernel below, which repeats the single column or row.
		if (p_width >= 2 && p_height >= 2) {
			const uint32_t dst_w = p_width >> 1;
			const uint32_t dst_h = p_height >> 1;
			const size_t stride = size_t(p_width) * 4;
			const __m128i zero = _mm_setzero_si128();
			const __m128i two = _mm_set1_epi16(2);
			for (uint32_t y = 0; y < dst_h; y++) {
				const uint8_t *up = p_src + size_t(y) * 2 * stride;
				const uint8_t *low = up + stride;
				uint8_t *out = p_dst + size_t(y) * dst_w * 4;
				uint32_t x = 0;
				// Four source pixel pairs (eight source pixels of each row) a step.
				for (; x + 4 <= dst_w; x += 4) {
					// Unaligned loads are used because a level can start at an offset that is no
					// multiple of 16. The loop condition keeps the 32 bytes read from each row
					// inside it: they end at (x + 4) * 8, at most dst_w * 8, which does not exceed
					// the row's width * 4.
					const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(up + size_t(x) * 8));
					const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(up + size_t(x) * 8 + 16));
					const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low + size_t(x) * 8));
					const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low + size_t(x) * 8 + 16));
					// Vertical sums of pixels 0-1, 2-3, 4-5, 6-7 (four 16-bit lanes a pixel).
					const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(u0, zero), _mm_unpacklo_epi8(l0, zero));
					// Interleaving with zero widens each byte to 16 bits. A lane finally holds
					// four bytes plus the rounding 2, at most 1022, so no addition can overflow.
					const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(u0, zero), _mm_unpackhi_epi8(l0, zero));
					const __m128i s45 = _mm_add_epi16(_mm_unpacklo_epi8(u1, zero), _mm_unpacklo_epi8(l1, zero));
					const __m128i s67 = _mm_add_epi16(_mm_unpackhi_epi8(u1, zero), _mm_unpackhi_epi8(l1, zero));
					// Horizontal pairs: (0 + 1, 2 + 3) and (4 + 5, 6 + 7).
					const __m128i a = _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
					// The low halves give pixels 4 and 6 and the high halves 5 and 7, so one
					// addition yields 4 + 5 and 6 + 7 side by side.
					const __m128i b = _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67));
					const __m128i ra = _mm_srli_epi16(_mm_add_epi16(a, two), 2);
					const __m128i rb = _mm_srli_epi16(_mm_add_epi16(b, two), 2);
					// Averages never exceed 255, so the saturating pack changes no value. It puts
					// the two pixels of ra before the two of rb, which is their order in the row.
					_mm_storeu_si128(reinterpret_cast<__m128i *>(out + size_t(x) * 4), _mm_packus_epi16(ra, rb));
				}
				// Finishes the up to three pixels left over: with dst_w of 6, one vector step
				// covers pixels 0 to 3 and this loop 4 and 5. One destination pixel spans 8 source
				// bytes, hence x * 8 for its left pixel and 4 more for its right one.
				for (; x < dst_w; x++) {
					for (int j = 0; j < 4; j++) {
						Image::average_4_uint8(out[x * 4 + j], up[x * 8 + j], up[x * 8 + 4 + j], low[x * 8 + j], low[x * 8 + 4 + j]);
					}
				}
			}
			return;
		}
	}
#endif
	// With RENORMALIZE false the last argument only fills the template parameter and is never
	// called.
	image_halve_level<uint8_t, CC, false, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
}

// The packed 16-bit formats have no filter of their own: each bit field is averaged as an
// integer, rounding halves up, so the levels of RGB565 and RGBA4444 hold real pictures.
template <uint32_t S0, uint32_t S1, uint32_t S2, uint32_t S3, uint32_t B0, uint32_t B1, uint32_t B2, uint32_t B3>
void image_average_4_packed16(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d) {
	constexpr uint32_t shifts[4] = { S0, S1, S2, S3 };
	constexpr uint32_t bits[4] = { B0, B1, B2, B3 };
	uint32_t out = 0;
	for (int i = 0; i < 4; i++) {
		// A width of 0 marks an unused field, as for the fourth one of RGB565.
		if (bits[i] == 0) {
			continue;
		}
		const uint32_t mask = (1u << bits[i]) - 1;
		const uint32_t sum = ((uint32_t(p_a) >> shifts[i]) & mask) + ((uint32_t(p_b) >> shifts[i]) & mask) + ((uint32_t(p_c) >> shifts[i]) & mask) + ((uint32_t(p_d) >> shifts[i]) & mask);
		// A rounded average never exceeds the mask, so no field spills into its neighbour: four
		// 4-bit values of 15 give (60 + 2) >> 2 = 15.
		out |= ((sum + 2) >> 2) << shifts[i];
	}
	p_out = uint16_t(out);
}

void image_renormalize_nothing_16(uint16_t *p_rgb) {
	(void)p_rgb;
}

typedef void (*ImageHalveKernel)(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height);

// The kernel of a format, null for formats without one (compressed ones).
ImageHalveKernel image_halve_kernel(Image::Format p_format, bool p_renormalize) {
	// Formats with the same memory layout share a kernel. p_renormalize matters only for formats
	// that store three or more separate components; the others ignore it.
	switch (p_format) {
		case Image::FORMAT_L8:
		case Image::FORMAT_R8:
			return &image_halve_level_u8<1>;
		case Image::FORMAT_LA8:
		case Image::FORMAT_RG8:
			return &image_halve_level_u8<2>;
		case Image::FORMAT_RGB8:
			return p_renormalize ? &image_halve_level<uint8_t, 3, true, Image::average_4_uint8, Image::renormalize_uint8> : &image_halve_level_u8<3>;
		case Image::FORMAT_RGBA8:
			return p_renormalize ? &image_halve_level<uint8_t, 4, true, Image::average_4_uint8, Image::renormalize_uint8> : &image_halve_level_u8<4>;
		// The shifts and widths must match the bit layout the pixel codecs use: red in the top
		// four bits, alpha in the lowest. generate_mipmaps refuses this format, so shrink_x2 is
		// what reaches this kernel.
		case Image::FORMAT_RGBA4444:
			return &image_halve_level<uint16_t, 1, false, image_average_4_packed16<12, 8, 4, 0, 4, 4, 4, 4>, image_renormalize_nothing_16>;
		case Image::FORMAT_RGB565:
			return &image_halve_level<uint16_t, 1, false, image_average_4_packed16<11, 5, 0, 0, 5, 6, 5, 0>, image_renormalize_nothing_16>;
		case Image::FORMAT_RF:
			return &image_halve_level<float, 1, false, Image::average_4_float, Image::renormalize_float>;
		case Image::FORMAT_RGF:
			return &image_halve_level<float, 2, false, Image::average_4_float, Image::renormalize_float>;
		case Image::FORMAT_RGBF:
			return p_renormalize ? &image_halve_level<float, 3, true, Image::average_4_float, Image::renormalize_float> : &image_halve_level<float, 3, false, Image::average_4_float, Image::renormalize_float>;
		case Image::FORMAT_RGBAF:
			return p_renormalize ? &image_halve_level<float, 4, true, Image::average_4_float, Image::renormalize_float> : &image_halve_level<float, 4, false, Image::average_4_float, Image::renormalize_float>;
		case Image::FORMAT_RH:
			return &image_halve_level<uint16_t, 1, false, Image::average_4_half, Image::renormalize_half>;
		case Image::FORMAT_RGH:
			return &image_halve_level<uint16_t, 2, false, Image::average_4_half, Image::renormalize_half>;
		case Image::FORMAT_RGBH:
			return p_renormalize ? &image_halve_level<uint16_t, 3, true, Image::average_4_half, Image::renormalize_half> : &image_halve_level<uint16_t, 3, false, Image::average_4_half, Image::renormalize_half>;
		case Image::FORMAT_RGBAH:
			return p_renormalize ? &image_halve_level<uint16_t, 4, true, Image::average_4_half, Image::renormalize_half> : &image_halve_level<uint16_t, 4, false, Image::average_4_half, Image::renormalize_half>;
		case Image::FORMAT_RGBE9995:
			return &image_halve_level<uint32_t, 1, false, Image::average_4_rgbe9995, Image::renormalize_rgbe9995>;
		// The callers here call the returned pointer without a test, so they must turn compressed
		// formats away beforehand.
		default:
			return nullptr;
	}
}

} // namespace

/*************************************************************************/
/*  Operations                                                           */
/*************************************************************************/

Error Image::generate_mipmaps(bool p_renormalize) {
	FAIL_IF_V_MSG(is_compressed(), ERR_UNAVAILABLE, "Cannot generate mipmaps from compressed image formats.");
	FAIL_IF_V_MSG(format == FORMAT_RGBA4444, ERR_UNAVAILABLE, "Cannot generate mipmaps from RGBA4444 format.");
	FAIL_IF_V_MSG(width == 0 || height == 0, ERR_UNCONFIGURED, "Cannot generate mipmaps with width or height equal to 0.");

	int levels;
	// Also sets levels, the number of levels below level 0, which bounds the loop further down.
	const int64_t size = _get_dst_image_size(width, height, format, levels);
	const Error err = data.resize(size);
	if (err != OK) {
		return err; // The vector reported.
	}
	// Taken after the resize, which may move the buffer.
	uint8_t *wp = data.ptrw();
	const ImageHalveKernel kernel = image_halve_kernel(format, p_renormalize);

	int64_t prev_ofs = 0;
	int prev_w = width;
	int prev_h = height;
	// Each level is made from the one just written, so the levels must be built in ascending
	// order. A 5 x 3 image gives 2 x 1 and then 1 x 1.
	for (int i = 1; i <= levels; i++) {
		int64_t ofs;
		int w, h;
		_get_mipmap_offset_and_size(i, ofs, w, h);
		kernel(wp + prev_ofs, wp + ofs, uint32_t(prev_w), uint32_t(prev_h));
		prev_ofs = ofs;
		prev_w = w;
		prev_h = h;
	}
	// Set only once the whole chain is filled, so the early returns above leave the flag as it
	// was.
	mipmaps = true;
	return OK;
}

void Image::clear_mipmaps() {
	if (!mipmaps) {
		return;
	}
	if (data.is_empty()) {
		return;
	}
	// Level 0 lies at the front of the buffer, so cutting the tail drops just the smaller levels.
	// If the resize fails the flag stays set.
	if (data.resize(get_image_data_size(width, height, format, false)) != OK) {
		return; // The vector reported.
	}
	mipmaps = false;
}

void Image::shrink_x2() {
	FAIL_IF(data.is_empty());

	if (mipmaps) {
		// A 1 x 1 image has no level 1: the offset query reports and nothing changes.
		const int64_t ofs = get_mipmap_offset(1);
		if (ofs < 0) {
			return;
		}
		// Everything from level 1 on becomes the new buffer: the old level 1 is the new level 0,
		// and the remaining levels stay a valid chain, so the mipmap flag is kept. No pixel is
		// decoded, so this also works for compressed formats.
		Vector<uint8_t> new_data;
		if (new_data.resize(data.size() - ofs) != OK) {
			return;
		}
		FAIL_IF(new_data.is_empty());
		memcpy(new_data.ptrw(), data.ptr() + ofs, size_t(new_data.size()));
		width = MAX(width / 2, 1);
		height = MAX(height / 2, 1);
		data = new_data;
		return;
	}

	// Without stored levels the pixels have to be averaged, and compressed formats have no kernel
	// for that.
	FAIL_IF(is_compressed());
	Vector<uint8_t> new_data;
	if (new_data.resize(int64_t(width / 2) * int64_t(height / 2) * get_format_pixel_size(format)) != OK) {
		return;
	}
	FAIL_IF(data.is_empty() || new_data.is_empty());
	// The kernel needs the old sides, so width and height change only afterwards. It writes into a
	// separate buffer, and data is replaced once that is complete.
	image_halve_kernel(format, false)(data.ptr(), new_data.ptrw(), uint32_t(width), uint32_t(height));
	width = MAX(width / 2, 1);
	height = MAX(height / 2, 1);
	data = new_data;
}

Ref<Image> Image::get_image_from_mipmap(int p_mipmap) const {
	// The mipmap count leaves out level 0, hence the + 1: with a count of 3, the levels 0 to 3 are
	// valid.
	FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, Ref<Image>());

	int64_t ofs, size;
	int w, h;
	get_mipmap_offset_size_and_dimensions(p_mipmap, ofs, size, w, h);
	Vector<uint8_t> new_data;
	if (new_data.resize(size) != OK) {
		return Ref<Image>();
	}
	if (size > 0) {
		memcpy(new_data.ptrw(), data.ptr() + ofs, size_t(size));
	}

	Ref<Image> image;
	image.instantiate();
	image->width = w;
	image->height = h;
	image->format = format;
	image->data = new_data;
	// The copy holds exactly one level, whatever the source image has.
	image->mipmaps = false;
	return image;
}
