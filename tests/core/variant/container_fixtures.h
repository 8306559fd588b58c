#pragma once

// Nested containers for the tests of the walks over them (comparison, hashing, duplication and
// the text forms).

#include "core/variant/array.h"

// Level 0 holds level 1 twice, which holds level 2 twice, ... down to `p_bottom`: a structure
// of `p_levels` bodies reached along 2^p_levels paths.
inline Array doubling_tower(int p_levels, const Array &p_bottom = Array()) {
	Array inner = p_bottom;
	for (int i = 0; i < p_levels; i++) {
		Array outer = { inner, inner };
		inner = outer;
	}
	return inner;
}

// The tower over a bottom array holding the single element 0.
inline Array doubling_tower_over_zero(int p_levels) {
	Array bottom;
	bottom.push_back(0);
	return doubling_tower(p_levels, bottom);
}
