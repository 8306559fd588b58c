#pragma once

// Atomic counters and flags: SafeNumeric (an atomic number with the engine's operations, among
// them the conditional increment that never revives a count of 0), SafeFlag and SafeRefCount.
// Every operation is atomic and safe from any thread. The types are standard-layout and the
// size of their value, so they can live in raw memory (block headers) via placement new.

#include "core/typedefs.h"

#include <atomic>
#include <type_traits>

template <typename T>
class SafeNumeric {
	std::atomic<T> value;

	static_assert(std::atomic<T>::is_always_lock_free);

public:
	_ALWAYS_INLINE_ void set(T p_value) { value.store(p_value, std::memory_order_release); }
	_ALWAYS_INLINE_ T get() const { return value.load(std::memory_order_acquire); }

	// Each returns the new value.
	_ALWAYS_INLINE_ T increment() { return value.fetch_add(1, std::memory_order_acq_rel) + 1; }
	_ALWAYS_INLINE_ T decrement() { return value.fetch_sub(1, std::memory_order_acq_rel) - 1; }
	_ALWAYS_INLINE_ T add(T p_value) { return value.fetch_add(p_value, std::memory_order_acq_rel) + p_value; }
	_ALWAYS_INLINE_ T sub(T p_value) { return value.fetch_sub(p_value, std::memory_order_acq_rel) - p_value; }
	// Each returns the old value.
	_ALWAYS_INLINE_ T postincrement() { return value.fetch_add(1, std::memory_order_acq_rel); }
	_ALWAYS_INLINE_ T postdecrement() { return value.fetch_sub(1, std::memory_order_acq_rel); }
	_ALWAYS_INLINE_ T postadd(T p_value) { return value.fetch_add(p_value, std::memory_order_acq_rel); }
	_ALWAYS_INLINE_ T postsub(T p_value) { return value.fetch_sub(p_value, std::memory_order_acq_rel); }

	// Raises the value to p_value when it is smaller; returns the resulting value.
	_ALWAYS_INLINE_ T exchange_if_greater(T p_value) {
		T tmp = value.load(std::memory_order_acquire);
		while (tmp < p_value) {
			if (value.compare_exchange_weak(tmp, p_value, std::memory_order_acq_rel)) {
				return p_value;
			}
		}
		return tmp;
	}

	// Adds 1 unless the value is 0 (0 stays 0) or the largest value (a count never wraps to
	// 0). Returns the new value, or 0 when it refused.
	_ALWAYS_INLINE_ T conditional_increment() {
		T c = value.load(std::memory_order_acquire);
		while (true) {
			if (c == 0 || unlikely(T(c + 1) == 0)) {
				return 0;
			}
			if (value.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
				return c + 1;
			}
		}
	}

	constexpr SafeNumeric(T p_value = static_cast<T>(0)) :
		value(p_value) {}
};

class SafeFlag {
	std::atomic_bool flag;

	static_assert(std::atomic_bool::is_always_lock_free);

public:
	_ALWAYS_INLINE_ bool is_set() const { return flag.load(std::memory_order_acquire); }
	_ALWAYS_INLINE_ void set() { flag.store(true, std::memory_order_release); }
	_ALWAYS_INLINE_ void clear() { flag.store(false, std::memory_order_release); }
	_ALWAYS_INLINE_ void set_to(bool p_value) { flag.store(p_value, std::memory_order_release); }

	constexpr SafeFlag(bool p_value = false) :
		flag(p_value) {}
};

// A 32-bit reference count. ref() refuses (returns false) once the count has reached 0.
class SafeRefCount {
	SafeNumeric<uint32_t> count;

public:
	_ALWAYS_INLINE_ bool ref() { return count.conditional_increment() != 0; } // true on success
	_ALWAYS_INLINE_ uint32_t refval() { return count.conditional_increment(); } // 0 when refused
	_ALWAYS_INLINE_ bool unref() { return count.decrement() == 0; } // true when it reached 0
	_ALWAYS_INLINE_ uint32_t unrefval() { return count.decrement(); } // the new value
	_ALWAYS_INLINE_ uint32_t get() const { return count.get(); }
	_ALWAYS_INLINE_ void init(uint32_t p_value = 1) { count.set(p_value); }
};
