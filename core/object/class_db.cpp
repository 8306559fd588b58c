#include "core/object/class_db.h"

#include "core/errors/error_macros.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

#include <shared_mutex>

namespace {

// The tables live in one function-local object, so registrations made while other statics are
// constructed find them ready.
struct ClassTable {
	HashMap<StringName, ClassDB::ClassInfo> classes;
	ClassDB::APIType current_api = ClassDB::API_CORE;
	std::shared_mutex lock;

	ClassTable() {
		_add_root("Object", StringName());
		_add_root("RefCounted", "Object");
		_add_root("Resource", "RefCounted");
		_add_root("Script", "Resource");
	}

	void _add_root(const char *p_name, const StringName &p_inherits) {
		const StringName name(p_name, true);
		ClassDB::ClassInfo &info = classes.insert(name, ClassDB::ClassInfo())->value;
		info.name = name;
		info.inherits = p_inherits;
		info.api = ClassDB::API_CORE;
		info.parent_info = p_inherits.is_empty() ? nullptr : classes.getptr(p_inherits);
	}
};

ClassTable &class_table() {
	static ClassTable table;
	return table;
}

thread_local ClassDB::Locker::State thread_state = ClassDB::Locker::LOCK_NONE;

} // namespace

/*************************************************************************/
/*  Lock                                                                 */
/*************************************************************************/

ClassDB::Locker::Lock::Lock(State p_state) {
	if (p_state == LOCK_EXCLUSIVE) {
		if (thread_state == LOCK_NONE) {
			state = LOCK_EXCLUSIVE;
			thread_state = LOCK_EXCLUSIVE;
			class_table().lock.lock();
		} else if (thread_state == LOCK_SHARED) {
			CRASH_NOW_MSG("Lock can't be upgraded from read to write.");
		}
	} else if (p_state == LOCK_SHARED) {
		if (thread_state == LOCK_NONE) {
			state = LOCK_SHARED;
			thread_state = LOCK_SHARED;
			class_table().lock.lock_shared();
		}
	}
}

ClassDB::Locker::Lock::~Lock() {
	if (state == LOCK_EXCLUSIVE) {
		class_table().lock.unlock();
		thread_state = LOCK_NONE;
	} else if (state == LOCK_SHARED) {
		class_table().lock.unlock_shared();
		thread_state = LOCK_NONE;
	}
}

ClassDB::Locker::State ClassDB::Locker::get_thread_state() {
	return thread_state;
}

/*************************************************************************/
/*  Classes                                                              */
/*************************************************************************/

void ClassDB::set_current_api(APIType p_api) {
	class_table().current_api = p_api;
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *ti = class_table().classes.getptr(p_class);
	FAIL_IF_NULL_V_MSG(ti, API_NONE, vformat("Cannot get class '%s'.", String(p_class)));
	return ti->api;
}

void ClassDB::_add_class(const StringName &p_class, const StringName &p_inherits) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	HashMap<StringName, ClassInfo> &classes = class_table().classes;
	const StringName &name = p_class;
	FAIL_IF_MSG(classes.has(name), vformat("Class '%s' already exists.", String(p_class)));

	ClassInfo &ti = classes.insert(name, ClassInfo())->value;
	ti.name = name;
	ti.inherits = p_inherits;
	ti.api = class_table().current_api;
	if (ti.inherits.is_empty()) {
		return;
	}
	FAIL_IF(!classes.has(ti.inherits));
	ti.parent_info = classes.getptr(ti.inherits);
}

bool ClassDB::class_exists(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	return class_table().classes.has(p_class);
}

bool ClassDB::_is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	const ClassInfo *ti = class_table().classes.getptr(p_class);
	// The chain has no cycle: a parent is always registered before its children.
	for (; ti; ti = ti->parent_info) {
		if (ti->name == p_inherits) {
			return true;
		}
	}
	return false;
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	return _is_parent_class(p_class, p_inherits);
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *ti = class_table().classes.getptr(p_class);
	return ti ? ti->inherits : StringName();
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *ti = class_table().classes.getptr(p_class);
	FAIL_IF_NULL_V_MSG(ti, StringName(), vformat("Cannot get class '%s'.", String(p_class)));
	return ti->inherits;
}
