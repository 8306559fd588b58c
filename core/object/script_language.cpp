#include "core/object/script_language.h"

#include "core/object/property_info.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

Ref<Script> Script::from_variant(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return Ref<Script>();
	}
	// Looked up by id: the stored pointer may belong to an object freed since.
	return Ref<Script>(cast_to<Script>(p_value.get_validated_object()));
}

bool Script::can_instantiate() const {
	return false;
}

Ref<Script> Script::get_base_script() const {
	return Ref<Script>();
}

ScriptInstance *Script::instance_create(Object *p_this) {
	(void)p_this;
	return nullptr;
}

bool Script::has_static_method(const StringName &p_method) const {
	(void)p_method;
	return false;
}

bool Script::is_valid() const {
	return false;
}

StringName Script::get_instance_base_type() const {
	return StringName();
}

int Script::get_script_method_argument_count(const StringName &p_method, bool *r_is_valid) const {
	const MethodInfo info = get_method_info(p_method);
	const bool valid = info.id != 0 || !info.name.is_empty();
	if (r_is_valid) {
		*r_is_valid = valid;
	}
	return valid ? int(info.arguments.size()) : 0;
}

MethodInfo Script::get_method_info(const StringName &p_method) const {
	(void)p_method;
	return MethodInfo();
}

bool Script::is_abstract() const {
	return false;
}

bool Script::has_script_signal(const StringName &p_signal) const {
	(void)p_signal;
	return false;
}

void Script::get_script_signal_list(List<MethodInfo> *p_signals) const {
	(void)p_signals;
}

Variant Script::get_rpc_config() const {
	return Variant();
}

String ScriptBacktrace::format(int p_indent_all, int p_indent_frames) const {
	(void)p_indent_all;
	(void)p_indent_frames;
	return String();
}

bool ScriptBacktrace::is_empty() const {
	return get_frame_count() == 0;
}

Vector<Ref<ScriptBacktrace>> ScriptServer::capture_script_backtraces(bool p_include_variables) {
	(void)p_include_variables;
	return Vector<Ref<ScriptBacktrace>>();
}

void ScriptServer::thread_enter() {
	// No script language is registered yet: nothing keeps per-thread state.
}

void ScriptServer::thread_exit() {
}
