#pragma once

// Loggers: the sinks behind OS::print, OS::print_rich, OS::printerr and OS::print_error, so
// behind every printed line and every error report. The OS owns one CompositeLogger that owns
// the loggers it forwards to (standard streams, the rotating log file, loggers from scripts).
// Loggers are called from whatever thread prints and take no lock of their own: StdLogger
// relies on the C library's stream locking, RotatedFileLogger writes each message whole.

#include "core/object/ref_counted.h"
#include "core/object/script_language.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include <cstdarg>

class FileAccess;
class RegEx;

class Logger {
protected:
	/// Whether a message of this kind is printed at all (CoreGlobals::print_error_enabled for
	/// errors, CoreGlobals::print_line_enabled for the rest).
	bool should_log(bool p_err);

	static inline bool _flush_stdout_on_print = true;

public:
	/// The kind of an error report; the values of ErrorHandlerType.
	enum ErrorType : int {
		ERR_ERROR,
		ERR_WARNING,
		ERR_SCRIPT,
		ERR_SHADER,
	};

	/// Whether normal messages are flushed at once (errors always are).
	static void set_flush_stdout_on_print(bool p_flush);

	/// Writes a printf-style message; `p_err` tells an error stream from a normal one.
	virtual void logv(const char *p_format, va_list p_list, bool p_err) __attribute__((format(printf, 2, 0))) = 0;
	/// Writes an error report: "<KIND>: <rationale or code>", "   at: <function> (<file>:<line>)"
	/// and each non-empty script backtrace.
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify = false, ErrorType p_type = ERR_ERROR, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces = {});

	/// `logv` with err clear / set, from variable arguments.
	void logf(const char *p_format, ...) __attribute__((format(printf, 2, 3)));
	void logf_error(const char *p_format, ...) __attribute__((format(printf, 2, 3)));

	virtual ~Logger() {}
};

// Normal messages to standard output (flushed when _flush_stdout_on_print), errors to
// standard error.
class StdLogger : public Logger {
public:
	void logv(const char *p_format, va_list p_list, bool p_err) override __attribute__((format(printf, 2, 0)));
};

// Writes to a log file made anew at start; the previous run's log is kept as a dated backup
// ("logs/game.log" -> "logs/game2024-05-01T13.45.07.log") and only the newest backups are kept,
// so that at most `p_max_files` files (the current one included) stay. Terminal escape
// sequences are removed from the text. Errors are flushed at once; normal messages only when
// _flush_stdout_on_print is set.
class RotatedFileLogger : public Logger {
	String base_path;
	int kept_file_count;
	Ref<FileAccess> file;
	Ref<RegEx> escape_filter;

	void clear_old_backups();
	void rotate_file();

public:
	explicit RotatedFileLogger(const String &p_base_path, int p_max_files);
	~RotatedFileLogger() override;

	void logv(const char *p_format, va_list p_list, bool p_err) override __attribute__((format(printf, 2, 0)));
};

// Forwards every message to each of its loggers, in the order they were added. Owns them.
class CompositeLogger : public Logger {
	Vector<Logger *> loggers;

public:
	explicit CompositeLogger(const Vector<Logger *> &p_loggers);
	~CompositeLogger() override;

	/// Appends a logger; the composite owns it from then on.
	void add_logger(Logger *p_logger);

	void logv(const char *p_format, va_list p_list, bool p_err) override __attribute__((format(printf, 2, 0)));
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify = false, ErrorType p_type = ERR_ERROR, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces = {}) override;
};
