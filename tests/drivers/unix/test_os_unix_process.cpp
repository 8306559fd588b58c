#include "drivers/unix/os_unix.h"

#include "core/io/file_access.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

namespace {

// An OS object with its process table, for one test.
class OSUnixProcessTest : public testing::Test {
protected:
	OS_Unix os;
	void SetUp() override { os.initialize_core(); }
	void TearDown() override { os.finalize_core(); }

	static List<String> args(std::initializer_list<const char *> p_args) {
		List<String> list;
		for (const char *a : p_args) {
			list.push_back(String::utf8(a));
		}
		return list;
	}

	// Polls until the child has ended (at most about five seconds).
	bool wait_until_ended(OS::ProcessID p_pid) {
		for (int i = 0; i < 500; i++) {
			if (!os.is_process_running(p_pid)) {
				return true;
			}
			usleep(10000);
		}
		return false;
	}
};

// Texts a shell would interpret if they were not quoted.
const char *const PROCESS_TEST_HOSTILE_ARGS[] = { "two words", "say \"hi\"", "it's", "$HOME", "`id`", "$(id)", "a;b", "*", "", "back\\slash" };

} // namespace

TEST_F(OSUnixProcessTest, CapturedOutputAndExitCode) {
	String out;
	int code = -5;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "echo one; echo two; echo err >&2; exit 4" }), &out, &code), OK);
	EXPECT_EQ(out, "one\ntwo\n");
	EXPECT_EQ(code, 4);

	out = "";
	Mutex mutex;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "echo one; echo err >&2" }), &out, &code, true, &mutex), OK);
	EXPECT_EQ(out, "one\nerr\n");
	EXPECT_EQ(code, 0);
}

TEST_F(OSUnixProcessTest, ShellCommandQuotesEveryWord) {
	EXPECT_EQ(OS_Unix::_build_shell_command("/bin/my prog", args({ "it's", "$x" }), false), "'/bin/my prog' 'it'\\''s' '$x' 2>/dev/null");
	EXPECT_EQ(OS_Unix::_build_shell_command("echo", args({}), true), "'echo' 2>&1");
}

TEST_F(OSUnixProcessTest, ArgumentsArriveUnchangedInEveryMode) {
	for (const char *hostile : PROCESS_TEST_HOSTILE_ARGS) {
		SCOPED_TRACE(hostile);
		// Captured mode goes through the shell; printf shows the argument exactly.
		String out;
		ASSERT_EQ(os.execute("printf", args({ "[%s]", hostile }), &out), OK);
		EXPECT_EQ(out, "[" + String::utf8(hostile) + "]");

		// Waiting mode: the child compares its argument itself.
		int code = -1;
		ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "test \"$1\" = \"$2\"", "sh", hostile, hostile }), nullptr, &code), OK);
		EXPECT_EQ(code, 0);
	}
	// create_process: the child writes its argument to a file we read back.
	const String path = String::utf8(testing::TempDir().c_str()) + "nemra_process_arg.txt";
	OS::ProcessID pid = 0;
	ASSERT_EQ(os.create_process("/bin/sh", args({ "-c", "printf %s \"$1\" > \"$2\"", "sh", "`id` $(id) 'q' \"d\"", path.utf8().get_data() }), &pid), OK);
	ASSERT_TRUE(wait_until_ended(pid));
	EXPECT_EQ(os.get_process_exit_code(pid), 0);
	EXPECT_EQ(FileAccess::get_file_as_string(path), "`id` $(id) 'q' \"d\"");
	unlink(path.utf8().get_data());
}

TEST_F(OSUnixProcessTest, WaitingModeExitCodes) {
	int code = -1;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "exit 3" }), nullptr, &code), OK);
	EXPECT_EQ(code, 3);
	ASSERT_EQ(os.execute("/nonexistent/program", args({}), nullptr, &code), OK);
	EXPECT_EQ(code, 9); // The child dies by SIGKILL when exec fails.
}

TEST_F(OSUnixProcessTest, CreatedProcessIsTrackedUntilItEnds) {
	OS::ProcessID pid = 0;
	ASSERT_EQ(os.create_process("/bin/sh", args({ "-c", "sleep 0.3; exit 7" }), &pid), OK);
	EXPECT_GT(pid, 0);
	EXPECT_TRUE(os.is_process_running(pid));
	EXPECT_EQ(os.get_process_exit_code(pid), -1);
	ASSERT_TRUE(wait_until_ended(pid));
	EXPECT_EQ(os.get_process_exit_code(pid), 7);
	EXPECT_EQ(os.get_process_exit_code(pid), 7); // Answered from the record.
	EXPECT_EQ(os.get_process_id(), int(getpid()));
}

TEST_F(OSUnixProcessTest, KillAndUnknownIds) {
	OS::ProcessID pid = 0;
	ASSERT_EQ(os.create_process("/bin/sh", args({ "-c", "sleep 30" }), &pid), OK);
	EXPECT_EQ(os.kill(pid), OK);
	ErrorCapture ec;
	// Reaped by kill: no child to wait for, reported, not running.
	EXPECT_FALSE(os.is_process_running(pid));
	EXPECT_EQ(ec.last().error, "Condition \"result != 0\" is true. Returning: false");
	EXPECT_EQ(os.get_process_exit_code(pid), 0);

	EXPECT_EQ(os.kill(0x7FFFFFF0), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(os.is_process_running(0x7FFFFFF0));
	EXPECT_EQ(ec.last().message, "Thread 2147483632 exited with errno: 10");
}

TEST_F(OSUnixProcessTest, PipesToTheChildsStreams) {
	Dictionary d = os.execute_with_pipe("/bin/cat", args({}));
	ASSERT_FALSE(d.is_empty());
	Ref<FileAccess> io = dynamic_cast<FileAccess *>(d["stdio"].get_validated_object());
	ASSERT_TRUE(io.is_valid());
	const OS::ProcessID pid = int64_t(d["pid"]);
	EXPECT_TRUE(os.is_process_running(pid));
	io->store_string("hello 'world'\n");
	EXPECT_EQ(io->get_line(), "hello 'world'");
	io->close(); // cat sees the end of its input and exits.
	ASSERT_TRUE(wait_until_ended(pid));
	EXPECT_EQ(os.get_process_exit_code(pid), 0);

	Dictionary e = os.execute_with_pipe("/bin/sh", args({ "-c", "echo oops >&2" }));
	Ref<FileAccess> err = dynamic_cast<FileAccess *>(e["stderr"].get_validated_object());
	ASSERT_TRUE(err.is_valid());
	EXPECT_EQ(err->get_line(), "oops");
	ASSERT_TRUE(wait_until_ended(int64_t(e["pid"])));
}
