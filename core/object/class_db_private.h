#pragma once

// The class registry's record and tables, for the sources of ClassDB (class_db*.cpp). Never
// include it from a header: the record's tables are read and written under ClassDB's lock.

#include "core/object/class_db.h"
#include "core/object/property_info.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"

#include <shared_mutex>

struct ObjectNMExtension;

struct ClassDB::ClassInfo {
	/// The names of one enum's constants in binding order, and whether it is a set of flags.
	struct EnumDescription {
		List<StringName> constants;
		bool is_bitfield = false;
	};

	/// How a declared property is set and read.
	struct PropertyAccessor {
		/// -1 without an index; otherwise the first argument of the setter and the getter.
		int32_t index = -1;
		/// Empty when the property cannot be written (setter) or read (getter).
		StringName setter;
		StringName getter;
		/// The binds found under those names when the property was declared (not owned).
		MethodBind *setter_bind = nullptr;
		MethodBind *getter_bind = nullptr;
		Variant::Type type = Variant::NIL;
	};

	APIType api = API_NONE;
	ClassInfo *parent_info = nullptr;
	/// The class's type tag (an extension class carries its parent's).
	void *class_ptr = nullptr;
	ObjectNMExtension *nmextension = nullptr;
	HashMap<StringName, MethodBind *> method_map;
	/// Per name, the binds kept for older signatures, in binding order.
	HashMap<StringName, LocalVector<MethodBind *>> compatibility_methods;
	HashMap<StringName, int64_t> integer_constants;
	HashMap<StringName, EnumDescription> enums;
	HashMap<StringName, MethodInfo> class_signals;
	/// Properties, groups, subgroups and array markers in declaration order.
	List<PropertyInfo> ordered_properties;
	HashMap<StringName, PropertyInfo> properties_by_name;
	HashMap<StringName, PropertyAccessor> property_accessors;
	HashMap<StringName, Vector<uint32_t>> virtual_compat_hashes;
	StringName inherits;
	StringName name;
	bool disabled = false;
	/// May be created by name.
	bool exposed = false;
	bool reloadable = false;
	bool is_virtual = false;
	/// Null for an abstract class.
	Object *(*creation_func)(bool p_notify_postinitialize) = nullptr;
};

/// The registry's tables and its reader-writer lock: made on first use (before any class
/// registers), destroyed at exit.
struct ClassDBTables {
	/// One native struct the extension interface describes.
	struct NativeStruct {
		String code;
		uint64_t size = 0;
	};

	HashMap<StringName, ClassDB::ClassInfo> classes;
	HashMap<StringName, StringName> compat_classes;
	HashMap<StringName, NativeStruct> native_structs;
	/// File extension (no dot) -> the resource class that saves under it, in claiming order.
	HashMap<StringName, StringName> resource_base_extensions;
	/// Per class, its stated and computed default property values. Not under `lock`.
	HashMap<StringName, HashMap<StringName, Variant>> default_values;
	/// The classes whose defaults were computed (or tried), each at most once.
	HashSet<StringName> default_values_cached;
	ClassDB::APIType current_api = ClassDB::API_CORE;
	std::shared_mutex lock;

	ClassDBTables() {}
	~ClassDBTables();
};

ClassDBTables &classdb_tables();
