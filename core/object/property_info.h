#pragma once

// PropertyInfo: the description of one typed value slot (a property of a class, an argument, a
// return value), with the hint and usage numbers it carries; MethodInfo: the description of one
// method, signal or overridable virtual. Plain value records: copy them freely; their strings
// and names share their buffers. Nothing in them is validated. Scripts and extensions see them
// as Dictionaries (`operator Dictionary`, `from_dict`).

#include "core/string/string_name.h"
#include "core/variant/variant.h"

class Array;
class Dictionary;
template <typename T, typename A>
class List;

enum PropertyHint : int32_t {
	PROPERTY_HINT_NONE,
	PROPERTY_HINT_RANGE,
	PROPERTY_HINT_ENUM,
	PROPERTY_HINT_ENUM_SUGGESTION,
	PROPERTY_HINT_EXP_EASING,
	PROPERTY_HINT_LINK,
	PROPERTY_HINT_FLAGS,
	PROPERTY_HINT_LAYERS_2D_RENDER,
	PROPERTY_HINT_LAYERS_2D_PHYSICS,
	PROPERTY_HINT_LAYERS_2D_NAVIGATION,
	PROPERTY_HINT_LAYERS_3D_RENDER,
	PROPERTY_HINT_LAYERS_3D_PHYSICS,
	PROPERTY_HINT_LAYERS_3D_NAVIGATION,
	PROPERTY_HINT_FILE,
	PROPERTY_HINT_DIR,
	PROPERTY_HINT_GLOBAL_FILE,
	PROPERTY_HINT_GLOBAL_DIR,
	PROPERTY_HINT_RESOURCE_TYPE,
	PROPERTY_HINT_MULTILINE_TEXT,
	PROPERTY_HINT_EXPRESSION,
	PROPERTY_HINT_PLACEHOLDER_TEXT,
	PROPERTY_HINT_COLOR_NO_ALPHA,
	PROPERTY_HINT_OBJECT_ID,
	PROPERTY_HINT_TYPE_STRING,
	PROPERTY_HINT_NODE_PATH_TO_EDITED_NODE,
	PROPERTY_HINT_OBJECT_TOO_BIG,
	PROPERTY_HINT_NODE_PATH_VALID_TYPES,
	PROPERTY_HINT_SAVE_FILE,
	PROPERTY_HINT_GLOBAL_SAVE_FILE,
	PROPERTY_HINT_INT_IS_OBJECTID,
	PROPERTY_HINT_INT_IS_POINTER,
	PROPERTY_HINT_ARRAY_TYPE,
	PROPERTY_HINT_LOCALE_ID,
	PROPERTY_HINT_LOCALIZABLE_STRING,
	PROPERTY_HINT_NODE_TYPE,
	PROPERTY_HINT_HIDE_QUATERNION_EDIT,
	PROPERTY_HINT_PASSWORD,
	PROPERTY_HINT_LAYERS_AVOIDANCE,
	PROPERTY_HINT_DICTIONARY_TYPE,
	PROPERTY_HINT_TOOL_BUTTON,
	PROPERTY_HINT_ONESHOT,
	// 41 has no name.
	PROPERTY_HINT_GROUP_ENABLE = 42,
	PROPERTY_HINT_INPUT_NAME,
	PROPERTY_HINT_FILE_PATH,
	PROPERTY_HINT_MAX,
};

enum PropertyUsageFlags : uint32_t {
	PROPERTY_USAGE_NONE = 0,
	PROPERTY_USAGE_STORAGE = 1 << 1,
	PROPERTY_USAGE_EDITOR = 1 << 2,
	PROPERTY_USAGE_INTERNAL = 1 << 3,
	PROPERTY_USAGE_CHECKABLE = 1 << 4,
	PROPERTY_USAGE_CHECKED = 1 << 5,
	PROPERTY_USAGE_GROUP = 1 << 6,
	PROPERTY_USAGE_CATEGORY = 1 << 7,
	PROPERTY_USAGE_SUBGROUP = 1 << 8,
	PROPERTY_USAGE_CLASS_IS_BITFIELD = 1 << 9,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 1 << 10,
	PROPERTY_USAGE_RESTART_IF_CHANGED = 1 << 11,
	PROPERTY_USAGE_SCRIPT_VARIABLE = 1 << 12,
	PROPERTY_USAGE_STORE_IF_NULL = 1 << 13,
	PROPERTY_USAGE_UPDATE_ALL_IF_MODIFIED = 1 << 14,
	PROPERTY_USAGE_SCRIPT_DEFAULT_VALUE = 1 << 15,
	PROPERTY_USAGE_CLASS_IS_ENUM = 1 << 16,
	PROPERTY_USAGE_NIL_IS_VARIANT = 1 << 17,
	PROPERTY_USAGE_ARRAY = 1 << 18,
	PROPERTY_USAGE_ALWAYS_DUPLICATE = 1 << 19,
	PROPERTY_USAGE_NEVER_DUPLICATE = 1 << 20,
	PROPERTY_USAGE_HIGH_END_GFX = 1 << 21,
	PROPERTY_USAGE_NODE_PATH_FROM_SCENE_ROOT = 1 << 22,
	PROPERTY_USAGE_RESOURCE_NOT_PERSISTENT = 1 << 23,
	PROPERTY_USAGE_KEYING_INCREMENTS = 1 << 24,
	PROPERTY_USAGE_DEFERRED_SET_RESOURCE = 1 << 25,
	PROPERTY_USAGE_EDITOR_INSTANTIATE_OBJECT = 1 << 26,
	PROPERTY_USAGE_EDITOR_BASIC_SETTING = 1 << 27,
	PROPERTY_USAGE_READ_ONLY = 1 << 28,
	PROPERTY_USAGE_SECRET = 1 << 29,

	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR,
	PROPERTY_USAGE_NO_EDITOR = PROPERTY_USAGE_STORAGE,
};

struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	String name;
	/// The class of an object value; for PROPERTY_HINT_RESOURCE_TYPE the whole hint text.
	StringName class_name;
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	PropertyInfo() {}
	/// With PROPERTY_HINT_RESOURCE_TYPE the class name is the hint text and `p_class_name` is
	/// ignored.
	PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName()) :
		type(p_type), name(p_name), hint(p_hint), hint_string(p_hint_string), usage(p_usage) {
		class_name = hint == PROPERTY_HINT_RESOURCE_TYPE ? StringName(hint_string) : p_class_name;
	}

	/// The keys "type", "name", "class_name", "hint", "hint_string" and "usage" that the
	/// Dictionary has, converted; missing keys keep the defaults, other keys are ignored. The
	/// class name comes from "class_name" only (no resource-type rule).
	static PropertyInfo from_dict(const Dictionary &p_dict);
	/// Exactly the six keys "name", "class_name", "type", "hint", "hint_string", "usage", in
	/// that order.
	operator Dictionary() const;

	/// Every field equal.
	bool operator==(const PropertyInfo &p_info) const;
	bool operator!=(const PropertyInfo &p_info) const { return !(*this == p_info); }
};

/// A new Array typed to Dictionary holding the Dictionary form of each description, in order.
/// The list pointer must not be null.
Array convert_property_list(const List<PropertyInfo, DefaultAllocator> *p_list);
Array convert_property_list(const Vector<PropertyInfo> &p_vector);

enum MethodFlags : uint32_t {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_CONST = 4,
	METHOD_FLAG_VIRTUAL = 8,
	METHOD_FLAG_VARARG = 16,
	METHOD_FLAG_STATIC = 32,
	METHOD_FLAG_OBJECT_CORE = 64,
	METHOD_FLAG_VIRTUAL_REQUIRED = 128,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

/// MethodInfo: the description of one method, signal or overridable virtual method: its name,
/// result, flags, arguments and the default values of its last arguments. A plain value record.
struct MethodInfo {
	String name;
	PropertyInfo return_value;
	uint32_t flags = METHOD_FLAGS_DEFAULT;
	int32_t id = 0;
	Vector<PropertyInfo> arguments;
	/// The defaults of the LAST arguments, in argument order.
	Vector<Variant> default_arguments;
	/// The type metadata number of the result and of each argument, in argument order.
	int32_t return_metadata = 0;
	Vector<int32_t> argument_metadata;

	MethodInfo() {}
	explicit MethodInfo(const String &p_name) :
		name(p_name) {}
	/// A name and exactly these argument descriptions, in order.
	template <typename... Args>
	MethodInfo(const String &p_name, const PropertyInfo &p_first, const Args &...p_rest) :
		name(p_name) {
		arguments.push_back(p_first);
		(arguments.push_back(p_rest), ...);
	}

	/// Reads "name", "args" (each element one argument, a non-Dictionary element giving the
	/// default description), "default_args", "return" and "flags"; "id" and the metadata
	/// numbers keep their defaults.
	static MethodInfo from_dict(const Dictionary &p_dict);
	/// The keys "name", "args" (typed to Dictionary), "default_args", "flags", "id" and
	/// "return", in that order; the metadata numbers are left out.
	operator Dictionary() const;

	/// The 32-bit hash of the method's shape: whether it returns (and its type and class), its
	/// argument types and classes, the count and values of its defaults, and its const and
	/// vararg flags. Names, hints, ids and other flags take no part.
	uint32_t get_compatibility_hash() const;
};
