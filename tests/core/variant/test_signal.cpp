/*
 * Checks a Signal value against null, live and freed objects, and checks its text form and its
 * ordering. The value keeps an object id and a signal name, and operations look the object up when
 * they are called, so a Signal outlives its object without dangling. Emitter and Receiver doubles
 * carry real connections, with calls written to a Journal. Return codes are compared together with
 * the reports gathered by ErrorCapture, because some operations fail quietly and others report.
 * Objects are made with memnew and freed by hand within each test.
 */
#include "core/variant/callable.h"

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include "tests/core/object/script_doubles.h"
#include "tests/core/object/signal_doubles.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The text contains the name of the checked variable, so renaming `obj` inside connect,
// disconnect, is_connected or has_connections would change the report and fail these tests.
constexpr const char *OBJECT_IS_NULL = "Parameter \"obj\" is null.";

// Runs one operation and checks its single report (or that there is none).
void expect_reports(const std::function<void()> &p_operation, const char *p_error, const char *p_function) {
	// The capture has to exist before the operation runs, and it covers this one call, so earlier
	// reports do not disturb the count.
	ErrorCapture ec;
	p_operation();
	// With no expected error, p_function is ignored; callers pass an empty string for it.
	if (p_error == nullptr) {
		EXPECT_TRUE(ec.empty());
		return;
	}
	// A failed assertion leaves this helper before last() is read, but the calling test goes on.
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, p_error);
	EXPECT_EQ(ec.last().function, p_function);
}

} // namespace

TEST(Signal, NullSignalAnswersNeutrally) {
	Signal signal;
	Journal journal;
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handler(receiver, "handle");

	EXPECT_TRUE(signal.is_null());
	EXPECT_EQ(signal.get_object(), nullptr);
	EXPECT_EQ(uint64_t(signal.get_object_id()), 0u);
	EXPECT_EQ(String(signal), String("null::[signal]"));
	// emit and get_connections stay quiet without an object, while the four calls after them
	// report. The codes differ too: emit gives ERR_INVALID_DATA, connect gives ERR_UNCONFIGURED.
	expect_reports([&] { EXPECT_EQ(signal.emit(nullptr, 0), ERR_INVALID_DATA); }, nullptr, "");
	expect_reports([&] { EXPECT_EQ(signal.get_connections().size(), 0); }, nullptr, "");
	expect_reports([&] { EXPECT_EQ(signal.connect(handler), ERR_UNCONFIGURED); }, OBJECT_IS_NULL, "connect");
	expect_reports([&] { signal.disconnect(handler); }, OBJECT_IS_NULL, "disconnect");
	expect_reports([&] { EXPECT_FALSE(signal.is_connected(handler)); }, OBJECT_IS_NULL, "is_connected");
	expect_reports([&] { EXPECT_FALSE(signal.has_connections()); }, OBJECT_IS_NULL, "has_connections");
	EXPECT_TRUE(journal.empty());
	memdelete(receiver);
}

TEST(Signal, NullObjectPointerGivesTheNullSignal) {
	ErrorCapture ec;
	// The cast gives the null pointer a type, so the constructor that takes an object pointer is
	// chosen.
	const Signal signal(static_cast<const Object *>(nullptr), StringName("pressed"));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"p_object\" is null.");
	EXPECT_EQ(ec.last().message, "Object argument to Signal constructor must be non-null.");
	EXPECT_EQ(ec.last().function, "Signal");
	EXPECT_TRUE(signal.is_null());
	// The name "pressed" is dropped along with the object: the result equals a default Signal, not
	// a null id with a name.
	EXPECT_EQ(signal, Signal());
}

TEST(Signal, ForwardsToTheLiveObject) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handler(receiver, "handle");
	Signal signal(emitter, "changed");
	EXPECT_EQ(signal.get_object(), emitter);

	EXPECT_FALSE(signal.has_connections());
	// The flag is passed so that the connection's dictionary has a value to hand back below.
	EXPECT_EQ(signal.connect(handler, Object::CONNECT_PERSIST), OK);
	EXPECT_TRUE(signal.is_connected(handler));
	EXPECT_TRUE(signal.has_connections());
	const Variant value = 5;
	// emit takes an array of pointers to Variants and a count, so `value` must stay alive as long
	// as `args` is used.
	const Variant *args[] = { &value };
	EXPECT_EQ(signal.emit(args, 1), OK);
	EXPECT_EQ(journal, (Journal{ "r 5" }));

	const Array connections = signal.get_connections();
	ASSERT_EQ(connections.size(), 1);
	const Dictionary connection = connections[0];
	EXPECT_EQ(Signal(connection["signal"]), signal);
	EXPECT_EQ(Callable(connection["callable"]).get_method(), StringName("handle"));
	EXPECT_EQ(int(connection["flags"]), int(Object::CONNECT_PERSIST));

	// The object's own refusals come through unchanged.
	{
		ErrorCapture ec;
		EXPECT_EQ(signal.connect(handler), ERR_INVALID_PARAMETER);
		EXPECT_EQ(ec.count(), 1u);
	}
	signal.disconnect(handler);
	EXPECT_FALSE(signal.is_connected(handler));
	// A live object with nobody connected answers ERR_UNAVAILABLE, which callers can tell apart
	// from the ERR_INVALID_DATA of a missing object.
	EXPECT_EQ(signal.emit(args, 1), ERR_UNAVAILABLE);
	memdelete(receiver);
	memdelete(emitter);
}

TEST(Signal, AfterTheObjectIsFreed) {
	Journal journal;
	Emitter *emitter = memnew(Emitter);
	Receiver *receiver = memnew(Receiver(&journal, "r"));
	const Callable handler(receiver, "handle");
	Signal signal(emitter, "pressed");
	ASSERT_EQ(signal.connect(handler), OK);
	EXPECT_EQ(String(signal), String("Object::[signal]pressed"));
	memdelete(emitter);

	// The emitter is gone but its id is still stored; the lookup finds nothing, so the operations
	// below answer as they do for the null signal.
	EXPECT_EQ(signal.get_object(), nullptr);
	EXPECT_FALSE(signal.is_null()); // The value itself is unchanged.
	EXPECT_EQ(String(signal), String("null::[signal]pressed"));
	expect_reports([&] { EXPECT_EQ(signal.emit(nullptr, 0), ERR_INVALID_DATA); }, nullptr, "");
	expect_reports([&] { EXPECT_FALSE(signal.is_connected(handler)); }, OBJECT_IS_NULL, "is_connected");
	expect_reports([&] { EXPECT_EQ(signal.get_connections().size(), 0); }, nullptr, "");
	EXPECT_TRUE(journal.empty());

	// A new object in the same slot is not found through the old id.
	Object *successor = memnew(Object);
	EXPECT_EQ(signal.get_object(), nullptr);
	memdelete(successor);
	memdelete(receiver);
}

TEST(Signal, TextShowsTheScriptFileName) {
	Object *object = memnew(Object);
	Ref<PathScript> script;
	script.instantiate();
	// The instance is built on the same script that the loop changes, so each set_path shows in
	// the signal's text without building a new instance.
	object->set_script_instance(memnew(TableScriptInstance(object, script)));
	const Signal signal(object, "pressed");

	struct Case {
		const char *path;
		const char *text;
	};
	const Case cases[] = {
		{ "", "Object::[signal]pressed" },
		{ "res://ui/button.gd", "Object(button.gd)::[signal]pressed" },
		{ "res://scene.tscn::Script_1", "Object::[signal]pressed" }, // Built into another file.
		{ "user://button.gd", "Object::[signal]pressed" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		script->set_path(c.path);
		EXPECT_EQ(String(signal), String(c.text));
	}
	memdelete(object);
}

TEST(Signal, EqualityAndOrder) {
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	const StringName a("alpha"), b("beta");
	// Names are ordered by the address of their shared data, not by their letters, so "alpha" may
	// come after "beta". The expected answer is worked out at run time.
	const bool a_first = uintptr_t(a.data_unique_pointer()) < uintptr_t(b.data_unique_pointer());
	const bool first_first = uint64_t(first->get_instance_id()) < uint64_t(second->get_instance_id());

	struct Case {
		Signal left;
		Signal right;
		bool equal;
		bool less;
	};
	// The first row shows that a pointer and its id build the same value. The fourth pairs `b`
	// with `a` on different objects, so the id decides before the name. In the last row the null
	// id 0 comes before a live object's id.
	const Case cases[] = {
		{ Signal(first, a), Signal(first->get_instance_id(), a), true, false },
		{ Signal(first, a), Signal(first, b), false, a_first },
		{ Signal(first, b), Signal(first, a), false, !a_first },
		{ Signal(first, b), Signal(second, a), false, first_first },
		{ Signal(), Signal(first, a), false, true },
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		SCOPED_TRACE(i);
		const Case &c = cases[i];
		EXPECT_EQ(c.left == c.right, c.equal);
		EXPECT_EQ(c.left != c.right, !c.equal);
		EXPECT_EQ(c.left < c.right, c.less);
	}
	memdelete(first);
	memdelete(second);
}
