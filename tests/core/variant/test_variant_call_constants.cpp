// The named constants and enumerations of the built-in types and their six queries.

#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks up constants and enumerators by type and name and compares the answers with values written
// out in the tests. The tests are mainly tables: a row gives the question and the expected answer,
// and one loop asks it. Validity flags start at the opposite of the expected answer, so a query
// that forgets to write its flag fails. Captured errors separate two kinds of failure: an unknown
// name is answered silently, a type number out of range is also reported. The tests only read the
// registry, which must be filled before they run, so they do not depend on each other's order.
std::vector<std::string> builtin_enumerators_of(Variant::Type p_type, const char *p_enum) {
	List<StringName> list;
	Variant::get_enumerations_for_enum(p_type, StringName(p_enum), &list);
	std::vector<std::string> names;
	for (const StringName &name : list) {
		names.push_back(utf8_of(name));
	}
	return names;
}

} // namespace

// The same name can mean different values by type: UP is (0, -1) for Vector2 but (0, 1, 0) for
// Vector3. Different names can also share a value, as FORWARD and MODEL_REAR do with (0, 0, -1),
// so a row proves its own name only.
TEST(VariantCallConstants, ValuesByTypeAndName) {
	const struct {
		Variant::Type type;
		const char *name;
		Variant value;
	} cases[] = {
		{ Variant::VECTOR2, "UP", Vector2(0, -1) },
		{ Variant::VECTOR2, "INF", Vector2(real_t(Math::INF), real_t(Math::INF)) },
		{ Variant::VECTOR2I, "MIN", Vector2i(INT32_MIN, INT32_MIN) },
		{ Variant::VECTOR2I, "DOWN", Vector2i(0, 1) },
		{ Variant::VECTOR3, "UP", Vector3(0, 1, 0) },
		{ Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1) },
		{ Variant::VECTOR3, "MODEL_LEFT", Vector3(1, 0, 0) },
		{ Variant::VECTOR3, "MODEL_REAR", Vector3(0, 0, -1) },
		{ Variant::VECTOR3I, "MAX", Vector3i(INT32_MAX, INT32_MAX, INT32_MAX) },
		{ Variant::VECTOR3I, "BACK", Vector3i(0, 0, 1) },
		{ Variant::VECTOR4, "ONE", Vector4(1, 1, 1, 1) },
		{ Variant::VECTOR4I, "MIN", Vector4i(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN) },
		{ Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0) },
		{ Variant::TRANSFORM3D, "FLIP_Z", Transform3D(Basis(1, 0, 0, 0, 1, 0, 0, 0, -1), Vector3()) },
		{ Variant::BASIS, "FLIP_X", Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1) },
		{ Variant::BASIS, "IDENTITY", Basis() },
		{ Variant::PLANE, "PLANE_XZ", Plane(0, 1, 0, 0) },
		{ Variant::QUATERNION, "IDENTITY", Quaternion(0, 0, 0, 1) },
		{ Variant::PROJECTION, "IDENTITY", Projection() },
		{ Variant::COLOR, "TRANSPARENT", Color(1, 1, 1, 0) },
		{ Variant::COLOR, "GRAY", Color(190 / 255.0f, 190 / 255.0f, 190 / 255.0f) },
		{ Variant::COLOR, "WEB_GRAY", Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f) },
	};
	for (const auto &c : cases) {
		bool valid = false;
		const Variant value = Variant::get_constant_value(c.type, StringName(c.name), &valid);
		EXPECT_TRUE(valid) << c.name;
		EXPECT_TRUE(value.hash_compare(c.value)) << variant_type_name(c.type) << "." << c.name << " = " << variant_text(value);
		EXPECT_TRUE(Variant::has_constant(c.type, StringName(c.name))) << c.name;
	}

	// A default Projection is the identity, as the IDENTITY row expects, so the zero matrix has to
	// be made explicitly.
	Projection zero;
	zero.set_zero();
	EXPECT_EQ(Variant::get_constant_value(Variant::PROJECTION, StringName("ZERO")), Variant(zero));
}

TEST(VariantCallConstants, MissingNamesAnswerSilently) {
	// The capture spans the whole loop; a single report from any row fails the check at the end.
	ErrorCapture ec;
	const struct {
		Variant::Type type;
		const char *name;
	} cases[] = {
		{ Variant::VECTOR3, "AXIS_X" }, // An enumerator, not a constant.
		{ Variant::STRING, "ZERO" },
		{ Variant::RECT2, "ZERO" },
		{ Variant::AABB, "ONE" },
		{ Variant::VECTOR4, "UP" },
	};
	for (const auto &c : cases) {
		bool valid = true;
		EXPECT_FALSE(Variant::has_constant(c.type, StringName(c.name))) << c.name;
		const Variant value = Variant::get_constant_value(c.type, StringName(c.name), &valid);
		EXPECT_FALSE(valid) << c.name;
		// A missing name gives the integer -1, not Nil. The flag is what tells this apart from a
		// real value.
		EXPECT_EQ(value.get_type(), Variant::INT);
		EXPECT_EQ(int64_t(value), -1);
	}
	EXPECT_TRUE(ec.empty());
}

// A row pairs the function name that the report must carry with a lambda that makes the query and
// checks its fallback answer.
TEST(VariantCallConstants, TypesOutOfRangeAreReported) {
	const struct {
		const char *function;
		void (*query)(Variant::Type);
	} cases[] = {
		{ "has_constant", [](Variant::Type p_type) { EXPECT_FALSE(Variant::has_constant(p_type, StringName("ZERO"))); } },
		{ "get_constant_value", [](Variant::Type p_type) {
			 bool valid = true;
			 const Variant value = Variant::get_constant_value(p_type, StringName("ZERO"), &valid);
			 EXPECT_FALSE(valid);
			 EXPECT_EQ(value.get_type(), Variant::INT);
			 // The fallback for a bad type is 0, unlike the -1 for a missing name.
			 EXPECT_EQ(int64_t(value), 0);
			 // Without a flag pointer nothing is written.
			 Variant::get_constant_value(p_type, StringName("ZERO"));
		 } },
		{ "get_enumerations_for_enum", [](Variant::Type p_type) {
			 List<StringName> list;
			 Variant::get_enumerations_for_enum(p_type, StringName("Axis"), &list);
			 EXPECT_EQ(list.size(), 0);
		 } },
		{ "get_enum_value", [](Variant::Type p_type) {
			 bool valid = true;
			 // Here a bad type and an unknown name give the same answer, -1 with the flag cleared.
			 EXPECT_EQ(Variant::get_enum_value(p_type, StringName("Axis"), StringName("AXIS_X"), &valid), -1);
			 EXPECT_FALSE(valid);
		 } },
		{ "has_enum", [](Variant::Type p_type) { EXPECT_FALSE(Variant::has_enum(p_type, StringName("Axis"))); } },
		{ "get_enum_for_enumeration", [](Variant::Type p_type) { EXPECT_EQ(Variant::get_enum_for_enumeration(p_type, StringName("AXIS_X")), StringName()); } },
	};
	for (const auto &c : cases) {
		// The two numbers lie just outside the valid range at either end: 39 after the last type
		// and -1 before the first.
		for (const int type : { int(Variant::VARIANT_MAX), -1 }) {
			ErrorCapture ec;
			c.query(Variant::Type(type));
			// The count is a minimum because the get_constant_value row queries twice and so
			// reports more than once. It must be an ASSERT, since the next lines read the first
			// entry.
			ASSERT_GE(ec.count(), 1u) << c.function;
			EXPECT_EQ(ec[0].function, c.function);
			EXPECT_EQ(ec[0].error, "Index p_type = " + std::to_string(type) + " is out of bounds (Variant::VARIANT_MAX = 39).");
		}
	}
}

TEST(VariantCallConstants, EnumerationsByName) {
	const struct {
		Variant::Type type;
		const char *enum_name;
		const char *enumerator;
		int value;
		bool valid;
	} cases[] = {
		{ Variant::PROJECTION, "Planes", "PLANE_BOTTOM", 5, true },
		{ Variant::VECTOR4, "Axis", "AXIS_W", 3, true },
		{ Variant::VECTOR2I, "Axis", "AXIS_Y", 1, true },
		{ Variant::VECTOR4I, "Axis", "AXIS_Z", 2, true },
		{ Variant::VECTOR3, "Axis", "AXIS_W", -1, false },
		{ Variant::VECTOR3, "Planes", "AXIS_X", -1, false },
		{ Variant::COLOR, "Axis", "AXIS_X", -1, false },
	};
	for (const auto &c : cases) {
		bool valid = !c.valid;
		// An enumerator is found only under its own enumeration and type: Vector3 refuses AXIS_W,
		// which Vector4 has, and finds no AXIS_X under Planes.
		EXPECT_EQ(Variant::get_enum_value(c.type, StringName(c.enum_name), StringName(c.enumerator), &valid), c.value) << c.enumerator;
		EXPECT_EQ(valid, c.valid) << c.enumerator;
	}

	EXPECT_TRUE(Variant::has_enum(Variant::VECTOR3, StringName("Axis")));
	// Only names of enumerations count; an enumerator's name does not.
	EXPECT_FALSE(Variant::has_enum(Variant::VECTOR3, StringName("AXIS_X")));
	EXPECT_FALSE(Variant::has_enum(Variant::COLOR, StringName("Axis")));
	EXPECT_EQ(Variant::get_enum_for_enumeration(Variant::VECTOR2I, StringName("AXIS_Y")), StringName("Axis"));
	EXPECT_EQ(Variant::get_enum_for_enumeration(Variant::PROJECTION, StringName("PLANE_TOP")), StringName("Planes"));
	// A name that belongs to no enumeration of the type gives the empty StringName.
	EXPECT_EQ(Variant::get_enum_for_enumeration(Variant::VECTOR2I, StringName("ZERO")), StringName());

	// Appended after what the list held, in registration order.
	List<StringName> list;
	list.push_back(StringName("kept"));
	Variant::get_enumerations_for_enum(Variant::PROJECTION, StringName("Planes"), &list);
	std::vector<std::string> names;
	for (const StringName &name : list) {
		names.push_back(utf8_of(name));
	}
	// For these names the order matches the values: PLANE_BOTTOM is the sixth enumerator, and its
	// value is 5 in the table above.
	EXPECT_EQ(names, (std::vector<std::string>{ "kept", "PLANE_NEAR", "PLANE_FAR", "PLANE_LEFT", "PLANE_TOP", "PLANE_RIGHT", "PLANE_BOTTOM" }));
	// An enumeration the type lacks adds nothing to the list.
	EXPECT_TRUE(builtin_enumerators_of(Variant::VECTOR3, "Planes").empty());
	EXPECT_EQ(builtin_enumerators_of(Variant::VECTOR4I, "Axis"), (std::vector<std::string>{ "AXIS_X", "AXIS_Y", "AXIS_Z", "AXIS_W" }));
}

TEST(VariantCallConstants, NamedColoursInTableOrder) {
	int count = 0;
	for (int i = 0; i < Color::get_named_color_count(); i++) {
		bool valid = false;
		const Variant value = Variant::get_constant_value(Variant::COLOR, StringName(Color::get_named_color_name(i)), &valid);
		EXPECT_TRUE(valid);
		// Goes from index to name to constant and back to a Color, so the constant must hold
		// exactly the palette entry of that index.
		EXPECT_EQ(Color(value), Color::get_named_color(i)) << utf8_of(Color::get_named_color_name(i));
		count++;
	}
	// Without this count the loop would also pass on an empty palette.
	EXPECT_EQ(count, 146);
	EXPECT_EQ(utf8_of(Color::get_named_color_name(0)), "ALICE_BLUE");
	// The last valid index is 145, one less than the count; with the first name it pins both ends
	// of the table.
	EXPECT_EQ(utf8_of(Color::get_named_color_name(145)), "YELLOW_GREEN");
}
