#include "core/string/string_name.h"

#include "core/os/os.h"
#include "core/templates/hash_map.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs a check in a child process (the test binary run again for this test), for what must not
// happen in the shared test process: emptying the name table. The check returns its failures
// as text; the child prints them, or "child ok", and exits.
#define EXPECT_IN_CHILD(...)                                                           \
	EXPECT_EXIT(                                                                       \
		{                                                                              \
			const std::string failures = (__VA_ARGS__)();                              \
			fprintf(stderr, "%s\n", failures.empty() ? "child ok" : failures.c_str()); \
			fflush(stderr);                                                            \
			_exit(0);                                                                  \
		},                                                                             \
		testing::ExitedWithCode(0), "child ok")

std::string report_mismatch(const ErrorCapture &p_capture, const std::string &p_function, const std::string &p_error) {
	if (p_capture.count() != 1) {
		return "expected one report '" + p_error + "', got " + std::to_string(p_capture.count());
	}
	if (p_capture[0].function != p_function || p_capture[0].error != p_error) {
		return "unexpected report " + p_capture[0].function + ": " + p_capture[0].error;
	}
	return "";
}

} // namespace

TEST(StringName, EmptyTextsGiveTheEmptyName) {
	const StringName from_empty("");
	const StringName from_null(static_cast<const char *>(nullptr));
	const StringName from_string{ String() };
	const StringName defaulted;
	for (const StringName *name : { &from_empty, &from_null, &from_string, &defaulted }) {
		EXPECT_TRUE(name->is_empty());
		EXPECT_EQ(name->data_unique_pointer(), nullptr);
		EXPECT_EQ(name->hash(), 5381u);
		EXPECT_EQ(*name, from_empty);
		EXPECT_TRUE(*name == "");
		EXPECT_TRUE(*name == static_cast<const char *>(nullptr));
		EXPECT_TRUE(*name == String());
		EXPECT_FALSE(*name == "a");
		EXPECT_EQ(String(*name), String());
	}
	EXPECT_EQ(StringName::get_empty_hash(), 5381u);
}

TEST(StringName, CStringAndStringMeetInOneRecord) {
	const StringName from_cstring("position");
	const uint32_t count_before = from_cstring.get_reference_count();
	const StringName from_string(String("position"));
	EXPECT_EQ(from_cstring, from_string);
	EXPECT_EQ(from_cstring.data_unique_pointer(), from_string.data_unique_pointer());
	EXPECT_EQ(from_string.get_reference_count(), count_before + 1);
	EXPECT_EQ(from_cstring.hash(), String("position").hash());
	EXPECT_NE(StringName("positions"), from_cstring);
}

TEST(StringName, FreshNameHasOneReference) {
	const StringName name("string_name_test_fresh_text");
	EXPECT_EQ(name.get_reference_count(), 1u);
	EXPECT_EQ(name.length(), 27);
	EXPECT_EQ(String(name), String("string_name_test_fresh_text"));
}

TEST(StringName, LatinOneCStringMeetsItsOwnRecord) {
	// "caf" + 0xE9 read as Latin-1 is the String "café": both forms meet, every time.
	const StringName first("caf\xe9");
	const StringName second("caf\xe9");
	const StringName decoded(String::utf8("caf\xc3\xa9"));
	EXPECT_EQ(first.data_unique_pointer(), second.data_unique_pointer());
	EXPECT_EQ(first, decoded);
	EXPECT_EQ(first.get_reference_count(), 3u);
	// The same bytes read as UTF-8 are another text than read as Latin-1.
	const StringName utf8_bytes_as_latin1("caf\xc3\xa9");
	EXPECT_NE(utf8_bytes_as_latin1, decoded);
	EXPECT_EQ(utf8_bytes_as_latin1.length(), 5);
}

// Texts of one hash and one length share a bucket and differ only in their characters: raising
// one byte by 1 and lowering the next by 33 keeps the djb2 hash. Each pair differs at a place of
// its own (the first character, either side of an eight-character block, the tail), and each
// text must find its own record again, whichever of the two was made first.
TEST(StringName, TextsOfOneHashAndLengthStayApart) {
	const std::string base = "string_name_mmmmmmmmmmmm"; // 24 characters.
	const size_t places[] = { 0, 6, 7, 8, 15, 16, 22 };
	for (const size_t place : places) {
		for (const bool twin_first : { false, true }) {
			SCOPED_TRACE(std::to_string(place) + (twin_first ? " twin first" : " base first"));
			std::string text = base;
			text[place] = char(uint8_t(text[place]) ^ 0x80); // Latin-1 above 0x7f as well.
			std::string twin = text;
			twin[place] = char(uint8_t(twin[place]) + 1);
			twin[place + 1] = char(uint8_t(twin[place + 1]) - 33);
			ASSERT_EQ(String::hash(twin.c_str()), String::hash(text.c_str()));

			const StringName first(twin_first ? twin.c_str() : text.c_str());
			const StringName second(twin_first ? text.c_str() : twin.c_str());
			const StringName &of_text = twin_first ? second : first;
			const StringName &of_twin = twin_first ? first : second;
			EXPECT_NE(of_text, of_twin);
			EXPECT_TRUE(of_text == String(text.c_str()));
			EXPECT_TRUE(of_twin == String(twin.c_str()));
			EXPECT_EQ(StringName(text.c_str()).data_unique_pointer(), of_text.data_unique_pointer());
			EXPECT_EQ(StringName(twin.c_str()).data_unique_pointer(), of_twin.data_unique_pointer());
			EXPECT_EQ(of_text.get_reference_count(), 1u);
			EXPECT_EQ(of_twin.get_reference_count(), 1u);
		}
	}
}

TEST(StringName, ComparesWithTexts) {
	const StringName name("node");
	EXPECT_TRUE(name == "node");
	EXPECT_TRUE("node" == name);
	EXPECT_TRUE(name == String("node"));
	EXPECT_TRUE(String("node") == name);
	EXPECT_TRUE(name != "nod");
	EXPECT_TRUE("nodes" != name);
	EXPECT_TRUE(name != String("Node"));
	EXPECT_TRUE(String() != name);
	EXPECT_FALSE(name == "");
	// The C-string comparison widens bytes as signed values, as String's does.
	const StringName accented("caf\xe9");
	EXPECT_FALSE(accented == "caf\xe9");
	EXPECT_TRUE(accented == String("caf\xe9"));
}

TEST(StringName, OrdersByText) {
	struct Case {
		const char *a;
		const char *b;
		bool less;
	};
	const Case cases[] = {
		{ "b", "ba", true },
		{ "ba", "b", false },
		{ "", "a", true },
		{ "a", "", false },
		{ "", "", false },
		{ "Z", "a", true },
		{ "same", "same", false },
		{ "a\xe9", "a\x7f", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " < " + c.b);
		const StringName a(c.a);
		const StringName b(c.b);
		EXPECT_EQ(a < b, c.less);
		EXPECT_EQ(b > a, c.less);
		EXPECT_EQ(a >= b, !c.less);
	}

	Vector<StringName> names;
	for (const char *text : { "delta", "alpha", "", "charlie", "bravo" }) {
		names.push_back(StringName(text));
	}
	names.sort();
	const char *sorted[] = { "", "alpha", "bravo", "charlie", "delta" };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(names[i], StringName(sorted[i]));
	}
}

TEST(StringName, CopiesAndAssignmentsKeepCountsRight) {
	const StringName a("string_name_test_counts_a");
	const StringName b("string_name_test_counts_b");

	StringName copy = a;
	EXPECT_EQ(a.get_reference_count(), 2u);

	StringName &same = copy;
	copy = same; // Assigning a name to itself.
	EXPECT_EQ(a.get_reference_count(), 2u);
	EXPECT_EQ(copy, a);

	copy = a; // Another value of the same record.
	EXPECT_EQ(a.get_reference_count(), 2u);

	copy = b;
	EXPECT_EQ(a.get_reference_count(), 1u);
	EXPECT_EQ(b.get_reference_count(), 2u);

	StringName moved = std::move(copy);
	EXPECT_TRUE(copy.is_empty());
	EXPECT_EQ(b.get_reference_count(), 2u);

	// Move-assigning a value of the same record releases the other value's reference.
	StringName other_b = b;
	EXPECT_EQ(b.get_reference_count(), 3u);
	moved = std::move(other_b);
	EXPECT_EQ(b.get_reference_count(), 2u);
	EXPECT_TRUE(other_b.is_empty());
	EXPECT_EQ(moved, b);

	// Move-assigning another record releases the current one and takes the other over.
	StringName other_a = a;
	moved = std::move(other_a);
	EXPECT_EQ(b.get_reference_count(), 1u);
	EXPECT_EQ(a.get_reference_count(), 2u);
	EXPECT_EQ(moved, a);

	moved.unref();
	EXPECT_TRUE(moved.is_empty());
	EXPECT_EQ(a.get_reference_count(), 1u);
	moved.unref(); // Releasing an empty name does nothing.
	EXPECT_TRUE(moved.is_empty());
}

TEST(StringName, ReleasingAStaticNameIsReported) {
	LeakReportingSwitch on(true);
	ErrorCapture capture;
	{
		const StringName name("string_name_test_static", true);
		StringName copy = name;
		EXPECT_EQ(name.get_reference_count(), 2u);
	}
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture[0].function, "unref");
	EXPECT_EQ(capture[0].error, "BUG: Unreferenced static string to 0: string_name_test_static");
	EXPECT_EQ(capture[0].type, ERR_HANDLER_ERROR);

	// The record is gone: a plain name of the same text is a new record without static marks.
	capture.clear();
	{
		const StringName plain("string_name_test_static");
		EXPECT_EQ(plain.get_reference_count(), 1u);
	}
	EXPECT_TRUE(capture.empty());
}

TEST(StringName, StaticMarksAddUpAcrossValues) {
	LeakReportingSwitch on(true);
	ErrorCapture capture;
	{
		const StringName plain("string_name_test_static_mix");
		{
			const StringName marked("string_name_test_static_mix", true);
			EXPECT_EQ(marked, plain);
		}
		EXPECT_TRUE(capture.empty()); // Still held by the plain name.
	}
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture[0].error, "BUG: Unreferenced static string to 0: string_name_test_static_mix");
}

TEST(StringName, ReleasingAStaticNameIsQuietWithoutLeakReporting) {
	LeakReportingSwitch off(false);
	ErrorCapture capture;
	{
		const StringName name("string_name_test_static_quiet", true);
	}
	EXPECT_TRUE(capture.empty());
}

TEST(StringName, SetupTwiceIsReported) {
	ErrorCapture capture;
	StringName::setup();
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture[0].function, "setup");
	EXPECT_EQ(capture[0].error, "Condition \"configured\" is true.");
	EXPECT_TRUE(StringName::is_configured());
	const StringName name("string_name_test_after_setup");
	EXPECT_FALSE(name.is_empty());
}

TEST(StringNameDeathTest, NamesOutsideSetupAreEmptyAndReported) {
	EXPECT_IN_CHILD([]() -> std::string {
		const StringName held("string_name_test_held_over_cleanup");
		// As at shut-down: the value tables let go of their names first.
		Variant::unregister_types();
		StringName::cleanup();
		if (StringName::is_configured()) {
			return "still configured after cleanup";
		}
		std::string failures;
		{
			ErrorCapture capture;
			const StringName made("text");
			failures += report_mismatch(capture, "StringName", "Condition \"!configured\" is true.");
			if (!made.is_empty()) {
				failures += " made a name while not configured;";
			}
		}
		{
			ErrorCapture capture;
			const StringName made(String("text"));
			failures += report_mismatch(capture, "StringName", "Condition \"!configured\" is true.");
		}
		{
			ErrorCapture capture;
			const StringName copy = held;
			failures += report_mismatch(capture, "StringName", "Condition \"!configured\" is true.");
			if (!copy.is_empty()) {
				failures += " copied a name while not configured;";
			}
		}
		{
			ErrorCapture capture;
			StringName empty;
			empty.unref();
			failures += report_mismatch(capture, "unref", "Condition \"!configured\" is true.");
		}
		// `held` now points at a released record; its destructor must not touch it.
		return failures;
	});
}

TEST(StringNameDeathTest, CleanupIsSilentWithoutVerboseOutput) {
	EXPECT_IN_CHILD([]() -> std::string {
		const StringName held("string_name_test_orphan");
		const StringName kept("string_name_test_static_kept", true);
		PrintCapture prints;
		ErrorCapture errors;
		// As at shut-down: the value tables let go of their names first.
		Variant::unregister_types();
		StringName::cleanup();
		if (!prints.lines().empty()) {
			return "printed: " + prints.lines()[0].text;
		}
		if (!errors.empty()) {
			return "reported: " + errors[0].error;
		}
		return "";
	});
}

TEST(StringNameDeathTest, VerboseCleanupListsOrphans) {
	EXPECT_IN_CHILD([]() -> std::string {
		OS os;
		os.set_verbose_stdout(true);
		const StringName orphan("string_name_test_orphan");
		const StringName kept("string_name_test_static_kept", true);
		const StringName shared("string_name_test_static_shared", true);
		const StringName shared_copy = shared;
		// As at shut-down: the Variant tables (method and member names among them) go first.
		Variant::unregister_types();
		PrintCapture prints;
		StringName::cleanup();
		std::vector<std::string> texts;
		for (const PrintCapture::Line &line : prints.lines()) {
			texts.push_back(line.text);
		}
		// Buckets are walked in order of the hash's low 16 bits.
		const uint32_t orphan_bucket = String("string_name_test_orphan").hash() & 0xFFFF;
		const uint32_t shared_bucket = String("string_name_test_static_shared").hash() & 0xFFFF;
		std::vector<std::string> expected = {
			"Orphan StringName: string_name_test_orphan (static: 0, total: 1)",
			"Orphan StringName: string_name_test_static_shared (static: 1, total: 2)",
		};
		if (shared_bucket < orphan_bucket) {
			std::swap(expected[0], expected[1]);
		}
		expected.push_back("StringName: 2 unclaimed string names at exit.");
		if (texts != expected) {
			std::string failure = "printed:";
			for (const std::string &text : texts) {
				failure += " [" + text + "]";
			}
			return failure;
		}
		return "";
	});
}

TEST(StringName, KeysAHashMapByItsRecord) {
	EXPECT_EQ(HashMapHasherDefault::hash(StringName("key_a")), String("key_a").hash());
	EXPECT_EQ(HashMapHasherDefault::hash(StringName()), 5381u);

	HashMap<StringName, int> map;
	map.insert(StringName("key_a"), 1);
	map.insert(StringName(String("key_b")), 2);
	map.insert(StringName(), 3);
	EXPECT_EQ(map.size(), 3u);
	// Keys made separately, from either kind of text, find the same entries.
	EXPECT_EQ(map[StringName(String("key_a"))], 1);
	EXPECT_EQ(map[StringName("key_b")], 2);
	EXPECT_EQ(map[StringName("")], 3);
	EXPECT_FALSE(map.has(StringName("key_c")));
	EXPECT_TRUE(HashMapComparatorDefault<StringName>::compare(StringName("key_a"), StringName(String("key_a"))));
	EXPECT_FALSE(HashMapComparatorDefault<StringName>::compare(StringName("key_a"), StringName("key_b")));
}

#undef EXPECT_IN_CHILD
