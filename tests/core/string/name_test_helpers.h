#pragma once

// gtest prints names and node paths as their text.

#include "core/string/node_path.h"
#include "core/string/string_name.h"

#include <ostream>

inline void PrintTo(const StringName &p_name, std::ostream *r_os) {
	*r_os << "&\"" << String(p_name).utf8().get_data() << '"';
}

inline void PrintTo(const NodePath &p_path, std::ostream *r_os) {
	*r_os << "NodePath(\"" << String(p_path).utf8().get_data() << "\")";
}
