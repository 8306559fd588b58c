#pragma once

// MethodBind: one native method of a reflected class, callable by anything that holds an object
// and the method's name. Three call forms: `call` (Variant arguments, checked and converted,
// defaults filled in), `validated_call` (Variants already of the declared types) and `ptrcall`
// (pointers to native values). It knows its name, its class, its argument count, types and
// descriptions, its default values, whether it is const, static, vararg or returns, and the
// hash of its shape. The templates that make binds live in method_bind_common.h.
//
// A bind is made and filled while its class registers (the registry then owns it) and only read
// afterwards: any number of threads may call it at once; it holds no lock and no call state.

#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

class MethodBind {
public:
	/// The declared type of argument `p_arg`; the result type for any other index (NIL when
	/// the method has none).
	virtual Variant::Type generate_argument_type(int p_arg) const = 0;
	/// The description of argument `p_arg`; the result's for any other index (the default
	/// description when the method has none).
	virtual PropertyInfo generate_argument_info(int p_arg) const = 0;
	/// Calls with Variant arguments: more than the declared count or fewer than those without
	/// defaults is refused (CALL_TOO_MANY_ARGUMENTS / CALL_TOO_FEW_ARGUMENTS with the count
	/// wanted), nothing called.
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Callable::CallError &r_error) const = 0;
	/// Calls with Variants of exactly the declared types (the caller vouches), result written
	/// into `r_ret` (prepared with the result type).
	virtual void validated_call(Object *p_object, const Variant **p_args, Variant *r_ret) const = 0;
	/// Calls with pointers to native values; the result is written through `r_ret`.
	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) const = 0;
	virtual bool is_vararg() const { return false; }

	_FORCE_INLINE_ int get_method_id() const { return method_id; }
	_FORCE_INLINE_ const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	_FORCE_INLINE_ const StringName &get_instance_class() const { return instance_class; }
	void set_instance_class(const StringName &p_class) { instance_class = p_class; }

	_FORCE_INLINE_ uint32_t get_hint_flags() const { return hint_flags; }
	void set_hint_flags(uint32_t p_flags) { hint_flags = p_flags; }
	/// The hint flags with CONST, VARARG and STATIC added as the bind is.
	uint32_t get_flags() const;

	_FORCE_INLINE_ const Vector<Variant> &get_default_arguments() const { return default_arguments; }
	_FORCE_INLINE_ int get_default_argument_count() const { return default_argument_count; }
	/// The defaults of the LAST arguments, in argument order (the buffer is shared).
	void set_default_arguments(const Vector<Variant> &p_defargs);
	/// The default of argument `p_arg`; nil when it has none.
	Variant get_default_argument(int p_arg) const;
	bool has_default_argument(int p_arg) const;

	_FORCE_INLINE_ int get_argument_count() const { return argument_count; }
	/// The declared type of argument `p_arg` (one array read); -1 is the result.
	_FORCE_INLINE_ Variant::Type get_argument_type(int p_arg) const {
		if (unlikely(argument_types == nullptr || p_arg < -1 || p_arg >= argument_count)) {
			return Variant::NIL;
		}
		return argument_types[p_arg + 1];
	}
	/// The description of argument `p_arg`; an index outside the arguments is reported.
	PropertyInfo get_argument_info(int p_arg) const;
	PropertyInfo get_return_info() const;

	_FORCE_INLINE_ bool is_const() const { return _const; }
	_FORCE_INLINE_ bool is_static() const { return _static; }
	_FORCE_INLINE_ bool has_return() const { return _returns; }
	_FORCE_INLINE_ bool is_return_type_raw_object_ptr() const { return _returns_raw_obj_ptr; }
	void set_return_type_is_raw_object_ptr(bool p_returns_raw) { _returns_raw_obj_ptr = p_returns_raw; }

	/// The compatibility hash of the bind's shape: result and argument types and classes,
	/// defaults, const and vararg (not the name, the class or static).
	uint32_t get_hash() const;

	MethodBind();
	MethodBind(const MethodBind &) = delete;
	MethodBind &operator=(const MethodBind &) = delete;
	virtual ~MethodBind();

protected:
	void _set_const(bool p_const) { _const = p_const; }
	void _set_static(bool p_static) { _static = p_static; }
	void _set_returns(bool p_returns) { _returns = p_returns; }
	/// For subclass constructors: the argument count and the table of declared types.
	void _generate_argument_types(int p_count);

private:
	int32_t method_id = 0;
	uint32_t hint_flags = METHOD_FLAGS_DEFAULT;
	StringName name;
	StringName instance_class;
	Vector<Variant> default_arguments;
	int32_t default_argument_count = 0;
	int32_t argument_count = 0;
	bool _static = false;
	bool _const = false;
	bool _returns = false;
	bool _returns_raw_obj_ptr = false;
	// Element 0 is the result type, element i + 1 the type of argument i.
	Variant::Type *argument_types = nullptr;
};
