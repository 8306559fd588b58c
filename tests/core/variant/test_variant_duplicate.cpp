/*
 * Checks which parts of a Variant are copied and which stay shared when it is duplicated: nested
 * arrays, dictionary values, resources, plain objects, packed arrays and simple values. The tests
 * mostly write through one handle and read through another, which works because an Array taken out
 * of a Variant refers to the same storage. Copyable counts its copies in a static counter that is
 * not reset.
 */
#include "core/variant/variant.h"

#include "core/io/resource.h"
#include "core/variant/dictionary.h"
#include "tests/core/variant/setget_doubles.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace variant_duplicate_test {

// A resource kind that can be copied (each copy is counted).
class Copyable : public Resource {
public:
	static inline int copies_made = 0;

protected:
	Ref<Resource> _duplicate(const DuplicateParams &p_params) const override {
		(void)p_params;
		Ref<Copyable> copy;
		copy.instantiate();
		copies_made++;
		_record_duplicate(copy);
		return copy;
	}
};

} // namespace variant_duplicate_test

using variant_duplicate_test::Copyable;

TEST(VariantDuplicate, ContainersShallowAndDeep) {
	Array nested = array_of({ 1 });
	const Variant source = array_of({ nested });
	const Variant shallow = source.duplicate();
	Array(shallow).push_back(2);
	EXPECT_EQ(Array(source).size(), 1) << "a new outer array";
	// The shallow copy's element 0 is the same array as nested, so nested goes from [1] to [1, 3]
	// and its size becomes 2.
	Array(Array(shallow)[0]).push_back(3);
	EXPECT_EQ(nested.size(), 2) << "the nested array is shared";

	const Variant deep = source.duplicate(true);
	Array(Array(deep)[0]).push_back(4);
	EXPECT_EQ(nested.size(), 2) << "the nested array is copied";

	Dictionary map;
	map["k"] = nested;
	const Variant deep_map = Variant(map).duplicate(true);
	Array(Dictionary(deep_map)["k"]).push_back(5);
	EXPECT_EQ(nested.size(), 2);
}

TEST(VariantDuplicate, ResourcesAndOtherObjects) {
	Ref<Copyable> resource;
	resource.instantiate();
	const Variant held = resource.ptr();
	// The counter runs on across tests in one process, so the check measures the difference from
	// here instead of a total.
	const int before = Copyable::copies_made;
	EXPECT_NE(held.duplicate().operator Object *(), resource.ptr()) << "the resource asked for is copied";
	EXPECT_NE(held.duplicate(true).operator Object *(), resource.ptr());
	EXPECT_EQ(Copyable::copies_made, before + 2);

	// Inside a container, a resource is shared unless the mode copies it; one copy per pass.
	const Variant twice = array_of({ held, held });
	const Array shared = twice.duplicate(true);
	EXPECT_EQ(shared[0].operator Object *(), resource.ptr());
	const Array copied = twice.recursive_duplicate(true, RESOURCE_DEEP_DUPLICATE_ALL, 0);
	EXPECT_NE(copied[0].operator Object *(), resource.ptr());
	// Both entries held one resource, so the copied array must keep that link: two separate copies
	// would break the identity between its elements.
	EXPECT_EQ(copied[0].operator Object *(), copied[1].operator Object *());

	setget_doubles::Stats *plain = memnew(setget_doubles::Stats);
	const Variant object = plain;
	EXPECT_EQ(object.duplicate(true).operator Object *(), plain) << "not a resource: the same object";
	memdelete(plain);
	EXPECT_EQ(object.duplicate().get_type(), Variant::OBJECT) << "a freed object is not looked at";
}

TEST(VariantDuplicate, PackedArraysGetAHolderOfTheirOwn) {
	Variant source = PackedInt32Array({ 1, 2 });
	const Variant plain_copy = source;
	Variant duplicate = source.duplicate();
	bool valid = false;
	bool oob = false;
	duplicate.set_indexed(0, 9, valid, oob);
	EXPECT_EQ(PackedInt32Array(source)[0], 1);
	// source is now [1, 8]. The duplicate became [9, 2] above and must still read 2 at index 1.
	source.set_indexed(1, 8, valid, oob);
	EXPECT_EQ(PackedInt32Array(plain_copy)[1], 8) << "a plain copy shares the holder";
	EXPECT_EQ(PackedInt32Array(duplicate)[1], 2);
}

TEST(VariantDuplicate, ValuesAreCopied) {
	const Variant values[] = { Variant(), "text", Vector3(1, 2, 3), Callable(ObjectID(uint64_t(5)), "m"), StringName("n"), Transform3D() };
	for (const Variant &value : values) {
		EXPECT_TRUE(value.duplicate(true).hash_compare(value)) << variant_text(value);
	}
}

TEST(VariantDuplicate, SelfContainingArrayStopsAtTheLimit) {
	Array looped;
	looped.push_back(Variant());
	looped[0] = looped;
	ErrorCapture errors;
	const Array copy = Variant(looped).duplicate(true);
	int depth = 0;
	Array walk = copy;
	while (walk.size() == 1 && walk[0].get_type() == Variant::ARRAY) {
		walk = walk[0];
		depth++;
	}
	// The copy is a chain of 101 one-element arrays ending in an empty one, left where the
	// recursion limit stopped the copying.
	EXPECT_EQ(depth, 101);
	EXPECT_TRUE(walk.is_empty());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Max recursion reached");
	looped.clear(); // Break the loop so the array can go.
}
