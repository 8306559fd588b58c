#include "core/variant/callable.h"

#include "core/object/object.h"
#include "core/variant/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

class CountingCustom : public CallableCustom {
public:
	static inline int alive = 0;
	ObjectID target;
	CountingCustom() { alive++; }
	~CountingCustom() override { alive--; }
	ObjectID get_object() const override { return target; }
};

} // namespace

TEST(Callable, FormsAndConstructionReports) {
	Object *object = memnew(Object);
	const Callable method(object, StringName("run"));
	EXPECT_TRUE(method.is_standard());
	EXPECT_FALSE(method.is_null());
	EXPECT_EQ(method.get_object_id(), object->get_instance_id());
	EXPECT_EQ(method.get_method(), StringName("run"));
	EXPECT_TRUE(Callable().is_null());
	EXPECT_TRUE(Callable(ObjectID(), StringName("run")).is_standard()); // Id 0 is allowed.

	ErrorCapture ec;
	// The name is checked before the object.
	EXPECT_TRUE(Callable((Object *)nullptr, StringName()).is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Method/function failed.");
	EXPECT_EQ(ec.last().message, "Method argument to Callable constructor must be a non-empty string.");
	EXPECT_EQ(ec.last().function, "Callable");
	EXPECT_TRUE(Callable((Object *)nullptr, StringName("run")).is_null());
	EXPECT_EQ(ec.last().message, "Object argument to Callable constructor must be non-null.");
	EXPECT_TRUE(Callable(object->get_instance_id(), StringName()).is_null());
	EXPECT_EQ(ec.last().message, "Method argument to Callable constructor must be a non-empty string.");
	EXPECT_EQ(ec.count(), 3u);
	memdelete(object);
}

TEST(Callable, CustomIsSharedAndDestroyedOnce) {
	CountingCustom::alive = 0;
	CountingCustom *custom = memnew(CountingCustom);
	custom->target = ObjectID(uint64_t(42));
	{
		Callable first(custom);
		EXPECT_TRUE(first.is_custom());
		EXPECT_EQ(first.get_custom(), custom);
		EXPECT_EQ(first.get_object_id(), ObjectID(uint64_t(42)));
		EXPECT_EQ(custom->get_reference_count(), 1u);

		// Wrapping the same object again is refused; the first holder keeps it.
		ErrorCapture ec;
		Callable second(custom);
		EXPECT_TRUE(second.is_null());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Method/function failed.");
		EXPECT_EQ(ec.last().message, "Callable custom is already referenced.");
		EXPECT_EQ(custom->get_reference_count(), 1u);

		Callable *copies[3] = { memnew(Callable(first)), memnew(Callable(first)), nullptr };
		Variant held = first; // A Variant shares it as well.
		copies[2] = memnew(Callable(Callable(held)));
		EXPECT_EQ(custom->get_reference_count(), 5u);
		memdelete(copies[1]);
		memdelete(copies[2]);
		memdelete(copies[0]);
		held = Variant();
		EXPECT_EQ(custom->get_reference_count(), 1u);
		EXPECT_EQ(CountingCustom::alive, 1);
	}
	EXPECT_EQ(CountingCustom::alive, 0);
}

TEST(Callable, AssignmentBetweenForms) {
	CountingCustom::alive = 0;
	Callable custom(memnew(CountingCustom));
	Callable target(ObjectID(uint64_t(7)), StringName("m"));
	target = custom;
	EXPECT_TRUE(target.is_custom());
	EXPECT_TRUE(target.get_method().is_empty());
	EXPECT_EQ(target.get_custom()->get_reference_count(), 2u);
	target = target; // Self-assignment leaves it as it is.
	EXPECT_EQ(custom.get_custom()->get_reference_count(), 2u);

	custom = Callable(ObjectID(uint64_t(8)), StringName("n"));
	EXPECT_TRUE(custom.is_standard());
	EXPECT_EQ(CountingCustom::alive, 1);
	target = custom; // The last holder of the custom callable gives it up.
	EXPECT_EQ(CountingCustom::alive, 0);
	EXPECT_EQ(target.get_object_id(), ObjectID(uint64_t(8)));
	EXPECT_EQ(target.get_method(), StringName("n"));
}

TEST(Signal, ConstructionAndCopy) {
	Object *object = memnew(Object);
	const Signal signal(object, StringName("changed"));
	EXPECT_EQ(signal.get_object_id(), object->get_instance_id());
	EXPECT_EQ(signal.get_name(), StringName("changed"));
	const Variant held = signal;
	const Signal copy = held;
	EXPECT_EQ(copy.get_name(), StringName("changed"));
	EXPECT_EQ(copy.get_object_id(), object->get_instance_id());
	EXPECT_TRUE(Signal().is_null());

	ErrorCapture ec;
	const Signal refused((Object *)nullptr, StringName("changed"));
	EXPECT_TRUE(refused.is_null());
	EXPECT_TRUE(refused.get_name().is_empty()); // The name is not stored either.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"p_object\" is null.");
	EXPECT_EQ(ec.last().message, "Object argument to Signal constructor must be non-null.");
	EXPECT_EQ(ec.last().function, "Signal");
	memdelete(object);
}
