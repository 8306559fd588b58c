/*
 * Drives FileAccess and DirAccess into their refusals and edge cases and checks both what the
 * caller gets back and what is reported. ErrorCapture collects the reports made while it lives, so
 * tests create or clear one before the calls they look at. Files are made in the fixture's
 * directory, and one test swaps the class that FileAccess::open() uses for filesystem paths.
 */
#include "core/io/dir_access.h"
#include "core/io/file_access.h"

#include "core/variant/variant.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A class no registry knows, so that no value holding it can be encoded whole.
class FailuresUnregisteredThing : public RefCounted {
	NMCLASS(FailuresUnregisteredThing, RefCounted);
};

// A POSIX file that claims one byte more than it holds, as a file that shrinks while it is read.
class FailuresShortFile : public FileAccessUnix {
public:
	uint64_t get_length() const override { return FileAccessUnix::get_length() + 1; }
};

} // namespace

class FileAccessFailuresTest : public UnixFileTest {};

TEST_F(FileAccessFailuresTest, CreationOutsideTheAccessTypesIsRefused) {
	ErrorCapture ec;
	// Values on both sides of the valid range are made by cast. Each refused call adds one report,
	// and the first must name the checked argument and its bound.
	EXPECT_TRUE(FileAccess::create(FileAccess::AccessType(4)).is_null());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_NE(ec[0].error.find("p_access"), std::string::npos) << ec[0].error;
	EXPECT_NE(ec[0].error.find("ACCESS_MAX"), std::string::npos) << ec[0].error;
	EXPECT_TRUE(FileAccess::create(FileAccess::AccessType(-1)).is_null());
	EXPECT_EQ(ec.count(), 2u);
}

TEST_F(FileAccessFailuresTest, ValuesThatCannotBeEncodedWriteNothing) {
	Ref<FileAccess> f = FileAccess::open(dir.str("values.bin"), FileAccess::WRITE_READ);
	ASSERT_TRUE(f.is_valid());
	Ref<FailuresUnregisteredThing> thing;
	thing.instantiate();
	ErrorCapture ec;
	// The true asks for objects to be stored whole, which this class cannot be. The length of 0
	// below shows that not even the count goes out when the encoding fails.
	EXPECT_FALSE(f->store_var(Variant(thing.ptr()), true));
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().message, "Error when trying to encode Variant.");
	EXPECT_EQ(f->get_length(), 0u);

	// A stored length with fewer bytes behind it.
	ec.clear();
	f->store_32(8);
	f->store_32(2); // A value of type 2 (int) would need 8 bytes in all; 4 follow.
	f->seek(0);
	EXPECT_EQ(f->get_var().get_type(), Variant::NIL);
	ASSERT_FALSE(ec.empty());
}

TEST_F(FileAccessFailuresTest, CsvWritesNeedASingleCharacterDelimiter) {
	Ref<FileAccess> f = FileAccess::open(dir.str("out.csv"), FileAccess::WRITE);
	ASSERT_TRUE(f.is_valid());
	Vector<String> values;
	values.push_back("a");
	for (const char *delim : { "", ";;" }) {
		SCOPED_TRACE(delim);
		ErrorCapture ec;
		EXPECT_FALSE(f->store_csv_line(values, delim));
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec[0].error, "Condition \"p_delim.length() != 1\" is true. Returning: false");
	}
	// Neither refused line may leave a part of itself behind.
	EXPECT_EQ(f->get_position(), 0u);

	// The two reading checks run in order: two characters starting with a quote get the first.
	f = FileAccess::open(dir.str("out.csv"), FileAccess::READ);
	ErrorCapture ec;
	EXPECT_TRUE(f->get_csv_line("\"x").is_empty());
	EXPECT_EQ(ec.last().message, "Only single character delimiters are supported to parse CSV lines.");
}

TEST_F(FileAccessFailuresTest, TextOfAFileThatReadsShortIsEmpty) {
	write_file(dir / "short.txt", "hello");
	// Makes open() below create the class that overstates its length. For hello it claims 6 bytes
	// and 5 arrive, so the text is given up instead of returned in part.
	FileAccess::make_default<FailuresShortFile>(FileAccess::ACCESS_FILESYSTEM);
	Ref<FileAccess> f = FileAccess::open(dir.str("short.txt"), FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	ErrorCapture ec;
	EXPECT_EQ(f->get_as_utf8_string(), String());
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec[0].error, "Condition \"r != len\" is true. Returning: String()");
	// The default outlives this test's objects, so the usual classes are put back.
	register_unix_file_access();
}

TEST_F(FileAccessFailuresTest, LinesGrowPastTheInlineBufferAndStopAtTheirEnds) {
	struct Case {
		const char *name;
		std::string bytes;
		std::vector<std::string> lines; // Read until the end is reached: a final line feed leaves one empty line.
	};
	const Case cases[] = {
		{ "255 bytes", std::string(255, 'a') + "\n", { std::string(255, 'a'), "" } },
		{ "256 bytes", std::string(256, 'b') + "\n", { std::string(256, 'b'), "" } },
		{ "several growths", std::string(5000, 'c'), { std::string(5000, 'c') } },
		{ "carriage returns anywhere", "a\rb\r\n", { "ab", "" } },
		{ "no final line feed", "x\ny", { "x", "y" } },
		{ "empty file", "", { "" } },
		{ "a zero byte ends the line", std::string("ab\0cd\n", 6), { "ab", "cd", "" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(dir / "lines.txt", c.bytes);
		Ref<FileAccess> f = FileAccess::open(dir.str("lines.txt"), FileAccess::READ);
		ASSERT_TRUE(f.is_valid());
		std::vector<std::string> lines;
		// Runs at least once, so the empty file gives its one empty line. The limit of 10 ends the
		// loop if the end is never reached.
		do {
			lines.push_back(utf8_of(f->get_line()));
		} while (!f->eof_reached() && lines.size() < 10);
		EXPECT_EQ(lines, c.lines);
	}
}

TEST_F(FileAccessFailuresTest, NetworkSharePathsNeedServerAndShare) {
	Ref<DirAccess> da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(da.is_valid());
	// In the first path no slash follows the server, in the second none follows the share; both
	// stop with the same condition.
	for (const char *path : { "//server", "//server/share" }) {
		SCOPED_TRACE(path);
		ErrorCapture ec;
		EXPECT_EQ(da->make_dir_recursive(path), ERR_INVALID_PARAMETER);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec[0].error, "Condition \"pos < 0\" is true. Returning: ERR_INVALID_PARAMETER");
	}
}

TEST_F(FileAccessFailuresTest, TemporaryFilesGoWithTheirObjectUnlessKept) {
	os.temp_path = dir.str();
	for (bool keep : { false, true }) {
		SCOPED_TRACE(keep);
		String path;
		{
			// The block ends the object's life while path stays, so the file can be looked for
			// afterwards.
			Ref<FileAccess> f = FileAccess::create_temp(FileAccess::WRITE, "tmp", "txt", keep);
			ASSERT_TRUE(f.is_valid());
			path = f->get_path_absolute();
			EXPECT_TRUE(FileAccess::exists(path));
		}
		EXPECT_EQ(FileAccess::exists(path), keep);
	}
	// A temporary file someone already deleted goes quietly.
	ErrorCapture ec;
	{
		Ref<FileAccess> f = FileAccess::create_temp(FileAccess::WRITE, "gone");
		ASSERT_TRUE(f.is_valid());
		// Deleted while the object still holds it open, which POSIX allows. Releasing the object
		// at the brace must then report nothing; ec was made before the block to catch that.
		std::filesystem::remove(utf8_of(f->get_path_absolute()));
	}
	EXPECT_TRUE(ec.empty());
}

TEST_F(FileAccessFailuresTest, WholeFileReadsOfMissingFilesAreQuietForScripts) {
	ErrorCapture ec;
	// An empty result could also come from an empty file, so the cause is kept in
	// get_open_error(). A later success sets it back to OK, as the last lines check.
	EXPECT_EQ(FileAccess::_get_file_as_string(dir.str("missing.txt")), String());
	EXPECT_EQ(FileAccess::get_open_error(), ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(FileAccess::_get_file_as_bytes(dir.str("missing.bin")).is_empty());
	EXPECT_EQ(FileAccess::get_open_error(), ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(ec.empty());

	write_file(dir / "there.txt", "here");
	EXPECT_EQ(FileAccess::_get_file_as_string(dir.str("there.txt")), "here");
	EXPECT_EQ(FileAccess::get_open_error(), OK);
}
