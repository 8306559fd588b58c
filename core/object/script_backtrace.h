#pragma once

// ScriptBacktrace: a snapshot of one script language's call stack, most recent call first,
// with the function, file and line of each frame and, on request, the locals and members of
// every frame and the language's globals. ScriptServer builds one per language for every
// error report. Built completely by its constructor and never changed afterwards, so a
// finished backtrace may be read from any thread.

#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/variant/variant.h"

class ScriptLanguage;

class ScriptBacktrace : public RefCounted {
	NMCLASS(ScriptBacktrace, RefCounted);

	struct StackVariable {
		String name;
		Variant value;
	};

	struct BacktraceFrame {
		LocalVector<StackVariable> local_variables;
		LocalVector<StackVariable> member_variables;
		String function;
		String file;
		int32_t line = 0;
	};

	LocalVector<BacktraceFrame> stack_frames;
	LocalVector<StackVariable> global_variables;
	String language_name;

	static void _store_variables(const List<String> &p_names, const List<Variant> &p_values, LocalVector<StackVariable> &r_variables);

protected:
	static void _bind_methods();

public:
	/// Captures the language's current stack; with `p_include_variables` also the globals and
	/// each frame's locals and members.
	ScriptBacktrace(ScriptLanguage *p_language, bool p_include_variables);
	/// An empty backtrace (no frames, no globals, no language name), as the registry makes.
	ScriptBacktrace() {}

	String get_language_name() const { return language_name; }
	bool is_empty() const { return stack_frames.is_empty(); }

	int get_frame_count() const { return int(stack_frames.size()); }
	/// Out-of-range frames are reported and give "" (line: -1).
	String get_frame_function(int p_index) const;
	String get_frame_file(int p_index) const;
	int get_frame_line(int p_index) const;

	int get_global_variable_count() const { return int(global_variables.size()); }
	/// Out-of-range indices are reported and give "" (value: a Variant holding "").
	String get_global_variable_name(int p_variable_index) const;
	Variant get_global_variable_value(int p_variable_index) const;

	/// Out-of-range frames and indices are reported and give 0, "" or a Variant holding "".
	int get_local_variable_count(int p_frame_index) const;
	String get_local_variable_name(int p_frame_index, int p_variable_index) const;
	Variant get_local_variable_value(int p_frame_index, int p_variable_index) const;

	int get_member_variable_count(int p_frame_index) const;
	String get_member_variable_name(int p_frame_index, int p_variable_index) const;
	Variant get_member_variable_value(int p_frame_index, int p_variable_index) const;

	/// "<A><language> backtrace (most recent call first):" and one line per frame,
	/// "\n<A><F>[i] function (file:line)", where A and F are p_indent_all and
	/// p_indent_frames spaces; the file part only when the frame has a file. "" without
	/// frames.
	String format(int p_indent_all = 0, int p_indent_frames = 4) const;
	/// `format(0, 4)`.
	String to_string() override;
};
