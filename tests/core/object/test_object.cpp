#include "core/object/object.h"

#include "core/object/ref_counted.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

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
