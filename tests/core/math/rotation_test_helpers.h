/*
 * Gives rotation tests tolerant comparisons and reference matrices. Every `near` overload flattens
 * its two values into plain real_t arrays and ends in near_values, which compares them component
 * by component and builds the failure text. Vectors and quaternions do this with local arrays,
 * while Basis and the transforms go through Elements. The rot_x, rot_y and rot_z builders supply
 * expected results that do not depend on the conversion code under test.
 */
#pragma once

// Approximate comparisons for the rotation and transform tests: each `near` returns a gtest
// assertion result that shows both values at full precision. The printers of the compared
// types come with tests/test_printers.h.

#include "core/math/basis.h"
#include "core/math/quaternion.h"
#include "core/math/transform_2d.h"
#include "core/math/transform_3d.h"
#include "core/math/vector2.h"
#include "core/string/ustring.h"
#include "tests/test_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace rotation_test {

// Nine significant digits are enough to tell two different float values apart, so a failure does
// not show two equal-looking lists.
inline std::string full(const real_t *p_values, int p_count) {
	std::string s = "(";
	for (int i = 0; i < p_count; i++) {
		char buffer[32];
		snprintf(buffer, sizeof(buffer), "%.9g", double(p_values[i]));
		s += (i ? ", " : "") + std::string(buffer);
	}
	return s + ")";
}

inline bool close(const real_t *p_a, const real_t *p_b, int p_count, real_t p_tolerance) {
	for (int i = 0; i < p_count; i++) {
		// Written as a negated <= so that a NaN difference counts as a mismatch; a plain > would
		// let NaN pass. Two equal infinities also fail, since their difference is NaN.
		if (!(std::abs(p_a[i] - p_b[i]) <= p_tolerance)) {
			return false;
		}
	}
	return true;
}

inline testing::AssertionResult near_values(const real_t *p_a, const real_t *p_b, int p_count, real_t p_tolerance) {
	if (close(p_a, p_b, p_count, p_tolerance)) {
		return testing::AssertionSuccess();
	}
	return testing::AssertionFailure() << full(p_a, p_count) << " differs from " << full(p_b, p_count) << " by more than " << p_tolerance;
}

// An absolute limit per component, not a relative one. Tests with large coordinates should pass a
// wider tolerance.
constexpr real_t TOLERANCE = 1e-5f;

// Angles as the nearest float values.
constexpr real_t HALF_PI = 1.5707964f;
constexpr real_t PI = 3.1415927f;

inline testing::AssertionResult near(const Vector2 &p_a, const Vector2 &p_b, real_t p_tolerance = TOLERANCE) {
	const real_t a[2] = { p_a.x, p_a.y }, b[2] = { p_b.x, p_b.y };
	return near_values(a, b, 2, p_tolerance);
}

inline testing::AssertionResult near(const Vector3 &p_a, const Vector3 &p_b, real_t p_tolerance = TOLERANCE) {
	const real_t a[3] = { p_a.x, p_a.y, p_a.z }, b[3] = { p_b.x, p_b.y, p_b.z };
	return near_values(a, b, 3, p_tolerance);
}

// Sign-sensitive: q and -q differ here. Use same_rotation when only the rotation matters.
inline testing::AssertionResult near(const Quaternion &p_a, const Quaternion &p_b, real_t p_tolerance = TOLERANCE) {
	const real_t a[4] = { p_a.x, p_a.y, p_a.z, p_a.w }, b[4] = { p_b.x, p_b.y, p_b.z, p_b.w };
	return near_values(a, b, 4, p_tolerance);
}

// Element lists: basis rows, then the origin.
struct Elements {
	// Twelve slots fit the largest user, Transform3D, with 9 basis values and 3 for the origin.
	// add does not check the bound, so a larger type needs a larger array.
	real_t values[12] = {};
	int count = 0;
	void add(const Vector2 &p_v) {
		values[count++] = p_v.x;
		values[count++] = p_v.y;
	}
	void add(const Vector3 &p_v) {
		values[count++] = p_v.x;
		values[count++] = p_v.y;
		values[count++] = p_v.z;
	}
};

inline Elements elements(const Basis &p_b) {
	Elements e;
	for (const Vector3 &row : p_b.rows) {
		e.add(row);
	}
	return e;
}

inline Elements elements(const Transform2D &p_t) {
	Elements e;
	// Goes column by column, unlike Basis. Both sides of a comparison are flattened alike, so the
	// order shows only in the failure text.
	for (const Vector2 &column : p_t.columns) {
		e.add(column);
	}
	return e;
}

inline Elements elements(const Transform3D &p_t) {
	Elements e = elements(p_t.basis);
	e.add(p_t.origin);
	return e;
}

template <typename T>
inline testing::AssertionResult near_elements(const T &p_a, const T &p_b, real_t p_tolerance) {
	// Both values have the same type T, so their counts agree and a.count serves for both.
	const Elements a = elements(p_a);
	const Elements b = elements(p_b);
	return near_values(a.values, b.values, a.count, p_tolerance);
}

inline testing::AssertionResult near(const Basis &p_a, const Basis &p_b, real_t p_tolerance = TOLERANCE) {
	return near_elements(p_a, p_b, p_tolerance);
}

inline testing::AssertionResult near(const Transform2D &p_a, const Transform2D &p_b, real_t p_tolerance = TOLERANCE) {
	return near_elements(p_a, p_b, p_tolerance);
}

inline testing::AssertionResult near(const Transform3D &p_a, const Transform3D &p_b, real_t p_tolerance = TOLERANCE) {
	return near_elements(p_a, p_b, p_tolerance);
}

// The same rotation: q and -q both count.
inline testing::AssertionResult same_rotation(const Quaternion &p_a, const Quaternion &p_b, real_t p_tolerance = TOLERANCE) {
	if (near(p_a, p_b, p_tolerance)) {
		return testing::AssertionSuccess();
	}
	// When both signs fail, the message shows the negated p_b, not the value passed in.
	return near(p_a, -p_b, p_tolerance);
}

// Single-axis rotations written out element by element.
inline Basis rot_x(real_t p_angle) {
	const real_t c = std::cos(p_angle), s = std::sin(p_angle);
	// Arguments run row by row. A quarter turn takes +y to +z, as the second column (0, c, s)
	// becomes (0, 0, 1).
	return Basis(1, 0, 0, 0, c, -s, 0, s, c);
}

inline Basis rot_y(real_t p_angle) {
	const real_t c = std::cos(p_angle), s = std::sin(p_angle);
	// The minus sign sits in the last row here: a quarter turn about y takes +z to +x.
	return Basis(c, 0, s, 0, 1, 0, -s, 0, c);
}

inline Basis rot_z(real_t p_angle) {
	const real_t c = std::cos(p_angle), s = std::sin(p_angle);
	return Basis(c, -s, 0, s, c, 0, 0, 0, 1);
}

} // namespace rotation_test
