#include "core/os/mutex.h"
#include "core/os/spin_lock.h"

#include <gtest/gtest.h>

#include <cstring>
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
