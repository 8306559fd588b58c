/*
 * Checks the per-type functions that release a value in place through a plain pointer. The first
 * test asks which type numbers have such a function and how bad numbers are reported. The second
 * builds values in raw buffers, releases them through the function for their type, and checks that
 * other holders of the same data keep it.
 */
#include "core/variant/variant.h"

#include "core/variant/dictionary.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <new>

TEST(VariantDestruct, TheTypesThatOwnSomethingHaveADestructor) {
	int with = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		with += Variant::get_ptr_destructor(Variant::Type(t)) != nullptr;
	}
	// Giving another type a destructor, or taking one away, changes this count.
	EXPECT_EQ(with, 17);
	ErrorCapture errors;
	for (Variant::Type type : { Variant::INT, Variant::TRANSFORM3D, Variant::RID, Variant::OBJECT }) {
		// Having no destructor is a normal answer and reports nothing, unlike the invalid numbers
		// below, which also return null.
		EXPECT_EQ(Variant::get_ptr_destructor(type), nullptr);
	}
	EXPECT_TRUE(errors.empty());

	EXPECT_EQ(Variant::get_ptr_destructor(Variant::VARIANT_MAX), nullptr);
	EXPECT_EQ(Variant::get_ptr_destructor(Variant::Type(-1)), nullptr);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors[0].function, "get_ptr_destructor");
	EXPECT_EQ(errors[0].error, "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39).");
	// The index is reported as an unsigned 32-bit number, so -1 appears as 4294967295.
	EXPECT_EQ(errors[1].error, "Index p_type = 4294967295 is out of bounds (Variant::VARIANT_MAX = 39).");
}

TEST(VariantDestruct, ReleasingARawValueLeavesOtherHoldersIntact) {
	const String kept = "shared text";
	alignas(String) uint8_t raw[sizeof(String)];
	// Built with placement new, so no destructor runs when the buffer goes out of scope; the call
	// below is what gives up this share of the text.
	String *copy = new (raw) String(kept);
	Variant::get_ptr_destructor(Variant::STRING)(copy);
	EXPECT_TRUE(copy->is_empty()) << "the released value is left empty";
	EXPECT_EQ(utf8_of(kept), "shared text");

	// The last holder of a string array releases each element string once.
	alignas(PackedStringArray) uint8_t raw_strings[sizeof(PackedStringArray)];
	PackedStringArray *strings = new (raw_strings) PackedStringArray({ kept, "other" });
	Variant::get_ptr_destructor(Variant::PACKED_STRING_ARRAY)(strings);
	EXPECT_EQ(strings->size(), 0);
	EXPECT_EQ(utf8_of(kept), "shared text");

	Array array = array_of({ 1 });
	alignas(Array) uint8_t raw_array[sizeof(Array)];
	new (raw_array) Array(array);
	Variant::get_ptr_destructor(Variant::ARRAY)(raw_array);
	EXPECT_EQ(array.size(), 1);

	// An empty value, and a name after the name table went, are released as nothing.
	alignas(PackedByteArray) uint8_t raw_empty[sizeof(PackedByteArray)];
	Variant::get_ptr_destructor(Variant::PACKED_BYTE_ARRAY)(new (raw_empty) PackedByteArray());
	alignas(Dictionary) uint8_t raw_dictionary[sizeof(Dictionary)];
	new (raw_dictionary) Dictionary();
	Variant::get_ptr_destructor(Variant::DICTIONARY)(raw_dictionary);
}
