#include "core/os/main_loop.h"

#include "core/object/class_db.h"
#include "core/object/property_info.h"
#include "core/object/script_instance.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

void MainLoop::_bind_methods() {
	BIND_CONSTANT(NOTIFICATION_OS_MEMORY_WARNING);
	BIND_CONSTANT(NOTIFICATION_TRANSLATION_CHANGED);
	BIND_CONSTANT(NOTIFICATION_WM_ABOUT);
	BIND_CONSTANT(NOTIFICATION_CRASH);
	BIND_CONSTANT(NOTIFICATION_OS_IME_UPDATE);
	BIND_CONSTANT(NOTIFICATION_APPLICATION_RESUMED);
	BIND_CONSTANT(NOTIFICATION_APPLICATION_PAUSED);
	BIND_CONSTANT(NOTIFICATION_APPLICATION_FOCUS_IN);
	BIND_CONSTANT(NOTIFICATION_APPLICATION_FOCUS_OUT);
	BIND_CONSTANT(NOTIFICATION_TEXT_SERVER_CHANGED);

	ADD_SIGNAL(MethodInfo("on_request_permissions_result", PropertyInfo(Variant::STRING, "permission"), PropertyInfo(Variant::BOOL, "granted")));
}

bool MainLoop::_call_script_override(const char *p_method, const Variant **p_args, int p_argcount, Variant &r_ret) {
	ScriptInstance *instance = get_script_instance();
	if (!instance) {
		return false;
	}
	Callable::CallError ce;
	r_ret = instance->callp(StringName(p_method), p_args, p_argcount, ce);
	return ce.error == Callable::CallError::CALL_OK;
}

void MainLoop::initialize() {
	Variant ret;
	_call_script_override("_initialize", nullptr, 0, ret);
}

bool MainLoop::physics_process(double p_time) {
	const Variant time = p_time;
	const Variant *args[1] = { &time };
	Variant ret;
	return _call_script_override("_physics_process", args, 1, ret) && bool(ret);
}

bool MainLoop::process(double p_time) {
	const Variant time = p_time;
	const Variant *args[1] = { &time };
	Variant ret;
	return _call_script_override("_process", args, 1, ret) && bool(ret);
}

void MainLoop::finalize() {
	Variant ret;
	_call_script_override("_finalize", nullptr, 0, ret);
	if (get_script_instance()) {
		set_script_instance(nullptr);
	}
}
