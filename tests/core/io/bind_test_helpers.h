#pragma once

// Helpers for the tests of a class's script interface: a table row of one bound method (static
// or not, argument count, defaults of the last arguments), a check of a whole table against
// the registry, and calls by name through Object::callp.

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

struct BindCase {
	const char *name;
	bool is_static;
	int argument_count;
	std::vector<Variant> defaults;
};

inline void expect_binds(const char *p_class, std::initializer_list<BindCase> p_cases) {
	for (const BindCase &c : p_cases) {
		SCOPED_TRACE(c.name);
		const MethodBind *bind = ClassDB::get_method(p_class, c.name);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->is_static(), c.is_static);
		EXPECT_EQ(bind->get_argument_count(), c.argument_count);
		ASSERT_EQ(bind->get_default_argument_count(), int(c.defaults.size()));
		for (size_t i = 0; i < c.defaults.size(); i++) {
			EXPECT_EQ(bind->get_default_arguments()[int(i)], c.defaults[i]);
		}
	}
}

/// Calls a method by name; the call error is left in `r_error`.
inline Variant bind_call(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args, Callable::CallError &r_error) {
	const std::vector<Variant> values(p_args);
	std::vector<const Variant *> pointers;
	for (const Variant &value : values) {
		pointers.push_back(&value);
	}
	return p_object->callp(StringName(p_method), pointers.data(), int(pointers.size()), r_error);
}

/// The same, failing the test on a call error.
inline Variant bind_call_ok(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args = {}) {
	Callable::CallError ce;
	const Variant result = bind_call(p_object, p_method, p_args, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK) << p_method;
	return result;
}
