#pragma once

// Helpers for the image tests: images built from literal bytes or typed words, their bytes
// read back as standard vectors, deterministic pseudo-random contents, and the word
// conversions of the float and half formats.

#include "core/io/image.h"
#include "core/math/color.h"
#include "core/math/math_funcs.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

inline Vector<uint8_t> image_test_vector(const std::vector<uint8_t> &p_bytes) {
	Vector<uint8_t> v;
	v.resize(int64_t(p_bytes.size()));
	if (!p_bytes.empty()) {
		memcpy(v.ptrw(), p_bytes.data(), p_bytes.size());
	}
	return v;
}

/// An image holding exactly these bytes (which must have the right size).
inline Ref<Image> image_from_bytes(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes, bool p_mipmaps = false) {
	return Image::create_from_data(p_width, p_height, p_mipmaps, p_format, image_test_vector(p_bytes));
}

/// The bytes of typed words (floats, halves, packed words), in machine order.
template <typename T>
std::vector<uint8_t> image_words(std::initializer_list<T> p_words) {
	std::vector<uint8_t> bytes(p_words.size() * sizeof(T));
	size_t at = 0;
	for (T word : p_words) {
		memcpy(bytes.data() + at, &word, sizeof(T));
		at += sizeof(T);
	}
	return bytes;
}

inline std::vector<uint8_t> image_bytes(const Ref<Image> &p_image) {
	const Vector<uint8_t> data = p_image->get_data();
	return std::vector<uint8_t>(data.ptr(), data.ptr() + data.size());
}

template <typename T>
std::vector<T> image_words_of(const Ref<Image> &p_image) {
	const Vector<uint8_t> data = p_image->get_data();
	std::vector<T> words(size_t(data.size()) / sizeof(T));
	if (!words.empty()) {
		memcpy(words.data(), data.ptr(), words.size() * sizeof(T));
	}
	return words;
}

inline uint32_t image_float_bits(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

inline float image_bits_float(uint32_t p_bits) {
	float value;
	memcpy(&value, &p_bits, sizeof(value));
	return value;
}

/// A small deterministic generator (xorshift), so that every run sees the same pictures.
struct ImageTestRandom {
	uint64_t state = 0x9E3779B97F4A7C15ull;

	explicit ImageTestRandom(uint64_t p_seed) :
			state(p_seed * 0x9E3779B97F4A7C15ull + 1) {}

	uint32_t next() {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return uint32_t(state >> 32);
	}
	float unit() { return float(next() >> 8) / float(1 << 24); }
};

/// Random contents for an image of the format: any bytes for the 8-bit and packed formats,
/// finite values in 0 to 2 for the float and half formats.
inline Ref<Image> image_random(int p_width, int p_height, Image::Format p_format, uint64_t p_seed, bool p_mipmaps = false) {
	Ref<Image> image = Image::create_empty(p_width, p_height, p_mipmaps, p_format);
	ImageTestRandom random(p_seed);
	uint8_t *w = image->ptrw();
	const int64_t size = image->get_data_size();
	if (p_format >= Image::FORMAT_RF && p_format <= Image::FORMAT_RGBAF) {
		for (int64_t i = 0; i + 4 <= size; i += 4) {
			const float value = random.unit() * 2.0f;
			memcpy(w + i, &value, 4);
		}
	} else if (p_format >= Image::FORMAT_RH && p_format <= Image::FORMAT_RGBAH) {
		for (int64_t i = 0; i + 2 <= size; i += 2) {
			const uint16_t value = Math::float_to_half_bits(random.unit() * 2.0f);
			memcpy(w + i, &value, 2);
		}
	} else {
		for (int64_t i = 0; i < size; i++) {
			w[i] = uint8_t(random.next());
		}
	}
	return image;
}

/// Stores a codec hook (or any global) for the scope and puts the previous value back at the end.
template <typename T>
class ImageHookScope {
public:
	ImageHookScope(T &r_slot, T p_value) :
			slot(r_slot), saved(r_slot) { r_slot = p_value; }
	~ImageHookScope() { slot = saved; }
	ImageHookScope(const ImageHookScope &) = delete;
	ImageHookScope &operator=(const ImageHookScope &) = delete;

private:
	T &slot;
	T saved;
};
