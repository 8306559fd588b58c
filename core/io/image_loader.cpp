// Image loaders: the loader list, loading a file through it, the script-implemented loader and
// the image resource file.

#include "core/io/image_loader.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/script_instance.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

/*************************************************************************/
/*  ImageFormatLoader                                                    */
/*************************************************************************/

bool ImageFormatLoader::recognize(const String &p_extension) const {
	// The list is asked for afresh on each call, so a loader whose answer changes is matched by
	// its current extensions; for a script loader this means one script call per check.
	List<String> extensions;
	get_recognized_extensions(&extensions);
	for (const String &extension : extensions) {
		if (extension.nocasecmp_to(p_extension) == 0) {
			return true;
		}
	}
	return false;
}

/*************************************************************************/
/*  ImageFormatLoaderExtension                                           */
/*************************************************************************/

void ImageFormatLoaderExtension::_bind_methods() {
	ClassDB::bind_method("add_format_loader", &ImageFormatLoaderExtension::add_format_loader);
	ClassDB::bind_method("remove_format_loader", &ImageFormatLoaderExtension::remove_format_loader);
}

Error ImageFormatLoaderExtension::load_image(Ref<Image> p_image, Ref<FileAccess> p_fileaccess, LoaderFlags p_flags, float p_scale) {
	if (ScriptInstance *instance = get_script_instance()) {
		// The Variants must stay alive for the whole call, because argp holds only their
		// addresses. The flags travel as an integer and the scale as a double, the number types a
		// Variant carries.
		const Variant args[4] = { Variant(p_image.ptr()), Variant(p_fileaccess.ptr()), Variant(int64_t(p_flags)), Variant(double(p_scale)) };
		const Variant *argp[4] = { &args[0], &args[1], &args[2], &args[3] };
		Callable::CallError ce;
		const Variant ret = instance->callp("_load_image", argp, 4, ce);
		if (ce.error == Callable::CallError::CALL_OK) {
			return Error(int(ret));
		}
	}
	// Reached without a script instance or when the call itself fails. ImageLoader::load_image
	// goes on to another loader only after ERR_FILE_UNRECOGNIZED, so this result ends its walk.
	return ERR_UNAVAILABLE;
}

void ImageFormatLoaderExtension::get_recognized_extensions(List<String> *p_extensions) const {
	ScriptInstance *instance = get_script_instance();
	if (instance == nullptr) {
		return;
	}
	Callable::CallError ce;
	const Variant ret = instance->callp("_get_recognized_extensions", nullptr, 0, ce);
	if (ce.error != Callable::CallError::CALL_OK) {
		return;
	}
	const PackedStringArray extensions = ret;
	for (const String &extension : extensions) {
		p_extensions->push_back(extension);
	}
}

// The list stores a counted reference, so a registered loader stays alive after the script drops
// its own references, until it is removed.
void ImageFormatLoaderExtension::add_format_loader() {
	ImageLoader::add_image_format_loader(Ref<ImageFormatLoader>(this));
}

// The temporary reference matches the stored one because both point at this same object.
void ImageFormatLoaderExtension::remove_format_loader() {
	ImageLoader::remove_image_format_loader(Ref<ImageFormatLoader>(this));
}

/*************************************************************************/
/*  ImageLoader                                                          */
/*************************************************************************/

Error ImageLoader::load_image(const String &p_file, Ref<Image> p_image, const Ref<FileAccess> &p_custom, ImageFormatLoader::LoaderFlags p_flags, float p_scale) {
	FAIL_IF_V_MSG(p_image.is_null(), ERR_INVALID_PARAMETER, "Can't load an image: invalid Image object.");

	// The optional hook may rewrite the path. The rewritten path is then used for opening, for the
	// extension and for the messages.
	const String file = Image::ensure_path_func ? Image::ensure_path_func(p_file) : p_file;
	Ref<FileAccess> f = p_custom;
	if (f.is_null()) {
		Error err = OK;
		f = FileAccess::open(file, FileAccess::READ, &err);
		FAIL_IF_V_MSG(f.is_null(), err, vformat("Error opening file '%s'.", file));
	}

	// The extension comes from the path even when p_custom supplies the bytes, so a caller with
	// its own file must still pass a name with the right ending.
	const String extension = file.get_extension();
	// A loader that registers or removes loaders while it runs does not disturb this walk.
	const Vector<Ref<ImageFormatLoader>> loaders = loader;
	for (const Ref<ImageFormatLoader> &format_loader : loaders) {
		if (!format_loader->recognize(extension)) {
			continue;
		}
		const Error err = format_loader->load_image(p_image, f, p_flags, p_scale);
		if (err == OK) {
			return OK;
		}
		PRINT_ERROR(vformat("Error loading image: '%s'.", file));
		// Only ERR_FILE_UNRECOGNIZED lets the walk go on. Any other error means a loader accepted
		// the format but could not finish, and the caller gets that error.
		if (err != ERR_FILE_UNRECOGNIZED) {
			return err;
		}
	}
	return ERR_FILE_UNRECOGNIZED;
}

void ImageLoader::add_image_format_loader(const Ref<ImageFormatLoader> &p_loader) {
	loader.push_back(p_loader);
}

void ImageLoader::remove_image_format_loader(const Ref<ImageFormatLoader> &p_loader) {
	// The index is needed for the removal, and the return right after it ends the walk before the
	// shifted entries could be skipped. p_loader may refer to the very entry being removed, as in
	// cleanup, so it must not be read after remove_at.
	for (int64_t i = 0; i < loader.size(); i++) {
		if (loader[i] == p_loader) {
			loader.remove_at(i);
			return;
		}
	}
}

// Gives one loader only. A caller that uses it, such as ResourceFormatLoaderImage::load, has no
// second candidate to fall back on, unlike ImageLoader::load_image.
Ref<ImageFormatLoader> ImageLoader::recognize(const String &p_extension) {
	for (const Ref<ImageFormatLoader> &format_loader : loader) {
		if (format_loader->recognize(p_extension)) {
			return format_loader;
		}
	}
	return Ref<ImageFormatLoader>();
}

void ImageLoader::cleanup() {
	// The first entry always equals itself, so each pass removes exactly one entry and the loop
	// ends, even with loaders registered twice.
	while (loader.size()) {
		remove_image_format_loader(loader[0]);
	}
}

/*************************************************************************/
/*  ResourceFormatLoaderImage                                            */
/*************************************************************************/

Ref<Resource> ResourceFormatLoaderImage::load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, int p_cache_mode) {
	(void)p_original_path;
	(void)p_use_sub_threads;
	(void)r_progress;
	(void)p_cache_mode;

	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	if (f.is_null()) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return Ref<Resource>();
	}

	// Starting from zeros means the comparison never reads unset bytes if the file is shorter than
	// the header.
	uint8_t header[4] = { 0, 0, 0, 0 };
	f->get_buffer(header, 4);
	const bool unrecognized = header[0] != 'N' || header[1] != 'M' || header[2] != 'I' || header[3] != 'M';
	if (unrecognized) {
		// The error is stored first because the macro below returns.
		if (r_error) {
			*r_error = ERR_FILE_UNRECOGNIZED;
		}
		FAIL_ALWAYS_V(Ref<Resource>());
	}

	// The format name: a 32-bit little-endian length, then that many UTF-8 bytes. A length past
	// the end of the file names no format (and allocates nothing).
	uint8_t length_bytes[4] = { 0, 0, 0, 0 };
	const uint64_t length_read = f->get_buffer(length_bytes, 4);
	// Each byte is widened before its shift; as a plain int, a top byte of 128 or more would not
	// fit when shifted by 24. The bytes 3, 0, 0, 0 give a length of 3, enough for "png".
	const uint64_t length = uint64_t(length_bytes[0]) | uint64_t(length_bytes[1]) << 8 | uint64_t(length_bytes[2]) << 16 | uint64_t(length_bytes[3]) << 24;
	const uint64_t position = f->get_position();
	const uint64_t file_length = f->get_length();
	String extension;
	// position <= file_length is tested before the subtraction, which is unsigned and would
	// otherwise wrap to a huge value. With 20 bytes in the file and the position at 8, a length of
	// 12 passes and 13 fails. The INT32_MAX limit keeps the later cast to int exact.
	bool name_complete = length_read == 4 && length <= uint64_t(INT32_MAX) && position <= file_length && length <= file_length - position;
	if (name_complete && length > 0) {
		const Vector<uint8_t> name = f->get_buffer(int64_t(length));
		// A read that delivers less than was asked for also counts as an incomplete name, so no
		// loader is looked up by a cut-off one.
		name_complete = uint64_t(name.size()) == length;
		if (name_complete) {
			extension = String::utf8(reinterpret_cast<const char *>(name.ptr()), int(name.size()));
		}
	}

	Ref<ImageFormatLoader> format_loader;
	if (name_complete) {
		format_loader = ImageLoader::recognize(extension);
	}
	// A damaged name and a name no loader answers for end here alike, with the same error.
	if (format_loader.is_null()) {
		if (r_error) {
			*r_error = ERR_FILE_UNRECOGNIZED;
		}
		FAIL_ALWAYS_V(Ref<Resource>());
	}

	Ref<Image> image;
	image.instantiate();
	// The file now stands just behind the name, so the loader sees only the encoded payload.
	const Error err = format_loader->load_image(image, f, ImageFormatLoader::FLAG_NONE, 1.0f);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return Ref<Resource>();
	}
	if (r_error) {
		*r_error = OK;
	}
	return image;
}

void ResourceFormatLoaderImage::get_recognized_extensions(List<String> *p_extensions) const {
	// This is the extension of the container file. The format name stored inside it, not this
	// extension, selects the decoder.
	p_extensions->push_back("image");
}

bool ResourceFormatLoaderImage::handles_type(const String &p_type) const {
	return p_type == "Image";
}

String ResourceFormatLoaderImage::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "image" ? "Image" : "";
}
