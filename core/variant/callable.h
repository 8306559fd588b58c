#pragma once

// Callable and Signal: the two 16-byte values that name something callable (a method of an
// object, or a custom callable object) and a signal of an object. Both are stored inline in a
// Variant. A Callable shares its custom callable between copies through an atomic count; the
// last holder destroys it. Signal holds no reference on its object.

#include "core/errors/error_list.h"
#include "core/object/object_id.h"
#include "core/string/string_name.h"
#include "core/templates/safe_refcount.h"

class Array;
class CallableCustom;
class Object;
class String;
class Variant;
template <typename T>
class Vector;

/// A method of an object (its name and the object's id) or a custom callable. Two 64-bit
/// words: `method`, and the object id or the custom pointer. Null when both are zero.
///
///   Callable c(object, "update");
///   Variant ret = c.call(1, "two");     // Object::callp on the live object
///   Callable later = c.bindv(extra);    // appends the Array's values to the arguments
///
/// Copies may be made and dropped on any thread (the custom callable's count is atomic); one
/// Callable value must not be assigned on one thread while another reads it.
class Callable {
	alignas(uint64_t) StringName method;
	union {
		uint64_t object = 0;
		CallableCustom *custom;
	};

	// Takes a share of a custom callable; false when it is already being destroyed.
	static bool _share(CallableCustom *p_custom);
	// Drops a share, destroying the custom callable with the last one.
	static void _release(CallableCustom *p_custom);

public:
	/// The outcome of one dynamic call. The caller sets it to CALL_OK (all zeros) before the
	/// call; the callee writes what failed, and a field a failure path does not write keeps
	/// the caller's value.
	struct CallError {
		enum Error : int32_t {
			CALL_OK,
			CALL_METHOD_NOT_FOUND,
			CALL_INVALID_ARGUMENT,
			CALL_TOO_MANY_ARGUMENTS,
			CALL_TOO_FEW_ARGUMENTS,
			CALL_INSTANCE_IS_NULL,
			CALL_METHOD_NOT_CONST,
		};
		Error error = CALL_OK;
		/// CALL_INVALID_ARGUMENT: the 0-based index of the rejected argument.
		int32_t argument = 0;
		/// CALL_INVALID_ARGUMENT: the Variant::Type wanted; CALL_TOO_MANY_ARGUMENTS and
		/// CALL_TOO_FEW_ARGUMENTS: the number of arguments the callee takes.
		int32_t expected = 0;
	};

	/// Calls with the arguments by pointer. Writes the result and, only on paths that reach no
	/// callee (null callable, object gone, invalid custom callable), the error record: the
	/// caller presets it to CALL_OK.
	void callp(const Variant **p_arguments, int p_argcount, Variant &r_return_value, CallError &r_call_error) const;
	/// Calls with the Array's elements (by pointer, not copied); the call error is dropped.
	Variant callv(const Array &p_arguments) const;
	/// Calls with the values; the call error is dropped. Defined with Variant.
	template <typename... VarArgs>
	Variant call(VarArgs... p_args) const;
	/// Queues the call, with copies of the arguments, on the calling thread's deferred-call
	/// queue (the main one unless the thread installed its own); it runs at the next flush.
	void call_deferredp(const Variant **p_arguments, int p_argcount) const;
	/// `call_deferredp` with copies of the values. Defined with Variant.
	template <typename... VarArgs>
	void call_deferred(VarArgs... p_args) const;
	/// Calls the method remotely on a peer, through the object's "rpc_id" method.
	Error rpcp(int p_id, const Variant **p_arguments, int p_argcount, CallError &r_call_error) const;

	/// A callable that appends copies of the values after the caller's arguments; made even
	/// for a count of 0.
	Callable bindp(const Variant **p_arguments, int p_argcount) const;
	/// As `bindp` with the Array's elements; an empty Array answers a copy of this callable.
	Callable bindv(const Array &p_arguments) const;
	/// A callable that drops the caller's last `p_argcount` arguments; a count below 1 reports
	/// and answers a copy of this callable.
	Callable unbind(int p_argcount) const;

	_FORCE_INLINE_ bool is_null() const { return method.is_empty() && object == 0; }
	_FORCE_INLINE_ bool is_custom() const { return method.is_empty() && custom != nullptr; }
	_FORCE_INLINE_ bool is_standard() const { return !method.is_empty(); }
	/// Custom: the custom callable's answer. Otherwise the object lives and has the method.
	bool is_valid() const;

	/// The method callable of a value: on its object for an Object, on id 0 for Nil, and a
	/// callable of the value's built-in method for any other type.
	static Callable create(const Variant &p_variant, const StringName &p_method);

	/// The live target object; null for the null callable or when the object is gone.
	Object *get_object() const;
	/// The target's id: the stored id, or the custom callable's object; 0 for the null callable.
	ObjectID get_object_id() const;
	/// The method name; a custom callable answers its own (reporting when it has none).
	StringName get_method() const;
	/// The custom callable; reports and answers null for the other forms.
	CallableCustom *get_custom() const;
	/// The number of arguments the callable takes; `r_is_valid` (when given) tells whether the
	/// count is known (0 when it is not).
	int get_argument_count(bool *r_is_valid = nullptr) const;
	/// How many values bound callables append, through every layer of binding and unbinding.
	int get_bound_arguments_count() const;
	/// Fills the vector with the values bound after the caller's arguments (empties it when
	/// there are none).
	void get_bound_arguments_ref(Vector<Variant> &r_arguments) const;
	/// The bound values as a new untyped Array.
	Array get_bound_arguments() const;
	/// How many trailing caller arguments are dropped before the call.
	int get_unbound_arguments_count() const;
	/// The callable that identifies this one as a connection target: the innermost callable
	/// of bound and unbound layers, else this callable itself.
	const Callable *get_base_comparator() const;

	uint32_t hash() const;
	/// "null::null", "null::" + method when the object is gone, else the class name (with the
	/// script's name in parentheses) + "::" + method; a custom callable's own text.
	operator String() const;

	bool operator==(const Callable &p_callable) const;
	bool operator!=(const Callable &p_callable) const;
	/// Method callables before custom ones; method callables by object id, then by the
	/// identity of the interned name (not alphabetically).
	bool operator<(const Callable &p_callable) const;

	Callable() {}
	/// A method callable; an empty name or a null object reports and gives the null callable.
	Callable(const Object *p_object, const StringName &p_method);
	/// A method callable on an id (0 allowed); an empty name reports and gives null.
	Callable(ObjectID p_object, const StringName &p_method);
	/// Takes over the first count of a new custom callable; wrapping one twice reports and
	/// gives null.
	Callable(CallableCustom *p_custom);
	Callable(const Callable &p_callable);
	Callable &operator=(const Callable &p_callable);
	~Callable();
};

/// The base of custom callables (bound callables, callables of built-in methods, lambdas).
/// Made with memnew and handed at once to `Callable(CallableCustom *)`, which owns its first
/// count; copies of that Callable share it, and the last one destroys it. Never changed after
/// construction except for its count, so it may be shared between threads.
class CallableCustom {
	friend class Callable;

	SafeRefCount ref_count;
	bool referenced = false;

public:
	/// Equality or order of two custom callables of one kind.
	typedef bool (*CompareEqualFunc)(const CallableCustom *p_a, const CallableCustom *p_b);
	typedef bool (*CompareLessFunc)(const CallableCustom *p_a, const CallableCustom *p_b);

	virtual uint32_t hash() const = 0;
	virtual String get_as_text() const = 0;
	/// The kind's functions; two custom callables of different kinds answer different ones.
	virtual CompareEqualFunc get_compare_equal_func() const = 0;
	virtual CompareLessFunc get_compare_less_func() const = 0;
	/// By default: the object `get_object` names is alive.
	virtual bool is_valid() const;
	/// By default: none (reports and answers the empty name).
	virtual StringName get_method() const;
	/// The id of the object the callable works on, null when it has none.
	virtual ObjectID get_object() const = 0;
	/// Runs the call; writes the return value and the error record.
	virtual void call(const Variant **p_arguments, int p_argcount, Variant &r_return_value, Callable::CallError &r_call_error) const = 0;
	/// By default not supported: CALL_METHOD_NOT_FOUND and ERR_UNCONFIGURED.
	virtual Error rpc(int p_peer_id, const Variant **p_arguments, int p_argcount, Callable::CallError &r_call_error) const;
	/// The connection identity of a wrapping callable; null means the callable itself.
	virtual const Callable *get_base_comparator() const;
	/// By default unknown: `r_is_valid` false and 0.
	virtual int get_argument_count(bool &r_is_valid) const;
	/// The values appended after the caller's arguments, in call order; none by default.
	virtual int get_bound_arguments_count() const;
	virtual void get_bound_arguments(Vector<Variant> &r_arguments) const;
	/// How many trailing caller arguments are dropped before the call; 0 by default.
	virtual int get_unbound_arguments_count() const;

	/// The number of Callable values holding this object.
	_FORCE_INLINE_ uint32_t get_reference_count() const { return ref_count.get(); }

	CallableCustom() { ref_count.init(); }
	CallableCustom(const CallableCustom &) = delete;
	CallableCustom &operator=(const CallableCustom &) = delete;
	virtual ~CallableCustom() {}
};

/// The order a caller's Callable gives: `func(left, right)`, true when the result is truthy.
/// A failing call reports and counts as "not before". The Callable outlives the comparator.
struct CallableComparator {
	const Callable &func;

	bool operator()(const Variant &p_l, const Variant &p_r) const;
};

/// One signal of one object: the signal's name and the object's id. No reference on the
/// object is held: every operation looks the object up when it runs and forwards to the
/// object's own signal machinery, answering a neutral result when the object is gone.
class Signal {
	alignas(uint64_t) StringName name;
	ObjectID object;

public:
	_FORCE_INLINE_ bool is_null() const { return object.is_null() && name.is_empty(); }
	/// The live object; null when no object has the id any more.
	Object *get_object() const;
	_FORCE_INLINE_ ObjectID get_object_id() const { return object; }
	_FORCE_INLINE_ const StringName &get_name() const { return name; }

	/// Same object id and the same interned name.
	bool operator==(const Signal &p_signal) const;
	bool operator!=(const Signal &p_signal) const;
	/// By object id, then by the identity of the interned names (not their text).
	bool operator<(const Signal &p_signal) const;
	/// "Class::[signal]name" (the script's file name in parentheses after the class when it
	/// has one), or "null::[signal]name" when the object is gone.
	operator String() const;

	/// ERR_INVALID_DATA, without a report, when the object is gone.
	Error emit(const Variant **p_arguments, int p_argcount) const;
	/// ERR_UNCONFIGURED, with a report, when the object is gone.
	Error connect(const Callable &p_callable, uint32_t p_flags = 0);
	void disconnect(const Callable &p_callable);
	bool is_connected(const Callable &p_callable) const;
	bool has_connections() const;
	/// The connections as Dictionaries, in the object's order; empty when the object is gone.
	Array get_connections() const;

	Signal() {}
	/// A null object reports and gives the null signal.
	Signal(const Object *p_object, const StringName &p_name);
	Signal(ObjectID p_object, const StringName &p_name);
};

static_assert(sizeof(Callable) == 16 && sizeof(Signal) == 16);
static_assert(sizeof(Callable::CallError) == 12);
