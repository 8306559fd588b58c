/*
 * Checks how an Object answers calls by name, method queries, the built-in "free", and its text
 * form, with and without a script instance attached. A call goes to the script instance first and
 * reaches the class's bound methods when the script lacks the name; the outcome comes back in a
 * CallError record. Ownership matters throughout: the object takes over its script instance and
 * destroys it when it is replaced or when the object itself dies, so the tests never delete an
 * instance themselves.
 */
#include "core/object/object.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/ref_counted.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

#include "tests/core/object/script_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// An object whose class has one method, "add" (two arguments), and can refuse its deletion.
class Adder : public Object {
	NMCLASS(Adder, Object);

public:
	bool refuse_free = false;
	// Points to a counter outside the object, so the count can still be read after the deletion it
	// records.
	int *deleted = nullptr;

	~Adder() override {
		if (deleted) {
			(*deleted)++;
		}
	}

	int add(int p_a, int p_b) { return p_a + p_b; }

protected:
	static void _bind_methods() { ClassDB::bind_method("add", &Adder::add); }
	void _notification(int p_what) {
		// The refusal has to happen during this notification, while the object is still whole; the
		// destructor is too late for it.
		if (p_what == NOTIFICATION_PREDELETE && refuse_free) {
			cancel_free();
		}
	}
};

} // namespace

TEST(ObjectCalls, CallByNameReachesTheClassMethods) {
	Adder *adder = memnew(Adder);
	const Variant a = 2, b = 40;
	const Variant *args[] = { &a, &b };

	struct Case {
		const char *method;
		int argcount;
		Callable::CallError::Error error;
		// For too few arguments this is the number the method needs: "add" called with 1 reports
		// 2. In the other rows it is 0.
		int32_t expected;
		Variant result;
	};
	const Case cases[] = {
		{ "add", 2, Callable::CallError::CALL_OK, 0, Variant(42) },
		{ "add", 1, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 2, Variant() },
		{ "missing", 2, Callable::CallError::CALL_METHOD_NOT_FOUND, 0, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		ErrorCapture ec;
		Callable::CallError error;
		error.error = Callable::CallError::CALL_INSTANCE_IS_NULL; // callp resets it first.
		const Variant ret = adder->callp(StringName(c.method), args, c.argcount, error);
		EXPECT_EQ(error.error, c.error);
		EXPECT_EQ(error.expected, c.expected);
		EXPECT_EQ(ret.get_type(), c.result.get_type());
		// A failed call returns nil, which the type check above already covers, so values are
		// compared for successful calls only.
		if (c.error == Callable::CallError::CALL_OK) {
			EXPECT_EQ(int(ret), int(c.result));
		}
		EXPECT_TRUE(ec.empty()); // Failed calls are told through the record only.
	}
	memdelete(adder);
}

TEST(ObjectCalls, MethodQueries) {
	Adder *adder = memnew(Adder);
	Object *plain = memnew(Object);

	struct Case {
		Object *object;
		const char *method;
		bool has;
		int count;
	};
	const Case cases[] = {
		{ adder, "add", true, 2 },
		{ adder, "free", true, 0 },
		{ adder, "missing", false, 0 },
		{ plain, "free", true, 0 },
		{ plain, "add", false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		EXPECT_EQ(c.object->has_method(StringName(c.method)), c.has);
		// Starts as the opposite of the expected answer, so the check fails if the call leaves the
		// flag unwritten. The flag is also what tells "free" from "missing", as both give a count
		// of 0.
		bool valid = !c.has;
		EXPECT_EQ(c.object->get_method_argument_count(StringName(c.method), &valid), c.count);
		EXPECT_EQ(valid, c.has);
		// The flag is optional; leaving it out must not change the count.
		EXPECT_EQ(c.object->get_method_argument_count(StringName(c.method)), c.count);
	}
	memdelete(plain);
	memdelete(adder);
}

TEST(ObjectCalls, FreeDeletesUnlessPredeleteRefuses) {
	int deleted = 0;
	Adder *adder = memnew(Adder);
	adder->deleted = &deleted;
	const ObjectID id = adder->get_instance_id();
	const Variant ignored = 1;
	const Variant *args[] = { &ignored };

	adder->refuse_free = true;
	Callable::CallError error;
	// A refused deletion still counts as a successful call, and the surplus argument is not an
	// error. Only the counter and the id lookup show that the object survived.
	EXPECT_EQ(adder->callp(StringName("free"), args, 1, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(deleted, 0);
	EXPECT_EQ(ObjectDB::get_instance(id), adder);

	adder->refuse_free = false;
	// From here on the adder pointer dangles, so the remaining checks use only the id, the error
	// record and the outside counter.
	adder->callp(StringName("free"), nullptr, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(deleted, 1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(ObjectCalls, FreeRefusesCountedObjects) {
	Ref<RefCounted> held;
	held.instantiate();
	ErrorCapture ec;
	Callable::CallError error;
	EXPECT_EQ(held->callp(StringName("free"), nullptr, 0, error).get_type(), Variant::NIL);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Can't free a RefCounted object.");
	// The count is still 1, so the refused call neither deleted the object nor dropped the
	// reference held here.
	EXPECT_EQ(held->get_reference_count(), 1);
	EXPECT_NE(ObjectDB::get_instance(held->get_instance_id()), nullptr);
}

TEST(ObjectCalls, ScriptInstanceIsAskedFirst) {
	Adder *adder = memnew(Adder);
	Ref<PathScript> script;
	script.instantiate();
	TableScriptInstance *instance = memnew(TableScriptInstance(adder, script));
	// Each table entry is a required argument count and a result. "greet" needs 1 and is called
	// with 2, which passes; "add" needs 3 and gets 2, which is too few.
	instance->methods["greet"] = { 1, Variant("hello") };
	instance->methods["add"] = { 3, Variant(-1) }; // Takes the class's method name over.
	// The object owns the instance from here; deleting the adder at the end takes it along.
	adder->set_script_instance(instance);
	const Variant a = 2, b = 40;
	const Variant *args[] = { &a, &b };

	struct Case {
		const char *method;
		int argcount;
		Callable::CallError::Error error;
		Variant result;
	};
	const Case cases[] = {
		{ "greet", 2, Callable::CallError::CALL_OK, Variant("hello") },
		// The script's failure is the answer: the class's own "add" is not consulted.
		{ "add", 2, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, Variant() },
		{ "missing", 0, Callable::CallError::CALL_METHOD_NOT_FOUND, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Callable::CallError error;
		const Variant ret = adder->callp(StringName(c.method), args, c.argcount, error);
		EXPECT_EQ(error.error, c.error);
		EXPECT_EQ(ret.get_type(), c.result.get_type());
	}

	// A method the script lacks reaches the class.
	instance->methods.erase("add");
	Callable::CallError error;
	// With the script's entry gone, the class method runs: 2 + 40 = 42.
	EXPECT_EQ(int(adder->callp(StringName("add"), args, 2, error)), 42);
	EXPECT_EQ(error.error, Callable::CallError::CALL_OK);

	bool valid = false;
	EXPECT_TRUE(adder->has_method(StringName("greet")));
	EXPECT_EQ(adder->get_method_argument_count(StringName("greet"), &valid), 1);
	EXPECT_TRUE(valid);
	// The count is now the class's 2, not the 3 that the erased script entry asked for.
	EXPECT_EQ(adder->get_method_argument_count(StringName("add"), &valid), 2);
	EXPECT_TRUE(valid);
	memdelete(adder);
}

TEST(ObjectCalls, TextFormAndScriptHook) {
	Object *object = memnew(Object);
	// The id is cast to a signed 64-bit number before printing, so the expected text follows the
	// signed form.
	const std::string fallback = "<Object#" + std::to_string(int64_t(uint64_t(object->get_instance_id()))) + ">";
	EXPECT_EQ(std::string(object->to_string().utf8().get_data()), fallback);
	EXPECT_EQ(object->get_script().get_type(), Variant::NIL);

	Ref<PathScript> script;
	script.instantiate();
	bool destroyed = false;
	TableScriptInstance *instance = memnew(TableScriptInstance(object, script));
	instance->destroyed = &destroyed;
	object->set_script_instance(instance);
	EXPECT_EQ(object->get_script_instance(), instance);
	EXPECT_EQ(Script::from_variant(object->get_script()), Ref<Script>(script));
	bool valid = false;
	// The attached script can also be read as an ordinary property named "script", and it is the
	// same object.
	EXPECT_EQ(object->get("script", &valid).get_validated_object(), script.ptr());
	EXPECT_TRUE(valid);

	// A script without a text of its own leaves the default form.
	EXPECT_EQ(std::string(object->to_string().utf8().get_data()), fallback);
	// The text counts only once this flag is set.
	instance->gives_text = true;
	instance->text = "scripted";
	EXPECT_EQ(object->to_string(), String("scripted"));

	// Passing null detaches and destroys the instance. Its reference to the script and the
	// object's own are both released, which leaves the one held in this test.
	object->set_script_instance(nullptr);
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(object->get_script().get_type(), Variant::NIL);
	EXPECT_EQ(script->get_reference_count(), 1);
	memdelete(object);
}

TEST(ObjectCalls, ScriptInstanceGoesWithItsObject) {
	Object *object = memnew(Object);
	Ref<PathScript> script;
	script.instantiate();
	bool destroyed = false;
	TableScriptInstance *instance = memnew(TableScriptInstance(object, script));
	instance->destroyed = &destroyed;
	object->set_script_instance(instance);
	EXPECT_EQ(script->get_reference_count(), 3); // Here, in the instance and in the object.
	memdelete(object);
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(script->get_reference_count(), 1);
}
