/*
 * Fills the class registry with Object's methods, signals, virtual methods and constants, so that
 * code working through ClassDB can find them by name. Object::_bind_methods does the whole
 * registration in one pass, and two file-local helpers cover the vararg methods and the virtual
 * declarations. Fixed-signature methods are bound directly from their member pointers, while
 * vararg and virtual ones need a hand-built MethodInfo because their arguments can't be deduced
 * from a C++ signature. No state is kept here; the result lives in ClassDB.
 */
#include "core/object/object.h"

#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"
#include "core/string/node_path.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/typed_array.h"

// Object's script-visible interface: what every class inherits through the registry. The
// binding order is the order in which the registry lists the methods.

// A vararg method of Object whose first declared argument names what it acts on.
template <typename R>
static void object_bind_vararg(const char *p_name, R (Object::*p_method)(const Variant **, int, Callable::CallError &), Variant::Type p_first_type, const char *p_first_name, bool p_return_nil_is_variant) {
	// Only the leading argument is described; the rest arrive untyped through the Variant pointer
	// array and its count. A script's call("add", 2, 3) thus reaches the bound method with a count
	// of 3, the name "add" at index 0.
	const MethodInfo info(p_name, PropertyInfo(p_first_type, p_first_name, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT));
	// The empty vector means no default arguments. The last flag matters when the declared return
	// type is NIL: true makes it read as "any Variant", false as "returns nothing".
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, StringName(p_name), p_method, info, Vector<Variant>(), p_return_nil_is_variant);
}

// A virtual method scripts may implement, declared with the normal flag.
static void object_add_script_virtual(MethodInfo p_method, bool p_virtual, bool p_object_core) {
	// This assignment replaces any flags the caller had set. It acts on a by-value copy, so the
	// caller's MethodInfo stays unchanged.
	p_method.flags = METHOD_FLAG_NORMAL;
	ClassDB::add_virtual_method(Object::get_class_static(), p_method, p_virtual, Vector<String>(), p_object_core);
}

// The quoted strings are the names scripts look up, so changing one breaks callers even if the C++
// method keeps its name. Several point to a differently named wrapper, as "set" does to _set_bind.
// DEFVAL values fill parameters from the right, so a single one belongs to the last parameter.
void Object::_bind_methods() {
	ClassDB::bind_method("get_class", &Object::get_class);
	ClassDB::bind_method("is_class", &Object::is_class);
	ClassDB::bind_method("set", &Object::_set_bind);
	ClassDB::bind_method("get", &Object::_get_bind);
	ClassDB::bind_method("set_indexed", &Object::_set_indexed_bind);
	ClassDB::bind_method("get_indexed", &Object::_get_indexed_bind);
	ClassDB::bind_method("get_property_list", &Object::_get_property_list_bind);
	ClassDB::bind_method("get_method_list", &Object::_get_method_list_bind);
	ClassDB::bind_method("property_can_revert", &Object::property_can_revert);
	ClassDB::bind_method("property_get_revert", &Object::property_get_revert);
	ClassDB::bind_method("notification", &Object::notification, DEFVAL(false));
	ClassDB::bind_method("to_string", &Object::to_string);
	ClassDB::bind_method("get_instance_id", &Object::get_instance_id);
	ClassDB::bind_method("set_script", &Object::set_script);
	ClassDB::bind_method("get_script", &Object::get_script);
	ClassDB::bind_method("set_meta", &Object::set_meta);
	ClassDB::bind_method("remove_meta", &Object::remove_meta);
	// The cast pins the exact member signature, so the pointer passed to bind_method stays
	// unambiguous even when get_meta has overloads.
	ClassDB::bind_method("get_meta", static_cast<Variant (Object::*)(const StringName &, const Variant &) const>(&Object::get_meta), DEFVAL(Variant()));
	ClassDB::bind_method("has_meta", &Object::has_meta);
	ClassDB::bind_method("get_meta_list", &Object::_get_meta_list_bind);
	ClassDB::bind_method("add_user_signal", &Object::_add_user_signal, DEFVAL(Array()));
	ClassDB::bind_method("has_user_signal", &Object::_has_user_signal);
	ClassDB::bind_method("remove_user_signal", &Object::_remove_user_signal);

	object_bind_vararg("emit_signal", &Object::_emit_signal, Variant::STRING_NAME, "signal", false);
	// The called method may return a value of any type, hence true here, unlike its two
	// neighbours.
	object_bind_vararg("call", &Object::_call_bind, Variant::STRING_NAME, "method", true);
	object_bind_vararg("call_deferred", &Object::_call_deferred_bind, Variant::STRING_NAME, "method", false);

	ClassDB::bind_method("set_deferred", &Object::set_deferred);
	ClassDB::bind_method("callv", &Object::callv);
	ClassDB::bind_method("has_method", &Object::has_method);
	ClassDB::bind_method("get_method_argument_count", &Object::_get_method_argument_count_bind);
	ClassDB::bind_method("has_signal", &Object::has_signal);
	ClassDB::bind_method("get_signal_list", &Object::_get_signal_list);
	ClassDB::bind_method("get_signal_connection_list", &Object::_get_signal_connection_list);
	ClassDB::bind_method("get_incoming_connections", &Object::_get_incoming_connections);
	ClassDB::bind_method("connect", &Object::connect, DEFVAL(0));
	ClassDB::bind_method("disconnect", &Object::disconnect);
	ClassDB::bind_method("is_connected", &Object::is_connected);
	ClassDB::bind_method("has_connections", &Object::has_connections);
	ClassDB::bind_method("set_block_signals", &Object::set_block_signals);
	ClassDB::bind_method("is_blocking_signals", &Object::is_blocking_signals);
	ClassDB::bind_method("notify_property_list_changed", &Object::notify_property_list_changed);
	ClassDB::bind_method("set_message_translation", &Object::set_message_translation);
	ClassDB::bind_method("can_translate_messages", &Object::can_translate_messages);
	ClassDB::bind_method("tr", &Object::tr, DEFVAL(StringName()));
	ClassDB::bind_method("tr_n", &Object::tr_n, DEFVAL(StringName()));
	ClassDB::bind_method("get_translation_domain", &Object::get_translation_domain);
	ClassDB::bind_method("set_translation_domain", &Object::set_translation_domain);
	ClassDB::bind_method("is_queued_for_deletion", &Object::is_queued_for_deletion);
	ClassDB::bind_method("cancel_free", &Object::cancel_free);

	// Passing false for p_virtual lists "free" without marking it as virtual, unlike the
	// underscore-prefixed entries below.
	object_add_script_virtual(MethodInfo("free"), false, false);

	ADD_SIGNAL(MethodInfo("script_changed"));
	ADD_SIGNAL(MethodInfo("property_list_changed"));

	object_add_script_virtual(MethodInfo("_init"), true, true);
	MethodInfo to_string_info("_to_string");
	// The constructor call supplies only a name, which leaves the return type NIL. It has to be
	// set before the helper runs, since the helper takes a copy.
	to_string_info.return_value.type = Variant::STRING;
	object_add_script_virtual(to_string_info, true, true);
	MethodInfo notification_info("_notification", PropertyInfo(Variant::INT, "what"));
	// Variant::INT is 64 bits wide, so the metadata records that "what" is really a 32-bit
	// integer. Entries match arguments by position, and this first one describes argument 0.
	notification_info.argument_metadata.push_back(METADATA_INT_IS_INT32);
	object_add_script_virtual(notification_info, true, true);
	// A NIL argument type alone would not say that "value" accepts anything;
	// PROPERTY_USAGE_NIL_IS_VARIANT gives it that meaning.
	MethodInfo set_info("_set", PropertyInfo(Variant::STRING_NAME, "property"), PropertyInfo(Variant::NIL, "value", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT));
	set_info.return_value.type = Variant::BOOL;
	object_add_script_virtual(set_info, true, true);

	BIND_CONSTANT(NOTIFICATION_POSTINITIALIZE);
	BIND_CONSTANT(NOTIFICATION_PREDELETE);
	BIND_CONSTANT(NOTIFICATION_EXTENSION_RELOADED);

	// Unlike BIND_CONSTANT, this macro also records the enum each value belongs to. These are the
	// flags for connect, whose bound default of 0 selects none of them.
	BIND_ENUM_CONSTANT(CONNECT_DEFERRED);
	BIND_ENUM_CONSTANT(CONNECT_PERSIST);
	BIND_ENUM_CONSTANT(CONNECT_ONE_SHOT);
	BIND_ENUM_CONSTANT(CONNECT_REFERENCE_COUNTED);
	BIND_ENUM_CONSTANT(CONNECT_APPEND_SOURCE_OBJECT);
}
