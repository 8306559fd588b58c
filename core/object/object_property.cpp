/*
 * Reads, writes and lists an object's properties by name and keeps its metadata. A write or read
 * offers the name to the script instance, the extension, the class registry, the built-in "script"
 * property, the metadata and at last the class chain, stopping at the first that accepts it.
 * Metadata is held in two maps, values by plain name and property_cache by "metadata/" name, whose
 * pointers lead into the first; set_meta adds and erases entries in both together. The indexed
 * forms build on set and get to reach a member inside a property's value.
 */
#include "core/object/object.h"

#include "core/extension/nmextension.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/object_private.h"
#include "core/object/property_info.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/string/core_string_names.h"
#include "core/string/node_path.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"

// The prefix of the property names of metadata entries.
static const char *const OBJECT_METADATA_PREFIX = "metadata/";

// The value a property list gives a value's type: the metadata entry's own.
static PropertyInfo object_metadata_property(const StringName &p_name, const Variant &p_value) {
	PropertyInfo info(p_value.get_type(), String(OBJECT_METADATA_PREFIX) + String(p_name));
	// A freed object yields a null pointer here and is described as a "Resource", like any object
	// that is not a script.
	if (p_value.get_type() == Variant::OBJECT) {
		const Object *object = p_value.get_validated_object();
		const bool is_script = object != nullptr && object->is_class("Script");
		info.hint = PROPERTY_HINT_RESOURCE_TYPE;
		info.hint_string = is_script ? "Script" : "Resource";
		if (is_script) {
			info.usage |= PROPERTY_USAGE_NEVER_DUPLICATE;
		}
	}
	return info;
}

// An extension's property record as a PropertyInfo.
static PropertyInfo object_property_from_extension(const NMExtensionPropertyInfo &p_info) {
	// The record holds untyped pointers to the extension's strings. Their contents are copied, so
	// the result stays usable after the extension frees its list.
	PropertyInfo info;
	info.type = Variant::Type(p_info.type);
	info.name = *static_cast<const StringName *>(p_info.name);
	info.class_name = *static_cast<const StringName *>(p_info.class_name);
	info.hint = PropertyHint(p_info.hint);
	info.hint_string = *static_cast<const String *>(p_info.hint_string);
	info.usage = p_info.usage;
	return info;
}

// A named member of a value along a property path: an object's property or a dictionary's
// entry. (The named members of the math types join when Variant offers named access.)
/*************************************************************************/
/*  Set and get                                                          */
/*************************************************************************/

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	// Handlers are asked in a fixed order, and one that declines passes the name on. A script can
	// therefore take over a native property, and a native property comes before metadata and the
	// class chain.
	const CoreStringNames &names = CoreStringNames::get_singleton();
	bool valid = true;
	if (script_instance && script_instance->set(p_name, p_value)) {
		// The script took it.
	} else if (extension_class && extension_class->set && extension_class->set(extension_instance, &p_name, &p_value)) {
		// The extension took it.
	} else if (ClassDB::set_property(this, p_name, p_value, r_valid)) {
		return; // The validity the registry wrote stands.
	} else if (p_name == names.script) {
		set_script(p_value);
	} else if (Variant **value = metadata ? metadata->property_cache.getptr(p_name) : nullptr) {
		**value = p_value;
	} else if (String(p_name).begins_with(OBJECT_METADATA_PREFIX)) {
		// Reached for an entry that does not exist yet, since existing ones are found in
		// property_cache above. The prefix is removed first: "metadata/speed" is stored as
		// "speed".
		set_meta(String(p_name).replace_first(OBJECT_METADATA_PREFIX, ""), p_value);
	} else {
		valid = set_chain(p_name, p_value);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

// Follows the order of set, except that an absent metadata entry is not created; its name goes on
// to the class chain.
Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;
	bool valid = true;
	if (script_instance && script_instance->get(p_name, ret)) {
		// The script answered.
	} else if (extension_class && extension_class->get && extension_class->get(extension_instance, &p_name, &ret)) {
		// The extension answered.
	} else if (ClassDB::get_property(const_cast<Object *>(this), p_name, ret)) {
		// The registry answered.
	} else if (p_name == CoreStringNames::get_singleton().script) {
		ret = get_script();
	} else if (Variant *const *value = metadata ? metadata->property_cache.getptr(p_name) : nullptr) {
		// The cache stores a pointer to the value, so the lookup result is followed twice.
		ret = **value;
	} else if (!get_chain(p_name, ret)) {
		valid = false;
		// Drops whatever a declining handler may have written to ret, so a failed read gives Nil.
		ret = Variant();
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

// Follows the names inwards: for "position" and "x" it gets the property "position" and then reads
// "x" from that value. The first failure stops the walk, so r_valid must be checked before the
// result is used.
Variant Object::get_indexed(const Vector<StringName> &p_names, bool *r_valid) const {
	if (p_names.is_empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	bool valid = false;
	Variant current = get(p_names[0], &valid);
	for (int i = 1; i < p_names.size() && valid; i++) {
		current = current.get_named(p_names[i], valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return current;
}

void Object::set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid) {
	bool local_valid = false;
	// Gives the calls below a flag to write to even when the caller passed null; the early returns
	// depend on it.
	bool &valid = r_valid ? *r_valid : local_valid;
	if (p_names.is_empty()) {
		valid = false;
		return;
	}
	if (p_names.size() == 1) {
		set(p_names[0], p_value, &valid);
		return;
	}

	// Each containing value is read, the innermost changed, and every one written back.
	LocalVector<Variant> value_stack;
	// For the names a, b, c the stack grows to [a, a.b] and then takes the new value. Going back,
	// c is set in a.b, the changed a.b is set in a, and the result is written with set(a).
	value_stack.push_back(get(p_names[0], &valid));
	if (!valid) {
		return;
	}
	// Stops before the last name: that member is to be replaced, so its old value is not read.
	for (int i = 1; i < p_names.size() - 1; i++) {
		value_stack.push_back(value_stack[value_stack.size() - 1].get_named(p_names[i], valid));
		if (!valid) {
			return;
		}
	}
	value_stack.push_back(p_value);
	// Each pass stores the top value in the one beneath it and drops the top. The write-back is
	// needed because a value such as a vector is a copy on the stack, and changing it does not
	// change the property.
	for (int i = p_names.size() - 1; i > 0; i--) {
		value_stack[value_stack.size() - 2].set_named(p_names[i], value_stack[value_stack.size() - 1], valid);
		value_stack.resize(value_stack.size() - 1);
		if (!valid) {
			// Leaves before the final set, so the outer property is not assigned after a failed
			// step.
			return;
		}
	}
	set(p_names[0], value_stack[value_stack.size() - 1], &valid);
	value_stack.resize(value_stack.size() - 1);
	FAIL_IF(!value_stack.is_empty());
}

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	// Cleared first, so a key that is not a string reports failure without a further branch.
	if (r_valid) {
		*r_valid = false;
	}
	if (p_key.get_type() == Variant::STRING_NAME || p_key.get_type() == Variant::STRING) {
		return get(p_key.operator StringName(), r_valid);
	}
	return Variant();
}

// A key of another type is ignored, with r_valid left false.
void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	if (p_key.get_type() == Variant::STRING_NAME || p_key.get_type() == Variant::STRING) {
		set(p_key.operator StringName(), p_value, r_valid);
	}
}

/*************************************************************************/
/*  Property lists and reverts                                           */
/*************************************************************************/

// The extension class's category, its registered properties and those its callback lists.
static void object_list_extension_properties(const Object *p_object, const ObjectNMExtension *p_extension, void *p_instance, List<PropertyInfo> *p_list) {
	// Walks from the object's own extension class up through its parents, each opening with its
	// own category entry. The same instance pointer goes to every class's callback.
	for (const ObjectNMExtension *extension = p_extension; extension; extension = extension->parent) {
		p_list->push_back(PropertyInfo(Variant::NIL, extension->class_name, PROPERTY_HINT_NONE, extension->class_name, PROPERTY_USAGE_CATEGORY));
		ClassDB::get_property_list(extension->class_name, p_list, true, p_object);
		if (extension->get_property_list == nullptr) {
			continue;
		}
		uint32_t count = 0;
		const NMExtensionPropertyInfo *infos = extension->get_property_list(p_instance, &count);
		for (uint32_t i = 0; i < count; i++) {
			// Converted into an own copy before the record array goes back to the extension just
			// below.
			p_list->push_back(object_property_from_extension(infos[i]));
		}
		// The release callback that takes the count is preferred; the legacy one, which gets only
		// the array, is used when the first is absent.
		if (extension->free_property_list) {
			extension->free_property_list(p_instance, infos, count);
		} else if (extension->free_property_list_legacy) {
			extension->free_property_list_legacy(p_instance, infos);
		}
	}
}

// p_reversed moves the script's properties from behind the native ones to the front. Metadata
// comes last in both orders.
void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	if (p_reversed && script_instance) {
		script_instance->get_property_list(p_list);
	}
	if (extension_class) {
		object_list_extension_properties(this, extension_class, extension_instance, p_list);
	}
	get_property_list_chain(p_list, p_reversed);
	// A script object does not list a "script" property of its own.
	if (!is_class("Script")) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NEVER_DUPLICATE));
	}
	if (!p_reversed && script_instance) {
		script_instance->get_property_list(p_list);
	}
	if (metadata) {
		for (const auto &entry : metadata->values) {
			p_list->push_back(object_metadata_property(entry.key, entry.value));
		}
	}
}

// Lets the class chain, the extension and the script adjust the description in that order, so each
// sees the changes made before it and the script has the last word.
void Object::validate_property(PropertyInfo &p_property) const {
	validate_property_chain(p_property);
	if (extension_class && extension_class->validate_property) {
		// The record needs a pointer to a StringName, so this copy must live until the fields are
		// read back below.
		const StringName name = p_property.name;
		NMExtensionPropertyInfo info;
		info.type = uint32_t(p_property.type);
		info.name = const_cast<StringName *>(&name);
		info.class_name = &p_property.class_name;
		info.hint = uint32_t(p_property.hint);
		info.hint_string = &p_property.hint_string;
		info.usage = p_property.usage;
		// Only a true result copies the fields back, so a new type, hint or usage in the record is
		// otherwise discarded.
		if (extension_class->validate_property(extension_instance, &info)) {
			p_property.type = Variant::Type(info.type);
			p_property.name = *static_cast<const StringName *>(info.name);
			p_property.class_name = *static_cast<const StringName *>(info.class_name);
			p_property.hint = PropertyHint(info.hint);
			p_property.hint_string = *static_cast<const String *>(info.hint_string);
			p_property.usage = info.usage;
		}
	}
	if (script_instance) {
		script_instance->validate_property(p_property);
	}
}

// One yes from the script, the extension or the class chain is enough; a no from one of them does
// not stop the next from being asked.
bool Object::property_can_revert(const StringName &p_name) const {
	if (script_instance && script_instance->property_can_revert(p_name)) {
		return true;
	}
	if (extension_class && extension_class->property_can_revert && extension_class->property_can_revert(extension_instance, &p_name)) {
		return true;
	}
	return property_can_revert_chain(p_name);
}

Variant Object::property_get_revert(const StringName &p_name) const {
	Variant ret;
	if (script_instance && script_instance->property_get_revert(p_name, ret)) {
		return ret;
	}
	if (extension_class && extension_class->property_get_revert && extension_class->property_get_revert(extension_instance, &p_name, &ret)) {
		return ret;
	}
	if (property_get_revert_chain(p_name, ret)) {
		return ret;
	}
	// A fresh Nil, so that nothing a declining handler left in ret gets out.
	return Variant();
}

// Nothing is written before this returns, so there is no validity to report to the caller.
void Object::set_deferred(const StringName &p_property, const Variant &p_value) {
	CallQueue *queue = MessageQueue::get_singleton();
	FAIL_IF_NULL(queue);
	queue->push_set(this, p_property, p_value);
}

void Object::notify_property_list_changed() {
	emit_signal(CoreStringNames::get_singleton().property_list_changed);
}

/*************************************************************************/
/*  Metadata                                                             */
/*************************************************************************/

void Object::set_meta(const StringName &p_name, const Variant &p_value) {
	// Nil means removal. Removing an absent name does nothing and sends no signal.
	if (p_value.get_type() == Variant::NIL) {
		if (metadata == nullptr || !metadata->values.has(p_name)) {
			return;
		}
		metadata->values.erase(p_name);
		// Must go together with the value: a cache entry left behind would point at erased
		// storage, and set or get would follow it.
		metadata->property_cache.erase(String(OBJECT_METADATA_PREFIX) + String(p_name));
		// Names beginning with "_" come and go without a signal, though get_property_list still
		// lists them.
		if (!String(p_name).begins_with("_")) {
			notify_property_list_changed();
		}
		return;
	}
	if (metadata) {
		// Assigning in place keeps the value's address, so the pointer in property_cache stays
		// right. The set of names is unchanged, and no signal is sent.
		if (Variant *value = metadata->values.getptr(p_name)) {
			*value = p_value;
			return;
		}
	}
	// Checked for new names only, and before the allocation, so a refused name leaves the object
	// as it was.
	FAIL_IF_MSG(!p_name.operator String().is_valid_ascii_identifier(), vformat("Invalid metadata identifier: '%s'.", String(p_name)));
	if (metadata == nullptr) {
		metadata = memnew(MetaData);
	}
	// The cache must point at the value inside the map, not at p_value, so the address is taken
	// from the inserted entry.
	Variant *value = &metadata->values.insert(p_name, p_value)->value;
	metadata->property_cache[String(OBJECT_METADATA_PREFIX) + String(p_name)] = value;
	if (!String(p_name).begins_with("_")) {
		notify_property_list_changed();
	}
}

Variant Object::get_meta(const StringName &p_name, const Variant &p_default) const {
	if (metadata) {
		if (const Variant *value = metadata->values.getptr(p_name)) {
			return *value;
		}
	}
	// A Nil default is the same as none: a missing entry is then reported as an error. Use
	// has_meta first where absence is normal.
	if (p_default != Variant()) {
		return p_default;
	}
	FAIL_ALWAYS_V_MSG(Variant(), vformat("The object does not have any 'meta' values with the key '%s'.", String(p_name)));
}

Variant Object::get_meta(const StringName &p_name) const {
	return get_meta(p_name, Variant());
}

bool Object::has_meta(const StringName &p_name) const {
	return metadata != nullptr && metadata->values.has(p_name);
}

void Object::remove_meta(const StringName &p_name) {
	set_meta(p_name, Variant());
}

void Object::get_meta_list(List<StringName> *p_list) const {
	if (metadata == nullptr) {
		return;
	}
	for (const auto &entry : metadata->values) {
		p_list->push_back(entry.key);
	}
}

// Entries of the same name are overwritten and the others kept. The names are gathered before any
// set_meta call, so no map is being iterated while it changes. p_src must not be null.
void Object::merge_meta_from(const Object *p_src) {
	List<StringName> names;
	p_src->get_meta_list(&names);
	for (const StringName &name : names) {
		set_meta(name, p_src->get_meta(name));
	}
}

/*************************************************************************/
/*  Script-facing forms                                                  */
/*************************************************************************/

void Object::_set_bind(const StringName &p_name, const Variant &p_value) {
	set(p_name, p_value);
}

Variant Object::_get_bind(const StringName &p_name) const {
	return get(p_name);
}

void Object::_set_indexed_bind(const NodePath &p_name, const Variant &p_value) {
	// This form has no flag to report failure. A path that yields no names makes set_indexed
	// return without writing.
	set_indexed(p_name.get_as_property_path().get_subnames(), p_value);
}

Variant Object::_get_indexed_bind(const NodePath &p_name) const {
	return get_indexed(p_name.get_as_property_path().get_subnames());
}

TypedArray<Dictionary> Object::_get_property_list_bind() const {
	List<PropertyInfo> list;
	get_property_list(&list);
	return TypedArray<Dictionary>(convert_property_list(&list));
}

TypedArray<StringName> Object::_get_meta_list_bind() const {
	TypedArray<StringName> names;
	// An object without metadata has no map allocated and gives an empty array.
	if (metadata) {
		for (const auto &entry : metadata->values) {
			names.push_back(entry.key);
		}
	}
	return names;
}
