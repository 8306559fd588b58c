#include "core/object/script_language.h"

#include "core/string/ustring.h"

String ScriptBacktrace::format(int p_indent_all, int p_indent_frames) const {
	(void)p_indent_all;
	(void)p_indent_frames;
	return String();
}

bool ScriptBacktrace::is_empty() const {
	return get_frame_count() == 0;
}

Vector<Ref<ScriptBacktrace>> ScriptServer::capture_script_backtraces(bool p_include_variables) {
	(void)p_include_variables;
	return Vector<Ref<ScriptBacktrace>>();
}
