#pragma once

// The perceptual OK HSL and OK HSV colour spaces over the Oklab space: conversions to and from
// gamma-encoded sRGB, in 32-bit floats with a fixed order of operations so the results match the
// published reference values digit for digit. Pure functions, no state; used by Color.

namespace OkColor {

struct Triple {
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
};

/// (h, s, l) to encoded sRGB (r, g, b), unclamped; l exactly 1 is white and 0 black whatever h, s.
Triple okhsl_to_srgb(float p_h, float p_s, float p_l);
/// Encoded sRGB to (h, s, l), unclamped; greys give a NaN or near-zero s.
Triple srgb_to_okhsl(float p_r, float p_g, float p_b);
/// (h, s, v) to encoded sRGB (r, g, b), unclamped; v = 0 gives NaN channels.
Triple okhsv_to_srgb(float p_h, float p_s, float p_v);
/// Encoded sRGB to (h, s, v), unclamped.
Triple srgb_to_okhsv(float p_r, float p_g, float p_b);

/// Oklab (L, a, b) of linear sRGB, and back.
Triple linear_srgb_to_oklab(float p_r, float p_g, float p_b);
Triple oklab_to_linear_srgb(float p_l, float p_a, float p_b);

/// The lightness estimate of an Oklab L and its inverse.
float toe(float p_x);
float toe_inv(float p_x);

} // namespace OkColor
