/*
 * Turns an error report into formatted lines for the error stream. The report type picks a label
 * and colours, and the label's length sets the indentation below it. Without a terminal the escape
 * strings become empty, so the same formats serve both cases.
 */
#include "drivers/unix/unix_terminal_logger.h"

#include "core/object/script_language.h"
#include "core/string/ustring.h"

#include <cstring>
#include <unistd.h>

namespace {

struct TerminalReportStyle {
	const char *label;
	const char *bold_color;
	const char *text_color;
};

TerminalReportStyle terminal_report_style(Logger::ErrorType p_type) {
	switch (p_type) {
		case Logger::ERR_ERROR:
			return { "ERROR", "\E[1;31m", "\E[0;91m" };
		case Logger::ERR_WARNING:
			return { "WARNING", "\E[1;33m", "\E[0;93m" };
		case Logger::ERR_SCRIPT:
			return { "SCRIPT ERROR", "\E[1;35m", "\E[0;95m" };
		case Logger::ERR_SHADER:
			return { "SHADER ERROR", "\E[1;36m", "\E[0;96m" };
		default:
			return { "UNKNOWN ERROR", "\E[1;31m", "\E[0;91m" };
	}
}

} // namespace

bool UnixTerminalLogger::_stdout_is_terminal() const {
	return isatty(STDOUT_FILENO) == 1;
}

void UnixTerminalLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	UNUSED(p_editor_notify);
	if (!should_log(true)) {
		return;
	}

	// A null or empty rationale falls back to the code text.
	const char *message = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	TerminalReportStyle style = terminal_report_style(p_type);
	const bool colored = _stdout_is_terminal();
	const char *gray = colored ? "\E[0;90m" : "";
	const char *reset = colored ? "\E[0m" : "";
	if (!colored) {
		style.bold_color = "";
		style.text_color = "";
	}
	// "at:" lines up with the first character after the label, its colon and the space.
	const int indent_length = int(strlen(style.label)) + 2 - 4;
	// Label length less 2 must stay within 0 to 15 to leave a terminator; "UNKNOWN ERROR" gives
	// 11. "ERROR" gives 3, and "at: " then puts the function name in column 7, under the message.
	char indent[16] = {};
	memset(indent, ' ', size_t(indent_length));

	// Needs no reset, as the next line's gray replaces this colour.
	logf_error("%s%s:%s %s\n", style.bold_color, style.label, style.text_color, message);
	logf_error("%s%sat: %s (%s:%i)%s\n", gray, indent, p_function, p_file, p_line, reset);

	for (int64_t i = 0; i < p_script_backtraces.size(); i++) {
		const Ref<ScriptBacktrace> &backtrace = p_script_backtraces[i];
		if (backtrace.is_valid() && !backtrace->is_empty()) {
			// The temporary UTF-8 buffer lives until this call returns.
			logf_error("%s%s%s\n", gray, backtrace->format(indent_length, 4).utf8().get_data(), reset);
		}
	}
}
