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
