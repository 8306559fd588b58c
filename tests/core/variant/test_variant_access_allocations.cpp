// The validated forms of constructors and accessors that scripts fetch once and call often
// allocate nothing when their result already holds its type.

#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

// Checks by counting allocations that writing a value into a Variant of the right type needs no
// heap memory. The first three tests walk types through validated constructors, named member
// accessors and indexed accessors. Each builds its operands first and creates the
// AllocationCounter last, so that setup stays out of the count. The final test is the control: it
// expects a count above zero, since a counter stuck at zero would let the others pass unnoticed.
TEST(VariantAccessAllocations, ValidatedConstructorsOfValueTypes) {
	// The bounds rely on the enum order of Variant::Type, so a type inserted between BOOL and
	// COLOR joins the test by itself.
	for (int t = Variant::BOOL; t <= Variant::COLOR; t++) {
		const Variant::Type type = Variant::Type(t);
		if (type == Variant::STRING) {
			continue; // Texts own buffers.
		}
		for (int c = 0; c < Variant::get_constructor_count(type); c++) {
			std::vector<Variant> arguments;
			bool from_text = false;
			for (int a = 0; a < Variant::get_constructor_argument_count(type, c); a++) {
				const Variant::Type argument_type = Variant::get_constructor_argument_type(type, c, a);
				from_text = from_text || argument_type == Variant::STRING;
				arguments.push_back(default_value_of(argument_type));
			}
			if (from_text) {
				continue; // Parsing a text is not a value copy.
			}
			// Addresses are taken only once the vector is full, because a later push_back could
			// move the elements and leave the pointers dangling.
			std::vector<const Variant *> pointers;
			for (const Variant &argument : arguments) {
				pointers.push_back(&argument);
			}
			Variant result = default_value_of(type);
			const Variant::ValidatedConstructor constructor = Variant::get_validated_constructor(type, c);
			AllocationCounter allocations;
			constructor(&result, pointers.data());
			EXPECT_EQ(allocations.count(), 0u) << variant_type_name(type) << " constructor " << c;
			EXPECT_EQ(result.get_type(), type);
		}
	}
}

TEST(VariantAccessAllocations, ValidatedMemberAccessors) {
	int members = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Variant::Type type = Variant::Type(t);
		List<StringName> names;
		Variant::get_member_list(type, &names);
		for (const StringName &name : names) {
			Variant base = default_value_of(type);
			const Variant value = default_value_of(Variant::get_member_type(type, name));
			// Output starts with the member's own type, as the validated getter writes into it
			// without converting.
			Variant output = default_value_of(Variant::get_member_type(type, name));
			const Variant::MemberValidatedSetter setter = Variant::get_member_validated_setter(type, name);
			const Variant::MemberValidatedGetter getter = Variant::get_member_validated_getter(type, name);
			AllocationCounter allocations;
			setter(&base, &value);
			getter(&base, &output);
			bool valid = false;
			base.set_named(name, value, valid);
			EXPECT_EQ(allocations.count(), 0u) << variant_type_name(type) << "." << utf8_of(name);
			EXPECT_TRUE(valid);
			members++;
		}
	}
	// Pins the total over all types, so an empty member list cannot pass silently. Adding or
	// removing a registered member means updating this number.
	EXPECT_EQ(members, 62);
}

TEST(VariantAccessAllocations, ValidatedIndexedAccessors) {
	const Variant::Type types[] = {
		Variant::VECTOR2, Variant::VECTOR2I, Variant::VECTOR3, Variant::VECTOR3I, Variant::VECTOR4, Variant::VECTOR4I,
		Variant::QUATERNION, Variant::COLOR, Variant::TRANSFORM2D, Variant::BASIS, Variant::PROJECTION,
		Variant::PACKED_BYTE_ARRAY, Variant::PACKED_INT32_ARRAY, Variant::PACKED_INT64_ARRAY, Variant::PACKED_FLOAT32_ARRAY,
		Variant::PACKED_FLOAT64_ARRAY, Variant::PACKED_VECTOR2_ARRAY, Variant::PACKED_VECTOR3_ARRAY, Variant::PACKED_COLOR_ARRAY,
		Variant::PACKED_VECTOR4_ARRAY
	};
	for (Variant::Type type : types) {
		Variant base = default_value_of(type);
		// A default packed array is empty, so one element is put in to give the indexed calls
		// something to reach.
		if (type >= Variant::PACKED_BYTE_ARRAY) {
			Array one;
			one.push_back(default_value_of(Variant::get_indexed_element_type(type)));
			Callable::CallError error;
			const Variant from = one;
			const Variant *args[] = { &from };
			Variant::construct(type, base, args, 1, error);
		}
		const Variant value = default_value_of(Variant::get_indexed_element_type(type));
		Variant output = value;
		// Starts true so that the check below passes only if an accessor clears it.
		bool oob = true;
		AllocationCounter allocations;
		Variant::get_member_validated_indexed_setter(type)(&base, 0, &value, &oob);
		// The comparison adds 1 for fixed-size types: VECTOR2 reads index -1 + 1 = 0, while
		// PACKED_BYTE_ARRAY reads -1 + 0 = -1, the last and only element, which also covers
		// negative indices.
		Variant::get_member_validated_indexed_getter(type)(&base, -1 + (type < Variant::PACKED_BYTE_ARRAY), &output, &oob);
		EXPECT_EQ(allocations.count(), 0u) << variant_type_name(type);
		EXPECT_FALSE(oob);
	}
}

TEST(VariantAccessAllocations, TheCounterSeesAnAllocation) {
	Variant result = PackedInt32Array();
	AllocationCounter allocations;
	Variant::get_validated_constructor(Variant::PACKED_INT32_ARRAY, 0)(&result, nullptr);
	EXPECT_GT(allocations.count(), 0u) << "an empty packed array gets a holder of its own";
}
