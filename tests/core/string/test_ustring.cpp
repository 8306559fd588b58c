/*
 * Pins down String, a copy-on-write buffer of 32-bit code points with a terminator, along with
 * CharString and Char16String, which hold narrower units. Many checks compare ptr() values,
 * because equal pointers show that a buffer was shared and different ones that it was copied. Bad
 * code points are mended and reported as printed text, which PrintCapture collects, while refused
 * arguments and sizes go to ErrorCapture; either must be created before the call it watches. The
 * tests share no state.
 */
#include "core/string/ustring.h"

#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

/*************************************************************************/
/*  Construction and storage                                             */
/*************************************************************************/

TEST(String, NullAndEmptyCStringsGiveTheEmptyString) {
	// The cast picks the char overload; a bare nullptr would fit the wide and char32_t
	// constructors equally well.
	const String from_null((const char *)nullptr);
	const String from_empty("");
	const String defaulted;
	for (const String *s : { &from_null, &from_empty, &defaulted }) {
		EXPECT_TRUE(s->is_empty());
		EXPECT_EQ(s->length(), 0);
		EXPECT_EQ(s->size(), 0);
		// An empty string owns no buffer, so ptr() is null and size() is 0, while get_data() still
		// gives a readable terminator.
		EXPECT_EQ(s->ptr(), nullptr);
		EXPECT_EQ(s->get_data()[0], U'\0');
		EXPECT_TRUE(*s == "");
		EXPECT_EQ(s->hash(), 5381u);
	}
	EXPECT_EQ(from_null, from_empty);
}

TEST(String, BufferHoldsTerminatorAfterCharacters) {
	const String s("abc");
	EXPECT_EQ(s.length(), 3);
	// The size counts the terminator and the length does not.
	EXPECT_EQ(s.size(), 4);
	EXPECT_EQ(s.ptr()[3], U'\0');
	EXPECT_EQ(s[3], U'\0'); // The index equal to the length reads the terminator.
	EXPECT_EQ(String()[0], U'\0');
}

TEST(String, CStringIsLatin1) {
	const String s("caf\xe9");
	EXPECT_EQ(chars_of(s), U"caf\u00e9");
	// Equality with a C string widens bytes as signed values, so 0xE9 never matches.
	EXPECT_FALSE(s == "caf\xe9");
	EXPECT_TRUE(s != "caf\xe9");
	EXPECT_TRUE(String("cafe") == "cafe");
	EXPECT_TRUE("cafe" == String("cafe"));
	EXPECT_FALSE("cafe" != String("cafe"));
}

TEST(String, AssignmentFromCStringReplacesContent) {
	String s("old text");
	// This copy keeps the first buffer in use, so the assignment must leave those characters
	// untouched.
	const String shared = s;
	s = "new";
	EXPECT_EQ(s, String("new"));
	EXPECT_EQ(shared, String("old text"));
	s = (const char *)nullptr;
	EXPECT_TRUE(s.is_empty());
}

TEST(String, ClippedConstructorsStopAtZeroOrLength) {
	EXPECT_EQ(String("abcdef", 3), String("abc"));
	// The count is an upper limit: reading stops at the terminator after two characters, not at
	// ten.
	EXPECT_EQ(String("ab", 10), String("ab"));
	EXPECT_EQ(String(U"abcdef", 2), String("ab"));
	EXPECT_TRUE(String("abc", 0).is_empty());
}

TEST(String, WideAndChar32ConstructorsAreCodePoints) {
	EXPECT_EQ(chars_of(String(U"\u00e9\U0001F600")), U"\u00e9\U0001F600");
	// The wide text stays below U+10000, so it is the same whether wchar_t has 16 or 32 bits.
	EXPECT_EQ(chars_of(String(L"\u00e9x")), U"\u00e9x");
	EXPECT_TRUE(String((const char32_t *)nullptr).is_empty());
	EXPECT_EQ(chars_of(String::chr(0x1F600)), U"\U0001F600");
}

TEST(String, CopiesShareUntilWritten) {
	String a("hello");
	String b = a;
	EXPECT_EQ(a.ptr(), b.ptr());
	// A write to a shared buffer has to copy it first; otherwise a would change as well.
	b.set(0, U'j');
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(a, String("hello"));
	EXPECT_EQ(b, String("jello"));
}

TEST(String, SingleTerminatorBufferActsAsEmpty) {
	String s;
	// Makes a buffer that holds the terminator alone, which is written by hand because the resize
	// leaves it uninitialized. Such a string has size 1 but must compare and hash like one without
	// a buffer.
	ASSERT_EQ(s.resize_uninitialized(1), OK);
	s.ptrw()[0] = 0;
	EXPECT_EQ(s.size(), 1);
	EXPECT_EQ(s.length(), 0);
	EXPECT_TRUE(s.is_empty());
	EXPECT_EQ(s, String());
	EXPECT_TRUE(s == "");
	EXPECT_EQ(s.hash(), 5381u);
	const String other("x");
	s += other;
	EXPECT_EQ(s.ptr(), other.ptr()); // Treated as empty: takes the other buffer.
}

/*************************************************************************/
/*  Appenders and their reports                                          */
/*************************************************************************/

TEST(String, AppendLatin1ReplacesNulAndKeepsGoing) {
	PrintCapture pc;
	String s("x");
	const char bytes[] = { 'a', 0, '\xff' };
	// The length is passed explicitly, so the zero in the middle is data to be mended and does not
	// end the text.
	s.append_latin1(Span<char>(bytes, 3));
	EXPECT_EQ(chars_of(s), U"xa\ufffd\u00ff");
	EXPECT_EQ(pc.errors(), std::vector<std::string>{ unicode_critical("Unexpected NUL character") });
}

TEST(String, AppendUtf32ChecksEachValue) {
	struct Case {
		char32_t value;
		char32_t stored;
		const char *report; // Critical report text, or null.
	};
	// The values sit on both sides of each limit: 0xd7ff and 0xe000 enclose the surrogates and are
	// kept, and 0x10ffff is the last valid code point.
	const Case cases[] = {
		{ U'a', U'a', nullptr },
		{ 0x10ffff, 0x10ffff, nullptr },
		{ 0xd7ff, 0xd7ff, nullptr },
		{ 0xe000, 0xe000, nullptr },
		{ 0, 0xfffd, "Unexpected NUL character" },
		{ 0xd800, 0xfffd, "Unpaired surrogate (d800)" },
		{ 0xdfff, 0xfffd, "Unpaired surrogate (dfff)" },
		{ 0x110000, 0xfffd, "Invalid unicode codepoint (110000)" },
		{ 0xffffffff, 0xfffd, "Invalid unicode codepoint (ffffffff)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(uint32_t(c.value));
		// A fresh capture for each case keeps one case's report out of the next.
		PrintCapture pc;
		String s;
		s.append_utf32(Span<char32_t>(&c.value, 1));
		EXPECT_EQ(chars_of(s), std::u32string(1, c.stored));
		if (c.report) {
			EXPECT_EQ(pc.errors(), std::vector<std::string>{ unicode_critical(c.report) });
		} else {
			EXPECT_TRUE(pc.errors().empty());
		}
	}
}

// A run of values lands either in the room an unshared buffer has left or in a resized buffer;
// runs of four and more are copied in overlapping groups of four. A bad value is mended and
// reported in order wherever it falls.
TEST(String, AppendUtf32MendsBadValuesInEveryPlacement) {
	struct Case {
		const char *prefix; // "ab" and "abcdefgh" leave room for the run, "" does not.
		std::u32string run;
		std::u32string appended;
		std::vector<const char *> reports;
	};
	const std::u32string clean_run = U"uvwxyz";
	// Six values make two groups of four, positions 0 to 3 and 2 to 5. The zero at position 3
	// falls in both, yet it must be reported once.
	const std::u32string bad_run = { 0xd800, U'v', U'w', 0, U'y', 0x110000 };
	const std::u32string mended_run = U"\ufffdvw\ufffdy\ufffd";
	const std::vector<const char *> bad_reports = { "Unpaired surrogate (d800)", "Unexpected NUL character", "Invalid unicode codepoint (110000)" };
	// Blocks are powers of two in bytes. "ab" uses 3 of 4 elements, so one value fits; "abcdefgh"
	// uses 9 of 16, and six more make 15.
	const Case cases[] = {
		{ "ab", { 0xdfff }, U"\ufffd", { "Unpaired surrogate (dfff)" } },
		{ "", { 0xdfff }, U"\ufffd", { "Unpaired surrogate (dfff)" } },
		{ "abcdefgh", clean_run, clean_run, {} },
		{ "abcdefgh", bad_run, mended_run, bad_reports },
		{ "", bad_run, mended_run, bad_reports },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "prefix \"" << c.prefix << "\", run of " << c.run.size());
		String s(c.prefix);
		// Null for the empty prefix, which has no buffer to stay in; the in-place check is then
		// skipped.
		const char32_t *before = s.ptr();
		PrintCapture pc;
		s.append_utf32(Span<char32_t>(c.run.data(), c.run.size()));
		EXPECT_EQ(chars_of(s), chars_of(String(c.prefix)) + c.appended);
		// The old terminator was overwritten by the run, so a new one must follow the last value.
		EXPECT_EQ(s.ptr()[s.length()], U'\0');
		if (before != nullptr) {
			EXPECT_EQ(s.ptr(), before); // Appended in place.
		}
		std::vector<std::string> expected;
		for (const char *report : c.reports) {
			expected.push_back(unicode_critical(report));
		}
		EXPECT_EQ(pc.errors(), expected);
	}
}

TEST(String, AppendingCharacterZeroAppendsReplacement) {
	PrintCapture pc;
	String s("a");
	// The cast makes this the character zero rather than a null pointer.
	s += char32_t(0);
	EXPECT_EQ(chars_of(s), U"a\ufffd");
	EXPECT_EQ(pc.errors(), std::vector<std::string>{ unicode_critical("Unexpected NUL character") });
}

TEST(String, NonCriticalReportHasShortPrefix) {
	PrintCapture pc;
	String().print_unicode_error("something");
	EXPECT_EQ(pc.errors(), std::vector<std::string>{ "Unicode parsing error: something" });
}

TEST(String, AppendBeyondLengthLimitIsRefused) {
	String s("keep");
	const char byte = 'x';
	ErrorCapture ec;
	// The size is checked before any byte is read.
	s.append_latin1(Span<char>(&byte, uint64_t(INT32_MAX)));
	EXPECT_EQ(s, String("keep"));
	// The buffer's size check refuses the total, as it refuses any size that does not fit.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().function, "resize");
	EXPECT_EQ(ec.last().file, "./core/templates/cowdata.h");

	const char32_t wide = U'x';
	// Added to the length of 4 in 64 bits, this count would wrap round to 3 and pass for a small
	// size, so it must be caught before such a sum is trusted.
	s.append_utf32(Span<char32_t>(&wide, UINT64_MAX));
	EXPECT_EQ(s, String("keep"));
	EXPECT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");

	// One past the largest 32-bit size. The direct resize returns an error code, and the text
	// stays as it was.
	EXPECT_EQ(s.resize_uninitialized(int64_t(INT32_MAX) + 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(s, String("keep"));
}

/*************************************************************************/
/*  Concatenation                                                        */
/*************************************************************************/

TEST(String, ConcatenationWithEmptySharesBuffer) {
	const String s("shared");
	const String empty;
	// With one side empty, the result takes over the other side's buffer and copies nothing.
	EXPECT_EQ((empty + s).ptr(), s.ptr());
	EXPECT_EQ((s + empty).ptr(), s.ptr());
	String e;
	e += s;
	EXPECT_EQ(e.ptr(), s.ptr());
	String e2;
	e2 += empty;
	EXPECT_TRUE(e2.is_empty());
}

TEST(String, ConcatenationForms) {
	String s("a");
	s += "b";
	s += U"c";
	s += L"d";
	s += U'e';
	s += String("f");
	EXPECT_EQ(s, String("abcdef"));
	EXPECT_EQ(String("x") + "y", String("xy"));
	EXPECT_EQ("x" + String("y"), String("xy"));
	EXPECT_EQ(U"x" + String("y"), String("xy"));
	EXPECT_EQ(U'x' + String("y"), String("xy"));
	EXPECT_EQ(String("x") + U'\u00e9', String(U"x\u00e9"));
	// A null pointer appends nothing and counts as empty text.
	s += (const char *)nullptr;
	EXPECT_EQ(s, String("abcdef"));
}

TEST(String, ConcatenationDoesNotChangeSharedCopies) {
	const String original("base");
	String copy = original;
	copy += "more";
	EXPECT_EQ(original, String("base"));
	EXPECT_EQ(copy, String("basemore"));
}

TEST(String, ConcatenatingAStringDoesNotChangeSharedCopies) {
	// "base" takes 5 of the 8 elements of its block: the append fits without growing, so only
	// the share count tells that the block must be copied first.
	const String original("base");
	String copy = original;
	copy += String("ab");
	EXPECT_EQ(original, String("base"));
	EXPECT_EQ(copy, String("baseab"));
}

// The appender checks whatever a string holds, however it got there: a value written through
// `ptrw` is mended when the string is appended to another, wherever it sits in pieces of every
// length around the four-at-a-time steps.
TEST(String, AppendingAStringChecksEveryPosition) {
	// Lengths 1 to 9 cover runs shorter than one group of four, exact multiples and each possible
	// remainder.
	for (int length = 1; length <= 9; length++) {
		for (int bad = 0; bad < length; bad++) {
			SCOPED_TRACE(std::to_string(length) + " characters, bad at " + std::to_string(bad));
			String piece = String("abcdefghi").substr(0, length);
			piece.ptrw()[bad] = 0xd800;
			PrintCapture pc;
			String s("x");
			s += piece;
			std::u32string expected = U"xabcdefghi";
			expected.resize(size_t(length) + 1);
			// The leading "x" moves each position up by one: with length 3 and the bad value at 1,
			// the result is "xa", the replacement character, then "c".
			expected[size_t(bad) + 1] = 0xfffd;
			EXPECT_EQ(chars_of(s), expected);
			EXPECT_EQ(pc.errors(), std::vector<std::string>{ unicode_critical("Unpaired surrogate (d800)") });
		}
	}
}

// A string appended to itself must read its characters as they were before the buffer grew
// (and moved): the buffer is reallocated because the byte size crosses a power of two.
TEST(String, AppendingStringToItselfSurvivesReallocation) {
	String s("hello"); // 6 elements, 24 bytes: a 32-byte block.
	s += s; // 11 elements: a 64-byte block.
	EXPECT_EQ(s, String("hellohello"));

	// Seven characters and the terminator fill a 32-byte block exactly, so the append must move
	// the buffer that the span points into.
	String t("abcdefg");
	t.append_utf32(t.span());
	EXPECT_EQ(t, String("abcdefgabcdefg"));

	String u("0123456"); // A part of the string's own buffer.
	// The span starts two characters in, so its offset has to survive the move: "0123456" gains
	// "23456".
	u.append_utf32(Span<char32_t>(u.ptr() + 2, 5));
	EXPECT_EQ(u, String("012345623456"));

	String big;
	for (int i = 0; i < 6; i++) {
		// The conditional yields a temporary copy, so big shares its buffer during the append. The
		// first round gives one character and the next five double it: 2, 4, 8, 16, 32.
		big += big.is_empty() ? String("x") : big;
	}
	EXPECT_EQ(big.length(), 32);
	EXPECT_EQ(big, String("x").repeat(32));
}

TEST(String, InsertingStringIntoItself) {
	const String s("abc");
	// The result is "a", the whole of "abc", then "bc"; the source is read on both sides of the
	// inserted text.
	EXPECT_EQ(s.insert(1, s), String("aabcbc"));
	String t("abc");
	t = t.insert(3, t);
	EXPECT_EQ(t, String("abcabc"));
}

/*************************************************************************/
/*  Equality and order                                                   */
/*************************************************************************/

TEST(String, EqualityComparesEveryCodePoint) {
	EXPECT_EQ(String("abc"), String("abc"));
	EXPECT_NE(String("abc"), String("abd"));
	EXPECT_NE(String("abc"), String("ab"));
	EXPECT_TRUE(String(U"\U0001F600") == U"\U0001F600");
	// A shared beginning is not enough: the comparison must notice whichever side ends first.
	EXPECT_FALSE(String("ab") == U"abc");
	EXPECT_FALSE(String("abc") == U"ab");
	EXPECT_TRUE(String() == (const char32_t *)nullptr);
	EXPECT_TRUE(String() == (const char *)nullptr);
	EXPECT_FALSE(String("a") == (const char *)nullptr);
}

TEST(String, CodePointOrder) {
	struct Case {
		const char32_t *a;
		const char32_t *b;
		bool less;
	};
	// A string that is the start of another sorts before it. "Z" (0x5A) comes before "a" (0x61),
	// so case is not folded.
	const Case cases[] = {
		{ U"b", U"ba", true },
		{ U"ba", U"b", false },
		{ U"", U"a", true },
		{ U"", U"", false },
		{ U"Z", U"a", true },
		{ U"a", U"Z", false },
		{ U"abc", U"abc", false },
		{ U"\u00e9", U"\U0001F600", true },
	};
	for (const Case &c : cases) {
		const String a(c.a);
		const String b(c.b);
		SCOPED_TRACE(testing::PrintToString(a) + " < " + testing::PrintToString(b));
		// The four operators must agree on one answer: "a < b" and "b > a" are the same question,
		// and the other two are its negation.
		EXPECT_EQ(a < b, c.less);
		EXPECT_EQ(b > a, c.less);
		EXPECT_EQ(a >= b, !c.less);
		EXPECT_EQ(b <= a, !c.less);
	}
	// Raw values above 0x7fffffff order as unsigned.
	String high("x");
	high.set(0, char32_t(0x80000000));
	// Read as a signed number, 0x80000000 would be negative and sort before "z" (0x7A).
	EXPECT_TRUE(String("z") < high);
}

/*************************************************************************/
/*  Hashing                                                              */
/*************************************************************************/

TEST(String, HashIsDjb2OverCodePoints) {
	EXPECT_EQ(String().hash(), 5381u);
	// 5381 * 33 + 97 = 177670: the start value times 33, plus the code of "a".
	EXPECT_EQ(String("a").hash(), 177670u);
	EXPECT_EQ(String("ab").hash(), 177670u * 33 + 98);
	EXPECT_EQ(String().hash64(), 5381u);
	EXPECT_EQ(String("a").hash64(), 177670u);

	// 32-bit and 64-bit forms differ once the 32-bit one wraps.
	const String long_text("the quick brown fox jumps over the lazy dog");
	uint64_t h64 = 5381;
	uint32_t h32 = 5381;
	for (const char32_t c : long_text) {
		h64 = h64 * 33 + c;
		h32 = h32 * 33 + c;
	}
	EXPECT_EQ(long_text.hash64(), h64);
	EXPECT_EQ(long_text.hash(), h32);
	// 5381 * 33^4 is about 6.4 billion, above 2^32, so the 32-bit form has wrapped by the fourth
	// character.
	EXPECT_NE(uint64_t(long_text.hash()), long_text.hash64());
}

// The hashes take four units at a time: every length up to a few blocks and a tail (bytes and
// code points above 0x7f included) gives the one-unit-at-a-time djb2.
TEST(String, HashOfEveryShortLengthIsDjb2) {
	// The literal is split because a hex escape takes in every hex digit after it: joined, the 9
	// would become part of \xfe.
	const char bytes[] = "\xff\x80zA0\xe9_b\x01~\xfe" "9qQ";
	// Subtracting one leaves out the literal's terminator. That gives lengths 0 to 14, up to three
	// blocks of four and a tail of two.
	for (int length = 0; length <= int(sizeof(bytes)) - 1; length++) {
		SCOPED_TRACE(length);
		const std::string text(bytes, size_t(length));
		String wide;
		uint32_t h32 = 5381;
		uint64_t h64 = 5381;
		for (int i = 0; i < length; i++) {
			// Every third unit is swapped for a code point near the top of the range, 0x10FFFD at
			// i = 2; the others are the bytes read as unsigned.
			const char32_t c = i % 3 == 2 ? char32_t(0x10FFFF - i) : char32_t(uint8_t(text[i]));
			wide += c;
			h32 = h32 * 33 + uint32_t(c);
			h64 = h64 * 33 + uint64_t(c);
		}
		EXPECT_EQ(wide.hash(), h32);
		EXPECT_EQ(wide.hash64(), h64);
		uint32_t byte_hash = 5381;
		for (const char c : text) {
			byte_hash = byte_hash * 33 + uint8_t(c);
		}
		EXPECT_EQ(String::hash(text.c_str(), length), byte_hash);
		EXPECT_EQ(String::hash(text.c_str()), byte_hash);
		// Starts at a value no length here can have, so a call that never writes it fails even for
		// the empty text.
		size_t measured = size_t(-1);
		EXPECT_EQ(String::hash_measured(text.c_str(), measured), byte_hash);
		EXPECT_EQ(measured, size_t(length));
	}
}

TEST(String, CStringHashMatchesLatin1String) {
	const char *latin1 = "caf\xe9 \xff";
	// Bytes are hashed as unsigned Latin-1 values, so a C string gives the same hash as the String
	// built from it.
	EXPECT_EQ(String::hash(latin1), String(latin1).hash());
	EXPECT_EQ(String::hash(latin1, 3), String("caf").hash());
	EXPECT_EQ(String::hash((const char *)nullptr), 5381u);
	EXPECT_EQ(String::hash(U"\U0001F600x"), String(U"\U0001F600x").hash());
	EXPECT_EQ(String::hash(U"abc", 2), String("ab").hash());
}

/*************************************************************************/
/*  Cutting and rearranging                                              */
/*************************************************************************/

TEST(String, Substr) {
	const String hello("hello");
	struct Case {
		int from;
		int chars;
		const char *expected;
	};
	// A count of -1 means up to the end, and any other negative count gives nothing. A start below
	// zero or at the end also gives nothing, and counts that are too large are cut. In the last
	// row 4 + INT_MAX would overflow an int, so the limit cannot be tested with a plain sum.
	const Case cases[] = {
		{ 2, -1, "llo" },
		{ 2, -2, "" },
		{ 5, -1, "" },
		{ 0, 99, "hello" },
		{ 1, 3, "ell" },
		{ 3, 99, "lo" },
		{ -1, 2, "" },
		{ 0, 0, "" },
		{ INT_MIN, -1, "" },
		{ 4, INT_MAX, "o" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + ", " + std::to_string(c.chars));
		EXPECT_EQ(hello.substr(c.from, c.chars), String(c.expected));
	}
	// A cut that covers the whole string returns the same buffer rather than a copy.
	EXPECT_EQ(hello.substr(0, 99).ptr(), hello.ptr());
	EXPECT_EQ(hello.substr(0).ptr(), hello.ptr());
	EXPECT_TRUE(String().substr(0).is_empty());
}

TEST(String, LeftAndRight) {
	const String hello("hello");
	// A negative count says how many characters to drop from the other end: left(-2) keeps 5 - 2 =
	// 3. Dropping all or more gives the empty string.
	EXPECT_EQ(hello.left(-2), String("hel"));
	EXPECT_EQ(hello.right(-2), String("llo"));
	EXPECT_EQ(hello.left(0), String());
	EXPECT_EQ(hello.right(0), String());
	EXPECT_EQ(hello.left(2), String("he"));
	EXPECT_EQ(hello.right(2), String("lo"));
	EXPECT_EQ(hello.left(-5), String());
	EXPECT_EQ(hello.right(-9), String());
	EXPECT_EQ(hello.left(5).ptr(), hello.ptr());
	EXPECT_EQ(hello.right(INT_MAX).ptr(), hello.ptr());
}

TEST(String, Insert) {
	const String ab("ab");
	// A position past the end is moved to the end, while a negative one returns the string
	// unchanged, in the same buffer and without a report.
	EXPECT_EQ(ab.insert(99, "x"), String("abx"));
	EXPECT_EQ(ab.insert(-1, "x"), String("ab"));
	EXPECT_EQ(ab.insert(-1, "x").ptr(), ab.ptr());
	EXPECT_EQ(ab.insert(0, "x"), String("xab"));
	EXPECT_EQ(ab.insert(1, "xy"), String("axyb"));
	EXPECT_EQ(ab.insert(1, "").ptr(), ab.ptr());
	EXPECT_EQ(String().insert(0, "x"), String("x"));
}

TEST(String, EraseReportsNegativeArguments) {
	const String hello("hello");
	EXPECT_EQ(hello.erase(1, 2), String("hlo"));
	EXPECT_EQ(hello.erase(0), String("ello"));
	EXPECT_EQ(hello.erase(4, 9), String("hell"));
	// The count is cut to what is left after position 2, and 2 + INT_MAX must not overflow on the
	// way.
	EXPECT_EQ(hello.erase(2, INT_MAX), String("he"));
	EXPECT_EQ(hello.erase(9, 1), String("hello"));

	ErrorCapture ec;
	// A negative argument gives the empty string, not the original text, so callers cannot take
	// the result for an erase that had nothing to do.
	EXPECT_EQ(hello.erase(-1, 2), String());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_pos < 0\" is true. Returning: \"\"");
	EXPECT_EQ(ec.last().message, "Invalid starting position for `String.erase()`: -1. Starting position must be positive or zero.");
	EXPECT_EQ(ec.last().function, "erase");

	EXPECT_EQ(hello.erase(1, -3), String());
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"p_chars < 0\" is true. Returning: \"\"");
	EXPECT_EQ(ec.last().message, "Invalid character count for `String.erase()`: -3. Character count must be positive or zero.");
}

TEST(String, Repeat) {
	const String ab("ab");
	EXPECT_EQ(ab.repeat(3), String("ababab"));
	EXPECT_EQ(ab.repeat(0), String());
	EXPECT_EQ(ab.repeat(1).ptr(), ab.ptr());
	EXPECT_EQ(String().repeat(5), String());
	// The counts pass 2, 4, 8 and 16 and the values between them, so both whole doublings and
	// partial last steps would be covered. The expected text is built one copy at a time.
	for (int count = 2; count <= 19; count++) {
		std::u32string expected;
		for (int i = 0; i < count; i++) {
			expected += U"xyz";
		}
		EXPECT_EQ(chars_of(String("xyz").repeat(count)), expected) << count;
	}

	ErrorCapture ec;
	EXPECT_EQ(ab.repeat(-1), String());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_count < 0\" is true. Returning: \"\"");
	EXPECT_EQ(ec.last().message, "Parameter count should be a positive number.");

	// A result longer than the length limit is refused by the buffer's size check before
	// anything is allocated.
	EXPECT_EQ(ab.repeat(INT_MAX), String());
	// Two characters times 2147483647 is far more than a 32-bit length can hold, so the product
	// has to be formed in a wider type.
	EXPECT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().function, "resize");
}

TEST(String, Reverse) {
	EXPECT_EQ(String("abc").reverse(), String("cba"));
	// The emoji is a single element here, so reversing cannot split it.
	EXPECT_EQ(String(U"a\U0001F600b").reverse(), String(U"b\U0001F600a"));
	const String one("x");
	EXPECT_EQ(one.reverse().ptr(), one.ptr());
	EXPECT_TRUE(String().reverse().is_empty());
}

TEST(String, UnicodeAtReportsOutOfRange) {
	const String abc("abc");
	EXPECT_EQ(abc.unicode_at(0), U'a');
	EXPECT_EQ(abc.unicode_at(2), U'c');
	ErrorCapture ec;
	// Unlike the index operator, which reads the terminator at the length, this accessor refuses
	// that index and reports it.
	EXPECT_EQ(abc.unicode_at(3), U'\0');
	EXPECT_EQ(abc.unicode_at(-1), U'\0');
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Index p_idx = 3 is out of bounds (length() = 3).");
	EXPECT_EQ(ec[1].error, "Index p_idx = -1 is out of bounds (length() = 3).");
	EXPECT_EQ(ec[0].function, "unicode_at");
}

TEST(String, RemoveAtAndSetGoThroughBuffer) {
	String s("abc");
	const String shared = s;
	// The removal shifts the terminator down too, and it works on a private copy because shared
	// still uses the buffer.
	s.remove_at(1);
	EXPECT_EQ(s.length(), 2);
	EXPECT_EQ(s, String("ac"));
	EXPECT_EQ(shared, String("abc"));
	ErrorCapture ec;
	s.set(7, U'x');
	EXPECT_EQ(s, String("ac"));
	ASSERT_EQ(ec.count(), 1u);
	// The limit is size(), which counts the terminator: two characters left and one terminator
	// make 3.
	EXPECT_EQ(ec.last().error, "Index p_index = 7 is out of bounds (size() = 3).");
}

/*************************************************************************/
/*  CharStringT                                                          */
/*************************************************************************/

TEST(CharString, StorageAndComparison) {
	CharString empty;
	EXPECT_EQ(empty.length(), 0);
	EXPECT_EQ(empty.get_data()[0], '\0');
	EXPECT_EQ(empty.ptr(), nullptr);

	CharString a("abc");
	EXPECT_EQ(a.length(), 3);
	EXPECT_EQ(a.size(), 4);
	EXPECT_STREQ(a.get_data(), "abc");
	// Appending one unit overwrites the old terminator, so a new one has to be written after it.
	a += 'd';
	EXPECT_STREQ(a.get_data(), "abcd");
	EXPECT_TRUE(CharString("abc") == CharString("abc"));
	EXPECT_TRUE(CharString("abc") != CharString("abd"));
	EXPECT_TRUE(CharString("ab") < CharString("abc"));
	// As a signed char 0xE9 is -23 and would sort before "a".
	EXPECT_TRUE(CharString("a") < CharString("\xe9")); // Units compare as unsigned.
	EXPECT_TRUE(CharString((const char *)nullptr).is_empty());
	EXPECT_TRUE(CharString("").is_empty());
	EXPECT_EQ(CharString("").ptr(), nullptr);

	Char16String w(u"\u00e9x");
	EXPECT_EQ(w.length(), 2);
	EXPECT_EQ(w[0], u'\u00e9');
	// As with String, the index equal to the length reads the terminator.
	EXPECT_EQ(w[2], u'\0');
	// The same rule for 16-bit units: 0xffff read as signed would be -1 and sort first.
	EXPECT_TRUE(Char16String(u"a") < Char16String(u"\xffff"));
}
