/*
 * Follows the reference count through the ways a Ref or WeakRef can gain, share, change or lose
 * its object. Most tests watch two numbers: the count on the object and the static
 * LiveCountedRef::alive, which tells whether the object still exists. As that static outlives a
 * test, those that read it set it to zero first. Where an object is driven by raw pointer, no
 * handle owns it and the test must delete it itself.
 */
#include "core/object/ref_counted.h"

#include "core/variant/variant.h"
#include "tests/core/object/ref_counted_doubles.h"

#include <gtest/gtest.h>

namespace {

// A sibling of LiveCountedRef: both can be held as Ref<RefCounted>, but neither casts to the
// other, which the wrong-class tests rely on.
class OtherRefCounted : public RefCounted {
	NMCLASS(OtherRefCounted, RefCounted);
};

} // namespace

TEST(Ref, CountsHandlesAndFreesOnce) {
	LiveCountedRef::alive = 0;
	{
		// The inner block ends the life of a. As b was emptied before, a holds the last count, and
		// its destructor must bring alive to 0.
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
	// Releasing the old object before taking the new one would free it here if a were the sole
	// holder, so an assignment of the same pointer has to change nothing.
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
	// Holds no count, so once a takes its second object this pointer may be compared but not
	// followed.
	LiveCountedRef *first = a.ptr();
	a.instantiate(2);
	// The addresses can be relied on to differ only if the new object is made while the old one
	// still exists; freed memory could be handed out again.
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
	// The failed cast still releases what counter held: the first object goes from two counts to
	// one, kept by base.
	counter = other_base; // Not a Counter.
	EXPECT_TRUE(counter.is_null());
	EXPECT_EQ(base->get_reference_count(), 1);
	base.unref();
	EXPECT_EQ(LiveCountedRef::alive, 0);

	Ref<LiveCountedRef> empty;
	Ref<LiveCountedRef> held = memnew(LiveCountedRef);
	// A null source empties the target too, and held was the last holder, so its object is freed.
	held = Ref<RefCounted>(empty);
	EXPECT_TRUE(held.is_null());
	EXPECT_EQ(LiveCountedRef::alive, 0);
}

TEST(Ref, ObjectAtZeroCannotBeRevived) {
	RefCounted *r = memnew(RefCounted);
	EXPECT_TRUE(r->init_ref());
	EXPECT_EQ(r->get_reference_count(), 1);
	// True means the count has just reached zero. From then on both reference and init_ref refuse,
	// so a late caller cannot take hold of an object about to be freed.
	EXPECT_TRUE(r->unreference());
	EXPECT_EQ(r->get_reference_count(), 0);
	EXPECT_FALSE(r->reference());
	EXPECT_FALSE(r->init_ref());
	memdelete(r);
}

TEST(Ref, NullRefIsZeroBytes) {
	Ref<LiveCountedRef> r;
	// Reads the handle's raw bytes: it is one pointer wide and a null one is all zeros, which is
	// what the zero-constructible trait promises about it.
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&r);
	EXPECT_EQ(sizeof(r), sizeof(void *));
	for (size_t i = 0; i < sizeof(r); i++) {
		EXPECT_EQ(bytes[i], 0);
	}
	EXPECT_TRUE(is_zero_constructible_v<Ref<LiveCountedRef>>);
}

TEST(WeakRef, AnswersTheObjectWhileItLives) {
	LiveCountedRef::alive = 0;
	Ref<WeakRef> weak;
	weak.instantiate();
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL); // Unset.
	weak->set_obj(nullptr);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	Ref<LiveCountedRef> counted;
	counted.instantiate(3);
	weak->set_ref(counted);
	EXPECT_EQ(counted->get_reference_count(), 1); // The weak reference holds no count.
	{
		const Variant held = weak->get_ref();
		EXPECT_EQ(held.get_validated_object(), counted.ptr());
		EXPECT_EQ(counted->get_reference_count(), 2); // The answer holds one.
	}
	EXPECT_EQ(counted->get_reference_count(), 1);
	counted.unref();
	EXPECT_EQ(LiveCountedRef::alive, 0);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL); // Gone.

	// A plain Object has no count, so it dies by memdelete, and the weak reference must notice
	// that as well.
	Object *plain = memnew(Object);
	weak->set_obj(plain);
	EXPECT_EQ(weak->get_ref().get_validated_object(), plain);
	memdelete(plain);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);
}

TEST(Ref, ScriptVisibleUnreferenceFreesNothing) {
	LiveCountedRef::alive = 0;
	LiveCountedRef *object = memnew(LiveCountedRef);
	EXPECT_TRUE(object->init_ref());
	EXPECT_EQ(object->get_reference_count(), 1);
	EXPECT_TRUE(object->unreference()); // To zero: the caller would free it.
	EXPECT_EQ(object->get_reference_count(), 0);
	EXPECT_EQ(LiveCountedRef::alive, 1);
	EXPECT_FALSE(object->reference()); // Never revived.
	EXPECT_EQ(object->get_reference_count(), 0);
	memdelete(object);
	EXPECT_EQ(LiveCountedRef::alive, 0);
}

TEST(Ref, VariantAssignmentTakesOnlyItsOwnClass) {
	LiveCountedRef::alive = 0;
	Ref<LiveCountedRef> counter = memnew(LiveCountedRef);
	Ref<LiveCountedRef> target;
	// The temporary Variant has let go by the end of the statement, so the count of 2 is counter
	// plus target.
	target = Variant(counter.ptr());
	EXPECT_EQ(target.ptr(), counter.ptr());
	EXPECT_EQ(counter->get_reference_count(), 2);
	target = Variant(counter.ptr()); // The same object: no change.
	EXPECT_EQ(counter->get_reference_count(), 2);

	Ref<OtherRefCounted> other = memnew(OtherRefCounted);
	target = Variant(other.ptr()); // Not a LiveCountedRef: emptied, its object released.
	EXPECT_TRUE(target.is_null());
	EXPECT_EQ(counter->get_reference_count(), 1);
	// A Variant that holds no object at all is treated like one of the wrong class.
	target = Variant(42);
	EXPECT_TRUE(target.is_null());
}
