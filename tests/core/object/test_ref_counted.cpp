#include "core/object/ref_counted.h"

#include "tests/core/object/ref_counted_doubles.h"

#include <gtest/gtest.h>

namespace {

class OtherRefCounted : public RefCounted {
	NMCLASS(OtherRefCounted, RefCounted);
};

} // namespace

TEST(Ref, CountsHandlesAndFreesOnce) {
	LiveCountedRef::alive = 0;
	{
		Ref<LiveCountedRef> a;
		a.instantiate(5);
		EXPECT_EQ(a->get_reference_count(), 1);
		EXPECT_EQ(a->value, 5);
		Ref<LiveCountedRef> b = a;
		EXPECT_EQ(a->get_reference_count(), 2);
		b.unref();
		EXPECT_EQ(a->get_reference_count(), 1);
		EXPECT_EQ(LiveCountedRef::alive, 1);
	}
	EXPECT_EQ(LiveCountedRef::alive, 0);
}

TEST(Ref, AssigningSameObjectChangesNoCount) {
	Ref<LiveCountedRef> a = memnew(LiveCountedRef);
	Ref<LiveCountedRef> b = a;
	Ref<LiveCountedRef> &a_itself = a; // Named, so that compilers see no mistake in the self-assignment.
	a = a_itself;
	a = b;
	EXPECT_EQ(a->get_reference_count(), 2);
	a = std::move(b); // Same object: the source keeps its pointer.
	EXPECT_TRUE(b.is_valid());
	EXPECT_EQ(a->get_reference_count(), 2);
}

TEST(Ref, InstantiateReleasesPreviousObject) {
	LiveCountedRef::alive = 0;
	Ref<LiveCountedRef> a;
	a.instantiate(1);
	LiveCountedRef *first = a.ptr();
	a.instantiate(2);
	EXPECT_NE(a.ptr(), first);
	EXPECT_EQ(a->value, 2);
	EXPECT_EQ(a->get_reference_count(), 1);
	EXPECT_EQ(LiveCountedRef::alive, 1);
	a.unref();
	EXPECT_EQ(LiveCountedRef::alive, 0);
}

TEST(Ref, ConvertingAssignmentEmptiesOnWrongClass) {
	LiveCountedRef::alive = 0;
	Ref<LiveCountedRef> counter = memnew(LiveCountedRef);
	Ref<RefCounted> base = counter;
	EXPECT_EQ(base.ptr(), counter.ptr());
	EXPECT_EQ(counter->get_reference_count(), 2);

	Ref<OtherRefCounted> other = memnew(OtherRefCounted);
	Ref<RefCounted> other_base = other;
	counter = other_base; // Not a Counter.
	EXPECT_TRUE(counter.is_null());
	EXPECT_EQ(base->get_reference_count(), 1);
	base.unref();
	EXPECT_EQ(LiveCountedRef::alive, 0);

	Ref<LiveCountedRef> empty;
	Ref<LiveCountedRef> held = memnew(LiveCountedRef);
	held = Ref<RefCounted>(empty);
	EXPECT_TRUE(held.is_null());
	EXPECT_EQ(LiveCountedRef::alive, 0);
}

TEST(Ref, ObjectAtZeroCannotBeRevived) {
	RefCounted *r = memnew(RefCounted);
	EXPECT_TRUE(r->init_ref());
	EXPECT_EQ(r->get_reference_count(), 1);
	EXPECT_TRUE(r->unreference());
	EXPECT_EQ(r->get_reference_count(), 0);
	EXPECT_FALSE(r->reference());
	EXPECT_FALSE(r->init_ref());
	memdelete(r);
}

TEST(Ref, NullRefIsZeroBytes) {
	Ref<LiveCountedRef> r;
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&r);
	EXPECT_EQ(sizeof(r), sizeof(void *));
	for (size_t i = 0; i < sizeof(r); i++) {
		EXPECT_EQ(bytes[i], 0);
	}
	EXPECT_TRUE(is_zero_constructible_v<Ref<LiveCountedRef>>);
}
