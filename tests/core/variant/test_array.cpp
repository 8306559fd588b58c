#include "core/variant/array.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string text(const Variant &p_variant) {
	return String(p_variant).utf8().get_data();
}

Array make(std::initializer_list<Variant> p_values) {
	Array array;
	for (const Variant &value : p_values) {
		array.push_back(value);
	}
	return array;
}

} // namespace

TEST(Array, CopiesShareOneBody) {
	Array a;
	Array b = a;
	b.push_back(1);
	b.push_back("two");
	EXPECT_EQ(a.size(), 2);
	EXPECT_TRUE(a.is_same_instance(b));
	EXPECT_EQ(a.id(), b.id());
	EXPECT_NE(a.id(), Array().id());

	Array c;
	c = a;
	c[0] = 10; // Writable access writes the shared element.
	EXPECT_EQ(int(a[0]), 10);
	EXPECT_EQ(text(a), "[10, \"two\"]");
}

TEST(Array, ResizeFillsWithNilAndRefusesNegativeSizes) {
	Array a;
	EXPECT_EQ(a.resize(3), OK);
	EXPECT_EQ(a.size(), 3);
	for (const Variant &element : a) {
		EXPECT_EQ(element.get_type(), Variant::NIL);
	}
	a.set(1, 5);
	EXPECT_EQ(a.resize(2), OK);
	EXPECT_EQ(text(a), "[<null>, 5]");

	ErrorCapture ec;
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(a.size(), 2);
	EXPECT_FALSE(a.is_empty());
	a.clear();
	EXPECT_TRUE(a.is_empty());
}

TEST(Array, IterationVisitsElementsInOrder) {
	Array a = make({ 1, 2, 3 });
	int64_t sum = 0;
	for (Variant &element : a) {
		element = int64_t(element) * 10;
	}
	const Array &constant = a;
	for (const Variant &element : constant) {
		sum += int64_t(element);
	}
	EXPECT_EQ(sum, 60);
}

TEST(Array, OutOfRangeAccessIsReportedAndTouchesNothing) {
	Array a = make({ 1 });
	ErrorCapture ec;
	EXPECT_EQ(a.get(1).get_type(), Variant::NIL);
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_index = 1 is out of bounds (_p->array.size() = 1).");
	a[-1] = 99; // Lands in a scratch slot.
	a.set(5, 99);
	EXPECT_EQ(ec.count(), 3u);
	EXPECT_EQ(text(a), "[1]");
	EXPECT_EQ(a.get(1).get_type(), Variant::NIL); // The scratch slot does not leak the write.
}

TEST(Array, ReadOnlyRefusesChangesForEveryHandle) {
	Array a = make({ 1, 2 });
	Array b = a;
	b.make_read_only();
	EXPECT_TRUE(a.is_read_only());

	ErrorCapture ec;
	a.push_back(3);
	EXPECT_EQ(ec.last().message, "Array is in read-only state.");
	EXPECT_EQ(a.resize(5), ERR_LOCKED);
	a.set(0, 7);
	a.clear();
	EXPECT_EQ(ec.count(), 4u);
	EXPECT_EQ(text(a), "[1, 2]");

	// Writes through element access land in the scratch slot.
	a[0] = 100;
	for (Variant &element : a) {
		element = -1;
	}
	EXPECT_EQ(text(a), "[1, 2]");
}

TEST(Array, EqualityComparesElementsStrictly) {
	EXPECT_TRUE(Array() == Array());
	EXPECT_TRUE(make({ 1, "a" }) == make({ 1, "a" }));
	EXPECT_FALSE(make({ 1 }) == make({ 1, 2 }));
	EXPECT_FALSE(make({ 1 }) == make({ 1.0 })); // No conversion between types.
	EXPECT_TRUE(make({ 1 }) != make({ 1.0 }));

	// Elements compare without the semantic NaN rule; the same body is always equal.
	const Array nan = make({ NAN });
	EXPECT_FALSE(nan == make({ NAN }));
	EXPECT_TRUE(nan == nan);

	// Nested arrays compare by contents.
	EXPECT_TRUE(make({ make({ 1, 2 }) }) == make({ make({ 1, 2 }) }));
}

TEST(Array, HashFollowsElements) {
	EXPECT_EQ(Array().hash(), 0xF4627479u);
	EXPECT_EQ(make({ 1, 2 }).hash(), make({ 1, 2 }).hash());
	EXPECT_NE(make({ 1, 2 }).hash(), make({ 2, 1 }).hash());
	EXPECT_EQ(make({ 0.0 }).hash(), make({ -0.0 }).hash());
}

TEST(Array, NestingDepthLimitOfComparisonAndHashing) {
	// Comparison stops at nesting level 51, hashing at level 102.
	auto nest = [](int p_levels) {
		Array inner;
		inner.push_back(1);
		for (int i = 1; i < p_levels; i++) {
			Array outer;
			outer.push_back(inner);
			inner = outer;
		}
		return inner;
	};
	ErrorCapture ec;
	EXPECT_TRUE(nest(50) == nest(50));
	EXPECT_EQ(ec.count(), 0u);
	EXPECT_TRUE(nest(52) == nest(52));
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "recursive_equal");

	ec.clear();
	nest(101).hash();
	EXPECT_EQ(ec.count(), 0u);
	nest(102).hash();
	EXPECT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Max recursion reached");
}
