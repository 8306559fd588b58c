#include "core/math/color.h"

#include "core/string/ustring.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Color, HtmlIsValid) {
	const char *valid[] = { "#fff", "FFFFFFFF", "fff", "#f0f0", "#A1b2C3", "a1b2c3d4" };
	const char *invalid[] = { "#ff", "#", "", "##fff", "#fffg", "fffff", "#1234567", "g00", " fff" };
	ErrorCapture ec;
	for (const char *text : valid) {
		EXPECT_TRUE(Color::html_is_valid(text)) << text;
	}
	for (const char *text : invalid) {
		EXPECT_FALSE(Color::html_is_valid(text)) << text;
	}
	EXPECT_TRUE(ec.empty());
}

TEST(Color, HtmlParsesEveryLength) {
	ErrorCapture ec;
	EXPECT_EQ(Color::html("#F80"), Color(1, 8 / 15.0f, 0, 1));
	EXPECT_EQ(Color::html("f80c").a, 12 / 15.0f);
	EXPECT_EQ(Color::html("#ff8000"), Color::html("ff8000"));
	EXPECT_EQ(Color::html("ff8000"), Color(1, 128 / 255.0f, 0, 1));
	EXPECT_EQ(Color::html("ff800080"), Color(1, 128 / 255.0f, 0, 128 / 255.0f));
	EXPECT_EQ(Color::html(""), Color());
	EXPECT_TRUE(ec.empty());
}

TEST(Color, HtmlReportsBadCodes) {
	struct Case {
		const char *code;
		const char *error;
	};
	const Case cases[] = {
		{ "#12345", "Method/function failed. Returning: Color()" },
		{ "1g0000", "Condition \"r < 0.0f\" is true. Returning: Color()" },
		{ "#ffzz00", "Condition \"g < 0.0f\" is true. Returning: Color()" },
		{ "#ff00z0", "Condition \"b < 0.0f\" is true. Returning: Color()" },
		{ "fffz", "Condition \"a < 0.0f\" is true. Returning: Color()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		ErrorCapture ec;
		EXPECT_EQ(Color::html(c.code), Color(0, 0, 0, 1));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, std::string("Invalid color code: ") + c.code + ".");
	}
}

TEST(Color, NamedColours) {
	ErrorCapture ec;
	for (const char *text : { "Alice Blue", "alice-blue", "ALICE_BLUE", "aliceblue", "a.l'ice blue" }) {
		EXPECT_EQ(Color::find_named_color(text), 0) << text;
	}
	EXPECT_EQ(Color::find_named_color("dark slate-gray"), 35);
	EXPECT_EQ(Color::find_named_color("grey"), -1);
	EXPECT_EQ(Color::find_named_color(""), -1);
	EXPECT_EQ(Color::find_named_color(String(U"al\u0131ce blue")), 0); // Dotless i upper-cases to I.
	EXPECT_EQ(Color::get_named_color_count(), 146);
	EXPECT_EQ(Color::get_named_color_name(0), String("ALICE_BLUE"));
	EXPECT_EQ(Color::get_named_color_name(145), String("YELLOW_GREEN"));
	EXPECT_EQ(Color::get_named_color(Color::find_named_color("transparent")), Color(1, 1, 1, 0));
	EXPECT_EQ(Color::named("red"), Color(1, 0, 0, 1));
	EXPECT_TRUE(ec.empty());

	// Every table name is found under its own name.
	for (int i = 0; i < Color::get_named_color_count(); i++) {
		EXPECT_EQ(Color::find_named_color(Color::get_named_color_name(i)), i);
	}

	EXPECT_EQ(Color::get_named_color_name(146), String());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_idx = 146 is out of bounds (get_named_color_count() = 146).");
	EXPECT_EQ(Color::get_named_color(-1), Color());
	EXPECT_EQ(Color::named("nope"), Color());
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Color()");
	EXPECT_EQ(ec.last().message, "Invalid color name: nope.");
}

TEST(Color, FromStringPrefersCodesThenNames) {
	ErrorCapture ec;
	const Color fallback(0.25f, 0.5f, 0.75f, 1);
	EXPECT_EQ(Color::from_string("red", fallback), Color(1, 0, 0, 1));
	EXPECT_EQ(Color::from_string("bad", fallback), Color::html("bbaadd"));
	EXPECT_EQ(Color::from_string("nope", fallback), fallback);
	EXPECT_EQ(Color::from_string("#12345", fallback), fallback);
	EXPECT_TRUE(ec.empty());
}

TEST(Color, IsSameTreatsNanAsEqual) {
	const float nan = std::nanf("");
	EXPECT_TRUE(Color(nan, 0, 0, 1).is_same(Color(nan, 0, 0, 1)));
	EXPECT_FALSE(Color(nan, 0, 0, 1) == Color(nan, 0, 0, 1));
	EXPECT_TRUE(Color(0.0f, 0, 0, 1).is_same(Color(-0.0f, 0, 0, 1)));
	EXPECT_FALSE(Color(0, 0, 0, 1).is_same(Color(0, 0, 0, 0.5f)));
}
