/*
 * Checks String's three-way comparisons in plain, natural and file order, each in a case-sensitive
 * and a case-ignoring form. The method under test travels as a pointer to member: one table
 * checker takes it as an argument, one sorter as a template argument. The tables pin single pairs,
 * and the last test sorts whole lists with all six methods, which also needs the order to be
 * consistent across more than two names.
 */
#include "core/string/ustring.h"

#include "core/templates/vector.h"
#include "tests/core/string/string_test_helpers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Compare = int8_t (String::*)(const String &) const;

struct Case {
	const char32_t *a;
	const char32_t *b;
	int expected;
};

// Checks every case both ways round: swapping the sides must negate the result.
void check_table(Compare p_compare, const char *p_name, std::initializer_list<Case> p_cases) {
	for (const Case &c : p_cases) {
		const String a(c.a);
		const String b(c.b);
		// The result is compared for equality, not by sign, so a method that returned 5 for
		// "greater" would fail a row that expects 1.
		EXPECT_EQ((a.*p_compare)(b), c.expected) << p_name << "('" << a.utf8().get_data() << "', '" << b.utf8().get_data() << "')";
		EXPECT_EQ((b.*p_compare)(a), -c.expected) << p_name << " swapped ('" << b.utf8().get_data() << "', '" << a.utf8().get_data() << "')";
	}
}

// Turns a three-way result into the strict less-than that a sort needs: equal texts give 0 < 0,
// which is false both ways round. The method is a template argument because sort_custom() is given
// a type here, not an object that could hold a pointer.
template <Compare COMPARE>
struct OrderBy {
	bool operator()(const String &p_a, const String &p_b) const { return (p_a.*COMPARE)(p_b) < 0; }
};

template <Compare COMPARE>
std::vector<std::string> sorted_by(std::initializer_list<const char *> p_names) {
	Vector<String> v;
	for (const char *n : p_names) {
		v.push_back(String::utf8(n));
	}
	v.sort_custom<OrderBy<COMPARE>>();
	return texts_of(v);
}

using Names = std::vector<std::string>;

} // namespace

TEST(StringCompare, PlainOrder) {
	// Capitals have the lower code points, so B (0x42) comes before a (0x61). In file10 against
	// file2 the '1' and '2' decide, whatever follows them.
	check_table(&String::casecmp_to, "casecmp_to",
			{
					{ U"", U"", 0 },
					{ U"", U"a", -1 },
					{ U"b", U"a", 1 },
					{ U"a", U"ab", -1 },
					{ U"abc", U"abc", 0 },
					{ U"abc", U"ABC", 1 },
					{ U"B", U"a", -1 },
					{ U"a", U"\U0001F600", -1 }, // Unsigned code-point order.
					{ U"file10", U"file2", -1 }, // Digits are plain characters here.
			});
	check_table(&String::nocasecmp_to, "nocasecmp_to",
			{
					{ U"", U"", 0 },
					{ U"", U"a", -1 },
					{ U"abc", U"ABC", 0 },
					{ U"B", U"a", 1 },
					{ U"\u00e9t\u00e9", U"\u00c9T\u00c9", 0 }, // Unicode case mapping.
					{ U"a_", U"A[", 1 }, // '_' (0x5F) against '[' (0x5B) after upper-casing.
					{ U"abc", U"ABCD", -1 },
			});
}

TEST(StringCompare, NaturalOrder) {
	// Digit runs compare by value with leading zeros ignored, so this order can return 0 for texts
	// that differ, such as a01 and a1. In v1.10 against v1.9 the parts up to the dot are equal,
	// and 10 against 9 then gives 1.
	check_table(&String::naturalcasecmp_to, "naturalcasecmp_to",
			{
					{ U"file2", U"file10", -1 },
					{ U"a01", U"a1", 0 },
					{ U"x007", U"x7", 0 },
					{ U"0", U"00", 0 },
					{ U"a0b", U"ab", -1 }, // A digit orders before any other character.
					{ U".hidden", U"a", -1 },
					{ U"..a", U".a", -1 },
					{ U".", U".", 0 },
					{ U"..", U"..", 0 },
					{ U".", U"", -1 },
					{ U".", U"..", -1 }, // A name that ends after its dots orders first.
					{ U".a", U".", 1 },
					{ U"a", U"a0", -1 },
					{ U"x", U"9", 1 },
					{ U"B", U"a", -1 },
					{ U"", U"", 0 },
					{ U"", U"a", -1 },
					{ U"a10b2", U"a10b10", -1 },
					{ U"a123", U"a124", -1 },
					{ U"a99999999999999999999999", U"a100000000000000000000000", -1 }, // No overflow.
					{ U"v1.10", U"v1.9", 1 },
					{ U"abc", U"abd", -1 },
			});
	check_table(&String::naturalnocasecmp_to, "naturalnocasecmp_to",
			{
					{ U"B", U"a", 1 },
					{ U"File10", U"file9", 1 },
					{ U"FILE", U"file", 0 },
					{ U".A", U".a", 0 },
					{ U"a01B", U"A1b", 0 },
			});
}

TEST(StringCompare, FileOrder) {
	// Leading underscores place a name after dotted names and before ordinary ones, while an empty
	// name still comes before a lone underscore.
	check_table(&String::filecasecmp_to, "filecasecmp_to",
			{
					{ U"_a", U"b", -1 },
					{ U".a", U"_a", -1 },
					{ U"__a", U"_b", -1 },
					{ U"_", U"_", 0 },
					{ U"_", U"", 1 },
					{ U"_", U"a", -1 },
					{ U"_a", U"_B", 1 }, // After the underscores: natural, case-sensitive.
					{ U"_.a", U"_a", -1 }, // Dots after the underscores still order first.
					{ U"_file2", U"_file10", -1 },
					{ U"a_b", U"a0", 1 }, // Only leading underscores are special.
			});
	check_table(&String::filenocasecmp_to, "filenocasecmp_to",
			{
					{ U"_a", U"_B", -1 },
					{ U"_A", U"_a", 0 },
					{ U"__a", U"_B", -1 },
					{ U"File10", U"file9", 1 },
			});
}

TEST(StringCompare, SortingWithEachOrder) {
	EXPECT_EQ(sorted_by<&String::casecmp_to>({ "b", "a10", "A", "a2", "", "_x", ".x" }),
			(Names{ "", ".x", "A", "_x", "a10", "a2", "b" }));
	EXPECT_EQ(sorted_by<&String::nocasecmp_to>({ "b", "C", "a" }), (Names{ "a", "b", "C" }));
	EXPECT_EQ(sorted_by<&String::naturalcasecmp_to>({ "file10", "file2", "File3", "file1", ".cfg", "..up" }),
			(Names{ "..up", ".cfg", "File3", "file1", "file2", "file10" }));
	// Without case File3 takes its place by number, between file2 and file10; the case-sensitive
	// list above has it before file1.
	EXPECT_EQ(sorted_by<&String::naturalnocasecmp_to>({ "file10", "file2", "File3", "file1", ".cfg" }),
			(Names{ ".cfg", "file1", "file2", "File3", "file10" }));
	EXPECT_EQ(sorted_by<&String::filecasecmp_to>({ "b", "_b", "__a", ".a", "A", "a2", "a10" }),
			(Names{ ".a", "__a", "_b", "A", "a2", "a10", "b" }));
	EXPECT_EQ(sorted_by<&String::filenocasecmp_to>({ "b", "_B", "__a", ".a", "A", "a2", "a10" }),
			(Names{ ".a", "__a", "_B", "A", "a2", "a10", "b" }));
}
