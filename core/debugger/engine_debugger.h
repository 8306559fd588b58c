#pragma once

// EngineDebugger: the engine's hub of debugging. At most one debugger is active at a time;
// `get_singleton` names it and `get_script_debugger` the script-side state that lives with it
// (both null while debugging is off). Script languages and scripts ask here whether a script
// debugger is active. Set up and torn down on the main thread; read from any thread.

class ScriptDebugger;

class EngineDebugger {
protected:
	static EngineDebugger *singleton;
	static ScriptDebugger *script_debugger;

public:
	/// The active debugger, or null.
	static EngineDebugger *get_singleton() { return singleton; }
	/// The script debugger of the active debugger, or null.
	static ScriptDebugger *get_script_debugger() { return script_debugger; }
	/// Whether a debugger with script debugging is active.
	static bool is_active() { return singleton != nullptr && script_debugger != nullptr; }

	virtual ~EngineDebugger();
};
