#include "core/object/object.h"

#include "core/errors/error_macros.h"
#include "core/extension/nmextension.h"
#include "core/object/callable_method_pointer.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/method_bind.h"
#include "core/object/object_private.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/string/core_string_names.h"
#include "core/string/print_string.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"
#include "core/variant/variant.h"

#include <climits>

// ---- Connection keys ----
// A connection is keyed by the callable's base comparator: a callable with bound or unbound
// arguments is the same connection as the callable it wraps.

static const Callable &_connection_key(const Callable &p_callable) {
	return *p_callable.get_base_comparator();
}

struct ConnectionKeyHasher {
	static uint32_t hash(const Callable &p_callable) { return p_callable.hash(); }
};

struct ConnectionKeyComparator {
	static bool compare(const Callable &p_a, const Callable &p_b) { return p_a == p_b; }
};

// Deferred handlers go to the emitting thread's queue (its own one when set, else the main one).
static void _queue_deferred_call(const Callable &p_callable, const Variant **p_args, int p_argcount) {
	CallQueue *queue = MessageQueue::get_singleton();
	FAIL_IF_NULL(queue);
	queue->push_callablep(p_callable, p_args, p_argcount, true);
}

// A missing method on an object whose class the registry does not know (a class still being
// set up or taken down) is no failure worth a report during emission.
static bool _is_silent_call_failure(const Callable &p_callable, const Callable::CallError &p_error) {
	if (p_error.error != Callable::CallError::CALL_METHOD_NOT_FOUND) {
		return false;
	}
	const Object *target = p_callable.get_object();
	return target != nullptr && !ClassDB::class_exists(target->get_class_name());
}

// ---- Signal data ----

struct Object::SignalData {
	struct Slot {
		// 0 for an ordinary connection; the number of connects for a reference-counted one.
		int32_t reference_count = 0;
		Connection connection;
		// The copy of the connection in the target's incoming list; null without a target.
		List<Connection>::Element *incoming_element = nullptr;
	};
	// What an emission needs of one connection.
	struct Handler {
		Callable callable;
		// The method-pointer callable inside `callable`, when it is one.
		const CallableCustomMethodPointerBase *method_pointer = nullptr;
		// For a handler that `calls_member`: its unchecked call and the number of arguments it
		// takes, so that an emission with that many arguments and the object known to be
		// there calls it with nothing else in between.
		CallableCustomMethodPointerBase::DirectCall direct_call = nullptr;
		int argument_count = -1;
		uint32_t flags = 0;
		// Called now (not deferred) through a method pointer to a member of an object.
		bool calls_member = false;

		explicit Handler(const Connection &p_connection) :
				callable(p_connection.callable), method_pointer(CallableCustomMethodPointerBase::get_from(callable)), flags(p_connection.flags) {
			calls_member = method_pointer != nullptr && method_pointer->has_object() && !(flags & CONNECT_DEFERRED);
			if (calls_member) {
				direct_call = method_pointer->get_direct_call();
				argument_count = method_pointer->get_fixed_argument_count();
			}
		}
	};
	// The handlers of one signal in connection order, read-only once made, shared by the
	// emissions that run them. The object holds the list while it is the signal's current one
	// and while it is retired but still run; a change of the connections retires it (see
	// `retire`), so a change by a handler never touches a list that is being run. Once the
	// object gives the list up it is freed, by the last emission still running it if any.
	struct HandlerList {
		// Emissions started on the list: counted under the signal lock (or by the only thread
		// of an object without one).
		uint64_t started = 0;
		// Emissions ended, with GIVEN_UP set once the object gave the list up: each change is
		// one atomic operation, so exactly one of the last emission and the object sees that
		// the other is done.
		std::atomic<uint64_t> ended{ 0 };
		uint32_t count = 0;
		// Whether a handler is connected one-shot (an emission disconnects those first).
		bool has_one_shot = false;
		// The object table's release count at which the objects of all direct method-pointer
		// handlers were last found there (NOT_FOUND when one was missing or none looked up):
		// while the count has not moved, each of them is still there. Read and written under
		// the signal lock.
		uint64_t targets_found_at = NOT_FOUND;
		// The next list in the object's chain of retired lists still being run.
		HandlerList *next_retired = nullptr;

		static constexpr uint64_t GIVEN_UP = uint64_t(1) << 63;
		static constexpr uint64_t NOT_FOUND = UINT64_MAX;

		Handler *get() { return reinterpret_cast<Handler *>(this + 1); }

		static HandlerList *make(const HashMap<Callable, Slot, ConnectionKeyHasher, ConnectionKeyComparator> &p_slots) {
			static_assert(sizeof(HandlerList) % alignof(Handler) == 0);
			void *memory = Memory::alloc_static(sizeof(HandlerList) + sizeof(Handler) * p_slots.size());
			HandlerList *list = memnew_placement(memory, HandlerList);
			Handler *handlers = list->get();
			for (const auto &slot : p_slots) {
				memnew_placement(&handlers[list->count], Handler(slot.value.connection));
				list->has_one_shot |= (handlers[list->count].flags & CONNECT_ONE_SHOT) != 0;
				list->count++;
			}
			return list;
		}

		// An emission starts running the list (under the signal lock).
		void start() { started++; }
		// An emission is done with the list; the last one frees a list the object gave up. An
		// object without a signal lock is used from one thread at a time, and a process that
		// runs one thread has nobody else to race with: then the counts need no atomic
		// read-modify-write.
		void end(bool p_single_threaded) {
			uint64_t before;
			if (p_single_threaded || process_is_single_threaded()) {
				before = ended.load(std::memory_order_relaxed);
				ended.store(before + 1, std::memory_order_relaxed);
			} else {
				before = ended.fetch_add(1, std::memory_order_acq_rel);
			}
			// `started` is read only once the object gave the list up: no emission starts after.
			if ((before & GIVEN_UP) && (before & ~GIVEN_UP) + 1 == started) {
				destroy();
			}
		}
		// The object gives the list up: freed now unless emissions still run it.
		void give_up(bool p_single_threaded) {
			uint64_t before;
			if (p_single_threaded || process_is_single_threaded()) {
				before = ended.load(std::memory_order_relaxed);
				ended.store(before | GIVEN_UP, std::memory_order_relaxed);
			} else {
				before = ended.fetch_or(GIVEN_UP, std::memory_order_acq_rel);
			}
			if ((before & ~GIVEN_UP) == started) {
				destroy();
			}
		}
		// Whether an emission runs the list (asked under the signal lock).
		bool is_running() const { return (ended.load(std::memory_order_acquire) & ~GIVEN_UP) != started; }
		void destroy() {
			for (uint32_t i = 0; i < count; i++) {
				get()[i].~Handler();
			}
			this->~HandlerList();
			Memory::free_static(this);
		}

		// Looks up the objects of the direct method-pointer handlers (under the signal lock) a
		// batch at a time, each batch under one hold of the object table's lock.
		void find_targets() {
			constexpr uint32_t BATCH = 16;
			uint64_t ids[BATCH];
			Object *objects[BATCH];
			// With no such handler the list counts as checked now.
			uint64_t found_at = NOT_FOUND;
			bool looked_up = false;
			uint32_t batched = 0;
			const Handler *handlers = get();
			for (uint32_t i = 0; i <= count; i++) {
				if (i < count) {
					if (!handlers[i].calls_member) {
						continue;
					}
					ids[batched++] = uint64_t(handlers[i].method_pointer->get_target_id());
					if (batched < BATCH) {
						continue;
					}
				}
				if (batched == 0) {
					continue;
				}
				const uint64_t released = ObjectDB::get_instances(ids, batched, objects);
				if (looked_up && released != found_at) {
					targets_found_at = NOT_FOUND; // Objects left the table between two batches.
					return;
				}
				found_at = released;
				looked_up = true;
				for (uint32_t k = 0; k < batched; k++) {
					if (objects[k] == nullptr) {
						targets_found_at = NOT_FOUND;
						return;
					}
				}
				batched = 0;
			}
			targets_found_at = looked_up ? found_at : ObjectDB::get_release_count();
		}
	};
	// The entry's hold on its current list; a copy of an entry starts without one (the list is
	// made again when needed).
	struct HandlerListHolder {
		HandlerList *list = nullptr;

		HandlerListHolder() = default;
		HandlerListHolder(const HandlerListHolder &) {}
		HandlerListHolder &operator=(const HandlerListHolder &p_other) {
			if (this != &p_other && list) {
				list->give_up(false);
				list = nullptr;
			}
			return *this;
		}
		~HandlerListHolder() {
			if (list) {
				list->give_up(false);
			}
		}
	};
	struct Entry {
		// Named for a user signal; empty for an entry that only holds connections.
		MethodInfo user_signal;
		HashMap<Callable, Slot, ConnectionKeyHasher, ConnectionKeyComparator> slot_map;
		bool removable = false;
		// The handlers in connection order: made by the first emission after a change,
		// retired by every change of `slot_map`.
		HandlerListHolder handlers;
	};

	LightRecursiveMutex *lock = nullptr;
	HashMap<StringName, Entry> signal_map;
	List<Connection> incoming_connections;
	// Lists retired while emissions were running them, still held by the object: kept so that
	// freeing the object during those emissions is noticed. Under the lock.
	HandlerList *retired = nullptr;
	// The entry the last emission found, by its name's interned data (which the entry's key
	// keeps alive): an object that emits one signal again and again skips the map look-up.
	// Entries do not move while they exist; every removal of an entry forgets it.
	const void *last_emitted_name = nullptr;
	Entry *last_emitted_entry = nullptr;

	Entry *find_for_emission(const StringName &p_name) {
		if (p_name.data_unique_pointer() == last_emitted_name && last_emitted_name != nullptr) {
			return last_emitted_entry;
		}
		Entry *entry = signal_map.getptr(p_name);
		if (entry != nullptr) {
			last_emitted_name = p_name.data_unique_pointer();
			last_emitted_entry = entry;
		}
		return entry;
	}
	void erase_entry(const StringName &p_name) {
		last_emitted_name = nullptr;
		last_emitted_entry = nullptr;
		signal_map.erase(p_name);
	}

	// The entry's list stops being current (its connections changed or the entry goes): freed
	// at once unless an emission runs it.
	void retire(Entry &p_entry) {
		HandlerList *list = p_entry.handlers.list;
		if (list == nullptr) {
			return;
		}
		p_entry.handlers.list = nullptr;
		drop_finished_retired();
		if (list->is_running()) {
			list->next_retired = retired;
			retired = list;
		} else {
			list->give_up(lock == nullptr);
		}
	}
	// Frees the retired lists that no emission runs any more.
	void drop_finished_retired() {
		HandlerList **link = &retired;
		while (HandlerList *list = *link) {
			if (list->is_running()) {
				link = &list->next_retired;
			} else {
				*link = list->next_retired;
				list->give_up(lock == nullptr);
			}
		}
	}
	// Whether an emission of this object runs right now, on any thread.
	bool is_emitting() {
		drop_finished_retired();
		if (retired != nullptr) {
			return true;
		}
		for (const auto &entry : signal_map) {
			if (entry.value.handlers.list && entry.value.handlers.list->is_running()) {
				return true;
			}
		}
		return false;
	}

	~SignalData() {
		while (HandlerList *list = retired) {
			retired = list->next_retired;
			list->give_up(false);
		}
		if (lock) {
			memdelete(lock);
		}
	}
};

// Holds the object's signal lock, when it has one, for the scope.
struct Object::SignalLockGuard {
	LightRecursiveMutex *mutex;

	explicit SignalLockGuard(const Object *p_object) :
		mutex(p_object->signal_data->lock) {
		if (mutex) {
			mutex->lock();
		}
	}
	~SignalLockGuard() {
		if (mutex) {
			mutex->unlock();
		}
	}
	SignalLockGuard(const SignalLockGuard &) = delete;
	SignalLockGuard &operator=(const SignalLockGuard &) = delete;
};

// ---- Creation and deletion ----

void postinitialize_handler(Object *p_object) {
	p_object->_initialize();
	p_object->_postinitialize();
}

bool predelete_handler(Object *p_object) {
	return p_object->_predelete();
}

Object::Object() {
	_construct_object(false);
}

Object::Object(bool p_reference) {
	_construct_object(p_reference);
}

void Object::_construct_object(bool p_reference) {
	reference_counted = p_reference;
	signal_data = memnew(SignalData);
	// Last step: from here on the object can be found by its ID.
	instance_id = ObjectDB::add_instance(this);
}

Object::~Object() {
	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}
	if (extension_class) {
		if (extension_class->free_instance) {
			extension_class->free_instance(extension_class->class_userdata, extension_instance);
		}
		extension_class = nullptr;
		extension_instance = nullptr;
	}
	_clear_connections();
	if (instance_id.is_valid()) {
		ObjectDB::release_slot(instance_id);
		instance_id = ObjectID();
	}
	if (_instance_bindings) {
		for (uint32_t i = 0; i < binding_count; i++) {
			if (_instance_bindings[i].free_callback) {
				_instance_bindings[i].free_callback(_instance_bindings[i].token, this, _instance_bindings[i].binding);
			}
		}
		Memory::free_static(_instance_bindings);
		_instance_bindings = nullptr;
		binding_count = 0;
	}
	memdelete(signal_data);
	signal_data = nullptr;
	if (metadata) {
		memdelete(metadata);
		metadata = nullptr;
	}
	if (script) {
		memdelete(script);
		script = nullptr;
	}
}

void Object::_initialize() {
	cached_class_name = class_name_of_instance();
	initialize_class_chain();
}

void Object::_postinitialize() {
	if (_uses_signal_mutex() && signal_data->lock == nullptr) {
		signal_data->lock = memnew(LightRecursiveMutex);
	}
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	predelete_state = 1;
	notification(NOTIFICATION_PREDELETE, true);
	if (predelete_state == 0) {
		return false;
	}
	// From here on the name is that of the class whose destructor runs.
	cached_class_name = nullptr;
	notification(NOTIFICATION_PREDELETE_FINAL, true);
	return predelete_state != 0;
}

void Object::cancel_free() {
	predelete_state = 0;
}

void Object::detach_from_objectdb() {
	if (instance_id.is_valid()) {
		ObjectDB::release_slot(instance_id);
		instance_id = ObjectID();
	}
}

void Object::set_instance_binding(void *p_token, void *p_binding, const NMExtensionInstanceBindingCallbacks *p_callbacks) {
	FAIL_IF(_instance_bindings != nullptr && _instance_bindings[0].binding != nullptr);
	if (_instance_bindings == nullptr) {
		_instance_bindings = static_cast<InstanceBinding *>(Memory::alloc_static(sizeof(InstanceBinding)));
		binding_count = 1;
	}
	_instance_bindings[0].binding = p_binding;
	_instance_bindings[0].free_callback = p_callbacks->free_callback;
	_instance_bindings[0].reference_callback = p_callbacks->reference_callback;
	_instance_bindings[0].token = p_token;
}

void *Object::get_instance_binding(void *p_token, const NMExtensionInstanceBindingCallbacks *p_callbacks) {
	MutexLock lock(binding_lock);
	void *binding = nullptr;
	for (uint32_t i = 0; i < binding_count; i++) {
		if (_instance_bindings[i].token == p_token) {
			binding = _instance_bindings[i].binding;
			break;
		}
	}
	if (binding != nullptr || p_callbacks == nullptr) {
		return binding;
	}
	// The capacity is the smallest power of two holding the count: grow when it is full.
	if ((binding_count & (binding_count - 1)) == 0) {
		const uint32_t capacity = binding_count == 0 ? 1 : binding_count * 2;
		InstanceBinding *grown = static_cast<InstanceBinding *>(Memory::realloc_static(_instance_bindings, sizeof(InstanceBinding) * capacity));
		FAIL_IF_NULL_V(grown, nullptr);
		_instance_bindings = grown;
	}
	InstanceBinding &entry = _instance_bindings[binding_count];
	entry.free_callback = p_callbacks->free_callback;
	entry.reference_callback = p_callbacks->reference_callback;
	entry.token = p_token;
	entry.binding = p_callbacks->create_callback ? p_callbacks->create_callback(p_token, this) : nullptr;
	binding_count++;
	return entry.binding;
}

void Object::free_instance_binding(void *p_token) {
	MutexLock lock(binding_lock);
	for (uint32_t i = 0; i < binding_count; i++) {
		if (_instance_bindings[i].token != p_token) {
			continue;
		}
		if (_instance_bindings[i].free_callback) {
			_instance_bindings[i].free_callback(p_token, this, _instance_bindings[i].binding);
		}
		for (uint32_t j = i; j + 1 < binding_count; j++) {
			_instance_bindings[j] = _instance_bindings[j + 1];
		}
		_instance_bindings[binding_count - 1] = InstanceBinding();
		binding_count--;
		return;
	}
}

bool Object::_notify_bindings_of_reference(bool p_reference) {
	bool all_agree = true;
	if (_instance_bindings == nullptr) {
		return all_agree;
	}
	MutexLock lock(binding_lock);
	// The count is read again after each callback.
	for (uint32_t i = 0; i < binding_count; i++) {
		const InstanceBinding &binding = _instance_bindings[i];
		if (binding.reference_callback && !binding.reference_callback(binding.token, binding.binding, p_reference)) {
			all_agree = false;
		}
	}
	return all_agree;
}

// ---- Notifications ----

void Object::notification(int p_notification, bool p_reversed) {
	if (p_reversed) {
		_notification_backward(p_notification);
	} else {
		_notification_forward(p_notification);
	}
}

// The extension's notification callback: the newer form is told the direction.
static void object_notify_extension(const ObjectNMExtension *p_extension, void *p_instance, int p_notification, bool p_reversed) {
	if (p_extension == nullptr) {
		return;
	}
	if (p_extension->notification) {
		p_extension->notification(p_instance, p_notification, p_reversed);
	} else if (p_extension->notification_legacy) {
		p_extension->notification_legacy(p_instance, p_notification);
	}
}

void Object::_notification_forward(int p_notification) {
	notification_forward_chain(p_notification);
	object_notify_extension(extension_class, extension_instance, p_notification, false);
	if (script_instance) {
		script_instance->notification(p_notification, false);
	}
}

void Object::_notification_backward(int p_notification) {
	if (script_instance) {
		script_instance->notification(p_notification, true);
	}
	object_notify_extension(extension_class, extension_instance, p_notification, true);
	notification_backward_chain(p_notification);
}

void Object::notification_forward_chain(int p_notification) {
	(void)p_notification;
}

void Object::notification_backward_chain(int p_notification) {
	(void)p_notification;
}

// ---- Class identity ----

void Object::assign_class_name_static(const char *p_name, StringName &r_target) {
	// Constructed on first use and kept to the end of the run: class names are made during
	// static destruction too.
	static BinaryMutex *class_name_mutex = new BinaryMutex;
	MutexLock lock(*class_name_mutex);
	if (r_target.is_empty()) {
		r_target = StringName(p_name, true);
	}
}

const StringName &Object::get_class_static() {
	static StringName _class_name_static;
	static const bool _class_name_assigned = (assign_class_name_static("Object", _class_name_static), true);
	(void)_class_name_assigned;
	return _class_name_static;
}

void Object::initialize_class() {
	static std::atomic<bool> initialized{ false };
	if (likely(initialized.load(std::memory_order_acquire))) {
		return;
	}
	_initialize_class_once(initialized, get_class_static(), StringName(), &Object::_bind_methods, nullptr);
}

void Object::_initialize_class_once(std::atomic<bool> &r_initialized, const StringName &p_class, const StringName &p_inherits, void (*p_bind_methods)(), void (*p_bind_compatibility_methods)()) {
	// Under the registry's lock, so that two threads making the first objects of a class
	// register it once.
	ClassDB::Locker::Lock lock(ClassDB::Locker::LOCK_EXCLUSIVE);
	if (r_initialized.load(std::memory_order_relaxed)) {
		return;
	}
	_add_class_to_classdb(p_class, p_inherits);
	if (p_bind_methods) {
		p_bind_methods();
	}
	if (p_bind_compatibility_methods) {
		p_bind_compatibility_methods();
	}
	r_initialized.store(true, std::memory_order_release);
}

void Object::_add_class_to_classdb(const StringName &p_class, const StringName &p_inherits) {
	ClassDB::_add_class(p_class, p_inherits);
}

void Object::_get_property_list_from_classdb(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	ClassDB::get_property_list(p_class, p_list, p_no_inheritance, p_validator);
}

void Object::_add_class_category(List<PropertyInfo> *p_list, const StringName &p_class) {
	p_list->push_back(PropertyInfo(Variant::NIL, p_class, PROPERTY_HINT_NONE, p_class, PROPERTY_USAGE_CATEGORY));
}

bool Object::_is_class_named(const String &p_class, const StringName &p_name) {
	return p_class == p_name;
}

void Object::initialize_class_chain() {
	Object::initialize_class();
}

const StringName *Object::class_name_of_instance() const {
	return &get_class_static();
}

const StringName &Object::get_class_name() const {
	if (extension_class) {
		return extension_class->class_name;
	}
	if (cached_class_name) {
		return *cached_class_name;
	}
	return *class_name_of_instance();
}

String Object::get_class() const {
	return get_class_name();
}

String Object::get_save_class() const {
	return get_class();
}

bool Object::_is_extension_class(const String &p_class) const {
	for (const ObjectNMExtension *extension = extension_class; extension; extension = extension->parent) {
		if (p_class == extension->class_name) {
			return true;
		}
	}
	return false;
}

bool Object::is_class(const String &p_class) const {
	return _is_extension_class(p_class) || p_class == get_class_static();
}

bool Object::is_class_ptr(void *p_ptr) const {
	return p_ptr == get_class_ptr_static();
}

StringName Object::get_class_name_for_extension(const NMExtension *p_library) const {
	if (extension_class && extension_class->library == p_library) {
		return extension_class->class_name;
	}
	StringName name = *class_name_of_instance();
	while (!name.is_empty()) {
		if (ClassDB::is_class_exposed(name)) {
			return name;
		}
		name = ClassDB::get_parent_class(name);
	}
	return get_class_static();
}

// ---- The chains of Object: they end the recursion and add nothing ----

bool Object::set_chain(const StringName &p_name, const Variant &p_value) {
	(void)p_name;
	(void)p_value;
	return false;
}

bool Object::get_chain(const StringName &p_name, Variant &r_ret) const {
	(void)p_name;
	(void)r_ret;
	return false;
}

void Object::get_property_list_chain(List<PropertyInfo> *p_list, bool p_reversed) const {
	(void)p_list;
	(void)p_reversed;
}

void Object::validate_property_chain(PropertyInfo &p_property) const {
	(void)p_property;
}

bool Object::property_can_revert_chain(const StringName &p_name) const {
	(void)p_name;
	return false;
}

bool Object::property_get_revert_chain(const StringName &p_name, Variant &r_ret) const {
	(void)p_name;
	(void)r_ret;
	return false;
}

// ---- Signals and connections ----

Object::Connection::operator Variant() const {
	Dictionary dictionary;
	dictionary["signal"] = signal;
	dictionary["callable"] = callable;
	dictionary["flags"] = int64_t(flags);
	return dictionary;
}

bool Object::Connection::operator<(const Connection &p_connection) const {
	if (signal != p_connection.signal) {
		return signal < p_connection.signal;
	}
	return callable < p_connection.callable;
}

Error Object::connect(const StringName &p_signal, const Callable &p_callable, uint32_t p_flags) {
	FAIL_IF_V_MSG(p_callable.is_null(), ERR_INVALID_PARAMETER, "Cannot connect to '" + String(p_signal) + "': the provided callable is null.");
	if (p_callable.is_standard()) {
		FAIL_IF_NULL_V_MSG(p_callable.get_object(), ERR_INVALID_PARAMETER, "Cannot connect to '" + String(p_signal) + "' to callable '" + String(p_callable) + "': the callable object is null.");
	} else {
		FAIL_IF_V_MSG(!p_callable.is_valid(), ERR_INVALID_PARAMETER, "Cannot connect to '" + String(p_signal) + "': the provided callable is not valid: '" + String(p_callable) + "'.");
	}

	SignalLockGuard guard(this);
	SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		FAIL_IF_V_MSG(!_is_declared_signal(p_signal), ERR_INVALID_PARAMETER, "In Object of type '" + get_class() + "': Attempt to connect nonexistent signal '" + String(p_signal) + "' to callable '" + String(p_callable) + "'.");
		entry = &signal_data->signal_map[p_signal];
	}

	const Callable key = _connection_key(p_callable);
	if (SignalData::Slot *existing = entry->slot_map.getptr(key)) {
		if (p_flags & CONNECT_REFERENCE_COUNTED) {
			existing->reference_count++;
			return OK;
		}
		FAIL_ALWAYS_V_MSG(ERR_INVALID_PARAMETER, "Signal '" + String(p_signal) + "' is already connected to given callable '" + String(p_callable) + "' in that object.");
	}

	SignalData::Slot slot;
	slot.connection.signal = ::Signal(this, p_signal);
	slot.connection.callable = p_callable;
	slot.connection.flags = p_flags;
	if (Object *target = p_callable.get_object()) {
		slot.incoming_element = target->signal_data->incoming_connections.push_back(slot.connection);
	}
	slot.reference_count = (p_flags & CONNECT_REFERENCE_COUNTED) ? 1 : 0;
	entry->slot_map.insert(key, slot);
	signal_data->retire(*entry);
	return OK;
}

void Object::disconnect(const StringName &p_signal, const Callable &p_callable) {
	_disconnect(p_signal, p_callable);
}

bool Object::_disconnect(const StringName &p_signal, const Callable &p_callable, bool p_force) {
	FAIL_IF_V_MSG(p_callable.is_null(), false, "Cannot disconnect from '" + String(p_signal) + "': the provided callable is null.");

	SignalLockGuard guard(this);
	SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		FAIL_IF_V_MSG(_is_declared_signal(p_signal), false, "Attempt to disconnect a nonexistent connection from '" + to_string() + "'. Signal: '" + String(p_signal) + "', callable: '" + String(p_callable) + "'.");
		FAIL_ALWAYS_V_MSG(false, "Disconnecting nonexistent signal '" + String(p_signal) + "' in '" + to_string() + "'.");
	}

	const Callable key = _connection_key(p_callable);
	SignalData::Slot *slot = entry->slot_map.getptr(key);
	FAIL_IF_NULL_V_MSG(slot, false, "Attempt to disconnect a nonexistent connection from '" + to_string() + "'. Signal: '" + String(p_signal) + "', callable: '" + String(p_callable) + "'.");

	if (!p_force) {
		slot->reference_count--;
		if (slot->reference_count > 0) {
			return false;
		}
	}
	if (slot->incoming_element) {
		if (Object *target = p_callable.get_object()) {
			target->signal_data->incoming_connections.erase(slot->incoming_element);
		}
	}
	entry->slot_map.erase(key);
	signal_data->retire(*entry);
	if (entry->slot_map.is_empty() && has_signal_chain(p_signal)) {
		signal_data->erase_entry(p_signal);
	}
	return true;
}

bool Object::is_connected(const StringName &p_signal, const Callable &p_callable) const {
	FAIL_IF_V_MSG(p_callable.is_null(), false, "Cannot determine if connected to '" + String(p_signal) + "': the provided callable is null.");

	SignalLockGuard guard(this);
	const SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		FAIL_IF_V_MSG(!_is_declared_signal(p_signal), false, "Nonexistent signal: '" + String(p_signal) + "'.");
		return false;
	}
	return entry->slot_map.has(_connection_key(p_callable));
}

bool Object::has_connections(const StringName &p_signal) const {
	SignalLockGuard guard(this);
	const SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		FAIL_IF_V_MSG(!_is_declared_signal(p_signal), false, "Nonexistent signal: '" + String(p_signal) + "'.");
		return false;
	}
	return !entry->slot_map.is_empty();
}

Error Object::emit_signalp(const StringName &p_name, const Variant **p_args, int p_argcount) {
	if (signals_blocked.is_set()) {
		return ERR_CANT_ACQUIRE_RESOURCE;
	}

	// The handlers run unlocked (they may connect, disconnect and emit) from the signal's
	// shared list, which stays while the emission runs it: no change touches it meanwhile, and
	// nothing of the emitter is touched after the handlers ran, so they may free it too.
	const bool single_threaded = signal_data->lock == nullptr;
	SignalData::HandlerList *list = nullptr;
	uint64_t targets_found_at = SignalData::HandlerList::NOT_FOUND;
	{
		SignalLockGuard guard(this);
		SignalData::Entry *entry = signal_data->find_for_emission(p_name);
		if (entry == nullptr) {
			return ERR_UNAVAILABLE;
		}
		if (entry->slot_map.is_empty()) {
			return OK;
		}
		if (signal_data->retired != nullptr) {
			signal_data->drop_finished_retired();
		}
		list = entry->handlers.list;
		if (list == nullptr) {
			list = SignalData::HandlerList::make(entry->slot_map);
			entry->handlers.list = list;
		}
		list->start();
		// The direct method-pointer handlers are called without a look-up of their objects
		// while no object has left the object table since all of them were found there (a
		// handler may free the target of a later one: then each looks its object up).
		if (list->targets_found_at != ObjectDB::get_release_count()) {
			list->find_targets();
		}
		targets_found_at = list->targets_found_at;
		// One-shot connections go before any handler runs (the entry may go with them).
		if (list->has_one_shot) {
			const SignalData::Handler *handlers = list->get();
			for (uint32_t i = 0; i < list->count; i++) {
				if (handlers[i].flags & CONNECT_ONE_SHOT) {
					_disconnect(p_name, handlers[i].callable, false);
				}
			}
		}
	}

	// A counted emitter is kept until the end, so that its handlers' releases cannot free it.
	RefCounted *counted = is_ref_counted() ? static_cast<RefCounted *>(this) : nullptr;
	const bool held = counted != nullptr && counted->reference();

	Error result = OK;
	const SignalData::Handler *handlers = list->get();
	const uint32_t handler_count = list->count;
	// What the handlers return is not used; a value one of them returned is dropped right
	// after its call.
	Variant ignored;
	// A negative count matches no handler's (the checked path reports it).
	const int direct_argcount = p_argcount >= 0 ? p_argcount : INT_MIN;
	for (uint32_t i = 0; i < handler_count; i++) {
		// The common case: a member function taking the emitted arguments, its object found
		// and none freed since (a handler may free the target of a later one). Nothing can
		// fail there: no error to set up or check, no result to drop.
		if (handlers[i].argument_count == direct_argcount && ObjectDB::get_release_count() == targets_found_at) {
			handlers[i].direct_call(handlers[i].method_pointer, p_args);
			continue;
		}
		const Callable &callable = handlers[i].callable;
		if (handlers[i].flags & CONNECT_DEFERRED) {
			if (callable.is_valid()) {
				_queue_deferred_call(callable, p_args, p_argcount);
			}
			continue;
		}

		// A method pointer is checked and called with one look-up of its object at most. A
		// handler whose target is gone is skipped without a report.
		Callable::CallError error;
		if (const CallableCustomMethodPointerBase *method_pointer = handlers[i].method_pointer) {
			if (handlers[i].calls_member && ObjectDB::get_release_count() == targets_found_at) {
				method_pointer->call_found(p_args, p_argcount, ignored, error);
			} else if (!method_pointer->call_if_alive(p_args, p_argcount, ignored, error)) {
				continue;
			}
		} else if (callable.is_valid()) {
			callable.callp(p_args, p_argcount, ignored, error);
		} else {
			continue;
		}
		if (ignored.get_type() != Variant::NIL) {
			ignored = Variant();
		}
		if (error.error != Callable::CallError::CALL_OK && !_is_silent_call_failure(callable, error)) {
			PRINT_ERROR("Error calling from signal '" + String(p_name) + "' to callable: " + Variant::get_callable_error_text(callable, p_args, p_argcount, error) + ".");
			result = ERR_METHOD_NOT_FOUND;
		}
	}

	list->end(single_threaded);
	if (held && counted->unreference()) {
		memdelete(counted);
	}
	return result;
}

Error Object::_emit_signal(const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	if (unlikely(p_argcount < 1)) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		FAIL_ALWAYS_V(ERR_INVALID_PARAMETER);
	}
	const Variant::Type name_type = p_args[0]->get_type();
	if (unlikely(name_type != Variant::STRING && name_type != Variant::STRING_NAME)) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING_NAME;
		FAIL_ALWAYS_V(ERR_INVALID_PARAMETER);
	}
	r_error.error = Callable::CallError::CALL_OK;
	const StringName name = *p_args[0];
	return emit_signalp(name, p_argcount > 1 ? p_args + 1 : nullptr, p_argcount - 1);
}

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	SignalLockGuard guard(this);
	const SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		return;
	}
	for (const auto &slot : entry->slot_map) {
		p_connections->push_back(slot.value.connection);
	}
}

void Object::get_all_signal_connections(List<Connection> *p_connections) const {
	SignalLockGuard guard(this);
	for (const auto &entry : signal_data->signal_map) {
		for (const auto &slot : entry.value.slot_map) {
			p_connections->push_back(slot.value.connection);
		}
	}
}

void Object::get_signals_connected_to_this(List<Connection> *p_connections) const {
	SignalLockGuard guard(this);
	for (const Connection &connection : signal_data->incoming_connections) {
		p_connections->push_back(connection);
	}
}

void Object::_clear_connections() {
	bool emitting;
	{
		SignalLockGuard guard(this);
		emitting = signal_data->is_emitting();
	}
	if (emitting) {
		PRINT_ERROR("Object '" + to_string() + "' was freed or unreferenced while a signal is being emitted from it. Try connecting to the signal using 'CONNECT_DEFERRED' flag, or use queue_free() to free the object (if this object is a Node) to avoid this error and potential crashes.");
	}

	SignalLockGuard guard(this);
	HashMap<StringName, SignalData::Entry> &signal_map = signal_data->signal_map;
	while (!signal_map.is_empty()) {
		const StringName name = signal_map.begin()->key;
		for (const auto &slot : signal_map.begin()->value.slot_map) {
			if (slot.value.incoming_element == nullptr) {
				continue;
			}
			if (Object *target = slot.value.connection.callable.get_object()) {
				target->signal_data->incoming_connections.erase(slot.value.incoming_element);
			}
		}
		signal_data->erase_entry(name);
	}

	// Each forced disconnect on the source removes the connection from this list; one that
	// cannot be removed there is dropped here, so the loop always ends. A counted object has
	// left the object table before this point, so the source cannot find it as the target and
	// leaves the element here: it is dropped here too (asking the source again would report a
	// connection that no longer exists).
	List<Connection> &incoming = signal_data->incoming_connections;
	while (const List<Connection>::Element *front = incoming.front()) {
		const Connection connection = front->get();
		Object *source = ObjectDB::get_instance(connection.signal.get_object_id());
		if (source == nullptr || !source->_disconnect(connection.signal.get_name(), connection.callable, true) || incoming.front() == front) {
			incoming.pop_front();
		}
	}
}

void Object::add_user_signal(const MethodInfo &p_signal) {
	FAIL_IF_MSG(p_signal.name.is_empty(), "Signal name cannot be empty.");
	const StringName name = p_signal.name;
	FAIL_IF_MSG(has_signal_chain(name), "User signal's name conflicts with a built-in signal of '" + get_class() + "'.");

	SignalLockGuard guard(this);
	FAIL_IF_MSG(signal_data->signal_map.has(name), "Trying to add already existing signal '" + p_signal.name + "'.");
	SignalData::Entry entry;
	entry.user_signal = p_signal;
	signal_data->signal_map.insert(name, entry);
}

void Object::_add_user_signal(const String &p_name, const Array &p_arguments) {
	SignalLockGuard guard(this);
	MethodInfo signal(p_name);
	for (int i = 0; i < p_arguments.size(); i++) {
		const Dictionary description = p_arguments[i];
		PropertyInfo argument;
		if (description.has("name")) {
			argument.name = description["name"];
		}
		if (description.has("type")) {
			argument.type = Variant::Type(int(description["type"]));
		}
		signal.arguments.push_back(argument);
	}
	add_user_signal(signal);

	// Also an entry that was there before becomes removable.
	if (SignalData::Entry *entry = signal_data->signal_map.getptr(p_name)) {
		entry->removable = true;
	}
}

bool Object::_has_user_signal(const StringName &p_name) const {
	SignalLockGuard guard(this);
	const SignalData::Entry *entry = signal_data->signal_map.getptr(p_name);
	return entry != nullptr && !entry->user_signal.name.is_empty();
}

void Object::_remove_user_signal(const StringName &p_name) {
	SignalLockGuard guard(this);
	SignalData::Entry *entry = signal_data->signal_map.getptr(p_name);
	FAIL_IF_NULL_MSG(entry, "Provided signal does not exist.");
	FAIL_IF_MSG(!entry->removable, "Signal is not removable (not added with add_user_signal).");
	for (const auto &slot : entry->slot_map) {
		if (slot.value.incoming_element == nullptr) {
			continue;
		}
		if (Object *target = slot.key.get_object()) {
			target->signal_data->incoming_connections.erase(slot.value.incoming_element);
		}
	}
	signal_data->retire(*entry);
	signal_data->erase_entry(p_name);
}

bool Object::has_signal(const StringName &p_name) const {
	if (_has_script_signal(p_name) || has_signal_chain(p_name)) {
		return true;
	}
	return _has_user_signal(p_name);
}

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	SignalLockGuard guard(this);
	if (script_instance) {
		if (Ref<Script> script = script_instance->get_script(); script.is_valid()) {
			script->get_script_signal_list(p_signals);
		}
	}
	get_signal_list_chain(p_signals);
	for (const auto &entry : signal_data->signal_map) {
		if (!entry.value.user_signal.name.is_empty()) {
			p_signals->push_back(entry.value.user_signal);
		}
	}
}

bool Object::has_signal_chain(const StringName &p_name) const {
	return ClassDB::has_signal(get_class_name(), p_name);
}

void Object::get_signal_list_chain(List<MethodInfo> *p_signals) const {
	ClassDB::get_signal_list(get_class_name(), p_signals);
}

bool Object::_has_script_signal(const StringName &p_name) const {
	if (script_instance == nullptr) {
		return false;
	}
	const Ref<Script> script = script_instance->get_script();
	return script.is_valid() && script->has_script_signal(p_name);
}

static Dictionary object_list_dictionary(const MethodInfo &p_info) {
	return Dictionary(p_info);
}

static Dictionary object_list_dictionary(const Object::Connection &p_connection) {
	return Dictionary(Variant(p_connection));
}

// The script-facing form of a list: its entries as dictionaries.
template <typename T>
static TypedArray<Dictionary> object_dictionary_array(const List<T> &p_list) {
	TypedArray<Dictionary> result;
	for (const T &item : p_list) {
		result.push_back(object_list_dictionary(item));
	}
	return result;
}

TypedArray<Dictionary> Object::_get_signal_list() const {
	List<MethodInfo> signals;
	get_signal_list(&signals);
	return object_dictionary_array(signals);
}

TypedArray<Dictionary> Object::_get_signal_connection_list(const StringName &p_signal) const {
	List<Connection> all;
	get_all_signal_connections(&all);
	List<Connection> matching;
	for (const Connection &connection : all) {
		if (connection.signal.get_name() == p_signal) {
			matching.push_back(connection);
		}
	}
	return object_dictionary_array(matching);
}

TypedArray<Dictionary> Object::_get_incoming_connections() const {
	return object_dictionary_array(signal_data->incoming_connections);
}

ObjectID ObjectDB::add_instance(Object *p_object) {
	spin_lock.lock();
	// Named as the table's count, which the fatal report prints.
	const uint32_t slot_count = ObjectDB::slot_count.load(std::memory_order_relaxed);
	const uint32_t count = slot_count;
	const uint32_t old_max = slot_max.load(std::memory_order_relaxed);
	if (unlikely(count == old_max)) {
		CRASH_IF(slot_count == (1 << 24));

		const uint32_t new_slot_max = old_max > 0 ? old_max * 2 : 1;
		ObjectDBEntry *new_slots = static_cast<ObjectDBEntry *>(Memory::realloc_static(object_slots, sizeof(ObjectDBEntry) * new_slot_max));
		if (new_slots == nullptr) {
			spin_lock.unlock();
			return ObjectID();
		}
		object_slots = new_slots;
		for (uint32_t i = old_max; i < new_slot_max; i++) {
			new (static_cast<void *>(&object_slots[i])) ObjectDBEntry;
			object_slots[i].free_slot = i;
		}
		slot_max.store(new_slot_max, std::memory_order_relaxed);
	}

	const uint32_t slot = object_slots[count].free_slot;
	if (unlikely(object_slots[slot].object != nullptr)) {
		spin_lock.unlock();
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"object_slots[slot].object != nullptr\" is true. Returning: ObjectID()");
		return ObjectID();
	}
	object_slots[slot].object = p_object;
	object_slots[slot].ref_counted_flag = p_object->is_ref_counted();

	validator_counter = (validator_counter + 1) & VALIDATOR_MASK;
	if (unlikely(validator_counter == 0)) {
		validator_counter = 1;
	}
	object_slots[slot].validator = validator_counter;

	uint64_t id = validator_counter;
	id <<= SLOT_BITS;
	id |= uint64_t(slot);
	if (p_object->is_ref_counted()) {
		id |= REF_COUNTED_BIT;
	}
	ObjectDB::slot_count.store(count + 1, std::memory_order_relaxed);
	spin_lock.unlock();
	return ObjectID(id);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	const uint64_t id = p_instance_id;
	if (id == 0) {
		// The null id names no object, also before the table has its first slot.
		return nullptr;
	}
	const uint32_t slot = uint32_t(id & SLOT_MASK);
	{
		// Read without the lock, for the report: the table only shrinks at clean-up, which the
		// check under the lock below sees.
		const uint32_t slot_max = ObjectDB::slot_max.load(std::memory_order_relaxed);
		FAIL_IF_V(slot >= slot_max, nullptr);
	}

	spin_lock.lock();
	const ObjectDBEntry *entry = _find_entry_locked(id);
	Object *object = entry ? entry->object : nullptr;
	spin_lock.unlock();
	return object;
}

uint64_t ObjectDB::get_instances(const uint64_t *p_ids, uint32_t p_count, Object **r_objects) {
	const uint32_t slot_max = ObjectDB::slot_max.load(std::memory_order_relaxed);
	for (uint32_t i = 0; i < p_count; i++) {
		if (unlikely(uint32_t(p_ids[i] & SLOT_MASK) >= slot_max)) {
			get_instance(ObjectID(p_ids[i])); // Reports the id past the table, as a single look-up does.
		}
	}
	spin_lock.lock();
	for (uint32_t i = 0; i < p_count; i++) {
		const uint64_t id = p_ids[i];
		const ObjectDBEntry *entry = id != 0 ? _find_entry_locked(id) : nullptr;
		r_objects[i] = entry ? entry->object : nullptr;
	}
	const uint64_t released = release_count.load(std::memory_order_relaxed);
	spin_lock.unlock();
	return released;
}

Object *ObjectDB::get_instance_with_reference(ObjectID p_instance_id, bool &r_freeing) {
	r_freeing = false;
	const uint64_t id = p_instance_id;
	if (id == 0) {
		return nullptr;
	}
	const uint32_t slot = uint32_t(id & SLOT_MASK);
	{
		const uint32_t slot_max = ObjectDB::slot_max.load(std::memory_order_relaxed);
		FAIL_IF_V(slot >= slot_max, nullptr);
	}

	spin_lock.lock();
	const ObjectDBEntry *entry = _find_entry_locked(id);
	Object *object = entry ? entry->object : nullptr;
	uint32_t count = 1;
	if (entry) {
		if (entry->ref_counted_flag) {
			// The slot is released only under this lock, so the object is not freed before
			// the count is taken (or found to be zero).
			count = static_cast<RefCounted *>(object)->refcount.refval();
		}
	}
	spin_lock.unlock();
	if (count == 0) {
		r_freeing = true;
		return nullptr;
	}
	if (count == 2) {
		static_cast<RefCounted *>(object)->_notify_referenced();
	}
	return object;
}

ObjectDB::ObjectDBEntry *ObjectDB::_find_entry_locked(uint64_t p_id) {
	const uint32_t slot = uint32_t(p_id & SLOT_MASK);
	const uint64_t validator = (p_id >> SLOT_BITS) & VALIDATOR_MASK;
	if (likely(slot < slot_max.load(std::memory_order_relaxed)) && object_slots[slot].validator == validator) {
		return &object_slots[slot];
	}
	return nullptr;
}

void ObjectDB::release_slot(ObjectID p_instance_id) {
	const uint32_t slot = uint32_t(uint64_t(p_instance_id) & SLOT_MASK);
	spin_lock.lock();
	if (unlikely(_find_entry_locked(p_instance_id) == nullptr)) {
		// The table was cleaned up after the object was registered: its slot is gone.
		spin_lock.unlock();
		return;
	}
	const uint32_t count = slot_count.load(std::memory_order_relaxed) - 1;
	slot_count.store(count, std::memory_order_relaxed);
	object_slots[count].free_slot = slot;
	object_slots[slot].validator = 0;
	object_slots[slot].ref_counted_flag = 0;
	object_slots[slot].object = nullptr;
	release_count.store(release_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
	spin_lock.unlock();
}

int ObjectDB::get_object_count() {
	return int(slot_count.load(std::memory_order_relaxed));
}

void ObjectDB::setup() {
}

// One leaked object, as the report at exit names it.
struct ObjectDBLeak {
	Object *object = nullptr;
	uint64_t id = 0;
};

// "Leaked instance: " with the object's class and id, and the path of a node or resource.
static String object_db_describe_leak(const ObjectDBLeak &p_leak, MethodBind *p_node_get_path, MethodBind *p_resource_get_path) {
	Object *object = p_leak.object;
	String text = "Leaked instance: " + String(object->get_class_name()) + ":" + uitos(p_leak.id);
	const StringName &class_name = object->get_class_name();
	const struct {
		const char *class_name;
		const char *label;
		MethodBind *get_path;
	} paths[] = {
		{ "Node", " - Node path: ", p_node_get_path },
		{ "Resource", " - Resource path: ", p_resource_get_path },
	};
	for (const auto &path : paths) {
		if (path.get_path == nullptr || !ClassDB::is_parent_class(class_name, path.class_name)) {
			continue;
		}
		Callable::CallError error;
		text += path.label + String(path.get_path->call(object, nullptr, 0, error));
	}
	return text;
}

void ObjectDB::cleanup() {
	// Lookups read the table under the lock and check its size there, so none is inside it
	// when it is freed here. The leaked objects are collected under the lock and reported
	// after it is released: reporting may look objects up (the error printer, get_path).
	const bool verbose = OS::get_singleton() && OS::get_singleton()->is_stdout_verbose();
	LocalVector<ObjectDBLeak> leaks;
	spin_lock.lock();
	const uint32_t leaked = slot_count.load(std::memory_order_relaxed);
	if (verbose) {
		uint32_t found = 0;
		for (uint32_t slot = 0; slot < slot_max.load(std::memory_order_relaxed) && found < leaked; slot++) {
			const ObjectDBEntry &entry = object_slots[slot];
			if (entry.validator == 0) {
				continue;
			}
			uint64_t id = (uint64_t(entry.validator) << SLOT_BITS) | slot;
			if (entry.ref_counted_flag) {
				id |= REF_COUNTED_BIT;
			}
			leaks.push_back({ entry.object, id });
			found++;
		}
	}
	if (object_slots) {
		Memory::free_static(object_slots);
	}
	object_slots = nullptr;
	slot_count.store(0, std::memory_order_relaxed);
	slot_max.store(0, std::memory_order_relaxed);
	release_count.store(release_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
	spin_lock.unlock();

	if (leaked == 0) {
		return;
	}
	PRINT_WARNING("ObjectDB instances leaked at exit (run with --verbose for details).");
	if (!verbose) {
		return;
	}
	MethodBind *node_get_path = ClassDB::get_method("Node", "get_path");
	MethodBind *resource_get_path = ClassDB::get_method("Resource", "get_path");
	for (const ObjectDBLeak &leak : leaks) {
		print_line(object_db_describe_leak(leak, node_get_path, resource_get_path));
	}
	print_line("Hint: Leaked instances typically happen when nodes are removed from the scene tree (with `remove_child()`) but not freed (with `free()` or `queue_free()`).");
}
