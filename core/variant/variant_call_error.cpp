// The texts of failed dynamic calls (Callable::CallError turned into a message). Built from the
// arguments alone; nothing is reported here.

#include "core/variant/variant.h"

#include "core/io/resource.h"
#include "core/object/object.h"
#include "core/templates/local_vector.h"

// The script part shown after an object's class name: "(" + file name + ")" when the object
// runs a script loaded from a resource file, empty otherwise.
static String _script_file_suffix(const Object *p_base) {
	const Ref<Resource> script(cast_to<Resource>(p_base->get_script().get_validated_object()));
	if (script.is_valid() && script->get_path().is_resource_file()) {
		return "(" + script->get_path().get_file() + ")";
	}
	return String();
}

// The argument at the index; null when the list is missing, the index lies outside it or the
// slot holds no value.
static const Variant *_argument_at(const Variant **p_argptrs, int p_argcount, int32_t p_index) {
	if (p_argptrs == nullptr || p_index < 0 || p_index >= p_argcount) {
		return nullptr;
	}
	return p_argptrs[p_index];
}

static String _call_error_kind_text(const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error) {
	switch (p_error.error) {
		case Callable::CallError::CALL_OK:
			return "Call OK";
		case Callable::CallError::CALL_METHOD_NOT_FOUND:
			return "Method not found";
		case Callable::CallError::CALL_INVALID_ARGUMENT: {
			// 64-bit so that the 1-based position of the largest index cannot overflow.
			String text = "Cannot convert argument " + itos(int64_t(p_error.argument) + 1);
			const Variant *value = _argument_at(p_argptrs, p_argcount, p_error.argument);
			if (value != nullptr) {
				text += " from " + Variant::get_type_name(value->get_type()) + " to ";
			} else {
				text += " from [missing argptr, type unknown] to ";
			}
			return text + Variant::get_type_name(Variant::Type(p_error.expected));
		}
		case Callable::CallError::CALL_TOO_MANY_ARGUMENTS:
		case Callable::CallError::CALL_TOO_FEW_ARGUMENTS:
			return "Method expected " + itos(p_error.expected) + " argument(s), but called with " + itos(p_argcount);
		case Callable::CallError::CALL_INSTANCE_IS_NULL:
			return "Instance is null";
		case Callable::CallError::CALL_METHOD_NOT_CONST:
			return "Method not const in const instance";
	}
	return String();
}

String Variant::get_call_error_text(const Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error) {
	if (p_error.error == Callable::CallError::CALL_OK) {
		return "Call OK";
	}
	const String kind_text = _call_error_kind_text(p_argptrs, p_argcount, p_error);

	String class_part;
	if (p_base != nullptr) {
		class_part = String(p_base->get_class_name()) + _script_file_suffix(p_base) + "::";
	}
	return "'" + class_part + String(p_method) + "': " + kind_text;
}

String Variant::get_call_error_text(const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error) {
	return get_call_error_text(nullptr, p_method, p_argptrs, p_argcount, p_error);
}

String Variant::get_callable_error_text(const Callable &p_callable, const Variant **p_argptrs, int p_argcount, const Callable::CallError &p_error) {
	Vector<Variant> bound;
	p_callable.get_bound_arguments_ref(bound);
	const int unbound = p_callable.get_unbound_arguments_count();

	// 64-bit: both counts come from callers and may be anything.
	const int64_t passed = int64_t(p_argcount) - int64_t(unbound);
	if (passed < 0) {
		return "Callable unbinds " + itos(unbound) + " arguments, but called with " + itos(p_argcount);
	}

	// The innermost method got the caller's leading arguments, then the bound values.
	LocalVector<const Variant *> argptrs;
	argptrs.reserve(uint64_t(passed) + uint64_t(bound.size()));
	for (int64_t i = 0; i < passed; i++) {
		argptrs.push_back(p_argptrs != nullptr ? p_argptrs[i] : nullptr); // A missing list gives empty slots.
	}
	for (int64_t i = 0; i < bound.size(); i++) {
		argptrs.push_back(&bound[i]);
	}
	return get_call_error_text(p_callable.get_object(), p_callable.get_method(), argptrs.ptr(), int(argptrs.size()), p_error);
}
