#pragma once

// Mutexes: `Mutex` (recursive: the owning thread may lock again), `BinaryMutex` (non-recursive),
// `LightRecursiveMutex` (recursive, built on one atomic word; see below) and the scoped
// `MutexLock`. Constructed with their owner and destroyed with it; lock and
// unlock are const so that const methods of the owner can take them.
//
//   Mutex mutex;
//   { MutexLock lock(mutex); ... } // unlocked at the end of the scope

#include "core/typedefs.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

// True while the process runs one thread only (the C library's own flag, where it keeps one;
// always false elsewhere). Then nothing else can touch a shared word, and starting the next
// thread makes every earlier write visible to it, so a read-modify-write may be a plain read
// and write. The flag turns false before a second thread starts.
_ALWAYS_INLINE_ bool process_is_single_threaded() {
#if __has_include(<sys/single_threaded.h>)
	return __libc_single_threaded != 0;
#else
	return false;
#endif
}

template <typename StdMutexT>
class MutexImpl {
	mutable StdMutexT mutex;

public:
	_ALWAYS_INLINE_ void lock() const { mutex.lock(); }
	_ALWAYS_INLINE_ void unlock() const { mutex.unlock(); }
	// True when the lock was taken.
	_ALWAYS_INLINE_ bool try_lock() const { return mutex.try_lock(); }
};

using Mutex = MutexImpl<std::recursive_mutex>;
using BinaryMutex = MutexImpl<std::mutex>;

// A recursive mutex for locks taken and released very often and seldom contended: taking it
// free is one compare-and-swap, releasing it one exchange, both inline (plain reads and writes
// while the process runs one thread); taking it again on the holding thread needs no atomic
// read-modify-write at all. A thread that finds it held spins briefly, then sleeps until the
// holder releases it.
class LightRecursiveMutex {
	static constexpr uint32_t FREE = 0;
	static constexpr uint32_t HELD = 1;
	// Held, and a thread may be asleep waiting for it: the release wakes one.
	static constexpr uint32_t HELD_WAITED = 2;
	static constexpr int SPINS = 64;

	mutable std::atomic<uint32_t> state{ FREE };
	// The holding thread's tag, 0 when free. A thread only ever finds its own tag here while it
	// holds the mutex (no other thread writes that value), so a relaxed read answers "do I hold
	// it?" exactly.
	mutable std::atomic<uintptr_t> owner{ 0 };
	// How many times the holder took it; touched by the holder only.
	mutable uint32_t depth = 0;

	static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uintptr_t>::is_always_lock_free);

	// One per thread: its address tells threads apart.
	static inline thread_local char thread_tag = 0;
	_ALWAYS_INLINE_ static uintptr_t _caller() { return reinterpret_cast<uintptr_t>(&thread_tag); }

	_NO_INLINE_ void _lock_contended() const {
		for (int i = 0; i < SPINS; i++) {
			uint32_t expected = FREE;
			if (state.load(std::memory_order_relaxed) == FREE && state.compare_exchange_weak(expected, HELD, std::memory_order_acquire, std::memory_order_relaxed)) {
				return;
			}
#if defined(__x86_64__) || defined(__i386__)
			__builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
			asm volatile("yield");
#endif
		}
		// Taken in the waited state: whoever releases it next cannot tell whether others still
		// sleep, so it wakes one.
		while (state.exchange(HELD_WAITED, std::memory_order_acquire) != FREE) {
			state.wait(HELD_WAITED, std::memory_order_relaxed);
		}
	}

public:
	LightRecursiveMutex() = default;
	LightRecursiveMutex(const LightRecursiveMutex &) = delete;
	LightRecursiveMutex &operator=(const LightRecursiveMutex &) = delete;

	_ALWAYS_INLINE_ void lock() const {
		const uintptr_t caller = _caller();
		if (owner.load(std::memory_order_relaxed) == caller) {
			depth++;
			return;
		}
		if (process_is_single_threaded() && state.load(std::memory_order_relaxed) == FREE) {
			state.store(HELD, std::memory_order_relaxed);
		} else {
			uint32_t expected = FREE;
			if (unlikely(!state.compare_exchange_strong(expected, HELD, std::memory_order_acquire, std::memory_order_relaxed))) {
				_lock_contended();
			}
		}
		owner.store(caller, std::memory_order_relaxed);
		depth = 1;
	}
	// Releases one hold; only the holding thread may call it.
	_ALWAYS_INLINE_ void unlock() const {
		if (--depth != 0) {
			return;
		}
		owner.store(0, std::memory_order_relaxed);
		if (process_is_single_threaded() && state.load(std::memory_order_relaxed) == HELD) {
			state.store(FREE, std::memory_order_relaxed);
		} else if (unlikely(state.exchange(FREE, std::memory_order_release) == HELD_WAITED)) {
			state.notify_one();
		}
	}
	// True when the lock was taken (or taken again by its holder).
	_ALWAYS_INLINE_ bool try_lock() const {
		const uintptr_t caller = _caller();
		if (owner.load(std::memory_order_relaxed) == caller) {
			depth++;
			return true;
		}
		uint32_t expected = FREE;
		if (!state.compare_exchange_strong(expected, HELD, std::memory_order_acquire, std::memory_order_relaxed)) {
			return false;
		}
		owner.store(caller, std::memory_order_relaxed);
		depth = 1;
		return true;
	}
};

// Holds the mutex for the lifetime of the object. temp_unlock / temp_relock let code that was
// handed a held lock call out without it and take it back.
template <typename MutexT>
class MutexLock {
	const MutexT &mutex;
	bool held = true;

public:
	_ALWAYS_INLINE_ explicit MutexLock(const MutexT &p_mutex) :
			mutex(p_mutex) { mutex.lock(); }
	_ALWAYS_INLINE_ ~MutexLock() {
		if (held) {
			mutex.unlock();
		}
	}

	_ALWAYS_INLINE_ void temp_unlock() {
		held = false;
		mutex.unlock();
	}
	_ALWAYS_INLINE_ void temp_relock() {
		mutex.lock();
		held = true;
	}
	_ALWAYS_INLINE_ const MutexT &get_mutex() const { return mutex; }

	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;
};
