#include "core/os/mutex.h"
#include "core/os/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

TEST(Mutex, RecursiveLockByOwner) {
	Mutex mutex;
	MutexLock outer(mutex);
	{
		MutexLock inner(mutex); // Same thread: no deadlock.
	}
	bool other_got_it = true;
	std::thread([&] { other_got_it = mutex.try_lock(); }).join();
	EXPECT_FALSE(other_got_it);
}

TEST(SpinLock, ZeroFilledIsUnlockedAndExcludes) {
	alignas(SpinLock) unsigned char storage[sizeof(SpinLock)];
	memset(storage, 0, sizeof(storage));
	SpinLock *lock = std::launder(reinterpret_cast<SpinLock *>(storage));
	EXPECT_TRUE(lock->try_lock());
	EXPECT_FALSE(lock->try_lock());
	lock->unlock();

	SpinLock shared;
	int64_t counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 20000; i++) {
				shared.lock();
				counter++;
				shared.unlock();
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(counter, 80000);
}

TEST(LightRecursiveMutex, ExcludesOtherThreadsAndKeepsRecursion) {
	// Several threads take the mutex, take it again under the first hold (lock and try_lock)
	// and update a shared counter at each depth; another thread's try_lock fails meanwhile.
	LightRecursiveMutex mutex;
	int64_t counter = 0;
	int inside = 0;
	std::atomic<int> overlaps = 0;
	constexpr int THREADS = 4;
	constexpr int ROUNDS = 20000;
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t] {
			for (int i = 0; i < ROUNDS; i++) {
				if ((i + t) % 3 == 0) {
					while (!mutex.try_lock()) {
						std::this_thread::yield();
					}
				} else {
					mutex.lock();
				}
				if (++inside != 1) {
					overlaps++;
				}
				counter++;
				{
					MutexLock<LightRecursiveMutex> again(mutex);
					counter++;
					const bool taken_again = mutex.try_lock();
					EXPECT_TRUE(taken_again);
					counter++;
					if (taken_again) {
						mutex.unlock();
					}
				}
				inside--;
				mutex.unlock();
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(counter, int64_t(THREADS) * ROUNDS * 3);
	EXPECT_EQ(overlaps.load(), 0);
	EXPECT_TRUE(mutex.try_lock());
	mutex.unlock();
}

TEST(LightRecursiveMutex, WaitersSleepWhileItIsHeldAndGetItAfterwards) {
	// The main thread holds the mutex (twice) for a while; the waiting threads must neither get
	// it early nor burn their processor time meanwhile, and each gets it once it is released.
	LightRecursiveMutex mutex;
	mutex.lock();
	mutex.lock();
	constexpr int WAITERS = 3;
	const auto held_for = std::chrono::milliseconds(300);
	std::atomic<int> started = 0, got_it = 0;
	std::atomic<bool> released = false;
	std::atomic<int> early = 0;
	std::vector<double> busy_ms(WAITERS, 0.0);
	std::vector<std::thread> threads;
	for (int t = 0; t < WAITERS; t++) {
		threads.emplace_back([&, t] {
			started++;
			timespec before{}, after{};
			clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
			mutex.lock();
			clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
			if (!released) {
				early++;
			}
			got_it++;
			mutex.unlock();
			busy_ms[t] = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
		});
	}
	while (started < WAITERS) {
		std::this_thread::yield();
	}
	std::this_thread::sleep_for(held_for);
	EXPECT_EQ(got_it.load(), 0);
	released = true;
	mutex.unlock();
	mutex.unlock();
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(got_it.load(), WAITERS);
	EXPECT_EQ(early.load(), 0);
	for (int t = 0; t < WAITERS; t++) {
		// A waiter that spun through the hold would have used about all of it.
		EXPECT_LT(busy_ms[t], 100.0) << "waiter " << t;
	}
}
