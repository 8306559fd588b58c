#include "core/variant/variant.h"

#include <gtest/gtest.h>

namespace {

TEST(VariantUtility, DispatchChecksNameAndFixedCount) {
	struct UtilityCallCase {
		const char *name;
		int argcount;
		Callable::CallError::Error error;
		int expected;
	} cases[] = {
		{ "sqrt", 1, Callable::CallError::CALL_OK, 0 },
		{ "sin", 0, Callable::CallError::CALL_TOO_FEW_ARGUMENTS, 1 },
		{ "sin", 2, Callable::CallError::CALL_TOO_MANY_ARGUMENTS, 1 },
		{ "no_such_function", 1, Callable::CallError::CALL_METHOD_NOT_FOUND, 0 },
		{ "", 0, Callable::CallError::CALL_METHOD_NOT_FOUND, 0 },
	};
	const Variant arg = 9.0;
	const Variant *args[] = { &arg, &arg };
	for (const UtilityCallCase &c : cases) {
		Variant result = "untouched";
		Callable::CallError ce;
		Variant::call_utility_function(c.name, &result, args, c.argcount, ce);
		EXPECT_EQ(ce.error, c.error) << c.name << " " << c.argcount;
		EXPECT_EQ(ce.expected, c.expected) << c.name;
		if (c.error == Callable::CallError::CALL_OK) {
			EXPECT_EQ(result, Variant(3.0));
		} else {
			EXPECT_EQ(result, Variant("untouched")) << c.name;
		}
	}
	EXPECT_TRUE(Variant::has_utility_function("cos"));
	EXPECT_FALSE(Variant::has_utility_function("_cos"));
	EXPECT_EQ(Variant::get_utility_function_argument_count("tan"), 1);
	EXPECT_EQ(Variant::get_utility_function_argument_count("no_such_function"), 0);
	EXPECT_FALSE(Variant::is_utility_function_vararg("exp"));
}

} // namespace
