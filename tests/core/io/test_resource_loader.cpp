/*
 * Follows a load from the requested path to the object handed back: the path is made local or
 * looked up by UID, redirected by remap files and locale, sought in the cache as the cache mode
 * says, and otherwise given to the registered loaders in order. Many tests save a ResourceSample
 * into the fixture's directory and load it again, while two small loaders with set answers cover
 * error codes and the matching of extensions. Loader registry, UID table, translation remaps and
 * locale hook are global state, so a test that adds loaders or sets a locale undoes it before it
 * ends.
 */
#include "core/io/resource_loader.h"

#include "core/io/resource_uid.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A loader that recognises one extension and answers every load with a fixed result: null
// with an error code (or with none), or a new ResourceSample.
class FixedAnswerLoader : public ResourceFormatLoader {
public:
	String extension = "fix";
	bool gives_resource = false;
	Error error_given = OK;
	// Tells a loader that writes OK from one that leaves the error untouched; the tests need both.
	bool sets_error = false;
	// Counts the calls and also becomes the value of the sample given back, so the second load
	// gives a sample with value 2.
	int loads = 0;

	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back(extension); }
	// Accepts ResourceSample and the types above it, so a load that asks for Resource is served
	// too.
	bool handles_type(const String &p_type) const override { return ClassDB::is_parent_class("ResourceSample", p_type); }
	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) override {
		(void)p_path;
		(void)p_original_path;
		(void)p_use_sub_threads;
		(void)r_progress;
		(void)p_cache_mode;
		loads++;
		if (sets_error && r_error) {
			*r_error = error_given;
		}
		return gives_resource ? Ref<Resource>(make_resource_sample(loads)) : Ref<Resource>();
	}
};

// A loader whose extensions are given per test.
class ExtensionLoader : public ResourceFormatLoader {
public:
	Vector<String> extensions;
	// Must equal the asked type exactly; unlike FixedAnswerLoader, no base type is accepted.
	String handled;

	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const String &E : extensions) {
			p_extensions->push_back(E);
		}
	}
	bool handles_type(const String &p_type) const override { return p_type == handled; }
};

} // namespace

class ResourceLoaderTest : public ResourceSystemTest {};

TEST_F(ResourceLoaderTest, CacheModes) {
	const String path = save_sample(make_resource_sample(5, "five"), "five.smp");

	Error err = FAILED;
	const Ref<ResourceSample> first = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_REUSE, &err);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(first->value, 5);
	EXPECT_EQ(first->get_path(), path);
	EXPECT_EQ(ResourceCache::get_ref(path), first);
	// loader is the fixture's own loader for ".smp" files, and its counter shows whether the cache
	// or the file answered.
	EXPECT_EQ(loader->loads.load(), 1);

	// REUSE: the cached object, no loader asked.
	EXPECT_EQ(ResourceLoader::load(path), first);
	EXPECT_EQ(loader->loads.load(), 1);

	// IGNORE: a second object that knows its path but stays out of the cache.
	const Ref<ResourceSample> separate = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
	ASSERT_TRUE(separate.is_valid());
	EXPECT_NE(separate, first);
	EXPECT_EQ(separate->get_path(), path);
	EXPECT_EQ(ResourceCache::get_ref(path), first);
	const Ref<ResourceSample> deep_separate = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE_DEEP);
	EXPECT_NE(deep_separate, first);

	// REPLACE: loaded afresh and copied into the cached object, which comes back.
	first->value = 99;
	save_sample(make_resource_sample(6, "six"), "five.smp");
	const Ref<ResourceSample> replaced = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_REPLACE);
	EXPECT_EQ(replaced, first);
	EXPECT_EQ(first->value, 6);
	EXPECT_EQ(utf8_of(first->text), "six");
	// One load each for the first REUSE, IGNORE, IGNORE_DEEP and REPLACE; the second REUSE cost
	// none, which makes four.
	EXPECT_EQ(loader->loads.load(), 4);
}

TEST_F(ResourceLoaderTest, SubResourcesFollowTheDeepModes) {
	const String child_path = save_sample(make_resource_sample(1), "child.smp");
	const Ref<ResourceSample> owner = make_resource_sample(2);
	// Loaded by path first, so child is cached and has a path for the owner's file to refer to.
	Ref<ResourceSample> child = ResourceLoader::load(child_path);
	owner->child = child;
	const String owner_path = save_sample(owner, "owner.smp");
	owner->child = Ref<Resource>();

	const Ref<ResourceSample> plain = ResourceLoader::load(owner_path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
	ASSERT_TRUE(plain.is_valid());
	EXPECT_EQ(plain->child, child); // The sub-resource from the cache.
	const Ref<ResourceSample> deep = ResourceLoader::load(owner_path, "", ResourceFormatLoader::CACHE_MODE_IGNORE_DEEP);
	ASSERT_TRUE(deep.is_valid());
	ASSERT_TRUE(deep->child.is_valid());
	EXPECT_NE(deep->child, child); // Loaded afresh as well.
}

TEST_F(ResourceLoaderTest, PathsAreMadeLocal) {
	const struct {
		const char *path;
		const char *local;
	} cases[] = {
		{ "icon.png", "res://icon.png" },
		{ "sub/../icon.png", "res://icon.png" },
		{ "res://a/b.tres", "res://a/b.tres" },
		{ "/abs/file.tres", "/abs/file.tres" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(utf8_of(ResourceLoader::_validate_local_path(c.path)), c.local);
	}
	ResourceUID::get_singleton()->add_id(34, "res://by_uid.tres");
	EXPECT_EQ(utf8_of(ResourceLoader::_validate_local_path("uid://ba")), "res://by_uid.tres");

	// A UID text loads under the registered path, which is its cache key.
	const String path = save_sample(make_resource_sample(3), "by_uid.smp");
	ResourceUID::get_singleton()->add_id(35, path);
	const Ref<ResourceSample> res = ResourceLoader::load("uid://bb");
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->get_path(), path);
	EXPECT_EQ(ResourceCache::get_ref(path), res);

	ErrorCapture ec;
	Error err = OK;
	// No step here registers this UID, so it resolves to an empty path and the load stops before a
	// loader is asked.
	EXPECT_TRUE(ResourceLoader::load("uid://bc", "", ResourceFormatLoader::CACHE_MODE_REUSE, &err).is_null());
	EXPECT_EQ(err, FAILED);
	// Pins the exact condition text, so renaming the local variable in the loader breaks this
	// check.
	EXPECT_EQ(ec.last().error, "Condition \"local_path.is_empty()\" is true. Returning: Ref<ResourceLoader::LoadToken>()");
}

TEST_F(ResourceLoaderTest, LoadersAreAskedInOrderUntilOneGivesAResource) {
	Ref<FixedAnswerLoader> first;
	first.instantiate();
	first->sets_error = true;
	first->error_given = ERR_FILE_CORRUPT;
	Ref<FixedAnswerLoader> second;
	second.instantiate();
	second->sets_error = true;
	second->error_given = ERR_FILE_MISSING_DEPENDENCIES;
	ResourceLoader::add_resource_format_loader(first);
	ResourceLoader::add_resource_format_loader(second);

	ErrorCapture ec;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://x.fix", "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err).is_null());
	EXPECT_EQ(first->loads, 1);
	EXPECT_EQ(second->loads, 1);
	EXPECT_EQ(err, ERR_FILE_MISSING_DEPENDENCIES); // The last one's code.
	EXPECT_EQ(ec.last().error, "Condition \"found\" is true. Returning: Ref<Resource>()");
	EXPECT_EQ(ec.last().message, "Failed loading resource: res://x.fix.");

	// The second gives a resource: the first is still asked first. (A code set by a loader
	// before stays: the status follows the code, not the resource.)
	second->gives_resource = true;
	// second now writes OK over the ERR_FILE_CORRUPT that first has just set; that is why err ends
	// as OK. With sets_error false it would keep the code of first.
	second->error_given = OK;
	const Ref<Resource> res = ResourceLoader::load("res://y.fix", "", ResourceFormatLoader::CACHE_MODE_IGNORE, &err);
	EXPECT_TRUE(res.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(first->loads, 2);

	// A loader added at the front is asked before all.
	Ref<FixedAnswerLoader> front;
	front.instantiate();
	front->gives_resource = true;
	ResourceLoader::add_resource_format_loader(front, true);
	EXPECT_TRUE(ResourceLoader::load("res://z.fix", "", ResourceFormatLoader::CACHE_MODE_IGNORE).is_valid());
	EXPECT_EQ(front->loads, 1);
	// Still 2, because the front loader's resource ended the search.
	EXPECT_EQ(first->loads, 2);

	ResourceLoader::remove_resource_format_loader(front);
	ResourceLoader::remove_resource_format_loader(first);
	ResourceLoader::remove_resource_format_loader(second);
}

TEST_F(ResourceLoaderTest, UnrecognizedPathsAndSilentNulls) {
	ErrorCapture ec;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://thing.unknown", "", ResourceFormatLoader::CACHE_MODE_REUSE, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ec.last().message, "No loader found for resource: res://thing.unknown (expected type: unknown)");
	// An empty type hint is shown as "unknown" in the message, a given one by its name.
	ResourceLoader::load("res://thing.unknown", "Texture2D");
	EXPECT_EQ(ec.last().message, "No loader found for resource: res://thing.unknown (expected type: Texture2D)");

	// A loader that gives null and sets no code: null with OK, as the status follows the code.
	Ref<FixedAnswerLoader> silent;
	silent.instantiate();
	ResourceLoader::add_resource_format_loader(silent);
	EXPECT_TRUE(ResourceLoader::load("res://quiet.fix", "", ResourceFormatLoader::CACHE_MODE_REUSE, &err).is_null());
	// err held ERR_FILE_UNRECOGNIZED from the earlier load, so this OK was written by the last
	// one.
	EXPECT_EQ(err, OK);
	ResourceLoader::remove_resource_format_loader(silent);
}

TEST_F(ResourceLoaderTest, ACyclicLoadIsRefusedWithoutWaiting) {
	// The file's sub-resource is the file itself.
	const String path = dir.str("self.smp");
	// Written by hand, as the path of the file has to appear inside the file itself.
	write_file(dir / "self.smp", "{ \"class\": \"ResourceSample\", \"props\": { \"child\": { \"ext\": \"" + utf8_of(path) + "\" } } }");
	ErrorCapture ec;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_REUSE, &err).is_null());
	// The inner load finds its path already in progress and fails with ERR_BUSY instead of waiting
	// for itself; the code travels up to the outer load.
	EXPECT_EQ(err, ERR_BUSY);
	EXPECT_FALSE(ResourceCache::has(path));

	// Through another file: a -> b -> a.
	const String a = dir.str("a.smp");
	const String b = dir.str("b.smp");
	write_file(dir / "a.smp", "{ \"class\": \"ResourceSample\", \"props\": { \"child\": { \"ext\": \"" + utf8_of(b) + "\" } } }");
	write_file(dir / "b.smp", "{ \"class\": \"ResourceSample\", \"props\": { \"child\": { \"ext\": \"" + utf8_of(a) + "\" } } }");
	EXPECT_TRUE(ResourceLoader::load(a, "", ResourceFormatLoader::CACHE_MODE_REUSE, &err).is_null());
	EXPECT_EQ(err, ERR_BUSY);
	// Nothing is left running: the same path loads again once its file is mended.
	write_file(dir / "b.smp", "{ \"class\": \"ResourceSample\", \"props\": { \"value\": 3 } }");
	const Ref<ResourceSample> mended = ResourceLoader::load(a, "", ResourceFormatLoader::CACHE_MODE_REUSE, &err);
	ASSERT_TRUE(mended.is_valid());
	EXPECT_EQ(Ref<ResourceSample>(mended->child)->value, 3);
}

TEST_F(ResourceLoaderTest, RegistryLimitAndRemoval) {
	// Loaders registered before this test count towards the limit, so the loop below adds
	// MAX_LOADERS - base more.
	const int base = ResourceLoader::get_loader_count();
	Vector<Ref<ResourceFormatLoader>> added;
	for (int i = base; i < ResourceLoader::MAX_LOADERS; i++) {
		Ref<ResourceFormatLoader> l;
		l.instantiate();
		ResourceLoader::add_resource_format_loader(l);
		added.push_back(l);
	}
	EXPECT_EQ(ResourceLoader::get_loader_count(), ResourceLoader::MAX_LOADERS);
	ErrorCapture ec;
	Ref<ResourceFormatLoader> extra;
	extra.instantiate();
	ResourceLoader::add_resource_format_loader(extra);
	EXPECT_EQ(ec.last().error, "Condition \"loader_count >= MAX_LOADERS\" is true.");
	// The registry is still full here, so this report also shows that null is tested before the
	// limit.
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>());
	EXPECT_EQ(ec.last().error, "Condition \"p_format_loader.is_null()\" is true.");
	// extra was refused, so it is not found; the removal reports that and leaves the count alone.
	ResourceLoader::remove_resource_format_loader(extra);
	EXPECT_EQ(ec.last().error, "Condition \"i >= loader_count\" is true.");
	EXPECT_EQ(ResourceLoader::get_loader_count(), ResourceLoader::MAX_LOADERS);
	for (const Ref<ResourceFormatLoader> &l : added) {
		ResourceLoader::remove_resource_format_loader(l);
	}
	EXPECT_EQ(ResourceLoader::get_loader_count(), base);
}

TEST_F(ResourceLoaderTest, ExtensionRecognition) {
	Ref<ExtensionLoader> l;
	l.instantiate();
	l->extensions = { "png", ".PNG" };
	l->handled = "Texture2D";
	const struct {
		const char *path;
		// Empty means any type: the first rows pass without naming one, although handled is
		// "Texture2D".
		const char *type;
		bool recognized;
	} cases[] = {
		{ "res://a.png", "", true },
		{ "res://b.PnG", "", true },
		{ "res://apng", "", false },
		{ "res://a.png", "Texture2D", true },
		{ "res://a.png", "AudioStream", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.path) + " " + c.type);
		EXPECT_EQ(l->recognize_path(c.path, c.type), c.recognized);
	}

	// The base load is not a loader of anything: reported, the error left alone.
	ErrorCapture ec;
	// A code other than OK that has to come back unchanged, which shows that the base load does
	// not write to it.
	Error err = ERR_BUG;
	EXPECT_TRUE(l->load("res://a.png", "", &err).is_null());
	EXPECT_EQ(err, ERR_BUG);
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Ref<Resource>()");
	EXPECT_EQ(ec.last().message, "Failed to load resource 'res://a.png'. ResourceFormatLoader::load was not implemented for this resource type.");

	// Classes used: the one type the loader names, or none.
	HashSet<StringName> classes;
	l->get_classes_used("res://a.png", &classes);
	EXPECT_EQ(classes.size(), 0u);
	const String path = save_sample(make_resource_sample(1), "typed.smp");
	loader->get_classes_used(path, &classes);
	EXPECT_TRUE(classes.has("ResourceSample"));
	EXPECT_EQ(utf8_of(ResourceLoader::get_resource_type(path)), "ResourceSample");
}

TEST_F(ResourceLoaderTest, UidSideFiles) {
	const String path = save_sample(make_resource_sample(1), "with_uid.smp");
	EXPECT_EQ(ResourceLoader::get_resource_uid(path), -1);
	write_file(dir / "with_uid.smp.uid", "uid://ba\nmore");
	EXPECT_EQ(ResourceLoader::get_resource_uid(path), 34);
	EXPECT_EQ(utf8_of(ResourceUID::path_to_uid(path)), "uid://ba");
	write_file(dir / "with_uid.smp.uid", "not a uid");
	EXPECT_EQ(ResourceLoader::get_resource_uid(path), -1);
	// Without a usable UID the path itself comes back instead of an empty text.
	EXPECT_EQ(ResourceUID::path_to_uid(path), path);
}

TEST_F(ResourceLoaderTest, RemapFilesRedirect) {
	const String target = save_sample(make_resource_sample(42), "target.smp");
	const String source = dir.str("source.smp");
	// source.smp itself is never written; the remap file alone makes the path exist and load.
	write_file(dir / "source.smp.remap", "[remap]\n\npath=\"" + utf8_of(target) + "\"\n");
	EXPECT_EQ(ResourceLoader::path_remap(source), target);
	const Ref<ResourceSample> res = ResourceLoader::load(source);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->value, 42);
	EXPECT_EQ(res->get_path(), source); // Cached under the path asked for.
	EXPECT_TRUE(ResourceLoader::exists(source));

	// Another assignment first: the file changes nothing.
	write_file(dir / "source.smp.remap", "[remap]\nother=1\npath=\"" + utf8_of(target) + "\"\n");
	EXPECT_EQ(ResourceLoader::path_remap(source), source);
	// A syntax error: reported, the path as remapped so far.
	ErrorCapture ec;
	write_file(dir / "source.smp.remap", "[remap]\npath=\"unterminated\n");
	EXPECT_EQ(ResourceLoader::path_remap(source), source);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().error.rfind("Parse error: " + utf8_of(source) + ".remap:", 0), 0u) << ec.last().error;
}

TEST_F(ResourceLoaderTest, TranslationRemaps) {
	// All four files exist, since a remap target that is missing would fall back to base.
	const String base = save_sample(make_resource_sample(1), "t.smp");
	const String de_a = save_sample(make_resource_sample(2), "t_a.smp");
	const String de_b = save_sample(make_resource_sample(3), "t_b.smp");
	const String fr = save_sample(make_resource_sample(4), "t_fr.smp");
	// A German locale of a region: "de" candidates match it equally, the later one wins.
	ResourceLoader::locale_func = [] { return String("de_AT"); };
	// The spaces in ": de " are trimmed; otherwise de_b could not win here.
	ResourceLoader::set_translation_remap(base, { de_a + ":de", de_b + ": de " });
	bool remapped = false;
	EXPECT_EQ(ResourceLoader::_path_remap(base, &remapped), de_b);
	EXPECT_TRUE(remapped);
	// An exact match ends the scan.
	ResourceLoader::locale_func = [] { return String("de"); };
	ResourceLoader::set_translation_remap(base, { fr + ":fr", de_a + ":de", de_b + ":de" });
	// de_b matches "de" just as well but comes after the exact match, so it is not reached.
	EXPECT_EQ(ResourceLoader::_path_remap(base), de_a);
	// No match: the flag is still set, the path stays.
	ResourceLoader::set_translation_remap(base, { fr + ":fr", "no colon" });
	remapped = false;
	EXPECT_EQ(ResourceLoader::_path_remap(base, &remapped), base);
	EXPECT_TRUE(remapped);

	// A target that does not exist falls back, with a warning.
	ErrorCapture ec;
	ResourceLoader::set_translation_remap(base, { dir.str("missing.smp") + ":de" });
	EXPECT_EQ(ResourceLoader::_path_remap(base), base);
	EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec.last().error, "Translation remap '" + utf8_of(dir.str("missing.smp")) + "' does not exist. Falling back to '" + utf8_of(base) + "'.");

	// An invalid locale switches remapping off.
	ResourceLoader::locale_func = [] { return String("x"); };
	EXPECT_EQ(ResourceLoader::_path_remap(base), base);
	EXPECT_EQ(ec.last().message, "Could not remap path '" + utf8_of(base) + "' for translation as configured locale 'x' is invalid.");

	// A remapped load is marked, and reloads from its file when the remaps change.
	ResourceLoader::locale_func = [] { return String("de"); };
	Ref<FixedAnswerLoader> fixed;
	fixed.instantiate();
	fixed->gives_resource = true;
	ResourceLoader::add_resource_format_loader(fixed);
	// No .fix file is written; FixedAnswerLoader answers by extension without reading anything, so
	// the value tells which load made the content: 1, then 2.
	ResourceLoader::set_translation_remap("res://r.fix", { "res://r_de.fix:de" });
	{
		// Takes the reports of this block apart from ec. res is released when the block ends,
		// before the remapped list is checked for being empty.
		ErrorCapture fallback;
		const Ref<ResourceSample> res = ResourceLoader::load("res://r.fix");
		ASSERT_TRUE(res.is_valid());
		EXPECT_EQ(res->value, 1);
		EXPECT_EQ(ResourceLoader::remapped_list.first()->self(), res.ptr());
		ResourceLoader::reload_translation_remaps();
		EXPECT_EQ(res->value, 2); // The second load, copied into the same object.
		EXPECT_EQ(ResourceCache::get_ref("res://r.fix"), res);
	}
	ResourceLoader::remove_resource_format_loader(fixed);

	ResourceLoader::clear_translation_remaps();
	EXPECT_TRUE(ResourceLoader::remapped_list.is_empty());
	EXPECT_EQ(ResourceLoader::_path_remap(base), base);
	// Shared by the whole program; left set, later tests would run under "de".
	ResourceLoader::locale_func = nullptr;
}

TEST_F(ResourceLoaderTest, DirectoryListing) {
	// The files may be empty because listing goes by names and does not load them.
	write_file(dir / "a.smp", "");
	write_file(dir / "a.smp.import", "");
	write_file(dir / "b.nmc", "");
	write_file(dir / "c.txt", "");
	std::filesystem::create_directory(dir / "sub");
	Ref<ExtensionLoader> scripts;
	scripts.instantiate();
	// Makes "b.nm" recognised, the name under which "b.nmc" is listed.
	scripts->extensions = { "nm" };
	ResourceLoader::add_resource_format_loader(scripts);
	const Vector<String> listed = ResourceLoader::list_directory(dir.str());
	// Removed before the ASSERT below, which leaves the function at once on failure and would keep
	// the loader registered.
	ResourceLoader::remove_resource_format_loader(scripts);
	// Five entries give three: "a.smp" and its import file become one, and "c.txt" is dropped as
	// no loader takes it.
	ASSERT_EQ(listed.size(), 3);
	EXPECT_EQ(utf8_of(listed[0]), "a.smp");
	EXPECT_EQ(utf8_of(listed[1]), "b.nm");
	EXPECT_EQ(utf8_of(listed[2]), "sub/");
	EXPECT_TRUE(ResourceLoader::list_directory(dir.str("nowhere")).is_empty());
}

TEST_F(ResourceLoaderTest, OverridesNeedAnEnclosingLoad) {
	ErrorCapture ec;
	// No load is running around this call, so the nesting count is 0 and the request is refused
	// with a report.
	EXPECT_TRUE(ResourceLoader::ensure_resource_ref_override_for_outer_load("res://a.smp", "ResourceSample").is_null());
	EXPECT_EQ(ec.last().error, "Condition \"load_nesting == 0\" is true. Returning: Ref<Resource>()");
	EXPECT_TRUE(ResourceLoader::get_resource_ref_override("res://a.smp").is_null());
}
