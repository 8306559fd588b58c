// Color: packing, HSV and the OK spaces, blends, HTML codes, the named-colour table and its
// lookup map.

#include "core/math/color.h"

#include "core/errors/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/math/ok_color.h"
#include "core/string/char_utils.h"
#include "core/string/ucaps.h"
#include "core/string/ustring.h"

#include <cmath>

#include "core/math/color_names.inc"

// The count comes from the table itself, so loops and index checks follow its size; the assertion
// below stops the build when an entry is added or removed without the number being updated too.
static constexpr int NAMED_COLOR_COUNT = int(sizeof(named_colors) / sizeof(named_colors[0]));
static_assert(NAMED_COLOR_COUNT == 146);

// NaN counts as equal to NaN here, which plain == would deny, while 0.0 and -0.0 still compare
// equal.
static _FORCE_INLINE_ bool _same_value(float p_a, float p_b) {
	return p_a == p_b || (std::isnan(p_a) && std::isnan(p_b));
}

// Exact per-channel comparison without tolerance, so a colour holding NaN is still the same as its
// own copy; is_equal_approx is the one that forgives rounding.
bool Color::is_same(const Color &p_color) const {
	return _same_value(r, p_color.r) && _same_value(g, p_color.g) && _same_value(b, p_color.b) && _same_value(a, p_color.a);
}

bool Color::is_equal_approx(const Color &p_color) const {
	return Math::is_equal_approx(r, p_color.r) && Math::is_equal_approx(g, p_color.g) && Math::is_equal_approx(b, p_color.b) && Math::is_equal_approx(a, p_color.a);
}

Color::operator String() const {
	return "(" + String::num(r, 4) + ", " + String::num(g, 4) + ", " + String::num(b, 4) + ", " + String::num(a, 4) + ")";
}

/*************************************************************************/
/*  Blends                                                               */
/*************************************************************************/

static _FORCE_INLINE_ float _clamp_component(float p_value, float p_min, float p_max) {
	// The lower bound is tested first, so it wins if the bounds are crossed. A NaN value fails
	// both tests and passes through unchanged.
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

// Each channel has its own pair of bounds, alpha included.
Color Color::clamp(const Color &p_min, const Color &p_max) const {
	return Color(_clamp_component(r, p_min.r, p_max.r), _clamp_component(g, p_min.g, p_max.g), _clamp_component(b, p_min.b, p_max.b), _clamp_component(a, p_min.a, p_max.a));
}

// The sRGB transfer curve of one channel, each way.
static float color_srgb_to_linear_channel(float p_c) {
	// Below the threshold the curve is a straight line. Negative input also ends here, so pow
	// never sees a negative base. Above it, 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
	if (p_c < 0.04045f) {
		return p_c * (1.0f / 12.92f);
	}
	return Math::pow(float((double(p_c) + 0.055) * (1.0 / 1.055)), 2.4f);
}

static float color_linear_to_srgb_channel(float p_c) {
	// The threshold is the linear image of the one above: 0.04045 / 12.92 is about 0.0031308.
	// Negative values again stay on the straight part.
	if (p_c < 0.0031308f) {
		return p_c * 12.92f;
	}
	return float(1.055 * double(Math::pow(p_c, 1.0f / 2.4f)) - 0.055);
}

// Alpha is a coverage, not a light intensity, so it skips the curve in both directions.
Color Color::srgb_to_linear() const {
	return Color(color_srgb_to_linear_channel(r), color_srgb_to_linear_channel(g), color_srgb_to_linear_channel(b), a);
}

Color Color::linear_to_srgb() const {
	return Color(color_linear_to_srgb_channel(r), color_linear_to_srgb_channel(g), color_linear_to_srgb_channel(b), a);
}

// Puts p_over on top of this colour, with neither colour premultiplied by its alpha. Blue (0, 0,
// 1, 0.5) over opaque red gives sa = 0.5 and out_a = 1, hence (0.5, 0, 0.5, 1).
Color Color::blend(const Color &p_over) const {
	const float sa = 1.0f - p_over.a;
	const float out_a = a * sa + p_over.a;
	// Two fully transparent colours give a zero divisor below, so transparent black is returned in
	// place of NaN channels.
	if (out_a == 0.0f) {
		return Color(0, 0, 0, 0);
	}
	// Each channel is weighted by its own alpha, then divided by the combined alpha to return to
	// unpremultiplied form.
	return Color(
			(p_over.r * p_over.a + (r * a) * sa) / out_a,
			(p_over.g * p_over.a + (g * a) * sa) / out_a,
			(p_over.b * p_over.a + (b * a) * sa) / out_a,
			out_a);
}

/*************************************************************************/
/*  Packed integers                                                      */
/*************************************************************************/

// A component scaled to a field of p_max, rounded half away from zero (the largest float below
// 0.5 is added with the value's sign, then the sum truncated) and clamped to 0...p_max.
static uint32_t _to_field(float p_component, float p_scale, uint32_t p_max) {
	const float x = p_component * p_scale;
	// Ties still move up, because the float sum itself rounds: 0.5 x 255 = 127.5, and adding the
	// constant gives 128.0, so the field is 128. With a plain 0.5, an x just under 0.5 would sum
	// to 1.0 and wrongly become 1.
	const float rounded = std::trunc(x + std::copysign(0.4999999701976776f, x));
	if (!(rounded > 0.0f)) {
		return 0; // Negative, zero or NaN.
	}
	// Converting a float beyond the integer's range is undefined in C++, so large values and
	// infinity must be caught before the cast.
	if (rounded >= float(p_max)) {
		return p_max;
	}
	return uint32_t(rounded);
}

static _FORCE_INLINE_ uint32_t _to_byte(float p_component) {
	return _to_field(p_component, 255.0f, 255);
}

// Returns 64 bits although the field needs 16, so that the shifts by 32 and 48 in the packers
// below stay within the type's width.
static _FORCE_INLINE_ uint64_t _to_short(float p_component) {
	return _to_field(p_component, 65535.0f, 65535);
}

// In this packer and its siblings the name lists the channels from the highest bits to the lowest.
// Opaque red gives 0xFFFF0000 here and 0xFF0000FF from to_rgba32.
uint32_t Color::to_argb32() const {
	return (_to_byte(a) << 24) | (_to_byte(r) << 16) | (_to_byte(g) << 8) | _to_byte(b);
}

uint32_t Color::to_abgr32() const {
	return (_to_byte(a) << 24) | (_to_byte(b) << 16) | (_to_byte(g) << 8) | _to_byte(r);
}

uint32_t Color::to_rgba32() const {
	return (_to_byte(r) << 24) | (_to_byte(g) << 16) | (_to_byte(b) << 8) | _to_byte(a);
}

uint64_t Color::to_argb64() const {
	return (_to_short(a) << 48) | (_to_short(r) << 32) | (_to_short(g) << 16) | _to_short(b);
}

uint64_t Color::to_abgr64() const {
	return (_to_short(a) << 48) | (_to_short(b) << 32) | (_to_short(g) << 16) | _to_short(r);
}

uint64_t Color::to_rgba64() const {
	return (_to_short(r) << 48) | (_to_short(g) << 32) | (_to_short(b) << 16) | _to_short(a);
}

// Reads the layout that to_rgba32 writes, with alpha in the lowest byte. A six-digit value is
// therefore shifted by one channel: 0xFF0000 is green 1 with alpha 0, whereas opaque red is
// 0xFF0000FF.
Color Color::hex(uint32_t p_hex) {
	const float a = float(p_hex & 0xFF) / 255.0f;
	const float b = float((p_hex >> 8) & 0xFF) / 255.0f;
	const float g = float((p_hex >> 16) & 0xFF) / 255.0f;
	const float r = float((p_hex >> 24) & 0xFF) / 255.0f;
	return Color(r, g, b, a);
}

// The 16-bit counterpart of hex, matching to_rgba64.
Color Color::hex64(uint64_t p_hex) {
	const float a = float(p_hex & 0xFFFF) / 65535.0f;
	const float b = float((p_hex >> 16) & 0xFFFF) / 65535.0f;
	const float g = float((p_hex >> 32) & 0xFFFF) / 65535.0f;
	const float r = float((p_hex >> 48) & 0xFFFF) / 65535.0f;
	return Color(r, g, b, a);
}

// Nothing is clamped, so values outside 0...255 give channels outside 0...1; 510 becomes 2.0.
Color Color::from_rgba8(int64_t p_r8, int64_t p_g8, int64_t p_b8, int64_t p_a8) {
	return Color(float(p_r8) / 255.0f, float(p_g8) / 255.0f, float(p_b8) / 255.0f, float(p_a8) / 255.0f);
}

Color Color::from_rgbe9995(uint32_t p_rgbe) {
	const float r = float(p_rgbe & 0x1FF);
	const float g = float((p_rgbe >> 9) & 0x1FF);
	const float b = float((p_rgbe >> 18) & 0x1FF);
	const int e = int(p_rgbe >> 27);
	// The stored exponent has a bias of 15, and the mantissas are whole numbers of nine bits,
	// hence the further 9. Mantissa 256 with exponent 16 gives 256 x 2^-8 = 1.0.
	const float scale = std::ldexp(1.0f, e - 15 - 9);
	return Color(r * scale, g * scale, b * scale, 1.0f);
}

// Packs three channels under one shared exponent in the layout from_rgbe9995 reads. Alpha is
// dropped, negative channels become 0, and small channels lose precision beside a large one.
uint32_t Color::to_rgbe9995() const {
	// 65408 = 511 x 2^7: nine mantissa bits under the largest exponent.
	const float max_value = 65408.0f;
	const float cr = CLAMP(r, 0.0f, max_value);
	const float cg = CLAMP(g, 0.0f, max_value);
	const float cb = CLAMP(b, 0.0f, max_value);
	// The floor of 2^-16 keeps the exponent from falling below its smallest code, 0, and covers
	// black, where no channel could supply an exponent.
	const float largest = MAX(MAX(cr, cg), MAX(cb, 1.52587890625e-05f));

	// The power of two that puts the largest channel, rounded to nine significant bits, in
	// units of its ninth bit: the float additions below then round each channel to nearest.
	uint32_t largest_bits;
	__builtin_memcpy(&largest_bits, &largest, sizeof(largest_bits));
	// Adds 15 to the float's exponent field and half a unit of the ninth significant bit, then
	// clears the mantissa. If that rounding carries, the exponent rises by one, so the largest
	// channel still fits nine bits. For 1.0 the bias is 2^15.
	const uint32_t bias_bits = (largest_bits + 0x07804000u) & 0x7F800000u;
	float bias;
	__builtin_memcpy(&bias, &bias_bits, sizeof(bias));

	// At a bias of 2^15 neighbouring floats are 2^-8 apart, so a channel of 1.0 shows up as 256 in
	// the low bits of the sum. The additions must be done in single precision for those bits to
	// land there.
	float sums[3] = { cr + bias, cg + bias, cb + bias };
	uint32_t mantissas[3];
	__builtin_memcpy(mantissas, sums, sizeof(mantissas));
	// The shift leaves the low five bits of the float exponent on top, and the addition raises
	// them by two, modulo 32. A bias of 2^15 has exponent field 142, whose low five bits are 14,
	// giving 16; the floor value gives 30 + 2, which wraps to 0.
	const uint32_t exponent = ((bias_bits << 4) + 0x10000000u) >> 27;
	return (mantissas[0] & 0x1FFu) | (mantissas[1] & 0x1FFu) << 9 | (mantissas[2] & 0x1FFu) << 18 | exponent << 27;
}

/*************************************************************************/
/*  HSV                                                                  */
/*************************************************************************/

static _FORCE_INLINE_ float _min3(float p_a, float p_b, float p_c) {
	const float m = p_a < p_b ? p_a : p_b;
	return m < p_c ? m : p_c;
}

static _FORCE_INLINE_ float _max3(float p_a, float p_b, float p_c) {
	const float m = p_a > p_b ? p_a : p_b;
	return m > p_c ? m : p_c;
}

float Color::get_h() const {
	const float min = _min3(r, g, b);
	const float max = _max3(r, g, b);
	const float delta = max - min;
	// A grey has no hue; returning 0 also avoids dividing by zero.
	if (delta == 0.0f) {
		return 0.0f;
	}

	float h;
	// The exact comparison works because max is a copy of one of the channels. On a tie the
	// earlier branch wins: yellow (1, 1, 0) takes the red one and gives 1 / 6.
	if (r == max) {
		h = (g - b) / delta;
	} else if (g == max) {
		h = 2.0f + (b - r) / delta;
	} else {
		h = 4.0f + (r - g) / delta;
	}
	h /= 6.0f;
	// Only the red branch can go negative, when blue exceeds green: magenta gives -1 / 6, which
	// becomes 5 / 6. A tiny negative value can round to exactly 1.
	if (h < 0.0f) {
		h += 1.0f;
	}
	return h;
}

float Color::get_s() const {
	const float min = _min3(r, g, b);
	const float max = _max3(r, g, b);
	// Black has no saturation to measure, and the division below would be 0 / 0.
	if (max == 0.0f) {
		return 0.0f;
	}
	return (max - min) / max;
}

float Color::get_v() const {
	return _max3(r, g, b);
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	// Alpha is set first so that the early return for greys keeps it too.
	a = p_alpha;
	if (p_s == 0.0f) {
		r = g = b = p_v;
		return;
	}

	// The hue is counted in turns, so 1.0 wraps round to 0, the same red.
	const float x = std::fmod(p_h * 6.0f, 6.0f);
	const float sector = std::floor(x);
	// A NaN or infinite hue lands in sector 0; the sector is within -6...5 otherwise.
	const int i = sector == sector ? int(sector) : 0;
	// Within a sector one channel stays at p_v, one at the minimum p, and the third moves: q falls
	// from p_v to p and t rises from p to p_v. Hue 0.75 with full saturation and value gives x =
	// 4.5, sector 4, f = 0.5, hence (0.5, 0, 1).
	const float f = x - sector;
	const float p = p_v * (1.0f - p_s);
	const float q = p_v * (1.0f - p_s * f);
	const float t = p_v * (1.0f - p_s * (1.0f - f));

	switch (i) {
		case 0:
			r = p_v, g = t, b = p;
			break;
		case 1:
			r = q, g = p_v, b = p;
			break;
		case 2:
			r = p, g = p_v, b = t;
			break;
		case 3:
			r = p, g = q, b = p_v;
			break;
		case 4:
			r = t, g = p, b = p_v;
			break;
		default:
			r = p_v, g = p, b = q;
			break;
	}
}

Color Color::from_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	Color c;
	c.set_hsv(p_h, p_s, p_v, p_alpha);
	return c;
}

/*************************************************************************/
/*  OK HSL and OK HSV                                                    */
/*************************************************************************/

Color Color::from_ok_hsl(float p_h, float p_s, float p_l, float p_alpha) {
	const OkColor::Triple rgb = OkColor::okhsl_to_srgb(p_h, p_s, p_l);
	// The clamp runs on the finished colour, so p_alpha passes through it as well as the converted
	// channels.
	return Color(rgb.x, rgb.y, rgb.z, p_alpha).clamp();
}

void Color::set_ok_hsl(float p_h, float p_s, float p_l, float p_alpha) {
	*this = from_ok_hsl(p_h, p_s, p_l, p_alpha);
}

Color Color::from_ok_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	const OkColor::Triple rgb = OkColor::okhsv_to_srgb(p_h, p_s, p_v);
	return Color(rgb.x, rgb.y, rgb.z, p_alpha).clamp();
}

// An OK HSL coordinate as the getters give it: NaN read as 0, then clamped to 0...1.
static float _unit_coordinate(float p_value) {
	// NaN needs its own test, since the clamp below would let it through.
	if (std::isnan(p_value)) {
		return 0.0f;
	}
	return _clamp_component(p_value, 0.0f, 1.0f);
}

// Each of these three getters runs the whole conversion and keeps one coordinate, so reading all
// three converts three times.
float Color::get_ok_hsl_h() const {
	return _unit_coordinate(OkColor::srgb_to_okhsl(r, g, b).x);
}

float Color::get_ok_hsl_s() const {
	return _unit_coordinate(OkColor::srgb_to_okhsl(r, g, b).y);
}

float Color::get_ok_hsl_l() const {
	return _unit_coordinate(OkColor::srgb_to_okhsl(r, g, b).z);
}

/*************************************************************************/
/*  HTML codes                                                           */
/*************************************************************************/

String Color::to_html(bool p_alpha) const {
	static const char hex_digits[] = "0123456789abcdef";
	// Room for eight digits and the terminator.
	char text[9];
	int length = 0;
	const float components[4] = { r, g, b, a };
	const int count = p_alpha ? 4 : 3;
	for (int i = 0; i < count; i++) {
		// Channels outside 0...1 saturate to 00 or ff, so the text always has two digits per
		// channel. (1, 0.5, 0, 1) gives "ff8000ff", without a leading "#".
		const uint32_t v = _to_byte(components[i]);
		text[length++] = hex_digits[v >> 4];
		text[length++] = hex_digits[v & 0xF];
	}
	text[length] = 0;
	return String(text);
}

// One hexadecimal digit at an offset, or -1.
static int _parse_col4(const String &p_str, int p_ofs) {
	return hex_digit_value(p_str[p_ofs]);
}

// Two hexadecimal digits (first high) at an offset, or -1.
static int _parse_col8(const String &p_str, int p_ofs) {
	const int hi = _parse_col4(p_str, p_ofs);
	const int lo = _parse_col4(p_str, p_ofs + 1);
	// Both digits must be tested before they are combined: "1g" would otherwise give 16 - 1 = 15,
	// which looks valid.
	if (hi < 0 || lo < 0) {
		return -1;
	}
	return hi * 16 + lo;
}

// Applies the same length and digit rules as html but reports nothing, so it can be used to probe
// arbitrary text. A lone "#" fails on its length of 0.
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
		// Dividing by 15 equals doubling the digit: 8 / 15 is the same as 0x88 / 255.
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
	// A bad digit was parsed as -1 and is negative after the division, while valid digits never
	// are, so the sign alone tells them apart.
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
		// A negative index marks an empty slot and ends a probe.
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
			// On a collision the entry takes the next free slot, wrapping from 511 to 0 through
			// the mask, which only works while SLOTS is a power of two.
			while (slots[pos].index >= 0) {
				pos = (pos + 1) & (SLOTS - 1);
			}
			slots[pos].key = key;
			slots[pos].hash = h;
			slots[pos].index = i;
		}
	}

	// Expects a key already in the table's form, upper case without separators. The loop ends
	// because the table keeps empty slots, and probing stays valid because entries are never
	// removed.
	int find(const String &p_key) const {
		const uint32_t h = p_key.hash();
		uint32_t pos = h & (SLOTS - 1);
		while (slots[pos].index >= 0) {
			// Comparing the stored hash first avoids most string comparisons; the key must still
			// match, as different names can share a hash.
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

// Ignores case and the separators below, so "Alice Blue" and "alice-blue" both become ALICEBLUE. A
// failed allocation gives the same -1 as an unknown name.
int Color::find_named_color(const String &p_name) {
	// Written directly, so that no character of the text is checked (and reported) again.
	String key;
	// The key can only be as long as the name or shorter, so one allocation, with one more place
	// for the terminator, is enough for the whole loop.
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
	// Cuts the buffer to the characters kept plus the terminator; an empty key gets size 0 rather
	// than a lone terminator.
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

// HTML codes are tried before names, so "fade" is read as four hexadecimal digits. Checking
// validity first keeps html from reporting an error, and unknown text quietly gives p_default,
// unlike named.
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

// Gives the name as spelled in the table, underscores included; an index out of range reports an
// error and gives an empty string.
String Color::get_named_color_name(int p_idx) {
	FAIL_INDEX_V(p_idx, get_named_color_count(), "");
	return named_colors[p_idx].name;
}

Color Color::get_named_color(int p_idx) {
	FAIL_INDEX_V(p_idx, get_named_color_count(), Color());
	return named_colors[p_idx].color;
}
