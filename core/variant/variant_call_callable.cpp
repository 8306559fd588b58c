// The built-in methods of RID, NodePath, Callable and Signal, each in the order of its method
// list, with the only methods of any built-in type that take a variable argument list: `call`,
// `call_deferred`, `rpc`, `rpc_id` and `bind` of Callable, `emit` of Signal. Those pass the
// caller's arguments through unconverted.

#include "core/variant/variant_call_bind.h"

#include "core/object/object.h"
#include "core/variant/array.h"

namespace {

// The argument count, its validity not asked for: 0 when it cannot be known.
int callable_argument_count(const Callable *p_self) {
	return p_self->get_argument_count();
}

// The Variant in p_base must already hold a Callable, since its type is not tested here. Both
// outputs go straight to `callp`, which is how a failure of the called method reaches the caller
// through r_error.
void callable_vararg_call(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	VariantPayload::get<Callable>(p_base)->callp(p_args, p_argcount, r_ret, r_error);
}

// The call has not run when this returns, so there is no result or failure to hand back: r_ret and
// r_error stay exactly as the caller set them.
void callable_vararg_call_deferred(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	(void)r_ret;
	(void)r_error;
	VariantPayload::get<Callable>(p_base)->call_deferredp(p_args, p_argcount);
}

void callable_vararg_rpc(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	(void)r_ret;
	// Takes no peer from the caller and passes a fixed 0, where `rpc_id` passes the peer it was
	// given. The argument list goes on whole.
	VariantPayload::get<Callable>(p_base)->rpcp(0, p_args, p_argcount, r_error);
}

// The first argument is the peer: it must be an int itself (nothing converts to it).
void callable_vararg_rpc_id(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	(void)r_ret;
	// Has to come before p_args[0] is read, because an empty list has no slot 0.
	if (p_argcount < 1) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		return;
	}
	// A float 1.0 or a String "1" is refused, not converted. The error holds the zero-based
	// position 0, which the error text shows as argument 1, and the type that was wanted.
	if (p_args[0]->get_type() != Variant::INT) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::INT;
		return;
	}
	const int peer_id = p_args[0]->operator int();
	// Drops the peer from the list: (7, "a", "b") becomes peer 7 with "a" and "b" and a count of
	// 2. With the peer alone the count is 0 and the pointer one past the last slot is not to be
	// read.
	VariantPayload::get<Callable>(p_base)->rpcp(peer_id, &p_args[1], p_argcount - 1, r_error);
}

void callable_vararg_bind(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	(void)r_error;
	// The bound Callable goes out through r_ret, which is why `bind` is registered as returning a
	// value of type CALLABLE.
	r_ret = VariantPayload::get<Callable>(p_base)->bindp(p_args, p_argcount);
}

void signal_vararg_emit(Variant *p_base, const Variant **p_args, int p_argcount, Variant &r_ret, Callable::CallError &r_error) {
	(void)r_ret;
	(void)r_error;
	VariantPayload::get<Signal>(p_base)->emit(p_args, p_argcount);
}

// `rpc_id` declares an int at every position, its peer and the rest alike.
Variant::Type callable_rpc_id_argument_type(int p_argument) {
	(void)p_argument;
	// This serves the declared signature alone. `callable_vararg_rpc_id` tests the type of
	// argument 0 and passes the later ones on as they came, so a String after the peer is not
	// refused there.
	return Variant::INT;
}

void register_rid_methods() {
	bind_method<::RID, &::RID::is_valid>("is_valid");
	bind_method<::RID, &::RID::get_id>("get_id");
}

void register_node_path_methods() {
	bind_method<NodePath, &NodePath::is_absolute>("is_absolute");
	bind_method<NodePath, &NodePath::get_name_count>("get_name_count");
	bind_method<NodePath, &NodePath::get_name>("get_name");
	bind_method<NodePath, &NodePath::get_subname_count>("get_subname_count");
	bind_method<NodePath, &NodePath::hash>("hash");
	bind_method<NodePath, &NodePath::get_subname>("get_subname");
	bind_method<NodePath, &NodePath::get_concatenated_names>("get_concatenated_names");
	bind_method<NodePath, &NodePath::get_concatenated_subnames>("get_concatenated_subnames");
	// The value after the name is the default of the last parameter: slice(2) runs as slice(2,
	// INT32_MAX), which reaches the end of the path.
	bind_method<NodePath, &NodePath::slice>("slice", INT32_MAX);
	bind_method<NodePath, &NodePath::get_as_property_path>("get_as_property_path");
	bind_method<NodePath, &NodePath::is_empty>("is_empty");
}

void register_callable_methods() {
	// Bound as static because it makes a Callable and so needs none to be called on.
	bind_static<Callable, &Callable::create>("create");
	bind_method<Callable, &Callable::callv>("callv");
	bind_method<Callable, &Callable::is_null>("is_null");
	bind_method<Callable, &Callable::is_custom>("is_custom");
	bind_method<Callable, &Callable::is_standard>("is_standard");
	bind_method<Callable, &Callable::is_valid>("is_valid");
	bind_method<Callable, &Callable::get_object>("get_object");
	bind_method<Callable, &Callable::get_object_id>("get_object_id");
	bind_method<Callable, &Callable::get_method>("get_method");
	// Goes to the free function above, so callers get one plain number and no validity flag.
	bind_method<Callable, &callable_argument_count>("get_argument_count");
	bind_method<Callable, &Callable::get_bound_arguments_count>("get_bound_arguments_count");
	bind_method<Callable, &Callable::get_bound_arguments>("get_bound_arguments");
	bind_method<Callable, &Callable::get_unbound_arguments_count>("get_unbound_arguments_count");
	bind_method<Callable, &Callable::hash>("hash");
	bind_method_not_const<Callable, &Callable::bindv>("bindv");
	bind_method<Callable, &Callable::unbind>("unbind");
	// The bool says whether the method returns a value. It is true for `call` and `bind`, whose
	// functions write r_ret, and false for the others, which leave it alone; flag and function
	// have to change together.
	bind_builtin_vararg<&callable_vararg_call, Callable, true>("call");
	bind_builtin_vararg<&callable_vararg_call_deferred, Callable, false>("call_deferred");
	bind_builtin_vararg<&callable_vararg_rpc, Callable, false>("rpc");
	Vector<String> peer_id;
	peer_id.push_back("peer_id");
	// The parameter list declares one fixed int, and the name vector has one entry to match it.
	// NIL, meaning no declared return type, is written out only because the parameter list comes
	// after it in the template arguments.
	bind_builtin_vararg<&callable_vararg_rpc_id, Callable, false, Variant::NIL, VariantParameterList<int>>("rpc_id", peer_id, &callable_rpc_id_argument_type);
	bind_builtin_vararg<&callable_vararg_bind, Callable, true, Variant::CALLABLE>("bind");
}

void register_signal_methods() {
	bind_method<Signal, &Signal::is_null>("is_null");
	bind_method<Signal, &Signal::get_object>("get_object");
	bind_method<Signal, &Signal::get_object_id>("get_object_id");
	bind_method<Signal, &Signal::get_name>("get_name");
	// The flags default to 0, so connect(callable) runs as connect(callable, 0).
	bind_method<Signal, &Signal::connect>("connect", 0);
	bind_method<Signal, &Signal::disconnect>("disconnect");
	bind_method<Signal, &Signal::is_connected>("is_connected");
	bind_method<Signal, &Signal::get_connections>("get_connections");
	bind_method<Signal, &Signal::has_connections>("has_connections");
	bind_builtin_vararg<&signal_vararg_emit, Signal, false>("emit");
}

} // namespace

// The four helpers are local to this file, so this is the one way to run them from elsewhere.
void register_reference_methods() {
	register_rid_methods();
	register_node_path_methods();
	register_callable_methods();
	register_signal_methods();
}
