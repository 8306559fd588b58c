/*
 * Writes project files into a temporary folder and loads them, or saves settings and checks the
 * bytes, for the binary form, the text form and the scene groups cache. Helpers assemble the
 * binary layout by hand, which allows damaged files and keeps the loader tests independent of the
 * writer. The fixture keeps one settings object for a whole test, so values last from one step or
 * loop pass to the next. Round-trip tests therefore erase or overwrite a value before loading, so
 * that what they read back must come from the file.
 */
#include "core/config/project_settings.h"

#include "core/io/marshalls.h"
#include "core/variant/dictionary.h"
#include "tests/core/config/project_settings_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes of a binary project file: the magic, the count and the given entry bytes.
std::string project_binary_bytes(uint32_t p_count, const std::string &p_entries) {
	std::string out = "ECFG";
	// Low byte first: a count of 3 becomes 03 00 00 00. The count is passed apart from the entries
	// so that a test can make it lie.
	for (int i = 0; i < 4; i++) {
		out.push_back(char((p_count >> (8 * i)) & 0xFF));
	}
	return out + p_entries;
}

std::string project_binary_u32(uint32_t p_value) {
	std::string out;
	for (int i = 0; i < 4; i++) {
		out.push_back(char((p_value >> (8 * i)) & 0xFF));
	}
	return out;
}

// One entry: key length, key, value length, the value's binary encoding.
std::string project_binary_entry(const std::string &p_key, const Variant &p_value) {
	int len = 0;
	// Encoded twice: with a null buffer the call only works out the length, then the second call
	// fills a string of exactly that size.
	encode_variant(p_value, nullptr, len);
	std::string value(size_t(len), '\0');
	encode_variant(p_value, reinterpret_cast<uint8_t *>(value.data()), len);
	return project_binary_u32(uint32_t(p_key.size())) + p_key + project_binary_u32(uint32_t(len)) + value;
}

// The saved files are compared with this text byte for byte, so a change to the writer's header
// has to be repeated here.
const char *const PROJECT_TEXT_HEADER =
		"; Engine configuration file.\n"
		"; It's best edited using the editor UI and not directly,\n"
		"; since the parameters that go here are not all obvious.\n"
		";\n"
		"; Format:\n"
		";   [section] ; section goes between []\n"
		";   param=value ; assign values to parameters\n"
		"\n";

class ProjectFilesTest : public testing::Test {
protected:
	// File access has to be registered before a test body opens a file. GoogleTest calls this
	// after the members below are constructed.
	void SetUp() override { register_unix_file_access(); }

	// Declared before the settings and so destroyed after them, which keeps the OS object
	// available for their whole life.
	FeatureOS os;
	TempDir dir;
	SettingsScope settings;
};

} // namespace

TEST_F(ProjectFilesTest, BinaryFormWinsOverText) {
	// Both files set the same key, so the value read back tells which of them was used.
	write_file(dir / "project.nemra", "[test]\nfrom=\"text\"\n");
	write_file(dir / "project.binary", project_binary_bytes(1, project_binary_entry("test/from", "binary")));
	ErrorCapture ec;
	EXPECT_EQ(settings->_load_settings_text_or_binary(dir.str("project.nemra"), dir.str("project.binary")), OK);
	EXPECT_EQ(String(settings->get_setting("test/from")), "binary");
	EXPECT_TRUE(ec.empty());

	// Only the text form: no message for the missing binary file.
	std::filesystem::remove(dir / "project.binary");
	// The text value must replace the "binary" left over from the first load.
	EXPECT_EQ(settings->_load_settings_text_or_binary(dir.str("project.nemra"), dir.str("project.binary")), OK);
	EXPECT_EQ(String(settings->get_setting("test/from")), "text");
	EXPECT_TRUE(ec.empty());
}

TEST_F(ProjectFilesTest, WrongMagicIsReportedAndTheTextFormTried) {
	write_file(dir / "project.nemra", "[test]\nfrom=\"text\"\n");
	// Only the last letter of the magic differs; the count of 0 that follows is well formed.
	write_file(dir / "project.binary", "ECFH" + project_binary_u32(0));
	ErrorCapture ec;
	EXPECT_EQ(settings->_load_settings_text_or_binary(dir.str("project.nemra"), dir.str("project.binary")), OK);
	// Two reports in order: the header check, then the failed load as a whole. The text form is
	// tried after that, and its success is what the call returns.
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].message, "Corrupted header in binary project.binary (not ECFG).");
	EXPECT_EQ(ec[1].error, "Couldn't load file '" + dir / "project.binary" + "', error code 16.");
	EXPECT_EQ(String(settings->get_setting("test/from")), "text");
}

TEST_F(ProjectFilesTest, DamagedBinaryFilesSetNothing) {
	// An intact entry placed ahead of the damage. "test/a" must still be missing afterwards, which
	// shows that a corrupt file is rejected as a whole and not applied up to the bad spot.
	const std::string good = project_binary_entry("test/a", 7);
	struct Case {
		const char *name;
		std::string bytes;
	};
	const Case cases[] = {
		{ "magic only", "ECFG" },
		{ "count beyond the entries", project_binary_bytes(5, good) },
		{ "huge count", project_binary_bytes(0xFFFFFFFFu, good) },
		{ "key longer than the file", project_binary_bytes(2, good + project_binary_u32(1000) + "test/b") },
		{ "value longer than the file", project_binary_bytes(2, good + project_binary_u32(6) + "test/b" + project_binary_u32(0xFFFFFFF0u) + "xx") },
		{ "value length cut short", project_binary_bytes(2, good + project_binary_u32(6) + "test/b" + "\x01") },
	};
	// The counts 5 and 0xFFFFFFFF both promise more than the single entry present. A key length of
	// 1000 stands before a six-byte key. The value length 0xFFFFFFF0 would wrap around if added to
	// the read position in 32 bits. The last case has one byte where a four-byte length belongs.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(dir / "project.binary", c.bytes);
		ErrorCapture ec;
		EXPECT_EQ(settings->_load_settings_binary(dir.str("project.binary")), ERR_FILE_CORRUPT);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_NE(ec.last().message.find("Corrupted binary project file"), std::string::npos);
		EXPECT_FALSE(settings->has_setting("test/a"));
	}
}

TEST_F(ProjectFilesTest, UndecodableValueIsSkipped) {
	// The lengths are right but the value is not: its four bytes hold 200, which does not decode
	// as a variant. The reader can still find the next entry, so only this setting is lost, unlike
	// the broken lengths in the test above.
	const std::string bad = project_binary_u32(6) + "test/b" + project_binary_u32(4) + project_binary_u32(200);
	// The bad entry comes first, so reading 7 from "test/a" proves that loading went on past it.
	write_file(dir / "project.binary", project_binary_bytes(2, bad + project_binary_entry("test/a", 7)));
	ErrorCapture ec;
	EXPECT_EQ(settings->_load_settings_binary(dir.str("project.binary")), OK);
	EXPECT_EQ(ec.last().message, "Error decoding property: 'test/b'.");
	EXPECT_EQ(int(settings->get_setting("test/a")), 7);
	EXPECT_FALSE(settings->has_setting("test/b"));
	// A missing file has its own error code, apart from a corrupt one.
	EXPECT_EQ(settings->_load_settings_binary(dir.str("missing.binary")), ERR_FILE_NOT_FOUND);

	// An empty key and an empty value: read, reported as a value that does not decode.
	write_file(dir / "project.binary", project_binary_bytes(1, project_binary_u32(0) + project_binary_u32(0)));
	ec.clear();
	EXPECT_EQ(settings->_load_settings_binary(dir.str("project.binary")), OK);
	EXPECT_EQ(ec.last().message, "Error decoding property: ''.");
}

TEST_F(ProjectFilesTest, TextSectionsKeysAndVersions) {
	struct Case {
		const char *name;
		const char *text;
		Error expected;
		const char *message;
	};
	const Case cases[] = {
		{ "newer version", "config_version=6\n", ERR_FILE_CANT_OPEN, "Can't open project at '%s', its `config_version` (6) is from a more recent and incompatible version of the engine. Expected config version: 5." },
		{ "parse error", "[a]\nk=Vector2(\n", ERR_PARSE_ERROR, nullptr },
		{ "sections", "[application]\nconfig/name=\"X\"\nconfig_version=5\n", OK, nullptr },
	};
	// The cases run on one settings object, and the last one leaves the values checked after the
	// loop.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(dir / "f.nemra", c.text);
		ErrorCapture ec;
		EXPECT_EQ(settings->_load_settings_text(dir.str("f.nemra")), c.expected);
		if (c.message) {
			ASSERT_EQ(ec.count(), 1u);
			// The expected text holds a %s because the temporary folder is known only at run time.
			EXPECT_EQ(ec.last().message, utf8_of(vformat(c.message, dir.str("f.nemra"))));
		} else if (c.expected != OK) {
			ASSERT_EQ(ec.count(), 1u);
			// rfind with position 0 matches only at the start, so this checks the beginning of the
			// message and leaves the line number and the parser's wording open.
			EXPECT_EQ(ec.last().message.rfind("Error parsing '" + dir / "f.nemra" + "' at line ", 0), 0u);
		}
	}
	// A key takes its section as a prefix. That also makes a config_version inside [application]
	// an ordinary setting and not the version of the file.
	EXPECT_EQ(String(settings->get_setting("application/config/name")), "X");
	EXPECT_EQ(int(settings->get_setting("application/config_version")), 5);
	EXPECT_FALSE(settings->has_setting("config_version"));
	EXPECT_EQ(settings->_load_settings_text(dir.str("missing.nemra")), ERR_FILE_NOT_FOUND);
}

TEST_F(ProjectFilesTest, OldInputActionsBecomeDictionaries) {
	struct Case {
		const char *version_line;
		bool upgraded;
	};
	// No version line counts as an old file, so the first two cases are upgraded; version 4 keeps
	// the array as written.
	const Case cases[] = { { "", true }, { "config_version=3\n", true }, { "config_version=4\n", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version_line);
		// Erases the result of the case before, so the type checked below comes from this file.
		settings->set_setting("input/ui_accept", Variant());
		write_file(dir / "old.nemra", std::string(c.version_line) + "[input]\nui_accept=[]\n");
		ASSERT_EQ(settings->_load_settings_text(dir.str("old.nemra")), OK);
		const Variant value = settings->get_setting("input/ui_accept");
		if (c.upgraded) {
			ASSERT_EQ(value.get_type(), Variant::DICTIONARY);
			const Dictionary action = value;
			// The old form was a bare list of events; the upgrade puts it under "events" and
			// supplies a dead zone of 0.5.
			EXPECT_EQ(double(action["deadzone"]), 0.5);
			EXPECT_EQ(Array(action["events"]).size(), 0);
		} else {
			EXPECT_EQ(value.get_type(), Variant::ARRAY);
		}
	}
}

TEST_F(ProjectFilesTest, TextWriterLayout) {
	settings->set_setting("application/config/name", "X");
	settings->set_setting("zz/k", 2);
	settings->set_setting("aa/never_declared", true);
	HashMap<String, Variant> custom;
	// A name without a slash belongs to no section and has to be written before the first header;
	// "zz/unknown" joins the section of the existing "zz/k".
	custom["foo"] = 1;
	custom["zz/unknown"] = "u";
	Vector<String> features;
	// The writer tidies the tags: the spaces around a and the quote inside b"c are dropped, which
	// gives "a,bc".
	features.push_back(" a ");
	features.push_back("b\"c");
	ASSERT_EQ(settings->save_custom(dir.str("project.nemra"), custom, features), OK);
	// The whole file is compared, blank lines included. Sections come out sorted by name, although
	// "aa" was set last.
	EXPECT_EQ(read_file(dir / "project.nemra"), std::string(PROJECT_TEXT_HEADER) +
					"config_version=5\n"
					"custom_features=\"a,bc\"\n"
					"\n"
					"foo=1\n"
					"\n"
					"[aa]\n\n"
					"never_declared=true\n"
					"\n"
					"[application]\n\n"
					"config/name=\"X\"\n"
					"\n"
					"[zz]\n\n"
					"k=2\n"
					"unknown=\"u\"\n");

	// Read back: the same values, and "custom_features" is an ordinary setting there.
	settings->set_setting("zz/k", Variant());
	ASSERT_EQ(settings->_load_settings_text(dir.str("project.nemra")), OK);
	EXPECT_EQ(int(settings->get_setting("zz/k")), 2);
	EXPECT_EQ(String(settings->get_setting("custom_features")), "a,bc");
	// The text loader does not turn the saved list into active tags; the binary form does, as its
	// round trip below shows.
	EXPECT_FALSE(settings->has_custom_feature("a"));
}

TEST_F(ProjectFilesTest, DefaultsAreNotWritten) {
	const std::string path = dir / "override.cfg";
	ASSERT_EQ(settings->save_custom(dir.str("override.cfg")), OK);
	// Nothing differs from its default, so only the header and the version line are written.
	EXPECT_EQ(read_file(path), std::string(PROJECT_TEXT_HEADER) + "config_version=5\n\n");

	// The default width is 1152, so 800 has to be saved.
	settings->set_setting("display/window/size/viewport_width", 800);
	// A prefix before "override.cfg" is accepted, whereas "settings.cfg" below shares only the
	// extension and is refused.
	ASSERT_EQ(settings->save_custom(dir.str("my_override.cfg")), OK);
	EXPECT_NE(read_file(dir / "my_override.cfg").find("[display]\n\nwindow/size/viewport_width=800\n"), std::string::npos);

	// A cleared setting must be gone from the next file saved.
	settings->clear("display/window/size/viewport_width");
	ASSERT_EQ(settings->save_custom(dir.str("override.cfg")), OK);
	EXPECT_EQ(read_file(path).find("viewport_width"), std::string::npos);

	ErrorCapture ec;
	EXPECT_EQ(settings->save_custom(dir.str("settings.cfg")), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(ec.last().message, utf8_of(vformat("Unknown config file format: '%s'.", dir.str("settings.cfg"))));
	// An empty path has an error of its own, separate from an unknown format.
	EXPECT_EQ(settings->save_custom(String()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().message, "Project settings save path cannot be empty.");
}

TEST_F(ProjectFilesTest, BinaryWriterRoundTrip) {
	settings->set_setting("application/config/name", "Game");
	settings->set_setting("zz/list", Array());
	Vector<String> features;
	features.push_back("p");
	features.push_back("q");
	ASSERT_EQ(settings->save_custom(dir.str("project.binary"), HashMap<String, Variant>(), features), OK);

	const std::string bytes = read_file(dir / "project.binary");
	// The checks below need 28 bytes: 4 for the magic, 4 for the count, 4 for the first key length
	// and 16 for the key "_custom_features".
	ASSERT_GE(bytes.size(), 12u + 16u);
	EXPECT_EQ(bytes.substr(0, 4), "ECFG");
	EXPECT_EQ(bytes.substr(4, 4), project_binary_u32(3)); // Two settings and the features.
	// The features are written as the first entry, ahead of the settings.
	EXPECT_EQ(bytes.substr(8, 4 + 16), project_binary_u32(16) + "_custom_features");

	// Overwritten so that "Game" below has to come from the file.
	settings->set_setting("application/config/name", "");
	ASSERT_EQ(settings->_load_settings_binary(dir.str("project.binary")), OK);
	EXPECT_EQ(String(settings->get_setting("application/config/name")), "Game");
	EXPECT_EQ(settings->get_setting("zz/list").get_type(), Variant::ARRAY);
	// The loaded entry is split into active tags, just as when "_custom_features" is set by hand.
	EXPECT_TRUE(settings->has_custom_feature("p"));
	EXPECT_TRUE(settings->has_custom_feature("q"));
}

TEST_F(ProjectFilesTest, SceneGroupsCache) {
	// Comes first because the cache is looked up below the project folder given here.
	settings->setup(dir.str(), String());
	ASSERT_TRUE(std::filesystem::create_directories(dir / ".nemra"));
	// Each section is a scene path. The list mixes a StringName literal and a plain string, and
	// both have to end up in the set of StringName.
	write_file(dir / ".nemra/scene_groups_cache.cfg", "[res://a.tscn]\n\ngroups=[&\"enemies\", \"boss\"]\n");
	settings->load_scene_groups_cache();
	const HashSet<StringName> *groups = settings->get_scene_groups_cache().getptr("res://a.tscn");
	ASSERT_NE(groups, nullptr);
	EXPECT_EQ(groups->size(), 2u);
	EXPECT_TRUE(groups->has("boss"));
}

// A section name ending in a backslash would escape the closing bracket of its header: the
// written file must still read back with every key in its own section.
TEST_F(ProjectFilesTest, SectionEndingInABackslashReadsBack) {
	settings->set_setting("odd\\/key", 5);
	// Sorts after the odd section, so a header that failed to close would damage this key too.
	settings->set_setting("zafter/value", 7);
	ASSERT_EQ(settings->save_custom(dir.str("out.nemra")), OK);
	// Zeroed so that the 5 and 7 below are known to come from the file.
	settings->set_setting("odd\\/key", 0);
	settings->set_setting("zafter/value", 0);
	ASSERT_EQ(settings->_load_settings_text(dir.str("out.nemra")), OK);
	EXPECT_EQ(int(settings->get_setting("odd\\/key")), 5);
	EXPECT_EQ(int(settings->get_setting("zafter/value")), 7);
}

// Section parts a "[name]" header cannot carry (a closing bracket, a line break or other control
// character, spaces at an edge, nothing before the slash) are written as whole quoted names: every
// setting reads back under its own name, and the plain sections keep their headers.
TEST_F(ProjectFilesTest, SectionNamesAHeaderCannotCarryReadBack) {
	// Built from code points to place the control character 1 at the end of the section part; the
	// final 0 ends the string.
	const char32_t control[] = { 'c', 't', 'l', 1, '/', 'k', 0 };
	// One entry imitates a section header followed by an unclosed dictionary; written as it
	// stands, it would disturb the entries after it.
	const String names[] = {
		"a]b/key",
		"line\nbreak/key",
		" lead/key",
		"trail /key",
		"/rootless",
		String(control),
		"[input]\n\nui_x={\"dead/key",
		"plain/key",
	};
	// Each name gets its own number, 1 to 8, so a value read back under the wrong name shows up.
	int value = 1;
	for (const String &name : names) {
		settings->set_setting(name, value++);
	}
	ASSERT_EQ(settings->save_custom(dir.str("odd.nemra")), OK);
	for (const String &name : names) {
		settings->set_setting(name, 0);
	}
	ASSERT_EQ(settings->_load_settings_text(dir.str("odd.nemra")), OK);
	value = 1;
	for (const String &name : names) {
		EXPECT_EQ(int(settings->get_setting(name)), value++) << name.utf8().get_data();
	}
	// "plain/key" is the eighth name, hence the 8, and it keeps the usual section layout beside
	// the quoted names.
	EXPECT_NE(read_file(dir / "odd.nemra").find("[plain]\n\nkey=8\n"), std::string::npos);
}
