/*
 * Checks reading and writing the members of a Variant by name. The member lists are pinned first,
 * then access is driven through three forms: the checked set_named and get_named, which convert
 * and answer through a valid flag; the validated function pointers, which work on Variants whose
 * types are already right; and the raw pointers, which work on the bare values. The larger checks
 * run a table of cases through one loop. They all rely on the process-wide type registration,
 * which the last test takes down and has to put back for whatever runs after it.
 */
#include "core/variant/variant.h"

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

// The names of a type's members, in order.
std::vector<std::string> member_names(Variant::Type p_type) {
	// The list starts empty and is filled through a pointer, so a type without members gives an
	// empty vector, as the INT and DICTIONARY rows below expect.
	List<StringName> members;
	Variant::get_member_list(p_type, &members);
	std::vector<std::string> names;
	for (const StringName &member : members) {
		names.push_back(utf8_of(member));
	}
	return names;
}

} // namespace

TEST(VariantSetGet, MembersOfEveryType) {
	struct Case {
		Variant::Type type;
		std::vector<std::string> names;
	};
	// Whole vectors are compared, so the order counts as much as the names: swapping size and end
	// in RECT2I would fail. The rows with an empty list pin that those types have no members at
	// all.
	const Case cases[] = {
		{ Variant::VECTOR2, { "x", "y" } },
		{ Variant::VECTOR3I, { "x", "y", "z" } },
		{ Variant::VECTOR4, { "x", "y", "z", "w" } },
		{ Variant::RECT2I, { "position", "size", "end" } },
		{ Variant::AABB, { "position", "size", "end" } },
		{ Variant::TRANSFORM2D, { "x", "y", "origin" } },
		{ Variant::PLANE, { "x", "y", "z", "d", "normal" } },
		{ Variant::BASIS, { "x", "y", "z" } },
		{ Variant::TRANSFORM3D, { "basis", "origin" } },
		{ Variant::PROJECTION, { "x", "y", "z", "w" } },
		{ Variant::COLOR, { "r", "g", "b", "a", "r8", "g8", "b8", "a8", "h", "s", "v", "ok_hsl_h", "ok_hsl_s", "ok_hsl_l" } },
		{ Variant::INT, {} },
		{ Variant::DICTIONARY, {} },
		{ Variant::PACKED_VECTOR2_ARRAY, {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(member_names(c.type), c.names) << variant_type_name(c.type);
	}
	// The sum over every type catches a member gained or lost by a type that has no row above.
	// COLOR alone gives 14 of the 62, and adding a member to a type means raising this number too.
	size_t total = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		total += member_names(Variant::Type(t)).size();
	}
	EXPECT_EQ(total, 62u);

	EXPECT_TRUE(Variant::has_member(Variant::VECTOR2, "x"));
	EXPECT_FALSE(Variant::has_member(Variant::VECTOR2, "z"));
	EXPECT_FALSE(Variant::has_member(Variant::INT, "x"));
	EXPECT_EQ(Variant::get_member_type(Variant::COLOR, "r8"), Variant::INT);
	EXPECT_EQ(Variant::get_member_type(Variant::TRANSFORM3D, "basis"), Variant::BASIS);
	// An unknown name on a valid type answers NIL without more ado, while a type out of range
	// answers VARIANT_MAX, as the next test checks.
	EXPECT_EQ(Variant::get_member_type(Variant::VECTOR2, "nothing"), Variant::NIL);
	EXPECT_NE(Variant::get_member_ptr_getter(Variant::RECT2, "end"), nullptr);
	EXPECT_EQ(Variant::get_member_validated_setter(Variant::DICTIONARY, "x"), nullptr);
}

TEST(VariantSetGet, TypeOutOfRangeIsReported) {
	struct Case {
		const char *function;
		std::function<void()> call;
	};
	// Each lambda checks the fallback result of its own call: false, VARIANT_MAX or a null
	// pointer. The loop then checks what was reported, so one row covers both sides of the
	// refusal.
	const Case cases[] = {
		{ "has_member", [] { EXPECT_FALSE(Variant::has_member(Variant::VARIANT_MAX, "x")); } },
		{ "get_member_type", [] { EXPECT_EQ(Variant::get_member_type(Variant::VARIANT_MAX, "x"), Variant::VARIANT_MAX); } },
		{ "get_member_validated_setter", [] { EXPECT_EQ(Variant::get_member_validated_setter(Variant::VARIANT_MAX, "x"), nullptr); } },
		{ "get_member_validated_getter", [] { EXPECT_EQ(Variant::get_member_validated_getter(Variant::VARIANT_MAX, "x"), nullptr); } },
		{ "get_member_ptr_setter", [] { EXPECT_EQ(Variant::get_member_ptr_setter(Variant::VARIANT_MAX, "x"), nullptr); } },
		{ "get_member_ptr_getter", [] { EXPECT_EQ(Variant::get_member_ptr_getter(Variant::VARIANT_MAX, "x"), nullptr); } },
	};
	for (const Case &c : cases) {
		// A new capture in each round keeps the count to that row's call alone.
		ErrorCapture errors;
		c.call();
		ASSERT_EQ(errors.count(), 1u) << c.function;
		EXPECT_EQ(errors.last().function, c.function);
		EXPECT_EQ(errors.last().error, "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39).");
	}
	ErrorCapture errors;
	// A negative type is reported as an unsigned 32-bit number: -2 becomes 4294967296 - 2 =
	// 4294967294, and so it is refused against the same upper bound as a type that is too large.
	Variant::has_member(Variant::Type(-2), "x");
	EXPECT_EQ(errors.last().error, "Index p_type = 4294967294 is out of bounds (Variant::VARIANT_MAX = 39).");
}

TEST(VariantSetGet, WritesConvertAndRefuse) {
	struct Case {
		const char *what;
		Variant base;
		const char *member;
		Variant value;
		bool valid;
		Variant after; // The whole base afterwards.
	};
	// Refused writes repeat the base as the expected result, because they must leave it untouched.
	// Setting an end changes only the size: with the position at (1, 1), an end of (4, 5) gives
	// the size (3, 4), and an end of (0, 0) gives (-1, -1). The integer form wraps at 32 bits:
	// INT32_MIN - INT32_MAX is -4294967295, which becomes 1. The three vectors given to Basis are
	// its rows, so a first column of (1, 2, 3) appears as the first number of each.
	const Case cases[] = {
		{ "Vector2.x from an int", Vector2(1, 2), "x", 3, true, Vector2(3, 2) },
		{ "Vector2.x from a float rounds to single", Vector2(1, 2), "x", 0.1, true, Vector2(0.1f, 2) },
		{ "Vector2.x refuses a bool", Vector2(1, 2), "x", true, false, Vector2(1, 2) },
		{ "Vector2.x refuses text", Vector2(1, 2), "x", "3", false, Vector2(1, 2) },
		{ "a method is not settable", Vector2(1, 2), "length", 1, false, Vector2(1, 2) },
		{ "Vector2i.x truncates 3.99", Vector2i(), "x", 3.99, true, Vector2i(3, 0) },
		{ "Vector2i.x truncates -3.99", Vector2i(), "x", -3.99, true, Vector2i(-3, 0) },
		{ "Vector2i.x wraps 2^32 + 1", Vector2i(), "x", int64_t(4294967297LL), true, Vector2i(1, 0) },
		{ "Vector2i.x from NaN does not fault", Vector2i(5, 5), "x", NAN, true, Vector2i(0, 5) },
		{ "Color.r8 clamps 300", Color(0, 0, 0, 1), "r8", 300, true, Color(1, 0, 0, 1) },
		{ "Color.r8 clamps -5", Color(1, 0, 0, 1), "r8", -5, true, Color(0, 0, 0, 1) },
		{ "Color.r8 truncates 127.9", Color(0, 0, 0, 1), "r8", 127.9, true, Color(127.0f / 255.0f, 0, 0, 1) },
		{ "Rect2.end moves the far corner", Rect2(1, 1, 5, 5), "end", Vector2(4, 5), true, Rect2(1, 1, 3, 4) },
		{ "Rect2.end left of the position", Rect2(1, 1, 5, 5), "end", Vector2(0, 0), true, Rect2(1, 1, -1, -1) },
		{ "Rect2.position refuses a Vector2i", Rect2(), "position", Vector2i(1, 1), false, Rect2() },
		{ "Rect2i.position refuses a Vector2", Rect2i(), "position", Vector2(1, 1), false, Rect2i() },
		{ "Rect2i.end wraps", Rect2i(INT32_MAX, 0, 0, 0), "end", Vector2i(INT32_MIN, 1), true, Rect2i(INT32_MAX, 0, 1, 1) },
		{ "AABB.end", ::AABB(Vector3(1, 1, 1), Vector3()), "end", Vector3(2, 3, 4), true, ::AABB(Vector3(1, 1, 1), Vector3(1, 2, 3)) },
		{ "Basis.x is the first column", Basis(), "x", Vector3(1, 2, 3), true, Basis(Vector3(1, 0, 0), Vector3(2, 1, 0), Vector3(3, 0, 1)) },
		{ "Plane.normal is not normalised", Plane(0, 0, 1, 5), "normal", Vector3(0, 2, 0), true, Plane(0, 2, 0, 5) },
		{ "Plane.x", Plane(0, 0, 1, 5), "x", 2, true, Plane(2, 0, 1, 5) },
		{ "Plane.d", Plane(0, 0, 1, 5), "d", -1.5, true, Plane(0, 0, 1, -1.5) },
		{ "Transform2D.origin", Transform2D(), "origin", Vector2(3, 4), true, Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(3, 4)) },
		{ "Transform3D.basis keeps the origin", Transform3D(Basis(), Vector3(1, 2, 3)), "basis", Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2)), true, Transform3D(Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2)), Vector3(1, 2, 3)) },
		{ "Projection.w", Projection(), "w", Vector4(1, 2, 3, 4), true, Projection(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(1, 2, 3, 4)) },
		{ "Quaternion.w refuses a Vector4", Quaternion(), "w", Vector4(), false, Quaternion() },
		{ "Vector4i.w", Vector4i(), "w", 7, true, Vector4i(0, 0, 0, 7) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Variant base = c.base;
		// The flag starts as the opposite of what is expected, so a set_named that forgot to write
		// it would fail the row.
		bool valid = !c.valid;
		base.set_named(c.member, c.value, valid);
		EXPECT_EQ(valid, c.valid);
		// The whole base is compared, not just the member, so a write that spills into a
		// neighbouring member is caught as well.
		EXPECT_TRUE(base.hash_compare(c.after)) << variant_text(base) << " against " << variant_text(c.after);
	}
}

TEST(VariantSetGet, ReadsWidenAndCompute) {
	struct Case {
		const char *what;
		Variant base;
		const char *member;
		Variant expected;
	};
	// Reads give the wide types: a float member comes back as a double holding the single's value,
	// so the expected number is double(0.1f) and not 0.1. For r8 the colour 0.5 gives 0.5 * 255 =
	// 127.5, which rounds to 128, whereas the write above truncates 127.9 to 127. Color.v is the
	// largest of the three channels, here 0.75, and Rect2i.end is (1 + 3, 2 + 4) = (4, 6).
	const Case cases[] = {
		{ "Vector2.x widens the single", Vector2(0.1f, 0), "x", double(0.1f) },
		{ "Vector3i.z", Vector3i(1, 2, -3), "z", -3 },
		{ "Color.r8 of 0.5 rounds half away", Color(0.5, 0, 0), "r8", 128 },
		{ "Color.r8 of 1.2 clamps", Color(1.2, 0, 0), "r8", 255 },
		{ "Color.r8 of -0.1 clamps", Color(-0.1, 0, 0), "r8", 0 },
		{ "Color.a8 of NaN", Color(0, 0, 0, NAN), "a8", 0 },
		{ "Color.v", Color(0.25, 0.75, 0.5), "v", double(0.75f) },
		{ "Rect2i.end", Rect2i(1, 2, 3, 4), "end", Vector2i(4, 6) },
		{ "Basis.y", Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), "y", Vector3(2, 5, 8) },
		{ "Plane.normal", Plane(1, 2, 3, 4), "normal", Vector3(1, 2, 3) },
		{ "Transform3D.origin", Transform3D(Basis(), Vector3(1, 2, 3)), "origin", Vector3(1, 2, 3) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bool valid = false;
		const Variant read = c.base.get_named(c.member, valid);
		EXPECT_TRUE(valid);
		// The type is checked on its own so that a right number in the wrong type, such as an INT
		// for a FLOAT, is named plainly in the failure.
		EXPECT_EQ(read.get_type(), c.expected.get_type());
		EXPECT_TRUE(read.hash_compare(c.expected)) << variant_text(read) << " against " << variant_text(c.expected);
	}
}

TEST(VariantSetGet, ColorViewsKeepAlphaAndGrey) {
	bool valid = false;
	Variant grey = Color(0.5, 0.5, 0.5, 0.25);
	// Grey has a saturation of 0, so turning its hue has nothing to act on and the channels stay
	// at 0.5. The alpha of 0.25 has to come through unchanged.
	grey.set_named("h", 0.5, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(grey.hash_compare(Color(0.5, 0.5, 0.5, 0.25))) << variant_text(grey);

	// A hue does not survive a value of 0.
	Variant red = Color(1, 0, 0, 1);
	// At a value of 0 the colour is black, and only the channels are kept, so hue and saturation
	// are both lost. Raising the value again therefore gives white instead of red or cyan.
	red.set_named("v", 0.0, valid);
	red.set_named("h", 0.5, valid);
	red.set_named("v", 1.0, valid);
	EXPECT_TRUE(red.hash_compare(Color(1, 1, 1, 1))) << variant_text(red);

	Variant saturated = Color(0.2, 0.4, 0.6, 0.75);
	saturated.set_named("ok_hsl_l", 0.5, valid);
	EXPECT_TRUE(valid);
	// 0.75 is exact in single precision, so the alpha can be compared without a tolerance.
	EXPECT_EQ(Color(saturated).a, 0.75f);
	Variant over = Color(0.2, 0.4, 0.6, 2.0);
	over.set_named("ok_hsl_l", 0.5, valid);
	EXPECT_EQ(Color(over).a, 1.0f) << "OK HSL clamps the alpha too";
}

TEST(VariantSetGet, ValidatedAndRawForms) {
	// The checked getter retypes its output; the validated one writes the output's payload.
	Variant base = Transform3D(Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2)), Vector3(1, 2, 3));
	bool valid = false;
	Variant output = "released";
	output = base.get_named("basis", valid);
	EXPECT_EQ(output.get_type(), Variant::BASIS);

	// The output is made a FLOAT beforehand because the validated getter for "y" writes only the
	// payload and does not set the type.
	Variant x = 0.0;
	output = Vector3(); // The validated getter's output holds the member type already.
	Variant::get_member_validated_getter(Variant::TRANSFORM3D, "origin")(&base, &output);
	EXPECT_EQ(Vector3(output), Vector3(1, 2, 3));
	Variant vector = Vector2(1, 2);
	Variant::get_member_validated_getter(Variant::VECTOR2, "y")(&vector, &x);
	EXPECT_EQ(double(x), 2.0);
	// The value is already an INT, as the validated setter requires. Vector2i keeps the low 32
	// bits, so 0x100000008 is stored as 8.
	const Variant eight = int64_t(0x100000008LL);
	Variant ints = Vector2i();
	Variant::get_member_validated_setter(Variant::VECTOR2I, "y")(&ints, &eight);
	EXPECT_EQ(Vector2i(ints), Vector2i(0, 8));

	// Raw: a float member as a double, an int member as a 64-bit integer.
	Color color(0, 0, 0, 1);
	// The raw setter reads a full int64_t through the pointer, so passing the address of a
	// narrower integer would read beyond it. 255 of 255 gives a green of 1.0.
	const int64_t g8 = 255;
	Variant::get_member_ptr_setter(Variant::COLOR, "g8")(&color, &g8);
	EXPECT_EQ(color.g, 1.0f);
	// The start value of -1 is no valid hue, so a getter that wrote nothing would show. Pure green
	// lies at 120 of 360 degrees, hence 1/3; the tolerance allows for single precision.
	double hue = -1;
	Variant::get_member_ptr_getter(Variant::COLOR, "h")(&color, &hue);
	EXPECT_NEAR(hue, 1.0 / 3.0, 1e-6);
	Rect2 rect(1, 1, 1, 1);
	Vector2 end;
	Variant::get_member_ptr_getter(Variant::RECT2, "end")(&rect, &end);
	EXPECT_EQ(end, Vector2(2, 2));
	const double half = 0.5;
	Vector4 v4;
	Variant::get_member_ptr_setter(Variant::VECTOR4, "w")(&v4, &half);
	EXPECT_EQ(v4, Vector4(0, 0, 0, 0.5));
}

TEST(VariantSetGet, NamesReachDictionariesObjectsAndMethods) {
	Dictionary dictionary;
	// The Variant shares the dictionary's contents instead of copying them, so the write through
	// held is visible through dictionary below.
	Variant held = dictionary;
	bool valid = false;
	held.set_named("hp", 10, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(dictionary.get_valid(StringName("hp")).get_type(), Variant::INT);
	EXPECT_EQ(int64_t(held.get_named("hp", valid)), 10);
	EXPECT_TRUE(valid);
	// On a dictionary a name is only ever looked up as a key. No "keys" entry was stored, so the
	// read fails even though the type has a method of that name.
	held.get_named("keys", valid);
	EXPECT_FALSE(valid) << "a dictionary's methods are not read by name";

	Dictionary read_only;
	read_only.make_read_only();
	Variant locked = read_only;
	{
		ErrorCapture errors;
		locked.set_named("hp", 1, valid);
		EXPECT_FALSE(valid);
		EXPECT_FALSE(errors.empty()) << "the dictionary reports its refusal";
	}

	setget_doubles::Stats *stats = memnew(setget_doubles::Stats);
	// The Variant does not own the object: the test frees it by hand, and object goes on referring
	// to it afterwards.
	Variant object = stats;
	object.set_named("hp", 7, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(stats->hp, 7);
	EXPECT_EQ(int64_t(object.get_named("hp", valid)), 7);
	EXPECT_TRUE(valid);
	object.set_named("mp", 7, valid);
	EXPECT_FALSE(valid);
	memdelete(stats);
	// From here on stats dangles and must not be used. The Variant notices that the object is
	// gone, so the write is refused and the read gives a text describing the failure in place of
	// NIL.
	object.set_named("hp", 1, valid);
	EXPECT_FALSE(valid);
	const Variant gone = object.get_named("hp", valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(variant_text(gone), "Instance base is null.");

	// A name that is neither member nor method.
	const Variant nothing = Variant(Vector2()).get_named("nothing", valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(nothing.get_type(), Variant::NIL);
}

TEST(VariantSetGet, MethodsReadAsCallablesBoundToTheValue) {
	bool valid = false;
	// The String lives in a temporary that is gone after this statement, so the later call can
	// only answer 4 if the callable keeps hold of the value itself.
	const Variant method = Variant(String("abcd")).get_named("length", valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(method.get_type(), Variant::CALLABLE);
	EXPECT_EQ(int64_t(Callable(method).call()), 4);
}

TEST(VariantSetGet, AfterShutDownNoMemberIsFound) {
	// The registration is shared by the whole process. The checks up to register_types use EXPECT
	// and not ASSERT, because an ASSERT that failed would leave the test early and later tests
	// would run with no members registered.
	Variant::unregister_types();
	EXPECT_FALSE(Variant::has_member(Variant::VECTOR2, "x"));
	EXPECT_EQ(Variant::get_member_validated_getter(Variant::VECTOR2, "x"), nullptr);
	bool valid = true;
	Variant value = Vector2(1, 2);
	value.set_named("x", 3, valid);
	EXPECT_FALSE(valid);
	Variant::register_types();
	EXPECT_TRUE(Variant::has_member(Variant::VECTOR2, "x"));
	// A registration that appended to what was left over would give 28 names here.
	EXPECT_EQ(member_names(Variant::COLOR).size(), 14u) << "registering again rebuilds, not doubles";
}
