// ContainerTypeValidator: the out-of-line halves of the checks; only rejections, conversions
// and object checks come here.

#include "core/variant/container_type_validate.h"

#include "core/object/class_db.h"
#include "core/object/object.h"

// The inline validate has already passed untyped containers and matching built-in types, so what
// arrives here is a type mismatch or an object container's value.
bool ContainerTypeValidator::_internal_validate(Variant &r_variant, const char *p_operation) const {
	const Variant::Type value_type = r_variant.get_type();
	if (value_type != type) {
		if (value_type == Variant::NIL && type == Variant::OBJECT) {
			return true; // A null object belongs in any object container.
		}
		// Widening goes one way: an INT container refuses a float. Large integers get rounded, so
		// 16777217 is stored as 16777216.0.
		if (type == Variant::FLOAT && value_type == Variant::INT) {
			// Through single precision, as scripts store floats.
			r_variant = Variant(float(r_variant));
			return true;
		}
		if (type == Variant::STRING_NAME && value_type == Variant::STRING) {
			r_variant = Variant(StringName(r_variant));
			return true;
		}
		if (type == Variant::STRING && value_type == Variant::STRING_NAME) {
			r_variant = Variant(String(r_variant));
			return true;
		}
		FAIL_ALWAYS_V_MSG(false, vformat("Attempted to %s a variable of type '%s' into a %s of type '%s'.", p_operation, Variant::get_type_name(value_type), where, Variant::get_type_name(type)));
	}
	if (type != Variant::OBJECT) {
		return true;
	}
	return _internal_validate_object(r_variant, p_operation);
}

bool ContainerTypeValidator::_internal_validate_object(const Variant &p_variant, const char *p_operation) const {
	if (p_variant.is_null()) {
		return true;
	}
	// Dictionary::set_typed refuses a script without a class name, so for its validators leaving
	// here skips no script check.
	if (class_name == StringName()) {
		return true;
	}
	// The stored pointer may belong to an object freed since: only a live one is examined.
	bool previously_freed = false;
	const Object *object = p_variant.get_validated_object_with_check(previously_freed);
	// Real nulls returned above, so a null pointer here means the object was freed.
	if (object == nullptr) {
		FAIL_ALWAYS_V_MSG(false, vformat("Attempted to %s a previously freed object into a %s.", p_operation, where));
	}

	const StringName &object_class = object->get_class_name();
	// The object's own class comes first in the call, the required one second; an exact match
	// needs no registry lookup.
	if (object_class != class_name && !ClassDB::is_parent_class(object_class, class_name)) {
		FAIL_ALWAYS_V_MSG(false, vformat("Attempted to %s an object of type '%s' into a %s, which does not inherit from '%s'.", p_operation, object_class, where, class_name));
	}
	if (script.is_null()) {
		return true;
	}

	// Once a script is required, an object without one is refused even if its class fits.
	const Ref<Script> object_script = Script::from_variant(object->get_script());
	if (object_script.is_null() || !object_script->inherits_script(script)) {
		FAIL_ALWAYS_V_MSG(false, vformat("Attempted to %s an object into a %s, that does not inherit from '%s'.", p_operation, where, script->get_class_name()));
	}
	return true;
}

// The test is directional: an untyped target takes an INT source, but not the reverse. FLOAT from
// INT is also false, although validate would convert each value, because shared elements are taken
// over unconverted.
bool ContainerTypeValidator::can_reference(const ContainerTypeValidator &p_source) const {
	if (type == Variant::NIL || *this == p_source) {
		return true;
	}
	if (type != p_source.type) {
		return false;
	}
	if (type != Variant::OBJECT) {
		return true;
	}

	if (class_name == StringName()) {
		return true;
	}
	// The source may hold objects of any class, which is wider than this typing allows.
	if (p_source.class_name == StringName()) {
		return false;
	}
	if (class_name != p_source.class_name && !ClassDB::is_parent_class(p_source.class_name, class_name)) {
		return false;
	}

	if (script.is_null()) {
		return true;
	}
	// A source with no script requirement may hold objects that this script check would refuse.
	if (p_source.script.is_null()) {
		return false;
	}
	if (script != p_source.script && !p_source.script->inherits_script(script)) {
		return false;
	}
	return true;
}
