#pragma once

// Color: an RGBA colour value of four 32-bit floats (nominal range 0 to 1, stored unchanged).
// A plain value type with no shared state apart from the named-colour table and its lookup
// map, which is built once on first use and only read afterwards (safe from any thread).
// So far it holds what text needs of it: HTML codes, named colours and the key equality.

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

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Color &p_color) const { return r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a; }
	constexpr bool operator!=(const Color &p_color) const { return !(*this == p_color); }
	/// Key equality: each component equal, or NaN on both sides.
	bool is_same(const Color &p_color) const;
	/// "(" + r, g, b, a joined by ", " + ")", each with `String::num` to 4 decimals.
	operator String() const;

	// ---- HTML codes and named colours (color.cpp) ------------------------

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
