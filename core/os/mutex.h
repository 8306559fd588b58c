#pragma once

// Mutexes: `Mutex` (recursive: the owning thread may lock again), `BinaryMutex` (non-recursive)
// and the scoped `MutexLock`. Constructed with their owner and destroyed with it; lock and
// unlock are const so that const methods of the owner can take them.
//
//   Mutex mutex;
//   { MutexLock lock(mutex); ... } // unlocked at the end of the scope

#include "core/typedefs.h"

#include <mutex>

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
