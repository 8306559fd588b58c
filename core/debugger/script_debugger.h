#pragma once

// ScriptDebugger: the script-side state of an active debugger. One exists while the engine
// debugger is active (EngineDebugger::get_script_debugger). Per-thread values are kept per
// calling thread and need no lock.

class ScriptLanguage;

class ScriptDebugger {
	static thread_local ScriptLanguage *break_lang;

public:
	/// The language that is in a break on the calling thread, or null.
	void set_break_language(ScriptLanguage *p_lang) { break_lang = p_lang; }
	ScriptLanguage *get_break_language() const { return break_lang; }
};
