#include "core/object/class_db.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db_private.h"
#include "core/object/property_info.h"

/*************************************************************************/
/*  Integer constants and enums                                          */
/*************************************************************************/

// The record of a registered class, or null; the caller holds the lock.
static const ClassDB::ClassInfo *classdb_constant_record(const StringName &p_class) {
	return classdb_tables().classes.getptr(p_class);
}

// Visits the class's record, then its ancestors' (only the class's own with
// `p_no_inheritance`), under the shared lock, until `p_visit` answers true; answers whether it
// did. A class that is not registered visits nothing.
template <typename Visit>
static bool classdb_walk_chain(const StringName &p_class, bool p_no_inheritance, Visit p_visit) {
	ClassDB::Locker::Lock lock(ClassDB::Locker::LOCK_SHARED);
	for (const ClassDB::ClassInfo *type = classdb_constant_record(p_class); type; type = type->parent_info) {
		if (p_visit(*type)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// An enum name arrives qualified by its class ("Node.ProcessMode"): the part after the first
// point, up to a second one, names it; a name without a point is kept as it is.
static StringName classdb_reduced_enum_name(const StringName &p_enum) {
	const String text = p_enum;
	const int first = text.find_char('.');
	if (first < 0) {
		return p_enum;
	}
	const int second = text.find_char('.', first + 1);
	return StringName(second < 0 ? text.substr(first + 1) : text.substr(first + 1, second - first - 1));
}

void ClassDB::bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int64_t p_constant, bool p_is_bitfield) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	ClassInfo *type = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(type);
	if (type->integer_constants.has(p_name)) {
		FAIL_ALWAYS();
	}

	type->integer_constants[p_name] = p_constant;
	if (p_enum.is_empty()) {
		return;
	}
	const StringName enum_name = classdb_reduced_enum_name(p_enum);
	if (ClassInfo::EnumDescription *description = type->enums.getptr(enum_name)) {
		description->constants.push_back(p_name);
		description->is_bitfield = p_is_bitfield;
		return;
	}
	ClassInfo::EnumDescription description;
	description.constants.push_back(p_name);
	description.is_bitfield = p_is_bitfield;
	type->enums[enum_name] = description;
}

void ClassDB::get_integer_constant_list(const StringName &p_class, List<String, DefaultAllocator> *p_constants, bool p_no_inheritance) {
	classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) {
		for (const auto &entry : p_type.integer_constants) {
			p_constants->push_back(entry.key);
		}
		return false;
	});
}

int64_t ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success) {
	int64_t value = 0;
	const bool found = classdb_walk_chain(p_class, false, [&](const ClassInfo &p_type) {
		const int64_t *constant = p_type.integer_constants.getptr(p_name);
		value = constant ? *constant : 0;
		return constant != nullptr;
	});
	if (p_success) {
		*p_success = found;
	}
	return value;
}

bool ClassDB::has_integer_constant(const StringName &p_class, const StringName &p_name, bool p_no_inheritance) {
	return classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) { return p_type.integer_constants.has(p_name); });
}

StringName ClassDB::get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance) {
	StringName enum_name;
	classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) {
		for (const auto &entry : p_type.enums) {
			if (entry.value.constants.find(p_name)) {
				enum_name = entry.key;
				return true;
			}
		}
		return false;
	});
	return enum_name;
}

void ClassDB::get_enum_list(const StringName &p_class, List<StringName, DefaultAllocator> *p_enums, bool p_no_inheritance) {
	classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) {
		for (const auto &entry : p_type.enums) {
			p_enums->push_back(entry.key);
		}
		return false;
	});
}

void ClassDB::get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName, DefaultAllocator> *p_constants, bool p_no_inheritance) {
	// Every record declaring the enum adds its constants: a subclass's come before its parent's.
	classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) {
		if (const ClassInfo::EnumDescription *description = p_type.enums.getptr(p_enum)) {
			for (const StringName &name : description->constants) {
				p_constants->push_back(name);
			}
		}
		return false;
	});
}

bool ClassDB::has_enum(const StringName &p_class, const StringName &p_enum, bool p_no_inheritance) {
	return classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) { return p_type.enums.has(p_enum); });
}

bool ClassDB::is_enum_bitfield(const StringName &p_class, const StringName &p_enum, bool p_no_inheritance) {
	// A record holding the enum without the flag does not end the walk: an ancestor may hold it
	// as a set of flags.
	return classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) {
		const ClassInfo::EnumDescription *description = p_type.enums.getptr(p_enum);
		return description != nullptr && description->is_bitfield;
	});
}

/*************************************************************************/
/*  Signals                                                              */
/*************************************************************************/

void ClassDB::add_signal(const StringName &p_class, const MethodInfo &p_signal) {
	Locker::Lock lock(Locker::LOCK_EXCLUSIVE);
	ClassInfo *type = classdb_tables().classes.getptr(p_class);
	FAIL_IF_NULL(type);
	type->class_signals[p_signal.name] = p_signal;
}

void ClassDB::get_signal_list(const StringName &p_class, List<MethodInfo, DefaultAllocator> *p_signals, bool p_no_inheritance) {
	Locker::Lock lock(Locker::LOCK_SHARED); // The walk below nests in this hold.
	const ClassInfo *type = classdb_constant_record(p_class);
	FAIL_IF_NULL(type);
	classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) {
		for (const auto &entry : p_type.class_signals) {
			p_signals->push_back(entry.value);
		}
		return false;
	});
}

bool ClassDB::has_signal(const StringName &p_class, const StringName &p_signal, bool p_no_inheritance) {
	return classdb_walk_chain(p_class, p_no_inheritance, [&](const ClassInfo &p_type) { return p_type.class_signals.has(p_signal); });
}

bool ClassDB::get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal) {
	return classdb_walk_chain(p_class, false, [&](const ClassInfo &p_type) {
		const MethodInfo *signal = p_type.class_signals.getptr(p_signal);
		if (signal && r_signal) {
			*r_signal = *signal;
		}
		return signal != nullptr;
	});
}
