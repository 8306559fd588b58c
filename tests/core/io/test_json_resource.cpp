/*
 * Checks how a JSON resource is written to a file and read back, both through the general resource
 * saver and loader and through the JSON format classes called directly. Engine calls get their
 * paths from dir.str(), while plain helpers read and write the same files through dir.path, so the
 * bytes on disk are judged independently of the code under test. The failure tests compare exact
 * report texts, so rewording a condition or message breaks them.
 */
#include "core/io/json.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

using JSONResourceTest = ResourceSystemTest;

namespace {

// Ignoring the cache forces the file to be read again, so a comparison tests its contents and not
// an object already in memory.
Ref<JSON> load_json(const String &p_path, Error *r_error) {
	return ResourceLoader::load(p_path, "", ResourceFormatLoader::CACHE_MODE_IGNORE, r_error);
}

} // namespace

TEST_F(JSONResourceTest, SavedDataLoadsBackTabIndentedInInsertionOrder) {
	Dictionary value;
	// "b" goes in before "a", so output sorted by key would not match the expected text.
	value["b"] = 0.1;
	Array items;
	items.push_back(1);
	items.push_back("x");
	value["a"] = items;
	Ref<JSON> json;
	json.instantiate();
	json->set_data(value);
	const String path = dir.str("data.json");
	ASSERT_EQ(ResourceSaver::save(json, path), OK);
	EXPECT_EQ(read_file(dir.path + "/data.json"), "{\n\t\"b\": 0.100000000000000006,\n\t\"a\": [\n\t\t1,\n\t\t\"x\"\n\t]\n}");

	Error err = FAILED;
	const Ref<JSON> loaded = load_json(path, &err);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(err, OK);
	// Every number reads back as a float.
	items[0] = 1.0;
	// value holds the same array as items, so storing 1.0 in items has changed the expected
	// dictionary too.
	EXPECT_EQ(loaded->get_data(), Variant(value));
	EXPECT_TRUE(loaded->get_parsed_text().is_empty());
	EXPECT_EQ(ResourceLoader::get_resource_type(path), "JSON");
	EXPECT_EQ(ResourceLoader::get_resource_type(dir.str("DATA.JSON")), "JSON");
}

TEST_F(JSONResourceTest, ParsedTextIsSavedUnchanged) {
	Ref<JSON> json;
	json.instantiate();
	// Passing true keeps the source text; its uneven spacing would be lost if saving generated the
	// text from the data.
	ASSERT_EQ(json->parse("{ \"k\" :  [1 ,2] }", true), OK);
	// A change made through the shared containers does not reach the saved text.
	Dictionary(json->get_data())["k"] = 3;
	ASSERT_EQ(ResourceSaver::save(json, dir.str("kept.json")), OK);
	EXPECT_EQ(read_file(dir.path + "/kept.json"), "{ \"k\" :  [1 ,2] }");
}

TEST_F(JSONResourceTest, LoadFailures) {
	ErrorCapture ec;
	Error err = OK;
	EXPECT_TRUE(ResourceFormatLoaderJSON().load(dir.str("missing.json"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);

	write_file(dir.path + "/bad.json", "[1,");
	const String bad = dir.str("bad.json");
	err = OK;
	EXPECT_TRUE(load_json(bad, &err).is_null());
	EXPECT_NE(err, OK);
	bool reported = false;
	// The general loader may report more after the parse error, so all reports are searched. The
	// direct call below can rely on the last one.
	for (const ErrorCapture::Report &report : ec.reports()) {
		reported = reported || report.error == "Error parsing JSON file at '" + dir.path + "/bad.json', on line 0: Expected ']'";
	}
	EXPECT_TRUE(reported);

	err = OK;
	EXPECT_TRUE(ResourceFormatLoaderJSON().load(bad, "", &err).is_null());
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	EXPECT_EQ(ec.last().error, "Error parsing JSON file at '" + dir.path + "/bad.json', on line 0: Expected ']'");
}

TEST_F(JSONResourceTest, SaveFailuresAndRecognition) {
	ErrorCapture ec;
	ResourceFormatSaverJSON saver_json;
	EXPECT_EQ(saver_json.save(make_resource_sample(1), dir.str("x.json")), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Condition \"json.is_null()\" is true. Returning: ERR_INVALID_PARAMETER");

	Ref<JSON> json;
	json.instantiate();
	const String unwritable = dir.str("no/such/folder/x.json");
	EXPECT_NE(saver_json.save(json, unwritable), OK);
	EXPECT_EQ(ec.last().error, "Condition \"err\" is true. Returning: err");
	EXPECT_EQ(ec.last().message, "Cannot save json '" + dir.path + "/no/such/folder/x.json'.");

	EXPECT_TRUE(saver_json.recognize(json));
	EXPECT_FALSE(saver_json.recognize(make_resource_sample(1)));
	List<String> extensions;
	saver_json.get_recognized_extensions(make_resource_sample(1), &extensions);
	EXPECT_TRUE(extensions.is_empty());
	// The list is still empty here, so a size of one shows exactly what this call added.
	saver_json.get_recognized_extensions(json, &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "json");

	ResourceFormatLoaderJSON loader_json;
	EXPECT_TRUE(loader_json.handles_type("JSON"));
	EXPECT_FALSE(loader_json.handles_type("Resource"));
	EXPECT_EQ(loader_json.get_resource_type("res://a.txt"), "");
}
