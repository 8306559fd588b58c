/*
 * Checks character classification and simple case mapping, both against rows of chosen code points
 * and against the engine's own case and range tables. A test walks its rows, puts the current code
 * point or table name into SCOPED_TRACE so that a failure tells which row broke, and compares the
 * function results with the row. Two of the tests read the engine tables entry by entry and pin
 * their lengths first, so a regenerated table with other contents is noticed. No state passes from
 * one test to another.
 */
#include "core/string/char_utils.h"
#include "core/string/ucaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Pads to at least four digits and grows beyond that: 0x41 gives U+0041, 0x1E921 gives U+1E921.
// The longest result, U+FFFFFFFF, takes 11 bytes with its terminator, so the buffer holds any
// char32_t.
std::string code_point_name(char32_t c) {
	char buf[16];
	std::snprintf(buf, sizeof(buf), "U+%04X", static_cast<unsigned>(c));
	return buf;
}

// Where a character has no mapping in a direction, the row repeats c, because the lookup must hand
// the character back unchanged.
struct CaseMapping {
	char32_t c;
	char32_t upper;
	char32_t lower;
};

TEST(CharUtils, SimpleCaseMappings) {
	// The mappings are not inverse to each other: 0x3C2 goes up to 0x3A3, which comes down as
	// 0x3C3. The rows also probe the edges of the data: '@' and '[' flank the capitals, 0x1E944
	// lies just past the last entry of the upper-case table, and 0xFFFFFFFF is far above the last
	// Unicode code point.
	const CaseMapping cases[] = {
		{ 'a', 'A', 'a' },
		{ 'A', 'A', 'a' },
		{ 'z', 'Z', 'z' },
		{ 'Z', 'Z', 'z' },
		{ '@', '@', '@' },
		{ '[', '[', '[' },
		{ '0', '0', '0' },
		{ 0x00, 0x00, 0x00 },
		{ 0xB5, 0x39C, 0xB5 }, // micro sign upper-cases to Greek capital mu
		{ 0xDF, 0xDF, 0xDF }, // sharp s: only a two-character upper case exists
		{ 0xFF, 0x178, 0xFF },
		{ 0x130, 0x130, 0x69 }, // dotted capital I lower-cases to plain 'i'
		{ 0x131, 'I', 0x131 },
		{ 0x1C4, 0x1C4, 0x1C6 },
		{ 0x1C5, 0x1C4, 0x1C6 }, // title-case digraph maps both ways
		{ 0x1C6, 0x1C4, 0x1C6 },
		{ 0x1F80, 0x1F88, 0x1F80 }, // simple mapping, not the two-character full one
		{ 0x1F88, 0x1F88, 0x1F80 },
		{ 0x3A3, 0x3A3, 0x3C3 },
		{ 0x3C2, 0x3A3, 0x3C2 }, // final sigma
		{ 0x416, 0x416, 0x436 },
		{ 0x436, 0x416, 0x436 },
		{ 0x2160, 0x2160, 0x2170 },
		{ 0x24D0, 0x24B6, 0x24D0 },
		{ 0xFF41, 0xFF21, 0xFF41 },
		{ 0x4E00, 0x4E00, 0x4E00 },
		{ 0x1E921, 0x1E921, 0x1E943 }, // last entry of the lower-case table
		{ 0x1E943, 0x1E921, 0x1E943 }, // last entry of the upper-case table
		{ 0x1E944, 0x1E944, 0x1E944 },
		{ 0x10FFFF, 0x10FFFF, 0x10FFFF },
		{ 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF },
	};
	for (const CaseMapping &m : cases) {
		SCOPED_TRACE(code_point_name(m.c));
		EXPECT_EQ(_find_upper(m.c), m.upper);
		EXPECT_EQ(_find_lower(m.c), m.lower);
	}
}

// A case table together with the function that must agree with it. An entry is a pair, the
// character looked up and then its mapping; first and last are the pairs expected at the two ends.
struct PairTable {
	const char *name;
	const char32_t (*table)[2];
	int len;
	int expected_len;
	char32_t first[2];
	char32_t last[2];
	char32_t (*find)(char32_t);
};

TEST(CharUtils, CaseTablesAreSortedAndEveryEntryIsFound) {
	const PairTable tables[] = {
		{ "upper", caps_table, CAPS_LEN, 1477, { 0x61, 0x41 }, { 0x1E943, 0x1E921 }, _find_upper },
		{ "lower", reverse_caps_table, LTU_LEN, 1460, { 0x41, 0x61 }, { 0x1E921, 0x1E943 }, _find_lower },
	};
	for (const PairTable &t : tables) {
		SCOPED_TRACE(t.name);
		// A wrong length leaves the test here, since the end checks and the loop below index by
		// it.
		ASSERT_EQ(t.len, t.expected_len);
		EXPECT_EQ(t.table[0][0], t.first[0]);
		EXPECT_EQ(t.table[0][1], t.first[1]);
		EXPECT_EQ(t.table[t.len - 1][0], t.last[0]);
		EXPECT_EQ(t.table[t.len - 1][1], t.last[1]);
		for (int i = 0; i < t.len; i++) {
			SCOPED_TRACE(code_point_name(t.table[i][0]));
			// A pair that maps to itself would be redundant, as characters without an entry
			// already come back unchanged.
			EXPECT_NE(t.table[i][0], t.table[i][1]);
			if (i > 0) {
				// Strictly rising keys also rule out duplicates, for which a lookup could return
				// just one of two mappings.
				EXPECT_LT(t.table[i - 1][0], t.table[i][0]);
			}
			EXPECT_EQ(t.find(t.table[i][0]), t.table[i][1]);
		}
	}
}

// A table of ranges, inclusive at both ends, with the membership function that must agree with it.
struct RangeTable {
	const char *name;
	const CharRange *ranges;
	int count;
	int expected_count;
	int expected_code_points; // 0: not checked
	bool (*contains)(char32_t);
};

// Taking the array by reference lets N be deduced from its type. A pointer does not compile here,
// so a count cannot silently be that of something else.
template <int N>
constexpr int count_of(const CharRange (&)[N]) {
	return N;
}

// Every range is sorted, merged with its neighbours and found at both ends, and the
// code points just outside each range are not members.
TEST(CharUtils, RangeTablesAreMergedAndSearchedAtEveryBoundary) {
	const RangeTable tables[] = {
		{ "upper case", upper_case_letters, count_of(upper_case_letters), 656, 1978, is_unicode_upper_case },
		{ "lower case", lower_case_letters, count_of(lower_case_letters), 675, 2569, is_unicode_lower_case },
		{ "identifier start", xid_start, count_of(xid_start), 685, 0, is_unicode_identifier_start },
		{ "identifier continue", xid_continue, count_of(xid_continue), 800, 0, is_unicode_identifier_continue },
	};
	for (const RangeTable &t : tables) {
		SCOPED_TRACE(t.name);
		ASSERT_EQ(t.count, t.expected_count);
		int code_points = 0;
		for (int i = 0; i < t.count; i++) {
			const CharRange &r = t.ranges[i];
			SCOPED_TRACE(code_point_name(r.start));
			ASSERT_LE(r.start, r.end);
			if (i > 0) {
				// Merged ranges leave a gap of at least one code point. After 0xC0 to 0xD6 the
				// next range may start at 0xD8 at the earliest; one starting at 0xD7 would have to
				// be joined to it.
				ASSERT_GT(r.start, t.ranges[i - 1].end + 1);
			}
			// The end belongs to the range, hence the extra one: 'A' to 'Z' counts 25 + 1 = 26.
			code_points += static_cast<int>(r.end - r.start) + 1;
			EXPECT_TRUE(t.contains(r.start));
			EXPECT_TRUE(t.contains(r.end));
			// In a range of one character, such as 0xBA, the midpoint is that character again.
			EXPECT_TRUE(t.contains(r.start + (r.end - r.start) / 2));
			// The gap asserted above is what makes both neighbours non-members; with touching
			// ranges these checks would fail.
			EXPECT_FALSE(t.contains(r.start - 1));
			EXPECT_FALSE(t.contains(r.end + 1));
		}
		if (t.expected_code_points != 0) {
			EXPECT_EQ(code_points, t.expected_code_points);
		}
	}
	// The loop shows that tables and functions agree with each other; these values fix which
	// characters the first ranges really hold. The step from 0xD6 to 0xD8 leaves out 0xD7, the
	// multiplication sign.
	EXPECT_EQ(upper_case_letters[0].start, U'A');
	EXPECT_EQ(upper_case_letters[0].end, U'Z');
	EXPECT_EQ(upper_case_letters[1].start, 0xC0u);
	EXPECT_EQ(upper_case_letters[1].end, 0xD6u);
	EXPECT_EQ(upper_case_letters[2].start, 0xD8u);
	EXPECT_EQ(upper_case_letters[2].end, 0xDEu);
	EXPECT_EQ(lower_case_letters[0].start, U'a');
	EXPECT_EQ(lower_case_letters[0].end, U'z');
	EXPECT_EQ(lower_case_letters[3].start, 0xBAu);
	EXPECT_EQ(lower_case_letters[3].end, 0xBAu);
}

// Case and identifier flags are independent: 0x24B6 is upper case but cannot stand in an
// identifier, while 0x1C5 can start one and has neither case. In these rows a character that can
// start an identifier can also continue it.
struct UnicodeClasses {
	char32_t c;
	bool upper;
	bool lower;
	bool id_start;
	bool id_continue;
};

TEST(CharUtils, UnicodeLetterAndIdentifierSets) {
	// Digits continue an identifier but cannot start one, and '_' does both. The last row,
	// 0x110000, is one above the highest Unicode code point and must fall into no set.
	const UnicodeClasses cases[] = {
		{ '@', false, false, false, false },
		{ 'A', true, false, true, true },
		{ 'Z', true, false, true, true },
		{ '[', false, false, false, false },
		{ '_', false, false, true, true },
		{ '`', false, false, false, false },
		{ 'a', false, true, true, true },
		{ 'z', false, true, true, true },
		{ '{', false, false, false, false },
		{ '0', false, false, false, true },
		{ '9', false, false, false, true },
		{ ' ', false, false, false, false },
		{ '-', false, false, false, false },
		{ 0x00, false, false, false, false },
		{ 0xAA, false, true, true, true },
		{ 0xB5, false, true, true, true },
		{ 0xB7, false, false, false, true }, // middle dot continues only
		{ 0xC0, true, false, true, true },
		{ 0xD6, true, false, true, true },
		{ 0xD7, false, false, false, false }, // multiplication sign
		{ 0xDE, true, false, true, true },
		{ 0xDF, false, true, true, true },
		{ 0x1C5, false, false, true, true }, // title case is neither upper nor lower
		{ 0x1F88, false, false, true, true },
		{ 0x300, false, false, false, true }, // combining grave accent
		{ 0x391, true, false, true, true },
		{ 0x3B1, false, true, true, true },
		{ 0x416, true, false, true, true },
		{ 0x436, false, true, true, true },
		{ 0x5D0, false, false, true, true }, // Hebrew alef: uncased letter
		{ 0x660, false, false, false, true }, // Arabic-Indic digit zero
		{ 0x200C, false, false, false, true },
		{ 0x2118, false, false, true, true }, // Other_ID_Start
		{ 0x2160, true, false, true, true }, // Roman numeral one (letter number)
		{ 0x2170, false, true, true, true },
		{ 0x24B6, true, false, false, false }, // circled A: a cased symbol
		{ 0x24D0, false, true, false, false },
		{ 0x2E2F, false, false, false, false }, // pattern syntax, excluded
		{ 0x309B, false, false, false, false }, // excluded by NFKC closure
		{ 0x4E00, false, false, true, true },
		{ 0x1D7CE, false, false, false, true }, // mathematical bold digit zero
		{ 0x1E921, true, false, true, true },
		{ 0x1E943, false, true, true, true },
		{ 0x1E944, false, false, false, true },
		{ 0x1F600, false, false, false, false },
		{ 0x10FFFF, false, false, false, false },
		{ 0x110000, false, false, false, false },
	};
	for (const UnicodeClasses &u : cases) {
		SCOPED_TRACE(code_point_name(u.c));
		EXPECT_EQ(is_unicode_upper_case(u.c), u.upper);
		EXPECT_EQ(is_unicode_lower_case(u.c), u.lower);
		EXPECT_EQ(is_unicode_identifier_start(u.c), u.id_start);
		EXPECT_EQ(is_unicode_identifier_continue(u.c), u.id_continue);
	}
}

// A character in several classes carries several letters: '1' is "DHB", while '2' is "DH" because
// it is no binary digit. An empty text means no class.
struct AsciiClasses {
	char32_t c;
	const char *classes; // U upper, L lower, D digit, H hex digit, B binary digit, _ underscore
};

TEST(CharUtils, AsciiClasses) {
	// Rows come from both sides of a boundary: '/' and ':' flank the digits, and 'F' and 'G' part
	// the hex letters from the rest. Letters and digits outside ASCII, such as 0xC0 and 0x660,
	// must be refused.
	const AsciiClasses cases[] = {
		{ '/', "" },
		{ '0', "DHB" },
		{ '1', "DHB" },
		{ '2', "DH" },
		{ '9', "DH" },
		{ ':', "" },
		{ '@', "" },
		{ 'A', "UH" },
		{ 'F', "UH" },
		{ 'G', "U" },
		{ 'Z', "U" },
		{ '[', "" },
		{ '_', "_" },
		{ '`', "" },
		{ 'a', "LH" },
		{ 'f', "LH" },
		{ 'g', "L" },
		{ 'z', "L" },
		{ '{', "" },
		{ ' ', "" },
		{ 0x00, "" },
		{ 0x7F, "" },
		{ 0xC0, "" },
		{ 0xE9, "" },
		{ 0x660, "" },
		{ 0xFF10, "" }, // fullwidth digit zero
		{ 0xFF21, "" },
		{ 0x10041, "" }, // 'A' plus 0x10000 must not alias to 'A'
	};
	for (const AsciiClasses &a : cases) {
		SCOPED_TRACE(code_point_name(a.c));
		const std::string k = a.classes;
		const bool upper = k.find('U') != std::string::npos;
		const bool lower = k.find('L') != std::string::npos;
		const bool digit = k.find('D') != std::string::npos;
		const bool underscore = k.find('_') != std::string::npos;
		EXPECT_EQ(is_ascii_upper_case(a.c), upper);
		EXPECT_EQ(is_ascii_lower_case(a.c), lower);
		EXPECT_EQ(is_digit(a.c), digit);
		EXPECT_EQ(is_hex_digit(a.c), k.find('H') != std::string::npos);
		EXPECT_EQ(is_binary_digit(a.c), k.find('B') != std::string::npos);
		EXPECT_EQ(is_underscore(a.c), underscore);
		// The compound classes are worked out from the simple ones, so rows need no letters for
		// them. For '_' this expects an identifier character that is not alphanumeric.
		EXPECT_EQ(is_ascii_alphabet_char(a.c), upper || lower);
		EXPECT_EQ(is_ascii_alphanumeric_char(a.c), upper || lower || digit);
		EXPECT_EQ(is_ascii_identifier_char(a.c), upper || lower || digit || underscore);
	}
}

// Both letter cases give the same value, and -1 marks a character that is no hex digit. The
// refused ASCII characters sit directly beside the runs 0-9, A-F and a-f, where an off-by-one
// would show.
TEST(CharUtils, HexDigitValues) {
	const struct {
		char32_t c;
		int value;
	} cases[] = {
		{ '0', 0 },
		{ '9', 9 },
		{ 'a', 10 },
		{ 'f', 15 },
		{ 'A', 10 },
		{ 'F', 15 },
		{ '/', -1 },
		{ ':', -1 },
		{ '@', -1 },
		{ 'G', -1 },
		{ '`', -1 },
		{ 'g', -1 },
		{ 0x00, -1 },
		{ 0xFF10, -1 }, // fullwidth digit zero
		{ 0x10041, -1 }, // 'A' plus 0x10000 must not alias to 'A'
	};
	for (const auto &h : cases) {
		SCOPED_TRACE(code_point_name(h.c));
		EXPECT_EQ(hex_digit_value(h.c), h.value);
	}
}

// The set is wider than the ASCII blanks and has holes: 0x200B counts, but 0x200C right after it
// and 0xFEFF do not. 0x10020 is the space plus 0x10000 and must not be cut down to 0x20.
TEST(CharUtils, WordSeparatingBlanks) {
	const struct {
		char32_t c;
		bool blank;
	} cases[] = {
		{ 0x00, false },
		{ 0x08, false },
		{ 0x09, true },
		{ 0x0A, true },
		{ 0x0D, true },
		{ 0x0E, false },
		{ 0x1F, false },
		{ 0x20, true },
		{ 0x21, false },
		{ '_', false },
		{ 0x84, false },
		{ 0x85, true },
		{ 0xA0, true },
		{ 0xA1, false },
		{ 0x1680, true },
		{ 0x1FFF, false },
		{ 0x2000, true },
		{ 0x200B, true },
		{ 0x200C, false },
		{ 0x2027, false },
		{ 0x2028, true },
		{ 0x2029, true },
		{ 0x202A, false },
		{ 0x202F, true },
		{ 0x205F, true },
		{ 0x3000, true },
		{ 0xFEFF, false },
		{ 0x10020, false },
	};
	for (const auto &w : cases) {
		SCOPED_TRACE(code_point_name(w.c));
		EXPECT_EQ(is_whitespace(w.c), w.blank);
	}
}

} // namespace
