#pragma once

// Image: a picture in memory: a rectangle of pixels in one of 39 formats, optionally followed by
// its whole mipmap chain, all in one copy-on-write byte buffer (level 0, then level 1, 2, ...
// down to 1 x 1, without gaps). Textures, fonts, the renderers, the codec modules and scripts
// share it through Ref<Image>.
//
// The five fields always agree: a non-empty image has 1 <= width, height <= 2^24, at most 2^28
// pixels, a format below FORMAT_MAX, and exactly `get_image_data_size` bytes. Every operation
// that replaces pixels builds the new buffer first and takes it over at the end, so a failed
// call leaves the image as it was and other holders of the old buffer keep their bytes.
//
// Threads: no lock. One image may be read by several threads while nobody writes it; writers
// are serialised by their users. The codec hooks are written only while modules initialise
// and shut down on the main thread.
//
//   Ref<Image> image = Image::create_empty(256, 256, true, Image::FORMAT_RGBA8);
//   image->fill(Color(1, 0, 0));
//   image->generate_mipmaps();
//   image->resize(64, 64, Image::INTERPOLATE_LANCZOS);

#include "core/io/resource.h"
#include "core/templates/vector.h"

struct Color;
struct Rect2i;
struct Vector2i;
class Dictionary;
class String;
enum ClockDirection : int;

class Image : public Resource {
	NMCLASS(Image, Resource);

public:
	static constexpr int MAX_WIDTH = 1 << 24;
	static constexpr int MAX_HEIGHT = 1 << 24;
	/// The most pixels of level 0 (width x height); not script-visible.
	static constexpr int MAX_PIXELS = 1 << 28;

	enum Format : int32_t {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_RGBA4444,
		FORMAT_RGB565,
		FORMAT_RF,
		FORMAT_RGF,
		FORMAT_RGBF,
		FORMAT_RGBAF,
		FORMAT_RH,
		FORMAT_RGH,
		FORMAT_RGBH,
		FORMAT_RGBAH,
		FORMAT_RGBE9995,
		FORMAT_DXT1,
		FORMAT_DXT3,
		FORMAT_DXT5,
		FORMAT_RGTC_R,
		FORMAT_RGTC_RG,
		FORMAT_BPTC_RGBA,
		FORMAT_BPTC_RGBF,
		FORMAT_BPTC_RGBFU,
		FORMAT_ETC,
		FORMAT_ETC2_R11,
		FORMAT_ETC2_R11S,
		FORMAT_ETC2_RG11,
		FORMAT_ETC2_RG11S,
		FORMAT_ETC2_RGB8,
		FORMAT_ETC2_RGBA8,
		FORMAT_ETC2_RGB8A1,
		FORMAT_ETC2_RA_AS_RG,
		FORMAT_DXT5_RA_AS_RG,
		FORMAT_ASTC_4x4,
		FORMAT_ASTC_4x4_HDR,
		FORMAT_ASTC_8x8,
		FORMAT_ASTC_8x8_HDR,
		FORMAT_MAX,
	};

	enum Interpolation : int32_t {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
		INTERPOLATE_TRILINEAR,
		INTERPOLATE_LANCZOS,
	};

	enum AlphaMode : int32_t {
		ALPHA_NONE,
		ALPHA_BIT,
		ALPHA_BLEND,
	};

	enum CompressMode : int32_t {
		COMPRESS_S3TC,
		COMPRESS_ETC,
		COMPRESS_ETC2,
		COMPRESS_BPTC,
		COMPRESS_ASTC,
		COMPRESS_MAX,
	};

	enum CompressSource : int32_t {
		COMPRESS_SOURCE_GENERIC,
		COMPRESS_SOURCE_SRGB,
		COMPRESS_SOURCE_NORMAL,
		COMPRESS_SOURCE_MAX,
	};

	enum UsedChannels : int32_t {
		USED_CHANNELS_L,
		USED_CHANNELS_LA,
		USED_CHANNELS_R,
		USED_CHANNELS_RG,
		USED_CHANNELS_RGB,
		USED_CHANNELS_RGBA,
	};

	enum ASTCFormat : int32_t {
		ASTC_FORMAT_4x4,
		ASTC_FORMAT_8x8,
	};

	enum Image3DValidateError : int32_t {
		VALIDATE_3D_OK,
		VALIDATE_3D_ERR_EMPTY_IMAGE,
		VALIDATE_3D_ERR_MISSING_IMAGES,
		VALIDATE_3D_ERR_TOO_MANY_IMAGES,
		VALIDATE_3D_ERR_SIZE_MISMATCH,
		VALIDATE_3D_ERR_FORMAT_MISMATCH,
		VALIDATE_3D_ERR_HAS_MIPMAPS,
	};

	// ---- Codec hooks: null until a codec module stores its function; every user tests them ----

	typedef Error (*SavePNGFunc)(const String &p_path, const Ref<Image> &p_img);
	typedef Vector<uint8_t> (*SavePNGBufferFunc)(const Ref<Image> &p_img);
	typedef Error (*SaveJPGFunc)(const String &p_path, const Ref<Image> &p_img, float p_quality);
	typedef Vector<uint8_t> (*SaveJPGBufferFunc)(const Ref<Image> &p_img, float p_quality);
	typedef Error (*SaveEXRFunc)(const String &p_path, const Ref<Image> &p_img, bool p_grayscale);
	typedef Vector<uint8_t> (*SaveEXRBufferFunc)(const Ref<Image> &p_img, bool p_grayscale);
	typedef Error (*SaveDDSFunc)(const String &p_path, const Ref<Image> &p_img);
	typedef Vector<uint8_t> (*SaveDDSBufferFunc)(const Ref<Image> &p_img);
	typedef Error (*SaveWebPFunc)(const String &p_path, const Ref<Image> &p_img, bool p_lossy, float p_quality);
	typedef Vector<uint8_t> (*SaveWebPBufferFunc)(const Ref<Image> &p_img, bool p_lossy, float p_quality);
	/// Decodes a whole encoded file held in memory; null when the bytes cannot be decoded.
	typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_data, int p_size);
	typedef Ref<Image> (*ScalableImageMemLoadFunc)(const uint8_t *p_data, int p_size, float p_scale);
	typedef Vector<uint8_t> (*WebPLossyPackFunc)(const Ref<Image> &p_image, float p_quality);
	typedef Vector<uint8_t> (*PackFunc)(const Ref<Image> &p_image);
	typedef Ref<Image> (*UnpackFunc)(const Vector<uint8_t> &p_buffer);
	typedef Ref<Image> (*UnpackPtrFunc)(const uint8_t *p_data, int p_size);

	static inline SavePNGFunc save_png_func = nullptr;
	static inline SavePNGBufferFunc save_png_buffer_func = nullptr;
	static inline SaveJPGFunc save_jpg_func = nullptr;
	static inline SaveJPGBufferFunc save_jpg_buffer_func = nullptr;
	static inline SaveEXRFunc save_exr_func = nullptr;
	static inline SaveEXRBufferFunc save_exr_buffer_func = nullptr;
	static inline SaveDDSFunc save_dds_func = nullptr;
	static inline SaveDDSBufferFunc save_dds_buffer_func = nullptr;
	static inline SaveWebPFunc save_webp_func = nullptr;
	static inline SaveWebPBufferFunc save_webp_buffer_func = nullptr;

	static inline ImageMemLoadFunc _png_mem_loader_func = nullptr;
	static inline ImageMemLoadFunc _png_mem_unpacker_func = nullptr;
	static inline ImageMemLoadFunc _jpg_mem_loader_func = nullptr;
	static inline ImageMemLoadFunc _webp_mem_loader_func = nullptr;
	static inline ImageMemLoadFunc _tga_mem_loader_func = nullptr;
	static inline ImageMemLoadFunc _bmp_mem_loader_func = nullptr;
	static inline ImageMemLoadFunc _ktx_mem_loader_func = nullptr;
	static inline ImageMemLoadFunc _dds_mem_loader_func = nullptr;
	static inline ScalableImageMemLoadFunc _svg_scalable_mem_loader_func = nullptr;

	/// Compressors replace the image's data and format in place; the two GPU forms answer OK
	/// when they compressed and leave the image unchanged otherwise.
	static inline void (*_image_compress_bc_func)(Image *, UsedChannels) = nullptr;
	static inline void (*_image_compress_bptc_func)(Image *, UsedChannels) = nullptr;
	static inline void (*_image_compress_etc1_func)(Image *) = nullptr;
	static inline void (*_image_compress_etc2_func)(Image *, UsedChannels) = nullptr;
	static inline void (*_image_compress_astc_func)(Image *, ASTCFormat) = nullptr;
	static inline Error (*_image_compress_bptc_rd_func)(Image *, UsedChannels) = nullptr;
	static inline Error (*_image_compress_bc_rd_func)(Image *, UsedChannels) = nullptr;
	/// Decompressors replace data and format with an uncompressed equivalent of the same size
	/// and mipmap flag.
	static inline void (*_image_decompress_bc)(Image *) = nullptr;
	static inline void (*_image_decompress_bptc)(Image *) = nullptr;
	static inline void (*_image_decompress_etc1)(Image *) = nullptr;
	static inline void (*_image_decompress_etc2)(Image *) = nullptr;
	static inline void (*_image_decompress_astc)(Image *) = nullptr;

	static inline WebPLossyPackFunc webp_lossy_packer = nullptr;
	static inline PackFunc webp_lossless_packer = nullptr;
	static inline UnpackFunc webp_unpacker = nullptr;
	static inline PackFunc png_packer = nullptr;
	static inline UnpackFunc png_unpacker = nullptr;
	static inline UnpackFunc basis_universal_unpacker = nullptr;
	static inline UnpackPtrFunc basis_universal_unpacker_ptr = nullptr;

	// ---- Hooks of the layers above, installed when they start ----

	/// Answers the project setting "rendering/textures/vram_compression/compress_with_gpu"
	/// (with its feature overrides). Installed by the project settings; null reads as true,
	/// the default the rendering server registers.
	static inline bool (*compress_with_gpu_query)() = nullptr;
	/// Turns a "uid://" text into the path it names. Installed by the resource identifier
	/// table; null leaves every path as it is.
	static inline String (*ensure_path_func)(const String &p_path) = nullptr;

	// ---- Formats (static, pure) ----

	/// Bytes per pixel (1 for every compressed format, 0 from FORMAT_MAX on).
	static int get_format_pixel_size(Format p_format);
	/// Right shift that turns pixels x pixel size into bytes (1: 4 bits a pixel, 2: 2 bits).
	static int get_format_pixel_rshift(Format p_format);
	/// Edge of a compression block in pixels (1 for uncompressed formats).
	static int get_format_block_size(Format p_format);
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);
	static bool is_format_compressed(Format p_format) { return p_format >= FORMAT_DXT1; }
	/// The stored name ("RGBA8", "RGBA5551", ...); an index report and "" out of range.
	static String get_format_name(Format p_format);

	// ---- Sizes and layout (static; usable before an image exists) ----

	/// Bytes of levels 0 to p_mipmaps (every level when negative), with the count of levels
	/// after level 0 in `r_mipmaps` and the dimensions of the level after the last counted one
	/// (of the last level when p_mipmaps is negative) in the optional outputs. Never
	/// overflows: a size past the 64-bit range saturates.
	static int64_t _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1, int *r_mm_width = nullptr, int *r_mm_height = nullptr);
	/// Bytes of level 0, or of the whole chain when p_mipmaps is set.
	static int64_t get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps = false);
	/// Levels after level 0 in a full chain.
	static int get_image_required_mipmaps(int p_width, int p_height, Format p_format);
	/// Offset of a level (0 for levels <= 0), levels halving with a floor of 1.
	static int64_t get_image_mipmap_offset(int p_width, int p_height, Format p_format, int p_mipmap);
	static int64_t get_image_mipmap_offset_and_dimensions(int p_width, int p_height, Format p_format, int p_mipmap, int &r_w, int &r_h);

	// ---- Size and layout of this image ----

	int get_width() const { return width; }
	int get_height() const { return height; }
	Vector2i get_size() const;
	Format get_format() const { return format; }
	bool has_mipmaps() const { return mipmaps; }
	bool is_empty() const { return data.is_empty(); }
	bool is_compressed() const { return is_format_compressed(format); }
	/// Levels after level 0; 0 without mipmaps.
	int get_mipmap_count() const;
	/// Offset of a level from 0 to `get_mipmap_count`; an index report and -1 otherwise.
	int64_t get_mipmap_offset(int p_mipmap) const;
	/// Offset and bytes of a level (levels halve with a floor of the block size). Nothing is
	/// checked: a negative level gives offset 0 and size 0.
	void get_mipmap_offset_and_size(int p_mipmap, int64_t &r_ofs, int64_t &r_size) const;
	void get_mipmap_offset_size_and_dimensions(int p_mipmap, int64_t &r_ofs, int64_t &r_size, int &r_w, int &r_h) const;

	// ---- Creation and the buffer ----

	/// A zero-filled buffer of the right size; each bad argument is reported and leaves the
	/// image unchanged.
	void initialize_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	/// Takes the vector (shared) once its size is exactly right; otherwise reports.
	void initialize_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data);
	void set_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data);
	/// The buffer, shared.
	Vector<uint8_t> get_data() const { return data; }
	int64_t get_data_size() const { return data.size(); }
	const uint8_t *ptr() const { return data.ptr(); }
	/// Makes the buffer private first.
	uint8_t *ptrw() { return data.ptrw(); }

	/// A new image with a zero-filled buffer; never null (empty when the arguments fail).
	static Ref<Image> create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	/// A new image taking the vector; never null.
	static Ref<Image> create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data);

	/// Format, size, mipmap flag and the shared buffer of another image.
	void copy_internals_from(const Ref<Image> &p_image);

	// ---- Stored form: the setter and getter of the storage property "data" ----

	/// "width", "height", "format" (the name string), "mipmaps", "data", in that order.
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

	// ---- 3D textures ----

	/// Whether the list is exactly the slices of a 3D texture of that format and size: all
	/// slices of level 0, then of level 1 (each level halving all three sides) ...
	static Image3DValidateError validate_3d_image(Format p_format, int p_width, int p_height, int p_depth, bool p_mipmaps, const Vector<Ref<Image>> &p_images);
	static String get_3d_image_validation_error_text(Image3DValidateError p_error);

	// ---- Pixels of level 0 (image_pixels.cpp) ----

	/// Coordinates outside the image are reported (index) and read as Color() / not written.
	Color get_pixel(int p_x, int p_y) const;
	Color get_pixelv(const Vector2i &p_point) const;
	void set_pixel(int p_x, int p_y, const Color &p_color);
	void set_pixelv(const Vector2i &p_point, const Color &p_color);
	void fill(const Color &p_color);
	/// The part of the rectangle (made positive) inside the image.
	void fill_rect(const Rect2i &p_rect, const Color &p_color);

	// ---- Conversion (image_convert.cpp) ----

	/// Rewrites every level in another uncompressed format; compressed formats are refused.
	void convert(Format p_new_format);
	/// RGBA8 only: every pixel (R, G, B, A) of every level becomes (R, A, 0, 255).
	void convert_ra_rgba8_to_rg();

	// ---- Resizing (image_resize.cpp) ----

	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	/// Up to the next powers of two (both the larger one when p_square).
	void resize_to_po2(bool p_square = false, Interpolation p_interpolation = INTERPOLATE_BILINEAR);

	// ---- Mipmaps (image_mipmaps.cpp) ----

	/// Every level from the one above with a 2 x 2 box filter; with p_renormalize the RGB of
	/// each pixel is made a unit vector again (normal maps).
	Error generate_mipmaps(bool p_renormalize = false);
	void clear_mipmaps();
	/// Halves the image: drops level 0 when there is a chain, else filters it.
	void shrink_x2();
	/// A new image holding one level (0 to `get_mipmap_count`; others are reported).
	Ref<Image> get_image_from_mipmap(int p_mipmap) const;

	static void average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d);
	static void average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d);
	static void average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d);
	static void average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d);
	static void renormalize_uint8(uint8_t *p_rgb);
	static void renormalize_float(float *p_rgb);
	static void renormalize_half(uint16_t *p_rgb);
	static void renormalize_rgbe9995(uint32_t *p_rgb);

	// ---- Regions and orientation of level 0 (image_regions.cpp) ----

	/// The smallest rectangle holding every pixel whose alpha is above 0.
	Rect2i get_used_rect() const;
	Ref<Image> get_region(const Rect2i &p_region) const;
	/// Copies a rectangle of another image of the same format; both sides are clipped.
	void blit_rect(const Ref<Image> &p_src, const Rect2i &p_src_rect, const Vector2i &p_dest);
	/// As blit_rect, where the mask (as large as the source) has an alpha other than 0.
	void blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2i &p_src_rect, const Vector2i &p_dest);
	/// Composites the source over this image (Color::blend), where the source alpha is not 0.
	void blend_rect(const Ref<Image> &p_src, const Rect2i &p_src_rect, const Vector2i &p_dest);
	void blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2i &p_src_rect, const Vector2i &p_dest);
	/// Replaces the image with a window of it; past the right or bottom edge it pads with zero.
	void crop_from_point(int p_x, int p_y, int p_width, int p_height);
	void crop(int p_width, int p_height);
	void rotate_90(ClockDirection p_direction);
	void rotate_180();
	void flip_x();
	void flip_y();

	// ---- Colour and channels (image_color.cpp) ----

	bool is_invisible() const;
	AlphaMode detect_alpha() const;
	void fix_alpha_edges();
	void premultiply_alpha();
	void srgb_to_linear();
	void linear_to_srgb();
	void normal_map_to_xy();
	/// A new RGB8 image in sRGB from an RGBE9995 one; null on failure.
	Ref<Image> rgbe_to_srgb();
	void bump_map_to_normal_map(float p_bump_scale = 1.0f);
	void adjust_bcs(float p_brightness, float p_contrast, float p_saturation);

	// ---- Codecs, compression and metrics (image_codecs.cpp) ----

	Error save_png(const String &p_path) const;
	Vector<uint8_t> save_png_to_buffer() const;
	Error save_jpg(const String &p_path, float p_quality = 0.75f) const;
	Vector<uint8_t> save_jpg_to_buffer(float p_quality = 0.75f) const;
	Error save_exr(const String &p_path, bool p_grayscale = false) const;
	Vector<uint8_t> save_exr_to_buffer(bool p_grayscale = false) const;
	Error save_dds(const String &p_path) const;
	Vector<uint8_t> save_dds_to_buffer() const;
	Error save_webp(const String &p_path, bool p_lossy = false, float p_quality = 0.75f) const;
	Vector<uint8_t> save_webp_to_buffer(bool p_lossy = false, float p_quality = 0.75f) const;

	/// Fills this image from a file through the image loaders.
	Error load(const String &p_path);
	static Ref<Image> load_from_file(const String &p_path);
	Error load_png_from_buffer(const Vector<uint8_t> &p_array);
	Error load_jpg_from_buffer(const Vector<uint8_t> &p_array);
	Error load_webp_from_buffer(const Vector<uint8_t> &p_array);
	Error load_tga_from_buffer(const Vector<uint8_t> &p_array);
	Error load_bmp_from_buffer(const Vector<uint8_t> &p_array);
	Error load_ktx_from_buffer(const Vector<uint8_t> &p_array);
	Error load_dds_from_buffer(const Vector<uint8_t> &p_array);
	Error load_svg_from_buffer(const Vector<uint8_t> &p_array, float p_scale = 1.0f);
	Error load_svg_from_string(const String &p_svg_str, float p_scale = 1.0f);

	Error compress(CompressMode p_mode, CompressSource p_source = COMPRESS_SOURCE_GENERIC, ASTCFormat p_astc_format = ASTC_FORMAT_4x4);
	Error compress_from_channels(CompressMode p_mode, UsedChannels p_channels, ASTCFormat p_astc_format = ASTC_FORMAT_4x4);
	/// Through the decompression hook of the format's family; ERR_UNAVAILABLE when none applies.
	Error decompress();
	/// "astc", "bptc", "etc2" or "s3tc": whether that family's decompressor is stored.
	static bool can_decompress(const String &p_format_tag);
	UsedChannels detect_used_channels(CompressSource p_source = COMPRESS_SOURCE_GENERIC) const;
	/// "max", "mean", "mean_squared", "root_mean_squared" and "peak_snr" of the differences.
	Dictionary compute_image_metrics(const Ref<Image> &p_compared_image, bool p_luma_metric);

	// ---- Script-facing interface (image_bind.cpp) ----

	Image();
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const Vector<uint8_t> &p_data);
	/// Decodes PNG, JPEG or WebP bytes through the codec hooks, tried in that order.
	Image(const uint8_t *p_mem_png_jpg, int p_len);
	~Image() override;

protected:
	/// Binds the methods of the script table (image_script.h) and the storage property "data".
	static void _bind_methods();
	Ref<Resource> _duplicate(const DuplicateParams &p_params) const override;

private:
	// Pixel decoding and encoding of the uncompressed formats (the reports for compressed
	// ones name these two).
	Color _get_color_at_ofs(const uint8_t *p_ptr, uint32_t p_ofs) const;
	void _set_color_at_ofs(uint8_t *p_ptr, uint32_t p_ofs, const Color &p_color);

	// Offset and dimensions of a level, levels halving with a floor of the block size.
	void _get_mipmap_offset_and_size(int p_mipmap, int64_t &r_offset, int &r_width, int &r_height) const;
	Error _load_from_buffer(const Vector<uint8_t> &p_array, ImageMemLoadFunc p_loader);
	// Takes over format, size, mipmap flag and data of another image (the buffer shared).
	void _take_over(Image &p_from);

	Format format = FORMAT_L8;
	Vector<uint8_t> data;
	int width = 0;
	int height = 0;
	bool mipmaps = false;

};
