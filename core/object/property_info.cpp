/*
 * Converts property and method descriptions to Dictionaries and back, and hashes a method's shape.
 * The method conversions build on the property ones: arguments and the return value go through
 * PropertyInfo's own converters, and one template turns both lists and vectors into Arrays. The
 * key strings must stay the same on the writing and the reading side.
 */
#include "core/object/property_info.h"

#include "core/templates/hashfuncs.h"
#include "core/templates/list.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

// Each key is tested before it is read, so an absent one leaves the member's default: usage, for
// example, stays 6 (STORAGE 2 | EDITOR 4). Enum numbers are cast without a range check.
PropertyInfo PropertyInfo::from_dict(const Dictionary &p_dict) {
	PropertyInfo info;
	if (p_dict.has("type")) {
		info.type = Variant::Type(int(p_dict["type"]));
	}
	if (p_dict.has("name")) {
		info.name = p_dict["name"];
	}
	if (p_dict.has("class_name")) {
		info.class_name = p_dict["class_name"];
	}
	if (p_dict.has("hint")) {
		info.hint = PropertyHint(int(p_dict["hint"]));
	}
	if (p_dict.has("hint_string")) {
		info.hint_string = p_dict["hint_string"];
	}
	if (p_dict.has("usage")) {
		info.usage = uint32_t(p_dict["usage"]);
	}
	return info;
}

PropertyInfo::operator Dictionary() const {
	Dictionary dict;
	dict["name"] = name;
	dict["class_name"] = class_name;
	dict["type"] = int64_t(type);
	dict["hint"] = int64_t(hint);
	dict["hint_string"] = hint_string;
	dict["usage"] = int64_t(usage);
	return dict;
}

bool PropertyInfo::operator==(const PropertyInfo &p_info) const {
	return type == p_info.type && name == p_info.name && class_name == p_info.class_name && hint == p_info.hint && hint_string == p_info.hint_string && usage == p_info.usage;
}

template <typename C>
static Array property_info_convert_all(const C &p_infos) {
	Array result;
	// Typed while still empty, so that an empty input also gives an Array typed to Dictionary.
	result.set_typed(Variant::DICTIONARY, StringName(), Variant());
	for (const PropertyInfo &info : p_infos) {
		result.push_back(Dictionary(info));
	}
	return result;
}

Array convert_property_list(const List<PropertyInfo> *p_list) {
	return property_info_convert_all(*p_list);
}

Array convert_property_list(const Vector<PropertyInfo> &p_vector) {
	return property_info_convert_all(p_vector);
}

MethodInfo MethodInfo::from_dict(const Dictionary &p_dict) {
	MethodInfo info;
	if (p_dict.has("name")) {
		info.name = p_dict["name"];
	}
	if (p_dict.has("args")) {
		const Array args = p_dict["args"];
		for (const Variant &arg : args) {
			info.arguments.push_back(PropertyInfo::from_dict(arg.operator Dictionary()));
		}
	}
	if (p_dict.has("default_args")) {
		const Array defaults = p_dict["default_args"];
		for (const Variant &value : defaults) {
			info.default_arguments.push_back(value);
		}
	}
	if (p_dict.has("return")) {
		info.return_value = PropertyInfo::from_dict(p_dict["return"].operator Dictionary());
	}
	if (p_dict.has("flags")) {
		info.flags = uint32_t(p_dict["flags"]);
	}
	return info;
}

MethodInfo::operator Dictionary() const {
	Dictionary dict;
	dict["name"] = name;
	dict["args"] = convert_property_list(arguments);
	Array defaults;
	for (const Variant &value : default_arguments) {
		defaults.push_back(value);
	}
	dict["default_args"] = defaults;
	dict["flags"] = int64_t(flags);
	dict["id"] = int64_t(id);
	dict["return"] = Dictionary(return_value);
	return dict;
}

// One type and, when it names one, its class.
static uint32_t method_info_hash_type(const PropertyInfo &p_info, uint32_t p_hash) {
	p_hash = murmur3_step32(uint32_t(p_info.type), p_hash);
	if (!p_info.class_name.is_empty()) {
		p_hash = murmur3_step32(p_info.class_name.hash(), p_hash);
	}
	return p_hash;
}

uint32_t MethodInfo::get_compatibility_hash() const {
	// NIL alone means no result; with PROPERTY_USAGE_NIL_IS_VARIANT it means a result of any type,
	// which has to hash differently from none.
	const bool has_return = return_value.type != Variant::NIL || (return_value.usage & PROPERTY_USAGE_NIL_IS_VARIANT);
	// The order of the steps is part of the result: moving, adding or dropping one changes the
	// hashes. A method with no result, two int arguments and no defaults feeds 0, 2, the int type
	// twice, 0 for the default count, then the two flag steps.
	uint32_t hash = murmur3_step32(has_return ? 1 : 0, HASH_MURMUR3_SEED);
	hash = murmur3_step32(uint32_t(arguments.size()), hash);
	if (has_return) {
		hash = method_info_hash_type(return_value, hash);
	}
	for (const PropertyInfo &argument : arguments) {
		hash = method_info_hash_type(argument, hash);
	}
	hash = murmur3_step32(uint32_t(default_arguments.size()), hash);
	for (const Variant &value : default_arguments) {
		hash = murmur3_step32(value.hash(), hash);
	}
	// Each flag is reduced to 0 or 1: flags 5 (NORMAL | CONST) feed 1, then 0.
	hash = murmur3_step32((flags & METHOD_FLAG_CONST) ? 1 : 0, hash);
	hash = murmur3_step32((flags & METHOD_FLAG_VARARG) ? 1 : 0, hash);
	return murmur3_finalize32(hash);
}
