/*
 * Checks a script instance that keeps property values for a script without running any of its
 * methods. It stores values that differ from the script's defaults, falls back to those defaults
 * on reading, and has a second pair of setter and getter for when the script is in fallback mode.
 * Tests change the shared `TableScript` after the placeholder is made, and the placeholder follows
 * because it asks the script at the time of the call. `update` brings in a new property list and
 * reconciles the stored values with it.
 */
#include "core/object/placeholder_script_instance.h"

#include "tests/core/object/signal_doubles.h"
#include "tests/core/object/test_language.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace placeholder_doubles {

// Apart from its class it is a bare Object. The fallback test expects a node hint for it and none
// for a plain Object.
class Node : public Object {
	NMCLASS(Node, Object);
};

} // namespace placeholder_doubles

namespace {

// A script of the test language that exports "speed" (default 10) and "label" (default "a"),
// declares "tag" without a default, has the constant MAX = 99, and may switch its
// placeholders to fallback mode.
Ref<TableScript> placeholder_test_script(TestLanguage *p_language) {
	Ref<TableScript> script;
	script.instantiate();
	script->language = p_language;
	script->properties.push_back(PropertyInfo(Variant::INT, "speed"));
	script->properties.push_back(PropertyInfo(Variant::STRING, "label"));
	script->properties.push_back(PropertyInfo(Variant::NIL, "tag"));
	script->defaults["speed"] = 10;
	script->defaults["label"] = "a";
	script->constants = { { StringName("MAX"), 99 } };
	return script;
}

HashMap<StringName, Variant> placeholder_values(std::initializer_list<std::pair<const char *, Variant>> p_values) {
	HashMap<StringName, Variant> values;
	for (const auto &value : p_values) {
		values.insert(value.first, value.second);
	}
	return values;
}

// Gives the reported state as "name=value" strings in the order of the list, so a test can compare
// it in one step.
std::vector<std::string> placeholder_state(PlaceHolderScriptInstance &p_placeholder) {
	List<Pair<StringName, Variant>> state;
	p_placeholder.get_property_state(state);
	std::vector<std::string> out;
	for (const Pair<StringName, Variant> &entry : state) {
		out.push_back(utf8_of(String(entry.first) + "=" + String(entry.second)));
	}
	return out;
}

class PlaceholderTest : public ::testing::Test {
protected:
	// Must stay declared before `script`: the script's initializer takes its address, and members
	// are destroyed in reverse order, so the language outlives the fixture's reference to the
	// script.
	TestLanguage language{ "Tiny", "TinyScript", "tiny" };
	Ref<TableScript> script = placeholder_test_script(&language);
};

} // namespace

TEST_F(PlaceholderTest, ValuesEqualToTheDefaultAreNotStored) {
	PlaceHolderScriptInstance placeholder(&language, script, nullptr);
	Variant value;
	EXPECT_TRUE(placeholder.get("speed", value));
	EXPECT_EQ(value, Variant(10));

	EXPECT_TRUE(placeholder.set("speed", 10)); // Equal to the default: nothing stored.
	// Set to true beforehand, so a false afterwards must have been written by the call.
	bool valid = true;
	// The type query looks at stored values and not at defaults. That makes it the way to see
	// whether something is stored, as `get` would return 10 in both cases.
	EXPECT_EQ(placeholder.get_property_type("speed", &valid), Variant::NIL);
	EXPECT_FALSE(valid);

	EXPECT_TRUE(placeholder.set("speed", 12));
	EXPECT_EQ(placeholder.get_property_type("speed", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(placeholder.set("speed", 10)); // Back to the default: forgotten.
	EXPECT_EQ(placeholder.get_property_type("speed", &valid), Variant::NIL);
	EXPECT_TRUE(placeholder.get("speed", value));
	EXPECT_EQ(value, Variant(10));

	// A value the default cannot be compared with is not known to equal it: it is stored, not
	// lost, and reads back.
	EXPECT_TRUE(placeholder.set("label", 5));
	EXPECT_EQ(placeholder.get_property_type("label", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(placeholder.get("label", value));
	EXPECT_EQ(value, Variant(5));
	EXPECT_TRUE(placeholder.set("label", "a")); // Back to the default: forgotten.
	EXPECT_EQ(placeholder.get_property_type("label", &valid), Variant::NIL);

	// No default: refused, nothing stored.
	EXPECT_FALSE(placeholder.set("tag", 1));
	// With neither a stored value nor a default there is nothing to read, although the script
	// lists the property.
	EXPECT_FALSE(placeholder.get("tag", value));
}

TEST_F(PlaceholderTest, ConstantsAndMethodsComeFromTheScript) {
	Ref<TableScript> base;
	base.instantiate();
	base->methods["from_base"] = 2;
	// The base is linked to show which queries reach it: `has_method` finds `from_base`, while the
	// method list holds `own` alone.
	script->base = base;
	script->methods["own"] = 0;
	PlaceHolderScriptInstance placeholder(&language, script, nullptr);
	placeholder.update(List<PropertyInfo>(), HashMap<StringName, Variant>());

	Variant value;
	EXPECT_TRUE(placeholder.get("MAX", value));
	EXPECT_EQ(value, Variant(99));
	EXPECT_TRUE(placeholder.has_method("own"));
	EXPECT_TRUE(placeholder.has_method("from_base"));
	EXPECT_FALSE(placeholder.has_method("missing"));
	List<MethodInfo> methods;
	placeholder.get_method_list(&methods);
	EXPECT_EQ(methods.size(), 1);
	bool valid = true;
	// The argument count is refused even for a method that `has_method` finds; the 0 means nothing
	// unless `valid` is true.
	EXPECT_EQ(placeholder.get_method_argument_count("from_base", &valid), 0);
	EXPECT_FALSE(valid);

	Callable::CallError error;
	// A method that exists is still not run: the call returns an empty value and reports the
	// method as not found.
	EXPECT_EQ(placeholder.callp("own", nullptr, 0, error), Variant());
	EXPECT_EQ(error.error, Callable::CallError::CALL_METHOD_NOT_FOUND);
	EXPECT_TRUE(placeholder.is_placeholder_instance());
	EXPECT_EQ(placeholder.get_language(), &language);
	EXPECT_EQ(placeholder.get_script().ptr(), script.ptr());

	// The placeholder takes no remote calls, whatever the script's configuration.
	script->rpc_config = 1;
	EXPECT_EQ(placeholder.get_rpc_config().get_type(), Variant::NIL);

	// In fallback mode the script's methods are hidden.
	script->fallback = true;
	EXPECT_FALSE(placeholder.has_method("own"));
	methods.clear();
	placeholder.get_method_list(&methods);
	EXPECT_TRUE(methods.is_empty());
}

TEST_F(PlaceholderTest, FallbackModeKeepsWhatIsWrittenThroughTheFallback) {
	script->fallback = true;
	PlaceHolderScriptInstance placeholder(&language, script, nullptr);
	EXPECT_FALSE(placeholder.set("speed", 3)); // The plain setter refuses in fallback mode.
	Variant value;
	EXPECT_FALSE(placeholder.get("speed", value)); // And no defaults are given.

	placeholder_doubles::Node *node = memnew(placeholder_doubles::Node);
	Object *plain = memnew(Object);
	struct Case {
		const char *name;
		Variant value;
		PropertyHint hint;
	};
	// The rows are in writing order, and the loop over the property list below relies on the list
	// keeping that order.
	const Case cases[] = {
		{ "extra", 7, PROPERTY_HINT_NONE },
		{ "target", node, PROPERTY_HINT_NODE_TYPE },
		{ "thing", plain, PROPERTY_HINT_NONE },
	};
	for (const Case &c : cases) {
		bool valid = true;
		// `valid` comes back false although the value is kept, so callers cannot take false to
		// mean that the write was lost. The getter below reads the value back.
		placeholder.property_set_fallback(c.name, c.value, &valid);
		EXPECT_FALSE(valid) << c.name;
	}
	// Written again: no second description.
	bool valid = true;
	placeholder.property_set_fallback("extra", 8, &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> list;
	placeholder.get_property_list(&list);
	// Four writes but three entries: the second write to "extra" replaces the value, 7 becoming 8,
	// and reuses its description.
	ASSERT_EQ(list.size(), 3);
	int i = 0;
	for (const PropertyInfo &info : list) {
		SCOPED_TRACE(cases[i].name);
		EXPECT_EQ(info.name, cases[i].name);
		// The description is made from the value written: 7 gives INT, and both object rows give
		// OBJECT.
		EXPECT_EQ(info.type, cases[i].value.get_type());
		EXPECT_EQ(info.hint, cases[i].hint);
		EXPECT_EQ(info.hint_string, String());
		EXPECT_EQ(info.usage, 4098u);
		i++;
	}
	EXPECT_EQ(placeholder.property_get_fallback("extra", &valid), Variant(8));
	EXPECT_TRUE(valid);
	EXPECT_EQ(placeholder.property_get_fallback("missing", &valid), Variant());
	EXPECT_FALSE(valid);

	// A freed object counts as no object.
	memdelete(node);
	// Reading the value back still works after the node is gone. Written under a new name it gets
	// no node hint, because the class can no longer be asked of a freed object.
	const Variant freed_value = placeholder.property_get_fallback("target", &valid);
	// The validity pointer may be null when the caller does not need the answer.
	placeholder.property_set_fallback("stale", freed_value, nullptr);
	list.clear();
	placeholder.get_property_list(&list);
	EXPECT_EQ(list.back()->get().name, StringName("stale"));
	EXPECT_EQ(list.back()->get().hint, PROPERTY_HINT_NONE);
	memdelete(plain);

	// Outside fallback mode the fallback stores nothing.
	script->fallback = false;
	placeholder.property_set_fallback("later", 1, &valid);
	EXPECT_FALSE(valid);
	// "extra" was stored earlier, yet the fallback getter does not give it out once the mode is
	// off.
	EXPECT_EQ(placeholder.property_get_fallback("extra", &valid), Variant());
	EXPECT_FALSE(valid);
}

TEST_F(PlaceholderTest, UpdateKeepsDeclaredValuesOfTheRightType) {
	PlaceHolderScriptInstance placeholder(&language, script, nullptr);
	ASSERT_TRUE(placeholder.set("speed", 12));
	ASSERT_TRUE(placeholder.set("label", "b"));

	// Without a default the setter would refuse "tag", as an earlier test shows, and there would
	// be no stored value for `update` to keep.
	script->defaults["tag"] = "none";
	ASSERT_TRUE(placeholder.set("tag", "kept"));

	List<PropertyInfo> declared;
	declared.push_back(PropertyInfo(Variant::NIL, "Group", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_GROUP));
	declared.push_back(PropertyInfo(Variant::FLOAT, "speed")); // Type changed: the new value wins.
	declared.push_back(PropertyInfo(Variant::NIL, "tag")); // NIL: whatever is stored stays.
	declared.push_back(PropertyInfo(Variant::INT, "fresh"));
	declared.push_back(PropertyInfo(Variant::STRING, "same"));
	// "label" is no longer declared.
	script->defaults["same"] = "x";
	placeholder.update(declared, placeholder_values({ { "speed", 1.5 }, { "tag", 3 }, { "fresh", 4 }, { "same", "x" } }));

	Variant value;
	EXPECT_TRUE(placeholder.get("speed", value));
	// The stored 12 is an INT and "speed" is now declared FLOAT, so it gives way to the 1.5 passed
	// in.
	EXPECT_EQ(value, Variant(1.5));
	EXPECT_TRUE(placeholder.get("tag", value));
	// The stored "kept" wins over the 3 passed in, since a NIL declaration fits a value of any
	// type.
	EXPECT_EQ(value, Variant("kept"));
	EXPECT_TRUE(placeholder.get("fresh", value));
	// Nothing was stored under this name, so the value passed in is taken.
	EXPECT_EQ(value, Variant(4));
	bool valid = true;
	// Asked by type because `get` could still answer with the script's default "a" and hide that
	// the stored "b" is gone.
	placeholder.get_property_type("label", &valid);
	EXPECT_FALSE(valid);
	placeholder.get_property_type("same", &valid); // Equal to its default: dropped.
	EXPECT_FALSE(valid);

	List<PropertyInfo> listed;
	placeholder.get_property_list(&listed);
	EXPECT_EQ(listed.size(), 5); // The group is listed too.
	EXPECT_EQ(listed.front()->get().name, StringName("Group"));
}

TEST_F(PlaceholderTest, PropertyStateListsStoredPropertiesWithTheirValues) {
	PlaceHolderScriptInstance placeholder(&language, script, nullptr);
	List<PropertyInfo> declared;
	declared.push_back(PropertyInfo(Variant::INT, "speed"));
	declared.push_back(PropertyInfo(Variant::STRING, "label", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
	declared.push_back(PropertyInfo(Variant::INT, "tag"));
	placeholder.update(declared, placeholder_values({ { "speed", 20 } }));
	// Each property tests one condition: "speed" has a value and default usage, "label" has a
	// default to read but is declared for the editor only, and "tag" has no value at all.
	EXPECT_EQ(placeholder_state(placeholder), std::vector<std::string>({ "speed=20" }));
}

TEST_F(PlaceholderTest, UpdateTellsTheOwnerOnlyWhenItIsTheOwnersInstance) {
	Object *owner = memnew(Object);
	Journal journal;
	Receiver *receiver = memnew(Receiver(&journal, "changed"));
	ASSERT_EQ(owner->connect("property_list_changed", Callable(receiver, "handle")), OK);

	// It knows the owner but was never set as the owner's script instance, so its update must not
	// emit the signal.
	PlaceHolderScriptInstance detached(&language, script, owner);
	detached.update(List<PropertyInfo>(), HashMap<StringName, Variant>());
	EXPECT_TRUE(journal.empty());

	// Made on the heap because the owner takes it over: deleting the owner below is what frees it.
	PlaceHolderScriptInstance *attached = memnew(PlaceHolderScriptInstance(&language, script, owner));
	owner->set_script_instance(attached);
	attached->update(List<PropertyInfo>(), HashMap<StringName, Variant>());
	// Exactly one entry: the update emits the signal once, and attaching the instance added none.
	EXPECT_EQ(journal.size(), 1u);

	memdelete(owner);
	memdelete(receiver);
}

TEST_F(PlaceholderTest, TheScriptHearsOfTheEndBeforeItsReferenceGoes) {
	{
		PlaceHolderScriptInstance placeholder(&language, script, nullptr);
		EXPECT_EQ(script->placeholders_erased, 0);
	}
	EXPECT_EQ(script->placeholders_erased, 1);

	// The placeholder may hold the last reference: the script is told, then freed.
	TableScript *raw = memnew(TableScript);
	PlaceHolderScriptInstance *last = memnew(PlaceHolderScriptInstance(&language, Ref<Script>(raw), nullptr));
	// Taken while the object is alive. After the delete `raw` dangles, and looking up the id is
	// the valid way to ask whether the script is gone.
	const ObjectID id = raw->get_instance_id();
	memdelete(last);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(PlaceholderTest, WithoutAScriptItAnswersAsAnEmptyScript) {
	PlaceHolderScriptInstance placeholder(&language, Ref<Script>(), nullptr);
	Variant value;
	// No script means no default, so the value is refused just as for a property without one.
	EXPECT_FALSE(placeholder.set("speed", 1));
	EXPECT_FALSE(placeholder.get("speed", value));
	EXPECT_FALSE(placeholder.has_method("own"));
	List<MethodInfo> methods;
	placeholder.get_method_list(&methods);
	EXPECT_TRUE(methods.is_empty());
	List<PropertyInfo> declared;
	declared.push_back(PropertyInfo(Variant::INT, "speed"));
	placeholder.update(declared, placeholder_values({ { "speed", 2 } }));
	// `update` supplies both the declaration and the value, so the 2 can be read even though there
	// is no script to ask.
	EXPECT_TRUE(placeholder.get("speed", value));
	EXPECT_EQ(value, Variant(2));
}
