#include "core/object/object.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/property_info.h"
#include "core/object/ref_counted.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/os/mutex.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

// "free": the method every object has, which no class declares.
static const StringName &_free_method_name() {
	static const StringName name("free");
	return name;
}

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
	struct Entry {
		// Named for a user signal; empty for an entry that only holds connections.
		MethodInfo user_signal;
		HashMap<Callable, Slot, ConnectionKeyHasher, ConnectionKeyComparator> slot_map;
		bool removable = false;
	};

	Mutex *lock = nullptr;
	HashMap<StringName, Entry> signal_map;
	List<Connection> incoming_connections;

	~SignalData() {
		if (lock) {
			memdelete(lock);
		}
	}
};

// Holds the object's signal lock, when it has one, for the scope.
struct Object::SignalLockGuard {
	Mutex *mutex;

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
	if (script) {
		memdelete(script);
		script = nullptr;
	}
	_clear_connections();
	if (instance_id.is_valid()) {
		ObjectDB::release_slot(instance_id);
		instance_id = ObjectID();
	}
	memdelete(signal_data);
	signal_data = nullptr;
}

void Object::_initialize() {
	if (_uses_signal_mutex() && signal_data->lock == nullptr) {
		signal_data->lock = memnew(Mutex);
	}
}

void Object::_postinitialize() {
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	predelete_state = 1;
	notification(NOTIFICATION_PREDELETE, true);
	if (predelete_state == 0) {
		return false;
	}
	notification(NOTIFICATION_PREDELETE_FINAL, true);
	return predelete_state != 0;
}

void Object::notification(int p_notification, bool p_reversed) {
	(void)p_reversed;
	_notification(p_notification);
}

void Object::assign_class_name_static(const char *p_name, StringName &r_target) {
	static BinaryMutex class_name_mutex;
	MutexLock lock(class_name_mutex);
	if (r_target.is_empty()) {
		r_target = StringName(p_name, true);
	}
}

const StringName *Object::class_name_of_instance() const {
	static StringName class_name_static;
	if (unlikely(class_name_static.is_empty())) {
		assign_class_name_static("Object", class_name_static);
	}
	return &class_name_static;
}

const StringName &Object::get_class_name() const {
	return *class_name_of_instance();
}

String Object::get_class() const {
	return get_class_name();
}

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

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	get_property_list_chain(p_list, p_reversed);
	p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NEVER_DUPLICATE));
}

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	bool valid = true;
	if (script_instance && script_instance->set(p_name, p_value)) {
		// The script took it.
	} else {
		valid = set_chain(p_name, p_value);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;
	bool valid = true;
	if (script_instance && script_instance->get(p_name, ret)) {
		// The script answered.
	} else if (p_name == "script") {
		ret = get_script();
	} else if (!get_chain(p_name, ret)) {
		valid = false;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	if (p_key.get_type() == Variant::STRING_NAME || p_key.get_type() == Variant::STRING) {
		set(p_key.operator StringName(), p_value, r_valid);
	}
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	if (p_key.get_type() == Variant::STRING_NAME || p_key.get_type() == Variant::STRING) {
		return get(p_key.operator StringName(), r_valid);
	}
	return Variant();
}

Variant Object::get_script() const {
	return script ? *script : Variant();
}

void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}
	if (script_instance) {
		memdelete(script_instance);
	}
	script_instance = p_instance;
	const Variant new_script = p_instance ? Variant(p_instance->get_script().ptr()) : Variant();
	if (script == nullptr) {
		script = memnew(Variant);
	}
	*script = new_script;
}

String Object::to_string() {
	if (script_instance) {
		bool valid = false;
		const String text = script_instance->to_string(&valid);
		if (valid) {
			return text;
		}
	}
	return "<" + get_class() + "#" + itos(int64_t(uint64_t(instance_id))) + ">";
}

Variant Object::callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	r_error.error = Callable::CallError::CALL_OK;

	if (p_method == _free_method_name()) {
		// Counted references would be left pointing at freed memory: only the last one frees.
		if (unlikely(is_ref_counted())) {
			FAIL_ALWAYS_V_MSG(Variant(), "Can't free a RefCounted object.");
		}
		memdelete(this);
		return Variant();
	}

	Variant ret;
	if (script_instance) {
		ret = script_instance->callp(p_method, p_args, p_argcount, r_error);
		// The script answered unless it lacks the method or has no instance to run on.
		if (r_error.error != Callable::CallError::CALL_METHOD_NOT_FOUND && r_error.error != Callable::CallError::CALL_INSTANCE_IS_NULL) {
			return ret;
		}
		r_error = Callable::CallError(); // The class's method writes only its own failures.
	}
	if (!call_chain(p_method, p_args, p_argcount, r_error, ret)) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
	}
	return ret;
}

Variant Object::call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	(void)p_args;
	(void)p_argcount;
	r_error.error = has_method(p_method) ? Callable::CallError::CALL_METHOD_NOT_CONST : Callable::CallError::CALL_METHOD_NOT_FOUND;
	return Variant();
}

void Object::get_method_list(List<MethodInfo> *p_list) const {
	get_method_list_chain(p_list);
}

bool Object::has_method(const StringName &p_method) const {
	if (p_method == _free_method_name()) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	return has_method_chain(p_method);
}

int Object::get_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	int count = 0;
	bool valid = true;
	if (p_method != _free_method_name()) {
		bool script_valid = false;
		if (script_instance) {
			count = script_instance->get_method_argument_count(p_method, &script_valid);
		}
		valid = script_valid || get_method_argument_count_chain(p_method, count);
		if (!valid) {
			count = 0;
		}
	}
	if (r_is_valid) {
		*r_is_valid = valid;
	}
	return count;
}

bool Object::call_chain(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error, Variant &r_ret) {
	(void)p_method;
	(void)p_args;
	(void)p_argcount;
	(void)r_error;
	(void)r_ret;
	return false;
}

bool Object::has_method_chain(const StringName &p_method) const {
	(void)p_method;
	return false;
}

bool Object::get_method_argument_count_chain(const StringName &p_method, int &r_count) const {
	(void)p_method;
	(void)r_count;
	return false;
}

void Object::get_method_list_chain(List<MethodInfo> *p_list) const {
	(void)p_list;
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
		FAIL_IF_V_MSG(!has_signal_chain(p_signal), ERR_INVALID_PARAMETER, "In Object of type '" + get_class() + "': Attempt to connect nonexistent signal '" + String(p_signal) + "' to callable '" + String(p_callable) + "'.");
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
		FAIL_IF_V_MSG(has_signal_chain(p_signal), false, "Attempt to disconnect a nonexistent connection from '" + to_string() + "'. Signal: '" + String(p_signal) + "', callable: '" + String(p_callable) + "'.");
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
	if (entry->slot_map.is_empty() && has_signal_chain(p_signal)) {
		signal_data->signal_map.erase(p_signal);
	}
	return true;
}

bool Object::is_connected(const StringName &p_signal, const Callable &p_callable) const {
	FAIL_IF_V_MSG(p_callable.is_null(), false, "Cannot determine if connected to '" + String(p_signal) + "': the provided callable is null.");

	SignalLockGuard guard(this);
	const SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		FAIL_IF_V_MSG(!has_signal_chain(p_signal), false, "Nonexistent signal: '" + String(p_signal) + "'.");
		return false;
	}
	return entry->slot_map.has(_connection_key(p_callable));
}

bool Object::has_connections(const StringName &p_signal) const {
	SignalLockGuard guard(this);
	const SignalData::Entry *entry = signal_data->signal_map.getptr(p_signal);
	if (entry == nullptr) {
		FAIL_IF_V_MSG(!has_signal_chain(p_signal), false, "Nonexistent signal: '" + String(p_signal) + "'.");
		return false;
	}
	return !entry->slot_map.is_empty();
}

Error Object::emit_signalp(const StringName &p_name, const Variant **p_args, int p_argcount) {
	if (signals_blocked.is_set()) {
		return ERR_CANT_ACQUIRE_RESOURCE;
	}

	// The handlers are called from a copy taken under the lock, so that they run unlocked and
	// may connect, disconnect and emit. Up to this many the copy lives on the stack.
	constexpr uint32_t INLINE_HANDLERS = 5;
	Callable inline_callables[INLINE_HANDLERS];
	uint32_t inline_flags[INLINE_HANDLERS];
	Callable *callables = inline_callables;
	uint32_t *flags = inline_flags;
	uint32_t handler_count = 0;
	{
		SignalLockGuard guard(this);
		const SignalData::Entry *entry = signal_data->signal_map.getptr(p_name);
		if (entry == nullptr) {
			return ERR_UNAVAILABLE;
		}
		handler_count = entry->slot_map.size();
		if (handler_count > INLINE_HANDLERS) {
			callables = memnew_arr(Callable, handler_count);
			flags = memnew_arr(uint32_t, handler_count);
		}
		uint32_t index = 0;
		for (const auto &slot : entry->slot_map) {
			callables[index] = slot.value.connection.callable;
			flags[index] = slot.value.connection.flags;
			index++;
		}
		// One-shot connections go before any handler runs (the entry may go with them).
		for (uint32_t i = 0; i < handler_count; i++) {
			if (flags[i] & CONNECT_ONE_SHOT) {
				_disconnect(p_name, callables[i], false);
			}
		}
	}

	// A counted emitter cannot be freed by its handlers while the emission holds it. Any other
	// emitter may be: from then on nothing of it is touched.
	RefCounted *counted = is_ref_counted() ? static_cast<RefCounted *>(this) : nullptr;
	const bool held = counted != nullptr && counted->reference();
	const ObjectID self_id = instance_id;
	bool alive = true;

	Error result = OK;
	for (uint32_t i = 0; i < handler_count; i++) {
		const Callable &callable = callables[i];
		if (!callable.is_valid()) {
			continue;
		}
		if (flags[i] & CONNECT_DEFERRED) {
			_queue_deferred_call(callable, p_args, p_argcount);
			continue;
		}

		if (alive) {
			emitting_handlers.increment();
		}
		Callable::CallError error;
		Variant ignored;
		callable.callp(p_args, p_argcount, ignored, error);
		alive = alive && (held || ObjectDB::get_instance(self_id) == this);
		if (alive) {
			emitting_handlers.decrement();
		}

		if (error.error != Callable::CallError::CALL_OK && !_is_silent_call_failure(callable, error)) {
			PRINT_ERROR("Error calling from signal '" + String(p_name) + "' to callable: " + Variant::get_callable_error_text(callable, p_args, p_argcount, error) + ".");
			result = ERR_METHOD_NOT_FOUND;
		}
	}

	if (callables != inline_callables) {
		memdelete_arr(callables);
		memdelete_arr(flags);
	}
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
	if (emitting_handlers.get() > 0) {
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
		signal_map.erase(name);
	}

	// Each forced disconnect on the source removes the connection from this list; one that
	// cannot be removed there is dropped here, so the loop always ends.
	List<Connection> &incoming = signal_data->incoming_connections;
	while (incoming.front()) {
		const Connection connection = incoming.front()->get();
		Object *source = ObjectDB::get_instance(connection.signal.get_object_id());
		if (source == nullptr || !source->_disconnect(connection.signal.get_name(), connection.callable, true)) {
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
	signal_data->signal_map.erase(p_name);
}

bool Object::has_signal(const StringName &p_name) const {
	if (has_signal_chain(p_name)) {
		return true;
	}
	return _has_user_signal(p_name);
}

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	SignalLockGuard guard(this);
	get_signal_list_chain(p_signals);
	for (const auto &entry : signal_data->signal_map) {
		if (!entry.value.user_signal.name.is_empty()) {
			p_signals->push_back(entry.value.user_signal);
		}
	}
}

bool Object::has_signal_chain(const StringName &p_name) const {
	(void)p_name;
	return false;
}

void Object::get_signal_list_chain(List<MethodInfo> *p_signals) const {
	(void)p_signals;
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

ObjectID ObjectDB::add_instance(Object *p_object) {
	spin_lock.lock();
	const uint32_t count = slot_count.load(std::memory_order_relaxed);
	const uint32_t old_max = slot_max.load(std::memory_order_relaxed);
	if (unlikely(count == old_max)) {
		CRASH_IF(count == (1 << 24));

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
	slot_count.store(count + 1, std::memory_order_relaxed);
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

	const uint64_t validator = (id >> SLOT_BITS) & VALIDATOR_MASK;
	spin_lock.lock();
	Object *object = nullptr;
	if (likely(slot < slot_max.load(std::memory_order_relaxed)) && object_slots[slot].validator == validator) {
		object = object_slots[slot].object;
	}
	spin_lock.unlock();
	return object;
}

void ObjectDB::release_slot(ObjectID p_instance_id) {
	const uint32_t slot = uint32_t(uint64_t(p_instance_id) & SLOT_MASK);
	const uint64_t validator = (uint64_t(p_instance_id) >> SLOT_BITS) & VALIDATOR_MASK;
	spin_lock.lock();
	if (unlikely(slot >= slot_max.load(std::memory_order_relaxed) || object_slots[slot].validator != validator)) {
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
	spin_lock.unlock();
}

int ObjectDB::get_object_count() {
	return int(slot_count.load(std::memory_order_relaxed));
}

void ObjectDB::setup() {
}

void ObjectDB::cleanup() {
	// Lookups read the table under the lock and check its size there, so none is inside it
	// when it is freed here.
	spin_lock.lock();
	const uint32_t leaked = slot_count.load(std::memory_order_relaxed);
	if (object_slots) {
		Memory::free_static(object_slots);
	}
	object_slots = nullptr;
	slot_count.store(0, std::memory_order_relaxed);
	slot_max.store(0, std::memory_order_relaxed);
	spin_lock.unlock();

	// Reported after the lock is released: an error handler may look objects up.
	if (leaked > 0) {
		PRINT_WARNING("ObjectDB instances leaked at exit (run with --verbose for details).");
	}
}
