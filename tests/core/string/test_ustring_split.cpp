/*
 * Pins down how String cuts, joins, strips, trims, replaces and removes text, by comparing results
 * with literal expected values. The table tests run each row twice, once with String arguments and
 * once with `const char *` ones, so the two overloads have to agree. Where a call has nothing to
 * change, the checks often compare `ptr()` instead of the text: equal pointers mean the result
 * shares the source's buffer and no copy was made. Refusals are tested with an ErrorCapture that
 * is set up before the call and read afterwards, down to the exact wording of the report.
 */
#include "core/string/ustring.h"

#include "core/templates/vector.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

// A row of the split and rsplit tables.
struct SplitCase {
	// Must not be null, nor may `separator`: split_trace builds a std::string from them.
	const char *text;
	// Matched as a whole, so "::" is one separator; an empty one cuts the text into single
	// characters.
	const char *separator;
	// When false, empty pieces are dropped: "a,b,,c" gives three pieces instead of four.
	bool allow_empty;
	// The greatest number of cuts, so 1 gives at most two pieces; 0 means no limit, as does -1 in
	// the split table.
	int maxsplit;
	Pieces expected;
};

// Labels a failing row. The bool prints as 0 or 1, so the first split row reads "a,b,,c / , / 1 /
// 0".
std::string split_trace(const SplitCase &p_case) {
	return std::string(p_case.text) + " / " + p_case.separator + " / " + std::to_string(p_case.allow_empty) + " / " + std::to_string(p_case.maxsplit);
}

} // namespace

/*************************************************************************/
/*  Splitting and joining                                                */
/*************************************************************************/

TEST(StringSplit, SplitTable) {
	// With a limit, the last piece is the uncut remainder: "a,,b,c" with limit 2 is cut at its
	// first two commas, and "b,c" stays whole. When empties are dropped, the remainder starts at
	// the next non-empty piece: ",,a,,b" with limit 1 ends in "b", not ",b".
	const SplitCase cases[] = {
		{ "a,b,,c", ",", true, 0, { "a", "b", "", "c" } },
		{ "a,b,,c", ",", false, 0, { "a", "b", "c" } },
		{ "a,b,c", ",", true, 1, { "a", "b,c" } },
		{ "a,b,c", ",", true, 2, { "a", "b", "c" } },
		{ "a,b,c", ",", true, -1, { "a", "b", "c" } },
		{ "", ",", true, 0, { "" } },
		{ "", ",", false, 0, {} },
		{ "abc", "", true, 0, { "a", "b", "c" } },
		{ "abc", "", true, 1, { "a", "bc" } },
		{ "a,", ",", true, 0, { "a", "" } },
		{ "a,", ",", false, 0, { "a" } },
		{ ",a", ",", true, 0, { "", "a" } },
		{ ",,a,,b", ",", false, 1, { "a", "b" } }, // Skipped empties do not count.
		{ "a,,b,c", ",", true, 2, { "a", "", "b,c" } },
		{ "a::b::c", "::", true, 0, { "a", "b", "c" } },
		{ "abc", "x", true, 0, { "abc" } },
		{ "a,", ",", true, 1, { "a", "" } },
	};
	for (const auto &c : cases) {
		// EXPECT_EQ lets the loop go on after a failure, so the trace is what tells which row
		// failed.
		SCOPED_TRACE(split_trace(c));
		EXPECT_EQ(texts_of(String(c.text).split(String(c.separator), c.allow_empty, c.maxsplit)), c.expected);
		EXPECT_EQ(texts_of(String(c.text).split(c.separator, c.allow_empty, c.maxsplit)), c.expected);
	}
}

TEST(StringSplit, RsplitTable) {
	// The limit is used up from the right, but the pieces still come in text order: "a,b,c" with
	// limit 1 gives "a,b" and "c", where split gives "a" and "b,c". A separator longer than the
	// text simply finds no match.
	const SplitCase cases[] = {
		{ "a,b,c", ",", true, 1, { "a,b", "c" } },
		{ "a,b,c", ",", true, 0, { "a", "b", "c" } },
		{ ",a", ",", false, 0, { "a" } },
		{ ",a", ",", true, 0, { "", "a" } },
		{ "", "", false, 0, { "" } }, // One empty piece even without empty pieces.
		{ "", ",", true, 0, { "" } },
		{ "", ",", false, 0, {} },
		{ "abc", "", true, 0, { "a", "b", "c" } },
		{ "abc", "", true, 1, { "ab", "c" } },
		{ "a,b,,c", ",", false, 0, { "a", "b", "c" } },
		{ "a,b,,c", ",", true, 0, { "a", "b", "", "c" } },
		{ "a::b::c", "::", true, 1, { "a::b", "c" } },
		{ "a,", ",", true, 0, { "a", "" } },
		{ "abc", "abcd", true, 0, { "abc" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(split_trace(c));
		EXPECT_EQ(texts_of(String(c.text).rsplit(String(c.separator), c.allow_empty, c.maxsplit)), c.expected);
		EXPECT_EQ(texts_of(String(c.text).rsplit(c.separator, c.allow_empty, c.maxsplit)), c.expected);
	}
}

TEST(StringSplit, SplitSpacesUsesControlCharactersAsBlanks) {
	EXPECT_EQ(texts_of(String("  a \t b  ").split_spaces()), (Pieces{ "a", "b" }));
	// The blanks after the last cut are skipped, but the remainder keeps its own inner and
	// trailing blanks.
	EXPECT_EQ(texts_of(String("a b  c ").split_spaces(1)), (Pieces{ "a", "b  c " }));
	// The literal is in two parts because a hex escape takes in every hex digit that follows:
	// "\x01b" would be the single character 0x1b.
	EXPECT_EQ(texts_of(String("a\x01" "b\nc").split_spaces()), (Pieces{ "a", "b", "c" }));
	EXPECT_EQ(texts_of(String(U"a\u00a0b").split_spaces()), (Pieces{ "a\xc2\xa0" "b" })); // NBSP is not a blank.
	EXPECT_EQ(texts_of(String("word").split_spaces()), (Pieces{ "word" }));
	// Blank or empty text gives no pieces at all, unlike split(",") with empty pieces allowed,
	// which gives one.
	EXPECT_TRUE(String().split_spaces().is_empty());
	EXPECT_TRUE(String("   ").split_spaces().is_empty());
}

TEST(StringSplit, Slices) {
	const String abc("a,b,c");
	EXPECT_EQ(abc.get_slice(String(","), 0), String("a"));
	EXPECT_EQ(abc.get_slice(",", 1), String("b"));
	EXPECT_EQ(abc.get_slice(",", 2), String("c"));
	// An index out of range on either side gives an empty string, without wrapping around.
	EXPECT_EQ(abc.get_slice(",", 5), String());
	EXPECT_EQ(abc.get_slice(",", -1), String());
	// An empty separator gives an empty result, which differs from a separator that is merely not
	// found.
	EXPECT_EQ(abc.get_slice("", 0), String());
	EXPECT_EQ(abc.get_slice((const char *)nullptr, 0), String());
	// Empty slices take up an index: "a,,b" holds "a" at 0, nothing at 1 and "b" at 2.
	EXPECT_EQ(String("a,,b").get_slice(",", 1), String());
	EXPECT_EQ(String("a,,b").get_slice(",", 2), String("b"));
	// Without the separator the whole text comes back, shared, for every index.
	const String plain("abc");
	EXPECT_EQ(plain.get_slice(",", 0).ptr(), plain.ptr());
	EXPECT_EQ(plain.get_slice(",", 7), plain);
	EXPECT_EQ(String().get_slice(",", 0), String());

	// get_slicec treats a missing separator differently from get_slice: only index 0 gives the
	// whole text, and other indices give an empty string.
	EXPECT_EQ(abc.get_slicec(',', 1), String("b"));
	EXPECT_EQ(abc.get_slicec(',', 2), String("c"));
	EXPECT_EQ(abc.get_slicec(',', 3), String());
	EXPECT_EQ(plain.get_slicec(',', 0), plain);
	EXPECT_EQ(plain.get_slicec(',', 1), String());
	EXPECT_EQ(plain.get_slicec(',', -1), String());
	EXPECT_EQ(String(",").get_slicec(',', 1), String());
	EXPECT_EQ(String().get_slicec(',', 0), String());

	// The count is the number of separators plus one, so three commas make 4, the empty slice
	// included. Empty text and an empty or null separator give 0.
	EXPECT_EQ(String("a,b,,c").get_slice_count(","), 4);
	EXPECT_EQ(String("a,b,,c").get_slice_count(String(",")), 4);
	EXPECT_EQ(plain.get_slice_count(","), 1);
	EXPECT_EQ(String().get_slice_count(","), 0);
	EXPECT_EQ(plain.get_slice_count(""), 0);
	EXPECT_EQ(plain.get_slice_count((const char *)nullptr), 0);
	// Matches do not overlap: "aa" is found at 0 and 2, and two matches make three slices.
	EXPECT_EQ(String("aaaa").get_slice_count("aa"), 3);
}

TEST(StringSplit, Join) {
	EXPECT_EQ(String(", ").join(Vector<String>()), String());
	const Vector<String> one = vector_of<String>({ "solo" });
	EXPECT_EQ(String(", ").join(one).ptr(), one[0].ptr()); // Shared.
	EXPECT_EQ(String(", ").join(vector_of<String>({ "a", "b", "c" })), String("a, b, c"));
	EXPECT_EQ(String().join(vector_of<String>({ "a", "b", "c" })), String("abc"));
	// Empty parts still get their separators: three parts have two gaps.
	EXPECT_EQ(String("-").join(vector_of<String>({ "", "", "" })), String("--"));
	EXPECT_EQ(String("-").join(vector_of<String>({ "a", "" })), String("a-"));
}

TEST(StringSplit, JoinBeyondLengthLimitIsRefused) {
	// 2048 separators of 2^20 characters need 2^31 characters: more than a String holds.
	const String separator = String("x").repeat(1 << 20);
	Vector<String> parts;
	// 2049 parts have 2048 gaps. The parts stay empty, so the separators alone make up the length,
	// which is one more than a signed 32-bit integer can hold.
	parts.resize(2049);
	ErrorCapture ec;
	EXPECT_TRUE(separator.join(parts).is_empty());
	// ASSERT rather than EXPECT, because the lines below index the first report.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec[0].function, "join");
	EXPECT_EQ(ec[0].error, "Condition \"new_length > MAX_LENGTH\" is true. Returning: String()");
	EXPECT_EQ(ec[0].message, "String length limit exceeded.");
}

/*************************************************************************/
/*  Stripping and trimming                                               */
/*************************************************************************/

TEST(StringSplit, StripEdges) {
	EXPECT_EQ(String("  \t a b \n ").strip_edges(), String("a b"));
	// The first flag is for the left edge, the second for the right.
	EXPECT_EQ(String("  a  ").strip_edges(true, false), String("a  "));
	EXPECT_EQ(String("  a  ").strip_edges(false, true), String("  a"));
	EXPECT_EQ(String(" \t\n ").strip_edges(), String());
	EXPECT_EQ(String(" \t\n ").strip_edges(false, true), String());
	EXPECT_EQ(String("\x01" "a\x1f").strip_edges(), String("a")); // Control characters go.
	EXPECT_EQ(String(U"\u00a0a\u00a0").strip_edges(), String(U"\u00a0a\u00a0")); // NBSP stays.
	EXPECT_EQ(String().strip_edges(), String());
	const String clean("abc");
	EXPECT_EQ(clean.strip_edges().ptr(), clean.ptr());
	EXPECT_EQ(String("  a  ").strip_edges(false, false), String("  a  "));
}

TEST(StringSplit, LstripAndRstrip) {
	// The argument is a set of characters, not a prefix: 'a' and 'b' are taken off until 'c' stops
	// the scan. rstrip does the same from the end.
	EXPECT_EQ(String("abcab").lstrip(String("ab")), String("cab"));
	EXPECT_EQ(String("abcab").rstrip(String("ab")), String("abc"));
	EXPECT_EQ(String("abab").lstrip(String("ab")), String());
	EXPECT_EQ(String("abab").rstrip(String("ab")), String());
	const String text("xyz");
	EXPECT_EQ(text.lstrip(String()).ptr(), text.ptr());
	EXPECT_EQ(text.rstrip(String("q")).ptr(), text.ptr());
	EXPECT_EQ(String().lstrip(String("a")), String());
}

TEST(StringSplit, TrimPrefixAndSuffix) {
	const String name("res://icon.png");
	// Unlike lstrip, this removes the given text once and only as a whole.
	EXPECT_EQ(name.trim_prefix("res://"), String("icon.png"));
	EXPECT_EQ(name.trim_prefix(String("res://")), String("icon.png"));
	EXPECT_EQ(name.trim_suffix(".png"), String("res://icon"));
	EXPECT_EQ(name.trim_suffix(String(".png")), String("res://icon"));
	EXPECT_EQ(name.trim_prefix("user://").ptr(), name.ptr());
	EXPECT_EQ(name.trim_suffix(String(".jpg")).ptr(), name.ptr());
	EXPECT_EQ(name.trim_prefix("").ptr(), name.ptr());
	EXPECT_EQ(name.trim_suffix(String()).ptr(), name.ptr());
	EXPECT_EQ(name.trim_prefix((const char *)nullptr), name);
	EXPECT_EQ(name.trim_suffix((const char *)nullptr), name);
	EXPECT_EQ(name.trim_prefix(name), String());
	// A byte above 0x7f in an 8-bit argument does not match the character that the same byte makes
	// in a String.
	EXPECT_EQ(String("\xe9x").trim_prefix("\xe9"), String("\xe9x")); // 8-bit rule: no match.
}

/*************************************************************************/
/*  Replacing and removing                                               */
/*************************************************************************/

TEST(StringSplit, ReplaceTable) {
	// The scan runs left to right without overlaps: in "aaa" the key "aa" matches at 0 and leaves
	// one "a", giving "ba". Inserted text is not searched again, so replacing "-" with "--" ends
	// after one pass. An empty key changes nothing.
	const struct {
		const char *text;
		const char *key;
		const char *with;
		const char *expected;
	} cases[] = {
		{ "aaa", "aa", "b", "ba" },
		{ "abc", "", "x", "abc" },
		{ "", "a", "x", "" },
		{ "abc", "x", "y", "abc" },
		{ "a-b-c", "-", "", "abc" },
		{ "a-b-c", "-", "--", "a--b--c" },
		{ "hello", "hello", "bye", "bye" },
		{ "xax", "x", "yy", "yyayy" },
		{ "abab", "ab", "ab", "abab" },
		{ "aa", "a", "", "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.key + " -> " + c.with);
		EXPECT_EQ(String(c.text).replace(String(c.key), String(c.with)), String(c.expected));
		EXPECT_EQ(String(c.text).replace(c.key, c.with), String(c.expected));
	}
	const String untouched("abc");
	EXPECT_EQ(untouched.replace("x", "y").ptr(), untouched.ptr());
	EXPECT_EQ(untouched.replace(String(), String("y")).ptr(), untouched.ptr());
}

TEST(StringSplit, ReplaceEightBitArguments) {
	// The key follows the 8-bit rule; the replacement text is Latin-1.
	EXPECT_EQ(String("caf\xe9").replace("\xe9", "e"), String("caf\xe9"));
	EXPECT_EQ(String("cafe").replace("e", "\xe9"), String(U"caf\u00e9"));
	EXPECT_EQ(String("cafe").replace_first("e", "\xe9"), String(U"caf\u00e9"));
	// A null replacement acts as an empty one and deletes the match; a null key matches nothing.
	EXPECT_EQ(String("a-b").replace("-", (const char *)nullptr), String("ab"));
	EXPECT_EQ(String("abc").replace_first((const char *)nullptr, "x"), String("abc"));
}

TEST(StringSplit, ReplacenIgnoresCase) {
	EXPECT_EQ(String("aXbxc").replacen(String("x"), String("-")), String("a-b-c"));
	// Case is ignored beyond ASCII too, and the replacement goes in as written, whatever the case
	// of the match.
	EXPECT_EQ(String(U"ÄÖ äö").replacen(String(U"äö"), String("ae")), String("ae ae"));
	EXPECT_EQ(String("abc").replacen(String("ABCD"), String("-")), String("abc"));
}

TEST(StringSplit, ReplaceFirst) {
	EXPECT_EQ(String("a-b-c").replace_first(String("-"), String("+")), String("a+b-c"));
	EXPECT_EQ(String("a-b-c").replace_first("-", "+"), String("a+b-c"));
	EXPECT_EQ(String("a-b-c").replace_first(String("-b-"), String()), String("ac"));
	const String text("abc");
	EXPECT_EQ(text.replace_first(String(), String("x")).ptr(), text.ptr());
	EXPECT_EQ(text.replace_first(String("q"), String("x")).ptr(), text.ptr());
}

TEST(StringSplit, ReplaceCharAndChars) {
	EXPECT_EQ(String("banana").replace_char('a', 'o'), String("bonono"));
	// Each character found in the set is replaced on its own, so the length stays the same.
	EXPECT_EQ(String("banana").replace_chars(String("an"), '_'), String("b_____"));
	EXPECT_EQ(String("banana").replace_chars("bn", '_'), String("_a_a_a"));
	EXPECT_EQ(String("banana").replace_chars("n", '_'), String("ba_a_a"));
	const String text("banana");
	EXPECT_EQ(text.replace_char('x', 'y').ptr(), text.ptr());
	EXPECT_EQ(text.replace_chars(String("xyz"), 'y').ptr(), text.ptr());
	EXPECT_EQ(text.replace_chars(String(), 'y').ptr(), text.ptr());
	EXPECT_EQ(String("caf\xe9").replace_chars("\xe9\xe8", 'e'), String("caf\xe9"));

	ErrorCapture ec;
	EXPECT_EQ(text.replace_char(0, 'y').ptr(), text.ptr()); // A key of 0: silent.
	EXPECT_TRUE(ec.empty());
	// A NUL replacement is refused with a report, and the text comes back unchanged.
	EXPECT_EQ(text.replace_char('a', 0), text);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "replace_char");
	EXPECT_EQ(ec.last().error, "Condition \"p_with == 0\" is true. Returning: *this");
	EXPECT_EQ(ec.last().message, "`with` must not be the NUL character.");
	// The refusal comes first, even for an empty set.
	EXPECT_EQ(text.replace_chars(String(), 0), text);
	ASSERT_EQ(ec.count(), 2u);
	// The report carries the name of the helper that makes the check, not of the method called, so
	// renaming the helper breaks this line.
	EXPECT_EQ(ec.last().function, "_replace_chars_common");
	EXPECT_EQ(ec.last().error, "Condition \"p_with == 0\" is true. Returning: p_this");
	EXPECT_EQ(ec.last().message, "`with` must not be the NUL character.");
}

TEST(StringSplit, RemoveCharAndChars) {
	EXPECT_EQ(String("banana").remove_char('a'), String("bnn"));
	EXPECT_EQ(String("banana").remove_chars(String("an")), String("b"));
	EXPECT_EQ(String("banana").remove_chars("an"), String("b"));
	EXPECT_EQ(String("banana").remove_chars("a"), String("bnn"));
	EXPECT_EQ(String("aaa").remove_char('a'), String());
	// A result with nothing left has size 0, without even a terminator.
	EXPECT_EQ(String("aaa").remove_char('a').size(), 0);
	const String text("banana");
	EXPECT_EQ(text.remove_char('x').ptr(), text.ptr());
	EXPECT_EQ(text.remove_char(0).ptr(), text.ptr());
	EXPECT_EQ(text.remove_chars(String()).ptr(), text.ptr());
	EXPECT_EQ(text.remove_chars("xyz").ptr(), text.ptr());
	EXPECT_EQ(String("caf\xe9").remove_chars("\xe9\xe8"), String("caf\xe9"));
	const String removed = text.remove_char('b');
	EXPECT_EQ(removed, String("anana"));
	// Five characters plus the terminating NUL.
	EXPECT_EQ(removed.size(), 6); // Shrunk to the final length.
}

TEST(StringSplit, ReplaceBeyondLengthLimitIsRefused) {
	// 2^16 matches each growing by 2^16 - 1 characters need 2^32 characters.
	const String text = String("a").repeat(1 << 16);
	// The result would be exactly 2^32 characters long. A length kept in 32 bits would wrap to 0
	// and slip past the limit check.
	const String with = String("b").repeat(1 << 16);
	ErrorCapture ec;
	EXPECT_TRUE(text.replace(String("a"), with).is_empty());
	// "A" matches each "a" here, so replacen runs into the same limit and adds the second report.
	EXPECT_TRUE(text.replacen(String("A"), with).is_empty());
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].function, "_replace_common");
	EXPECT_EQ(ec[0].error, "Condition \"new_length > String::MAX_LENGTH\" is true. Returning: String()");
	EXPECT_EQ(ec[0].message, "String length limit exceeded.");
}

TEST(StringSplit, ResultsAreNewValues) {
	const String text("a,b");
	const String copy = text;
	// The results are dropped on purpose: what counts is that `text` keeps its value and still
	// shares its buffer with `copy`.
	text.split(",");
	text.replace(",", ";");
	text.replace_char(',', ';');
	text.remove_char(',');
	EXPECT_EQ(text, String("a,b"));
	EXPECT_EQ(copy.ptr(), text.ptr());
}
