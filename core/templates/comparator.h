#pragma once

// The default comparator of the sorting and searching templates: answers a < b with the element
// type's own less-than. Stateless; safe from any thread.

#include "core/typedefs.h"

template <typename T>
struct Comparator {
	_ALWAYS_INLINE_ bool operator()(const T &p_a, const T &p_b) const { return p_a < p_b; }
};
