#include "core/math/expression.h"

#include "tests/core/math/expression_test_helpers.h"
#include "tests/test_threads.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Worker threads have small stacks (1 MiB covers the sanitizer build, whose frames are several
// times larger): the deepest text the parser accepts, and the deepest tree
// the evaluator walks, must fit, and anything deeper must fail with a message.
constexpr size_t EXPRESSION_SMALL_STACK_BYTES = 1024 * 1024;

TEST(ExpressionThreads, DeepTextFitsASmallStack) {
	run_on_thread_with_stack(EXPRESSION_SMALL_STACK_BYTES, []() {
		const int deepest = Expression::MAX_NESTING - 1;
		for (const char *open : { "(", "[", "{1:", "sqrt(", "Vector2(", "x[" }) {
			const String text = String(open).repeat(deepest) + "1";
			const ExpressionOutcome out = run_expression(text, { "x" }, { Variant(Array()) });
			// Unclosed: the parse fails at the end of the text, after the deepest level.
			EXPECT_FALSE(out.parsed) << open;
			const ExpressionOutcome deeper = run_expression(String(open).repeat(deepest + 10) + "1");
			EXPECT_EQ(utf8_of(deeper.error), "Expression is nested too deeply.") << open;
		}
		const int levels = Expression::MAX_NESTING - 1;
		ExpressionOutcome out = run_expression(String("[").repeat(levels) + "1" + String("]").repeat(levels));
		EXPECT_TRUE(out.parsed);
		EXPECT_FALSE(out.failed);

		for (const char *link : { "+1", ".x", "[0]" }) {
			out = run_expression("$0" + String(link).repeat(Expression::MAX_EVALUATION_DEPTH * 4), {}, { 1 });
			EXPECT_TRUE(out.parsed) << link;
			EXPECT_EQ(utf8_of(out.error), "Expression is nested too deeply to evaluate.") << link;
		}
		out = run_expression(String("-").repeat(Expression::MAX_EVALUATION_DEPTH - 1) + "1");
		EXPECT_FALSE(out.failed) << utf8_of(out.error);
		out = run_expression("[" + String("-").repeat(Expression::MAX_EVALUATION_DEPTH - 2) + "1]");
		EXPECT_FALSE(out.failed) << utf8_of(out.error);
	});
}

} // namespace
