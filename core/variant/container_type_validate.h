#pragma once

// ContainerTypeValidator: the element type of a typed Array, or of a typed Dictionary's keys or
// values, and the checks that enforce it. Each container body owns its validators; every
// operation that stores or looks up a value passes a private copy through `validate`, which
// accepts it, converts it in place (int to float through single precision, String to
// StringName and back), or reports and refuses it. An untyped validator (NIL) accepts
// everything. No state beyond the fields; reads the class registry under its own lock.
//
//   ContainerTypeValidator typed;
//   typed.type = Variant::FLOAT;
//   Variant value = 3;
//   typed.validate(value, "push_back"); // true; value is now the float 3.0

#include "core/object/script_language.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

/// The element type of a typed container as callers see it: a built-in type (NIL: untyped) and,
/// for objects, the class every element must inherit from and the script every element's
/// script must extend.
struct ContainerType {
	Variant::Type builtin_type = Variant::NIL;
	StringName class_name;
	Ref<Script> script;
};

struct ContainerTypeValidator {
	Variant::Type type = Variant::NIL;
	/// For OBJECT elements: the class every element must be or inherit from; empty: any.
	StringName class_name;
	/// For OBJECT elements: the script every element's script must be or extend; null: none.
	Ref<Script> script;
	/// The container kind named in messages (static text, not owned).
	const char *where = "container";

	/// Accepts the value, possibly converting it in place, or reports with the operation's
	/// name and answers false (the value is then untouched).
	_FORCE_INLINE_ bool validate(Variant &r_variant, const char *p_operation = "use") const {
		if (type == Variant::NIL) {
			return true;
		}
		if (r_variant.get_type() == type && type != Variant::OBJECT) {
			return true;
		}
		return _internal_validate(r_variant, p_operation);
	}

	/// The object check alone, for a value already known to be an OBJECT; never converts.
	_FORCE_INLINE_ bool validate_object(const Variant &p_variant, const char *p_operation = "use") const {
		return _internal_validate_object(p_variant, p_operation);
	}

	/// True when every value `p_source` accepts is accepted here too, so a container of this
	/// typing may take over the source's elements without checking them one by one.
	bool can_reference(const ContainerTypeValidator &p_source) const;

	/// The same typing: type, class name and script; `where` plays no part.
	_FORCE_INLINE_ bool operator==(const ContainerTypeValidator &p_other) const {
		return type == p_other.type && class_name == p_other.class_name && script == p_other.script;
	}
	_FORCE_INLINE_ bool operator!=(const ContainerTypeValidator &p_other) const { return !(*this == p_other); }

private:
	bool _internal_validate(Variant &r_variant, const char *p_operation) const;
	bool _internal_validate_object(const Variant &p_variant, const char *p_operation) const;
};
