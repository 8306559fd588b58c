#pragma once

// ScriptDebugger: the script-side state of an active debugger. One exists while the engine
// debugger is active (EngineDebugger::get_script_debugger). Per-thread values are kept per
// calling thread and need no lock.

class ScriptLanguage;

class ScriptDebugger {
	static thread_local ScriptLanguage *break_lang;
	// Stepping: lines still to run before a break, counted down by the languages only while
	// the call depth relative to where stepping began is 0 or less. Both -1 on a new thread.
	static thread_local int lines_left;
	static thread_local int depth;

public:
	/// The calling thread's stepping counters. Depth -1 with one line left breaks at the next
	/// script line (the interrupt key does that). Safe in a signal handler.
	void set_lines_left(int p_left) { lines_left = p_left; }
	int get_lines_left() const { return lines_left; }
	void set_depth(int p_depth) { depth = p_depth; }
	int get_depth() const { return depth; }

	/// The language that is in a break on the calling thread, or null.
	void set_break_language(ScriptLanguage *p_lang) { break_lang = p_lang; }
	ScriptLanguage *get_break_language() const { return break_lang; }
};
