#pragma once

// How GoogleTest prints the engine's value types when an expectation fails: the layout of the
// engine's own text forms ("[P: (0, 0), S: (10, 10)]"), but every real at full precision, so
// two values that differ in their last bits never print alike. Strings print as their UTF-8
// text. These are the only PrintTo overloads for engine types: a test that compares such
// values includes this header, and every test prints them the same way.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/color.h"
#include "core/math/plane.h"
#include "core/math/projection.h"
#include "core/math/quaternion.h"
#include "core/math/rect2.h"
#include "core/math/rect2i.h"
#include "core/math/transform_2d.h"
#include "core/math/transform_3d.h"
#include "core/math/vector2.h"
#include "core/math/vector2i.h"
#include "core/math/vector3.h"
#include "core/math/vector3i.h"
#include "core/math/vector4.h"
#include "core/math/vector4i.h"
#include "core/string/node_path.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>

namespace test_printers {

// "(a, b, ...)": reals with as many digits as it takes to tell any two apart.
inline void print_reals(std::ostream *r_os, std::initializer_list<real_t> p_values) {
	const std::streamsize precision = r_os->precision(std::numeric_limits<real_t>::max_digits10);
	*r_os << "(";
	bool first = true;
	for (real_t value : p_values) {
		*r_os << (first ? "" : ", ") << value;
		first = false;
	}
	*r_os << ")";
	r_os->precision(precision);
}

inline void print_ints(std::ostream *r_os, std::initializer_list<int64_t> p_values) {
	*r_os << "(";
	bool first = true;
	for (int64_t value : p_values) {
		*r_os << (first ? "" : ", ") << value;
		first = false;
	}
	*r_os << ")";
}

inline void print_real(std::ostream *r_os, real_t p_value) {
	const std::streamsize precision = r_os->precision(std::numeric_limits<real_t>::max_digits10);
	*r_os << p_value;
	r_os->precision(precision);
}

} // namespace test_printers

// ---- Vectors: "(x, y, z, w)" ----

inline void PrintTo(const Vector2 &p_v, std::ostream *r_os) { test_printers::print_reals(r_os, { p_v.x, p_v.y }); }
inline void PrintTo(const Vector2i &p_v, std::ostream *r_os) { test_printers::print_ints(r_os, { p_v.x, p_v.y }); }
inline void PrintTo(const Vector3 &p_v, std::ostream *r_os) { test_printers::print_reals(r_os, { p_v.x, p_v.y, p_v.z }); }
inline void PrintTo(const Vector3i &p_v, std::ostream *r_os) { test_printers::print_ints(r_os, { p_v.x, p_v.y, p_v.z }); }
inline void PrintTo(const Vector4 &p_v, std::ostream *r_os) { test_printers::print_reals(r_os, { p_v.x, p_v.y, p_v.z, p_v.w }); }
inline void PrintTo(const Vector4i &p_v, std::ostream *r_os) { test_printers::print_ints(r_os, { p_v.x, p_v.y, p_v.z, p_v.w }); }
inline void PrintTo(const Quaternion &p_q, std::ostream *r_os) { test_printers::print_reals(r_os, { p_q.x, p_q.y, p_q.z, p_q.w }); }
inline void PrintTo(const Color &p_c, std::ostream *r_os) { test_printers::print_reals(r_os, { p_c.r, p_c.g, p_c.b, p_c.a }); }

// ---- Boxes and planes: "[P: position, S: size]", "[N: normal, D: distance]" ----

inline void PrintTo(const Rect2 &p_rect, std::ostream *r_os) {
	*r_os << "[P: ";
	PrintTo(p_rect.position, r_os);
	*r_os << ", S: ";
	PrintTo(p_rect.size, r_os);
	*r_os << "]";
}

inline void PrintTo(const Rect2i &p_rect, std::ostream *r_os) {
	*r_os << "[P: ";
	PrintTo(p_rect.position, r_os);
	*r_os << ", S: ";
	PrintTo(p_rect.size, r_os);
	*r_os << "]";
}

inline void PrintTo(const AABB &p_aabb, std::ostream *r_os) {
	*r_os << "[P: ";
	PrintTo(p_aabb.position, r_os);
	*r_os << ", S: ";
	PrintTo(p_aabb.size, r_os);
	*r_os << "]";
}

inline void PrintTo(const Plane &p_plane, std::ostream *r_os) {
	*r_os << "[N: ";
	PrintTo(p_plane.normal, r_os);
	*r_os << ", D: ";
	test_printers::print_real(r_os, p_plane.d);
	*r_os << "]";
}

// ---- Matrices, by columns: "[X: column 0, Y: column 1, ..., O: origin]" ----

inline void PrintTo(const Basis &p_basis, std::ostream *r_os) {
	*r_os << "[X: ";
	PrintTo(p_basis.get_column(0), r_os);
	*r_os << ", Y: ";
	PrintTo(p_basis.get_column(1), r_os);
	*r_os << ", Z: ";
	PrintTo(p_basis.get_column(2), r_os);
	*r_os << "]";
}

inline void PrintTo(const Transform2D &p_transform, std::ostream *r_os) {
	*r_os << "[X: ";
	PrintTo(p_transform.columns[0], r_os);
	*r_os << ", Y: ";
	PrintTo(p_transform.columns[1], r_os);
	*r_os << ", O: ";
	PrintTo(p_transform.columns[2], r_os);
	*r_os << "]";
}

inline void PrintTo(const Transform3D &p_transform, std::ostream *r_os) {
	*r_os << "[X: ";
	PrintTo(p_transform.basis.get_column(0), r_os);
	*r_os << ", Y: ";
	PrintTo(p_transform.basis.get_column(1), r_os);
	*r_os << ", Z: ";
	PrintTo(p_transform.basis.get_column(2), r_os);
	*r_os << ", O: ";
	PrintTo(p_transform.origin, r_os);
	*r_os << "]";
}

inline void PrintTo(const Projection &p_projection, std::ostream *r_os) {
	*r_os << "[X: ";
	PrintTo(p_projection.columns[0], r_os);
	*r_os << ", Y: ";
	PrintTo(p_projection.columns[1], r_os);
	*r_os << ", Z: ";
	PrintTo(p_projection.columns[2], r_os);
	*r_os << ", W: ";
	PrintTo(p_projection.columns[3], r_os);
	*r_os << "]";
}

// ---- Texts: "\"text\"", a name "&\"name\"", a path "NodePath(\"a/b\")" ----

inline void PrintTo(const String &p_string, std::ostream *r_os) {
	*r_os << '"' << p_string.utf8().get_data() << '"';
}

inline void PrintTo(const StringName &p_name, std::ostream *r_os) {
	*r_os << "&\"" << String(p_name).utf8().get_data() << '"';
}

inline void PrintTo(const NodePath &p_path, std::ostream *r_os) {
	*r_os << "NodePath(\"" << String(p_path).utf8().get_data() << "\")";
}
