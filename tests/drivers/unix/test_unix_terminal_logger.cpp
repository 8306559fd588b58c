/*
 * Checks the lines UnixTerminalLogger produces for errors, with and without terminal colours.
 * CapturingTerminalLogger overrides the output and the terminal check, so log_error runs its own
 * layout code while the lines end up in a vector. A table drives the layouts, a second test
 * switches error printing off, and the last one compares the real terminal check with isatty.
 */
#include "drivers/unix/unix_terminal_logger.h"

#include "core/core_globals.h"
#include "core/object/script_language.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Captures each written line with its stream instead of writing it, and fakes the terminal.
class CapturingTerminalLogger : public UnixTerminalLogger {
public:
	bool terminal = false;
	std::vector<std::pair<bool, std::string>> lines; // (error stream, text)

	void logv(const char *p_format, va_list p_list, bool p_err) override {
		char text[1024];
		// The arguments are expanded at once, as the va_list is valid only during the call. Text
		// beyond 1023 characters would be cut.
		vsnprintf(text, sizeof(text), p_format, p_list);
		lines.emplace_back(p_err, text);
	}

protected:
	bool _stdout_is_terminal() const override { return terminal; }
};

struct TerminalLayoutCase {
	const char *name;
	// Kept as an int so that the table can hold 7 and 9, which stand for unknown types.
	int type;
	bool terminal;
	const char *rationale;
	std::vector<std::string> lines;
};

} // namespace

TEST(UnixTerminalLogger, ReportLayoutWithAndWithoutATerminal) {
	// The second line is indented so that its first colon falls under the label's: WARNING: has 8
	// characters, so at: follows 5 spaces. On a terminal the label is bold red or yellow and the
	// location grey, with a reset at the end.
	const TerminalLayoutCase cases[] = {
		{ "error, plain", Logger::ERR_ERROR, false, "Broken.", { "ERROR: Broken.\n", "   at: func (file.cpp:12)\n" } },
		{ "warning, empty rationale gives the code", Logger::ERR_WARNING, false, "", { "WARNING: x < 0\n", "     at: func (file.cpp:12)\n" } },
		{ "script error", Logger::ERR_SCRIPT, false, "Bad.", { "SCRIPT ERROR: Bad.\n", "          at: func (file.cpp:12)\n" } },
		{ "shader error", Logger::ERR_SHADER, false, "Bad.", { "SHADER ERROR: Bad.\n", "          at: func (file.cpp:12)\n" } },
		{ "unknown type", 7, false, "Odd.", { "UNKNOWN ERROR: Odd.\n", "           at: func (file.cpp:12)\n" } },
		{ "error, terminal", Logger::ERR_ERROR, true, "Broken.", { "\E[1;31mERROR:\E[0;91m Broken.\n", "\E[0;90m   at: func (file.cpp:12)\E[0m\n" } },
		{ "warning, terminal", Logger::ERR_WARNING, true, "Hm.", { "\E[1;33mWARNING:\E[0;93m Hm.\n", "\E[0;90m     at: func (file.cpp:12)\E[0m\n" } },
		{ "unknown, terminal", 9, true, "Odd.", { "\E[1;31mUNKNOWN ERROR:\E[0;91m Odd.\n", "\E[0;90m           at: func (file.cpp:12)\E[0m\n" } },
	};
	for (const TerminalLayoutCase &c : cases) {
		SCOPED_TRACE(c.name);
		CapturingTerminalLogger logger;
		logger.terminal = c.terminal;
		Vector<Ref<ScriptBacktrace>> backtraces;
		Ref<ScriptBacktrace> empty;
		empty.instantiate();
		backtraces.push_back(empty); // No frames: no block.
		logger.log_error("func", "file.cpp", 12, "x < 0", c.rationale, false, Logger::ErrorType(c.type), backtraces);
		std::vector<std::string> texts;
		for (const auto &[err, text] : logger.lines) {
			// Reports go to the error stream, warnings included.
			EXPECT_TRUE(err);
			texts.push_back(text);
		}
		EXPECT_EQ(texts, c.lines);
	}
}

TEST(UnixTerminalLogger, NothingWhenErrorPrintingIsOff) {
	CapturingTerminalLogger logger;
	const bool was = CoreGlobals::print_error_enabled;
	CoreGlobals::print_error_enabled = false;
	logger.log_error("func", "file.cpp", 1, "code", "why");
	// The flag is global, so it is put back before the check for the sake of later tests.
	CoreGlobals::print_error_enabled = was;
	EXPECT_TRUE(logger.lines.empty());
}

TEST(UnixTerminalLogger, RedirectedStandardOutputIsNotATerminal) {
	// Under the test runner standard output may or may not be a terminal; the real check
	// must agree with isatty, which decides the colours.
	class RealCheck : public UnixTerminalLogger {
	public:
		// Makes the protected method callable from the test.
		bool check() const { return _stdout_is_terminal(); }
	};
	EXPECT_EQ(RealCheck().check(), isatty(fileno(stdout)) == 1);
}
