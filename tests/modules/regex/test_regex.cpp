/*
 * Checks the RegEx wrapper around PCRE2: searching, replacing, and what is reported when a
 * pattern, offset or group reference is bad. Tests compile a pattern, run search or sub on short
 * subjects, and compare positions and text with values that can be counted by hand. ErrorCapture
 * collects the reports, so that a failed call is judged by both its return value and its message.
 */
#include "modules/regex/regex.h"

#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

TEST(RegEx, CompileAndSearch) {
	Ref<RegEx> re = RegEx::create_from_string("(?<word>[a-z]+)(\\d)?");
	ASSERT_TRUE(re->is_valid());
	EXPECT_EQ(re->get_pattern(), "(?<word>[a-z]+)(\\d)?");
	// The whole match is group 0 and is not counted, so the named group and the optional digit
	// make two.
	EXPECT_EQ(re->get_group_count(), 2);

	Ref<RegExMatch> m = re->search("12 abc x9", 3);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_subject(), "12 abc x9");
	EXPECT_EQ(m->get_group_count(), 2);
	EXPECT_EQ(m->get_string(), "abc");
	EXPECT_EQ(m->get_start(), 3);
	// The end is exclusive: abc covers 3, 4 and 5.
	EXPECT_EQ(m->get_end(), 6);
	EXPECT_EQ(m->get_string(2), ""); // Took no part.
	EXPECT_EQ(m->get_start(2), -1);
	EXPECT_EQ(m->get_start(5), -1); // No such group.

	m = re->search("12 abc x9", 7);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_string(), "x9");
	EXPECT_EQ(m->get_string(2), "9");
	// The end of 2 limits the search to the text 12, which holds no letter.
	EXPECT_TRUE(re->search("12 abc", 0, 2).is_null());
	EXPECT_TRUE(re->search("123").is_null());
}

TEST(RegEx, OffsetsCountCodePoints) {
	Ref<RegEx> re = RegEx::create_from_string("b+");
	// The first character takes two bytes and the second four, yet the match starts at 2 and not
	// at 6. The literal is split before bb, as those letters would otherwise be read as part of
	// the hex escape.
	const String subject = String::utf8("\xc3\xa9\xf0\x9f\x98\x80" "bb");
	Ref<RegExMatch> m = re->search(subject);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_start(), 2);
	EXPECT_EQ(m->get_end(), 4);
	EXPECT_EQ(utf8_of(re->sub(subject, "_")), "\xc3\xa9\xf0\x9f\x98\x80_");
}

TEST(RegEx, SubWithAllOffsetAndEnd) {
	Ref<RegEx> re = RegEx::create_from_string("(\\d+)");
	struct Case {
		bool all;
		int offset;
		int end;
		const char *expected;
	};
	// In a1b22c333 the digits sit at 1, 3 to 4 and 6 to 8. Offset 2 skips the first run, and text
	// outside the searched range is still copied to the result. An end of 100 acts as the end of
	// the text. Offset 9 equals the length, which gives no match but also no error.
	const Case cases[] = {
		{ false, 0, -1, "a<1>b22c333" },
		{ true, 0, -1, "a<1>b<22>c<333>" },
		{ true, 2, -1, "a1b<22>c<333>" },
		{ true, 0, 5, "a<1>b<22>c333" },
		{ true, 0, 6, "a<1>b<22>c333" },
		{ true, 0, 7, "a<1>b<22>c<3>33" }, // Only the part before the end is searched.
		{ true, 0, 100, "a<1>b<22>c<333>" },
		{ false, 9, -1, "a1b22c333" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(utf8_of(re->sub("a1b22c333", "<$1>", c.all, c.offset, c.end)), c.expected) << c.all << " " << c.offset << " " << c.end;
	}
	EXPECT_EQ(re->sub("", "x", true), "");
	EXPECT_EQ(re->sub("no digits", "x", true), "no digits");

	// An offset past the end is PCRE2's error: reported, and nothing is returned.
	ErrorCapture ec;
	EXPECT_EQ(re->sub("a1", "x", true, 3), "");
	EXPECT_EQ(ec.last().error, "PCRE2 Error: bad offset value");
}

TEST(RegEx, SubGrowsTheOutputWhenTheResultIsLonger) {
	Ref<RegEx> re = RegEx::create_from_string("a");
	// Each of the 100 letters becomes four, so the 400 characters cannot fit in a buffer of the
	// subject's size.
	const std::string expected(400, 'x');
	EXPECT_EQ(utf8_of(re->sub(std::string(100, 'a').c_str(), "xxxx", true)), expected);
}

TEST(RegEx, InvalidPatternReports) {
	Ref<RegEx> re;
	re.instantiate();
	{
		ErrorCapture ec;
		EXPECT_EQ(re->compile("(ab"), FAILED);
		EXPECT_FALSE(re->is_valid());
		// The pattern is kept even though it did not compile.
		EXPECT_EQ(re->get_pattern(), "(ab");
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "3: missing closing parenthesis");
		EXPECT_EQ(ec.last().function, "compile");
	}
	{
		ErrorCapture ec;
		// The second argument turns the report off, so the failure shows only in the return value.
		EXPECT_EQ(re->compile("a{2,1}", false), FAILED);
		EXPECT_TRUE(ec.empty());
	}
	{
		ErrorCapture ec;
		// The failed compile left the object invalid, so each call reports and returns its own
		// empty value.
		EXPECT_EQ(re->sub("abc", "x"), "");
		EXPECT_EQ(ec.last().error, "Condition \"!is_valid()\" is true. Returning: String()");
		EXPECT_TRUE(re->search("abc").is_null());
		EXPECT_EQ(ec.last().error, "Condition \"!is_valid()\" is true. Returning: nullptr");
		EXPECT_EQ(re->get_group_count(), 0);
		EXPECT_EQ(ec.last().error, "Condition \"!is_valid()\" is true. Returning: 0");
	}
	// A valid pattern makes it usable again; clear keeps the pattern.
	EXPECT_EQ(re->compile("b"), OK);
	EXPECT_EQ(re->sub("abc", "x"), "axc");
	re->clear();
	EXPECT_FALSE(re->is_valid());
	EXPECT_EQ(re->get_pattern(), "b");
}

TEST(RegEx, NegativeOffsetReports) {
	Ref<RegEx> re = RegEx::create_from_string("a");
	ErrorCapture ec;
	// A negative offset is refused by the wrapper's own check, unlike one past the end, which
	// PCRE2 reports.
	EXPECT_EQ(re->sub("aaa", "b", true, -1), "");
	EXPECT_EQ(ec.last().error, "Condition \"p_offset < 0\" is true. Returning: String()");
	EXPECT_EQ(ec.last().message, "RegEx sub offset must be >= 0");
	EXPECT_TRUE(re->search("aaa", -1).is_null());
	EXPECT_EQ(ec.last().error, "Condition \"p_offset < 0\" is true. Returning: nullptr");
	EXPECT_EQ(ec.last().message, "RegEx search offset must be >= 0");
}

TEST(RegEx, UnknownGroupReferenceReportsAndInsertsNothing) {
	Ref<RegEx> re = RegEx::create_from_string("(a)");
	ErrorCapture ec;
	// The pattern has one group, so $2 refers to nothing; the brackets around it are still
	// inserted.
	EXPECT_EQ(re->sub("xay", "[$2]", true), "x[]y");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "PCRE2 Error: unknown substring");
	EXPECT_EQ(ec.last().function, "sub");
}
