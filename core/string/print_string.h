#pragma once

// Printing: lines, rich lines (bracket tags turned into terminal escapes), raw text and error
// lines go to the operating system's loggers and then to every registered print handler.
// Any thread may print. The handler list is guarded by the process-wide recursive lock, held
// while the handlers run; a print made inside a print on the same thread goes straight to the
// C library's standard streams instead.

#include "core/core_globals.h"
#include "core/string/ustring.h"
#include "core/variant/variant.h"

// Called for every printed line with (user data, text, error flag, rich flag).
typedef void (*PrintHandlerFunc)(void *p_user_data, const String &p_string, bool p_error, bool p_rich);

// One registered print handler. Owned by whoever registers it; the registry only links it.
struct PrintHandlerList {
	PrintHandlerFunc handler = nullptr;
	void *user_data = nullptr;
	PrintHandlerList *next = nullptr;
};

/// Links the node at the head of the list (a node added twice is linked twice).
void add_print_handler(PrintHandlerList *p_handler);
/// Unlinks the first occurrence; a node that is not in the list is reported.
void remove_print_handler(const PrintHandlerList *p_handler);

/// A normal line (gated by CoreGlobals::print_line_enabled).
void __print_line(const String &p_string);
/// A rich line: tags become terminal escapes for the loggers; handlers get the text as written.
void __print_line_rich(const String &p_string);
/// The text without a newline, to the loggers only (not gated, no handlers).
void print_raw(const String &p_string);
/// An error line (gated by CoreGlobals::print_error_enabled).
void print_error(const String &p_string);
/// The text a rich line is written with: tags turned into terminal escapes, reset at the end.
String _rich_text_to_terminal(const String &p_string);

/// The values' texts (the Variant text form) joined by single spaces; "" for none.
String stringify_variants(const Span<Variant> &p_vars);

/// Prints its arguments, each wrapped in a Variant, joined by single spaces as one line.
template <typename... Args>
void print_line(const Variant &p_var, const Args &...p_args) {
	const Variant vars[sizeof...(p_args) + 1] = { p_var, Variant(p_args)... };
	__print_line(stringify_variants(Span<Variant>(vars, sizeof...(p_args) + 1)));
}

/// Prints its arguments, each wrapped in a Variant, joined by single spaces as one rich line.
template <typename... Args>
void print_rich(const Variant &p_var, const Args &...p_args) {
	const Variant vars[sizeof...(p_args) + 1] = { p_var, Variant(p_args)... };
	__print_line_rich(stringify_variants(Span<Variant>(vars, sizeof...(p_args) + 1)));
}

/// A line printed only when verbose output is on; the arguments are not evaluated otherwise.
#define print_verbose(m_text)              \
	{                                      \
		if (is_print_verbose_enabled()) {  \
			print_line(m_text);            \
		}                                  \
	}
