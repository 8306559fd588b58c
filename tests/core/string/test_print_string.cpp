/*
 * Sends lines, rich text and errors through the print functions and compares what arrives at the
 * registered handlers, the standard streams and an operating-system layer. Handlers sit in a
 * process-wide list of caller-owned nodes, so a test that adds a node on its stack removes it
 * again before it returns. The last tests skip printing and check the conversion of rich-text tags
 * to terminal escapes directly.
 */
#include "core/string/print_string.h"

#include "core/core_globals.h"
#include "core/os/os.h"
#include "tests/core/string/string_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

// Restores the process-wide print switches when a test ends.
class PrintSwitches : public testing::Test {
protected:
	// gtest calls this even when a fatal assertion ends the test early, so a failure cannot leave
	// printing switched off for the tests that follow. Both switches are set to true, not to the
	// values they had before.
	void TearDown() override {
		CoreGlobals::print_line_enabled = true;
		CoreGlobals::print_error_enabled = true;
	}
};

/*************************************************************************/
/*  Handlers                                                             */
/*************************************************************************/

TEST(PrintString, HandlersReceiveTextAndFlags) {
	PrintCapture pc;
	testing::internal::CaptureStdout();
	__print_line(String(U"line \u00e9"));
	__print_line_rich("[b]rich[/b]");
	const std::string out = testing::internal::GetCapturedStdout();
	testing::internal::CaptureStderr();
	print_error("oops");
	const std::string err = testing::internal::GetCapturedStderr();

	ASSERT_EQ(pc.lines().size(), 3u);
	EXPECT_EQ(pc.lines()[0].text, "line \xc3\xa9");
	EXPECT_FALSE(pc.lines()[0].error);
	EXPECT_FALSE(pc.lines()[0].rich);
	EXPECT_EQ(pc.lines()[1].text, "[b]rich[/b]"); // Handlers get the text as written.
	EXPECT_TRUE(pc.lines()[1].rich);
	EXPECT_EQ(pc.lines()[2].text, "oops");
	EXPECT_TRUE(pc.lines()[2].error);

	// Without an operating-system layer the lines go to the standard streams.
	EXPECT_EQ(out, "line \xc3\xa9\n\x1b[1mrich\x1b[22m\x1b[0m\n");
	EXPECT_EQ(err, "oops\n");
}

TEST(PrintString, PrintLineJoinsArgumentsWithSpaces) {
	PrintCapture pc;
	testing::internal::CaptureStdout();
	print_line("a", String("b"), "c");
	print_line("single");
	print_rich("[i]x[/i]", "y");
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(pc.lines().size(), 3u);
	EXPECT_EQ(pc.lines()[0].text, "a b c");
	EXPECT_EQ(pc.lines()[1].text, "single");
	EXPECT_EQ(pc.lines()[2].text, "[i]x[/i] y");
	EXPECT_TRUE(pc.lines()[2].rich);
}

TEST(PrintString, AnyValuePrintsInItsTextForm) {
	const Variant values[] = { 1, "a", 2.5 };
	EXPECT_EQ(utf8_of(stringify_variants(Span<Variant>(values, 3))), "1 a 2.5");
	EXPECT_EQ(utf8_of(stringify_variants(Span<Variant>())), "");

	PrintCapture pc;
	testing::internal::CaptureStdout();
	print_line(42);
	print_line("count:", 3, Vector2(1, 2), Variant(), true);
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(pc.lines().size(), 2u);
	EXPECT_EQ(pc.lines()[0].text, "42");
	EXPECT_EQ(pc.lines()[1].text, "count: 3 (1.0, 2.0) <null> true");
}

TEST_F(PrintSwitches, DisabledSwitchesSilenceLinesButNotRaw) {
	PrintCapture pc;
	CoreGlobals::print_line_enabled = false;
	testing::internal::CaptureStdout();
	__print_line("hidden");
	__print_line_rich("hidden");
	print_raw("raw");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "raw");
	EXPECT_TRUE(pc.lines().empty()); // print_raw never reaches the handlers.

	CoreGlobals::print_error_enabled = false;
	testing::internal::CaptureStderr();
	print_error("hidden");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_TRUE(pc.lines().empty());
}

namespace {

// p_user_data must point to a live int. Both tests that use this handler pass a local counter, so
// they have to remove their nodes before that local goes out of scope.
void count_line(void *p_user_data, const String &, bool, bool) {
	(*static_cast<int *>(p_user_data))++;
}

} // namespace

TEST(PrintString, TwoRegistrationsOfOneHandlerReceiveEveryLineTwice) {
	int calls = 0;
	PrintHandlerList first;
	first.handler = &count_line;
	first.user_data = &calls;
	// Copied before either node is registered: the two nodes share the function and the counter
	// but are separate entries to the list.
	PrintHandlerList second = first;
	add_print_handler(&first);
	add_print_handler(&second);
	testing::internal::CaptureStdout();
	__print_line("x");
	EXPECT_EQ(calls, 2);
	// Removal goes by node, not by handler function: with second gone, first still adds one call
	// for the next line, so the count goes from 2 to 3.
	remove_print_handler(&second);
	__print_line("x");
	EXPECT_EQ(calls, 3);
	remove_print_handler(&first);
	__print_line("x");
	EXPECT_EQ(calls, 3);
	testing::internal::GetCapturedStdout();
}

TEST(PrintString, AddingTheSameNodeTwiceIsRefused) {
	int calls = 0;
	PrintHandlerList node;
	node.handler = &count_line;
	node.user_data = &calls;
	add_print_handler(&node);
	{
		ErrorCapture ec;
		add_print_handler(&node); // Would link the node to itself.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, "Condition \"already_linked\" is true.");
	}
	testing::internal::CaptureStdout();
	__print_line("x");
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(calls, 1);
	remove_print_handler(&node);
}

TEST(PrintString, RemovingUnknownHandlerReports) {
	PrintHandlerList never_added;
	ErrorCapture ec;
	remove_print_handler(&never_added);
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Parameter \"l\" is null.");
	EXPECT_EQ(ec.last().function, "remove_print_handler");
}

namespace {

// Prints from inside a handler, but only in answer to "outer", so the nested text "inner" could
// not set off a further print even if it came back here.
void print_from_handler(void *, const String &p_string, bool, bool) {
	if (p_string == "outer") {
		__print_line("inner");
		print_error("inner error");
	}
}

} // namespace

TEST(PrintString, PrintInsidePrintTakesTheFallback) {
	PrintHandlerList node;
	node.handler = &print_from_handler;
	add_print_handler(&node);
	PrintCapture pc; // Registered last, so called first.
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	__print_line("outer");
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string out = testing::internal::GetCapturedStdout();
	// Done before the assertions, because a failing ASSERT_EQ returns from the test at once and
	// would leave the list pointing at a dead local.
	remove_print_handler(&node);

	// The text "outer" comes first, so a line is written to its stream before the handlers run.
	EXPECT_EQ(out, "outer\nWhile attempting to print a message, another message was printed:\ninner\n");
	EXPECT_EQ(err, "While attempting to print a message, another message was printed:\ninner error\n");
	ASSERT_EQ(pc.lines().size(), 1u); // The nested prints reach no handler.
	EXPECT_EQ(pc.lines()[0].text, "outer");
}

namespace {

// An operating-system layer whose "loggers" record what they are handed.
class RecordingOS : public OS {
public:
	struct Message {
		std::string text;
		bool err;
	};
	std::vector<Message> messages;

protected:
	// Formats at once and keeps a copy, since p_list and the local buffer are valid only during
	// this call. Text beyond 511 characters would be cut; the messages here are far shorter.
	void _logv(const char *p_format, va_list p_list, bool p_err) override {
		char buffer[512];
		vsnprintf(buffer, sizeof(buffer), p_format, p_list);
		messages.push_back({ buffer, p_err });
	}
};

} // namespace

TEST(PrintString, LinesReachTheOperatingSystemAsUtf8) {
	// Constructing the object is enough for the print functions to find it; the test passes it to
	// none of them. The test after this one expects no such object, so it must not outlive this
	// scope.
	RecordingOS os;
	PrintCapture pc;
	__print_line(String(U"caf\u00e9"));
	__print_line_rich("[u]x[/u]");
	print_raw("raw");
	print_error("bad");
	ASSERT_EQ(os.messages.size(), 4u);
	EXPECT_EQ(os.messages[0].text, "caf\xc3\xa9\n");
	EXPECT_FALSE(os.messages[0].err);
	EXPECT_EQ(os.messages[1].text, "\x1b[4mx\x1b[24m\x1b[0m\n");
	EXPECT_EQ(os.messages[2].text, "raw");
	EXPECT_EQ(os.messages[3].text, "bad\n");
	EXPECT_TRUE(os.messages[3].err);
	EXPECT_EQ(pc.lines().size(), 3u); // print_raw reaches no handler.

	EXPECT_FALSE(is_print_verbose_enabled());
	os.set_verbose_stdout(true);
	EXPECT_TRUE(is_print_verbose_enabled());
	print_verbose("chatty");
	EXPECT_EQ(os.messages.back().text, "chatty\n");

	os.set_stderr_enabled(false);
	print_error("dropped");
	EXPECT_EQ(os.messages.back().text, "chatty\n");
	EXPECT_EQ(pc.lines().back().text, "dropped"); // Handlers are still told.
}

TEST(PrintString, VerboseIsOffWithoutOperatingSystem) {
	EXPECT_FALSE(is_print_verbose_enabled());
	PrintCapture pc;
	print_verbose("not shown");
	EXPECT_TRUE(pc.lines().empty());
}

/*************************************************************************/
/*  Rich text                                                            */
/*************************************************************************/

TEST(PrintString, RichTextToTerminalEscapes) {
	struct Case {
		const char *text;
		const char *expected; // Without the final reset.
	};
	// Only known lower-case tags are converted; others stay as written, and in "[[b]]" the outer
	// brackets remain as text around the bold escape. Red as foreground gives 91 and lime as
	// background 102, while fgcolor sets both at once, as in 90;100 for gray. Pink, orange and
	// purple use a palette number, here 218, 208 and 98. Other values become three channels:
	// "#ff0000" and "f00" both give 255;0;0, and an unknown name gives 0;0;0.
	const Case cases[] = {
		{ "", "" },
		{ "plain", "plain" },
		{ "Hello [b]world[/b]", "Hello \x1b[1mworld\x1b[22m" },
		{ "[i]i[/i][u]u[/u][s]s[/s][code]c[/code]", "\x1b[3mi\x1b[23m\x1b[4mu\x1b[24m\x1b[9ms\x1b[29m\x1b[2mc\x1b[22m" },
		{ "[indent]x[/indent]", "    x" },
		{ "[center]x[/center][right]y[/right]", "\n\t\t\tx\n\t\t\t\t\t\ty" },
		{ "[url]x[/url]", "x" },
		{ "[foo]bar[/foo]", "[foo]bar[/foo]" },
		{ "[B]x", "[B]x" },
		{ "a[b", "a[b" },
		{ "a]b", "a]b" },
		{ "[]", "[]" },
		{ "[[b]]", "[\x1b[1m]" },
		{ "[color=red]r[/color]", "\x1b[91mr\x1b[39m" },
		{ "[bgcolor=lime]g[/bgcolor]", "\x1b[102mg\x1b[49m" },
		{ "[fgcolor=gray]g[/fgcolor]", "\x1b[90;100mg\x1b[39;49m" },
		{ "[color=pink]", "\x1b[38;5;218m" },
		{ "[bgcolor=orange]", "\x1b[48;5;208m" },
		{ "[fgcolor=purple]", "\x1b[38;5;98;48;5;98m" },
		{ "[color=#ff0000]", "\x1b[38;2;255;0;0m" },
		{ "[color=f00]", "\x1b[38;2;255;0;0m" },
		{ "[color=nonsense]", "\x1b[38;2;0;0;0m" },
		{ "[color=dark slate-gray]", "\x1b[38;2;47;79;79m" },
		{ "[bgcolor=#0000ff]", "\x1b[48;2;0;0;255m" },
		{ "[fgcolor=#00ff00]", "\x1b[38;2;0;255;0;48;2;0;255;0m" },
		{ "[color=Red]", "\x1b[38;2;255;0;0m" }, // Not the terminal name: parsed as a colour.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// The reset is expected after every case, even the empty text, so a tag left open cannot
		// colour later output.
		EXPECT_EQ(utf8_of(_rich_text_to_terminal(c.text)), std::string(c.expected) + "\x1b[0m");
	}
}

TEST(PrintString, RichColourChannelsAreTruncated) {
	// 0x80 / 255 * 255 in single precision is just below 128.
	const float scaled = (128 / 255.0f) * 255;
	// The expected channel comes from the float arithmetic above, and the cast to long long drops
	// any fraction, so the number is not fixed by hand.
	const std::string expected = "\x1b[38;2;" + std::to_string((long long)double(scaled)) + ";0;0m\x1b[0m";
	EXPECT_EQ(utf8_of(_rich_text_to_terminal("[color=#800000]")), expected);
}
