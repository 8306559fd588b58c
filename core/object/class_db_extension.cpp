// ClassDB: classes of native extensions, native structs, class switches and the file
// extensions of resource classes.

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/object/class_db_private.h"
#include "core/object/method_bind.h"
#include "core/variant/variant.h"

/*************************************************************************/
/*  Extension classes                                                    */
/*************************************************************************/

// Holds the process-wide lock for a scope, released on every way out.
class ClassDBGlobalLockScope {
public:
	ClassDBGlobalLockScope() { _global_lock(); }
	~ClassDBGlobalLockScope() { _global_unlock(); }
	// A copy would unlock a second time for a single lock, so the scope can't be copied.
	ClassDBGlobalLockScope(const ClassDBGlobalLockScope &) = delete;
	ClassDBGlobalLockScope &operator=(const ClassDBGlobalLockScope &) = delete;
};

void ClassDB::register_extension_class(ObjectNMExtension *p_extension) {
	// Taken before the first check, so that each early return below also releases it through the
	// destructor.
	ClassDBGlobalLockScope global_lock;
	FAIL_IF_NULL(p_extension);
	HashMap<StringName, ClassInfo> &classes = classdb_tables().classes;

	FAIL_IF_MSG(classes.has(p_extension->class_name), vformat("Class already registered: '%s'.", String(p_extension->class_name)));
	// The parent has to be registered first, so a chain of extension classes is registered from
	// its base downwards.
	FAIL_IF_MSG(!classes.has(p_extension->parent_class_name), vformat("Parent class name for extension class not found: '%s'.", String(p_extension->parent_class_name)));

	// This address inside the table is kept as the child's parent link, so the parent's record
	// must neither move nor be erased while a child refers to it.
	ClassInfo *parent = classes.getptr(p_extension->parent_class_name);

	ClassInfo c;
	c.api = p_extension->editor_class ? API_EDITOR_EXTENSION : API_EXTENSION;
	c.parent_info = parent;
	c.class_ptr = parent->class_ptr;
	c.nmextension = p_extension;
	c.inherits = parent->name;
	c.name = p_extension->class_name;
	c.disabled = false;
	c.exposed = p_extension->is_exposed;
	c.reloadable = p_extension->reloadable;
	c.is_virtual = p_extension->is_virtual;

	// An abstract extension class skips this block: it is given no creation function here, and its
	// ancestors are not required to have one.
	if (!p_extension->is_abstract) {
		// Extension classes between this one and its nearest creatable native ancestor are
		// passed over: the instance is made by that native class and extended.
		ClassInfo *concrete_ancestor = parent;
		// The walk stops at the first record that has a creation function, has no parent or is
		// native. For example, if B extends the abstract extension class A, which extends a
		// creatable native class N, the walk passes over A and B takes N's function. A native
		// ancestor without a function also ends the walk, and the check below then refuses the
		// class.
		while (concrete_ancestor->creation_func == nullptr && concrete_ancestor->parent_info != nullptr && concrete_ancestor->nmextension != nullptr) {
			concrete_ancestor = concrete_ancestor->parent_info;
		}
		FAIL_IF_NULL_MSG(concrete_ancestor->creation_func, vformat("Extension class '%s' cannot extend native abstract class '%s'.", String(p_extension->class_name), String(concrete_ancestor->name)));
		c.creation_func = concrete_ancestor->creation_func;
	}

	if (c.exposed) {
		// An exposed class must not hang below hidden ones, so hidden ancestors are exposed up to
		// the first that already is. With C (new, exposed) under B (hidden) under A (exposed), B
		// is switched and the walk ends at A, relying on A's own ancestors having been handled
		// earlier.
		for (ClassInfo *ancestor = parent; ancestor && !ancestor->exposed; ancestor = ancestor->parent_info) {
			ancestor->exposed = true;
		}
	}

	// Inserted only after the last check, so a refused class leaves neither a record nor newly
	// exposed ancestors behind.
	classes.insert(c.name, c);
}

void ClassDB::unregister_extension_class(const StringName &p_class, bool p_free_method_binds) {
	ClassDBTables &tables = classdb_tables();
	ClassInfo *c = tables.classes.getptr(p_class);
	FAIL_IF_NULL_MSG(c, vformat("Class '%s' does not exist.", String(p_class)));
	// The extension host refuses this before asking; the registry holds to it as well, since a
	// child's parent link would dangle.
	for (const auto &entry : tables.classes) {
		// Comparing direct parents is enough: a more distant descendant implies a direct child,
		// which is found here.
		FAIL_IF_MSG(entry.value.parent_info == c, vformat("Attempt to unregister class '%s' while other extension classes inherit from it.", String(p_class)));
	}

	// This must come before the erase, because the method map belongs to the record being removed.
	// Without the flag the binds outlive the record.
	if (p_free_method_binds) {
		for (auto &method : c->method_map) {
			memdelete(method.value);
		}
	}
	tables.classes.erase(p_class);
	// The mark and the values go together. If the mark stayed, class_get_default_property_value
	// would skip computing defaults for a class later registered under the same name.
	tables.default_values_cached.erase(p_class);
	tables.default_values.erase(p_class);
}

/*************************************************************************/
/*  Native structs                                                       */
/*************************************************************************/

void ClassDB::register_native_struct(const StringName &p_name, const String &p_code, uint64_t p_current_size) {
	// Indexing creates a missing entry, so registering a name again replaces its code and size.
	ClassDBTables::NativeStruct &entry = classdb_tables().native_structs[p_name];
	entry.code = p_code;
	entry.size = p_current_size;
}

uint64_t ClassDB::get_native_struct_size(const StringName &p_name) {
	const HashMap<StringName, ClassDBTables::NativeStruct> &native_structs = classdb_tables().native_structs;
	// An unknown name is reported as an error and gives 0, whereas get_native_struct_code answers
	// it quietly with an empty string.
	FAIL_IF_V(!native_structs.has(p_name), 0);
	return native_structs[p_name].size;
}

void ClassDB::get_native_struct_list(List<StringName> *r_names) {
	for (const auto &entry : classdb_tables().native_structs) {
		r_names->push_back(entry.key);
	}
}

String ClassDB::get_native_struct_code(const StringName &p_name) {
	const ClassDBTables::NativeStruct *entry = classdb_tables().native_structs.getptr(p_name);
	return entry ? entry->code : String();
}

/*************************************************************************/
/*  Class switches                                                       */
/*************************************************************************/

bool ClassDB::is_class_enabled(const StringName &p_class) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	ClassDBTables &tables = classdb_tables();
	const ClassInfo *ti = tables.classes.getptr(p_class);
	// The compatibility table is consulted for a name that is unregistered or has no creation
	// function. Without an entry there, a registered class keeps its own record; an entry naming
	// an unregistered class leads to the error below.
	if (ti == nullptr || ti->creation_func == nullptr) {
		if (const StringName *current = tables.compat_classes.getptr(p_class)) {
			ti = tables.classes.getptr(*current);
		}
	}
	FAIL_IF_NULL_V_MSG(ti, false, vformat("Cannot get class '%s'.", String(p_class)));
	return !ti->disabled;
}

void ClassDB::set_class_enabled(const StringName &p_class, bool p_enable) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	// Compatibility names are not followed here, unlike in is_class_enabled, so the class must be
	// given by its registered name.
	ClassInfo *ti = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL_MSG(ti, vformat("Cannot get class '%s'.", String(p_class)));
	ti->disabled = !p_enable;
}

/*************************************************************************/
/*  Resource base extensions                                             */
/*************************************************************************/

void ClassDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_class) {
	HashMap<StringName, StringName> &extensions = classdb_tables().resource_base_extensions;
	// The first class stated for an extension wins; later calls for that extension change nothing.
	if (extensions.has(p_extension)) {
		return;
	}
	extensions.insert(p_extension, p_class);
}

void ClassDB::get_resource_base_extensions(List<String> *p_extensions) {
	for (const auto &entry : classdb_tables().resource_base_extensions) {
		p_extensions->push_back(String(entry.key));
	}
}

bool ClassDB::is_resource_extension(const StringName &p_extension) {
	return classdb_tables().resource_base_extensions.has(p_extension);
}

void ClassDB::get_extensions_for_type(const StringName &p_class, List<String> *p_extensions) {
	for (const auto &entry : classdb_tables().resource_base_extensions) {
		// Kinship is tested in both directions, so an extension is listed whether its class is an
		// ancestor or a descendant of the one asked about. Classes that merely share a parent
		// don't match.
		if (is_parent_class(p_class, entry.value) || is_parent_class(entry.value, p_class)) {
			p_extensions->push_back(String(entry.key));
		}
	}
}
