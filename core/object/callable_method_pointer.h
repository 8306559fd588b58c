#pragma once

// Callables that call a native function directly, without a lookup by name: a member function
// of one object (`callable_mp`) or a static function (`callable_mp_static`). Each keeps its
// target in a small record that is hashed once and compared word by word, so two callables
// made from the same object and the same function are equal and hash alike; a callable made
// anew disconnects a signal connected with an earlier one. A member callable resolves its
// object by id at each call: a freed object is reported, never called.
//
//   emitter->connect("changed", callable_mp(this, &Panel::_on_changed));
//   emitter->disconnect("changed", callable_mp(this, &Panel::_on_changed));   // the same connection
//
// Include this header in the sources that make such callables (it carries the argument
// conversions); copies of the Callables may be used from any thread.

#include "core/errors/error_macros.h"
#include "core/object/object.h"
#include "core/string/ustring.h"
#include "core/variant/callable.h"
#include "core/variant/variant_call_args.h"

#include <cstring>
#include <type_traits>

/// The common base of the method-pointer callables: hashes and compares the subclass's record
/// as an array of 32-bit words.
class CallableCustomMethodPointerBase : public CallableCustom {
	// The subclass's record (inside the same object, not owned) and its length in words.
	uint32_t *compared_words = nullptr;
	uint32_t compared_word_count = 0;
	uint32_t word_hash = 0;

protected:
	/// Called once by the subclass constructor after it filled its record (`p_size` bytes).
	void _setup(uint32_t *p_words, uint32_t p_size);

public:
	static bool compare_equal(const CallableCustom *p_a, const CallableCustom *p_b);
	static bool compare_less(const CallableCustom *p_a, const CallableCustom *p_b);

	uint32_t hash() const override { return word_hash; }
	/// Empty: the function has no name to show.
	String get_as_text() const override;
	CompareEqualFunc get_compare_equal_func() const override { return &compare_equal; }
	CompareLessFunc get_compare_less_func() const override { return &compare_less; }
	/// The empty name.
	StringName get_method() const override;

	/// The method-pointer callable inside `p_callable`; null for every other kind of callable
	/// (a bound one included).
	static const CallableCustomMethodPointerBase *get_from(const Callable &p_callable);
	/// Calls the function when its object still exists, with one look-up of the object; false,
	/// with nothing called and nothing reported, when it is gone. For callers that skip
	/// callables whose object was freed (signal emission, the deferred-call queue).
	virtual bool call_if_alive(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const = 0;
	/// Calls the function without looking its object up: for callers that found the object
	/// (by `get_target_id`) and know it is still there.
	virtual void call_found(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const = 0;
	/// Whether the callable calls a member function of an object (false for a static function).
	bool has_object() const { return object_bound; }
	/// The id of the object whose member function is called (null for a static function).
	ObjectID get_target_id() const { return ObjectID(target_id); }

	/// Calls the member function of a callable `p_self` with exactly its number of arguments,
	/// its object found: no check, no error to fill in, the result dropped. For callers that
	/// keep a resolved handler per connection and call many of them in a row (signal
	/// emission); they check the count and the object first and use `call_found` otherwise.
	using DirectCall = void (*)(const CallableCustomMethodPointerBase *p_self, const Variant **p_arguments);
	/// The unchecked call of a member-function callable; null for a static function.
	DirectCall get_direct_call() const { return direct_call; }
	/// The number of arguments the function takes.
	int get_fixed_argument_count() const { return fixed_argument_count; }

protected:
	bool object_bound = true;
	int fixed_argument_count = 0;
	uint64_t target_id = 0;
	DirectCall direct_call = nullptr;
};

/// The parameters and class of a member or static function type.
template <typename M>
struct MethodPointerShape;
template <typename C, typename R, typename... P>
struct MethodPointerShape<R (C::*)(P...)> {
	using Class = C;
	static constexpr int ARGUMENT_COUNT = sizeof...(P);
};
template <typename C, typename R, typename... P>
struct MethodPointerShape<R (C::*)(P...) const> : MethodPointerShape<R (C::*)(P...)> {};
template <typename R, typename... P>
struct MethodPointerShape<R (*)(P...)> {
	static constexpr int ARGUMENT_COUNT = sizeof...(P);
};

/// Sets the error of a call whose argument count differs from the function's.
void callable_method_pointer_count_error(int p_argcount, int p_expected, Callable::CallError &r_call_error);

/// Refuses a call whose argument count differs from the function's (the conversions read
/// exactly that many arguments).
_FORCE_INLINE_ bool callable_method_pointer_check_count(int p_argcount, int p_expected, Callable::CallError &r_call_error) {
	if (likely(p_argcount == p_expected)) {
		return true;
	}
	callable_method_pointer_count_error(p_argcount, p_expected, r_call_error);
	return false;
}

/// A member function `M` (const or not) of the object `T`.
template <typename T, typename M>
class CallableCustomMethodPointer : public CallableCustomMethodPointerBase {
	struct Data {
		T *instance;
		uint64_t object_id;
		M method;
	} data;
	static_assert(sizeof(Data) % 4 == 0);

public:
	ObjectID get_object() const override {
		return ObjectDB::get_instance(ObjectID(data.object_id)) ? ObjectID(data.object_id) : ObjectID();
	}
	// One look-up instead of the base's two (its object's id, then the object).
	bool is_valid() const override {
		return ObjectDB::get_instance(ObjectID(data.object_id)) != nullptr;
	}

	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		FAIL_IF_NULL_MSG(ObjectDB::get_instance(ObjectID(data.object_id)), "Invalid Object id '" + uitos(data.object_id) + "', can't call method.");
		_invoke(p_arguments, p_argcount, r_return_value, r_call_error);
	}

	bool call_if_alive(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		if (ObjectDB::get_instance(ObjectID(data.object_id)) == nullptr) {
			return false;
		}
		_invoke(p_arguments, p_argcount, r_return_value, r_call_error);
		return true;
	}

	void call_found(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		_invoke(p_arguments, p_argcount, r_return_value, r_call_error);
	}

	int get_argument_count(bool &r_is_valid) const override {
		r_is_valid = true;
		return MethodPointerShape<M>::ARGUMENT_COUNT;
	}

	CallableCustomMethodPointer(T *p_instance, M p_method) {
		memset(&data, 0, sizeof(Data)); // Padding takes part in the comparison.
		data.instance = p_instance;
		data.object_id = uint64_t(p_instance->get_instance_id());
		data.method = p_method;
		target_id = data.object_id;
		fixed_argument_count = MethodPointerShape<M>::ARGUMENT_COUNT;
		direct_call = &_call_direct;
		_setup(reinterpret_cast<uint32_t *>(&data), sizeof(Data));
	}

private:
	static void _call_direct(const CallableCustomMethodPointerBase *p_self, const Variant **p_arguments) {
		const Data &target = static_cast<const CallableCustomMethodPointer *>(p_self)->data;
		convert_and_invoke_dropping_result(*target.instance, target.method, p_arguments);
	}

	_FORCE_INLINE_ void _invoke(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const {
		if (!callable_method_pointer_check_count(p_argcount, MethodPointerShape<M>::ARGUMENT_COUNT, r_call_error)) {
			return;
		}
		convert_and_invoke(*data.instance, data.method, p_arguments, r_return_value, r_call_error);
	}
};

/// A static function `M`.
template <typename M>
class CallableCustomStaticMethodPointer : public CallableCustomMethodPointerBase {
	struct Data {
		M method;
	} data;

public:
	bool is_valid() const override { return true; }
	ObjectID get_object() const override { return ObjectID(); }

	void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		if (!callable_method_pointer_check_count(p_argcount, MethodPointerShape<M>::ARGUMENT_COUNT, r_call_error)) {
			return;
		}
		convert_and_invoke(data.method, p_arguments, r_return_value, r_call_error);
	}

	bool call_if_alive(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		call_found(p_arguments, p_argcount, r_return_value, r_call_error);
		return true;
	}

	void call_found(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		if (callable_method_pointer_check_count(p_argcount, MethodPointerShape<M>::ARGUMENT_COUNT, r_call_error)) {
			convert_and_invoke(data.method, p_arguments, r_return_value, r_call_error);
		}
	}

	int get_argument_count(bool &r_is_valid) const override {
		r_is_valid = true;
		return MethodPointerShape<M>::ARGUMENT_COUNT;
	}

	explicit CallableCustomStaticMethodPointer(M p_method) {
		object_bound = false;
		fixed_argument_count = MethodPointerShape<M>::ARGUMENT_COUNT;
		memset(&data, 0, sizeof(Data));
		data.method = p_method;
		_setup(reinterpret_cast<uint32_t *>(&data), sizeof(Data));
	}
};

/// A Callable calling the member function on the object (its class may derive from the one
/// that declares the function).
template <typename T, typename M>
Callable callable_mp(T *p_instance, M p_method) {
	using Class = typename MethodPointerShape<M>::Class;
	return Callable(memnew((CallableCustomMethodPointer<Class, M>)(static_cast<Class *>(p_instance), p_method)));
}

/// A Callable calling the static function.
template <typename M>
Callable callable_mp_static(M p_function) {
	return Callable(memnew(CallableCustomStaticMethodPointer<M>(p_function)));
}
