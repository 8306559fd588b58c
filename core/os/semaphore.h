#pragma once

// Semaphore: a count guarded by a plain mutex, with a condition variable. post(n) adds n and
// wakes up to n waiters; wait() blocks while the count is 0 and then takes one. Safe from any
// thread.

#include "core/typedefs.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class Semaphore {
	mutable std::mutex mutex;
	mutable std::condition_variable condition;
	mutable uint32_t count = 0;

public:
	void post(uint32_t p_count = 1) const {
		{
			std::lock_guard<std::mutex> lock(mutex);
			count += p_count;
		}
		for (uint32_t i = 0; i < p_count; i++) {
			condition.notify_one();
		}
	}
	void wait() const {
		std::unique_lock<std::mutex> lock(mutex);
		condition.wait(lock, [this] { return count > 0; });
		count--;
	}
	// Takes one when the count is above 0; true when it did.
	bool try_wait() const {
		std::lock_guard<std::mutex> lock(mutex);
		if (count == 0) {
			return false;
		}
		count--;
		return true;
	}
	uint32_t get() const {
		std::lock_guard<std::mutex> lock(mutex);
		return count;
	}
};
