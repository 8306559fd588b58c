#include "core/os/os.h"

#include "core/core_globals.h"
#include "core/io/logger.h"
#include "core/object/script_language.h"
#include "core/os/memory.h"
#include "core/string/ustring.h"
#include "core/variant/dictionary.h"

#include <ctime>

// Reports go to the OS object with the script backtraces of the reporting thread.
static bool _print_error_through_os(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	OS *os = OS::get_singleton();
	if (!os) {
		return false;
	}
	const Vector<Ref<ScriptBacktrace>> backtraces = ScriptServer::capture_script_backtraces(false);
	os->print_error(p_function, p_file, p_line, p_error, p_message, p_editor_notify, p_type, backtraces);
	return true;
}

OS::OS() {
	singleton = this;
	set_error_printer(&_print_error_through_os);
	CoreGlobals::print_verbose_enabled = verbose_stdout;
}

OS::~OS() {
	_set_logger(nullptr);
	if (singleton == this) {
		set_error_printer(nullptr);
		CoreGlobals::print_verbose_enabled = false;
		singleton = nullptr;
	}
}

void OS::set_verbose_stdout(bool p_enabled) {
	verbose_stdout = p_enabled;
	if (singleton == this) {
		CoreGlobals::print_verbose_enabled = p_enabled;
	}
}

void OS::_set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	if (!logger) {
		Vector<Logger *> loggers;
		loggers.push_back(p_logger);
		logger = memnew(CompositeLogger(loggers));
	} else {
		logger->add_logger(p_logger);
	}
}

void OS::_logv(const char *p_format, va_list p_list, bool p_err) {
	if (logger) {
		logger->logv(p_format, p_list, p_err);
	}
}

void OS::_log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorHandlerType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	if (logger) {
		logger->log_error(p_function, p_file, p_line, p_code, p_rationale, p_editor_notify, Logger::ErrorType(p_type), p_script_backtraces);
	}
}

void OS::_printv(const char *p_format, va_list p_list, bool p_err) {
	if (p_err ? stderr_enabled : stdout_enabled) {
		_logv(p_format, p_list, p_err);
	}
}

void OS::print(const char *p_format, ...) {
	va_list args;
	va_start(args, p_format);
	_printv(p_format, args, false);
	va_end(args);
}

void OS::print_rich(const char *p_format, ...) {
	va_list args;
	va_start(args, p_format);
	_printv(p_format, args, false);
	va_end(args);
}

void OS::printerr(const char *p_format, ...) {
	va_list args;
	va_start(args, p_format);
	_printv(p_format, args, true);
	va_end(args);
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, bool p_editor_notify, ErrorHandlerType p_type, const Vector<Ref<ScriptBacktrace>> &p_script_backtraces) {
	if (!stderr_enabled) {
		return;
	}
	_log_error(p_function, p_file, p_line, p_code, p_rationale, p_editor_notify, p_type, p_script_backtraces);
}

Vector<uint8_t> OS::string_to_multibyte(const String &p_encoding, const String &p_string) const {
	UNUSED(p_encoding);
	UNUSED(p_string);
	return Vector<uint8_t>();
}

OS::DateTime OS::get_datetime(bool p_utc) const {
	const time_t now = time(nullptr);
	struct tm parts = {};
	if (p_utc) {
		gmtime_r(&now, &parts);
	} else {
		localtime_r(&now, &parts);
	}
	DateTime dt;
	dt.year = int64_t(parts.tm_year) + 1900;
	dt.month = Month(parts.tm_mon + 1);
	dt.day = uint8_t(parts.tm_mday);
	dt.weekday = Weekday(parts.tm_wday);
	dt.hour = uint8_t(parts.tm_hour);
	dt.minute = uint8_t(parts.tm_min);
	// A leap second (60) reads as the last second of its minute.
	dt.second = uint8_t(MIN(parts.tm_sec, 59));
	dt.dst = parts.tm_isdst > 0;
	return dt;
}

OS::TimeZoneInfo OS::get_time_zone_info() const {
	return TimeZoneInfo();
}

String OS::get_user_data_dir() const {
	return ".";
}

String OS::get_temp_path() const {
	return ".";
}

double OS::get_unix_time() const {
	return 0.0;
}

uint64_t OS::get_ticks_usec() const {
	return 0;
}

Error OS::execute(const String &p_path, const List<String> &p_arguments, String *r_pipe, int *r_exitcode, bool read_stderr, Mutex *p_pipe_mutex, bool p_open_console) {
	UNUSED(p_path);
	UNUSED(p_arguments);
	UNUSED(r_pipe);
	UNUSED(r_exitcode);
	UNUSED(read_stderr);
	UNUSED(p_pipe_mutex);
	UNUSED(p_open_console);
	return ERR_UNAVAILABLE;
}

Dictionary OS::execute_with_pipe(const String &p_path, const List<String> &p_arguments, bool p_blocking) {
	UNUSED(p_path);
	UNUSED(p_arguments);
	UNUSED(p_blocking);
	return Dictionary();
}

Error OS::create_process(const String &p_path, const List<String> &p_arguments, ProcessID *r_child_id, bool p_open_console) {
	UNUSED(p_path);
	UNUSED(p_arguments);
	UNUSED(r_child_id);
	UNUSED(p_open_console);
	return ERR_UNAVAILABLE;
}

Error OS::kill(const ProcessID &p_pid) {
	UNUSED(p_pid);
	return ERR_UNAVAILABLE;
}

int OS::get_process_id() const {
	return -1;
}

bool OS::is_process_running(const ProcessID &p_pid) const {
	UNUSED(p_pid);
	return false;
}

int OS::get_process_exit_code(const ProcessID &p_pid) const {
	UNUSED(p_pid);
	return -1;
}

uint64_t OS::get_static_memory_usage() const {
	return Memory::get_mem_usage();
}

uint64_t OS::get_static_memory_peak_usage() const {
	return Memory::get_mem_max_usage();
}
