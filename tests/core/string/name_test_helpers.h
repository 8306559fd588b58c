#pragma once

// gtest prints names as their text.

#include "core/string/string_name.h"

#include <ostream>

inline void PrintTo(const StringName &p_name, std::ostream *r_os) {
	*r_os << "&\"" << String(p_name).utf8().get_data() << '"';
}
