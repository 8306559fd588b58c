/*
 * Checks key-based access to a Variant through the generic set and get, which pick named, indexed
 * or keyed access from the base and the key, through set_keyed, get_keyed and has_key, and through
 * raw function pointers looked up by type. Two tables pair a base and key with the expected
 * validity, error code and value. The later tests use a Dictionary and a hand-freed Stats object,
 * with ErrorCapture collecting the reports of refused calls. Validity and error code are separate
 * answers: a call can be invalid and still record no error.
 */
#include "core/variant/variant.h"

#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/setget_doubles.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// "name:type" of each property of the value, in order.
std::vector<std::string> property_names(const Variant &p_value) {
	List<PropertyInfo> list;
	p_value.get_property_list(&list);
	std::vector<std::string> names;
	for (const PropertyInfo &info : list) {
		// These checks run on each property passed through here, so the helper only suits values
		// whose properties have the default usage and no hint. The Stats object's list, which
		// opens with a class category, is gathered by its own loop in PropertyLists.
		EXPECT_EQ(info.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		EXPECT_EQ(info.hint, PROPERTY_HINT_NONE);
		names.push_back(utf8_of(info.name) + ":" + variant_type_name(info.type));
	}
	return names;
}

} // namespace

TEST(VariantSetGetKeyed, GenericSetChoosesTheAccess) {
	struct Case {
		const char *what;
		Variant base;
		Variant key;
		Variant value;
		bool valid;
		Variant::VariantSetError error;
		Variant after;
	};
	Dictionary with_int_key;
	with_int_key[1] = "one";
	// The key 1.9 is cut to index 1, so 5 lands in y and gives (0, 5). NaN and 1e300 have no
	// usable index and are reported as SET_ERROR_INDEXED, like index 3 on a one-element array. A
	// key or value of an unsuitable type fails with SET_ERROR_NONE.
	const Case cases[] = {
		{ "a Dictionary takes an int key as a key", Dictionary(), 1, "one", true, Variant::SET_ERROR_NONE, with_int_key },
		{ "a text key names a member", Vector2(), "x", 3, true, Variant::SET_ERROR_NONE, Vector2(3, 0) },
		{ "a name key names a member", Vector2(), StringName("y"), 3, true, Variant::SET_ERROR_NONE, Vector2(0, 3) },
		{ "an int key indexes", Vector2(), 0, 4, true, Variant::SET_ERROR_NONE, Vector2(4, 0) },
		{ "a float key truncates", Vector2(), 1.9, 5, true, Variant::SET_ERROR_NONE, Vector2(0, 5) },
		{ "a NaN key is out of bounds", Vector2(), NAN, 5, false, Variant::SET_ERROR_INDEXED, Vector2() },
		{ "a huge float key is out of bounds", array_of({ 1 }), 1e300, 5, false, Variant::SET_ERROR_INDEXED, array_of({ 1 }) },
		{ "a Vector2 key does nothing", Vector2(), Vector2(), 5, false, Variant::SET_ERROR_NONE, Vector2() },
		{ "an unknown member", Vector2(), "z", 5, false, Variant::SET_ERROR_NAMED, Vector2() },
		{ "an index out of bounds", array_of({ 1 }), 3, 5, false, Variant::SET_ERROR_INDEXED, array_of({ 1 }) },
		{ "a refused value records nothing", Vector2(), 0, "x", false, Variant::SET_ERROR_NONE, Vector2() },
		{ "an int key on a type without indexed access", 5, 0, 1, false, Variant::SET_ERROR_NONE, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Arrays and dictionaries share their storage between copies, so a plain copy would let
		// the write reach the table's own row.
		Variant base = c.base.duplicate();
		// Both outputs start at a value the row does not expect, so a call that leaves one of them
		// unwritten fails the checks. No row expects SET_ERROR_KEYED.
		bool valid = !c.valid;
		Variant::VariantSetError error = Variant::SET_ERROR_KEYED;
		base.set(c.key, c.value, &valid, &error);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(error, c.error);
		EXPECT_TRUE(base.hash_compare(c.after)) << variant_text(base);
	}
	// Both outputs may be left out.
	Variant vector = Vector2();
	vector.set("x", 1);
	EXPECT_EQ(Vector2(vector).x, 1.0f);
}

TEST(VariantSetGetKeyed, GenericGetChoosesTheAccess) {
	struct Case {
		const char *what;
		Variant base;
		Variant key;
		bool valid;
		Variant::VariantGetError error;
		Variant expected;
	};
	// Truncation goes towards zero before the index is read: -0.5 becomes 0 and gives 1, while
	// -1.0 becomes -1 and gives the last element, 3.
	const Case cases[] = {
		{ "a float key -0.5 truncates to 0", array_of({ 1, 2, 3 }), -0.5, true, Variant::GET_ERROR_NONE, 1 },
		{ "a float key -1.0 counts from the end", array_of({ 1, 2, 3 }), -1.0, true, Variant::GET_ERROR_NONE, 3 },
		{ "an int key out of bounds", array_of({ 1, 2, 3 }), 3, false, Variant::GET_ERROR_INDEXED, Variant() },
		{ "an unknown member", Vector2(), StringName("z"), false, Variant::GET_ERROR_NAMED, Variant() },
		{ "an int key on an int", 5, 0, false, Variant::GET_ERROR_NONE, Variant() },
		{ "an absent dictionary key", Dictionary(), "missing", false, Variant::GET_ERROR_KEYED, Variant() },
		{ "a text key on a string", "text", "x", false, Variant::GET_ERROR_NAMED, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bool valid = !c.valid;
		Variant::VariantGetError error = Variant::GET_ERROR_KEYED;
		const Variant read = c.base.get(c.key, &valid, &error);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(error, c.error);
		EXPECT_TRUE(read.hash_compare(c.expected)) << variant_text(read);
	}
	// The error code of a keyed failure needs the validity asked for too.
	Variant::VariantGetError error = Variant::GET_ERROR_INDEXED;
	Variant(Dictionary()).get(1, nullptr, &error);
	EXPECT_EQ(error, Variant::GET_ERROR_NONE);
}

TEST(VariantSetGetKeyed, DictionaryKeys) {
	Dictionary dictionary;
	Variant base = dictionary;
	bool valid = false;
	base.set_keyed(StringName("k"), 1, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int64_t(base.get_keyed("k", valid)), 1) << "a String and a StringName of one text are one key";
	EXPECT_TRUE(valid);
	EXPECT_TRUE(base.has_key("k", valid));
	EXPECT_TRUE(valid);
	// The validity says whether the question makes sense for the type, not whether the key is
	// there: a missing key is a valid false, while an Array gives an invalid one.
	EXPECT_FALSE(base.has_key("other", valid));
	EXPECT_TRUE(valid);
	EXPECT_FALSE(Variant(array_of({ 1 })).has_key(0, valid));
	EXPECT_FALSE(valid);

	const Variant absent = base.get_keyed(7, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(absent.get_type(), Variant::NIL);

	// Raw forms, on the Dictionary itself with Variant keys and values.
	const Variant key = 2;
	const Variant value = "two";
	Variant::get_member_ptr_keyed_setter(Variant::DICTIONARY)(&dictionary, &key, &value);
	Variant read;
	Variant::get_member_ptr_keyed_getter(Variant::DICTIONARY)(&dictionary, &key, &read);
	EXPECT_EQ(variant_text(read), "two");
	EXPECT_EQ(Variant::get_member_ptr_keyed_checker(Variant::DICTIONARY)(&dictionary, &key), 1u);
	const Variant missing = 3;
	EXPECT_EQ(Variant::get_member_ptr_keyed_checker(Variant::DICTIONARY)(&dictionary, &missing), 0u);
	ErrorCapture errors;
	// A failed raw read reports an error and leaves the output as it was, so a caller must not
	// take the old content for a result.
	read = "kept";
	Variant::get_member_ptr_keyed_getter(Variant::DICTIONARY)(&dictionary, &missing, &read);
	EXPECT_EQ(variant_text(read), "kept");
	EXPECT_EQ(errors.count(), 1u);
}

TEST(VariantSetGetKeyed, ObjectProperties) {
	setget_doubles::Stats *stats = memnew(setget_doubles::Stats);
	Variant base = stats;
	bool valid = false;
	base.set_keyed("hp", 3, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int64_t(base.get_keyed(StringName("hp"), valid)), 3);
	EXPECT_TRUE(base.has_key("hp", valid));
	// A live object without the property is a valid false; once the object is freed below, the
	// same kind of question is invalid.
	EXPECT_FALSE(base.has_key("mp", valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(base.get_keyed(3, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	Variant::VariantSetError set_error = Variant::SET_ERROR_NONE;
	// A text key on an object goes through keyed access, so the failure is SET_ERROR_KEYED, where
	// the same mistake on a Vector2 gives SET_ERROR_NAMED.
	base.set("mp", 1, &valid, &set_error);
	EXPECT_EQ(set_error, Variant::SET_ERROR_KEYED);

	// The raw forms take the address of an Object pointer, not the object itself, so the Stats
	// pointer is first stored as an Object pointer.
	Object *raw = stats;
	const Variant key = "hp";
	const Variant value = 11;
	Variant::get_member_ptr_keyed_setter(Variant::OBJECT)(&raw, &key, &value);
	EXPECT_EQ(stats->hp, 11);
	EXPECT_EQ(Variant::get_member_ptr_keyed_checker(Variant::OBJECT)(&raw, &key), 1u);

	memdelete(stats);
	base.set_keyed("hp", 1, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(base.get_keyed("hp", valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_FALSE(base.has_key("hp", valid));
	EXPECT_FALSE(valid);

	Object *null_object = nullptr;
	ErrorCapture errors;
	EXPECT_EQ(Variant::get_member_ptr_keyed_checker(Variant::OBJECT)(&null_object, &key), 0u);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "ptr_has");
	EXPECT_EQ(errors.last().error, "Parameter \"obj\" is null.");
	Variant out;
	Variant::get_member_ptr_keyed_getter(Variant::OBJECT)(&null_object, &key, &out);
	Variant::get_member_ptr_keyed_setter(Variant::OBJECT)(&null_object, &key, &value);
	EXPECT_EQ(errors.count(), 3u);
}

TEST(VariantSetGetKeyed, LookupsOutOfRangeNameTheBoundWithoutPrefix) {
	const std::function<void()> calls[] = {
		[] { EXPECT_EQ(Variant::get_member_validated_keyed_setter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_validated_keyed_getter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_ptr_keyed_setter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_ptr_keyed_getter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_ptr_keyed_checker(Variant::VARIANT_MAX), nullptr); },
	};
	for (const auto &call : calls) {
		ErrorCapture errors;
		call();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Index p_type = 39 is out of bounds (VARIANT_MAX = 39).");
	}
	// A type in range can still have no function: the result for an Array is null, so it has to be
	// tested before it is called.
	EXPECT_EQ(Variant::get_member_ptr_keyed_getter(Variant::ARRAY), nullptr);
	EXPECT_NE(Variant::get_member_validated_keyed_getter(Variant::OBJECT), nullptr);
}

TEST(VariantSetGetKeyed, PropertyLists) {
	EXPECT_EQ(property_names(Vector2()), std::vector<std::string>({ "x:float", "y:float" }));
	EXPECT_EQ(property_names(Color()).size(), 14u);
	EXPECT_EQ(property_names(Color())[4], "r8:int");
	EXPECT_TRUE(property_names(5).empty());

	Dictionary dictionary;
	dictionary["a"] = 1;
	// Only text keys become properties: 2 is left out, while String and StringName keys are listed
	// with the type of their value.
	dictionary[2] = "skipped";
	dictionary[StringName("b")] = Vector2();
	EXPECT_EQ(property_names(dictionary), std::vector<std::string>({ "a:int", "b:Vector2" }));

	setget_doubles::Stats *stats = memnew(setget_doubles::Stats);
	const Variant object = stats;
	List<PropertyInfo> list;
	object.get_property_list(&list);
	std::vector<std::string> names;
	for (const PropertyInfo &info : list) {
		names.push_back(utf8_of(info.name));
	}
	EXPECT_EQ(names, std::vector<std::string>({ "Stats", "hp", "script" })); // The class category first.
	memdelete(stats);

	ErrorCapture errors;
	List<PropertyInfo> after_free;
	// The entry put in beforehand shows both that a freed object adds nothing and that the list is
	// not cleared.
	after_free.push_back(PropertyInfo(Variant::INT, "kept"));
	object.get_property_list(&after_free);
	EXPECT_EQ(after_free.size(), 1);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "get_property_list");
	EXPECT_EQ(errors.last().error, "Parameter \"obj\" is null.");
}
