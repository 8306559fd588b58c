// OK HSL and OK HSV: the sRGB transfer curve, Oklab, the gamut cusp and boundary, and the four
// conversions. Every step is a single float operation in the order written: the grouping of the
// sums and products is deliberate and must not be "simplified".

#include "core/math/ok_color.h"

#include <cfloat>
#include <cmath>

namespace OkColor {

namespace {

constexpr float PI_F = 3.14159274f;
constexpr float TAU_F = 6.2831854820251465f;

constexpr float TOE_K1 = 0.206f;
constexpr float TOE_K2 = 0.03f;
// This ratio makes the toe curve keep its end point: (1 + K1) / (K3 * (1 + K2)) is 1, so `toe` and
// `toe_inv` both map 1 to 1, up to rounding.
constexpr float TOE_K3 = (1.0f + TOE_K1) / (1.0f + TOE_K2);

// A lightness and chroma at a fixed hue; here it carries the cusp, the tip of the roughly
// triangular gamut slice.
struct LC {
	float l = 0.0f;
	float c = 0.0f;
};

// A cusp as two slopes, s = C / L seen from black and t = C / (1 - L) seen from white, so the
// triangle's chroma at L is min(L * s, (1 - L) * t).
struct ST {
	float s = 0.0f;
	float t = 0.0f;
};

// Anchors of the OK HSL saturation curve at one lightness and hue: c_0 is the slope at saturation
// 0, c_mid the chroma at 0.8 and c_max the chroma at 1.
struct Cs {
	float c_0 = 0.0f;
	float c_mid = 0.0f;
	float c_max = 0.0f;
};

// sRGB to linear for one channel. Negative inputs take the straight segment, so `pow` never gets a
// negative base.
float _decode(float p_x) {
	if (p_x > 0.04045f) {
		return std::pow((p_x + 0.055f) / 1.055f, 2.4f);
	}
	return p_x / 12.92f;
}

// Linear to sRGB for one channel. Nothing is clamped: a channel slightly below 0 stays on the
// straight segment and comes out negative instead of NaN.
float _encode(float p_x) {
	if (p_x <= 0.0031308f) {
		return 12.92f * p_x;
	}
	return 1.055f * std::pow(p_x, 0.416666657f) - 0.055f;
}

// The three direction factors: how l', m' and s' change with chroma along the hue (a', b').
struct Direction {
	float k_l;
	float k_m;
	float k_s;

	// These are the a and b coefficients of the first step in `oklab_to_linear_srgb`, so l' = L +
	// C * k_l. C is the chroma only if (a', b') has unit length.
	Direction(float p_a, float p_b) :
			k_l(0.3963377774f * p_a + 0.2158037573f * p_b),
			k_m(-0.1055613458f * p_a - 0.0638541728f * p_b),
			k_s(-0.0894841775f * p_a - 1.2914855480f * p_b) {}
};

// The largest S = C / L inside sRGB at the hue (a', b'): a polynomial estimate of the channel that
// reaches zero first, refined by one Halley step.
float _compute_max_saturation(float p_a, float p_b) {
	float k0, k1, k2, k3, k4, wl, wm, ws;
	// Picks the channel that reaches zero first: red, green, else blue. For (-1, 0) the first sum
	// is 1.88, so red; for (0, 1) both sums are negative, so blue. The wl, wm, ws set here must
	// equal that channel's row in `oklab_to_linear_srgb`.
	if (-1.88170328f * p_a - 0.80936493f * p_b > 1.0f) {
		k0 = 1.19086277f;
		k1 = 1.76576728f;
		k2 = 0.59662641f;
		k3 = 0.75515197f;
		k4 = 0.56771245f;
		wl = 4.0767416621f;
		wm = -3.3077115913f;
		ws = 0.2309699292f;
	} else if (1.81444104f * p_a - 1.19445276f * p_b > 1.0f) {
		k0 = 0.73956515f;
		k1 = -0.45954404f;
		k2 = 0.08285427f;
		k3 = 0.12541070f;
		k4 = 0.14503204f;
		wl = -1.2684380046f;
		wm = 2.6097574011f;
		ws = -0.3413193965f;
	} else {
		k0 = 1.35733652f;
		k1 = -0.00915799f;
		k2 = -1.15130210f;
		k3 = -0.50559606f;
		k4 = 0.00692167f;
		wl = -0.0041960863f;
		wm = -0.7034186147f;
		ws = 1.7076147010f;
	}

	float s = (((k0 + k1 * p_a) + k2 * p_b) + (k3 * p_a) * p_a) + (k4 * p_a) * p_b;

	const Direction k(p_a, p_b);
	// Works at L = 1, where chroma equals S; whether a channel is zero depends only on C / L, so
	// the root holds for every positive lightness.
	const float l_ = 1.0f + s * k.k_l;
	const float m_ = 1.0f + s * k.k_m;
	const float s_ = 1.0f + s * k.k_s;

	const float l = (l_ * l_) * l_;
	const float m = (m_ * m_) * m_;
	const float s3 = (s_ * s_) * s_;

	const float l_ds = ((3.0f * k.k_l) * l_) * l_;
	const float m_ds = ((3.0f * k.k_m) * m_) * m_;
	const float s_ds = ((3.0f * k.k_s) * s_) * s_;

	const float l_ds2 = ((6.0f * k.k_l) * k.k_l) * l_;
	const float m_ds2 = ((6.0f * k.k_m) * k.k_m) * m_;
	const float s_ds2 = ((6.0f * k.k_s) * k.k_s) * s_;

	// f is the channel's linear value at S, f1 and f2 its first and second derivatives; the wanted
	// S is the root of f.
	const float f = (wl * l + wm * m) + ws * s3;
	const float f1 = (wl * l_ds + wm * m_ds) + ws * s_ds;
	const float f2 = (wl * l_ds2 + wm * m_ds2) + ws * s_ds2;

	s = s - (f * f1) / (f1 * f1 - (0.5f * f) * f2);
	return s;
}

// The lightness and chroma of the most saturated colour of the hue.
LC _find_cusp(float p_a, float p_b) {
	const float s_cusp = _compute_max_saturation(p_a, p_b);
	const Triple rgb = oklab_to_linear_srgb(1.0f, s_cusp * p_a, s_cusp * p_b);
	// Scaling L and C together by q scales linear RGB by q cubed, because the cone values are
	// cubed. The cube root therefore brings the largest channel to 1: a largest channel of 8 at L
	// = 1 gives a cusp lightness of 0.5.
	const float l_cusp = std::cbrt(1.0f / std::fmax(std::fmax(rgb.x, rgb.y), rgb.z));
	return { l_cusp, l_cusp * s_cusp };
}

// One channel's Halley correction towards the upper gamut edge (channel value 1); F_MAX when the
// step is unusable.
float _upper_edge_step(float p_wl, float p_wm, float p_ws, float p_l, float p_m, float p_s, float p_l1, float p_m1, float p_s1, float p_l2, float p_m2, float p_s2) {
	const float x0 = ((p_wl * p_l + p_wm * p_m) + p_ws * p_s) - 1.0f;
	const float x1 = (p_wl * p_l1 + p_wm * p_m1) + p_ws * p_s1;
	const float x2 = (p_wl * p_l2 + p_wm * p_m2) + p_ws * p_s2;
	// A negative or NaN u fails the test below and yields FLT_MAX, which lets the other channels
	// win the `fmin` in the caller.
	const float u = x1 / (x1 * x1 - (0.5f * x0) * x2);
	return u >= 0.0f ? (-x0) * u : FLT_MAX;
}

// Where the segment from (L0, 0) to (L1, C1) leaves the gamut at the hue, as a parameter t.
float _find_gamut_intersection(float p_a, float p_b, float p_l1, float p_c1, float p_l0, LC p_cusp) {
	// The sign tells which side of the line from (L0, 0) to the cusp the segment runs. For a
	// horizontal segment (L1 = L0, C1 = 1) it reduces to L0 <= cusp lightness; with a cusp of
	// (0.6, 0.2) and L0 = 0.3 the result is 0.2 * 0.3 / 0.6 = 0.1.
	if (((p_l1 - p_l0) * p_cusp.c - (p_cusp.l - p_l0) * p_c1) <= 0.0f) {
		// Lower edge, black to cusp: exact.
		return (p_cusp.c * p_l0) / (p_c1 * p_cusp.l + p_cusp.c * (p_l0 - p_l1));
	}

	// Upper edge, cusp to white: the triangle estimate, then one Halley step.
	float t = (p_cusp.c * (p_l0 - 1.0f)) / (p_c1 * (p_cusp.l - 1.0f) + p_cusp.c * (p_l0 - p_l1));

	const float d_l = p_l1 - p_l0;
	const float d_c = p_c1;
	const Direction k(p_a, p_b);

	// Rates of change of l', m' and s' per unit of t; they are constant because the segment is
	// straight.
	const float l_dt = d_l + d_c * k.k_l;
	const float m_dt = d_l + d_c * k.k_m;
	const float s_dt = d_l + d_c * k.k_s;

	const float lightness = p_l0 * (1.0f - t) + t * p_l1;
	const float chroma = t * p_c1;

	const float l_ = lightness + chroma * k.k_l;
	const float m_ = lightness + chroma * k.k_m;
	const float s_ = lightness + chroma * k.k_s;

	const float l = (l_ * l_) * l_;
	const float m = (m_ * m_) * m_;
	const float s = (s_ * s_) * s_;

	const float ldt = ((3.0f * l_dt) * l_) * l_;
	const float mdt = ((3.0f * m_dt) * m_) * m_;
	const float sdt = ((3.0f * s_dt) * s_) * s_;

	const float ldt2 = ((6.0f * l_dt) * l_dt) * l_;
	const float mdt2 = ((6.0f * m_dt) * m_dt) * m_;
	const float sdt2 = ((6.0f * s_dt) * s_dt) * s_;

	const float t_r = _upper_edge_step(4.0767416621f, -3.3077115913f, 0.2309699292f, l, m, s, ldt, mdt, sdt, ldt2, mdt2, sdt2);
	const float t_g = _upper_edge_step(-1.2684380046f, 2.6097574011f, -0.3413193965f, l, m, s, ldt, mdt, sdt, ldt2, mdt2, sdt2);
	const float t_b = _upper_edge_step(-0.0041960863f, -0.7034186147f, 1.7076147010f, l, m, s, ldt, mdt, sdt, ldt2, mdt2, sdt2);

	// The smallest correction belongs to the channel that reaches 1 first, and that channel bounds
	// the gamut.
	t += std::fmin(t_r, std::fmin(t_g, t_b));
	return t;
}

// Needs a cusp lightness strictly between 0 and 1, as both L and 1 - L are divisors.
ST _to_st(LC p_cusp) {
	return { p_cusp.c / p_cusp.l, p_cusp.c / (1.0f - p_cusp.l) };
}

// A smooth approximation of the cusp's (S, T), a little inside the gamut at most hues.
ST _get_st_mid(float p_a, float p_b) {
	const float e3 = (-4.24894561f + 5.38770819f * p_b) + 4.69891013f * p_a;
	const float e2 = (-2.13704948f - 10.02301043f * p_b) + p_a * e3;
	const float e1 = (-2.19557347f + 1.75198401f * p_b) + p_a * e2;
	const float d_s = (7.44778970f + 4.15901240f * p_b) + p_a * e1;
	const float s = 0.11516993f + 1.0f / d_s;

	const float f3 = (0.00299215f - 0.45399568f * p_b) - 0.14661872f * p_a;
	const float f2 = (-0.27087943f + 0.61223990f * p_b) + p_a * f3;
	const float f1 = (0.40370612f + 0.90148123f * p_b) + p_a * f2;
	const float d_t = (1.61320320f - 0.68124379f * p_b) + p_a * f1;
	const float t = 0.11239642f + 1.0f / d_t;
	return { s, t };
}

// The chroma at saturation 0 (slope), at the mid saturation and at the gamut boundary.
Cs _get_cs(float p_l, float p_a, float p_b) {
	const LC cusp = _find_cusp(p_a, p_b);
	// With both ends at the same lightness and an end chroma of 1, the returned t is itself the
	// maximum chroma.
	const float c_max = _find_gamut_intersection(p_a, p_b, p_l, 1.0f, p_l, cusp);
	const ST st_max = _to_st(cusp);

	// Ratio of the real boundary to the straight-sided triangle at this lightness; it carries the
	// curvature of the gamut over to c_mid.
	const float k = c_max / std::fmin(p_l * st_max.s, (1.0f - p_l) * st_max.t);

	const ST st_mid = _get_st_mid(p_a, p_b);
	const float c_a = p_l * st_mid.s;
	const float c_b = (1.0f - p_l) * st_mid.t;
	const float c_a4 = ((c_a * c_a) * c_a) * c_a;
	const float c_b4 = ((c_b * c_b) * c_b) * c_b;
	// A soft minimum of c_a and c_b that avoids a crease where they cross: equal values c give
	// about 0.84 * c before the 0.9 * k factor.
	const float c_mid = (0.9f * k) * std::sqrt(std::sqrt(1.0f / (1.0f / c_a4 + 1.0f / c_b4)));

	// The same idea with squares and hue-independent slopes. At L = 0.5 the sides are 0.2 and 0.4,
	// which gives about 0.179.
	const float c_a0 = p_l * 0.4f;
	const float c_b0 = (1.0f - p_l) * 0.8f;
	const float c_0 = std::sqrt(1.0f / (1.0f / (c_a0 * c_a0) + 1.0f / (c_b0 * c_b0)));

	return { c_0, c_mid, c_max };
}

// Saturation at which the chroma curve passes through c_mid and changes piece. MID_INV must remain
// its reciprocal.
constexpr float MID = 0.8f;
constexpr float MID_INV = 1.25f;

// The second piece of the saturation curve: its q1 and q2.
void _upper_piece(const Cs &p_cs, float &r_q1, float &r_q2) {
	// q1 makes the slope at the join equal to that of the lower piece, so chroma has no kink at
	// 0.8; q2 makes the piece end exactly at c_max when t = 1.
	r_q1 = (((((1.0f - MID) * p_cs.c_mid) * p_cs.c_mid) * MID_INV) * MID_INV) / p_cs.c_0;
	r_q2 = 1.0f - r_q1 / (p_cs.c_max - p_cs.c_mid);
}

Triple _encode_linear(const Triple &p_linear) {
	return { _encode(p_linear.x), _encode(p_linear.y), _encode(p_linear.z) };
}

// The hue in turns of an Oklab (a, b).
float _hue(float p_a, float p_b) {
	// Negating both arguments and adding half a turn moves the range from -0.5 .. 0.5 to 0 .. 1:
	// (0, 1) gives atan2(-1, -0) = -PI / 2, hence 0.25.
	return 0.5f + (0.5f * std::atan2(-p_b, -p_a)) / PI_F;
}

// 1 / cbrt of the largest channel of the v = 1 point: undoes the curvature of the gamut's top.
float _scale_l(float p_l_vt, float p_c_vt, float p_a, float p_b) {
	const Triple rgb = oklab_to_linear_srgb(p_l_vt, p_a * p_c_vt, p_b * p_c_vt);
	return std::cbrt(1.0f / std::fmax(std::fmax(rgb.x, rgb.y), std::fmax(rgb.z, 0.0f)));
}

} // namespace

Triple linear_srgb_to_oklab(float p_r, float p_g, float p_b) {
	const float l = (0.4122214708f * p_r + 0.5363325363f * p_g) + 0.0514459929f * p_b;
	const float m = (0.2119034982f * p_r + 0.6806995451f * p_g) + 0.1073969566f * p_b;
	const float s = (0.0883024619f * p_r + 0.2817188376f * p_g) + 0.6299787005f * p_b;

	// `cbrt` accepts negative values, so colours a little outside the gamut still convert.
	const float l_ = std::cbrt(l);
	const float m_ = std::cbrt(m);
	const float s_ = std::cbrt(s);

	return {
		(0.2104542553f * l_ + 0.7936177850f * m_) - 0.0040720468f * s_,
		(1.9779984951f * l_ - 2.4285922050f * m_) + 0.4505937099f * s_,
		(0.0259040371f * l_ + 0.7827717662f * m_) - 0.8086757660f * s_,
	};
}

// Inverse of `linear_srgb_to_oklab`: cubing undoes the cube roots. Channels may land outside 0 to
// 1 and are returned unclamped.
Triple oklab_to_linear_srgb(float p_l, float p_a, float p_b) {
	const float l_ = (p_l + 0.3963377774f * p_a) + 0.2158037573f * p_b;
	const float m_ = (p_l - 0.1055613458f * p_a) - 0.0638541728f * p_b;
	const float s_ = (p_l - 0.0894841775f * p_a) - 1.2914855480f * p_b;

	const float l = (l_ * l_) * l_;
	const float m = (m_ * m_) * m_;
	const float s = (s_ * s_) * s_;

	return {
		(4.0767416621f * l - 3.3077115913f * m) + 0.2309699292f * s,
		(-1.2684380046f * l + 2.6097574011f * m) - 0.3413193965f * s,
		(-0.0041960863f * l - 0.7034186147f * m) + 1.7076147010f * s,
	};
}

// Maps Oklab lightness to the lightness used by OK HSL and OK HSV. It is the positive root of the
// quadratic obtained by solving `toe_inv` for its argument, so constants must change in both.
float toe(float p_x) {
	const float d = TOE_K3 * p_x - TOE_K1;
	return 0.5f * (d + std::sqrt(d * d + ((4.0f * TOE_K2) * TOE_K3) * p_x));
}

float toe_inv(float p_x) {
	return (p_x * p_x + TOE_K1 * p_x) / (TOE_K3 * (p_x + TOE_K2));
}

Triple okhsl_to_srgb(float p_h, float p_s, float p_l) {
	// White and black return early because the triangle in `_get_cs` has zero width there, and its
	// k would divide by zero.
	if (p_l == 1.0f) {
		return { 1.0f, 1.0f, 1.0f };
	}
	if (p_l == 0.0f) {
		return { 0.0f, 0.0f, 0.0f };
	}

	const float a_ = std::cos(TAU_F * p_h);
	const float b_ = std::sin(TAU_F * p_h);
	const float lightness = toe_inv(p_l);

	const Cs cs = _get_cs(lightness, a_, b_);

	float chroma;
	if (p_s < MID) {
		// Stretches saturation 0 .. 0.8 onto t = 0 .. 1, so 0.4 gives 0.5. The curve starts with
		// slope c_0 per unit of saturation and reaches c_mid at t = 1.
		const float t = MID_INV * p_s;
		const float q1 = MID * cs.c_0;
		const float q2 = 1.0f - q1 / cs.c_mid;
		chroma = (t * q1) / (1.0f - q2 * t);
	} else {
		const float t = (p_s - MID) / (1.0f - MID);
		float q1, q2;
		_upper_piece(cs, q1, q2);
		chroma = cs.c_mid + (t * q1) / (1.0f - q2 * t);
	}

	return _encode_linear(oklab_to_linear_srgb(lightness, chroma * a_, chroma * b_));
}

Triple srgb_to_okhsl(float p_r, float p_g, float p_b) {
	const Triple lab = linear_srgb_to_oklab(_decode(p_r), _decode(p_g), _decode(p_b));

	const float chroma = std::sqrt(lab.y * lab.y + lab.z * lab.z);
	const float a_ = lab.y / chroma;
	const float b_ = lab.z / chroma;
	const float h = _hue(lab.y, lab.z);

	const Cs cs = _get_cs(lab.x, a_, b_);

	float s;
	// Selects the piece by chroma, as `okhsl_to_srgb` does by saturation, then solves that piece's
	// formula for t.
	if (chroma < cs.c_mid) {
		const float q1 = MID * cs.c_0;
		const float q2 = 1.0f - q1 / cs.c_mid;
		const float t = chroma / (q1 + q2 * chroma);
		s = t * MID;
	} else {
		float q1, q2;
		_upper_piece(cs, q1, q2);
		const float t = (chroma - cs.c_mid) / (q1 + q2 * (chroma - cs.c_mid));
		s = MID + (1.0f - MID) * t;
	}

	return { h, s, toe(lab.x) };
}

Triple okhsv_to_srgb(float p_h, float p_s, float p_v) {
	const float a_ = std::cos(TAU_F * p_h);
	const float b_ = std::sin(TAU_F * p_h);

	const ST st_max = _to_st(_find_cusp(a_, b_));
	const float s_0 = 0.5f;
	// Shapes the saturation curve so that p_s = 1 lands on the cusp's own slope st_max.s, while
	// s_0 governs the start.
	const float k = 1.0f - s_0 / st_max.s;

	// The point of the idealised triangle at v = 1.
	const float d = (s_0 + st_max.t) - (st_max.t * k) * p_s;
	// Saturation 0 gives (1, 0), which is white; saturation 1 gives T / (S + T) and S * T / (S +
	// T), the cusp itself.
	const float l_v = 1.0f - (p_s * s_0) / d;
	const float c_v = ((p_s * st_max.t) * s_0) / d;

	float lightness = p_v * l_v;
	float chroma = p_v * c_v;

	const float l_vt = toe_inv(l_v);
	// Chroma is scaled by the same ratio as lightness, so the toe leaves C / L unchanged.
	const float c_vt = (c_v * l_vt) / l_v;

	const float l_new = toe_inv(lightness);
	// Must run before lightness is overwritten, since the ratio needs the old value.
	chroma = (chroma * l_new) / lightness;
	lightness = l_new;

	const float scale_l = _scale_l(l_vt, c_vt, a_, b_);
	lightness = lightness * scale_l;
	chroma = chroma * scale_l;

	return _encode_linear(oklab_to_linear_srgb(lightness, chroma * a_, chroma * b_));
}

Triple srgb_to_okhsv(float p_r, float p_g, float p_b) {
	const Triple lab = linear_srgb_to_oklab(_decode(p_r), _decode(p_g), _decode(p_b));

	float chroma = std::sqrt(lab.y * lab.y + lab.z * lab.z);
	const float a_ = lab.y / chroma;
	const float b_ = lab.z / chroma;
	const float h = _hue(lab.y, lab.z);

	const ST st_max = _to_st(_find_cusp(a_, b_));
	const float s_0 = 0.5f;
	const float k = 1.0f - s_0 / st_max.s;

	// Scales the colour along its line from black to the triangle's upper edge, C = T * (1 - L).
	// Only C / L affects l_v and c_v, so they can be found before the toe and the top scaling are
	// undone.
	const float t = st_max.t / (chroma + lab.x * st_max.t);
	const float l_v = t * lab.x;
	const float c_v = t * chroma;

	const float l_vt = toe_inv(l_v);
	const float c_vt = (c_v * l_vt) / l_v;

	const float scale_l = _scale_l(l_vt, c_vt, a_, b_);
	// Undoes the steps of `okhsv_to_srgb` in reverse order: first the top scaling, then the toe.
	float lightness = lab.x / scale_l;
	chroma = chroma / scale_l;

	const float l_toe = toe(lightness);
	chroma = (chroma * l_toe) / lightness;
	lightness = l_toe;

	const float v = lightness / l_v;
	// The c_v formula of `okhsv_to_srgb` solved for the saturation.
	const float s = ((s_0 + st_max.t) * c_v) / ((st_max.t * s_0) + (st_max.t * k) * c_v);
	return { h, s, v };
}

} // namespace OkColor
