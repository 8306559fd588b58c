#pragma once

// Shared by the expression tests: parse and run an expression in one call, returning the value
// or the exact error text.

#include "core/math/expression.h"
#include "core/object/ref_counted.h"

#include <string>

struct ExpressionOutcome {
	bool parsed = false;
	bool failed = false;
	Variant value;
	String error;
};

inline ExpressionOutcome run_expression(const String &p_text, const Vector<String> &p_names = Vector<String>(), const Array &p_inputs = Array(), Object *p_base = nullptr) {
	Ref<Expression> e;
	e.instantiate();
	ExpressionOutcome out;
	out.parsed = e->parse(p_text, p_names) == OK;
	if (!out.parsed) {
		out.error = e->get_error_text();
		return out;
	}
	out.value = e->execute(p_inputs, p_base, false);
	out.failed = e->has_execute_failed();
	out.error = e->get_error_text();
	return out;
}
