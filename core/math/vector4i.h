#pragma once

// Vector4i: a plain value of 4 signed 32-bit integer components x, y, z, w, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// So far: fields, construction, comparison, component access, conversion and text form; the
// arithmetic and geometry grow here.

#include "core/math/math_defs.h"

class String;
struct Vector4;

struct [[nodiscard]] Vector4i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
		AXIS_W,
	};

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;
	int32_t w = 0;

	constexpr Vector4i() = default;
	constexpr Vector4i(int32_t p_x, int32_t p_y, int32_t p_z, int32_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	explicit Vector4i(const Vector4 &p_vec4);

	/// Component by axis index (0 = x, 1 = y, ...); an index outside the type is fatal.
	int32_t &operator[](int p_axis);
	const int32_t &operator[](int p_axis) const;

	/// Component-wise equality.
	constexpr bool operator==(const Vector4i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z && w == p_v.w; }
	constexpr bool operator!=(const Vector4i &p_v) const { return !(*this == p_v); }

	/// Each component converted to real_t (rounded to nearest above 24 bits of magnitude).
	operator Vector4() const;
	/// "(" + components joined by ", " + ")", each in decimal.
	operator String() const;
};

static_assert(sizeof(Vector4i) == 4 * sizeof(int32_t));

template <>
struct is_zero_constructible<Vector4i> : std::true_type {};
