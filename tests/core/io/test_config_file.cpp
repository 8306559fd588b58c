/*
 * Tests ConfigFile as a store of sections and keys and as a text format. Most tests fill a config
 * with set_value or parse, then compare its sections, keys or encoded text with what is expected,
 * often after a second config has read that text back. Sections and keys keep the order in which
 * they were first set, which is why whole texts can be compared. Parsing and loading add to what
 * the config already holds, so a test that wants a clean start makes a new config or calls clear.
 * The last test repeats the main operations through the methods bound by name.
 */
#include "core/io/config_file.h"

#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

Ref<ConfigFile> new_config() {
	Ref<ConfigFile> config;
	config.instantiate();
	return config;
}

// Turns the engine's strings into standard ones, so that a whole list can be compared with a Names
// literal and printed by gtest.
std::vector<std::string> strings_of(const PackedStringArray &p_strings) {
	std::vector<std::string> out;
	for (const String &s : p_strings) {
		out.push_back(utf8_of(s));
	}
	return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST(ConfigFile, TextOutputInInsertionOrder) {
	Ref<ConfigFile> config = new_config();
	config->set_value("a", "x", 1);
	config->set_value("a", "y", "text");
	config->set_value("b", "z", Vector2(1, 2.5));
	config->set_value("a", "x", 2); // Keeps its place.
	config->set_value("", "top", true); // Goes before every heading.
	// Needs both kinds of protection in the text: the bracket in the section name gets a
	// backslash, and the key is quoted because of its spaces.
	config->set_value("odd]name", "key with space", Array({ 1, "2" }));
	EXPECT_EQ(utf8_of(config->encode_to_text()),
			"top=true\n"
			"\n[a]\n\nx=2\ny=\"text\"\n"
			"\n[b]\n\nz=Vector2(1, 2.5)\n"
			"\n[odd\\]name]\n\n\"key with space\"=[1, \"2\"]\n");
	EXPECT_EQ(strings_of(config->get_sections()), (Names{ "", "a", "b", "odd]name" }));

	Ref<ConfigFile> back = new_config();
	ASSERT_EQ(back->parse(config->encode_to_text()), OK);
	// Encoding the parsed copy must give the same text again, which covers order, quoting and the
	// section without a heading in one comparison.
	EXPECT_EQ(back->encode_to_text(), config->encode_to_text());
	EXPECT_EQ(int(back->get_value("a", "x")), 2);
	EXPECT_TRUE(bool(back->get_value("", "top")));
	EXPECT_EQ(strings_of(back->get_section_keys("odd]name")), (Names{ "key with space" }));
}

// Section names with backslashes and brackets in awkward places load back under the same
// name, and never swallow the sections after them.
TEST(ConfigFile, AwkwardSectionNamesReadBack) {
	const char *names[] = { "dir\\", "a\\]b", "]", "\\", "x\\\\", "[q]" };
	Ref<ConfigFile> config = new_config();
	for (const char *name : names) {
		// The name is stored as the value too, so a section that comes back under another's name
		// is noticed below.
		config->set_value(String::utf8(name), "k", name);
	}
	// An ordinary section at the end: if a heading before it were not closed properly, this one
	// would be lost.
	config->set_value("last", "k", 1);
	Ref<ConfigFile> back = new_config();
	ASSERT_EQ(back->parse(config->encode_to_text()), OK);
	EXPECT_EQ(strings_of(back->get_sections()), strings_of(config->get_sections()));
	for (const char *name : names) {
		EXPECT_EQ(back->get_value(String::utf8(name), "k", Variant()), Variant(name)) << name;
	}
	EXPECT_EQ(int(back->get_value("last", "k", 0)), 1);
	// In "[dir\]" the backslash would escape the bracket, so a space is written between them and
	// must be dropped on reading. The 15 characters are the heading's 7, two line breaks and the 6
	// of k="dir, which stops short of the backslash in the value.
	EXPECT_EQ(utf8_of(config->encode_to_text()).substr(0, 15), "[dir\\ ]\n\nk=\"dir");
}

TEST(ConfigFile, NullErasesAndEmptySectionsGo) {
	Ref<ConfigFile> config = new_config();
	config->set_value("s", "only", 1);
	config->set_value("missing", "k", Variant()); // Nothing to erase, no report.
	// Setting null removes the key, and as it was the last one the section goes with it.
	config->set_value("s", "only", Variant());
	EXPECT_FALSE(config->has_section("s"));
	EXPECT_TRUE(config->get_sections().is_empty());

	// A heading without keys, and an assignment of null, store nothing.
	ASSERT_EQ(config->parse("[empty]\n[t]\na=1\na=null\nb=2\n"), OK);
	EXPECT_EQ(strings_of(config->get_sections()), (Names{ "t" }));
	EXPECT_EQ(strings_of(config->get_section_keys("t")), (Names{ "b" }));

	// Erasing by key also drops a section that becomes empty.
	config->erase_section_key("t", "b");
	EXPECT_FALSE(config->has_section("t"));
	config->set_value("u", "k", 1);
	config->erase_section("u");
	EXPECT_FALSE(config->has_section_key("u", "k"));
}

// The line "= 3" has no key and is skipped without an error. The section stays current, so "b"
// still lands in "s".
TEST(ConfigFile, LineWithoutKeyLeavesTheSectionAlone) {
	Ref<ConfigFile> config = new_config();
	ASSERT_EQ(config->parse("[s]\na=1\n= 3\nb=2\n"), OK);
	EXPECT_EQ(strings_of(config->get_sections()), (Names{ "s" }));
	EXPECT_EQ(strings_of(config->get_section_keys("s")), (Names{ "a", "b" }));
}

TEST(ConfigFile, Reports) {
	Ref<ConfigFile> config = new_config();
	config->set_value("s", "k", 1);
	// Each call is refused and changes nothing, so the rows do not depend on their order. The
	// lambdas check their own return values, as those differ in type.
	const struct {
		std::function<void()> call;
		const char *error;
		const char *message;
	} cases[] = {
		{ [&] { EXPECT_EQ(config->get_value("s", "none").get_type(), Variant::NIL); },
				"Condition \"p_default.get_type() == Variant::NIL\" is true. Returning: Variant()",
				"Couldn't find the given section \"s\" and key \"none\", and no default was given." },
		{ [&] { EXPECT_TRUE(config->get_section_keys("none").is_empty()); },
				"Condition \"!values.has(p_section)\" is true. Returning: keys", "Cannot get keys from nonexistent section \"none\"." },
		{ [&] { config->erase_section("none"); }, "Condition \"!values.has(p_section)\" is true.", "Cannot erase nonexistent section \"none\"." },
		{ [&] { config->erase_section_key("none", "k"); }, "Condition \"!values.has(p_section)\" is true.", "Cannot erase key \"k\" from nonexistent section \"none\"." },
		{ [&] { config->erase_section_key("s", "none"); }, "Condition \"!values[p_section].has(p_key)\" is true.", "Cannot erase nonexistent key \"none\" from section \"s\"." },
	};
	for (const auto &c : cases) {
		// A new capture for each row keeps the count at one.
		ErrorCapture ec;
		c.call();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
	}
	ErrorCapture ec;
	// With a default that is not null, a missing key is an ordinary answer and raises no report.
	EXPECT_EQ(int(config->get_value("s", "none", 7)), 7);
	EXPECT_TRUE(ec.empty());
}

TEST(ConfigFile, ParseErrorKeepsWhatCameBefore) {
	Ref<ConfigFile> config = new_config();
	ErrorCapture ec;
	EXPECT_EQ(config->parse("a=1\nb=Vector2(\n"), ERR_PARSE_ERROR);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "ConfigFile parse error at <string>:2: Expected float in constructor.");
	EXPECT_EQ(int(config->get_value("", "a")), 1);
	// Objects in the text are refused.
	ec.clear();
	EXPECT_NE(config->parse("o=Object(RefCounted)\n"), OK);
	EXPECT_FALSE(config->has_section_key("", "o"));
}

TEST(ConfigFile, FilesSaveLoadAndMerge) {
	register_unix_file_access();
	TempDir dir;
	Ref<ConfigFile> first = new_config();
	first->set_value("s", "a", 1);
	first->set_value("s", "b", "one");
	ASSERT_EQ(first->save(dir.str("first.cfg")), OK);
	EXPECT_EQ(read_file(dir / "first.cfg"), utf8_of(first->encode_to_text()));
	// Written by hand without the blank lines that the encoder puts around headings, which the
	// parser must accept as well.
	write_file(dir / "second.cfg", "[s]\nb=\"two\"\n[t]\nc=3\n");

	Ref<ConfigFile> merged = new_config();
	ASSERT_EQ(merged->load(dir.str("first.cfg")), OK);
	// The second load goes on top of the first: "a" is kept, "b" gets the new value in its old
	// place, and "t" is added at the end.
	ASSERT_EQ(merged->load(dir.str("second.cfg")), OK);
	EXPECT_EQ(utf8_of(merged->encode_to_text()), "[s]\n\na=1\nb=\"two\"\n\n[t]\n\nc=3\n");

	ErrorCapture ec;
	EXPECT_EQ(merged->load(dir.str("missing.cfg")), ERR_FILE_NOT_FOUND);
	// The folders in this path do not exist, and save must fail rather than create them.
	EXPECT_NE(merged->save(dir.str("no/such/folder.cfg")), OK);
	merged->clear();
	EXPECT_TRUE(merged->get_sections().is_empty());
}

TEST(ConfigFileBindings, MethodsByName) {
	// A static initialiser runs once per process, so repeating the test does not register the
	// classes again. They are registered from the base class down.
	static const bool registered = [] {
		ClassDB::register_class<Object>();
		ClassDB::register_class<RefCounted>();
		ClassDB::register_class<ConfigFile>();
		return true;
	}();
	(void)registered;
	// Each row has the method's name, its number of arguments and its default values. Only
	// get_value has a default, a null for its last argument.
	static const BoundMethodRow rows[] = {
		{ "set_value", 3, false, {} },
		{ "get_value", 3, false, { Variant() } },
		{ "has_section", 1, false, {} },
		{ "has_section_key", 2, false, {} },
		{ "get_sections", 0, false, {} },
		{ "get_section_keys", 1, false, {} },
		{ "erase_section", 1, false, {} },
		{ "erase_section_key", 2, false, {} },
		{ "load", 1, false, {} },
		{ "parse", 1, false, {} },
		{ "save", 1, false, {} },
		{ "encode_to_text", 0, false, {} },
		{ "clear", 0, false, {} },
	};
	expect_bound_methods("ConfigFile", rows);

	register_unix_file_access();
	TempDir dir;
	Ref<ConfigFile> config = new_config();
	ConfigFile &c = *config.ptr();
	// Reused by the calls below, so it has to be read before the next call overwrites it.
	Callable::CallError ce;
	EXPECT_EQ(int64_t(call_bound(c, ce, "parse", String("[s]\na=1\nb=\"x\"\n[t]\nc=2\n"))), int64_t(OK));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(call_bound(c, ce, "get_value", String("s"), String("a")), Variant(int64_t(1)));
	EXPECT_EQ(call_bound(c, ce, "get_value", String("s"), String("zz"), 5), Variant(int64_t(5)));
	{
		// The default left null: the message, and null.
		ErrorCapture ec;
		// Leaving the argument out and passing null amount to the same thing, since the test for a
		// missing default looks only at the type NIL.
		EXPECT_EQ(call_bound(c, ce, "get_value", String("s"), String("zz")), Variant());
		EXPECT_EQ(ec.count(), 1u);
	}
	call_bound(c, ce, "set_value", String("t"), String("d"), 4);
	EXPECT_EQ(config->get_value("t", "d"), Variant(int64_t(4)));
	EXPECT_TRUE(bool(call_bound(c, ce, "has_section", String("t"))));
	EXPECT_TRUE(bool(call_bound(c, ce, "has_section_key", String("s"), String("b"))));
	EXPECT_EQ(strings_of(PackedStringArray(call_bound(c, ce, "get_sections"))), (Names{ "s", "t" }));
	EXPECT_EQ(strings_of(PackedStringArray(call_bound(c, ce, "get_section_keys", String("t")))), (Names{ "c", "d" }));
	call_bound(c, ce, "erase_section_key", String("t"), String("c"));
	call_bound(c, ce, "erase_section", String("s"));
	EXPECT_EQ(String(call_bound(c, ce, "encode_to_text")), config->encode_to_text());
	// Section "s" was erased whole and "t" lost its "c", so only the value set through the binding
	// is left.
	EXPECT_EQ(utf8_of(config->encode_to_text()), "[t]\n\nd=4\n");
	EXPECT_EQ(int64_t(call_bound(c, ce, "save", dir.str("a.cfg"))), int64_t(OK));
	// Loading adds to the present contents, so without this the value checked below could be the
	// old one and not the one from the file.
	call_bound(c, ce, "clear");
	EXPECT_TRUE(config->get_sections().is_empty());
	EXPECT_EQ(int64_t(call_bound(c, ce, "load", dir.str("a.cfg"))), int64_t(OK));
	EXPECT_EQ(config->get_value("t", "d"), Variant(int64_t(4)));

	// All three arguments of set_value are required, so erasing a key by name needs an explicit
	// null.
	call_bound(c, ce, "set_value", String("t"), String("d"));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	// The encrypted forms are not bound until encrypted files exist.
	call_bound(c, ce, "load_encrypted_pass", dir.str("a.cfg"), String("pass"));
	EXPECT_EQ(ce.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
}

