/*
 * Sends each error report to a printer and then to a list of handlers. The installed printer goes
 * first, with standard error as the fallback when there is none or it returns false; the handlers
 * then run, newest first, under the global lock. A per-thread flag sends a report raised during
 * another one straight to standard error, which prevents endless recursion. The printers are
 * atomic pointers, while the handler list relies on the lock.
 */
#include "core/errors/error_macros.h"

#include "core/core_globals.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

// The nodes belong to the callers and are linked in place, so a node must stay alive until it is
// removed.
static ErrorHandlerList *error_handler_list = nullptr;
// Installed and removed while other threads may be reporting.
static std::atomic<ErrorPrinter> error_printer = nullptr;
static std::atomic<ErrorLinePrinter> error_line_printer = nullptr;
// Set while this thread prints a report; a report raised meanwhile takes the short path.
static thread_local bool is_printing_error = false;

const char *_error_handler_type_string(ErrorHandlerType p_type) {
	switch (p_type) {
		case ERR_HANDLER_ERROR:
			return "ERROR";
		case ERR_HANDLER_WARNING:
			return "WARNING";
		case ERR_HANDLER_SCRIPT:
			return "SCRIPT ERROR";
		case ERR_HANDLER_SHADER:
			return "SHADER ERROR";
	}
	return "UNKNOWN ERROR";
}

// The caller holds the global lock. The node is matched by address, and one that is not in the
// list changes nothing.
static void _unlink_error_handler(const ErrorHandlerList *p_handler) {
	ErrorHandlerList *prev = nullptr;
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				error_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
}

void set_error_printer(ErrorPrinter p_printer) {
	error_printer.store(p_printer, std::memory_order_release);
}

void set_error_line_printer(ErrorLinePrinter p_printer) {
	error_line_printer.store(p_printer, std::memory_order_release);
}

void _err_print_line(const char *p_text) {
	// Loads the pointer once, so the test and the call use the same printer even if another thread
	// replaces it in between.
	if (ErrorLinePrinter printer = error_line_printer.load(std::memory_order_acquire)) {
		printer(p_text);
	} else {
		fprintf(stderr, "%s\n", p_text);
	}
}

void add_error_handler(ErrorHandlerList *p_handler) {
	// A node is never in the list twice: take it out first.
	remove_error_handler(p_handler);

	_global_lock();
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
	_global_unlock();
}

void remove_error_handler(const ErrorHandlerList *p_handler) {
	_global_lock();
	_unlink_error_handler(p_handler);
	_global_unlock();
}

// The two-line report written straight to standard error.
static void _print_fallback_report(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type) {
	// A non-empty message is printed in place of the error text, not next to it.
	const char *details = (p_message && p_message[0] != '\0') ? p_message : p_error;
	fprintf(stderr, "%s: %s\n", _error_handler_type_string(p_type), details);
	if (p_function && p_file) {
		fprintf(stderr, "   at: %s (%s:%i)\n", p_function, p_file, p_line);
	}
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	if (is_printing_error) {
		fprintf(stderr, "While attempting to print an error, another error was printed:\n");
		_print_fallback_report(p_function, p_file, p_line, p_error, p_message, p_type);
		return;
	}

	// Stays set while the handlers run too, so a report raised by a handler on this thread does
	// not enter the list again.
	is_printing_error = true;

	const ErrorPrinter printer = error_printer.load(std::memory_order_acquire);
	if (!printer || !printer(p_function, p_file, p_line, p_error, p_message, p_editor_notify, p_type)) {
		// Before the OS layer exists or after it is gone.
		_print_fallback_report(p_function, p_file, p_line, p_error, p_message, p_type);
	}

	// The lock is recursive, so a handler may call code that takes it again on this thread. Other
	// threads wait here with their reports.
	_global_lock();
	for (ErrorHandlerList *l = error_handler_list; l; l = l->next) {
		l->handler(l->user_data, p_function, p_file, p_line, p_error, p_message, p_editor_notify, p_type);
	}
	_global_unlock();

	is_printing_error = false;
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, bool p_editor_notify, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error, "", p_editor_notify, p_type);
}

void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const char *p_message, bool p_editor_notify, bool p_fatal) {
	// Fixed buffer: the report must not allocate. Long expression texts are cut.
	char text[1024];
	// Index 5 with size 3 and the texts "i" and "count" gives "Index i = 5 is out of bounds (count
	// = 3)." p_fatal only adds the prefix; nothing here stops the program.
	snprintf(text, sizeof(text), "%sIndex %s = %" PRId64 " is out of bounds (%s = %" PRId64 ").", p_fatal ? "FATAL: " : "", p_index_str, p_index, p_size_str, p_size);
	_err_print_error(p_function, p_file, p_line, text, p_message, p_editor_notify, ERR_HANDLER_ERROR);
}

void _err_flush_stdout() {
	fflush(stdout);
}
