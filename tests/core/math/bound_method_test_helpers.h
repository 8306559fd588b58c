#pragma once

// Shared by the tests of the script-facing math classes: a table of the methods a class binds,
// each checked for its argument count and the number of defaults it fills in.

#include "core/object/class_db.h"
#include "core/object/method_bind.h"

#include <gtest/gtest.h>

#include <initializer_list>

struct BoundMethodCase {
	const char *name;
	int argument_count;
	int default_count;
};

inline void expect_bound_methods(const char *p_class, std::initializer_list<BoundMethodCase> p_cases) {
	for (const BoundMethodCase &c : p_cases) {
		MethodBind *bind = ClassDB::get_method(p_class, c.name);
		ASSERT_NE(bind, nullptr) << p_class << "." << c.name;
		EXPECT_EQ(bind->get_argument_count(), c.argument_count) << p_class << "." << c.name;
		EXPECT_EQ(bind->get_default_argument_count(), c.default_count) << p_class << "." << c.name;
	}
}
