#include "core/object/class_db.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ClassDB, NestedHoldsOnOneThreadLockOnce) {
	using Locker = ClassDB::Locker;
	Object::initialize_class(); // The parent of the class added below.
	{
		Locker::Lock outer(Locker::LOCK_EXCLUSIVE);
		EXPECT_EQ(Locker::get_thread_state(), Locker::LOCK_EXCLUSIVE);
		// Reading and writing inside the thread's own exclusive hold do not block.
		if (!ClassDB::class_exists("ClassDbTestNested")) {
			ClassDB::_add_class("ClassDbTestNested", "Object");
		}
		EXPECT_TRUE(ClassDB::is_parent_class("ClassDbTestNested", "Object"));
		EXPECT_EQ(Locker::get_thread_state(), Locker::LOCK_EXCLUSIVE);
	}
	EXPECT_EQ(Locker::get_thread_state(), Locker::LOCK_NONE);
	{
		Locker::Lock outer(Locker::LOCK_SHARED);
		EXPECT_TRUE(ClassDB::class_exists("ClassDbTestNested"));
		// Another thread may read while this one holds the lock shared.
		bool other_reads = false;
		std::thread reader([&] { other_reads = ClassDB::is_parent_class("ClassDbTestNested", "Object"); });
		reader.join();
		EXPECT_TRUE(other_reads);
		EXPECT_EQ(Locker::get_thread_state(), Locker::LOCK_SHARED);
	}
	EXPECT_EQ(Locker::get_thread_state(), Locker::LOCK_NONE);
}
