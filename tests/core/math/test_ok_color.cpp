/*
 * Checks the OkColor conversions between sRGB, linear sRGB, Oklab, OK HSL and OK HSV, along with
 * the toe curve and its inverse. The table tests feed each input triple to a conversion and
 * compare x, y and z with stored numbers, through expect_near3 within a tolerance or through
 * float_bits down to the last bit. The other tests cover inputs with no defined hue or saturation,
 * the switch at saturation 0.8, and sRGB colours sent through both spaces and back. The tests
 * share helpers but no state, so they can run in any order.
 */
#include "core/math/ok_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// name is used just to label failures; in goes to the conversion as three arguments, and out holds
// the expected x, y and z.
struct Row {
	const char *name;
	float in[3];
	float out[3];
};

// An absolute bound, not a relative one: floats just above 1 are about 1.19e-7 apart, so it allows
// some 16 steps there. Expected values such as 9.6e-8 are smaller than the bound, so a plain 0
// passes for them too.
constexpr float TOL = 2e-6f;

// Taking the expected values as a reference to an array of three lets callers pass a braced list
// directly. EXPECT_NEAR does not stop the test, so one wrong component does not hide the other
// two. A tolerance of 0 demands equal values, and a NaN on either side fails.
void expect_near3(const OkColor::Triple &p_got, const float (&p_want)[3], float p_tol) {
	EXPECT_NEAR(p_got.x, p_want[0], p_tol);
	EXPECT_NEAR(p_got.y, p_want[1], p_tol);
	EXPECT_NEAR(p_got.z, p_want[2], p_tol);
}

// Copies the bytes with memcpy because reading a float through an integer pointer would break the
// aliasing rules. 1.0f gives 0x3F800000, and the next float up gives 0x3F800001.
uint32_t float_bits(float p_value) {
	uint32_t b;
	std::memcpy(&b, &p_value, sizeof(b));
	return b;
}

} // namespace

// The inputs here are linear light, unlike the gamma-encoded sRGB of the later tables. The last
// row is the linear form of (0.2, 0.4, 0.6), which those tables use as well.
TEST(OkColor, OklabOfPrimaries) {
	const Row rows[] = {
		{ "red", { 1, 0, 0 }, { 0.6279554f, 0.2248631f, 0.1258463f } },
		{ "green", { 0, 1, 0 }, { 0.8664396f, -0.2338874f, 0.1794985f } },
		{ "blue", { 0, 0, 1 }, { 0.4520137f, -0.03245696f, -0.3115281f } },
		{ "white", { 1, 1, 1 }, { 1.0f, 0.0f, 5.960464e-08f } },
		{ "yellow", { 1, 1, 0 }, { 0.9679826f, -0.07136920f, 0.1985697f } },
		{ "magenta", { 1, 0, 1 }, { 0.7016738f, 0.2745663f, -0.1691561f } },
		{ "linear of (0.2, 0.4, 0.6)", { 0.03310476f, 0.1328683f, 0.3185468f }, { 0.4993145f, -0.03304341f, -0.09296662f } },
	};
	for (const Row &row : rows) {
		// The comparisons sit in a helper, so without the trace a failure would not tell which row
		// it came from.
		SCOPED_TRACE(row.name);
		expect_near3(OkColor::linear_srgb_to_oklab(row.in[0], row.in[1], row.in[2]), row.out, TOL);
	}
	// And back.
	const OkColor::Triple lab = OkColor::linear_srgb_to_oklab(0.03310476f, 0.1328683f, 0.3185468f);
	// The inverse starts from the computed Oklab value, not the rounded table entry, so the bound
	// covers the error of both directions together.
	expect_near3(OkColor::oklab_to_linear_srgb(lab.x, lab.y, lab.z), { 0.03310476f, 0.1328683f, 0.3185468f }, TOL);
}

// The end points must be hit exactly, while the bend between them is pinned by bits: toe(0.5) is
// about 0.4211 and toe_inv(0.5) about 0.5688.
TEST(OkColor, ToeValues) {
	EXPECT_EQ(OkColor::toe(1.0f), 1.0f);
	EXPECT_EQ(OkColor::toe_inv(1.0f), 1.0f);
	EXPECT_EQ(OkColor::toe(0.0f), 0.0f);
	EXPECT_EQ(float_bits(OkColor::toe(0.5f)), 0x3ED79FBCu);
	EXPECT_EQ(float_bits(OkColor::toe_inv(0.5f)), 0x3F119F62u);
}

// Results are not clamped: magenta gives a saturation of 1.000039 and the out of range input
// 1.439645. White has no row, as its saturation here is NaN and would fail a tolerance check.
TEST(OkColor, SrgbToOkhslMatchesReference) {
	const Row rows[] = {
		{ "red", { 1, 0, 0 }, { 0.08120525f, 1.000000f, 0.5680847f } },
		{ "green", { 0, 1, 0 }, { 0.3958203f, 1.000000f, 0.8445289f } },
		{ "blue", { 0, 0, 1 }, { 0.7334778f, 1.000000f, 0.3665653f } },
		{ "(0.2, 0.4, 0.6)", { 0.2f, 0.4f, 0.6f }, { 0.6956475f, 0.6170649f, 0.4203582f } },
		{ "yellow", { 1, 1, 0 }, { 0.3049147f, 1.000000f, 0.9627044f } },
		{ "cyan", { 0, 1, 1 }, { 0.5410249f, 0.9999999f, 0.8898483f } },
		{ "magenta, saturation above 1", { 1, 0, 1 }, { 0.9121206f, 1.000039f, 0.6532987f } },
		{ "out of range input", { -0.1f, 0.5f, 1.2f }, { 0.7214221f, 1.439645f, 0.5960439f } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		expect_near3(OkColor::srgb_to_okhsl(row.in[0], row.in[1], row.in[2]), row.out, TOL);
	}
}

// White does have a row here, since its OK HSV saturation comes out as a tiny number and not NaN.
// The saturated primaries reach a value of about 1, where their OK HSL lightness differs from hue
// to hue.
TEST(OkColor, SrgbToOkhsvMatchesReference) {
	const Row rows[] = {
		{ "red", { 1, 0, 0 }, { 0.08120525f, 1.000000f, 1.000000f } },
		{ "green", { 0, 1, 0 }, { 0.3958203f, 1.000000f, 0.9999999f } },
		{ "blue", { 0, 0, 1 }, { 0.7334778f, 0.9999911f, 0.9999998f } },
		{ "white", { 1, 1, 1 }, { 0.2500000f, 1.652651e-07f, 1.000000f } },
		{ "(0.2, 0.4, 0.6)", { 0.2f, 0.4f, 0.6f }, { 0.6956475f, 0.7084258f, 0.6156298f } },
		{ "yellow", { 1, 1, 0 }, { 0.3049147f, 0.9999999f, 1.000000f } },
		{ "cyan", { 0, 1, 1 }, { 0.5410249f, 0.9999980f, 1.000000f } },
		{ "magenta", { 1, 0, 1 }, { 0.9121206f, 1.000122f, 1.000000f } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		expect_near3(OkColor::srgb_to_okhsv(row.in[0], row.in[1], row.in[2]), row.out, TOL);
	}
}

TEST(OkColor, BitExactWithTheReferenceArithmetic) {
	// Float steps in the published order, no contraction, the C library's float functions: every
	// bit agrees with the reference build (NaN saturation of white is left out).
	struct BitRow {
		// One input with the expected bit patterns of both conversions. 0x3F800001 is one step
		// above 1, which TOL would accept as 1 but this test does not.
		float in[3];
		uint32_t hsl[3];
		uint32_t hsv[3];
	};
	const BitRow rows[] = {
		{ { 1, 0, 0 }, { 0x3DA64EF0, 0x3F800001, 0x3F116DFF }, { 0x3DA64EF0, 0x3F800003, 0x3F800000 } },
		{ { 0, 1, 0 }, { 0x3ECAA8F6, 0x3F800001, 0x3F58330C }, { 0x3ECAA8F6, 0x3F800004, 0x3F7FFFFE } },
		{ { 0, 0, 1 }, { 0x3F3BC534, 0x3F800000, 0x3EBBAE73 }, { 0x3F3BC534, 0x3F7FFF6B, 0x3F7FFFFD } },
		{ { 0.5f, 0.5f, 0.5f }, { 0x00000000, 0x3526B872, 0x3F08A47B }, { 0x00000000, 0x3532C427, 0x3F08A47F } },
		{ { 0.2f, 0.4f, 0.6f }, { 0x3F3215F4, 0x3F1DF7F7, 0x3ED73930 }, { 0x3F3215F4, 0x3F355B64, 0x3F1D99EA } },
	};
	for (const BitRow &row : rows) {
		SCOPED_TRACE(testing::Message() << "(" << row.in[0] << ", " << row.in[1] << ", " << row.in[2] << ")");
		const OkColor::Triple hsl = OkColor::srgb_to_okhsl(row.in[0], row.in[1], row.in[2]);
		const OkColor::Triple hsv = OkColor::srgb_to_okhsv(row.in[0], row.in[1], row.in[2]);
		EXPECT_EQ(float_bits(hsl.x), row.hsl[0]);
		EXPECT_EQ(float_bits(hsl.y), row.hsl[1]);
		EXPECT_EQ(float_bits(hsl.z), row.hsl[2]);
		EXPECT_EQ(float_bits(hsv.x), row.hsv[0]);
		EXPECT_EQ(float_bits(hsv.y), row.hsv[1]);
		EXPECT_EQ(float_bits(hsv.z), row.hsv[2]);
	}
	// White is checked apart from the table, for OK HSV alone: hue 0.25, saturation about 1.65e-7
	// and value 1.
	const OkColor::Triple white = OkColor::srgb_to_okhsv(1, 1, 1);
	EXPECT_EQ(float_bits(white.x), 0x3E800000u);
	EXPECT_EQ(float_bits(white.y), 0x343173BAu);
	EXPECT_EQ(float_bits(white.z), 0x3F800000u);
}

TEST(OkColor, ForwardConversionsMatchReference) {
	// Each input triple is read twice, once as OK HSL and once as OK HSV, so one row carries two
	// unrelated expected colours. Hues 1.25 and -0.75 share their results because they lie a whole
	// number of turns apart.
	struct Forward {
		float in[3];
		float hsl[3];
		float hsv[3];
	};
	const Forward rows[] = {
		{ { 0, 0.5f, 0.5f }, { 0.6670346f, 0.3513899f, 0.4561521f }, { 0.4795369f, 0.2643225f, 0.3337655f } },
		{ { 0.25f, 1, 0.5f }, { 0.5710069f, 0.4504380f, 0.0f }, { 0.4754610f, 0.3732942f, 9.626150e-08f } },
		{ { 0.5f, 0.9f, 0.7f }, { 0.1553634f, 0.7733756f, 0.6840060f }, { 0.1254984f, 0.6758748f, 0.5968081f } },
		{ { 0.75f, 0.5f, 0.5f }, { 0.3743415f, 0.4517881f, 0.7049068f }, { 0.2427836f, 0.2989532f, 0.4849779f } },
		{ { 1.0f / 3.0f, 1, 0.5f }, { 0.4291411f, 0.5084123f, 0.0f }, { 0.3961686f, 0.4700414f, -9.626150e-08f } },
		{ { 0.6f, 0.3f, 0.2f }, { 0.1204841f, 0.1945367f, 0.2139739f }, { 0.1133296f, 0.1716313f, 0.1871080f } },
		{ { 0.3f, 0, 0.5f }, { 0.4661809f, 0.4661808f, 0.4661808f }, { 0.4661809f, 0.4661808f, 0.4661808f } },
		{ { 0.3f, 0.7f, 1 }, { 1, 1, 1 }, { 0.9999998f, 0.9862192f, 0.3747435f } },
		{ { 0.1f, 1, 1 }, { 1, 1, 1 }, { 0.9999999f, 0.2829556f, -9.626150e-07f } },
		{ { 1.25f, 0.5f, 0.5f }, { 0.5325013f, 0.4598291f, 0.2601233f }, { 0.4721813f, 0.4061270f, 0.2243015f } },
		{ { -0.75f, 0.5f, 0.5f }, { 0.5325013f, 0.4598291f, 0.2601233f }, { 0.4721813f, 0.4061270f, 0.2243015f } },
		{ { 0.75f, 0.9f, 0.9f }, { 0.8487378f, 0.8866604f, 0.9929041f }, { NAN, NAN, NAN } }, // OK HSL only.
		{ { 0.75f, 0.5f, 0.9f }, { 0.8619258f, 0.8874045f, 0.9580757f }, { 0.4675223f, 0.5660833f, 0.8925017f } },
	};
	for (const Forward &row : rows) {
		SCOPED_TRACE(testing::Message() << "(" << row.in[0] << ", " << row.in[1] << ", " << row.in[2] << ")");
		expect_near3(OkColor::okhsl_to_srgb(row.in[0], row.in[1], row.in[2]), row.hsl, TOL);
		// A NaN in the first OK HSV slot marks a row without an OK HSV expectation. It has to be
		// skipped, as no result is near NaN.
		if (!std::isnan(row.hsv[0])) {
			expect_near3(OkColor::okhsv_to_srgb(row.in[0], row.in[1], row.in[2]), row.hsv, TOL);
		}
	}
}

TEST(OkColor, DegenerateInputs) {
	// NaN spreads through arithmetic, so getting exact white and black below shows that hue and
	// saturation do not enter those results.
	const float nan = std::nanf("");
	// The lightness shortcuts ignore hue and saturation, NaN included.
	expect_near3(OkColor::okhsl_to_srgb(nan, nan, 1.0f), { 1, 1, 1 }, 0);
	expect_near3(OkColor::okhsl_to_srgb(nan, nan, 0.0f), { 0, 0, 0 }, 0);
	// Value 0 in OK HSV divides zero by zero.
	const OkColor::Triple black = OkColor::okhsv_to_srgb(0.3f, 0.7f, 0.0f);
	EXPECT_TRUE(std::isnan(black.x) && std::isnan(black.y) && std::isnan(black.z));
	// Black has no hue direction: saturation NaN; white has L exactly 1.
	EXPECT_TRUE(std::isnan(OkColor::srgb_to_okhsl(0, 0, 0).y));
	const OkColor::Triple white = OkColor::srgb_to_okhsl(1, 1, 1);
	EXPECT_EQ(white.x, 0.25f);
	EXPECT_TRUE(std::isnan(white.y));
	EXPECT_EQ(white.z, 1.0f);
	// Continuity across the mid saturation.
	const OkColor::Triple at = OkColor::okhsl_to_srgb(0.4f, 0.8f, 0.6f);
	// 0.79999995f is the float just below 0.8f, so the two calls straddle the switch by a single
	// step and the colours may differ by at most 1e-6.
	const OkColor::Triple below = OkColor::okhsl_to_srgb(0.4f, 0.79999995f, 0.6f);
	expect_near3(below, { at.x, at.y, at.z }, 1e-6f);
}

TEST(OkColor, RoundTripsStayClose) {
	// A grid of sRGB inputs through both spaces and back; the blue-primary hue (0, 0, x) is left
	// out, as its maximum saturation sits on a knife edge between two estimates.
	float worst = 0.0f;
	// Nine steps per channel give 729 inputs. Skipping the nine with no red and green, and the
	// eight remaining greys, leaves 712.
	for (int ri = 0; ri <= 8; ri++) {
		for (int gi = 0; gi <= 8; gi++) {
			for (int bi = 0; bi <= 8; bi++) {
				// This also drops black, whose saturation is NaN.
				if (ri == 0 && gi == 0) {
					continue;
				}
				if ((ri == gi && gi == bi)) {
					continue; // Greys have no stable hue.
				}
				// Eighths are exact in float, so the inputs carry no rounding of their own.
				const float in[3] = { ri / 8.0f, gi / 8.0f, bi / 8.0f };
				const OkColor::Triple hsl = OkColor::srgb_to_okhsl(in[0], in[1], in[2]);
				const OkColor::Triple back_l = OkColor::okhsl_to_srgb(hsl.x, hsl.y, hsl.z);
				const OkColor::Triple hsv = OkColor::srgb_to_okhsv(in[0], in[1], in[2]);
				const OkColor::Triple back_v = OkColor::okhsv_to_srgb(hsv.x, hsv.y, hsv.z);
				const float got[6] = { back_l.x, back_l.y, back_l.z, back_v.x, back_v.y, back_v.z };
				for (int i = 0; i < 6; i++) {
					// The first three entries came back through OK HSL and the last three through
					// OK HSV; i % 3 pairs both halves with the same input channels.
					worst = std::fmax(worst, std::fabs(got[i] - in[i % 3]));
				}
			}
		}
	}
	EXPECT_LT(worst, 1e-4f);
}
