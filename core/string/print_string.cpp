// Printing and the print-handler registry.

#include "core/string/print_string.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/math/color.h"
#include "core/os/os.h"
#include "core/variant/variant.h"

#include <cstdio>

static PrintHandlerList *print_handler_list = nullptr;
// Set while this thread is printing; a print made meanwhile takes the direct fallback.
static thread_local bool is_printing = false;

/*************************************************************************/
/*  Handler registry                                                     */
/*************************************************************************/

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	bool already_linked = false;
	for (const PrintHandlerList *l = print_handler_list; l; l = l->next) {
		if (l == p_handler) {
			already_linked = true;
			break;
		}
	}
	// Linking a node that is already in the list would make it point at itself.
	if (!already_linked) {
		// New nodes go in at the head, so the handler registered last is called first.
		p_handler->next = print_handler_list;
		print_handler_list = p_handler;
	}
	_global_unlock();
	FAIL_IF_MSG(already_linked, "This print handler node is already registered; register another node to receive the lines twice.");
}

// Walks with a trailing prev, so that removing the head moves print_handler_list and removing a
// later node relinks its predecessor. The removed node's own next is left as it was.
void remove_print_handler(const PrintHandlerList *p_handler) {
	_global_lock();
	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
	_global_unlock();
	// l is null here when the walk reached the end without a match; the pointer is tested, not
	// dereferenced.
	FAIL_IF_NULL(l);
}

// The lock is held across the calls, so a slow handler holds up other threads that change the list
// or call handlers. next is read after the handler returns: a handler may unlink its own node,
// because removal keeps that node's next, but the node's memory must last until the walk has moved
// on.
static void _call_print_handlers(const String &p_string, bool p_error, bool p_rich) {
	_global_lock();
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->handler(l->user_data, p_string, p_error, p_rich);
	}
	_global_unlock();
}

/*************************************************************************/
/*  Printing                                                             */
/*************************************************************************/

// Where the loggers are reached only through the operating-system layer, a print made
// before it exists (or after it is gone) is written to the standard streams instead.
enum class PrintTarget {
	LINE,
	RICH,
	ERROR,
};

// p_format must hold exactly one %s. The text is passed as an argument, not as the format, so a
// percent sign in it is printed as it stands.
static void _print_to_os(PrintTarget p_target, const char *p_format, const CharString &p_utf8) {
	OS *os = OS::get_singleton();
	if (os) {
		switch (p_target) {
			case PrintTarget::LINE:
				os->print(p_format, p_utf8.get_data());
				break;
			case PrintTarget::RICH:
				os->print_rich(p_format, p_utf8.get_data());
				break;
			case PrintTarget::ERROR:
				os->printerr(p_format, p_utf8.get_data());
				break;
		}
		return;
	}
	FILE *stream = p_target == PrintTarget::ERROR ? stderr : stdout;
	fprintf(stream, p_format, p_utf8.get_data());
	fflush(stream);
}

// Uses neither the OS object nor the handlers nor is_printing, so a handler that prints ends here
// instead of calling itself without end.
static void _print_nested(FILE *p_stream, const String &p_string) {
	fprintf(p_stream, "While attempting to print a message, another message was printed:\n%s\n", p_string.utf8().get_data());
}

// With printing disabled, neither loggers nor handlers get the line. The nested case returns
// before touching is_printing, so the flag stays set until the outer print has finished with its
// handlers.
void __print_line(const String &p_string) {
	if (!CoreGlobals::print_line_enabled) {
		return;
	}
	if (is_printing) {
		_print_nested(stdout, p_string);
		return;
	}
	is_printing = true;
	_print_to_os(PrintTarget::LINE, "%s\n", p_string.utf8());
	_call_print_handlers(p_string, false, false);
	is_printing = false;
}

void __print_line_rich(const String &p_string) {
	if (!CoreGlobals::print_line_enabled) {
		return;
	}
	// Converted before the nested check because both paths write the escapes; the handlers below
	// still receive p_string with its tags.
	const String output = _rich_text_to_terminal(p_string);
	if (is_printing) {
		_print_nested(stdout, output);
		return;
	}
	is_printing = true;
	_print_to_os(PrintTarget::RICH, "%s\n", output.utf8());
	_call_print_handlers(p_string, false, true);
	is_printing = false;
}

void print_raw(const String &p_string) {
	if (is_printing) {
		_print_nested(stderr, p_string);
		return;
	}
	is_printing = true;
	_print_to_os(PrintTarget::LINE, "%s", p_string.utf8());
	is_printing = false;
}

void print_error(const String &p_string) {
	if (!CoreGlobals::print_error_enabled) {
		return;
	}
	if (is_printing) {
		_print_nested(stderr, p_string);
		return;
	}
	is_printing = true;
	_print_to_os(PrintTarget::ERROR, "%s\n", p_string.utf8());
	_call_print_handlers(p_string, true, false);
	is_printing = false;
}

// The layers below printing hand their error lines here once printing is linked in.
static void _print_error_line(const char *p_text) {
	print_error(String(p_text));
}
// The comma expression calls the setter and yields true, so initializing this static installs the
// hook without an explicit setup call.
[[maybe_unused]] static const bool error_line_printer_installed = (set_error_line_printer(&_print_error_line), true);

/*************************************************************************/
/*  Rich text to terminal escapes                                        */
/*************************************************************************/

namespace {

// Each code ends in the closing m, so ESC and "[" in front make a complete escape: "red" yields
// ESC[91m for color=, ESC[101m for bgcolor= and ESC[91;101m for fgcolor=.
struct TerminalColor {
	const char *name;
	const char *foreground; // The text after ESC "[" for "color=".
	const char *background; // ... for "bgcolor=".
	const char *both; // ... for "fgcolor=".
};

const TerminalColor terminal_colors[] = {
	{ "black", "30m", "40m", "30;40m" },
	{ "red", "91m", "101m", "91;101m" },
	{ "green", "92m", "102m", "92;102m" },
	{ "lime", "92m", "102m", "92;102m" },
	{ "yellow", "93m", "103m", "93;103m" },
	{ "blue", "94m", "104m", "94;104m" },
	{ "magenta", "95m", "105m", "95;105m" },
	{ "pink", "38;5;218m", "48;5;218m", "38;5;218;48;5;218m" },
	{ "purple", "38;5;98m", "48;5;98m", "38;5;98;48;5;98m" },
	{ "cyan", "96m", "106m", "96;106m" },
	{ "white", "97m", "107m", "97;107m" },
	{ "orange", "38;5;208m", "48;5;208m", "38;5;208;48;5;208m" },
	{ "gray", "90m", "100m", "90;100m" },
};

struct TerminalTag {
	const char *tag;
	const char *text; // Appended as it is (escapes written out).
};

// An empty text still marks a known tag: "[url]" vanishes from the output, whereas an unknown tag
// stays visible with its brackets. "/b" and "/code" share 22m because bold and faint have one
// common off code.
const TerminalTag terminal_tags[] = {
	{ "b", "\x1b[1m" },
	{ "/b", "\x1b[22m" },
	{ "i", "\x1b[3m" },
	{ "/i", "\x1b[23m" },
	{ "u", "\x1b[4m" },
	{ "/u", "\x1b[24m" },
	{ "s", "\x1b[9m" },
	{ "/s", "\x1b[29m" },
	{ "code", "\x1b[2m" },
	{ "/code", "\x1b[22m" },
	{ "indent", "    " },
	{ "center", "\n\t\t\t" },
	{ "right", "\n\t\t\t\t\t\t" },
	{ "/indent", "" },
	{ "url", "" },
	{ "/url", "" },
	{ "/center", "" },
	{ "/right", "" },
	{ "/color", "\x1b[39m" },
	{ "/bgcolor", "\x1b[49m" },
	{ "/fgcolor", "\x1b[39;49m" },
};

enum class ColorKind {
	FOREGROUND,
	BACKGROUND,
	BOTH,
};

bool _begins_with(const String &p_text, const char *p_prefix) {
	const size_t len = strlen(p_prefix);
	if (size_t(p_text.length()) < len) {
		return false;
	}
	const char32_t *chars = p_text.get_data();
	for (size_t i = 0; i < len; i++) {
		if (chars[i] != char32_t(uint8_t(p_prefix[i]))) {
			return false;
		}
	}
	return true;
}

// Names in the table win over Color::from_string, which gets opaque black as its fallback. Parsed
// colours become 24-bit escapes: a red channel of 0.5 scales to 127.5 and is written as 127.
String _color_escape(const String &p_value, ColorKind p_kind) {
	for (const TerminalColor &tc : terminal_colors) {
		if (p_value == tc.name) {
			const char *code = p_kind == ColorKind::FOREGROUND ? tc.foreground : (p_kind == ColorKind::BACKGROUND ? tc.background : tc.both);
			return String("\x1b[") + code;
		}
	}
	const Color c = Color::from_string(p_value, Color(0, 0, 0, 1));
	// The channels are formatted as integers: the scaled float truncated toward zero.
	const long long red = (long long)(double(c.r * 255));
	const long long green = (long long)(double(c.g * 255));
	const long long blue = (long long)(double(c.b * 255));
	switch (p_kind) {
		case ColorKind::FOREGROUND:
			return vformat("\x1b[38;2;%d;%d;%dm", red, green, blue);
		case ColorKind::BACKGROUND:
			return vformat("\x1b[48;2;%d;%d;%dm", red, green, blue);
		case ColorKind::BOTH:
			break;
	}
	return vformat("\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", red, green, blue, red, green, blue);
}

// What a tag appends; false for a tag the table does not know.
bool _tag_to_terminal(const String &p_tag, String &r_text) {
	// Whole tags are compared first, then the prefixes. No prefix begins with another, so their
	// order does not matter. r_text is left alone when nothing matches.
	for (const TerminalTag &tt : terminal_tags) {
		if (p_tag == tt.tag) {
			r_text = tt.text;
			return true;
		}
	}
	static const struct {
		const char *prefix;
		ColorKind kind;
	} color_prefixes[] = {
		{ "color=", ColorKind::FOREGROUND },
		{ "bgcolor=", ColorKind::BACKGROUND },
		{ "fgcolor=", ColorKind::BOTH },
	};
	for (const auto &cp : color_prefixes) {
		if (_begins_with(p_tag, cp.prefix)) {
			r_text = _color_escape(p_tag.substr(int(strlen(cp.prefix))), cp.kind);
			return true;
		}
	}
	return false;
}

int _find_char(const String &p_text, char32_t p_char, int p_from) {
	const char32_t *chars = p_text.get_data();
	const int len = p_text.length();
	for (int i = p_from; i < len; i++) {
		if (chars[i] == p_char) {
			return i;
		}
	}
	return -1;
}

} // namespace

// Copies plain text up to the next '[' and replaces a known tag by its table text or colour
// escape. "[b]Hi[/b]" gives ESC[1m, Hi, ESC[22m and the final ESC[0m.
String _rich_text_to_terminal(const String &p_string) {
	String output;
	const int len = p_string.length();
	int pos = 0;
	// pos equals len after a tag that ends the string, or for an empty string; that pass adds an
	// empty piece and breaks.
	while (pos <= len) {
		int open = _find_char(p_string, '[', pos);
		if (open == -1) {
			open = len;
		}
		const String plain = p_string.substr(pos, open - pos);
		if (open == len) {
			output += plain;
			break;
		}
		const int close = _find_char(p_string, ']', open + 1);
		// Without a ']' ahead no further tag can be complete, so the rest is copied unchanged.
		if (close == -1) {
			output += plain;
			output += p_string.substr(open);
			break;
		}
		output += plain;
		String text;
		if (_tag_to_terminal(p_string.substr(open + 1, close - open - 1), text)) {
			output += text;
			pos = close + 1;
		} else {
			// Just the bracket is consumed, so a tag behind it is still found: in "[[b]" the first
			// candidate "[b" is unknown, then the scan resumes at index 1 and matches "b".
			output += "[";
			pos = open + 1;
		}
	}
	// Resets the attributes, so tags left open do not style the output that follows.
	output += "\x1b[0m";
	return output;
}

String stringify_variants(const Span<Variant> &p_vars) {
	String text;
	// The space goes before each value but the first, even beside an empty text: "" and "a" give "
	// a".
	for (uint64_t i = 0; i < p_vars.size(); i++) {
		if (i > 0) {
			text += " ";
		}
		text += p_vars[i].stringify();
	}
	return text;
}
