#include "drivers/unix/file_access_unix_pipe.h"

#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FileAccessUnixPipeTest : public testing::Test {
protected:
	TestOS os;
	std::string name; // Unique to this process: "nemra_pipe_<pid>".

	void SetUp() override {
		register_unix_file_access();
		name = "nemra_pipe_" + std::to_string(getpid());
	}
	void TearDown() override {
		// Slashes after the name become underscores in /tmp: "/a/b" ends up as "_a_b". Both names
		// are removed even if an assertion stopped the test early; unlinking a missing one does no
		// harm.
		unlink(("/tmp/" + name + "_a_b").c_str());
		unlink(("/tmp/" + name).c_str());
	}
	String pipe_path(const std::string &p_suffix = "") const { return String::utf8(("pipe://" + name + p_suffix).c_str()); }
};

TEST_F(FileAccessUnixPipeTest, NamedPipeIsCreatedUsedAndRemoved) {
	const std::string fifo = "/tmp/" + name + "_a_b";
	Error err = FAILED;
	Ref<FileAccess> f = FileAccess::open(pipe_path("/a/b"), FileAccess::READ, &err);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(err, OK);
	struct stat st = {};
	ASSERT_EQ(stat(fifo.c_str(), &st), 0);
	EXPECT_TRUE(S_ISFIFO(st.st_mode));
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_EQ(f->get_path(), pipe_path("/a/b"));

	// The mode makes no difference: a READ open writes too.
	EXPECT_TRUE(f->store_line("hello"));
	EXPECT_TRUE(f->store_32(0xdeadbeef));
	// The length is what is waiting: "hello" and its newline make 6 bytes, the 32-bit value adds
	// 4.
	EXPECT_EQ(f->get_length(), 10u);
	EXPECT_EQ(f->get_line(), "hello");
	EXPECT_EQ(f->get_32(), 0xdeadbeefu);
	EXPECT_EQ(f->get_error(), OK);

	// Nothing waiting: zero and a read error, and a line returns what arrived so far.
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_EQ(f->get_error(), ERR_FILE_CANT_READ);
	f->store_string("par");
	EXPECT_EQ(f->get_line(), "par");
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 0u);
	EXPECT_EQ(f->resize(0), ERR_UNAVAILABLE);

	// get_as_text returns what is waiting.
	f->store_string("waiting");
	EXPECT_EQ(f->get_as_text(), "waiting");

	// A second object on the existing FIFO leaves it in place.
	Ref<FileAccess> g = FileAccess::open(pipe_path("/a/b"), FileAccess::WRITE);
	ASSERT_TRUE(g.is_valid());
	// Only f created the FIFO, so dropping g must keep it and dropping f must remove it.
	g.unref();
	EXPECT_TRUE(path_exists(fifo));
	f.unref();
	EXPECT_FALSE(path_exists(fifo));
}

TEST_F(FileAccessUnixPipeTest, NameTakenByAFileOrLinkIsRefused) {
	write_file("/tmp/" + name, "file");
	ErrorCapture ec;
	Error err = OK;
	EXPECT_TRUE(FileAccess::open(pipe_path(), FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_ALREADY_IN_USE);
	EXPECT_EQ(ec.last().message, "Pipe name is already used by file.");
	// symlink() below fails if the name still exists.
	unlink(("/tmp/" + name).c_str());

	// A link to a FIFO elsewhere is not followed either.
	TempDir dir;
	ASSERT_EQ(mkfifo((dir / "real").c_str(), 0600), 0);
	ASSERT_EQ(symlink((dir / "real").c_str(), ("/tmp/" + name).c_str()), 0);
	EXPECT_TRUE(FileAccess::open(pipe_path(), FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_ALREADY_IN_USE);
}

TEST_F(FileAccessUnixPipeTest, AdoptedDescriptorsAndFixedAnswers) {
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	Ref<FileAccessUnixPipe> reader;
	reader.instantiate();
	// Only a read end is handed over; -1 stands for the absent write end, which is why the store
	// below is refused.
	EXPECT_EQ(reader->open_existing(fds[0], -1, false), OK);
	EXPECT_TRUE(reader->is_open());
	EXPECT_EQ(reader->get_path(), "");
	ErrorCapture ec;
	EXPECT_FALSE(reader->store_8(1));
	EXPECT_EQ(ec.last().message, "Pipe must be opened before use.");
	ASSERT_EQ(write(fds[1], "xy", 2), 2);
	EXPECT_EQ(reader->get_buffer(2).size(), 2);
	reader->close();
	EXPECT_FALSE(reader->is_open());
	// Only the read end was closed.
	EXPECT_NE(fcntl(fds[1], F_GETFD), -1);
	close(fds[1]);

	EXPECT_FALSE(FileAccess::exists(pipe_path()));
	EXPECT_EQ(FileAccess::get_size(pipe_path()), -1);
	EXPECT_EQ(FileAccess::get_modified_time(pipe_path()), 0u);
	EXPECT_EQ(FileAccess::set_unix_permissions(pipe_path(), 0644), ERR_UNAVAILABLE);
}

TEST_F(FileAccessUnixPipeTest, HostileLengthsOnAPipeAllocateOnlyWhatArrives) {
	Ref<FileAccess> f = FileAccess::open(pipe_path(), FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	f->store_32(0xffffffffu); // A count of 4 GiB with three bytes behind it.
	f->store_string("abc");
	// The string ends at the three bytes that came, and the shortfall shows up as the read error.
	EXPECT_EQ(f->get_pascal_string(), "abc");
	EXPECT_EQ(f->get_error(), ERR_FILE_CANT_READ);
}
