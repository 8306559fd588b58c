#include "core/io/resource.h"

#include "core/variant/array.h"
#include "tests/core/variant/variant_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A resource kind that can be copied. Its copy takes the same tag and, when deep, a copy of
// `items` made inside the running pass (below the top, as stored values are copied); every
// copy is counted.
class Sample : public Resource {
public:
	int tag = 0;
	Array items;
	static inline int copies_made = 0;

protected:
	Ref<Resource> _duplicate(const DuplicateParams &p_params) const override {
		Ref<Sample> copy;
		copy.instantiate();
		copies_made++;
		_record_duplicate(copy);
		copy->tag = tag;
		copy->items = p_params.deep ? items.recursive_duplicate(true, p_params.subres_mode, 1) : items;
		return copy;
	}
};

Ref<Sample> make_sample(int p_tag) {
	Ref<Sample> sample;
	sample.instantiate();
	sample->tag = p_tag;
	return sample;
}

} // namespace

TEST(Resource, DeepModeOutsideTheRangeIsRefused) {
	const Ref<Sample> sample = make_sample(1);
	ErrorCapture ec;
	EXPECT_TRUE(sample->duplicate_deep(RESOURCE_DEEP_DUPLICATE_MAX).is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "duplicate_deep");
	EXPECT_EQ(ec.last().error, "Index p_deep_subresources_mode = 3 is out of bounds (RESOURCE_DEEP_DUPLICATE_MAX = 3).");

	ec.clear();
	const Ref<Resource> copy = sample->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy.ptr(), sample.ptr());
	EXPECT_TRUE(ec.empty());
}

TEST(Resource, ContainerPassKeepsOneCopyPerResourceUntilTornDown) {
	const Ref<Sample> sample = make_sample(2);
	Sample::copies_made = 0;
	const Ref<Resource> first = sample->_duplicate_from_variant(true, RESOURCE_DEEP_DUPLICATE_ALL, 1);
	const Ref<Resource> again = sample->_duplicate_from_variant(true, RESOURCE_DEEP_DUPLICATE_ALL, 3);
	EXPECT_EQ(first, again);
	EXPECT_EQ(Sample::copies_made, 1);

	Resource::_teardown_duplicate_from_variant();
	Resource::_teardown_duplicate_from_variant(); // No pass runs: nothing happens.
	const Ref<Resource> after = sample->_duplicate_from_variant(true, RESOURCE_DEEP_DUPLICATE_ALL, 1);
	EXPECT_NE(after, first);
	EXPECT_EQ(Sample::copies_made, 2);
	Resource::_teardown_duplicate_from_variant();

	// At depth 0 the resource itself is the value: a pass of its own, nothing left behind.
	const Ref<Resource> own = sample->_duplicate_from_variant(false, RESOURCE_DEEP_DUPLICATE_NONE, 0);
	const Ref<Resource> own_again = sample->_duplicate_from_variant(false, RESOURCE_DEEP_DUPLICATE_NONE, 0);
	EXPECT_NE(own, own_again);
}

TEST(Resource, SubResourceMetTwiceInOnePassIsCopiedOnce) {
	const Ref<Sample> shared = make_sample(3);
	const Ref<Sample> owner = make_sample(4);
	const Variant held(shared.ptr());
	owner->items = Array{ held, Array{ held } };

	Sample::copies_made = 0;
	const Ref<Resource> copy = owner->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	ASSERT_TRUE(copy.is_valid());
	const Array items = static_cast<Sample *>(copy.ptr())->items;
	Object *first = items[0];
	Object *nested = Array(items[1])[0];
	EXPECT_NE(first, shared.ptr());
	EXPECT_EQ(first, nested);
	EXPECT_EQ(Sample::copies_made, 2);
}

TEST(Resource, ContainerTeardownNeverEndsAPassOnTheStack) {
	// A copy whose own code deep-copies a container from the top: the container's teardown
	// must leave the copy's running pass alone.
	class Copier : public Resource {
	public:
		Array items;

	protected:
		Ref<Resource> _duplicate(const DuplicateParams &p_params) const override {
			Ref<Copier> copy;
			copy.instantiate();
			_record_duplicate(copy);
			copy->items = items.duplicate_deep(p_params.subres_mode);
			_record_duplicate(copy); // The pass is still there.
			return copy;
		}
	};
	Ref<Copier> copier;
	copier.instantiate();
	copier->items = array_of({ array_of({ 1 }) }); // Not `Array{ Array{ 1 } }`: clang reads it as a copy.
	ErrorCapture ec;
	const Ref<Resource> copy = copier->duplicate_deep(RESOURCE_DEEP_DUPLICATE_ALL);
	EXPECT_TRUE(copy.is_valid());
	EXPECT_TRUE(ec.empty());
}
