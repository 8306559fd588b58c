/*
 * Lets gtest show vector values by supplying the PrintTo overloads it looks up by argument type,
 * which is why they sit outside the helper namespace. Each overload widens its components to
 * double and passes them to one shared formatter, so float and integer vectors come out in the
 * same layout.
 */
#pragma once

// Readable gtest output for the vector types: failed expectations print "(1.0, 2.0)" with
// nine significant digits instead of raw bytes. Include it in math tests that compare vectors.

#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/math/vector3.h"
#include "core/math/vector3i.h"
#include "core/math/vector4.h"
#include "core/math/vector4i.h"

#include <initializer_list>
#include <ostream>

namespace math_test_print {
inline void print_components(std::ostream *r_os, std::initializer_list<double> p_components) {
	// The stream belongs to gtest, so its old precision is kept here and put back at the end;
	// otherwise later output would change too.
	const std::streamsize precision = r_os->precision(9);
	*r_os << "(";
	bool first = true;
	for (double c : p_components) {
		*r_os << (first ? "" : ", ") << c;
		first = false;
	}
	*r_os << ")";
	r_os->precision(precision);
}
} // namespace math_test_print

inline void PrintTo(const Vector2 &p_v, std::ostream *r_os) { math_test_print::print_components(r_os, { p_v.x, p_v.y }); }
// The casts are required: braces reject the implicit int to double conversion as narrowing.
inline void PrintTo(const Vector2i &p_v, std::ostream *r_os) { math_test_print::print_components(r_os, { double(p_v.x), double(p_v.y) }); }
inline void PrintTo(const Vector3 &p_v, std::ostream *r_os) { math_test_print::print_components(r_os, { p_v.x, p_v.y, p_v.z }); }
inline void PrintTo(const Vector3i &p_v, std::ostream *r_os) { math_test_print::print_components(r_os, { double(p_v.x), double(p_v.y), double(p_v.z) }); }
inline void PrintTo(const Vector4 &p_v, std::ostream *r_os) { math_test_print::print_components(r_os, { p_v.x, p_v.y, p_v.z, p_v.w }); }
inline void PrintTo(const Vector4i &p_v, std::ostream *r_os) { math_test_print::print_components(r_os, { double(p_v.x), double(p_v.y), double(p_v.z), double(p_v.w) }); }
