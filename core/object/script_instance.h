#pragma once

// ScriptInstance: the state a script keeps for one object it is attached to. The object owns
// it (set_script_instance) and asks it first for calls, method questions and its text form.
// Which thread may call what is the script language's concern; the defaults take no lock.

#include "core/object/ref_counted.h"
#include "core/variant/callable.h"

class Object;
class Script;
class String;
class StringName;
class Variant;

class ScriptInstance {
public:
	/// The object the instance belongs to.
	virtual Object *get_owner_object() = 0;

	virtual bool has_method(const StringName &p_method) const = 0;
	/// The method's argument count, with `r_is_valid` (when given) telling whether the instance
	/// knows it. By default it does not (0).
	virtual int get_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;
	/// Calls a script method; CALL_METHOD_NOT_FOUND lets the object look further.
	virtual Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) = 0;

	/// Writes a script property; false when the script has none of that name (the default).
	virtual bool set(const StringName &p_name, const Variant &p_value);
	/// Reads a script property into `r_ret`; false when the script has none (the default).
	virtual bool get(const StringName &p_name, Variant &r_ret) const;

	/// The object's text as the script gives it; by default none (`r_valid` false, empty).
	virtual String to_string(bool *r_valid);

	virtual Ref<Script> get_script() const = 0;

	ScriptInstance() {}
	ScriptInstance(const ScriptInstance &) = delete;
	ScriptInstance &operator=(const ScriptInstance &) = delete;
	virtual ~ScriptInstance() {}
};
