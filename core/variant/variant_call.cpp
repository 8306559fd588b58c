// The built-in method registry of the Variant types: its start-up and shut-down, calls by name
// and the queries that hand out a method's forms and description. The method tables themselves
// are registered by variant_call_<group>.cpp.

#include "core/variant/variant.h"

#include "core/errors/error_macros.h"
#include "core/object/object.h"
#include "core/object/property_info.h"
#include "core/templates/hashfuncs.h"
#include "core/variant/variant_call_args.h"
#include "core/variant/variant_call_registry.h"

// Keeps one method map, one name list and one constant and one enum table per Variant type, and
// answers calls and queries by method name from them. Start-up allocates the four arrays and then
// runs the group registrars; shut-down frees them and clears the pointers. Calls on a value go to
// the live object when it holds one, and otherwise through the type's record, whose call form
// receives the default arguments as well. The queries read the same records, so registration must
// have run before a lookup can find anything.
BuiltinMethodMap *builtin_method_info = nullptr;
List<StringName> *builtin_method_order = nullptr;
BuiltinConstantTable *builtin_constant_data = nullptr;
BuiltinEnumTable *builtin_enum_data = nullptr;

/*************************************************************************/
/*  Registration                                                         */
/*************************************************************************/

void builtin_method_insert(Variant::Type p_type, const StringName &p_name, const BuiltinMethodRecord &p_record) {
	// Map and list must be filled together: lookups use the map, while get_method_list walks the
	// list. The list takes every name it is given, so a name inserted twice for one type would
	// also be listed twice. Neither the type nor the arrays are checked here, so the caller must
	// pass a valid type after the arrays exist.
	builtin_method_info[p_type].insert(p_name, p_record);
	builtin_method_order[p_type].push_back(p_name);
}

void Variant::_register_variant_methods() {
	// Registered already: fresh tables would leak the old ones and change nothing.
	if (builtin_method_info != nullptr) {
		return;
	}
	// Each array has VARIANT_MAX slots so that a type serves directly as the index. All four are
	// allocated before the first registrar runs, because builtin_method_insert writes to its slot
	// without a null test.
	builtin_method_info = memnew_arr(BuiltinMethodMap, Variant::VARIANT_MAX);
	builtin_method_order = memnew_arr(List<StringName>, Variant::VARIANT_MAX);
	builtin_constant_data = memnew_arr(BuiltinConstantTable, Variant::VARIANT_MAX);
	builtin_enum_data = memnew_arr(BuiltinEnumTable, Variant::VARIANT_MAX);

	// String and StringName: each String method followed by its StringName twin.
	register_string_methods_search();
	register_string_methods_convert();
	// The math types, from Vector2 to Color.
	register_math_2d_methods();
	register_math_3d_methods();
	register_math_color_methods();
	// RID, NodePath, Callable and Signal; the matrix and box types; Dictionary.
	register_reference_methods();
	register_transform_methods();
	register_dictionary_methods();
	// Array; `get` and `set` of the ten packed arrays; PackedByteArray's whole list; the nine
	// other packed arrays.
	register_array_methods();
	register_packed_array_accessors();
	register_packed_byte_array_methods();
	register_packed_array_methods();

	// Last, once every method is in: the named constants and enumerations.
	register_builtin_constants();
}

// Frees in the reverse order of allocation. Each pointer is cleared as well, since a null
// builtin_method_info is what makes later lookups find nothing and lets _register_variant_methods
// build the tables again.
void Variant::_unregister_variant_methods() {
	memdelete_arr(builtin_enum_data);
	builtin_enum_data = nullptr;
	memdelete_arr(builtin_constant_data);
	builtin_constant_data = nullptr;
	memdelete_arr(builtin_method_order);
	builtin_method_order = nullptr;
	memdelete_arr(builtin_method_info);
	builtin_method_info = nullptr;
}

/*************************************************************************/
/*  Shared steps of the call forms                                       */
/*************************************************************************/

bool gather_with_defaults(const Variant **p_args, int p_argcount, const Vector<Variant> &p_defaults, int p_n, const Variant **r_args, Callable::CallError &r_error) {
	// A negative count is treated as no arguments. Defaults belong to the last parameters, so the
	// first p_n minus the number of defaults must come from the caller.
	const int given = p_argcount < 0 ? 0 : p_argcount;
	const int required = p_n - int(p_defaults.size());
	if (unlikely(given < required)) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = required;
		return false;
	}
	// With p_n 4, two defaults and three arguments given, required is 2: slots 0 to 2 take the
	// caller's pointers and slot 3 takes defaults[3 - 2], the last default. Subtracting required,
	// not given, keeps each default tied to its own parameter.
	const Variant *defaults = p_defaults.ptr();
	for (int i = 0; i < p_n; i++) {
		// Only pointers are stored, so r_args needs room for p_n entries and is valid only while
		// the caller's arguments and the defaults vector live. Arguments beyond p_n are ignored
		// here.
		r_args[i] = i < given ? p_args[i] : &defaults[i - required];
	}
	return true;
}

// The strict form: surplus arguments are an error instead of being dropped, and expected then
// holds the maximum, whereas for too few arguments it holds the minimum. On success r_error is
// left as it was, so it has to be set to CALL_OK beforehand.
bool gather_exact_with_defaults(const Variant **p_args, int p_argcount, const Vector<Variant> &p_defaults, int p_n, const Variant **r_args, Callable::CallError &r_error) {
	if (unlikely(p_argcount > p_n)) {
		r_error.error = Callable::CallError::CALL_TOO_MANY_ARGUMENTS;
		r_error.expected = p_n;
		return false;
	}
	return gather_with_defaults(p_args, p_argcount, p_defaults, p_n, r_args, r_error);
}

/*************************************************************************/
/*  Lookup and calls by name                                             */
/*************************************************************************/

// The record of a name in a valid type's map; null when the type has none of that name (or
// outside start-up and shut-down).
static _FORCE_INLINE_ const BuiltinMethodRecord *builtin_method_find(Variant::Type p_type, const StringName &p_method) {
	// Only the table pointer is tested. The type is used as an index unchecked, which is why the
	// public functions that take a type from outside run FAIL_INDEX first.
	if (unlikely(builtin_method_info == nullptr)) {
		return nullptr;
	}
	return builtin_method_info[p_type].getptr(p_method);
}

// The call by name of `callp` and, when READ_ONLY, `call_const`.
template <bool READ_ONLY>
static _FORCE_INLINE_ void builtin_method_dispatch(Variant &p_self, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	// An object's methods belong to the object and not to the tables, so this branch returns
	// before any lookup. A value whose object can't be validated reports a null instance and
	// leaves r_ret untouched.
	if (p_self.get_type() == Variant::OBJECT) {
		Object *target = p_self.get_validated_object();
		if (target == nullptr) {
			r_error.error = Callable::CallError::CALL_INSTANCE_IS_NULL;
			return;
		}
		// The choice is made at compile time, so the read-only form passes the call to the
		// object's own call_const, which has to enforce constness there; the is_const test below
		// covers only table methods.
		if constexpr (READ_ONLY) {
			r_ret = target->call_const(p_method, p_args, p_argcount, r_error);
		} else {
			r_ret = target->callp(p_method, p_args, p_argcount, r_error);
		}
		return;
	}
	r_error.error = Callable::CallError::CALL_OK;
	const BuiltinMethodRecord *method = builtin_method_find(p_self.get_type(), p_method);
	if (unlikely(method == nullptr)) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		return;
	}
	// Tested after the lookup, so an unknown name reports CALL_METHOD_NOT_FOUND even in a
	// read-only call. The method has not run at this point, so the value is unchanged.
	if (READ_ONLY && !method->is_const) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_CONST;
		return;
	}
	// The record's defaults go along with the raw arguments, since the argument count has not been
	// checked yet. A static method can be called through a value too: is_static is not tested
	// here.
	method->call(&p_self, p_args, p_argcount, r_ret, method->default_arguments, r_error);
}

void Variant::callp(const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	builtin_method_dispatch<false>(*this, p_method, p_args, p_argcount, r_ret, r_error);
}

void Variant::call_const(const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	builtin_method_dispatch<true>(*this, p_method, p_args, p_argcount, r_ret, r_error);
}

void Variant::call_static(Variant::Type p_type, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	// A type out of range has no methods (and no table to look in).
	r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
	// The macro returns at once on a bad type, so the error has to be in place before it and can
	// be reset to CALL_OK only after it.
	FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	r_error.error = Callable::CallError::CALL_OK;
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	if (unlikely(method == nullptr)) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		return;
	}
	// An instance method needs a value to work on, and the call below passes null for it, so such
	// a method is refused here.
	if (!method->is_static) {
		r_error.error = Callable::CallError::CALL_INSTANCE_IS_NULL;
		return;
	}
	method->call(nullptr, p_args, p_argcount, r_ret, method->default_arguments, r_error);
}

// Objects are asked themselves, so the answer may differ between two values of type OBJECT; one
// that no longer validates has no methods.
bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		Object *target = get_validated_object();
		return target != nullptr && target->has_method(p_method);
	}
	return builtin_method_find(type, p_method) != nullptr;
}

/*************************************************************************/
/*  Queries                                                              */
/*************************************************************************/

static MethodInfo builtin_method_describe(const StringName &p_name, const BuiltinMethodRecord &p_method) {
	MethodInfo info;
	info.name = p_name;
	// NIL as a return type means any Variant, and the usage flag says so. Without a return type
	// the default return_value stays, without that flag being added, which keeps the two cases
	// apart.
	if (p_method.has_return_type) {
		info.return_value.type = p_method.return_type;
		if (p_method.return_type == Variant::NIL) {
			info.return_value.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
		}
	}
	if (p_method.is_const) {
		info.flags |= METHOD_FLAG_CONST;
	}
	if (p_method.is_vararg) {
		info.flags |= METHOD_FLAG_VARARG;
	}
	if (p_method.is_static) {
		info.flags |= METHOD_FLAG_STATIC;
	}
	for (int i = 0; i < p_method.argument_count; i++) {
		PropertyInfo argument;
		// Names are made up from the position, counting from 1: a method with two arguments gets
		// arg1 and arg2.
		argument.name = String("arg") + itos(i + 1);
		argument.type = p_method.get_argument_type(i);
		if (argument.type == Variant::NIL) {
			argument.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
		}
		info.arguments.push_back(argument);
	}
	info.default_arguments = p_method.default_arguments;
	return info;
}

// An unknown name is an ordinary answer here, while the getters below treat it as a failed
// precondition and return null, zero, false, NIL or an empty MethodInfo.
bool Variant::has_builtin_method(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	return builtin_method_find(p_type, p_method) != nullptr;
}

Variant::ValidatedBuiltinMethodFn Variant::get_validated_builtin_method(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, nullptr);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, nullptr);
	return method->validated_call;
}

Variant::PtrBuiltinMethodFn Variant::get_ptr_builtin_method(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, nullptr);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, nullptr);
	return method->ptrcall;
}

MethodInfo Variant::get_builtin_method_info(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, MethodInfo());
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, MethodInfo());
	return builtin_method_describe(p_method, *method);
}

int Variant::get_builtin_method_argument_count(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, 0);
	return method->argument_count;
}

Variant::Type Variant::get_builtin_method_argument_type(Variant::Type p_type, const StringName &p_method, int p_argument) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, Variant::NIL);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, Variant::NIL);
	// The position counts from 0 and must be below argument_count. NIL is also the type of an
	// argument that accepts any Variant, so the result alone doesn't tell that case from a failed
	// query.
	FAIL_INDEX_V(p_argument, method->argument_count, Variant::NIL);
	return method->get_argument_type(p_argument);
}

Variant::Type Variant::get_builtin_method_return_type(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, Variant::NIL);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, Variant::NIL);
	return method->return_type;
}

bool Variant::is_builtin_method_vararg(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, false);
	return method->is_vararg;
}

uint32_t Variant::get_builtin_method_hash(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	const BuiltinMethodRecord *method = builtin_method_find(p_type, p_method);
	FAIL_IF_NULL_V(method, 0);
	// Hashes the signature only: neither the name nor the default values go in, so methods of the
	// same shape share a hash and a changed default doesn't alter it. The order of the steps is
	// part of the result.
	uint32_t hash = murmur3_step32(method->is_const, HASH_MURMUR3_SEED);
	hash = murmur3_step32(method->is_static, hash);
	hash = murmur3_step32(method->is_vararg, hash);
	hash = murmur3_step32(method->has_return_type, hash);
	// The flag is hashed before the type, so a method that returns nothing differs from one that
	// returns any Variant. A method with a return type and two arguments feeds eight values: four
	// flags, the type, the count and two argument types.
	if (method->has_return_type) {
		hash = murmur3_step32(uint32_t(method->return_type), hash);
	}
	hash = murmur3_step32(uint32_t(method->argument_count), hash);
	for (int i = 0; i < method->argument_count; i++) {
		hash = murmur3_step32(uint32_t(method->get_argument_type(i)), hash);
	}
	return murmur3_finalize32(hash);
}

void Variant::get_method_list(List<MethodInfo> *p_list) const {
	if (type == OBJECT) {
		Object *target = get_validated_object();
		if (target != nullptr) {
			target->get_method_list(p_list);
		}
		return;
	}
	if (unlikely(builtin_method_order == nullptr)) {
		return;
	}
	// Walks the name list so that methods come out in the order they were registered. Entries are
	// appended, and whatever p_list already held stays.
	for (const StringName &name : builtin_method_order[type]) {
		const BuiltinMethodRecord *method = builtin_method_find(type, name);
		CONTINUE_IF(!method);
		p_list->push_back(builtin_method_describe(name, *method));
	}
}
