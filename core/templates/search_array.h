#pragma once

// SortedSearch: insertion positions in an ascending array by bisection. Reads only; runs on
// the caller's thread.

#include "core/templates/comparator.h"

template <typename T, typename C = Comparator<T>>
class SortedSearch {
public:
	C less;

	// With p_before: the first position whose element is not less than p_value (before equal
	// elements); without: the first position whose element is greater (after equal elements).
	int64_t insert_position(const T *p_array, int64_t p_len, const T &p_value, bool p_before) const {
		if (p_len == 0) {
			return 0;
		}
		int64_t lo = 0;
		int64_t hi = p_len;
		while (lo < hi) {
			const int64_t mid = int64_t((uint64_t(lo) + uint64_t(hi)) / 2);
			if (p_before) {
				if (less(p_array[mid], p_value)) {
					lo = mid + 1;
				} else {
					hi = mid;
				}
			} else {
				if (less(p_value, p_array[mid])) {
					hi = mid;
				} else {
					lo = mid + 1;
				}
			}
		}
		return lo;
	}
};
