#pragma once

// UnixTerminalLogger: the first logger of the POSIX OS layer. Plain messages go to standard
// output and standard error as StdLogger writes them; an error report goes to standard error
// as a label line and an "at:" line indented so that "at:" stands under the message, plus each
// non-empty script backtrace. ANSI colours are added only when standard output is a terminal,
// so output redirected to a file stays plain.
// Stateless and lock-free: each line is one write, so reports from several threads may
// interleave between lines but not within one.

#include "core/io/logger.h"

class UnixTerminalLogger : public StdLogger {
public:
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify = false, ErrorType p_type = ERR_ERROR, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces = {}) override;

protected:
	/// Whether standard output is a terminal (colours are written only then).
	virtual bool _stdout_is_terminal() const;
};
