// Color: HTML codes, the named-colour table and its lookup map.

#include "core/math/color.h"

#include "core/errors/error_macros.h"
#include "core/string/char_utils.h"
#include "core/string/ucaps.h"
#include "core/string/ustring.h"

#include <cmath>

#include "core/math/color_names.inc"

static constexpr int NAMED_COLOR_COUNT = int(sizeof(named_colors) / sizeof(named_colors[0]));
static_assert(NAMED_COLOR_COUNT == 146);

static _FORCE_INLINE_ bool _same_value(float p_a, float p_b) {
	return p_a == p_b || (std::isnan(p_a) && std::isnan(p_b));
}

bool Color::is_same(const Color &p_color) const {
	return _same_value(r, p_color.r) && _same_value(g, p_color.g) && _same_value(b, p_color.b) && _same_value(a, p_color.a);
}

Color::operator String() const {
	return "(" + String::num(r, 4) + ", " + String::num(g, 4) + ", " + String::num(b, 4) + ", " + String::num(a, 4) + ")";
}

/*************************************************************************/
/*  HTML codes                                                           */
/*************************************************************************/

// One hexadecimal digit at an offset, or -1.
static int _parse_col4(const String &p_str, int p_ofs) {
	return hex_digit_value(p_str[p_ofs]);
}

// Two hexadecimal digits (first high) at an offset, or -1.
static int _parse_col8(const String &p_str, int p_ofs) {
	const int hi = _parse_col4(p_str, p_ofs);
	const int lo = _parse_col4(p_str, p_ofs + 1);
	if (hi < 0 || lo < 0) {
		return -1;
	}
	return hi * 16 + lo;
}

bool Color::html_is_valid(const String &p_color) {
	String color = p_color;
	if (color.is_empty()) {
		return false;
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}
	const int len = color.length();
	if (len != 3 && len != 4 && len != 6 && len != 8) {
		return false;
	}
	for (const char32_t c : color) {
		if (!is_hex_digit(c)) {
			return false;
		}
	}
	return true;
}

Color Color::html(const String &p_rgba) {
	String color = p_rgba;
	if (color.is_empty()) {
		return Color();
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}

	bool alpha = false;
	bool shorthand = false;
	switch (color.length()) {
		case 3:
			shorthand = true;
			break;
		case 4:
			shorthand = true;
			alpha = true;
			break;
		case 6:
			break;
		case 8:
			alpha = true;
			break;
		default:
			FAIL_ALWAYS_V_MSG(Color(), "Invalid color code: " + p_rgba + ".");
	}

	float r, g, b, a = 1.0f;
	if (shorthand) {
		r = _parse_col4(color, 0) / 15.0f;
		g = _parse_col4(color, 1) / 15.0f;
		b = _parse_col4(color, 2) / 15.0f;
		if (alpha) {
			a = _parse_col4(color, 3) / 15.0f;
		}
	} else {
		r = _parse_col8(color, 0) / 255.0f;
		g = _parse_col8(color, 2) / 255.0f;
		b = _parse_col8(color, 4) / 255.0f;
		if (alpha) {
			a = _parse_col8(color, 6) / 255.0f;
		}
	}
	FAIL_IF_V_MSG(r < 0.0f, Color(), "Invalid color code: " + p_rgba + ".");
	FAIL_IF_V_MSG(g < 0.0f, Color(), "Invalid color code: " + p_rgba + ".");
	FAIL_IF_V_MSG(b < 0.0f, Color(), "Invalid color code: " + p_rgba + ".");
	FAIL_IF_V_MSG(a < 0.0f, Color(), "Invalid color code: " + p_rgba + ".");
	return Color(r, g, b, a);
}

/*************************************************************************/
/*  Named colours                                                        */
/*************************************************************************/

namespace {

// Open-addressing map from a name without "_" (ALICEBLUE) to its table index, built once.
class NamedColorMap {
	static constexpr uint32_t SLOTS = 512; // A power of two well above the 146 keys.
	struct Slot {
		String key;
		uint32_t hash = 0;
		int index = -1;
	};
	Slot slots[SLOTS];

public:
	NamedColorMap() {
		for (int i = 0; i < NAMED_COLOR_COUNT; i++) {
			String key;
			for (const char *c = named_colors[i].name; *c; c++) {
				if (*c != '_') {
					key += char32_t(*c);
				}
			}
			const uint32_t h = key.hash();
			uint32_t pos = h & (SLOTS - 1);
			while (slots[pos].index >= 0) {
				pos = (pos + 1) & (SLOTS - 1);
			}
			slots[pos].key = key;
			slots[pos].hash = h;
			slots[pos].index = i;
		}
	}

	int find(const String &p_key) const {
		const uint32_t h = p_key.hash();
		uint32_t pos = h & (SLOTS - 1);
		while (slots[pos].index >= 0) {
			if (slots[pos].hash == h && slots[pos].key == p_key) {
				return slots[pos].index;
			}
			pos = (pos + 1) & (SLOTS - 1);
		}
		return -1;
	}
};

const NamedColorMap &_named_color_map() {
	// Built on first use; the language makes the initialisation once-only across threads.
	static const NamedColorMap map;
	return map;
}

} // namespace

int Color::find_named_color(const String &p_name) {
	// Written directly, so that no character of the text is checked (and reported) again.
	String key;
	if (key.resize_uninitialized(int64_t(p_name.length()) + 1) != OK) {
		return -1;
	}
	char32_t *dst = key.ptrw();
	int key_length = 0;
	for (const char32_t c : p_name) {
		if (c == ' ' || c == '-' || c == '_' || c == '\'' || c == '.') {
			continue;
		}
		dst[key_length++] = _find_upper(c);
	}
	dst[key_length] = 0;
	key.resize_uninitialized(key_length == 0 ? 0 : int64_t(key_length) + 1);
	return _named_color_map().find(key);
}

Color Color::named(const String &p_name) {
	const int idx = find_named_color(p_name);
	if (idx == -1) {
		FAIL_ALWAYS_V_MSG(Color(), "Invalid color name: " + p_name + ".");
	}
	return named_colors[idx].color;
}

Color Color::from_string(const String &p_string, const Color &p_default) {
	if (html_is_valid(p_string)) {
		return html(p_string);
	}
	const int idx = find_named_color(p_string);
	if (idx >= 0) {
		return named_colors[idx].color;
	}
	return p_default;
}

int Color::get_named_color_count() {
	return NAMED_COLOR_COUNT;
}

String Color::get_named_color_name(int p_idx) {
	FAIL_INDEX_V(p_idx, get_named_color_count(), "");
	return named_colors[p_idx].name;
}

Color Color::get_named_color(int p_idx) {
	FAIL_INDEX_V(p_idx, get_named_color_count(), Color());
	return named_colors[p_idx].color;
}
