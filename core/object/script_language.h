#pragma once

// Script backtraces for error reports. ScriptServer gathers one ScriptBacktrace per registered
// script language; no script language exists yet, so the list is always empty.
// capture_script_backtraces may be called from any thread.

#include "core/object/ref_counted.h"
#include "core/templates/vector.h"

class String;

// The call stack of one script language at the moment of a report.
class ScriptBacktrace : public RefCounted {
public:
	// The backtrace as multi-line text: a header indented by p_indent_all spaces, each frame
	// by p_indent_frames more.
	String format(int p_indent_all = 0, int p_indent_frames = 4) const;
	// True when the backtrace has no frame.
	bool is_empty() const;
	int get_frame_count() const { return 0; }
};

class ScriptServer {
public:
	// One backtrace per registered script language, in language order; empty when no script
	// language is ready.
	static Vector<Ref<ScriptBacktrace>> capture_script_backtraces(bool p_include_variables = false);
};
