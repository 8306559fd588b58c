// Loads arbitrary bytes as an image resource file ("NMIM", the format name, the payload)
// through ResourceFormatLoaderImage. The input is served as the file "res://fuzz.image" by a
// memory back end, so no run touches the disk. A payload loader for the format name "raw" is
// registered: width and height (16 bits each, little-endian), a format byte, a mipmap byte, then
// the rest of the file as the pixel data, taken only when its size is exactly right.
//
// Checks that a load either fails with an error and no resource, or gives an Image whose data
// has exactly the size its width, height, format and mipmap flag call for, with every level
// inside it; and that every pixel of a small uncompressed result reads back.

#include "core/io/file_access.h"
#include "core/io/image_loader.h"
#include "core/math/color.h"
#include "core/templates/list.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

// The current input, served read-only to every path.
const uint8_t *input_data = nullptr;
uint64_t input_size = 0;

class FuzzInputFile : public FileAccess {
public:
	bool is_open() const override { return open; }
	void seek(uint64_t p_position) override { position = p_position; }
	void seek_end(int64_t p_position) override { position = uint64_t(int64_t(input_size) + p_position); }
	uint64_t get_position() const override { return position; }
	uint64_t get_length() const override { return input_size; }
	bool eof_reached() const override { return past_end; }
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override {
		const uint64_t available = position < input_size ? input_size - position : 0;
		const uint64_t count = p_length < available ? p_length : available;
		if (count > 0) {
			memcpy(p_dst, input_data + position, count);
		}
		position += count;
		past_end = count < p_length;
		return count;
	}
	Error get_error() const override { return past_end ? ERR_FILE_EOF : OK; }
	Error resize(int64_t) override { return ERR_UNAVAILABLE; }
	void flush() override {}
	bool store_buffer(const uint8_t *, uint64_t) override { return false; }
	void close() override { open = false; }
	bool file_exists(const String &) override { return true; }

protected:
	Error open_internal(const String &, int p_mode_flags) override {
		if (p_mode_flags != READ) {
			return ERR_UNAVAILABLE;
		}
		open = true;
		position = 0;
		past_end = false;
		return OK;
	}
	uint64_t _get_modified_time(const String &) override { return 0; }
	uint64_t _get_access_time(const String &) override { return 0; }
	int64_t _get_size(const String &) override { return int64_t(input_size); }
	uint32_t _get_unix_permissions(const String &) override { return 0; }
	Error _set_unix_permissions(const String &, uint32_t) override { return ERR_UNAVAILABLE; }
	bool _get_hidden_attribute(const String &) override { return false; }
	Error _set_hidden_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }
	bool _get_read_only_attribute(const String &) override { return true; }
	Error _set_read_only_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }

private:
	bool open = false;
	mutable uint64_t position = 0;
	mutable bool past_end = false;
};

class RawPayloadLoader : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, Ref<FileAccess> p_file, LoaderFlags, float) override {
		uint8_t header[6] = {};
		if (p_file->get_buffer(header, 6) != 6) {
			return ERR_FILE_CORRUPT;
		}
		const int width = header[0] | header[1] << 8;
		const int height = header[2] | header[3] << 8;
		const Image::Format format = Image::Format(int8_t(header[4]));
		const bool mipmaps = header[5] & 1;
		const Vector<uint8_t> data = p_file->get_buffer(int64_t(p_file->get_length() - p_file->get_position()));
		p_image->set_data(width, height, mipmaps, format, data);
		return p_image->is_empty() ? ERR_FILE_CORRUPT : OK;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("raw");
	}
};

bool registered = false;

void image_nmim_fuzz_register() {
	if (registered) {
		return;
	}
	registered = true;
	FileAccess::make_default<FuzzInputFile>(FileAccess::ACCESS_RESOURCES);
	ImageLoader::add_image_format_loader(Ref<ImageFormatLoader>(memnew(RawPayloadLoader)));
	// The loader goes while the engine is still whole, before the statics are torn down.
	std::atexit([]() { ImageLoader::cleanup(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 16)) {
		return 0;
	}
	image_nmim_fuzz_register();
	input_data = p_data;
	input_size = p_size;

	ResourceFormatLoaderImage resource_loader;
	Error err = OK;
	const Ref<Resource> resource = resource_loader.load("res://fuzz.image", String(), &err);
	if (resource.is_null()) {
		check(err != OK);
		return 0;
	}
	check(err == OK);
	const Ref<Image> image = Ref<Image>(cast_to<Image>(resource.ptr()));
	check(image.is_valid());
	check(!image->is_empty());
	const int64_t size = image->get_data_size();
	check(size == Image::get_image_data_size(image->get_width(), image->get_height(), image->get_format(), image->has_mipmaps()));
	for (int level = 0; level <= image->get_mipmap_count(); level++) {
		int64_t offset = 0;
		int64_t level_size = 0;
		image->get_mipmap_offset_and_size(level, offset, level_size);
		check(offset >= 0 && level_size > 0 && offset + level_size <= size);
	}
	if (!image->is_compressed() && int64_t(image->get_width()) * image->get_height() <= 4096) {
		for (int y = 0; y < image->get_height(); y++) {
			for (int x = 0; x < image->get_width(); x++) {
				(void)image->get_pixel(x, y);
			}
		}
	}
	return 0;
}
