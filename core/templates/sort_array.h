#pragma once

// IntroSorter: in-place introsort (median-of-three quicksort, heap-sort fallback past a depth of
// 2 * floor(log2(n)), one final insertion pass) of a contiguous range with a comparator object.
// Not stable. Runs on the caller's thread over memory the caller owns.
//
//   IntroSorter<int> sorter;
//   sorter.sort(array, count);
//
// Every scan is bounded by its range, so a comparator that is not a strict weak order (or a
// float array holding NaN) can scramble the order but never walk outside the range. With
// check_comparator on, reaching such a bound also reports "bad comparison function; sorting
// will be broken".

#include "core/errors/error_macros.h"
#include "core/templates/comparator.h"

#include <utility>

template <typename T, typename C = Comparator<T>, bool check_comparator = false>
class IntroSorter {
public:
	static constexpr int64_t INSERTION_RANGE_MAX = 16;

	C less;

	// floor(log2(n)) for n >= 1.
	static int64_t floor_log2(int64_t p_n) {
		int64_t k = 0;
		for (; p_n > 1; p_n >>= 1) {
			++k;
		}
		return k;
	}

	void sort(T *p_array, int64_t p_count) const { sort_span(0, p_count, p_array); }

	void sort_span(int64_t p_first, int64_t p_last, T *p_array) const {
		if (p_first == p_last) {
			return;
		}
		sort_partitioned(p_first, p_last, floor_log2(p_last - p_first) * 2, p_array);
		finish_by_insertion(p_first, p_last, p_array);
	}

	// Partitions [first, last) until its pieces are at most INSERTION_RANGE_MAX long (left for
	// the insertion pass), or heap-sorts a piece once the depth limit is spent.
	void sort_partitioned(int64_t p_first, int64_t p_last, int64_t p_max_depth, T *p_array) const {
		while (p_last - p_first > INSERTION_RANGE_MAX) {
			if (p_max_depth == 0) {
				heap_select(p_first, p_last, p_last, p_array);
				return;
			}
			p_max_depth--;
			const int64_t pivot = pick_median(p_first, p_first + (p_last - p_first) / 2, p_last - 1, p_array);
			const int64_t cut = partitioner(p_first, p_last, pivot, p_array);
			sort_partitioned(cut, p_last, p_max_depth, p_array);
			p_last = cut;
		}
	}

	// Partial order of [first, last): the element at p_nth is the one a full sort would put there,
	// none before it compares greater and none after it compares less. Loops (no recursion):
	// median-of-three partitions into the side holding p_nth, a heap selection once
	// 2 * floor(log2 n) partitions are spent, and an insertion sort of the last 3 or fewer.
	void select_nth(int64_t p_first, int64_t p_last, int64_t p_nth, T *p_array) const {
		if (p_first == p_last || p_nth == p_last) {
			return;
		}
		int64_t max_depth = floor_log2(p_last - p_first) * 2;
		while (p_last - p_first > 3) {
			if (max_depth == 0) {
				heap_select(p_first, p_last, p_nth + 1, p_array);
				return;
			}
			max_depth--;
			const int64_t pivot = pick_median(p_first, p_first + (p_last - p_first) / 2, p_last - 1, p_array);
			const int64_t cut = partitioner(p_first, p_last, pivot, p_array);
			if (cut <= p_nth) {
				p_first = cut;
			} else {
				p_last = cut;
			}
		}
		insert_sort_guarded(p_first, p_last, p_array);
	}

	// The index (of a, b, c) whose element is the median of the three.
	int64_t pick_median(int64_t p_a, int64_t p_b, int64_t p_c, const T *p_array) const {
		const T &a = p_array[p_a];
		const T &b = p_array[p_b];
		const T &c = p_array[p_c];
		if (less(a, b)) {
			if (less(b, c)) {
				return p_b;
			} else if (less(a, c)) {
				return p_c;
			} else {
				return p_a;
			}
		} else if (less(a, c)) {
			return p_a;
		} else if (less(b, c)) {
			return p_c;
		} else {
			return p_b;
		}
	}

	// Hoare partition around the element at p_pivot, used in place; returns the cut.
	int64_t partitioner(int64_t p_first, int64_t p_last, int64_t p_pivot, T *p_array) const {
		const int64_t unmodified_first = p_first;
		const int64_t unmodified_last = p_last;
		const T *pivot_element = &p_array[p_pivot];

		while (true) {
			while (p_first != p_pivot && less(p_array[p_first], *pivot_element)) {
				if (unlikely(p_first == unmodified_last - 1)) {
					_report_bad_comparison(FUNCTION_STR, __LINE__);
					break;
				}
				p_first++;
			}
			p_last--;
			while (p_last != p_pivot && less(*pivot_element, p_array[p_last])) {
				if (unlikely(p_last == unmodified_first)) {
					_report_bad_comparison(FUNCTION_STR, __LINE__);
					break;
				}
				p_last--;
			}

			if (!(p_first < p_last)) {
				return p_first;
			}

			SWAP(p_array[p_first], p_array[p_last]);
			if (pivot_element == &p_array[p_last]) {
				pivot_element = &p_array[p_first];
			} else if (pivot_element == &p_array[p_first]) {
				pivot_element = &p_array[p_last];
			}
			p_first++;
		}
	}

	// Heap sort of [first, middle), taking in smaller elements of [middle, last).
	void heap_select(int64_t p_first, int64_t p_last, int64_t p_middle, T *p_array) const {
		heap_build(p_first, p_middle, p_array);
		for (int64_t i = p_middle; i < p_last; i++) {
			if (less(p_array[i], p_array[p_first])) {
				heap_take_top(p_first, p_middle, i, p_array);
			}
		}
		heap_drain(p_first, p_middle, p_array);
	}

	void heap_build(int64_t p_first, int64_t p_last, T *p_array) const {
		const int64_t len = p_last - p_first;
		if (len < 2) {
			return;
		}
		for (int64_t parent = (len - 2) / 2;; parent--) {
			T value = std::move(p_array[p_first + parent]);
			heap_sift_down(p_first, parent, len, std::move(value), p_array);
			if (parent == 0) {
				return;
			}
		}
	}

	// Moves the larger child up into the hole down to a leaf, then sifts p_value up from there.
	void heap_sift_down(int64_t p_first, int64_t p_hole, int64_t p_len, T p_value, T *p_array) const {
		const int64_t top = p_hole;
		int64_t second = 2 * p_hole + 2;
		while (second < p_len) {
			if (less(p_array[p_first + second], p_array[p_first + (second - 1)])) {
				second--;
			}
			p_array[p_first + p_hole] = std::move(p_array[p_first + second]);
			p_hole = second;
			second = 2 * (second + 1);
		}
		if (second == p_len) {
			p_array[p_first + p_hole] = std::move(p_array[p_first + (second - 1)]);
			p_hole = second - 1;
		}
		heap_sift_up(p_first, p_hole, top, std::move(p_value), p_array);
	}

	void heap_sift_up(int64_t p_first, int64_t p_hole, int64_t p_top, T p_value, T *p_array) const {
		int64_t parent = (p_hole - 1) / 2;
		while (p_hole > p_top && less(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole] = std::move(p_array[p_first + parent]);
			p_hole = parent;
			parent = (p_hole - 1) / 2;
		}
		p_array[p_first + p_hole] = std::move(p_value);
	}

	// Puts the heap's top at p_result and sifts p_result's old value into the heap.
	void heap_take_top(int64_t p_first, int64_t p_middle, int64_t p_result, T *p_array) const {
		T value = std::move(p_array[p_result]);
		p_array[p_result] = std::move(p_array[p_first]);
		heap_sift_down(p_first, 0, p_middle - p_first, std::move(value), p_array);
	}

	void heap_drain(int64_t p_first, int64_t p_last, T *p_array) const {
		while (p_last - p_first > 1) {
			p_last--;
			heap_take_top(p_first, p_last, p_last, p_array);
		}
	}

	void finish_by_insertion(int64_t p_first, int64_t p_last, T *p_array) const {
		if (p_last - p_first > INSERTION_RANGE_MAX) {
			insert_sort_guarded(p_first, p_first + INSERTION_RANGE_MAX, p_array);
			insert_sort_unguarded(p_first, p_first + INSERTION_RANGE_MAX, p_last, p_array);
		} else {
			insert_sort_guarded(p_first, p_last, p_array);
		}
	}

	void insert_sort_guarded(int64_t p_first, int64_t p_last, T *p_array) const {
		if (p_first == p_last) {
			return;
		}
		for (int64_t i = p_first + 1; i != p_last; i++) {
			insert_one_guarded(p_first, i, p_array);
		}
	}

	void insert_one_guarded(int64_t p_first, int64_t p_index, T *p_array) const {
		T value = std::move(p_array[p_index]);
		if (less(value, p_array[p_first])) {
			for (int64_t i = p_index; i > p_first; i--) {
				p_array[i] = std::move(p_array[i - 1]);
			}
			p_array[p_first] = std::move(value);
		} else {
			unguarded_linear_insert(p_first, p_index, std::move(value), p_array);
		}
	}

	// Insertion of each element of [first, last) into the sorted run before it; the run starts
	// at p_range_first.
	void insert_sort_unguarded(int64_t p_range_first, int64_t p_first, int64_t p_last, T *p_array) const {
		for (int64_t i = p_first; i != p_last; i++) {
			T value = std::move(p_array[i]);
			unguarded_linear_insert(p_range_first, i, std::move(value), p_array);
		}
	}

	// Shifts larger elements up and stores p_value in the hole at p_last. A correct comparator
	// always finds a smaller element before p_range_first; a broken one (or NaN) is stopped
	// before it would step below it, and the value lands just after the range's first element.
	void unguarded_linear_insert(int64_t p_range_first, int64_t p_last, T p_value, T *p_array) const {
		int64_t next = p_last - 1;
		while (less(p_value, p_array[next])) {
			if (unlikely(next == p_range_first)) {
				_report_bad_comparison(FUNCTION_STR, __LINE__);
				break;
			}
			p_array[p_last] = std::move(p_array[next]);
			p_last = next;
			next--;
		}
		p_array[p_last] = std::move(p_value);
	}

private:
	static void _report_bad_comparison(const char *p_function, int p_line) {
		if constexpr (check_comparator) {
			_err_print_error(p_function, __FILE__, p_line, "bad comparison function; sorting will be broken");
		}
	}
};
