/*
 * Checks how properties, methods and C++ types are described as data. PropertyInfo and MethodInfo
 * values are built, turned into dictionaries and read back, so both the key order and the equality
 * of the result are pinned. MethodInfo's compatibility hash is compared before and after single
 * changes, to fix which parts of a method count towards it. The last tests read the descriptions
 * that TypeInfoOf and bound_argument_info derive from C++ types alone, with no object created.
 */
#include "core/object/property_info.h"

#include "core/object/enum_cast.h"
#include "core/object/ref_counted.h"
#include "core/object/type_info.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Nests the enum in a struct so that its described name has a scope to show: the TypeInfo test
// expects "DescribedHolder.Axis".
struct DescribedHolder {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};
};

class DescribedThing : public RefCounted {
	NMCLASS(DescribedThing, RefCounted);
};

// Returns the keys in the dictionary's own order, so a comparison with a literal vector fails on a
// reordered key as well as on a missing one.
std::vector<std::string> keys_of(const Dictionary &p_dictionary) {
	std::vector<std::string> keys;
	const Array all = p_dictionary.keys();
	for (int i = 0; i < all.size(); i++) {
		keys.push_back(utf8_of(String(all[i])));
	}
	return keys;
}

} // namespace

// Stands at global scope, after the anonymous namespace has closed and ahead of the test that
// describes both Axis and BitField<Axis>.
VARIANT_ENUM_CAST(DescribedHolder::Axis);

TEST(PropertyInfo, ResourceHintNamesTheClass) {
	// With a resource hint the hint string wins over the class name argument: "Node" is passed
	// last, yet "Texture2D" is the result.
	EXPECT_EQ(PropertyInfo(Variant::OBJECT, "tex", PROPERTY_HINT_RESOURCE_TYPE, "Texture2D", PROPERTY_USAGE_DEFAULT, "Node").class_name, StringName("Texture2D"));
	// A list of classes is taken whole, comma included; it is not cut down to its first entry.
	EXPECT_EQ(PropertyInfo(Variant::OBJECT, "tex", PROPERTY_HINT_RESOURCE_TYPE, "Texture2D,Image").class_name, StringName("Texture2D,Image"));
	// Under any hint but the resource one tested above, as here with none, the class name argument
	// is kept.
	EXPECT_EQ(PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT, "Node").class_name, StringName("Node"));
}

TEST(PropertyInfo, DictionaryForms) {
	// An empty dictionary must give the same value as the default constructor, so missing keys
	// fall back to the constructor's defaults, including the usage of 6.
	EXPECT_TRUE(PropertyInfo::from_dict(Dictionary()) == PropertyInfo());
	EXPECT_EQ(PropertyInfo().usage, 6u);

	Dictionary hinted;
	hinted["hint"] = 17;
	hinted["hint_string"] = "Texture2D";
	EXPECT_EQ(PropertyInfo::from_dict(hinted).class_name, StringName()); // No "class_name" key.

	// The usage differs from the default of 6, so the round trip below would fail if the "usage"
	// key were dropped on the way.
	const PropertyInfo speed(Variant::FLOAT, "speed", PROPERTY_HINT_RANGE, "0,10", PROPERTY_USAGE_STORAGE);
	const Dictionary speed_dict = speed;
	// The key order is part of the expectation, because keys_of does not sort.
	EXPECT_EQ(keys_of(speed_dict), std::vector<std::string>({ "name", "class_name", "type", "hint", "hint_string", "usage" }));
	EXPECT_TRUE(PropertyInfo::from_dict(speed_dict) == speed);

	// Every part gets a value a fresh MethodInfo("move") would lack, so that a key ignored by
	// from_dict can show up in the comparisons below.
	MethodInfo method("move", PropertyInfo(Variant::VECTOR2, "to"), PropertyInfo(Variant::FLOAT, "speed"));
	method.default_arguments.push_back(1.5);
	method.return_value = PropertyInfo(Variant::BOOL, "");
	method.flags = METHOD_FLAG_NORMAL | METHOD_FLAG_CONST;
	method.id = 9;
	const Dictionary method_dict = method;
	EXPECT_EQ(keys_of(method_dict), std::vector<std::string>({ "name", "args", "default_args", "flags", "id", "return" }));
	const MethodInfo back = MethodInfo::from_dict(method_dict);
	EXPECT_EQ(back.name, method.name);
	// Must stop the test on a wrong size, since the next line reads index 1.
	ASSERT_EQ(back.arguments.size(), 2);
	EXPECT_TRUE(back.arguments[1] == method.arguments[1]);
	EXPECT_EQ(to_std_vector(back.default_arguments), to_std_vector(method.default_arguments));
	EXPECT_EQ(back.flags, method.flags);
	EXPECT_TRUE(back.return_value == method.return_value);
	EXPECT_EQ(back.get_compatibility_hash(), method.get_compatibility_hash());

	// With no element to take a type from, the array must still be typed as holding dictionaries;
	// the type comes from the conversion, not from the contents.
	List<PropertyInfo> empty;
	const Array converted = convert_property_list(&empty);
	EXPECT_TRUE(converted.is_empty());
	EXPECT_TRUE(converted.is_typed());
	EXPECT_EQ(converted.get_typed_builtin(), uint32_t(Variant::DICTIONARY));
}

// Changes one thing at a time in a fixed method and compares hashes. Names, hints and the static,
// virtual and editor flags must leave the hash alone; types, classes, default values, their count
// and the const and vararg flags must alter it.
TEST(MethodInfo, CompatibilityHashSeesTheShapeOnly) {
	const auto make = [](const char *p_name) {
		MethodInfo info(p_name, PropertyInfo(Variant::INT, "a"), PropertyInfo(Variant::STRING, "b"));
		info.return_value = PropertyInfo(Variant::BOOL, "");
		info.default_arguments.push_back("x");
		return info;
	};
	const uint32_t base = make("first").get_compatibility_hash();

	struct Case {
		const char *what;
		// A plain function pointer is enough because the lambdas in the table capture nothing.
		void (*change)(MethodInfo &);
		bool same;
	};
	const Case cases[] = {
		{ "another name", [](MethodInfo &p_info) { p_info.name = "second"; }, true },
		{ "argument names", [](MethodInfo &p_info) { p_info.arguments.write[0].name = "other"; }, true },
		{ "argument hints", [](MethodInfo &p_info) { p_info.arguments.write[0].hint = PROPERTY_HINT_RANGE; }, true },
		{ "static", [](MethodInfo &p_info) { p_info.flags |= METHOD_FLAG_STATIC; }, true },
		{ "virtual", [](MethodInfo &p_info) { p_info.flags |= METHOD_FLAG_VIRTUAL; }, true },
		{ "editor", [](MethodInfo &p_info) { p_info.flags |= METHOD_FLAG_EDITOR; }, true },
		{ "const", [](MethodInfo &p_info) { p_info.flags |= METHOD_FLAG_CONST; }, false },
		{ "vararg", [](MethodInfo &p_info) { p_info.flags |= METHOD_FLAG_VARARG; }, false },
		{ "an argument type", [](MethodInfo &p_info) { p_info.arguments.write[1].type = Variant::FLOAT; }, false },
		{ "an argument class", [](MethodInfo &p_info) { p_info.arguments.write[1].class_name = "Node"; }, false },
		{ "a default value", [](MethodInfo &p_info) { p_info.default_arguments.write[0] = "y"; }, false },
		{ "the default count", [](MethodInfo &p_info) { p_info.default_arguments.push_back(1); }, false },
		{ "the result type", [](MethodInfo &p_info) { p_info.return_value.type = Variant::INT; }, false },
	};
	for (const Case &c : cases) {
		// Each case starts from a fresh copy, so changes do not add up. For "the default count"
		// the defaults go from {"x"} to {"x", 1} and the hash must differ.
		MethodInfo changed = make("first");
		c.change(changed);
		EXPECT_EQ(changed.get_compatibility_hash() == base, c.same) << c.what;
	}

	// A nil result counts as no result unless it stands for any value.
	MethodInfo none("f");
	MethodInfo nil_result("f");
	nil_result.return_value = PropertyInfo(Variant::NIL, "");
	// Sets the usage outright, so the nil-is-variant bit is certainly off for the first comparison
	// and is the sole difference in the second.
	nil_result.return_value.usage = PROPERTY_USAGE_DEFAULT;
	EXPECT_EQ(none.get_compatibility_hash(), nil_result.get_compatibility_hash());
	nil_result.return_value.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
	EXPECT_NE(none.get_compatibility_hash(), nil_result.get_compatibility_hash());
}

TEST(TypeInfo, BoundArgumentDescriptions) {
	struct Case {
		const char *what;
		PropertyInfo info;
		Variant::Type type;
		uint32_t usage;
		const char *class_name;
		int hint;
	};
	// The enum, bit field and Variant usages are the default 6 plus one more bit: 65542 is 65536 +
	// 6, 518 is 512 + 6 and 131078 is 131072 + 6. Ref and plain pointer share type, usage and
	// class name, and differ in the hint.
	const Case cases[] = {
		{ "enum", TypeInfoOf<DescribedHolder::Axis>::describe(), Variant::INT, 65542, "DescribedHolder.Axis", 0 },
		{ "bit field", TypeInfoOf<BitField<DescribedHolder::Axis>>::describe(), Variant::INT, 518, "DescribedHolder.Axis", 0 },
		{ "Ref", TypeInfoOf<Ref<DescribedThing>>::describe(), Variant::OBJECT, 6, "DescribedThing", PROPERTY_HINT_RESOURCE_TYPE },
		{ "object pointer", TypeInfoOf<DescribedThing *>::describe(), Variant::OBJECT, 6, "DescribedThing", 0 },
		{ "Variant", TypeInfoOf<Variant>::describe(), Variant::NIL, 131078, "", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.info.type, c.type);
		EXPECT_EQ(c.info.usage, c.usage);
		EXPECT_EQ(utf8_of(String(c.info.class_name)), c.class_name);
		EXPECT_EQ(int(c.info.hint), c.hint);
	}
	EXPECT_EQ(utf8_of(TypeInfoOf<Ref<DescribedThing>>::describe().hint_string), "DescribedThing");

	// The number's width and sign are told by the metadata alone: the descriptions of int32_t and
	// uint64_t compare equal at the end of this block.
	EXPECT_EQ(int(TypeInfoOf<int32_t>::metadata), 3);
	EXPECT_EQ(int(TypeInfoOf<int64_t>::metadata), 4);
	EXPECT_EQ(int(TypeInfoOf<uint32_t>::metadata), 7);
	EXPECT_EQ(int(TypeInfoOf<uint64_t>::metadata), 8);
	EXPECT_EQ(int(TypeInfoOf<float>::metadata), 9);
	EXPECT_EQ(int(TypeInfoOf<double>::metadata), 10);
	EXPECT_TRUE(TypeInfoOf<int32_t>::describe() == TypeInfoOf<uint64_t>::describe());

	// Two argument types make 0 and 1 the valid indices; -1 and 2 both give a default
	// PropertyInfo. The extra parentheses keep the comma in the template list from splitting the
	// macro's arguments.
	EXPECT_TRUE((bound_argument_info<int, String>(-1) == PropertyInfo()));
	EXPECT_TRUE((bound_argument_info<int, String>(2) == PropertyInfo()));
	EXPECT_EQ((bound_argument_info<int, String>(1).type), Variant::STRING);
}

TEST(TypeInfo, EnumNamesAreDotted) {
	const struct {
		const char *qualified;
		const char *shown;
	} cases[] = {
		{ "Vector3::Axis", "Vector3.Axis" },
		{ "HorizontalAlignment", "HorizontalAlignment" },
		{ "", "" },
		{ "A::::B", "A.B" },
	};
	// Scope marks become dots and empty parts vanish: "A::::B" gives "A.B", not "A..B". A name
	// without a scope, or an empty one, passes unchanged.
	for (const auto &c : cases) {
		EXPECT_EQ(utf8_of(enum_class_info_name(c.qualified)), c.shown) << c.qualified;
	}
}
