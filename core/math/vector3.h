#pragma once

// Vector3: a plain value of 3 real_t (single-precision) components x, y, z, stored
// contiguously in that order (packed arrays rely on it). Copy it freely between threads.
// So far: fields, construction, comparison, component access, conversion and text form; the
// arithmetic and geometry grow here.

#include "core/math/math_defs.h"

class String;
struct Vector3i;

struct [[nodiscard]] Vector3 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	real_t x = 0;
	real_t y = 0;
	real_t z = 0;

	constexpr Vector3() = default;
	constexpr Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	/// Component by axis index (0 = x, 1 = y, ...); an index outside the type is fatal.
	real_t &operator[](int p_axis);
	const real_t &operator[](int p_axis) const;

	/// Component-wise equality (0.0 equals -0.0; NaN equals nothing).
	constexpr bool operator==(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	constexpr bool operator!=(const Vector3 &p_v) const { return !(*this == p_v); }
	/// Key equality: each component equal, or NaN on both sides.
	bool is_same(const Vector3 &p_v) const { return Math::same_value(x, p_v.x) && Math::same_value(y, p_v.y) && Math::same_value(z, p_v.z); }

	/// Each component truncated toward zero (NaN gives 0, values beyond the range the nearer limit).
	operator Vector3i() const;
	/// "(" + components joined by ", " + ")", each with `String::num_real` keeping ".0".
	operator String() const;
};

static_assert(sizeof(Vector3) == 3 * sizeof(real_t));

template <>
struct is_zero_constructible<Vector3> : std::true_type {};
