/*
 * Covers the callable that ties a Variant value to one of its type's built-in methods by name. The
 * helper callable_of makes it through Callable::create and accounts for the report that a missing
 * method causes, so the tests go on without stray errors. Validity follows from whether the type
 * has the method: a valid callable forwards the call and hands back its errors unchanged, an
 * invalid one is stopped earlier. Equality rests on the value and the method together, and so does
 * the hash, which also decides the order.
 */
#include "core/variant/variant_callable.h"

#include "core/object/object.h"
#include "core/templates/hashfuncs.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A callable of the value's built-in method; making one for a method the type lacks reports the
// missing method's signature once.
Callable callable_of(const Variant &p_value, const char *p_method) {
	// Looked up first, because it decides how many reports the creation below must make.
	const bool exists = Variant::has_builtin_method(p_value.get_type(), StringName(p_method));
	ErrorCapture ec;
	const Callable callable = Callable::create(p_value, StringName(p_method));
	EXPECT_EQ(ec.count(), exists ? 0u : 1u);
	if (!ec.empty()) {
		EXPECT_EQ(ec.last().error, "Parameter \"method\" is null.");
		EXPECT_EQ(ec.last().function, "get_builtin_method_hash");
	}
	return callable;
}

} // namespace

TEST(VariantCallable, CallableOfAMissingBuiltInMethod) {
	const Callable callable = callable_of(Variant("text"), "no_such_method");
	ASSERT_TRUE(callable.is_custom());
	EXPECT_EQ(utf8_of(callable), "String::no_such_method");
	EXPECT_FALSE(callable.is_valid());
	EXPECT_EQ(callable.get_method(), StringName("no_such_method"));
	EXPECT_EQ(callable.get_object_id(), ObjectID());
	EXPECT_EQ(callable.get_object(), nullptr);
	// Starts as the opposite of the expected answer, so a flag that is not written fails.
	bool valid = true;
	EXPECT_EQ(callable.get_argument_count(&valid), 0);
	EXPECT_FALSE(valid);

	// Not valid: the call reaches no method.
	Variant ret = "previous";
	CE e;
	callable.callp(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
}

TEST(VariantCallable, CallableOfABuiltInMethod) {
	const Callable callable = callable_of(Variant("text"), "length");
	EXPECT_EQ(utf8_of(callable), "String::length");
	EXPECT_TRUE(callable.is_valid());
	EXPECT_EQ(callable.get_object_id(), ObjectID());
	bool valid = false;
	EXPECT_EQ(callable.get_argument_count(&valid), 0);
	EXPECT_TRUE(valid);
	Variant ret;
	CE e;
	callable.callp(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(ret, Variant(4));

	// The call's own failures come back unchanged.
	const Callable find = callable_of(Variant(StringName("text")), "find");
	// Two declared arguments, but one has a default, so the call without arguments below reports
	// that 1 is expected, not 2.
	EXPECT_EQ(find.get_argument_count(&valid), 2);
	ret = "previous";
	e = CE();
	find.callp(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(e.expected, 1);
	EXPECT_EQ(String(ret), String("previous"));
	const Variant what = "x";
	const Variant *args[] = { &what };
	find.callp(args, 1, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	// The x is at index 2 of the text.
	EXPECT_EQ(ret, Variant(2));
}

TEST(VariantCallable, CallOnAValueWithoutTheMethodLeavesTheResult) {
	// Built directly, because a Callable around it would stop the call with CALL_INSTANCE_IS_NULL
	// before the value is asked.
	VariantCallable callable(Variant(Vector2(1, 2)), StringName("no_such_method"));
	Variant ret = "previous";
	CE e;
	callable.call(nullptr, 0, ret, e);
	EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND);
	EXPECT_EQ(String(ret), String("previous"));
}

TEST(VariantCallable, HashIsTheValueHashWithTheSignatureSteppedIn) {
	const Variant value = 42;
	const Callable callable = callable_of(value, "abs");
	uint32_t expected = murmur3_step32(0, value.hash()); // The missing method's signature hash is 0.
	// Mixing in a zero leaves the state as it is, so only the rotation, the multiplication and the
	// addition of the murmur step remain.
	expected = hash_rotl32(expected, 13) * 5 + 0xE6546B64;
	EXPECT_EQ(callable.hash(), expected);
}

TEST(VariantCallable, EqualityByValueAndMethod) {
	const Callable a = callable_of(Variant("text"), "length");
	const Callable b = callable_of(Variant("text"), "length");
	const Callable other_value = callable_of(Variant("other"), "length");
	const Callable other_method = callable_of(Variant("text"), "size");
	// An int has no length method, so the helper expects a report here.
	const Callable int_value = callable_of(Variant(4), "length");
	// A name, not a String: same text, another type.
	const Callable name_value = callable_of(Variant(StringName("text")), "length");

	EXPECT_EQ(a, b);
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_FALSE(a < b);
	EXPECT_NE(a, other_value);
	EXPECT_NE(a, other_method);
	EXPECT_NE(a, int_value);
	EXPECT_NE(a, name_value);
	// Ordered by the unsigned hash.
	EXPECT_EQ(a < other_value, a.hash() < other_value.hash());
	EXPECT_EQ(other_value < a, other_value.hash() < a.hash());
	// After method callables, like every custom callable.
	EXPECT_TRUE(Callable(ObjectID(uint64_t(1)), StringName("length")) < a);
}
