#pragma once

// Inputs that change between the iterations of a benchmark, shared by the benchmark sources.
// A loop that meets the same input every iteration lets the branch predictor and the caches
// learn it, which flatters whichever side branches more; both sides of a comparison take their
// inputs from the same object here, so they do the same work on the same data.
//
//   RotatingOrders<uint32_t> probes(keys, 8);     // 8 shuffles of the keys
//   for (auto _ : state) {
//       for (uint32_t key : probes.next()) { ... }  // another order, another start
//   }

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

// A fixed number of shuffles of one sequence. Each `next()` hands out the following shuffle,
// started at another position (the sequence is visited whole, wrapping at its end), so that
// neither the order nor its phase repeats from one iteration to the next. A pass is a range, so
// the loop body stays in the benchmark and is inlined as in any caller.
template <typename T>
class RotatingOrders {
public:
	class Pass {
	public:
		class Iterator {
		public:
			const T &operator*() const { return items[index]; }
			Iterator &operator++() {
				index = index + 1 == count ? 0 : index + 1;
				remaining--;
				return *this;
			}
			bool operator!=(const Iterator &p_other) const { return remaining != p_other.remaining; }

		private:
			friend class Pass;
			Iterator(const T *p_items, size_t p_count, size_t p_index, size_t p_remaining) :
					items(p_items), count(p_count), index(p_index), remaining(p_remaining) {}
			const T *items;
			size_t count;
			size_t index;
			size_t remaining;
		};

		Iterator begin() const { return Iterator(items, count, start, count); }
		Iterator end() const { return Iterator(items, count, start, 0); }
		size_t size() const { return count; }

	private:
		friend class RotatingOrders;
		Pass(const T *p_items, size_t p_count, size_t p_start) :
				items(p_items), count(p_count), start(p_start) {}
		const T *items;
		size_t count;
		size_t start;
	};

	RotatingOrders(const std::vector<T> &p_items, size_t p_shuffles, uint32_t p_seed = 7) :
			count(p_items.size()) {
		std::mt19937 rng(p_seed);
		for (size_t s = 0; s < p_shuffles; s++) {
			std::vector<T> order = p_items;
			std::shuffle(order.begin(), order.end(), rng);
			orders.push_back(std::move(order));
		}
	}

	Pass next() {
		const std::vector<T> &order = orders[iteration % orders.size()];
		// An odd prime step walks every start position before it repeats one.
		const size_t start = count == 0 ? 0 : (iteration * 7919) % count;
		iteration++;
		return Pass(order.data(), count, start);
	}

	size_t size() const { return count; }

private:
	std::vector<std::vector<T>> orders;
	size_t count;
	size_t iteration = 0;
};

// Pairs of indices below a power of two: each index with the one a stride further on
// (wrapping), the stride changing every pass and never 0, so that the pairs met differ between
// iterations.
//   for (auto [a, b] : strides.next()) { ... values[a] ... values[b] ... }
class RotatingStride {
public:
	class Pass {
	public:
		struct Pair {
			size_t first;
			size_t second;
		};
		class Iterator {
		public:
			Pair operator*() const { return { index, (index + stride) & mask }; }
			Iterator &operator++() {
				index++;
				return *this;
			}
			bool operator!=(const Iterator &p_other) const { return index != p_other.index; }

		private:
			friend class Pass;
			Iterator(size_t p_index, size_t p_stride, size_t p_mask) :
					index(p_index), stride(p_stride), mask(p_mask) {}
			size_t index;
			size_t stride;
			size_t mask;
		};

		Iterator begin() const { return Iterator(0, stride, period - 1); }
		Iterator end() const { return Iterator(period, stride, period - 1); }

	private:
		friend class RotatingStride;
		Pass(size_t p_period, size_t p_stride) :
				period(p_period), stride(p_stride) {}
		size_t period;
		size_t stride;
	};

	// p_period: a power of two, at least 2.
	explicit RotatingStride(size_t p_period) :
			period(p_period) {}
	Pass next() {
		iteration++;
		return Pass(period, 1 + (iteration * 37) % (period - 1));
	}

private:
	size_t period;
	size_t iteration = 0;
};

// p_count distinct random non-negative integers below 2^40 (ids, not a progression).
inline std::vector<int64_t> distinct_random_ints(size_t p_count, uint32_t p_seed) {
	std::mt19937_64 rng(p_seed);
	std::vector<int64_t> values;
	values.reserve(p_count);
	while (values.size() < p_count) {
		const int64_t value = int64_t(rng() >> 24);
		if (std::find(values.begin(), values.end(), value) == values.end()) {
			values.push_back(value);
		}
	}
	return values;
}

// Keeps a computed value alive, as benchmark::DoNotOptimize does, but without its memory
// clobber: a number stays in its register and nothing else has to be reloaded, so an inlined
// baseline costs what the operation costs. A larger value is written to memory once.
template <typename T>
inline __attribute__((always_inline)) void keep_result(const T &p_value) {
	if constexpr (std::is_floating_point_v<T>) {
		T value = p_value;
		asm volatile("" : "+x"(value));
	} else if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void *)) {
		T value = p_value;
		asm volatile("" : "+r"(value));
	} else {
		asm volatile("" : : "m"(p_value));
	}
}
