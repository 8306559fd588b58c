/*
 * Checks the case mapping of single characters and whole strings, the conversions that split text
 * into words and join them again, and the adding and removing of line indentation. The word and
 * indentation conversions are driven by tables: a row's input becomes a String, goes through the
 * conversion and is compared with the expected text. A failing row prints its input as UTF-8,
 * because the tables hold char32_t text. No state passes from one test to another.
 */
#include "core/string/ustring.h"

#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

/*************************************************************************/
/*  Character and string case                                            */
/*************************************************************************/

TEST(StringCase, CharMappingsUseSimpleUnicodeTables) {
	EXPECT_EQ(String::char_uppercase('a'), U'A');
	EXPECT_EQ(String::char_uppercase('A'), U'A');
	EXPECT_EQ(String::char_uppercase('1'), U'1');
	EXPECT_EQ(String::char_lowercase('Z'), U'z');
	// No one-to-one upper case for the sharp s: it maps to itself.
	EXPECT_EQ(String::char_uppercase(0xDF), char32_t(0xDF));
	// The capital sharp s does map down to U+00DF, so the pair works one way: lowering U+1E9E and
	// raising the result gives U+00DF.
	EXPECT_EQ(String::char_lowercase(0x1E9E), char32_t(0xDF));
	// The dotted capital I lower-cases to a plain i.
	EXPECT_EQ(String::char_lowercase(0x130), U'i');
	EXPECT_EQ(String::char_uppercase(0x131), U'I');
	// Title-case digraph: both directions move to the other cases.
	EXPECT_EQ(String::char_uppercase(0x1C5), char32_t(0x1C4));
	EXPECT_EQ(String::char_lowercase(0x1C5), char32_t(0x1C6));
	// The full Unicode upper case of U+1F80 is two characters; the simple table gives the single
	// character U+1F88, so the text keeps its length.
	EXPECT_EQ(String::char_uppercase(0x1F80), char32_t(0x1F88));
	// First and last entries of both tables.
	EXPECT_EQ(String::char_lowercase(0x41), char32_t(0x61));
	EXPECT_EQ(String::char_uppercase(0x1E943), char32_t(0x1E921));
	EXPECT_EQ(String::char_lowercase(0x1E921), char32_t(0x1E943));
	EXPECT_EQ(String::char_uppercase(0x1E944), char32_t(0x1E944));
	EXPECT_EQ(String::char_uppercase(0x10FFFF), char32_t(0x10FFFF));
}

TEST(StringCase, WholeStringCaseMapsEveryCharacter) {
	EXPECT_EQ(String(U"straße").to_upper(), String(U"STRAßE"));
	EXPECT_EQ(String(U"İSTANBUL").to_lower(), String(U"istanbul"));
	EXPECT_EQ(String(U"ǅemal").to_upper(), String(U"ǄEMAL"));
	EXPECT_EQ(String("Mixed 123 Case!").to_lower(), String("mixed 123 case!"));
	EXPECT_EQ(String("Mixed 123 Case!").to_upper(), String("MIXED 123 CASE!"));
	EXPECT_EQ(String(U"ΑΒΓ").to_lower(), String(U"αβγ"));
}

TEST(StringCase, CaseOfEmptyStringIsEmpty) {
	EXPECT_TRUE(String().to_upper().is_empty());
	EXPECT_TRUE(String().to_lower().is_empty());
}

TEST(StringCase, CaseMappingLeavesSourceUntouched) {
	const String source("abc");
	const String copy = source;
	EXPECT_EQ(source.to_upper(), String("ABC"));
	EXPECT_EQ(source, String("abc"));
	// Both strings still point at one buffer, so to_upper() neither wrote into it nor made source
	// detach from its copy.
	EXPECT_EQ(copy.ptr(), source.ptr());
}

/*************************************************************************/
/*  Word conversion                                                      */
/*************************************************************************/

TEST(StringCase, Capitalize) {
	// HTTPRequest breaks before the last capital of the run, since a lower-case letter follows it,
	// which gives Http and Request. Digits start a word of their own: 2Apples and 3rd also split
	// after the digit, while the D that ends Node2D stays with its 2. Separators at the edges
	// vanish and runs collapse to one blank.
	const TextCase cases[] = {
		{ U"node_path", U"Node Path" },
		{ U"NodePath", U"Node Path" },
		{ U"HTTPRequest", U"Http Request" },
		{ U"hello_world", U"Hello World" },
		{ U"Node2D", U"Node 2d" },
		{ U"3rd", U"3 Rd" },
		{ U"  _x_  ", U"X" },
		{ U"", U"" },
		{ U"a__b", U"A B" },
		{ U"kebab-case-text", U"Kebab Case Text" },
		{ U"camelCase", U"Camel Case" },
		{ U"v2", U"V 2" },
		{ U"2Apples", U"2 Apples" },
		{ U"ABC", U"Abc" },
		{ U"über_größe", U"Über Größe" },
		{ U"a\u3000b\u2010c", U"A B C" },
	};
	for (const TextCase &c : cases) {
		EXPECT_EQ(String(c.in).capitalize(), String(c.out)) << String(c.in).utf8().get_data();
	}
}

TEST(StringCase, CamelAndPascalCase) {
	const struct {
		const char32_t *input;
		const char32_t *camel;
		const char32_t *pascal;
	} cases[] = {
		{ U"node_path", U"nodePath", U"NodePath" },
		{ U"Hello World", U"helloWorld", U"HelloWorld" },
		{ U"hello_world", U"helloWorld", U"HelloWorld" },
		{ U"HTTPRequest", U"httpRequest", U"HttpRequest" },
		{ U"__a__b__", U"aB", U"AB" },
		{ U"x", U"x", U"X" },
		{ U"", U"", U"" },
		{ U"Node2D", U"node2d", U"Node2d" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.input).to_camel_case(), String(c.camel)) << String(c.input).utf8().get_data();
		EXPECT_EQ(String(c.input).to_pascal_case(), String(c.pascal)) << String(c.input).utf8().get_data();
	}
}

TEST(StringCase, SnakeAndKebabCaseKeepEdgeSeparators) {
	// Unlike capitalize(), these conversions turn each separator of the input into one of the
	// output: " x " gives _x_ and a__b keeps both underscores. Where a word starts without a
	// separator one is inserted, so HTTPRequest2 gains two.
	const struct {
		const char32_t *input;
		const char32_t *snake;
		const char32_t *kebab;
	} cases[] = {
		{ U"NodePath", U"node_path", U"node-path" },
		{ U"_privateName", U"_private_name", U"-private-name" },
		{ U"some Text", U"some_text", U"some-text" },
		{ U"a__b", U"a__b", U"a--b" },
		{ U"HTTPRequest2", U"http_request_2", U"http-request-2" },
		{ U" x ", U"_x_", U"-x-" },
		{ U"", U"", U"" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.input).to_snake_case(), String(c.snake)) << String(c.input).utf8().get_data();
		EXPECT_EQ(String(c.input).to_kebab_case(), String(c.kebab)) << String(c.input).utf8().get_data();
	}
}

TEST(StringCase, WordConversionsReportNothing) {
	ErrorCapture ec;
	String("_Weird--INPUT  2x\t").capitalize();
	String("").to_camel_case();
	String(U"\u00a0").to_snake_case();
	EXPECT_TRUE(ec.empty());
}

/*************************************************************************/
/*  Indentation                                                          */
/*************************************************************************/

TEST(StringCase, IndentPrefixesNonEmptyLines) {
	const String prefix("> ");
	// The prefix goes before the first character of a line. The middle line of a\n\nb has none and
	// stays bare, and nothing is added after a final newline.
	const TextCase cases[] = {
		{ U"a\n\nb", U"> a\n\n> b" },
		{ U"", U"" },
		{ U"a\n", U"> a\n" },
		{ U"\n", U"\n" },
		{ U"  \nx", U">   \n> x" }, // A line of blanks is not empty.
		{ U"one", U"> one" },
	};
	for (const TextCase &c : cases) {
		EXPECT_EQ(String(c.in).indent(prefix), String(c.out)) << String(c.in).utf8().get_data();
	}
	EXPECT_EQ(String("a\nb").indent(String()), String("a\nb"));
}

TEST(StringCase, DedentRemovesFirstTextLineIndentation) {
	// In the first row the first text line sets four blanks to remove: b keeps 6 - 4 = 2, and c,
	// which has two, loses both. Characters are matched, not widths, so the tab before a takes
	// nothing from the two blanks before b in the second row. Empty lines ahead of the text do not
	// set the indentation.
	const TextCase cases[] = {
		{ U"    a\n      b\n  c", U"a\n  b\nc" },
		{ U"\ta\n  b", U"a\n  b" },
		{ U"  a\n   \n  b", U"a\n\nb" }, // A line of spaces becomes empty.
		{ U"\n\n  a\n  b\n", U"\n\na\nb\n" },
		{ U"a\n  b", U"a\n  b" },
		{ U"", U"" },
		{ U"   ", U"" },
		{ U"  a\r\n  b", U"a\r\nb" },
		{ U"\t  a\n\t   b\n  c", U"a\n b\n  c" }, // Only the common start goes.
	};
	for (const TextCase &c : cases) {
		EXPECT_EQ(String(c.in).dedent(), String(c.out)) << String(c.in).utf8().get_data();
	}
}
