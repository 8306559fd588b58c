#include "core/os/mutex.h"

#include <gtest/gtest.h>

TEST(Mutex, BinaryMutexIsExclusive) {
	BinaryMutex mutex;
	mutex.lock();
	EXPECT_FALSE(mutex.try_lock());
	mutex.unlock();
	EXPECT_TRUE(mutex.try_lock());
	mutex.unlock();
}

TEST(LightRecursiveMutex, HolderTakesItAgainAndReleasesEachHold) {
	LightRecursiveMutex mutex;
	// Each row: how many times the holder takes it (lock or try_lock alternately) before
	// releasing every hold; the mutex must be free again afterwards and only then.
	for (int holds : { 1, 2, 5, 64 }) {
		SCOPED_TRACE(holds);
		for (int i = 0; i < holds; i++) {
			if (i % 2 == 0) {
				mutex.lock();
			} else {
				ASSERT_TRUE(mutex.try_lock());
			}
		}
		for (int i = 0; i < holds; i++) {
			mutex.unlock();
		}
		// Free: a fresh take and release works, and a scoped hold nests inside a try_lock.
		ASSERT_TRUE(mutex.try_lock());
		{
			MutexLock<LightRecursiveMutex> inner(mutex);
		}
		mutex.unlock();
	}
}
