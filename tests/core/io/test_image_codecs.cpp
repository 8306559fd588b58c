/*
 * Tests how Image hands work to codecs plugged in as static function pointers: savers, buffer
 * loaders, decompressors and CPU or GPU compressors, along with channel detection and image
 * metrics. Fake codecs note what they receive in one shared record, codec_calls, and the tests
 * read it back to prove which hook ran, with which arguments and in what order. A test that reads
 * the record installs its hooks through ImageHookScope, resets the record and only then calls
 * Image. Refusals are checked through ErrorCapture by exact error text, and in several tests also
 * by the image staying as it was.
 */
#include "core/io/image.h"

#include "core/math/color.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// What the stand-in codecs saw, for the checks.
struct CodecCalls {
	// Raised by the savers, loaders and decompressors only; the compressors leave their trace in
	// last instead.
	int count = 0;
	String path;
	// Compared by address only, to prove that the codec got the caller's own image and not a copy,
	// so no reference is held.
	const Image *image = nullptr;
	float quality = 0.0f;
	bool flag = false;
	std::vector<uint8_t> bytes;
	float scale = 0.0f;
	// -1 means that no compressor stored anything. The BC codec stores its UsedChannels here and
	// the ASTC codec its block format, so read it right after the call in question.
	int channels = -1;
	// An input, not a record: the test sets it after the reset, and the GPU compressors return it
	// to accept or decline the job.
	Error gpu_answer = ERR_UNAVAILABLE;
	// Decompressors overwrite this with their family name, while compressors append a name and a
	// space, so that a GPU attempt followed by the CPU codec reads "bc-gpu bc ".
	std::string last;
};

// Global because the hooks are plain function pointers and carry no context of their own. Values
// survive from one test to the next until a test assigns a fresh CodecCalls.
CodecCalls codec_calls;

Error codec_save_webp(const String &p_path, const Ref<Image> &p_img, bool p_lossy, float p_quality) {
	codec_calls.count++;
	codec_calls.path = p_path;
	codec_calls.image = p_img.ptr();
	codec_calls.flag = p_lossy;
	codec_calls.quality = p_quality;
	// An error rather than OK, so that a saver which dropped the codec's answer and reported
	// success would be caught.
	return ERR_FILE_CANT_WRITE;
}

Vector<uint8_t> codec_save_webp_buffer(const Ref<Image> &p_img, bool p_lossy, float p_quality) {
	codec_calls.count++;
	codec_calls.image = p_img.ptr();
	codec_calls.flag = p_lossy;
	codec_calls.quality = p_quality;
	// Differs from the single byte of the JPG codec, so the returned buffer alone tells which of
	// the two hooks was called.
	return image_test_vector({ 1, 2, 3 });
}

Vector<uint8_t> codec_save_jpg_buffer(const Ref<Image> &p_img, float p_quality) {
	codec_calls.count++;
	codec_calls.image = p_img.ptr();
	codec_calls.quality = p_quality;
	return image_test_vector({ 4 });
}

// Decodes "W H" + RGBA8 bytes; anything else is not an image.
Ref<Image> codec_load_mem(const uint8_t *p_data, int p_size) {
	codec_calls.count++;
	// Copies the bytes before the size test, so input that fails to decode is recorded as well.
	codec_calls.bytes.assign(p_data, p_data + p_size);
	// Ten bytes starting 1 2 pass, since 2 + 1 * 2 * 4 = 10. The bytes 9 9 9 would need 2 + 9 * 9
	// * 4 = 326, so they yield a null Ref, which the loaders report as ERR_PARSE_ERROR. The test
	// for two bytes must come first, because the second half reads both size bytes.
	if (p_size < 2 || p_size != 2 + p_data[0] * p_data[1] * 4) {
		return Ref<Image>();
	}
	return image_from_bytes(p_data[0], p_data[1], Image::FORMAT_RGBA8, std::vector<uint8_t>(p_data + 2, p_data + p_size));
}

// Adds only the scale to the record and leaves the decoding to codec_load_mem, so SVG input uses
// the same size-and-pixels layout.
Ref<Image> codec_load_svg(const uint8_t *p_data, int p_size, float p_scale) {
	codec_calls.scale = p_scale;
	return codec_load_mem(p_data, p_size);
}

// Shared body of the five decompressors. A hook has no parameter that names its family, so each
// wrapper below passes its own name for the record.
void codec_decompress(Image *p_image, const char *p_name) {
	codec_calls.count++;
	codec_calls.last = p_name;
	codec_calls.image = p_image;
	// Rewrites the image in place as RGBA8 with every byte 128, as a decompressor has to: a 4 x 4
	// image gets 4 * 4 * 4 = 64 bytes. The metrics test at the end relies on this known grey.
	p_image->set_data(p_image->get_width(), p_image->get_height(), false, Image::FORMAT_RGBA8, image_test_vector(std::vector<uint8_t>(size_t(p_image->get_width() * p_image->get_height() * 4), 128)));
}
void codec_decompress_bc(Image *p_image) { codec_decompress(p_image, "bc"); }
void codec_decompress_bptc(Image *p_image) { codec_decompress(p_image, "bptc"); }
void codec_decompress_etc1(Image *p_image) { codec_decompress(p_image, "etc1"); }
void codec_decompress_etc2(Image *p_image) { codec_decompress(p_image, "etc2"); }
void codec_decompress_astc(Image *p_image) { codec_decompress(p_image, "astc"); }

// Leaves the image untouched, like the other compressors here, so one source image can go through
// many cases and still be RGBA8.
void codec_compress_bc(Image *, Image::UsedChannels p_channels) {
	codec_calls.last += "bc ";
	codec_calls.channels = p_channels;
}
void codec_compress_etc1(Image *) { codec_calls.last += "etc1 "; }
void codec_compress_astc(Image *, Image::ASTCFormat p_format) {
	codec_calls.last += "astc ";
	codec_calls.channels = p_format;
}
// Logs the attempt before answering, so a declined GPU job still shows up in last ahead of the CPU
// codec.
Error codec_compress_bc_gpu(Image *, Image::UsedChannels) {
	codec_calls.last += "bc-gpu ";
	return codec_calls.gpu_answer;
}
Error codec_compress_bptc_gpu(Image *, Image::UsedChannels) {
	codec_calls.last += "bptc-gpu ";
	return codec_calls.gpu_answer;
}
void codec_compress_bptc(Image *, Image::UsedChannels) { codec_calls.last += "bptc "; }

// Installed as the query for the GPU setting, its false sends compression straight to the CPU
// codec.
bool codec_gpu_off() { return false; }

// The dictionary is keyed by Variant, so the C string is wrapped before the lookup and the value
// is converted to double for the comparisons.
double codec_metric(const Dictionary &p_metrics, const char *p_key) {
	return double(p_metrics[Variant(p_key)]);
}

} // namespace

// Runs with no save hook installed. A saver then answers ERR_UNAVAILABLE or an empty buffer, and
// the capture at the end proves that none of these calls reported an error.
TEST(ImageCodecs, SaversWithoutACodecAreUnavailableSilently) {
	const Ref<Image> image = Image::create_empty(2, 2, false, Image::FORMAT_RGBA8);
	ErrorCapture ec;
	EXPECT_EQ(image->save_png("user://a.png"), ERR_UNAVAILABLE);
	EXPECT_EQ(image->save_jpg("user://a.jpg"), ERR_UNAVAILABLE);
	EXPECT_EQ(image->save_exr("user://a.exr", true), ERR_UNAVAILABLE);
	EXPECT_EQ(image->save_dds("user://a.dds"), ERR_UNAVAILABLE);
	// The quality is not looked at before the hook.
	EXPECT_EQ(image->save_webp("user://a.webp", true, 7.0f), ERR_UNAVAILABLE);
	EXPECT_TRUE(image->save_png_to_buffer().is_empty());
	EXPECT_TRUE(image->save_jpg_to_buffer().is_empty());
	EXPECT_TRUE(image->save_exr_to_buffer().is_empty());
	EXPECT_TRUE(image->save_dds_to_buffer().is_empty());
	// A quality of -1 is out of range for lossy WebP, yet nothing is reported, so the hook is
	// tested before the quality here too.
	EXPECT_TRUE(image->save_webp_to_buffer(true, -1.0f).is_empty());
	EXPECT_TRUE(ec.empty());
}

TEST(ImageCodecs, SaversPassTheirArgumentsAndAnswerTheCodecs) {
	ImageHookScope<Image::SaveWebPFunc> webp(Image::save_webp_func, codec_save_webp);
	ImageHookScope<Image::SaveWebPBufferFunc> webp_buffer(Image::save_webp_buffer_func, codec_save_webp_buffer);
	ImageHookScope<Image::SaveJPGBufferFunc> jpg_buffer(Image::save_jpg_buffer_func, codec_save_jpg_buffer);
	const Ref<Image> image = Image::create_empty(2, 2, false, Image::FORMAT_RGBA8);
	codec_calls = CodecCalls();
	// Exactly 1.0 is accepted, because the quality range includes both of its ends.
	EXPECT_EQ(image->save_webp("user://x.webp", true, 1.0f), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(codec_calls.path, "user://x.webp");
	EXPECT_EQ(codec_calls.image, image.ptr());
	EXPECT_TRUE(codec_calls.flag);
	EXPECT_EQ(codec_calls.quality, 1.0f);
	// Lossless does not test the quality.
	EXPECT_EQ(to_std_vector(image->save_webp_to_buffer(false, 42.0f)), (std::vector<uint8_t>{ 1, 2, 3 }));
	EXPECT_EQ(codec_calls.quality, 42.0f);
	EXPECT_EQ(to_std_vector(image->save_jpg_to_buffer()), (std::vector<uint8_t>{ 4 }));
	// The call gave no quality, so 0.75 is the default argument of save_jpg_to_buffer.
	EXPECT_EQ(codec_calls.quality, 0.75f);
	EXPECT_EQ(codec_calls.count, 3);

	// One value above the range, one below and a NaN. NaN fails both comparisons, so only a test
	// written as "not inside the range" refuses it; "below 0 or above 1" would let it through.
	const float bad[] = { 1.5f, -0.1f, NAN };
	for (float quality : bad) {
		SCOPED_TRACE(quality);
		ErrorCapture ec;
		EXPECT_EQ(image->save_webp("user://x.webp", true, quality), ERR_INVALID_PARAMETER);
		EXPECT_TRUE(image->save_webp_to_buffer(true, quality).is_empty());
		// One error for each saver, in call order: index 0 comes from the path version and index 1
		// from the buffer version. They differ only in the value they return.
		ASSERT_EQ(ec.count(), 2u);
		EXPECT_EQ(ec[0].error, "Condition \"p_lossy && !(0.0f <= p_quality && p_quality <= 1.0f)\" is true. Returning: ERR_INVALID_PARAMETER");
		EXPECT_EQ(ec[1].error, "Condition \"p_lossy && !(0.0f <= p_quality && p_quality <= 1.0f)\" is true. Returning: Vector<uint8_t>()");
		EXPECT_EQ(ec[0].message.rfind("The WebP lossy quality was set to ", 0), 0u);
		EXPECT_NE(ec[0].message.find("WebP lossy quality must be between 0.0 and 1.0 (inclusive)."), std::string::npos);
	}
	// Still the three calls made before the loop, so a refused quality never reached a codec.
	EXPECT_EQ(codec_calls.count, 3);
}

TEST(ImageCodecs, BufferLoadersTakeOverTheDecodedImage) {
	ImageHookScope<Image::ImageMemLoadFunc> png(Image::_png_mem_loader_func, codec_load_mem);
	// Starts as a 1 x 1 L8 image with mipmaps, so that format, size and mipmap flag must all
	// change on a successful load, while the path set on the next line must survive it.
	Ref<Image> image = Image::create_empty(1, 1, true, Image::FORMAT_L8);
	image->set_path("res://kept.png");
	codec_calls = CodecCalls();
	ASSERT_EQ(image->load_png_from_buffer(image_test_vector({ 1, 2, 10, 20, 30, 40, 50, 60, 70, 80 })), OK);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(image->get_size(), Vector2i(1, 2));
	EXPECT_FALSE(image->has_mipmaps());
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 10, 20, 30, 40, 50, 60, 70, 80 }));
	EXPECT_EQ(image->get_path(), "res://kept.png");

	struct Case {
		const char *name;
		std::function<Error(Image &)> call;
		Error result;
		std::string error;
		std::string message;
	};
	// Only the start of the build hint is compared, since the module name that follows differs
	// from case to case.
	const std::string not_enabled = " Rebuild the engine with the build option `module_";
	// Only the PNG hook is installed. JPG and WebP then fail on a null p_loader with
	// ERR_INVALID_PARAMETER, while the module formats test their own hook and answer
	// ERR_UNAVAILABLE. The KTX case passes an empty buffer and still gets the module error, so
	// there the hook is tested before the size.
	const Case cases[] = {
		{ "empty bytes", [](Image &i) { return i.load_png_from_buffer(Vector<uint8_t>()); }, ERR_INVALID_PARAMETER, "Condition \"buffer_size == 0\" is true. Returning: ERR_INVALID_PARAMETER", "" },
		{ "not decodable", [](Image &i) { return i.load_png_from_buffer(image_test_vector({ 9, 9, 9 })); }, ERR_PARSE_ERROR, "Condition \"image.is_null()\" is true. Returning: ERR_PARSE_ERROR", "" },
		{ "no jpg codec", [](Image &i) { return i.load_jpg_from_buffer(image_test_vector({ 1 })); }, ERR_INVALID_PARAMETER, "Parameter \"p_loader\" is null.", "" },
		{ "no webp codec", [](Image &i) { return i.load_webp_from_buffer(image_test_vector({ 1 })); }, ERR_INVALID_PARAMETER, "Parameter \"p_loader\" is null.", "" },
		{ "no tga module", [](Image &i) { return i.load_tga_from_buffer(image_test_vector({ 1 })); }, ERR_UNAVAILABLE, "Parameter \"_tga_mem_loader_func\" is null.", "The TGA module isn't enabled." },
		{ "no bmp module", [](Image &i) { return i.load_bmp_from_buffer(image_test_vector({ 1 })); }, ERR_UNAVAILABLE, "Parameter \"_bmp_mem_loader_func\" is null.", "The BMP module isn't enabled." },
		{ "no ktx module", [](Image &i) { return i.load_ktx_from_buffer(Vector<uint8_t>()); }, ERR_UNAVAILABLE, "Parameter \"_ktx_mem_loader_func\" is null.", "The KTX module isn't enabled." },
		{ "no dds module", [](Image &i) { return i.load_dds_from_buffer(image_test_vector({ 1 })); }, ERR_UNAVAILABLE, "Parameter \"_dds_mem_loader_func\" is null.", "The DDS module isn't enabled." },
		{ "no svg module", [](Image &i) { return i.load_svg_from_string("<svg/>"); }, ERR_UNAVAILABLE, "Parameter \"_svg_scalable_mem_loader_func\" is null.", "The SVG module isn't enabled." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		EXPECT_EQ(c.call(*image.ptr()), c.result);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		// Compares only as many characters as the case gives. An empty expected message therefore
		// matches whatever was reported.
		EXPECT_EQ(ec.last().message.substr(0, c.message.size()), c.message);
		if (!c.message.empty()) {
			EXPECT_NE(ec.last().message.find(not_enabled), std::string::npos);
		}
		// A failed load leaves the image as it was.
		EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 10, 20, 30, 40, 50, 60, 70, 80 }));
	}
}

TEST(ImageCodecs, SvgLoadsAtTheScaleFromUtf8) {
	ImageHookScope<Image::ScalableImageMemLoadFunc> svg(Image::_svg_scalable_mem_loader_func, codec_load_svg);
	Ref<Image> image = memnew(Image);
	codec_calls = CodecCalls();
	// "\x01\x01" and four bytes; the text goes as UTF-8 without a terminator.
	const String text = String::utf8("\x01\x01\xC3\xA9\x41\x42");
	ASSERT_EQ(image->load_svg_from_string(text, 2.5f), OK);
	EXPECT_EQ(codec_calls.scale, 2.5f);
	EXPECT_EQ(codec_calls.bytes, (std::vector<uint8_t>{ 1, 1, 0xC3, 0xA9, 0x41, 0x42 }));
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 0xC3, 0xA9, 0x41, 0x42 }));

	ErrorCapture ec;
	EXPECT_EQ(image->load_svg_from_buffer(Vector<uint8_t>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Condition \"buffer_size == 0\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(image->load_svg_from_buffer(image_test_vector({ 5 })), ERR_PARSE_ERROR);
	EXPECT_EQ(ec.last().error, "Condition \"image.is_null()\" is true. Returning: ERR_PARSE_ERROR");
	// The default scale, recorded by the one-byte buffer. The empty buffer was refused before the
	// codec, so it could not have set this.
	EXPECT_EQ(codec_calls.scale, 1.0f);
}

TEST(ImageCodecs, DecompressPicksTheFamilysHook) {
	ErrorCapture ec;
	// No hooks: every format is unavailable, silently, and nothing changes.
	for (int f = 0; f < Image::FORMAT_MAX; f++) {
		Ref<Image> image = Image::create_empty(4, 4, false, Image::Format(f));
		EXPECT_EQ(image->decompress(), ERR_UNAVAILABLE) << f;
		EXPECT_EQ(image->get_format(), Image::Format(f));
	}
	EXPECT_TRUE(ec.empty());
	EXPECT_FALSE(Image::can_decompress("s3tc"));

	// All five families get a hook at once, so a format sent to the wrong one shows up as a wrong
	// name in last instead of as an unavailable codec.
	ImageHookScope<void (*)(Image *)> bc(Image::_image_decompress_bc, codec_decompress_bc);
	ImageHookScope<void (*)(Image *)> bptc(Image::_image_decompress_bptc, codec_decompress_bptc);
	ImageHookScope<void (*)(Image *)> etc1(Image::_image_decompress_etc1, codec_decompress_etc1);
	ImageHookScope<void (*)(Image *)> etc2(Image::_image_decompress_etc2, codec_decompress_etc2);
	ImageHookScope<void (*)(Image *)> astc(Image::_image_decompress_astc, codec_decompress_astc);
	for (int f = 0; f < Image::FORMAT_MAX; f++) {
		const Image::Format format = Image::Format(f);
		const char *family = "";
		// The expected family follows from the order of the Format enum. DXT5_RA_AS_RG needs its
		// own test because it lies outside the DXT1 to RGTC_RG range.
		if ((format >= Image::FORMAT_DXT1 && format <= Image::FORMAT_RGTC_RG) || format == Image::FORMAT_DXT5_RA_AS_RG) {
			family = "bc";
		} else if (format >= Image::FORMAT_BPTC_RGBA && format <= Image::FORMAT_BPTC_RGBFU) {
			family = "bptc";
		} else if (format == Image::FORMAT_ETC) {
			family = "etc1";
		} else if (format >= Image::FORMAT_ETC2_R11 && format <= Image::FORMAT_ETC2_RA_AS_RG) {
			family = "etc2";
		} else if (format >= Image::FORMAT_ASTC_4x4) {
			// This range has no upper end, so a format added after the ASTC ones would be expected
			// to use the ASTC hook until this chain is changed.
			family = "astc";
		}
		SCOPED_TRACE(utf8_of(Image::get_format_name(format)));
		Ref<Image> image = Image::create_empty(4, 4, false, format);
		codec_calls = CodecCalls();
		// A format outside all the ranges has nothing to decompress and must answer
		// ERR_UNAVAILABLE even with every hook in place.
		EXPECT_EQ(image->decompress(), family[0] ? OK : ERR_UNAVAILABLE);
		EXPECT_EQ(codec_calls.last, family);
		if (family[0]) {
			EXPECT_EQ(codec_calls.image, image.ptr());
			EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		}
	}
	EXPECT_TRUE(Image::can_decompress("s3tc"));
	EXPECT_TRUE(Image::can_decompress("bptc"));
	EXPECT_TRUE(Image::can_decompress("etc2"));
	EXPECT_TRUE(Image::can_decompress("astc"));
	// Names are matched exactly: upper case is refused, and so is "etc", although "etc2" is known.
	EXPECT_FALSE(Image::can_decompress("S3TC"));
	EXPECT_FALSE(Image::can_decompress("etc"));
	EXPECT_FALSE(Image::can_decompress(""));
}

TEST(ImageCodecs, CompressRefusals) {
	Ref<Image> image = Image::create_empty(4, 4, false, Image::FORMAT_RGBA8);
	// A solid, non-zero colour, so that the comparison with before would notice a refused call
	// that had cleared or rewritten the pixels.
	image->fill(Color(1, 0, 0, 1));
	const std::vector<uint8_t> before = image_bytes(image);
	struct Case {
		const char *name;
		std::function<Error(Image &)> call;
		Error result;
		std::vector<std::string> errors;
		std::string message;
	};
	// No compressor is installed. compress() checks mode and source against their bounds and names
	// the bad index, while compress_from_channels() answers an unknown mode with a general
	// failure. A valid mode gets as far as its null hook, and the error names that hook.
	const Case cases[] = {
		{ "mode max", [](Image &i) { return i.compress(Image::COMPRESS_MAX); }, ERR_INVALID_PARAMETER, { "Index p_mode = 5 is out of bounds (COMPRESS_MAX = 5)." }, "Invalid compress mode." },
		{ "mode -1", [](Image &i) { return i.compress(Image::CompressMode(-1)); }, ERR_INVALID_PARAMETER, { "Index p_mode = -1 is out of bounds (COMPRESS_MAX = 5)." }, "Invalid compress mode." },
		{ "source max", [](Image &i) { return i.compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_MAX); }, ERR_INVALID_PARAMETER, { "Index p_source = 3 is out of bounds (COMPRESS_SOURCE_MAX = 3)." }, "Invalid compress source." },
		{ "channels mode 5", [](Image &i) { return i.compress_from_channels(Image::COMPRESS_MAX, Image::USED_CHANNELS_RGBA); }, ERR_INVALID_PARAMETER, { "Method/function failed. Returning: ERR_INVALID_PARAMETER" }, "" },
		{ "channels mode 6", [](Image &i) { return i.compress_from_channels(Image::CompressMode(6), Image::USED_CHANNELS_RGBA); }, ERR_INVALID_PARAMETER, { "Method/function failed. Returning: ERR_INVALID_PARAMETER" }, "" },
		{ "channels mode -1", [](Image &i) { return i.compress_from_channels(Image::CompressMode(-1), Image::USED_CHANNELS_RGBA); }, ERR_INVALID_PARAMETER, { "Method/function failed. Returning: ERR_INVALID_PARAMETER" }, "" },
		{ "no s3tc", [](Image &i) { return i.compress(Image::COMPRESS_S3TC); }, ERR_UNAVAILABLE, { "Parameter \"_image_compress_bc_func\" is null." }, "" },
		{ "no etc", [](Image &i) { return i.compress(Image::COMPRESS_ETC); }, ERR_UNAVAILABLE, { "Parameter \"_image_compress_etc1_func\" is null." }, "" },
		{ "no etc2", [](Image &i) { return i.compress(Image::COMPRESS_ETC2); }, ERR_UNAVAILABLE, { "Parameter \"_image_compress_etc2_func\" is null." }, "" },
		{ "no bptc", [](Image &i) { return i.compress(Image::COMPRESS_BPTC); }, ERR_UNAVAILABLE, { "Parameter \"_image_compress_bptc_func\" is null." }, "" },
		{ "no astc", [](Image &i) { return i.compress(Image::COMPRESS_ASTC); }, ERR_UNAVAILABLE, { "Parameter \"_image_compress_astc_func\" is null." }, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		EXPECT_EQ(c.call(*image.ptr()), c.result);
		// The count is asserted first because the loop below indexes the captured errors.
		ASSERT_EQ(ec.count(), c.errors.size());
		for (size_t i = 0; i < c.errors.size(); i++) {
			EXPECT_EQ(ec[i].error, c.errors[i]);
		}
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(image_bytes(image), before);
	}

	// Without data: detect_used_channels reports, then compress_from_channels.
	Ref<Image> empty = memnew(Image);
	ErrorCapture ec;
	// Channel detection falls back to RGBA after its error, so compress() carries on and meets the
	// same empty data a second time; hence two errors from one call.
	EXPECT_EQ(empty->compress(Image::COMPRESS_S3TC), ERR_INVALID_DATA);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Condition \"data.is_empty()\" is true. Returning: USED_CHANNELS_RGBA");
	EXPECT_EQ(ec[1].error, "Condition \"data.is_empty()\" is true. Returning: ERR_INVALID_DATA");
}

TEST(ImageCodecs, CompressTriesTheGpuFirstWhereItMay) {
	// BC and BPTC get both a CPU and a GPU hook, ETC1 and ASTC only a CPU one.
	ImageHookScope<void (*)(Image *, Image::UsedChannels)> bc(Image::_image_compress_bc_func, codec_compress_bc);
	ImageHookScope<void (*)(Image *, Image::UsedChannels)> bptc(Image::_image_compress_bptc_func, codec_compress_bptc);
	ImageHookScope<void (*)(Image *)> etc1(Image::_image_compress_etc1_func, codec_compress_etc1);
	ImageHookScope<void (*)(Image *, Image::ASTCFormat)> astc(Image::_image_compress_astc_func, codec_compress_astc);
	ImageHookScope<Error (*)(Image *, Image::UsedChannels)> bc_gpu(Image::_image_compress_bc_rd_func, codec_compress_bc_gpu);
	ImageHookScope<Error (*)(Image *, Image::UsedChannels)> bptc_gpu(Image::_image_compress_bptc_rd_func, codec_compress_bptc_gpu);

	Ref<Image> rgba = Image::create_empty(4, 4, false, Image::FORMAT_RGBA8);
	rgba->fill(Color(1, 0.5f, 0, 1));
	// Half-float data makes this the HDR input, which sends BPTC to the GPU codec; the RGBA8 image
	// goes to the CPU codec even though the GPU would accept it.
	Ref<Image> hdr = Image::create_empty(4, 4, false, Image::FORMAT_RGBAH);
	struct Case {
		const char *name;
		Ref<Image> image;
		Image::CompressMode mode;
		Error gpu_answer;
		bool gpu_setting;
		std::string calls;
	};
	const Case cases[] = {
		{ "gpu takes it", rgba, Image::COMPRESS_S3TC, OK, true, "bc-gpu " },
		{ "gpu declines", rgba, Image::COMPRESS_S3TC, ERR_UNAVAILABLE, true, "bc-gpu bc " },
		{ "setting off", rgba, Image::COMPRESS_S3TC, OK, false, "bc " },
		{ "bptc gpu only for hdr", rgba, Image::COMPRESS_BPTC, OK, true, "bptc " },
		{ "bptc gpu for hdr", hdr, Image::COMPRESS_BPTC, OK, true, "bptc-gpu " },
		{ "etc has no gpu path", rgba, Image::COMPRESS_ETC, OK, true, "etc1 " },
		{ "astc", rgba, Image::COMPRESS_ASTC, OK, true, "astc " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// With no query installed the GPU is allowed, so the cases with the setting on pass null.
		// The others install a query that answers false.
		ImageHookScope<bool (*)()> setting(Image::compress_with_gpu_query, c.gpu_setting ? nullptr : codec_gpu_off);
		codec_calls = CodecCalls();
		// Must follow the reset, which puts the answer back to ERR_UNAVAILABLE.
		codec_calls.gpu_answer = c.gpu_answer;
		// The result is OK even when the GPU declines, because the CPU codec then does the work
		// and the GPU's error is not passed on.
		EXPECT_EQ(c.image->compress(c.mode, Image::COMPRESS_SOURCE_GENERIC, Image::ASTC_FORMAT_8x8), OK);
		EXPECT_EQ(codec_calls.last, c.calls);
	}
	// The channels reach the compressor; the ASTC block size reaches its own.
	codec_calls = CodecCalls();
	// The GPU has to decline here, because only the CPU codec records the channels.
	codec_calls.gpu_answer = ERR_UNAVAILABLE;
	EXPECT_EQ(rgba->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_NORMAL), OK);
	// A normal map source asks for two channels whatever the pixels hold; this image uses red and
	// green in any case, and the L8 case of the next test shows the rule by itself.
	EXPECT_EQ(codec_calls.channels, Image::USED_CHANNELS_RG);
	EXPECT_EQ(rgba->compress(Image::COMPRESS_ASTC, Image::COMPRESS_SOURCE_GENERIC, Image::ASTC_FORMAT_8x8), OK);
	EXPECT_EQ(codec_calls.channels, Image::ASTC_FORMAT_8x8);
}

TEST(ImageCodecs, DetectUsedChannels) {
	struct Case {
		const char *name;
		Ref<Image> image;
		Image::CompressSource source;
		Image::UsedChannels channels;
	};
	auto filled = [](Image::Format p_format, const Color &p_color) {
		Ref<Image> image = Image::create_empty(3, 2, false, p_format);
		image->fill(p_color);
		return image;
	};
	// Grey and opaque but for the last pixel in scan order, (2, 1) of a 3 x 2 image. The alpha is
	// found only if the scan runs to the end.
	Ref<Image> mixed = filled(Image::FORMAT_RGBA8, Color(0.5f, 0.5f, 0.5f, 1));
	mixed->set_pixel(2, 1, Color(0.5f, 0.5f, 0.5f, 0.5f));
	Ref<Image> nan = filled(Image::FORMAT_RGBF, Color(0.5f, 0.5f, 0.5f));
	// NaN compares unequal to everything, itself included, so this pixel does not pass as grey,
	// and its blue of 0.5 makes the answer RGB.
	nan->set_pixel(1, 0, Color(NAN, 0.5f, 0.5f));
	// Two rules come before the pixels: a normal source gives RG, and the single-channel formats
	// L8, R8 and RH keep their own layout. Otherwise equal red, green and blue count as luminance,
	// and the highest channel in use sets the answer: (1, 0.5, 0) gives RG and (1, 0, 0) gives R.
	// An sRGB source does not drop colour channels, so the same red gives RGB.
	const Case cases[] = {
		{ "L8", filled(Image::FORMAT_L8, Color(1, 1, 1)), Image::COMPRESS_SOURCE_SRGB, Image::USED_CHANNELS_L },
		{ "R8", filled(Image::FORMAT_R8, Color(1, 1, 1)), Image::COMPRESS_SOURCE_SRGB, Image::USED_CHANNELS_R },
		{ "RH", filled(Image::FORMAT_RH, Color(1, 1, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_R },
		{ "normal", filled(Image::FORMAT_L8, Color(1, 1, 1)), Image::COMPRESS_SOURCE_NORMAL, Image::USED_CHANNELS_RG },
		{ "grey RGB", filled(Image::FORMAT_RGB8, Color(0.3f, 0.3f, 0.3f)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_L },
		{ "grey alpha", mixed, Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_LA },
		{ "LA8 is not an alpha format but its alpha counts", filled(Image::FORMAT_LA8, Color(1, 1, 1, 0.5f)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_LA },
		{ "RGBA", filled(Image::FORMAT_RGBA8, Color(1, 0, 0, 0.5f)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_RGBA },
		{ "RGB", filled(Image::FORMAT_RGBA8, Color(0, 0, 1, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_RGB },
		{ "RG", filled(Image::FORMAT_RGB8, Color(1, 0.5f, 0)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_RG },
		{ "R", filled(Image::FORMAT_RG8, Color(1, 0, 0)), Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_R },
		{ "sRGB keeps three", filled(Image::FORMAT_RG8, Color(1, 0, 0)), Image::COMPRESS_SOURCE_SRGB, Image::USED_CHANNELS_RGB },
		{ "NaN is a colour", nan, Image::COMPRESS_SOURCE_GENERIC, Image::USED_CHANNELS_RGB },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture ec;
		EXPECT_EQ(c.image->detect_used_channels(c.source), c.channels);
		EXPECT_TRUE(ec.empty());
	}
	ErrorCapture ec;
	// Compressed data cannot be scanned, so the answer is RGBA, the one that gives up no channel,
	// along with an error.
	EXPECT_EQ(Image::create_empty(4, 4, false, Image::FORMAT_DXT1)->detect_used_channels(), Image::USED_CHANNELS_RGBA);
	EXPECT_EQ(ec.last().error, "Condition \"is_compressed()\" is true. Returning: USED_CHANNELS_RGBA");
}

TEST(ImageCodecs, MetricsOfTheWorkedExample) {
	// White and black, both opaque, differ by 255, 255, 255 and 0. The mean is 765 / 4 = 191.25,
	// the mean square 3 * 65025 / 4 = 48768.75 and its root about 220.836. The peak ratio is 20 *
	// log10(255 / 220.836), about 1.2494.
	const Ref<Image> white = image_from_bytes(1, 1, Image::FORMAT_RGBA8, { 255, 255, 255, 255 });
	const Ref<Image> black = image_from_bytes(1, 1, Image::FORMAT_RGBA8, { 0, 0, 0, 255 });
	const Dictionary plain = white->compute_image_metrics(black, false);
	EXPECT_EQ(codec_metric(plain, "max"), 255.0);
	EXPECT_EQ(codec_metric(plain, "mean"), 191.25);
	EXPECT_EQ(codec_metric(plain, "mean_squared"), 48768.75);
	EXPECT_NEAR(codec_metric(plain, "root_mean_squared"), 220.836, 1e-3);
	EXPECT_NEAR(codec_metric(plain, "peak_snr"), 1.2494, 1e-4);
	const Array keys = plain.keys();
	// The key order is checked too, with max first and peak_snr last.
	ASSERT_EQ(keys.size(), 5);
	EXPECT_EQ(String(keys[0]), "max");
	EXPECT_EQ(String(keys[4]), "peak_snr");

	// Luma gives one difference per pixel instead of four. Here it is 255, so mean and root are
	// both 255 and the ratio is 20 * log10(1) = 0.
	const Dictionary luma = white->compute_image_metrics(black, true);
	EXPECT_EQ(codec_metric(luma, "max"), 255.0);
	EXPECT_EQ(codec_metric(luma, "mean"), 255.0);
	EXPECT_EQ(codec_metric(luma, "mean_squared"), 65025.0);
	EXPECT_EQ(codec_metric(luma, "root_mean_squared"), 255.0);
	EXPECT_EQ(codec_metric(luma, "peak_snr"), 0.0);

	// Equal images; only the common top-left region counts.
	Ref<Image> big = Image::create_empty(3, 3, false, Image::FORMAT_RGBAF);
	big->fill(Color(1, 1, 1, 1));
	// Lies outside the single pixel that both images share, so it must not count; otherwise max
	// would be 255.
	big->set_pixel(2, 2, Color(0, 0, 0, 0));
	const Dictionary same = big->compute_image_metrics(white, false);
	EXPECT_EQ(codec_metric(same, "max"), 0.0);
	EXPECT_EQ(codec_metric(same, "mean"), 0.0);
	// A mean square of 0 would divide by zero, so equal images report 1e10 in place of infinity.
	EXPECT_EQ(codec_metric(same, "peak_snr"), 1e10);
	// Neither input changes.
	EXPECT_EQ(big->get_pixel(2, 2), Color(0, 0, 0, 0));
}

TEST(ImageCodecs, MetricsRefusals) {
	const Ref<Image> rgba = image_from_bytes(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	ErrorCapture ec;
	const Dictionary null_other = rgba->compute_image_metrics(Ref<Image>(), false);
	EXPECT_EQ(ec.last().error, "Condition \"p_compared_image.is_null()\" is true. Returning: result");
	// A refusal of this kind returns the result as it was first filled, with an infinite error and
	// a ratio of 0, so a caller that ignores the error sees the worst match and not a perfect one.
	EXPECT_EQ(codec_metric(null_other, "max"), INFINITY);
	EXPECT_EQ(codec_metric(null_other, "peak_snr"), 0.0);

	// No BC decompressor is installed, so decompression fails, and the five starting values come
	// back as for a null image.
	const Dictionary compressed = Image::create_empty(4, 4, false, Image::FORMAT_DXT1)->compute_image_metrics(rgba, false);
	EXPECT_EQ(ec.last().error, "Condition \"err != OK\" is true. Returning: result");
	EXPECT_EQ(compressed.size(), 5);

	const Ref<Image> half = Image::create_empty(1, 1, false, Image::FORMAT_RGBAH);
	half->compute_image_metrics(rgba, false);
	EXPECT_EQ(ec.last().message, "Metrics on HDR images are not supported.");
	// The error texts call the image the method runs on compared_image and the argument
	// source_image, as the swapped call below shows.
	EXPECT_EQ(ec.last().error, "Condition \"(compared_image->get_format() >= Image::FORMAT_RH) && (compared_image->get_format() <= Image::FORMAT_RGBE9995)\" is true. Returning: result");
	rgba->compute_image_metrics(half, false);
	EXPECT_EQ(ec.last().error, "Condition \"(source_image->get_format() >= Image::FORMAT_RH) && (source_image->get_format() <= Image::FORMAT_RGBE9995)\" is true. Returning: result");

	// Float images pass the format test; values above 1 are refused per channel.
	Ref<Image> bright = Image::create_empty(1, 1, false, Image::FORMAT_RGBAF);
	bright->fill(Color(0.5f, 2, 0.5f, 1));
	ec.clear();
	// Unlike the refusals above, this one returns an empty dictionary, because it is raised in the
	// middle of the pixels. Red is 0.5 and passes, so green is the first channel to fail.
	EXPECT_TRUE(rgba->compute_image_metrics(bright, false).is_empty());
	EXPECT_EQ(ec.last().error, "Condition \"color_b.g > 1.0f\" is true. Returning: Dictionary()");
	EXPECT_EQ(ec.last().message, "Can't compare HDR colors.");
	// With luma only red is tested; green clamps.
	ec.clear();
	EXPECT_EQ(rgba->compute_image_metrics(bright, true).size(), 5);
	EXPECT_TRUE(ec.empty());

	// No common pixels: no differences (not 0 / 0).
	const Dictionary none = rgba->compute_image_metrics(memnew(Image), false);
	EXPECT_EQ(codec_metric(none, "mean"), 0.0);
	EXPECT_EQ(codec_metric(none, "mean_squared"), 0.0);
	EXPECT_EQ(codec_metric(none, "peak_snr"), 1e10);
}

TEST(ImageCodecs, CompressedMetricsDecompressCopies) {
	ImageHookScope<void (*)(Image *)> bc(Image::_image_decompress_bc, codec_decompress_bc);
	const Ref<Image> dxt = Image::create_empty(4, 4, false, Image::FORMAT_DXT1);
	std::vector<uint8_t> bytes(64, 128);
	// Makes the first pixel 0 in all four channels, while the fake decompressor turns the other
	// image into 128 throughout. Four of the 64 channel values then differ by 128, so max is 128
	// and the mean is 4 * 128 / 64 = 8.
	std::fill(bytes.begin(), bytes.begin() + 4, 0);
	const Ref<Image> grey = image_from_bytes(4, 4, Image::FORMAT_RGBA8, bytes);
	const Dictionary metrics = dxt->compute_image_metrics(grey, false);
	// The decompressor rewrites the image it is given, so an unchanged format proves that the
	// metrics worked on a copy.
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_DXT1);
	EXPECT_EQ(codec_metric(metrics, "max"), 128.0);
	EXPECT_DOUBLE_EQ(codec_metric(metrics, "mean"), 128.0 * 4 / 64);
}
