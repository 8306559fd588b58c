/*
 * Holds the property values of a script that is not being run for its object: values can be
 * stored, read and listed, while calls and notifications do nothing. The values map keeps what
 * differs from the script's defaults, so a property absent from it is read from the script. update
 * brings values, properties and constants in line with a changed script. When the script reports
 * placeholder fallback, ordinary writes are refused and the two fallback methods store and read
 * values without consulting defaults.
 */
#include "core/object/placeholder_script_instance.h"

#include "core/object/object.h"
#include "core/object/script_language.h"

namespace {

// The operator's answer as a truth value; an evaluation that fails counts as false.
bool placeholder_compare(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Variant result;
	bool valid = false;
	Variant::evaluate(p_op, p_a, p_b, result, valid);
	return valid && result.booleanize();
}

} // namespace

// Only records its three arguments; it does not attach itself to p_owner, and the property list
// stays empty until update or a fallback write fills it.
PlaceHolderScriptInstance::PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner) :
		owner(p_owner), language(p_language), script(p_script) {
}

PlaceHolderScriptInstance::~PlaceHolderScriptInstance() {
	// The script is told while the reference is still held, so it is alive during the call; the
	// reference is dropped afterwards.
	if (script.is_valid()) {
		script->placeholder_erased(this);
	}
	script.unref();
}

bool PlaceHolderScriptInstance::_fallback_enabled() const {
	return script.is_valid() && script->is_placeholder_fallback_enabled();
}

bool PlaceHolderScriptInstance::_script_default(const StringName &p_name, Variant &r_value) const {
	return script.is_valid() && script->get_property_default_value(p_name, r_value);
}

Ref<Script> PlaceHolderScriptInstance::get_script() const {
	return script;
}

bool PlaceHolderScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	if (_fallback_enabled()) {
		// Returning false lets Object::set go on to its other handlers.
		return false;
	}
	Variant default_value;
	const bool has_default = _script_default(p_name, default_value);
	if (values.has(p_name)) {
		// A value back at its default is dropped, not stored. With a default of 5, setting 7
		// stores 7, and setting 5 then erases it; get still answers 5 from the script.
		if (has_default && placeholder_compare(Variant::OP_EQUAL, default_value, p_value)) {
			values.erase(p_name);
		} else {
			values[p_name] = p_value;
		}
		return true;
	}
	// Neither stored nor given a default by the script, so the name is not taken as a script
	// property.
	if (!has_default) {
		return false;
	}
	// Only a value known to equal the default is left out: one the default cannot be compared
	// with (another type) is kept, not dropped.
	if (!placeholder_compare(Variant::OP_EQUAL, default_value, p_value)) {
		values[p_name] = p_value;
	}
	return true;
}

bool PlaceHolderScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	// A stored value comes before a constant, and a constant before the script's default. In
	// fallback mode the default is not consulted.
	if (const Variant *value = values.getptr(p_name)) {
		r_ret = *value;
		return true;
	}
	if (const Variant *constant = constants.getptr(p_name)) {
		r_ret = *constant;
		return true;
	}
	if (!_fallback_enabled()) {
		Variant default_value;
		if (_script_default(p_name, default_value)) {
			r_ret = default_value;
			return true;
		}
	}
	return false;
}

void PlaceHolderScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	for (const PropertyInfo &property : properties) {
		p_properties->push_back(property);
	}
}

Variant::Type PlaceHolderScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	// Looks at stored values and constants only; the script's defaults are not consulted.
	const Variant *value = values.getptr(p_name);
	if (value == nullptr) {
		value = constants.getptr(p_name);
	}
	if (r_is_valid) {
		*r_is_valid = value != nullptr;
	}
	return value ? value->get_type() : Variant::NIL;
}

bool PlaceHolderScriptInstance::property_can_revert(const StringName &p_name) const {
	(void)p_name;
	return false;
}

bool PlaceHolderScriptInstance::property_get_revert(const StringName &p_name, Variant &r_ret) const {
	(void)p_name;
	(void)r_ret;
	return false;
}

void PlaceHolderScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	if (_fallback_enabled() || script.is_null()) {
		return;
	}
	script->get_script_method_list(p_list);
}

bool PlaceHolderScriptInstance::has_method(const StringName &p_method) const {
	if (_fallback_enabled()) {
		return false;
	}
	// Asks the script and then each base script, stopping at the first that has the method.
	for (Ref<Script> walk = script; walk.is_valid(); walk = walk->get_base_script()) {
		if (walk->has_method(p_method)) {
			return true;
		}
	}
	return false;
}

int PlaceHolderScriptInstance::get_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	(void)p_method;
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return 0;
}

Variant PlaceHolderScriptInstance::callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) {
	(void)p_method;
	(void)p_args;
	(void)p_argcount;
	// With this code Object::callp goes on to the class registry, so native methods of the owner
	// still work.
	r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
	return Variant();
}

void PlaceHolderScriptInstance::notification(int p_notification, bool p_reversed) {
	(void)p_notification;
	(void)p_reversed;
}

void PlaceHolderScriptInstance::property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (_fallback_enabled()) {
		// Stored without a comparison, so even a value equal to a default is kept in this mode.
		values[p_name] = p_value;
		bool described = false;
		for (const PropertyInfo &property : properties) {
			if (property.name == p_name) {
				described = true;
				break;
			}
		}
		// A name met for the first time gets a description, so get_property_list includes it. Its
		// type is that of the value just stored.
		if (!described) {
			// A freed object counts as no object: get_validated_object is null then.
			const Object *object = p_value.get_type() == Variant::OBJECT ? p_value.get_validated_object() : nullptr;
			const bool is_node = object != nullptr && object->is_class("Node");
			properties.push_back(PropertyInfo(p_value.get_type(), p_name, is_node ? PROPERTY_HINT_NODE_TYPE : PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE));
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
}

// Answers in fallback mode only; otherwise it gives Nil and reports false.
Variant PlaceHolderScriptInstance::property_get_fallback(const StringName &p_name, bool *r_valid) {
	if (_fallback_enabled()) {
		const Variant *value = values.getptr(p_name);
		if (value == nullptr) {
			value = constants.getptr(p_name);
		}
		if (value != nullptr) {
			if (r_valid) {
				*r_valid = true;
			}
			return *value;
		}
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void PlaceHolderScriptInstance::update(const List<PropertyInfo> &p_properties, const HashMap<StringName, Variant> &p_values) {
	HashSet<StringName> declared;
	for (const PropertyInfo &property : p_properties) {
		// Headings carry no value, so they are not counted as declared names.
		if (property.usage & (PROPERTY_USAGE_GROUP | PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_SUBGROUP)) {
			continue;
		}
		const StringName name = property.name;
		declared.insert(name);
		const Variant *stored = values.getptr(name);
		// A stored value survives if its type still fits or the property is untyped. A stored int
		// for a property now declared as String is replaced from p_values, provided that has an
		// entry.
		if (stored == nullptr || (property.type != Variant::NIL && stored->get_type() != property.type)) {
			if (const Variant *fresh = p_values.getptr(name)) {
				values[name] = *fresh;
			}
		}
	}

	properties = p_properties;

	// Names are collected first because erasing from the map while iterating over it would disturb
	// the loop.
	List<StringName> to_remove;
	for (const auto &entry : values) {
		if (!declared.has(entry.key)) {
			to_remove.push_back(entry.key);
		}
		Variant default_value;
		// Keeps the rule of set: values equal to the default are not stored.
		if (_script_default(entry.key, default_value) && placeholder_compare(Variant::OP_EQUAL, entry.value, default_value)) {
			to_remove.push_back(entry.key);
		}
	}
	for (const StringName &name : to_remove) {
		values.erase(name);
	}

	// An instance that is not, or not yet, the owner's current one must not announce a change on
	// its behalf.
	if (owner != nullptr && owner->get_script_instance() == this) {
		owner->notify_property_list_changed();
	}

	// Cleared even without a script, so constants of an earlier state do not linger.
	constants.clear();
	if (script.is_valid()) {
		script->get_constants(&constants);
	}
}
