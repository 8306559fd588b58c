/*
 * Exercises the registry of image loaders, the resource loader for "NMIM" files and the loaders
 * backed by scripts. The registry is static and shared by all tests, so the fixture expects it
 * empty at the start and clears it after each test. A test registers recording loaders, writes a
 * small file into a temporary directory, loads it and then checks the returned error, the captured
 * messages and what each loader was handed. Registration order matters: matching loaders are asked
 * in turn until one gives an answer other than ERR_FILE_UNRECOGNIZED.
 */
#include "core/io/image_loader.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/templates/list.h"
#include "tests/core/io/image_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/object/script_doubles.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A loader for a tiny raw format: one byte width, one byte height, then RGBA8 pixels. It
// answers what it was told to when `answer` is not OK, and records what it was handed.
class RawImageLoader : public ImageFormatLoader {
public:
	std::vector<std::string> extensions;
	Error answer = OK;
	int calls = 0;
	// Kept as a bare address for comparing identity; it holds no reference, so it must not be
	// dereferenced after the load.
	const FileAccess *file = nullptr;
	// The offset at which the file was handed over, taken before this loader reads anything.
	uint64_t position = 0;
	int flags = -1;
	float scale = 0.0f;
	// Bytes to read (and drop) before answering an error, to show the next loader is not rewound.
	int consume = 0;

	explicit RawImageLoader(std::vector<std::string> p_extensions, Error p_answer = OK) :
			extensions(std::move(p_extensions)), answer(p_answer) {}

	Error load_image(Ref<Image> p_image, Ref<FileAccess> p_fileaccess, LoaderFlags p_flags, float p_scale) override {
		calls++;
		file = p_fileaccess.ptr();
		position = p_fileaccess->get_position();
		flags = p_flags;
		scale = p_scale;
		// The error path leaves the file wherever consume brought it, and the image untouched.
		if (answer != OK) {
			for (int i = 0; i < consume; i++) {
				p_fileaccess->get_8();
			}
			return answer;
		}
		uint8_t size[2] = { 0, 0 };
		if (p_fileaccess->get_buffer(size, 2) != 2) {
			return ERR_FILE_CORRUPT;
		}
		// Widened to 64 bits before multiplying. The payload used in these tests has size 2 by 1
		// and so asks for 8 bytes.
		const Vector<uint8_t> pixels = p_fileaccess->get_buffer(int64_t(size[0]) * size[1] * 4);
		// A zero side or a short read is refused before set_data, so the image changes only when
		// the pixel count matches its size. Bytes after the pixels are ignored.
		if (size[0] == 0 || size[1] == 0 || pixels.size() != int64_t(size[0]) * size[1] * 4) {
			return ERR_FILE_CORRUPT;
		}
		p_image->set_data(size[0], size[1], false, Image::FORMAT_RGBA8, pixels);
		return OK;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const std::string &extension : extensions) {
			p_extensions->push_back(String::utf8(extension.c_str()));
		}
	}
};

std::string loader_raw_payload() {
	// Ten bytes: width 2, height 1, then the RGBA pixels (1, 2, 3, 4) and (5, 6, 7, 8).
	return std::string("\x02\x01", 2) + std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
}

// An image resource file naming its payload's format.
std::string loader_nmim(const std::string &p_format, const std::string &p_payload) {
	// The layout is the magic, the name's length as four bytes with the lowest first, the name and
	// the payload. With "RAW" the payload begins at 4 + 4 + 3 = 11.
	std::string bytes = "NMIM";
	const uint32_t length = uint32_t(p_format.size());
	for (int i = 0; i < 4; i++) {
		bytes.push_back(char((length >> (8 * i)) & 0xFF));
	}
	return bytes + p_format + p_payload;
}

String loader_uid_path(const String &p_path) {
	return p_path.begins_with("uid://") ? String("/nonexistent/designated.raw") : p_path;
}

class ImageLoaderTest : public testing::Test {
protected:
	TempDir dir;

	void SetUp() override {
		register_unix_file_access();
		// Reference counts, loader counts and call order in the tests hold only if no loader is
		// left over from elsewhere.
		ASSERT_EQ(ImageLoader::get_loader_count(), 0);
	}
	// Runs even when an ASSERT ends the test early, so its loaders do not leak into the next one.
	void TearDown() override { ImageLoader::cleanup(); }

	// Registers at the end of the list and hands back a reference, so the test can read what the
	// loader recorded.
	Ref<RawImageLoader> add(std::vector<std::string> p_extensions, Error p_answer = OK) {
		Ref<RawImageLoader> loader = memnew(RawImageLoader(std::move(p_extensions), p_answer));
		ImageLoader::add_image_format_loader(loader);
		return loader;
	}
	String file(const std::string &p_name, const std::string &p_bytes) {
		write_file(dir / p_name, p_bytes);
		return dir.str(p_name);
	}
};

} // namespace

TEST_F(ImageLoaderTest, ExtensionsCompareWithoutCase) {
	const Ref<RawImageLoader> loader = add({ "png" });
	Ref<Image> image = memnew(Image);
	ErrorCapture ec;
	ASSERT_EQ(ImageLoader::load_image(file("a.PNG", loader_raw_payload()), image, Ref<FileAccess>(), ImageFormatLoader::FLAG_CONVERT_COLORS, 2.0f), OK);
	EXPECT_TRUE(ec.empty());
	EXPECT_EQ(image->get_size(), Vector2i(2, 1));
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
	EXPECT_EQ(loader->flags, ImageFormatLoader::FLAG_CONVERT_COLORS);
	EXPECT_EQ(loader->scale, 2.0f);
	EXPECT_TRUE(loader->recognize("PnG"));
	// The whole extension must match, not just its beginning.
	EXPECT_FALSE(loader->recognize("pn"));
	EXPECT_EQ(ImageLoader::recognize("PNG"), Ref<ImageFormatLoader>(loader));
	EXPECT_TRUE(ImageLoader::recognize("jpg").is_null());
}

TEST_F(ImageLoaderTest, UnknownExtensionsAndMissingFiles) {
	const Ref<RawImageLoader> loader = add({ "raw" });
	Ref<Image> image = memnew(Image);
	ErrorCapture ec;
	EXPECT_EQ(ImageLoader::load_image(file("noext", loader_raw_payload()), image), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ImageLoader::load_image(file("a.bmp", loader_raw_payload()), image), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(ec.empty());
	// Without a matching extension no loader is called and no error is printed; the return code is
	// the sole sign.
	EXPECT_EQ(loader->calls, 0);

	const String missing = dir.str("missing.raw");
	EXPECT_EQ(ImageLoader::load_image(missing, image), ERR_FILE_NOT_FOUND);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"f.is_null()\" is true. Returning: err");
	EXPECT_EQ(ec.last().message, "Error opening file '" + utf8_of(missing) + "'.");

	ec.clear();
	// The path is missing as well, so this answer shows the image is checked before the file is
	// opened.
	EXPECT_EQ(ImageLoader::load_image(missing, Ref<Image>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Condition \"p_image.is_null()\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().message, "Can't load an image: invalid Image object.");

	// A "uid://" path is resolved first; the messages name the path it designates.
	ImageHookScope<String (*)(const String &)> uid(Image::ensure_path_func, loader_uid_path);
	ec.clear();
	EXPECT_EQ(image->load("uid://abc"), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(ec.last().message, "Error opening file '/nonexistent/designated.raw'.");
	EXPECT_TRUE(image->is_empty());
}

TEST_F(ImageLoaderTest, UnrecognizedPassesOnWithoutRewindingAndOtherErrorsStop) {
	const Ref<RawImageLoader> first = add({ "raw" }, ERR_FILE_UNRECOGNIZED);
	first->consume = 1;
	const Ref<RawImageLoader> second = add({ "raw" });
	// The extra 0x7F is eaten by the first loader, so the second starts at offset 1 and reads 2 by
	// 1. After a rewind it would read 127 by 2, ask for 1016 bytes and answer ERR_FILE_CORRUPT.
	const std::string payload = std::string("\x7F", 1) + loader_raw_payload();
	const String path = file("a.raw", payload);
	Ref<Image> image = memnew(Image);
	ErrorCapture ec;
	ASSERT_EQ(ImageLoader::load_image(path, image), OK);
	// The first loader's refusal is reported even though the load as a whole succeeds.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "");
	EXPECT_EQ(ec.last().error, "Error loading image: '" + utf8_of(path) + "'.");
	EXPECT_EQ(second->file, first->file);
	EXPECT_EQ(second->position, 1u);
	EXPECT_EQ(image->get_size(), Vector2i(2, 1));

	// A caller's open file is used as it is.
	Ref<FileAccess> opened = FileAccess::open(path, FileAccess::READ);
	// From offset 1 the first loader eats one more byte, so the second reads a size of 1 by 1 at
	// offset 2 and the load still succeeds.
	opened->seek(1);
	Ref<Image> again = memnew(Image);
	ASSERT_EQ(ImageLoader::load_image(path, again, opened), OK);
	EXPECT_EQ(second->file, opened.ptr());

	// The earlier loaders must go first, or they would be asked before the corrupt one.
	ImageLoader::cleanup();
	const Ref<RawImageLoader> corrupt = add({ "raw" }, ERR_FILE_CORRUPT);
	const Ref<RawImageLoader> never = add({ "raw" });
	ec.clear();
	EXPECT_EQ(ImageLoader::load_image(path, image), ERR_FILE_CORRUPT);
	EXPECT_EQ(never->calls, 0);
	EXPECT_EQ(ec.count(), 1u);

	ec.clear();
	EXPECT_TRUE(Image::load_from_file(file("a.bmp", loader_raw_payload())).is_null());
	// 15 is the numeric value of ERR_FILE_UNRECOGNIZED, the answer for an extension that no loader
	// takes.
	EXPECT_EQ(ec.last().message, "Failed to load image. Error 15");
	const Ref<Image> loaded = Image::load_from_file(path);
	EXPECT_TRUE(loaded.is_null());
}

TEST_F(ImageLoaderTest, RegistrationKeepsOneEntryPerCall) {
	const Ref<RawImageLoader> loader = add({ "raw" });
	ImageLoader::add_image_format_loader(loader);
	EXPECT_EQ(ImageLoader::get_loader_count(), 2);
	// The test's own reference plus one for each of the two entries.
	EXPECT_EQ(loader->get_reference_count(), 3);
	ImageLoader::remove_image_format_loader(loader);
	EXPECT_EQ(ImageLoader::get_loader_count(), 1);
	// Removal goes by identity: another loader with the same extension matches no entry, and the
	// count stays at 1.
	ImageLoader::remove_image_format_loader(Ref<ImageFormatLoader>(memnew(RawImageLoader({ "raw" }))));
	EXPECT_EQ(ImageLoader::get_loader_count(), 1);
	ImageLoader::add_image_format_loader(loader);
	ImageLoader::cleanup();
	EXPECT_EQ(ImageLoader::get_loader_count(), 0);
	EXPECT_EQ(loader->get_reference_count(), 1);
}

TEST_F(ImageLoaderTest, ImageResourceFileSavedAndLoaded) {
	const Ref<RawImageLoader> loader = add({ "raw" });
	ResourceFormatLoaderImage resource_loader;
	ErrorCapture ec;
	Error err = FAILED;
	// The name "RAW" is in capitals while the loader registered "raw", so names inside the file
	// also compare without case.
	const Ref<Resource> resource = resource_loader.load(file("icon.image", loader_nmim("RAW", loader_raw_payload())), String(), &err);
	EXPECT_EQ(err, OK);
	const Ref<Image> image = Ref<Image>(cast_to<Image>(resource.ptr()));
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
	// The inner loader receives the same file just past the header, at 4 + 4 + 3 bytes.
	EXPECT_EQ(loader->position, 11u);
	EXPECT_EQ(loader->flags, ImageFormatLoader::FLAG_NONE);
	EXPECT_EQ(loader->scale, 1.0f);
	EXPECT_TRUE(ec.empty());

	struct Case {
		const char *name;
		std::string bytes;
		Error error;
		bool reported;
	};
	// Faults in the header or the name are reported and give ERR_FILE_UNRECOGNIZED. Faults in the
	// payload pass on the inner loader's own code in silence. "Name cut short" claims 4 bytes
	// where 3 follow, and the two huge lengths claim 2147483647 and 4294967295. The truncated
	// payload keeps its two size bytes but only 5 of 8 pixel bytes.
	const Case cases[] = {
		{ "3 bytes", "NMI", ERR_FILE_UNRECOGNIZED, true },
		{ "empty", "", ERR_FILE_UNRECOGNIZED, true },
		{ "other magic", loader_nmim("RAW", loader_raw_payload()).replace(0, 4, "PNG\x89"), ERR_FILE_UNRECOGNIZED, true },
		{ "no loader for the name", loader_nmim("png", loader_raw_payload()), ERR_FILE_UNRECOGNIZED, true },
		{ "empty name", loader_nmim("", loader_raw_payload()), ERR_FILE_UNRECOGNIZED, true },
		{ "length cut short", std::string("NMIM\x03\x00", 6), ERR_FILE_UNRECOGNIZED, true },
		{ "name past the end", std::string("NMIM\xFF\xFF\xFF\x7F", 8) + "raw", ERR_FILE_UNRECOGNIZED, true },
		{ "huge name length", std::string("NMIM\xFF\xFF\xFF\xFF", 8) + "raw", ERR_FILE_UNRECOGNIZED, true },
		{ "name cut short", std::string("NMIM\x04\x00\x00\x00", 8) + "raw", ERR_FILE_UNRECOGNIZED, true },
		{ "truncated payload", loader_nmim("raw", loader_raw_payload().substr(0, 7)), ERR_FILE_CORRUPT, false },
		{ "no payload", loader_nmim("raw", ""), ERR_FILE_CORRUPT, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ec.clear();
		// Reset for each case, so that a code left by the previous one cannot satisfy the check.
		err = OK;
		EXPECT_TRUE(resource_loader.load(file("bad.image", c.bytes), String(), &err).is_null());
		EXPECT_EQ(err, c.error);
		if (c.reported) {
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Ref<Resource>()");
		} else {
			EXPECT_TRUE(ec.empty());
		}
	}
	ec.clear();
	err = OK;
	EXPECT_TRUE(resource_loader.load(dir.str("missing.image"), String(), &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_TRUE(ec.empty());
	// The error out-parameter is optional.
	EXPECT_TRUE(resource_loader.load(dir.str("missing.image")).is_null());

	EXPECT_EQ(resource_loader.get_resource_type("a/b.IMAGE"), "Image");
	EXPECT_EQ(resource_loader.get_resource_type("a/b.png"), "");
	EXPECT_TRUE(resource_loader.handles_type("Image"));
	EXPECT_FALSE(resource_loader.handles_type("Resource"));
	List<String> extensions;
	resource_loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "image");
}

TEST_F(ImageLoaderTest, ScriptLoaders) {
	const String path = file("a.tex", loader_raw_payload());
	Ref<PathScript> script;
	script.instantiate();

	// Neither method: recognises nothing and is never asked.
	Ref<ImageFormatLoaderExtension> silent = memnew(ImageFormatLoaderExtension);
	silent->add_format_loader();
	Ref<Image> image = memnew(Image);
	ErrorCapture ec;
	EXPECT_EQ(ImageLoader::load_image(path, image), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(ec.empty());
	// Called directly, past the extension check, it reports that no script method is there to do
	// the work.
	EXPECT_EQ(silent->load_image(image, Ref<FileAccess>()), ERR_UNAVAILABLE);
	silent->remove_format_loader();
	EXPECT_EQ(ImageLoader::get_loader_count(), 0);

	// Only the extensions: loading through it is unavailable, which stops the walk.
	Ref<ImageFormatLoaderExtension> half = memnew(ImageFormatLoaderExtension);
	TableScriptInstance *instance = memnew(TableScriptInstance(half.ptr(), script));
	PackedStringArray tex;
	tex.push_back("TEX");
	instance->methods["_get_recognized_extensions"] = { 0, Variant(tex) };
	half->set_script_instance(instance);
	// Adding, removing and adding again puts this loader behind half in the list. In front of it,
	// it would answer OK and half would not be asked.
	const Ref<RawImageLoader> after = add({ "tex" });
	ImageLoader::remove_image_format_loader(after);
	half->add_format_loader();
	ImageLoader::add_image_format_loader(after);
	EXPECT_TRUE(half->recognize("tex"));
	// ERR_UNAVAILABLE is not ERR_FILE_UNRECOGNIZED, so the walk ends here and the working loader
	// behind is not tried.
	EXPECT_EQ(ImageLoader::load_image(path, image), ERR_UNAVAILABLE);
	EXPECT_EQ(ec.last().error, "Error loading image: '" + utf8_of(path) + "'.");
	EXPECT_EQ(after->calls, 0);

	// With "_load_image" the script's answer counts.
	instance->methods["_load_image"] = { 4, Variant(int64_t(ERR_FILE_UNRECOGNIZED)) };
	// The script now answers ERR_FILE_UNRECOGNIZED, which lets the walk go on to the loader
	// behind. The method was added to the attached instance, so no new registration was needed.
	EXPECT_EQ(ImageLoader::load_image(path, image), OK);
	EXPECT_EQ(after->calls, 1);
}

// Scripts register and remove their loader through the bound methods.
TEST_F(ImageLoaderTest, ScriptLoaderRegistersByName) {
	Ref<ImageFormatLoaderExtension> loader = memnew(ImageFormatLoaderExtension);
	EXPECT_TRUE(ClassDB::is_parent_class("ImageFormatLoaderExtension", "ImageFormatLoader"));
	EXPECT_TRUE(ClassDB::is_parent_class("ImageFormatLoader", "RefCounted"));
	// The base class is known to ClassDB as a parent but cannot be created by name; scripts have
	// to start from the extension class.
	EXPECT_FALSE(ClassDB::can_instantiate("ImageFormatLoader"));
	for (const char *name : { "add_format_loader", "remove_format_loader" }) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(loader->has_method(name));
		bool valid = false;
		EXPECT_EQ(loader->get_method_argument_count(name, &valid), 0);
		EXPECT_TRUE(valid);
	}

	Callable::CallError error;
	loader->callp("add_format_loader", nullptr, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(ImageLoader::get_loader_count(), 1);

	// An extra argument is refused and nothing is removed.
	const Variant extra = 1;
	const Variant *args[] = { &extra };
	// The argument count is checked before the method runs, so the loader stays registered;
	// expected reports the 0 arguments it takes.
	loader->callp("remove_format_loader", args, 1, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(error.expected, 0);
	EXPECT_EQ(ImageLoader::get_loader_count(), 1);

	loader->callp("remove_format_loader", nullptr, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(ImageLoader::get_loader_count(), 0);
}
