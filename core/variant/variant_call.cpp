// Calls of methods on Variants by name. No built-in method is registered yet: every type's
// table is empty, so a value answers only through its Object.

#include "core/variant/variant.h"

#include "core/errors/error_macros.h"
#include "core/object/object.h"

// The built-in method of that name for the type; none exists yet.
static const void *_find_builtin_method(Variant::Type p_type, const StringName &p_method) {
	(void)p_type;
	(void)p_method;
	return nullptr;
}

void Variant::callp(const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	if (type == OBJECT) {
		Object *target = get_validated_object();
		if (target == nullptr) {
			r_error.error = Callable::CallError::CALL_INSTANCE_IS_NULL;
			r_error.argument = 0;
			r_error.expected = 0;
			return;
		}
		r_ret = target->callp(p_method, p_args, p_argcount, r_error);
		return;
	}
	r_error.error = Callable::CallError::CALL_OK;
	if (_find_builtin_method(type, p_method) == nullptr) {
		r_error.error = Callable::CallError::CALL_METHOD_NOT_FOUND;
		return;
	}
}

bool Variant::has_builtin_method(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	return _find_builtin_method(p_type, p_method) != nullptr;
}

int Variant::get_builtin_method_argument_count(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	const void *method = _find_builtin_method(p_type, p_method);
	FAIL_IF_NULL_V(method, 0);
	return 0;
}

uint32_t Variant::get_builtin_method_hash(Variant::Type p_type, const StringName &p_method) {
	FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	const void *method = _find_builtin_method(p_type, p_method);
	FAIL_IF_NULL_V(method, 0);
	return 0;
}
