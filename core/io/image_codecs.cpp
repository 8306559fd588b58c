// Image: everything that goes through the codec hooks (saving, loading from files and buffers,
// compressing, decompressing), the choice of the channels an image really uses, and the
// comparison of two images into error metrics.

#include "core/io/image.h"
#include "core/io/image_private.h"

#include "core/io/file_access.h"
#include "core/io/image_loader.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include <cmath>

namespace {

// Without a hook the path is used as given. Only the loaders go through here; the savers hand
// their path to the encoder hook directly.
String image_resolve_path(const String &p_path) {
	return Image::ensure_path_func ? Image::ensure_path_func(p_path) : p_path;
}

// A handle for the hooks, which take images by reference. Images live behind references.
Ref<Image> image_self_ref(const Image *p_image) {
	// The temporary Ref raises the reference count and lowers it again when it dies, so an image
	// that nobody else holds would be deleted by it. The const_cast is there because a Ref needs a
	// mutable pointer; the save hooks are expected to only read.
	return Ref<Image>(const_cast<Image *>(p_image));
}

} // namespace

/*************************************************************************/
/*  Saving                                                               */
/*************************************************************************/

Error Image::save_png(const String &p_path) const {
	// Encoders are installed as function pointers. A missing one is an ordinary condition here and
	// gives ERR_UNAVAILABLE without an error message; the other savers follow the same pattern.
	if (save_png_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_png_func(p_path, image_self_ref(this));
}

Vector<uint8_t> Image::save_png_to_buffer() const {
	// There is no Error to return in the buffer form, so a missing encoder shows up as an empty
	// buffer. Callers should test for that.
	if (save_png_buffer_func == nullptr) {
		return Vector<uint8_t>();
	}
	return save_png_buffer_func(image_self_ref(this));
}

Error Image::save_jpg(const String &p_path, float p_quality) const {
	if (save_jpg_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	// The quality is handed to the encoder as given, whereas the WebP savers test its range first.
	return save_jpg_func(p_path, image_self_ref(this), p_quality);
}

Vector<uint8_t> Image::save_jpg_to_buffer(float p_quality) const {
	if (save_jpg_buffer_func == nullptr) {
		return Vector<uint8_t>();
	}
	return save_jpg_buffer_func(image_self_ref(this), p_quality);
}

Error Image::save_exr(const String &p_path, bool p_grayscale) const {
	if (save_exr_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_exr_func(p_path, image_self_ref(this), p_grayscale);
}

Vector<uint8_t> Image::save_exr_to_buffer(bool p_grayscale) const {
	if (save_exr_buffer_func == nullptr) {
		return Vector<uint8_t>();
	}
	return save_exr_buffer_func(image_self_ref(this), p_grayscale);
}

Error Image::save_dds(const String &p_path) const {
	if (save_dds_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_dds_func(p_path, image_self_ref(this));
}

Vector<uint8_t> Image::save_dds_to_buffer() const {
	if (save_dds_buffer_func == nullptr) {
		return Vector<uint8_t>();
	}
	return save_dds_buffer_func(image_self_ref(this));
}

Error Image::save_webp(const String &p_path, bool p_lossy, float p_quality) const {
	if (save_webp_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	// Only lossy saving uses the limits, so a lossless call passes with any quality. Writing the
	// test as the negation of a valid range also refuses NaN, which fails both comparisons. A
	// quality of 1.2 with p_lossy set gives ERR_INVALID_PARAMETER.
	FAIL_IF_V_MSG(p_lossy && !(0.0f <= p_quality && p_quality <= 1.0f), ERR_INVALID_PARAMETER, vformat("The WebP lossy quality was set to %f, which is not valid. WebP lossy quality must be between 0.0 and 1.0 (inclusive).", p_quality));
	return save_webp_func(p_path, image_self_ref(this), p_lossy, p_quality);
}

Vector<uint8_t> Image::save_webp_to_buffer(bool p_lossy, float p_quality) const {
	if (save_webp_buffer_func == nullptr) {
		return Vector<uint8_t>();
	}
	// The same rule as in save_webp, but failure is an empty buffer, so the printed message is
	// what sets a bad quality apart from a missing encoder.
	FAIL_IF_V_MSG(p_lossy && !(0.0f <= p_quality && p_quality <= 1.0f), Vector<uint8_t>(), vformat("The WebP lossy quality was set to %f, which is not valid. WebP lossy quality must be between 0.0 and 1.0 (inclusive).", p_quality));
	return save_webp_buffer_func(image_self_ref(this), p_lossy, p_quality);
}

/*************************************************************************/
/*  Loading                                                              */
/*************************************************************************/

Error Image::load(const String &p_path) {
	// Loads into this instance. The empty FileAccess leaves opening the file to ImageLoader, and
	// 1.0 is the neutral scale.
	return ImageLoader::load_image(image_resolve_path(p_path), image_self_ref(this), Ref<FileAccess>(), ImageFormatLoader::FLAG_NONE, 1.0f);
}

// Creates the image itself and returns it only on success. On failure the half-used instance is
// dropped and the caller gets a null Ref plus a logged error number.
Ref<Image> Image::load_from_file(const String &p_path) {
	Ref<Image> image;
	image.instantiate();
	const Error err = ImageLoader::load_image(image_resolve_path(p_path), image, Ref<FileAccess>(), ImageFormatLoader::FLAG_NONE, 1.0f);
	if (err != OK) {
		FAIL_ALWAYS_V_MSG(Ref<Image>(), vformat("Failed to load image. Error %d", err));
	}
	return image;
}

// Common path of the buffer loaders without a scale: check the input, decode into a separate
// image, then take over its contents.
Error Image::_load_from_buffer(const Vector<uint8_t> &p_array, ImageMemLoadFunc p_loader) {
	const int64_t buffer_size = p_array.size();
	FAIL_IF_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	FAIL_IF_NULL_V(p_loader, ERR_INVALID_PARAMETER);
	// The decoders count bytes in an int.
	FAIL_IF_V(buffer_size > INT32_MAX, ERR_INVALID_PARAMETER);

	// The size is known to fit by now, so the cast cannot truncate it. A decoder reports bad data
	// by returning a null Ref, which becomes ERR_PARSE_ERROR.
	const Ref<Image> image = p_loader(p_array.ptr(), int(buffer_size));
	FAIL_IF_V(image.is_null(), ERR_PARSE_ERROR);
	// Happens only after a successful decode, so a failed load leaves this image as it was.
	copy_internals_from(image);
	return OK;
}

// PNG, JPG and WebP have no test of their own for a missing decoder. For them _load_from_buffer
// reports it as ERR_INVALID_PARAMETER, not as ERR_UNAVAILABLE.
Error Image::load_png_from_buffer(const Vector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _png_mem_loader_func);
}

Error Image::load_jpg_from_buffer(const Vector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _jpg_mem_loader_func);
}

Error Image::load_webp_from_buffer(const Vector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _webp_mem_loader_func);
}

Error Image::load_tga_from_buffer(const Vector<uint8_t> &p_array) {
	// Tested before the shared path so that a disabled module gives ERR_UNAVAILABLE and a helpful
	// message, even if the buffer is empty too. BMP, KTX, DDS and SVG do the same.
	FAIL_IF_NULL_V_MSG(_tga_mem_loader_func, ERR_UNAVAILABLE, "The TGA module isn't enabled. Rebuild the engine with the build option `module_tga_enabled=yes` to enable it.");
	return _load_from_buffer(p_array, _tga_mem_loader_func);
}

Error Image::load_bmp_from_buffer(const Vector<uint8_t> &p_array) {
	FAIL_IF_NULL_V_MSG(_bmp_mem_loader_func, ERR_UNAVAILABLE, "The BMP module isn't enabled. Rebuild the engine with the build option `module_bmp_enabled=yes` to enable it.");
	return _load_from_buffer(p_array, _bmp_mem_loader_func);
}

Error Image::load_ktx_from_buffer(const Vector<uint8_t> &p_array) {
	FAIL_IF_NULL_V_MSG(_ktx_mem_loader_func, ERR_UNAVAILABLE, "The KTX module isn't enabled. Rebuild the engine with the build option `module_ktx_enabled=yes` to enable it.");
	return _load_from_buffer(p_array, _ktx_mem_loader_func);
}

Error Image::load_dds_from_buffer(const Vector<uint8_t> &p_array) {
	FAIL_IF_NULL_V_MSG(_dds_mem_loader_func, ERR_UNAVAILABLE, "The DDS module isn't enabled. Rebuild the engine with the build option `module_dds_enabled=yes` to enable it.");
	return _load_from_buffer(p_array, _dds_mem_loader_func);
}

// Repeats the steps of _load_from_buffer because the SVG decoder takes a scale, which does not fit
// the ImageMemLoadFunc signature. Changes to the checks there should be made here as well.
Error Image::load_svg_from_buffer(const Vector<uint8_t> &p_array, float p_scale) {
	FAIL_IF_NULL_V_MSG(_svg_scalable_mem_loader_func, ERR_UNAVAILABLE, "The SVG module isn't enabled. Rebuild the engine with the build option `module_svg_enabled=yes` to enable it.");
	const int64_t buffer_size = p_array.size();
	FAIL_IF_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(buffer_size > INT32_MAX, ERR_INVALID_PARAMETER);

	const Ref<Image> image = _svg_scalable_mem_loader_func(p_array.ptr(), int(buffer_size), p_scale);
	FAIL_IF_V(image.is_null(), ERR_PARSE_ERROR);
	copy_internals_from(image);
	return OK;
}

Error Image::load_svg_from_string(const String &p_svg_str, float p_scale) {
	// An empty string gives an empty buffer and so ends in ERR_INVALID_PARAMETER.
	return load_svg_from_buffer(p_svg_str.to_utf8_buffer(), p_scale);
}

/*************************************************************************/
/*  Compression                                                          */
/*************************************************************************/

Error Image::decompress() {
	// The branches rely on the order of the Format enum. This range covers DXT1, DXT3, DXT5 and
	// both RGTC formats. DXT5_RA_AS_RG uses the same decompressor but lies after the ETC2 formats,
	// hence its own branch.
	if (format >= FORMAT_DXT1 && format <= FORMAT_RGTC_RG) {
		if (_image_decompress_bc == nullptr) {
			return ERR_UNAVAILABLE;
		}
		_image_decompress_bc(this);
	} else if (format == FORMAT_DXT5_RA_AS_RG && _image_decompress_bc) {
		_image_decompress_bc(this);
	} else if (format >= FORMAT_BPTC_RGBA && format <= FORMAT_BPTC_RGBFU && _image_decompress_bptc) {
		_image_decompress_bptc(this);
	} else if (format == FORMAT_ETC && _image_decompress_etc1) {
		_image_decompress_etc1(this);
	} else if (format >= FORMAT_ETC2_R11 && format <= FORMAT_ETC2_RA_AS_RG && _image_decompress_etc2) {
		_image_decompress_etc2(this);
	} else if (format >= FORMAT_ASTC_4x4 && format <= FORMAT_ASTC_8x8_HDR && _image_decompress_astc) {
		_image_decompress_astc(this);
	} else {
		// Reached for a format whose decompressor is not installed and also for an uncompressed
		// image. Callers therefore test is_compressed first, as compute_image_metrics does.
		return ERR_UNAVAILABLE;
	}
	return OK;
}

// Answers from the installed hooks alone. "s3tc" stands for the BC decompressor, "etc2" does not
// look at the separate ETC1 hook, and an unknown tag gives false.
bool Image::can_decompress(const String &p_format_tag) {
	if (p_format_tag == "astc") {
		return _image_decompress_astc != nullptr;
	}
	if (p_format_tag == "bptc") {
		return _image_decompress_bptc != nullptr;
	}
	if (p_format_tag == "etc2") {
		return _image_decompress_etc2 != nullptr;
	}
	if (p_format_tag == "s3tc") {
		return _image_decompress_bc != nullptr;
	}
	return false;
}

Error Image::compress(CompressMode p_mode, CompressSource p_source, ASTCFormat p_astc_format) {
	FAIL_INDEX_V_MSG(p_mode, COMPRESS_MAX, ERR_INVALID_PARAMETER, "Invalid compress mode.");
	FAIL_INDEX_V_MSG(p_source, COMPRESS_SOURCE_MAX, ERR_INVALID_PARAMETER, "Invalid compress source.");
	// Detection reads the pixels, so it follows the argument checks. An empty image gets RGBA from
	// it and is then refused with ERR_INVALID_DATA in compress_from_channels.
	return compress_from_channels(p_mode, detect_used_channels(p_source), p_astc_format);
}

Error Image::compress_from_channels(CompressMode p_mode, UsedChannels p_channels, ASTCFormat p_astc_format) {
	FAIL_IF_V(data.is_empty(), ERR_INVALID_DATA);

	// Read on every call: the setting may change while the game runs.
	const bool gpu_compression = compress_with_gpu_query ? compress_with_gpu_query() : true;
	// The attempt on the GPU is optional. If its hook is missing or returns anything but OK,
	// control falls through to the switch and the regular compressor does the work. Without a
	// query hook the GPU counts as enabled.
	if (gpu_compression) {
		if (p_mode == COMPRESS_S3TC && _image_compress_bc_rd_func) {
			if (_image_compress_bc_rd_func(this, p_channels) == OK) {
				return OK;
			}
		} else if (p_mode == COMPRESS_BPTC && format >= FORMAT_RF && format <= FORMAT_RGBE9995 && _image_compress_bptc_rd_func) {
			// Tried only for the floating-point formats from RF to RGBE9995; other formats go
			// straight to the regular BPTC compressor.
			if (_image_compress_bptc_rd_func(this, p_channels) == OK) {
				return OK;
			}
		}
	}

	// The hooks change this image in place. ETC1 takes no channel choice and ASTC takes a block
	// format instead, so p_channels has no effect in those two cases.
	switch (p_mode) {
		case COMPRESS_S3TC: {
			FAIL_IF_NULL_V(_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this, p_channels);
		} break;
		case COMPRESS_ETC: {
			FAIL_IF_NULL_V(_image_compress_etc1_func, ERR_UNAVAILABLE);
			_image_compress_etc1_func(this);
		} break;
		case COMPRESS_ETC2: {
			FAIL_IF_NULL_V(_image_compress_etc2_func, ERR_UNAVAILABLE);
			_image_compress_etc2_func(this, p_channels);
		} break;
		case COMPRESS_BPTC: {
			FAIL_IF_NULL_V(_image_compress_bptc_func, ERR_UNAVAILABLE);
			_image_compress_bptc_func(this, p_channels);
		} break;
		case COMPRESS_ASTC: {
			FAIL_IF_NULL_V(_image_compress_astc_func, ERR_UNAVAILABLE);
			_image_compress_astc_func(this, p_astc_format);
		} break;
		// compress has already refused such a mode, but this method can be called directly with
		// any integer cast to the enum.
		default: {
			FAIL_ALWAYS_V(ERR_INVALID_PARAMETER);
		}
	}
	return OK;
}

// Finds the smallest channel set that still represents the image. The source hint and the format
// can settle it at once; otherwise the pixels are scanned and the flags evaluated at the end.
Image::UsedChannels Image::detect_used_channels(CompressSource p_source) const {
	// Pixels that are absent or compressed cannot be inspected, so the answer is the full set,
	// which loses nothing.
	FAIL_IF_V(data.is_empty(), USED_CHANNELS_RGBA);
	FAIL_IF_V(is_compressed(), USED_CHANNELS_RGBA);

	// Comes before the format tests, so a normal map gets RG whatever its format is.
	if (p_source == COMPRESS_SOURCE_NORMAL) {
		return USED_CHANNELS_RG; // Normal maps keep X and Y only.
	}
	if (format == FORMAT_L8) {
		return USED_CHANNELS_L;
	}
	if (format == FORMAT_R8 || format == FORMAT_RF || format == FORMAT_RH) {
		return USED_CHANNELS_R;
	}

	// Used only to end the scan early. In a format without alpha the flag for transparency would
	// never be set, and waiting for it would mean reading every pixel.
	const bool alpha_format = format == FORMAT_RGBA8 || format == FORMAT_RGBA4444 || format == FORMAT_RGBAF || format == FORMAT_RGBAH;
	bool r = false, g = false, b = false, a = false, c = false;
	const uint8_t *src = data.ptr();
	// Counts the pixels of the full-size level only, so smaller mipmap levels are not looked at.
	const uint32_t count = uint32_t(width) * uint32_t(height);
	for (uint32_t i = 0; i < count; i++) {
		const Color col = _get_color_at_ofs(src, i);
		// The tolerance ignores float noise but not real 8-bit steps: 1 / 255 is about 0.0039 and
		// counts as used. Likewise an alpha of 254 / 255, about 0.996, is below 0.999 and counts
		// as transparency.
		if (double(col.r) > 0.001) {
			r = true;
		}
		if (double(col.g) > 0.001) {
			g = true;
		}
		if (double(col.b) > 0.001) {
			b = true;
		}
		if (double(col.a) < 0.999) {
			a = true;
		}
		// Set as soon as one pixel is not grey. The comparison is exact, so even a tiny difference
		// between channels makes this a colour image.
		if (col.r != col.b || col.r != col.g || col.b != col.g) {
			c = true;
		}
		if (r && g && b && c && (a || !alpha_format)) {
			break; // Nothing further can change the answer.
		}
	}

	// Grey throughout, so one luminance channel is enough, plus alpha if any pixel is not opaque.
	if (!c) {
		return a ? USED_CHANNELS_LA : USED_CHANNELS_L;
	}
	if (a) {
		return USED_CHANNELS_RGBA;
	}
	if (b) {
		return USED_CHANNELS_RGB;
	}
	// An sRGB source keeps all three colour channels even when blue is unused.
	if (p_source == COMPRESS_SOURCE_SRGB) {
		return USED_CHANNELS_RGB;
	}
	// For a generic source, opaque pixels such as (0.5, 0.2, 0) give RG, and pixels such as (0.5,
	// 0, 0) give R.
	return g ? USED_CHANNELS_RG : USED_CHANNELS_R;
}

/*************************************************************************/
/*  Metrics                                                              */
/*************************************************************************/

namespace {

// A channel scaled to 255, rounded half away from zero and clamped; NaN counts as 0.
int image_metric_byte(float p_channel) {
	// 0.5 becomes 127.5 and rounds to 128. The limits are tested before the conversion to int,
	// because converting a float outside the int range is undefined.
	const float v = Math::round(p_channel * 255.0f);
	if (!(v > 0.0f)) {
		return 0;
	}
	return v > 255.0f ? 255 : int(v);
}

int image_metric_luma(const Color &p_color) {
	const uint32_t r = uint32_t(image_metric_byte(p_color.r));
	const uint32_t g = uint32_t(image_metric_byte(p_color.g));
	const uint32_t b = uint32_t(image_metric_byte(p_color.b));
	// Fixed-point weights that add up to 65536, so the shift by 16 divides by their sum and 32768
	// rounds to nearest. White stays 255, and pure green gives (46869 * 255 + 32768) >> 16 = 182.
	// The largest sum fits easily in 32 bits.
	return int((13938 * r + 46869 * g + 4729 * b + 32768) >> 16);
}

} // namespace

// Counts how often each absolute difference from 0 to 255 occurs and derives all the figures from
// that histogram. Neither input is modified, because decompression happens on duplicates.
Dictionary Image::compute_image_metrics(const Ref<Image> &p_compared_image, bool p_luma_metric) {
	Dictionary result;
	// Worst-case placeholders, returned when an image is missing, cannot be decompressed or has a
	// refused format. The "HDR colors" exits inside the loop return an empty Dictionary instead.
	result["max"] = INFINITY;
	result["mean"] = INFINITY;
	result["mean_squared"] = INFINITY;
	result["root_mean_squared"] = INFINITY;
	result["peak_snr"] = 0.0;

	FAIL_IF_V(p_compared_image.is_null(), result);
	Error err = OK;
	// Despite the names, compared_image is a copy of this image and source_image a copy of the
	// argument. The differences are absolute, so swapping the two would not change the result.
	const Ref<Image> compared_image = duplicate(true);
	if (compared_image->is_compressed()) {
		err = compared_image->decompress();
	}
	FAIL_IF_V(err != OK, result);
	const Ref<Image> source_image = p_compared_image->duplicate(true);
	if (source_image->is_compressed()) {
		err = source_image->decompress();
	}
	FAIL_IF_V(err != OK, result);

	// Refuses the half-float formats and RGBE9995 by their place in the enum. The 32-bit float
	// formats come earlier and pass, so the loop has to test their values against 1.0.
	FAIL_IF_V_MSG((compared_image->get_format() >= Image::FORMAT_RH) && (compared_image->get_format() <= Image::FORMAT_RGBE9995), result, "Metrics on HDR images are not supported.");
	FAIL_IF_V_MSG((source_image->get_format() >= Image::FORMAT_RH) && (source_image->get_format() <= Image::FORMAT_RGBE9995), result, "Metrics on HDR images are not supported.");

	// Images of different sizes are compared over their common top-left area only.
	const int w = MIN(compared_image->get_width(), source_image->get_width());
	const int h = MIN(compared_image->get_height(), source_image->get_height());
	double histogram[256] = {};
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			const Color color_a = compared_image->get_pixel(x, y);
			const Color color_b = source_image->get_pixel(x, y);
			// Luma mode adds one count per pixel, the other mode one per channel including alpha.
			// The divisor for the averages below has to match this.
			if (p_luma_metric) {
				FAIL_IF_V_MSG(color_a.r > 1.0f, Dictionary(), "Can't compare HDR colors.");
				FAIL_IF_V_MSG(color_b.r > 1.0f, Dictionary(), "Can't compare HDR colors.");
				histogram[ABS(image_metric_luma(color_a) - image_metric_luma(color_b))]++;
				continue;
			}
			FAIL_IF_V_MSG(color_a.r > 1.0f, Dictionary(), "Can't compare HDR colors.");
			FAIL_IF_V_MSG(color_b.r > 1.0f, Dictionary(), "Can't compare HDR colors.");
			histogram[ABS(image_metric_byte(color_a.r) - image_metric_byte(color_b.r))]++;
			FAIL_IF_V_MSG(color_a.g > 1.0f, Dictionary(), "Can't compare HDR colors.");
			FAIL_IF_V_MSG(color_b.g > 1.0f, Dictionary(), "Can't compare HDR colors.");
			histogram[ABS(image_metric_byte(color_a.g) - image_metric_byte(color_b.g))]++;
			FAIL_IF_V_MSG(color_a.b > 1.0f, Dictionary(), "Can't compare HDR colors.");
			FAIL_IF_V_MSG(color_b.b > 1.0f, Dictionary(), "Can't compare HDR colors.");
			histogram[ABS(image_metric_byte(color_a.b) - image_metric_byte(color_b.b))]++;
			FAIL_IF_V_MSG(color_a.a > 1.0f, Dictionary(), "Can't compare HDR colors.");
			FAIL_IF_V_MSG(color_b.a > 1.0f, Dictionary(), "Can't compare HDR colors.");
			histogram[ABS(image_metric_byte(color_a.a) - image_metric_byte(color_b.a))]++;
		}
	}

	// One sample per pixel for luma, four for the separate channels, equal to the total of the
	// histogram.
	const double samples = double(w) * double(h) * (p_luma_metric ? 1.0 : 4.0);
	double image_metric_max = 0.0;
	double image_metric_mean = 0.0;
	double image_metric_mean_squared = 0.0;
	for (int i = 0; i < 256; i++) {
		// The loop runs upwards, so the last non-empty bin leaves the largest difference here.
		if (histogram[i] != 0.0) {
			image_metric_max = i;
		}
		// Weights each difference by its count. For one pixel with a single channel off by 2, the
		// bins are 3 at 0 and 1 at 2, giving a mean of 2 / 4 = 0.5 and a mean square of 4 / 4 = 1.
		image_metric_mean += double(i) * histogram[i];
		image_metric_mean_squared += double(i) * double(i) * histogram[i];
	}
	// No common pixels (an empty image on either side): no differences, not 0 / 0.
	if (samples > 0.0) {
		image_metric_mean = CLAMP(image_metric_mean / samples, 0.0, 255.0);
		// 65025 is 255 squared, the largest possible mean square.
		image_metric_mean_squared = CLAMP(image_metric_mean_squared / samples, 0.0, 65025.0);
	}
	const double image_metric_root_mean_squared = std::sqrt(image_metric_mean_squared);
	// Equal images would divide by zero, so they get the fixed value 1e10, far above the limit of
	// 500 for all others. A root mean square of 1 gives about 48.13 dB, and one of 255 gives 0.
	const double image_metric_peak_snr = image_metric_mean_squared == 0.0 ? 1e10 : CLAMP(20.0 * std::log10(255.0 / image_metric_root_mean_squared), 0.0, 500.0);

	result["max"] = image_metric_max;
	result["mean"] = image_metric_mean;
	result["mean_squared"] = image_metric_mean_squared;
	result["root_mean_squared"] = image_metric_root_mean_squared;
	result["peak_snr"] = image_metric_peak_snr;
	return result;
}
