#include "core/object/ref_counted.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/script_instance.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

Object *_ref_get_validated_object(const Variant &p_variant) {
	return p_variant.get_validated_object();
}

/*************************************************************************/
/*  RefCounted                                                           */
/*************************************************************************/

RefCounted::RefCounted() :
	Object(true) {
	refcount.init();
	refcount_init.init();
}

void RefCounted::_bind_methods() {
	ClassDB::bind_method("init_ref", &RefCounted::init_ref);
	ClassDB::bind_method("reference", &RefCounted::reference);
	ClassDB::bind_method("unreference", &RefCounted::unreference);
	ClassDB::bind_method("get_reference_count", &RefCounted::get_reference_count);
}

bool RefCounted::init_ref() {
	if (!reference()) {
		return false;
	}
	if (refcount_init.get() > 0 && refcount_init.unref()) {
		unreference(); // Give the construction count back: the first handle owns the only one.
	}
	return true;
}

bool RefCounted::reference() {
	const uint32_t count = refcount.refval();
	if (count == 0) {
		return false;
	}
	if (count == 2 && _has_reference_listeners()) {
		_notify_referenced();
	}
	return true;
}

void RefCounted::_notify_referenced() {
	if (ScriptInstance *instance = get_script_instance()) {
		instance->referenced();
	}
	if (ObjectNMExtension *extension = _get_extension(); extension && extension->reference) {
		extension->reference(_get_extension_instance());
	}
	_notify_bindings_of_reference(true);
}

bool RefCounted::unreference() {
	// Whether anyone is to be told is read while the caller's count still keeps the object
	// alive: once the count is given back, a release on another thread may free the object at
	// any moment, unless this call is the one that took it to zero.
	const bool has_listeners = _has_reference_listeners();
	const uint32_t count = refcount.unrefval();
	bool die = count == 0;
	// Compared unsigned: a decrement from zero wraps and tells no one.
	if (count <= 1 && (die || has_listeners)) {
		if (ScriptInstance *instance = get_script_instance()) {
			die = instance->unreferenced() && die;
		}
		if (ObjectNMExtension *extension = _get_extension(); extension && extension->unreference) {
			extension->unreference(_get_extension_instance());
		}
		die = _notify_bindings_of_reference(false) && die;
	}
	return die;
}

/*************************************************************************/
/*  WeakRef                                                              */
/*************************************************************************/

void WeakRef::_bind_methods() {
	ClassDB::bind_method("get_ref", &WeakRef::get_ref);
}

Variant WeakRef::get_ref() const {
	if (target_id.is_null()) {
		return Variant();
	}
	// A counted object comes with a count of our own, taken under the table's lock, so that a
	// release on another thread cannot free it in between; one at zero is not revived.
	bool freeing = false;
	Object *object = ObjectDB::get_instance_with_reference(target_id, freeing);
	if (object == nullptr) {
		return freeing ? Variant(static_cast<const Object *>(nullptr)) : Variant();
	}
	if (!object->is_ref_counted()) {
		return Variant(object);
	}
	const Variant ret(object);
	RefCounted *counted = static_cast<RefCounted *>(object);
	if (counted->unreference()) {
		memdelete(counted);
	}
	return ret;
}

void WeakRef::set_obj(Object *p_object) {
	target_id = p_object ? p_object->get_instance_id() : ObjectID();
}

void WeakRef::set_ref(const Ref<RefCounted> &p_ref) {
	target_id = p_ref.is_valid() ? p_ref->get_instance_id() : ObjectID();
}
