#pragma once

// Error reporting: the report functions every failed check calls, the error-handler registry,
// and the check forms expanded at call sites. Reports may come from any thread; the handler
// list is guarded by the process-wide recursive lock (`_global_lock`).
//
// Naming of the check forms: BASE[_V][_MSG | _EDMSG]
//   BASE     FAIL_IF_NULL(param), FAIL_IF(cond), CONTINUE_IF(cond), BREAK_IF(cond),
//            FAIL_INDEX(index, size), FAIL_UNSIGNED_INDEX(index, size), FAIL_ALWAYS(),
//            CRASH_IF(cond), CRASH_INDEX(index, size), CRASH_UNSIGNED_INDEX(index, size),
//            CRASH_NOW()
//   _V       returns the value given after the base arguments: FAIL_IF_V(cond, retval)
//            (only the FAIL_* forms, for functions with a result)
//   _MSG     adds an explanatory message as the last argument, a C string or a String:
//            FAIL_IF_V_MSG(cond, retval, msg)
//   _EDMSG   as _MSG, and also asks the editor to notify the user (editor-notify flag set)
// Reports that always print take the message as their only argument:
//   PRINT_ERROR(msg), PRINT_WARNING(msg), PRINT_ERROR_ONCE(msg), PRINT_WARNING_ONCE(msg)
//   and their _EDMSG forms (PRINT_ERROR_EDMSG(msg), ...); PRINT_DEPRECATED(),
//   PRINT_DEPRECATED_MSG(msg) (a warning, once per call site).
// CRASH_* print "FATAL: ..." reports, flush standard output and stop the process with a trap;
// they have _MSG forms but no _V or _EDMSG forms.

#include "core/typedefs.h"

class String;

// The kind of a report. The logger's error type uses the same values.
enum ErrorHandlerType : int {
	ERR_HANDLER_ERROR,
	ERR_HANDLER_WARNING,
	ERR_HANDLER_SCRIPT,
	ERR_HANDLER_SHADER,
};

// The name the fallback paths print for a kind ("ERROR", ..., "UNKNOWN ERROR" for others).
const char *_error_handler_type_string(ErrorHandlerType p_type);

// Called for every report with (user data, function, file, line, error, message,
// editor_notify, kind); function and file may be null.
typedef void (*ErrorHandlerFunc)(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type);

// One registered handler. Owned by whoever registers it; the registry only links it.
struct ErrorHandlerList {
	ErrorHandlerFunc handler = nullptr;
	void *user_data = nullptr;
	ErrorHandlerList *next = nullptr;
};

// Where a report goes first, before the handlers: the OS layer installs its printer when it is
// made (it adds script backtraces and hands the report to its loggers) and takes it out when it
// goes. A printer answers false when it could not print; the report then goes to standard
// error, as it does while no printer is installed. Function and file may be null.
typedef bool (*ErrorPrinter)(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type);
void set_error_printer(ErrorPrinter p_printer);

// One line of error text from a layer below printing (the RID allocators' leak reports). The
// printing layer installs its `print_error` here when it is linked in; until then the line
// goes to standard error.
typedef void (*ErrorLinePrinter)(const char *p_text);
void set_error_line_printer(ErrorLinePrinter p_printer);
void _err_print_line(const char *p_text);

// Links the node at the head of the list (unlinking it first if already present).
void add_error_handler(ErrorHandlerList *p_handler);
// Unlinks the node; a node that is not in the list is ignored.
void remove_error_handler(const ErrorHandlerList *p_handler);

// The central report. Function and file may be null.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// Without a message (an empty message is passed on).
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// String forms: convert to UTF-8 and call the central form. Defined with String (ustring.cpp).
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const char *p_message, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);

// Reports "Index <index_text> = <index> is out of bounds (<size_text> = <size>)." ("FATAL: " in
// front when fatal) as an error.
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const char *p_message = "", bool p_editor_notify = false, bool p_fatal = false);
// String form, defined with String (ustring.cpp).
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const String &p_message, bool p_editor_notify = false, bool p_fatal = false);

// Flushes the C library's standard output.
void _err_flush_stdout();

// Stops the process at once.
#define GENERATE_TRAP() __builtin_trap()

// Statement wrapper: `if (...) {...} else ((void)0)` so that every form is one statement that
// needs its trailing semicolon and never captures a following `else`.
#define _ERR_STATEMENT_END else((void)0)

// ---- FAIL_IF_NULL: "Parameter "P" is null." then return ----

#define FAIL_IF_NULL(m_param)                                                                                    \
	if (unlikely((m_param) == nullptr)) {                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.");          \
		return;                                                                                                  \
	}                                                                                                            \
	_ERR_STATEMENT_END
#define FAIL_IF_NULL_MSG(m_param, m_msg)                                                                         \
	if (unlikely((m_param) == nullptr)) {                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg);   \
		return;                                                                                                  \
	}                                                                                                            \
	_ERR_STATEMENT_END
#define FAIL_IF_NULL_EDMSG(m_param, m_msg)                                                                             \
	if (unlikely((m_param) == nullptr)) {                                                                              \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg, true);   \
		return;                                                                                                        \
	}                                                                                                                  \
	_ERR_STATEMENT_END
#define FAIL_IF_NULL_V(m_param, m_retval)                                                                        \
	if (unlikely((m_param) == nullptr)) {                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.");          \
		return m_retval;                                                                                         \
	}                                                                                                            \
	_ERR_STATEMENT_END
#define FAIL_IF_NULL_V_MSG(m_param, m_retval, m_msg)                                                             \
	if (unlikely((m_param) == nullptr)) {                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg);   \
		return m_retval;                                                                                         \
	}                                                                                                            \
	_ERR_STATEMENT_END
#define FAIL_IF_NULL_V_EDMSG(m_param, m_retval, m_msg)                                                                 \
	if (unlikely((m_param) == nullptr)) {                                                                              \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null.", m_msg, true);   \
		return m_retval;                                                                                               \
	}                                                                                                                  \
	_ERR_STATEMENT_END

// ---- FAIL_IF: "Condition "C" is true." then return ----

#define FAIL_IF(m_cond)                                                                                          \
	if (unlikely(m_cond)) {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true.");           \
		return;                                                                                                  \
	}                                                                                                            \
	_ERR_STATEMENT_END
#define FAIL_IF_MSG(m_cond, m_msg)                                                                               \
	if (unlikely(m_cond)) {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true.", m_msg);    \
		return;                                                                                                  \
	}                                                                                                            \
	_ERR_STATEMENT_END
#define FAIL_IF_EDMSG(m_cond, m_msg)                                                                                   \
	if (unlikely(m_cond)) {                                                                                            \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true.", m_msg, true);    \
		return;                                                                                                        \
	}                                                                                                                  \
	_ERR_STATEMENT_END
#define FAIL_IF_V(m_cond, m_retval)                                                                                                \
	if (unlikely(m_cond)) {                                                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval));  \
		return m_retval;                                                                                                           \
	}                                                                                                                              \
	_ERR_STATEMENT_END
#define FAIL_IF_V_MSG(m_cond, m_retval, m_msg)                                                                                            \
	if (unlikely(m_cond)) {                                                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval), m_msg);  \
		return m_retval;                                                                                                                  \
	}                                                                                                                                     \
	_ERR_STATEMENT_END
#define FAIL_IF_V_EDMSG(m_cond, m_retval, m_msg)                                                                                                \
	if (unlikely(m_cond)) {                                                                                                                     \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval), m_msg, true);  \
		return m_retval;                                                                                                                        \
	}                                                                                                                                           \
	_ERR_STATEMENT_END

// ---- CONTINUE_IF / BREAK_IF: skip the iteration / leave the loop ----

#define CONTINUE_IF(m_cond)                                                                                          \
	if (unlikely(m_cond)) {                                                                                          \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Continuing.");   \
		continue;                                                                                                    \
	}                                                                                                                \
	_ERR_STATEMENT_END
#define CONTINUE_IF_MSG(m_cond, m_msg)                                                                                      \
	if (unlikely(m_cond)) {                                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Continuing.", m_msg);   \
		continue;                                                                                                           \
	}                                                                                                                       \
	_ERR_STATEMENT_END
#define CONTINUE_IF_EDMSG(m_cond, m_msg)                                                                                          \
	if (unlikely(m_cond)) {                                                                                                       \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Continuing.", m_msg, true);   \
		continue;                                                                                                                 \
	}                                                                                                                             \
	_ERR_STATEMENT_END
#define BREAK_IF(m_cond)                                                                                           \
	if (unlikely(m_cond)) {                                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Breaking.");   \
		break;                                                                                                     \
	}                                                                                                              \
	_ERR_STATEMENT_END
#define BREAK_IF_MSG(m_cond, m_msg)                                                                                       \
	if (unlikely(m_cond)) {                                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Breaking.", m_msg);   \
		break;                                                                                                            \
	}                                                                                                                     \
	_ERR_STATEMENT_END
#define BREAK_IF_EDMSG(m_cond, m_msg)                                                                                           \
	if (unlikely(m_cond)) {                                                                                                     \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Breaking.", m_msg, true);   \
		break;                                                                                                                  \
	}                                                                                                                           \
	_ERR_STATEMENT_END

// ---- FAIL_INDEX: "Index I = i is out of bounds (S = s)." then return ----
// FAIL_INDEX fails for index < 0 or index >= size; FAIL_UNSIGNED_INDEX only for index >= size.

#define _ERR_INDEX_FAILS(m_index, m_size) unlikely((m_index) < 0 || (m_index) >= (m_size))
#define _ERR_UNSIGNED_INDEX_FAILS(m_index, m_size) unlikely((m_index) >= (m_size))

#define _ERR_FAIL_INDEX_IMPL(m_fails, m_index, m_size, m_msg, m_editor, m_return)                                        \
	if (m_fails(m_index, m_size)) {                                                                                        \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), m_msg, m_editor); \
		m_return;                                                                                                          \
	}                                                                                                                      \
	_ERR_STATEMENT_END

#define FAIL_INDEX(m_index, m_size) _ERR_FAIL_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, "", false, return)
#define FAIL_INDEX_MSG(m_index, m_size, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, m_msg, false, return)
#define FAIL_INDEX_EDMSG(m_index, m_size, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, m_msg, true, return)
#define FAIL_INDEX_V(m_index, m_size, m_retval) _ERR_FAIL_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, "", false, return m_retval)
#define FAIL_INDEX_V_MSG(m_index, m_size, m_retval, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, m_msg, false, return m_retval)
#define FAIL_INDEX_V_EDMSG(m_index, m_size, m_retval, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, m_msg, true, return m_retval)

#define FAIL_UNSIGNED_INDEX(m_index, m_size) _ERR_FAIL_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, "", false, return)
#define FAIL_UNSIGNED_INDEX_MSG(m_index, m_size, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, m_msg, false, return)
#define FAIL_UNSIGNED_INDEX_EDMSG(m_index, m_size, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, m_msg, true, return)
#define FAIL_UNSIGNED_INDEX_V(m_index, m_size, m_retval) _ERR_FAIL_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, "", false, return m_retval)
#define FAIL_UNSIGNED_INDEX_V_MSG(m_index, m_size, m_retval, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, m_msg, false, return m_retval)
#define FAIL_UNSIGNED_INDEX_V_EDMSG(m_index, m_size, m_retval, m_msg) _ERR_FAIL_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, m_msg, true, return m_retval)

// ---- FAIL_ALWAYS: "Method/function failed." then return ----

#define FAIL_ALWAYS()                                                                      \
	if (true) {                                                                            \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed.");     \
		return;                                                                            \
	}                                                                                      \
	_ERR_STATEMENT_END
#define FAIL_ALWAYS_MSG(m_msg)                                                                    \
	if (true) {                                                                                   \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed.", m_msg);     \
		return;                                                                                   \
	}                                                                                             \
	_ERR_STATEMENT_END
#define FAIL_ALWAYS_EDMSG(m_msg)                                                                        \
	if (true) {                                                                                         \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed.", m_msg, true);     \
		return;                                                                                         \
	}                                                                                                   \
	_ERR_STATEMENT_END
#define FAIL_ALWAYS_V(m_retval)                                                                                      \
	if (true) {                                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: " _STR(m_retval));    \
		return m_retval;                                                                                             \
	}                                                                                                                \
	_ERR_STATEMENT_END
#define FAIL_ALWAYS_V_MSG(m_retval, m_msg)                                                                                  \
	if (true) {                                                                                                             \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: " _STR(m_retval), m_msg);    \
		return m_retval;                                                                                                    \
	}                                                                                                                       \
	_ERR_STATEMENT_END
#define FAIL_ALWAYS_V_EDMSG(m_retval, m_msg)                                                                                      \
	if (true) {                                                                                                                   \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: " _STR(m_retval), m_msg, true);    \
		return m_retval;                                                                                                          \
	}                                                                                                                             \
	_ERR_STATEMENT_END

// ---- PRINT_ERROR / PRINT_WARNING: the message is the error text; execution continues ----

#define PRINT_ERROR(m_msg) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg)
#define PRINT_ERROR_EDMSG(m_msg) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg, true)
#define PRINT_WARNING(m_msg) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg, false, ERR_HANDLER_WARNING)
#define PRINT_WARNING_EDMSG(m_msg) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg, true, ERR_HANDLER_WARNING)

// Once per call site: the site's static flag is tested and set, then the report is made.
#define _ERR_ONCE(m_report)                                                     \
	if (true) {                                                                 \
		static bool warning_shown = false;                                      \
		if (unlikely(!__atomic_exchange_n(&warning_shown, true, __ATOMIC_RELAXED))) { \
			m_report;                                                           \
		}                                                                       \
	}                                                                           \
	_ERR_STATEMENT_END

#define PRINT_ERROR_ONCE(m_msg) _ERR_ONCE(PRINT_ERROR(m_msg))
#define PRINT_ERROR_ONCE_EDMSG(m_msg) _ERR_ONCE(PRINT_ERROR_EDMSG(m_msg))
#define PRINT_WARNING_ONCE(m_msg) _ERR_ONCE(PRINT_WARNING(m_msg))
#define PRINT_WARNING_ONCE_EDMSG(m_msg) _ERR_ONCE(PRINT_WARNING_EDMSG(m_msg))

// A deprecated method was called (a warning, once per call site).
#define PRINT_DEPRECATED() \
	_ERR_ONCE(_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", false, ERR_HANDLER_WARNING))
#define PRINT_DEPRECATED_MSG(m_msg) \
	_ERR_ONCE(_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", m_msg, false, ERR_HANDLER_WARNING))

// ---- CRASH_*: "FATAL: ..." report, flush standard output, trap ----

#define CRASH_IF(m_cond)                                                                                       \
	if (unlikely(m_cond)) {                                                                                    \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"" _STR(m_cond) "\" is true.");  \
		_err_flush_stdout();                                                                                   \
		GENERATE_TRAP();                                                                                       \
	}                                                                                                          \
	_ERR_STATEMENT_END
#define CRASH_IF_MSG(m_cond, m_msg)                                                                                   \
	if (unlikely(m_cond)) {                                                                                           \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"" _STR(m_cond) "\" is true.", m_msg); \
		_err_flush_stdout();                                                                                          \
		GENERATE_TRAP();                                                                                              \
	}                                                                                                                 \
	_ERR_STATEMENT_END

#define _ERR_CRASH_INDEX_IMPL(m_fails, m_index, m_size, m_msg)                                                                     \
	if (m_fails(m_index, m_size)) {                                                                                                 \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, _STR(m_index), _STR(m_size), m_msg, false, true); \
		_err_flush_stdout();                                                                                                        \
		GENERATE_TRAP();                                                                                                            \
	}                                                                                                                               \
	_ERR_STATEMENT_END

#define CRASH_INDEX(m_index, m_size) _ERR_CRASH_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, "")
#define CRASH_INDEX_MSG(m_index, m_size, m_msg) _ERR_CRASH_INDEX_IMPL(_ERR_INDEX_FAILS, m_index, m_size, m_msg)
#define CRASH_UNSIGNED_INDEX(m_index, m_size) _ERR_CRASH_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, "")
#define CRASH_UNSIGNED_INDEX_MSG(m_index, m_size, m_msg) _ERR_CRASH_INDEX_IMPL(_ERR_UNSIGNED_INDEX_FAILS, m_index, m_size, m_msg)

#define CRASH_NOW()                                                                             \
	if (true) {                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method/function failed.");   \
		_err_flush_stdout();                                                                    \
		GENERATE_TRAP();                                                                        \
	}                                                                                           \
	_ERR_STATEMENT_END
#define CRASH_NOW_MSG(m_msg)                                                                           \
	if (true) {                                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method/function failed.", m_msg);   \
		_err_flush_stdout();                                                                           \
		GENERATE_TRAP();                                                                               \
	}                                                                                                  \
	_ERR_STATEMENT_END
