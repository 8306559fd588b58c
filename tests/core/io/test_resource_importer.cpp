/*
 * Checks how ResourceFormatImporter answers for a source file such as icon.png from the [remap]
 * section of the .import file beside it. A test writes that file, then asks the importer singleton
 * directly or goes through ResourceLoader and ResourceSaver. NamedImporter supplies the importers
 * that the file names or that are picked by file extension. The feature test and the decompression
 * hook are static function pointers shared by the whole program, so the fixture clears them after
 * each test.
 */
#include "core/io/resource_importer.h"

#include "core/io/image.h"
#include "core/io/resource_uid.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An importer that writes nothing (no save extension) or one that does.
class NamedImporter : public ResourceImporter {
public:
	String name = "keep";
	// Read afresh when an import file is parsed, so a test may change it after registration:
	// setting "res" makes a missing path an error.
	String save_extension;
	Vector<String> extensions;
	String type = "ResourceSample";
	// Decides between importers that claim the same file extension; the higher one wins.
	float priority = 1.0f;
	int order = 7;

	String get_importer_name() const override { return name; }
	String get_visible_name() const override { return name; }
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const String &E : extensions) {
			p_extensions->push_back(E);
		}
	}
	String get_save_extension() const override { return save_extension; }
	String get_resource_type() const override { return type; }
	float get_priority() const override { return priority; }
	int get_import_order() const override { return order; }
};

// What matters is that the hook is set, which makes the s3tc path acceptable to a load; no image
// is decompressed.
void importer_no_decompressor(Image *p_image) {
	(void)p_image;
}

} // namespace

class ResourceImporterTest : public ResourceSystemTest {
protected:
	ResourceFormatImporter *importer() const { return ResourceFormatImporter::get_singleton(); }

	void write_import(const std::string &p_source, const std::string &p_text) { write_file(dir / (p_source + ".import"), p_text); }

	void TearDown() override {
		ResourceFormatImporter::has_feature_func = nullptr;
		Image::_image_decompress_bc = nullptr;
		ResourceSystemTest::TearDown();
	}
};

TEST_F(ResourceImporterTest, SourcePathsLoadTheirConvertedFile) {
	// The converted file is written first because its path goes into the import file.
	const String converted = save_sample(make_resource_sample(11), "icon.converted.smp");
	const String source = dir.str("icon.png");
	write_import("icon.png", "[remap]\n\nimporter=\"keep\"\ntype=\"ResourceSample\"\nuid=\"uid://ba\"\npath=\"" + utf8_of(converted) + "\"\nmetadata={ \"a\": 1 }\n\n[deps]\nsource_file=\"x\"\n");

	EXPECT_TRUE(importer()->recognize_path(source, "AnyType"));
	EXPECT_TRUE(importer()->handles_type("AnyType"));
	EXPECT_TRUE(importer()->exists(source));
	EXPECT_TRUE(importer()->is_imported_path(source));
	EXPECT_EQ(utf8_of(importer()->get_resource_type(source)), "ResourceSample");
	EXPECT_EQ(importer()->get_resource_uid(source), 34);
	EXPECT_EQ(int(Dictionary(importer()->get_resource_metadata(source))["a"]), 1);
	EXPECT_EQ(importer()->get_internal_resource_path(source), converted);
	EXPECT_EQ(ResourceLoader::import_remap(source), converted);
	EXPECT_TRUE(importer()->is_import_valid(source));

	const Ref<ResourceSample> res = ResourceLoader::load(source);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->value, 11);
	EXPECT_EQ(res->get_path(), source); // Cached under the source path.
	EXPECT_EQ(ResourceCache::get_ref(source), res);

	// Without an import file nothing is recognised.
	EXPECT_FALSE(importer()->recognize_path(dir.str("other.png")));
	EXPECT_EQ(ResourceLoader::import_remap(dir.str("other.png")), dir.str("other.png"));
	EXPECT_FALSE(importer()->is_import_valid(dir.str("other.png")));
	EXPECT_EQ(importer()->get_resource_uid(dir.str("other.png")), -1);
}

TEST_F(ResourceImporterTest, FeaturePathsAndTheDecompressionFallback) {
	const std::string imports = "[remap]\n\nimporter=\"texture\"\ntype=\"ResourceSample\"\nuid=\"uid://ba\"\npath.s3tc=\"S3TC\"\npath.etc2=\"ETC2\"\n\n[deps]\n";
	write_import("tex.png", imports);
	const String source = dir.str("tex.png");
	ResourceFormatImporter::PathAndType pat;

	// This machine has s3tc.
	ResourceFormatImporter::has_feature_func = [](const String &p_feature) { return p_feature == "s3tc"; };
	// true asks as a load does, which is what allows the software fallback further down.
	EXPECT_EQ(importer()->_get_path_and_type(source, pat, true), OK);
	EXPECT_EQ(utf8_of(pat.path), "S3TC");

	// Both apply: the first in the file wins.
	ResourceFormatImporter::has_feature_func = [](const String &p_feature) { return p_feature == "s3tc" || p_feature == "etc2"; };
	// Start from an empty value, or the result of the parse before could pass for this one.
	pat = ResourceFormatImporter::PathAndType();
	EXPECT_EQ(importer()->_get_path_and_type(source, pat, true), OK);
	EXPECT_EQ(utf8_of(pat.path), "S3TC");

	// Neither, but s3tc decompresses in software: only a load takes it.
	ResourceFormatImporter::has_feature_func = [](const String &) { return false; };
	Image::_image_decompress_bc = &importer_no_decompressor;
	pat = ResourceFormatImporter::PathAndType();
	EXPECT_EQ(importer()->_get_path_and_type(source, pat, true), OK);
	EXPECT_EQ(utf8_of(pat.path), "S3TC");
	// This query does not ask as a load, so the decompression hook does not help and no path is
	// found.
	EXPECT_TRUE(importer()->get_internal_resource_path(source).is_empty());

	// A plain "path" before the feature keys wins over them; after a matching one it is ignored.
	ResourceFormatImporter::has_feature_func = [](const String &p_feature) { return p_feature == "etc2"; };
	write_import("tex.png", "[remap]\ntype=\"ResourceSample\"\npath=\"PLAIN\"\npath.etc2=\"ETC2\"\n");
	EXPECT_EQ(utf8_of(importer()->get_internal_resource_path(source)), "PLAIN");
	write_import("tex.png", "[remap]\ntype=\"ResourceSample\"\npath.etc2=\"ETC2\"\npath=\"PLAIN\"\n");
	EXPECT_EQ(utf8_of(importer()->get_internal_resource_path(source)), "ETC2");
}

TEST_F(ResourceImporterTest, IncompleteAndMalformedFiles) {
	const String source = dir.str("bad.png");
	ResourceFormatImporter::PathAndType pat;
	const struct {
		const char *name;
		const char *text;
		Error error;
	} cases[] = {
		{ "no type before a later section", "[remap]\npath=\"x\"\n[deps]\n", ERR_FILE_CORRUPT },
		{ "no type, file ends", "[remap]\npath=\"x\"\n", OK },
		{ "type, no path, no importer", "[remap]\ntype=\"ResourceSample\"\n[deps]\n", ERR_FILE_CORRUPT },
		{ "type, no path, unknown importer", "[remap]\ntype=\"ResourceSample\"\nimporter=\"nobody\"\n[deps]\n", ERR_FILE_CORRUPT },
		{ "empty", "", OK },
		{ "unterminated string", "[remap]\npath=\"x\n", ERR_PARSE_ERROR },
		{ "unterminated section", "[remap\npath=\"x\"\n", ERR_PARSE_ERROR },
		{ "value missing", "[remap]\npath=\n", ERR_PARSE_ERROR },
		{ "control bytes and a stray section", "\x01\x02[\xff\xfe]=", ERR_FILE_CORRUPT },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		write_import("bad.png", c.text);
		pat = ResourceFormatImporter::PathAndType();
		ErrorCapture ec;
		const Error err = importer()->_get_path_and_type(source, pat, false);
		// ERR_PARSE_ERROR in the table covers any failure with one report; the exact code is left
		// open. The other rows pin the code and expect no report at all.
		if (c.error == ERR_PARSE_ERROR) {
			EXPECT_NE(err, OK);
			ASSERT_EQ(ec.count(), 1u);
			// rfind with position 0 is a prefix test: the fixed text, the source path and
			// ".import:" must open the message, and what follows is not checked.
			EXPECT_EQ(ec.last().error.rfind("ResourceFormatImporter::load - " + utf8_of(source) + ".import:", 0), 0u) << ec.last().error;
		} else {
			EXPECT_EQ(err, c.error);
			EXPECT_TRUE(ec.empty());
		}
		// A load through it fails cleanly too.
		Error load_error = OK;
		ErrorCapture quiet;
		ResourceLoader::load(source, "", ResourceFormatLoader::CACHE_MODE_IGNORE, &load_error);
		// Holds for the two rows that parse as OK as well, because neither leads to a resource
		// that can be loaded.
		EXPECT_NE(load_error, OK);
	}

	// An importer that writes no files may leave the path out.
	Ref<NamedImporter> keep;
	keep.instantiate();
	importer()->add_importer(keep);
	write_import("bad.png", "[remap]\ntype=\"ResourceSample\"\nimporter=\"keep\"\n[deps]\n");
	pat = ResourceFormatImporter::PathAndType();
	// "keep" is registered and has no save extension, so a type without a path is accepted.
	EXPECT_EQ(importer()->_get_path_and_type(source, pat, false), OK);
	keep->save_extension = "res";
	EXPECT_EQ(importer()->_get_path_and_type(source, pat, false), ERR_FILE_CORRUPT);
}

TEST_F(ResourceImporterTest, ValidityGroupsOrderAndUids) {
	const String source = dir.str("v.png");
	// Covers several rules at once: valid=false also hides the group file, and a UID text that
	// does not parse gives -1.
	write_import("v.png", "[remap]\ntype=\"ResourceSample\"\npath=\"x\"\ngroup_file=\"g\"\nvalid=false\nuid=\"not a uid\"\n");
	EXPECT_FALSE(importer()->is_import_valid(source));
	EXPECT_TRUE(importer()->get_import_group_file(source).is_empty());
	EXPECT_EQ(importer()->get_resource_uid(source), -1);
	// Without a valid key the import counts as usable and the group file shows.
	write_import("v.png", "[remap]\ntype=\"ResourceSample\"\npath=\"x\"\ngroup_file=\"g\"\n");
	EXPECT_EQ(utf8_of(importer()->get_import_group_file(source)), "g");

	// No importers: nothing recognised, order 0.
	List<String> extensions;
	importer()->get_recognized_extensions(&extensions);
	EXPECT_TRUE(extensions.is_empty());
	EXPECT_EQ(importer()->get_import_order(source), 0);

	Ref<NamedImporter> low;
	low.instantiate();
	low->name = "low";
	low->extensions = { "png", "jpg" };
	low->priority = 0.5f;
	low->order = 3;
	Ref<NamedImporter> high;
	high.instantiate();
	high->name = "high";
	high->extensions = { "PNG" };
	high->priority = 2.0f;
	high->order = 9;
	importer()->add_importer(low);
	importer()->add_importer(high);
	importer()->get_recognized_extensions(&extensions);
	// Lists are joined without folding case: "png" and "jpg" from low, "PNG" from high, which
	// makes three.
	EXPECT_EQ(extensions.size(), 3);
	// Both claim this file, as the extension match ignores case, and priority 2.0 beats 0.5.
	EXPECT_EQ(importer()->get_importer_by_file("res://a.png"), high);
	EXPECT_EQ(importer()->get_importer_by_file("res://a.jpg"), low);
	EXPECT_EQ(importer()->get_import_order(dir.str("plain.png")), 9); // No import file: by extension.
	write_import("v.png", "[remap]\ntype=\"ResourceSample\"\npath=\"x\"\nimporter=\"low\"\n");
	// The importer named in the file decides, even though high would win by extension with its
	// order 9.
	EXPECT_EQ(importer()->get_import_order(source), 3);
}

TEST_F(ResourceImporterTest, SavingAUidRewritesTheImportFile) {
	const String source = dir.str("u.png");
	// With no import file beside the source there is nothing to rewrite: an error comes back and
	// no file is created.
	Error err = ResourceSaver::set_uid(source, 34);
	EXPECT_NE(err, OK);
	EXPECT_FALSE(path_exists(dir / "u.png.import"));

	write_import("u.png", "[remap]\ntype=\"ResourceSample\"\npath=\"x\"\n");
	EXPECT_EQ(ResourceSaver::set_uid(source, 1156), OK);
	EXPECT_EQ(importer()->get_resource_uid(source), 1156);
	// The type written before is still readable, so the rewrite does more than store the UID
	// alone.
	EXPECT_EQ(utf8_of(importer()->get_resource_type(source)), "ResourceSample");
}
