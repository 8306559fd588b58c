/*
 * Files method binds in ClassDB's class records and looks them up again by name. The bind
 * functions take over a MethodBind and put it either in the class's method_map, one bind per name,
 * or in the per-name list of older signatures; a bind that cannot be filed is deleted. No function
 * here creates a class record, so a class must be registered before its methods are bound. Lookups
 * start at the named class and follow parent_info, so the nearest class that has the name wins.
 */
#include "core/object/class_db.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db_private.h"
#include "core/object/method_bind.h"
#include "core/variant/variant.h"

/*************************************************************************/
/*  Binding                                                              */
/*************************************************************************/

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, bool p_compatibility, const char *p_name, const Variant **p_defs, int p_defcount) {
	const StringName method_name = p_name;
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	FAIL_IF_NULL_V(p_bind, nullptr);
	p_bind->set_name(method_name);

	// Both names are held as values of their own, because the failure messages below are built
	// after the bind has been deleted.
	const StringName instance_type = p_bind->get_instance_class();
	ClassInfo *type = classdb_tables().classes.getptr(instance_type);
	// The bind belongs to the registry from the call on, even when binding fails: a caller that
	// gets nullptr must neither use nor free the pointer it passed in.
	if (type == nullptr) {
		memdelete(p_bind);
		FAIL_ALWAYS_V_MSG(nullptr, vformat("Couldn't bind method '%s' for instance '%s'.", String(method_name), String(instance_type)));
	}
	if (p_compatibility) {
		_bind_compatibility(type, p_bind);
	} else {
		// The first bind stays and the newcomer is dropped. Overwriting the entry would lose the
		// only registry pointer to a bind that callers may already hold.
		if (type->method_map.has(method_name)) {
			memdelete(p_bind);
			FAIL_ALWAYS_V_MSG(nullptr, vformat("Method already bound '%s::%s'.", String(instance_type), String(method_name)));
		}
		type->method_map[method_name] = p_bind;
	}

	// The values are copied out of p_defs, so the caller's array may be temporary. Each of the
	// first p_defcount pointers must be non-null; with a count of 0 the array is not read.
	Vector<Variant> defvals;
	defvals.resize(p_defcount);
	for (int i = 0; i < defvals.size(); i++) {
		defvals.write[i] = *p_defs[i];
	}
	// The bind is already in the tables here, but the exclusive lock is still held, so a lookup
	// waiting for the shared lock meets it with its defaults and flags set.
	p_bind->set_default_arguments(defvals);
	p_bind->set_hint_flags(p_flags);
	return p_bind;
}

// Differs from bind_methodfi in that the defaults come as a finished vector and are set before the
// bind is filed, and the hint flags are left alone.
MethodBind *ClassDB::_bind_vararg_method(MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_default_args, bool p_compatibility) {
	MethodBind *bind = p_bind;
	bind->set_name(p_name);
	bind->set_default_arguments(p_default_args);

	const StringName instance_type = bind->get_instance_class();
	ClassInfo *type = classdb_tables().classes.getptr(instance_type);
	if (type == nullptr) {
		memdelete(bind);
		// The pointer is known to be null here, so the macro serves to report the error and return
		// nullptr once the bind is deleted.
		FAIL_IF_NULL_V(type, nullptr);
	}
	if (p_compatibility) {
		_bind_compatibility(type, bind);
		return bind;
	}
	if (type->method_map.has(p_name)) {
		memdelete(bind);
		FAIL_ALWAYS_V_MSG(nullptr, vformat("Method already bound '%s::%s'.", String(instance_type), String(p_name)));
	}
	type->method_map[p_name] = bind;
	return bind;
}

void ClassDB::bind_method_custom(const StringName &p_class, MethodBind *p_method) {
	_bind_method_custom(p_class, p_method, false);
}

// The class comes from the caller and the name from the bind, so the bind must be named
// beforehand. Failure is only reported, not returned, yet p_method is deleted then as well;
// callers should treat the pointer as given away.
void ClassDB::_bind_method_custom(const StringName &p_class, MethodBind *p_method, bool p_compatibility) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	const StringName method_name = p_method->get_name();
	ClassInfo *type = classdb_tables().classes.getptr(p_class);
	if (type == nullptr) {
		memdelete(p_method);
		FAIL_ALWAYS_MSG(vformat("Couldn't bind custom method '%s' for instance '%s'.", String(method_name), String(p_class)));
	}
	if (p_compatibility) {
		_bind_compatibility(type, p_method);
		return;
	}
	if (type->method_map.has(method_name)) {
		memdelete(p_method);
		FAIL_ALWAYS_MSG(vformat("Method already bound '%s::%s'.", String(p_class), String(method_name)));
	}
	type->method_map[method_name] = p_method;
}

// Same-named binds are collected rather than refused, since older signatures of one method share
// its name and differ by hash. Equal hashes are not filtered out; the lookup returns the one bound
// first.
void ClassDB::_bind_compatibility(ClassInfo *p_type, MethodBind *p_method) {
	const StringName &name = p_method->get_name();
	if (!p_type->compatibility_methods.has(name)) {
		p_type->compatibility_methods.insert(name, LocalVector<MethodBind *>());
	}
	p_type->compatibility_methods[name].push_back(p_method);
}

void ClassDB::set_method_flags(const StringName &p_class, const StringName &p_method, int p_flags) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	ClassInfo *check = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(check);
	// Only the class's own methods qualify, not inherited ones. The check must come before the
	// subscript below, which would otherwise insert an empty entry and then call through it.
	FAIL_IF(!check->method_map.has(p_method));
	check->method_map[p_method]->set_hint_flags(uint32_t(p_flags));
}

// Looks only at the current names in method_map: a name that exists solely as an older signature
// does not count, and the class's disabled mark is ignored.
bool ClassDB::has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (type->method_map.has(p_method)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// A result of 0 can mean a method without arguments or no method at all; r_is_valid, which may be
// null, tells the two apart.
int ClassDB::get_method_argument_count(const StringName &p_class, const StringName &p_method, bool *r_is_valid, bool p_no_inheritance) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		MethodBind *const *bind = type->method_map.getptr(p_method);
		if (bind && *bind) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return (*bind)->get_argument_count();
		}
		if (p_no_inheritance) {
			break;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return 0;
}

/*************************************************************************/
/*  Lookup                                                               */
/*************************************************************************/

MethodInfo ClassDB::describe_method_bind(const MethodBind *p_bind) {
	MethodInfo info;
	info.name = p_bind->get_name();
	info.id = p_bind->get_method_id();
	for (int i = 0; i < p_bind->get_argument_count(); i++) {
		info.arguments.push_back(p_bind->get_argument_info(i));
	}
	info.return_value = p_bind->get_return_info();
	info.flags = p_bind->get_flags();
	// Only arguments that have a default add a value, so positions shift: with three arguments and
	// defaults for indices 1 and 2, the list holds two values and its element 0 belongs to
	// argument 1.
	for (int i = 0; i < p_bind->get_argument_count(); i++) {
		if (p_bind->has_default_argument(i)) {
			info.default_arguments.push_back(p_bind->get_default_argument(i));
		}
	}
	return info;
}

void ClassDB::get_method_list(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance, bool p_exclude_from_properties) {
	(void)p_exclude_from_properties;
	Locker::Lock lock(Locker::LOCK_SHARED);
	// Entries are appended, the class's own first and then each ancestor's, so a method bound
	// again in a subclass is listed once per class. A disabled class hides its own methods but not
	// those of its parents.
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (!type->disabled) {
			for (const auto &method : type->method_map) {
				p_methods->push_back(describe_method_bind(method.value));
			}
		}
		if (p_no_inheritance) {
			break;
		}
	}
}

bool ClassDB::get_method_info(const StringName &p_class, const StringName &p_method, MethodInfo *r_info, bool p_no_inheritance, bool p_exclude_from_properties) {
	(void)p_exclude_from_properties;
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (!type->disabled) {
			// The nearest enabled class decides. When nothing is found, r_info keeps what the
			// caller had in it.
			if (MethodBind *const *bind = type->method_map.getptr(p_method)) {
				if (r_info) {
					*r_info = describe_method_bind(*bind);
				}
				return true;
			}
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// Unlike get_method_info, this also finds methods of disabled classes. The registry still holds
// the returned bind, so the caller must not delete it.
MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_method) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		MethodBind *const *bind = type->method_map.getptr(p_method);
		if (bind && *bind) {
			return *bind;
		}
	}
	return nullptr;
}

// Finds the bind whose signature hash equals p_hash. Both flags are only ever raised here, so the
// caller must set them to false first. A null result with r_method_exists raised means that the
// name is known but no signature fits.
MethodBind *ClassDB::get_method_with_compatibility(const StringName &p_class, const StringName &p_method, uint64_t p_hash, bool *r_method_exists, bool *r_is_deprecated) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		MethodBind *const *bind = type->method_map.getptr(p_method);
		if (bind && *bind) {
			if (r_method_exists) {
				*r_method_exists = true;
			}
			if (uint64_t((*bind)->get_hash()) == p_hash) {
				return *bind;
			}
		}
		// Older signatures of this class are tried before the parent is. If the current bind has
		// hash 9 and an older one 7, asking for 7 returns the older one and raises
		// r_is_deprecated.
		if (const LocalVector<MethodBind *> *compatibility = type->compatibility_methods.getptr(p_method)) {
			if (r_method_exists) {
				*r_method_exists = true;
			}
			for (MethodBind *candidate : *compatibility) {
				if (uint64_t(candidate->get_hash()) == p_hash) {
					if (r_is_deprecated) {
						*r_is_deprecated = true;
					}
					return candidate;
				}
			}
		}
	}
	return nullptr;
}
