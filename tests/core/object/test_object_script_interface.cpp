/*
 * Compares the tables ClassDB holds for Object with literal expectations, then calls the same
 * methods by name through call_bound and checks the Variants and error codes that come back. The
 * table checks cover binding order, argument and result descriptions, default values, constants
 * and signals; the calls cover metadata, signals and deferred work. Tests that need objects create
 * and free their own, so no object passes from one test to the next. Within a test the order of
 * calls matters, since later calls read what earlier ones stored. Deferred work also needs a live
 * MessageQueue, and its effects show only after a flush.
 */
#include "core/object/object.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/property_info.h"
#include "core/object/type_info.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/message_queue_doubles.h"
#include "tests/core/object/signal_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// What scripts see of every object: Object's bound methods, virtuals, signals and constants.

namespace {

// The names in a script-facing list of dictionaries ("name" of each).
std::vector<std::string> script_interface_names(const Array &p_list) {
	std::vector<std::string> names;
	for (const Variant &entry : p_list) {
		// Each entry must hold a Dictionary with a "name" key. Order and duplicates are kept,
		// because callers compare the complete list and not just its members.
		names.push_back(utf8_of(entry.operator Dictionary()["name"]));
	}
	return names;
}

// Looks up one method of Object in ClassDB. The check is EXPECT_TRUE because a fatal ASSERT can't
// be used in a function that returns a value; after a failed lookup the caller goes on with
// whatever info holds, and the method's name is in the failure text.
MethodInfo object_method_info(const char *p_method) {
	MethodInfo info;
	EXPECT_TRUE(ClassDB::get_method_info("Object", p_method, &info, true)) << p_method;
	return info;
}

} // namespace

// Pins the exact order of the method list, so adding, removing or moving a bound method of Object
// means changing the same place in the expected list.
TEST(ObjectScriptInterface, MethodListIsTheBindingOrder) {
	Object *object = memnew(Object);
	Callable::CallError ce;
	const Variant listed = call_bound(*object, ce, "get_method_list");
	ASSERT_EQ(ce.error, Callable::CallError::CALL_OK);
	ASSERT_EQ(listed.get_type(), Variant::ARRAY);
	// The element type belongs to the array itself. An untyped array that happened to hold only
	// dictionaries would fail here.
	EXPECT_EQ(listed.operator Array().get_typed_builtin(), uint32_t(Variant::DICTIONARY));
	const std::vector<std::string> expected({ "get_class", "is_class", "set", "get", "set_indexed", "get_indexed", "get_property_list", "get_method_list", "property_can_revert", "property_get_revert", "notification", "to_string", "get_instance_id", "set_script", "get_script", "set_meta", "remove_meta", "get_meta", "has_meta", "get_meta_list", "add_user_signal", "has_user_signal", "remove_user_signal", "emit_signal", "call", "call_deferred", "set_deferred", "callv", "has_method", "get_method_argument_count", "has_signal", "get_signal_list", "get_signal_connection_list", "get_incoming_connections", "connect", "disconnect", "is_connected", "has_connections", "set_block_signals", "is_blocking_signals", "notify_property_list_changed", "set_message_translation", "can_translate_messages", "tr", "tr_n", "get_translation_domain", "set_translation_domain", "is_queued_for_deletion", "cancel_free" });
	EXPECT_EQ(script_interface_names(listed), expected);

	// "free" is callable by name although it is only declared as a virtual.
	EXPECT_EQ(call_bound(*object, ce, "has_method", StringName("free")), Variant(true));
	// ClassDB denies "free" while the object's own has_method accepts it. The expected list above
	// agrees with ClassDB: "free" is not in it.
	EXPECT_FALSE(ClassDB::has_method("Object", "free"));
	memdelete(object);
}

// Checks two tables against the bindings: first the description of single arguments and results,
// then the default values of complete methods.
TEST(ObjectScriptInterface, DeclaredArgumentsResultsAndDefaults) {
	struct Case {
		const char *method;
		int argument; // -1: the result.
		Variant::Type type;
		const char *name;
		PropertyHint hint;
		const char *hint_string;
		const char *class_name;
		// Compared for equality as a complete set of bits, so an extra flag fails just as a
		// missing one does.
		uint32_t usage;
	};
	// "call" and "call_deferred" both have a NIL result and differ only in usage:
	// PROPERTY_USAGE_NIL_IS_VARIANT marks a result that may be any Variant, and its absence marks
	// no result. An enum result is an INT whose class_name holds the enum's name, with
	// PROPERTY_USAGE_CLASS_IS_ENUM set.
	const Case cases[] = {
		{ "emit_signal", 0, Variant::STRING_NAME, "signal", PROPERTY_HINT_NONE, "", "", PROPERTY_USAGE_DEFAULT },
		{ "emit_signal", -1, Variant::INT, "", PROPERTY_HINT_NONE, "", "Error", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_CLASS_IS_ENUM },
		{ "call", 0, Variant::STRING_NAME, "method", PROPERTY_HINT_NONE, "", "", PROPERTY_USAGE_DEFAULT },
		{ "call", -1, Variant::NIL, "", PROPERTY_HINT_NONE, "", "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT },
		{ "call_deferred", 0, Variant::STRING_NAME, "method", PROPERTY_HINT_NONE, "", "", PROPERTY_USAGE_DEFAULT },
		{ "call_deferred", -1, Variant::NIL, "", PROPERTY_HINT_NONE, "", "", PROPERTY_USAGE_DEFAULT },
		{ "get_instance_id", -1, Variant::INT, "", PROPERTY_HINT_INT_IS_OBJECTID, "", "", PROPERTY_USAGE_DEFAULT },
		{ "get_property_list", -1, Variant::ARRAY, "", PROPERTY_HINT_ARRAY_TYPE, "Dictionary", "", PROPERTY_USAGE_DEFAULT },
		{ "get_signal_list", -1, Variant::ARRAY, "", PROPERTY_HINT_ARRAY_TYPE, "Dictionary", "", PROPERTY_USAGE_DEFAULT },
		{ "get_incoming_connections", -1, Variant::ARRAY, "", PROPERTY_HINT_ARRAY_TYPE, "Dictionary", "", PROPERTY_USAGE_DEFAULT },
		{ "get_meta_list", -1, Variant::ARRAY, "", PROPERTY_HINT_ARRAY_TYPE, "StringName", "", PROPERTY_USAGE_DEFAULT },
		{ "connect", 2, Variant::INT, "", PROPERTY_HINT_NONE, "", "", PROPERTY_USAGE_DEFAULT },
		{ "connect", -1, Variant::INT, "", PROPERTY_HINT_NONE, "", "Error", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_CLASS_IS_ENUM },
	};
	for (const Case &c : cases) {
		// The rows share the checks below, so the trace is what tells which method and argument
		// failed, for example "connect -1".
		SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.argument));
		const MethodInfo info = object_method_info(c.method);
		// Starts as the result and is replaced when the row names an argument: { "emit_signal", 0
		// } reads arguments[0], while { "emit_signal", -1 } keeps return_value.
		PropertyInfo described = info.return_value;
		if (c.argument >= 0) {
			// Fatal on purpose, since the next line would otherwise read past the end. It leaves
			// the test, so the remaining rows are not checked either.
			ASSERT_LT(c.argument, int(info.arguments.size()));
			described = info.arguments[c.argument];
		}
		EXPECT_EQ(described.type, c.type);
		EXPECT_EQ(utf8_of(described.name), c.name);
		EXPECT_EQ(described.hint, c.hint);
		EXPECT_EQ(utf8_of(described.hint_string), c.hint_string);
		EXPECT_EQ(utf8_of(described.class_name), c.class_name);
		EXPECT_EQ(described.usage, c.usage);
	}

	// A nil default still counts as an entry: "get_meta" expects a list with one nil Variant,
	// while "call" expects an empty list, meaning that no parameter has a default.
	struct Defaults {
		const char *method;
		std::vector<Variant> values;
	};
	const Defaults defaults[] = {
		{ "notification", { Variant(false) } },
		{ "get_meta", { Variant() } },
		{ "add_user_signal", { Variant(Array()) } },
		{ "connect", { Variant(0) } },
		{ "tr", { Variant(StringName()) } },
		{ "tr_n", { Variant(StringName()) } },
		{ "emit_signal", {} },
		{ "call", {} },
	};
	for (const Defaults &d : defaults) {
		EXPECT_EQ(bound_signature("Object", d.method).defaults, d.values) << d.method;
	}
	// The bound virtual members reach the most-derived override.
	EXPECT_EQ(object_method_info("to_string").return_value.type, Variant::STRING);
}

// The calls act on one object and build on each other: the value stored by set_meta is what
// get_meta and get_meta_list read afterwards.
TEST(ObjectScriptInterface, CallsByNameReachTheObject) {
	Object *object = memnew(Object);
	Callable::CallError ce;
	// A String method name works as a StringName does.
	EXPECT_EQ(call_bound(*object, ce, "call", String("get_class")), Variant(String("Object")));
	// The later calls reuse ce, so it is read directly after the call it belongs to.
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	EXPECT_EQ(call_bound(*object, ce, "call", StringName("is_class"), String("Object")), Variant(true));

	call_bound(*object, ce, "set_meta", StringName("weight"), 7);
	EXPECT_EQ(call_bound(*object, ce, "get_meta", StringName("weight")), Variant(7));
	const Variant names = call_bound(*object, ce, "get_meta_list");
	EXPECT_EQ(names.operator Array().get_typed_builtin(), uint32_t(Variant::STRING_NAME));
	// Fatal because element 0 is read next. One name is expected, the one key set above.
	ASSERT_EQ(names.operator Array().size(), 1);
	EXPECT_EQ(names.operator Array()[0], Variant(StringName("weight")));
	{
		// One argument: the default is nil, so a missing key is reported.
		ErrorCapture ec;
		EXPECT_EQ(call_bound(*object, ce, "get_meta", StringName("missing")), Variant());
		EXPECT_EQ(ec.last().message, "The object does not have any 'meta' values with the key 'missing'.");
	}
	// With a second argument the caller's own default comes back, here 3 for the same missing key.
	EXPECT_EQ(call_bound(*object, ce, "get_meta", StringName("missing"), 3), Variant(3));
	// An ObjectID is an unsigned 64-bit number and a Variant integer is a signed one, so the
	// expected id is cast through uint64_t to int64_t to compare like with like.
	EXPECT_EQ(call_bound(*object, ce, "get_instance_id"), Variant(int64_t(uint64_t(object->get_instance_id()))));
	EXPECT_EQ(call_bound(*object, ce, "to_string"), Variant(object->to_string()));
	memdelete(object);
}

// Follows one user signal from its creation to its removal through bound calls. Each step relies
// on the state left by the one before, so steps can't be reordered or dropped singly.
TEST(ObjectScriptInterface, SignalsThroughTheScriptInterface) {
	Journal journal;
	Object *emitter = memnew(Object);
	Receiver *receiver = memnew(Receiver(&journal, "got"));
	const Callable handler(receiver, "handle");
	Callable::CallError ce;

	call_bound(*emitter, ce, "add_user_signal", String("ping"));
	EXPECT_EQ(call_bound(*emitter, ce, "has_user_signal", StringName("ping")), Variant(true));
	// Reading the flag from the constant table ties the exposed number to what connect does with
	// it: a wrong constant would leave the handler connected after the first emission.
	const int64_t one_shot = ClassDB::get_integer_constant("Object", "CONNECT_ONE_SHOT");
	EXPECT_EQ(call_bound(*emitter, ce, "connect", StringName("ping"), handler, one_shot), Variant(int64_t(OK)));
	EXPECT_EQ(call_bound(*emitter, ce, "is_connected", StringName("ping"), handler), Variant(true));
	const Array connections = call_bound(*emitter, ce, "get_signal_connection_list", StringName("ping"));
	ASSERT_EQ(connections.size(), 1);
	EXPECT_EQ(connections[0].operator Dictionary()["flags"], Variant(one_shot));

	EXPECT_EQ(call_bound(*emitter, ce, "emit_signal", StringName("ping"), 1), Variant(int64_t(OK)));
	// Still OK, because a signal added with add_user_signal keeps its entry when its one-shot
	// connection goes. The value 2 reaches nobody, so the journal holds only "got 1".
	EXPECT_EQ(call_bound(*emitter, ce, "emit_signal", StringName("ping"), 2), Variant(int64_t(OK)));
	EXPECT_EQ(journal, (Journal{ "got 1" }));
	EXPECT_EQ(call_bound(*emitter, ce, "is_connected", StringName("ping"), handler), Variant(false));

	// Blocked signals are refused; the script sees the error code.
	call_bound(*emitter, ce, "connect", StringName("ping"), handler);
	call_bound(*emitter, ce, "set_block_signals", true);
	EXPECT_EQ(call_bound(*emitter, ce, "is_blocking_signals"), Variant(true));
	EXPECT_EQ(call_bound(*emitter, ce, "emit_signal", StringName("ping"), 3), Variant(int64_t(ERR_CANT_ACQUIRE_RESOURCE)));
	call_bound(*emitter, ce, "set_block_signals", false);
	call_bound(*emitter, ce, "disconnect", StringName("ping"), handler);
	EXPECT_EQ(call_bound(*emitter, ce, "has_connections", StringName("ping")), Variant(false));

	const std::vector<std::string> signals = script_interface_names(call_bound(*emitter, ce, "get_signal_list"));
	// Object's two own signals come first and the user signal after them.
	EXPECT_EQ(signals, std::vector<std::string>({ "script_changed", "property_list_changed", "ping" }));
	call_bound(*emitter, ce, "remove_user_signal", StringName("ping"));
	EXPECT_EQ(call_bound(*emitter, ce, "has_signal", StringName("ping")), Variant(false));
	// Unchanged since the first emission, which also shows that the blocked emission of 3 reached
	// no handler, neither directly nor after blocking was lifted.
	EXPECT_EQ(journal, (Journal{ "got 1" }));
	memdelete(receiver);
	memdelete(emitter);
}

TEST(ObjectScriptInterface, DeferredCallsAndSetsGoThroughTheQueue) {
	QueueTarget::register_for_tests();
	// Must be alive before the deferred calls below, which have nowhere to go without it. As a
	// local it lasts for this test only.
	MessageQueue queue;
	QueueTarget *target = memnew(QueueTarget);
	Callable::CallError ce;
	EXPECT_EQ(call_bound(*target, ce, "set_deferred", StringName("level"), 5), Variant());
	EXPECT_EQ(call_bound(*target, ce, "call_deferred", String("mark"), 9), Variant());
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK);
	// Nothing may run before the flush; without this check a direct call would leave the same
	// journal in the end.
	EXPECT_TRUE(target->journal.empty());
	queue.flush();
	// The queue runs its entries in the order they were posted, so the set comes before the call.
	EXPECT_EQ(target->journal, std::vector<std::string>({ "set 5", "mark 9" }));
	memdelete(target);
}

// Checks each constant by name and the complete list by order, then how the ConnectFlags type is
// described, and last the signals ClassDB lists for Object.
TEST(ObjectScriptInterface, ConstantsAndTheConnectFlagsEnum) {
	struct Case {
		const char *name;
		int64_t value;
		const char *enum_name;
	};
	// The order of the rows is also the expected order of the list. An empty enum_name means a
	// constant outside any enum. The connect flags are separate bits and can be combined: one-shot
	// with reference-counted is 4 | 8 = 12.
	const Case cases[] = {
		{ "NOTIFICATION_POSTINITIALIZE", 0, "" },
		{ "NOTIFICATION_PREDELETE", 1, "" },
		{ "NOTIFICATION_EXTENSION_RELOADED", 2, "" },
		{ "CONNECT_DEFERRED", 1, "ConnectFlags" },
		{ "CONNECT_PERSIST", 2, "ConnectFlags" },
		{ "CONNECT_ONE_SHOT", 4, "ConnectFlags" },
		{ "CONNECT_REFERENCE_COUNTED", 8, "ConnectFlags" },
		{ "CONNECT_APPEND_SOURCE_OBJECT", 16, "ConnectFlags" },
	};
	List<String> listed;
	ClassDB::get_integer_constant_list("Object", &listed, true);
	std::vector<std::string> expected_order;
	for (const Case &c : cases) {
		// The value alone would not prove that a constant exists, since
		// NOTIFICATION_POSTINITIALIZE is 0. The flag separates a real 0 from a failed lookup.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Object", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
		EXPECT_EQ(utf8_of(ClassDB::get_integer_constant_enum("Object", c.name, true)), c.enum_name) << c.name;
		expected_order.push_back(c.name);
	}
	std::vector<std::string> listed_names;
	for (const String &name : listed) {
		listed_names.push_back(utf8_of(name));
	}
	// Comparing complete lists makes a constant that is missing from the table fail as well.
	EXPECT_EQ(listed_names, expected_order);
	// The values are bits, yet the enum is registered as a plain one. The type description below
	// matches: it carries PROPERTY_USAGE_CLASS_IS_ENUM.
	EXPECT_FALSE(ClassDB::is_enum_bitfield("Object", "ConnectFlags"));

	const PropertyInfo flags_type = TypeInfoOf<Object::ConnectFlags>::describe();
	EXPECT_EQ(flags_type.type, Variant::INT);
	EXPECT_EQ(flags_type.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_CLASS_IS_ENUM));
	EXPECT_EQ(utf8_of(flags_type.class_name), "Object.ConnectFlags");

	// Signals of Object, declared without arguments.
	List<MethodInfo> signals;
	ClassDB::get_signal_list("Object", &signals, true);
	std::vector<std::string> signal_names;
	for (const MethodInfo &signal : signals) {
		signal_names.push_back(utf8_of(signal.name));
		EXPECT_TRUE(signal.arguments.is_empty());
	}
	EXPECT_EQ(signal_names, std::vector<std::string>({ "script_changed", "property_list_changed" }));
}
