/*
 * Pins how Color is parsed, packed, converted and combined. Text enters through hex codes and a
 * table of names, integers through packed layouts, and other colour models through HSV and OK
 * HSL/HSV, with round trips tying each way in to its way out. Components are plain floats that may
 * leave 0...1: arithmetic and lerp keep such values, while packing, clamp() and the OK conversions
 * limit them. NaN is checked separately because these paths treat it differently. ErrorCapture
 * shows which lookups report a failure and which stay silent.
 */
#include "core/math/color.h"

#include "core/string/ustring.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Color, HtmlIsValid) {
	// A code has 3, 4, 6 or 8 hex digits in either case, after at most one leading #.
	const char *valid[] = { "#fff", "FFFFFFFF", "fff", "#f0f0", "#A1b2C3", "a1b2c3d4" };
	const char *invalid[] = { "#ff", "#", "", "##fff", "#fffg", "fffff", "#1234567", "g00", " fff" };
	ErrorCapture ec;
	for (const char *text : valid) {
		EXPECT_TRUE(Color::html_is_valid(text)) << text;
	}
	for (const char *text : invalid) {
		EXPECT_FALSE(Color::html_is_valid(text)) << text;
	}
	// Validation is a silent question, unlike html(), which reports a bad code.
	EXPECT_TRUE(ec.empty());
}

TEST(Color, HtmlParsesEveryLength) {
	ErrorCapture ec;
	// A single digit is divided by 15, which equals doubling it: 8 / 15 = 0x88 / 255 = 136 / 255.
	EXPECT_EQ(Color::html("#F80"), Color(1, 8 / 15.0f, 0, 1));
	// The fourth digit is alpha: c is 12, giving 0.8.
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
	// Each row stops at a different check: the length first, then red, green, blue and alpha in
	// turn. The texts quote the parser's own conditions, so renaming its variables or rewriting a
	// check changes what is expected here.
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
		// Every failure returns opaque black, which is also a valid colour, so only the report
		// tells the two apart.
		EXPECT_EQ(Color::html(c.code), Color(0, 0, 0, 1));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		// The message repeats the code as it was passed, including any leading #.
		EXPECT_EQ(ec.last().message, std::string("Invalid color code: ") + c.code + ".");
	}
}

TEST(Color, NamedColours) {
	ErrorCapture ec;
	// Lookup ignores case and drops spaces, hyphens, underscores, dots and apostrophes, so all
	// five spellings reduce to one name.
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
	// The transparent entry is white with alpha 0, not black, which matters when it is blended or
	// interpolated.
	EXPECT_EQ(Color::get_named_color(Color::find_named_color("transparent")), Color(1, 1, 1, 0));
	EXPECT_EQ(Color::named("red"), Color(1, 0, 0, 1));
	EXPECT_TRUE(ec.empty());

	// Every table name is found under its own name.
	for (int i = 0; i < Color::get_named_color_count(); i++) {
		// Two table names that reduced to the same text would fail here, since a lookup can return
		// only one index.
		EXPECT_EQ(Color::find_named_color(Color::get_named_color_name(i)), i);
	}

	// With 146 entries the last index is 145, so 146 is the first one out of bounds.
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
	// "bad" consists of three hex digits, so it is read as a code before the name table is tried.
	EXPECT_EQ(Color::from_string("bad", fallback), Color::html("bbaadd"));
	EXPECT_EQ(Color::from_string("nope", fallback), fallback);
	// Text that is neither a valid code nor a known name gives the fallback without a report, in
	// contrast to html() and named().
	EXPECT_EQ(Color::from_string("#12345", fallback), fallback);
	EXPECT_TRUE(ec.empty());
}

TEST(Color, IsSameTreatsNanAsEqual) {
	const float nan = std::nanf("");
	EXPECT_TRUE(Color(nan, 0, 0, 1).is_same(Color(nan, 0, 0, 1)));
	EXPECT_FALSE(Color(nan, 0, 0, 1) == Color(nan, 0, 0, 1));
	// The two zeros count as the same, so this is not a comparison of raw bits.
	EXPECT_TRUE(Color(0.0f, 0, 0, 1).is_same(Color(-0.0f, 0, 0, 1)));
	EXPECT_FALSE(Color(0, 0, 0, 1).is_same(Color(0, 0, 0, 0.5f)));
}

TEST(Color, PackingRoundsHalfAwayFromZero) {
	const Color c(1, 0.5f, 0, 1);
	// 0.5 * 255 = 127.5 rounds up to 128, or 0x80. The name gives the field order from the highest
	// byte down.
	EXPECT_EQ(c.to_rgba32(), 0xff8000ffu);
	EXPECT_EQ(c.to_argb32(), 0xffff8000u);
	EXPECT_EQ(c.to_abgr32(), 0xff0080ffu);
	// With 16 bits per field, 0.5 * 65535 = 32767.5 rounds to 32768, or 0x8000.
	EXPECT_EQ(c.to_rgba64(), 0xffff8000'0000ffffull);
	EXPECT_EQ(c.to_argb64(), 0xffffffff'80000000ull);
	EXPECT_EQ(c.to_abgr64(), 0xffff0000'8000ffffull);
	// 127.49999 / 255 stays 127; 127.5 / 255 is 128.
	EXPECT_EQ(Color(127.49999f / 255.0f, 0, 0, 0).to_rgba32() >> 24, 127u);
	EXPECT_EQ(Color(127.5f / 255.0f, 0, 0, 0).to_rgba32() >> 24, 128u);
}

// NaN packs as 0, so a NaN alpha becomes fully transparent.
TEST(Color, PackingClampsOutOfRangeComponentsToTheirField) {
	// A component outside 0...1 saturates its own field and leaves the others alone.
	EXPECT_EQ(Color(2, -1, 0.5f, std::nanf("")).to_rgba32(), 0xff008000u);
	EXPECT_EQ(Color(-3, 0, 0, 1.5f).to_argb32(), 0xff000000u);
	// Without the clamp, 70000 would need more than 16 bits and spill into the red field.
	EXPECT_EQ(Color(0, 70000, 0, -1).to_rgba64(), 0x0000ffff'00000000ull);
}

TEST(Color, FromPackedIntegers) {
	EXPECT_EQ(Color::hex(0xff8000ff), Color(1, 128 / 255.0f, 0, 1));
	EXPECT_EQ(Color::hex64(0xffff000000000000ull), Color(1, 0, 0, 0));
	EXPECT_EQ(Color::hex64(0x00008000ffff0000ull), Color(0, 32768 / 65535.0f, 1, 0));
	// from_rgba8() divides by 255 without clamping, so 510 gives 2 and -255 gives -1.
	EXPECT_EQ(Color::from_rgba8(255, 0, 510, -255), Color(1, 0, 2, -1));
	EXPECT_EQ(Color::from_rgba8(51, 102, 153), Color(0.2f, 0.4f, 0.6f, 1));
	// Exponent 15 with mantissas 256: 256 * 2^-9.
	const uint32_t rgbe = (15u << 27) | (256u << 18) | (256u << 9) | 256u;
	// Red sits in the lowest 9 bits, then green, blue and the 5-bit exponent. Each mantissa is
	// scaled by 2^(exponent - 24), so 256 * 2^-9 = 0.5.
	EXPECT_EQ(Color::from_rgbe9995(rgbe), Color(0.5f, 0.5f, 0.5f, 1));
	// The largest exponent, 31, scales by 2^7 = 128, giving 511 * 128 = 65408, far above 1.
	EXPECT_EQ(Color::from_rgbe9995((31u << 27) | 511u), Color(511 * 128.0f, 0, 0, 1));
	// Exponent 0 gives the smallest step: a green mantissa of 1 becomes 2^-24.
	EXPECT_EQ(Color::from_rgbe9995(1u << 9), Color(0, std::ldexp(1.0f, -24), 0, 1));
	// Round trip through the packed forms.
	const Color c = Color::hex(0x12345678);
	// Dividing by the field maximum and rounding on the way back returns every field of these
	// values unchanged.
	EXPECT_EQ(c.to_rgba32(), 0x12345678u);
	EXPECT_EQ(Color::hex64(0x1234567890abcdefull).to_rgba64(), 0x1234567890abcdefull);
}

TEST(Color, ToHtml) {
	struct Case {
		Color color;
		const char *without_alpha;
		const char *with_alpha;
	};
	// Components are clamped and then rounded: 2 gives ff, -1 gives 00, and 0.25 * 255 = 63.75
	// gives 64, or 40 in hex.
	const Case cases[] = {
		{ Color(1, 0.5f, 0, 1), "ff8000", "ff8000ff" },
		{ Color(2, -1, 0.25f, 0), "ff0040", "ff004000" },
		{ Color(0.2f, 0.4f, 0.6f, 0.8f), "336699", "336699cc" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.color.to_html(false), String(c.without_alpha));
		EXPECT_EQ(c.color.to_html(true), String(c.with_alpha));
		// Without an argument to_html() includes alpha, so the eight-digit form survives the round
		// trip.
		EXPECT_EQ(Color::html(c.with_alpha).to_html(), String(c.with_alpha));
	}
	EXPECT_EQ(Color(1, 0.5f, 0, 1).to_html(), String("ff8000ff"));
}

TEST(Color, HsvComponents) {
	struct Case {
		Color color;
		float h, s, v;
	};
	// Hue counts sixths of a circle, starting at red, with green at 2 and blue at 4. In the last
	// row blue is largest and the spread is 0.6, so hue is (4 - 0.2 / 0.6) / 6 = 0.611 and
	// saturation 0.6 / 0.8 = 0.75. Black and grey have no hue and must give 0 instead of 0 / 0.
	const Case cases[] = {
		{ Color(1, 0, 0), 0.0f, 1.0f, 1.0f },
		{ Color(0, 0, 1), 4.0f / 6.0f, 1.0f, 1.0f },
		{ Color(0, 1, 0), 2.0f / 6.0f, 1.0f, 1.0f },
		{ Color(1, 0, 0.5f), (-0.5f / 6.0f) + 1.0f, 1.0f, 1.0f }, // Negative before the wrap.
		{ Color(0, 0, 0), 0.0f, 0.0f, 0.0f },
		{ Color(0.3f, 0.3f, 0.3f), 0.0f, 0.0f, 0.3f },
		{ Color(0.2f, 0.4f, 0.8f), (4.0f + (0.2f - 0.4f) / 0.6f) / 6.0f, 0.75f, 0.8f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.color).utf8().get_data());
		EXPECT_FLOAT_EQ(c.color.get_h(), c.h);
		EXPECT_FLOAT_EQ(c.color.get_s(), c.s);
		EXPECT_FLOAT_EQ(c.color.get_v(), c.v);
	}
	EXPECT_FLOAT_EQ(Color(1, 0, 0.5f).get_h(), 11.0f / 12.0f);
}

TEST(Color, FromHsvSectors) {
	struct Case {
		float h;
		Color expected;
	};
	// Saturation 1, value 1: each sector's row, with f = 0.5 in the middle of the sector.
	const Case cases[] = {
		{ 0.0f, Color(1, 0, 0) },
		{ 1.0f, Color(1, 0, 0) }, // Wraps to sector 0.
		{ 0.5f / 6.0f, Color(1, 0.5f, 0) },
		{ 1.5f / 6.0f, Color(0.5f, 1, 0) },
		{ 2.5f / 6.0f, Color(0, 1, 0.5f) },
		{ 3.5f / 6.0f, Color(0, 0.5f, 1) },
		{ 4.5f / 6.0f, Color(0.5f, 0, 1) },
		{ 5.5f / 6.0f, Color(1, 0, 0.5f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.h);
		EXPECT_TRUE(Color::from_hsv(c.h, 1, 1).is_equal_approx(c.expected)) << String(Color::from_hsv(c.h, 1, 1)).utf8().get_data();
	}
	// A negative hue is not wrapped: -0.1 lies in sector -1 and takes the last row (v, p, q).
	const Color neg = Color::from_hsv(-0.1f, 1, 1, 0.5f);
	EXPECT_EQ(neg.r, 1.0f);
	EXPECT_EQ(neg.g, 0.0f);
	// Hue -0.1 * 6 = -0.6 has floor -1, leaving a fraction of 0.4, so blue is 1 - 0.4 = 0.6.
	EXPECT_FLOAT_EQ(neg.b, 1.0f - (-0.6f - -1.0f));
	EXPECT_EQ(neg.a, 0.5f);
	// With saturation 0 the result is grey whatever the hue, even NaN.
	for (float h : { 0.0f, 0.37f, 5.0f, -2.0f, std::nanf("") }) {
		EXPECT_EQ(Color::from_hsv(h, 0, 0.3f), Color(0.3f, 0.3f, 0.3f)) << h;
	}
	// Round trip through the getters.
	const Color c(0.2f, 0.4f, 0.8f, 0.7f);
	EXPECT_TRUE(Color::from_hsv(c.get_h(), c.get_s(), c.get_v(), c.a).is_equal_approx(c));
	Color set;
	set.set_hsv(0.5f / 6.0f, 1, 1, 0.25f);
	EXPECT_TRUE(set.is_equal_approx(Color(1, 0.5f, 0, 0.25f)));
	// NaN hue does not reach an undefined sector.
	const Color nan_hue = Color::from_hsv(std::nanf(""), 1, 1);
	EXPECT_EQ(nan_hue.r, 1.0f);
}

TEST(Color, OkHslAndOkHsv) {
	const float nan = std::nanf("");
	// Lightness 1 is white and 0 is black before hue or saturation count, so a NaN in either of
	// those cannot leak into the result.
	for (float h : { 0.0f, 0.3f, nan }) {
		EXPECT_EQ(Color::from_ok_hsl(h, 0.7f, 1), Color(1, 1, 1, 1));
		EXPECT_EQ(Color::from_ok_hsl(h, nan, 0), Color(0, 0, 0, 1));
	}
	// Alpha is clamped, and so are channels just outside the gamut.
	EXPECT_EQ(Color::from_ok_hsl(0.3f, 0.7f, 1, 2).a, 1.0f);
	EXPECT_EQ(Color::from_ok_hsl(0.3f, 0.7f, 1, -1).a, 0.0f);
	const Color yellowish = Color::from_ok_hsv(1.0f / 3.0f, 1, 0.5f);
	EXPECT_EQ(yellowish.b, 0.0f); // -9.6e-08 before the clamp.
	EXPECT_NEAR(yellowish.g, 0.4700414f, 2e-6f);

	const Color c = Color::from_ok_hsl(0.75f, 0.5f, 0.5f, 0.5f);
	// These figures pin the conversion constants: a change that moves a channel by more than
	// 0.000002 fails.
	EXPECT_NEAR(c.r, 0.3743415f, 2e-6f);
	EXPECT_NEAR(c.g, 0.4517881f, 2e-6f);
	EXPECT_NEAR(c.b, 0.7049068f, 2e-6f);
	EXPECT_EQ(c.a, 0.5f);
	const Color v = Color::from_ok_hsv(0.6f, 0.3f, 0.2f);
	EXPECT_NEAR(v.r, 0.1133296f, 2e-6f);
	EXPECT_NEAR(v.g, 0.1716313f, 2e-6f);
	EXPECT_NEAR(v.b, 0.1871080f, 2e-6f);
	// Value 0 gives NaN channels, which the clamp keeps.
	EXPECT_TRUE(std::isnan(Color::from_ok_hsv(0.3f, 0.7f, 0).r));

	Color set(0, 0, 0, 0);
	set.set_ok_hsl(0.75f, 0.5f, 0.5f, 3);
	// The setter clamps alpha 3 to 1 and otherwise yields the channels that from_ok_hsl() computed
	// above.
	EXPECT_TRUE(set.is_same(Color(c.r, c.g, c.b, 1)));

	const Color sample(0.2f, 0.4f, 0.6f, 0.1f);
	EXPECT_NEAR(sample.get_ok_hsl_h(), 0.6956475f, 2e-6f);
	EXPECT_NEAR(sample.get_ok_hsl_s(), 0.6170649f, 2e-6f);
	EXPECT_NEAR(sample.get_ok_hsl_l(), 0.4203582f, 2e-6f);
	// Magenta reads a saturation slightly above 1: the getter clamps it.
	EXPECT_EQ(Color(1, 0, 1).get_ok_hsl_s(), 1.0f);
	// Greys: NaN saturation reads as 0, hue within 0...1.
	for (const Color &grey : { Color(0, 0, 0), Color(1, 1, 1), Color(0.5f, 0.5f, 0.5f) }) {
		const float s = grey.get_ok_hsl_s();
		const float h = grey.get_ok_hsl_h();
		// Rounding in the conversion can leave a grey with a tiny saturation, so the check allows
		// a small range instead of demanding 0.
		EXPECT_TRUE(s >= 0.0f && s < 1e-4f) << s;
		EXPECT_TRUE(h >= 0.0f && h <= 1.0f) << h;
	}
	EXPECT_EQ(Color(1, 1, 1).get_ok_hsl_l(), 1.0f);
	EXPECT_EQ(Color(0, 0, 0).get_ok_hsl_s(), 0.0f);
	// Out-of-range input: saturation 1.44 clamps to 1.
	EXPECT_EQ(Color(-0.1f, 0.5f, 1.2f).get_ok_hsl_s(), 1.0f);
	// Round trip through the getters.
	const Color back = Color::from_ok_hsl(sample.get_ok_hsl_h(), sample.get_ok_hsl_s(), sample.get_ok_hsl_l());
	EXPECT_NEAR(back.r, 0.2f, 1e-5f);
	EXPECT_NEAR(back.g, 0.4f, 1e-5f);
	EXPECT_NEAR(back.b, 0.6f, 1e-5f);
}

TEST(Color, Blend) {
	// An opaque colour on top hides everything below.
	EXPECT_EQ(Color(0.1f, 0.2f, 0.3f, 0.4f).blend(Color(0.9f, 0.8f, 0.7f, 1)), Color(0.9f, 0.8f, 0.7f, 1));
	// Both alphas are 0, so the output alpha is 0 too. Dividing by it would give NaN; clear black
	// is returned instead.
	EXPECT_EQ(Color(0.1f, 0.2f, 0.3f, 0).blend(Color(0.9f, 0.8f, 0.7f, 0)), Color(0, 0, 0, 0));
	// Half-transparent white over opaque black: mid grey, opaque.
	const Color mixed = Color(0, 0, 0, 1).blend(Color(1, 1, 1, 0.5f));
	EXPECT_EQ(mixed, Color(0.5f, 0.5f, 0.5f, 1));
	// Half over half: out alpha 0.75, red weighted 0.5 against 0.25.
	const Color both = Color(1, 0, 0, 0.5f).blend(Color(0, 0, 1, 0.5f));
	// The alpha is 0.5 + 0.5 * (1 - 0.5) = 0.75. Dividing the weighted colours by it returns them
	// to unmultiplied form, so red is 0.333 and blue 0.667.
	EXPECT_FLOAT_EQ(both.a, 0.75f);
	EXPECT_FLOAT_EQ(both.r, 0.25f / 0.75f);
	EXPECT_FLOAT_EQ(both.b, 0.5f / 0.75f);
	// A clear colour on top changes nothing.
	EXPECT_EQ(Color(0.25f, 0.5f, 0.75f, 0.5f).blend(Color(1, 1, 1, 0)), Color(0.25f, 0.5f, 0.75f, 0.5f));
}

TEST(Color, ClampInvertLerpAndApproximateEquality) {
	const float nan = std::nanf("");
	// NaN passes through clamp() unchanged, whereas the packing functions turn it into 0.
	const Color clamped = Color(-1, 0.5f, 2, nan).clamp();
	EXPECT_EQ(clamped.r, 0.0f);
	EXPECT_EQ(clamped.g, 0.5f);
	EXPECT_EQ(clamped.b, 1.0f);
	EXPECT_TRUE(std::isnan(clamped.a));
	// Each component has its own bounds, and alpha is limited like the others: 1 becomes 0.8.
	EXPECT_EQ(Color(0.1f, 0.5f, 0.9f, 1).clamp(Color(0.2f, 0.2f, 0.2f, 0.2f), Color(0.8f, 0.8f, 0.8f, 0.8f)), Color(0.2f, 0.5f, 0.8f, 0.8f));

	// Inverting leaves alpha alone.
	EXPECT_EQ(Color(0.25f, 0.5f, 1, 0.3f).inverted(), Color(0.75f, 0.5f, 0, 0.3f));
	EXPECT_EQ(Color(0, 0, 0, 0).lerp(Color(1, 0.5f, 2, 1), 0.5f), Color(0.5f, 0.25f, 1, 0.5f));
	// The weight is not limited to 0...1, so 2 runs past the end: 1 + (0 - 1) * 2 = -1.
	EXPECT_EQ(Color(1, 1, 1, 1).lerp(Color(0, 0, 0, 0), 2.0f), Color(-1, -1, -1, -1));

	// A purely relative tolerance would allow only 0.000005 at 0.5, so a difference of 0.000009
	// passes because of a lower limit, which the next line shows to be below 0.00002.
	EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1).is_equal_approx(Color(0.500009f, 0.5f, 0.5f, 1)));
	EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f, 1).is_equal_approx(Color(0.50002f, 0.5f, 0.5f, 1)));
	EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f, 1).is_equal_approx(Color(0.5f, 0.5f, 0.5f, 0.99f)));
	// The tolerance scales with this colour's component: 1.0 at 100000.
	EXPECT_TRUE(Color(100000, 0, 0, 1).is_equal_approx(Color(100000.9f, 0, 0, 1)));
	EXPECT_FALSE(Color(nan, 0, 0, 1).is_equal_approx(Color(nan, 0, 0, 1)));
}

TEST(Color, Arithmetic) {
	const Color a(0.5f, 0.25f, 1, 1);
	const Color b(0.25f, 0.25f, 0.5f, 0.5f);
	// Operators act on all four components, alpha included, and do not clamp, so sums can exceed
	// 1.
	EXPECT_EQ(a + b, Color(0.75f, 0.5f, 1.5f, 1.5f));
	EXPECT_EQ(a - b, Color(0.25f, 0, 0.5f, 0.5f));
	EXPECT_EQ(a * b, Color(0.125f, 0.0625f, 0.5f, 0.5f));
	EXPECT_EQ(a / b, Color(2, 1, 2, 2));
	EXPECT_EQ(a * 2.0f, 2.0f * a);
	EXPECT_EQ(a / 2.0f, Color(0.25f, 0.125f, 0.5f, 0.5f));
	EXPECT_EQ(-a, Color(-0.5f, -0.25f, -1, -1));
	// These values are exact in binary, so undoing each step returns precisely the starting
	// colour.
	Color c = a;
	c += b;
	c -= b;
	c *= 2.0f;
	c /= 2.0f;
	EXPECT_EQ(c, a);
	EXPECT_EQ(a[2], 1.0f);
	// This constructor takes the colour channels from a and replaces its alpha.
	EXPECT_EQ(Color(a, 0.3f), Color(0.5f, 0.25f, 1, 0.3f));
}
