#pragma once

// Vector3i: a plain value of 3 signed 32-bit integer components x, y, z, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// So far: fields, construction, comparison, component access, conversion and text form; the
// arithmetic and geometry grow here.

#include "core/math/math_defs.h"

class String;
struct Vector3;

struct [[nodiscard]] Vector3i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;

	constexpr Vector3i() = default;
	constexpr Vector3i(int32_t p_x, int32_t p_y, int32_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	/// Component by axis index (0 = x, 1 = y, ...); an index outside the type is fatal.
	int32_t &operator[](int p_axis);
	const int32_t &operator[](int p_axis) const;

	/// Component-wise equality.
	constexpr bool operator==(const Vector3i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	constexpr bool operator!=(const Vector3i &p_v) const { return !(*this == p_v); }

	/// Each component converted to real_t (rounded to nearest above 24 bits of magnitude).
	operator Vector3() const;
	/// "(" + components joined by ", " + ")", each in decimal.
	operator String() const;
};

static_assert(sizeof(Vector3i) == 3 * sizeof(int32_t));

template <>
struct is_zero_constructible<Vector3i> : std::true_type {};
