#pragma once

// The custom callables made by binding and unbinding. CallableCustomBind appends fixed values
// after the caller's arguments; CallableCustomUnbind drops the caller's last arguments. Both
// wrap a copy of another Callable, so the forms nest, and both answer the argument-count and
// bound-argument queries for the whole chain. Immutable after construction: safe to call from
// several threads at once.
//
//   Callable bound = callable.bindv(values);   // a CallableCustomBind
//   Callable unbound = callable.unbind(2);     // a CallableCustomUnbind

#include "core/templates/vector.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

class CallableCustomBind : public CallableCustom {
	Callable callable;
	Vector<Variant> binds;

	static bool _equal_func(const CallableCustom *p_a, const CallableCustom *p_b);
	static bool _less_func(const CallableCustom *p_a, const CallableCustom *p_b);

public:
	/// The inner callable's hash: the bound values are not mixed in.
	uint32_t hash() const override;
	/// The inner callable's text: the bound values are not shown.
	String get_as_text() const override;
	CompareEqualFunc get_compare_equal_func() const override;
	CompareLessFunc get_compare_less_func() const override;
	bool is_valid() const override;
	StringName get_method() const override;
	ObjectID get_object() const override;
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override;
	Error rpc(int p_peer_id, const Variant **p_arguments, int p_argcount, Callable::CallError &r_call_error) const override;
	const Callable *get_base_comparator() const override;
	/// The inner count minus the bound values (negative when more are bound than it takes).
	int get_argument_count(bool &r_is_valid) const override;
	int get_bound_arguments_count() const override;
	/// This bind's values that survive inner unbinding, then the inner bound values.
	void get_bound_arguments(Vector<Variant> &r_arguments) const override;
	int get_unbound_arguments_count() const override;

	CallableCustomBind(const Callable &p_callable, const Vector<Variant> &p_binds);
};

class CallableCustomUnbind : public CallableCustom {
	Callable callable;
	int argcount;

	static bool _equal_func(const CallableCustom *p_a, const CallableCustom *p_b);
	static bool _less_func(const CallableCustom *p_a, const CallableCustom *p_b);

public:
	/// The inner callable's hash: the dropped count is not mixed in.
	uint32_t hash() const override;
	String get_as_text() const override;
	CompareEqualFunc get_compare_equal_func() const override;
	CompareLessFunc get_compare_less_func() const override;
	bool is_valid() const override;
	StringName get_method() const override;
	ObjectID get_object() const override;
	/// Too few arguments: CALL_TOO_FEW_ARGUMENTS with `expected` = the dropped count.
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override;
	Error rpc(int p_peer_id, const Variant **p_arguments, int p_argcount, Callable::CallError &r_call_error) const override;
	const Callable *get_base_comparator() const override;
	/// The inner count plus the dropped count.
	int get_argument_count(bool &r_is_valid) const override;
	int get_bound_arguments_count() const override;
	void get_bound_arguments(Vector<Variant> &r_arguments) const override;
	int get_unbound_arguments_count() const override;

	CallableCustomUnbind(const Callable &p_callable, int p_argcount);
};
