#pragma once

// Helpers for the String and printing tests. gtest prints a String as its UTF-8 text.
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

#include "core/string/print_string.h"

#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const String &p_string, std::ostream *r_os) {
	*r_os << '"' << p_string.utf8().get_data() << '"';
}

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
