#pragma once

// Callable and Signal: the two 16-byte values that name something callable (a method of an
// object, or a custom callable object) and a signal of an object. Both are stored inline in a
// Variant. A Callable shares its custom callable between copies through an atomic count; the
// last holder destroys it. Signal holds no reference on its object.
// This is the storage form (construction, copying, release, the form tests) and the record a
// dynamic call fills (CallError); calls, comparisons and text forms are added on top of it.

#include "core/object/object_id.h"
#include "core/string/string_name.h"
#include "core/templates/safe_refcount.h"

class Object;
class Variant;
template <typename T>
class Vector;

/// The base of custom callables (bound callables, lambdas, method pointers). Made with memnew
/// and handed at once to `Callable(CallableCustom *)`, which owns its first count.
class CallableCustom {
	friend class Callable;

	SafeRefCount ref_count;
	bool referenced = false;

public:
	/// The id of the object the callable works on, null when it has none.
	virtual ObjectID get_object() const = 0;

	/// The number of Callable values holding this object.
	_FORCE_INLINE_ uint32_t get_reference_count() const { return ref_count.get(); }

	/// The values appended after the caller's arguments, in call order; none by default.
	virtual void get_bound_arguments(Vector<Variant> &r_arguments) const;
	/// How many trailing caller arguments are dropped before the call; 0 by default.
	virtual int get_unbound_arguments_count() const { return 0; }

	CallableCustom() { ref_count.init(); }
	CallableCustom(const CallableCustom &) = delete;
	CallableCustom &operator=(const CallableCustom &) = delete;
	virtual ~CallableCustom() {}
};

/// A method of an object (its name and the object's id) or a custom callable. Two 64-bit
/// words: `method`, and the object id or the custom pointer. Null when both are zero.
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

	_FORCE_INLINE_ bool is_null() const { return method.is_empty() && object == 0; }
	_FORCE_INLINE_ bool is_custom() const { return method.is_empty() && custom != nullptr; }
	_FORCE_INLINE_ bool is_standard() const { return !method.is_empty(); }

	/// The method name of a method callable; empty for the other forms.
	_FORCE_INLINE_ StringName get_method() const { return method; }
	/// The target's id: the stored id, or the custom callable's object.
	ObjectID get_object_id() const;
	/// The custom callable, null for the other forms.
	_FORCE_INLINE_ CallableCustom *get_custom() const { return is_custom() ? custom : nullptr; }
	/// The live target object; null for the null callable or when the object is gone.
	Object *get_object() const;
	/// Fills the vector with the values bound after the caller's arguments (empties it when
	/// there are none).
	void get_bound_arguments_ref(Vector<Variant> &r_arguments) const;
	/// How many trailing caller arguments are dropped before the call.
	int get_unbound_arguments_count() const;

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

/// One signal of one object: the signal's name and the object's id. No reference on the
/// object is held.
class Signal {
	alignas(uint64_t) StringName name;
	ObjectID object;

public:
	_FORCE_INLINE_ bool is_null() const { return object.is_null() && name.is_empty(); }
	_FORCE_INLINE_ const StringName &get_name() const { return name; }
	_FORCE_INLINE_ ObjectID get_object_id() const { return object; }

	Signal() {}
	/// A null object reports and gives the null signal.
	Signal(const Object *p_object, const StringName &p_name);
	Signal(ObjectID p_object, const StringName &p_name);
};

static_assert(sizeof(Callable) == 16 && sizeof(Signal) == 16);
static_assert(sizeof(Callable::CallError) == 12);
