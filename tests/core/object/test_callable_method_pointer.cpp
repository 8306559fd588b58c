/*
 * Exercises callables built from member pointers and from plain functions: when two compare equal,
 * how long they stay valid, how a call converts or refuses arguments, and how a signal connection
 * is found again through a fresh callable. PointerTarget is the receiver and, in the last test,
 * the emitter too; its handlers append to a list inside the object that the tests compare
 * afterwards. Static functions have no object to write to, so they share a counter that a test
 * resets before use.
 */
#include "core/object/callable_method_pointer.h"

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// PointerTarget records the calls its members receive; PointerHeir inherits them.
class PointerTarget : public Object {
	NMCLASS(PointerTarget, Object);

public:
	std::vector<std::string> calls;

	// The entry joins both converted arguments with a space, so a call with 3 and "three" leaves
	// "3 three".
	void take(int p_number, const String &p_text) { calls.push_back(std::to_string(p_number) + " " + utf8_of(p_text)); }
	void poke() { calls.push_back("poke"); }
	// Const and with a result, and it records nothing, so calling it leaves `calls` as it was.
	int64_t twice(int64_t p_value) const { return p_value * 2; }

protected:
	static void _bind_methods() {}
};

// Adds no members, so binding `&PointerTarget::take` to one of these shows that a base-class
// member pointer accepts a derived object.
class PointerHeir : public PointerTarget {
	NMCLASS(PointerHeir, PointerTarget);

protected:
	static void _bind_methods() {}
};

namespace {

// Holds the sum of the arguments, not the number of calls: 5 and then 6 give 11.
int64_t pointer_static_calls = 0;

void pointer_static_bump(int64_t p_by) {
	pointer_static_calls += p_by;
}

int64_t pointer_static_other() {
	return 7;
}

} // namespace

TEST(CallableMethodPointer, EqualityAndHashFollowTheObjectAndTheFunction) {
	PointerTarget *first = memnew(PointerTarget);
	PointerTarget *second = memnew(PointerTarget);
	const Callable take = callable_mp(first, &PointerTarget::take);

	struct Case {
		const char *label;
		Callable other;
		bool equal;
	};
	const Case cases[] = {
		{ "same object, same member", callable_mp(first, &PointerTarget::take), true },
		{ "another object", callable_mp(second, &PointerTarget::take), false },
		{ "another member", callable_mp(first, &PointerTarget::poke), false },
		{ "a static function", callable_mp_static(&pointer_static_bump), false },
		{ "the method by name", Callable(first, "take"), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		// Compared from both sides, because the operands can be of different kinds and the answer
		// must not depend on which one comes first.
		EXPECT_EQ(take == c.other, c.equal);
		EXPECT_EQ(c.other == take, c.equal);
		if (c.equal) {
			// Equal callables must share a hash to work as keys. Unequal ones may collide, so
			// their hashes are not compared.
			EXPECT_EQ(take.hash(), c.other.hash());
			// The ordering has to agree with equality: of two equal callables neither may sort
			// before the other.
			EXPECT_FALSE(take < c.other);
			EXPECT_FALSE(c.other < take);
		}
	}
	EXPECT_EQ(callable_mp_static(&pointer_static_bump), callable_mp_static(&pointer_static_bump));
	EXPECT_NE(callable_mp_static(&pointer_static_bump), callable_mp_static(&pointer_static_other));
	// Two words sort before eight.
	EXPECT_TRUE(callable_mp_static(&pointer_static_bump) < take);
	// The reverse of the line above must be false, or a sorted container could not order the two.
	EXPECT_FALSE(take < callable_mp_static(&pointer_static_bump));

	memdelete(second);
	memdelete(first);
}

TEST(CallableMethodPointer, ANewObjectAtAnOldAddressIsAnotherTarget) {
	// Two objects made one after the other in the same storage: same address, new id.
	alignas(PointerTarget) unsigned char storage[sizeof(PointerTarget)];
	// Placement new lets the test choose the address, which memnew would not, so the second object
	// can be forced into the same place.
	PointerTarget *old_target = new (storage) PointerTarget;
	const Callable old_callable = callable_mp(old_target, &PointerTarget::poke);
	EXPECT_TRUE(old_callable.is_valid());
	// Ends the object but keeps the buffer. memdelete would also try to release the memory, which
	// is on the stack here.
	old_target->~PointerTarget();
	EXPECT_FALSE(old_callable.is_valid());

	PointerTarget *new_target = new (storage) PointerTarget;
	// Guards the point of the test: with different addresses, the inequality below would prove
	// nothing about ids.
	ASSERT_EQ(static_cast<void *>(new_target), static_cast<void *>(old_target));
	const Callable new_callable = callable_mp(new_target, &PointerTarget::poke);
	EXPECT_NE(new_callable, old_callable);
	EXPECT_TRUE(new_callable.is_valid());
	// The new occupant of the address must not bring the old callable back to life.
	EXPECT_FALSE(old_callable.is_valid());
	new_target->~PointerTarget();
}

TEST(CallableMethodPointer, CallsConvertArgumentsAndRefuseAFreedObject) {
	PointerHeir *target = memnew(PointerHeir);
	const Callable take = callable_mp(target, &PointerTarget::take);
	EXPECT_EQ(take.get_object_id(), target->get_instance_id());
	EXPECT_EQ(utf8_of(take.get_custom()->get_as_text()), "");
	EXPECT_EQ(take.get_custom()->get_method(), StringName());
	bool valid = false;
	EXPECT_EQ(take.get_argument_count(&valid), 2);
	EXPECT_TRUE(valid);

	take.call(3, String("three"));
	// The result comes back as a 64-bit integer Variant: 21 doubled is 42.
	EXPECT_EQ(callable_mp(target, &PointerTarget::twice).call(21), Variant(int64_t(42)));
	{
		// A call with too few arguments is refused before any conversion.
		const Variant one(1);
		const Variant *args[] = { &one };
		Variant ret;
		Callable::CallError ce;
		// Goes through the custom part directly so that the test can supply the CallError and read
		// it afterwards.
		take.get_custom()->call(args, 1, ret, ce);
		EXPECT_EQ(ce.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
		EXPECT_EQ(ce.expected, 2);
	}
	// Only the complete call left an entry; the refused one never reached the method.
	EXPECT_EQ(target->calls, std::vector<std::string>({ "3 three" }));

	// Read before the object is freed, because the expected error text below contains the id.
	const uint64_t id = uint64_t(target->get_instance_id());
	memdelete(target);
	EXPECT_EQ(take.get_object_id(), ObjectID());
	EXPECT_FALSE(take.is_valid());
	ErrorCapture ec;
	Variant ret;
	Callable::CallError ce;
	ce.error = Callable::CallError::CALL_INSTANCE_IS_NULL; // Left as the caller set it.
	// Passes no arguments although `take` wants two. The error stays as preset instead of becoming
	// CALL_TOO_FEW_ARGUMENTS, so the lookup of the object comes before the argument count.
	take.get_custom()->call(nullptr, 0, ret, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_INSTANCE_IS_NULL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"ObjectDB::get_instance(ObjectID(data.object_id))\" is null.");
	EXPECT_EQ(ec.last().message, "Invalid Object id '" + std::to_string(id) + "', can't call method.");
}

TEST(CallableMethodPointer, StaticFunctionsAreAlwaysValid) {
	// The counter outlives a test, so without this reset a repeated run in the same process would
	// start from 11.
	pointer_static_calls = 0;
	const Callable bump = callable_mp_static(&pointer_static_bump);
	EXPECT_TRUE(bump.is_valid());
	// A null object id does not mean an invalid callable here: with no target object, validity
	// cannot be judged by the id.
	EXPECT_EQ(bump.get_object_id(), ObjectID());
	bump.call(5);
	bump.call(int64_t(6));
	EXPECT_EQ(pointer_static_calls, 11);
	EXPECT_EQ(callable_mp_static(&pointer_static_other).call(), Variant(int64_t(7)));
}

TEST(CallableMethodPointer, ANewCallableDisconnectsTheConnectionOfAnEarlierOne) {
	PointerTarget *emitter = memnew(PointerTarget);
	PointerTarget *receiver = memnew(PointerTarget);
	// PointerTarget binds no signals, so the signal is added to this one emitter.
	emitter->add_user_signal(MethodInfo("poked"));
	ASSERT_EQ(emitter->connect("poked", callable_mp(receiver, &PointerTarget::poke)), OK);
	// Each `callable_mp` here builds a new callable, so the connection is found by object and
	// function and not by the identity of the stored callable.
	EXPECT_TRUE(emitter->is_connected("poked", callable_mp(receiver, &PointerTarget::poke)));
	emitter->emit_signal("poked");
	emitter->disconnect("poked", callable_mp(receiver, &PointerTarget::poke));
	EXPECT_FALSE(emitter->has_connections("poked"));
	// This emission must reach nobody, which is why the list below holds a single "poke".
	emitter->emit_signal("poked");
	EXPECT_EQ(receiver->calls, std::vector<std::string>({ "poke" }));

	// Freeing the target drops the connection too.
	ASSERT_EQ(emitter->connect("poked", callable_mp(receiver, &PointerTarget::poke)), OK);
	// The receiver goes first so that the emitter is still alive to be asked about its
	// connections.
	memdelete(receiver);
	EXPECT_FALSE(emitter->has_connections("poked"));
	memdelete(emitter);
}
