#pragma once

// Object: the root of the engine's reflected classes, and ObjectDB, the process-wide table that
// maps an ObjectID back to its live object. Every Object registers itself in its constructor
// and leaves the table in its destructor (or earlier, with detach_from_objectdb).
// Objects are made with memnew and freed with memdelete, which runs the predelete protocol
// (an object may refuse deletion). ObjectDB is safe from any thread (one spin lock); an
// Object's lifecycle steps run on the thread that creates or frees it.
//
// Calls by method name ask the script instance, then the class chain. Signals and their
// connections are guarded by each object's own recursive signal lock (taken for the
// bookkeeping only, never while a handler runs), so they may be used from any thread.
//
//   emitter->connect("pressed", Callable(receiver, "on_pressed"));
//   emitter->emit_signal("pressed", 42);

#include "core/errors/error_list.h"
#include "core/object/object_id.h"
#include "core/os/memory.h"
#include "core/os/spin_lock.h"
#include "core/templates/safe_refcount.h"
#include "core/variant/callable.h"

class String;
class StringName;
class Variant;
struct PropertyInfo;
struct MethodInfo;
class ScriptInstance;
class Array;
template <typename T, typename A>
class List;

class Object {
public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
		NOTIFICATION_EXTENSION_RELOADED = 2,
		NOTIFICATION_PREDELETE_FINAL = 3,
	};

	enum ConnectFlags {
		/// The handler is queued on the deferred-call queue instead of called during emission.
		CONNECT_DEFERRED = 1,
		/// Kept with the connection and reported with it.
		CONNECT_PERSIST = 2,
		/// Disconnected at the start of the first emission that finds it.
		CONNECT_ONE_SHOT = 4,
		/// A repeated connect of the same callable counts up; disconnect counts down.
		CONNECT_REFERENCE_COUNTED = 8,
		/// Kept and reported; whoever connects binds the emitting object as an extra argument.
		CONNECT_APPEND_SOURCE_OBJECT = 16,
	};

	/// One connection of a signal to a callable (bound arguments included), as made.
	struct Connection {
		::Signal signal;
		Callable callable;
		uint32_t flags = 0;

		/// A Dictionary with the keys "signal", "callable" and "flags", in that order.
		operator Variant() const;
		/// By signal, then by callable.
		bool operator<(const Connection &p_connection) const;
	};

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }
	_FORCE_INLINE_ bool is_ref_counted() const { return reference_counted; }

	/// The name of the object's most-derived class.
	const StringName &get_class_name() const;
	String get_class() const;
	/// The script instance's text when it gives one, else "<" + class name + "#" + the
	/// instance id as a signed decimal + ">" (counted objects therefore show a negative id).
	virtual String to_string();

	/// The attached script (nil when there is none).
	Variant get_script() const;
	/// Replaces the script instance (the object owns it from now on and frees the previous
	/// one); the script becomes the instance's script, or nil with a null instance.
	void set_script_instance(ScriptInstance *p_instance);
	ScriptInstance *get_script_instance() const { return script_instance; }

	/// Calls a method by name: "free" (every object has it), then the script instance, then the
	/// class chain's methods (also when the script lacks the method or has no instance). `r_error` tells the outcome; the result is nil when the call failed.
	/// An unknown method gives CALL_METHOD_NOT_FOUND without a report.
	virtual Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// As `callp`, for a caller that must leave the object unchanged: a method that is not
	/// marked const gives CALL_METHOD_NOT_CONST without running ("free" among them). Until the
	/// class registry marks bound methods const, every method the object has is refused.
	virtual Variant call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// Whether a call of the method by name can find it ("free" always can).
	bool has_method(const StringName &p_method) const;
	/// Appends the descriptions of the class chain's methods.
	void get_method_list(List<MethodInfo, DefaultAllocator> *p_list) const;
	/// The method's argument count; `r_is_valid` (when given) tells whether it is known (0 then).
	int get_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;

	/// Appends the descriptions of the object's properties: the class chain's (most-derived
	/// class last, or first when reversed), then "script".
	void get_property_list(List<PropertyInfo, DefaultAllocator> *p_list, bool p_reversed = false) const;
	/// Writes a property: the script instance first, then the class chain; `r_valid` (when
	/// given) tells whether some source took the name.
	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	/// The current value of a property (the script instance first, then "script", then the
	/// class chain); nil, with `r_valid` false, when no source knows it.
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	/// `set` and `get` by a Variant key: a STRING or STRING_NAME key names the property; any
	/// other key is not found (`r_valid` false, nil).
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;

	/// Connects the callable to a signal of this object (a signal of the class chain or a user
	/// signal). Reports and answers ERR_INVALID_PARAMETER for a null or invalid callable, a
	/// signal the object does not have, or a connection that exists already (unless it is
	/// reference-counted, which counts it up).
	Error connect(const StringName &p_signal, const Callable &p_callable, uint32_t p_flags = 0);
	/// Removes the connection (a reference-counted one when its count runs out).
	void disconnect(const StringName &p_signal, const Callable &p_callable);
	/// True when the connection was removed; `p_force` removes it whatever its count.
	bool _disconnect(const StringName &p_signal, const Callable &p_callable, bool p_force = false);
	bool is_connected(const StringName &p_signal, const Callable &p_callable) const;
	bool has_connections(const StringName &p_signal) const;
	/// Calls (or queues) every handler connected to the signal, in connection order. OK,
	/// ERR_UNAVAILABLE for a signal nothing was ever connected to (no report),
	/// ERR_CANT_ACQUIRE_RESOURCE while signals are blocked, ERR_METHOD_NOT_FOUND when a
	/// handler's call failed (reported; the other handlers still run).
	Error emit_signalp(const StringName &p_name, const Variant **p_args, int p_argcount);
	template <typename... VarArgs>
	Error emit_signal(const StringName &p_name, const VarArgs &...p_args) {
		return _emit_signal_values<Variant>(p_name, p_args...);
	}
	/// Script-facing emission: the first argument names the signal.
	Error _emit_signal(const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// Appends the connections of one signal, in connection order.
	void get_signal_connection_list(const StringName &p_signal, List<Connection, DefaultAllocator> *p_connections) const;
	/// Appends every connection of every signal of this object.
	void get_all_signal_connections(List<Connection, DefaultAllocator> *p_connections) const;
	/// Appends the connections (of any object) whose callable targets this object.
	void get_signals_connected_to_this(List<Connection, DefaultAllocator> *p_connections) const;
	/// May be changed while other threads emit: each emission sees it set or clear.
	void set_block_signals(bool p_block) { signals_blocked.set_to(p_block); }
	bool is_blocking_signals() const { return signals_blocked.is_set(); }

	/// Gives this object a signal of its own. Reports an empty name, a name the class chain
	/// declares already, or one added before.
	void add_user_signal(const MethodInfo &p_signal);
	/// Script-facing form: a name and an Array of argument Dictionaries ("name", "type"); the
	/// signal can be removed again with _remove_user_signal.
	void _add_user_signal(const String &p_name, const Array &p_arguments);
	bool _has_user_signal(const StringName &p_name) const;
	/// Removes a user signal added by _add_user_signal, with all its connections.
	void _remove_user_signal(const StringName &p_name);
	/// Whether the object has the signal (in its class chain or as a user signal).
	bool has_signal(const StringName &p_name) const;
	/// Appends the class chain's signals, then the user signals in the order they were added.
	void get_signal_list(List<MethodInfo, DefaultAllocator> *p_signals) const;

	// Sends a notification to the object (p_reversed: most-derived handler first).
	void notification(int p_notification, bool p_reversed = false);
	// While a predelete notification is handled: keep the object alive.
	void cancel_free();
	// Releases the object's slot in ObjectDB: its ID goes stale and it is not reported as
	// leaked at exit. Does nothing when already detached.
	void detach_from_objectdb();

	Object();
	virtual ~Object();

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

protected:
	// The name of the most-derived class; each reflected class answers its own static name.
	virtual const StringName *class_name_of_instance() const;
	// Assigns a class's static name once (under a process-wide lock) while it is still empty.
	static void assign_class_name_static(const char *p_name, StringName &r_target);

	// The property handlers of the class chain. A class answers for its own properties and
	// passes the rest to its base class (`set_chain`: base first; `get_chain`: own first;
	// `get_property_list_chain`: base first unless reversed).
	virtual bool set_chain(const StringName &p_name, const Variant &p_value);
	virtual bool get_chain(const StringName &p_name, Variant &r_ret) const;
	virtual void get_property_list_chain(List<PropertyInfo, DefaultAllocator> *p_list, bool p_reversed) const;

	// The methods of the class chain, standing where bound methods of the class registry are
	// looked up: a class answers for its own methods and passes the rest to its base class.
	// `call_chain` answers false for a method it does not know (nothing called).
	virtual bool call_chain(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error, Variant &r_ret);
	virtual bool has_method_chain(const StringName &p_method) const;
	// False when the method is unknown; otherwise its argument count in `r_count`.
	virtual bool get_method_argument_count_chain(const StringName &p_method, int &r_count) const;
	// Appends the chain's method descriptions, the base class's first.
	virtual void get_method_list_chain(List<MethodInfo, DefaultAllocator> *p_list) const;

	// The signals of the class chain, standing where the class registry's signals are looked
	// up: a class answers for its own signals and passes the rest to its base class.
	virtual bool has_signal_chain(const StringName &p_name) const;
	// Appends the chain's signals, the base class's first.
	virtual void get_signal_list_chain(List<MethodInfo, DefaultAllocator> *p_signals) const;
	// Whether the object guards its signal data with a lock of its own (created once, when
	// the object is initialised).
	virtual bool _uses_signal_mutex() const { return true; }

	// The notification handler of the object's class.
	virtual void _notification(int p_notification) { (void)p_notification; }

	explicit Object(bool p_reference);

	void _initialize();
	void _postinitialize();
	// The predelete protocol: false when a handler cancelled the deletion.
	bool _predelete();

private:
	friend void postinitialize_handler(Object *p_object);
	friend bool predelete_handler(Object *p_object);

	struct SignalData;
	struct SignalLockGuard;

	void _construct_object(bool p_reference);
	// Drops every connection of this object, outgoing and incoming.
	void _clear_connections();

	template <typename V, typename... VarArgs>
	Error _emit_signal_values(const StringName &p_name, const VarArgs &...p_args) {
		const V values[sizeof...(p_args) + 1] = { V(p_args)..., V() };
		const V *pointers[sizeof...(p_args) + 1];
		for (size_t i = 0; i < sizeof...(p_args); i++) {
			pointers[i] = &values[i];
		}
		return emit_signalp(p_name, sizeof...(p_args) == 0 ? nullptr : pointers, int(sizeof...(p_args)));
	}

	int32_t predelete_state = 0;
	ObjectID instance_id;
	bool reference_counted = false;
	SafeFlag signals_blocked;
	// How many handlers emissions of this object are calling directly right now, on any
	// thread: freeing the object while it is not 0 is reported.
	SafeNumeric<uint32_t> emitting_handlers;
	ScriptInstance *script_instance = nullptr;
	// The attached script; null while there is none.
	Variant *script = nullptr;
	// The signals with their connections, the connections targeting this object and the
	// signal lock.
	SignalData *signal_data = nullptr;
};

// Casts an object pointer to a derived class; null when it is not one.
template <typename T>
_FORCE_INLINE_ T *cast_to(Object *p_object) {
	return dynamic_cast<T *>(p_object);
}
template <typename T>
_FORCE_INLINE_ const T *cast_to(const Object *p_object) {
	return dynamic_cast<const T *>(p_object);
}

class ObjectDB {
public:
	// Registers the object; returns its new ID (null if the table is inconsistent).
	static ObjectID add_instance(Object *p_object);
	// The live object with that ID, or null when the ID is null or stale.
	static Object *get_instance(ObjectID p_instance_id);
	template <typename T>
	static T *get_instance(ObjectID p_instance_id) {
		return cast_to<T>(get_instance(p_instance_id));
	}
	// Gives the object's slot back; nothing when the id's slot is not the object's (the table
	// was cleaned up since).
	static void release_slot(ObjectID p_instance_id);
	// Number of live objects (read without the lock).
	static int get_object_count();

	static void setup();
	// At shutdown: reports leaked objects and frees the table. Lookups on other threads may
	// run meanwhile: they find no object from then on.
	static void cleanup();

private:
	// One slot: validator (39 bits, 0 when free), free_slot (24 bits), ref-counted flag (1 bit).
	struct ObjectDBEntry {
		uint64_t validator : 39;
		uint64_t free_slot : 24;
		uint64_t ref_counted_flag : 1;
		Object *object = nullptr;

		ObjectDBEntry() :
			validator(0), free_slot(0), ref_counted_flag(0) {}
	};

	static constexpr uint32_t SLOT_BITS = 24;
	static constexpr uint64_t SLOT_MASK = (uint64_t(1) << SLOT_BITS) - 1;
	static constexpr uint32_t VALIDATOR_BITS = 39;
	static constexpr uint64_t VALIDATOR_MASK = (uint64_t(1) << VALIDATOR_BITS) - 1;
	static constexpr uint64_t REF_COUNTED_BIT = uint64_t(1) << 63;

	// The table (`object_slots`) is read and written only under the lock. The two counts are
	// also read without it (relaxed: a hint, checked again under the lock).
	static inline SpinLock spin_lock;
	static inline std::atomic<uint32_t> slot_count = 0;
	static inline std::atomic<uint32_t> slot_max = 0;
	static inline ObjectDBEntry *object_slots = nullptr;
	static inline uint64_t validator_counter = 0;
};
