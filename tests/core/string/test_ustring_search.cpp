#include "core/string/ustring.h"

#include "core/templates/vector.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A row of the find and rfind tables.
struct SearchCase {
	const char *text;
	const char *key;
	int from;
	int expected;
};

std::string search_trace(const SearchCase &p_case) {
	return std::string(p_case.text) + " / " + p_case.key + " / " + std::to_string(p_case.from);
}

} // namespace

/*************************************************************************/
/*  Searching forwards                                                   */
/*************************************************************************/

TEST(StringSearch, FindTable) {
	const SearchCase cases[] = {
		{ "hello world", "o", 0, 4 },
		{ "hello world", "o", 5, 7 },
		{ "hello world", "world", 0, 6 },
		{ "hello world", "world", 7, -1 },
		{ "hello world", "hello world", 0, 0 },
		{ "hello world", "hello world!", 0, -1 },
		{ "abc", "", 0, -1 }, // An empty key is never found.
		{ "", "a", 0, -1 },
		{ "", "", 0, -1 },
		{ "abc", "c", -1, -1 }, // A negative start does not count from the end.
		{ "abc", "bc", -1, -1 },
		{ "abc", "c", 3, -1 },
		{ "abc", "c", 99, -1 },
		{ "aab", "ab", 0, 1 },
		{ "abab", "ab", 1, 2 },
		{ "abc", "ABC", 0, -1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(search_trace(c));
		EXPECT_EQ(String(c.text).find(String(c.key), c.from), c.expected);
		EXPECT_EQ(String(c.text).find(c.key, c.from), c.expected);
	}
}

TEST(StringSearch, FindCharCountsNegativeStartFromEnd) {
	const String s("abcabc");
	EXPECT_EQ(s.find_char('c'), 2);
	EXPECT_EQ(s.find_char('c', 3), 5);
	EXPECT_EQ(s.find_char('c', -1), 5);
	EXPECT_EQ(s.find_char('a', -3), 3);
	EXPECT_EQ(s.find_char('a', -7), -1);
	EXPECT_EQ(s.find_char('a', 6), -1);
	EXPECT_EQ(s.find_char('x'), -1);
	EXPECT_EQ(String().find_char('a'), -1);
	EXPECT_EQ(String("abc").find_char('c', -1), 2);
	EXPECT_EQ(String("abc").find(String("c"), -1), -1);
}

TEST(StringSearch, EightBitKeysWidenAsSignedBytes) {
	const String latin1("caf\xe9 au lait"); // U+00E9 at index 3.
	EXPECT_EQ(latin1.find(String::chr(0xE9)), 3);
	EXPECT_EQ(latin1.find("\xe9"), -1);
	EXPECT_EQ(latin1.find("f\xe9"), -1);
	EXPECT_EQ(latin1.findn("\xe9"), -1);
	EXPECT_EQ(latin1.rfind("\xe9"), -1);
	EXPECT_FALSE(latin1.begins_with("caf\xe9"));
	EXPECT_FALSE(String("x\xe9").ends_with("\xe9"));
	EXPECT_EQ(latin1.count(String("a")), 3);
	EXPECT_EQ(latin1.find("au"), 5);
	EXPECT_EQ(latin1.find((const char *)nullptr), -1);
}

TEST(StringSearch, FindnIgnoresCase) {
	const String s(U"Hello WÖRLD");
	EXPECT_EQ(s.findn(String("world")), -1); // 'Ö' is not 'o'.
	EXPECT_EQ(s.findn(String(U"wörld")), 6);
	EXPECT_EQ(s.findn(String("HELLO")), 0);
	EXPECT_EQ(s.findn("hello"), 0);
	EXPECT_EQ(s.findn(String("L")), 2);
	EXPECT_EQ(s.findn(String("l"), 4), 9);
	EXPECT_EQ(s.findn(String("x")), -1);
	EXPECT_EQ(s.findn(String("")), -1);
	EXPECT_EQ(s.findn(String("h"), -1), -1);
	EXPECT_EQ(String(U"İ").findn(String("i")), 0); // Lower case of U+0130 is 'i'.
	EXPECT_TRUE(String("ABC").containsn(String("bc")));
	EXPECT_FALSE(String("ABC").contains(String("bc")));
	EXPECT_TRUE(String("ABC").contains("BC"));
}

TEST(StringSearch, FindmkNamesTheMatchingKey) {
	int key = 99;
	EXPECT_EQ(String("abc").findmk({ String(""), String("x") }, 0, &key), 0);
	EXPECT_EQ(key, 0);
	key = 99;
	EXPECT_EQ(String("abc").findmk({ String("x"), String("y") }, 0, &key), -1);
	EXPECT_EQ(key, 1);
	key = 99;
	EXPECT_EQ(String("say hi or bye").findmk({ String("bye"), String("hi") }, 0, &key), 4);
	EXPECT_EQ(key, 1);
	EXPECT_EQ(String("say hi or bye").findmk({ String("bye"), String("hi") }, 5, &key), 10);
	EXPECT_EQ(key, 0);
	// A key running past the end does not match.
	EXPECT_EQ(String("abc").findmk({ String("cd") }, 0, &key), -1);
	EXPECT_EQ(String("abc").findmk({ String("c") }), 2);
	// Out-of-range starts leave the key alone.
	key = 99;
	EXPECT_EQ(String("abc").findmk({ String("a") }, -1, &key), -1);
	EXPECT_EQ(String("abc").findmk({ String("a") }, 3, &key), -1);
	EXPECT_EQ(String().findmk({ String("a") }, 0, &key), -1);
	EXPECT_EQ(String("abc").findmk(Vector<String>(), 0, &key), -1);
	EXPECT_EQ(key, 99);
}

/*************************************************************************/
/*  Searching backwards                                                  */
/*************************************************************************/

TEST(StringSearch, RfindTable) {
	const SearchCase cases[] = {
		{ "abcabc", "abc", 100, 3 },
		{ "abcabc", "abc", -5, 3 }, // Any negative start searches from the last position.
		{ "abcabc", "abc", -1, 3 },
		{ "abcabc", "abc", 2, 0 },
		{ "abcabc", "abc", 3, 3 },
		{ "abcabc", "c", -1, 5 },
		{ "abcabc", "c", 4, 2 },
		{ "abcabc", "", -1, -1 },
		{ "", "a", -1, -1 },
		{ "ab", "abc", -1, -1 },
		{ "aaaa", "aa", -1, 2 },
		{ "abcabc", "x", -1, -1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(search_trace(c));
		EXPECT_EQ(String(c.text).rfind(String(c.key), c.from), c.expected);
		EXPECT_EQ(String(c.text).rfind(c.key, c.from), c.expected);
		EXPECT_EQ(String(c.text).to_upper().rfindn(String(c.key), c.from), c.expected);
	}
}

TEST(StringSearch, RfindCharDoesNotClampStart) {
	EXPECT_EQ(String("abc").rfind_char('a', 10), -1);
	EXPECT_EQ(String("abca").rfind_char('a'), 3);
	EXPECT_EQ(String("abca").rfind_char('a', 2), 0);
	EXPECT_EQ(String("abca").rfind_char('a', -2), 0);
	EXPECT_EQ(String("abca").rfind_char('a', -5), -1);
	EXPECT_EQ(String().rfind_char('a'), -1);
}

TEST(StringSearch, NullKeysAreReportedNotFollowed) {
	ErrorCapture ec;
	EXPECT_EQ(String("abc").findn((const char *)nullptr), -1);
	EXPECT_EQ(String("abc").rfind((const char *)nullptr), -1);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Parameter \"p_str\" is null.");
	EXPECT_EQ(ec[0].function, "findn");
	EXPECT_EQ(ec[1].function, "rfind");
}

/*************************************************************************/
/*  Counting and testing                                                 */
/*************************************************************************/

TEST(StringSearch, CountTable) {
	const struct {
		const char *text;
		const char *key;
		int from;
		int to;
		int expected;
	} cases[] = {
		{ "aaaa", "aa", 0, 0, 2 },
		{ "abcabc", "abc", 0, 0, 2 },
		{ "abcabc", "abc", 1, 1, 0 },
		{ "abcabc", "abc", 1, 0, 1 },
		{ "abcabc", "abc", 0, 5, 1 }, // The key must end inside the range.
		{ "abcabc", "abc", 0, 6, 2 },
		{ "abcabc", "abc", 0, 100, 2 }, // A range past the end counts to the end.
		{ "abcabc", "abc", -1, 0, 0 },
		{ "abcabc", "abc", 0, -1, 0 },
		{ "abcabc", "abc", 4, 2, 0 },
		{ "abcabc", "abc", 10, 0, 0 },
		{ "abcabc", "", 0, 0, 0 },
		{ "ab", "abc", 0, 0, 0 },
		{ "", "a", 0, 0, 0 },
		{ "a.b.c", ".", 0, 0, 2 },
		{ "a.b.c", ".", 2, 4, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.key + " / " + std::to_string(c.from) + ".." + std::to_string(c.to));
		EXPECT_EQ(String(c.text).count(String(c.key), c.from, c.to), c.expected);
		EXPECT_EQ(String(c.text).to_upper().countn(String(c.key), c.from, c.to), c.expected);
	}
}

TEST(StringSearch, BeginsAndEndsWith) {
	const String empty;
	const String ab("ab");
	EXPECT_TRUE(ab.begins_with(String()));
	EXPECT_TRUE(ab.begins_with(""));
	EXPECT_TRUE(empty.begins_with(String()));
	EXPECT_TRUE(empty.begins_with(""));
	EXPECT_TRUE(ab.ends_with(String()));
	EXPECT_TRUE(ab.ends_with(""));
	EXPECT_TRUE(empty.ends_with(String()));
	EXPECT_TRUE(empty.ends_with(""));
	EXPECT_FALSE(ab.begins_with(String("abc")));
	EXPECT_FALSE(ab.begins_with("abc"));
	EXPECT_FALSE(ab.ends_with(String("cab")));
	EXPECT_FALSE(ab.ends_with("cab"));
	EXPECT_TRUE(ab.begins_with("a"));
	EXPECT_TRUE(ab.begins_with(String("ab")));
	EXPECT_TRUE(ab.ends_with("b"));
	EXPECT_TRUE(ab.ends_with(String("ab")));
	EXPECT_FALSE(ab.begins_with("b"));
	EXPECT_FALSE(ab.ends_with(String("a")));
	EXPECT_FALSE(ab.begins_with((const char *)nullptr));
	EXPECT_FALSE(ab.ends_with((const char *)nullptr));
	EXPECT_FALSE(String("Ab").begins_with("a"));
}

TEST(StringSearch, Subsequences) {
	EXPECT_TRUE(String().is_subsequence_of(String("abc")));
	EXPECT_TRUE(String().is_subsequence_of(String()));
	EXPECT_FALSE(String("abc").is_subsequence_of(String()));
	EXPECT_TRUE(String("ace").is_subsequence_of(String("abcde")));
	EXPECT_FALSE(String("aec").is_subsequence_of(String("abcde")));
	EXPECT_FALSE(String("ACE").is_subsequence_of(String("abcde")));
	EXPECT_TRUE(String("ACE").is_subsequence_ofn(String("abcde")));
	EXPECT_TRUE(String("abc").is_subsequence_of(String("abc")));
	EXPECT_FALSE(String("aa").is_subsequence_of(String("a")));
	EXPECT_TRUE(String("aab").is_subsequence_of(String("abab")));
}

/*************************************************************************/
/*  Wildcard matching                                                    */
/*************************************************************************/

TEST(StringSearch, MatchTable) {
	const struct {
		const char *text;
		const char *pattern;
		bool match;
		bool matchn;
	} cases[] = {
		{ "", "*", false, false }, // An empty text never matches.
		{ "abc", "", false, false },
		{ "file.txt", "*.txt", true, true },
		{ "file.txt", "*.TXT", false, true },
		{ "a.b", "a?b", false, false }, // '?' never takes a period.
		{ "a.b", "a*b", true, true }, // '*' does.
		{ "ABC", "a*", false, true },
		{ "abc", "abc", true, true },
		{ "abc", "ab", false, false },
		{ "abc", "abcd", false, false },
		{ "abc", "a?c", true, true },
		{ "abc", "???", true, true },
		{ "abc", "????", false, false },
		{ "abc", "*", true, true },
		{ "abc", "***", true, true },
		{ "abc", "a*b*c", true, true },
		{ "abc", "a*c*", true, true },
		{ "abc", "*b", false, false },
		{ "abcbd", "a*b?", true, true },
		{ "abcbc", "a*bd", false, false },
		{ "mississippi", "m*iss*ppi", true, true },
		{ "mississippi", "m*iss*i?pi", true, true },
		{ "mississippi", "m*x*", false, false },
		{ "x.y.z", "*.*", true, true },
		{ "xy", "x?*", true, true },
		{ "x.", "x?*", false, false },
		{ "*?", "*?", true, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
		EXPECT_EQ(String(c.text).match(String(c.pattern)), c.match);
		EXPECT_EQ(String(c.text).matchn(String(c.pattern)), c.matchn);
	}
	EXPECT_TRUE(String(U"STRAßE").matchn(String(U"straße")));
	EXPECT_TRUE(String(U"ı").matchn(String("I"))); // Dotless i upper-cases to I.
}

namespace {

// The plain recursive definition of a wildcard match, as a reference for small inputs.
bool reference_match(const char32_t *p_text, const char32_t *p_pattern, bool p_fold) {
	const auto fold = [p_fold](char32_t c) { return p_fold ? String::char_uppercase(c) : c; };
	switch (*p_pattern) {
		case 0:
			return *p_text == 0;
		case '*':
			return reference_match(p_text, p_pattern + 1, p_fold) || (*p_text != 0 && reference_match(p_text + 1, p_pattern, p_fold));
		case '?':
			return *p_text != 0 && *p_text != '.' && reference_match(p_text + 1, p_pattern + 1, p_fold);
		default:
			return *p_text != 0 && fold(*p_pattern) == fold(*p_text) && reference_match(p_text + 1, p_pattern + 1, p_fold);
	}
}

} // namespace

TEST(StringSearch, MatchAgreesWithRecursiveDefinition) {
	// Every text and pattern up to a small length over an alphabet that exercises each rule.
	const char32_t alphabet[] = { 'a', 'A', '.', '*', '?' };
	uint32_t state = 12345;
	const auto next = [&state]() {
		state = state * 1664525u + 1013904223u;
		return state >> 16;
	};
	for (int round = 0; round < 20000; round++) {
		std::u32string text;
		std::u32string pattern;
		const uint32_t text_len = next() % 9;
		const uint32_t pattern_len = next() % 7;
		for (uint32_t i = 0; i < text_len; i++) {
			text += alphabet[next() % 5];
		}
		for (uint32_t i = 0; i < pattern_len; i++) {
			pattern += alphabet[next() % 5];
		}
		const String s(text.c_str());
		const String p(pattern.c_str());
		const bool expected = !text.empty() && !pattern.empty() && reference_match(text.c_str(), pattern.c_str(), false);
		const bool expected_n = !text.empty() && !pattern.empty() && reference_match(text.c_str(), pattern.c_str(), true);
		ASSERT_EQ(s.match(p), expected) << s.utf8().get_data() << " ~ " << p.utf8().get_data();
		ASSERT_EQ(s.matchn(p), expected_n) << s.utf8().get_data() << " ~ " << p.utf8().get_data();
	}
}

TEST(StringSearch, MatchIsNotExponentialInStars) {
	// A text of many 'a' against a pattern of many "a*" ending in 'b' makes a matcher that
	// retries every '*' take exponential time; this one does at most text x pattern steps.
	const String text = String("a").repeat(4000);
	const String pattern = String("a*").repeat(200) + "b";
	const auto start = std::chrono::steady_clock::now();
	EXPECT_FALSE(text.match(pattern));
	EXPECT_FALSE(text.matchn(pattern));
	EXPECT_TRUE((text + "b").match(pattern));
	// The worst case for resuming after the last '*': a long literal tail that almost matches.
	EXPECT_FALSE(text.match(String("*") + String("a").repeat(200) + "b"));
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 2.0);
}

/*************************************************************************/
/*  Bigrams and similarity                                               */
/*************************************************************************/

TEST(StringSearch, Bigrams) {
	const Vector<String> b = String("abca").bigrams();
	ASSERT_EQ(b.size(), 3);
	EXPECT_EQ(b[0], String("ab"));
	EXPECT_EQ(b[1], String("bc"));
	EXPECT_EQ(b[2], String("ca"));
	EXPECT_TRUE(String("a").bigrams().is_empty());
	EXPECT_TRUE(String().bigrams().is_empty());
	EXPECT_EQ(String("aaa").bigrams().size(), 2);
}

TEST(StringSearch, Similarity) {
	EXPECT_EQ(String().similarity(String()), 1.0f);
	EXPECT_EQ(String("abc").similarity(String("abc")), 1.0f);
	EXPECT_EQ(String("a").similarity(String("ab")), 0.0f);
	EXPECT_EQ(String("ab").similarity(String("a")), 0.0f);
	EXPECT_EQ(String("a").similarity(String("b")), 0.0f);
	EXPECT_EQ(String("night").similarity(String("nacht")), 0.25f);
	EXPECT_EQ(String("aaaa").similarity(String("aa")), 1.5f); // Other's bigrams are not used up.
	EXPECT_EQ(String("aa").similarity(String("aaaa")), 0.5f);
	EXPECT_EQ(String("ab").similarity(String("ba")), 0.0f);
	EXPECT_EQ(String("abcd").similarity(String("abce")), float(2.0 * 2 / 6));
}

TEST(StringSearch, SearchesReportNothing) {
	ErrorCapture ec;
	const String s("abc");
	s.find(String(), 5);
	s.rfind(String("abcd"), -9);
	s.rfindn(String("zz"), 1000);
	s.count(String("a"), -1, -1);
	s.match(String());
	String().similarity(String("x"));
	EXPECT_TRUE(ec.empty());
}
