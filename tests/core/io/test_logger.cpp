/*
 * Tests the standard stream logger, the composite that passes messages on to several loggers, and
 * the file logger that copies old logs to dated backups. Messages go to a logger directly, or pass
 * through a TestOS and the engine's print and error calls to the loggers added to it. Results are
 * read from captured streams, from a recording logger's entries or from the log file on disk. The
 * print and flush switches are shared by the whole process, so the tests that change them hold a
 * guard that sets them again at the end.
 */
#include "core/io/logger.h"

#include "core/core_globals.h"
#include "core/os/time.h"
#include "core/string/print_string.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

// Restores the print switches and the flush switch a test changes. Outside the anonymous
// namespace: a test fixture holds one.
class SwitchGuard {
	// The switches are read when the guard is constructed, so it has to exist before the test
	// changes one.
	bool line = CoreGlobals::print_line_enabled;
	bool error = CoreGlobals::print_error_enabled;

public:
	~SwitchGuard() {
		CoreGlobals::print_line_enabled = line;
		CoreGlobals::print_error_enabled = error;
		// The flush switch becomes true whatever it was before the guard; its old value is not
		// recorded.
		Logger::set_flush_stdout_on_print(true);
	}
};

namespace {

// Formats every message it receives and keeps the texts.
class RecordingLogger : public Logger {
public:
	struct Entry {
		std::string text;
		bool err = false;
	};
	// Owned by the test, which can thus read the entries after handing the logger itself to a
	// composite or an OS.
	std::vector<Entry> *entries;

	explicit RecordingLogger(std::vector<Entry> *r_entries) :
			entries(r_entries) {}

	void logv(const char *p_format, va_list p_list, bool p_err) override {
		char buf[4096];
		// Text beyond 4095 bytes is cut to leave room for the terminator. The call also uses up
		// p_list, so whoever forwards one message to several loggers needs a fresh copy of the
		// list for each.
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		entries->push_back({ buf, p_err });
	}
};

struct StreamOutput {
	std::string out;
	std::string err;
};

// Both captures start before p_fn runs and end after it, so the result holds what p_fn wrote to
// the two streams. GoogleTest allows one capture per stream at a time, so calls must not be
// nested.
template <typename F>
StreamOutput capture_std_streams(F p_fn) {
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	p_fn();
	StreamOutput o;
	o.out = testing::internal::GetCapturedStdout();
	o.err = testing::internal::GetCapturedStderr();
	return o;
}

} // namespace

TEST(StdLogger, ErrorReportLayoutForEachKind) {
	struct Case {
		// An int, so that a row can hold 9, which matches none of the kinds above it and must be
		// printed as UNKNOWN ERROR.
		int type;
		const char *rationale;
		const char *expected;
	};
	const Case cases[] = {
		{ Logger::ERR_ERROR, "Something broke.", "ERROR: Something broke.\n   at: do_thing (core/thing.cpp:42)\n" },
		{ Logger::ERR_WARNING, "Careful.", "WARNING: Careful.\n   at: do_thing (core/thing.cpp:42)\n" },
		{ Logger::ERR_SCRIPT, "Bad script.", "SCRIPT ERROR: Bad script.\n   at: do_thing (core/thing.cpp:42)\n" },
		{ Logger::ERR_SHADER, "Bad shader.", "SHADER ERROR: Bad shader.\n   at: do_thing (core/thing.cpp:42)\n" },
		{ 9, "Odd.", "UNKNOWN ERROR: Odd.\n   at: do_thing (core/thing.cpp:42)\n" },
		// Without a rationale the code is the details.
		{ Logger::ERR_ERROR, "", "ERROR: Condition \"x\" is true.\n   at: do_thing (core/thing.cpp:42)\n" },
		{ Logger::ERR_ERROR, nullptr, "ERROR: Condition \"x\" is true.\n   at: do_thing (core/thing.cpp:42)\n" },
	};
	StdLogger logger;
	for (const Case &c : cases) {
		const StreamOutput o = capture_std_streams([&] {
			logger.log_error("do_thing", "core/thing.cpp", 42, "Condition \"x\" is true.", c.rationale, false, Logger::ErrorType(c.type));
		});
		EXPECT_EQ(o.err, c.expected) << "type " << c.type;
		EXPECT_EQ(o.out, "");
	}
}

TEST(StdLogger, BacktracesWithoutFramesAddNothing) {
	Vector<Ref<ScriptBacktrace>> backtraces;
	Ref<ScriptBacktrace> empty;
	empty.instantiate();
	// One backtrace exists but has no frames and the other is a null reference; the logger has to
	// skip both without printing a heading for them.
	backtraces.push_back(empty);
	backtraces.push_back(Ref<ScriptBacktrace>());
	StdLogger logger;
	const StreamOutput o = capture_std_streams([&] {
		logger.log_error("f", "file.cpp", 3, "code", "why", false, Logger::ERR_ERROR, backtraces);
	});
	EXPECT_EQ(o.err, "ERROR: why\n   at: f (file.cpp:3)\n");
}

TEST(StdLogger, NormalMessagesGoToStandardOutputAndErrorsToStandardError) {
	StdLogger logger;
	const StreamOutput o = capture_std_streams([&] {
		logger.logf("line %d\n", 1);
		logger.logf_error("problem %s\n", "here");
	});
	EXPECT_EQ(o.out, "line 1\n");
	EXPECT_EQ(o.err, "problem here\n");
}

TEST(StdLogger, SwitchesGateEachKindOfMessage) {
	SwitchGuard guard;
	StdLogger logger;

	// This switch gates logf, while print_error_enabled gates both logf_error and log_error.
	// Turning off one at a time shows that neither kind of message obeys the other's switch.
	CoreGlobals::print_line_enabled = false;
	StreamOutput o = capture_std_streams([&] {
		logger.logf("line\n");
		logger.logf_error("error\n");
		logger.log_error("f", "file.cpp", 1, "code", "");
	});
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.err, "error\nERROR: code\n   at: f (file.cpp:1)\n");

	CoreGlobals::print_line_enabled = true;
	CoreGlobals::print_error_enabled = false;
	o = capture_std_streams([&] {
		logger.logf("line\n");
		logger.logf_error("error\n");
		logger.log_error("f", "file.cpp", 1, "code", "");
	});
	EXPECT_EQ(o.out, "line\n");
	EXPECT_EQ(o.err, "");
}

TEST(CompositeLogger, ForwardsToEveryLoggerInOrderWithItsOwnArguments) {
	std::vector<RecordingLogger::Entry> first;
	std::vector<RecordingLogger::Entry> second;
	Vector<Logger *> loggers;
	// One logger enters through the constructor and the other through add_logger, so both ways in
	// are covered.
	loggers.push_back(memnew(RecordingLogger(&first)));
	CompositeLogger composite(loggers);
	composite.add_logger(memnew(RecordingLogger(&second)));

	// Every logger reads the whole argument list: a shared list would be used up by the first.
	composite.logf("%s-%d-%s\n", "a", 7, "b");
	composite.logf_error("oops %d\n", 3);
	// A report arrives as two messages, the heading and the location, so the three calls leave
	// four entries in each logger.
	composite.log_error("fn", "f.cpp", 9, "code", "why", false, Logger::ERR_WARNING);

	for (const std::vector<RecordingLogger::Entry> *entries : { &first, &second }) {
		ASSERT_EQ(entries->size(), 4u);
		EXPECT_EQ((*entries)[0].text, "a-7-b\n");
		EXPECT_FALSE((*entries)[0].err);
		EXPECT_EQ((*entries)[1].text, "oops 3\n");
		EXPECT_TRUE((*entries)[1].err);
		EXPECT_EQ((*entries)[2].text, "WARNING: why\n");
		EXPECT_EQ((*entries)[3].text, "   at: fn (f.cpp:9)\n");
	}
}

TEST(CompositeLogger, OsPrintsAndReportsReachTheInstalledLoggers) {
	// Declared before the OS and therefore destroyed after it, so the logger's pointer stays valid
	// for as long as the OS exists.
	std::vector<RecordingLogger::Entry> entries;
	TestOS os;
	os.add_logger(memnew(RecordingLogger(&entries)));

	os.print("hello %s\n", "there");
	os.printerr("bad %d\n", 5);
	os.print_error("fn", "f.cpp", 3, "code", "", false, ERR_HANDLER_ERROR, Vector<Ref<ScriptBacktrace>>());

	ASSERT_EQ(entries.size(), 4u);
	EXPECT_EQ(entries[0].text, "hello there\n");
	EXPECT_FALSE(entries[0].err);
	EXPECT_EQ(entries[1].text, "bad 5\n");
	EXPECT_TRUE(entries[1].err);
	EXPECT_EQ(entries[2].text, "ERROR: code\n");
	EXPECT_EQ(entries[3].text, "   at: fn (f.cpp:3)\n");
}

// Set by _fail_check and read when the expected report is built, so that edits higher up in the
// source do not break the test.
static int fail_check_line = 0;

static void _fail_check(int p_value) {
	// The macro reports the line it stands on, so it must directly follow this statement; a line
	// put between them makes the expected number wrong.
	fail_check_line = __LINE__ + 1;
	FAIL_IF_MSG(p_value > 1, "Too big.");
}

TEST(StdLogger, EngineReportsAndPrintsReachTheStandardStreamsThroughTheOs) {
	TestOS os;
	os.add_logger(memnew(StdLogger));
	const StreamOutput o = capture_std_streams([&] {
		// 2 is above the limit of 1, so the check reports. Its text and the later print_error
		// share standard error and must appear there in call order.
		_fail_check(2);
		print_line("plain");
		print_error("bad");
	});
	EXPECT_EQ(o.err, "ERROR: Too big.\n   at: _fail_check (./tests/core/io/test_logger.cpp:" + std::to_string(fail_check_line) + ")\nbad\n");
	EXPECT_EQ(o.out, "plain\n");
}

/*************************************************************************/
/*  RotatedFileLogger                                                    */
/*************************************************************************/

class RotatedFileLoggerTest : public testing::Test {
protected:
	TestOS os;
	// The rotation tests expect backups stamped 2024-05-01T13.45.07, so the date seen by the
	// logger has to be a fixed one, not the host's.
	Time time;
	TempDir dir;
	SwitchGuard guard;

	void SetUp() override {
		register_unix_file_access();
		os.user_data_dir = dir.str();
	}

	std::string logs(const std::string &p_name = "") const { return dir / ("logs" + (p_name.empty() ? "" : "/" + p_name)); }
};

TEST_F(RotatedFileLoggerTest, MakesTheFolderAndWritesMessages) {
	{
		RotatedFileLogger logger("user://logs/game.log", 5);
		logger.logf("hello %s\n", "world");
		logger.logf_error("bad %d\n", 42);
		// Read while the logger is still open, so the messages must have been flushed and not
		// merely written out on closing.
		EXPECT_EQ(read_file(logs("game.log")), "hello world\nbad 42\n");
	}
	EXPECT_EQ(list_names(logs()), std::vector<std::string>{ "game.log" });
}

TEST_F(RotatedFileLoggerTest, TerminalEscapesAreRemoved) {
	RotatedFileLogger logger("user://logs/game.log", 5);
	// Covers plain codes such as 1 and 22 as well as the longer 256-colour and RGB forms, whose
	// parameters are separated by semicolons.
	logger.logf("%s\n", "plain \x1b[1mbold\x1b[22m \x1b[38;5;208morange\x1b[39m \x1b[38;2;255;0;0mred\x1b[0m");
	logger.logf("%s\n", "[b]tags stay[/b] \x1b[ not an escape");
	EXPECT_EQ(read_file(logs("game.log")), "plain bold orange red\n[b]tags stay[/b] \x1b[ not an escape\n");
}

TEST_F(RotatedFileLoggerTest, RichLinesReachTheFileWithoutTheirEscapes) {
	os.add_logger(memnew(RotatedFileLogger("user://logs/game.log", 1)));
	// Known tags turn into terminal escapes, which the file logger strips again; [foo] is no known
	// tag and stays as text.
	print_rich("Hello [b]world[/b] [color=red]red[/color] [foo]");
	print_line(String::utf8("caf\xc3\xa9"));
	EXPECT_EQ(read_file(logs("game.log")), "Hello world red [foo]\ncaf\xc3\xa9\n");
}

TEST_F(RotatedFileLoggerTest, MessagesOfEveryLengthReachTheFileWhole) {
	RotatedFileLogger logger("user://logs/game.log", 1);
	std::string expected;
	// 511 bytes fit the stack buffer; 512 and more take the heap, where the arguments are read
	// a second time.
	for (size_t length : { size_t(0), size_t(1), size_t(511), size_t(512), size_t(513), size_t(5000) }) {
		const std::string body(length, 'x');
		// The second message is 12 bytes longer than the body, so a body of 511 sends one message
		// through the stack buffer and the next, of 523 bytes, through the heap.
		logger.logf("%s", body.c_str());
		logger.logf("%s|%d|%s\n", body.c_str(), 12345, "tail");
		expected += body + body + "|12345|tail\n";
	}
	EXPECT_EQ(read_file(logs("game.log")), expected);
}

TEST_F(RotatedFileLoggerTest, NormalMessagesAreFlushedOnlyWhenAsked) {
	Logger::set_flush_stdout_on_print(false);
	RotatedFileLogger logger("user://logs/game.log", 1);
	logger.logf("buffered\n");
	EXPECT_EQ(read_file(logs("game.log")), "");
	logger.logf_error("error\n");
	// Flushing for the error also writes out the line buffered before it, so the order in the file
	// is kept.
	EXPECT_EQ(read_file(logs("game.log")), "buffered\nerror\n");
}

TEST_F(RotatedFileLoggerTest, KeepsNoBackupWithOneOrZeroFiles) {
	for (int max_files : { 0, 1 }) {
		std::filesystem::create_directories(logs());
		// Written anew on each pass, so the second limit also starts with an old log that has to
		// be replaced without leaving a copy.
		write_file(logs("game.log"), "old run\n");
		{
			RotatedFileLogger logger("user://logs/game.log", max_files);
			logger.logf("new run\n");
		}
		EXPECT_EQ(list_names(logs()), std::vector<std::string>{ "game.log" }) << max_files;
		EXPECT_EQ(read_file(logs("game.log")), "new run\n");
	}
}

TEST_F(RotatedFileLoggerTest, RotationCopiesTheLogToADatedBackupAndDropsTheOldest) {
	std::filesystem::create_directories(logs());
	write_file(logs("game.log"), "third run\n");
	write_file(logs("game2024-01-01T10.00.00.log"), "first run\n");
	write_file(logs("game2024-02-01T10.00.00.log"), "second run\n");
	write_file(logs("game2024-03-01T10.00.00.log"), "second and a half run\n");

	{
		// The limit of 3 counts the current log, which leaves room for two backups. Copying the
		// old log makes four, so the January and February ones go. The "./" in the path must not
		// keep the existing backups from being recognised.
		RotatedFileLogger logger("user://logs/./game.log", 3);
		logger.logf("fourth run\n");
	}

	const std::vector<std::string> expected = { "game.log", "game2024-03-01T10.00.00.log", "game2024-05-01T13.45.07.log" };
	EXPECT_EQ(list_names(logs()), expected);
	EXPECT_EQ(read_file(logs("game2024-05-01T13.45.07.log")), "third run\n");
	EXPECT_EQ(read_file(logs("game.log")), "fourth run\n");
}

TEST_F(RotatedFileLoggerTest, CleanUpLeavesUnrelatedFilesAlone) {
	std::filesystem::create_directories(logs());
	// A folder named like a very old backup: if the clean-up did not tell folders from files, this
	// would be the first to go.
	std::filesystem::create_directories(logs("game2000-01-01T00.00.00.log"));
	const std::vector<std::string> unrelated = {
		"game-notes.log", // Shares the base name and extension, but is no backup.
		"gameplay.log",
		"game.txt",
		"game2000-01-01T00.00.00.txt",
		"game2000-01-01T00.00.00.log.bak",
		"game200-01-01T00.00.00.log", // A year of three digits is not a stamp of ours.
		"game2000-01-01T00:00:00.log",
		"other.log",
	};
	for (const std::string &name : unrelated) {
		write_file(logs(name), "keep me\n");
	}
	write_file(logs("game.log"), "last run\n");
	write_file(logs("game2000-01-01T00.00.00.log"), "x");

	{
		// Constructing the logger is enough to rotate, without any message. A limit of 2 leaves
		// room for one backup, the copy made just now.
		RotatedFileLogger logger("user://logs/game.log", 2);
	}

	std::vector<std::string> expected = unrelated;
	expected.push_back("game.log");
	expected.push_back("game2000-01-01T00.00.00.log"); // The directory stays.
	expected.push_back("game2024-05-01T13.45.07.log");
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(list_names(logs()), expected);
	for (const std::string &name : unrelated) {
		EXPECT_EQ(read_file(logs(name)), "keep me\n") << name;
	}
}

TEST_F(RotatedFileLoggerTest, BasePathWithoutExtensionCountsOnlyBackupsWithoutExtension) {
	std::filesystem::create_directories(logs());
	write_file(logs("game"), "run 2\n");
	write_file(logs("game2024-01-01T10.00.00"), "run 1\n");
	write_file(logs("game2023-01-01T10.00.00.log"), "another log's backup\n");

	{
		// The new copy pushes out the January 2024 backup. The 2023 file is older but ends in
		// .log, so it belongs to a different log and is neither counted nor removed.
		RotatedFileLogger logger("user://logs/game", 2);
	}

	const std::vector<std::string> expected = { "game", "game2023-01-01T10.00.00.log", "game2024-05-01T13.45.07" };
	EXPECT_EQ(list_names(logs()), expected);
	EXPECT_EQ(read_file(logs("game2024-05-01T13.45.07")), "run 2\n");
}

TEST_F(RotatedFileLoggerTest, UnopenableLogDropsMessagesSilently) {
	// A directory stands where the log file should be.
	std::filesystem::create_directories(logs("game.log"));
	RotatedFileLogger logger("user://logs/game.log", 1);
	// Capturing starts after construction, so the check covers reports caused by the two messages
	// and not those from trying to open the file.
	ErrorCapture ec;
	logger.logf("dropped\n");
	logger.logf_error("dropped\n");
	EXPECT_TRUE(ec.empty());
}
