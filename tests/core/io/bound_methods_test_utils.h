#pragma once

// Checks of the methods a class binds for scripts, shared by the io class tests.
//
//   static const BoundMethodRow rows[] = { { "parse", 2, false, { Variant(false) } }, ... };
//   expect_bound_methods("JSON", rows);
//   Callable::CallError ce;
//   Variant r = call_bound(object, "parse", ce, String("[1]"));

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/object.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

struct BoundMethodRow {
	const char *name;
	int argument_count;
	bool is_static;
	std::vector<Variant> defaults; // Of the last arguments, in argument order.
};

// Every row is bound on the class with its argument count, static flag and defaults.
template <size_t N>
void expect_bound_methods(const char *p_class, const BoundMethodRow (&p_rows)[N]) {
	for (const BoundMethodRow &row : p_rows) {
		SCOPED_TRACE(row.name);
		MethodBind *bind = ClassDB::get_method(p_class, row.name);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->get_argument_count(), row.argument_count);
		EXPECT_EQ(bind->is_static(), row.is_static);
		ASSERT_EQ(bind->get_default_argument_count(), int(row.defaults.size()));
		const int first = row.argument_count - int(row.defaults.size());
		for (int i = 0; i < int(row.defaults.size()); i++) {
			EXPECT_EQ(bind->get_default_argument(first + i), row.defaults[i]) << "argument " << first + i;
		}
	}
}

// Calls a method by name with Variant arguments; the call status lands in r_error.
template <typename... Args>
Variant call_bound(Object &p_object, const char *p_method, Callable::CallError &r_error, const Args &...p_args) {
	const Variant values[sizeof...(Args) + 1] = { Variant(p_args)..., Variant() };
	const Variant *pointers[sizeof...(Args) + 1];
	for (size_t i = 0; i <= sizeof...(Args); i++) {
		pointers[i] = &values[i];
	}
	return p_object.callp(p_method, pointers, int(sizeof...(Args)), r_error);
}
