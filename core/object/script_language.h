#pragma once

// Script: the resource holding one script's code, which script languages derive from; and
// script backtraces for error reports. ScriptServer gathers one ScriptBacktrace per registered
// script language; no script language exists yet, so the list is always empty.
// capture_script_backtraces may be called from any thread.

#include "core/io/resource.h"
#include "core/object/ref_counted.h"
#include "core/templates/vector.h"

class String;
class StringName;
class Variant;

// One script's code and the questions the engine asks about it. Abstract: each script
// language supplies its own kind.
class Script : public Resource {
public:
	/// The global class name the script declares; empty when it declares none.
	virtual StringName get_global_name() const = 0;
	/// Whether `p_script` is this script or one of the scripts it extends.
	virtual bool inherits_script(const Ref<Script> &p_script) const = 0;
	/// Whether the script compiled and can make instances; a script kind that cannot tell
	/// answers false.
	virtual bool is_valid() const;
	/// The engine class the script's instances are built on; empty when unknown.
	virtual StringName get_instance_base_type() const;

	/// The script a Variant holds: its object when that object is live and is a Script,
	/// otherwise null.
	static Ref<Script> from_variant(const Variant &p_value);

protected:
	const StringName *class_name_of_instance() const override;
};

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
