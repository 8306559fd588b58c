/*
 * Tests what Script and ScriptLanguage expose to scripts and what a new script does when a
 * debugger is active. The fixture registers both classes and routes deferred calls to a queue of
 * its own. A script created under a debugger queues a call there; when flushed, it hands the
 * script's language to the debugger as the break language. The other tests read script data
 * through the bound methods, to check the conversion to arrays and dictionaries.
 */
#include "core/object/script_language.h"

#include "core/debugger/engine_debugger.h"
#include "core/debugger/script_debugger.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/variant/dictionary.h"
#include "tests/core/object/bound_method_helpers.h"
#include "tests/core/object/test_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// SetUp calls this before each test, but the function-local static lets the registration run just
// once per process.
void register_script_language_classes() {
	static const bool registered = [] {
		ClassDB::register_abstract_class<Script>();
		ClassDB::register_abstract_class<ScriptLanguage>();
		return true;
	}();
	(void)registered;
}

// Makes a script debugger active for its scope.
class ScopedScriptDebugger : public EngineDebugger {
public:
	ScriptDebugger script_side;

	// Publishes this object through static pointers, so from here until the destructor any code
	// that looks for a script debugger finds script_side.
	ScopedScriptDebugger() {
		singleton = this;
		script_debugger = &script_side;
	}
	// The body runs before script_side is destroyed, so no static pointer is left to a dead
	// member. The pointers become null rather than their former values, so two of these scopes
	// must not be nested.
	~ScopedScriptDebugger() override {
		singleton = nullptr;
		script_debugger = nullptr;
	}
};

// Gives the test its own deferred-call queue, so what a new script queues can be seen and run.
class ScriptLanguageTest : public ::testing::Test {
protected:
	CallQueue queue;

	void SetUp() override {
		register_script_language_classes();
		MessageQueue::set_thread_singleton_override(&queue);
	}
	// The queue is a member of the fixture, so the override has to end before the fixture goes.
	// Calls left over from a test are dropped here, not run.
	void TearDown() override {
		queue.clear();
		MessageQueue::set_thread_singleton_override(nullptr);
	}
};

} // namespace

TEST_F(ScriptLanguageTest, ScriptBindsItsScriptInterfaceAndSourceProperty) {
	expect_bound_methods("Script", {
		{ "can_instantiate", 0, false, {} },
		{ "instance_has", 1, false, {} },
		{ "has_source_code", 0, false, {} },
		{ "get_source_code", 0, false, {} },
		{ "set_source_code", 1, false, {} },
		{ "reload", 1, false, { false } },
		{ "get_base_script", 0, false, {} },
		{ "get_instance_base_type", 0, false, {} },
		{ "get_global_name", 0, false, {} },
		{ "has_script_signal", 1, false, {} },
		{ "get_script_property_list", 0, false, {} },
		{ "get_script_method_list", 0, false, {} },
		{ "get_script_signal_list", 0, false, {} },
		{ "get_script_constant_map", 0, false, {} },
		{ "get_property_default_value", 1, false, {} },
		{ "is_tool", 0, false, {} },
		{ "is_abstract", 0, false, {} },
		{ "get_rpc_config", 0, false, {} },
	});
	// These methods exist in C++ but must not be bound on Script. The last argument limits the
	// lookup to the class itself, as an inherited method would otherwise count.
	for (const char *hidden : { "is_valid", "has_method", "get_language", "update_exports" }) {
		EXPECT_FALSE(ClassDB::has_method("Script", hidden, true)) << hidden; // Object's own may exist.
	}
	EXPECT_EQ(ClassDB::get_parent_class("Script"), StringName("Resource"));

	PropertyInfo info;
	ASSERT_TRUE(ClassDB::get_property_info("Script", "source_code", &info, true));
	EXPECT_EQ(info.type, Variant::STRING);
	EXPECT_EQ(info.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(info.usage, uint32_t(PROPERTY_USAGE_NONE));
	EXPECT_EQ(ClassDB::get_property_setter("Script", "source_code"), StringName("set_source_code"));

	Ref<TableScript> script;
	script.instantiate();
	// Goes by property name through the bound setter and ends in the script's own source field,
	// and the get below comes back the same way.
	script->set("source_code", "print(1)");
	EXPECT_EQ(script->source, String("print(1)"));
	EXPECT_EQ(script->get("source_code"), Variant("print(1)"));
}

TEST_F(ScriptLanguageTest, ScriptLanguageShowsOnlyItsNameCasingConstants) {
	EXPECT_EQ(ClassDB::get_parent_class("ScriptLanguage"), StringName("Object"));
	const struct {
		const char *name;
		int64_t value;
	} cases[] = {
		{ "SCRIPT_NAME_CASING_AUTO", 0 },
		{ "SCRIPT_NAME_CASING_PASCAL_CASE", 1 },
		{ "SCRIPT_NAME_CASING_SNAKE_CASE", 2 },
		{ "SCRIPT_NAME_CASING_KEBAB_CASE", 3 },
		{ "SCRIPT_NAME_CASING_CAMEL_CASE", 4 },
	};
	for (const auto &c : cases) {
		// Needed beside the value because SCRIPT_NAME_CASING_AUTO is 0, which by itself would not
		// prove that the constant was found.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("ScriptLanguage", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
		EXPECT_EQ(ClassDB::get_integer_constant_enum("ScriptLanguage", c.name), StringName("ScriptNameCasing")) << c.name;
	}
	// Lists the class's own methods only; what it inherits from Object is left out by the last
	// argument.
	List<MethodInfo> methods;
	ClassDB::get_method_list("ScriptLanguage", &methods, true);
	EXPECT_TRUE(methods.is_empty());
}

TEST_F(ScriptLanguageTest, MethodArgumentCountCountsAnyNamedOrNumberedMethod) {
	// A script whose method information is set directly, to reach the identifier-0 case.
	class InfoScript : public StubScript {
	public:
		MethodInfo info;
		// Gives the same description for whatever name is asked, so the result depends on the
		// content of info alone.
		MethodInfo get_method_info(const StringName &) const override { return info; }
	};
	struct Case {
		const char *label;
		const char *name;
		int32_t id;
		int arguments;
		bool valid;
		int count;
	};
	// A description counts as a method if it has a name or a nonzero identifier. Thus "run" with
	// identifier 0 is valid with 2 arguments, an unnamed one with identifier 7 is valid with 1,
	// and only the one lacking both is refused.
	const Case cases[] = {
		{ "empty description", "", 0, 0, false, 0 },
		{ "name, identifier 0", "run", 0, 2, true, 2 },
		{ "identifier only", "", 7, 1, true, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		Ref<InfoScript> script;
		script.instantiate();
		script->info.name = c.name;
		script->info.id = c.id;
		for (int i = 0; i < c.arguments; i++) {
			script->info.arguments.push_back(PropertyInfo(Variant::INT, "a"));
		}
		// Starts as the opposite of the expected answer, so a call that never writes the flag
		// fails in each case.
		bool valid = !c.valid;
		EXPECT_EQ(script->get_script_method_argument_count("run", &valid), c.count);
		EXPECT_EQ(valid, c.valid);
		// The flag pointer may be left out, and the count must not depend on it.
		EXPECT_EQ(script->get_script_method_argument_count("run"), c.count);
	}
}

TEST_F(ScriptLanguageTest, ScriptFacingListsAreDictionaryArraysInListOrder) {
	Ref<TableScript> script;
	script.instantiate();
	script->properties.push_back(PropertyInfo(Variant::INT, "speed"));
	script->properties.push_back(PropertyInfo(Variant::STRING, "label"));
	script->methods["jump"] = 1;
	script->signals.push_back(MethodInfo("hit"));
	// B comes before A on purpose for the order check below: sorted keys would put A first.
	script->constants = { { StringName("B"), 2 }, { StringName("A"), 1 } };

	const Array properties = bind_call_ok(script.ptr(), "get_script_property_list");
	ASSERT_EQ(properties.size(), 2);
	EXPECT_EQ(properties.get_typed_builtin(), uint32_t(Variant::DICTIONARY));
	EXPECT_EQ(Dictionary(properties[0])["name"], Variant("speed"));
	// Compares the whole dictionary, so an array element must have exactly the form PropertyInfo
	// converts to.
	EXPECT_EQ(Dictionary(properties[1]), Dictionary(PropertyInfo(Variant::STRING, "label")));

	const Array methods = bind_call_ok(script.ptr(), "get_script_method_list");
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(methods.get_typed_builtin(), uint32_t(Variant::DICTIONARY));
	EXPECT_EQ(Dictionary(methods[0])["name"], Variant("jump"));

	const Array signals = bind_call_ok(script.ptr(), "get_script_signal_list");
	ASSERT_EQ(signals.size(), 1);
	EXPECT_EQ(Dictionary(signals[0])["name"], Variant("hit"));

	const Dictionary constants = bind_call_ok(script.ptr(), "get_script_constant_map");
	ASSERT_EQ(constants.size(), 2);
	EXPECT_EQ(constants.keys()[0], Variant(StringName("B")));
	// The keys stay StringName and are not turned into String on the way out.
	EXPECT_EQ(constants.keys()[0].get_type(), Variant::STRING_NAME);
	EXPECT_EQ(constants[StringName("A")], Variant(1));

	// An empty list must still give an array typed for dictionaries.
	Ref<TableScript> empty;
	empty.instantiate();
	const Array none = bind_call_ok(empty.ptr(), "get_script_signal_list");
	EXPECT_TRUE(none.is_empty());
	EXPECT_EQ(none.get_typed_builtin(), uint32_t(Variant::DICTIONARY));
}

TEST_F(ScriptLanguageTest, DefaultValueIsNilWhenTheScriptHasNone) {
	Ref<TableScript> script;
	script.instantiate();
	script->defaults["speed"] = 5;
	EXPECT_EQ(bind_call_ok(script.ptr(), "get_property_default_value", { StringName("speed") }), Variant(5));
	// An unknown property gives plain nil, and bind_call_ok expects the call itself to succeed, so
	// a missing default is not an error.
	EXPECT_EQ(bind_call_ok(script.ptr(), "get_property_default_value", { StringName("other") }).get_type(), Variant::NIL);
}

TEST_F(ScriptLanguageTest, RpcConfigIsADeepCopy) {
	Ref<TableScript> script;
	script.instantiate();
	Dictionary inner;
	inner["mode"] = 1;
	Dictionary config;
	// Dictionaries are shared handles: config now refers to the same inner dictionary, and a write
	// through either one shows in both.
	config["fire"] = inner;
	script->rpc_config = config;

	Dictionary copy = bind_call_ok(script.ptr(), "get_rpc_config");
	EXPECT_EQ(copy, config);
	copy["extra"] = true;
	Dictionary copied_inner = copy["fire"];
	// Writes into the nested level of the copy. A shallow copy would still share inner, whose mode
	// would then turn from 1 into 2.
	copied_inner["mode"] = 2;
	EXPECT_FALSE(config.has("extra"));
	EXPECT_EQ(inner["mode"], Variant(1));
}

TEST_F(ScriptLanguageTest, WithoutADebuggerANewScriptQueuesNothing) {
	// No debugger scope is open here, so creating the script must leave the queue empty.
	Ref<TableScript> script;
	script.instantiate();
	EXPECT_FALSE(queue.has_messages());
}

TEST_F(ScriptLanguageTest, UnderADebuggerANewScriptBecomesTheBreakLanguageAtFlush) {
	TestLanguage language("Test", "TestScript", "tst");
	// Must exist before the script does, since the call is queued while the script is being
	// created.
	ScopedScriptDebugger debugger;
	Ref<TableScript> script;
	script.instantiate();
	// Set after the call was queued and still used: the language is asked for at the flush, not at
	// creation.
	script->language = &language;
	ASSERT_TRUE(queue.has_messages());
	EXPECT_EQ(debugger.script_side.get_break_language(), nullptr);

	EXPECT_EQ(queue.flush(), OK);
	EXPECT_EQ(debugger.script_side.get_break_language(), &language);
	// Lets go of the language, which is a local of this test.
	debugger.script_side.set_break_language(nullptr);
}

TEST_F(ScriptLanguageTest, TheBreakLanguageCallChecksTheDebuggerAgainAndTheScript) {
	TestLanguage language("Test", "TestScript", "tst");
	{
		ScopedScriptDebugger debugger;
		// Declared after the debugger in the same block, so both are gone at its end, while the
		// queued call stays in the fixture's queue.
		Ref<TableScript> script;
		script.instantiate();
		script->language = &language;
	}
	// The script is gone: the queue drops the call, which names the script by id only.
	{
		// A debugger is active again, so the missing script is the only thing that can keep the
		// break language null.
		ScopedScriptDebugger debugger;
		EXPECT_EQ(queue.flush(), OK);
		EXPECT_EQ(debugger.script_side.get_break_language(), nullptr);
	}
	// The debugger went before the flush: nothing is stored.
	Ref<TableScript> script;
	{
		ScopedScriptDebugger debugger;
		// This time the script is declared outside the block and survives it, so the call does
		// reach the script and finds no debugger.
		script.instantiate();
		script->language = &language;
	}
	ErrorCapture ec;
	EXPECT_EQ(queue.flush(), OK);
	EXPECT_TRUE(ec.empty());
	// Opened after the flush, to show that the language was not kept somewhere for the next
	// debugger.
	ScopedScriptDebugger later;
	EXPECT_EQ(later.script_side.get_break_language(), nullptr);
}

TEST_F(ScriptLanguageTest, AScriptReferenceKeepsOnlyScripts) {
	Ref<Resource> resource;
	resource.instantiate();
	Ref<TableScript> script;
	script.instantiate();

	// Every route into Ref<Script> checks the class: a Variant, a Ref of the parent class and
	// from_variant all give null for a plain Resource. A TableScript passes and keeps its address.
	EXPECT_TRUE(Ref<Script>(Variant(resource.ptr())).is_null());
	EXPECT_TRUE(Ref<Script>(resource).is_null());
	EXPECT_TRUE(Script::from_variant(Variant(resource.ptr())).is_null());
	EXPECT_EQ(Ref<Script>(Variant(script.ptr())).ptr(), script.ptr());
	EXPECT_EQ(Script::from_variant(Variant(script.ptr())).ptr(), script.ptr());
}
