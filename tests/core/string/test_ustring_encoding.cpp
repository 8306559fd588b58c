/*
 * Tests how String turns encoded input into characters and characters into UTF-8, UTF-16, UTF-32,
 * ASCII, Latin-1, hexadecimal, digests and code-page bytes, and how error reports carry String
 * text. Damaged input is judged by three things together: the returned Error, the characters left
 * in the string and the list of reports. A capture object collects the reports and has to exist
 * before the call under test, so the order of declarations matters. The block-wise UTF-8 decoder
 * and encoder are also run beside checking functions that handle the same data, and both must
 * agree on output and reports.
 */
#include "core/string/ustring.h"

#include "core/os/os.h"
#include "core/string/ustring_utf8.h"
#include "core/templates/vector.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Copies length() bytes, which leaves the terminator out, and reads them as unsigned, so a byte
// such as e9 compares as 0xe9 and not as a negative char.
std::vector<uint8_t> char_string_bytes(const CharString &p_cs) {
	const uint8_t *data = reinterpret_cast<const uint8_t *>(p_cs.get_data());
	return std::vector<uint8_t>(data, data + p_cs.length());
}

// Passing the length keeps a 0 unit inside the text from cutting the copy short.
std::u16string units_of(const Char16String &p_cs) {
	return std::u16string(p_cs.get_data(), size_t(p_cs.length()));
}

// An expected Unicode report: its message and whether it is the critical kind.
struct Report {
	const char *message;
	bool critical;
};

// Wraps each message in the text of its kind and keeps the order, so a whole list can be compared
// with what a PrintCapture collected: a missing, additional or misplaced report fails the test.
std::vector<std::string> report_texts(std::initializer_list<Report> p_reports) {
	std::vector<std::string> out;
	for (const Report &r : p_reports) {
		out.push_back(r.critical ? unicode_critical(r.message) : unicode_error(r.message));
	}
	return out;
}

} // namespace

/*************************************************************************/
/*  UTF-8 decoding                                                       */
/*************************************************************************/

TEST(StringEncoding, Utf8DecodingCases) {
	struct Case {
		const char *name;
		// A std::string can hold 0 bytes when it is built with a length, as the rows with an
		// embedded 0 need; a plain literal would be cut at the first one.
		std::string bytes;
		int count; // -1: up to the first 0 byte; -2: the whole byte string.
		bool skip_cr;
		std::u32string expected;
		Error result;
		// The list does not own its elements. It stays valid because the rows are
		// aggregate-initialized in the declaration of the table, which keeps the backing arrays
		// alive as long as the table. Filling a vector with rows, or copying the list in a
		// constructor, would leave it dangling.
		std::initializer_list<Report> reports;
	};
	// U+FFFD, written in place of what cannot be decoded. How many appear depends on where
	// decoding resumes. A wrong byte ends the sequence and is read again, so e2 82 A gives one R
	// and then A. When the input ends too early just the lead byte is consumed, so e2 82 at the
	// end gives two: one for e2 and one for 82, now a stray byte.
	const char32_t R = 0xfffd;
	// Literals such as "\xc3" "A" are split because a hexadecimal escape swallows the hex digits
	// that follow it. Overlong three- and four-byte forms, surrogates and values from f4 90
	// upwards are refused at the second byte, so the bytes after the lead are then reported one by
	// one as strays. The f5 row is refused by its value instead, which the message prints in
	// decimal: 5 << 18 = 1310720, or 0x140000, beyond 0x10FFFF.
	const Case cases[] = {
		{ "ascii", "hello", -1, false, U"hello", OK, {} },
		{ "bom skipped", "\xef\xbb\xbf" "A", -1, false, U"A", OK, {} },
		{ "bom skipped with count", "\xef\xbb\xbf" "AB", 4, false, U"A", OK, {} },
		{ "bom alone", "\xef\xbb\xbf", 3, false, U"", OK, {} },
		{ "stops at 0 inside count", std::string("A\0B", 3), 3, false, U"A", OK, {} },
		{ "two bytes", "\xc3\xa9", -1, false, U"\u00e9", OK, {} },
		{ "smallest two bytes", "\xc2\x80", -1, false, U"\u0080", OK, {} },
		{ "three bytes", "\xe2\x82\xac", -1, false, U"\u20ac", OK, {} },
		{ "largest three bytes", "\xef\xbf\xbf", -1, false, U"\uffff", OK, {} },
		{ "four bytes", "\xf0\x9f\x98\x80", -1, false, U"\U0001F600", OK, {} },
		{ "largest scalar", "\xf4\x8f\xbf\xbf", -1, false, U"\U0010FFFF", OK, {} },
		{ "carriage return dropped", "a\r\nb", -1, true, U"a\nb", OK, {} },
		{ "carriage return kept", "a\r\nb", -1, false, U"a\r\nb", OK, {} },
		{ "overlong", "\xc0\x80", -1, false, { R, R }, ERR_INVALID_DATA,
				{ { "Overlong encoding (c0 80)", false }, { "Invalid UTF-8 leading byte (80)", true } } },
		{ "overlong c1", "\xc1\xbf", -1, false, { R, R }, ERR_INVALID_DATA,
				{ { "Overlong encoding (c1 bf)", false }, { "Invalid UTF-8 leading byte (bf)", true } } },
		{ "two-byte lead at end", "\xc3", 1, false, { R }, ERR_INVALID_DATA,
				{ { "Missing c3 UTF-8 continuation byte", true } } },
		{ "two-byte bad continuation", "\xc3" "A", -1, false, { R, U'A' }, ERR_INVALID_DATA,
				{ { "Byte 41 is not a correct continuation byte after c3", false } } },
		{ "two-byte 0 continuation inside count", std::string("\xc3\0A", 3), 3, false, { R }, ERR_INVALID_DATA,
				{ { "Byte 0 is not a correct continuation byte after c3", false } } },
		{ "three-byte truncated", "\xe2\x82", 2, false, { R, R }, ERR_INVALID_DATA,
				{ { "Missing e2 82 UTF-8 continuation byte", true }, { "Invalid UTF-8 leading byte (82)", true } } },
		{ "three-byte lead alone", "\xe2", -1, false, { R }, ERR_INVALID_DATA,
				{ { "Missing e2 UTF-8 continuation byte", true } } },
		{ "encoded surrogate", "\xed\xa0\x80", -1, false, { R, R, R }, ERR_INVALID_DATA,
				{ { "Byte a0 is not a correct continuation byte after ed", false }, { "Invalid UTF-8 leading byte (a0)", true }, { "Invalid UTF-8 leading byte (80)", true } } },
		{ "three-byte overlong", "\xe0\x80\x80", -1, false, { R, R, R }, ERR_INVALID_DATA,
				{ { "Byte 80 is not a correct continuation byte after e0", false }, { "Invalid UTF-8 leading byte (80)", true }, { "Invalid UTF-8 leading byte (80)", true } } },
		{ "three-byte bad third", "\xe2\x82" "A", -1, false, { R, U'A' }, ERR_INVALID_DATA,
				{ { "Byte 41 is not a correct continuation byte after e2 82", false } } },
		{ "four-byte lead alone", "\xf0", -1, false, { R }, ERR_INVALID_DATA,
				{ { "Missing f0 UTF-8 continuation byte", true } } },
		{ "four-byte overlong", "\xf0\x8f\xbf\xbf", -1, false, { R, R, R, R }, ERR_INVALID_DATA,
				{ { "Byte 8f is not a correct continuation byte after f0", false }, { "Invalid UTF-8 leading byte (8f)", true }, { "Invalid UTF-8 leading byte (bf)", true }, { "Invalid UTF-8 leading byte (bf)", true } } },
		{ "above U+10FFFF from f4", "\xf4\x90\x80\x80", -1, false, { R, R, R, R }, ERR_INVALID_DATA,
				{ { "Byte 90 is not a correct continuation byte after f4", false }, { "Invalid UTF-8 leading byte (90)", true }, { "Invalid UTF-8 leading byte (80)", true }, { "Invalid UTF-8 leading byte (80)", true } } },
		{ "above U+10FFFF from f5", "\xf5\x80\x80\x80", -1, false, { R, R, R, R }, ERR_INVALID_DATA,
				{ { "Invalid unicode codepoint (1310720)", true }, { "Invalid UTF-8 leading byte (80)", true }, { "Invalid UTF-8 leading byte (80)", true }, { "Invalid UTF-8 leading byte (80)", true } } },
		{ "four-byte missing third", "\xf0\x9f", 2, false, { R, R }, ERR_INVALID_DATA,
				{ { "Missing f0 9f UTF-8 continuation byte", true }, { "Invalid UTF-8 leading byte (9f)", true } } },
		{ "four-byte bad third", "\xf0\x9f" "A", -1, false, { R, U'A' }, ERR_INVALID_DATA,
				{ { "Byte 41 is not a correct continuation byte after f0 9f", false } } },
		{ "four-byte missing fourth", "\xf0\x9f\x98", 3, false, { R, R, R }, ERR_INVALID_DATA,
				{ { "Missing f0 9f 98 UTF-8 continuation byte", true }, { "Invalid UTF-8 leading byte (9f)", true }, { "Invalid UTF-8 leading byte (98)", true } } },
		{ "four-byte bad fourth", "\xf0\x9f\x98" "A", -1, false, { R, U'A' }, ERR_INVALID_DATA,
				{ { "Byte 41 is not a correct continuation byte after f0 9f 98", false } } },
		{ "stray continuation", "a\x80" "b", -1, false, { U'a', R, U'b' }, ERR_INVALID_DATA,
				{ { "Invalid UTF-8 leading byte (80)", true } } },
		{ "five-byte lead", "\xf8", -1, false, { R }, ERR_INVALID_DATA,
				{ { "Invalid UTF-8 leading byte (f8)", true } } },
		{ "byte ff", "\xff", -1, false, { R }, ERR_INVALID_DATA,
				{ { "Invalid UTF-8 leading byte (ff)", true } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Declared anew for each row, before the decoding call, so the list compared below holds
		// the reports of this row alone.
		PrintCapture pc;
		String s;
		const int count = c.count == -2 ? int(c.bytes.size()) : c.count;
		EXPECT_EQ(s.append_utf8(c.bytes.data(), count, c.skip_cr), c.result);
		EXPECT_EQ(chars_of(s), c.expected);
		EXPECT_EQ(pc.errors(), report_texts(c.reports));
		if (c.expected.empty()) {
			EXPECT_EQ(s.ptr(), nullptr); // No lone-terminator buffer is left behind.
		}
	}
}

TEST(StringEncoding, Utf8AppendsAfterExistingText) {
	String s("x");
	EXPECT_EQ(s.append_utf8("\xc3\xa9" "y"), OK);
	EXPECT_EQ(chars_of(s), U"x\u00e9y");
	// Three characters and the terminator: é took two bytes in the input but is one character
	// here.
	EXPECT_EQ(s.size(), 4);
	// A null pointer is an error and leaves the existing text as it was, while the empty span
	// further down appends nothing and returns OK.
	EXPECT_EQ(s.append_utf8(nullptr), ERR_INVALID_DATA);
	EXPECT_EQ(chars_of(s), U"x\u00e9y");
	EXPECT_EQ(String::utf8("\xe2\x82\xac"), String(U"\u20ac"));
	// The second argument counts input bytes. In the next check three bytes make two characters.
	EXPECT_EQ(String::utf8("abc", 2), String("ab"));
	EXPECT_EQ(String::utf8(Span<char>("a\xc3\xa9", 3)), String(U"a\u00e9"));
	EXPECT_EQ(s.append_utf8(Span<char>()), OK);

	// A run longer than a string can hold is refused before a byte is read.
	ErrorCapture ec;
	// The span claims INT32_MAX bytes over a two-byte literal, so reading the text before checking
	// the length would leave the literal's bounds.
	EXPECT_EQ(s.append_utf8(Span<char>("x", uint64_t(INT32_MAX))), ERR_INVALID_PARAMETER);
	EXPECT_EQ(chars_of(s), U"x\u00e9y");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"p_size < 0\" is true. Returning: ERR_INVALID_PARAMETER");
}

TEST(StringEncoding, Utf8RoundTripOfRandomScalars) {
	// A fixed seed repeats the same texts on each run, so a failing round can be reproduced.
	std::mt19937 rng(1234);
	// Starts at 1 because the String is built from c_str() below, where a 0 would end the text
	// early.
	std::uniform_int_distribution<uint32_t> any(1, 0x10ffff);
	for (int round = 0; round < 50; round++) {
		std::u32string text;
		for (int i = 0; i < 40; i++) {
			uint32_t c = any(rng);
			if (c >= 0xd800 && c <= 0xdfff) {
				// Moves a surrogate down by 0x800: d800 becomes d000 and dfff becomes d7ff. UTF-8
				// and UTF-16 have no valid form for a lone surrogate, so leaving one in would make
				// the round trip fail.
				c -= 0x800;
			}
			text += char32_t(c);
		}
		const String s(text.c_str());
		const CharString utf8 = s.utf8();
		String back;
		ASSERT_EQ(back.append_utf8(utf8.get_data(), utf8.length()), OK);
		EXPECT_EQ(back, s);
		const Char16String utf16 = s.utf16();
		String back16;
		ASSERT_EQ(back16.append_utf16(utf16.get_data(), utf16.length()), OK);
		EXPECT_EQ(back16, s);
	}
}

// The decoder reads ASCII many bytes at a time and hands over to the checking one-sequence-at-a-
// time decoder at the first byte it does not take. Each sequence below, placed at every
// offset around the 16- and 32-byte block edges, after and before runs of ASCII, alone or
// twice, at the very end of a counted run or followed by more text, must give the same
// characters, result and reports as the checking decoder alone.
TEST(StringEncoding, Utf8BlockDecoderMatchesTheCheckingDecoderAtEveryPlacement) {
	const std::string sequences[] = {
		"\xc3\xa9", "\xe2\x82\xac", "\xef\xbb\xbf", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", "\xc2\x80",
		"\xed\x9f\xbf", "\xee\x80\x80", // Either side of the surrogates.
		"\xc0\x80", "\xc1\xbf", "\xe0\x80\x80", "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf", // Overlong.
		"\xed\xa0\x80", "\xed\xbf\xbf", // Surrogates.
		"\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xf7\xbf\xbf\xbf", "\xf8\x88\x80\x80\x80", // Beyond U+10FFFF.
		"\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xe2", "\xf0", // Truncated.
		"\xc3" "A", "\xe2\x82" "A", "\xf0\x9f\x98" "A", "\xf0" "AB", // A bad continuation.
		"\x80", "\xbf", "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", // Stray.
		"\xfe", "\xff",
		std::string("\0", 1), std::string("\xc3\0", 2), std::string("\xe2\x82\0", 3), // Embedded NUL.
		"\r", "\r\n", "\xc3\xa9\r\xe2\x82\xac",
	};
	struct Placement {
		size_t before;
		size_t after;
		bool twice; // The sequence again 17 bytes later.
	};
	// The offsets 0 to 40 with four tail lengths and one doubled form each make 41 * 5 = 205
	// placements per sequence, and each of them runs with both carriage-return settings.
	std::vector<Placement> placements;
	for (size_t before = 0; before <= 40; before++) {
		for (size_t after : { size_t(0), size_t(1), size_t(15), size_t(40) }) {
			placements.push_back({ before, after, false });
		}
		placements.push_back({ before, 20, true });
	}
	for (const std::string &sequence : sequences) {
		for (const Placement &placement : placements) {
			std::string bytes(placement.before, 'a');
			bytes += sequence;
			if (placement.twice) {
				// Seventeen letters leave room for a full 16-byte block of ASCII between the two
				// copies, so block reading can resume before the second one is met.
				bytes += std::string(17, 'b') + sequence;
			}
			bytes += std::string(placement.after, 'c');
			// Dropping carriage returns into an empty string; keeping them after some text.
			for (const bool skip_cr : { false, true }) {
				const char *prefix = skip_cr ? "" : "xy";
				SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(bytes) << " skip_cr " << skip_cr << " prefix \"" << prefix << "\"");
				// One slot per input byte is enough, since a sequence gives at most one character
				// for each of its bytes, even when all of them are bad and become U+FFFD.
				std::vector<char32_t> checked(bytes.size());
				Error checked_result = OK;
				PrintCapture checked_pc;
				// A byte-order mark at the start is skipped before either decoder runs.
				const size_t bom = bytes.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
				const char32_t *checked_end = utf8_decode_checked(String(), reinterpret_cast<const uint8_t *>(bytes.data()) + bom, bytes.size() - bom, skip_cr, checked.data(), checked_result);
				// Copied before the second capture is created, so the list holds the reports of
				// the checking decoder alone.
				const std::vector<std::string> checked_reports = checked_pc.errors();
				std::u32string expected = chars_of(String(prefix));
				// The returned pointer is one past the last character written, so the difference
				// is the count and the unused slots of the vector stay out of the comparison.
				expected.append(checked.data(), size_t(checked_end - checked.data()));

				PrintCapture pc;
				String s(prefix);
				EXPECT_EQ(s.append_utf8(bytes.data(), int(bytes.size()), skip_cr), checked_result);
				EXPECT_EQ(chars_of(s), expected);
				EXPECT_EQ(pc.errors(), checked_reports);
				// The string has to be without a buffer exactly when the expected text is empty,
				// as for a lone byte-order mark appended to the empty prefix.
				EXPECT_EQ(s.ptr() == nullptr, expected.empty());
				if (!s.is_empty()) {
					// The terminator must follow the last character even when fewer characters
					// than input bytes were written.
					EXPECT_EQ(s.ptr()[s.length()], 0u);
				}
			}
		}
	}
}

/*************************************************************************/
/*  UTF-16 decoding                                                      */
/*************************************************************************/

TEST(StringEncoding, Utf16DecodingCases) {
	struct Case {
		const char *name;
		std::u16string units;
		// The byte order to assume when there is no mark; false swaps the bytes of each unit, so
		// 4100 is read as 0041. A leading feff or fffe overrides it: fffe is the mark seen with
		// its bytes swapped, so the units after it are swapped too.
		bool little_endian;
		std::u32string expected;
		Error result;
		std::initializer_list<Report> reports;
	};
	// The pair d83d de00 combines as 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. An unpaired
	// surrogate stays in the string as it is, with a report and ERR_PARSE_ERROR, where the UTF-8
	// decoder writes U+FFFD. Of two leads in a row the first is left alone and the second still
	// joins the trail.
	const Case cases[] = {
		{ "plain", u"Ab", true, U"Ab", OK, {} },
		{ "bom keeps order", { 0xfeff, 0x0041 }, true, U"A", OK, {} },
		{ "swapped bom swaps", { 0xfffe, 0x4100 }, true, U"A", OK, {} },
		{ "bom overrides flag", { 0xfeff, 0x0041 }, false, U"A", OK, {} },
		{ "big-endian without bom", { 0x4100, 0x4200 }, false, U"AB", OK, {} },
		{ "pair", { 0xd83d, 0xde00 }, true, U"\U0001F600", OK, {} },
		{ "swapped pair", { 0x3dd8, 0x00de }, false, U"\U0001F600", OK, {} },
		{ "lone trail first", { 0xde00 }, true, { 0xde00 }, ERR_PARSE_ERROR,
				{ { "Unpaired trail surrogate (0 [lead?] de00)", false } } },
		{ "trail after character", { 0x0041, 0xde00 }, true, { U'A', 0xde00 }, ERR_PARSE_ERROR,
				{ { "Unpaired trail surrogate (41 [lead?] de00)", false } } },
		{ "two leads", { 0xd83d, 0xd83d, 0xde00 }, true, { 0xd83d, 0x1f600 }, ERR_PARSE_ERROR,
				{ { "Unpaired lead surrogate (d83d [trail?] d83d)", false } } },
		{ "lead before character", { 0xd83d, 0x0041 }, true, { 0xd83d, U'A' }, ERR_PARSE_ERROR,
				{ { "Unpaired lead surrogate (d83d [trail?] 41)", false } } },
		{ "lead at end", { 0x0041, 0xd83d }, true, { U'A', 0xd83d }, ERR_PARSE_ERROR,
				{ { "Unpaired lead surrogate (d83d [eol])", false } } },
		{ "stops at 0 unit", { 0x0041, 0x0000, 0x0042 }, true, U"A", OK, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PrintCapture pc;
		String s;
		EXPECT_EQ(s.append_utf16(c.units.data(), int(c.units.size()), c.little_endian), c.result);
		EXPECT_EQ(chars_of(s), c.expected);
		EXPECT_EQ(pc.errors(), report_texts(c.reports));
	}
}

TEST(StringEncoding, Utf16EmptyInputEmptiesTheString) {
	// Input that holds no characters returns OK and clears what the string held: a count of 0, a
	// lone byte-order mark, or a 0 unit at the start. This differs from append_utf8(), where an
	// empty span leaves the old text in place.
	const char16_t units[] = { 0xfeff, 0x0041, 0 };
	String s("keep");
	EXPECT_EQ(s.append_utf16(units, 0), OK);
	EXPECT_TRUE(s.is_empty());

	s = "keep";
	EXPECT_EQ(s.append_utf16(units, 1), OK); // Only the byte-order mark.
	EXPECT_TRUE(s.is_empty());

	s = "keep";
	EXPECT_EQ(s.append_utf16(units + 2, -1), OK); // Starts with the 0 unit.
	EXPECT_TRUE(s.is_empty());

	s = "x";
	// With -1 the units are read up to the 0. The mark is dropped and A goes behind the x, so
	// input with characters does append.
	EXPECT_EQ(s.append_utf16(units, -1), OK);
	EXPECT_EQ(s, String("xA"));
	EXPECT_EQ(s.append_utf16(nullptr, 3), ERR_INVALID_DATA);
	EXPECT_EQ(String::utf16(u"\u00e9"), String(U"\u00e9"));
}

/*************************************************************************/
/*  ASCII                                                                */
/*************************************************************************/

TEST(StringEncoding, AppendAscii) {
	PrintCapture pc;
	String s;
	const char bytes[] = { 'a', '\x80', 0, 'b' };
	// The byte 80 causes the error. A 0 byte does not end the input here, as it does in UTF-8
	// decoding: it becomes U+FFFD and the b after it is still read, so four bytes give four
	// characters.
	EXPECT_EQ(s.append_ascii(Span<char>(bytes, 4)), ERR_INVALID_DATA);
	EXPECT_EQ(chars_of(s), U"a\ufffd\ufffdb");
	EXPECT_EQ(pc.errors(), report_texts({ { "Invalid ASCII codepoint (80)", true }, { "Unexpected NUL character", true } }));

	pc.clear();
	String t;
	EXPECT_EQ(t.append_ascii(Span<char>(bytes + 2, 2)), OK); // A 0 byte alone keeps OK.
	EXPECT_EQ(chars_of(t), U"\ufffdb");
	EXPECT_EQ(t.append_ascii(Span<char>()), OK);
}

TEST(StringEncoding, AsciiAndLatin1Encoding) {
	PrintCapture pc;
	const String e(U"\u00e9");
	// A character without an ASCII form becomes one blank, 0x20, and is reported. Passing true
	// switches to Latin-1, which has a byte for U+00E9.
	EXPECT_EQ(char_string_bytes(e.ascii()), std::vector<uint8_t>{ 0x20 });
	EXPECT_EQ(pc.errors(), report_texts({ { "Invalid unicode codepoint (e9), cannot represent as ASCII/Latin-1", false } }));
	pc.clear();
	EXPECT_EQ(char_string_bytes(e.ascii(true)), std::vector<uint8_t>{ 0xe9 });
	EXPECT_TRUE(pc.errors().empty());
	// Latin-1 ends at U+00FF, so U+0100 becomes a blank here too.
	EXPECT_EQ(char_string_bytes(String(U"a\u0100").ascii(true)), (std::vector<uint8_t>{ 'a', 0x20 }));
	// An empty string converts to a CharString without a buffer, not to one that holds a lone
	// terminator.
	EXPECT_EQ(String().ascii().ptr(), nullptr);
	EXPECT_EQ(String("abc").ascii().size(), 4); // The terminator is counted.
}

/*************************************************************************/
/*  UTF-8, UTF-16 and UTF-32 encoding                                    */
/*************************************************************************/

TEST(StringEncoding, Utf8EncodingCases) {
	struct Case {
		char32_t c;
		std::vector<uint8_t> bytes;
		std::initializer_list<Report> reports;
	};
	// The encoder accepts more than the decoder: d800 and 110000 get their three- and four-byte
	// forms without a report, although decoding those bytes fails. From 200000 on, five- and
	// six-byte forms are written and reported. Six bytes carry 31 bits, so 80000000 does not fit
	// and ef bf bd, the form of U+FFFD, takes its place.
	const Case cases[] = {
		{ U'A', { 0x41 }, {} },
		{ 0xe9, { 0xc3, 0xa9 }, {} },
		{ 0x20ac, { 0xe2, 0x82, 0xac }, {} },
		{ 0x1f600, { 0xf0, 0x9f, 0x98, 0x80 }, {} },
		{ 0xd800, { 0xed, 0xa0, 0x80 }, {} },
		{ 0x110000, { 0xf4, 0x90, 0x80, 0x80 }, {} },
		{ 0x200000, { 0xf8, 0x88, 0x80, 0x80, 0x80 }, { { "Invalid unicode codepoint (200000)", false } } },
		{ 0x3ffffff, { 0xfb, 0xbf, 0xbf, 0xbf, 0xbf }, { { "Invalid unicode codepoint (3ffffff)", false } } },
		{ 0x4000000, { 0xfc, 0x84, 0x80, 0x80, 0x80, 0x80 }, { { "Invalid unicode codepoint (4000000)", false } } },
		{ 0x7fffffff, { 0xfd, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf }, { { "Invalid unicode codepoint (7fffffff)", false } } },
		{ 0x80000000, { 0xef, 0xbf, 0xbd }, { { "Invalid unicode codepoint (80000000), cannot represent as UTF-8", true }, { "Non scalar value (80000000)", true } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(uint32_t(c.c));
		String s("x");
		s.set(0, c.c); // Stored raw, without the appender's checks.
		PrintCapture pc;
		Vector<uint8_t> map;
		const CharString utf8 = s.utf8(&map);
		EXPECT_EQ(char_string_bytes(utf8), c.bytes);
		EXPECT_EQ(utf8.size(), int64_t(c.bytes.size()) + 1);
		// The map entry is the number of bytes written, so the replaced value 80000000 counts 3,
		// the length of its replacement.
		EXPECT_EQ(to_std_vector(map), std::vector<uint8_t>{ uint8_t(c.bytes.size()) });
		EXPECT_EQ(pc.errors(), report_texts(c.reports));
	}
}

// The encoder narrows ASCII 16 or 4 characters at a time and leaves strings that hold a value
// needing a report to the checking encoder. Each character below, placed at every offset
// around the 16- and 32-character block edges, alone, twice, or next to a second kind, must
// give the same bytes and reports as the checking encoder.
TEST(StringEncoding, Utf8BlockEncoderMatchesTheCheckingEncoderAtEveryPlacement) {
	// The values sit on both sides of each change of length: 7f and 80, 7ff and 800, ffff and
	// 10000, and 1fffff and 200000, where the reports begin.
	const char32_t chars[] = {
		0x7f, 0x80, 0xe9, 0x7ff, 0x800, 0x20ac, 0xd800, 0xdfff, 0xfeff, 0xffff, 0x10000, 0x1f600, 0x10ffff,
		0x110000, 0x1fffff, // Beyond Unicode but with a four-byte form: no report.
		0x200000, 0x7fffffff, 0x80000000, 0xffffffff, // Reported.
	};
	for (const char32_t c : chars) {
		// 0 means that there is no second character. e9 adds one without a report and 80000000 one
		// with a report, so a string can need the checking encoder because of its later character
		// alone. Each first character is tried in 3 * 41 * 5 = 615 strings.
		for (const char32_t second : { char32_t(0), char32_t(0xe9), char32_t(0x80000000) }) {
			for (size_t before = 0; before <= 40; before++) {
				for (size_t after : { size_t(0), size_t(1), size_t(3), size_t(15), size_t(40) }) {
					std::u32string text(before, U'a');
					// The question marks reserve places that set() overwrites once the String is
					// built.
					text += U'?';
					text += std::u32string(after, U'b');
					if (second != 0) {
						text += U'?';
						// Together with the second character these fifteen letters make 16
						// characters, one full block.
						text += U"cdefghijklmnopq";
					}
					String s(text.c_str());
					s.set(int(before), c); // Stored raw, without the appender's checks.
					if (second != 0) {
						// Steps over the leading run, the first character and the run after it:
						// with before 2 and after 3 the second character goes to index 6.
						s.set(int(before + 1 + after), second);
					}
					SCOPED_TRACE(testing::Message() << "char " << uint32_t(c) << " second " << uint32_t(second) << " before " << before << " after " << after);
					PrintCapture checked_pc;
					const CharString checked = utf8_encode_checked(s, nullptr);
					const std::vector<std::string> checked_reports = checked_pc.errors();
					PrintCapture pc;
					const CharString fast = s.utf8();
					EXPECT_EQ(char_string_bytes(fast), char_string_bytes(checked));
					EXPECT_EQ(fast.size(), checked.size());
					EXPECT_EQ(fast.get_data()[fast.length()], 0);
					EXPECT_EQ(pc.errors(), checked_reports);
				}
			}
		}
	}
}

TEST(StringEncoding, Utf8LengthMapHasOneEntryPerCharacter) {
	Vector<uint8_t> map;
	const CharString utf8 = String(U"a\u00e9\u20ac\U0001F600").utf8(&map);
	EXPECT_EQ(to_std_vector(map), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
	// The map entries add up to the byte length: 1 + 2 + 3 + 4 = 10.
	EXPECT_EQ(utf8.length(), 10);

	Vector<uint8_t> untouched;
	untouched.resize(2);
	String().utf8(&untouched);
	EXPECT_EQ(untouched.size(), 2); // The empty string leaves the map alone.
	EXPECT_EQ(String().utf8().ptr(), nullptr);
}

TEST(StringEncoding, Utf16EncodingCases) {
	struct Case {
		char32_t c;
		std::u16string units;
		std::initializer_list<Report> reports;
	};
	// For 10ffff the encoder takes off 0x10000, which leaves fffff, and adds ten bits to each
	// half: d800 + 3ff = dbff and dc00 + 3ff = dfff. A lone surrogate is written unchanged but
	// reported, unlike in UTF-8, while a value too large for a pair becomes fffd.
	const Case cases[] = {
		{ U'A', u"A", {} },
		{ 0xffff, { 0xffff }, {} },
		{ 0x1f600, { 0xd83d, 0xde00 }, {} },
		{ 0x10ffff, { 0xdbff, 0xdfff }, {} },
		{ 0xd800, { 0xd800 }, { { "Unpaired surrogate (d800)", false } } },
		{ 0x110000, { 0xfffd }, { { "Invalid unicode codepoint (110000), cannot represent as UTF-16", true } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(uint32_t(c.c));
		String s("x");
		s.set(0, c.c);
		PrintCapture pc;
		const Char16String utf16 = s.utf16();
		EXPECT_EQ(units_of(utf16), c.units);
		EXPECT_EQ(utf16.size(), int64_t(c.units.size()) + 1);
		EXPECT_EQ(pc.errors(), report_texts(c.reports));
	}
	EXPECT_EQ(String().utf16().ptr(), nullptr);
}

TEST(StringEncoding, ByteBuffersHaveNoTerminator) {
	const String s(U"A\U0001F600");
	EXPECT_EQ(to_std_vector(s.to_utf8_buffer()), (std::vector<uint8_t>{ 0x41, 0xf0, 0x9f, 0x98, 0x80 }));
	// U+1F600 is the pair d83d de00. The expected bytes have the low byte of each unit first, as a
	// little-endian machine stores them.
	EXPECT_EQ(to_std_vector(s.to_utf16_buffer()), (std::vector<uint8_t>{ 0x41, 0x00, 0x3d, 0xd8, 0x00, 0xde }));
	EXPECT_EQ(to_std_vector(s.to_utf32_buffer()), (std::vector<uint8_t>{ 0x41, 0, 0, 0, 0x00, 0xf6, 0x01, 0x00 }));
	EXPECT_EQ(to_std_vector(s.to_wchar_buffer()), to_std_vector(s.to_utf32_buffer()));
	EXPECT_EQ(to_std_vector(String("ab").to_ascii_buffer()), (std::vector<uint8_t>{ 'a', 'b' }));
	const String empty;
	EXPECT_EQ(empty.to_ascii_buffer().size(), 0);
	EXPECT_EQ(empty.to_utf8_buffer().size(), 0);
	EXPECT_EQ(empty.to_utf16_buffer().size(), 0);
	EXPECT_EQ(empty.to_utf32_buffer().size(), 0);
	EXPECT_EQ(empty.to_wchar_buffer().size(), 0);
}

/*************************************************************************/
/*  Hexadecimal and digests                                              */
/*************************************************************************/

TEST(StringEncoding, HexEncodeAndDecode) {
	const uint8_t bytes[] = { 0x0f, 0xa0 };
	EXPECT_EQ(String::hex_encode_buffer(bytes, 2), String("0fa0"));
	EXPECT_TRUE(String::hex_encode_buffer(bytes, 0).is_empty());
	EXPECT_EQ(to_std_vector(String("0FA0").hex_decode()), (std::vector<uint8_t>{ 0x0f, 0xa0 }));
	EXPECT_EQ(to_std_vector(String("0fa0").hex_decode()), (std::vector<uint8_t>{ 0x0f, 0xa0 }));

	ErrorCapture ec;
	// A length of 0 is even, so the empty string passes the length check and gives an empty result
	// without a report.
	EXPECT_EQ(String().hex_decode().size(), 0);
	EXPECT_TRUE(ec.empty());

	// All three characters are valid digits, so the odd length alone causes the refusal.
	EXPECT_EQ(String("abc").hex_decode().size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"length() % 2 != 0\" is true. Returning: Vector<uint8_t>()");
	EXPECT_EQ(ec.last().message, "Hexadecimal string of uneven length.");

	EXPECT_EQ(String("zz").hex_decode().size(), 0);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Vector<uint8_t>()");
	EXPECT_EQ(ec.last().message, "Invalid hexadecimal character \"z\" at index 0.");

	EXPECT_EQ(String("0z").hex_decode().size(), 0);
	EXPECT_EQ(ec.last().message, "Invalid hexadecimal character \"z\" at index 1.");

	// The character is quoted in UTF-8 and takes two bytes in the message, while the index still
	// counts characters.
	EXPECT_EQ(String(U"0\u00e9").hex_decode().size(), 0);
	EXPECT_EQ(ec.last().message, "Invalid hexadecimal character \"\xc3\xa9\" at index 1.");

	EXPECT_TRUE(String::hex_encode_buffer(bytes, -1).is_empty());
	EXPECT_EQ(ec.last().error, "Condition \"p_len < 0\" is true. Returning: String()");
}

TEST(StringEncoding, DigestsOfUtf8Bytes) {
	const String empty;
	// An empty string is hashed as zero bytes, which has a well-defined digest in each algorithm,
	// and is not treated as an error.
	EXPECT_EQ(empty.md5_text(), String("d41d8cd98f00b204e9800998ecf8427e"));
	EXPECT_EQ(empty.sha1_text(), String("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
	EXPECT_EQ(empty.sha256_text(), String("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
	EXPECT_EQ(empty.md5_buffer().size(), 16);
	EXPECT_EQ(empty.sha1_buffer().size(), 20);
	EXPECT_EQ(empty.sha256_buffer().size(), 32);

	const String abc("abc");
	EXPECT_EQ(abc.md5_text(), String("900150983cd24fb0d6963f7d28e17f72"));
	EXPECT_EQ(abc.sha1_text(), String("a9993e364706816aba3e25717850c26c9cd0d89d"));
	EXPECT_EQ(abc.sha256_text(), String("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
	// Ties the two forms together: the 16 raw bytes, written as 32 hexadecimal digits, must equal
	// md5_text(). The temporary buffer lives until the whole expression is done, so its ptr()
	// stays valid during the call.
	EXPECT_EQ(String::hex_encode_buffer(abc.md5_buffer().ptr(), 16), abc.md5_text());

	// The digest is of the UTF-8 form: U+00E9 is the two bytes c3 a9, not the Latin-1 byte e9.
	EXPECT_EQ(String(U"\u00e9").md5_text(), String("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
}

TEST(StringEncoding, Md5OfDigestBytes) {
	// These bytes are already the MD5 digest of empty text. md5() writes a finished digest as
	// hexadecimal and does not hash its argument, so the text matches the md5_text() of an empty
	// string.
	const uint8_t digest[16] = { 0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e };
	EXPECT_EQ(String::md5(digest), String("d41d8cd98f00b204e9800998ecf8427e"));
}

/*************************************************************************/
/*  String forms of the error reports                                    */
/*************************************************************************/

TEST(StringEncoding, StringErrorReportsAreUtf8) {
	ErrorCapture ec;
	// The first four calls pass a String as the error, as the message or as both, and the checks
	// below expect the UTF-8 bytes of each in the captured report.
	_err_print_error("f", "file", 7, String(U"err \u00e9"));
	_err_print_error("f", "file", 7, "err", String(U"msg \u20ac"));
	_err_print_error("f", "file", 7, String(U"e\u00e9"), "plain");
	_err_print_error("f", "file", 7, String(U"e\u00e9"), String(U"m\u00e9"), true, ERR_HANDLER_WARNING);
	// The error text is put together from index 5, size 3 and the two expression texts; the String
	// is carried separately as the message.
	_err_print_index_error("f", "file", 7, 5, 3, "p_index", "size()", String(U"i\u00e9"));
	ASSERT_EQ(ec.count(), 5u);
	EXPECT_EQ(ec[0].error, "err \xc3\xa9");
	EXPECT_EQ(ec[0].message, "");
	EXPECT_EQ(ec[1].error, "err");
	EXPECT_EQ(ec[1].message, "msg \xe2\x82\xac");
	EXPECT_EQ(ec[2].error, "e\xc3\xa9");
	EXPECT_EQ(ec[2].message, "plain");
	EXPECT_EQ(ec[3].message, "m\xc3\xa9");
	EXPECT_TRUE(ec[3].editor_notify);
	EXPECT_EQ(ec[3].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec[4].error, "Index p_index = 5 is out of bounds (size() = 3).");
	EXPECT_EQ(ec[4].message, "i\xc3\xa9");
}

TEST(StringEncoding, MultibyteWithoutOperatingSystemIsEmpty) {
	// The test binary has no operating-system layer: the conversion must not crash.
	ErrorCapture ec;
	EXPECT_EQ(String("text").to_multibyte_char_buffer("CP1252").size(), 0);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"os\" is null.");
	EXPECT_EQ(ec.last().message, "Code-page conversion needs the operating-system layer.");
}

namespace {

// Converts to a "code page" that is the UTF-8 form with the page name in front, so that the
// test sees which name and which text reached the operating-system layer.
class CodePageOS : public OS {
public:
	Vector<uint8_t> string_to_multibyte(const String &p_encoding, const String &p_string) const override {
		// The colon marks the join, so an empty page name still shows up as a leading colon.
		return (p_encoding + ":" + p_string).to_utf8_buffer();
	}
};

} // namespace

TEST(StringEncoding, MultibyteAsksTheOperatingSystem) {
	// The object is not passed to the calls below: constructing it is enough for the conversion to
	// find it, so it has to stay in scope until they are done.
	CodePageOS os;
	ErrorCapture ec;
	EXPECT_EQ(to_std_vector(String(U"\u00e9").to_multibyte_char_buffer("CP1252")), (std::vector<uint8_t>{ 'C', 'P', '1', '2', '5', '2', ':', 0xc3, 0xa9 }));
	EXPECT_EQ(to_std_vector(String("x").to_multibyte_char_buffer()), (std::vector<uint8_t>{ ':', 'x' })); // The locale's page.
	EXPECT_TRUE(ec.empty());
}
