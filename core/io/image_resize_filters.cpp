// Image: the cubic (4 x 4 taps, a = -0.5, sums in double) and Lanczos (radius 3, separable,
// normalised, sums in float) resize kernels.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define IMAGE_CUBIC_AVX 1
#endif

namespace {

using ImageResize::Job;

template <typename T>
_FORCE_INLINE_ float image_filter_sample(T p_value) {
	if constexpr (std::is_same_v<T, uint16_t>) {
		return Math::half_bits_to_float(p_value);
	} else {
		return float(p_value);
	}
}

// Converts one source row to float samples (bytes as 0 to 255, halves widened exactly).
template <typename T>
void image_filter_row_to_float(const T *p_src, float *r_out, int64_t p_count) {
	for (int64_t i = 0; i < p_count; i++) {
		r_out[i] = image_filter_sample(p_src[i]);
	}
}

// Stores one float result: bytes rounded to nearest (ties to even) and clamped to 0...255,
// halves through the truncating half conversion, floats as they are.
template <typename T>
_FORCE_INLINE_ T image_filter_store(float p_value) {
	if constexpr (std::is_same_v<T, uint8_t>) {
		const float rounded = std::nearbyint(p_value);
		if (!(rounded > 0.0f)) {
			return 0;
		}
		return rounded >= 255.0f ? 255 : uint8_t(rounded);
	} else if constexpr (std::is_same_v<T, uint16_t>) {
		return Math::float_to_half_bits(p_value);
	} else {
		return p_value;
	}
}

/*************************************************************************/
/*  Cubic                                                                */
/*************************************************************************/

double image_cubic_weight(double p_t) {
	const double u = std::fabs(p_t);
	if (u <= 1.0) {
		return (1.5 * u - 2.5) * u * u + 1.0;
	}
	if (u < 2.0) {
		return ((-0.5 * u + 2.5) * u - 4.0) * u + 2.0;
	}
	return 0.0;
}

// The four taps of one destination index: clamped source indices and their weights. The
// position is truncated toward zero (not rounded down), as the weights expect.
struct ImageCubicTaps {
	uint32_t index[4];
	double weight[4];
};

ImageCubicTaps image_cubic_taps(uint32_t p_index, double p_scale, uint32_t p_src, bool p_columns) {
	const double pos = (double(p_index) + 0.5) * p_scale - 0.5;
	const int64_t base = int64_t(pos);
	const double fraction = pos - double(base);
	ImageCubicTaps taps;
	for (int n = -1; n <= 2; n++) {
		taps.index[n + 1] = uint32_t(CLAMP<int64_t>(base + n, 0, int64_t(p_src) - 1));
		taps.weight[n + 1] = p_columns ? image_cubic_weight(double(n) - fraction) : image_cubic_weight(fraction - double(n));
	}
	return taps;
}

#if defined(IMAGE_CUBIC_AVX)
// One destination row of four-channel pixels with the four channels in one AVX register, on
// processors that have it (checked at run time). The products and the order of the additions
// are those of the plain loop, without fused multiply-add, so the sums are the same bit for bit.
// Each sum is a chain of sixteen dependent additions, so four pixels are summed side by side.
__attribute__((target("avx"))) void image_cubic_row4_avx(const ImageCubicTaps *p_columns, uint32_t p_count, const double *const *p_rows, const double *p_row_weights, float *r_sums) {
	uint32_t j = 0;
	for (; j + 4 <= p_count; j += 4) {
		const ImageCubicTaps *cols = p_columns + j;
		__m256d sum0 = _mm256_setzero_pd();
		__m256d sum1 = _mm256_setzero_pd();
		__m256d sum2 = _mm256_setzero_pd();
		__m256d sum3 = _mm256_setzero_pd();
		for (int n = 0; n < 4; n++) {
			const double kn = p_row_weights[n];
			const double *row = p_rows[n];
			for (int m = 0; m < 4; m++) {
				sum0 = _mm256_add_pd(sum0, _mm256_mul_pd(_mm256_loadu_pd(row + int64_t(cols[0].index[m]) * 4), _mm256_set1_pd(kn * cols[0].weight[m])));
				sum1 = _mm256_add_pd(sum1, _mm256_mul_pd(_mm256_loadu_pd(row + int64_t(cols[1].index[m]) * 4), _mm256_set1_pd(kn * cols[1].weight[m])));
				sum2 = _mm256_add_pd(sum2, _mm256_mul_pd(_mm256_loadu_pd(row + int64_t(cols[2].index[m]) * 4), _mm256_set1_pd(kn * cols[2].weight[m])));
				sum3 = _mm256_add_pd(sum3, _mm256_mul_pd(_mm256_loadu_pd(row + int64_t(cols[3].index[m]) * 4), _mm256_set1_pd(kn * cols[3].weight[m])));
			}
		}
		_mm_storeu_ps(r_sums + int64_t(j) * 4, _mm256_cvtpd_ps(sum0));
		_mm_storeu_ps(r_sums + int64_t(j) * 4 + 4, _mm256_cvtpd_ps(sum1));
		_mm_storeu_ps(r_sums + int64_t(j) * 4 + 8, _mm256_cvtpd_ps(sum2));
		_mm_storeu_ps(r_sums + int64_t(j) * 4 + 12, _mm256_cvtpd_ps(sum3));
	}
	for (; j < p_count; j++) {
		const ImageCubicTaps &col = p_columns[j];
		__m256d sum = _mm256_setzero_pd();
		for (int n = 0; n < 4; n++) {
			const double kn = p_row_weights[n];
			const double *row = p_rows[n];
			for (int m = 0; m < 4; m++) {
				const __m256d w = _mm256_set1_pd(kn * col.weight[m]);
				sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(row + int64_t(col.index[m]) * 4), w));
			}
		}
		_mm_storeu_ps(r_sums + int64_t(j) * 4, _mm256_cvtpd_ps(sum));
	}
}

bool image_cubic_has_avx() {
	static const bool has_avx = __builtin_cpu_supports("avx");
	return has_avx;
}
#endif

template <typename T, int CC>
bool image_resize_cubic(const Job &p_job) {
	const int64_t src_row = int64_t(p_job.src_width) * CC;
	ImageScratch<ImageCubicTaps> columns(p_job.dst_width);
	// Up to four source rows converted to doubles, cached by row index.
	ImageScratch<double> rows(src_row * 4);
	// Four-channel rows go through the AVX path where the processor has it: their float sums.
#if defined(IMAGE_CUBIC_AVX)
	ImageScratch<float> sums(CC == 4 && image_cubic_has_avx() ? int64_t(p_job.dst_width) * 4 : 0);
	if (sums.is_failed()) {
		return false;
	}
#endif
	if (columns.is_failed() || rows.is_failed()) {
		return false;
	}
	const double xs = double(int64_t(p_job.src_width)) / double(int64_t(p_job.dst_width));
	const double ys = double(int64_t(p_job.src_height)) / double(int64_t(p_job.dst_height));
	for (uint32_t j = 0; j < p_job.dst_width; j++) {
		columns[j] = image_cubic_taps(j, xs, p_job.src_width, true);
	}

	int64_t tags[4] = { -1, -1, -1, -1 };
	const T *src = reinterpret_cast<const T *>(p_job.src);
	T *dst = reinterpret_cast<T *>(p_job.dst);
	for (uint32_t i = 0; i < p_job.dst_height; i++) {
		const ImageCubicTaps row_taps = image_cubic_taps(i, ys, p_job.src_height, false);
		const double *row_ptrs[4];
		bool used[4] = { false, false, false, false };
		for (int n = 0; n < 4; n++) {
			for (int slot = 0; slot < 4; slot++) {
				if (tags[slot] == int64_t(row_taps.index[n])) {
					row_ptrs[n] = rows.ptr() + slot * src_row;
					used[slot] = true;
					break;
				}
				if (slot == 3) {
					row_ptrs[n] = nullptr;
				}
			}
		}
		for (int n = 0; n < 4; n++) {
			if (row_ptrs[n]) {
				continue;
			}
			// A slot no tap of this row uses (a row repeated at an edge is found again).
			int slot = 0;
			while (used[slot]) {
				slot++;
			}
			double *out = rows.ptr() + slot * src_row;
			const T *in = src + int64_t(row_taps.index[n]) * src_row;
			for (int64_t k = 0; k < src_row; k++) {
				out[k] = double(image_filter_sample(in[k]));
			}
			tags[slot] = row_taps.index[n];
			used[slot] = true;
			for (int m = n; m < 4; m++) {
				if (row_taps.index[m] == row_taps.index[n]) {
					row_ptrs[m] = out;
				}
			}
		}

		T *out_row = dst + int64_t(i) * p_job.dst_width * CC;
#if defined(IMAGE_CUBIC_AVX)
		if constexpr (CC == 4) {
			if (sums.ptr() != nullptr) {
				image_cubic_row4_avx(columns.ptr(), p_job.dst_width, row_ptrs, row_taps.weight, sums.ptr());
				const int64_t count = int64_t(p_job.dst_width) * 4;
				if constexpr (std::is_same_v<T, uint8_t>) {
					// Four at a time: rounded to nearest (ties to even) and clamped by the packs.
					for (int64_t k = 0; k < count; k += 4) {
						const __m128i ints = _mm_cvtps_epi32(_mm_loadu_ps(sums.ptr() + k));
						const __m128i shorts = _mm_packs_epi32(ints, ints);
						const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
						memcpy(out_row + k, &bytes, 4);
					}
				} else {
					for (int64_t k = 0; k < count; k++) {
						out_row[k] = image_filter_store<T>(sums[k]);
					}
				}
				continue;
			}
		}
#endif
		for (uint32_t j = 0; j < p_job.dst_width; j++) {
			const ImageCubicTaps &col = columns[j];
#if defined(__SSE2__)
			if constexpr (CC == 4) {
				__m128d sum01 = _mm_setzero_pd();
				__m128d sum23 = _mm_setzero_pd();
				for (int n = 0; n < 4; n++) {
					const double kn = row_taps.weight[n];
					for (int m = 0; m < 4; m++) {
						const __m128d w = _mm_set1_pd(kn * col.weight[m]);
						const double *px = row_ptrs[n] + int64_t(col.index[m]) * 4;
						sum01 = _mm_add_pd(sum01, _mm_mul_pd(_mm_loadu_pd(px), w));
						sum23 = _mm_add_pd(sum23, _mm_mul_pd(_mm_loadu_pd(px + 2), w));
					}
				}
				const __m128 sums = _mm_movelh_ps(_mm_cvtpd_ps(sum01), _mm_cvtpd_ps(sum23));
				if constexpr (std::is_same_v<T, uint8_t>) {
					const __m128i ints = _mm_cvtps_epi32(sums);
					const __m128i shorts = _mm_packs_epi32(ints, ints);
					const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
					memcpy(out_row + j * 4, &bytes, 4);
				} else {
					float values[4];
					_mm_storeu_ps(values, sums);
					for (int c = 0; c < 4; c++) {
						out_row[j * 4 + c] = image_filter_store<T>(values[c]);
					}
				}
				continue;
			}
#endif
			double sum[CC] = {};
			for (int n = 0; n < 4; n++) {
				const double kn = row_taps.weight[n];
				for (int m = 0; m < 4; m++) {
					const double w = kn * col.weight[m];
					const double *px = row_ptrs[n] + int64_t(col.index[m]) * CC;
					for (int c = 0; c < CC; c++) {
						sum[c] += px[c] * w;
					}
				}
			}
			for (int c = 0; c < CC; c++) {
				out_row[j * CC + c] = image_filter_store<T>(float(sum[c]));
			}
		}
	}
	return true;
}

/*************************************************************************/
/*  Lanczos                                                              */
/*************************************************************************/

_FORCE_INLINE_ float image_sincn(float p_u) {
	const float pu = 3.1415927f * p_u;
	if (pu == 0.0f) {
		return 1.0f;
	}
	return std::sin(pu) / pu;
}

float image_lanczos3_weight(float p_t) {
	if (std::fabs(p_t) >= 3.0f) {
		return 0.0f;
	}
	return image_sincn(p_t) * image_sincn(p_t / 3.0f);
}

// The source window of one destination index along one axis: first to last inclusive, with
// the support widened by the scale when making smaller.
struct ImageLanczosAxis {
	float scale = 1.0f;
	float support = 1.0f;
	int64_t radius = 3;
	uint32_t src = 0;

	ImageLanczosAxis(uint32_t p_src, uint32_t p_dst) :
			src(p_src) {
		scale = float(p_src) / float(p_dst);
		support = MAX(scale, 1.0f);
		radius = int64_t(3.0f * support);
	}

	float center(uint32_t p_index) const { return (float(p_index) + 0.5f) * scale; }
	int64_t first(uint32_t p_index) const { return MAX<int64_t>(0, int64_t(center(p_index)) - radius + 1); }
	int64_t last(uint32_t p_index) const { return MIN<int64_t>(int64_t(src) - 1, int64_t(center(p_index)) + radius); }
	int64_t max_taps() const { return MIN<int64_t>(2 * radius, src); }

	// The weights of the window, in order; their sum (k ascending, from 0) is returned.
	float weights(uint32_t p_index, float *r_weights) const {
		const float c = center(p_index);
		const int64_t from = first(p_index);
		const int64_t to = last(p_index);
		float sum = 0.0f;
		for (int64_t k = from; k <= to; k++) {
			const float w = image_lanczos3_weight(((float(k) + 0.5f) - c) / support);
			r_weights[k - from] = w;
			sum += w;
		}
		return sum;
	}
};

// acc[i] += row[i] x w over a run of floats (the same order per element as a plain loop).
void image_lanczos_accumulate(float *__restrict r_acc, const float *__restrict p_row, float p_weight, int64_t p_count) {
	int64_t i = 0;
#if defined(__SSE2__)
	const __m128 w = _mm_set1_ps(p_weight);
	for (; i + 8 <= p_count; i += 8) {
		const __m128 a0 = _mm_add_ps(_mm_loadu_ps(r_acc + i), _mm_mul_ps(_mm_loadu_ps(p_row + i), w));
		const __m128 a1 = _mm_add_ps(_mm_loadu_ps(r_acc + i + 4), _mm_mul_ps(_mm_loadu_ps(p_row + i + 4), w));
		_mm_storeu_ps(r_acc + i, a0);
		_mm_storeu_ps(r_acc + i + 4, a1);
	}
#endif
	for (; i < p_count; i++) {
		r_acc[i] += p_row[i] * p_weight;
	}
}

// Writes acc / sum as samples.
template <typename T>
void image_lanczos_finish_row(const float *p_acc, float p_sum, T *r_out, int64_t p_count) {
	int64_t i = 0;
#if defined(__SSE2__)
	if constexpr (std::is_same_v<T, uint8_t>) {
		const __m128 sum = _mm_set1_ps(p_sum);
		for (; i + 8 <= p_count; i += 8) {
			const __m128i v0 = _mm_cvtps_epi32(_mm_div_ps(_mm_loadu_ps(p_acc + i), sum));
			const __m128i v1 = _mm_cvtps_epi32(_mm_div_ps(_mm_loadu_ps(p_acc + i + 4), sum));
			const __m128i shorts = _mm_packs_epi32(v0, v1);
			_mm_storel_epi64(reinterpret_cast<__m128i *>(r_out + i), _mm_packus_epi16(shorts, shorts));
		}
	}
#endif
	for (; i < p_count; i++) {
		r_out[i] = image_filter_store<T>(p_acc[i] / p_sum);
	}
}

template <typename T, int CC>
bool image_resize_lanczos(const Job &p_job) {
	const ImageLanczosAxis horizontal(p_job.src_width, p_job.dst_width);
	const ImageLanczosAxis vertical(p_job.src_height, p_job.dst_height);
	const int64_t src_row = int64_t(p_job.src_width) * CC;
	const int64_t dst_row = int64_t(p_job.dst_width) * CC;
	const int64_t h_taps = horizontal.max_taps();
	const int64_t v_taps = vertical.max_taps();

	// The output rows whose windows hold one source row: at most this many are open at once
	// (windows only move down as rows go down).
	int64_t max_open = 0;
	{
		uint32_t lo = 0;
		uint32_t hi = 0;
		for (int64_t k = 0; k < int64_t(p_job.src_height); k++) {
			while (hi < p_job.dst_height && vertical.first(hi) <= k) {
				hi++;
			}
			while (lo < hi && vertical.last(lo) < k) {
				lo++;
			}
			max_open = MAX<int64_t>(max_open, hi - lo);
		}
	}

	// Horizontal weights of every column, the float form of one source row, one row of the
	// horizontal pass, and a ring of open output rows (sums and vertical weights).
	ImageScratch<float> h_weights(int64_t(p_job.dst_width) * h_taps);
	ImageScratch<float> h_sums(p_job.dst_width);
	ImageScratch<float> row_in(src_row);
	ImageScratch<float> row_h(dst_row);
	ImageScratch<float> ring_acc(max_open * dst_row);
	ImageScratch<float> ring_weights(max_open * v_taps);
	ImageScratch<float> ring_sums(max_open);
	if (h_weights.is_failed() || h_sums.is_failed() || row_in.is_failed() || row_h.is_failed() || ring_acc.is_failed() || ring_weights.is_failed() || ring_sums.is_failed()) {
		return false;
	}
	for (uint32_t x = 0; x < p_job.dst_width; x++) {
		h_sums[x] = horizontal.weights(x, h_weights.ptr() + int64_t(x) * h_taps);
	}

	const T *src = reinterpret_cast<const T *>(p_job.src);
	T *dst = reinterpret_cast<T *>(p_job.dst);
	uint32_t open_lo = 0;
	uint32_t open_hi = 0;
	for (int64_t k = 0; k < int64_t(p_job.src_height) && open_lo < p_job.dst_height; k++) {
		while (open_hi < p_job.dst_height && vertical.first(open_hi) <= k) {
			const int64_t slot = open_hi % max_open;
			ring_sums[slot] = vertical.weights(open_hi, ring_weights.ptr() + slot * v_taps);
			float *acc = ring_acc.ptr() + slot * dst_row;
			for (int64_t i = 0; i < dst_row; i++) {
				acc[i] = 0.0f;
			}
			open_hi++;
		}
		if (open_lo == open_hi) {
			continue; // No output row reads this source row.
		}

		// The horizontal pass of source row k: each column the normalised sum over its window.
		image_filter_row_to_float(src + k * src_row, row_in.ptr(), src_row);
		for (uint32_t x = 0; x < p_job.dst_width; x++) {
			const float *w = h_weights.ptr() + int64_t(x) * h_taps;
			const int64_t from = horizontal.first(x);
			const int64_t count = horizontal.last(x) - from + 1;
			const float *in = row_in.ptr() + from * CC;
			float *out = row_h.ptr() + int64_t(x) * CC;
#if defined(__SSE2__)
			if constexpr (CC == 4) {
				__m128 acc = _mm_setzero_ps();
				for (int64_t t = 0; t < count; t++) {
					acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(in + t * 4), _mm_set1_ps(w[t])));
				}
				_mm_storeu_ps(out, _mm_div_ps(acc, _mm_set1_ps(h_sums[x])));
				continue;
			}
#endif
			float acc[CC] = {};
			for (int64_t t = 0; t < count; t++) {
				for (int c = 0; c < CC; c++) {
					acc[c] += in[t * CC + c] * w[t];
				}
			}
			for (int c = 0; c < CC; c++) {
				out[c] = acc[c] / h_sums[x];
			}
		}

		// Into every open output row, in source order; rows whose window ends here are done.
		for (uint32_t y = open_lo; y < open_hi; y++) {
			const int64_t slot = y % max_open;
			const int64_t tap = k - vertical.first(y);
			if (tap < 0 || k > vertical.last(y)) {
				continue;
			}
			image_lanczos_accumulate(ring_acc.ptr() + slot * dst_row, row_h.ptr(), ring_weights[slot * v_taps + tap], dst_row);
		}
		while (open_lo < open_hi && vertical.last(open_lo) == k) {
			const int64_t slot = open_lo % max_open;
			image_lanczos_finish_row(ring_acc.ptr() + slot * dst_row, ring_sums[slot], dst + int64_t(open_lo) * dst_row, dst_row);
			open_lo++;
		}
	}
	return true;
}

typedef bool (*ImageFilterKernel)(const Job &p_job);

template <typename T>
ImageFilterKernel image_cubic_kernel(int p_channels) {
	switch (p_channels) {
		case 1:
			return &image_resize_cubic<T, 1>;
		case 2:
			return &image_resize_cubic<T, 2>;
		case 3:
			return &image_resize_cubic<T, 3>;
		default:
			return &image_resize_cubic<T, 4>;
	}
}

template <typename T>
ImageFilterKernel image_lanczos_kernel(int p_channels) {
	switch (p_channels) {
		case 1:
			return &image_resize_lanczos<T, 1>;
		case 2:
			return &image_resize_lanczos<T, 2>;
		case 3:
			return &image_resize_lanczos<T, 3>;
		default:
			return &image_resize_lanczos<T, 4>;
	}
}

} // namespace

bool ImageResize::cubic(ComponentType p_type, int p_channels, const Job &p_job) {
	switch (p_type) {
		case COMPONENT_U8:
			return image_cubic_kernel<uint8_t>(p_channels)(p_job);
		case COMPONENT_HALF:
			return image_cubic_kernel<uint16_t>(p_channels)(p_job);
		default:
			return image_cubic_kernel<float>(p_channels)(p_job);
	}
}

bool ImageResize::lanczos(ComponentType p_type, int p_channels, const Job &p_job) {
	switch (p_type) {
		case COMPONENT_U8:
			return image_lanczos_kernel<uint8_t>(p_channels)(p_job);
		case COMPONENT_HALF:
			return image_lanczos_kernel<uint16_t>(p_channels)(p_job);
		default:
			return image_lanczos_kernel<float>(p_channels)(p_job);
	}
}
