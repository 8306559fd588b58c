/*
 * Implements the core of the class registry: its lock, class records and inheritance queries,
 * creation of objects by name, and clean-up. Registration adds a record linked to its parent's,
 * then completes it with a creation function and flags; queries find a record by name and follow
 * the parent links. The tables live in one shared object, and a per-thread state lets guarded
 * calls nest. Creation copies what it needs from the record under the shared lock and runs the
 * constructor after its own guard has ended.
 */
#include "core/object/class_db.h"

#include "core/errors/error_macros.h"
#include "core/extension/nmextension.h"
#include "core/object/class_db_private.h"
#include "core/object/method_bind.h"
#include "core/variant/variant.h"

ClassDBTables &classdb_tables() {
	// One function-local object, so that classes registering while other statics are
	// constructed find it ready.
	static ClassDBTables tables;
	return tables;
}

// Destroys every bind of every class, ordinary ones first, class by class in registration order.
static void classdb_delete_binds(HashMap<StringName, ClassDB::ClassInfo> &p_classes) {
	for (auto &entry : p_classes) {
		for (auto &method : entry.value.method_map) {
			memdelete(method.value);
		}
		// Older signatures are kept as a list per name, separate from the ordinary binds, so they
		// need a pass of their own.
		for (auto &list : entry.value.compatibility_methods) {
			for (MethodBind *bind : list.value) {
				memdelete(bind);
			}
		}
	}
}

// After `cleanup` the class table is empty, so this pass finds nothing to delete a second time.
ClassDBTables::~ClassDBTables() {
	// A run that ends without the registry's clean-up still gives its binds back.
	classdb_delete_binds(classes);
}

// What the calling thread holds at the moment. Being thread-local, it needs no synchronisation of
// its own.
static thread_local ClassDB::Locker::State classdb_thread_state = ClassDB::Locker::LOCK_NONE;

/*************************************************************************/
/*  Lock                                                                 */
/*************************************************************************/

ClassDB::Locker::Lock::Lock(State p_state) {
	// The guard's own `state` changes only when it really takes the lock. Inside an exclusive
	// hold, both kinds of request fall through and leave it at LOCK_NONE, so the destructor of the
	// nested guard releases nothing.
	if (p_state == LOCK_EXCLUSIVE) {
		if (classdb_thread_state == LOCK_NONE) {
			state = LOCK_EXCLUSIVE;
			classdb_thread_state = LOCK_EXCLUSIVE;
			classdb_tables().lock.lock();
		} else if (classdb_thread_state == LOCK_SHARED) {
			// Waiting here would never end: the exclusive lock needs all shared holds gone, and
			// this thread's own is one of them.
			CRASH_NOW_MSG("Lock can't be upgraded from read to write.");
		}
	} else if (p_state == LOCK_SHARED) {
		if (classdb_thread_state == LOCK_NONE) {
			state = LOCK_SHARED;
			classdb_thread_state = LOCK_SHARED;
			classdb_tables().lock.lock_shared();
		}
	}
}

ClassDB::Locker::Lock::~Lock() {
	// Tests the guard's state, not the thread's, so only the guard that locked unlocks. Guards
	// must therefore end in the reverse order of their creation, as scoped locals do.
	if (state == LOCK_EXCLUSIVE) {
		classdb_tables().lock.unlock();
		classdb_thread_state = LOCK_NONE;
	} else if (state == LOCK_SHARED) {
		classdb_tables().lock.unlock_shared();
		classdb_thread_state = LOCK_NONE;
	}
}

ClassDB::Locker::State ClassDB::Locker::get_thread_state() {
	return classdb_thread_state;
}

/*************************************************************************/
/*  Classes                                                              */
/*************************************************************************/

void ClassDB::set_current_api(APIType p_api) {
	classdb_tables().current_api = p_api;
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	// The guard stays until the return because `ti` points into the table; the field is read while
	// no other thread can change the registry.
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL_V_MSG(ti, API_NONE, vformat("Cannot get class '%s'.", String(p_class)));
	return ti->api;
}

uint64_t ClassDB::get_api_hash(APIType p_api) {
	(void)p_api;
	return 0;
}

void ClassDB::_add_class(const StringName &p_class, const StringName &p_inherits) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	HashMap<StringName, ClassInfo> &classes = classdb_tables().classes;
	const StringName &name = p_class;
	// Refused before anything is written, so the existing record keeps its parent, API and
	// methods.
	FAIL_IF_MSG(classes.has(name), vformat("Class '%s' already exists.", String(p_class)));

	ClassInfo &ti = classes.insert(name, ClassInfo())->value;
	ti.name = name;
	// Stored before the parent is looked up. With an unknown parent the name is still returned by
	// the parent queries, while walks along `parent_info` stop at this class.
	ti.inherits = p_inherits;
	ti.api = classdb_tables().current_api;
	if (ti.inherits.is_empty()) {
		return;
	}
	FAIL_IF(!classes.has(ti.inherits));
	// A direct pointer lets chain walks go on without a table look-up per step.
	ti.parent_info = classes.getptr(ti.inherits);
}

void ClassDB::_complete_registration(const StringName &p_class, Object *(*p_creation_func)(bool), bool p_set_creation_func, bool p_set_virtual, bool p_virtual, void *p_class_ptr) {
	// The record must already exist, because this step only fills it in and takes no lock itself.
	ClassInfo *t = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(t);
	// The two switches separate "leave as it is" from "set to null or false": an abstract class
	// passes false here and keeps the record's present creation function.
	if (p_set_creation_func) {
		t->creation_func = p_creation_func;
	}
	if (p_set_virtual) {
		t->is_virtual = p_virtual;
	}
	// Set for abstract classes too, so being exposed does not imply that an instance can be made.
	t->exposed = true;
	t->class_ptr = p_class_ptr;
	// Stamped again over the value from `_add_class`, so the API current at completion is the one
	// that counts.
	t->api = classdb_tables().current_api;
}

bool ClassDB::class_exists(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	return classdb_tables().classes.has(p_class);
}

bool ClassDB::is_class_exposed(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL_V_MSG(ti, false, vformat("Cannot get class '%s'.", String(p_class)));
	return ti->exposed;
}

bool ClassDB::_is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
	// The chain has no cycle: a parent is always registered before its children.
	for (; ti; ti = ti->parent_info) {
		// The walk starts at the class itself, so a registered class counts as its own parent. An
		// unregistered name gives a null start and the answer false.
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

void ClassDB::get_class_list(List<StringName> *p_classes) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const auto &entry : classdb_tables().classes) {
		p_classes->push_back(entry.key);
	}
	if (p_classes->size() > 1) {
		p_classes->sort();
	}
}

void ClassDB::get_inheriters_from_class(const StringName &p_class, LocalVector<StringName> &p_classes) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const auto &entry : classdb_tables().classes) {
		// The class itself is excluded by name because `_is_parent_class` would accept it. Each
		// entry costs a walk up its own chain.
		if (entry.key != p_class && _is_parent_class(entry.key, p_class)) {
			p_classes.push_back(entry.key);
		}
	}
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
	// An empty result can mean a root class as well as an unknown one.
	return ti ? ti->inherits : StringName();
}

StringName ClassDB::_get_parent_class(const StringName &p_class) {
	// Takes no lock, so the record is only valid under the caller's hold; `get_parent_class` is
	// the wrapper that provides one.
	const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL_V_MSG(ti, StringName(), vformat("Cannot get class '%s'.", String(p_class)));
	return ti->inherits;
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	return _get_parent_class(p_class);
}

bool ClassDB::get_inheritance_chain_nocheck(const StringName &p_class, Vector<StringName> &r_result) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	const ClassInfo *start = classdb_tables().classes.getptr(p_class);
	if (start == nullptr) {
		return false;
	}
	// Counts the chain first so that the vector grows once. With 2 names already in the result and
	// a class with two ancestors, the count is 3, the size becomes 5, and slots 2 to 4 are filled.
	int64_t count = 0;
	for (const ClassInfo *ti = start; ti; ti = ti->parent_info) {
		count++;
	}
	int64_t index = r_result.size();
	r_result.resize(index + count);
	for (const ClassInfo *ti = start; ti; ti = ti->parent_info) {
		r_result.write[index++] = ti->name;
	}
	return true;
}

void ClassDB::add_compatibility_class(const StringName &p_class, const StringName &p_fallback) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	classdb_tables().compat_classes[p_class] = p_fallback;
}

StringName ClassDB::get_compatibility_remapped_class(const StringName &p_class) {
	ClassDBTables &tables = classdb_tables();
	// A registered class wins over a recorded replacement, so a mapping has no effect here while
	// its old name is still registered.
	if (tables.classes.has(p_class)) {
		return p_class;
	}
	if (const StringName *fallback = tables.compat_classes.getptr(p_class)) {
		return *fallback;
	}
	return p_class;
}

/*************************************************************************/
/*  Instantiation                                                        */
/*************************************************************************/

// The instantiability test of a record.
static bool classdb_can_instantiate(const ClassDB::ClassInfo *p_ti, bool p_exposed_only) {
	if (p_ti == nullptr) {
		return false;
	}
	// An unexposed class passes only when its extension explicitly allows it.
	if (p_exposed_only && !p_ti->exposed && !(p_ti->nmextension && p_ti->nmextension->instantiable_unexposed)) {
		return false;
	}
	if (p_ti->disabled || p_ti->creation_func == nullptr) {
		return false;
	}
	// An extension class needs one of its two creation hooks in addition to the creation function
	// tested above.
	return p_ti->nmextension == nullptr || p_ti->nmextension->create_instance || p_ti->nmextension->create_instance_legacy;
}

// The record to create or attach for a name: its own when it is instantiable, else the
// replacement's when the name has one.
static ClassDB::ClassInfo *classdb_instantiation_record(const StringName &p_class, bool p_exposed_only) {
	ClassDBTables &tables = classdb_tables();
	ClassDB::ClassInfo *ti = tables.classes.getptr(p_class);
	if (!classdb_can_instantiate(ti, p_exposed_only)) {
		if (const StringName *fallback = tables.compat_classes.getptr(p_class)) {
			// Followed for one step only: with A mapped to B and B mapped to C, asking for A gives
			// the record of B even if B cannot be instantiated. It gives null when B is not
			// registered.
			ti = tables.classes.getptr(*fallback);
		}
	}
	// Without a replacement, the class's own record is returned even though it failed the test, so
	// the caller can report the exact reason.
	return ti;
}

Object *ClassDB::_instantiate_internal(const StringName &p_class, bool p_require_real_class, bool p_notify_postinitialize, bool p_exposed_only) {
	(void)p_require_real_class;
	// Copies of the record's pointers, so that the record itself is not read after the guard's
	// scope ends.
	Object *(*creation_func)(bool) = nullptr;
	const ObjectNMExtension *extension = nullptr;
	{
		Locker::Lock lock(Locker::LOCK_SHARED);
		const ClassInfo *ti = classdb_instantiation_record(p_class, p_exposed_only);
		// The conditions are tested one by one, although the record was already judged as a whole,
		// because each has its own message and a replacement's record arrives untested.
		FAIL_IF_NULL_V_MSG(ti, nullptr, vformat("Cannot get class '%s'.", String(p_class)));
		FAIL_IF_V_MSG(ti->disabled, nullptr, vformat("Class '%s' is disabled.", String(p_class)));
		if (p_exposed_only && !(ti->nmextension && ti->nmextension->instantiable_unexposed)) {
			FAIL_IF_V_MSG(!ti->exposed, nullptr, vformat("Class '%s' isn't exposed.", String(p_class)));
		}
		FAIL_IF_NULL_V_MSG(ti->creation_func, nullptr, vformat("Class '%s' or its base class cannot be instantiated.", String(p_class)));
		creation_func = ti->creation_func;
		extension = ti->nmextension;
	}
	// Outside the hold this call took: constructors may register classes and bind methods.
	if (extension) {
		// The newer hook is preferred, as it receives the post-initialisation choice; the legacy
		// hook has no parameter for it, so the flag is not passed on there.
		if (extension->create_instance) {
			return static_cast<Object *>(extension->create_instance(extension->class_userdata, p_notify_postinitialize));
		}
		if (extension->create_instance_legacy) {
			return static_cast<Object *>(extension->create_instance_legacy(extension->class_userdata));
		}
	}
	return creation_func(p_notify_postinitialize);
}

Object *ClassDB::instantiate(const StringName &p_class) {
	return _instantiate_internal(p_class, false, true, true);
}

Object *ClassDB::instantiate_no_placeholders(const StringName &p_class) {
	return _instantiate_internal(p_class, true, true, true);
}

Object *ClassDB::instantiate_without_postinitialization(const StringName &p_class) {
	return _instantiate_internal(p_class, true, false, true);
}

void ClassDB::set_object_extension_instance(Object *p_object, const StringName &p_class, void *p_instance) {
	FAIL_IF_NULL(p_object);
	ObjectNMExtension *extension = nullptr;
	{
		Locker::Lock lock(Locker::LOCK_SHARED);
		// The same choice of record as in instantiation, so an old name attaches the extension of
		// the class that would be created for it.
		const ClassInfo *ti = classdb_instantiation_record(p_class, true);
		FAIL_IF_NULL_MSG(ti, vformat("Cannot get class '%s'.", String(p_class)));
		FAIL_IF_MSG(ti->disabled, vformat("Class '%s' is disabled.", String(p_class)));
		FAIL_IF_NULL_MSG(ti->nmextension, vformat("Class '%s' has no native extension.", String(p_class)));
		extension = ti->nmextension;
	}
	// Called after the guard's scope, with the pointer copied out, so the object's own code does
	// not run under the lock taken here.
	p_object->_set_extension(extension, p_instance);
}

// The answer of the instantiability queries for a name that is no registered class.
static bool classdb_unknown_class_query(const StringName &p_class) {
	// Global script classes are answered here once the script server keeps them.
	FAIL_ALWAYS_V_MSG(false, vformat("Cannot get class '%s'.", String(p_class)));
}

bool ClassDB::can_instantiate(const StringName &p_class) {
	{
		Locker::Lock lock(Locker::LOCK_SHARED);
		const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
		if (ti) {
			// A known class is answered inside the guard's scope. Only an unknown name leaves the
			// block, and its error is reported once this guard has ended.
			return classdb_can_instantiate(ti, true);
		}
	}
	return classdb_unknown_class_query(p_class);
}

bool ClassDB::is_abstract(const StringName &p_class) {
	{
		Locker::Lock lock(Locker::LOCK_SHARED);
		const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
		if (ti) {
			// Not the opposite of `can_instantiate`: a disabled or unexposed class that has a
			// creation function is neither abstract nor instantiable.
			if (ti->creation_func) {
				return false;
			}
			if (ti->nmextension == nullptr) {
				return true;
			}
			return ti->nmextension->create_instance == nullptr && ti->nmextension->create_instance_legacy == nullptr;
		}
	}
	return classdb_unknown_class_query(p_class);
}

bool ClassDB::is_virtual(const StringName &p_class) {
	{
		Locker::Lock lock(Locker::LOCK_SHARED);
		const ClassInfo *ti = classdb_tables().classes.getptr(p_class);
		if (ti) {
			// The virtual flag alone is not enough; a virtual class that is disabled gives false.
			return classdb_can_instantiate(ti, true) && ti->is_virtual;
		}
	}
	return classdb_unknown_class_query(p_class);
}

/*************************************************************************/
/*  Clean-up                                                             */
/*************************************************************************/

void ClassDB::cleanup() {
	ClassDBTables &tables = classdb_tables();
	// Calling this inside the thread's own shared hold stops the process, like any other request
	// to upgrade.
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	// Must come before the tables are cleared, since the bind pointers are found through the class
	// records.
	classdb_delete_binds(tables.classes);
	tables.classes.clear();
	tables.resource_base_extensions.clear();
	tables.compat_classes.clear();
	tables.native_structs.clear();
}
