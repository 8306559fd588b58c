#pragma once

// ScriptInstance: the state a script keeps for one object it is attached to. The object owns
// it (set_script / set_script_instance) and asks it first for property access, calls,
// notifications, reference counting and its text form. Which thread may call what is the
// script language's concern; the default bodies take no lock.
//
// The operations are in the order of the interface's virtual table; a language implements the
// pure ones and may override the defaults.

#include "core/object/ref_counted.h"
#include "core/variant/callable.h"
#include "core/variant/variant.h"

class Object;
class Script;
class ScriptLanguage;
class String;
class StringName;
struct MethodInfo;
struct PropertyInfo;
template <typename T, typename A>
class List;
template <typename F, typename S>
struct Pair;

class ScriptInstance {
public:
	/// True when the instance took the property.
	virtual bool set(const StringName &p_name, const Variant &p_value) = 0;
	/// True when the instance has the property (its value in `r_ret`).
	virtual bool get(const StringName &p_name, Variant &r_ret) const = 0;
	/// Appends the instance's properties.
	virtual void get_property_list(List<PropertyInfo, DefaultAllocator> *p_properties) const = 0;
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const = 0;
	/// May adjust a property description.
	virtual void validate_property(PropertyInfo &p_property) const = 0;
	virtual bool property_can_revert(const StringName &p_name) const = 0;
	virtual bool property_get_revert(const StringName &p_name, Variant &r_ret) const = 0;

	/// The object the instance belongs to.
	virtual Object *get_owner_object() = 0;
	/// Appends (name, value) for every property of the list with the storage usage whose `get`
	/// answers, in list order.
	virtual void get_property_state(List<Pair<StringName, Variant>, DefaultAllocator> &r_state);

	virtual void get_method_list(List<MethodInfo, DefaultAllocator> *p_list) const = 0;
	virtual bool has_method(const StringName &p_method) const = 0;
	/// Asks the script, then each base script in turn; `r_is_valid` (when given) is false and
	/// the count 0 when none of them knows the method.
	virtual int get_method_argument_count(const StringName &p_method, bool *r_is_valid = nullptr) const;
	/// Calls a script method; CALL_METHOD_NOT_FOUND lets the object look further.
	virtual Variant callp(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error) = 0;
	/// By default the same as `callp`.
	virtual Variant call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Callable::CallError &r_error);

	/// Forwards an object notification to the script.
	virtual void notification(int p_notification, bool p_reversed = false) = 0;
	/// The object's text as the script gives it; by default none (`r_valid` false, empty).
	virtual String to_string(bool *r_valid);

	/// Told that the owner's reference count went from one to two; does nothing by default.
	virtual void referenced();
	/// Told that it fell to one or to zero; true (the default) when the owner may be freed.
	virtual bool unreferenced();

	virtual Ref<Script> get_script() const = 0;
	virtual bool is_placeholder_instance() const;

	/// By default the property is unknown: `r_valid` false.
	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid);
	/// By default the property is unknown: `r_valid` false and nil.
	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid);

	/// By default the script's configuration.
	virtual Variant get_rpc_config() const;
	virtual ScriptLanguage *get_language() = 0;

	ScriptInstance() {}
	ScriptInstance(const ScriptInstance &) = delete;
	ScriptInstance &operator=(const ScriptInstance &) = delete;
	virtual ~ScriptInstance() {}
};
