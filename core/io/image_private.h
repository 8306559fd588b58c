#pragma once

// Private to the image sources (core/io/image*.cpp): the per-format pixel codecs that
// `Image::get_pixel` and `Image::set_pixel` apply, as inline templates so that loops over many
// pixels decode and encode without a call or a format test per pixel, and the run codecs and
// scratch helpers the topic sources share. Nothing here is for other code.

#include "core/io/image.h"
#include "core/math/color.h"
#include "core/math/math_funcs.h"

#include <cstring>

namespace ImageCodec {

// byte / 255.0 in double precision, rounded to the nearest float (127 reads as 0.49803922).
struct Unorm8Table {
	float values[256];
	constexpr Unorm8Table() :
			values() {
		for (int i = 0; i < 256; i++) {
			values[i] = float(double(i) / 255.0);
		}
	}
};
inline constexpr Unorm8Table unorm8_table;

_FORCE_INLINE_ float from_unorm8(uint8_t p_byte) {
	return unorm8_table.values[p_byte];
}

// The channel widened to double, scaled to the field's maximum, clamped and truncated toward
// zero (no rounding): 0.5 gives 127 of 255. NaN gives 0.
_FORCE_INLINE_ uint32_t to_unorm(float p_channel, double p_max) {
	const double v = double(p_channel) * p_max;
	if (!(v > 0.0)) {
		return 0;
	}
	if (v >= p_max) {
		return uint32_t(p_max);
	}
	return uint32_t(v);
}

_FORCE_INLINE_ uint8_t to_unorm8(float p_channel) {
	return uint8_t(to_unorm(p_channel, 255.0));
}

_FORCE_INLINE_ float from_unorm(uint32_t p_field, double p_max) {
	return float(double(p_field) / p_max);
}

template <typename T>
_FORCE_INLINE_ T load(const uint8_t *p_ptr) {
	T value;
	memcpy(&value, p_ptr, sizeof(T));
	return value;
}

template <typename T>
_FORCE_INLINE_ void store(uint8_t *p_ptr, T p_value) {
	memcpy(p_ptr, &p_value, sizeof(T));
}

constexpr int pixel_size(Image::Format p_format) {
	constexpr int sizes[Image::FORMAT_RGBE9995 + 1] = { 1, 2, 1, 2, 3, 4, 2, 2, 4, 8, 12, 16, 2, 4, 6, 8, 4 };
	return sizes[p_format];
}

/// The colour of one pixel of an uncompressed format, by the rules of `Image::get_pixel`.
template <Image::Format F>
_FORCE_INLINE_ Color decode(const uint8_t *p_px) {
	if constexpr (F == Image::FORMAT_L8) {
		const float l = from_unorm8(p_px[0]);
		return Color(l, l, l, 1.0f);
	} else if constexpr (F == Image::FORMAT_LA8) {
		const float l = from_unorm8(p_px[0]);
		return Color(l, l, l, from_unorm8(p_px[1]));
	} else if constexpr (F == Image::FORMAT_R8) {
		return Color(from_unorm8(p_px[0]), 0.0f, 0.0f, 1.0f);
	} else if constexpr (F == Image::FORMAT_RG8) {
		return Color(from_unorm8(p_px[0]), from_unorm8(p_px[1]), 0.0f, 1.0f);
	} else if constexpr (F == Image::FORMAT_RGB8) {
		return Color(from_unorm8(p_px[0]), from_unorm8(p_px[1]), from_unorm8(p_px[2]), 1.0f);
	} else if constexpr (F == Image::FORMAT_RGBA8) {
		return Color(from_unorm8(p_px[0]), from_unorm8(p_px[1]), from_unorm8(p_px[2]), from_unorm8(p_px[3]));
	} else if constexpr (F == Image::FORMAT_RGBA4444) {
		const uint16_t word = load<uint16_t>(p_px);
		return Color(from_unorm(word >> 12, 15.0), from_unorm((word >> 8) & 0xF, 15.0), from_unorm((word >> 4) & 0xF, 15.0), from_unorm(word & 0xF, 15.0));
	} else if constexpr (F == Image::FORMAT_RGB565) {
		const uint16_t word = load<uint16_t>(p_px);
		return Color(from_unorm(word >> 11, 31.0), from_unorm((word >> 5) & 0x3F, 63.0), from_unorm(word & 0x1F, 31.0), 1.0f);
	} else if constexpr (F == Image::FORMAT_RF) {
		return Color(load<float>(p_px), 0.0f, 0.0f, 1.0f);
	} else if constexpr (F == Image::FORMAT_RGF) {
		return Color(load<float>(p_px), load<float>(p_px + 4), 0.0f, 1.0f);
	} else if constexpr (F == Image::FORMAT_RGBF) {
		return Color(load<float>(p_px), load<float>(p_px + 4), load<float>(p_px + 8), 1.0f);
	} else if constexpr (F == Image::FORMAT_RGBAF) {
		return Color(load<float>(p_px), load<float>(p_px + 4), load<float>(p_px + 8), load<float>(p_px + 12));
	} else if constexpr (F == Image::FORMAT_RH) {
		return Color(Math::half_bits_to_float(load<uint16_t>(p_px)), 0.0f, 0.0f, 1.0f);
	} else if constexpr (F == Image::FORMAT_RGH) {
		return Color(Math::half_bits_to_float(load<uint16_t>(p_px)), Math::half_bits_to_float(load<uint16_t>(p_px + 2)), 0.0f, 1.0f);
	} else if constexpr (F == Image::FORMAT_RGBH) {
		return Color(Math::half_bits_to_float(load<uint16_t>(p_px)), Math::half_bits_to_float(load<uint16_t>(p_px + 2)), Math::half_bits_to_float(load<uint16_t>(p_px + 4)), 1.0f);
	} else if constexpr (F == Image::FORMAT_RGBAH) {
		return Color(Math::half_bits_to_float(load<uint16_t>(p_px)), Math::half_bits_to_float(load<uint16_t>(p_px + 2)), Math::half_bits_to_float(load<uint16_t>(p_px + 4)), Math::half_bits_to_float(load<uint16_t>(p_px + 6)));
	} else {
		static_assert(F == Image::FORMAT_RGBE9995);
		return Color::from_rgbe9995(load<uint32_t>(p_px));
	}
}

/// Writes one pixel of an uncompressed format, by the rules of `Image::set_pixel`.
template <Image::Format F>
_FORCE_INLINE_ void encode(uint8_t *p_px, const Color &p_color) {
	if constexpr (F == Image::FORMAT_L8) {
		p_px[0] = to_unorm8(p_color.get_v());
	} else if constexpr (F == Image::FORMAT_LA8) {
		p_px[0] = to_unorm8(p_color.get_v());
		p_px[1] = to_unorm8(p_color.a);
	} else if constexpr (F == Image::FORMAT_R8) {
		p_px[0] = to_unorm8(p_color.r);
	} else if constexpr (F == Image::FORMAT_RG8) {
		p_px[0] = to_unorm8(p_color.r);
		p_px[1] = to_unorm8(p_color.g);
	} else if constexpr (F == Image::FORMAT_RGB8) {
		p_px[0] = to_unorm8(p_color.r);
		p_px[1] = to_unorm8(p_color.g);
		p_px[2] = to_unorm8(p_color.b);
	} else if constexpr (F == Image::FORMAT_RGBA8) {
		p_px[0] = to_unorm8(p_color.r);
		p_px[1] = to_unorm8(p_color.g);
		p_px[2] = to_unorm8(p_color.b);
		p_px[3] = to_unorm8(p_color.a);
	} else if constexpr (F == Image::FORMAT_RGBA4444) {
		const uint32_t word = to_unorm(p_color.r, 15.0) << 12 | to_unorm(p_color.g, 15.0) << 8 | to_unorm(p_color.b, 15.0) << 4 | to_unorm(p_color.a, 15.0);
		store<uint16_t>(p_px, uint16_t(word));
	} else if constexpr (F == Image::FORMAT_RGB565) {
		const uint32_t word = to_unorm(p_color.r, 31.0) << 11 | to_unorm(p_color.g, 63.0) << 5 | to_unorm(p_color.b, 31.0);
		store<uint16_t>(p_px, uint16_t(word));
	} else if constexpr (F == Image::FORMAT_RF) {
		store<float>(p_px, p_color.r);
	} else if constexpr (F == Image::FORMAT_RGF) {
		store<float>(p_px, p_color.r);
		store<float>(p_px + 4, p_color.g);
	} else if constexpr (F == Image::FORMAT_RGBF) {
		store<float>(p_px, p_color.r);
		store<float>(p_px + 4, p_color.g);
		store<float>(p_px + 8, p_color.b);
	} else if constexpr (F == Image::FORMAT_RGBAF) {
		store<float>(p_px, p_color.r);
		store<float>(p_px + 4, p_color.g);
		store<float>(p_px + 8, p_color.b);
		store<float>(p_px + 12, p_color.a);
	} else if constexpr (F == Image::FORMAT_RH) {
		store<uint16_t>(p_px, Math::float_to_half_bits(p_color.r));
	} else if constexpr (F == Image::FORMAT_RGH) {
		store<uint16_t>(p_px, Math::float_to_half_bits(p_color.r));
		store<uint16_t>(p_px + 2, Math::float_to_half_bits(p_color.g));
	} else if constexpr (F == Image::FORMAT_RGBH) {
		store<uint16_t>(p_px, Math::float_to_half_bits(p_color.r));
		store<uint16_t>(p_px + 2, Math::float_to_half_bits(p_color.g));
		store<uint16_t>(p_px + 4, Math::float_to_half_bits(p_color.b));
	} else if constexpr (F == Image::FORMAT_RGBAH) {
		store<uint16_t>(p_px, Math::float_to_half_bits(p_color.r));
		store<uint16_t>(p_px + 2, Math::float_to_half_bits(p_color.g));
		store<uint16_t>(p_px + 4, Math::float_to_half_bits(p_color.b));
		store<uint16_t>(p_px + 6, Math::float_to_half_bits(p_color.a));
	} else {
		static_assert(F == Image::FORMAT_RGBE9995);
		store<uint32_t>(p_px, p_color.to_rgbe9995());
	}
}

/// Calls `p_visit.template operator()<F>()` with the uncompressed format F; false for a
/// compressed or out-of-range format (nothing called).
template <typename V>
_FORCE_INLINE_ bool with_uncompressed_format(Image::Format p_format, V &&p_visit) {
	switch (p_format) {
#define IMAGE_CODEC_CASE(m_format)                          \
	case Image::m_format:                                   \
		p_visit.template operator()<Image::m_format>();     \
		return true;
		IMAGE_CODEC_CASE(FORMAT_L8)
		IMAGE_CODEC_CASE(FORMAT_LA8)
		IMAGE_CODEC_CASE(FORMAT_R8)
		IMAGE_CODEC_CASE(FORMAT_RG8)
		IMAGE_CODEC_CASE(FORMAT_RGB8)
		IMAGE_CODEC_CASE(FORMAT_RGBA8)
		IMAGE_CODEC_CASE(FORMAT_RGBA4444)
		IMAGE_CODEC_CASE(FORMAT_RGB565)
		IMAGE_CODEC_CASE(FORMAT_RF)
		IMAGE_CODEC_CASE(FORMAT_RGF)
		IMAGE_CODEC_CASE(FORMAT_RGBF)
		IMAGE_CODEC_CASE(FORMAT_RGBAF)
		IMAGE_CODEC_CASE(FORMAT_RH)
		IMAGE_CODEC_CASE(FORMAT_RGH)
		IMAGE_CODEC_CASE(FORMAT_RGBH)
		IMAGE_CODEC_CASE(FORMAT_RGBAH)
		IMAGE_CODEC_CASE(FORMAT_RGBE9995)
#undef IMAGE_CODEC_CASE
		default:
			return false;
	}
}

/// Decodes `p_count` consecutive pixels of an uncompressed format (nothing for others).
void decode_run(Image::Format p_format, const uint8_t *p_src, Color *r_colors, int64_t p_count);
/// Encodes `p_count` colours into consecutive pixels of an uncompressed format.
void encode_run(Image::Format p_format, const Color *p_colors, uint8_t *r_dst, int64_t p_count);

/// Pixels of level 0 of an image with these sides (limited to MAX_PIXELS by every caller).
_FORCE_INLINE_ int64_t pixel_count(int p_width, int p_height) {
	return int64_t(p_width) * int64_t(p_height);
}

} // namespace ImageCodec

/// A scratch array for one call, from `memnew_arr` (which reports a failed allocation).
template <typename T>
class ImageScratch {
public:
	explicit ImageScratch(int64_t p_count) {
		if (p_count > 0) {
			elements = memnew_arr(T, size_t(p_count));
		}
		failed = p_count > 0 && elements == nullptr;
	}
	~ImageScratch() {
		if (elements) {
			memdelete_arr(elements);
		}
	}
	ImageScratch(const ImageScratch &) = delete;
	ImageScratch &operator=(const ImageScratch &) = delete;

	/// The allocation was asked for and refused.
	bool is_failed() const { return failed; }
	T *ptr() const { return elements; }
	T &operator[](int64_t p_index) const { return elements[p_index]; }

private:
	T *elements = nullptr;
	bool failed = false;
};

namespace ImageResize {

/// One scaling of a whole level: components of the source (read only) into the zero-filled
/// destination, rows packed without gaps.
struct Job {
	const uint8_t *src = nullptr;
	uint8_t *dst = nullptr;
	uint32_t src_width = 0;
	uint32_t src_height = 0;
	uint32_t dst_width = 0;
	uint32_t dst_height = 0;
};

enum ComponentType {
	COMPONENT_U8,
	COMPONENT_HALF,
	COMPONENT_FLOAT,
};

/// False when a scratch allocation failed (reported); the destination is then incomplete.
bool cubic(ComponentType p_type, int p_channels, const Job &p_job);
bool lanczos(ComponentType p_type, int p_channels, const Job &p_job);

} // namespace ImageResize
