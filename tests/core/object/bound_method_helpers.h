#pragma once

// Helpers for the tests of a class's script methods, shared by every test folder:
// - the registered signature of a bound method (argument names and default values) and the
//   names a class binds;
// - a table of rows checked against the registry (argument count, static flag, defaults), or
//   of argument and default counts only;
// - calls by name through Object::callp with Variant arguments, the call error kept for the
//   test to check.
//
//   static const BoundMethodRow rows[] = { { "parse", 2, false, { Variant(false) } }, ... };
//   expect_bound_methods("JSON", rows);
//   Callable::CallError ce;
//   const Variant v = call_bound(object, ce, "get_date_string_from_unix_time", int64_t(0));
//   const Variant w = bind_call_ok(file.ptr(), "get_line");

#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct BoundSignature {
	bool found = false;
	std::vector<std::string> argument_names;
	std::vector<Variant> defaults;
};

/// The signature the class itself binds under the name (found false when it binds none).
inline BoundSignature bound_signature(const StringName &p_class, const char *p_method) {
	BoundSignature signature;
	MethodInfo info;
	if (ClassDB::get_method_info(p_class, StringName(p_method), &info, true)) {
		signature.found = true;
		for (const PropertyInfo &argument : info.arguments) {
			signature.argument_names.push_back(utf8_of(argument.name));
		}
		signature.defaults = to_std_vector(info.default_arguments);
	}
	return signature;
}

/// The names of the methods the class itself binds, in registration order (then its
/// ancestors', unless `p_no_inheritance`).
inline std::vector<std::string> bound_method_names(const StringName &p_class, bool p_no_inheritance = true) {
	List<MethodInfo> methods;
	ClassDB::get_method_list(p_class, &methods, p_no_inheritance);
	std::vector<std::string> names;
	for (const MethodInfo &info : methods) {
		names.push_back(utf8_of(info.name));
	}
	return names;
}

struct BoundMethodRow {
	const char *name;
	int argument_count;
	bool is_static;
	std::vector<Variant> defaults; // Of the last arguments, in argument order.
};

/// The row is bound on the class with its argument count, static flag and defaults.
inline void expect_bound_method(const char *p_class, const BoundMethodRow &p_row) {
	SCOPED_TRACE(std::string(p_class) + "." + p_row.name);
	const MethodBind *bind = ClassDB::get_method(p_class, p_row.name);
	ASSERT_NE(bind, nullptr);
	EXPECT_EQ(bind->get_argument_count(), p_row.argument_count);
	EXPECT_EQ(bind->is_static(), p_row.is_static);
	ASSERT_EQ(bind->get_default_argument_count(), int(p_row.defaults.size()));
	const int first = p_row.argument_count - int(p_row.defaults.size());
	for (int i = 0; i < int(p_row.defaults.size()); i++) {
		EXPECT_EQ(bind->get_default_argument(first + i), p_row.defaults[i]) << "argument " << first + i;
	}
}

template <size_t N>
void expect_bound_methods(const char *p_class, const BoundMethodRow (&p_rows)[N]) {
	for (const BoundMethodRow &row : p_rows) {
		expect_bound_method(p_class, row);
	}
}

inline void expect_bound_methods(const char *p_class, std::initializer_list<BoundMethodRow> p_rows) {
	for (const BoundMethodRow &row : p_rows) {
		expect_bound_method(p_class, row);
	}
}

/// A method checked for its argument count and the number of defaults it fills in only.
struct BoundMethodCount {
	const char *name;
	int argument_count;
	int default_count;
};

inline void expect_bound_method_counts(const char *p_class, std::initializer_list<BoundMethodCount> p_counts) {
	for (const BoundMethodCount &c : p_counts) {
		const MethodBind *bind = ClassDB::get_method(p_class, c.name);
		ASSERT_NE(bind, nullptr) << p_class << "." << c.name;
		EXPECT_EQ(bind->get_argument_count(), c.argument_count) << p_class << "." << c.name;
		EXPECT_EQ(bind->get_default_argument_count(), c.default_count) << p_class << "." << c.name;
	}
}

/// Calls the method by name with the given Variants; the call status lands in `r_error`.
inline Variant call_bound_with(Object *p_object, Callable::CallError &r_error, const char *p_method, const Variant **p_args, int p_count) {
	r_error = Callable::CallError();
	return p_object->callp(StringName(p_method), p_args, p_count, r_error);
}

/// Calls the method by name with the arguments turned into Variants.
template <typename... Args>
Variant call_bound(Object &p_object, Callable::CallError &r_error, const char *p_method, const Args &...p_args) {
	const Variant values[sizeof...(Args) + 1] = { Variant(p_args)..., Variant() };
	const Variant *pointers[sizeof...(Args) + 1];
	for (size_t i = 0; i <= sizeof...(Args); i++) {
		pointers[i] = &values[i];
	}
	return call_bound_with(&p_object, r_error, p_method, pointers, int(sizeof...(Args)));
}

/// The same with the arguments as a list.
inline Variant bind_call(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args, Callable::CallError &r_error) {
	std::vector<const Variant *> pointers;
	for (const Variant &value : p_args) {
		pointers.push_back(&value);
	}
	return call_bound_with(p_object, r_error, p_method, pointers.data(), int(pointers.size()));
}

/// The same, failing the test on a call error.
inline Variant bind_call_ok(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args = {}) {
	Callable::CallError ce;
	const Variant result = bind_call(p_object, p_method, p_args, ce);
	EXPECT_EQ(ce.error, Callable::CallError::CALL_OK) << p_method;
	return result;
}

/// The enumeration holds exactly these constants, in registration order, with these values.
inline void expect_enum_constants(const char *p_class, const char *p_enum, bool p_bitfield, std::initializer_list<std::pair<const char *, int64_t>> p_constants) {
	SCOPED_TRACE(std::string(p_class) + "." + p_enum);
	EXPECT_EQ(ClassDB::is_enum_bitfield(p_class, p_enum, true), p_bitfield);
	List<StringName> names;
	ClassDB::get_enum_constants(p_class, p_enum, &names, true);
	ASSERT_EQ(size_t(names.size()), p_constants.size());
	auto expected = p_constants.begin();
	for (const StringName &name : names) {
		EXPECT_EQ(utf8_of(name), expected->first);
		EXPECT_EQ(ClassDB::get_integer_constant(p_class, name), expected->second);
		++expected;
	}
}
