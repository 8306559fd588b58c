/*
 * Carries out the steps of a virtual call that do not depend on its signature. A call tries the
 * script through call_script; on false it asks find_extension, and a non-null answer goes to
 * call_extension. The extension lookup runs on the first need and its outcome, found or not, stays
 * in a cache slot that the caller owns, which is_implemented fills and reads as well.
 */
#include "core/object/nmvirtual.h"

#include "core/errors/error_macros.h"
#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/object/script_instance.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <cstdint>

// The cache value of a virtual the extension does not implement.
static void *const NMVIRTUAL_NOT_IMPLEMENTED = reinterpret_cast<void *>(~uintptr_t(0));

bool NMVirtualCore::call_script(Object *p_object, const NMVirtualStatics &p_statics, const Variant **p_args, int p_argcount, Variant &r_ret) {
	ScriptInstance *instance = p_object->get_script_instance();
	if (instance == nullptr) {
		return false;
	}
	Callable::CallError error;
	Variant ret = instance->callp(p_statics.name, p_args, p_argcount, error);
	// Any call error, not only a missing method, counts as no answer: r_ret keeps its value and
	// the caller goes on to the extension.
	if (error.error != Callable::CallError::CALL_OK) {
		return false;
	}
	r_ret = ret;
	return true;
}

// Asks the extension class for its implementation: by shape hash when it can, else by name,
// but only for a virtual that never had another shape (a name alone cannot say which shape
// the library implements).
static void *nmvirtual_lookup(const ObjectNMExtension &p_extension, const NMVirtualStatics &p_statics, MethodInfo (*p_describe)(const char *, uint32_t), uint32_t p_flags, const StringName &p_declaring_class) {
	// The flags are part of the description that is hashed, so they must be the declared ones.
	const uint32_t hash = p_describe(p_statics.name_text, p_flags).get_compatibility_hash();
	const void *name = &p_statics.name;
	if (p_extension.virtual_call_data_lookup_by_hash && p_extension.call_virtual_with_call_data) {
		return p_extension.virtual_call_data_lookup_by_hash(p_extension.class_userdata, name, hash);
	}
	if (p_extension.virtual_lookup_by_hash) {
		return reinterpret_cast<void *>(p_extension.virtual_lookup_by_hash(p_extension.class_userdata, name, hash));
	}
	if (!ClassDB::get_virtual_method_compatibility_hashes(p_declaring_class, p_statics.name).is_empty()) {
		return nullptr;
	}
	if (p_extension.virtual_call_data_lookup_by_name && p_extension.call_virtual_with_call_data) {
		return p_extension.virtual_call_data_lookup_by_name(p_extension.class_userdata, name);
	}
	if (p_extension.virtual_lookup_by_name) {
		return reinterpret_cast<void *>(p_extension.virtual_lookup_by_name(p_extension.class_userdata, name));
	}
	return nullptr;
}

void *NMVirtualCore::find_extension(const Object *p_object, const NMVirtualStatics &p_statics, void *&r_cache, MethodInfo (*p_describe)(const char *, uint32_t), uint32_t p_flags, const StringName &p_declaring_class) {
	const ObjectNMExtension *extension = p_object->_get_extension();
	// Returning before the cache is touched leaves it null, so an extension set later is still
	// looked up.
	if (extension == nullptr) {
		return nullptr;
	}
	if (r_cache == nullptr) {
		void *found = nmvirtual_lookup(*extension, p_statics, p_describe, p_flags, p_declaring_class);
		// Null already means "not looked up", so a miss is stored as the marker; a stored null
		// would repeat the hashing and lookup on every call.
		r_cache = found ? found : NMVIRTUAL_NOT_IMPLEMENTED;
	}
	return r_cache == NMVIRTUAL_NOT_IMPLEMENTED ? nullptr : r_cache;
}

// A script method counts by its presence alone; nothing is run to find out whether a call would
// succeed.
bool NMVirtualCore::is_implemented(const Object *p_object, const NMVirtualStatics &p_statics, void *&r_cache, MethodInfo (*p_describe)(const char *, uint32_t), uint32_t p_flags, const StringName &p_declaring_class) {
	const ScriptInstance *instance = p_object->get_script_instance();
	if (instance != nullptr && instance->has_method(p_statics.name)) {
		return true;
	}
	return find_extension(p_object, p_statics, r_cache, p_describe, p_flags, p_declaring_class) != nullptr;
}

// The object must have an extension, and p_implementation must be non-null: without
// call_virtual_with_call_data it is itself the function called.
void NMVirtualCore::call_extension(const Object *p_object, const NMVirtualStatics &p_statics, void *p_implementation, const void **p_args, void *r_ret) {
	const ObjectNMExtension *extension = p_object->_get_extension();
	void *instance = p_object->_get_extension_instance();
	if (extension->call_virtual_with_call_data) {
		extension->call_virtual_with_call_data(instance, &p_statics.name, p_implementation, p_args, r_ret);
	} else {
		reinterpret_cast<NMExtensionClassCallVirtual>(p_implementation)(instance, p_args, r_ret);
	}
}

void NMVirtualCore::report_missing(const Object *p_object, NMVirtualStatics &p_statics) {
	if (p_statics.warned) {
		return;
	}
	// Set before printing, so a virtual call made while the error is handled cannot report again.
	// The flag belongs to the virtual, so other objects and classes lacking it stay silent too.
	p_statics.warned = true;
	// Rebuilds the name of the generated call function: "_get_name" gives
	// "_nmvirtual__get_name_call".
	const String function = String("_nmvirtual_") + p_statics.name_text + "_call";
	_err_print_error(function.utf8().get_data(), __FILE__, __LINE__, "Required virtual method " + String(p_object->get_class_name()) + "::" + p_statics.name_text + " must be overridden before calling.");
}
