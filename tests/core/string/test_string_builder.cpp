/*
 * Appends C strings and String values to a builder and checks the joined text, the piece count and
 * the running length. C-string pieces are borrowed, so their bytes must stay alive until the text
 * is built, while String pieces are held as values. Building does not end the builder's use: more
 * pieces can follow and as_string can be called again.
 */
#include "core/string/string_builder.h"

#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringBuilder, NothingOrOnlyEmptyStringsBuildsTheEmptyString) {
	StringBuilder nothing;
	EXPECT_EQ(nothing.as_string(), String());
	EXPECT_EQ(nothing.num_strings_appended(), 0);

	StringBuilder empties;
	empties.append(String()).append(String(""));
	EXPECT_EQ(empties.num_strings_appended(), 0);
	EXPECT_EQ(empties.as_string(), String());
	EXPECT_TRUE(empties.as_string().ptr() == nullptr);
}

TEST(StringBuilder, EmptyCStringIsAnEntryOfLengthZero) {
	StringBuilder sb;
	sb.append("ab");
	sb.append("");
	// The empty C string counts as a piece, taking the count to 2, whereas the test above shows an
	// empty String being skipped.
	EXPECT_EQ(sb.num_strings_appended(), 2);
	EXPECT_EQ(sb.get_string_length(), 2);
	sb.append(String("cd"));
	EXPECT_EQ(sb.as_string(), String("abcd"));
	sb.append(static_cast<const char *>(nullptr)); // Adds nothing.
	EXPECT_EQ(sb.num_strings_appended(), 3);
}

TEST(StringBuilder, JoinsPiecesInAppendOrder) {
	StringBuilder sb;
	sb.append("a").append(String("bc")).append("d");
	EXPECT_EQ(sb.as_string(), String("abcd"));
	EXPECT_EQ(sb.get_string_length(), 4);
	EXPECT_EQ(sb.num_strings_appended(), 3);

	// Long pieces of both kinds cross the eight-byte blocks of the widening.
	StringBuilder long_sb;
	std::string expected;
	const char *latin = "0123456789abcdefghijklmnopq";
	const String wide = String::utf8("\xe2\x82\xac-\xf0\x9f\x98\x80-");
	for (int i = 0; i < 20; i++) {
		// Dropping i characters from the front gives pieces of 27 down to 8 characters, so the
		// joins fall at changing offsets.
		long_sb += latin + i;
		expected += latin + i;
		long_sb += wide;
		expected += "\xe2\x82\xac-\xf0\x9f\x98\x80-";
	}
	EXPECT_EQ(long_sb.as_string(), String::utf8(expected.c_str()));
}

TEST(StringBuilder, CStringBytesAreLatinOne) {
	StringBuilder sb;
	sb.append("caf\xe9").append(String::utf8("!\xc3\xbf"));
	const String built = sb.as_string();
	// Four Latin-1 bytes and two decoded characters make six; index 6 below reads the terminator.
	ASSERT_EQ(built.length(), 6);
	EXPECT_EQ(built[3], U'\u00e9');
	EXPECT_EQ(built[5], U'\u00ff');
	EXPECT_EQ(built[6], U'\0');
}

TEST(StringBuilder, BuildsAgainAfterMoreAppends) {
	StringBuilder sb;
	sb.append("one");
	const String first = sb.as_string();
	EXPECT_EQ(sb.as_string(), first);
	sb.append(String(" two"));
	// A result taken earlier keeps its own text when the builder grows.
	EXPECT_EQ(first, String("one"));
	EXPECT_EQ(String(sb), String("one two"));
}

TEST(StringBuilder, SharesStringPiecesUntilBuilt) {
	String piece("shared");
	StringBuilder sb;
	sb.append(piece);
	piece += "!"; // The builder's copy is not changed.
	EXPECT_EQ(sb.as_string(), String("shared"));
}

TEST(StringBuilder, RefusesTextLongerThanAString) {
	// Borrowed C-string pieces cost no copy, so the limit is reached without memory.
	std::string mebibyte(size_t(1) << 20, 'x');
	StringBuilder sb;
	ErrorCapture capture;
	// 2047 pieces of 1048576 characters make 2146435072, which is 1048575 short of the largest
	// 32-bit signed int, so one more piece is a single character too long.
	for (int i = 0; i < 2047; i++) {
		sb.append(mebibyte.c_str());
	}
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(sb.get_string_length(), 2047 << 20);
	sb.append(mebibyte.c_str());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "append");
	EXPECT_EQ(capture.last().error, "Condition \"len > size_t(String::MAX_LENGTH - total_length)\" is true. Returning: *this");
	EXPECT_EQ(capture.last().message, "The text would be longer than the longest String.");
	EXPECT_EQ(sb.get_string_length(), 2047 << 20);
	EXPECT_EQ(sb.num_strings_appended(), 2047);

	// The String form is refused the same way.
	capture.clear();
	sb.append(String(mebibyte.c_str()));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"len > String::MAX_LENGTH - total_length\" is true. Returning: *this");
	EXPECT_EQ(sb.num_strings_appended(), 2047);
}
