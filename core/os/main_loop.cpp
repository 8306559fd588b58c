/*
 * Exposes the main loop to the reflection system and forwards each engine call to its override.
 * Two of the four calls carry an answer back through a local `quit` flag, and `finalize` also
 * detaches whatever script instance is still attached.
 */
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

void MainLoop::initialize() {
	_nmvirtual__initialize_call();
}

bool MainLoop::physics_process(double p_time) {
	// Stays false when no override runs, so a loop without one keeps going.
	bool quit = false;
	_nmvirtual__physics_process_call(p_time, quit);
	return quit;
}

bool MainLoop::process(double p_time) {
	bool quit = false;
	_nmvirtual__process_call(p_time, quit);
	return quit;
}

void MainLoop::finalize() {
	// Must come before the script is cleared, which would take a scripted override away with it.
	_nmvirtual__finalize_call();
	if (get_script_instance()) {
		set_script(Variant());
		// An instance installed without a script is not dropped by clearing the script.
		if (get_script_instance()) {
			set_script_instance(nullptr);
		}
	}
}
