#pragma once

// MainLoop: the base of the object the frame loop drives. It is initialised once, gets one
// `physics_process` per fixed step and one `process` per frame (either answering true asks
// the engine to quit) and is finalised at shut-down. The base only forwards the four calls to
// "_initialize", "_physics_process", "_process" and "_finalize" of the attached script, or,
// when the script has no such method, of the native extension class the object was made from
// (looked up once per object), and names the notifications the platform sends to the main
// loop. It is a reflected class,
// creatable by name as "MainLoop"; it binds no methods of its own (the four overrides are
// found by name at call time), only its notification numbers as constants and the signal
// "on_request_permissions_result" (permission, granted). Main thread only.
//
//   class Game : public MainLoop { bool process(double p_time) override { ...; return MainLoop::process(p_time); } };

#include "core/object/nmvirtual.h"
#include "core/object/object.h"

class MainLoop : public Object {
	NMCLASS(MainLoop, Object);
	// The overrides of a script, else of the native extension class the object was made from.
	NMVIRTUAL(void(), _initialize, 0);
	NMVIRTUAL(bool(double), _physics_process, 0);
	NMVIRTUAL(bool(double), _process, 0);
	NMVIRTUAL(void(), _finalize, 0);

public:
	enum {
		NOTIFICATION_OS_MEMORY_WARNING = 2009,
		NOTIFICATION_TRANSLATION_CHANGED = 2010,
		NOTIFICATION_WM_ABOUT = 2011,
		NOTIFICATION_CRASH = 2012,
		NOTIFICATION_OS_IME_UPDATE = 2013,
		NOTIFICATION_APPLICATION_RESUMED = 2014,
		NOTIFICATION_APPLICATION_PAUSED = 2015,
		NOTIFICATION_APPLICATION_FOCUS_IN = 2016,
		NOTIFICATION_APPLICATION_FOCUS_OUT = 2017,
		NOTIFICATION_TEXT_SERVER_CHANGED = 2018,
	};

	/// Runs the override "_initialize", when there is one.
	virtual void initialize();
	virtual void iteration_prepare() {}
	/// The override "_physics_process"'s result as a bool; false without one.
	virtual bool physics_process(double p_time);
	virtual void iteration_end() {}
	/// The override "_process"'s result as a bool; false without one.
	virtual bool process(double p_time);
	/// Runs the override "_finalize", then detaches the script.
	virtual void finalize();

protected:
	static void _bind_methods();
};
