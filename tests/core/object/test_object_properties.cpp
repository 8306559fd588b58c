/*
 * Checks the order in which Object::set and Object::get look for a property: the script instance
 * first, then the class. PropertyScriptInstance answers for "mp" alone and Stats has "hp", so each
 * name shows which side handled it. The second test reaches the same properties through Variant
 * keys.
 */
#include "core/object/object.h"

#include "core/object/script_instance.h"
#include "tests/core/object/script_doubles.h"
#include "tests/core/variant/setget_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A script instance with one property of its own, "mp".
class PropertyScriptInstance : public TableScriptInstance {
public:
	Variant mp = 1;

	using TableScriptInstance::TableScriptInstance;
	bool set(const StringName &p_name, const Variant &p_value) override {
		// Returning false passes the name on, which is how "hp" reaches the class although a
		// script is attached.
		if (p_name != "mp") {
			return false;
		}
		mp = p_value;
		return true;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name != "mp") {
			return false;
		}
		r_ret = mp;
		return true;
	}
};

} // namespace

TEST(ObjectProperties, SetAndGetAskTheScriptThenTheClass) {
	setget_doubles::Stats *stats = memnew(setget_doubles::Stats);
	Ref<PathScript> script;
	script.instantiate();
	PropertyScriptInstance *instance = memnew(PropertyScriptInstance(stats, script));
	stats->set_script_instance(instance);

	bool valid = false;
	stats->set("mp", 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int64_t(instance->mp), 5);
	stats->set("hp", 6, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(stats->hp, 6);
	// Neither side knows this name, so the write is refused through the flag.
	stats->set("nothing", 6, &valid);
	EXPECT_FALSE(valid);

	EXPECT_EQ(int64_t(stats->get("mp", &valid)), 5);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int64_t(stats->get("hp", &valid)), 6);
	EXPECT_EQ(stats->get("nothing", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	memdelete(stats);
}

TEST(ObjectProperties, VariantKeysNameProperties) {
	setget_doubles::Stats *stats = memnew(setget_doubles::Stats);
	bool valid = false;
	stats->setvar(StringName("hp"), 3, &valid);
	EXPECT_TRUE(valid);
	stats->setvar(String("hp"), 4, &valid);
	EXPECT_EQ(stats->hp, 4);
	valid = true;
	// An integer key is not a property name: the flag turns false and hp keeps its 4.
	stats->setvar(1, 5, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(stats->hp, 4);

	EXPECT_EQ(int64_t(stats->getvar("hp", &valid)), 4);
	EXPECT_TRUE(valid);
	EXPECT_EQ(stats->getvar(3, &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	stats->setvar("hp", 9); // No flag to write.
	EXPECT_EQ(stats->hp, 9);
	memdelete(stats);
}
