/*
 * Records the call stack of a script language, answers queries about it by index and prints it as
 * text. The constructor collects everything from the language: the frames and, on request, the
 * globals and each frame's locals and members, which _store_variables pairs into name and value
 * records. After that the getters and format read only these records and do not ask the language
 * again. A getter given a bad index returns a fallback value.
 */
#include "core/object/script_backtrace.h"

#include "core/errors/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/script_language.h"

// p_language is used at once and must not be null. Without p_include_variables the frames carry
// only function, file and line, and the variable lists stay empty. The language's stack must not
// change during construction, because its levels are asked for by number after the stack was
// listed.
ScriptBacktrace::ScriptBacktrace(ScriptLanguage *p_language, bool p_include_variables) {
	language_name = p_language->get_name();
	const Vector<ScriptLanguage::StackInfo> stack = p_language->debug_get_current_stack_info();
	stack_frames.reserve(uint64_t(stack.size()));

	if (p_include_variables) {
		List<String> names;
		List<Variant> values;
		p_language->debug_get_globals(&names, &values, -1, -1);
		_store_variables(names, values, global_variables);
	}

	// The frame's position doubles as the level number passed to the language, so stack_frames[2]
	// holds the variables of level 2.
	for (int64_t i = 0; i < stack.size(); i++) {
		BacktraceFrame frame;
		frame.function = stack[i].func;
		frame.file = stack[i].file;
		frame.line = stack[i].line;
		if (p_include_variables) {
			List<String> local_names;
			List<Variant> local_values;
			p_language->debug_get_stack_level_locals(int(i), &local_names, &local_values, -1, -1);
			_store_variables(local_names, local_values, frame.local_variables);

			List<String> member_names;
			List<Variant> member_values;
			p_language->debug_get_stack_level_members(int(i), &member_names, &member_values, -1, -1);
			_store_variables(member_names, member_values, frame.member_variables);
		}
		stack_frames.push_back(frame);
	}
}

// Pairs the two lists by position. The names set the length: with 2 names and 3 values the third
// value is dropped.
void ScriptBacktrace::_store_variables(const List<String> &p_names, const List<Variant> &p_values, LocalVector<StackVariable> &r_variables) {
	r_variables.reserve(uint64_t(p_names.size()));
	// A language that gives fewer values than names leaves the last names nil.
	auto value = p_values.begin();
	for (const String &name : p_names) {
		StackVariable variable;
		variable.name = name;
		if (value != p_values.end()) {
			variable.value = *value;
			++value;
		}
		r_variables.push_back(variable);
	}
}

String ScriptBacktrace::get_frame_function(int p_index) const {
	FAIL_INDEX_V(p_index, (int)stack_frames.size(), String());
	return stack_frames[p_index].function;
}

String ScriptBacktrace::get_frame_file(int p_index) const {
	FAIL_INDEX_V(p_index, (int)stack_frames.size(), String());
	return stack_frames[p_index].file;
}

int ScriptBacktrace::get_frame_line(int p_index) const {
	FAIL_INDEX_V(p_index, (int)stack_frames.size(), -1);
	return stack_frames[p_index].line;
}

String ScriptBacktrace::get_global_variable_name(int p_variable_index) const {
	FAIL_INDEX_V(p_variable_index, (int)global_variables.size(), String());
	return global_variables[p_variable_index].name;
}

// A bad index answers an empty String held in the Variant, whereas a name stored without a value
// answers nil.
Variant ScriptBacktrace::get_global_variable_value(int p_variable_index) const {
	FAIL_INDEX_V(p_variable_index, (int)global_variables.size(), String());
	return global_variables[p_variable_index].value;
}

// A bad frame index counts as 0 variables, so a loop up to this count does not run. A trace taken
// without variables gives 0 as well.
int ScriptBacktrace::get_local_variable_count(int p_frame_index) const {
	FAIL_INDEX_V(p_frame_index, (int)stack_frames.size(), 0);
	return int(stack_frames[p_frame_index].local_variables.size());
}

// The frame index is checked before the frame is touched, then the variable index against that
// frame's own list, since the lists can differ in length between frames.
String ScriptBacktrace::get_local_variable_name(int p_frame_index, int p_variable_index) const {
	FAIL_INDEX_V(p_frame_index, (int)stack_frames.size(), String());
	const LocalVector<StackVariable> &local_variables = stack_frames[p_frame_index].local_variables;
	FAIL_INDEX_V(p_variable_index, (int)local_variables.size(), String());
	return local_variables[p_variable_index].name;
}

Variant ScriptBacktrace::get_local_variable_value(int p_frame_index, int p_variable_index) const {
	FAIL_INDEX_V(p_frame_index, (int)stack_frames.size(), String());
	const LocalVector<StackVariable> &variables = stack_frames[p_frame_index].local_variables;
	FAIL_INDEX_V(p_variable_index, (int)variables.size(), String());
	return variables[p_variable_index].value;
}

int ScriptBacktrace::get_member_variable_count(int p_frame_index) const {
	FAIL_INDEX_V(p_frame_index, (int)stack_frames.size(), 0);
	return int(stack_frames[p_frame_index].member_variables.size());
}

String ScriptBacktrace::get_member_variable_name(int p_frame_index, int p_variable_index) const {
	FAIL_INDEX_V(p_frame_index, (int)stack_frames.size(), String());
	const LocalVector<StackVariable> &variables = stack_frames[p_frame_index].member_variables;
	FAIL_INDEX_V(p_variable_index, (int)variables.size(), String());
	return variables[p_variable_index].name;
}

Variant ScriptBacktrace::get_member_variable_value(int p_frame_index, int p_variable_index) const {
	FAIL_INDEX_V(p_frame_index, (int)stack_frames.size(), String());
	const LocalVector<StackVariable> &variables = stack_frames[p_frame_index].member_variables;
	FAIL_INDEX_V(p_variable_index, (int)variables.size(), String());
	return variables[p_variable_index].value;
}

String ScriptBacktrace::format(int p_indent_all, int p_indent_frames) const {
	if (is_empty()) {
		return String();
	}
	// Negative indents are raised to 0, so repeat gets no negative count.
	const String indent_all = String(" ").repeat(MAX(p_indent_all, 0));
	const String indent_frames = String(" ").repeat(MAX(p_indent_frames, 0));
	// The heading holds only if the language lists the innermost call first: frames are printed in
	// stored order, with no sorting here.
	String result = indent_all + language_name + " backtrace (most recent call first):";
	for (uint32_t i = 0; i < stack_frames.size(); i++) {
		const BacktraceFrame &frame = stack_frames[i];
		result += "\n" + indent_all + indent_frames + "[" + itos(i) + "] " + frame.function;
		if (!frame.file.is_empty()) {
			result += " (" + frame.file + ":" + itos(frame.line) + ")";
		}
	}
	return result;
}

String ScriptBacktrace::to_string() {
	return format(0, 4);
}

void ScriptBacktrace::_bind_methods() {
	ClassDB::bind_method("get_language_name", &ScriptBacktrace::get_language_name);
	ClassDB::bind_method("is_empty", &ScriptBacktrace::is_empty);
	ClassDB::bind_method("get_frame_count", &ScriptBacktrace::get_frame_count);
	ClassDB::bind_method("get_frame_function", &ScriptBacktrace::get_frame_function);
	ClassDB::bind_method("get_frame_file", &ScriptBacktrace::get_frame_file);
	ClassDB::bind_method("get_frame_line", &ScriptBacktrace::get_frame_line);
	ClassDB::bind_method("get_global_variable_count", &ScriptBacktrace::get_global_variable_count);
	ClassDB::bind_method("get_global_variable_name", &ScriptBacktrace::get_global_variable_name);
	ClassDB::bind_method("get_global_variable_value", &ScriptBacktrace::get_global_variable_value);
	ClassDB::bind_method("get_local_variable_count", &ScriptBacktrace::get_local_variable_count);
	ClassDB::bind_method("get_local_variable_name", &ScriptBacktrace::get_local_variable_name);
	ClassDB::bind_method("get_local_variable_value", &ScriptBacktrace::get_local_variable_value);
	ClassDB::bind_method("get_member_variable_count", &ScriptBacktrace::get_member_variable_count);
	ClassDB::bind_method("get_member_variable_name", &ScriptBacktrace::get_member_variable_name);
	ClassDB::bind_method("get_member_variable_value", &ScriptBacktrace::get_member_variable_value);
	// The defaults belong to p_indent_all and p_indent_frames, in that order. They equal the
	// values to_string passes, so a script calling format without arguments gets the same text;
	// change both together.
	ClassDB::bind_method("format", &ScriptBacktrace::format, DEFVAL(0), DEFVAL(4));
}
