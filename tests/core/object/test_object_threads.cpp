#include "core/object/object.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

TEST(ObjectDB, LookupsWhileOtherThreadsRegister) {
	// Readers look an object up while other threads register thousands more, growing (and
	// moving) the table under them.
	Object *kept = memnew(Object);
	const ObjectID id = kept->get_instance_id();
	constexpr int MAKERS = 3;
	constexpr int PER_MAKER = 3000;
	std::atomic<int> makers_running = MAKERS;
	std::atomic<int> wrong = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < MAKERS; t++) {
		threads.emplace_back([&] {
			std::vector<Object *> made;
			for (int i = 0; i < PER_MAKER; i++) {
				made.push_back(memnew(Object));
			}
			for (Object *o : made) {
				memdelete(o);
			}
			makers_running--;
		});
	}
	for (int t = 0; t < 2; t++) {
		threads.emplace_back([&] {
			while (makers_running > 0) {
				wrong += ObjectDB::get_instance(id) != kept ? 1 : 0;
				wrong += ObjectDB::get_object_count() < 1 ? 1 : 0;
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	memdelete(kept);
}

TEST(ObjectDB, CleanupWhileOtherThreadsLookUp) {
	// Shutdown frees the table while other threads may still look objects up: they find none
	// (with the report for an id beyond the table, unless the lookup began before), and an
	// object freed afterwards gives its slot back to no table.
	if (ObjectDB::get_object_count() != 0) {
		GTEST_SKIP() << "clean-up would orphan the objects of other tests";
	}
	Object *kept = memnew(Object);
	const ObjectID id = kept->get_instance_id();
	constexpr int READERS = 3;
	std::atomic<int> lookups = 0;
	std::atomic<int> wrong = 0;
	ErrorCapture ec;
	std::vector<std::thread> readers;
	for (int t = 0; t < READERS; t++) {
		readers.emplace_back([&] {
			while (true) {
				Object *found = ObjectDB::get_instance(id);
				if (found == nullptr) {
					break;
				}
				wrong += found != kept ? 1 : 0;
				lookups++;
			}
		});
	}
	while (lookups < 1000) {
		std::this_thread::yield();
	}
	ObjectDB::cleanup();
	for (std::thread &t : readers) {
		t.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_EQ(ObjectDB::get_object_count(), 0);
	memdelete(kept);
	EXPECT_EQ(ObjectDB::get_object_count(), 0);

	// A reader whose last lookup began before the clean-up finds nothing without a report.
	EXPECT_LE(ec.count(), size_t(1 + READERS));
	size_t leak_warnings = 0;
	for (const ErrorCapture::Report &report : ec.reports()) {
		if (report.type == ERR_HANDLER_WARNING) {
			EXPECT_EQ(report.error, "ObjectDB instances leaked at exit (run with --verbose for details).");
			leak_warnings++;
		} else {
			EXPECT_EQ(report.error, "Condition \"slot >= slot_max\" is true. Returning: nullptr");
		}
	}
	EXPECT_EQ(leak_warnings, 1u);

	// The table starts again with the next object.
	Object *next = memnew(Object);
	EXPECT_EQ(ObjectDB::get_instance(next->get_instance_id()), next);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(ObjectDB::get_object_count(), 1);
	memdelete(next);
}

TEST(ObjectDB, StaleIdsStayNullWhileOtherThreadsCreateAndFree) {
	// Ids of freed objects, looked up while other threads keep reusing their slots, never
	// resolve to the objects that took the slots over.
	constexpr int THREADS = 4;
	constexpr int ROUNDS = 2000;
	std::vector<ObjectID> stale;
	for (int i = 0; i < 64; i++) {
		Object *o = memnew(Object);
		stale.push_back(o->get_instance_id());
		memdelete(o);
	}
	std::atomic<int> wrong = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t] {
			for (int i = 0; i < ROUNDS; i++) {
				Object *o = memnew(Object);
				const ObjectID id = o->get_instance_id();
				wrong += ObjectDB::get_instance(id) != o ? 1 : 0;
				wrong += ObjectDB::get_instance(stale[(i + t) % stale.size()]) != nullptr ? 1 : 0;
				memdelete(o);
				wrong += ObjectDB::get_instance(id) != nullptr ? 1 : 0;
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	for (const ObjectID id : stale) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}
