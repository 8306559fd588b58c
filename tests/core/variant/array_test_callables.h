#pragma once

// Callables for the Array search and functional tests: a custom callable that runs a C++
// function, counts its calls, and the predicates and comparators the tests pass. Some of them
// hold the very Array being walked and change it while they run.

#include "core/object/object.h"
#include "core/variant/array.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

#include <functional>
#include <memory>
#include <vector>

struct CallLog {
	int calls = 0;
};

using TestCallFunction = std::function<void(const Variant **, int, Variant &, Callable::CallError &)>;

class TestCallable : public CallableCustom {
	TestCallFunction function;
	CallLog *log;
	// The callable's own target, so that the texts of failed calls find a live object.
	Object *target = memnew(Object);

	static bool _compare_equal(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	static bool _compare_less(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a < p_b; }

public:
	TestCallable(TestCallFunction p_function, CallLog *p_log) :
		function(std::move(p_function)), log(p_log) {}
	~TestCallable() override { memdelete(target); }

	uint32_t hash() const override { return uint32_t(uintptr_t(this)); }
	String get_as_text() const override { return "TestCallable"; }
	CompareEqualFunc get_compare_equal_func() const override { return _compare_equal; }
	CompareLessFunc get_compare_less_func() const override { return _compare_less; }
	bool is_valid() const override { return true; }
	StringName get_method() const override { return "test_method"; }
	ObjectID get_object() const override { return target->get_instance_id(); }
	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		if (log) {
			log->calls++;
		}
		r_call_error.error = Callable::CallError::CALL_OK;
		function(p_arguments, p_argcount, r_return_value, r_call_error);
	}
};

inline Callable test_callable(TestCallFunction p_function, CallLog *p_log = nullptr) {
	return Callable(memnew(TestCallable(std::move(p_function), p_log)));
}

// ---- Comparators (two arguments) ----

inline void compare_less(const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
	r_ret = VariantOperatorLess()(*p_args[0], *p_args[1]);
}

inline void compare_greater(const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
	r_ret = VariantOperatorLess()(*p_args[1], *p_args[0]);
}

inline void answer_true(const Variant **, int, Variant &r_ret, Callable::CallError &) {
	r_ret = true;
}

// ---- Predicates and mappings (one argument) ----

inline void is_two(const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
	r_ret = (p_args[0]->get_type() == Variant::INT && int64_t(*p_args[0]) == 2);
}

inline void answer_one(const Variant **, int, Variant &r_ret, Callable::CallError &) {
	r_ret = 1;
}

inline void identity(const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
	r_ret = *p_args[0];
}

/// Fails as a callable that takes no argument does.
inline void fail_like_argumentless_call(const Variant **, int, Variant &r_ret, Callable::CallError &r_error) {
	r_ret = Variant();
	r_error.error = Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
	r_error.argument = 0;
	r_error.expected = 0;
}

inline void answer_false(const Variant **, int, Variant &r_ret, Callable::CallError &) {
	r_ret = false;
}

/// Whether the (first) argument is the int target.
inline TestCallFunction equals(int p_target) {
	return [p_target](const Variant **p_args, int, Variant &r_ret, Callable::CallError &) {
		r_ret = (p_args[0]->get_type() == Variant::INT && int64_t(*p_args[0]) == p_target);
	};
}

/// Answers `p_answer` up to the given call (1 = the first), and fails from that call on.
inline TestCallFunction fail_from_call(int p_failing_call, Variant p_answer) {
	auto calls = std::make_shared<int>(0);
	return [calls, p_failing_call, p_answer](const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
		if (++*calls >= p_failing_call) {
			fail_like_argumentless_call(p_args, p_argcount, r_ret, r_error);
		} else {
			r_ret = p_answer;
		}
	};
}

// ---- Callables that change the array they are given ----

/// Rebuilds the array one element shorter (its buffer is freed), then runs `p_then`, which
/// reads the arguments afterwards.
inline TestCallFunction shrink_then(Array p_array, TestCallFunction p_then) {
	return [p_array, p_then](const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) mutable {
		std::vector<Variant> kept;
		for (int i = 0; i + 1 < p_array.size(); i++) {
			kept.push_back(p_array[i]);
		}
		p_array.clear();
		for (const Variant &value : kept) {
			p_array.push_back(value);
		}
		p_then(p_args, p_argcount, r_ret, r_error);
	};
}

inline TestCallFunction shrink_then_equals(Array p_array, int p_target) {
	return shrink_then(p_array, equals(p_target));
}

/// Appends the array's size while it holds fewer than eleven elements, then runs `p_then`.
inline TestCallFunction grow_then(Array p_array, TestCallFunction p_then) {
	return [p_array, p_then](const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) mutable {
		if (p_array.size() < 11) {
			p_array.push_back(p_array.size());
		}
		p_then(p_args, p_argcount, r_ret, r_error);
	};
}

inline TestCallFunction grow_until_ten(Array p_array) {
	return grow_then(p_array, equals(10));
}

/// Empties the array, then compares its two arguments by "<".
inline TestCallFunction clear_then_less(Array p_array) {
	return [p_array](const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) mutable {
		p_array.clear();
		compare_less(p_args, p_argcount, r_ret, r_error);
	};
}
