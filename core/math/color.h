#pragma once

// Color: an RGBA colour value of four 32-bit floats (nominal range 0 to 1, stored unchanged).
// A plain value type with no shared state apart from the named-colour table and its lookup
// map, which is built once on first use and only read afterwards (safe from any thread).
// Conversions to and from HSV, OK HSL, OK HSV, packed integers, HTML codes, RGBE and names;
// blends and comparisons.

#include "core/templates/hashfuncs.h"
#include "core/typedefs.h"

class String;

struct Color {
	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
	float a = 1.0f;

	constexpr Color() = default;
	constexpr Color(float p_r, float p_g, float p_b, float p_a = 1.0f) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}
	/// This colour with another alpha.
	constexpr Color(const Color &p_color, float p_a) :
			r(p_color.r), g(p_color.g), b(p_color.b), a(p_a) {}

	/// Components by index: 0 r, 1 g, 2 b, 3 a.
	_FORCE_INLINE_ float &operator[](int p_idx) { return (&r)[p_idx]; }
	_FORCE_INLINE_ const float &operator[](int p_idx) const { return (&r)[p_idx]; }

	// ---- Component-wise arithmetic (alpha included) ------------------------

	constexpr Color operator+(const Color &p_color) const { return Color(r + p_color.r, g + p_color.g, b + p_color.b, a + p_color.a); }
	constexpr Color operator-(const Color &p_color) const { return Color(r - p_color.r, g - p_color.g, b - p_color.b, a - p_color.a); }
	constexpr Color operator*(const Color &p_color) const { return Color(r * p_color.r, g * p_color.g, b * p_color.b, a * p_color.a); }
	constexpr Color operator/(const Color &p_color) const { return Color(r / p_color.r, g / p_color.g, b / p_color.b, a / p_color.a); }
	constexpr Color operator*(float p_scalar) const { return Color(r * p_scalar, g * p_scalar, b * p_scalar, a * p_scalar); }
	constexpr Color operator/(float p_scalar) const { return Color(r / p_scalar, g / p_scalar, b / p_scalar, a / p_scalar); }
	constexpr Color operator-() const { return Color(-r, -g, -b, -a); }
	Color &operator+=(const Color &p_color) { return *this = *this + p_color; }
	Color &operator-=(const Color &p_color) { return *this = *this - p_color; }
	Color &operator*=(const Color &p_color) { return *this = *this * p_color; }
	Color &operator/=(const Color &p_color) { return *this = *this / p_color; }
	Color &operator*=(float p_scalar) { return *this = *this * p_scalar; }
	Color &operator/=(float p_scalar) { return *this = *this / p_scalar; }

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Color &p_color) const { return r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a; }
	constexpr bool operator!=(const Color &p_color) const { return !(*this == p_color); }
	/// Component-wise lexicographic: r, then g, b and a (the order packed colour arrays sort by).
	constexpr bool operator<(const Color &p_color) const {
		if (r != p_color.r) {
			return r < p_color.r;
		}
		if (g != p_color.g) {
			return g < p_color.g;
		}
		if (b != p_color.b) {
			return b < p_color.b;
		}
		return a < p_color.a;
	}
	/// Key equality: each component equal, or NaN on both sides.
	bool is_same(const Color &p_color) const;
	/// Each component approximately equal (the tolerance scales with this colour's component).
	bool is_equal_approx(const Color &p_color) const;
	/// "(" + r, g, b, a joined by ", " + ")", each with `String::num` to 4 decimals.
	operator String() const;

	// ---- Blends --------------------------------------------------------------

	/// Per component: below min gives min, above max gives max; a NaN component stays NaN.
	Color clamp(const Color &p_min = Color(0, 0, 0, 0), const Color &p_max = Color(1, 1, 1, 1)) const;
	/// (1 - r, 1 - g, 1 - b, a).
	constexpr Color inverted() const { return Color(1.0f - r, 1.0f - g, 1.0f - b, a); }
	/// Linear interpolation of all four components.
	constexpr Color lerp(const Color &p_to, float p_weight) const {
		return Color(r + (p_to.r - r) * p_weight, g + (p_to.g - g) * p_weight, b + (p_to.b - b) * p_weight, a + (p_to.a - a) * p_weight);
	}
	/// `p_over` drawn on top of this colour ("over" compositing); (0, 0, 0, 0) when both are clear.
	Color blend(const Color &p_over) const;
	/// r, g and b moved towards white (lightened) or black (darkened) by the amount, alpha kept;
	/// nothing is clamped.
	constexpr Color lightened(float p_amount) const { return Color(r + (1.0f - r) * p_amount, g + (1.0f - g) * p_amount, b + (1.0f - b) * p_amount, a); }
	constexpr Color darkened(float p_amount) const { return Color(r * (1.0f - p_amount), g * (1.0f - p_amount), b * (1.0f - p_amount), a); }
	/// Relative luminance of linear r, g, b (Rec. 709 weights): white gives 1.
	constexpr float get_luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
	/// r, g and b decoded from (encoded to) the sRGB transfer curve; alpha kept.
	Color srgb_to_linear() const;
	Color linear_to_srgb() const;

	// ---- Packed integers ---------------------------------------------------
	// Each component is scaled to the field (255 or 65535), rounded half away from zero and
	// clamped to the field, so an out-of-range component never spills into its neighbours
	// (NaN packs as 0).

	uint32_t to_argb32() const;
	uint32_t to_abgr32() const;
	uint32_t to_rgba32() const;
	uint64_t to_argb64() const;
	uint64_t to_abgr64() const;
	uint64_t to_rgba64() const;
	/// From RGBA bytes, r in the top byte.
	static Color hex(uint32_t p_hex);
	/// From RGBA 16-bit fields, r in the top field.
	static Color hex64(uint64_t p_hex);
	/// Each integer divided by 255, no clamping.
	static Color from_rgba8(int64_t p_r8, int64_t p_g8, int64_t p_b8, int64_t p_a8 = 255);
	/// From shared-exponent RGBE 9-9-9-5 (r in the low bits, exponent in the top five).
	static Color from_rgbe9995(uint32_t p_rgbe);
	/// To that word: r, g and b clamped to 0...65408 and rounded to nine bits under the shared
	/// exponent of the largest (alpha is ignored).
	uint32_t to_rgbe9995() const;

	// ---- HSV, OK HSL and OK HSV -----------------------------------------------

	/// Hue in 0...1 (0 for greys).
	float get_h() const;
	/// Saturation (0 for black).
	float get_s() const;
	/// Value: the largest of r, g and b.
	float get_v() const;
	/// Sets all four components from hue (turns; 1 wraps to 0, negative hues are not wrapped),
	/// saturation, value and alpha.
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0f);
	static Color from_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0f);

	/// From OK HSL, all four components clamped to 0...1 (a NaN stays NaN).
	static Color from_ok_hsl(float p_h, float p_s, float p_l, float p_alpha = 1.0f);
	void set_ok_hsl(float p_h, float p_s, float p_l, float p_alpha = 1.0f);
	/// From OK HSV, clamped as `from_ok_hsl`.
	static Color from_ok_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0f);
	/// OK HSL coordinates of r, g, b, each clamped to 0...1 with NaN read as 0.
	float get_ok_hsl_h() const;
	float get_ok_hsl_s() const;
	float get_ok_hsl_l() const;

	// ---- HTML codes and named colours (color.cpp) ------------------------

	/// Six lower-case hex digits for r, g, b (eight with alpha), each component clamped; no "#".
	String to_html(bool p_alpha = true) const;

	/// True for 3, 4, 6 or 8 hexadecimal digits after one optional "#". Never reports.
	static bool html_is_valid(const String &p_color);
	/// The colour of an HTML code ("#rgb", "rgba", "#rrggbb", "rrggbbaa"); Color() and a report
	/// for a bad code, Color() silently for the empty text.
	static Color html(const String &p_rgba);
	/// Index of a named colour (spaces, "-", "_", "'" and "." ignored, any case), or -1.
	static int find_named_color(const String &p_name);
	/// The named colour; Color() and a report for an unknown name.
	static Color named(const String &p_name);
	/// The HTML code when valid, else the named colour, else `p_default`. Never reports.
	static Color from_string(const String &p_string, const Color &p_default);
	static int get_named_color_count();
	/// The table name ("ALICE_BLUE" for 0); the empty string and a report outside the table.
	static String get_named_color_name(int p_idx);
	/// The table colour; Color() and a report outside the table.
	static Color get_named_color(int p_idx);
};

constexpr Color operator*(float p_scalar, const Color &p_color) {
	return p_color * p_scalar;
}

_FORCE_INLINE_ uint32_t HashMapHasherDefault::hash(const Color &p_color) {
	uint32_t h = HASH_MURMUR3_SEED;
	h = murmur3_step32(hash_float_word(p_color.r), h);
	h = murmur3_step32(hash_float_word(p_color.g), h);
	h = murmur3_step32(hash_float_word(p_color.b), h);
	h = murmur3_step32(hash_float_word(p_color.a), h);
	return murmur3_finalize32(h);
}

template <>
struct HashMapComparatorDefault<Color> {
	static _FORCE_INLINE_ bool compare(const Color &p_lhs, const Color &p_rhs) { return p_lhs.is_same(p_rhs); }
};
