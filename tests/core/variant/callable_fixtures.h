#pragma once

// Test doubles for callables: an object whose methods record what they receive, a custom
// callable of a chosen kind, and one that runs a function; CE names the call error type.

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

#include <functional>
#include <utility>
#include <vector>

// The call error type the callable tests check, by a short name.
using CE = Callable::CallError;

namespace callable_test {

// An object with three methods:
//   "add" (2 arguments): answers their sum as an int;
//   "echo" (any count): answers them as an Array;
//   "rpc_id" (any count): answers `rpc_answer`.
// Every call appends its arguments to `received`.
class Recorder : public Object {
	NMCLASS(Recorder, Object);

public:
	std::vector<std::vector<Variant>> received;
	int64_t rpc_answer = 0;

	Variant add(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		record(p_args, p_argcount);
		if (p_argcount != 2) {
			r_error.error = p_argcount < 2 ? Callable::CallError::CALL_TOO_FEW_ARGUMENTS : Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
			r_error.expected = 2;
			return Variant();
		}
		r_error.error = Callable::CallError::CALL_OK;
		return int64_t(*p_args[0]) + int64_t(*p_args[1]);
	}
	Variant echo(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		record(p_args, p_argcount);
		r_error.error = Callable::CallError::CALL_OK;
		Array all;
		for (int i = 0; i < p_argcount; i++) {
			all.push_back(*p_args[i]);
		}
		return all;
	}
	Variant rpc_id(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
		record(p_args, p_argcount);
		r_error.error = Callable::CallError::CALL_OK;
		return rpc_answer;
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add", &Recorder::add, MethodInfo("add", PropertyInfo(Variant::INT, "a"), PropertyInfo(Variant::INT, "b")), Vector<Variant>(), false);
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "echo", &Recorder::echo, MethodInfo("echo"), Vector<Variant>(), false);
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_id", &Recorder::rpc_id, MethodInfo("rpc_id"), Vector<Variant>(), false);
	}

private:
	void record(const Variant **p_args, int p_argcount) {
		std::vector<Variant> args;
		for (int i = 0; i < p_argcount; i++) {
			args.push_back(*p_args[i]);
		}
		received.push_back(args);
	}
};

// A custom callable of one of two kinds (each kind its own compare functions), equal and
// ordered by `key`. Counts its live instances and its calls; `valid` stands for is_valid.
template <int KIND>
class KeyedCustom : public CallableCustom {
public:
	static inline int alive = 0;
	int key = 0;
	bool valid = true;
	mutable int calls = 0;

	static bool equal(const CallableCustom *p_a, const CallableCustom *p_b) {
		return static_cast<const KeyedCustom *>(p_a)->key == static_cast<const KeyedCustom *>(p_b)->key;
	}
	static bool less(const CallableCustom *p_a, const CallableCustom *p_b) {
		return static_cast<const KeyedCustom *>(p_a)->key < static_cast<const KeyedCustom *>(p_b)->key;
	}

	uint32_t hash() const override { return uint32_t(key); }
	String get_as_text() const override { return "keyed " + itos(KIND) + "/" + itos(key); }
	CompareEqualFunc get_compare_equal_func() const override { return equal; }
	CompareLessFunc get_compare_less_func() const override { return less; }
	bool is_valid() const override { return valid; }
	ObjectID get_object() const override { return ObjectID(); }
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		(void)p_arguments;
		calls++;
		r_return_value = p_argcount;
		r_call_error.error = Callable::CallError::CALL_OK;
	}

	explicit KeyedCustom(int p_key = 0) :
		key(p_key) { alive++; }
	~KeyedCustom() override { alive--; }
};

inline Callable keyed(int p_kind_one_key) {
	return Callable(memnew(KeyedCustom<1>(p_kind_one_key)));
}

// The arguments of one recorded call as ints.
inline std::vector<int64_t> as_ints(const std::vector<Variant> &p_args) {
	std::vector<int64_t> out;
	for (const Variant &v : p_args) {
		out.push_back(int64_t(v));
	}
	return out;
}

// A callable with no object that runs a function: valid, so a queue runs it without a
// target (as a static method).
class FunctionCustom : public CallableCustom {
public:
	std::function<void(const Variant **, int)> function;

	static bool same(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	uint32_t hash() const override { return 0; }
	String get_as_text() const override { return "function"; }
	CompareEqualFunc get_compare_equal_func() const override { return same; }
	CompareLessFunc get_compare_less_func() const override { return same; }
	bool is_valid() const override { return true; }
	ObjectID get_object() const override { return ObjectID(); }
	void call(const Variant **p_arguments, int p_argcount, Variant &, Callable::CallError &) const override { function(p_arguments, p_argcount); }

	explicit FunctionCustom(std::function<void(const Variant **, int)> p_function) :
		function(std::move(p_function)) {}
};

inline Callable function_callable(std::function<void(const Variant **, int)> p_function) {
	return Callable(memnew(FunctionCustom(std::move(p_function))));
}

} // namespace callable_test
