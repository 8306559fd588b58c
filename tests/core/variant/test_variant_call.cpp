#include "core/object/object.h"
#include "core/variant/variant.h"
#include "tests/core/variant/callable_fixtures.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(VariantCall, ObjectsAnswerThroughTheirMethods) {
	callable_test::Recorder *target = memnew(callable_test::Recorder);
	Variant held(target);
	const Variant two = 2;
	const Variant *args[] = { &two, &two };
	Variant ret;
	CE e;
	held.callp(StringName("add"), args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK);
	EXPECT_EQ(int64_t(ret), 4);

	memdelete(target);
	e = CE();
	held.callp(StringName("add"), args, 2, ret, e);
	EXPECT_EQ(e.error, CE::CALL_INSTANCE_IS_NULL);
}

TEST(VariantCall, OtherValuesHaveNoBuiltInMethodYet) {
	const struct {
		Variant value;
		const char *method;
	} cases[] = {
		{ Variant(), "is_empty" },
		{ Variant("text"), "length" },
		{ Variant(Vector3(1, 2, 3)), "length" },
	};
	for (const auto &c : cases) {
		Variant value = c.value;
		Variant ret = "previous";
		CE e;
		e.argument = 3;
		value.callp(StringName(c.method), nullptr, 0, ret, e);
		EXPECT_EQ(e.error, CE::CALL_METHOD_NOT_FOUND) << c.method;
		EXPECT_EQ(e.argument, 3) << c.method; // Not written.
		EXPECT_EQ(String(ret), String("previous")) << c.method; // Left untouched.
		EXPECT_FALSE(Variant::has_builtin_method(c.value.get_type(), StringName(c.method))) << c.method;
	}
}

TEST(VariantCall, BuiltInMethodLookupsReportBadTypesAndMissingMethods) {
	ErrorCapture ec;
	EXPECT_FALSE(Variant::has_builtin_method(Variant::VARIANT_MAX, StringName("length")));
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Index p_type = 39 is out of bounds (Variant::VARIANT_MAX = 39).");
	EXPECT_EQ(ec.last().function, "has_builtin_method");
	ec.clear();
	EXPECT_FALSE(Variant::has_builtin_method(Variant::STRING, StringName("length")));
	EXPECT_TRUE(ec.empty());

	EXPECT_EQ(Variant::get_builtin_method_argument_count(Variant::STRING, StringName("length")), 0);
	EXPECT_EQ(Variant::get_builtin_method_hash(Variant::STRING, StringName("length")), 0u);
	ASSERT_EQ(ec.count(), 2u);
	EXPECT_EQ(ec[0].error, "Parameter \"method\" is null.");
	EXPECT_EQ(ec[0].function, "get_builtin_method_argument_count");
	EXPECT_EQ(ec[1].error, "Parameter \"method\" is null.");
	EXPECT_EQ(ec[1].function, "get_builtin_method_hash");
}
