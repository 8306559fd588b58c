#pragma once

// Object: the root of the engine's reflected classes, and ObjectDB, the process-wide table that
// maps an ObjectID back to its live object. Every Object registers itself in its constructor
// and leaves the table in its destructor (or earlier, with detach_from_objectdb).
// Objects are made with memnew and freed with memdelete, which runs the predelete protocol
// (an object may refuse deletion). ObjectDB is safe from any thread (one spin lock); an
// Object's lifecycle steps run on the thread that creates or frees it.
//
// This is the object core the lower layers rely on; the class registry, notifications per
// class, properties, signals and scripts grow on top of it.

#include "core/object/object_id.h"
#include "core/os/memory.h"
#include "core/os/spin_lock.h"
#include "core/variant/callable.h"

class String;
class StringName;
class Variant;
struct PropertyInfo;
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

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }
	_FORCE_INLINE_ bool is_ref_counted() const { return reference_counted; }

	/// The name of the object's most-derived class.
	const StringName &get_class_name() const;
	String get_class() const;
	/// "<" + class name + "#" + the instance id as a signed decimal + ">" (counted objects
	/// therefore show a negative id).
	virtual String to_string();

	/// Calls a method by name: "free" (every object has it), then the script instance, then the
	/// class chain's methods. `r_error` tells the outcome; the result is nil when the call failed.
	/// An unknown method gives CALL_METHOD_NOT_FOUND without a report.
	virtual Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error);
	/// Whether a call of the method by name can find it ("free" always can).
	bool has_method(const StringName &p_method) const;
	/// The method's argument count; `r_is_valid` (when given) tells whether it is known (0 then).
	int get_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;

	/// Appends the descriptions of the object's properties: the class chain's (most-derived
	/// class last, or first when reversed), then "script".
	void get_property_list(List<PropertyInfo, DefaultAllocator> *p_list, bool p_reversed = false) const;
	/// The current value of a property; nil, with `r_valid` false, when no source knows it.
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;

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
	// passes the rest to its base class (`get_chain`: own first; `get_property_list_chain`:
	// base first unless reversed).
	virtual bool get_chain(const StringName &p_name, Variant &r_ret) const;
	virtual void get_property_list_chain(List<PropertyInfo, DefaultAllocator> *p_list, bool p_reversed) const;

	// The methods of the class chain, standing where bound methods of the class registry are
	// looked up: a class answers for its own methods and passes the rest to its base class.
	// `call_chain` answers false for a method it does not know (nothing called).
	virtual bool call_chain(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error, Variant &r_ret);
	virtual bool has_method_chain(const StringName &p_method) const;
	// False when the method is unknown; otherwise its argument count in `r_count`.
	virtual bool get_method_argument_count_chain(const StringName &p_method, int &r_count) const;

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

	void _construct_object(bool p_reference);

	int32_t predelete_state = 0;
	ObjectID instance_id;
	bool reference_counted = false;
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
	static void release_slot(ObjectID p_instance_id);
	// Number of live objects (read without the lock).
	static int get_object_count();

	static void setup();
	// At shutdown: reports leaked objects and frees the table.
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

	static inline SpinLock spin_lock;
	static inline uint32_t slot_count = 0;
	static inline uint32_t slot_max = 0;
	static inline ObjectDBEntry *object_slots = nullptr;
	static inline uint64_t validator_counter = 0;
};
