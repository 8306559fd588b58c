// Callable and Signal: construction, sharing and release of custom callables.

#include "core/variant/callable.h"

#include "core/errors/error_macros.h"
#include "core/object/object.h"
#include "core/os/memory.h"
#include "core/variant/variant.h"

void CallableCustom::get_bound_arguments(Vector<Variant> &r_arguments) const {
	r_arguments.clear();
}

bool Callable::_share(CallableCustom *p_custom) {
	return p_custom->ref_count.ref();
}

void Callable::_release(CallableCustom *p_custom) {
	if (p_custom->ref_count.unref()) {
		memdelete(p_custom);
	}
}

ObjectID Callable::get_object_id() const {
	if (is_custom()) {
		return custom->get_object();
	}
	return ObjectID(object);
}

Object *Callable::get_object() const {
	if (is_null()) {
		return nullptr;
	}
	return ObjectDB::get_instance(get_object_id());
}

void Callable::get_bound_arguments_ref(Vector<Variant> &r_arguments) const {
	if (is_custom()) {
		custom->get_bound_arguments(r_arguments);
	} else {
		r_arguments.clear();
	}
}

int Callable::get_unbound_arguments_count() const {
	return is_custom() ? custom->get_unbound_arguments_count() : 0;
}

Callable::Callable(const Object *p_object, const StringName &p_method) {
	if (unlikely(p_method.is_empty())) {
		FAIL_ALWAYS_MSG("Method argument to Callable constructor must be a non-empty string.");
	}
	if (unlikely(p_object == nullptr)) {
		FAIL_ALWAYS_MSG("Object argument to Callable constructor must be non-null.");
	}
	object = uint64_t(p_object->get_instance_id());
	method = p_method;
}

Callable::Callable(ObjectID p_object, const StringName &p_method) {
	if (unlikely(p_method.is_empty())) {
		FAIL_ALWAYS_MSG("Method argument to Callable constructor must be a non-empty string.");
	}
	object = uint64_t(p_object);
	method = p_method;
}

Callable::Callable(CallableCustom *p_custom) {
	if (p_custom->referenced) {
		FAIL_ALWAYS_MSG("Callable custom is already referenced.");
	}
	p_custom->referenced = true;
	custom = p_custom; // The custom callable's first count belongs to this Callable.
}

Callable::Callable(const Callable &p_callable) {
	if (p_callable.is_custom()) {
		if (_share(p_callable.custom)) {
			custom = p_callable.custom;
		}
	} else {
		method = p_callable.method;
		object = p_callable.object;
	}
}

Callable &Callable::operator=(const Callable &p_callable) {
	if (this == &p_callable) {
		return *this;
	}
	CallableCustom *to_drop = nullptr;
	if (is_custom()) {
		if (p_callable.is_custom() && p_callable.custom == custom) {
			return *this;
		}
		to_drop = custom;
		object = 0;
	}
	if (p_callable.is_custom()) {
		method = StringName();
		object = 0;
		if (_share(p_callable.custom)) {
			custom = p_callable.custom;
		}
	} else {
		method = p_callable.method;
		object = p_callable.object;
	}
	if (to_drop) {
		_release(to_drop); // Last: the source may be owned by the dropped callable.
	}
	return *this;
}

Callable::~Callable() {
	if (is_custom()) {
		_release(custom);
	}
}

Signal::Signal(const Object *p_object, const StringName &p_name) {
	FAIL_IF_NULL_MSG(p_object, "Object argument to Signal constructor must be non-null.");
	object = p_object->get_instance_id();
	name = p_name;
}

Signal::Signal(ObjectID p_object, const StringName &p_name) :
		name(p_name), object(p_object) {}
