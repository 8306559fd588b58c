/*
 * Formats printf-style messages and error reports and sends them to the standard streams, to a log
 * file, or to a list of other loggers. logf and logf_error turn their variable arguments into a
 * va_list for the virtual logv, where each sink does its writing. The base log_error is built from
 * logf_error calls, so a sink that implements logv gets error reports as well. The CoreGlobals
 * switches are read again for every message, so printing can be turned on or off while loggers
 * exist. The file logger rotates and opens its file while it is constructed, before a message can
 * reach it.
 */
#include "core/io/logger.h"

#include "core/core_globals.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/os/memory.h"
#include "core/os/time.h"
#include "core/templates/rb_set.h"
#include "modules/regex/regex.h"

#include <cstdio>

/*************************************************************************/
/*  Logger                                                               */
/*************************************************************************/

bool Logger::should_log(bool p_err) {
	// Each kind of message looks at its own switch alone: turning off normal lines leaves errors
	// printing, and the reverse.
	return (p_err && CoreGlobals::print_error_enabled) || (!p_err && CoreGlobals::print_line_enabled);
}

void Logger::set_flush_stdout_on_print(bool p_flush) {
	// The flag is static, so one call changes the flushing of every logger in the process.
	_flush_stdout_on_print = p_flush;
}

// The switch has no default case, so compilers can warn when an ErrorType is added without a name.
// The return after it serves integer values cast to the enum that match no enumerator.
static const char *_error_type_name(Logger::ErrorType p_type) {
	switch (p_type) {
		case Logger::ERR_ERROR:
			return "ERROR";
		case Logger::ERR_WARNING:
			return "WARNING";
		case Logger::ERR_SCRIPT:
			return "SCRIPT ERROR";
		case Logger::ERR_SHADER:
			return "SHADER ERROR";
	}
	return "UNKNOWN ERROR";
}

// Goes through logf_error, and so through the sink's own logv, once per line of the report and
// once per backtrace. The report is therefore several messages, and output from another thread can
// land between them.
void Logger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	UNUSED(p_editor_notify);
	if (!CoreGlobals::print_error_enabled) {
		return;
	}

	// A null or empty rationale falls back to the text of the failed code, so the first line has
	// something to show after the kind.
	const char *details = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	logf_error("%s: %s\n", _error_type_name(p_type), details);
	logf_error("   at: %s (%s:%i)\n", p_function, p_file, p_line);

	for (int64_t i = 0; i < p_script_backtraces.size(); i++) {
		const Ref<ScriptBacktrace> &backtrace = p_script_backtraces[i];
		if (backtrace.is_valid() && !backtrace->is_empty()) {
			// The text is passed as an argument to "%s", so percent signs in it are not read as
			// conversions. The temporary from utf8() lives until the end of the full statement,
			// which keeps the pointer valid during the call.
			logf_error("%s\n", backtrace->format(3, 4).utf8().get_data());
		}
	}
}

void Logger::logf(const char *p_format, ...) {
	if (!should_log(false)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	// logv may consume argp, so the list is not used again here; va_end must still run in this
	// function, which called va_start.
	logv(p_format, argp, false);
	va_end(argp);
}

void Logger::logf_error(const char *p_format, ...) {
	if (!should_log(true)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, true);
	va_end(argp);
}

/*************************************************************************/
/*  StdLogger                                                            */
/*************************************************************************/

void StdLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	// Tested again although logf has done so, because logv is also called directly, for example by
	// CompositeLogger.
	if (!should_log(p_err)) {
		return;
	}
	// No flush on the error path: the C standard says that standard error is not fully buffered
	// when it is opened, unlike standard output.
	if (p_err) {
		vfprintf(stderr, p_format, p_list);
	} else {
		vprintf(p_format, p_list);
		if (_flush_stdout_on_print) {
			fflush(stdout);
		}
	}
}

/*************************************************************************/
/*  RotatedFileLogger                                                    */
/*************************************************************************/

// An escape character, "[", any digits and semicolons, and one letter: the terminal escape
// sequences that rich printing adds.
static const char32_t _escape_pattern[] = U"\x1b\\[((?:\\d|;)*)([a-zA-Z])";

// The path and the limit must be set before rotate_file, which reads both. A limit below 1 becomes
// 1, which means the current log and no backups. The filter must be compiled before the first
// logv, which uses it without a check.
RotatedFileLogger::RotatedFileLogger(const String &p_base_path, int p_max_files) :
		base_path(p_base_path.simplify_path()),
		kept_file_count(MAX(1, p_max_files)) {
	rotate_file();

	escape_filter.instantiate();
	// Lives as long as the logger, which may outlive the object registry's leak check.
	escape_filter->detach_from_objectdb();
	escape_filter->compile(String(_escape_pattern));
}

RotatedFileLogger::~RotatedFileLogger() {
	escape_filter.unref();
	file.unref();
}

static bool _is_digit(char32_t p_char) {
	return p_char >= '0' && p_char <= '9';
}

// Whether `p_name` is a backup name that rotation makes for a log whose file name is
// `p_basename` (+ "." + `p_extension` when there is one): the base name, then the date and
// time "YYYY-MM-DDTHH.MM.SS" (four or more year digits), then the extension.
static bool _is_backup_name(const String &p_name, const String &p_basename, const String &p_extension) {
	// For "game2024-05-01T13.45.07.log" with base name "game" and extension "log", the prefix and
	// ".log" are cut off, leaving a stamp of 19 characters. The tail takes 15 of them, so the year
	// has 4 and the name is accepted.
	if (!p_name.begins_with(p_basename)) {
		return false;
	}
	String stamp = p_name.substr(p_basename.length());
	if (!p_extension.is_empty()) {
		const String suffix = "." + p_extension;
		if (!stamp.ends_with(suffix)) {
			return false;
		}
		stamp = stamp.substr(0, stamp.length() - suffix.length());
	}

	// The part after the year: "-MM-DDTHH.MM.SS", 'd' for a digit.
	static const char *tail = "-dd-ddTdd.dd.dd";
	const int tail_len = int(strlen(tail));
	const int year_len = stamp.length() - tail_len;
	// Also stops short names before they are indexed: "game_notes.log" leaves "_notes", 6 - 15 =
	// -9, and is refused.
	if (year_len < 4) {
		return false;
	}
	for (int i = 0; i < year_len; i++) {
		if (!_is_digit(stamp[i])) {
			return false;
		}
	}
	for (int i = 0; i < tail_len; i++) {
		const char32_t c = stamp[year_len + i];
		if (tail[i] == 'd' ? !_is_digit(c) : c != char32_t(tail[i])) {
			return false;
		}
	}
	return true;
}

// Keeps the newest kept_file_count - 1 backups, since the current log takes one place. rotate_file
// calls it when that limit is above 1.
void RotatedFileLogger::clear_old_backups() {
	const int max_backups = kept_file_count - 1;
	const String basename = base_path.get_file().get_basename();
	const String extension = base_path.get_extension();

	Ref<DirAccess> da = DirAccess::open(base_path.get_base_dir());
	if (da.is_null()) {
		return;
	}

	// Only names this logger made count: other files that merely share the base name (notes,
	// another program's logs) are never deleted.
	RBSet<String> backups;
	da->list_dir_begin();
	String name = da->get_next();
	while (!name.is_empty()) {
		if (!da->current_is_dir() && _is_backup_name(name, basename, extension)) {
			backups.insert(name);
		}
		name = da->get_next();
	}
	da->list_dir_end();

	// Signed on purpose: with fewer backups than allowed the result is negative and the loop does
	// nothing. With 5 files kept and 6 backups found, 6 - 4 = 2 are removed. The set is sorted by
	// name, and equal prefixes with fixed-width stamps make name order the same as time order, so
	// the front holds the oldest.
	int excess = int(backups.size()) - max_backups;
	for (RBSet<String>::Element *e = backups.front(); e && excess > 0; e = e->next(), excess--) {
		da->remove(e->get());
	}
}

void RotatedFileLogger::rotate_file() {
	// Gives up this logger's hold on the file before the same path is copied and opened again.
	file.unref();

	if (FileAccess::exists(base_path)) {
		if (kept_file_count > 1) {
			String timestamp;
			if (Time::get_singleton()) {
				// Colons are not allowed in Windows file names, so "13:45:07" becomes "13.45.07".
				// The result must keep the shape that _is_backup_name tests, or old backups would
				// no longer be found.
				timestamp = Time::get_singleton()->get_datetime_string_from_system().replace(":", ".");
			}
			String backup_name = base_path.get_basename() + timestamp;
			const String extension = base_path.get_extension();
			if (!extension.is_empty()) {
				backup_name += "." + extension;
			}

			Ref<DirAccess> da = DirAccess::open(base_path.get_base_dir());
			// Without a time stamp the backup name would equal base_path and the log would be
			// copied onto itself, so no copy is made then.
			if (da.is_valid() && !timestamp.is_empty()) {
				da->copy(base_path, backup_name);
			}
			// Runs after the copy, so that the backup just made is counted against the limit.
			clear_old_backups();
		}
	} else {
		// With no earlier log the directory may be missing too, and opening a file for writing
		// does not create it.
		Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_USERDATA);
		if (da.is_valid()) {
			da->make_dir_recursive(base_path.get_base_dir());
		}
	}

	// Opening for writing empties an existing log, which is why the copy has to come first. If it
	// fails, file stays null and logv drops its messages.
	file = FileAccess::open(base_path, FileAccess::WRITE);
	if (file.is_valid()) {
		// Lives as long as the logger, which may outlive the object registry's leak check.
		file->detach_from_objectdb();
	}
}

void RotatedFileLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err) || file.is_null()) {
		return;
	}

	const int static_buf_size = 512;
	char static_buf[static_buf_size];
	char *buf = static_buf;

	// The list is read twice when the message needs the heap: the first pass reads a copy.
	va_list list_copy;
	va_copy(list_copy, p_list);
	// vsnprintf returns the full length without the terminator even when it had to cut the text. A
	// length of 511 fits the 512-byte buffer; 512 does not, and takes a heap block of 513 bytes.
	const int len = vsnprintf(buf, static_buf_size, p_format, list_copy);
	va_end(list_copy);
	if (len < 0) {
		return;
	}
	if (len >= static_buf_size) {
		buf = static_cast<char *>(Memory::alloc_static(size_t(len) + 1));
		if (!buf) {
			return;
		}
		// This second pass reads p_list itself, so a caller must not use its list again after
		// logv.
		vsnprintf(buf, size_t(len) + 1, p_format, p_list);
	}

	const String text = String::utf8(buf, len);
	// The whole message goes out in one store_string call, after the filter has removed every
	// escape sequence from it.
	file->store_string(escape_filter->sub(text, "", true));

	if (buf != static_buf) {
		Memory::free_static(buf);
	}

	if (p_err || _flush_stdout_on_print) {
		file->flush();
	}
}

/*************************************************************************/
/*  CompositeLogger                                                      */
/*************************************************************************/

CompositeLogger::CompositeLogger(const Vector<Logger *> &p_loggers) :
		loggers(p_loggers) {
}

// Deletes the loggers, so each pointer handed over must come from memnew, must not be null and
// must be added once.
CompositeLogger::~CompositeLogger() {
	for (int64_t i = 0; i < loggers.size(); i++) {
		memdelete(loggers[i]);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	loggers.push_back(p_logger);
}

void CompositeLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	for (int64_t i = 0; i < loggers.size(); i++) {
		va_list list_copy;
		// A logger uses up the list it is given, so each one gets a fresh copy; sharing p_list
		// would give the second logger garbage.
		va_copy(list_copy, p_list);
		loggers[i]->logv(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

// Forwards the report whole instead of using the base version, which would split it into logv
// lines here. Each logger can then apply its own log_error.
void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	if (!should_log(true)) {
		return;
	}
	for (int64_t i = 0; i < loggers.size(); i++) {
		loggers[i]->log_error(p_function, p_file, p_line, p_code, p_rationale, p_editor_notify, p_type, p_script_backtraces);
	}
}
