/*
 * Checks where a main loop's entry points get their answer: from a script method if there is one,
 * else from an extension override, else a default of not quitting. The tests build a loop, call it
 * directly, and call finalize where a script instance must come off before memdelete. The
 * extension test shares a lookup log with its callbacks and compares the log as a whole. Other
 * tests pin what ClassDB reports for the class.
 */
#include "core/os/main_loop.h"

#include "core/object/class_db.h"
#include "core/extension/nmextension.h"
#include "core/os/memory.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/script_doubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MainLoop, PlainLoopNeverAsksToQuit) {
	MainLoop *loop = memnew(MainLoop);
	loop->initialize();
	EXPECT_FALSE(loop->physics_process(1.0 / 60.0));
	EXPECT_FALSE(loop->process(0.016));
	loop->finalize();
	EXPECT_EQ(loop->get_class(), "MainLoop");
	memdelete(loop);
	// ClassDB hands these constants out as plain integers, so renumbering them would change what
	// callers receive.
	EXPECT_EQ(int(MainLoop::NOTIFICATION_WM_ABOUT), 2011);
	EXPECT_EQ(int(MainLoop::NOTIFICATION_TEXT_SERVER_CHANGED), 2018);
}

TEST(MainLoop, ScriptOverridesDecideAndFinalizeDetaches) {
	struct Case {
		const char *name;
		bool has_process;
		Variant result;
		bool expected;
	};
	// The last two rows both expect false but get there differently: one method runs and returns
	// nil, the other does not exist.
	const Case cases[] = {
		{ "true quits", true, true, true },
		{ "nil does not", true, Variant(), false },
		{ "no method", false, Variant(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MainLoop *loop = memnew(MainLoop);
		Ref<PathScript> script;
		script.instantiate();
		TableScriptInstance *instance = memnew(TableScriptInstance(loop, script));
		if (c.has_process) {
			instance->methods["_process"] = { 1, c.result };
			instance->methods["_physics_process"] = { 1, c.result };
		}
		instance->methods["_finalize"] = { 0, Variant() };
		loop->set_script_instance(instance);
		EXPECT_EQ(loop->process(0.5), c.expected);
		EXPECT_EQ(loop->physics_process(0.5), c.expected);
		// After finalize the loop must hold neither script instance nor script, even when the
		// script has its own _finalize.
		loop->finalize();
		EXPECT_EQ(loop->get_script_instance(), nullptr);
		EXPECT_TRUE(loop->get_script().is_null());
		memdelete(loop);
	}
}

TEST(MainLoop, RegisteredAndCreatableByName) {
	// Registration is repeated in each test that queries ClassDB, so each can run alone.
	ClassDB::register_class<MainLoop>();
	EXPECT_TRUE(ClassDB::can_instantiate("MainLoop"));
	EXPECT_EQ(ClassDB::_get_parent_class("MainLoop"), StringName("Object"));
	// The class binds nothing of its own: the overrides are looked up on the script.
	EXPECT_EQ(bound_method_names("MainLoop"), std::vector<std::string>());
	Object *object = ClassDB::instantiate("MainLoop");
	ASSERT_NE(object, nullptr);
	MainLoop *loop = Object::cast_to<MainLoop>(object);
	ASSERT_NE(loop, nullptr);
	EXPECT_TRUE(loop->is_class("MainLoop"));
	EXPECT_TRUE(loop->is_class("Object"));
	// The C++ method process() exists but is not bound, so a call by name must fail with method
	// not found.
	EXPECT_FALSE(loop->has_method("process"));
	Callable::CallError ce;
	call_bound(*loop, ce, "process", 0.5);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
	memdelete(loop);
}

TEST(MainLoop, NotificationConstantsAndPermissionSignal) {
	ClassDB::register_class<MainLoop>();
	List<String, DefaultAllocator> constants;
	ClassDB::get_integer_constant_list("MainLoop", &constants, true);
	std::vector<std::string> names;
	for (const String &name : constants) {
		names.push_back(utf8_of(name));
	}
	ASSERT_EQ(names.size(), 10u);
	EXPECT_EQ(names.front(), "NOTIFICATION_OS_MEMORY_WARNING");
	EXPECT_EQ(names.back(), "NOTIFICATION_TEXT_SERVER_CHANGED");
	EXPECT_EQ(ClassDB::get_integer_constant("MainLoop", "NOTIFICATION_APPLICATION_FOCUS_OUT"), 2017);
	EXPECT_EQ(ClassDB::get_integer_constant_enum("MainLoop", "NOTIFICATION_CRASH"), StringName());

	MethodInfo signal;
	// Asserted rather than expected, because the checks below index into the arguments filled in
	// here.
	ASSERT_TRUE(ClassDB::get_signal("MainLoop", "on_request_permissions_result", &signal));
	ASSERT_EQ(signal.arguments.size(), 2u);
	EXPECT_EQ(signal.arguments[0].name, "permission");
	EXPECT_EQ(signal.arguments[0].type, Variant::STRING);
	EXPECT_EQ(signal.arguments[1].name, "granted");
	EXPECT_EQ(signal.arguments[1].type, Variant::BOOL);
}

namespace {

// A native extension class that implements only "_physics_process" (asking to quit for a step
// of a quarter second) and records every lookup.
std::vector<std::pair<std::string, uint32_t>> main_loop_extension_lookups;

// The argument arrives as a pointer to a double and the answer leaves through a pointer to a bool.
// Comparing with == is exact, since 0.25 has an exact binary form.
void main_loop_ext_physics_process(NMExtensionClassInstancePtr, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	*static_cast<bool *>(r_ret) = *static_cast<const double *>(p_args[0]) == 0.25;
}

// Logs the request before answering, so names that get a null answer are recorded too.
NMExtensionClassCallVirtual main_loop_ext_lookup(void *, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	const std::string name = utf8_of(*static_cast<const StringName *>(p_name));
	main_loop_extension_lookups.emplace_back(name, p_hash);
	return name == "_physics_process" ? &main_loop_ext_physics_process : nullptr;
}

} // namespace

TEST(MainLoop, ExtensionOverridesAreLookedUpOnceAndFollowTheScript) {
	main_loop_extension_lookups.clear();
	ObjectNMExtension record;
	record.virtual_lookup_by_hash = &main_loop_ext_lookup;
	int64_t instance_data = 0;
	MainLoop *loop = memnew(MainLoop);
	// Set before the first call, because the outcome of a lookup is kept for later calls.
	loop->_set_extension(&record, &instance_data);

	// A script without the method falls through to the extension.
	Ref<PathScript> script;
	script.instantiate();
	TableScriptInstance *instance = memnew(TableScriptInstance(loop, script));
	loop->set_script_instance(instance);
	EXPECT_TRUE(loop->physics_process(0.25));
	EXPECT_FALSE(loop->physics_process(0.5));
	// Not implemented by the extension: looked up once, then never again.
	EXPECT_FALSE(loop->process(0.25));
	EXPECT_FALSE(loop->process(0.25));
	loop->initialize();

	const MethodInfo described = MainLoop::_nmvirtual__physics_process_get_method_info();
	EXPECT_EQ(described.return_value.type, Variant::BOOL);
	ASSERT_EQ(described.arguments.size(), 1u);
	EXPECT_EQ(described.arguments[0].type, Variant::FLOAT);
	EXPECT_EQ(described.argument_metadata[0], int(METADATA_REAL_IS_DOUBLE));
	EXPECT_TRUE(described.flags & METHOD_FLAG_VIRTUAL);
	// Entries follow the order of first calls, one per method although two methods ran twice.
	// Hashes come from the method infos, so a changed signature changes both sides together.
	// _finalize is absent because the comparison precedes finalize().
	const std::vector<std::pair<std::string, uint32_t>> expected = {
		{ "_physics_process", described.get_compatibility_hash() },
		{ "_process", MainLoop::_nmvirtual__process_get_method_info().get_compatibility_hash() },
		{ "_initialize", MainLoop::_nmvirtual__initialize_get_method_info().get_compatibility_hash() },
	};
	EXPECT_EQ(main_loop_extension_lookups, expected);

	loop->finalize();
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	// The record and instance_data are locals of this test, so the loop lets go of them before it
	// is deleted.
	loop->_set_extension(nullptr, nullptr);
	memdelete(loop);
}
