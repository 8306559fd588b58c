#pragma once

// Vector4: a plain value of 4 real_t (single-precision) components x, y, z, w, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// So far: fields, construction, comparison, component access, conversion and text form; the
// arithmetic and geometry grow here.

#include "core/math/math_defs.h"

class String;
struct Vector4i;

struct [[nodiscard]] Vector4 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
		AXIS_W,
	};

	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 0;

	constexpr Vector4() = default;
	constexpr Vector4(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}

	/// Component by axis index (0 = x, 1 = y, ...); an index outside the type is fatal.
	real_t &operator[](int p_axis);
	const real_t &operator[](int p_axis) const;

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Vector4 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z && w == p_v.w; }
	constexpr bool operator!=(const Vector4 &p_v) const { return !(*this == p_v); }
	/// Key equality: each component equal, or NaN on both sides.
	bool is_same(const Vector4 &p_v) const { return Math::same_value(x, p_v.x) && Math::same_value(y, p_v.y) && Math::same_value(z, p_v.z) && Math::same_value(w, p_v.w); }

	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	operator Vector4i() const;
	/// "(" + components joined by ", " + ")", each with `String::num_real` keeping ".0".
	operator String() const;
};

static_assert(sizeof(Vector4) == 4 * sizeof(real_t));

template <>
struct is_zero_constructible<Vector4> : std::true_type {};
