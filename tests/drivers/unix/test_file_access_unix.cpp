#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> list_with(const Ref<DirAccess> &p_da, std::vector<bool> *r_is_dir = nullptr) {
	std::vector<std::pair<std::string, bool>> entries;
	EXPECT_EQ(p_da->list_dir_begin(), OK);
	for (String name = p_da->get_next(); !name.is_empty(); name = p_da->get_next()) {
		entries.emplace_back(utf8_of(name), p_da->current_is_dir());
	}
	p_da->list_dir_end();
	std::sort(entries.begin(), entries.end());
	std::vector<std::string> names;
	for (const auto &e : entries) {
		names.push_back(e.first);
		if (r_is_dir) {
			r_is_dir->push_back(e.second);
		}
	}
	return names;
}

} // namespace

class FileAccessUnixTest : public testing::Test {
protected:
	TestOS os;
	TempDir dir;

	void SetUp() override {
		register_unix_file_access();
		os.user_data_dir = dir.str();
	}
};

TEST_F(FileAccessUnixTest, WriteReadExistsRemove) {
	const String path = dir.str("a.txt");
	EXPECT_FALSE(FileAccess::exists(path));

	Error err = FAILED;
	Ref<FileAccess> f = FileAccess::open(path, FileAccess::WRITE, &err);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(f->is_open());
	EXPECT_EQ(f->get_path(), path);
	EXPECT_TRUE(f->store_string(String::utf8("h\xc3\xa9llo ")));
	EXPECT_TRUE(f->store_string(String()));
	EXPECT_TRUE(f->store_8('!'));
	f->close();
	EXPECT_FALSE(f->is_open());

	EXPECT_TRUE(FileAccess::exists(path));
	EXPECT_EQ(read_file(dir / "a.txt"), "h\xc3\xa9llo !");
	EXPECT_EQ(FileAccess::get_file_as_string(path), String::utf8("h\xc3\xa9llo !"));

	f = FileAccess::open(path, FileAccess::READ, &err);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_length(), 8u);
	EXPECT_EQ(f->get_8(), 'h');
	EXPECT_EQ(f->get_position(), 1u);
	EXPECT_EQ(f->get_length(), 8u); // The position stays where it was.
	EXPECT_EQ(f->get_position(), 1u);
	const Vector<uint8_t> rest = f->get_buffer(100);
	EXPECT_EQ(rest.size(), 7);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	f.unref();

	Ref<DirAccess> da = DirAccess::open(dir.str());
	ASSERT_TRUE(da.is_valid());
	EXPECT_TRUE(da->file_exists("a.txt"));
	EXPECT_EQ(da->remove("a.txt"), OK);
	EXPECT_FALSE(FileAccess::exists(path));
	EXPECT_EQ(da->remove("a.txt"), FAILED);
}

TEST_F(FileAccessUnixTest, OpenFailuresGiveTheirErrors) {
	Error err = OK;
	EXPECT_TRUE(FileAccess::open(dir.str("missing"), FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(FileAccess::open(dir.str("missing"), FileAccess::READ_WRITE, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(FileAccess::open(dir.str(), FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(FileAccess::open(dir.str("x"), 5, &err).is_null());
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_FALSE(FileAccess::exists(dir.str()));

	ErrorCapture ec;
	EXPECT_EQ(FileAccess::get_file_as_bytes(dir.str("missing")).size(), 0);
	EXPECT_EQ(ec.last().message, "Can't open file from path '" + dir / "missing" + "'.");
}

TEST_F(FileAccessUnixTest, WriteTruncatesAndWriteReadReadsBack) {
	write_file(dir / "f.bin", "0123456789");
	Ref<FileAccess> f = FileAccess::open(dir.str("f.bin"), FileAccess::WRITE_READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_length(), 0u);
	f->store_string("abc");
	f->seek(1);
	EXPECT_EQ(f->get_as_utf8_string(), "bc");
	EXPECT_EQ(f->resize(1), OK);
	f.unref();
	EXPECT_EQ(read_file(dir / "f.bin"), "a");
}

TEST_F(FileAccessUnixTest, ClosedObjectReportsAndDoesNothing) {
	Ref<FileAccess> f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(f.is_valid());
	ErrorCapture ec;
	EXPECT_FALSE(f->store_8(1));
	EXPECT_EQ(ec.last().error, "Parameter \"f\" is null.");
	EXPECT_EQ(ec.last().message, "File must be opened before use.");
	EXPECT_EQ(f->get_length(), 0u);
	EXPECT_EQ(f->resize(0), FAILED);
	EXPECT_FALSE(f->eof_reached());
}

TEST_F(FileAccessUnixTest, UserPathsMapToTheUserDataFolder) {
	Ref<FileAccess> f = FileAccess::open("user://u.txt", FileAccess::WRITE);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_path(), "user://u.txt");
	EXPECT_EQ(f->get_path_absolute(), dir.str("u.txt"));
	f->store_string("data");
	f.unref();
	EXPECT_EQ(read_file(dir / "u.txt"), "data");
	EXPECT_TRUE(FileAccess::exists("user://u.txt"));
	EXPECT_EQ(FileAccess::get_file_as_string("user://u.txt"), "data");
}

TEST_F(FileAccessUnixTest, UnixPermissions) {
	write_file(dir / "p", "");
	EXPECT_EQ(FileAccess::set_unix_permissions(dir.str("p"), 0755), OK);
	EXPECT_EQ(FileAccess::get_unix_permissions(dir.str("p")), 493u);
}

/*************************************************************************/
/*  DirAccessUnix                                                        */
/*************************************************************************/

TEST_F(FileAccessUnixTest, DirListingGivesEveryEntryWithItsKind) {
	std::filesystem::create_directories(dir / "sub");
	write_file(dir / "file.txt", "x");
	write_file(dir / ".hidden", "x");
	ASSERT_EQ(symlink((dir / "sub").c_str(), (dir / "link_to_dir").c_str()), 0);
	ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);

	Ref<DirAccess> da = DirAccess::open(dir.str());
	ASSERT_TRUE(da.is_valid());
	std::vector<bool> is_dir;
	const std::vector<std::string> names = list_with(da, &is_dir);
	const std::vector<std::string> expected = { ".", "..", ".hidden", "dangling", "file.txt", "link_to_dir", "sub" };
	ASSERT_EQ(names, expected);
	EXPECT_EQ(is_dir, (std::vector<bool>{ true, true, false, false, false, true, true }));

	// The listing ended itself; a new one starts over.
	EXPECT_EQ(da->get_next(), "");
	EXPECT_EQ(list_with(da).size(), expected.size());
}

TEST_F(FileAccessUnixTest, MakeDirRecursiveCopyAndRemove) {
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_USERDATA);
	ASSERT_TRUE(da.is_valid());
	EXPECT_EQ(da->get_current_dir(), "user://");
	EXPECT_EQ(da->make_dir_recursive("a/b/c"), OK);
	EXPECT_TRUE(da->dir_exists("a/b/c"));
	EXPECT_EQ(da->make_dir_recursive(""), OK);
	EXPECT_EQ(da->make_dir("a"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(da->make_dir("x/y"), ERR_CANT_CREATE);
	EXPECT_EQ(DirAccess::make_dir_recursive_absolute(dir.str("abs/one")), OK);
	EXPECT_TRUE(path_exists(dir / "abs/one"));

	write_file(dir / "a/src.txt", std::string(70000, 'q'));
	EXPECT_EQ(da->copy("user://a/src.txt", "user://a/b/dst.txt"), OK);
	EXPECT_EQ(read_file(dir / "a/b/dst.txt"), std::string(70000, 'q'));
	{
		ErrorCapture ec;
		EXPECT_EQ(da->copy("user://a/src.txt", "user://a/src.txt"), ERR_INVALID_PARAMETER);
		EXPECT_EQ(ec.last().message, "Source and destination path are equal.");
	}
	write_file(dir / "a/empty", "");
	EXPECT_EQ(da->copy("user://a/empty", "user://a/empty2"), OK);
	EXPECT_TRUE(path_exists(dir / "a/empty2"));

	EXPECT_EQ(da->change_dir("a"), OK);
	EXPECT_EQ(da->get_current_dir(), "user://a");
	EXPECT_EQ(da->remove("b"), FAILED); // Not empty.
	EXPECT_EQ(da->rename("src.txt", "moved.txt"), OK);
	EXPECT_TRUE(path_exists(dir / "a/moved.txt"));
	EXPECT_EQ(da->remove("b/dst.txt"), OK);
	EXPECT_EQ(da->remove("b/c/"), OK);
	EXPECT_EQ(da->remove("b"), OK);
	EXPECT_FALSE(path_exists(dir / "a/b"));
}

TEST_F(FileAccessUnixTest, OpenOfAMissingFolderFails) {
	Error err = OK;
	EXPECT_TRUE(DirAccess::open("user://missing", &err).is_null());
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_FALSE(DirAccess::exists(dir.str("missing")));
	EXPECT_TRUE(DirAccess::exists(dir.str()));
}

TEST_F(FileAccessUnixTest, UserDataObjectsNeverLeaveTheirRoot) {
	std::filesystem::create_directories(dir / "user/saves");
	std::filesystem::create_directories(dir / "user2"); // Shares the root's text.
	std::filesystem::create_directories(dir / "outside");
	ASSERT_EQ(symlink((dir / "user/saves").c_str(), (dir / "user/inner_link").c_str()), 0);
	os.user_data_dir = dir.str("user");

	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_USERDATA);
	ASSERT_TRUE(da.is_valid());
	ASSERT_EQ(da->get_current_dir(), "user://");

	// Each attempt to get out succeeds and leaves the object where it was.
	const char *escapes[] = { "..", "../outside", "user://..", "user://../outside", "user://../user2", "saves/../../outside" };
	for (const char *path : escapes) {
		EXPECT_EQ(da->change_dir(path), OK) << path;
		EXPECT_EQ(da->get_current_dir(), "user://") << path;
	}
	const std::string absolute_escapes[] = { dir / "outside", dir / "user2", dir / "user/../outside" };
	for (const std::string &path : absolute_escapes) {
		EXPECT_EQ(da->change_dir(String::utf8(path.c_str())), OK) << path;
		EXPECT_EQ(da->get_current_dir(), "user://") << path;
	}

	EXPECT_EQ(da->change_dir("saves"), OK);
	EXPECT_EQ(da->get_current_dir(), "user://saves");
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(da->get_current_dir(), "user://");
	EXPECT_EQ(da->change_dir("inner_link"), OK); // A link that stays inside is accepted.
	EXPECT_EQ(da->get_current_dir(), "user://inner_link");

	EXPECT_EQ(da->change_dir("missing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(da->get_current_dir(), "user://inner_link");
}

TEST_F(FileAccessUnixTest, ChangeDirLeavesTheProcessWorkingDirectoryAlone) {
	char before[2048];
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(da.is_valid());
	EXPECT_EQ(da->change_dir(dir.str()), OK);
	EXPECT_EQ(da->get_current_dir(), dir.str());
	char after[2048];
	ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
	EXPECT_STREQ(before, after);
}
