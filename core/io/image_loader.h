#pragma once

// Image loaders: ImageFormatLoader decodes one encoded format (each codec module supplies one),
// ImageFormatLoaderExtension is the form scripts and native extensions implement, ImageLoader
// keeps the registered loaders and picks them by file extension, and ResourceFormatLoaderImage
// reads the engine's image resource file ("NMIM" header, format name, encoded payload).
//
// Threads: the loader list takes no lock. It changes only on the main thread (start-up, module
// initialisation, shut-down, scripts registering loaders) while no load runs; loads only read it.
//
//   ImageLoader::add_image_format_loader(png_loader);
//   Error err = ImageLoader::load_image("res://icon.png", image);

#include "core/io/image.h"

class FileAccess;
template <typename T, typename A>
class List;

class ImageFormatLoader : public RefCounted {
	NMCLASS(ImageFormatLoader, RefCounted);

public:
	/// Bit flags; they combine and travel as one integer.
	enum LoaderFlags : int32_t {
		FLAG_NONE = 0,
		FLAG_FORCE_LINEAR = 1,
		FLAG_CONVERT_COLORS = 2,
	};

	/// Decodes the encoded image the file delivers from its position (the rest of the file)
	/// into `p_image`, replacing its size, format, mipmap flag and data. OK; ERR_FILE_UNRECOGNIZED
	/// when the bytes are not of this loader's format (another loader may try); another error.
	/// `p_scale` sizes scalable formats; raster loaders ignore it.
	virtual Error load_image(Ref<Image> p_image, Ref<FileAccess> p_fileaccess, LoaderFlags p_flags = FLAG_NONE, float p_scale = 1.0f) = 0;
	/// Appends the extensions this loader answers for, without the dot ("png").
	virtual void get_recognized_extensions(List<String, DefaultAllocator> *p_extensions) const = 0;
	/// Whether the extension is one of the recognised ones, compared without regard to case.
	bool recognize(const String &p_extension) const;

	~ImageFormatLoader() override {}
};

/// A loader implemented by a script through "_get_recognized_extensions" and "_load_image".
class ImageFormatLoaderExtension : public ImageFormatLoader {
	NMCLASS(ImageFormatLoaderExtension, ImageFormatLoader);

public:
	/// Without a "_load_image" answer: ERR_UNAVAILABLE.
	Error load_image(Ref<Image> p_image, Ref<FileAccess> p_fileaccess, LoaderFlags p_flags = FLAG_NONE, float p_scale = 1.0f) override;
	/// Without a "_get_recognized_extensions" answer the list stays as it was.
	void get_recognized_extensions(List<String, DefaultAllocator> *p_extensions) const override;

	/// Registers this loader with ImageLoader (at the end of the list).
	void add_format_loader();
	/// Removes the first registration of this loader.
	void remove_format_loader();

	~ImageFormatLoaderExtension() override {}

protected:
	/// Binds "add_format_loader" and "remove_format_loader".
	static void _bind_methods();
};

class ImageLoader {
public:
	/// Fills `p_image` from the file: the loaders that recognise the path's extension are
	/// asked in registration order, with `p_custom` (or the file opened from the path), the
	/// flags and the scale; the first OK wins, ERR_FILE_UNRECOGNIZED passes to the next
	/// loader, another error stops. ERR_FILE_UNRECOGNIZED when no loader succeeds.
	static Error load_image(const String &p_file, Ref<Image> p_image, const Ref<FileAccess> &p_custom = Ref<FileAccess>(), ImageFormatLoader::LoaderFlags p_flags = ImageFormatLoader::FLAG_NONE, float p_scale = 1.0f);

	/// Appends (the same loader may be registered twice).
	static void add_image_format_loader(const Ref<ImageFormatLoader> &p_loader);
	/// Removes the first entry that is this loader; nothing when there is none.
	static void remove_image_format_loader(const Ref<ImageFormatLoader> &p_loader);
	/// The first registered loader that recognises the extension; null when none does.
	static Ref<ImageFormatLoader> recognize(const String &p_extension);
	static int get_loader_count() { return int(loader.size()); }
	/// Removes every registered loader (at shut-down).
	static void cleanup();

private:
	static inline Vector<Ref<ImageFormatLoader>> loader;
};

/// Loads the image resource file (extension "image") as an Image resource.
class ResourceFormatLoaderImage : public RefCounted {
public:
	/// The image the file holds, or null with `r_error` (when given) telling why: ERR_CANT_OPEN,
	/// ERR_FILE_UNRECOGNIZED (not "NMIM", or no loader for the named format), or the loader's
	/// error. Only the path and `r_error` are used.
	Ref<Resource> load(const String &p_path, const String &p_original_path = String(), Error *r_error = nullptr, bool p_use_sub_threads = false, float *r_progress = nullptr, int p_cache_mode = 1);
	void get_recognized_extensions(List<String, DefaultAllocator> *p_extensions) const;
	bool handles_type(const String &p_type) const;
	/// "Image" for a path ending in ".image" (any case), else "".
	String get_resource_type(const String &p_path) const;
};
