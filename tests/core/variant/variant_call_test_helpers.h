#pragma once

// Helpers of the built-in method tests: calls by name with arguments given as values, the same
// call through the validated and the pointer forms, sample values of each type, and the
// comparison of two results by type and value (NaN equal to NaN, floats otherwise exact).

#include "core/object/property_info.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_op_test_helpers.h"
#include "tests/core/variant/variant_test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

typedef Callable::CallError CE;

// A row of the result tables: a call by name and the exact result it gives.
struct MethodCallCase {
	const char *label;
	Variant base;
	const char *method;
	std::vector<Variant> args;
	Variant expected;
};

// A call by name on the base itself, arguments as values.
inline Variant method_call(Variant &p_base, const char *p_method, const std::vector<Variant> &p_args, CE &r_error) {
	std::vector<const Variant *> pointers = argument_pointers(p_args);
	Variant ret;
	p_base.callp(StringName(p_method), pointers.data(), int(pointers.size()), ret, r_error);
	return ret;
}

// A call by name that must succeed.
inline Variant method_call(const Variant &p_base, const char *p_method, const std::vector<Variant> &p_args = {}) {
	Variant base = p_base;
	CE e;
	const Variant ret = method_call(base, p_method, p_args, e);
	EXPECT_EQ(e.error, CE::CALL_OK) << p_method;
	return ret;
}

// A static method called on the type, which must succeed.
inline Variant static_method_call(Variant::Type p_type, const char *p_method, const std::vector<Variant> &p_args = {}) {
	std::vector<const Variant *> pointers = argument_pointers(p_args);
	Variant ret;
	CE e;
	Variant::call_static(p_type, StringName(p_method), pointers.data(), int(pointers.size()), ret, e);
	EXPECT_EQ(e.error, CE::CALL_OK) << p_method;
	return ret;
}

// "" when both hold the same type and value (NaN equal to NaN); else what differs.
inline std::string value_mismatch(const Variant &p_actual, const Variant &p_expected) {
	if (p_actual.get_type() == p_expected.get_type() && p_actual.hash_compare(p_expected)) {
		return "";
	}
	return variant_type_name(p_actual.get_type()) + " " + variant_text(p_actual) + " instead of " + variant_type_name(p_expected.get_type()) + " " + variant_text(p_expected);
}

// The value a type starts with (the slot the validated and pointer forms write into).
inline Variant default_of_type(Variant::Type p_type) {
	Variant value;
	CE e;
	Variant::construct(p_type, value, nullptr, 0, e);
	return value;
}

// Runs the validated form of the method on a copy of the base; the arguments must hold the
// declared types (NIL: anything).
inline Variant validated_method_call(const Variant &p_base, const char *p_method, const std::vector<Variant> &p_args) {
	const Variant::Type type = p_base.get_type();
	const StringName method(p_method);
	Variant base = p_base;
	std::vector<const Variant *> pointers = argument_pointers(p_args);
	Variant ret = default_of_type(Variant::get_builtin_method_return_type(type, method));
	Variant::get_validated_builtin_method(type, method)(&base, pointers.data(), int(pointers.size()), &ret);
	return ret;
}

// Runs the pointer form of the method on a copy of the base value; the arguments must hold the
// declared types. A result declared OBJECT comes back as the object pointer it wrote.
inline Variant ptr_method_call(const Variant &p_base, const char *p_method, const std::vector<Variant> &p_args) {
	const Variant::Type type = p_base.get_type();
	const StringName method(p_method);
	Variant base = p_base;
	std::vector<Variant> args = p_args;
	std::vector<const void *> natives;
	for (size_t i = 0; i < args.size(); i++) {
		const bool any = Variant::get_builtin_method_argument_type(type, method, int(i)) == Variant::NIL;
		natives.push_back(any ? static_cast<const void *>(&args[i]) : payload(args[i]));
	}
	const Variant::Type result_type = Variant::get_builtin_method_return_type(type, method);
	if (result_type == Variant::OBJECT) {
		Object *object = nullptr;
		Variant::get_ptr_builtin_method(type, method)(payload(base), natives.data(), &object, int(natives.size()));
		return Variant(object);
	}
	Variant ret = default_of_type(result_type);
	void *slot = result_type == Variant::NIL ? static_cast<void *>(&ret) : payload(ret);
	Variant::get_ptr_builtin_method(type, method)(payload(base), natives.data(), slot, int(natives.size()));
	return ret;
}

// Expects the validated and pointer forms to give the by-name form's result for these
// arguments (of the declared types). Each form runs on its own copy of the base.
inline void expect_call_forms_agree(const Variant &p_base, const char *p_method, const std::vector<Variant> &p_args) {
	Variant by_name_base = p_base;
	CE e;
	const Variant by_name = method_call(by_name_base, p_method, p_args, e);
	ASSERT_EQ(e.error, CE::CALL_OK) << p_method;
	const PropertyInfo result = Variant::get_builtin_method_info(p_base.get_type(), StringName(p_method)).return_value;
	if (result.type != Variant::NIL || (result.usage & PROPERTY_USAGE_NIL_IS_VARIANT)) {
		EXPECT_EQ(value_mismatch(validated_method_call(p_base, p_method, p_args), by_name), "") << variant_type_name(p_base.get_type()) << "." << p_method << " validated";
		EXPECT_EQ(value_mismatch(ptr_method_call(p_base, p_method, p_args), by_name), "") << variant_type_name(p_base.get_type()) << "." << p_method << " pointer";
	}
}

// The declared types of a method's fixed arguments.
inline std::vector<Variant::Type> declared_argument_types(Variant::Type p_type, const char *p_method) {
	std::vector<Variant::Type> types;
	const int count = Variant::get_builtin_method_argument_count(p_type, StringName(p_method));
	for (int i = 0; i < count; i++) {
		types.push_back(Variant::get_builtin_method_argument_type(p_type, StringName(p_method), i));
	}
	return types;
}

// "" when the method's default arguments are exactly these (type and value); else what differs.
inline std::string defaults_mismatch(Variant::Type p_type, const char *p_method, const std::vector<Variant> &p_expected) {
	const MethodInfo info = Variant::get_builtin_method_info(p_type, StringName(p_method));
	if (size_t(info.default_arguments.size()) != p_expected.size()) {
		return std::to_string(info.default_arguments.size()) + " defaults instead of " + std::to_string(p_expected.size());
	}
	for (size_t i = 0; i < p_expected.size(); i++) {
		const std::string mismatch = value_mismatch(info.default_arguments[int64_t(i)], p_expected[i]);
		if (!mismatch.empty()) {
			return "default " + std::to_string(i) + ": " + mismatch;
		}
	}
	return "";
}

// A value of each type the built-in methods take, away from every edge (NIL gives an int).
inline Variant call_sample_of_type(Variant::Type p_type) {
	switch (p_type) {
		case Variant::BOOL:
			return true;
		case Variant::INT:
			return 2;
		case Variant::FLOAT:
			return 0.75;
		case Variant::STRING:
			return "#ff8040";
		case Variant::VECTOR2:
			return Vector2(1.5, -2.25);
		case Variant::VECTOR2I:
			return Vector2i(3, -4);
		case Variant::RECT2:
			return Rect2(1, 2, 3, 4);
		case Variant::RECT2I:
			return Rect2i(1, 2, 3, 4);
		case Variant::VECTOR3:
			return Vector3(0.5, -1.25, 2);
		case Variant::VECTOR3I:
			return Vector3i(3, -4, 5);
		case Variant::TRANSFORM2D:
			return Transform2D(0.5, Vector2(1, 2));
		case Variant::VECTOR4:
			return Vector4(0.5, -1.25, 2, 3);
		case Variant::VECTOR4I:
			return Vector4i(3, -4, 5, -6);
		case Variant::PLANE:
			return Plane(0, 1, 0, 1);
		case Variant::QUATERNION:
			return Quaternion(0.1, 0.2, 0.3, 0.9).normalized();
		case Variant::AABB:
			return AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6));
		case Variant::BASIS:
			return Basis::from_euler(Vector3(0.1, 0.2, 0.3));
		case Variant::TRANSFORM3D:
			return Transform3D(Basis::from_euler(Vector3(0.3, -0.2, 0.1)), Vector3(1, 2, 3));
		case Variant::PROJECTION:
			return Projection::create_perspective(60, 1.5, 0.1, 100);
		case Variant::COLOR:
			return Color(0.2, 0.4, 0.6, 0.8);
		default:
			return 1;
	}
}
