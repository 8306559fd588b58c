/*
 * Checks access to the parts of a Variant by integer index, for vectors, matrices, strings,
 * arrays, packed arrays and dictionaries. The checked get_indexed and set_indexed answer through
 * two flags, valid and oob; the validated function pointers answer through oob alone; the raw ones
 * have no flag and report an error instead. Tables of cases cover conversion, negative indices and
 * which refusal wins when both index and value are wrong. Separate tests cover sharing between
 * copies, read-only and typed containers, and the two pointer forms.
 */
#include "core/variant/variant.h"

#include "core/variant/dictionary.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

TEST(VariantSetGetIndexed, ElementTypes) {
	struct Case {
		Variant::Type type;
		Variant::Type element;
	};
	// NIL has two meanings here: ARRAY and DICTIONARY can hold elements of differing types, while
	// AABB and BOOL have no indexed access. The element type cannot tell these apart; a null
	// indexed getter can, as checked below for RECT2.
	const Case cases[] = {
		{ Variant::COLOR, Variant::FLOAT },
		{ Variant::TRANSFORM2D, Variant::VECTOR2 },
		{ Variant::VECTOR3I, Variant::INT },
		{ Variant::STRING, Variant::STRING },
		{ Variant::PACKED_BYTE_ARRAY, Variant::INT },
		{ Variant::PACKED_FLOAT32_ARRAY, Variant::FLOAT },
		{ Variant::PACKED_COLOR_ARRAY, Variant::COLOR },
		{ Variant::ARRAY, Variant::NIL },
		{ Variant::DICTIONARY, Variant::NIL },
		{ Variant::AABB, Variant::NIL },
		{ Variant::BOOL, Variant::NIL },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Variant::get_indexed_element_type(c.type), c.element) << variant_type_name(c.type);
	}
	int indexable = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		// The comparison adds 1 for each type that has a getter and 0 otherwise, so the sum counts
		// the indexable types.
		indexable += Variant::get_member_ptr_indexed_getter(Variant::Type(t)) != nullptr;
	}
	EXPECT_EQ(indexable, 24);
	EXPECT_EQ(Variant::get_member_ptr_indexed_getter(Variant::RECT2), nullptr);
	EXPECT_NE(Variant::get_member_ptr_indexed_getter(Variant::PACKED_BYTE_ARRAY), nullptr);

	const std::function<void()> out_of_range[] = {
		[] { EXPECT_EQ(Variant::get_indexed_element_type(Variant::VARIANT_MAX), Variant::VARIANT_MAX); },
		[] { EXPECT_EQ(Variant::get_member_validated_indexed_setter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_validated_indexed_getter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_ptr_indexed_setter(Variant::VARIANT_MAX), nullptr); },
		[] { EXPECT_EQ(Variant::get_member_ptr_indexed_getter(Variant::VARIANT_MAX), nullptr); },
	};
	for (const auto &call : out_of_range) {
		ErrorCapture errors;
		call();
		// The report is read on the next line, so the test stops here if there is none.
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39).");
	}
}

TEST(VariantSetGetIndexed, Reads) {
	struct Case {
		const char *what;
		Variant base;
		int64_t index;
		bool oob;
		Variant expected;
	};
	// Sequences add their size to a negative index once: in "abc", -1 becomes 2 and reads "c",
	// while -4 becomes -1 and stays out of range. Fixed-size types refuse every negative index.
	// The two extreme 64-bit values check that the index is not cut to 32 bits, where INT64_MIN
	// would turn into 0 and INT64_MAX into -1, both of them valid for a single element.
	const Case cases[] = {
		{ "Vector3 at 2", Vector3(1, 2, 3), 2, false, 3.0 },
		{ "Vector3 at 3", Vector3(1, 2, 3), 3, true, Variant() },
		{ "Vector3 at -1: fixed sizes take no negative index", Vector3(1, 2, 3), -1, true, Variant() },
		{ "Vector2i at INT64_MIN", Vector2i(), INT64_MIN, true, Variant() },
		{ "Transform2D at 2 is the origin", Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(5, 6)), 2, false, Vector2(5, 6) },
		{ "Basis at 0 is the first column", Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), 0, false, Vector3(1, 4, 7) },
		{ "Color at 3", Color(0, 0, 0, 0.5), 3, false, 0.5 },
		{ "String at -1", "abc", -1, false, "c" },
		{ "String at -4", "abc", -4, true, Variant() },
		{ "String at 3", "abc", 3, true, Variant() },
		{ "PackedInt32Array at -1", PackedInt32Array({ 1, 2, -3 }), -1, false, -3 },
		{ "PackedInt32Array at -3", PackedInt32Array({ 1, 2, -3 }), -3, false, 1 },
		{ "PackedInt32Array at -4", PackedInt32Array({ 1, 2, -3 }), -4, true, Variant() },
		{ "PackedInt32Array at INT64_MIN", PackedInt32Array({ 1 }), INT64_MIN, true, Variant() },
		{ "PackedByteArray is unsigned", PackedByteArray({ 255 }), 0, false, 255 },
		{ "PackedFloat32Array widens", PackedFloat32Array({ 0.1f }), 0, false, double(0.1f) },
		{ "an empty packed array", PackedVector2Array(), 0, true, Variant() },
		{ "Array at -2", array_of({ 1, "two", 3 }), -2, false, "two" },
		{ "Array at INT64_MAX", array_of({ 1 }), INT64_MAX, true, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// In this table a read is valid exactly when it is not out of range. Both flags start as
		// the opposite of the expected answer, so a flag left unwritten fails the row.
		bool valid = c.oob;
		bool oob = !c.oob;
		const Variant read = c.base.get_indexed(c.index, valid, oob);
		EXPECT_EQ(oob, c.oob);
		EXPECT_EQ(valid, !c.oob);
		EXPECT_EQ(read.get_type(), c.expected.get_type());
		EXPECT_TRUE(read.hash_compare(c.expected)) << variant_text(read);
	}

	bool valid = true;
	bool oob = true;
	EXPECT_EQ(Variant(true).get_indexed(0, valid, oob).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	// Both flags are false together only in this case, which lets a caller tell a type that cannot
	// be indexed from an index that missed.
	EXPECT_FALSE(oob) << "a type without indexed access is no out-of-bounds case";
}

TEST(VariantSetGetIndexed, Writes) {
	struct Case {
		const char *what;
		Variant base;
		int64_t index;
		Variant value;
		bool valid;
		bool oob;
		Variant after;
	};
	// When index and value are both wrong, the flags show which was checked first. Number elements
	// look at the index first and set oob; the vector elements of Transform2D and
	// PackedVector2Array look at the value first and leave oob false. Bytes keep the low 8 bits:
	// 300 - 256 = 44, and -1 becomes 255. PackedStringArray and String take only a String, not a
	// StringName.
	const Case cases[] = {
		{ "Vector2i from 3.99", Vector2i(), 0, 3.99, true, false, Vector2i(3, 0) },
		{ "Vector2i from -3.99", Vector2i(), 0, -3.99, true, false, Vector2i(-3, 0) },
		{ "Vector2i from 2^32 + 1", Vector2i(), 0, int64_t(4294967297LL), true, false, Vector2i(1, 0) },
		{ "Vector2i refuses text", Vector2i(), 0, "1", false, false, Vector2i() },
		{ "Vector2 at 5 with text: the index first", Vector2(), 5, "1", false, true, Vector2() },
		{ "Transform2D at 5 with text: the value first", Transform2D(), 5, "1", false, false, Transform2D() },
		{ "Transform2D refuses a Vector3", Transform2D(), 0, Vector3(), false, false, Transform2D() },
		{ "Basis column 0", Basis(), 0, Vector3(1, 2, 3), true, false, Basis(Vector3(1, 0, 0), Vector3(2, 1, 0), Vector3(3, 0, 1)) },
		{ "Quaternion at 4", Quaternion(), 4, 1, false, true, Quaternion() },
		{ "Color at 1", Color(), 1, 1, true, false, Color(0, 1, 0, 1) },
		{ "PackedByteArray from 300", PackedByteArray({ 0, 0 }), 1, 300, true, false, PackedByteArray({ 0, 44 }) },
		{ "PackedByteArray from -1", PackedByteArray({ 0, 0 }), 1, -1, true, false, PackedByteArray({ 0, 255 }) },
		{ "PackedByteArray from 2.9", PackedByteArray({ 0, 0 }), 1, 2.9, true, false, PackedByteArray({ 0, 2 }) },
		{ "PackedInt64Array from NaN does not fault", PackedInt64Array({ 5 }), 0, NAN, true, false, PackedInt64Array({ 0 }) },
		{ "PackedFloat32Array at 5 with text: the index first", PackedFloat32Array({ 1, 2, 3 }), 5, "x", false, true, PackedFloat32Array({ 1, 2, 3 }) },
		{ "PackedVector2Array at 5 with text: the value first", PackedVector2Array({ Vector2(), Vector2(), Vector2() }), 5, "x", false, false, PackedVector2Array({ Vector2(), Vector2(), Vector2() }) },
		{ "PackedStringArray refuses a name", PackedStringArray({ "a" }), 0, StringName("b"), false, false, PackedStringArray({ "a" }) },
		{ "PackedStringArray at -1", PackedStringArray({ "a", "b" }), -1, "c", true, false, PackedStringArray({ "a", "c" }) },
		{ "String at 1 takes the first character", "abc", 1, "xyz", true, false, "axc" },
		{ "String at 1 with the empty text removes", "abc", 1, "", true, false, "ac" },
		{ "String at 3", "abc", 3, "x", false, true, "abc" },
		{ "String refuses a name", "abc", 0, StringName("x"), false, false, "abc" },
		{ "Array at -1", array_of({ 1, 2 }), -1, "x", true, false, array_of({ 1, "x" }) },
		{ "Array at 2", array_of({ 1, 2 }), 2, "x", false, true, array_of({ 1, 2 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Copies of a Variant share the elements of an array or packed array, so a plain copy
		// would let the write reach the case's own base. The duplicate keeps the table unchanged.
		Variant base = c.base.duplicate();
		bool valid = !c.valid;
		bool oob = !c.oob;
		base.set_indexed(c.index, c.value, valid, oob);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(oob, c.oob);
		EXPECT_TRUE(base.hash_compare(c.after)) << variant_text(base) << " against " << variant_text(c.after);
	}
}

TEST(VariantSetGetIndexed, WritesReachEveryCopyOfTheVariantButNotOtherHolders) {
	const PackedInt32Array buffer({ 1, 2 });
	Variant packed = buffer;
	// Copying the Variant shares the packed array it holds, so the write through packed shows up
	// here as well. Only buffer, a separate PackedInt32Array, is out of its reach.
	const Variant same_holder = packed;
	bool valid = false;
	bool oob = false;
	packed.set_indexed(0, 9, valid, oob);
	EXPECT_EQ(PackedInt32Array(same_holder)[0], 9);
	EXPECT_EQ(buffer[0], 1) << "the Vector the value was made from keeps its elements";
}

TEST(VariantSetGetIndexed, ArraysAndDictionaries) {
	bool valid = true;
	bool oob = false;
	{
		ErrorCapture errors;
		Array locked = array_of({ 1 });
		locked.make_read_only();
		Variant base = locked;
		// A read-only array refuses through the flags alone: oob is set although index 0 exists,
		// and no error is reported.
		base.set_indexed(0, 2, valid, oob);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(oob);
		EXPECT_TRUE(errors.empty());
	}
	{
		ErrorCapture errors;
		Variant base = typed_array_of(Variant::INT, { 1 });
		// The opposite of the block above: valid is true because the index was in range, yet the
		// element stays 1 and the refusal is seen only as a reported error. A caller cannot rely
		// on valid to know that a typed array took the value.
		base.set_indexed(0, "text", valid, oob);
		EXPECT_TRUE(valid) << "the typed array's refusal is its own";
		EXPECT_EQ(int64_t(Array(base)[0]), 1);
		EXPECT_FALSE(errors.empty());
	}
	Variant dictionary = Dictionary();
	// For a dictionary the index is itself the key, so -1 does not count from the end and the
	// write creates an entry.
	dictionary.set_indexed(-1, "minus one", valid, oob);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(oob);
	EXPECT_EQ(variant_text(Dictionary(dictionary).get_valid(-1)), "minus one");
	// A key that is absent counts as out of range on a read, although a write to the same key
	// would succeed.
	const Variant absent = dictionary.get_indexed(5, valid, oob);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(oob);
	EXPECT_EQ(absent.get_type(), Variant::NIL);
	{
		// The capture takes in what the refused write may report; only the flags are checked here.
		ErrorCapture errors;
		Dictionary read_only;
		read_only.make_read_only();
		Variant locked = read_only;
		locked.set_indexed(1, 1, valid, oob);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(oob);
	}
}

TEST(VariantSetGetIndexed, ValidatedAndRawForms) {
	bool oob = true;
	Variant bytes = PackedByteArray({ 0, 0 });
	const Variant value = int64_t(0x1FF);
	// Index -1 is the second of the two bytes, and 0x1FF keeps its low 8 bits, 0xFF. The value has
	// to be an INT already, since this form has no valid flag with which to refuse a type.
	Variant::get_member_validated_indexed_setter(Variant::PACKED_BYTE_ARRAY)(&bytes, -1, &value, &oob);
	EXPECT_FALSE(oob);
	EXPECT_EQ(PackedByteArray(bytes)[1], 0xFF);
	Variant::get_member_validated_indexed_setter(Variant::PACKED_BYTE_ARRAY)(&bytes, 2, &value, &oob);
	EXPECT_TRUE(oob);

	// The validated getter is the checked one: it sets the output's type.
	Variant output = "text";
	Variant::get_member_validated_indexed_getter(Variant::PACKED_BYTE_ARRAY)(&bytes, 1, &output, &oob);
	EXPECT_EQ(output.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(output), 255);

	Variant locked_array = array_of({ 1 });
	// The temporary Array shares its contents with the one in locked_array, so making it read-only
	// locks both.
	Array(locked_array).make_read_only();
	Variant::get_member_validated_indexed_setter(Variant::ARRAY)(&locked_array, 0, &value, &oob);
	EXPECT_TRUE(oob);

	// Raw: packed integers as 64-bit values, sequences counting from the end.
	PackedInt32Array ints({ 1, 2, 3 });
	// The setter reads 64 bits and the array stores 32, so 0x100000007 ends up as 7. Index -1 of
	// three elements is the last one.
	const int64_t wide = int64_t(0x100000007LL);
	Variant::get_member_ptr_indexed_setter(Variant::PACKED_INT32_ARRAY)(&ints, -1, &wide);
	EXPECT_EQ(ints[2], 7);
	int64_t read = 0;
	// -3 + 3 = 0, so the first element is read, widened to 64 bits.
	Variant::get_member_ptr_indexed_getter(Variant::PACKED_INT32_ARRAY)(&ints, -3, &read);
	EXPECT_EQ(read, 1);
	Vector3 vector(1, 2, 3);
	double component = 0;
	Variant::get_member_ptr_indexed_getter(Variant::VECTOR3)(&vector, 1, &component);
	EXPECT_EQ(component, 2.0);
	String text = "abc";
	String character;
	Variant::get_member_ptr_indexed_getter(Variant::STRING)(&text, -1, &character);
	EXPECT_EQ(utf8_of(character), "c");

	// Out of range in the raw forms: reported, nothing read or written.
	struct Case {
		const char *what;
		std::function<void()> call;
	};
	// The lambdas capture by reference and so work on the values left by the lines above. Each
	// index is the first one outside its range: 3 and -4 for three elements, and -1 for a vector,
	// which takes no negative index at all.
	const Case cases[] = {
		{ "a packed set at 3", [&] { Variant::get_member_ptr_indexed_setter(Variant::PACKED_INT32_ARRAY)(&ints, 3, &wide); } },
		{ "a packed get at -4", [&] { Variant::get_member_ptr_indexed_getter(Variant::PACKED_INT32_ARRAY)(&ints, -4, &read); } },
		{ "a vector set at -1", [&] { Variant::get_member_ptr_indexed_setter(Variant::VECTOR3)(&vector, -1, &component); } },
		{ "a string get at 3", [&] { Variant::get_member_ptr_indexed_getter(Variant::STRING)(&text, 3, &character); } },
		{ "an absent dictionary key", [&] {
			 Dictionary empty;
			 Variant out;
			 Variant::get_member_ptr_indexed_getter(Variant::DICTIONARY)(&empty, 1, &out);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture errors;
		c.call();
		// These forms have no flag to set, so the single reported error is the only sign of the
		// refusal.
		EXPECT_EQ(errors.count(), 1u);
	}
	// The 7 comes from the earlier write at -1. Had the refused writes landed, a fourth element or
	// a changed component would appear here.
	EXPECT_EQ(to_std_vector(ints), std::vector<int32_t>({ 1, 2, 7 }));
	EXPECT_EQ(vector, Vector3(1, 2, 3));
}
