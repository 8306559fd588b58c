#pragma once

// Helpers for the String and printing tests. gtest prints a String as its UTF-8 text
// (tests/test_printers.h).
//
// PrintCapture records every line printed while it lives (it registers a print handler), so
// tests can compare exact texts of prints and of the Unicode reports that go through
// `print_error`:
//
//   PrintCapture pc;
//   String::utf8("\xc3");
//   EXPECT_EQ(pc.errors(), std::vector<std::string>{"Unicode parsing error, ..."});
//
// Lines still reach the loggers (or the standard streams while there is no OS).
//
// TextCase is a row of a table of text conversions. chars_of and texts_of (with utf8_of from
// tests/test_utils.h) turn engine strings into standard ones for exact and readable
// comparisons; vector_of builds a Vector of strings or names from C texts.

#include "core/string/print_string.h"
#include "core/templates/vector.h"
#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

class PrintCapture {
public:
	struct Line {
		std::string text; // UTF-8.
		bool error = false;
		bool rich = false;
	};

	PrintCapture() {
		node.handler = &PrintCapture::_handle;
		node.user_data = this;
		add_print_handler(&node);
	}
	~PrintCapture() { remove_print_handler(&node); }
	PrintCapture(const PrintCapture &) = delete;
	PrintCapture &operator=(const PrintCapture &) = delete;

	const std::vector<Line> &lines() const { return captured; }
	// The texts of the error lines, in order.
	std::vector<std::string> errors() const {
		std::vector<std::string> out;
		for (const Line &l : captured) {
			if (l.error) {
				out.push_back(l.text);
			}
		}
		return out;
	}
	void clear() { captured.clear(); }

private:
	static void _handle(void *p_user_data, const String &p_string, bool p_error, bool p_rich) {
		static_cast<PrintCapture *>(p_user_data)->captured.push_back({ p_string.utf8().get_data(), p_error, p_rich });
	}

	PrintHandlerList node;
	std::vector<Line> captured;
};

// The texts of the two kinds of Unicode report.
inline std::string unicode_critical(const std::string &p_message) {
	return "Unicode parsing error, some characters were replaced with \xef\xbf\xbd (U+FFFD): " + p_message;
}
inline std::string unicode_error(const std::string &p_message) {
	return "Unicode parsing error: " + p_message;
}

// A text and what an operation makes of it, for tables of cases.
struct TextCase {
	const char32_t *in;
	const char32_t *out;
};

// The characters of a string as code points.
inline std::u32string chars_of(const String &p_str) {
	return std::u32string(p_str.get_data(), size_t(p_str.length()));
}

// The UTF-8 forms of a Vector of strings or names, in order.
template <typename T>
std::vector<std::string> texts_of(const Vector<T> &p_items) {
	std::vector<std::string> out;
	for (const T &item : p_items) {
		out.push_back(utf8_of(String(item)));
	}
	return out;
}

// A Vector of strings or names made from C texts.
template <typename T>
Vector<T> vector_of(std::initializer_list<const char *> p_texts) {
	Vector<T> out;
	for (const char *text : p_texts) {
		out.push_back(T(text));
	}
	return out;
}
