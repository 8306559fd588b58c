/*
 * Exercises the Unix file and folder classes against a real directory, mostly by acting through
 * FileAccess or DirAccess and then checking the disk with independent helpers. The tests share a
 * fixture whose `dir` is the scratch folder and whose `os` supplies the user data folder,
 * temporary path and clock values. Scope objects switch process-wide settings such as safe save
 * and the file size limit, and have to be alive before the file under test is opened. Many checks
 * depend on when a file is closed, since buffered text and finished saves reach their destination
 * only then.
 */
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads one whole listing and returns the names sorted, since a directory gives its entries in no
// particular order. Kinds are appended to r_is_dir, which is not cleared first and may be null.
std::vector<std::string> list_with(const Ref<DirAccess> &p_da, std::vector<bool> *r_is_dir = nullptr) {
	std::vector<std::pair<std::string, bool>> entries;
	EXPECT_EQ(p_da->list_dir_begin(), OK);
	for (String name = p_da->get_next(); !name.is_empty(); name = p_da->get_next()) {
		// current_is_dir speaks of the entry just returned, so it has to be asked before the next
		// get_next.
		entries.emplace_back(utf8_of(name), p_da->current_is_dir());
	}
	p_da->list_dir_end();
	// Name and kind are sorted as pairs, which keeps each flag at the index of its name.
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

class FileAccessUnixTest : public UnixFileTest {};

TEST_F(FileAccessUnixTest, WriteReadExistsRemove) {
	const String path = dir.str("a.txt");
	EXPECT_FALSE(FileAccess::exists(path));

	// Starts as a failure so that the OK below must have been written by open.
	Error err = FAILED;
	Ref<FileAccess> f = FileAccess::open(path, FileAccess::WRITE, &err);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(f->is_open());
	EXPECT_EQ(f->get_path(), path);
	// The accented letter takes two bytes in UTF-8, so this stores 7 bytes. The empty string adds
	// none and the '!' one more, which gives the length of 8 checked later.
	EXPECT_TRUE(f->store_string(String::utf8("h\xc3\xa9llo ")));
	EXPECT_TRUE(f->store_string(String()));
	EXPECT_TRUE(f->store_8('!'));
	f->close();
	EXPECT_FALSE(f->is_open());

	EXPECT_TRUE(FileAccess::exists(path));
	// Read by a helper outside FileAccess, so a mistake shared by its writing and reading sides
	// cannot hide.
	EXPECT_EQ(read_file(dir / "a.txt"), "h\xc3\xa9llo !");
	EXPECT_EQ(FileAccess::get_file_as_string(path), String::utf8("h\xc3\xa9llo !"));

	f = FileAccess::open(path, FileAccess::READ, &err);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_length(), 8u);
	EXPECT_EQ(f->get_8(), 'h');
	EXPECT_EQ(f->get_position(), 1u);
	EXPECT_EQ(f->get_length(), 8u); // The position stays where it was.
	EXPECT_EQ(f->get_position(), 1u);
	// One of the 8 bytes is already read, so a request for 100 gives the 7 that remain. Asking for
	// more than is left is what raises the end-of-file state.
	const Vector<uint8_t> rest = f->get_buffer(100);
	EXPECT_EQ(rest.size(), 7);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	// Seeking clears the end-of-file state, even though nothing has been read since.
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	f.unref();

	Ref<DirAccess> da = DirAccess::open(dir.str());
	ASSERT_TRUE(da.is_valid());
	EXPECT_TRUE(da->file_exists("a.txt"));
	EXPECT_EQ(da->remove("a.txt"), OK);
	EXPECT_FALSE(FileAccess::exists(path));
	// The second removal finds no file and has to fail rather than count as done.
	EXPECT_EQ(da->remove("a.txt"), FAILED);
}

TEST_F(FileAccessUnixTest, OpenFailuresGiveTheirErrors) {
	Error err = OK;
	EXPECT_TRUE(FileAccess::open(dir.str("missing"), FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	// READ_WRITE needs an existing file: it does not create one, unlike the writing modes used
	// elsewhere.
	EXPECT_TRUE(FileAccess::open(dir.str("missing"), FileAccess::READ_WRITE, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	// A folder exists but cannot be opened as a file, which gives a different error from a missing
	// path. FileAccess::exists likewise answers false for it below.
	EXPECT_TRUE(FileAccess::open(dir.str(), FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	// 5 is not an accepted mode; it is refused as a parameter error, not as a missing file.
	EXPECT_TRUE(FileAccess::open(dir.str("x"), 5, &err).is_null());
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_FALSE(FileAccess::exists(dir.str()));

	ErrorCapture ec;
	EXPECT_EQ(FileAccess::get_file_as_bytes(dir.str("missing")).size(), 0);
	// The / operator binds tighter than +, so dir / "missing" is joined into a path before the
	// text around it is added.
	EXPECT_EQ(ec.last().message, "Can't open file from path '" + dir / "missing" + "'.");
}

TEST_F(FileAccessUnixTest, WriteTruncatesAndWriteReadReadsBack) {
	write_file(dir / "f.bin", "0123456789");
	Ref<FileAccess> f = FileAccess::open(dir.str("f.bin"), FileAccess::WRITE_READ);
	ASSERT_TRUE(f.is_valid());
	// The ten old bytes are gone as soon as the file is open, before anything is stored.
	EXPECT_EQ(f->get_length(), 0u);
	f->store_string("abc");
	// Moving from writing to reading goes through a seek; from position 1 of "abc" the rest is
	// "bc".
	f->seek(1);
	EXPECT_EQ(f->get_as_utf8_string(), "bc");
	// Cuts "abc" down to its first byte. The disk is checked only after unref has closed the file.
	EXPECT_EQ(f->resize(1), OK);
	f.unref();
	EXPECT_EQ(read_file(dir / "f.bin"), "a");
}

TEST_F(FileAccessUnixTest, ClosedObjectReportsAndDoesNothing) {
	// create gives an object with no file behind it, so each call below meets the closed state
	// without a prior open.
	Ref<FileAccess> f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(f.is_valid());
	ErrorCapture ec;
	EXPECT_FALSE(f->store_8(1));
	EXPECT_EQ(ec.last().error, "Parameter \"f\" is null.");
	EXPECT_EQ(ec.last().message, "File must be opened before use.");
	// A closed object answers with neutral values: length 0, no end of file, and false or FAILED
	// for changes.
	EXPECT_EQ(f->get_length(), 0u);
	EXPECT_EQ(f->resize(0), FAILED);
	EXPECT_FALSE(f->eof_reached());
}

TEST_F(FileAccessUnixTest, UserPathsMapToTheUserDataFolder) {
	Ref<FileAccess> f = FileAccess::open("user://u.txt", FileAccess::WRITE);
	ASSERT_TRUE(f.is_valid());
	// get_path keeps the virtual spelling that was given, while get_path_absolute gives the place
	// on disk.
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
	// 0755 is octal: 7 * 64 + 5 * 8 + 5 = 493.
	EXPECT_EQ(FileAccess::get_unix_permissions(dir.str("p")), 493u);
}

/*************************************************************************/
/*  DirAccessUnix                                                        */
/*************************************************************************/

TEST_F(FileAccessUnixTest, DirListingGivesEveryEntryWithItsKind) {
	std::filesystem::create_directories(dir / "sub");
	write_file(dir / "file.txt", "x");
	write_file(dir / ".hidden", "x");
	// One link leads to a folder and the other to nothing. The first must be listed as a directory
	// and the second as not one, so the kind follows the link's target.
	ASSERT_EQ(symlink((dir / "sub").c_str(), (dir / "link_to_dir").c_str()), 0);
	ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);

	Ref<DirAccess> da = DirAccess::open(dir.str());
	ASSERT_TRUE(da.is_valid());
	std::vector<bool> is_dir;
	const std::vector<std::string> names = list_with(da, &is_dir);
	// Sorted by byte value, where '.' comes before the letters. The flags in the next check follow
	// this same order.
	const std::vector<std::string> expected = { ".", "..", ".hidden", "dangling", "file.txt", "link_to_dir", "sub" };
	ASSERT_EQ(names, expected);
	EXPECT_EQ(is_dir, (std::vector<bool>{ true, true, false, false, false, true, true }));

	// The listing ended itself; a new one starts over.
	EXPECT_EQ(da->get_next(), "");
	// Uses the same object again: all seven entries must come back, not just what followed the
	// earlier end.
	EXPECT_EQ(list_with(da).size(), expected.size());
}

TEST_F(FileAccessUnixTest, MakeDirRecursiveCopyAndRemove) {
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_USERDATA);
	ASSERT_TRUE(da.is_valid());
	EXPECT_EQ(da->get_current_dir(), "user://");
	EXPECT_EQ(da->make_dir_recursive("a/b/c"), OK);
	EXPECT_TRUE(da->dir_exists("a/b/c"));
	// An empty path asks for nothing to be made and counts as success.
	EXPECT_EQ(da->make_dir_recursive(""), OK);
	EXPECT_EQ(da->make_dir("a"), ERR_ALREADY_EXISTS);
	// make_dir creates a single level, so it fails because "x" does not exist. The recursive form
	// above makes the missing parents.
	EXPECT_EQ(da->make_dir("x/y"), ERR_CANT_CREATE);
	EXPECT_EQ(DirAccess::make_dir_recursive_absolute(dir.str("abs/one")), OK);
	EXPECT_TRUE(path_exists(dir / "abs/one"));

	// 70000 bytes are more than 64 KiB (65536), so a copy through a buffer of that size or smaller
	// needs several rounds.
	write_file(dir / "a/src.txt", std::string(70000, 'q'));
	EXPECT_EQ(da->copy("user://a/src.txt", "user://a/b/dst.txt"), OK);
	EXPECT_EQ(read_file(dir / "a/b/dst.txt"), std::string(70000, 'q'));
	{
		ErrorCapture ec;
		// Refused up front: opening the same file for writing would empty it before it had been
		// read.
		EXPECT_EQ(da->copy("user://a/src.txt", "user://a/src.txt"), ERR_INVALID_PARAMETER);
		EXPECT_EQ(ec.last().message, "Source and destination path are equal.");
	}
	write_file(dir / "a/empty", "");
	// With no bytes to transfer, the copy still has to create the destination file.
	EXPECT_EQ(da->copy("user://a/empty", "user://a/empty2"), OK);
	EXPECT_TRUE(path_exists(dir / "a/empty2"));

	EXPECT_EQ(da->change_dir("a"), OK);
	EXPECT_EQ(da->get_current_dir(), "user://a");
	// "b" still holds "c" and "dst.txt". The calls below empty it first, and only then can it be
	// removed.
	EXPECT_EQ(da->remove("b"), FAILED); // Not empty.
	EXPECT_EQ(da->rename("src.txt", "moved.txt"), OK);
	EXPECT_TRUE(path_exists(dir / "a/moved.txt"));
	EXPECT_EQ(da->remove("b/dst.txt"), OK);
	// The trailing slash must not keep an empty folder from being removed.
	EXPECT_EQ(da->remove("b/c/"), OK);
	EXPECT_EQ(da->remove("b"), OK);
	EXPECT_FALSE(path_exists(dir / "a/b"));
}

TEST_F(FileAccessUnixTest, OpenOfAMissingFolderFails) {
	Error err = OK;
	// A missing folder gives ERR_INVALID_PARAMETER here, not the not-found error that FileAccess
	// gives for a missing file.
	EXPECT_TRUE(DirAccess::open("user://missing", &err).is_null());
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_FALSE(DirAccess::exists(dir.str("missing")));
	EXPECT_TRUE(DirAccess::exists(dir.str()));
}

TEST_F(FileAccessUnixTest, UserDataObjectsNeverLeaveTheirRoot) {
	std::filesystem::create_directories(dir / "user/saves");
	// "user2" begins with the same characters as the root "user", so comparing paths as plain
	// prefixes would wrongly let it in.
	std::filesystem::create_directories(dir / "user2"); // Shares the root's text.
	std::filesystem::create_directories(dir / "outside");
	ASSERT_EQ(symlink((dir / "user/saves").c_str(), (dir / "user/inner_link").c_str()), 0);
	// Set before the DirAccess is created, so that the object starts with "user" as its root and
	// the other folders lie outside it.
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
	// The last path starts with the root's text but resolves to "outside", so it has to be
	// resolved before it is compared.
	const std::string absolute_escapes[] = { dir / "outside", dir / "user2", dir / "user/../outside" };
	for (const std::string &path : absolute_escapes) {
		EXPECT_EQ(da->change_dir(String::utf8(path.c_str())), OK) << path;
		EXPECT_EQ(da->get_current_dir(), "user://") << path;
	}

	EXPECT_EQ(da->change_dir("saves"), OK);
	EXPECT_EQ(da->get_current_dir(), "user://saves");
	// Here ".." has a level to climb: it goes from "saves" to the root, while from the root itself
	// it changes nothing.
	EXPECT_EQ(da->change_dir(".."), OK);
	EXPECT_EQ(da->get_current_dir(), "user://");
	EXPECT_EQ(da->change_dir("inner_link"), OK); // A link that stays inside is accepted.
	EXPECT_EQ(da->get_current_dir(), "user://inner_link");

	// A target that does not exist is an error, unlike an escape, but it also leaves the current
	// folder unchanged.
	EXPECT_EQ(da->change_dir("missing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(da->get_current_dir(), "user://inner_link");
}

TEST_F(FileAccessUnixTest, ChangeDirLeavesTheProcessWorkingDirectoryAlone) {
	char before[2048];
	// The working directory belongs to the whole process, so changing it would alter how relative
	// paths resolve in unrelated code.
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(da.is_valid());
	EXPECT_EQ(da->change_dir(dir.str()), OK);
	// The object has moved although the process has not: it keeps a current folder of its own.
	EXPECT_EQ(da->get_current_dir(), dir.str());
	char after[2048];
	ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
	EXPECT_STREQ(before, after);
}

/*************************************************************************/
/*  Safe save, temporary files, paths and attributes                     */
/*************************************************************************/

namespace {

// Turns FileAccess::backup_save on for a scope.
struct BackupSaveScope {
	BackupSaveScope() { FileAccess::backup_save = true; }
	// Sets false rather than the earlier value, so these scopes are not meant to be nested.
	~BackupSaveScope() { FileAccess::backup_save = false; }
};

// Lets no file of this process grow past `p_bytes` for a scope: a write beyond fails with EFBIG
// (the signal it would raise is ignored meanwhile).
struct FileSizeLimitScope {
	struct rlimit old_limit = {};
	void (*old_handler)(int) = nullptr;
	explicit FileSizeLimitScope(rlim_t p_bytes) {
		// The old limit is read first, both to restore it later and to keep its hard part in the
		// new limit.
		getrlimit(RLIMIT_FSIZE, &old_limit);
		// Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
		old_handler = signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = old_limit;
		// Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
		// again, so lowering that would last beyond the scope.
		limit.rlim_cur = p_bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~FileSizeLimitScope() {
		// The limit goes back before the signal handler, so no write can meet the low limit with
		// the default action in force.
		setrlimit(RLIMIT_FSIZE, &old_limit);
		signal(SIGXFSZ, old_handler);
	}
};

// Names in a folder other than the given ones.
std::vector<std::string> unix_file_names_except(const std::string &p_dir, const std::vector<std::string> &p_known) {
	// Keeps the order in which list_names gives the names. If every name is known, the result is
	// empty.
	std::vector<std::string> names;
	for (const std::string &name : list_names(p_dir)) {
		if (std::find(p_known.begin(), p_known.end(), name) == p_known.end()) {
			names.push_back(name);
		}
	}
	return names;
}

} // namespace

TEST_F(FileAccessUnixTest, SafeSaveReplacesTheFileOnlyAtClose) {
	write_file(dir / "save.cfg", "old");
	// A mode unlike the expected 0644, which shows at the end that the finished file does not take
	// over the mode of the one it replaces.
	chmod((dir / "save.cfg").c_str(), 0600);
	BackupSaveScope backup;
	Ref<FileAccess> f = FileAccess::open(dir.str("save.cfg"), FileAccess::WRITE);
	ASSERT_TRUE(f.is_valid());
	EXPECT_TRUE(f->store_string("new content"));
	// Pushes the text out of the buffer, so the old content seen next is not merely the effect of
	// unwritten data.
	f->flush();
	EXPECT_EQ(read_file(dir / "save.cfg"), "old"); // Readers still see the old file.
	const std::vector<std::string> siblings = unix_file_names_except(dir.path, { "save.cfg" });
	// The new content waits in one sibling in the same folder, where a rename can put it in place
	// without copying.
	ASSERT_EQ(siblings.size(), 1u);
	// Only the length and the "save.cfg-" start are compared, because the six characters in place
	// of the X's vary.
	EXPECT_EQ(siblings[0].size(), std::string("save.cfg-XXXXXX").size());
	EXPECT_EQ(siblings[0].rfind("save.cfg-", 0), 0u);
	// Dropping the last reference closes the file, and closing moves the sibling over the target.
	f.unref();
	EXPECT_EQ(read_file(dir / "save.cfg"), "new content");
	EXPECT_EQ(list_names(dir.path), std::vector<std::string>{ "save.cfg" });
	struct stat st = {};
	ASSERT_EQ(stat((dir / "save.cfg").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0644u);

	// Other modes write in place.
	f = FileAccess::open(dir.str("save.cfg"), FileAccess::WRITE_READ);
	f->store_string("direct");
	// The scope is still active, yet opening with WRITE_READ has already emptied the real file.
	// "direct" is still in the buffer, so the file reads as empty.
	EXPECT_EQ(read_file(dir / "save.cfg"), "");
}

TEST_F(FileAccessUnixTest, SafeSaveThatCannotReplaceItsTargetTellsTheCallback) {
	// A folder appears where the file is to go: the finished save cannot be moved there.
	static std::vector<std::string> notified;
	// The list is static so that a lambda without captures can reach it. It therefore outlives the
	// test and must be emptied in case the test is repeated.
	notified.clear();
	FileAccess::close_fail_notify = [](const String &p_path) { notified.push_back(utf8_of(p_path)); };
	BackupSaveScope backup;
	Ref<FileAccess> f = FileAccess::open(dir.str("save.cfg"), FileAccess::WRITE);
	ASSERT_TRUE(f.is_valid());
	f->store_string("new");
	// Made after the open, so that only the final move fails: a file cannot be renamed over a
	// directory.
	std::filesystem::create_directories(dir / "save.cfg/occupied");
	ErrorCapture ec;
	f->close();
	// Reset before the checks, since a failing ASSERT returns at once and would leave the callback
	// set for later tests.
	FileAccess::close_fail_notify = nullptr;
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().error, "Condition \"rename_error != 0\" is true.");
	EXPECT_EQ(notified, std::vector<std::string>{ dir / "save.cfg" });
	// The object counts as closed even though its save did not reach the target.
	EXPECT_FALSE(f->is_open());
}

TEST_F(FileAccessUnixTest, SafeSaveKeepsTheOldFileWhenWritingFails) {
	const std::string old_content(100, 'o');
	write_file(dir / "save.cfg", old_content);
	BackupSaveScope backup;
	ErrorCapture ec;
	{
		// Declared before the file, so it is destroyed after it, and the close also runs under the
		// limit.
		FileSizeLimitScope limit(4096);
		Ref<FileAccess> f = FileAccess::open(dir.str("save.cfg"), FileAccess::WRITE);
		ASSERT_TRUE(f.is_valid());
		const std::string chunk(1024, 'n');
		// 16 chunks of 1024 bytes make 16384, four times the limit. The results of the stores are
		// not checked, since buffering can delay the failure to a later write.
		for (int i = 0; i < 16; i++) {
			f->store_buffer(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
		}
		f->close();
		// The write error has to remain readable after the close, as that is where a caller can
		// learn that the save failed.
		EXPECT_EQ(f->get_error(), ERR_FILE_CANT_WRITE);
	}
	EXPECT_EQ(read_file(dir / "save.cfg"), old_content);
	EXPECT_EQ(list_names(dir.path), std::vector<std::string>{ "save.cfg" }); // No sibling left.
	EXPECT_EQ(ec.last().message, "Writing '" + dir / "save.cfg" + "' failed; the file keeps its previous content.");
}

TEST_F(FileAccessUnixTest, SafeSaveThroughALinkReplacesItsTarget) {
	std::filesystem::create_directories(dir / "real");
	write_file(dir / "real/data.txt", "old");
	// The link text is relative and is resolved from the link's own folder, not from the process's
	// working directory.
	ASSERT_EQ(symlink("real/data.txt", (dir / "link.txt").c_str()), 0);
	BackupSaveScope backup;
	Ref<FileAccess> f = FileAccess::open(dir.str("link.txt"), FileAccess::WRITE);
	ASSERT_TRUE(f.is_valid());
	f->store_string("new");
	f.unref();
	struct stat st = {};
	// lstat looks at the link itself; stat would follow it and could not show whether the link had
	// been replaced by a file.
	ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(read_file(dir / "real/data.txt"), "new");
}

TEST_F(FileAccessUnixTest, TemporaryFilesAreUniqueExclusiveAndGoWithTheirObject) {
	os.temp_path = dir.str();
	// Clock values that stand still make the names predictable: date and time, then the ticks, so
	// 20240501134507 followed by 42.
	os.ticks_usec = 42;
	Error err = FAILED;
	Ref<FileAccess> f = FileAccess::create_temp(FileAccess::WRITE_READ, "save", ".dat", false, &err);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(err, OK);
	const String path = f->get_path_absolute();
	EXPECT_EQ(path, dir.str("save-2024050113450742.dat"));
	// A second one within the same tick gets the counter.
	Ref<FileAccess> g = FileAccess::create_temp(FileAccess::WRITE, "save", "dat", true, &err);
	ASSERT_TRUE(g.is_valid());
	EXPECT_EQ(g->get_path_absolute(), dir.str("save-20240501134507421.dat"));
	// Without a prefix there is no dash either. This name is still free, so it gets no counter.
	Ref<FileAccess> h = FileAccess::create_temp(FileAccess::WRITE);
	ASSERT_TRUE(h.is_valid());
	EXPECT_EQ(h->get_path_absolute(), dir.str("2024050113450742"));

	// The path was saved earlier because the object is gone after unref. Of the three files only
	// the second was created with the keep flag.
	f->store_string("x");
	f.unref();
	g.unref();
	h.unref();
	EXPECT_FALSE(path_exists(utf8_of(path)));
	EXPECT_TRUE(path_exists(dir / "save-20240501134507421.dat")); // Kept.
	EXPECT_FALSE(path_exists(dir / "2024050113450742"));

	// A link planted under the next name is neither followed nor reused.
	write_file(dir / "victim", "precious");
	ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "2024050113450742").c_str()), 0);
	// Blocks the plain name and the one with counter 1, so the next file has to come out with
	// counter 2.
	ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "20240501134507421").c_str()), 0);
	h = FileAccess::create_temp(FileAccess::WRITE);
	ASSERT_TRUE(h.is_valid());
	EXPECT_EQ(h->get_path_absolute(), dir.str("20240501134507422"));
	h->store_string("overwritten?");
	h.unref();
	// Writing through either link would have changed this file.
	EXPECT_EQ(read_file(dir / "victim"), "precious");

	struct BadCase {
		const char *prefix;
		const char *extension;
		const char *message;
	};
	const BadCase bad[] = {
		{ "a/b", "", "Error while creating temporary file: \"a/b\" is not a valid prefix." },
		{ " x", "", "Error while creating temporary file: \" x\" is not a valid prefix." },
		{ "", "d:t", "Error while creating temporary file: \"d:t\" is not a valid extension." },
	};
	// A slash, a leading space and a colon are refused before a file is made, and the message
	// quotes the part at fault.
	for (const BadCase &c : bad) {
		ErrorCapture ec;
		EXPECT_TRUE(FileAccess::create_temp(FileAccess::WRITE, c.prefix, c.extension, false, &err).is_null());
		EXPECT_EQ(err, ERR_FILE_BAD_PATH);
		EXPECT_EQ(ec.last().message, c.message);
	}
	// This form has no error parameter, so the reason is fetched through get_open_error.
	EXPECT_TRUE(FileAccess::_create_temp(FileAccess::WRITE, "a/b").is_null());
	EXPECT_EQ(FileAccess::get_open_error(), ERR_FILE_BAD_PATH);
}

TEST_F(FileAccessUnixTest, VirtualPathsThatClimbAboveTheirRootAreRefused) {
	std::filesystem::create_directories(dir / "user/a");
	// The target really exists, so a refusal cannot be mistaken for a file that was not found.
	write_file(dir / "secret", "s");
	os.user_data_dir = dir.str("user");

	// They climb directly, after going down one level, to the parent itself, with backslashes as
	// separators, and behind an extra slash.
	const char *escapes[] = { "user://../secret", "user://a/../../secret", "user://..", "user://a/..\\..\\secret", "user:///../secret" };
	for (const char *path : escapes) {
		SCOPED_TRACE(path);
		ErrorCapture ec;
		Error err = OK;
		EXPECT_TRUE(FileAccess::open(path, FileAccess::READ, &err).is_null());
		EXPECT_EQ(err, ERR_FILE_BAD_PATH);
		EXPECT_FALSE(ec.empty());
		EXPECT_FALSE(FileAccess::exists(path));
		EXPECT_NE(DirAccess::make_dir_absolute(String(path) + "/x"), OK);
	}
	EXPECT_FALSE(path_exists(dir / "x"));

	// Climbing back inside is fine, and so are plain paths with "..".
	write_file(dir / "user/b", "inside");
	EXPECT_EQ(FileAccess::get_file_as_string("user://a/../b"), "inside");
	// A plain filesystem path has no virtual root to stay under, so it may reach the file that was
	// refused above.
	EXPECT_EQ(FileAccess::get_file_as_string(dir.str("user/a/../../secret")), "s");
	{
		ErrorCapture ec;
		EXPECT_TRUE(FileAccess::open("res://../secret", FileAccess::READ).is_null());
		EXPECT_FALSE(ec.empty());
	}
}

TEST_F(FileAccessUnixTest, PathQueriesAndTheirFailureTexts) {
	std::filesystem::create_directories(dir / "sub");
	write_file(dir / "f", "12345");
	EXPECT_EQ(FileAccess::get_size(dir.str("f")), 5);
	EXPECT_GT(FileAccess::get_modified_time(dir.str("f")), 0u);
	EXPECT_GT(FileAccess::get_access_time(dir.str("f")), 0u);
	// Modification times work for folders too, whereas get_size fails on one below.
	EXPECT_GT(FileAccess::get_modified_time(dir.str("sub")), 0u);
	EXPECT_FALSE(FileAccess::get_hidden_attribute(dir.str("f")));
	// An existing file gives ERR_UNAVAILABLE because the attribute cannot be set here; a missing
	// one gives FAILED in the table below.
	EXPECT_EQ(FileAccess::set_hidden_attribute(dir.str("f"), true), ERR_UNAVAILABLE);
	EXPECT_FALSE(FileAccess::get_read_only_attribute(dir.str("f")));
	{
		ErrorCapture ec;
		// A missing path is answered with 0 and no report, while the access time query in the
		// table does report it.
		EXPECT_EQ(FileAccess::get_modified_time(dir.str("missing")), 0u);
		EXPECT_TRUE(ec.empty());
	}
	struct Case {
		std::function<void()> call;
		// Compared as a whole, down to the final period that only the permissions text carries.
		std::string message;
	};
	const std::string missing = dir / "missing";
	const Case cases[] = {
		{ [&] { EXPECT_EQ(FileAccess::get_size(dir.str("sub")), -1); }, "Failed to get size for: " + dir / "sub" },
		{ [&] { EXPECT_EQ(FileAccess::get_access_time(dir.str("missing")), 0u); }, "Failed to get access time for: " + missing },
		{ [&] { EXPECT_EQ(FileAccess::get_unix_permissions(dir.str("missing")), 0u); }, "Failed to get unix permissions for: " + missing + "." },
		{ [&] { EXPECT_EQ(FileAccess::set_hidden_attribute(dir.str("missing"), true), FAILED); }, "Failed to get attributes for: " + missing },
		{ [&] { EXPECT_FALSE(FileAccess::get_read_only_attribute(dir.str("missing"))); }, "Failed to get attributes for: " + missing },
		{ [&] { EXPECT_EQ(FileAccess::set_read_only_attribute(dir.str("missing"), true), FAILED); }, "Failed to get attributes for: " + missing },
	};
	for (const Case &c : cases) {
		// A new capture for each row, so the last message can only come from this row's call.
		ErrorCapture ec;
		c.call();
		EXPECT_EQ(ec.last().message, c.message);
	}
}

/*************************************************************************/
/*  DirAccessUnix, more                                                  */
/*************************************************************************/

TEST_F(FileAccessUnixTest, FilteredListingAndSortedContents) {
	std::filesystem::create_directories(dir / "b_dir");
	std::filesystem::create_directories(dir / "a_dir");
	std::filesystem::create_directories(dir / ".hidden_dir");
	write_file(dir / "z.txt", "");
	write_file(dir / "m.txt", "");
	write_file(dir / ".h", "");

	Ref<DirAccess> da = DirAccess::open(dir.str());
	ASSERT_TRUE(da.is_valid());
	std::vector<std::string> names;
	da->list_dir_begin();
	// _get_next leaves out hidden and navigational entries by default, while get_next in the
	// earlier listing test returns them all.
	for (String n = da->_get_next(); !n.is_empty(); n = da->_get_next()) {
		names.push_back(utf8_of(n));
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "a_dir", "b_dir", "m.txt", "z.txt" }));

	// Files come back sorted without help from the test: "z.txt" was created first but must be
	// listed second.
	const Vector<String> files = da->get_files();
	ASSERT_EQ(files.size(), 2);
	EXPECT_EQ(files[0], "m.txt");
	EXPECT_EQ(files[1], "z.txt");
	const Vector<String> dirs = da->get_directories();
	ASSERT_EQ(dirs.size(), 2);
	EXPECT_EQ(dirs[0], "a_dir");

	// The two switches belong to this object. With hidden entries on, ".h" joins the two text
	// files, which makes three.
	da->set_include_hidden(true);
	da->set_include_navigational(true);
	EXPECT_EQ(da->get_files().size(), 3);
	EXPECT_EQ(da->get_directories().size(), 5); // ".", "..", and the three.
	// The static form does not see the switches set on `da`, so it still finds just the two
	// visible files.
	EXPECT_EQ(DirAccess::get_files_at(dir.str()).size(), 2);
	ErrorCapture ec;
	EXPECT_TRUE(DirAccess::get_directories_at("user://missing").is_empty());
	EXPECT_EQ(ec.last().message, "Couldn't open directory at path \"user://missing\".");
}

TEST_F(FileAccessUnixTest, LinksRemoveEraseAndEquivalence) {
	std::filesystem::create_directories(dir / "target/deep");
	write_file(dir / "target/deep/keep.txt", "k");
	std::filesystem::create_directories(dir / "work/sub/inner");
	write_file(dir / "work/sub/inner/f", "");
	write_file(dir / "work/top", "");
	write_file(dir / "file", "x");
	// A hard link gives one file a second name, for the equivalence check further down.
	ASSERT_EQ(link((dir / "file").c_str(), (dir / "hard").c_str()), 0);

	Ref<DirAccess> da = DirAccess::open(dir.str("work"));
	ASSERT_TRUE(da.is_valid());
	// The target is relative to the link's folder "work", so it leads to `dir`/target.
	EXPECT_EQ(da->create_link("../target", "dirlink"), OK);
	EXPECT_TRUE(da->is_link("dirlink"));
	// With a trailing slash the system follows the link and would describe the folder behind it,
	// so the slash must not reach that query.
	EXPECT_TRUE(da->is_link("dirlink/"));
	EXPECT_EQ(da->read_link("dirlink"), "../target");
	EXPECT_EQ(da->read_link("top"), "");
	EXPECT_FALSE(da->is_link("top"));
	EXPECT_TRUE(da->dir_exists("dirlink"));

	// Has to delete "dirlink" as an entry of its own; going into it would erase the contents of
	// "target".
	EXPECT_EQ(da->erase_contents_recursive(), OK);
	EXPECT_EQ(list_names(dir / "work"), std::vector<std::string>{});
	EXPECT_TRUE(path_exists(dir / "target/deep/keep.txt")); // Never entered through the link.
	// The recursion must leave the object in the folder where it started.
	EXPECT_EQ(da->get_current_dir(), dir.str("work"));

	// Removing a link to a directory removes the link only.
	ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "l2").c_str()), 0);
	EXPECT_EQ(DirAccess::remove_absolute(dir.str("l2")), OK);
	EXPECT_TRUE(path_exists(dir / "target/deep/keep.txt"));

	// The paths differ but lead to the same file, so comparing text alone would not be enough.
	EXPECT_TRUE(da->is_equivalent(dir.str("file"), dir.str("hard")));
	EXPECT_FALSE(da->is_equivalent(dir.str("file"), dir.str("target")));
	// Neither path exists, so there is no file to compare: the same name counts as equivalent and
	// different names do not.
	EXPECT_TRUE(da->is_equivalent("nope1", "nope1"));
	EXPECT_FALSE(da->is_equivalent("nope1", "nope2"));
	EXPECT_TRUE(da->is_readable(dir.str("file")));
	EXPECT_TRUE(da->is_writable(dir.str("file")));
	EXPECT_FALSE(da->is_readable(dir.str("missing")));
	EXPECT_GT(da->get_space_left(), 0u);
	EXPECT_EQ(da->get_filesystem_type(), "");
	EXPECT_TRUE(da->drives_are_shortcuts());
	ASSERT_GE(da->get_drive_count(), 1);
	EXPECT_EQ(da->get_current_drive() >= 0, true);
	ErrorCapture ec;
	// An index past the last drive gives an empty string and a report.
	EXPECT_EQ(da->get_drive(1000), "");
	EXPECT_FALSE(ec.empty());
}

TEST_F(FileAccessUnixTest, CopyAndRenameAbsoluteResolveUserPaths) {
	write_file(dir / "src", "payload");
	// The third argument is the mode of the copy. 0600 differs from the usual 0644, so the check
	// below shows that it was applied.
	EXPECT_EQ(DirAccess::copy_absolute("user://src", dir.str("copy"), 0600), OK);
	EXPECT_EQ(read_file(dir / "copy"), "payload");
	EXPECT_EQ(FileAccess::get_unix_permissions(dir.str("copy")), 0600u);
	EXPECT_EQ(DirAccess::rename_absolute(dir.str("copy"), "user://renamed"), OK);
	EXPECT_TRUE(path_exists(dir / "renamed"));
	EXPECT_FALSE(path_exists(dir / "copy"));
}

TEST_F(FileAccessUnixTest, TemporaryFoldersAreExclusiveAndErasedWithTheirObject) {
	os.temp_path = dir.str();
	os.ticks_usec = 7;
	Error err = FAILED;
	Ref<DirAccess> da = DirAccess::create_temp("cache", false, &err);
	ASSERT_TRUE(da.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(da->get_current_dir(), dir.str("cache-202405011345077"));
	struct stat st = {};
	ASSERT_EQ(stat((dir / "cache-202405011345077").c_str(), &st), 0);
	// Only the owner may enter, which matters because temporary paths are often shared between
	// users.
	EXPECT_EQ(st.st_mode & 0777, 0700u);
	// Nested contents make sure that dropping the object erases the whole tree, since a plain
	// folder removal fails when it is not empty.
	EXPECT_EQ(da->make_dir_recursive("x/y"), OK);
	write_file(dir / "cache-202405011345077/x/y/f", "");

	// A planted link under the next name is skipped.
	ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "cache-2024050113450771").c_str()), 0);
	Ref<DirAccess> kept = DirAccess::create_temp("cache", true, &err);
	ASSERT_TRUE(kept.is_valid());
	EXPECT_EQ(kept->get_current_dir(), dir.str("cache-2024050113450772"));
	Ref<DirAccess> plain = DirAccess::create_temp();
	ASSERT_TRUE(plain.is_valid());
	EXPECT_EQ(plain->get_current_dir(), dir.str("202405011345077"));

	da.unref();
	kept.unref();
	plain.unref();
	// The folder and everything under it are gone, while the one created with the keep flag
	// remains.
	EXPECT_FALSE(path_exists(dir / "cache-202405011345077"));
	EXPECT_TRUE(path_exists(dir / "cache-2024050113450772"));
	EXPECT_FALSE(path_exists(dir / "202405011345077"));

	ErrorCapture ec;
	EXPECT_TRUE(DirAccess::_create_temp("a/b").is_null());
	EXPECT_EQ(DirAccess::get_open_error(), ERR_FILE_BAD_PATH);
	EXPECT_EQ(ec.last().message, "Error while creating temporary directory: \"a/b\" is not a valid prefix.");
}

TEST_F(FileAccessUnixTest, ConfinementIsByWholeFolderNames) {
	// "/p/proj" must not admit "/p/proj_data".
	std::filesystem::create_directories(dir / "proj/in");
	std::filesystem::create_directories(dir / "proj_data");
	os.user_data_dir = dir.str("proj");
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_USERDATA);
	ASSERT_TRUE(da.is_valid());
	// Reports OK but stays at the root, like the other attempts to leave it.
	EXPECT_EQ(da->change_dir(dir.str("proj_data")), OK);
	EXPECT_EQ(da->get_current_dir(), "user://");
	// An absolute path is accepted when it lies under the root, and is shown in its virtual form.
	EXPECT_EQ(da->change_dir(dir.str("proj/in")), OK);
	EXPECT_EQ(da->get_current_dir(), "user://in");
	// The root's own path has nothing after its name and must still count as inside.
	EXPECT_EQ(da->change_dir(dir.str("proj")), OK);
	EXPECT_EQ(da->get_current_dir(), "user://");
}

TEST_F(FileAccessUnixTest, TemporaryFileUnderSafeSaveIsStillRemoved) {
	os.temp_path = dir.str();
	// Turned on before the file is created, so that the temporary file is opened with safe save in
	// force.
	BackupSaveScope backup;
	Ref<FileAccess> f = FileAccess::create_temp(FileAccess::WRITE, "safe");
	ASSERT_TRUE(f.is_valid());
	f->store_string("x");
	f.unref();
	// An empty folder shows that neither the temporary file nor a sibling from the safe save was
	// left behind.
	EXPECT_EQ(list_names(dir.path), std::vector<std::string>{});
}
