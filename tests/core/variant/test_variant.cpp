/*
 * Pins down the behaviour of Variant: its 24-byte layout, type numbers, construction, copying and
 * moving, conversions, hashing, equality, ordering, text form and pooled storage. Values go in
 * through constructors and come out through casts, and tables of cases compare the result with
 * written-out expectations. The hash tests use a second implementation in hash_reference, so a
 * change in the engine's helpers cannot hide itself. Containers that hold themselves check the
 * depth limits; such tests must clear the containers at the end, or the cycle keeps them alive.
 * Reports are read through ErrorCapture.
 */
#include "core/variant/variant.h"

#include "core/math/face3.h"
#include "core/object/ref_counted.h"
#include "core/variant/callable.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_constants.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

// Counts its living instances so a test can see when the last reference to an object lets go. The
// counter is static and shared, so a test sets it to 0 before creating objects.
class AliveCountedRef : public RefCounted {
public:
	static inline int alive = 0;
	AliveCountedRef() { alive++; }
	~AliveCountedRef() override { alive--; }
};


} // namespace

/*************************************************************************/
/*  Layout and types                                                     */
/*************************************************************************/

TEST(Variant, IsTwentyFourBytesAndNilIsAllZero) {
	EXPECT_EQ(sizeof(Variant), 24u);
	// The trait lets a container fill new slots with zero bytes instead of running constructors.
	// That holds only while an all-zero Variant really is a nil, which the rest of this test
	// checks.
	EXPECT_TRUE(is_zero_constructible_v<Variant>);

	// Zero bytes are a valid nil, which a copy and a release treat as such.
	alignas(Variant) unsigned char zeros[sizeof(Variant)] = {};
	// The bytes are viewed as a Variant without a constructor having run; the buffer is aligned
	// for that purpose.
	const Variant &zero_filled = *reinterpret_cast<const Variant *>(zeros);
	EXPECT_EQ(zero_filled.get_type(), Variant::NIL);
	EXPECT_TRUE(zero_filled == Variant());
	EXPECT_EQ(zero_filled.hash(), 0u);

	// New slots of a Vector of Variants are zero-filled nils.
	Vector<Variant> slots;
	slots.resize(3);
	for (const Variant &slot : slots) {
		EXPECT_EQ(slot.get_type(), Variant::NIL);
	}
}

TEST(Variant, TypeNumbersAndNames) {
	// The position in this list is the type number, so the order has to follow the Type enum
	// exactly. A new type needs its name at the matching place.
	static const char *const names[] = { "Nil", "bool", "int", "float", "String", "Vector2", "Vector2i", "Rect2", "Rect2i", "Vector3",
		"Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB", "Basis", "Transform3D", "Projection", "Color",
		"StringName", "NodePath", "RID", "Object", "Callable", "Signal", "Dictionary", "Array", "PackedByteArray", "PackedInt32Array",
		"PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array", "PackedStringArray", "PackedVector2Array", "PackedVector3Array",
		"PackedColorArray", "PackedVector4Array" };
	static_assert(std::size(names) == Variant::VARIANT_MAX);
	// These literal numbers catch a type inserted in the middle, which would shift the later ones
	// even if the names were updated along with it.
	EXPECT_EQ(Variant::VARIANT_MAX, 39);
	EXPECT_EQ(Variant::OBJECT, 24);
	EXPECT_EQ(Variant::ARRAY, 28);
	EXPECT_EQ(Variant::PACKED_VECTOR4_ARRAY, 38);
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		EXPECT_EQ(utf8_of(Variant::get_type_name(Variant::Type(i))), names[i]);
		EXPECT_EQ(Variant::get_type_by_name(names[i]), Variant::Type(i));
	}
	// Numbers just past either end give an empty name instead of reading outside the table.
	EXPECT_EQ(utf8_of(Variant::get_type_name(Variant::VARIANT_MAX)), "");
	EXPECT_EQ(utf8_of(Variant::get_type_name(Variant::Type(-1))), "");
	// VARIANT_MAX doubles as the answer for an unknown name. The lookup minds case, so "Int" is
	// not "int".
	EXPECT_EQ(Variant::get_type_by_name("Int"), Variant::VARIANT_MAX);
	EXPECT_EQ(Variant::get_type_by_name(""), Variant::VARIANT_MAX);

	EXPECT_TRUE(Variant::is_type_shared(Variant::ARRAY));
	EXPECT_TRUE(Variant::is_type_shared(Variant::OBJECT));
	// Packed arrays do not count as shared even though their copies hold one body, as
	// CopiesShareCountedBodies shows.
	EXPECT_FALSE(Variant::is_type_shared(Variant::PACKED_BYTE_ARRAY));
}

TEST(Variant, ConstructionGivesTypeAndValue) {
	EXPECT_EQ(Variant(true).get_type(), Variant::BOOL);
	EXPECT_EQ(Variant(int8_t(-3)).get_type(), Variant::INT);
	EXPECT_EQ(int64_t(Variant(int8_t(-3))), -3);
	EXPECT_EQ(int64_t(Variant(uint8_t(250))), 250);
	EXPECT_EQ(int64_t(Variant(int16_t(-300))), -300);
	// 4000000000 is above the largest 32-bit signed number, so the value must be widened as
	// unsigned or it would come out negative.
	EXPECT_EQ(int64_t(Variant(uint32_t(4000000000u))), 4000000000);
	// The stored number is a signed 64-bit one. 2^64 - 1 keeps its bits, all of them set, and
	// therefore reads back as -1.
	EXPECT_EQ(int64_t(Variant(std::numeric_limits<unsigned long long>::max())), -1);
	EXPECT_EQ(Variant(ObjectID(uint64_t(77))).get_type(), Variant::INT);
	EXPECT_EQ(Variant(1.5f).get_type(), Variant::FLOAT);
	EXPECT_EQ(double(Variant(1.5f)), 1.5);
	EXPECT_EQ(Variant(U'A').get_type(), Variant::INT); // A character is a number.

	// C strings are Latin-1: two bytes give two characters.
	const Variant latin1("\xC3\xA9");
	// The two bytes are the UTF-8 form of a single character, so a UTF-8 reading would give length
	// 1 instead of 2.
	EXPECT_EQ(latin1.get_type(), Variant::STRING);
	EXPECT_EQ(String(latin1).length(), 2);
	EXPECT_EQ(String(latin1)[0], U'\u00C3');
	// The cast selects the C string constructor; a null pointer there makes an empty string.
	EXPECT_EQ(String(Variant((const char *)nullptr)), String());

	EXPECT_EQ(Variant(Vector2(1, 2)).get_type(), Variant::VECTOR2);
	EXPECT_EQ(Variant(Vector4i(1, 2, 3, 4)).get_type(), Variant::VECTOR4I);
	EXPECT_EQ(Variant(Color(1, 0, 0)).get_type(), Variant::COLOR);
	EXPECT_EQ(Variant(RID::from_uint64(5)).get_type(), Variant::RID);
	EXPECT_EQ(Variant(Array()).get_type(), Variant::ARRAY);
	EXPECT_EQ(Variant(Dictionary()).get_type(), Variant::DICTIONARY);
	EXPECT_EQ(Variant(PackedByteArray()).get_type(), Variant::PACKED_BYTE_ARRAY);
	EXPECT_EQ(Variant(PackedVector4Array()).get_type(), Variant::PACKED_VECTOR4_ARRAY);

	Vector<Variant> list;
	list.push_back(1);
	list.push_back("a");
	const Variant from_list(list);
	ASSERT_EQ(from_list.get_type(), Variant::ARRAY);
	// The text form puts quotes around strings inside a container, which tells the string "a" from
	// a bare word.
	EXPECT_EQ(variant_text(from_list), "[1, \"a\"]");
}

/*************************************************************************/
/*  Lifecycle and sharing                                                */
/*************************************************************************/

TEST(Variant, CopiesShareCountedBodies) {
	// Strings share the buffer.
	const Variant s1 = String("shared text");
	const Variant s2 = s1;
	// Equal character pointers prove that no text was copied; comparing the strings would not show
	// it.
	EXPECT_EQ(String(s1).ptr(), String(s2).ptr());

	// Arrays share the body: a change through one copy shows through the other.
	Array array;
	Variant a1 = array;
	Variant a2 = a1;
	// The push goes through the original handle, after both Variants were made, so all three must
	// refer to one body for the size below to be 1.
	array.push_back(1);
	EXPECT_EQ(Array(a2).size(), 1);
	EXPECT_TRUE(a1.identity_compare(a2));

	// Packed arrays share one holder; clearing one copy leaves the other's elements.
	Variant p1 = PackedInt32Array({ 1, 2, 3 });
	Variant p2 = p1;
	EXPECT_TRUE(p1.identity_compare(p2));
	// Equal elements are not enough for identity: this array was built separately and has its own
	// holder.
	EXPECT_FALSE(p1.identity_compare(Variant(PackedInt32Array({ 1, 2, 3 }))));
	// clear() turns the Variant into a nil and gives up its share of the holder; it does not empty
	// the elements that p2 still uses.
	p1.clear();
	EXPECT_EQ(p1.get_type(), Variant::NIL);
	EXPECT_EQ(PackedInt32Array(p2), PackedInt32Array({ 1, 2, 3 }));
}

TEST(Variant, AssignmentAndMove) {
	Variant v = String("keep me");
	const Variant &same = v;
	// Source and target are the same object here. Releasing the old payload before taking the new
	// one would destroy the text that is about to be copied.
	v = same;
	EXPECT_EQ(variant_text(v), "keep me");

	// Moving a Variant into itself keeps its value.
	Variant &alias = v;
	// A moved-from Variant becomes nil, as `other` does below, so without a check for self-move
	// this would wipe the value.
	v = std::move(alias);
	EXPECT_EQ(v.get_type(), Variant::STRING);
	EXPECT_EQ(variant_text(v), "keep me");

	// Every type change releases the old payload first.
	v = 5;
	EXPECT_EQ(v.get_type(), Variant::INT);
	v = Array();
	EXPECT_EQ(v.get_type(), Variant::ARRAY);
	v = PackedStringArray({ "x" });
	EXPECT_EQ(v.get_type(), Variant::PACKED_STRING_ARRAY);
	Variant other = PackedStringArray({ "y" });
	v = other; // Same packed type: the holder of `other` is shared.
	EXPECT_TRUE(v.identity_compare(other));

	Variant moved = std::move(other);
	// Reading a moved-from Variant is intended: it is a valid nil, and its holder has passed to
	// `moved`, which still shares it with `v`.
	EXPECT_EQ(other.get_type(), Variant::NIL);
	EXPECT_TRUE(moved.identity_compare(v));
}

TEST(Variant, CountedObjectsLiveWhileHeld) {
	AliveCountedRef::alive = 0;
	AliveCountedRef *object = memnew(AliveCountedRef);
	{
		// The Variant takes the first reference to a fresh object, so the count is 1. It rises to
		// 2 with v2, drops back to 1 when v1 becomes nil, and reaches 0 at the end of this block,
		// which frees the object. No memdelete is needed.
		Variant v1 = object;
		EXPECT_TRUE(v1.is_ref_counted());
		EXPECT_EQ(object->get_reference_count(), 1);
		Variant v2 = v1;
		EXPECT_EQ(object->get_reference_count(), 2);
		v1 = Variant();
		EXPECT_EQ(AliveCountedRef::alive, 1);
		EXPECT_EQ(v2.get_validated_object(), object);
	}
	EXPECT_EQ(AliveCountedRef::alive, 0);
}

TEST(Variant, FreedObjectIsDetectedThroughObjectDB) {
	Object *object = memnew(Object);
	const Variant v = object;
	EXPECT_FALSE(v.is_null());
	EXPECT_FALSE(v.is_ref_counted());
	EXPECT_EQ(v.get_validated_object(), object);
	// The flag starts with the opposite of the expected answer, so the check fails if the call
	// leaves it alone.
	bool freed = true;
	EXPECT_EQ(v.get_validated_object_with_check(freed), object);
	EXPECT_FALSE(freed);
	// The id is printed as a signed 64-bit number, so an id with its top bit set appears as
	// negative.
	const std::string expected = "<Object#" + std::to_string(int64_t(uint64_t(object->get_instance_id()))) + ">";
	EXPECT_EQ(variant_text(v), expected);

	memdelete(object);
	// The Variant still holds its object reference, but validation asks whether the id is alive
	// and so never hands out the dead pointer.
	EXPECT_EQ(v.get_validated_object(), nullptr);
	EXPECT_EQ(v.get_validated_object_with_check(freed), nullptr);
	EXPECT_TRUE(freed);
	EXPECT_TRUE(v.is_zero());
	EXPECT_EQ(variant_text(v), "<Freed Object>");

	// A null pointer of object type makes an OBJECT value, not a nil.
	const Variant null_object = (Object *)nullptr;
	EXPECT_EQ(null_object.get_type(), Variant::OBJECT);
	EXPECT_TRUE(null_object.is_null());
	// `freed` is still true from the check above, so the call has to clear it. That is how callers
	// tell a null object from a freed one, since both give nullptr.
	EXPECT_EQ(null_object.get_validated_object_with_check(freed), nullptr);
	EXPECT_FALSE(freed);
	EXPECT_EQ(variant_text(null_object), "<Object#null>");

	// is_null() asks whether there is an object, so values of other types also answer true,
	// whatever they contain.
	EXPECT_TRUE(Variant(5).is_null());
	EXPECT_TRUE(Variant("text").is_null());
	EXPECT_EQ(Variant(5).get_validated_object(), nullptr);
}

TEST(Variant, ZeroAndIsZero) {
	Variant color = Color(1, 1, 1, 1);
	// "Zero" means the type's default value. For a Color that is black with alpha 1, not four
	// zeros.
	color.zero();
	EXPECT_EQ(Color(color), Color(0, 0, 0, 1));
	EXPECT_TRUE(color.is_zero());

	Array shared;
	shared.push_back(1);
	Variant array = shared;
	array.zero();
	EXPECT_TRUE(array.is_zero());
	EXPECT_EQ(shared.size(), 1); // A new empty array, not the old one emptied.

	EXPECT_TRUE(Variant(-0.0).is_zero());
	// is_zero() compares with 0, which NaN never equals, while -0.0 does.
	EXPECT_FALSE(Variant(NaN).is_zero());
	EXPECT_TRUE(Variant().is_zero());
	EXPECT_TRUE(Variant(String()).is_zero());
	EXPECT_FALSE(Variant(Vector2(0, 1)).is_zero());
	EXPECT_FALSE(bool(Variant(0)));
	EXPECT_TRUE(bool(Variant(2)));
}

/*************************************************************************/
/*  Conversions                                                          */
/*************************************************************************/

TEST(Variant, IntegerAndFloatConversions) {
	struct Case {
		Variant value;
		long long as_int64;
		int as_int;
		char32_t as_char;
		unsigned short as_ushort;
		double as_double;
	};
	// Narrow integers keep the low bits: 4294967297 is 2^32 + 1, so int and char32_t give 1.
	// Floats drop their fraction toward zero first: -2.7 becomes -2, which is 65534 as an unsigned
	// short. Strings are read up to the first character that does not fit, so "12abc" is 12. Types
	// with no numeric meaning give 0.
	const Case cases[] = {
		{ true, 1, 1, 1, 1, 1.0 },
		{ false, 0, 0, 0, 0, 0.0 },
		{ int64_t(4294967297), 4294967297, 1, 1, 1, 4294967297.0 },
		{ int64_t(-1), -1, -1, char32_t(0xFFFFFFFF), 65535, -1.0 },
		{ 300, 300, 300, 300, 300, 300.0 },
		{ -2.7, -2, -2, char32_t(0xFFFFFFFE), 65534, -2.7 },
		{ "12abc", 12, 12, 12, 12, 12.0 },
		{ "-3.5", -3, -3, char32_t(0xFFFFFFFD), 65533, -3.5 },
		{ Vector2(4, 5), 0, 0, 0, 0, 0.0 },
		{ Variant(), 0, 0, 0, 0, 0.0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(variant_text(c.value));
		EXPECT_EQ((long long)c.value, c.as_int64);
		EXPECT_EQ((int)c.value, c.as_int);
		EXPECT_EQ((char32_t)c.value, c.as_char);
		EXPECT_EQ((unsigned short)c.value, c.as_ushort);
		EXPECT_EQ((double)c.value, c.as_double);
	}
	// 300 is 256 + 44, so the low byte is 44. It is below 128, so the signed reading agrees.
	EXPECT_EQ((unsigned char)Variant(300), 44);
	EXPECT_EQ((signed char)Variant(300), 44);
	// The float becomes the integer -1 first, and its low 32 bits are all set, which gives
	// 4294967295.
	EXPECT_EQ((unsigned int)Variant(-1.0), 4294967295u);
	EXPECT_EQ((float)Variant(true), 1.0f);
	EXPECT_EQ(uint64_t(ObjectID(Variant(5))), 5u);
	// An id is taken from an INT alone; a FLOAT gives the null id even when its value is whole.
	EXPECT_TRUE(ObjectID(Variant(5.0)).is_null());

	// Out-of-range and NaN floats do not overflow.
	EXPECT_EQ((int)Variant(1e300), INT32_MAX);
	// Floats stop at the limits of the target type. For the int above, cutting a saturated
	// INT64_MAX to 32 bits would give -1 instead of INT32_MAX.
	EXPECT_EQ((long long)Variant(-1e300), INT64_MIN);
	EXPECT_EQ((int)Variant(NaN), 0);
}

TEST(Variant, VectorConversions) {
	// Components missing from the source become 0; a Vector2 fills x and y, and z and w stay 0.
	EXPECT_EQ(Vector4(Variant(Vector2(1, 2))), Vector4(1, 2, 0, 0));
	EXPECT_EQ(Vector4(Variant(Vector2i(1, 2))), Vector4(1, 2, 0, 0));
	EXPECT_EQ(Vector4(Variant(Vector3(1, 2, 3))), Vector4(1, 2, 3, 0));
	EXPECT_EQ(Vector4(Variant(Vector3i(1, 2, 3))), Vector4(1, 2, 3, 0));
	EXPECT_EQ(Vector4(Variant(Vector4(1, 2, 3, 4))), Vector4(1, 2, 3, 4));
	EXPECT_EQ(Vector4(Variant(Vector4i(1, 2, 3, 4))), Vector4(1, 2, 3, 4));
	EXPECT_EQ(Vector4(Variant(5)), Vector4());
	// The fraction is cut toward zero, so -1.9 gives -1 where rounding down would give -2.
	EXPECT_EQ(Vector2i(Variant(Vector2(1.9f, -1.9f))), Vector2i(1, -1));
	EXPECT_EQ(Vector3(Variant(Vector2(1, 2))), Vector3(1, 2, 0));
	EXPECT_EQ(Vector4i(Variant(Vector3(1.5f, 2.5f, -3.5f))), Vector4i(1, 2, -3, 0));

	// An integer is read as four channel bytes scaled to the range 0 to 1: FF gives 1 and 00 gives
	// 0.
	EXPECT_EQ(Color(Variant(int64_t(0xFF0000FF))), Color(1, 0, 0, 1));
	EXPECT_EQ(Color(Variant(Vector4(0, 0, 0, 1))), Color(0, 0, 0, 1));
}

TEST(Variant, ContainerConversionsShare) {
	Array array;
	const Variant va = array;
	// The cast back yields a handle to the same body, so the push through `back` shows in `array`.
	Array back = va;
	back.push_back(1);
	EXPECT_EQ(array.size(), 1);
	// A value that is not an array converts to a new empty one, without failing.
	EXPECT_TRUE(Array(Variant(5)).is_empty());

	Dictionary dictionary;
	const Variant vd = dictionary;
	Dictionary dback = vd;
	dback[1] = 2;
	EXPECT_EQ(dictionary.size(), 1);
	EXPECT_TRUE(Dictionary(Variant("x")).is_empty());

	EXPECT_EQ(PackedByteArray(Variant(PackedByteArray({ 1, 2 }))), PackedByteArray({ 1, 2 }));
	EXPECT_TRUE(PackedByteArray(Variant(5)).is_empty());
}

/*************************************************************************/
/*  Hashing and equality                                                 */
/*************************************************************************/

TEST(Variant, NaNAndZeroSemantics) {
	const Variant nan1 = NaN;
	const Variant nan2 = -NaN;
	// Both == and != are true for two NaNs, so neither operator may be replaced by the negation of
	// the other.
	EXPECT_TRUE(nan1 == nan2);
	EXPECT_TRUE(nan1 != nan2); // The IEEE inequality.
	// With its last argument false, hash_compare treats two NaN floats as different. The NaN
	// inside a Vector2 below still compares equal with the same arguments.
	EXPECT_FALSE(nan1.hash_compare(nan2, 0, false));
	EXPECT_EQ(nan1.hash(), nan2.hash());

	EXPECT_TRUE(Variant(0.0) == Variant(-0.0));
	// Values that compare equal must hash equal, yet -0.0 and 0.0 differ in their sign bit. The
	// hash therefore has to fold them together before it looks at the bits.
	EXPECT_EQ(Variant(0.0).hash(), Variant(-0.0).hash());

	// Equality never converts between types, so an int and a float with the same number remain
	// separate keys.
	EXPECT_FALSE(Variant(1) == Variant(1.0));
	EXPECT_TRUE(Variant(1) != Variant(1.0));
	EXPECT_NE(Variant(1).hash(), Variant(1.0).hash());

	const Variant v1 = Vector2(float(NaN), 1);
	const Variant v2 = Vector2(float(NaN), 1);
	EXPECT_TRUE(v1 == v2);
	EXPECT_TRUE(v1.hash_compare(v2, 0, false));
	EXPECT_EQ(v1.hash(), v2.hash());

	const Variant f1 = PackedFloat32Array({ float(NaN) });
	const Variant f2 = PackedFloat32Array({ float(NaN) });
	EXPECT_TRUE(f1 == f2);
	EXPECT_EQ(f1.hash(), f2.hash());
}

TEST(Variant, FixedHashes) {
	// Literal numbers catch a change that would alter both the engine's hash and a value computed
	// through its helpers. Empty arrays do not all share one number: the byte, int64 and float64
	// kinds agree, while the float32 kind and the string and vector kinds have others.
	EXPECT_EQ(Variant().hash(), 0u);
	EXPECT_EQ(Variant(true).hash(), 1u);
	EXPECT_EQ(Variant(PackedFloat32Array()).hash(), 873697370u);
	EXPECT_EQ(Variant(PackedStringArray()).hash(), 133200997u);
	EXPECT_EQ(Variant(PackedVector3Array()).hash(), 133200997u);
	EXPECT_EQ(Variant(PackedByteArray()).hash(), 546098158u);
	EXPECT_EQ(Variant(PackedInt64Array()).hash(), 546098158u);
	EXPECT_EQ(Variant(PackedFloat64Array()).hash(), 546098158u);
	EXPECT_EQ(Variant(Array()).hash(), 0xF4627479u);
	EXPECT_EQ(Variant(Dictionary()).hash(), 2697048408u);
	// 5381 is the start value of the string hash, left as it is because there are no characters to
	// mix in.
	EXPECT_EQ(Variant("").hash(), 5381u);

	// Byte and integer arrays hash their little-endian bytes alike.
	EXPECT_EQ(Variant(PackedByteArray({ 1, 0, 0, 0 })).hash(), Variant(PackedInt32Array({ 1 })).hash());

	Object *object = memnew(Object);
	// Two Variants made from one pointer agree because an object is hashed by its pointer.
	EXPECT_EQ(Variant(object).hash(), Variant(object).hash());
	EXPECT_TRUE(Variant(object) == Variant(object));
	memdelete(object);
}

TEST(Variant, EqualityOfTheRemainingTypes) {
	EXPECT_TRUE(Variant() == Variant());
	EXPECT_TRUE(Variant(true) == Variant(true));
	EXPECT_FALSE(Variant(true) == Variant(false));
	EXPECT_TRUE(Variant(RID::from_uint64(3)) == Variant(RID::from_uint64(3)));
	EXPECT_TRUE(Variant(PackedByteArray({ 1, 2 })) == Variant(PackedByteArray({ 1, 2 })));
	EXPECT_FALSE(Variant(PackedStringArray({ "a" })) == Variant(PackedStringArray({ "b" })));
	EXPECT_TRUE(Variant("abc") == Variant(String("abc")));
	EXPECT_FALSE(Variant(Vector2i(1, 2)) == Variant(Vector2(1, 2)));

	// Two objects both freed are equal, as the operator evaluator sees them.
	Object *a = memnew(Object);
	Object *b = memnew(Object);
	const Variant va = a;
	const Variant vb = b;
	EXPECT_FALSE(va == vb);
	memdelete(a);
	memdelete(b);
	// Equality looks at the live objects, so both sides now resolve to nothing and match. The
	// answer changed although neither Variant was written to.
	EXPECT_TRUE(va == vb);
}

/*************************************************************************/
/*  Self-containing containers                                           */
/*************************************************************************/

TEST(Variant, SelfContainingArrayStopsEveryWalk) {
	Array array;
	array.push_back(array);
	const Variant v = array;

	ErrorCapture ec;
	// The returned hash does not matter here; the call is made for the report it causes at the
	// depth limit.
	v.hash();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Max recursion reached");
	EXPECT_EQ(ec.last().function, "recursive_hash");

	ec.clear();
	EXPECT_TRUE(v == v); // The same body: equal at once.
	EXPECT_EQ(ec.count(), 0u);

	Array other;
	other.push_back(other);
	// These are two bodies of the same shape, so the identity shortcut does not apply. The walk
	// finds no difference before the limit, and stopping there counts as equal.
	EXPECT_TRUE(v == Variant(other));
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Max recursion reached");

	ec.clear();
	// The limit check is "count > 100", so counts 0 to 100 each print a bracket, 101 in all, and
	// the next level prints "[...]" instead.
	EXPECT_EQ(variant_text(v), std::string(101, '[') + "[...]" + std::string(101, ']'));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "stringify");
	EXPECT_EQ(ec.last().message, "Maximum array recursion reached!");

	array.clear(); // Break the cycle so the body is freed.
	other.clear();
}

TEST(Variant, ContainerHoldingItselfTwiceEndsQuickly) {
	// Walking every path down to the depth limit would take 2^100 steps.
	Array array;
	// Two references to itself double the number of paths at each level, so the depth limit alone
	// does not keep the walk short.
	array.push_back(array);
	array.push_back(array);
	Dictionary dictionary;
	dictionary["a"] = dictionary;
	dictionary["b"] = dictionary;
	Array other;
	other.push_back(other);
	other.push_back(other);

	const auto start = std::chrono::steady_clock::now();
	{
		ErrorCapture ec;
		Variant(array).hash();
		Variant(dictionary).hash();
		// The two arrays have separate bodies, which forces a real comparison instead of the
		// identity shortcut.
		EXPECT_TRUE(Variant(array) == Variant(other));
		Variant(array).stringify();
		Variant(dictionary).stringify();
		EXPECT_FALSE(ec.empty());
	}
	// Five seconds is far above what a walk that gives up early needs, and far below what
	// following all the paths would take.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

	// Each container holds references to itself, so its count cannot reach zero until it is
	// cleared.
	array.clear();
	other.clear();
	dictionary.clear();
}

TEST(Variant, NestingDepthLimitOfTheTextForm) {
	// 101 nested arrays print completely; one more level prints "[...]" innermost.
	auto nest = [](int p_levels) {
		Array inner;
		// The first array counts as level 1, so the loop wraps p_levels - 1 times: nest(1) is "[]"
		// and nest(3) is "[[[]]]".
		for (int i = 1; i < p_levels; i++) {
			Array outer;
			outer.push_back(inner);
			inner = outer;
		}
		return inner;
	};
	ErrorCapture ec;
	const std::string full = variant_text(Variant(nest(101)));
	EXPECT_EQ(ec.count(), 0u);
	EXPECT_EQ(full, std::string(101, '[') + std::string(101, ']'));

	const std::string cut = variant_text(Variant(nest(102)));
	ASSERT_EQ(ec.count(), 1u);
	// The report quotes the source text of the condition, so rewriting that check, even with the
	// same meaning, changes this string.
	EXPECT_EQ(ec.last().error, "Condition \"recursion_count > 100\" is true. Returning: \"[...]\"");
	EXPECT_EQ(ec.last().message, "Maximum array recursion reached!");
	EXPECT_EQ(cut, std::string(101, '[') + "[...]" + std::string(101, ']'));

	// A packed array at the limit still prints: packed arrays do not nest.
	Array holder;
	// This array is level 1 and the loop below adds 99 more, so the packed array is printed at
	// count 100, the last one allowed. Counting its strings as a further level would cut them off.
	holder.push_back(PackedStringArray({ "s" }));
	ec.clear();
	Array deep = holder;
	for (int i = 0; i < 99; i++) {
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	EXPECT_NE(variant_text(Variant(deep)).find("[\"s\"]"), std::string::npos);
	EXPECT_EQ(ec.count(), 0u);
}

/*************************************************************************/
/*  Text form                                                            */
/*************************************************************************/

TEST(Variant, TextForms) {
	// The keys go in as 2, then 1, and the expected text keeps that order, which shows that
	// dictionaries print in insertion order and not sorted.
	Dictionary ordered;
	ordered[2] = true;
	ordered[1] = false;
	Array mixed;
	mixed.push_back(1);
	mixed.push_back("a");
	mixed.push_back(String("q\"uote\nline"));

	// Strings print bare on their own but quoted and escaped inside a container. Floats keep at
	// most 14 decimals, so 1e-20 prints as "0.0" and its negative keeps the sign, while -0.0
	// itself prints without one. A packed float32 element is printed as a double: 0.1f is really
	// 0.100000001490116..., hence "0.10000000149012", whereas a Vector4 component prints as "0.1".
	const struct {
		Variant value;
		const char *text;
	} cases[] = {
		{ Variant(), "<null>" },
		{ true, "true" },
		{ -5, "-5" },
		{ 1.0, "1.0" },
		{ 0.1, "0.1" },
		{ 1.0 / 3.0, "0.33333333333333" },
		{ 123.456, "123.456" },
		{ -0.0, "0.0" },
		{ 1e-20, "0.0" },
		{ -1e-20, "-0.0" },
		{ NaN, "nan" },
		{ -INF, "-inf" },
		{ "plain \"text\"", "plain \"text\"" },
		{ Vector2(1, 2.5f), "(1.0, 2.5)" },
		{ Vector2i(-3, 0), "(-3, 0)" },
		{ Vector3i(1, -2, 3), "(1, -2, 3)" },
		{ Vector4(0.1f, 0, 0, -3), "(0.1, 0.0, 0.0, -3.0)" },
		{ Color(1, 0, 0, 1), "(1.0, 0.0, 0.0, 1.0)" },
		{ RID::from_uint64(5), "RID(5)" },
		{ Array(), "[]" },
		{ Dictionary(), "{  }" },
		{ ordered, "{ 2: true, 1: false }" },
		{ mixed, "[1, \"a\", \"q\\\"uote\\nline\"]" },
		{ PackedFloat32Array({ 0.1f }), "[0.10000000149012]" },
		{ PackedFloat64Array({ 0.1 }), "[0.1]" },
		{ PackedByteArray({ 255, 0 }), "[255, 0]" },
		{ PackedStringArray({ "a", "b" }), "[\"a\", \"b\"]" },
		{ PackedVector2Array({ Vector2(1, 2) }), "[(1.0, 2.0)]" },
		{ PackedColorArray(), "[]" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(variant_text(c.value), c.text);
	}
}

/*************************************************************************/
/*  vformat                                                              */
/*************************************************************************/

TEST(Variant, VformatFormatsAndReportsBadPatterns) {
	EXPECT_EQ(utf8_of(vformat("%d items", 3)), "3 items");
	EXPECT_EQ(utf8_of(vformat("no directives")), "no directives");
	EXPECT_EQ(utf8_of(vformat("%s and %s", "const char", String("String"))), "const char and String");
	EXPECT_EQ(utf8_of(vformat("%c", U'Z')), "Z");
	EXPECT_EQ(utf8_of(vformat("%d/%d", uint64_t(7), int64_t(-8))), "7/-8");
	// 2.25 is exact in binary, so this is a true tie; it goes to the even digit and gives 2.2, not
	// 2.3.
	EXPECT_EQ(utf8_of(vformat("%.1f", 2.25f)), "2.2");

	ErrorCapture ec;
	// A pattern error gives an empty string, never a partly formatted one, and the report names
	// the pattern and the cause.
	EXPECT_EQ(utf8_of(vformat("%s")), "");
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "vformat");
	EXPECT_EQ(ec.last().error, "Condition \"error\" is true. Returning: String()");
	EXPECT_EQ(ec.last().message, "Formatting error in string \"%s\": not enough arguments for format string.");

	EXPECT_EQ(utf8_of(vformat("%s", String("a"), String("b"))), "");
	// The capture was not cleared, so last() picks out the newer of its reports.
	EXPECT_EQ(ec.last().message, "Formatting error in string \"%s\": not all arguments converted during string formatting.");

	// Checks the helper that packs loose arguments into a Vector of Variants: one argument gives
	// one INT element, no arguments give an empty vector.
	const Vector<Variant> made = make_variant_array(7);
	ASSERT_EQ(made.size(), 1);
	EXPECT_EQ(made[0].get_type(), Variant::INT);
	EXPECT_EQ(int(made[0]), 7);
	EXPECT_TRUE(make_variant_array().is_empty());
}

/*************************************************************************/
/*  Hash-map keys                                                        */
/*************************************************************************/

TEST(Variant, AsHashMapKey) {
	// Four separate keys result: NaN, the int 1, the float 1.0 and the string "1". The comparator
	// has to treat NaN as equal to itself; otherwise the entry could never be found again and
	// map[-NaN] would insert another.
	HashMap<Variant, int, VariantHasher, VariantComparator> map;
	map[NaN] = 1;
	map[1] = 2;
	map[1.0] = 3;
	map["1"] = 4;
	EXPECT_EQ(map.size(), 4u);
	EXPECT_EQ(map[-NaN], 1);
	EXPECT_EQ(map[1], 2);
	EXPECT_EQ(map[1.0], 3);
	EXPECT_EQ(map[String("1")], 4);
}

// Written out from the definitions, independently of the engine's hash helpers.
namespace hash_reference {

// Start value for the chains of step() below; text() and wang() do not use it.
constexpr uint32_t SEED = 0x07F07C65;

// Rotates left. p_r must lie between 1 and 31, because a shift by 32 is undefined; the callers use
// 13 and 15.
uint32_t rotl(uint32_t p_x, int p_r) {
	return (p_x << p_r) | (p_x >> (32 - p_r));
}

// Mixes one 32-bit word into the running hash, as a MurmurHash3 round does. The order of the words
// matters, since each round scrambles the result of the one before.
uint32_t step(uint32_t p_h, uint32_t p_k) {
	p_k *= 0xCC9E2D51;
	p_k = rotl(p_k, 15);
	p_k *= 0x1B873593;
	p_h ^= p_k;
	p_h = rotl(p_h, 13);
	return p_h * 5 + 0xE6546B64;
}

// The closing MurmurHash3 mix. It does not add the length, so rows for byte and integer arrays XOR
// the byte count in before calling it.
uint32_t finish(uint32_t p_h) {
	p_h ^= p_h >> 16;
	p_h *= 0x85EBCA6B;
	p_h ^= p_h >> 13;
	p_h *= 0xC2B2AE35;
	p_h ^= p_h >> 16;
	return p_h;
}

// Gives the bits of a float after folding equal values together: both zeros become 0, and NaNs of
// whatever sign or payload become one pattern. Hashing raw bits would separate values that ==
// treats as equal.
uint32_t word(float p_value) {
	if (p_value == 0.0f) {
		return 0;
	}
	if (std::isnan(p_value)) {
		return 0x7FC00000;
	}
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	return bits;
}

// Folds zeros and NaNs as word() does, then mixes the low half before the high half. Nothing is
// finalised here, so callers add finish() where the engine does.
uint32_t step_double(uint32_t p_h, double p_value) {
	uint64_t bits = 0;
	if (std::isnan(p_value)) {
		bits = 0x7FF8000000000000ULL;
	} else if (p_value != 0.0) {
		memcpy(&bits, &p_value, 8);
	}
	return step(step(p_h, uint32_t(bits)), uint32_t(bits >> 32));
}

// Reduces a 64-bit integer to 32 bits. The multiplications stand for shifts and adds: 21 is 1 + 4
// + 16 and 65 is 1 + 64. Wrapping on overflow is wanted and well defined for unsigned numbers.
uint32_t wang(uint64_t p_x) {
	p_x = (~p_x) + (p_x << 18);
	p_x ^= p_x >> 31;
	p_x *= 21;
	p_x ^= p_x >> 11;
	p_x *= 65;
	p_x ^= p_x >> 22;
	return uint32_t(p_x);
}

// One step per component in the order given, then the final mix. Packed arrays of vectors fit this
// form too, because their components are hashed as one flat run.
uint32_t floats(std::initializer_list<float> p_components) {
	uint32_t h = SEED;
	for (float f : p_components) {
		h = step(h, word(f));
	}
	return finish(h);
}

uint32_t ints(std::initializer_list<int32_t> p_components) {
	uint32_t h = SEED;
	for (int32_t i : p_components) {
		// The cast keeps the two's complement bits, so -2 is mixed as 0xFFFFFFFE.
		h = step(h, uint32_t(i));
	}
	return finish(h);
}

// Multiplies by 33 and adds each byte: "a" gives 5381 * 33 + 97 = 177670. Working on bytes matches
// a hash over characters for the plain ASCII used in these rows.
uint32_t text(const char *p_text) {
	uint32_t h = 5381;
	for (const char *c = p_text; *c; c++) {
		h = h * 33 + uint8_t(*c);
	}
	return h;
}

} // namespace hash_reference

TEST(Variant, HashOfEveryKindOfValue) {
	namespace ref = hash_reference;
	Transform2D transform(1, 2, 3, 4, 5, 6);
	Basis basis;
	// The negative zero is there to show that the basis row hashes as { 1, 0, 2 }.
	basis.rows[0] = Vector3(1, -0.0f, 2);
	// The low half is 2 and the high half is 0x80000001, so the signal row can tell which half is
	// mixed first and whether the top bit survives.
	const uint64_t signal_id = 0x8000000100000002ULL;
	// The fifth byte does not fill a word. It is multiplied and rotated like a full word, then
	// XORed in without the rest of step().
	const uint32_t byte_tail_k = ref::rotl(5u * 0xCC9E2D51, 15) * 0x1B873593;
	Object *object = memnew(Object);

	// The kinds differ in how they end: a float and a signal skip finish(), byte and integer
	// arrays XOR in their length in bytes (4 for one int32, 8 for one int64), and float arrays add
	// no length. Empty packed arrays use fixed numbers instead of an empty chain.
	const struct {
		Variant value;
		uint32_t hash;
		const char *what;
	} cases[] = {
		{ 42, ref::wang(42), "int" },
		{ -1, ref::wang(~0ULL), "negative int" },
		{ ::RID::from_uint64(7), ref::wang(7), "rid" },
		{ object, ref::wang(uint64_t(uintptr_t(object))), "object by its pointer" },
		{ 1.5, ref::step_double(ref::SEED, 1.5), "float, not finalised" },
		{ -0.0, 546098158u, "negative zero" },
		{ "abc", ref::text("abc"), "string" },
		{ StringName("abc"), ref::text("abc"), "name" },
		{ StringName(), 5381u, "empty name" },
		{ NodePath(), 0u, "empty path" },
		{ Vector2(1, -0.0f), ref::floats({ 1, 0 }), "vector2" },
		{ Vector3i(1, -2, 3), ref::ints({ 1, -2, 3 }), "vector3i" },
		{ Vector4(1, 2, 3, float(NaN)), ref::floats({ 1, 2, 3, float(NaN) }), "vector4 with NaN" },
		{ Rect2(1, 2, 3, 4), ref::floats({ 1, 2, 3, 4 }), "rect2: position, then size" },
		{ Rect2i(1, 2, 3, 4), ref::ints({ 1, 2, 3, 4 }), "rect2i" },
		{ Plane(Vector3(0, 1, 0), 5), ref::floats({ 0, 1, 0, 5 }), "plane: normal, then distance" },
		{ Quaternion(), ref::floats({ 0, 0, 0, 1 }), "quaternion" },
		{ Color(0.5, 0.25, 1, 1), ref::floats({ 0.5, 0.25, 1, 1 }), "color" },
		{ transform, ref::floats({ 1, 2, 3, 4, 5, 6 }), "transform2d" },
		{ ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), ref::floats({ 1, 2, 3, 4, 5, 6 }), "aabb" },
		{ basis, ref::floats({ 1, 0, 2, 0, 1, 0, 0, 0, 1 }), "basis" },
		{ Transform3D(Basis(), Vector3(7, 8, 9)), ref::floats({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9 }), "transform3d" },
		{ Projection(), ref::floats({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }), "projection" },
		{ Callable(ObjectID(uint64_t(5)), StringName("run")), ref::finish(ref::step(ref::step(ref::text("run"), 5), 0)), "callable: its own hash" },
		{ Signal(ObjectID(signal_id), StringName("pressed")), ref::step(ref::step(ref::text("pressed"), 2), 0x80000001), "signal, not finalised" },
		{ PackedByteArray({ 1, 2, 3, 4, 5 }), ref::finish((ref::step(ref::SEED, 0x04030201) ^ byte_tail_k) ^ 5), "bytes with a tail" },
		{ PackedInt32Array({ -2 }), ref::finish(ref::step(ref::SEED, 0xFFFFFFFE) ^ 4), "int32 elements" },
		{ PackedInt64Array({ -1 }), ref::finish(ref::step(ref::step(ref::SEED, ~0u), ~0u) ^ 8), "int64 elements" },
		{ PackedFloat32Array({ -0.0f, 2 }), ref::floats({ 0, 2 }), "float32 elements" },
		{ PackedFloat64Array({ 0.5, NaN }), ref::finish(ref::step_double(ref::step_double(ref::SEED, 0.5), NaN)), "float64 elements" },
		{ PackedStringArray({ "a", "b" }), ref::finish(ref::step(ref::step(ref::SEED, ref::text("a")), ref::text("b"))), "string elements" },
		{ PackedVector2Array({ Vector2(1, 2), Vector2(float(NaN), 0) }), ref::floats({ 1, 2, float(NaN), 0 }), "vector2 elements" },
		{ PackedColorArray({ Color(1, 0, 0, 1) }), ref::floats({ 1, 0, 0, 1 }), "color elements" },
		{ PackedInt32Array(), 546098158u, "empty int32" },
		{ PackedVector4Array(), 133200997u, "empty vector4" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.value.hash(), c.hash) << c.what;
		EXPECT_EQ(c.value.recursive_hash(7), c.hash) << c.what; // Only containers use the depth.
	}
	memdelete(object);
}

TEST(Variant, StringAndNameMeetAsOneKeyOnly) {
	const Variant string = "abc";
	const Variant name = StringName("abc");
	EXPECT_FALSE(string == name);
	EXPECT_TRUE(string != name);
	EXPECT_TRUE(StringLikeVariantComparator::compare(string, name));
	EXPECT_TRUE(StringLikeVariantComparator::compare(name, string));
	EXPECT_FALSE(StringLikeVariantComparator::compare(name, Variant("abd")));
	EXPECT_TRUE(StringLikeVariantComparator::compare(Variant(""), Variant(StringName())));
	EXPECT_TRUE(StringLikeVariantComparator::compare(Variant(NaN), Variant(NaN)));
	EXPECT_FALSE(StringLikeVariantComparator::compare(Variant(1), Variant(1.0)));
	// The string-like comparator accepts a string and a name as one key, so their hashes must
	// agree too. If they did not, the map lookup below would search the wrong place and miss the
	// entry.
	EXPECT_EQ(string.hash(), name.hash());

	HashMap<Variant, int, VariantHasher, StringLikeVariantComparator> map;
	map[string] = 1;
	EXPECT_EQ(map.size(), 1u);
	// has() comes first because map[name] would insert a new entry for a missing key.
	ASSERT_TRUE(map.has(name));
	EXPECT_EQ(map[name], 1);
}

TEST(Variant, StringLikeOrder) {
	// Strings and names are compared by text and other pairs by type number first. StringName is
	// type 21 and String is 4, so ordering name "b" against string "c" by type would give false,
	// while the text gives true. Pairs of one type with no order answer false both ways, which
	// makes them equivalent in a sort.
	const struct {
		Variant a, b;
		bool before;
		const char *what;
	} cases[] = {
		{ "ab", "abc", true, "a proper beginning first" },
		{ "abc", "ab", false, "a proper beginning first" },
		{ "B", "a", true, "code point order" },
		{ "a", "B", false, "code point order" },
		{ StringName("b"), "c", true, "name against string, by text" },
		{ "b", StringName("a"), false, "string against name, by text" },
		{ StringName("zebra"), StringName("apple"), false, "two names by text, not identity" },
		{ StringName("apple"), StringName("zebra"), true, "two names by text, not identity" },
		{ StringName(), "", false, "the empty name is the empty text" },
		{ StringName(), "a", true, "the empty name is the empty text" },
		{ "a", String(U"\U0001F600"), true, "unsigned code points" },
		{ 5, "a", true, "int before string by type" },
		{ "a", 5, false, "int before string by type" },
		{ 9, 1.5, true, "int before float by type" },
		{ 1, 2, true, "one type: the operator" },
		{ 2, 1, false, "one type: the operator" },
		{ Color(), Color(1, 1, 1), false, "one type without an order" },
		{ Color(1, 1, 1), Color(), false, "one type without an order" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(StringLikeVariantOrder::compare(c.a, c.b), c.before) << c.what;
	}
}

TEST(Variant, OrderByTypeThenByValue) {
	EXPECT_TRUE(Variant(5) < Variant(1.0)); // INT before FLOAT, whatever the values.
	EXPECT_FALSE(Variant(1.0) < Variant(5));
	// Nil is type 0 and bool is type 1, so nil comes first even though both would count as zero.
	EXPECT_TRUE(Variant() < Variant(false));
	EXPECT_TRUE(Variant(1) < Variant(2));
	EXPECT_FALSE(Variant(2) < Variant(1));
	EXPECT_TRUE(Variant("a") < Variant("b"));
	EXPECT_FALSE(Variant(NaN) < Variant(NaN));
	// Types without an order answer false both ways.
	EXPECT_FALSE(Variant(Color()) < Variant(Color(1, 1, 1)));
	EXPECT_FALSE(Variant(Color(1, 1, 1)) < Variant(Color()));
	EXPECT_FALSE(Variant() < Variant());

	EXPECT_TRUE(Variant(1) != Variant(1.0)); // Different types.
	EXPECT_FALSE(Variant("a") != Variant("a"));
	// The same pair of values is unequal here and equal in the next line: != follows the IEEE rule
	// for NaN components, == treats them as matching.
	EXPECT_TRUE(Variant(Vector2(float(NaN), 0)) != Variant(Vector2(float(NaN), 0)));
	EXPECT_TRUE(Variant(Vector2(float(NaN), 0)) == Variant(Vector2(float(NaN), 0)));
	EXPECT_FALSE(Variant() != Variant());
}

TEST(Variant, IdentityComparesBodies) {
	Array a;
	a.push_back(1);
	Array b;
	b.push_back(1);
	// Equality walks the elements, while identity asks whether both sides hold the same body. The
	// two arrays therefore match the first and fail the second.
	EXPECT_TRUE(Variant(a) == Variant(b));
	EXPECT_FALSE(Variant(a).identity_compare(b));
	EXPECT_TRUE(Variant(a).identity_compare(a));

	Dictionary d1;
	Dictionary d2;
	EXPECT_TRUE(Variant(d1) == Variant(d2));
	EXPECT_FALSE(Variant(d1).identity_compare(d2));

	const Variant packed = PackedInt32Array({ 1, 2 });
	const Variant shared = packed;
	EXPECT_TRUE(packed.identity_compare(shared));
	EXPECT_FALSE(packed.identity_compare(Variant(PackedInt32Array({ 1, 2 }))));
	const Variant nan_floats = PackedFloat32Array({ float(NaN) });
	// A shared holder settles identity at once, so the NaN inside does not matter.
	EXPECT_TRUE(nan_floats.identity_compare(nan_floats));

	Object *object = memnew(Object);
	EXPECT_TRUE(Variant(object).identity_compare(Variant(object)));
	memdelete(object);

	// Strings have no identity of their own: two built separately still match, because their
	// values are compared.
	EXPECT_TRUE(Variant("x").identity_compare(Variant(String("x"))));
	EXPECT_TRUE(Variant(NaN).identity_compare(Variant(NaN)));
	EXPECT_FALSE(Variant(1).identity_compare(Variant(1.0)));
}

// An array nested `p_levels` deep (the outermost is level 1), with an int at the bottom.
static Array nested_arrays(int p_levels) {
	Array bottom;
	bottom.push_back(7);
	Array outer = bottom;
	// Wraps p_levels - 1 times: 1 gives [7] and 3 gives [[[7]]].
	for (int i = 1; i < p_levels; i++) {
		Array wrap;
		wrap.push_back(outer);
		outer = wrap;
	}
	return outer;
}

TEST(Variant, NestingDepthOfComparisonAndHashing) {
	{
		// Level k is compared at depth 2k - 1: level 50 still compares, level 51 stops.
		ErrorCapture ec;
		// Both sides are built separately, so the walk really goes down. Level 50 sits at depth
		// 99, inside the limit of 100; level 51 sits at 101, is reported, and counts as equal.
		EXPECT_TRUE(Variant(nested_arrays(50)) == Variant(nested_arrays(50)));
		EXPECT_TRUE(ec.empty());
		EXPECT_TRUE(Variant(nested_arrays(51)) == Variant(nested_arrays(51)));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Max recursion reached");
	}
	{
		// Level k is hashed at depth k - 1: level 101 still hashes, level 102 stops.
		ErrorCapture ec;
		// Different hashes for 101 and 100 levels show that the innermost level still takes part.
		// It is hashed at depth 100, while level 102 would need depth 101.
		EXPECT_NE(Variant(nested_arrays(101)).hash(), Variant(nested_arrays(100)).hash());
		EXPECT_TRUE(ec.empty());
		Variant(nested_arrays(102)).hash();
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Max recursion reached");
	}
}

/*************************************************************************/
/*  Storage of every type                                                */
/*************************************************************************/

TEST(Variant, DefaultNilZeroesItsPaddingToo) {
	// Built over dirty memory, every one of the 24 bytes of a nil is zero.
	alignas(Variant) unsigned char storage[sizeof(Variant)];
	// The dirty fill makes a byte the constructor leaves untouched visible as 0xAB instead of zero
	// by luck.
	memset(storage, 0xAB, sizeof(storage));
	Variant *nil = new (storage) Variant();
	for (size_t i = 0; i < sizeof(Variant); i++) {
		EXPECT_EQ(storage[i], 0) << "byte " << i;
	}
	// The object was placed in a plain array, so its destructor has to be called by hand before
	// the storage is reused.
	nil->~Variant();

	// A value constructor clears the payload bytes its value does not use as well.
	memset(storage, 0xAB, sizeof(storage));
	Variant *flag = new (storage) Variant(true);
	EXPECT_EQ(storage[8], 1);
	// Bytes 0 to 3 hold the type number and are skipped. Bytes 4 to 7 are padding, and the payload
	// starts at byte 8, where the bool sits.
	for (size_t i = 4; i < sizeof(Variant); i++) {
		if (i != 8) {
			EXPECT_EQ(storage[i], 0) << "byte " << i;
		}
	}
	flag->~Variant();
}

TEST(Variant, MathValuesRoundTrip) {
	const Rect2 rect(1, 2, 3, 4);
	const Rect2i recti(-1, -2, 3, 4);
	const Plane plane(Vector3(0, 1, 0), 2);
	const Quaternion quat(0, 0, 0.6f, 0.8f);
	Transform2D t2d;
	t2d.columns[0] = Vector2(1, 2);
	t2d.columns[2] = Vector2(5, 6);
	const AABB box(Vector3(1, 2, 3), Vector3(4, 5, 6));
	Basis basis;
	basis.rows[1] = Vector3(7, 8, 9);
	const Transform3D t3d(basis, Vector3(10, 11, 12));

	struct Case {
		Variant value;
		Variant::Type type;
	};
	// The checks after the loop pick rows by position, so a new row belongs at the end.
	const Case cases[] = {
		{ rect, Variant::RECT2 },
		{ recti, Variant::RECT2I },
		{ plane, Variant::PLANE },
		{ quat, Variant::QUATERNION },
		{ t2d, Variant::TRANSFORM2D },
		{ box, Variant::AABB },
		{ basis, Variant::BASIS },
		{ t3d, Variant::TRANSFORM3D },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.get_type(), c.type) << utf8_of(Variant::get_type_name(c.type));
	}
	EXPECT_EQ(Rect2(cases[0].value), rect);
	EXPECT_EQ(Rect2i(cases[1].value), recti);
	EXPECT_EQ(Plane(cases[2].value), plane);
	EXPECT_EQ(Quaternion(cases[3].value), quat);
	EXPECT_EQ(Transform2D(cases[4].value), t2d);
	EXPECT_EQ(AABB(cases[5].value), box);
	EXPECT_EQ(Basis(cases[6].value), basis);
	EXPECT_EQ(Transform3D(cases[7].value), t3d);

	// Plane and AABB convert from no other type.
	EXPECT_EQ(Plane(Variant(rect)), Plane());
	// A Transform3D does not fit an AABB, so the default box comes back without a failure.
	EXPECT_EQ(AABB(Variant(t3d)), AABB());
	// Rectangles convert into each other: integers truncate toward zero.
	EXPECT_EQ(Rect2i(Variant(Rect2(1.9f, -1.9f, 2.5f, 3.5f))), Rect2i(1, -1, 2, 3));
	EXPECT_EQ(Rect2(Variant(recti)), Rect2(-1, -2, 3, 4));
}

TEST(Variant, TransformConversions) {
	Transform2D t2d;
	t2d.columns[0] = Vector2(1, 2);
	t2d.columns[1] = Vector2(3, 4);
	t2d.columns[2] = Vector2(5, 6);
	const Transform3D t3d = Variant(t2d);
	// The 2D transform stores columns and the basis stores rows, so the numbers are transposed:
	// columns (1, 2) and (3, 4) become rows (1, 3, 0) and (2, 4, 0). The third column is the
	// origin, and z keeps its identity row.
	EXPECT_EQ(t3d.basis.rows[0], Vector3(1, 3, 0));
	EXPECT_EQ(t3d.basis.rows[1], Vector3(2, 4, 0));
	EXPECT_EQ(t3d.basis.rows[2], Vector3(0, 0, 1));
	EXPECT_EQ(t3d.origin, Vector3(5, 6, 0));
	EXPECT_EQ(Transform2D(Variant(t3d)), t2d);

	// A quarter turn about z as a quaternion, a basis and a transform.
	const Quaternion quarter(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
	const Basis rotation = Variant(quarter);
	Basis expected;
	expected.set_quaternion(quarter);
	EXPECT_EQ(rotation, expected);
	EXPECT_EQ(Transform3D(Variant(quarter)), Transform3D(expected, Vector3()));
	EXPECT_EQ(Transform3D(Variant(expected)), Transform3D(expected, Vector3()));
	// The conversion reads the rotation alone; the origin (1, 2, 3) is dropped.
	EXPECT_EQ(Quaternion(Variant(Transform3D(expected, Vector3(1, 2, 3)))), expected.get_quaternion());

	// Types with no transform give the identity.
	EXPECT_EQ(Transform2D(Variant(5)), Transform2D());
	// A Transform2D converts to a Transform3D, as above, but not directly to a Basis or a
	// Quaternion; both come back as the identity.
	EXPECT_EQ(Basis(Variant(t2d)), Basis());
	EXPECT_EQ(Quaternion(Variant(t2d)), Quaternion());
	EXPECT_EQ(Transform3D(Variant("x")), Transform3D());
}

TEST(Variant, PooledValuesAreCopiedDeep) {
	EXPECT_EQ(Variant::Pools::_bucket_small.get_page_size(), 4096u);
	EXPECT_EQ(Variant::Pools::_bucket_medium.get_page_size(), 4096u);
	EXPECT_EQ(Variant::Pools::_bucket_large.get_page_size(), 4096u);
	// The block types name themselves in the pools' leak reports at exit.
	EXPECT_STREQ(typeid(Variant::Pools::BucketSmall).name(), "N7Variant5Pools11BucketSmallE");
	// The expected strings are compiler type names in which each part follows its length: 7 for
	// Variant, 5 for Pools, 12 for BucketMedium. Renaming or moving a block type changes them.
	EXPECT_STREQ(typeid(Variant::Pools::BucketMedium).name(), "N7Variant5Pools12BucketMediumE");
	EXPECT_STREQ(typeid(Variant::Pools::BucketLarge).name(), "N7Variant5Pools11BucketLargeE");

	Transform2D moved;
	moved.columns[2] = Vector2(9, 9);
	const Variant first = Transform2D();
	Variant copy = first;
	// The assignment reuses the block `copy` already has. If the copy above had shared the block
	// of `first`, this write would change `first` as well.
	copy = moved; // Same type: written into the copy's own block.
	EXPECT_EQ(Transform2D(first), Transform2D());
	EXPECT_EQ(Transform2D(copy), moved);

	Variant medium = Transform3D(Basis(), Vector3(1, 2, 3));
	Variant medium_copy = medium;
	medium = Transform3D();
	EXPECT_EQ(Transform3D(medium_copy).origin, Vector3(1, 2, 3));

	// A changing pooled value survives assignment to itself and a move into itself.
	Variant self = AABB(Vector3(1, 1, 1), Vector3(2, 2, 2));
	const Variant &same = self;
	// With one object on both sides, freeing the old block before reading the new value would lose
	// the box.
	self = same;
	Variant &alias = self;
	self = std::move(alias);
	EXPECT_EQ(AABB(self), AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)));

	// Many values at once take and return blocks without mixing them up.
	Vector<Variant> values;
	// Each basis carries its index in rows[0].x, so a block handed out twice would show up as a
	// wrong number.
	for (int i = 0; i < 5000; i++) {
		values.push_back(Basis(Vector3(float(i), 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)));
	}
	// Steps of 997 sample six entries, from 0 to 4985, spread over the whole range.
	for (int i = 0; i < 5000; i += 997) {
		EXPECT_EQ(Basis(values[i]).rows[0].x, float(i));
	}
	values.clear();
}

TEST(Variant, MovingIntoItselfKeepsEveryKindOfValue) {
	Array array;
	array.push_back(1);
	// The values are stored in different ways: a string buffer, a pooled transform, an array body,
	// a packed array holder and a name. Self-move has to hold for each of them.
	Variant values[] = { Variant(String("text")), Variant(Transform3D(Basis(), Vector3(1, 2, 3))), Variant(array),
		Variant(PackedInt32Array({ 1, 2 })), Variant(StringName("name")) };
	for (Variant &value : values) {
		// A separate copy taken before the move is what the value is compared with afterwards.
		const Variant before = value;
		Variant &alias = value;
		value = std::move(alias);
		EXPECT_EQ(value.get_type(), before.get_type());
		EXPECT_TRUE(value == before) << variant_text(before);
	}
}

TEST(Variant, ZeroAndIsZeroOfTheMathTypes) {
	struct Case {
		Variant zero;
		Variant nonzero;
	};
	Transform2D moved2d;
	moved2d.columns[2] = Vector2(0, 1);
	// Zero means the default value, so the identity counts as zero for rotations and transforms.
	// An all-zero Quaternion or Basis is therefore listed as nonzero.
	const Case cases[] = {
		{ Rect2(), Rect2(0, 0, 0, 1) },
		{ Rect2i(), Rect2i(0, 1, 0, 0) },
		{ Plane(), Plane(Vector3(), 1) },
		{ Quaternion(), Quaternion(0, 0, 0, 0) },
		{ Transform2D(), moved2d },
		{ AABB(), AABB(Vector3(), Vector3(0, 0, 1)) },
		{ Basis(), Basis(Vector3(), Vector3(), Vector3()) },
		{ Transform3D(), Transform3D(Basis(), Vector3(0, 0, 1)) },
	};
	for (const Case &c : cases) {
		const std::string name = utf8_of(Variant::get_type_name(c.zero.get_type()));
		EXPECT_TRUE(c.zero.is_zero()) << name;
		EXPECT_FALSE(c.nonzero.is_zero()) << name;
		// Conversion to bool is the opposite of is_zero(), so even an all-zero Basis counts as
		// true.
		EXPECT_TRUE(c.nonzero) << name;
		Variant zeroed = c.nonzero;
		// zero() has to write to the storage of this copy alone; the check of the source at the
		// end of the loop would catch a shared block.
		zeroed.zero();
		EXPECT_EQ(zeroed.get_type(), c.zero.get_type()) << name;
		EXPECT_TRUE(zeroed.is_zero()) << name;
		EXPECT_FALSE(c.nonzero.is_zero()) << name; // The source kept its own value.
	}
	EXPECT_TRUE(Variant(Rect2(-0.0f, 0, 0, 0)).is_zero());
	EXPECT_FALSE(Variant(Quaternion(0, 0, 0, NAN)).is_zero());
}

TEST(Variant, ZeroOfCallablesAndSignals) {
	Object *object = memnew(Object);
	Variant callable = Callable(object, StringName("method"));
	Variant signal = Signal(object, StringName("changed"));
	EXPECT_EQ(callable.get_type(), Variant::CALLABLE);
	EXPECT_EQ(signal.get_type(), Variant::SIGNAL);
	EXPECT_FALSE(callable.is_zero());
	EXPECT_FALSE(signal.is_zero());
	// A method on the null id, or a signal with no name, is not zero either.
	EXPECT_FALSE(Variant(Callable(ObjectID(), StringName("method"))).is_zero());
	// Both parts must be empty: a live id with no name is not zero, just as a name on the null id
	// is not.
	EXPECT_FALSE(Variant(Signal(object->get_instance_id(), StringName())).is_zero());

	callable.zero();
	signal.zero();
	// zero() resets the content and keeps the type, unlike clear(), which leaves a nil.
	EXPECT_EQ(callable.get_type(), Variant::CALLABLE);
	EXPECT_TRUE(callable.is_zero());
	EXPECT_TRUE(Callable(callable).is_null());
	EXPECT_TRUE(signal.is_zero());
	EXPECT_TRUE(Variant(Callable()).is_zero());
	EXPECT_TRUE(Variant(Signal()).is_zero());
	memdelete(object);
}

TEST(Variant, VectorsOfPlanesFacesAndNames) {
	Vector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), 1));
	planes.push_back(Plane(Vector3(0, 1, 0), 2));
	const Variant plane_array = planes;
	// Planes have no packed array type of their own, so the vector turns into a general Array with
	// one PLANE Variant per element.
	ASSERT_EQ(plane_array.get_type(), Variant::ARRAY);
	const Array as_array = plane_array;
	ASSERT_EQ(as_array.size(), 2);
	EXPECT_EQ(as_array[1].get_type(), Variant::PLANE);
	EXPECT_EQ(Plane(as_array[1]), Plane(Vector3(0, 1, 0), 2));

	Vector<Face3> faces;
	faces.push_back(Face3(Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0)));
	faces.push_back(Face3(Vector3(4, 0, 0), Vector3(5, 0, 0), Vector3(6, 0, 0)));
	const Variant points = faces;
	ASSERT_EQ(points.get_type(), Variant::PACKED_VECTOR3_ARRAY);
	const PackedVector3Array point_array = points;
	// Faces are flattened to three points each, so two faces give six points and vertex v of face
	// f lands at index 3f + v. The x values 1 to 6 follow that order.
	ASSERT_EQ(point_array.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(point_array[i], Vector3(float(i + 1), 0, 0));
	}
	// An empty vector still picks the type from its element type, since there is no element to
	// look at.
	EXPECT_EQ(Variant(Vector<Face3>()).get_type(), Variant::PACKED_VECTOR3_ARRAY);

	Vector<StringName> names;
	names.push_back(StringName("a"));
	names.push_back(StringName());
	const PackedStringArray texts = Variant(names);
	ASSERT_EQ(texts.size(), 2);
	EXPECT_EQ(texts[0], String("a"));
	// The empty name turns into an empty string and keeps its place, so the indexes of the two
	// lists still match.
	EXPECT_EQ(texts[1], String(""));
}

TEST(Variant, RegistrationFillsTheTypeNameLookup) {
	// Registration runs at start-up; running it again changes nothing.
	Variant::register_types();
	EXPECT_EQ(Variant::get_type_by_name("int"), Variant::INT);
	EXPECT_EQ(Variant::get_type_by_name("PackedVector4Array"), Variant::PACKED_VECTOR4_ARRAY);
	EXPECT_EQ(Variant::get_type_by_name("Int"), Variant::VARIANT_MAX);
	// Names are matched whole, so a trailing space makes the name unknown.
	EXPECT_EQ(Variant::get_type_by_name("int "), Variant::VARIANT_MAX);
	EXPECT_EQ(Variant::get_type_by_name(""), Variant::VARIANT_MAX);
}

TEST(Variant, ProjectionTakesALargeBlock) {
	Projection lens;
	lens.columns[0] = Vector4(2, 0, 0, 0);
	lens.columns[3] = Vector4(1, 2, 3, 1);
	Variant value = lens;
	ASSERT_EQ(value.get_type(), Variant::PROJECTION);
	EXPECT_TRUE(Projection(value) == lens);

	// Copies are deep: changing one leaves the other.
	Variant copy = value;
	// The types match, so this is the case where a new value is written over an existing block;
	// `value` must keep its own.
	copy = Projection();
	EXPECT_TRUE(Projection(value) == lens);
	// The default Projection is the identity, and that is what counts as zero for this type.
	EXPECT_TRUE(copy.is_zero());
	EXPECT_FALSE(value.is_zero());
	value.zero();
	EXPECT_EQ(value.get_type(), Variant::PROJECTION);
	EXPECT_TRUE(Projection(value) == Projection());

	// Conversions with the 3D transforms go through the matrix's own constructor and cast.
	const Transform3D moved(Basis(), Vector3(4, 5, 6));
	EXPECT_TRUE(Projection(Variant(moved)) == Projection(moved));
	EXPECT_EQ(Transform3D(Variant(Projection(moved))), moved);
	// A Basis converts too, taken as a transform without an origin, so the identity basis gives
	// the identity matrix.
	EXPECT_TRUE(Projection(Variant(Basis())) == Projection());
	// Types with no matrix meaning give the identity, not an all-zero matrix.
	EXPECT_TRUE(Projection(Variant("text")) == Projection());
	Transform2D shifted;
	shifted.columns[2] = Vector2(1, 2);
	// A 2D transform is carried through its 3D form, so the offset (1, 2) becomes the origin (1,
	// 2, 0).
	EXPECT_TRUE(Projection(Variant(shifted)) == Projection(Transform3D(Basis(), Vector3(1, 2, 0))));
}
