#include "core/object/ref_counted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Counter : public RefCounted {
public:
	static inline int alive = 0;
	int value = 0;
	explicit Counter(int p_value = 0) :
			value(p_value) { alive++; }
	~Counter() override { alive--; }
};

class OtherRefCounted : public RefCounted {};

} // namespace

TEST(Ref, CountsHandlesAndFreesOnce) {
	Counter::alive = 0;
	{
		Ref<Counter> a;
		a.instantiate(5);
		EXPECT_EQ(a->get_reference_count(), 1);
		EXPECT_EQ(a->value, 5);
		Ref<Counter> b = a;
		EXPECT_EQ(a->get_reference_count(), 2);
		b.unref();
		EXPECT_EQ(a->get_reference_count(), 1);
		EXPECT_EQ(Counter::alive, 1);
	}
	EXPECT_EQ(Counter::alive, 0);
}

TEST(Ref, AssigningSameObjectChangesNoCount) {
	Ref<Counter> a = memnew(Counter);
	Ref<Counter> b = a;
	Ref<Counter> &a_itself = a; // Named, so that compilers see no mistake in the self-assignment.
	a = a_itself;
	a = b;
	EXPECT_EQ(a->get_reference_count(), 2);
	a = std::move(b); // Same object: the source keeps its pointer.
	EXPECT_TRUE(b.is_valid());
	EXPECT_EQ(a->get_reference_count(), 2);
}

TEST(Ref, InstantiateReleasesPreviousObject) {
	Counter::alive = 0;
	Ref<Counter> a;
	a.instantiate(1);
	Counter *first = a.ptr();
	a.instantiate(2);
	EXPECT_NE(a.ptr(), first);
	EXPECT_EQ(a->value, 2);
	EXPECT_EQ(a->get_reference_count(), 1);
	EXPECT_EQ(Counter::alive, 1);
	a.unref();
	EXPECT_EQ(Counter::alive, 0);
}

TEST(Ref, ConvertingAssignmentEmptiesOnWrongClass) {
	Counter::alive = 0;
	Ref<Counter> counter = memnew(Counter);
	Ref<RefCounted> base = counter;
	EXPECT_EQ(base.ptr(), counter.ptr());
	EXPECT_EQ(counter->get_reference_count(), 2);

	Ref<OtherRefCounted> other = memnew(OtherRefCounted);
	Ref<RefCounted> other_base = other;
	counter = other_base; // Not a Counter.
	EXPECT_TRUE(counter.is_null());
	EXPECT_EQ(base->get_reference_count(), 1);
	base.unref();
	EXPECT_EQ(Counter::alive, 0);

	Ref<Counter> empty;
	Ref<Counter> held = memnew(Counter);
	held = Ref<RefCounted>(empty);
	EXPECT_TRUE(held.is_null());
	EXPECT_EQ(Counter::alive, 0);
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
	Ref<Counter> r;
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&r);
	EXPECT_EQ(sizeof(r), sizeof(void *));
	for (size_t i = 0; i < sizeof(r); i++) {
		EXPECT_EQ(bytes[i], 0);
	}
	EXPECT_TRUE(is_zero_constructible_v<Ref<Counter>>);
}

TEST(Ref, ConcurrentCopiesFreeExactlyOnce) {
	Counter::alive = 0;
	{
		Ref<Counter> shared = memnew(Counter);
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([shared] {
				for (int i = 0; i < 10000; i++) {
					Ref<Counter> copy = shared;
					Ref<Counter> again = copy;
				}
			});
		}
		for (std::thread &t : threads) {
			t.join();
		}
		EXPECT_EQ(shared->get_reference_count(), 1);
	}
	EXPECT_EQ(Counter::alive, 0);
}
