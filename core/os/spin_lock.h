#pragma once

// SpinLock: a non-recursive lock for very short critical sections (a few field updates).
// A zero-filled SpinLock is unlocked, so it may live in zero-initialised memory.
// Safe from any thread; never lock it twice on one thread. On macOS it is the operating
// system's unfair lock (whose unlocked state is also all zero); elsewhere an atomic flag.

#include "core/typedefs.h"

#if defined(__APPLE__)

#include <os/lock.h>

class SpinLock {
	mutable os_unfair_lock _lock = OS_UNFAIR_LOCK_INIT;

public:
	_ALWAYS_INLINE_ void lock() const { os_unfair_lock_lock(&_lock); }
	_ALWAYS_INLINE_ bool try_lock() const { return os_unfair_lock_trylock(&_lock); }
	_ALWAYS_INLINE_ void unlock() const { os_unfair_lock_unlock(&_lock); }
};

#else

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

#endif
