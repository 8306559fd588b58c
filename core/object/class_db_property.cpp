/*
 * Records the properties a class declares, and reads and writes them by name on an object. A
 * declared property goes into three tables: the ordered list for listing, the by-name map for its
 * description and the accessor map for access; group, subgroup and array markers go into the
 * ordered list alone. Access walks from the object's class up through parent_info, then calls the
 * bind found at declaration or goes through the object by name. Binding the setter and getter
 * before declaring the property is what makes the direct call possible.
 */
#include "core/object/class_db.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db_private.h"
#include "core/object/method_bind.h"
#include "core/string/core_string_names.h"
#include "core/variant/variant.h"

/*************************************************************************/
/*  Declaring                                                            */
/*************************************************************************/

// The hint text of a group or subgroup: the prefix, with the indentation depth when above 0.
static String classdb_group_hint(const String &p_prefix, int p_indent_depth) {
	// For the prefix "shadow_", depth 1 gives "shadow_,1" and depth 0 gives plain "shadow_".
	return p_indent_depth > 0 ? vformat("%s,%d", p_prefix, p_indent_depth) : p_prefix;
}

// Appends a marker entry to the class's ordered list.
static void classdb_add_marker(const StringName &p_class, const PropertyInfo &p_marker) {
	ClassDB::Locker::Lock lock(ClassDB::Locker::LOCK_EXCLUSIVE);
	ClassDB::ClassInfo *type = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(type);
	// Call order is what places a marker among the properties. Because it enters no other table,
	// has_property and get_property_info do not find it.
	type->ordered_properties.push_back(p_marker);
}

void ClassDB::add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix, int p_indent_depth) {
	classdb_add_marker(p_class, PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, classdb_group_hint(p_prefix, p_indent_depth), PROPERTY_USAGE_GROUP));
}

void ClassDB::add_property_subgroup(const StringName &p_class, const String &p_name, const String &p_prefix, int p_indent_depth) {
	classdb_add_marker(p_class, PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, classdb_group_hint(p_prefix, p_indent_depth), PROPERTY_USAGE_SUBGROUP));
}

// Here the element prefix travels in the last PropertyInfo argument and the hint text stays empty,
// whereas groups carry their prefix in the hint text.
void ClassDB::add_property_array(const StringName &p_class, const StringName &p_path, const String &p_array_element_prefix) {
	classdb_add_marker(p_class, PropertyInfo(Variant::NIL, p_path, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_ARRAY, p_array_element_prefix));
}

// The count is a real integer property with its own accessors, not a bare marker, so it goes
// through add_property. Label "Points" and prefix "point_" are joined as "Points,point_", so a
// comma inside the label would make the text ambiguous.
void ClassDB::add_property_array_count(const StringName &p_class, const String &p_label, const StringName &p_count_property, const StringName &p_count_setter, const StringName &p_count_getter, const String &p_array_element_prefix, uint32_t p_count_usage) {
	add_property(p_class, PropertyInfo(Variant::INT, p_count_property, PROPERTY_HINT_NONE, String(), p_count_usage | PROPERTY_USAGE_ARRAY, vformat("%s,%s", p_label, p_array_element_prefix)), p_count_setter, p_count_getter);
}

void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	ClassInfo *type = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(type);

	// A name that no bind has yet is looked up by name when the property is used.
	MethodBind *setter_bind = p_setter.is_empty() ? nullptr : get_method(p_class, p_setter);
	// get_method also searches the ancestors, so an accessor may be bound on a parent class. It
	// asks for the shared lock while this thread holds the exclusive one, which relies on Locker
	// accepting such a nested request.
	MethodBind *getter_bind = p_getter.is_empty() ? nullptr : get_method(p_class, p_getter);

	const StringName name = p_pinfo.name;
	// Declaring the same name twice on a class adds a second entry to the ordered list, while the
	// two maps keep only the latest declaration.
	type->ordered_properties.push_back(p_pinfo);
	type->properties_by_name[name] = p_pinfo;

	ClassInfo::PropertyAccessor accessor;
	accessor.index = p_index;
	accessor.setter = p_setter;
	accessor.getter = p_getter;
	accessor.setter_bind = setter_bind;
	accessor.getter_bind = getter_bind;
	accessor.type = p_pinfo.type;
	type->property_accessors[name] = accessor;
}

void ClassDB::add_linked_property(const StringName &p_class, const String &p_property, const String &p_linked_property) {
	(void)p_class;
	(void)p_property;
	(void)p_linked_property;
}

/*************************************************************************/
/*  Listing                                                              */
/*************************************************************************/

void ClassDB::get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	// Entries are appended to p_list, the class's own in declaration order and then each
	// ancestor's. An unknown class adds nothing.
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		for (const PropertyInfo &property : type->ordered_properties) {
			if (p_validator) {
				// The validator may alter the entry for its object, so it gets a copy; the
				// registry's record is shared by all objects of the class and must stay as
				// declared.
				PropertyInfo validated = property;
				p_validator->validate_property(validated);
				p_list->push_back(validated);
			} else {
				p_list->push_back(property);
			}
		}
		if (p_no_inheritance) {
			break;
		}
	}
}

// The nearest class that declares the property supplies the description. r_info may be null for a
// plain existence test, and is left alone when the result is false.
bool ClassDB::get_property_info(const StringName &p_class, const StringName &p_property, PropertyInfo *r_info, bool p_no_inheritance, const Object *p_validator) {
	Locker::Lock lock(Locker::LOCK_SHARED);
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (const PropertyInfo *property = type->properties_by_name.getptr(p_property)) {
			PropertyInfo info = *property;
			if (p_validator) {
				p_validator->validate_property(info);
			}
			if (r_info) {
				*r_info = info;
			}
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// Tests the accessor map, which only add_property fills, so group and array markers do not count
// as properties.
bool ClassDB::has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance) {
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (type->property_accessors.has(p_property)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// The accessor of the property on the class or its nearest ancestor that declares it.
static const ClassDB::ClassInfo::PropertyAccessor *classdb_find_accessor(const StringName &p_class, const StringName &p_property) {
	// The result points into the registry's own map, so it is meant for immediate use and not for
	// keeping.
	for (const ClassDB::ClassInfo *type = classdb_tables().classes.getptr(p_class); type; type = type->parent_info) {
		if (const ClassDB::ClassInfo::PropertyAccessor *accessor = type->property_accessors.getptr(p_property)) {
			return accessor;
		}
	}
	return nullptr;
}

// An empty name is returned both for an unknown property and for one that cannot be written;
// has_property tells them apart.
StringName ClassDB::get_property_setter(const StringName &p_class, const StringName &p_property) {
	const ClassInfo::PropertyAccessor *accessor = classdb_find_accessor(p_class, p_property);
	return accessor ? accessor->setter : StringName();
}

StringName ClassDB::get_property_getter(const StringName &p_class, const StringName &p_property) {
	const ClassInfo::PropertyAccessor *accessor = classdb_find_accessor(p_class, p_property);
	return accessor ? accessor->getter : StringName();
}

/*************************************************************************/
/*  Access                                                               */
/*************************************************************************/

bool ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid) {
	FAIL_IF_NULL_V(p_object, false);
	const ClassInfo::PropertyAccessor *accessor = classdb_find_accessor(p_object->get_class_name(), p_property);
	// False says that no class in the chain declares the property, and r_valid is then left
	// untouched. Once the property is found the result is true, and r_valid alone says whether the
	// write worked.
	if (accessor == nullptr) {
		return false;
	}
	if (accessor->setter.is_empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return true;
	}

	// The array holds pointers, so the index needs a variable that lives until the call is over.
	// With index 3 the setter gets (3, value) and a count of 2; with -1 the pointer starts one
	// element later, so it gets (value) and a count of 1.
	const Variant index = accessor->index;
	const Variant *args[2] = { &index, &p_value };
	const Variant **argptrs = accessor->index >= 0 ? args : args + 1;
	const int argcount = accessor->index >= 0 ? 2 : 1;
	Callable::CallError error;
	if (accessor->setter_bind) {
		accessor->setter_bind->call(p_object, argptrs, argcount, error);
	} else {
		// By name, so that a script method of that name is found too.
		p_object->callp(accessor->setter, argptrs, argcount, error);
	}
	if (r_valid) {
		*r_valid = error.error == Callable::CallError::CALL_OK;
	}
	return true;
}

// The getter's result, or nil when the call failed.
static Variant classdb_call_getter(Object *p_object, const StringName &p_getter, const Variant **p_args, int p_argcount) {
	Callable::CallError error;
	Variant result = p_object->callp(p_getter, p_args, p_argcount, error);
	return error.error == Callable::CallError::CALL_OK ? result : Variant();
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	FAIL_IF_NULL_V(p_object, false);
	// Each class is searched for a property, a constant, a method and a signal, in that order,
	// before its parent is. A constant in a subclass therefore hides a parent's property of the
	// same name when reading, though set_property still reaches that property.
	for (const ClassInfo *type = classdb_tables().classes.getptr(p_object->get_class_name()); type; type = type->parent_info) {
		if (const ClassInfo::PropertyAccessor *accessor = type->property_accessors.getptr(p_property)) {
			// A property without a getter counts as found, but r_value keeps whatever the caller
			// put there.
			if (accessor->getter.is_empty()) {
				return true;
			}
			if (accessor->index >= 0) {
				// Indexed getters go by name.
				const Variant index = accessor->index;
				const Variant *args[1] = { &index };
				r_value = classdb_call_getter(p_object, accessor->getter, args, 1);
			} else if (accessor->getter_bind) {
				Callable::CallError error;
				r_value = accessor->getter_bind->call(p_object, nullptr, 0, error);
			} else {
				r_value = classdb_call_getter(p_object, accessor->getter, nullptr, 0);
			}
			return true;
		}
		if (const int64_t *constant = type->integer_constants.getptr(p_property)) {
			r_value = *constant;
			return true;
		}
		// Naming a method yields a Callable tied to the object; the method itself is not run.
		// Signals below are handled alike.
		if (type->method_map.has(p_property)) {
			r_value = Callable(p_object, p_property);
			return true;
		}
		if (type->class_signals.has(p_property)) {
			r_value = Signal(p_object, p_property);
			return true;
		}
	}
	// Tried only after the whole chain, so a member registered under this name takes precedence.
	if (p_property == CoreStringNames::get_singleton().free_) {
		r_value = Callable(p_object, p_property);
		return true;
	}
	return false;
}
