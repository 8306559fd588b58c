/*
 * Checks how String escapes and unescapes text for C, JSON and XML, adds and removes quotes, and
 * strips control characters. Most tests walk a table of input and expected texts and print the
 * input as UTF-8 when a row fails. The round-trip tests chain an escape with its inverse to show
 * which text comes back unchanged.
 */
#include "core/string/ustring.h"

#include "tests/core/string/string_test_helpers.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(StringEscape, CEscapeTable) {
	// Backslashes are doubled once for C++ and once more by c_escape: the third row passes three
	// characters, backslash, LF and quote, and expects six.
	const TextCase cases[] = {
		{ U"", U"" },
		{ U"plain", U"plain" },
		{ U"\\\n\"", U"\\\\\\n\\\"" },
		{ U"\a\b\f\n\r\t\v", U"\\a\\b\\f\\n\\r\\t\\v" },
		{ U"it's", U"it\\'s" },
		{ U"\x01\x1b\u00e9", U"\x01\x1b\u00e9" }, // Other controls and non-ASCII stay.
		{ U"\\n", U"\\\\n" },
	};
	for (const TextCase &c : cases) {
		EXPECT_EQ(String(c.in).c_escape(), String(c.out)) << String(c.in).utf8().get_data();
	}
}

TEST(StringEscape, CEscapeMultilineKeepsLineBreaks) {
	// Only the backslash and the double quote gain a backslash here; LF, tab and apostrophe pass
	// through, though c_escape would change all three.
	EXPECT_EQ(String(U"a\\b\n\"c\"\t'").c_escape_multiline(), String(U"a\\\\b\n\\\"c\\\"\t'"));
}

TEST(StringEscape, CUnescapeTable) {
	const TextCase cases[] = {
		{ U"a\\tb", U"a\tb" },
		{ U"\\x41", U"\\x41" }, // Hexadecimal escapes are not known.
		{ U"\\101\\u0041\\?", U"\\101\\u0041\\?" },
		{ U"\\a\\b\\f\\n\\r\\t\\v\\'\\\"\\\\", U"\a\b\f\n\r\t\v'\"\\" },
		// One kind of escape at a time: the pair backslash-n goes before the pair of backslashes.
		{ U"\\\\n", U"\\\n" },
		{ U"\\", U"\\" },
		{ U"", U"" },
	};
	for (const TextCase &c : cases) {
		EXPECT_EQ(String(c.in).c_unescape(), String(c.out)) << String(c.in).utf8().get_data();
	}
}

TEST(StringEscape, CEscapeRoundTrip) {
	// The text holds no backslash of its own, so each one c_unescape meets was put there by
	// c_escape.
	const String text(U"tab\there \"q\" 'a'\a\b\f\r\v\n\u00fc");
	EXPECT_EQ(text.c_escape().c_unescape(), text);
	// A backslash followed by n does not survive: it comes back as backslash, LF.
	EXPECT_EQ(String(U"\\n").c_escape().c_unescape(), String(U"\\\n"));
}

TEST(StringEscape, JsonEscape) {
	const TextCase cases[] = {
		{ U"\v", U"\\v" },
		{ U"\u00e9'/", U"\u00e9'/" },
		{ U"\\\b\f\n\r\t\"", U"\\\\\\b\\f\\n\\r\\t\\\"" },
		{ U"\a\x01", U"\a\x01" }, // Other controls stay.
	};
	for (const TextCase &c : cases) {
		EXPECT_EQ(String(c.in).json_escape(), String(c.out)) << String(c.in).utf8().get_data();
	}
}

TEST(StringEscape, XmlEscape) {
	const String tag("<a href=\"x\">");
	EXPECT_EQ(tag.xml_escape(false), String("&lt;a href=\"x\"&gt;"));
	EXPECT_EQ(tag.xml_escape(true), String("&lt;a href=&quot;x&quot;&gt;"));
	EXPECT_EQ(String("a & b's").xml_escape(true), String("a &amp; b&apos;s"));
	// An ampersand is escaped even where it already begins an entity, so escaping twice differs
	// from escaping once.
	EXPECT_EQ(String("&lt;").xml_escape(), String("&amp;lt;"));
}

TEST(StringEscape, XmlUnescapeTable) {
	// A reference that cannot be decoded stays in the text unchanged: no semicolon, no digits or a
	// wrong one, the value zero, or a value past 32 bits. Entity names and the x of a hexadecimal
	// reference must be in lower case.
	const TextCase cases[] = {
		{ U"&lt;b&gt;", U"<b>" },
		{ U"&#65;&#x42;", U"AB" },
		{ U"&#X41;", U"&#X41;" },
		{ U"&#0;", U"&#0;" },
		{ U"&#x0;", U"&#x0;" },
		{ U"&#x;", U"&#x;" },
		{ U"&#;x", U"&#;x" },
		{ U"&amp", U"&amp" },
		{ U"&amp;", U"&" },
		{ U"&amp;lt;", U"&lt;" }, // One level only.
		{ U"&copy;", U"&copy;" },
		{ U"&LT;", U"&LT;" },
		{ U"&quot;&apos;", U"\"'" },
		{ U"&#x110000;", U"\x110000" }, // Stored as it is.
		{ U"&#xD800;", U"\xD800" },
		{ U"&#4294967295;", U"\xFFFFFFFF" },
		{ U"&#4294967296;", U"&#4294967296;" },
		{ U"&#99999999999999999999999999;", U"&#99999999999999999999999999;" },
		{ U"&#xFFFFFFFF;", U"\xFFFFFFFF" },
		{ U"&#x100000000;", U"&#x100000000;" },
		{ U"&#x0000000041;", U"A" }, // Leading zeros never overflow.
		{ U"&#65", U"&#65" },
		{ U"&#6a;", U"&#6a;" },
		{ U"&#x4g;", U"&#x4g;" },
		{ U"a&", U"a&" },
		{ U"&gt", U"&gt" },
		{ U"&&gt;", U"&>" },
		{ U"x&#x20AC;y", U"x\u20acy" },
		{ U"", U"" },
		{ U"no entities", U"no entities" },
	};
	for (const TextCase &c : cases) {
		const String out = String(c.in).xml_unescape();
		// Expected texts may hold values String's checked constructors would replace.
		const std::u32string_view expected(c.out);
		// Stops the test on unequal lengths, since the loop below indexes both texts by the length
		// of the result.
		ASSERT_EQ(size_t(out.length()), expected.size()) << String(c.in).utf8().get_data();
		for (int i = 0; i < out.length(); i++) {
			EXPECT_EQ(uint32_t(out[i]), uint32_t(c.out[i])) << String(c.in).utf8().get_data() << " at " << i;
		}
	}
}

TEST(StringEscape, XmlEscapeRoundTrip) {
	const String text(U"<tag attr=\"v\" other='w'> & \u00e9 </tag>");
	EXPECT_EQ(text.xml_escape(true).xml_unescape(), text);
	EXPECT_EQ(text.xml_escape(false).xml_unescape(), text);
}

TEST(StringEscape, Quoting) {
	EXPECT_EQ(String("x").quote("'"), String("'x'"));
	EXPECT_EQ(String("x").quote(), String("\"x\""));
	EXPECT_EQ(String("a\"b").quote(), String("\"a\"b\"")); // Nothing is escaped.
	EXPECT_EQ(String("x").quote("<<"), String("<<x<<"));

	// The first and last characters must be the same kind of quote; quotes between them do not
	// matter. A lone quote counts as both ends, so unquote leaves an empty text.
	const struct {
		const char *text;
		bool quoted;
		const char *unquoted;
	} cases[] = {
		{ "\"x\"", true, "x" },
		{ "'x'", true, "x" },
		{ "\"", true, "" },
		{ "'", true, "" },
		{ "\"\"", true, "" },
		{ "'x\"", false, "'x\"" },
		{ "\"x'", false, "\"x'" },
		{ "x", false, "x" },
		{ "", false, "" },
		{ "\"a\"b\"", true, "a\"b" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.text).is_quoted(), c.quoted) << c.text;
		EXPECT_EQ(String(c.text).unquote(), String(c.unquoted)) << c.text;
	}
}

TEST(StringEscape, UnquoteSharesUnquotedText) {
	const String text("plain");
	// Compares addresses, not characters: with nothing to remove, the result must share the buffer
	// instead of copying it.
	EXPECT_EQ(text.unquote().ptr(), text.ptr());
}

TEST(StringEscape, StripEscapes) {
	EXPECT_EQ(String("a\tb\nc").strip_escapes(), String("abc"));
	// The cut lies just below the space: 0x1f goes, while 0x20, 0x7f and non-ASCII characters
	// stay.
	EXPECT_EQ(String(U"\x01\x1f \x7f\u00e9").strip_escapes(), String(U" \x7f\u00e9"));
	EXPECT_EQ(String("\n\r\t").strip_escapes(), String());
	EXPECT_EQ(String().strip_escapes(), String());
	const String clean("clean");
	EXPECT_EQ(clean.strip_escapes(), clean);
}
