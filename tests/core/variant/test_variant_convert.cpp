/*
 * Checks what comes out when a Variant is read as another type, first as the two yes-or-no
 * policies, then for single values, then for whole arrays. Most checks wrap a value in a Variant
 * and read it back through a conversion to the target type, so an unsuitable source shows up as a
 * default value rather than a refusal. Array conversions build on the single-value ones, with a
 * few differences that the tests pin down. Errors are expected only for unreadable colour names
 * and addresses, and an ErrorCapture in the surrounding scope counts them. Tests that create plain
 * objects delete them by hand, partly to see what a Variant does afterwards.
 */
#include "core/variant/variant.h"

#include "core/io/ip_address.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/ref_counted.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

// Each element keeps the Variant type of its literal, so one list can mix text, numbers and nulls.
// An Array given as an element goes in as a shared handle, which the last test of this group
// relies on.
Array make_array(std::initializer_list<Variant> p_values) {
	Array array;
	for (const Variant &value : p_values) {
		array.push_back(value);
	}
	return array;
}

} // namespace

/*************************************************************************/
/*  Convertibility                                                       */
/*************************************************************************/

TEST(VariantConvert, ConvertibilityPolicies) {
	// `loose` is the answer expected from `can_convert`, `strict` the one from
	// `can_convert_strict`.
	struct Case {
		Variant::Type from;
		Variant::Type to;
		bool loose;
		bool strict;
	};
	// The policies only say whether a conversion is admitted; they do not limit what the
	// conversion yields. NIL to STRING is refused by both here, yet a null element of an Array
	// still becomes the text "<null>" in a PackedStringArray. Each row covers one direction:
	// STRING to COLOR says nothing about COLOR to STRING.
	const Case cases[] = {
		{ Variant::NIL, Variant::NIL, true, true },
		{ Variant::NIL, Variant::OBJECT, true, true },
		{ Variant::NIL, Variant::STRING, false, false },
		{ Variant::NIL, Variant::INT, false, false },
		{ Variant::NIL, Variant::ARRAY, false, false },
		{ Variant::OBJECT, Variant::NIL, true, true },
		{ Variant::ARRAY, Variant::ARRAY, true, true },
		// Text: anything but an object converts to a string, strictly only the names do.
		{ Variant::CALLABLE, Variant::STRING, true, false },
		{ Variant::OBJECT, Variant::STRING, false, false },
		{ Variant::INT, Variant::STRING, true, false },
		{ Variant::STRING_NAME, Variant::STRING, true, true },
		{ Variant::NODE_PATH, Variant::STRING, true, true },
		{ Variant::STRING, Variant::INT, true, false },
		{ Variant::STRING, Variant::BOOL, true, false },
		{ Variant::STRING, Variant::FLOAT, true, false },
		{ Variant::FLOAT, Variant::INT, true, true },
		{ Variant::BOOL, Variant::FLOAT, true, true },
		{ Variant::INT, Variant::BOOL, true, true },
		{ Variant::STRING, Variant::STRING_NAME, true, true },
		{ Variant::STRING_NAME, Variant::NODE_PATH, false, false },
		{ Variant::STRING, Variant::NODE_PATH, true, true },
		// Math types: only their integer or float twin, and the transforms among themselves.
		{ Variant::VECTOR3, Variant::VECTOR2, false, false },
		{ Variant::VECTOR2I, Variant::VECTOR2, true, true },
		{ Variant::RECT2, Variant::RECT2I, true, true },
		{ Variant::VECTOR4I, Variant::VECTOR4, true, true },
		{ Variant::TRANSFORM3D, Variant::PROJECTION, true, true },
		{ Variant::BASIS, Variant::PROJECTION, false, false },
		{ Variant::PROJECTION, Variant::TRANSFORM3D, true, true },
		{ Variant::QUATERNION, Variant::TRANSFORM3D, true, true },
		{ Variant::TRANSFORM2D, Variant::BASIS, false, false },
		{ Variant::BASIS, Variant::QUATERNION, true, true },
		{ Variant::VECTOR3, Variant::PLANE, false, false },
		{ Variant::VECTOR3, Variant::AABB, false, false },
		{ Variant::STRING, Variant::COLOR, true, true },
		{ Variant::INT, Variant::COLOR, true, true },
		{ Variant::VECTOR4, Variant::COLOR, false, false },
		{ Variant::OBJECT, Variant::RID, true, true },
		{ Variant::INT, Variant::OBJECT, false, false },
		{ Variant::STRING, Variant::CALLABLE, false, false },
		{ Variant::ARRAY, Variant::DICTIONARY, false, false },
		// Arrays: packed arrays to and from ARRAY, never between two packed types.
		{ Variant::PACKED_BYTE_ARRAY, Variant::ARRAY, true, true },
		{ Variant::PACKED_VECTOR4_ARRAY, Variant::ARRAY, true, true },
		{ Variant::ARRAY, Variant::PACKED_COLOR_ARRAY, true, true },
		{ Variant::PACKED_INT32_ARRAY, Variant::PACKED_INT64_ARRAY, false, false },
		{ Variant::DICTIONARY, Variant::ARRAY, false, false },
		// Type numbers beyond the last type.
		{ Variant::INT, Variant::VARIANT_MAX, false, false },
		{ Variant::VARIANT_MAX, Variant::VARIANT_MAX, true, true },
		{ Variant::INT, Variant::Type(1000), false, false },
	};
	for (const Case &c : cases) {
		// The raw numbers are printed as well because some rows use values that are not real
		// types, such as 1000. For those rows equality counts before range: VARIANT_MAX converts
		// to itself but INT does not convert to it.
		SCOPED_TRACE(variant_type_name(c.from) + " to " + variant_type_name(c.to) + " (" + std::to_string(int(c.from)) + ", " + std::to_string(int(c.to)) + ")");
		EXPECT_EQ(Variant::can_convert(c.from, c.to), c.loose);
		EXPECT_EQ(Variant::can_convert_strict(c.from, c.to), c.strict);
	}
}

// Sweeps every ordered pair of types, so a new type is covered without touching the test, while
// the table above fixes the actual answers for chosen pairs.
TEST(VariantConvert, PoliciesAgreeExceptOnNumbersAndText) {
	for (int from = 0; from < Variant::VARIANT_MAX; from++) {
		for (int to = 0; to < Variant::VARIANT_MAX; to++) {
			const Variant::Type f = Variant::Type(from);
			const Variant::Type t = Variant::Type(to);
			SCOPED_TRACE(variant_type_name(f) + " to " + variant_type_name(t));
			// The pairs allowed to differ: anything but the two name types going to STRING, and
			// STRING going to BOOL, INT or FLOAT. The condition also exempts pairs on which the
			// policies agree, such as OBJECT to STRING, which the table above expects both to
			// refuse; those get only the one-way check below.
			const bool numbers_and_text = (t == Variant::STRING && f != Variant::STRING_NAME && f != Variant::NODE_PATH) || (f == Variant::STRING && (t == Variant::BOOL || t == Variant::INT || t == Variant::FLOAT));
			if (!numbers_and_text) {
				EXPECT_EQ(Variant::can_convert(f, t), Variant::can_convert_strict(f, t));
			}
			// The strict policy never admits what the loose one refuses.
			if (Variant::can_convert_strict(f, t)) {
				EXPECT_TRUE(Variant::can_convert(f, t));
			}
		}
	}
}

/*************************************************************************/
/*  Single values                                                        */
/*************************************************************************/

TEST(VariantConvert, IntegerWidthsWrap) {
	// One source value and the result expected at each width. The 64-bit and 32-bit columns are
	// unsigned, so -1 appears there as the largest value.
	struct Case {
		Variant value;
		unsigned long long as_uint64;
		unsigned int as_uint32;
		short as_int16;
		unsigned char as_uint8;
		signed char as_int8;
	};
	// Narrowing keeps the low bits instead of clamping: 300 is 256 + 44, so both 8-bit reads give
	// 44. Fractions are dropped before the bits are cut, so 65537.9 becomes 65537, which is 65536
	// + 1 and leaves 1 in 16 bits. Text is parsed as a number first: "70000" leaves 4464 in 16
	// bits and 112 in 8. A colour has no integer reading and gives 0.
	const Case cases[] = {
		{ 300, 300, 300, 300, 44, 44 },
		{ int64_t(-1), UINT64_MAX, UINT32_MAX, -1, 255, -1 },
		{ int64_t(0x1234567890), 0x1234567890ull, 0x34567890u, 0x7890, 0x90, int8_t(0x90) },
		{ -1.0, UINT64_MAX, UINT32_MAX, -1, 255, -1 },
		{ 65537.9, 65537, 65537, 1, 1, 1 },
		{ true, 1, 1, 1, 1, 1 },
		{ "70000", 70000, 70000, int16_t(70000), uint8_t(70000), int8_t(uint8_t(70000)) },
		{ Color(1, 1, 1), 0, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_text(c.value));
		// Every cast starts again from the Variant, so a narrow result is not derived from the
		// cast before it.
		EXPECT_EQ((unsigned long long)c.value, c.as_uint64);
		EXPECT_EQ((unsigned int)c.value, c.as_uint32);
		EXPECT_EQ((short)c.value, c.as_int16);
		EXPECT_EQ((unsigned char)c.value, c.as_uint8);
		EXPECT_EQ((signed char)c.value, c.as_int8);
	}
}

TEST(VariantConvert, IntegerRoundsOnceToSinglePrecision) {
	// 2^60 + 2^36 + 1 lies just above the midpoint of two floats; rounded to a double first it
	// would land on the midpoint and round to the even neighbour below.
	const int64_t value = (int64_t(1) << 60) + (int64_t(1) << 36) + 1;
	// Near 2^60 neighbouring floats are 2^37 apart, so the value is just over half a step above
	// 2^60 and must round up. Doubles there are 256 apart and would lose the final 1, leaving an
	// exact tie that rounds down to 2^60. The test therefore fails if the conversion passes
	// through a double.
	EXPECT_EQ((float)Variant(value), std::ldexp(1.0f, 60) + std::ldexp(1.0f, 37));
	// The double loses the final 1 on both sides alike, so this comparison is still exact.
	EXPECT_EQ((double)Variant(value), double(value));
	EXPECT_EQ((float)Variant("0.1"), 0.1f);
	EXPECT_EQ((float)Variant(0.1), 0.1f);
	EXPECT_EQ((float)Variant(false), 0.0f);
	// A vector is not reduced to its first component; as a number it is 0.
	EXPECT_EQ((float)Variant(Vector2(1, 2)), 0.0f);
}

TEST(VariantConvert, VectorsAndRectanglesTruncateTowardZero) {
	// Truncation differs from flooring only below zero: -1.9 becomes -1, not -2, and -0.5 in the
	// next check becomes 0. When the sizes differ, surplus components are dropped and missing ones
	// are filled with 0.
	EXPECT_EQ(Vector3i(Variant(Vector3(1.9f, -1.9f, 2.5f))), Vector3i(1, -1, 2));
	EXPECT_EQ(Vector3i(Variant(Vector2(-0.5f, 7.7f))), Vector3i(0, 7, 0));
	EXPECT_EQ(Vector3i(Variant(Vector4i(1, 2, 3, 4))), Vector3i(1, 2, 3));
	EXPECT_EQ(Vector4i(Variant(Vector4(-1.5f, 1.5f, 2.9f, -2.9f))), Vector4i(-1, 1, 2, -2));
	EXPECT_EQ(Vector4i(Variant(Vector2i(5, 6))), Vector4i(5, 6, 0, 0));
	// Position and size are truncated separately, so the far edge is not preserved: 1.9 + 3.5 ends
	// at 5.4, while the integer rectangle ends at 1 + 3 = 4.
	EXPECT_EQ(Rect2i(Variant(Rect2(1.9f, -1.9f, 3.5f, 4.5f))), Rect2i(1, -1, 3, 4));
	EXPECT_EQ(Rect2(Variant(Rect2i(1, 2, 3, 4))), Rect2(1, 2, 3, 4));
	EXPECT_EQ(Vector2(Variant(Vector4i(1, 2, 3, 4))), Vector2(1, 2));
	EXPECT_EQ(Vector3(Variant(Vector2i(1, 2))), Vector3(1, 2, 0));
	// Integer vectors reach Vector2i through floats: beyond 2^24 the low bits go.
	EXPECT_EQ(Vector2i(Variant(Vector3i(16777217, -3, 0))), Vector2i(16777216, -3));
	// A rectangle does not lend its position to a vector; the result is (0, 0), not (1, 2).
	EXPECT_EQ(Vector2i(Variant(Rect2i(1, 2, 3, 4))), Vector2i());
}

TEST(VariantConvert, NamesAndPaths) {
	EXPECT_EQ(StringName(Variant("node")), StringName("node"));
	EXPECT_EQ(StringName(Variant(StringName("n"))), StringName("n"));
	// Only text and names give a name. A path or a number gives the empty name here, although the
	// elements of an array are turned into names through their text, so an integer 1 there becomes
	// the name "1".
	EXPECT_EQ(StringName(Variant(NodePath("a/b"))), StringName());
	EXPECT_EQ(StringName(Variant(5)), StringName());

	EXPECT_EQ(NodePath(Variant("a/b:c")), NodePath("a/b:c"));
	EXPECT_EQ(NodePath(Variant(NodePath("x"))), NodePath("x"));
	// A name is not read as a path.
	EXPECT_TRUE(NodePath(Variant(StringName("a/b"))).is_empty());
}

TEST(VariantConvert, ColoursFromIntegersAndText) {
	// The bytes are read from the highest down as red, green, blue and alpha: FF 00 00 FF is
	// opaque red.
	EXPECT_EQ(Color(Variant(int64_t(0xFF0000FF))), Color(1, 0, 0, 1));
	// Only the low 32 bits count.
	EXPECT_EQ(Color(Variant(int64_t(0x7700FF0000FFll))), Color(1, 0, 0, 1));
	EXPECT_EQ(Color(Variant("#00ff00")), Color(0, 1, 0, 1));
	EXPECT_EQ(Color(Variant("red")), Color::named("red"));
	// The fallback colour is opaque black, with alpha 1, not all zeros. A vector of four ones is
	// not read as white, and the float 1.0 below is not treated as an integer.
	EXPECT_EQ(Color(Variant(Vector4(1, 1, 1, 1))), Color(0, 0, 0, 1));
	EXPECT_EQ(Color(Variant(1.0)), Color(0, 0, 0, 1));

	// Opened after the valid conversions, so the count below belongs to this one bad name. The
	// failed lookup still returns the fallback colour.
	ErrorCapture ec;
	EXPECT_EQ(Color(Variant("not a colour")), Color(0, 0, 0, 1));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().message, "Invalid color name: not a colour.");
}

TEST(VariantConvert, TransformsAmongThemselves) {
	// A quarter turn about the Z axis. It differs from the identity, so a conversion that gives up
	// and returns a default can't pass by accident.
	const Basis quarter_turn = Basis(Vector3(0, 0, 1), real_t(Math::PI / 2));
	const Quaternion q = quarter_turn.get_quaternion();

	// No route leads from a 2D transform to a quaternion or from a basis to a 2D transform, so
	// both give the default and the offset (3, 4) leaves no trace.
	EXPECT_EQ(Quaternion(Variant(Transform2D(1, Vector2(3, 4)))), Quaternion());
	EXPECT_EQ(Transform2D(Variant(quarter_turn)), Transform2D());
	// Compared approximately because the rotation went through a quaternion and back, which
	// rounds. The next check copies the basis unchanged and can ask for equality.
	EXPECT_TRUE(Basis(Variant(q)).is_equal_approx(quarter_turn));
	EXPECT_EQ(Transform3D(Variant(quarter_turn)), Transform3D(quarter_turn, Vector3()));
	EXPECT_EQ(Projection(Variant(Vector3(1, 2, 3))), Projection());
	EXPECT_EQ(Transform3D(Variant(Plane(1, 0, 0, 2))), Transform3D());

	// A 2D transform fills the first two rows and columns of the 3D one.
	const Transform2D t2(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6));
	const Transform3D t3 = Variant(t2);
	// The constructor takes the basis row by row, while the 2D axes are columns: the X axis (1, 2)
	// runs down the first column and (3, 4) down the second. The Z axis stays (0, 0, 1).
	EXPECT_EQ(t3.basis, Basis(1, 3, 0, 2, 4, 0, 0, 0, 1));
	EXPECT_EQ(t3.origin, Vector3(5, 6, 0));
	// The way back loses nothing, since the 2D values sit unchanged in the first two rows and
	// columns and in the origin.
	EXPECT_EQ(Transform2D(Variant(t3)), t2);
	EXPECT_EQ(Projection(Variant(t2)), Projection(t3));
}

// A plain object that lives until `memdelete`, so a test can choose the moment it dies. It has no
// `get_rid`, which the RID test uses as its case of an object that can't answer.
class ConvertProbe : public Object {
public:
	int tag = 7;
};

// The reference-counted counterpart, created through a Ref and never deleted by hand.
class CountedProbe : public RefCounted {};

TEST(VariantConvert, FreedObjectReadsAsNull) {
	ConvertProbe *probe = memnew(ConvertProbe);
	// Holding a plain object in a Variant does not keep it alive; the `memdelete` below ends it
	// while `held` still refers to it.
	const Variant held = probe;
	EXPECT_EQ((Object *)held, probe);
	EXPECT_EQ(ObjectID(held), probe->get_instance_id());

	// Taken before the deletion, because `probe` must not be read afterwards.
	const ObjectID id = probe->get_instance_id();
	memdelete(probe);
	// The id stays; the pointer is never handed out again.
	EXPECT_EQ((Object *)held, nullptr);
	EXPECT_EQ(ObjectID(held), id);
	// A freed object can't be asked for its RID, so the result is the empty one.
	EXPECT_EQ(::RID(held), ::RID());

	Ref<CountedProbe> counted;
	counted.instantiate();
	const Variant held_counted = counted.ptr();
	EXPECT_EQ((Object *)held_counted, counted.ptr());
	// A null Variant and a number both read as a null pointer; 5 is not taken for an address or an
	// object id.
	EXPECT_EQ((Object *)Variant(), nullptr);
	EXPECT_EQ((Object *)Variant(5), nullptr);
}

// An object answering `get_rid` with a fixed value, and which may empty an array on each call
// (and on each conversion to text) to show the conversions never read past the array's end.
class RidHolder : public Object {
	NMCLASS(RidHolder, Object);

public:
	// A Variant rather than an RID, so a test can make `get_rid` return a value of the wrong type.
	Variant answer;
	// Shares its storage with the array assigned to it, so clearing it empties that array for
	// every other holder too. Until a test sets it, it is an empty array of its own and clearing
	// it has no effect.
	Array to_empty;
	int calls = 0;

	// Runs when a conversion needs this object as text, which is how the string and name cases get
	// to empty their source.
	String to_string() override {
		to_empty.clear();
		return "holder";
	}

	// Clears the array before returning, so by the time the caller stores the answer the source
	// has already lost its elements. The answer is a separate member and survives that. `calls`
	// counts these calls only, not those to `to_string`.
	Variant get_rid() {
		calls++;
		to_empty.clear();
		return answer;
	}

protected:
	// Binding makes the method reachable by its name; defining it in C++ alone would not.
	static void _bind_methods() { ClassDB::bind_method("get_rid", &RidHolder::get_rid); }
};

TEST(VariantConvert, ObjectsAnswerTheirOwnRid) {
	RidHolder *holder = memnew(RidHolder);
	const Variant held = holder;
	const ::RID rid = ::RID::from_uint64(77);

	holder->answer = rid;
	EXPECT_EQ(::RID(held), rid);
	// A bare integer is not turned into an RID even though the number matches the one above.
	holder->answer = int64_t(77); // Not an RID value.
	EXPECT_EQ(::RID(held), ::RID());
	// Two conversions, two calls: the answer is asked for each time, not remembered, which is why
	// changing `answer` took effect.
	EXPECT_EQ(holder->calls, 2);

	ConvertProbe *without_method = memnew(ConvertProbe);
	EXPECT_EQ(::RID(Variant(without_method)), ::RID());
	memdelete(without_method);

	EXPECT_EQ(::RID(Variant((Object *)nullptr)), ::RID());
	EXPECT_EQ(::RID(Variant(rid)), rid);

	memdelete(holder);
	// `held` outlives the object, and converting it must not reach into the released memory.
	EXPECT_EQ(::RID(held), ::RID()); // Freed: never called.
}

TEST(VariantConvert, ElementCodeEmptyingTheSourceStopsTheWalk) {
	RidHolder *holder = memnew(RidHolder);
	const ::RID rid = ::RID::from_uint64(5);
	holder->answer = rid;
	const Variant held = holder;

	// Converting the first element empties the very array being converted: the result keeps
	// its length and the elements not reached stay empty.
	Array source = make_array({ held, ::RID::from_uint64(6), held });
	holder->to_empty = source;
	EXPECT_EQ(Vector<::RID>(Variant(source)), Vector<::RID>({ rid, ::RID(), ::RID() }));
	EXPECT_TRUE(source.is_empty());

	// A new array, so `to_empty` has to be pointed at it again; it still refers to the previous
	// one. Here `to_string` does the emptying, and a leftover "b" or "c" in the result would
	// reveal a read past the end.
	source = make_array({ held, "b", "c" });
	holder->to_empty = source;
	EXPECT_EQ(PackedStringArray(Variant(source)), PackedStringArray({ "holder", "", "" }));

	source = make_array({ held, 1, 2 });
	holder->to_empty = source;
	EXPECT_EQ(Vector<StringName>(Variant(source)), Vector<StringName>({ StringName("holder"), StringName(), StringName() }));

	holder->to_empty = Array();
	memdelete(holder);
}

TEST(VariantConvert, AddressesFromFourNumbersOrText) {
	// `what` labels the row in a failure, and `expected` is compared with the address written back
	// as text.
	struct Case {
		const char *what;
		Variant source;
		const char *expected;
	};
	// A packed array of exactly four numbers is taken as the four bytes of an IPv4 address, under
	// the same truncate-then-wrap rule as single values: 300 becomes 44 and 192.9 becomes 192.
	const Case cases[] = {
		{ "four bytes", PackedByteArray({ 127, 0, 0, 1 }), "127.0.0.1" },
		{ "four 32-bit integers", PackedInt32Array({ 10, 0, 0, 2 }), "10.0.0.2" },
		{ "64-bit integers keep their low 8 bits", PackedInt64Array({ 10, 0, 0, 300 }), "10.0.0.44" },
		{ "floats truncate", PackedFloat32Array({ 192.9f, 168, 1, 1 }), "192.168.1.1" },
		{ "doubles truncate", PackedFloat64Array({ 8, 8, 4.5, 4 }), "8.8.4.4" },
		{ "text", "10.1.2.3", "10.1.2.3" },
		{ "IPv6 text", "::1", "0:0:0:0:0:0:0:1" },
		{ "the wildcard", "*", "*" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Opened anew for every row, so an error from one row can't be blamed on another.
		ErrorCapture ec;
		const IPAddress address = c.source;
		EXPECT_EQ(String(address), String(c.expected));
		EXPECT_TRUE(ec.empty());
	}

	// Three numbers, four strings or an Array are read from their text, which is no address.
	const Variant not_addresses[] = { PackedByteArray({ 127, 0, 0 }), PackedStringArray({ "1", "2", "3", "4" }), make_array({ 1, 2, 3, 4 }), PackedByteArray() };
	// The count of four is not enough: the four strings and the plain Array fail as well, because
	// only packed numbers are read as bytes. Each source gives an invalid address and exactly one
	// error.
	for (const Variant &source : not_addresses) {
		SCOPED_TRACE(variant_text(source));
		ErrorCapture ec;
		const IPAddress address = source;
		EXPECT_FALSE(address.is_valid());
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Invalid IP address.");
	}
}

TEST(VariantConvert, OtherTypesGiveEmptyValues) {
	const Variant sources[] = { Variant(), Variant(5), Variant("text"), Variant(Vector3(1, 2, 3)) };
	for (const Variant &source : sources) {
		SCOPED_TRACE(variant_text(source));
		// Even "text" gives nothing here: a string is not parsed into a dictionary, a callable or
		// a plane, and the Vector3 does not become a plane's normal.
		EXPECT_TRUE(Dictionary(source).is_empty());
		EXPECT_TRUE(Callable(source).is_null());
		EXPECT_EQ(Signal(source).get_object_id(), ObjectID());
		EXPECT_EQ(::RID(source), ::RID());
		EXPECT_EQ(Plane(source), Plane());
		EXPECT_EQ(::AABB(source), ::AABB());
	}
}

/*************************************************************************/
/*  Arrays                                                               */
/*************************************************************************/

TEST(VariantConvert, SameArrayTypeIsShared) {
	Array array = make_array({ 1, 2 });
	const Variant held = array;
	// Array is a handle, so `array`, `held` and `back` are one list and the third element shows up
	// in the first. Being read-only goes with that list, as the next check shows.
	Array back = held;
	back.push_back(3);
	EXPECT_EQ(array.size(), 3);

	Array read_only = make_array({ 1 });
	read_only.make_read_only();
	EXPECT_TRUE(Array(Variant(read_only)).is_read_only());

	const PackedInt32Array ints = { 1, 2, 3 };
	const Variant held_ints = ints;
	PackedInt32Array copy = held_ints;
	EXPECT_EQ(copy.ptr(), ints.ptr()); // One buffer, no element copied.
	// Packed arrays share their buffer only until one is written to. This write gives `copy` its
	// own buffer, and the Variant still holds 1, 2, 3.
	copy.set(0, 9);
	EXPECT_EQ(PackedInt32Array(held_ints), ints);
	EXPECT_EQ(copy, PackedInt32Array({ 9, 2, 3 }));
}

TEST(VariantConvert, OtherTypesGiveEmptyArrays) {
	Dictionary dictionary;
	// One entry, so an empty result shows that dictionaries are not converted, not that there was
	// nothing to convert.
	dictionary[1] = 2;
	const Variant sources[] = { Variant(), Variant(5), Variant("12"), Variant(dictionary), Variant(Vector2(1, 2)) };
	for (const Variant &source : sources) {
		SCOPED_TRACE(variant_text(source));
		// Refusing these sources is silent: an empty array is the whole answer. The text "12"
		// becomes neither one number nor a list of characters.
		ErrorCapture ec;
		EXPECT_TRUE(Array(source).is_empty());
		EXPECT_TRUE(PackedByteArray(source).is_empty());
		EXPECT_TRUE(PackedInt32Array(source).is_empty());
		EXPECT_TRUE(PackedInt64Array(source).is_empty());
		EXPECT_TRUE(PackedFloat32Array(source).is_empty());
		EXPECT_TRUE(PackedFloat64Array(source).is_empty());
		EXPECT_TRUE(PackedStringArray(source).is_empty());
		EXPECT_TRUE(PackedVector2Array(source).is_empty());
		EXPECT_TRUE(PackedVector3Array(source).is_empty());
		EXPECT_TRUE(PackedColorArray(source).is_empty());
		EXPECT_TRUE(PackedVector4Array(source).is_empty());
		EXPECT_TRUE(Vector<::RID>(source).is_empty());
		EXPECT_TRUE(Vector<Plane>(source).is_empty());
		EXPECT_TRUE(Vector<Variant>(source).is_empty());
		EXPECT_TRUE(Vector<StringName>(source).is_empty());
		EXPECT_TRUE(ec.empty());
	}
}

TEST(VariantConvert, EmptySourcesGiveEmptyResults) {
	const Variant sources[] = { Variant(Array()), Variant(PackedByteArray()), Variant(PackedStringArray()), Variant(PackedColorArray()) };
	for (const Variant &source : sources) {
		SCOPED_TRACE(variant_type_name(source.get_type()));
		EXPECT_TRUE(PackedFloat64Array(source).is_empty());
		EXPECT_TRUE(PackedVector3Array(source).is_empty());
		EXPECT_TRUE(Vector<StringName>(source).is_empty());
		// An Array built from a packed source must be writable even when it has no elements.
		const Array array = source;
		EXPECT_TRUE(array.is_empty());
		EXPECT_FALSE(array.is_read_only());
	}
}

TEST(VariantConvert, PackedElementsReadAsTheirVariantType) {
	struct Case {
		Variant source;
		Array expected;
	};
	// Bytes and 32-bit integers come out as INT and 32-bit floats as FLOAT. The float row expects
	// `double(0.1f)`, about 0.1000000015, because widening keeps the rounding error already
	// present; plain 0.1 would not match.
	const Case cases[] = {
		{ PackedByteArray({ 255, 0 }), make_array({ 255, 0 }) },
		{ PackedInt32Array({ -1, INT32_MAX }), make_array({ -1, INT32_MAX }) },
		{ PackedInt64Array({ INT64_MIN }), make_array({ INT64_MIN }) },
		{ PackedFloat32Array({ 0.1f }), make_array({ double(0.1f) }) },
		{ PackedFloat64Array({ 0.1 }), make_array({ 0.1 }) },
		{ PackedStringArray({ "a", "" }), make_array({ "a", "" }) },
		{ PackedVector2Array({ Vector2(1, 2) }), make_array({ Vector2(1, 2) }) },
		{ PackedVector3Array({ Vector3(1, 2, 3) }), make_array({ Vector3(1, 2, 3) }) },
		{ PackedColorArray({ Color(1, 0, 0) }), make_array({ Color(1, 0, 0) }) },
		{ PackedVector4Array({ Vector4(1, 2, 3, 4) }), make_array({ Vector4(1, 2, 3, 4) }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_type_name(c.source.get_type()));
		const Array array = c.source;
		// Stops the test on a size mismatch, since the loop below indexes both arrays by the same
		// number.
		ASSERT_EQ(array.size(), c.expected.size());
		EXPECT_FALSE(array.is_read_only());
		for (int i = 0; i < array.size(); i++) {
			// Same type and same value: INT stays INT and a 32-bit float is widened exactly.
			EXPECT_EQ(array[i].get_type(), c.expected[i].get_type());
			EXPECT_TRUE(array[i].hash_compare(c.expected[i])) << variant_text(array[i]);
		}
	}
}

TEST(VariantConvert, PackedToPackedFollowsTheElementRules) {
	// `expected` does two jobs: its type selects the conversion in the switch below and its
	// content is the value to match.
	struct Case {
		const char *what;
		Variant source;
		Variant expected;
	};
	// In the byte row -1.9 truncates to -1 and wraps to 255, and 300.5 becomes 300 and then 44.
	// 2^24 + 1 lies halfway between two floats and goes to the even one, 16777216. For colours,
	// 2^32 + 255 keeps only 000000FF, opaque black, and -1 has all 32 bits set, which is opaque
	// white. Text gives its leading number, so "12abc" is 12 and "x" is 0.
	const Case cases[] = {
		{ "floats to bytes truncate, then wrap", PackedFloat64Array({ 1.9, -1.9, 300.5 }), PackedByteArray({ 1, 255, 44 }) },
		{ "64-bit to 32-bit keeps the low bits", PackedInt64Array({ (int64_t(1) << 32) + 1 }), PackedInt32Array({ 1 }) },
		{ "bytes to 64-bit integers", PackedByteArray({ 200 }), PackedInt64Array({ 200 }) },
		{ "32-bit floats to 32-bit integers", PackedFloat32Array({ -2.5f, 7.9f }), PackedInt32Array({ -2, 7 }) },
		{ "64-bit integers round to the nearest float", PackedInt64Array({ (int64_t(1) << 24) + 1 }), PackedFloat32Array({ 16777216.0f }) },
		{ "doubles to floats", PackedFloat64Array({ 0.1 }), PackedFloat32Array({ 0.1f }) },
		{ "floats widen exactly", PackedFloat32Array({ 0.1f }), PackedFloat64Array({ double(0.1f) }) },
		{ "text to integers", PackedStringArray({ "12abc", "x", "-7" }), PackedInt32Array({ 12, 0, -7 }) },
		{ "text to floats", PackedStringArray({ "2.5" }), PackedFloat64Array({ 2.5 }) },
		{ "integers to text", PackedInt32Array({ -3 }), PackedStringArray({ "-3" }) },
		{ "vectors to text", PackedVector2Array({ Vector2(1, 2) }), PackedStringArray({ "(1.0, 2.0)" }) },
		{ "vectors to numbers are zero", PackedVector3Array({ Vector3(1, 2, 3) }), PackedInt64Array({ 0 }) },
		{ "Vector3 to Vector2", PackedVector3Array({ Vector3(1, 2, 3) }), PackedVector2Array({ Vector2(1, 2) }) },
		{ "Vector3 to Vector4", PackedVector3Array({ Vector3(1, 2, 3) }), PackedVector4Array({ Vector4(1, 2, 3, 0) }) },
		{ "Vector2 to Vector3", PackedVector2Array({ Vector2(1, 2) }), PackedVector3Array({ Vector3(1, 2, 0) }) },
		{ "Vector4 to Vector3", PackedVector4Array({ Vector4(1, 2, 3, 4) }), PackedVector3Array({ Vector3(1, 2, 3) }) },
		{ "a vector is no colour", PackedVector3Array({ Vector3(1, 2, 3) }), PackedColorArray({ Color(0, 0, 0, 1) }) },
		{ "a colour is no vector", PackedColorArray({ Color(1, 0, 0, 1) }), PackedVector4Array({ Vector4() }) },
		{ "numbers to vectors are zero", PackedFloat32Array({ 5 }), PackedVector2Array({ Vector2() }) },
		{ "low 32 bits as RRGGBBAA", PackedInt64Array({ 0xFF0000FFll, (int64_t(1) << 32) + 255 }), PackedColorArray({ Color(1, 0, 0, 1), Color(0, 0, 0, 1) }) },
		{ "a byte reaches only the alpha", PackedByteArray({ 255 }), PackedColorArray({ Color(0, 0, 0, 1) }) },
		{ "a negative 32-bit integer as its bit pattern", PackedInt32Array({ -1 }), PackedColorArray({ Color(1, 1, 1, 1) }) },
		{ "floats are no colour", PackedFloat64Array({ 1.0 }), PackedColorArray({ Color(0, 0, 0, 1) }) },
		{ "text to colours", PackedStringArray({ "#0000ff" }), PackedColorArray({ Color(0, 0, 1, 1) }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Variant result;
		// The target of a conversion is fixed at compile time, so each packed type needs its own
		// branch.
		switch (c.expected.get_type()) {
			case Variant::PACKED_BYTE_ARRAY:
				result = PackedByteArray(c.source);
				break;
			case Variant::PACKED_INT32_ARRAY:
				result = PackedInt32Array(c.source);
				break;
			case Variant::PACKED_INT64_ARRAY:
				result = PackedInt64Array(c.source);
				break;
			case Variant::PACKED_FLOAT32_ARRAY:
				result = PackedFloat32Array(c.source);
				break;
			case Variant::PACKED_FLOAT64_ARRAY:
				result = PackedFloat64Array(c.source);
				break;
			case Variant::PACKED_STRING_ARRAY:
				result = PackedStringArray(c.source);
				break;
			case Variant::PACKED_VECTOR2_ARRAY:
				result = PackedVector2Array(c.source);
				break;
			case Variant::PACKED_VECTOR3_ARRAY:
				result = PackedVector3Array(c.source);
				break;
			case Variant::PACKED_COLOR_ARRAY:
				result = PackedColorArray(c.source);
				break;
			case Variant::PACKED_VECTOR4_ARRAY:
				result = PackedVector4Array(c.source);
				break;
			default:
				// Reached when a row expects a type without a branch above; it ends the test, so
				// `result` is not compared while still null.
				FAIL();
		}
		EXPECT_TRUE(result.hash_compare(c.expected)) << variant_text(result) << " against " << variant_text(c.expected);
	}
}

TEST(VariantConvert, ArrayElementsGoThroughSingleValueConversions) {
	// Every element is converted on its own: text is parsed, true counts as 1, 2.7 truncates to 2
	// for integers, and the null and the vector give 0. An unsuitable element leaves a default in
	// its place, so the length stays five and the positions still match.
	const Variant mixed = make_array({ "12", true, 2.7, Variant(), Vector2(1, 2) });
	EXPECT_EQ(PackedInt32Array(mixed), PackedInt32Array({ 12, 1, 2, 0, 0 }));
	EXPECT_EQ(PackedFloat32Array(mixed), PackedFloat32Array({ 12.0f, 1.0f, 2.7f, 0.0f, 0.0f }));
	EXPECT_EQ(PackedByteArray(mixed), PackedByteArray({ 12, 1, 2, 0, 0 }));
	EXPECT_EQ(PackedStringArray(mixed), PackedStringArray({ "12", "true", "2.7", "<null>", "(1.0, 2.0)" }));
	EXPECT_EQ(PackedVector3Array(mixed), PackedVector3Array({ Vector3(), Vector3(), Vector3(), Vector3(), Vector3(1, 2, 0) }));

	// Vectors of another size are cut or padded with zeros, but vectors and colours do not mix:
	// the colour becomes a zero vector, and the two vectors become opaque black.
	const Variant vectors = make_array({ Vector2i(3, 4), Vector4i(1, 2, 3, 4), Color(1, 1, 1) });
	EXPECT_EQ(PackedVector2Array(vectors), PackedVector2Array({ Vector2(3, 4), Vector2(1, 2), Vector2() }));
	EXPECT_EQ(PackedVector4Array(vectors), PackedVector4Array({ Vector4(3, 4, 0, 0), Vector4(1, 2, 3, 4), Vector4() }));
	EXPECT_EQ(PackedColorArray(vectors), PackedColorArray({ Color(0, 0, 0, 1), Color(0, 0, 0, 1), Color(1, 1, 1) }));
	EXPECT_EQ(PackedColorArray(Variant(make_array({ int64_t(0x00FF00FF), "blue" }))), PackedColorArray({ Color(0, 1, 0, 1), Color::named("blue") }));
}

TEST(VariantConvert, UnknownColourNameReportsOncePerElement) {
	ErrorCapture ec;
	// The bad name does not discard the result: the first colour is kept and the second falls back
	// to opaque black, with one error for it.
	const PackedColorArray colours = Variant(PackedStringArray({ "#ff0000", "nonsense" }));
	EXPECT_EQ(colours, PackedColorArray({ Color(1, 0, 0, 1), Color(0, 0, 0, 1) }));
	ASSERT_EQ(ec.count(), 1u);
	// The error is reported from the colour code that looks the name up, not from the array
	// conversion, so moving or renaming that function breaks these expectations.
	EXPECT_EQ(ec.last().function, "named");
	EXPECT_EQ(ec.last().file, "./core/math/color.cpp");
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: Color()");
	EXPECT_EQ(ec.last().message, "Invalid color name: nonsense.");
}

TEST(VariantConvert, VectorsOfNonPackedElements) {
	const Variant ints = PackedInt32Array({ 1, 2 });
	// Integers can't become RIDs, but each still takes a slot, so two numbers give two empty RIDs
	// rather than an empty vector.
	EXPECT_EQ(Vector<::RID>(ints), Vector<::RID>({ ::RID(), ::RID() }));
	const Vector<Variant> variants = ints;
	ASSERT_EQ(variants.size(), 2);
	EXPECT_EQ(variants[0].get_type(), Variant::INT);
	EXPECT_EQ(int(variants[1]), 2);
	// Elements become names through their text, unlike the single value 5 above, which gives an
	// empty name.
	EXPECT_EQ(Vector<StringName>(ints), Vector<StringName>({ StringName("1"), StringName("2") }));

	// Planes are never grouped out of numbers.
	EXPECT_EQ(Vector<Plane>(Variant(PackedFloat32Array({ 1, 2, 3, 4 }))), Vector<Plane>({ Plane(), Plane(), Plane(), Plane() }));
	const Plane plane(Vector3(1, 0, 0), 5);
	EXPECT_EQ(Vector<Plane>(Variant(make_array({ plane, 7 }))), Vector<Plane>({ plane, Plane() }));

	const ::RID rid = ::RID::from_uint64(42);
	// The integer 42 is not accepted as an RID, although the real RID beside it was made from the
	// same number.
	EXPECT_EQ(Vector<::RID>(Variant(make_array({ rid, 42, Variant() }))), Vector<::RID>({ rid, ::RID(), ::RID() }));

	EXPECT_EQ(Vector<StringName>(Variant(PackedStringArray({ "a", "b" }))), Vector<StringName>({ StringName("a"), StringName("b") }));
	EXPECT_EQ(Vector<StringName>(Variant(make_array({ StringName("n"), 1.5 }))), Vector<StringName>({ StringName("n"), StringName("1.5") }));

	// The elements of an Array are copied as Variants: inner arrays stay shared.
	Array inner = make_array({ 1 });
	const Vector<Variant> outer = Variant(make_array({ inner }));
	// Copying the outer elements copied only the handle of `inner`, so the 2 appended here is seen
	// through the original.
	Array inner_back = outer[0];
	inner_back.push_back(2);
	EXPECT_EQ(inner.size(), 2);
}
