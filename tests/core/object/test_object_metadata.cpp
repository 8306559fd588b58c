/*
 * Checks an Object's metadata, indexed property paths, revert values, untranslated messages and
 * the argument checks of the script-facing call. Placed supplies one property through the _set and
 * _get hooks and counts its writes, so a test can see how a change reached it. Metadata entries
 * are reachable both through the meta methods and as properties under "metadata/", and the two
 * routes treat nil differently. A Receiver connected to "property_list_changed" journals each
 * emission, which lets the metadata test count them.
 */
#include "core/object/object.h"

#include "core/math/vector2.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"
#include "tests/core/object/signal_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object with a Vector2 property "position" of its own, which reverts to (1, 1).
class Placed : public Object {
	NMCLASS(Placed, Object);

public:
	Vector2 position;
	// Counts writes that go through _set; assigning position directly, as a test does for its
	// setup, leaves it alone.
	int writes = 0;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		// Returning false means the name is not handled here, so an unknown name ends up reported
		// as invalid to the caller of set.
		if (p_name != StringName("position")) {
			return false;
		}
		position = p_value;
		writes++;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name != StringName("position")) {
			return false;
		}
		r_ret = position;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const { p_list->push_back(PropertyInfo(Variant::VECTOR2, "position")); }
	bool _property_can_revert(const StringName &p_name) const { return p_name == StringName("position"); }
	bool _property_get_revert(const StringName &p_name, Variant &r_ret) const {
		if (p_name != StringName("position")) {
			return false;
		}
		r_ret = Vector2(1, 1);
		return true;
	}
};

// Returns the names in list order. The class name appears as an entry of its own ahead of the
// class's properties, which is why "Placed" comes first in the expected list.
std::vector<std::string> property_names(const Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<std::string> names;
	for (const PropertyInfo &info : list) {
		names.push_back(utf8_of(info.name));
	}
	return names;
}

// Builds a path for the indexed accessors: the first name is a property of the object, and each
// later one names a member of the value before it.
Vector<StringName> path(std::initializer_list<const char *> p_names) {
	Vector<StringName> names;
	for (const char *name : p_names) {
		names.push_back(StringName(name));
	}
	return names;
}

} // namespace

TEST(ObjectMetadata, EntriesThroughMetaAndTheirPropertyNames) {
	Placed *placed = memnew(Placed);
	Journal journal;
	Receiver *receiver = memnew(Receiver(&journal, "listed"));
	ASSERT_EQ(placed->connect("property_list_changed", Callable(receiver, "handle")), OK);

	bool valid = true;
	EXPECT_EQ(placed->get("metadata/color", &valid), Variant());
	EXPECT_FALSE(valid);
	placed->set("metadata/color", 3, &valid); // Creates the entry.
	EXPECT_TRUE(valid);
	EXPECT_TRUE(placed->has_meta("color"));
	// Creating the entry emitted the signal once. Storing nil and then removing the entry add just
	// one more between them, giving 2 below.
	EXPECT_EQ(journal.size(), 1u);
	placed->set("metadata/color", Variant(), &valid); // Stores nil: the entry stays.
	EXPECT_TRUE(placed->has_meta("color"));
	EXPECT_EQ(placed->get("metadata/color", &valid), Variant());
	EXPECT_TRUE(valid);
	placed->set_meta("color", Variant()); // Removes it.
	EXPECT_FALSE(placed->has_meta("color"));
	EXPECT_EQ(journal.size(), 2u);

	placed->set_meta("_hidden", 1); // Silent, but still listed.
	placed->set_meta("shown", 2);
	// Two entries were added but the count rose only from 2 to 3: the name with a leading
	// underscore emitted nothing.
	EXPECT_EQ(journal.size(), 3u);
	EXPECT_EQ(property_names(placed), std::vector<std::string>({ "Placed", "position", "script", "metadata/_hidden", "metadata/shown" }));

	List<StringName> meta_names;
	placed->get_meta_list(&meta_names);
	ASSERT_EQ(meta_names.size(), 2);
	EXPECT_EQ(meta_names.front()->get(), StringName("_hidden"));

	ErrorCapture ec;
	placed->set_meta("9lives", 1);
	EXPECT_FALSE(placed->has_meta("9lives"));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Invalid metadata identifier: '9lives'.");
	ec.clear();
	EXPECT_EQ(placed->get_meta("absent", 0), Variant(0)); // A default that is not nil: no report.
	EXPECT_TRUE(ec.empty());
	// With no default given, a missing entry still returns nil but is reported as one error.
	EXPECT_EQ(placed->get_meta("absent"), Variant());
	EXPECT_EQ(ec.count(), 1u);

	Placed *copy = memnew(Placed);
	copy->set_meta("own", 5);
	// Merging adds the other object's entries and keeps those already here, so "own" survives next
	// to "shown".
	copy->merge_meta_from(placed);
	EXPECT_TRUE(copy->has_meta("own"));
	EXPECT_EQ(copy->get_meta("shown"), Variant(2));
	memdelete(copy);
	memdelete(receiver);
	memdelete(placed);
}

TEST(ObjectProperties, IndexedAccessWritesEveryContainingValueBack) {
	Placed *placed = memnew(Placed);
	placed->position = Vector2(2, 3);
	bool valid = false;
	// Reads position as (2, 3) first and then takes its y, 3.
	EXPECT_EQ(placed->get_indexed(path({ "position", "y" }), &valid), Variant(3.0));
	EXPECT_TRUE(valid);
	// The vector is a value, so changing x means reading (2, 3), setting x to 5 and storing the
	// whole (5, 3) back in the property.
	placed->set_indexed(path({ "position", "x" }), 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(placed->position, Vector2(5, 3));
	EXPECT_EQ(placed->writes, 1); // Written back once, through `set`.

	placed->set_meta("offset", Vector2(7, 8));
	// A metadata entry can be the root of a path too: (7, 8) is read, y becomes 1, and (7, 1) is
	// stored.
	placed->set_indexed(path({ "metadata/offset", "y" }), 1, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(placed->get_meta("offset"), Variant(Vector2(7, 1)));

	struct Case {
		Vector<StringName> names;
	};
	// The refused paths are an empty one, one whose property does not exist, and one whose
	// property exists but has no such member.
	const Case refused[] = {
		{ path({}) },
		{ path({ "missing", "x" }) },
		{ path({ "position", "nothing" }) },
	};
	for (const Case &c : refused) {
		// Set to true before each call, so a false afterwards must have been written by that call.
		valid = true;
		placed->set_indexed(c.names, 1, &valid);
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_EQ(placed->get_indexed(c.names, &valid), Variant());
		EXPECT_FALSE(valid);
	}
	// The bad member name under "position" must not have changed the vector.
	EXPECT_EQ(placed->position, Vector2(5, 3));
	memdelete(placed);
}

TEST(ObjectProperties, RevertsAskTheClassChain) {
	Placed *placed = memnew(Placed);
	EXPECT_TRUE(placed->property_can_revert("position"));
	EXPECT_EQ(placed->property_get_revert("position"), Variant(Vector2(1, 1)));
	EXPECT_FALSE(placed->property_can_revert("other"));
	EXPECT_EQ(placed->property_get_revert("other"), Variant());
	memdelete(placed);
}

TEST(ObjectCalls, TranslationWithoutAServerKeepsTheMessage) {
	Object *object = memnew(Object);
	EXPECT_EQ(utf8_of(object->tr("Hello")), "Hello");
	EXPECT_EQ(utf8_of(object->tr_n("apple", "apples", 1)), "apple");
	// Without translations only a count of exactly 1 picks the singular; 0 takes the plural, as 2
	// does.
	EXPECT_EQ(utf8_of(object->tr_n("apple", "apples", 0)), "apples");
	EXPECT_EQ(utf8_of(object->tr_n("apple", "apples", 2)), "apples");
	memdelete(object);
}

TEST(ObjectCalls, ScriptFacingCallChecksItsFirstArgument) {
	Object *object = memnew(Object);
	Callable::CallError error;
	// The first argument is the name of the method to call, so an empty argument list is one too
	// few.
	object->_call_bind(nullptr, 0, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(error.expected, 1);
	const Variant number = 3;
	const Variant *args[] = { &number };
	object->_call_bind(args, 1, error);
	EXPECT_EQ(error.error, Callable::CallError::CALL_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 0);
	// For a wrong type, expected holds the wanted Variant type, while for too few arguments it
	// holds a count. The argument index starts at 0.
	EXPECT_EQ(error.expected, int(Variant::STRING_NAME));
	memdelete(object);
}
