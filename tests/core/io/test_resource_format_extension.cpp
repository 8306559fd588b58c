// Loaders and savers implemented by a native extension class: the engine finds each override by
// name and shape hash, once per object, and a script attached to the object answers first.

#include "core/extension/nmextension.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/property_info.h"
#include "core/variant/variant.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/core/object/script_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What the fake extension saw: every lookup (name, hash) and the arguments of its calls.
struct FmtExtLog {
	// fmt_ext_find appends here for every query, found or not, so the number of entries with one
	// name shows how often the engine asked for it.
	std::vector<std::pair<std::string, uint32_t>> lookups;
	int64_t load_cache_mode = -1;
	bool load_sub_threads = false;
	std::string load_original;
	std::string saved_path;
	int64_t saved_flags = -1;
	// Compared by address only. The log holds no reference, so do not dereference it after the
	// test's own Ref is gone.
	Resource *saved_resource = nullptr;
	std::string uid_path;
	int64_t uid_value = 0;
};

// The callbacks are plain functions that ignore their instance argument, so they share this one
// object. SetUp replaces it before each test; without that, counts and paths of one test would
// leak into the next.
FmtExtLog fmt_ext_log;

// An argument arrives as a pointer to the caller's value. The reference returned points into that
// storage, so copy it to keep it past the call, and pass an index that really holds a String,
// since nothing is checked here.
const String &fmt_ext_arg_string(const NMExtensionConstTypePtr *p_args, int p_index) {
	return *static_cast<const String *>(p_args[p_index]);
}

// Both sides handle ".xr" files.
void fmt_ext_extensions(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *, NMExtensionTypePtr r_ret) {
	PackedStringArray extensions;
	extensions.push_back("xr");
	*static_cast<PackedStringArray *>(r_ret) = extensions;
}

// Loader side: "res://broken.xr" fails with error 7 and "res://plain.xr" loads as something
// that is not a resource.
void fmt_ext_loader_exists(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	*static_cast<bool *>(r_ret) = fmt_ext_arg_string(p_args, 0).ends_with("present.xr");
}

void fmt_ext_loader_type(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	*static_cast<String *>(r_ret) = fmt_ext_arg_string(p_args, 0).ends_with(".xr") ? String("ExtType") : String();
}

void fmt_ext_loader_uid(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	*static_cast<int64_t *>(r_ret) = int64_t(fmt_ext_arg_string(p_args, 0).length()) * 1000;
}

// Arguments come in the order path, original path, sub-thread flag, cache mode, and the casts must
// match that order and those types. The one Variant returned carries three kinds of outcome: a
// resource, an integer taken as an error code, or another value that yields no resource.
void fmt_ext_loader_load(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	const String path = fmt_ext_arg_string(p_args, 0);
	fmt_ext_log.load_original = utf8_of(fmt_ext_arg_string(p_args, 1));
	fmt_ext_log.load_sub_threads = *static_cast<const bool *>(p_args[2]);
	fmt_ext_log.load_cache_mode = *static_cast<const int64_t *>(p_args[3]);
	Variant *ret = static_cast<Variant *>(r_ret);
	if (path.ends_with("broken.xr")) {
		*ret = 7;
	} else if (path.ends_with("plain.xr")) {
		*ret = "not a resource";
	} else {
		Ref<ResourceSample> sample;
		sample.instantiate();
		sample->set_value(int(path.length()));
		*ret = Variant(sample.ptr());
	}
}

struct FmtExtEntry {
	const char *name;
	NMExtensionClassCallVirtual implementation;
};

// Records the lookup and answers from the table (null for a name it lacks).
template <size_t N>
NMExtensionClassCallVirtual fmt_ext_find(NMExtensionConstStringNamePtr p_name, uint32_t p_hash, const FmtExtEntry (&p_table)[N]) {
	const std::string name = utf8_of(*static_cast<const StringName *>(p_name));
	// Logged ahead of the search, so a name the table lacks is counted too.
	fmt_ext_log.lookups.emplace_back(name, p_hash);
	// The hash is recorded but not compared, so a wrong shape still finds its function;
	// LookupHashesMatchTheShapes is what checks the hashes.
	for (const FmtExtEntry &entry : p_table) {
		if (name == entry.name) {
			return entry.implementation;
		}
	}
	return nullptr;
}

NMExtensionClassCallVirtual fmt_ext_loader_lookup(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	// No row for "_handles_type": two tests rely on that miss to see the engine's default and its
	// remembered lookup. Adding one changes their results.
	static const FmtExtEntry table[] = {
		{ "_get_recognized_extensions", &fmt_ext_extensions },
		{ "_exists", &fmt_ext_loader_exists },
		{ "_get_resource_type", &fmt_ext_loader_type },
		{ "_get_resource_uid", &fmt_ext_loader_uid },
		{ "_load", &fmt_ext_loader_load },
	};
	return fmt_ext_find(p_name, p_hash, table);
}

// Saver side: takes every resource, "writes" by recording the call, and stores UIDs.
void fmt_ext_saver_recognize(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	*static_cast<bool *>(r_ret) = *static_cast<Resource *const *>(p_args[0]) != nullptr;
}

void fmt_ext_saver_save(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	fmt_ext_log.saved_resource = *static_cast<Resource *const *>(p_args[0]);
	fmt_ext_log.saved_path = utf8_of(fmt_ext_arg_string(p_args, 1));
	fmt_ext_log.saved_flags = *static_cast<const int64_t *>(p_args[2]);
	*static_cast<int64_t *>(r_ret) = fmt_ext_log.saved_path.find("readonly") != std::string::npos ? int64_t(ERR_FILE_CANT_WRITE) : int64_t(OK);
}

void fmt_ext_saver_set_uid(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	fmt_ext_log.uid_path = utf8_of(fmt_ext_arg_string(p_args, 0));
	fmt_ext_log.uid_value = *static_cast<const int64_t *>(p_args[1]);
	*static_cast<int64_t *>(r_ret) = int64_t(OK);
}

NMExtensionClassCallVirtual fmt_ext_saver_lookup(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	// Keep "_get_resource_uid" out of this table: CustomUidSupportNeedsAnImplementation builds a
	// loader on it to represent an extension without that virtual.
	static const FmtExtEntry table[] = {
		{ "_recognize", &fmt_ext_saver_recognize },
		{ "_get_recognized_extensions", &fmt_ext_extensions },
		{ "_save", &fmt_ext_saver_save },
		{ "_set_uid", &fmt_ext_saver_set_uid },
	};
	return fmt_ext_find(p_name, p_hash, table);
}

int fmt_ext_lookups_of(const std::string &p_name) {
	int found = 0;
	for (const auto &lookup : fmt_ext_log.lookups) {
		found += lookup.first == p_name ? 1 : 0;
	}
	return found;
}

} // namespace

// Puts one extension-backed loader and one saver at the front of the global registries for the
// length of a test, on top of what the base fixture sets up.
class ResourceFormatExtensionTest : public ResourceSystemTest {
protected:
	void SetUp() override {
		ResourceSystemTest::SetUp();
		fmt_ext_log = FmtExtLog();
		loader_record.virtual_lookup_by_hash = &fmt_ext_loader_lookup;
		saver_record.virtual_lookup_by_hash = &fmt_ext_saver_lookup;
		ext_loader.instantiate();
		// The record and the instance pointer are passed by address, so both are fixture members
		// that outlive the calls made through them.
		ext_loader->_set_extension(&loader_record, &instance_data);
		ext_saver.instantiate();
		ext_saver->_set_extension(&saver_record, &instance_data);
		// true puts the pair at the front, ahead of formats registered earlier, so ".xr" paths
		// reach the extension first.
		ResourceLoader::add_resource_format_loader(ext_loader, true);
		ResourceSaver::add_resource_format_saver(ext_saver, true);
	}

	void TearDown() override {
		// Unregister before the base teardown and before the members die; otherwise the registries
		// would keep objects whose extension records are gone.
		ResourceLoader::remove_resource_format_loader(ext_loader);
		ResourceSaver::remove_resource_format_saver(ext_saver);
		ResourceSystemTest::TearDown();
	}

	// Declared ahead of the Refs, so the records are destroyed after them, as members go in
	// reverse order.
	ObjectNMExtension loader_record;
	ObjectNMExtension saver_record;
	int64_t instance_data = 0;
	Ref<ResourceFormatLoader> ext_loader;
	Ref<ResourceFormatSaver> ext_saver;
};

TEST_F(ResourceFormatExtensionTest, LoadsThroughTheExtensionWithItsResultConversions) {
	struct Case {
		const char *path;
		bool gives_resource;
		Error error;
	};
	const Case cases[] = {
		{ "res://a/thing.xr", true, OK },
		{ "res://broken.xr", false, Error(7) },
		{ "res://plain.xr", false, OK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ErrorCapture ec;
		Error error = FAILED;
		const Ref<Resource> res = ResourceLoader::load(c.path, String(), ResourceFormatLoader::CACHE_MODE_IGNORE, &error);
		EXPECT_EQ(error, c.error);
		EXPECT_EQ(res.is_valid(), c.gives_resource);
		if (c.gives_resource) {
			const Ref<ResourceSample> sample = res;
			ASSERT_TRUE(sample.is_valid());
			EXPECT_EQ(sample->value, String(c.path).length());
		}
	}
	// The cache mode crosses as a 64-bit integer.
	EXPECT_EQ(fmt_ext_log.load_cache_mode, int64_t(ResourceFormatLoader::CACHE_MODE_IGNORE));
	// The log keeps the last call only, here the third case. With no remap in play the original
	// path equals the requested one.
	EXPECT_EQ(fmt_ext_log.load_original, "res://plain.xr");
	EXPECT_FALSE(fmt_ext_log.load_sub_threads);
}

TEST_F(ResourceFormatExtensionTest, QueriesGoThroughTheExtension) {
	EXPECT_TRUE(ResourceLoader::exists("res://present.xr"));
	EXPECT_FALSE(ResourceLoader::exists("res://absent.xr"));
	EXPECT_EQ(ResourceLoader::get_resource_type("res://some.xr"), "ExtType");
	// Extensions come from the extension, so the default path test uses them.
	EXPECT_TRUE(ext_loader->recognize_path("res://x/Y.XR"));
	EXPECT_FALSE(ext_loader->recognize_path("res://x/y.smp"));
	// Not implemented: the defaults.
	EXPECT_FALSE(ext_loader->handles_type("Resource"));
	EXPECT_EQ(ext_loader->get_resource_script_class("res://some.xr"), "");
	HashSet<StringName> classes;
	ext_loader->get_classes_used("res://some.xr", &classes);
	// The default adds the single type the loader names for the path, which here comes from the
	// extension's "_get_resource_type".
	EXPECT_EQ(classes.size(), 1u);
	EXPECT_TRUE(classes.has("ExtType"));
	// "_get_resource_uid" implemented: the UID comes from it, not from a side file.
	EXPECT_TRUE(ext_loader->has_custom_uid_support());
	EXPECT_EQ(ext_loader->get_resource_uid("res://u.xr"), int64_t(String("res://u.xr").length()) * 1000);
}

TEST_F(ResourceFormatExtensionTest, CustomUidSupportNeedsAnImplementation) {
	// The saver's extension has no loader virtuals, so a loader built on it has none either.
	ObjectNMExtension bare;
	bare.virtual_lookup_by_hash = &fmt_ext_saver_lookup;
	Ref<ResourceFormatLoader> plain;
	plain.instantiate();
	plain->_set_extension(&bare, &instance_data);
	EXPECT_FALSE(plain->has_custom_uid_support());
	EXPECT_EQ(plain->get_resource_uid("res://nothing_beside.xr"), -1);

	// A script with the method counts even over an extension without it.
	Ref<PathScript> script;
	script.instantiate();
	TableScriptInstance *instance = memnew(TableScriptInstance(plain.ptr(), script));
	// The pair is the argument count and the answer: "_get_resource_uid" takes one argument,
	// "_save" further down takes three.
	instance->methods["_get_resource_uid"] = { 1, int64_t(4242) };
	plain->set_script_instance(instance);
	// The checks above already made this object remember the extension's miss, and the script must
	// be asked all the same.
	EXPECT_TRUE(plain->has_custom_uid_support());
	EXPECT_EQ(plain->get_resource_uid("res://nothing_beside.xr"), 4242);
	plain->set_script_instance(nullptr);
}

TEST_F(ResourceFormatExtensionTest, SavesThroughTheExtension) {
	Ref<ResourceSample> sample;
	sample.instantiate();
	struct Case {
		const char *path;
		uint32_t flags;
		Error expected;
		bool reached;
	};
	const Case cases[] = {
		{ "res://out/thing.XR", ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_BUNDLE_RESOURCES, OK, true },
		{ "res://readonly/thing.xr", 0, ERR_FILE_CANT_WRITE, true },
		// Another extension: the extension saver does not take it and nobody else does.
		{ "res://out/thing.unknown", 0, ERR_FILE_UNRECOGNIZED, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// The log survives from one case to the next; uncleared, the third case would find the
		// path of the second.
		fmt_ext_log.saved_path.clear();
		fmt_ext_log.saved_flags = -1;
		fmt_ext_log.saved_resource = nullptr;
		ErrorCapture ec;
		EXPECT_EQ(ResourceSaver::save(sample, c.path, c.flags), c.expected);
		if (c.reached) {
			EXPECT_EQ(fmt_ext_log.saved_path, c.path);
			EXPECT_EQ(fmt_ext_log.saved_flags, int64_t(c.flags));
			EXPECT_EQ(fmt_ext_log.saved_resource, sample.ptr());
		} else {
			EXPECT_EQ(fmt_ext_log.saved_path, "");
		}
	}
	EXPECT_EQ(ext_saver->set_uid("res://out/thing.xr", 77), OK);
	EXPECT_EQ(fmt_ext_log.uid_path, "res://out/thing.xr");
	EXPECT_EQ(fmt_ext_log.uid_value, 77);
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(sample, &extensions);
	EXPECT_TRUE(extensions.find("xr") != nullptr);
}

TEST_F(ResourceFormatExtensionTest, AScriptAnswersBeforeTheExtension) {
	Ref<PathScript> script;
	script.instantiate();
	TableScriptInstance *instance = memnew(TableScriptInstance(ext_loader.ptr(), script));
	instance->methods["_get_resource_type"] = { 1, "ScriptType" };
	ext_loader->set_script_instance(instance);
	// The script's answer wins and the extension is not even looked up for it.
	EXPECT_EQ(ext_loader->get_resource_type("res://some.xr"), "ScriptType");
	EXPECT_EQ(fmt_ext_lookups_of("_get_resource_type"), 0);
	// A method the script lacks falls through to the extension.
	EXPECT_TRUE(ext_loader->exists("res://present.xr"));
	ext_loader->set_script_instance(nullptr);
	EXPECT_EQ(ext_loader->get_resource_type("res://some.xr"), "ExtType");

	Ref<PathScript> saver_script;
	saver_script.instantiate();
	TableScriptInstance *saver_instance = memnew(TableScriptInstance(ext_saver.ptr(), saver_script));
	// ERR_BUSY is a code fmt_ext_saver_save never returns, so here it has to come from the script.
	saver_instance->methods["_save"] = { 3, int64_t(ERR_BUSY) };
	ext_saver->set_script_instance(saver_instance);
	Ref<ResourceSample> sample;
	sample.instantiate();
	// The script has no "_recognize" and no extension list, so those still come from the extension
	// and the saver is chosen; just the save itself is the script's.
	EXPECT_EQ(ResourceSaver::save(sample, "res://out/s.xr"), ERR_BUSY);
	EXPECT_EQ(fmt_ext_log.saved_path, "");
	ext_saver->set_script_instance(nullptr);
}

TEST_F(ResourceFormatExtensionTest, EachVirtualIsLookedUpOncePerObject) {
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(ext_loader->exists("res://present.xr"));
		EXPECT_FALSE(ext_loader->handles_type("Resource")); // missing: remembered as missing
	}
	EXPECT_EQ(fmt_ext_lookups_of("_exists"), 1);
	EXPECT_EQ(fmt_ext_lookups_of("_handles_type"), 1);
	// Asking whether "_get_resource_uid" is implemented shares the lookup with the calls.
	for (int i = 0; i < 2; i++) {
		EXPECT_TRUE(ext_loader->has_custom_uid_support());
		EXPECT_NE(ext_loader->get_resource_uid("res://u.xr"), -1);
	}
	EXPECT_EQ(fmt_ext_lookups_of("_get_resource_uid"), 1);

	// Another object of the class looks up again, for itself.
	Ref<ResourceFormatLoader> other;
	// Shares loader_record with ext_loader, yet the count rises from 1 to 2: one lookup for this
	// object, and its second call adds none.
	other.instantiate();
	other->_set_extension(&loader_record, &instance_data);
	EXPECT_FALSE(other->handles_type("Resource"));
	EXPECT_FALSE(other->handles_type("Resource"));
	EXPECT_EQ(fmt_ext_lookups_of("_handles_type"), 2);
}

TEST_F(ResourceFormatExtensionTest, LookupHashesMatchTheShapes) {
	ResourceLoader::load("res://hash.xr", String(), ResourceFormatLoader::CACHE_MODE_IGNORE);
	ext_saver->set_uid("res://hash.xr", 1);

	// "_load" as an extension sees it: const, a Variant back, two texts, a bool and a 32-bit
	// cache mode.
	MethodInfo load_shape("_load");
	load_shape.flags = METHOD_FLAG_VIRTUAL | METHOD_FLAG_CONST;
	// NIL alone would read as no return value; PROPERTY_USAGE_NIL_IS_VARIANT marks it as a Variant
	// of any type.
	load_shape.return_value = PropertyInfo(Variant::NIL, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT);
	load_shape.arguments.push_back(PropertyInfo(Variant::STRING, String()));
	load_shape.arguments.push_back(PropertyInfo(Variant::STRING, String()));
	load_shape.arguments.push_back(PropertyInfo(Variant::BOOL, String()));
	load_shape.arguments.push_back(PropertyInfo(Variant::INT, String()));
	// One entry per argument, in the same order. Variant::INT has no width, so this is the place
	// where a 32-bit cache mode differs from the 64-bit UID below.
	load_shape.argument_metadata = { METADATA_NONE, METADATA_NONE, METADATA_NONE, METADATA_INT_IS_INT32 };
	// "_set_uid" is not const and gives an Error.
	MethodInfo set_uid_shape("_set_uid");
	set_uid_shape.flags = METHOD_FLAG_VIRTUAL;
	set_uid_shape.return_value = PropertyInfo(Variant::INT, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_CLASS_IS_ENUM, "Error");
	set_uid_shape.arguments.push_back(PropertyInfo(Variant::STRING, String()));
	set_uid_shape.arguments.push_back(PropertyInfo(Variant::INT, String()));
	set_uid_shape.argument_metadata = { METADATA_NONE, METADATA_INT_IS_INT64 };

	for (const MethodInfo *shape : { &load_shape, &set_uid_shape }) {
		SCOPED_TRACE(utf8_of(shape->name));
		// Without this flag the test would pass when the name was never looked up.
		bool seen = false;
		for (const auto &lookup : fmt_ext_log.lookups) {
			if (lookup.first == utf8_of(shape->name)) {
				EXPECT_EQ(lookup.second, shape->get_compatibility_hash());
				seen = true;
			}
		}
		EXPECT_TRUE(seen);
	}
	// Two different shapes must hash differently, or the equal hashes above would prove nothing.
	EXPECT_NE(load_shape.get_compatibility_hash(), ResourceFormatLoader::_nmvirtual__exists_get_method_info().get_compatibility_hash());
}
