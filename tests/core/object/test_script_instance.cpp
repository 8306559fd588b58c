/*
 * Tests the behaviour that ScriptInstance supplies on top of what a concrete instance overrides.
 * ChainScript and StateInstance provide small fixed answers: one known method per script and three
 * listed properties. From these the instance works out argument counts by walking the script
 * chain, and a saved state by filtering the property list.
 */
#include "core/object/script_instance.h"

#include "core/object/property_info.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "core/templates/pair.h"
#include "core/variant/variant.h"
#include "tests/core/object/script_stub.h"
#include "tests/core/object/script_instance_stub.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A script that knows one method of a given argument count, and may extend another script.
class ChainScript : public StubScript {
	NMCLASS(ChainScript, Script);

public:
	StringName method;
	int argument_count = 0;
	Ref<Script> base;

	StringName get_global_name() const override { return StringName(); }
	bool inherits_script(const Ref<Script> &p_script) const override { return p_script.ptr() == this; }
	Ref<Script> get_base_script() const override { return base; }
	// Answers for its own method only and never asks the base script. The empty MethodInfo is how
	// a caller learns that it has to go on to get_base_script.
	MethodInfo get_method_info(const StringName &p_method) const override {
		if (p_method != method) {
			return MethodInfo();
		}
		MethodInfo info(method);
		for (int i = 0; i < argument_count; i++) {
			info.arguments.push_back(PropertyInfo(Variant::INT, "a"));
		}
		return info;
	}
};

// An instance with the properties "kept" (stored), "shown" (not stored) and "absent" (listed,
// but `get` does not know it).
class StateInstance : public StubScriptInstance {
public:
	// Null until a test sets it, which gives the case of an instance without a script.
	Ref<Script> script;

	Object *get_owner_object() override { return nullptr; }
	Ref<Script> get_script() const override { return script; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "kept"));
		p_properties->push_back(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_properties->push_back(PropertyInfo(Variant::INT, "absent"));
	}
	// Returns false for "absent" and leaves r_ret as it was, so a caller must look at the result
	// before using the value.
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("kept") || p_name == StringName("shown")) {
			r_ret = 1;
			return true;
		}
		return false;
	}
};

} // namespace

TEST(ScriptInstance, ArgumentCountsComeFromTheScriptChain) {
	Ref<ChainScript> base;
	base.instantiate();
	base->method = "from_base";
	base->argument_count = 2;
	Ref<ChainScript> script;
	script.instantiate();
	script->method = "own";
	script->argument_count = 1;
	script->base = base;

	StateInstance instance;
	// Starts true, so the first lookup has to write false itself.
	bool valid = true;
	EXPECT_EQ(instance.get_method_argument_count("own", &valid), 0); // No script.
	EXPECT_FALSE(valid);
	instance.script = script;
	EXPECT_EQ(instance.get_method_argument_count("own", &valid), 1);
	EXPECT_TRUE(valid);
	// The attached script does not know "from_base" and gives an empty description; the walk moves
	// on to base and finds 2 arguments there.
	EXPECT_EQ(instance.get_method_argument_count("from_base", &valid), 2);
	EXPECT_TRUE(valid);
	// The chain ends at base, which has no base script of its own, so the count is 0 and valid
	// turns false.
	EXPECT_EQ(instance.get_method_argument_count("nowhere", &valid), 0);
	EXPECT_FALSE(valid);
}

TEST(ScriptInstance, PropertyStateKeepsStoredKnownProperties) {
	StateInstance instance;
	List<Pair<StringName, Variant>> state;
	instance.get_property_state(state);
	// One of three is left: "shown" lacks the storage flag, and "absent" has the default usage but
	// fails in get.
	ASSERT_EQ(state.size(), 1);
	EXPECT_EQ(state.front()->get().first, StringName("kept"));
	EXPECT_EQ(state.front()->get().second, Variant(1));

	bool valid = true;
	// StateInstance overrides none of the methods asked from here on, so these are inherited
	// answers. The two that take a flag must clear it to say they have nothing to give.
	EXPECT_TRUE(instance.to_string(&valid).is_empty());
	EXPECT_FALSE(valid);
	EXPECT_TRUE(instance.unreferenced());
	EXPECT_FALSE(instance.is_placeholder_instance());
	// Set back to true, because to_string has just cleared it.
	valid = true;
	EXPECT_EQ(instance.property_get_fallback("x", &valid), Variant());
	EXPECT_FALSE(valid);
}
