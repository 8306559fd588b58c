#include "core/object/object.h"

#include "core/object/ref_counted.h"
#include "core/os/os.h"

#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint64_t SLOT_MASK = (uint64_t(1) << 24) - 1;

uint64_t validator_of(ObjectID p_id) {
	return (uint64_t(p_id) >> 24) & ((uint64_t(1) << 39) - 1);
}

} // namespace

TEST(ObjectDB, IdsFindLiveObjectsOnly) {
	Object *a = memnew(Object);
	const ObjectID id = a->get_instance_id();
	EXPECT_TRUE(id.is_valid());
	EXPECT_FALSE(id.is_ref_counted());
	EXPECT_NE(validator_of(id), 0u);
	EXPECT_EQ(ObjectDB::get_instance(id), a);
	memdelete(a);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	// The freed slot is reused first, with the next validator.
	Object *b = memnew(Object);
	const ObjectID id_b = b->get_instance_id();
	EXPECT_EQ(uint64_t(id_b) & SLOT_MASK, uint64_t(id) & SLOT_MASK);
	EXPECT_EQ(validator_of(id_b), validator_of(id) + 1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(id_b), b);
	memdelete(b);
}

TEST(ObjectDB, RefCountedObjectsHaveHighBit) {
	RefCounted *r = memnew(RefCounted);
	EXPECT_TRUE(r->get_instance_id().is_ref_counted());
	EXPECT_LT(int64_t(r->get_instance_id()), 0);
	memdelete(r);
}

TEST(ObjectDB, NullAndOutOfRangeIds) {
	Object *keep = memnew(Object); // The table is not empty.
	EXPECT_EQ(ObjectDB::get_instance(ObjectID()), nullptr);
	ErrorCapture ec;
	EXPECT_EQ(ObjectDB::get_instance(ObjectID(uint64_t(SLOT_MASK))), nullptr);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"slot >= slot_max\" is true. Returning: nullptr");
	EXPECT_EQ(ec.last().function, "get_instance");
	memdelete(keep);
}

// Run on its own (as the test runner does), the table has no slot yet: the null id still
// answers null without a report.
TEST(ObjectDB, NullIdIsSilentEvenBeforeTheFirstObject) {
	ErrorCapture ec;
	EXPECT_EQ(ObjectDB::get_instance(ObjectID()), nullptr);
	EXPECT_TRUE(ec.empty());
}

TEST(ObjectDB, DetachMakesIdStaleOnce) {
	Object *o = memnew(Object);
	const ObjectID id = o->get_instance_id();
	const int count = ObjectDB::get_object_count();
	o->detach_from_objectdb();
	EXPECT_TRUE(o->get_instance_id().is_null());
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
	o->detach_from_objectdb(); // Already detached: nothing.
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
	memdelete(o);
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
}

namespace {

// Leaks two objects, cleans the table up with verbose output and exits with 0 when the report
// is as expected (showing what it got otherwise).
void leak_two_objects_and_clean_up() {
	OS os;
	os.set_verbose_stdout(true);
	Object *first = memnew(Object);
	Ref<RefCounted> second;
	second.instantiate();
	const std::vector<std::string> expected = {
		"Leaked instance: Object:" + std::to_string(uint64_t(first->get_instance_id())),
		"Leaked instance: RefCounted:" + std::to_string(uint64_t(second->get_instance_id())),
		"Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).",
	};
	PrintCapture printed;
	ErrorCapture reported;
	ObjectDB::cleanup();
	std::vector<std::string> lines;
	for (const PrintCapture::Line &line : printed.lines()) {
		lines.push_back(line.text);
		fprintf(stderr, "printed: %s\n", line.text.c_str());
	}
	const bool warned = reported.count() == 1 && reported.last().error == "ObjectDB instances leaked at exit (run with --verbose for details).";
	std::_Exit(lines == expected && warned ? 0 : 1);
}

} // namespace

TEST(ObjectDBDeathTest, VerboseLeakReportListsEachObjectInSlotOrder) {
	// In a child process of its own: clean-up frees the table the other tests use.
	EXPECT_EXIT(leak_two_objects_and_clean_up(), testing::ExitedWithCode(0), "");
}
