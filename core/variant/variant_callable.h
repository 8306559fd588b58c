#pragma once

// VariantCallable: the custom callable of a built-in method of a value that is not an Object
// (`Callable::create` of a String and "length", say). It keeps a copy of the value and the
// method name, and each call runs the method on a fresh copy of the value, so reference-counted
// payloads (Array, Dictionary) see the method's changes and plain values do not. Immutable after
// construction: safe to call from several threads at once.

#include "core/variant/callable.h"
#include "core/variant/variant.h"

class VariantCallable : public CallableCustom {
	Variant variant;
	StringName method;
	uint32_t h = 0;

	static bool compare_equal(const CallableCustom *p_a, const CallableCustom *p_b);
	static bool compare_less(const CallableCustom *p_a, const CallableCustom *p_b);

public:
	uint32_t hash() const override;
	/// The value's type name, "::" and the method name ("String::length").
	String get_as_text() const override;
	CompareEqualFunc get_compare_equal_func() const override;
	CompareLessFunc get_compare_less_func() const override;
	/// The value's type has the built-in method.
	bool is_valid() const override;
	StringName get_method() const override;
	/// Null: the callable belongs to no object.
	ObjectID get_object() const override;
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override;
	int get_argument_count(bool &r_is_valid) const override;

	/// No check that the method exists: a callable of a missing method is not valid.
	VariantCallable(const Variant &p_variant, const StringName &p_method);
};
