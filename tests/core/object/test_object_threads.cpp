#include "core/object/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(ObjectDB, ConcurrentRegistrationGivesDistinctIds) {
	constexpr int THREADS = 4;
	constexpr int PER_THREAD = 500;
	std::vector<std::vector<Object *>> made(THREADS);
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&made, t] {
			for (int i = 0; i < PER_THREAD; i++) {
				made[t].push_back(memnew(Object));
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	std::vector<uint64_t> ids;
	for (const std::vector<Object *> &list : made) {
		for (Object *o : list) {
			EXPECT_EQ(ObjectDB::get_instance(o->get_instance_id()), o);
			ids.push_back(o->get_instance_id());
		}
	}
	std::sort(ids.begin(), ids.end());
	EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
	for (const std::vector<Object *> &list : made) {
		for (Object *o : list) {
			memdelete(o);
		}
	}
}
