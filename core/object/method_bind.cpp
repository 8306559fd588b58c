/*
 * Keeps the shape of a bound native method and answers questions about it: flags, defaults, types,
 * descriptions and hash. Subclass constructors build the type table through
 * _generate_argument_types, which asks the virtual generate_argument_type for the result and each
 * argument; descriptions are instead generated afresh at every request. The vararg base answers
 * both from a stored MethodInfo and refuses the validated and pointer call forms.
 */
#include "core/object/method_bind.h"

#include "core/object/method_bind_common.h"
#include "core/object/type_info.h"

#include <atomic>

// Binds are made while classes register; the count only numbers them.
static std::atomic<int32_t> method_bind_last_id{ 0 };

MethodBind::MethodBind() {
	// fetch_add returns the old value, so ids start at 0 and binds made on several threads at once
	// still get distinct ones.
	method_id = method_bind_last_id.fetch_add(1, std::memory_order_relaxed);
}

MethodBind::~MethodBind() {
	if (argument_types) {
		memdelete_arr(argument_types);
	}
}

uint32_t MethodBind::get_flags() const {
	uint32_t flags = hint_flags;
	if (_const) {
		flags |= METHOD_FLAG_CONST;
	}
	if (is_vararg()) {
		flags |= METHOD_FLAG_VARARG;
	}
	if (_static) {
		flags |= METHOD_FLAG_STATIC;
	}
	return flags;
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defargs) {
	default_arguments = p_defargs;
	default_argument_count = int32_t(default_arguments.size());
}

bool MethodBind::has_default_argument(int p_arg) const {
	// Defaults cover the trailing arguments: with 5 arguments and 2 defaults, argument 3 maps to 3
	// - (5 - 2) = 0, the first default, while argument 2 maps to -1 and has none.
	const int index = p_arg - (argument_count - default_argument_count);
	return index >= 0 && index < default_argument_count;
}

Variant MethodBind::get_default_argument(int p_arg) const {
	const int index = p_arg - (argument_count - default_argument_count);
	if (index < 0 || index >= default_argument_count) {
		return Variant();
	}
	return default_arguments[index];
}

// Runs inside a constructor, where virtual calls reach only the class being constructed, so that
// class must already implement generate_argument_type and have the data it reads.
void MethodBind::_generate_argument_types(int p_count) {
	argument_count = p_count;
	Variant::Type *types = memnew_arr(Variant::Type, p_count + 1);
	FAIL_IF_NULL(types);
	types[0] = generate_argument_type(-1);
	for (int i = 0; i < p_count; i++) {
		types[i + 1] = generate_argument_type(i);
	}
	argument_types = types;
}

PropertyInfo MethodBind::get_argument_info(int p_argument) const {
	FAIL_INDEX_V(p_argument, get_argument_count(), PropertyInfo());
	return generate_argument_info(p_argument);
}

PropertyInfo MethodBind::get_return_info() const {
	return generate_argument_info(-1);
}

uint32_t MethodBind::get_hash() const {
	// The name stays unset, so binds that differ only in name hash alike.
	MethodInfo info;
	info.return_value = generate_argument_info(-1);
	info.flags = get_flags();
	for (int i = 0; i < argument_count; i++) {
		info.arguments.push_back(generate_argument_info(i));
	}
	info.default_arguments = default_arguments;
	return info.get_compatibility_hash();
}

String enum_class_info_name(const String &p_qualified_name) {
	const Vector<String> pieces = p_qualified_name.split("::", false);
	// Only the last two pieces are kept: "A::B::C" gives "B.C", while "Error" stays as it is.
	if (pieces.size() > 2) {
		return pieces[pieces.size() - 2] + "." + pieces[pieces.size() - 1];
	}
	return String(".").join(pieces);
}

MethodBindVarArgBase::MethodBindVarArgBase(const MethodInfo &p_info, bool p_return_nil_is_variant) :
	method_info(p_info) {
	if (p_return_nil_is_variant) {
		method_info.return_value.usage |= PROPERTY_USAGE_NIL_IS_VARIANT;
	}
	_generate_argument_types(int(method_info.arguments.size()));
}

Variant::Type MethodBindVarArgBase::generate_argument_type(int p_arg) const {
	if (p_arg < 0) {
		return method_info.return_value.type;
	}
	if (p_arg < int(method_info.arguments.size())) {
		return method_info.arguments[p_arg].type;
	}
	return Variant::NIL;
}

PropertyInfo MethodBindVarArgBase::generate_argument_info(int p_arg) const {
	if (p_arg < 0) {
		return method_info.return_value;
	}
	if (p_arg < int(method_info.arguments.size())) {
		return method_info.arguments[p_arg];
	}
	// Describes an extra argument past the declared ones as accepting any Variant; with 2
	// declared, index 2 is named "arg_2".
	return PropertyInfo(Variant::NIL, "arg_" + itos(p_arg), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT);
}

void MethodBindVarArgBase::validated_call(Object *p_object, const Variant **p_args, Variant *r_ret) const {
	(void)p_object;
	(void)p_args;
	(void)r_ret;
	FAIL_ALWAYS_MSG("Validated call can't be used with vararg methods. This is a bug.");
}

void MethodBindVarArgBase::ptrcall(Object *p_object, const void **p_args, void *r_ret) const {
	(void)p_object;
	(void)p_args;
	(void)r_ret;
	FAIL_ALWAYS_MSG("ptrcall can't be used with vararg methods. This is a bug.");
}
