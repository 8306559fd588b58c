// Image: resizing: the checks, the choice of kernel, nearest and bilinear scaling, trilinear
// scaling between mipmap levels, and powers of two. The cubic and Lanczos kernels live in
// image_resize_filters.cpp.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include "core/variant/variant.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using ImageResize::Job;

/*************************************************************************/
/*  Nearest                                                              */
/*************************************************************************/

// Source index of a destination index: trunc(((i + 0.5) x s) / d) in double, below s.
_FORCE_INLINE_ uint32_t image_nearest_index(uint32_t p_index, uint32_t p_src, uint32_t p_dst) {
	// The half added to the index samples at pixel centres. Shrinking 4 to 2 gives 0.5 x 4 / 2 = 1
	// and 1.5 x 4 / 2 = 3, so columns 1 and 3 are kept; growing 2 to 4 gives 0, 0, 1, 1.
	const uint32_t index = uint32_t(((double(p_index) + 0.5) * double(p_src)) / double(p_dst));
	return MIN(index, p_src - 1);
}

// PS is the pixel size in bytes. Pixels are copied whole and never interpreted, so one instance
// serves every format of that size. False means the column table could not be allocated, and then
// the destination has not been touched.
template <int PS>
bool image_resize_nearest(const Job &p_job) {
	ImageScratch<uint32_t> columns(p_job.dst_width);
	if (columns.is_failed()) {
		return false;
	}
	for (uint32_t j = 0; j < p_job.dst_width; j++) {
		// The table holds byte offsets within a row, already multiplied by PS, so the division is
		// done once per column and not once per pixel.
		columns[j] = image_nearest_index(j, p_job.src_width, p_job.dst_width) * PS;
	}
	for (uint32_t i = 0; i < p_job.dst_height; i++) {
		const uint32_t sy = image_nearest_index(i, p_job.src_height, p_job.dst_height);
		// The cast to size_t comes first so that the whole product is computed in that width;
		// 32-bit factors alone could wrap on a large image.
		const uint8_t *row = p_job.src + size_t(sy) * p_job.src_width * PS;
		uint8_t *out = p_job.dst + size_t(i) * p_job.dst_width * PS;
		for (uint32_t j = 0; j < p_job.dst_width; j++) {
			memcpy(out + size_t(j) * PS, row + columns[j], PS);
		}
	}
	return true;
}

/*************************************************************************/
/*  Bilinear                                                             */
/*************************************************************************/

// The two source indices around a destination index and the weight of the second, in fixed
// point with 8 fraction bits: Y = trunc(((i + 0.5) x s x 256) / d) in double.
struct ImageBilinearTap {
	// Both indices are clamped into the source. At an edge they can name the same sample, and then
	// the weight has no effect.
	uint32_t i0;
	uint32_t i1;
	// Weight of i1 in 256ths, from 0 to 255; i0 gets 256 minus this, so the two always add up to
	// 256.
	uint32_t fraction;
};

_FORCE_INLINE_ ImageBilinearTap image_bilinear_tap(uint32_t p_index, uint32_t p_src, uint32_t p_dst) {
	// Position in 256ths of a source pixel. Shrinking 4 to 2, index 0 gives 0.5 x 4 x 256 / 2 =
	// 256, hence i0 = 0, i1 = 1 and fraction 128: an even mix of the first two samples. The 32-bit
	// cast needs p_src x 256 to fit in 32 bits.
	const uint64_t pos = uint32_t((((double(p_index) + 0.5) * double(p_src)) * 256.0) / double(p_dst));
	ImageBilinearTap tap;
	// Sample centres sit half a pixel (128) in. Before the first centre the subtraction would wrap
	// in unsigned arithmetic, so the index is held at 0.
	tap.i0 = pos >= 128 ? uint32_t((pos - 128) >> 8) : 0;
	// Past the last centre the second index would be p_src, one beyond the row. Growing 2 to 4,
	// index 3 has pos 448, and (448 + 128) >> 8 = 2 is cut to 1.
	tap.i1 = uint32_t(MIN<uint64_t>((pos + 128) >> 8, p_src - 1));
	tap.fraction = uint32_t((pos + 128) & 255);
	return tap;
}

template <typename T>
_FORCE_INLINE_ float image_sample_to_float(T p_value) {
	// A uint16_t sample is taken as the bits of a half float, not as an integer.
	if constexpr (std::is_same_v<T, uint16_t>) {
		return Math::half_bits_to_float(p_value);
	} else {
		return float(p_value);
	}
}

template <typename T>
_FORCE_INLINE_ T image_float_to_sample(float p_value) {
	if constexpr (std::is_same_v<T, uint16_t>) {
		return Math::float_to_half_bits(p_value);
	} else {
		return p_value;
	}
}

// The horizontal step of one source row: for 8-bit samples U = a (256 - fx) + b fx, which is
// 256 a + (b - a) fx exactly (at most 65280); for half and float samples a + (b - a) tx.
// Rows are cached, so each source row is interpolated horizontally once per use streak.
template <typename T, int CC>
struct ImageBilinearRows {
	using Row = std::conditional_t<std::is_same_v<T, uint8_t>, uint16_t, float>;

	const Job &job;
	const ImageBilinearTap *columns;
	// 8-bit: per destination component, the byte offsets of a and b and their weights.
	const uint32_t *offset_a;
	const uint32_t *offset_b;
	const uint16_t *weight_a;
	const uint16_t *weight_b;
	Row *rows[2];
	// -1 marks an empty slot. The tags are 64-bit and signed so that no 32-bit row number can
	// equal it.
	int64_t tags[2] = { -1, -1 };

	// Fills r_out with dst_width x CC values. The 8-bit rows stay scaled by 256, and the vertical
	// step removes that scale together with its own, so rounding down happens only once.
	void interpolate(uint32_t p_src_row, Row *r_out) const {
		const uint32_t count = job.dst_width * CC;
		const T *src = reinterpret_cast<const T *>(job.src) + size_t(p_src_row) * job.src_width * CC;
		if constexpr (std::is_same_v<T, uint8_t>) {
			uint32_t k = 0;
#if defined(__SSE2__)
			// Only four-channel pixels take this path, because one pixel is then exactly one
			// 32-bit load.
			if constexpr (CC == 4) {
				// Two destination pixels (eight components) a step.
				const __m128i zero = _mm_setzero_si128();
				for (; k + 8 <= count; k += 8) {
					uint32_t a0, a1, b0, b1;
					// The offset of a pixel's first component is enough, since its other three
					// follow directly. memcpy is used because the address need not be aligned.
					memcpy(&a0, src + offset_a[k], 4);
					memcpy(&a1, src + offset_a[k + 4], 4);
					memcpy(&b0, src + offset_b[k], 4);
					memcpy(&b1, src + offset_b[k + 4], 4);
					// Puts the two pixels side by side and widens their eight bytes to 16 bits, in
					// the same order as the weights.
					const __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a0)), _mm_cvtsi32_si128(int(a1))), zero);
					const __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(b0)), _mm_cvtsi32_si128(int(b1))), zero);
					const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weight_a + k));
					const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weight_b + k));
					// The low 16 bits of each product are the whole product, because the weights
					// of a component add up to 256. With a = 100, b = 200 and fraction 64 the sum
					// is 100 x 192 + 200 x 64 = 32000, which is 125 x 256.
					_mm_storeu_si128(reinterpret_cast<__m128i *>(r_out + k), _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)));
				}
			}
#endif
			// Finishes what the vector loop left, such as an odd last pixel, or does the whole row
			// when that loop was not compiled in. The arithmetic is the same, so both give equal
			// values.
			for (; k < count; k++) {
				r_out[k] = uint16_t(uint32_t(src[offset_a[k]]) * weight_a[k] + uint32_t(src[offset_b[k]]) * weight_b[k]);
			}
		} else {
			for (uint32_t j = 0; j < job.dst_width; j++) {
				const ImageBilinearTap &tap = columns[j];
				const float tx = float(tap.fraction) * (1.0f / 256.0f);
				const T *pa = src + size_t(tap.i0) * CC;
				const T *pb = src + size_t(tap.i1) * CC;
				for (int c = 0; c < CC; c++) {
					const float a = image_sample_to_float(pa[c]);
					const float b = image_sample_to_float(pb[c]);
					r_out[j * CC + c] = a + (b - a) * tx;
				}
			}
		}
	}

	// The interpolated row, computed unless cached; never evicts the row `p_keep`.
	const Row *get(uint32_t p_src_row, int64_t p_keep) {
		// A returned pointer stays good only until its slot is refilled, so a caller that needs
		// two rows at once must name the first one as p_keep when asking for the second.
		for (int slot = 0; slot < 2; slot++) {
			if (tags[slot] == int64_t(p_src_row)) {
				return rows[slot];
			}
		}
		// Slot 0 is refilled unless it holds the row to keep. As the image is walked downwards,
		// the old bottom row usually becomes the new top, and the slots take turns.
		const int slot = tags[0] == p_keep ? 1 : 0;
		interpolate(p_src_row, rows[slot]);
		tags[slot] = p_src_row;
		return rows[slot];
	}
};

// The vertical step for 8-bit samples: floor((U (256 - fy) + D fy) / 65536), taken as
// ((Uh (256 - fy) + Dh fy) + ((Ul (256 - fy) + Dl fy) >> 8)) >> 8 with h, l the high and low
// bytes, so that every partial sum fits 16 bits.
void image_bilinear_vertical_u8(const uint16_t *p_top, const uint16_t *p_bottom, uint32_t p_fy, uint8_t *r_out, uint32_t p_count) {
	// With U = 32000, D = 16000 and fy = 64, the high bytes 125 and 62 give 27968 and the low
	// bytes 0 and 128 give 8192 >> 8 = 32; 28000 >> 8 = 109, the same as 7168000 >> 16.
	uint32_t k = 0;
#if defined(__SSE2__)
	const __m128i wt = _mm_set1_epi16(short(256 - p_fy));
	const __m128i wb = _mm_set1_epi16(short(p_fy));
	const __m128i low_mask = _mm_set1_epi16(0xFF);
	for (; k + 16 <= p_count; k += 16) {
		__m128i result[2];
		for (int half = 0; half < 2; half++) {
			const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_top + k + half * 8));
			const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_bottom + k + half * 8));
			const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(u, 8), wt), _mm_mullo_epi16(_mm_srli_epi16(d, 8), wb));
			const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(u, low_mask), wt), _mm_mullo_epi16(_mm_and_si128(d, low_mask), wb));
			// The high part is at most 65280 and the shifted low part at most 255, so their sum
			// just fits. The shift must be the logical one, since sums above 32767 would count as
			// negative in an arithmetic shift.
			result[half] = _mm_srli_epi16(_mm_add_epi16(high, _mm_srli_epi16(low, 8)), 8);
		}
		_mm_storeu_si128(reinterpret_cast<__m128i *>(r_out + k), _mm_packus_epi16(result[0], result[1]));
	}
#endif
	// The largest sum, 65280 x 256, fits easily in 32 bits, so no split is needed here.
	for (; k < p_count; k++) {
		r_out[k] = uint8_t((uint32_t(p_top[k]) * (256 - p_fy) + uint32_t(p_bottom[k]) * p_fy) >> 16);
	}
}

// Scales in two passes: each needed source row is first stretched to the destination width, then
// two such rows are mixed for every output row. False is returned only before any output is
// written.
template <typename T, int CC>
bool image_resize_bilinear(const Job &p_job) {
	using Rows = ImageBilinearRows<T, CC>;
	using Row = typename Rows::Row;
	const int64_t count = int64_t(p_job.dst_width) * CC;
	ImageScratch<ImageBilinearTap> columns(p_job.dst_width);
	// Only 8-bit samples use the per-component tables; the other types ask for no elements and
	// read the column taps directly.
	ImageScratch<uint32_t> offsets(std::is_same_v<T, uint8_t> ? count * 2 : 0);
	ImageScratch<uint16_t> weights(std::is_same_v<T, uint8_t> ? count * 2 : 0);
	ImageScratch<Row> rows(count * 2);
	if (columns.is_failed() || offsets.is_failed() || weights.is_failed() || rows.is_failed()) {
		return false;
	}
	for (uint32_t j = 0; j < p_job.dst_width; j++) {
		columns[j] = image_bilinear_tap(j, p_job.src_width, p_job.dst_width);
	}
	if constexpr (std::is_same_v<T, uint8_t>) {
		for (uint32_t j = 0; j < p_job.dst_width; j++) {
			for (int c = 0; c < CC; c++) {
				const int64_t k = int64_t(j) * CC + c;
				// The first half of each table serves the left sample, the second half, starting
				// at count, the right one. With 8-bit samples a component offset is also a byte
				// offset.
				offsets[k] = columns[j].i0 * CC + c;
				offsets[count + k] = columns[j].i1 * CC + c;
				// This weight reaches 256 when the fraction is 0, which is why the table is 16
				// bits wide.
				weights[k] = uint16_t(256 - columns[j].fraction);
				weights[count + k] = uint16_t(columns[j].fraction);
			}
		}
	}

	// The initialisers follow the order of the fields. The second halves are offset only when a
	// table exists, so count is not added to a null pointer.
	Rows cache{ p_job, columns.ptr(), offsets.ptr(), offsets.ptr() + (offsets.ptr() ? count : 0), weights.ptr(), weights.ptr() + (weights.ptr() ? count : 0), { rows.ptr(), rows.ptr() + count } };
	for (uint32_t i = 0; i < p_job.dst_height; i++) {
		// Source indices never decrease as i grows, so two cached rows are enough and a dropped
		// row is not needed again.
		const ImageBilinearTap tap = image_bilinear_tap(i, p_job.src_height, p_job.dst_height);
		const Row *top = cache.get(tap.i0, -1);
		// Passing tap.i0 protects the row that top points at; without it this call could overwrite
		// it before the mix.
		const Row *bottom = cache.get(tap.i1, tap.i0);
		if constexpr (std::is_same_v<T, uint8_t>) {
			image_bilinear_vertical_u8(top, bottom, tap.fraction, p_job.dst + size_t(i) * size_t(count), uint32_t(count));
		} else {
			const float ty = float(tap.fraction) * (1.0f / 256.0f);
			T *out = reinterpret_cast<T *>(p_job.dst) + size_t(i) * size_t(count);
			for (int64_t k = 0; k < count; k++) {
				// Half samples stay in float through both passes and are narrowed once, here.
				out[k] = image_float_to_sample<T>(top[k] + (bottom[k] - top[k]) * ty);
			}
		}
	}
	return true;
}

/*************************************************************************/
/*  Kernel choice                                                        */
/*************************************************************************/

typedef bool (*ImageResizeKernel)(const Job &p_job);

// Relies on the enum keeping the float formats, and likewise the half formats, contiguous.
// Anything outside both ranges reports as 8-bit, packed formats too, so image_component_channels
// must be checked for 0 first.
ImageResize::ComponentType image_component_type(Image::Format p_format) {
	if (p_format >= Image::FORMAT_RF && p_format <= Image::FORMAT_RGBAF) {
		return ImageResize::COMPONENT_FLOAT;
	}
	if (p_format >= Image::FORMAT_RH && p_format <= Image::FORMAT_RGBAH) {
		return ImageResize::COMPONENT_HALF;
	}
	return ImageResize::COMPONENT_U8;
}

// Components a pixel of the formats that have kernels; 0 for the others.
int image_component_channels(Image::Format p_format) {
	switch (p_format) {
		case Image::FORMAT_L8:
		case Image::FORMAT_R8:
		case Image::FORMAT_RF:
		case Image::FORMAT_RH:
			return 1;
		case Image::FORMAT_LA8:
		case Image::FORMAT_RG8:
		case Image::FORMAT_RGF:
		case Image::FORMAT_RGH:
			return 2;
		case Image::FORMAT_RGB8:
		case Image::FORMAT_RGBF:
		case Image::FORMAT_RGBH:
			return 3;
		case Image::FORMAT_RGBA8:
		case Image::FORMAT_RGBAF:
		case Image::FORMAT_RGBAH:
			return 4;
		default:
			return 0;
	}
}

template <typename T>
ImageResizeKernel image_bilinear_kernel(int p_channels) {
	// The default case serves four channels, so callers must pass 1 to 4 and have ruled out 0.
	switch (p_channels) {
		case 1:
			return &image_resize_bilinear<T, 1>;
		case 2:
			return &image_resize_bilinear<T, 2>;
		case 3:
			return &image_resize_bilinear<T, 3>;
		default:
			return &image_resize_bilinear<T, 4>;
	}
}

ImageResizeKernel image_nearest_kernel(int p_pixel_size) {
	// The choice depends on bytes alone: a pixel of four 8-bit components and a pixel of one
	// 32-bit float use the same copy. Sizes not listed fall to the 16-byte kernel.
	switch (p_pixel_size) {
		case 1:
			return &image_resize_nearest<1>;
		case 2:
			return &image_resize_nearest<2>;
		case 3:
			return &image_resize_nearest<3>;
		case 4:
			return &image_resize_nearest<4>;
		case 6:
			return &image_resize_nearest<6>;
		case 8:
			return &image_resize_nearest<8>;
		case 12:
			return &image_resize_nearest<12>;
		default:
			return &image_resize_nearest<16>;
	}
}

bool image_run_bilinear(ImageResize::ComponentType p_type, int p_channels, const Job &p_job) {
	switch (p_type) {
		case ImageResize::COMPONENT_U8:
			return image_bilinear_kernel<uint8_t>(p_channels)(p_job);
		case ImageResize::COMPONENT_HALF:
			return image_bilinear_kernel<uint16_t>(p_channels)(p_job);
		default:
			return image_bilinear_kernel<float>(p_channels)(p_job);
	}
}

// Trilinear with two levels: B = (B (256 - alpha) + A alpha) / 256 over every component, A from
// the finer level, B from the coarser one (which receives the result).
void image_blend_mipmap_passes(ImageResize::ComponentType p_type, const uint8_t *p_a, uint8_t *r_b, int64_t p_components, uint32_t p_alpha) {
	// p_alpha must lie in 0 to 256, or 256 - p_alpha wraps. For 8-bit samples a = 200, b = 100 and
	// alpha 64 give (100 x 192 + 200 x 64) >> 8 = 125. Each component is read before it is
	// overwritten, so working in place is fine.
	switch (p_type) {
		case ImageResize::COMPONENT_U8: {
			for (int64_t i = 0; i < p_components; i++) {
				r_b[i] = uint8_t((uint32_t(r_b[i]) * (256 - p_alpha) + uint32_t(p_a[i]) * p_alpha) >> 8);
			}
		} break;
		case ImageResize::COMPONENT_HALF: {
			for (int64_t i = 0; i < p_components; i++) {
				const float a = Math::half_bits_to_float(ImageCodec::load<uint16_t>(p_a + i * 2));
				const float b = Math::half_bits_to_float(ImageCodec::load<uint16_t>(r_b + i * 2));
				ImageCodec::store<uint16_t>(r_b + i * 2, Math::float_to_half_bits((b * float(256 - p_alpha) + a * float(p_alpha)) / 256.0f));
			}
		} break;
		case ImageResize::COMPONENT_FLOAT: {
			for (int64_t i = 0; i < p_components; i++) {
				const float a = ImageCodec::load<float>(p_a + i * 4);
				const float b = ImageCodec::load<float>(r_b + i * 4);
				ImageCodec::store<float>(r_b + i * 4, (b * float(256 - p_alpha) + a * float(p_alpha)) / 256.0f);
			}
		} break;
	}
}

} // namespace

/*************************************************************************/
/*  Resizing                                                             */
/*************************************************************************/

void Image::resize(int p_width_value, int p_height_value, Interpolation p_interpolation) {
	// The result is built in a separate image and taken over as the last step, so every early
	// return leaves this image with its old pixels and size.
	FAIL_IF_MSG(data.is_empty(), "Cannot resize image before creating it, use set_data() first.");
	FAIL_IF_MSG(is_compressed(), "Cannot resize in compressed image formats.");
	// The pixel count is compared in 64 bits and reads in its report as the arguments are named.
	const int64_t p_width = p_width_value;
	const int64_t p_height = p_height_value;
	FAIL_IF_MSG(p_width <= 0, "Image width must be greater than 0.");
	FAIL_IF_MSG(p_height <= 0, "Image height must be greater than 0.");
	FAIL_IF_MSG(p_width > MAX_WIDTH, vformat("Image width cannot be greater than %d pixels.", MAX_WIDTH));
	FAIL_IF_MSG(p_height > MAX_HEIGHT, vformat("Image height cannot be greater than %d pixels.", MAX_HEIGHT));
	FAIL_IF_MSG(p_width * p_height > MAX_PIXELS, vformat("Too many pixels for image, maximum is %d pixels.", MAX_PIXELS));

	// This comes before the interpolation check, so an unchanged size returns quietly whatever
	// interpolation was passed.
	if (p_width == width && p_height == height) {
		return;
	}
	// Without a kernel the result would be blank: refused instead.
	FAIL_IF_MSG(p_interpolation < INTERPOLATE_NEAREST || p_interpolation > INTERPOLATE_LANCZOS, vformat("The interpolation specified (%d) is out of range. See Image's Interpolation enum.", p_interpolation));

	const int channels = image_component_channels(format);
	if (channels == 0) {
		// The packed formats scale through their colours in floats, then pack again.
		const Ref<Image> wide = get_image_from_mipmap(0);
		if (wide.is_null()) {
			return;
		}
		// RGBA4444 needs a fourth float for its alpha; the other formats without kernels go
		// through three.
		wide->convert(format == FORMAT_RGBA4444 ? FORMAT_RGBAF : FORMAT_RGBF);
		// Recurses only once, because both float formats have kernels.
		wide->resize(p_width_value, p_height_value, p_interpolation);
		// resize returns nothing, so failure is recognised by the size. The test is reliable
		// because an equal size has already returned above.
		if (wide->get_width() != p_width_value || wide->get_height() != p_height_value) {
			return;
		}
		wide->convert(format);
		if (mipmaps) {
			wide->generate_mipmaps();
		}
		_take_over(**wide);
		return;
	}

	const ImageResize::ComponentType type = image_component_type(format);
	Ref<Image> dst;
	dst.instantiate();
	dst->initialize_data(p_width_value, p_height_value, false, format);
	if (dst->data.is_empty()) {
		return;
	}
	const bool had_mipmaps = mipmaps;

	Job job;
	// Only width x height pixels are read from here, so mipmap levels stored after level 0 do not
	// matter to the kernels.
	job.src = data.ptr();
	job.dst = dst->data.ptrw();
	job.src_width = uint32_t(width);
	job.src_height = uint32_t(height);
	job.dst_width = uint32_t(p_width_value);
	job.dst_height = uint32_t(p_height_value);

	bool done = true;
	switch (p_interpolation) {
		case INTERPOLATE_NEAREST: {
			done = image_nearest_kernel(get_format_pixel_size(format))(job);
		} break;
		case INTERPOLATE_BILINEAR: {
			done = image_run_bilinear(type, channels, job);
		} break;
		case INTERPOLATE_CUBIC: {
			done = ImageResize::cubic(type, channels, job);
		} break;
		case INTERPOLATE_LANCZOS: {
			done = ImageResize::lanczos(type, channels, job);
		} break;
		case INTERPOLATE_TRILINEAR: {
			// The mean of the two axis scales picks the levels. Going from 400 x 200 to 100 x 100
			// gives (0.25 + 0.5) / 2 = 0.375.
			const float scale = (float(p_width_value) / float(width) + float(p_height_value) / float(height)) * 0.5f;
			// One axis may still shrink here: 100 x 100 to 50 x 200 averages 1.25 and takes plain
			// bilinear.
			if (scale >= 1.0f) {
				done = image_run_bilinear(type, channels, job);
				break;
			}
			// An image without mipmaps reads from a temporary chain, so that making it much
			// smaller still averages every source pixel; it ends without mipmaps, as it began.
			const Image *source = this;
			Ref<Image> temporary;
			// The temporary is declared outside this block because source keeps a bare pointer to
			// it while the levels are read.
			if (!mipmaps) {
				temporary = get_image_from_mipmap(0);
				if (temporary.is_null() || temporary->generate_mipmaps() != OK) {
					return;
				}
				source = temporary.ptr();
			}
			// Dividing by ln 2 makes this a base-2 logarithm, as each mipmap level halves the
			// sides. Scale 0.375 gives a level of about 1.415.
			const float level = Math::log(1.0f / scale) / 0.6931472f;
			const int count = source->get_mipmap_count();
			// Beyond the end of the chain both levels clamp to the last one, which leads to the
			// single-level case below.
			const int m1 = CLAMP(int(Math::floor(level)), 0, count);
			const int m2 = CLAMP(int(Math::ceil(level)), 0, count);
			// Share of the finer level m1, larger the closer the wanted level is to it: 1 - 1.415
			// + 1 = 0.585 in the example, with levels 1 and 2.
			const float weight = (float(m1) - level) + 1.0f;

			auto run_level = [&](int p_level, uint8_t *p_dst) {
				int64_t ofs, size;
				int w, h;
				source->get_mipmap_offset_size_and_dimensions(p_level, ofs, size, w, h);
				// Works on a copy, so the shared job keeps describing level 0. The destination
				// size is carried over, so each level is scaled straight to the final size and the
				// two results match pixel for pixel.
				Job level_job = job;
				level_job.src = source->data.ptr() + ofs;
				level_job.src_width = uint32_t(w);
				level_job.src_height = uint32_t(h);
				level_job.dst = p_dst;
				return image_run_bilinear(type, channels, level_job);
			};
			if (m1 == m2) {
				done = run_level(m1, job.dst);
				break;
			}
			Ref<Image> second;
			second.instantiate();
			second->initialize_data(p_width_value, p_height_value, false, format);
			if (second->data.is_empty()) {
				return;
			}
			done = run_level(m1, job.dst) && run_level(m2, second->data.ptrw());
			if (done) {
				// 0.585 becomes 149 of 256, leaving 107 for the coarser level. The cap keeps 256 -
				// alpha from wrapping.
				const uint32_t alpha = MIN(uint32_t(weight * 256.0f), 256u);
				const int64_t components = ImageCodec::pixel_count(p_width_value, p_height_value) * channels;
				image_blend_mipmap_passes(type, dst->data.ptr(), second->data.ptrw(), components, alpha);
				// The blend was written into the second image, so that one becomes the result.
				// job.dst still points at the pixels of the replaced image and must not be written
				// through after this.
				dst = second;
			}
		} break;
	}
	if (!done) {
		return; // A scratch allocation failed (reported); the image stays as it was.
	}

	// The new image was made without mipmaps, so a chain is built from the scaled level 0 before
	// the takeover.
	if (had_mipmaps) {
		dst->generate_mipmaps();
	}
	_take_over(**dst);
}

void Image::resize_to_po2(bool p_square, Interpolation p_interpolation) {
	FAIL_IF_MSG(is_compressed(), "Cannot resize in compressed image formats.");

	// A 300 x 200 image becomes 512 x 256, or 512 x 512 when a square is asked for.
	uint32_t w = next_power_of_2(uint32_t(width));
	uint32_t h = next_power_of_2(uint32_t(height));
	if (p_square) {
		w = h = MAX(w, h);
	}
	// Sides that are already right need no work, and this is tested after squaring: 512 x 256 is
	// left alone unless p_square is set.
	if (w == uint32_t(width) && h == uint32_t(height)) {
		return;
	}
	// Sides past the limits (or past the int range) are refused by resize itself.
	resize(int(MIN<uint32_t>(w, uint32_t(INT32_MAX))), int(MIN<uint32_t>(h, uint32_t(INT32_MAX))), p_interpolation);
}
