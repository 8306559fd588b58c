#pragma once

// Vector2i: a plain value of 2 signed 32-bit integer components x, y, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// So far: fields, construction, comparison, component access, conversion and text form; the
// arithmetic and geometry grow here.

#include "core/math/math_defs.h"

class String;
struct Vector2;

struct [[nodiscard]] Vector2i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	int32_t x = 0;
	int32_t y = 0;

	constexpr Vector2i() = default;
	constexpr Vector2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}

	/// Component by axis index (0 = x, 1 = y, ...); an index outside the type is fatal.
	int32_t &operator[](int p_axis);
	const int32_t &operator[](int p_axis) const;

	/// Component-wise equality.
	constexpr bool operator==(const Vector2i &p_v) const { return x == p_v.x && y == p_v.y; }
	constexpr bool operator!=(const Vector2i &p_v) const { return !(*this == p_v); }

	/// Each component converted to real_t (rounded to nearest above 24 bits of magnitude).
	operator Vector2() const;
	/// "(" + components joined by ", " + ")", each in decimal.
	operator String() const;
};

static_assert(sizeof(Vector2i) == 2 * sizeof(int32_t));

template <>
struct is_zero_constructible<Vector2i> : std::true_type {};
