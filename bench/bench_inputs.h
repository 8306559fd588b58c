#pragma once

// Inputs that change between the iterations of a benchmark, shared by the benchmark sources.
// A loop that meets the same input every iteration lets the branch predictor and the caches
// learn it, which flatters whichever side branches more; both sides of a comparison take their
// inputs from the same object here, so they do the same work on the same data.
//
//   RotatingOrders<uint32_t> probes(keys, 8);           // 8 shuffles of the keys
//   for (auto _ : state) {
//       probes.next().for_each([&](uint32_t key) { ... });  // another order, another start
//   }

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

// A fixed number of shuffles of one sequence. Each `next()` hands out the following shuffle,
// started at another position (the sequence is visited whole, wrapping at its end), so that
// neither the order nor its phase repeats from one iteration to the next.
template <typename T>
class RotatingOrders {
public:
	// One pass over a shuffle: elements [start, size) then [0, start).
	class Pass {
	public:
		template <typename F>
		inline void for_each(F &&p_visit) const {
			for (size_t i = start; i < count; i++) {
				p_visit(items[i]);
			}
			for (size_t i = 0; i < start; i++) {
				p_visit(items[i]);
			}
		}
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

// A step that changes every iteration and is never 0 modulo p_period: pairs element i with
// element (i + step) modulo the period, so that the pairs met differ between iterations.
class RotatingStride {
public:
	explicit RotatingStride(size_t p_period) :
			period(p_period) {}
	size_t next() {
		iteration++;
		return 1 + (iteration * 37) % (period - 1);
	}

private:
	size_t period;
	size_t iteration = 0;
};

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
