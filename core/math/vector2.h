#pragma once

// Vector2: a plain value of 2 real_t (single-precision) components x, y, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// So far: fields, construction, comparison, component access, conversion and text form; the
// arithmetic and geometry grow here.

#include "core/math/math_defs.h"

class String;
struct Vector2i;

struct [[nodiscard]] Vector2 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	real_t x = 0;
	real_t y = 0;

	constexpr Vector2() = default;
	constexpr Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}

	/// Component by axis index (0 = x, 1 = y, ...); an index outside the type is fatal.
	real_t &operator[](int p_axis);
	const real_t &operator[](int p_axis) const;

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	constexpr bool operator!=(const Vector2 &p_v) const { return !(*this == p_v); }
	/// Key equality: each component equal, or NaN on both sides.
	bool is_same(const Vector2 &p_v) const { return Math::same_value(x, p_v.x) && Math::same_value(y, p_v.y); }

	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	operator Vector2i() const;
	/// "(" + components joined by ", " + ")", each with `String::num_real` keeping ".0".
	operator String() const;
};

static_assert(sizeof(Vector2) == 2 * sizeof(real_t));

template <>
struct is_zero_constructible<Vector2> : std::true_type {};
