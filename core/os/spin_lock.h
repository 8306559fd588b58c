#pragma once

// SpinLock: a non-recursive lock for very short critical sections (a few field updates).
// A zero-filled SpinLock is unlocked, so it may live in zero-initialised memory.
// Safe from any thread; never lock it twice on one thread.

#include "core/typedefs.h"

#include <atomic>

class SpinLock {
	mutable std::atomic_bool locked{ false };

	static_assert(std::atomic_bool::is_always_lock_free);

	_ALWAYS_INLINE_ static void _relax() {
#if defined(__x86_64__) || defined(__i386__)
		__builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
		asm volatile("yield");
#endif
	}

public:
	_ALWAYS_INLINE_ void lock() const {
		while (locked.exchange(true, std::memory_order_acquire)) {
			// Wait on plain loads so the cache line is not bounced while someone holds it.
			while (locked.load(std::memory_order_relaxed)) {
				_relax();
			}
		}
	}
	_ALWAYS_INLINE_ bool try_lock() const {
		return !locked.load(std::memory_order_relaxed) && !locked.exchange(true, std::memory_order_acquire);
	}
	_ALWAYS_INLINE_ void unlock() const {
		locked.store(false, std::memory_order_release);
	}
};
