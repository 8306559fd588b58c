// Parses arbitrary UTF-8 text as an expression and, when it parses, executes it with no base
// object, a few inputs, both call modes and errors not shown. Runs on a thread with a small
// stack, as expressions typed by users are evaluated on worker threads: deep nesting and long
// operator chains must fail with a message, never overflow the stack or take quadratic time.
// Checks that a parse failure always leaves a message and that execution either succeeds or
// reports why.

#include "core/math/expression.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>
#include <pthread.h>

namespace {

constexpr size_t EXPRESSION_FUZZ_STACK_BYTES = 1024 * 1024;

void expression_fuzz_check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

struct ExpressionFuzzInput {
	const uint8_t *data = nullptr;
	size_t size = 0;
};

void *expression_fuzz_run(void *p_input) {
	const ExpressionFuzzInput &input = *static_cast<const ExpressionFuzzInput *>(p_input);
	const String text = String::utf8(reinterpret_cast<const char *>(input.data), int(input.size));
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	names.push_back("s");
	const Array inputs = { 3.0, 4, "text" };

	Ref<Expression> e;
	e.instantiate();
	if (e->parse(text, names) != OK) {
		expression_fuzz_check(!e->get_error_text().is_empty());
		return nullptr;
	}
	for (bool const_calls_only : { false, true }) {
		e->execute(inputs, nullptr, false, const_calls_only);
		if (e->has_execute_failed()) {
			expression_fuzz_check(!e->get_error_text().is_empty());
		}
	}
	return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 4096) {
		return 0;
	}
	fuzz_register_variant_types();

	ExpressionFuzzInput input{ p_data, p_size };
	pthread_attr_t attributes;
	expression_fuzz_check(pthread_attr_init(&attributes) == 0);
	expression_fuzz_check(pthread_attr_setstacksize(&attributes, EXPRESSION_FUZZ_STACK_BYTES) == 0);
	pthread_t thread;
	expression_fuzz_check(pthread_create(&thread, &attributes, expression_fuzz_run, &input) == 0);
	pthread_attr_destroy(&attributes);
	expression_fuzz_check(pthread_join(thread, nullptr) == 0);
	return 0;
}
