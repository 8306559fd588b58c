#include "core/object/object.h"

#include "core/errors/error_macros.h"
#include "core/object/property_info.h"
#include "core/os/mutex.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

// "free": the method every object has, which no class declares.
static const StringName &_free_method_name() {
	static const StringName name("free");
	return name;
}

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
	// Last step: from here on the object can be found by its ID.
	instance_id = ObjectDB::add_instance(this);
}

Object::~Object() {
	if (instance_id.is_valid()) {
		ObjectDB::release_slot(instance_id);
		instance_id = ObjectID();
	}
}

void Object::_initialize() {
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

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;
	bool valid = true;
	if (p_name == "script") {
		// No script can be attached yet: the script property reads as nil.
	} else if (!get_chain(p_name, ret)) {
		valid = false;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

String Object::to_string() {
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
	if (!call_chain(p_method, p_args, p_argcount, r_error, ret)) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
	}
	return ret;
}

bool Object::has_method(const StringName &p_method) const {
	if (p_method == _free_method_name()) {
		return true;
	}
	return has_method_chain(p_method);
}

int Object::get_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	int count = 0;
	bool valid = true;
	if (p_method != _free_method_name()) {
		valid = get_method_argument_count_chain(p_method, count);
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
	if (unlikely(slot_count == slot_max)) {
		CRASH_IF(slot_count == (1 << 24));

		const uint32_t new_slot_max = slot_max > 0 ? slot_max * 2 : 1;
		ObjectDBEntry *new_slots = static_cast<ObjectDBEntry *>(Memory::realloc_static(object_slots, sizeof(ObjectDBEntry) * new_slot_max));
		if (new_slots == nullptr) {
			spin_lock.unlock();
			return ObjectID();
		}
		object_slots = new_slots;
		for (uint32_t i = slot_max; i < new_slot_max; i++) {
			new (static_cast<void *>(&object_slots[i])) ObjectDBEntry;
			object_slots[i].free_slot = i;
		}
		slot_max = new_slot_max;
	}

	const uint32_t slot = object_slots[slot_count].free_slot;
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
	slot_count++;
	spin_lock.unlock();
	return ObjectID(id);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	const uint64_t id = p_instance_id;
	const uint32_t slot = uint32_t(id & SLOT_MASK);
	FAIL_IF_V(slot >= slot_max, nullptr); // Read without the lock: the table never shrinks.

	const uint64_t validator = (id >> SLOT_BITS) & VALIDATOR_MASK;
	spin_lock.lock();
	Object *object = object_slots[slot].validator == validator ? object_slots[slot].object : nullptr;
	spin_lock.unlock();
	return object;
}

void ObjectDB::release_slot(ObjectID p_instance_id) {
	const uint32_t slot = uint32_t(uint64_t(p_instance_id) & SLOT_MASK);
	spin_lock.lock();
	slot_count--;
	object_slots[slot_count].free_slot = slot;
	object_slots[slot].validator = 0;
	object_slots[slot].ref_counted_flag = 0;
	object_slots[slot].object = nullptr;
	spin_lock.unlock();
}

int ObjectDB::get_object_count() {
	return int(slot_count);
}

void ObjectDB::setup() {
}

void ObjectDB::cleanup() {
	spin_lock.lock();
	const uint32_t leaked = slot_count;
	if (object_slots) {
		Memory::free_static(object_slots);
	}
	object_slots = nullptr;
	slot_count = 0;
	slot_max = 0;
	spin_lock.unlock();

	// Reported after the lock is released: an error handler may look objects up.
	if (leaked > 0) {
		PRINT_WARNING("ObjectDB instances leaked at exit (run with --verbose for details).");
	}
}
