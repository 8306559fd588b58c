/*
 * Checks the wording, fields and control flow of the error macros, and the reporting functions
 * beneath them. Small site functions hold one macro call apiece; tests run them while an
 * ErrorCapture collects the reports. A report goes to the installed printer, or to standard error
 * if there is none or it declines, and then to the handlers, newest first. Printers and handlers
 * are process-wide, so tests that install them must take them out again. The crash forms end the
 * process, so their failing cases run inside death tests.
 */
#include "core/errors/error_list.h"
#include "core/errors/error_macros.h"
#include "core/string/print_string.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <string>

namespace {

// Call sites of every check form. Each returns (or records) how it ended. Reports name these
// functions, so their names follow the forms; their own namespace keeps them from hiding the
// engine's functions of the same names (print_error) from other test files.
namespace error_macro_sites {

// The two results tell the paths apart: -1 can only come from the macro, 1 only from the line
// after it.
int fail_if_null_v(int *p_param) {
	FAIL_IF_NULL_V(p_param, -1);
	return 1;
}
int fail_if_null_v_msg(int *p_param) {
	FAIL_IF_NULL_V_MSG(p_param, -1, "need a param");
	return 1;
}
int fail_if_null_v_edmsg(int *p_param) {
	FAIL_IF_NULL_V_EDMSG(p_param, -1, "need a param");
	return 1;
}
// Set only by the lines after a check in the void sites, which have no result to show that they
// returned early. It is shared, so a test must clear it before a call and read it before the next
// one.
bool reached = false;
void fail_if_null(int *p_param) {
	FAIL_IF_NULL(p_param);
	reached = true;
}
void fail_if_null_msg(int *p_param) {
	FAIL_IF_NULL_MSG(p_param, "need a param");
	reached = true;
}
void fail_if_null_edmsg(int *p_param) {
	FAIL_IF_NULL_EDMSG(p_param, "need a param");
	reached = true;
}
void fail_if(bool p_cond) {
	FAIL_IF(p_cond);
	reached = true;
}
void fail_if_msg(bool p_cond) {
	FAIL_IF_MSG(p_cond, "explained");
	reached = true;
}
void fail_if_edmsg(bool p_cond) {
	FAIL_IF_EDMSG(p_cond, "explained");
	reached = true;
}
Error fail_if_v(bool p_cond) {
	FAIL_IF_V(p_cond, ERR_INVALID_PARAMETER);
	return OK;
}
Error fail_if_v_msg(bool p_cond) {
	FAIL_IF_V_MSG(p_cond, ERR_INVALID_PARAMETER, "explained");
	return OK;
}
Error fail_if_v_edmsg(bool p_cond) {
	FAIL_IF_V_EDMSG(p_cond, ERR_INVALID_PARAMETER, "explained");
	return OK;
}
// The sum shows which rounds ran in full: skipping 1 gives 0 + 2 = 2, and a value outside 0 to 2
// skips nothing and gives 3. A break in place of the continue would give 0 for the same input.
int continue_if(int p_skip) {
	int sum = 0;
	for (int i = 0; i < 3; i++) {
		CONTINUE_IF(i == p_skip);
		sum += i;
	}
	return sum;
}
int continue_if_msg(int p_skip) {
	int sum = 0;
	for (int i = 0; i < 3; i++) {
		CONTINUE_IF_MSG(i == p_skip, "skipped");
		sum += i;
	}
	return sum;
}
int continue_if_edmsg(int p_skip) {
	int sum = 0;
	for (int i = 0; i < 3; i++) {
		CONTINUE_IF_EDMSG(i == p_skip, "skipped");
		sum += i;
	}
	return sum;
}
// Adds a separate bit per round, so the result tells exactly which rounds ran: stopping at 1
// leaves 1, and never stopping gives 1 + 2 + 4 = 7. Continuing instead of breaking at 1 would give
// 5.
int break_if(int p_stop) {
	int sum = 0;
	for (int i = 0; i < 3; i++) {
		BREAK_IF(i == p_stop);
		sum += 1 << i;
	}
	return sum;
}
int break_if_msg(int p_stop) {
	int sum = 0;
	for (int i = 0; i < 3; i++) {
		BREAK_IF_MSG(i == p_stop, "stopped");
		sum += 1 << i;
	}
	return sum;
}
int break_if_edmsg(int p_stop) {
	int sum = 0;
	for (int i = 0; i < 3; i++) {
		BREAK_IF_EDMSG(i == p_stop, "stopped");
		sum += 1 << i;
	}
	return sum;
}
void fail_index(int64_t p_index) {
	// The report quotes the expression as well as its value, as in "(size = 3)", so the name of
	// this variable is part of the expected text.
	const int64_t size = 3;
	FAIL_INDEX(p_index, size);
	reached = true;
}
void fail_index_msg(int64_t p_index) {
	const int64_t size = 3;
	FAIL_INDEX_MSG(p_index, size, "bad index");
	reached = true;
}
void fail_index_edmsg(int64_t p_index) {
	const int64_t size = 3;
	FAIL_INDEX_EDMSG(p_index, size, "bad index");
	reached = true;
}
int fail_index_v(int64_t p_index) {
	const int64_t size = 3;
	FAIL_INDEX_V(p_index, size, -1);
	return 1;
}
int fail_index_v_msg(int64_t p_index) {
	const int64_t size = 3;
	FAIL_INDEX_V_MSG(p_index, size, -1, "bad index");
	return 1;
}
int fail_index_v_edmsg(int64_t p_index) {
	const int64_t size = 3;
	FAIL_INDEX_V_EDMSG(p_index, size, -1, "bad index");
	return 1;
}
// An unsigned index has no negative values, so the upper bound is the only one to test.
int fail_unsigned_index_v(uint32_t p_index) {
	const uint32_t size = 3;
	FAIL_UNSIGNED_INDEX_V(p_index, size, -1);
	return 1;
}
void fail_always() {
	FAIL_ALWAYS();
}
void fail_always_msg() {
	FAIL_ALWAYS_MSG("gave up");
}
void fail_always_edmsg() {
	FAIL_ALWAYS_EDMSG("gave up");
}
// No return follows the macro, so the macro itself has to return -1 on every path.
int fail_always_v() {
	FAIL_ALWAYS_V(-1);
}
int fail_always_v_msg() {
	FAIL_ALWAYS_V_MSG(-1, "gave up");
}
int fail_always_v_edmsg() {
	FAIL_ALWAYS_V_EDMSG(-1, "gave up");
}
void print_error() {
	PRINT_ERROR("something broke");
}
void print_error_edmsg() {
	PRINT_ERROR_EDMSG("something broke");
}
void print_warning() {
	PRINT_WARNING("careful");
}
void print_warning_edmsg() {
	PRINT_WARNING_EDMSG("careful");
}
// The macro remembers that this place has reported, and the memory lasts as long as the process.
// Calling this from a second test would leave one of the two with nothing to capture.
void print_error_once() {
	PRINT_ERROR_ONCE("only once");
}
void print_error_once_edmsg() {
	PRINT_ERROR_ONCE_EDMSG("only once");
}
void print_warning_once() {
	PRINT_WARNING_ONCE("only once");
}
void print_warning_once_edmsg() {
	PRINT_WARNING_ONCE_EDMSG("only once");
}
void print_deprecated() {
	PRINT_DEPRECATED();
}
void print_deprecated_msg() {
	PRINT_DEPRECATED_MSG("Use the other one.");
}

} // namespace error_macro_sites

// One row of the table below: a call that must fail its check, and the report it must produce.
struct FormCase {
	const char *name;
	// Wrapping the call lets a row also check the value its site returns; void sites are simply
	// called.
	std::function<void()> call;
	// The name of the site function, which the macro picks up where it is used.
	const char *function;
	// The generated text, such as the quoted condition; for the PRINT_ERROR and PRINT_WARNING
	// forms it is the caller's own text.
	const char *error;
	// The caller's explanation, or empty for forms that take none.
	const char *message;
	// True for the EDMSG forms only.
	bool editor_notify;
	ErrorHandlerType type;
};

} // namespace

TEST(ErrorMacros, EachFormReportsItsExactText) {
	using namespace error_macro_sites;
	// The value forms add "Returning: " with the expression as written, and the loop forms add
	// "Continuing." or "Breaking."; the null and index forms have no such ending, even when they
	// return a value. Index rows include 3, the first value past a size of 3, and negative
	// numbers. The ONCE forms have their own test, because a call from here would use up their
	// single report.
	const FormCase cases[] = {
		{ "FAIL_IF_NULL", [] { fail_if_null(nullptr); }, "fail_if_null", "Parameter \"p_param\" is null.", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_NULL_MSG", [] { fail_if_null_msg(nullptr); }, "fail_if_null_msg", "Parameter \"p_param\" is null.", "need a param", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_NULL_EDMSG", [] { fail_if_null_edmsg(nullptr); }, "fail_if_null_edmsg", "Parameter \"p_param\" is null.", "need a param", true, ERR_HANDLER_ERROR },
		{ "FAIL_IF_NULL_V", [] { EXPECT_EQ(fail_if_null_v(nullptr), -1); }, "fail_if_null_v", "Parameter \"p_param\" is null.", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_NULL_V_MSG", [] { EXPECT_EQ(fail_if_null_v_msg(nullptr), -1); }, "fail_if_null_v_msg", "Parameter \"p_param\" is null.", "need a param", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_NULL_V_EDMSG", [] { EXPECT_EQ(fail_if_null_v_edmsg(nullptr), -1); }, "fail_if_null_v_edmsg", "Parameter \"p_param\" is null.", "need a param", true, ERR_HANDLER_ERROR },
		{ "FAIL_IF", [] { fail_if(true); }, "fail_if", "Condition \"p_cond\" is true.", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_MSG", [] { fail_if_msg(true); }, "fail_if_msg", "Condition \"p_cond\" is true.", "explained", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_EDMSG", [] { fail_if_edmsg(true); }, "fail_if_edmsg", "Condition \"p_cond\" is true.", "explained", true, ERR_HANDLER_ERROR },
		{ "FAIL_IF_V", [] { EXPECT_EQ(fail_if_v(true), ERR_INVALID_PARAMETER); }, "fail_if_v", "Condition \"p_cond\" is true. Returning: ERR_INVALID_PARAMETER", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_V_MSG", [] { EXPECT_EQ(fail_if_v_msg(true), ERR_INVALID_PARAMETER); }, "fail_if_v_msg", "Condition \"p_cond\" is true. Returning: ERR_INVALID_PARAMETER", "explained", false, ERR_HANDLER_ERROR },
		{ "FAIL_IF_V_EDMSG", [] { EXPECT_EQ(fail_if_v_edmsg(true), ERR_INVALID_PARAMETER); }, "fail_if_v_edmsg", "Condition \"p_cond\" is true. Returning: ERR_INVALID_PARAMETER", "explained", true, ERR_HANDLER_ERROR },
		{ "CONTINUE_IF", [] { EXPECT_EQ(continue_if(1), 2); }, "continue_if", "Condition \"i == p_skip\" is true. Continuing.", "", false, ERR_HANDLER_ERROR },
		{ "CONTINUE_IF_MSG", [] { EXPECT_EQ(continue_if_msg(1), 2); }, "continue_if_msg", "Condition \"i == p_skip\" is true. Continuing.", "skipped", false, ERR_HANDLER_ERROR },
		{ "CONTINUE_IF_EDMSG", [] { EXPECT_EQ(continue_if_edmsg(1), 2); }, "continue_if_edmsg", "Condition \"i == p_skip\" is true. Continuing.", "skipped", true, ERR_HANDLER_ERROR },
		{ "BREAK_IF", [] { EXPECT_EQ(break_if(1), 1); }, "break_if", "Condition \"i == p_stop\" is true. Breaking.", "", false, ERR_HANDLER_ERROR },
		{ "BREAK_IF_MSG", [] { EXPECT_EQ(break_if_msg(1), 1); }, "break_if_msg", "Condition \"i == p_stop\" is true. Breaking.", "stopped", false, ERR_HANDLER_ERROR },
		{ "BREAK_IF_EDMSG", [] { EXPECT_EQ(break_if_edmsg(1), 1); }, "break_if_edmsg", "Condition \"i == p_stop\" is true. Breaking.", "stopped", true, ERR_HANDLER_ERROR },
		{ "FAIL_INDEX", [] { fail_index(3); }, "fail_index", "Index p_index = 3 is out of bounds (size = 3).", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_INDEX_MSG", [] { fail_index_msg(-1); }, "fail_index_msg", "Index p_index = -1 is out of bounds (size = 3).", "bad index", false, ERR_HANDLER_ERROR },
		{ "FAIL_INDEX_EDMSG", [] { fail_index_edmsg(7); }, "fail_index_edmsg", "Index p_index = 7 is out of bounds (size = 3).", "bad index", true, ERR_HANDLER_ERROR },
		{ "FAIL_INDEX_V", [] { EXPECT_EQ(fail_index_v(3), -1); }, "fail_index_v", "Index p_index = 3 is out of bounds (size = 3).", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_INDEX_V_MSG", [] { EXPECT_EQ(fail_index_v_msg(-5), -1); }, "fail_index_v_msg", "Index p_index = -5 is out of bounds (size = 3).", "bad index", false, ERR_HANDLER_ERROR },
		{ "FAIL_INDEX_V_EDMSG", [] { EXPECT_EQ(fail_index_v_edmsg(4), -1); }, "fail_index_v_edmsg", "Index p_index = 4 is out of bounds (size = 3).", "bad index", true, ERR_HANDLER_ERROR },
		{ "FAIL_UNSIGNED_INDEX_V", [] { EXPECT_EQ(fail_unsigned_index_v(3), -1); }, "fail_unsigned_index_v", "Index p_index = 3 is out of bounds (size = 3).", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_ALWAYS", [] { fail_always(); }, "fail_always", "Method/function failed.", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_ALWAYS_MSG", [] { fail_always_msg(); }, "fail_always_msg", "Method/function failed.", "gave up", false, ERR_HANDLER_ERROR },
		{ "FAIL_ALWAYS_EDMSG", [] { fail_always_edmsg(); }, "fail_always_edmsg", "Method/function failed.", "gave up", true, ERR_HANDLER_ERROR },
		{ "FAIL_ALWAYS_V", [] { EXPECT_EQ(fail_always_v(), -1); }, "fail_always_v", "Method/function failed. Returning: -1", "", false, ERR_HANDLER_ERROR },
		{ "FAIL_ALWAYS_V_MSG", [] { EXPECT_EQ(fail_always_v_msg(), -1); }, "fail_always_v_msg", "Method/function failed. Returning: -1", "gave up", false, ERR_HANDLER_ERROR },
		{ "FAIL_ALWAYS_V_EDMSG", [] { EXPECT_EQ(fail_always_v_edmsg(), -1); }, "fail_always_v_edmsg", "Method/function failed. Returning: -1", "gave up", true, ERR_HANDLER_ERROR },
		{ "PRINT_ERROR", [] { print_error(); }, "print_error", "something broke", "", false, ERR_HANDLER_ERROR },
		{ "PRINT_ERROR_EDMSG", [] { print_error_edmsg(); }, "print_error_edmsg", "something broke", "", true, ERR_HANDLER_ERROR },
		{ "PRINT_WARNING", [] { print_warning(); }, "print_warning", "careful", "", false, ERR_HANDLER_WARNING },
		{ "PRINT_WARNING_EDMSG", [] { print_warning_edmsg(); }, "print_warning_edmsg", "careful", "", true, ERR_HANDLER_WARNING },
		{ "PRINT_DEPRECATED", [] { print_deprecated(); }, "print_deprecated", "This method has been deprecated and will be removed in the future.", "", false, ERR_HANDLER_WARNING },
		{ "PRINT_DEPRECATED_MSG", [] { print_deprecated_msg(); }, "print_deprecated_msg", "This method has been deprecated and will be removed in the future.", "Use the other one.", false, ERR_HANDLER_WARNING },
	};
	for (const FormCase &c : cases) {
		SCOPED_TRACE(c.name);
		reached = false;
		// A fresh capture per row, so the count covers this call alone.
		ErrorCapture ec;
		c.call();
		// Must stop the test when it fails, since last() below needs a report to refer to.
		ASSERT_EQ(ec.count(), 1u);
		const ErrorCapture::Report &r = ec.last();
		EXPECT_EQ(r.function, c.function);
		// Moving or renaming this file means changing this text.
		EXPECT_EQ(r.file, "./tests/core/errors/test_error_macros.cpp");
		EXPECT_GT(r.line, 0);
		EXPECT_EQ(r.error, c.error);
		EXPECT_EQ(r.message, c.message);
		EXPECT_EQ(r.editor_notify, c.editor_notify);
		EXPECT_EQ(r.type, c.type);
		// Proves the early return for the void sites that set the flag. The others never touch it,
		// so it simply stays false for them.
		EXPECT_FALSE(reached);
	}
}

TEST(ErrorMacros, PassingChecksReportNothingAndContinue) {
	using namespace error_macro_sites;
	int value = 0;
	ErrorCapture ec;
	reached = false;
	fail_if_null(&value);
	EXPECT_TRUE(reached);
	EXPECT_EQ(fail_if_null_v(&value), 1);
	EXPECT_EQ(fail_if_v(false), OK);
	// The loops run from 0 to 2, so 5 never matches and every round counts: 0 + 1 + 2 = 3 here,
	// and 1 + 2 + 4 = 7 for the break form.
	EXPECT_EQ(continue_if(5), 3);
	EXPECT_EQ(break_if(5), 7);
	EXPECT_EQ(fail_index_v(0), 1);
	// 2 is the last valid index for a size of 3.
	EXPECT_EQ(fail_index_v(2), 1);
	EXPECT_EQ(fail_unsigned_index_v(2), 1);
	EXPECT_TRUE(ec.empty());
}

// Calls each site three times and expects one report. The four sites keep separate memories: had
// they shared one, the second row would capture nothing.
TEST(ErrorMacros, OnceFormsReportOnlyFirstTimeAtEachSite) {
	using namespace error_macro_sites;
	const std::function<void()> calls[] = { print_error_once, print_error_once_edmsg, print_warning_once, print_warning_once_edmsg };
	const ErrorHandlerType types[] = { ERR_HANDLER_ERROR, ERR_HANDLER_ERROR, ERR_HANDLER_WARNING, ERR_HANDLER_WARNING };
	for (int i = 0; i < 4; i++) {
		ErrorCapture ec;
		calls[i]();
		calls[i]();
		calls[i]();
		ASSERT_EQ(ec.count(), 1u) << i;
		EXPECT_EQ(ec.last().error, "only once");
		EXPECT_EQ(ec.last().type, types[i]);
		// The odd rows, 1 and 3, are the EDMSG forms.
		EXPECT_EQ(ec.last().editor_notify, i % 2 == 1);
	}
}

TEST(ErrorMacros, IndexErrorText) {
	ErrorCapture ec;
	_err_print_index_error("f", "file.cpp", 1, -1, 0, "p_index", "size()");
	// The last argument marks the report as fatal, which puts "FATAL: " in front of the text; the
	// one before it is the editor flag.
	_err_print_index_error("f", "file.cpp", 1, -1, 0, "p_index", "size()", "", false, true);
	// The explanation travels in the message field and leaves the index text unchanged.
	_err_print_index_error("f", "file.cpp", 1, 5, 3, "p_index", "size()", "why");
	ASSERT_EQ(ec.count(), 3u);
	EXPECT_EQ(ec[0].error, "Index p_index = -1 is out of bounds (size() = 0).");
	EXPECT_EQ(ec[1].error, "FATAL: Index p_index = -1 is out of bounds (size() = 0).");
	EXPECT_EQ(ec[2].error, "Index p_index = 5 is out of bounds (size() = 3).");
	EXPECT_EQ(ec[2].message, "why");
	EXPECT_EQ(ec[2].type, ERR_HANDLER_ERROR);
}

TEST(ErrorReporting, FallbackWritesTwoLinesToStderr) {
	struct Case {
		const char *function;
		const char *file;
		const char *message;
		ErrorHandlerType type;
		const char *expected;
	};
	// A message that is neither null nor empty replaces the error text, as in the second row. The
	// "at:" line needs both a function and a file, so it is left out when either is null. A type
	// outside the known ones, here 7, is still printed, under a general label.
	const Case cases[] = {
		{ "func", "file.cpp", "", ERR_HANDLER_ERROR, "ERROR: the error\n   at: func (file.cpp:12)\n" },
		{ "func", "file.cpp", "the message", ERR_HANDLER_WARNING, "WARNING: the message\n   at: func (file.cpp:12)\n" },
		{ nullptr, "file.cpp", nullptr, ERR_HANDLER_SCRIPT, "SCRIPT ERROR: the error\n" },
		{ "func", nullptr, "", ERR_HANDLER_SHADER, "SHADER ERROR: the error\n" },
		{ "func", "file.cpp", "", ErrorHandlerType(7), "UNKNOWN ERROR: the error\n   at: func (file.cpp:12)\n" },
	};
	for (const Case &c : cases) {
		ErrorCapture ec;
		testing::internal::CaptureStderr();
		// The line number, 12, and the error text are the same for all rows; only the remaining
		// arguments vary.
		_err_print_error(c.function, c.file, 12, "the error", c.message, false, c.type);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
		ASSERT_EQ(ec.count(), 1u); // Handlers are still called.
		EXPECT_EQ(ec.last().type, c.type);
	}
}

namespace {

// An installed printer that records the report and answers as told.
struct RecordingPrinter {
	// Static because the printer is installed as a plain function pointer, with no user data to
	// carry an object.
	static inline std::string seen;
	static inline bool handles = true;
	// Builds strings from the function and message without a null check, so reports made while
	// this is installed must pass both. The result tells the reporter whether the text was dealt
	// with: false makes it write to standard error itself.
	static bool print(const char *p_function, const char *, int p_line, const char *p_error, const char *p_message, bool, ErrorHandlerType) {
		seen += std::string(p_function) + ":" + std::to_string(p_line) + " " + p_error + " | " + p_message + "\n";
		return handles;
	}
};

} // namespace

TEST(ErrorReporting, InstalledPrinterComesFirstAndFallsBackWhenItDeclines) {
	struct Case {
		bool handles;
		const char *expected_stderr;
	};
	// When the printer declines, standard error gets the usual two lines, with the message "why"
	// in place of the error "cond". The printer itself receives both texts.
	const Case cases[] = {
		{ true, "" },
		{ false, "ERROR: why\n   at: f (g.cpp:5)\n" },
	};
	for (const Case &c : cases) {
		RecordingPrinter::seen.clear();
		RecordingPrinter::handles = c.handles;
		set_error_printer(&RecordingPrinter::print);
		ErrorCapture ec;
		testing::internal::CaptureStderr();
		_err_print_error("f", "g.cpp", 5, "cond", "why");
		const std::string err = testing::internal::GetCapturedStderr();
		// Taken out before the checks, so the process does not keep the printer after this round.
		set_error_printer(nullptr);
		EXPECT_EQ(RecordingPrinter::seen, "f:5 cond | why\n");
		EXPECT_EQ(err, c.expected_stderr);
		EXPECT_EQ(ec.count(), 1u); // Handlers run either way.
	}
	// Taken out again: reports fall back to standard error.
	RecordingPrinter::seen.clear();
	testing::internal::CaptureStderr();
	_err_print_error("f", "g.cpp", 6, "again");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: again\n   at: f (g.cpp:6)\n");
	EXPECT_EQ(RecordingPrinter::seen, "");
}

TEST(ErrorReporting, ErrorLinesGoToTheInstalledLinePrinterElseStandardError) {
	// Static so that the lambda can use it without a capture; only a lambda that captures nothing
	// converts to a plain function pointer.
	static std::string lines;
	// A static keeps its content if the test runs again in the same process.
	lines.clear();
	set_error_line_printer([](const char *p_text) { lines += std::string(p_text) + "\n"; });
	_err_print_line("first");
	set_error_line_printer(nullptr);
	testing::internal::CaptureStderr();
	_err_print_line("second");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "second\n");
	EXPECT_EQ(lines, "first\n");
	// Printing installs itself when it is linked in, as it is in the tests: put it back.
	set_error_line_printer([](const char *p_text) { print_error(String(p_text)); });
}

namespace {

// A handler that reports again from inside the report.
void reporting_handler(void *p_user_data, const char *, const char *, int, const char *, const char *, bool, ErrorHandlerType) {
	// The count arrives through the handler's user data, so no global is needed.
	int *calls = static_cast<int *>(p_user_data);
	(*calls)++;
	// Without a guard against nesting, this would call the handler again from within itself and
	// never end.
	_err_print_error("inner_func", "inner.cpp", 7, "inner error", "inner message", false, ERR_HANDLER_WARNING);
}

} // namespace

TEST(ErrorReporting, ReportInsideReportTakesShortPath) {
	int calls = 0;
	// Lives on the stack while the global handler list refers to it, so it must be removed before
	// the test ends.
	ErrorHandlerList handler;
	handler.handler = reporting_handler;
	handler.user_data = &calls;
	add_error_handler(&handler);
	testing::internal::CaptureStderr();
	_err_print_error("outer_func", "outer.cpp", 3, "outer error", "");
	const std::string err = testing::internal::GetCapturedStderr();
	remove_error_handler(&handler);

	EXPECT_EQ(calls, 1); // The inner report reached no handler.
	// The outer text comes first because standard error is written before the handlers run. The
	// inner report then prints a notice and its own two lines, with "inner message" in place of
	// "inner error".
	EXPECT_EQ(err,
			"ERROR: outer error\n"
			"   at: outer_func (outer.cpp:3)\n"
			"While attempting to print an error, another error was printed:\n"
			"WARNING: inner message\n"
			"   at: inner_func (inner.cpp:7)\n");

	// The flag was cleared: the next report is a normal one.
	testing::internal::CaptureStderr();
	_err_print_error("f", "g.cpp", 1, "again");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: again\n   at: f (g.cpp:1)\n");
}

namespace {

// The two handlers differ only in the letter they add, so the resulting string spells the order of
// the calls.
void append_a(void *p_user_data, const char *, const char *, int, const char *, const char *, bool, ErrorHandlerType) {
	static_cast<std::string *>(p_user_data)->push_back('a');
}
void append_b(void *p_user_data, const char *, const char *, int, const char *, const char *, bool, ErrorHandlerType) {
	static_cast<std::string *>(p_user_data)->push_back('b');
}

// Makes one report and returns the letters it caused. r_order must be the same string the handlers
// have as user data, or the result stays empty. The standard error text is captured and dropped to
// keep it out of the test output.
std::string report_and_collect(std::string &r_order) {
	r_order.clear();
	testing::internal::CaptureStderr();
	_err_print_error("f", "g.cpp", 1, "e");
	testing::internal::GetCapturedStderr();
	return r_order;
}

} // namespace

TEST(ErrorReporting, HandlersAreCalledNewestFirstAndNeverTwice) {
	std::string order;
	ErrorHandlerList a;
	a.handler = append_a;
	a.user_data = &order;
	ErrorHandlerList b;
	b.handler = append_b;
	b.user_data = &order;
	// Shares its function with b but is a separate entry. Removing it must leave b alone, which
	// shows that entries are matched by identity and not by their function.
	ErrorHandlerList never_added;
	never_added.handler = append_b;

	add_error_handler(&a);
	add_error_handler(&b);
	// b was added last and so is called first.
	EXPECT_EQ(report_and_collect(order), "ba");

	add_error_handler(&a); // Moves to the head, not added twice.
	EXPECT_EQ(report_and_collect(order), "ab");

	remove_error_handler(&never_added); // Not in the list: ignored.
	EXPECT_EQ(report_and_collect(order), "ab");

	remove_error_handler(&a);
	EXPECT_EQ(report_and_collect(order), "b");
	// Both entries must be out of the list before these local objects go away.
	remove_error_handler(&b);
	EXPECT_EQ(report_and_collect(order), "");
}

// The names are looked up by enum value, so a name missing from the table or out of place would
// shift those after it. The samples run from the first entry to a late one to catch this, and the
// numbers pin the enum itself: inserting a value before one of them would change it.
TEST(ErrorList, DisplayNames) {
	EXPECT_STREQ(error_names[OK], "OK");
	EXPECT_STREQ(error_names[ERR_OUT_OF_MEMORY], "Out of memory");
	EXPECT_STREQ(error_names[ERR_FILE_BAD_DRIVE], "File: Bad drive");
	EXPECT_STREQ(error_names[ERR_INVALID_PARAMETER], "Invalid parameter");
	EXPECT_STREQ(error_names[ERR_CYCLIC_LINK], "Cyclic link detected");
	EXPECT_STREQ(error_names[ERR_HELP], "Help");
	EXPECT_STREQ(error_names[ERR_PRINTER_ON_FIRE], "Printer on fire");
	EXPECT_EQ(int(ERR_OUT_OF_MEMORY), 6);
	EXPECT_EQ(int(ERR_INVALID_PARAMETER), 31);
	EXPECT_EQ(int(ERR_PRINTER_ON_FIRE), 48);
}

namespace {

namespace error_macro_sites {

// Returns normally when the condition is false; otherwise the macro ends the process, so failing
// calls belong inside EXPECT_DEATH.
void crash_if(bool p_cond) {
	CRASH_IF(p_cond);
}
void crash_if_msg(bool p_cond) {
	CRASH_IF_MSG(p_cond, "cannot go on");
}
void crash_index(int64_t p_index) {
	// Named size for the same reason as in the index sites above: the name appears in the report.
	const int64_t size = 2;
	CRASH_INDEX(p_index, size);
}
void crash_index_msg(int64_t p_index) {
	const int64_t size = 2;
	CRASH_INDEX_MSG(p_index, size, "cannot go on");
}
void crash_now() {
	CRASH_NOW();
}
void crash_now_msg() {
	CRASH_NOW_MSG("cannot go on");
}

} // namespace error_macro_sites

} // namespace

// GoogleTest runs suites whose names end in DeathTest before the others. EXPECT_DEATH runs its
// statement in a child process and matches the pattern against the child's standard error, so the
// brackets and full stops of the report are escaped.
TEST(ErrorMacrosDeathTest, CrashFormsReportFatalAndStop) {
	using namespace error_macro_sites;
	// These two run in the test process itself, where a wrong crash would end the whole run; 1 is
	// the last valid index for a size of 2.
	crash_if(false);
	crash_index(1);
	EXPECT_DEATH(crash_if(true), "ERROR: FATAL: Condition \"p_cond\" is true\\.\n   at: crash_if \\(");
	// A message replaces the generated text on standard error, and the "FATAL: " prefix goes with
	// it.
	EXPECT_DEATH(crash_if_msg(true), "ERROR: cannot go on\n   at: crash_if_msg \\(");
	EXPECT_DEATH(crash_index(2), "ERROR: FATAL: Index p_index = 2 is out of bounds \\(size = 2\\)\\.\n");
	EXPECT_DEATH(crash_index(-1), "FATAL: Index p_index = -1 is out of bounds \\(size = 2\\)\\.");
	EXPECT_DEATH(crash_index_msg(5), "ERROR: cannot go on\n");
	EXPECT_DEATH(crash_now(), "ERROR: FATAL: Method/function failed\\.\n");
	EXPECT_DEATH(crash_now_msg(), "ERROR: cannot go on\n");
}

// Only standard error is matched by a death test, which is why the child points its standard
// output there. The text is far shorter than the 4096-byte buffer and nothing else flushes it, so
// it cannot get out early. The redirection happens in the child and leaves the parent's output as
// it was.
TEST(ErrorMacrosDeathTest, CrashFlushesStandardOutputFirst) {
	using namespace error_macro_sites;
	// In the child, standard output is a buffered copy of standard error: the pending text only
	// shows if the crash flushes it before the trap.
	EXPECT_DEATH(
			{
				dup2(STDERR_FILENO, STDOUT_FILENO);
				setvbuf(stdout, nullptr, _IOFBF, 4096);
				fputs("pending output", stdout);
				crash_now();
			},
			"pending output");
}
