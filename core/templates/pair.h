#pragma once

// Pair: two values kept together (a name and its value, a key and its count). A plain value
// record with member-wise copy, comparison by `first` then `second`.

#include "core/typedefs.h"

template <typename F, typename S>
struct Pair {
	F first = F();
	S second = S();

	Pair() {}
	Pair(const F &p_first, const S &p_second) :
		first(p_first), second(p_second) {}

	bool operator==(const Pair &p_pair) const { return first == p_pair.first && second == p_pair.second; }
	bool operator!=(const Pair &p_pair) const { return !(*this == p_pair); }
};
