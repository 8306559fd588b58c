#include "core/object/class_db.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db_private.h"
#include "core/object/property_info.h"
#include "core/string/ustring.h"

// The registry keeps no list of virtual methods: only the hashes of the older signatures of a
// virtual, which tell the virtual-call path that a lookup by name alone cannot be trusted.

// Whether the class is registered (under a shared hold of its own, so that a class being
// registered on another thread is never read half-made).
static bool classdb_virtual_class_exists(const StringName &p_class) {
	ClassDB::Locker::Lock lock(ClassDB::Locker::LOCK_SHARED);
	return classdb_tables().classes.has(p_class);
}

void ClassDB::add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual, const Vector<String> &p_arg_names, bool p_object_core) {
	(void)p_method;
	(void)p_virtual;
	(void)p_arg_names;
	(void)p_object_core;
	FAIL_IF_MSG(!classdb_virtual_class_exists(p_class), vformat("Request for nonexistent class '%s'.", String(p_class)));
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
}

void ClassDB::add_virtual_compatibility_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual, const Vector<String> &p_arg_names, bool p_object_core) {
	(void)p_virtual;
	(void)p_arg_names;
	(void)p_object_core;
	FAIL_IF_MSG(!classdb_virtual_class_exists(p_class), vformat("Request for nonexistent class '%s'.", String(p_class)));
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	ClassInfo *type = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(type); // Removed between the check and the lock.
	const StringName name = p_method.name;
	if (!type->virtual_compat_hashes.has(name)) {
		type->virtual_compat_hashes[name] = Vector<uint32_t>();
	}
	type->virtual_compat_hashes[name].push_back(p_method.get_compatibility_hash());
}

Vector<uint32_t> ClassDB::get_virtual_method_compatibility_hashes(const StringName &p_class, const StringName &p_name) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (const Vector<uint32_t> *hashes = type->virtual_compat_hashes.getptr(p_name)) {
			return *hashes;
		}
	}
	return Vector<uint32_t>();
}

void ClassDB::add_extension_class_virtual_method(const StringName &p_class, const NMExtensionClassVirtualMethodInfo *p_method_info) {
	(void)p_method_info;
	FAIL_IF_MSG(!classdb_virtual_class_exists(p_class), vformat("Request for nonexistent class '%s'.", String(p_class)));
}
