#include "core/io/file_access_zip.h"

#include "core/io/zip_io.h"
#include "tests/core/io/pack_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <set>

namespace {

struct TestZipEntry {
	std::string name;
	std::string data;
	// False stores the bytes unchanged, so tests can cover both compressed and plain entries.
	bool deflate = true;
};

// Writes a ZIP archive with minizip's writer; false when it fails.
bool write_test_zip(const std::string &p_path, const std::vector<TestZipEntry> &p_entries) {
	zipFile zf = zipOpen64(p_path.c_str(), APPEND_STATUS_CREATE);
	if (!zf) {
		return false;
	}
	bool ok = true;
	for (const TestZipEntry &e : p_entries) {
		zip_fileinfo info = {};
		ok = ok && zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_BEST_COMPRESSION : 0, 0) == ZIP_OK;
		ok = ok && zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())) == ZIP_OK;
		ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
	}
	// The archive is closed first and ok is looked at afterwards, so the writer is released even
	// when an entry failed.
	return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// A text that Deflate shrinks a lot, longer than minizip's read buffer.
std::string zip_long_text() {
	std::string text;
	for (int i = 0; i < 4000; i++) {
		text += "line " + std::to_string(i) + " of the long text\n";
	}
	return text;
}

} // namespace

class ZipTest : public PackTest {
protected:
	void SetUp() override {
		PackTest::SetUp();
		packs->add_pack_source(ZipArchive::get_singleton());
	}
	String zip(const std::string &p_name, const std::vector<TestZipEntry> &p_entries) {
		// An EXPECT is used because an ASSERT cannot return from a function that yields a value.
		EXPECT_TRUE(write_test_zip(dir / p_name, p_entries));
		return dir.str(p_name);
	}
};

TEST_F(ZipTest, ArchivesAreChosenByExtensionWithoutRegardToCase) {
	const std::vector<TestZipEntry> entries = { { "a.txt", "A" } };
	struct Case {
		const char *name;
		Error expected;
	};
	// All five files hold the same valid archive. The name alone decides, so real ZIP data called
	// data.pck is refused.
	for (const Case &c : { Case{ "data.zip", OK }, Case{ "data.PCZ", OK }, Case{ "data.Zip", OK }, Case{ "data.pck", ERR_FILE_UNRECOGNIZED }, Case{ "data", ERR_FILE_UNRECOGNIZED } }) {
		SCOPED_TRACE(c.name);
		packs = std::make_unique<PackedData>();
		// Sources belong to one registry, so the new one does not know about ZIP files until this
		// call.
		packs->add_pack_source(ZipArchive::get_singleton());
		EXPECT_EQ(packs->add_pack(zip(c.name, entries), false, 0), c.expected);
		EXPECT_EQ(packs->has_path("res://a.txt"), c.expected == OK);
	}

	ErrorCapture ec;
	EXPECT_EQ(packs->add_pack(dir.str("data.zip"), false, 3), ERR_FILE_UNRECOGNIZED);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().message, "Invalid PCK data. Note that loading files with a non-zero offset isn't supported with ZIP archives.");
}

TEST_F(ZipTest, EntriesReadTheirInflatedBytes) {
	const std::string long_text = zip_long_text();
	// The length is given because the text starts with a zero byte, at which a plain C string
	// would end: 3 + 6 = 9.
	ASSERT_EQ(packs->add_pack(zip("game.zip", {
													  { "stored.bin", std::string("\0\1\2stored", 9), false },
													  { "dir/long.txt", long_text },
													  { "empty.txt", "" },
											  }),
					  false, 0),
			OK);
	EXPECT_EQ(read_all("res://stored.bin"), std::string("\0\1\2stored", 9));
	EXPECT_EQ(read_all("res://dir/long.txt"), long_text);
	EXPECT_EQ(read_all("res://empty.txt"), "");

	Ref<FileAccess> f = FileAccess::open("res://dir/long.txt", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ(f->get_length(), long_text.size());
	EXPECT_EQ(utf8_of(f->get_path()), "");
	EXPECT_EQ(utf8_of(f->get_line()), "line 0 of the long text");
	EXPECT_EQ(f->get_position(), 24u);

	const PackedData::PackedFile *record = packs->get_file_record("res://dir/long.txt");
	ASSERT_NE(record, nullptr);
	// The record of a ZIP entry carries neither its size nor its digest. The real length has to be
	// asked of an opened file, as above.
	EXPECT_EQ(record->offset, 1u);
	EXPECT_EQ(record->size, 0u);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(record->md5), 16), std::string(16, '\0'));
}

TEST_F(ZipTest, ReadsStopAtTheEndAndSeeksGoBothWays) {
	const std::string long_text = zip_long_text();
	ASSERT_EQ(packs->add_pack(zip("game.zip", { { "long.txt", long_text }, { "stored.txt", "0123456789", false } }), false, 0), OK);
	for (const char *name : { "res://long.txt", "res://stored.txt" }) {
		SCOPED_TRACE(name);
		Ref<FileAccess> f = FileAccess::open(name, FileAccess::READ);
		ASSERT_TRUE(f.is_valid());
		const std::string expected = read_all(name);
		const uint64_t length = f->get_length();

		// Four bytes are left, so the request for ten returns four and the next one returns
		// nothing.
		f->seek(length - 4);
		uint8_t buffer[16] = {};
		EXPECT_EQ(f->get_buffer(buffer, 10), 4u);
		EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), expected.substr(expected.size() - 4));
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
		EXPECT_EQ(f->get_buffer(buffer, 10), 0u);

		// A seek leaves the end-of-file state to the next read.
		f->seek(0);
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(f->get_8(), uint8_t(expected[0]));
		EXPECT_FALSE(f->eof_reached());
		EXPECT_EQ(f->get_error(), OK);

		// The positions alternate between going back and going forward. In the ten-byte file they
		// are 5, 3, 9 and 0.
		for (uint64_t at : { length / 2, uint64_t(3), length - 1, uint64_t(0) }) {
			f->seek(at);
			EXPECT_EQ(f->get_position(), at);
			EXPECT_EQ(f->get_8(), uint8_t(expected[at])) << at;
		}
		f->seek_end(-2);
		EXPECT_EQ(f->get_position(), length - 2);
	}
}

TEST_F(ZipTest, PathsMustBeWrittenAsTheArchiveHasThem) {
	ASSERT_EQ(packs->add_pack(zip("game.zip", { { "a/b.txt", "b" } }), false, 0), OK);
	ASSERT_TRUE(packs->has_path("res://a//b.txt"));

	ErrorCapture ec;
	// The registry reduces a//b.txt to a/b.txt and knows it, but the archive is searched with the
	// path as written and has no such name. The result is a valid reference to a closed file,
	// which FileAccess::open turns into null with an error.
	Ref<FileAccess> closed = packs->try_open_path("res://a//b.txt");
	ASSERT_TRUE(closed.is_valid());
	EXPECT_FALSE(closed->is_open());
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec[0].message, "File 'res://a//b.txt' doesn't exist.");

	Error err = OK;
	EXPECT_TRUE(FileAccess::open("res://a//b.txt", FileAccess::READ, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(read_all("res://a/b.txt"), "b");
}

TEST_F(ZipTest, DirectoryEntriesBecomeFilesBesideTheirDirectories) {
	ASSERT_EQ(packs->add_pack(zip("game.zip", { { "dir/", "", false }, { "dir/x.txt", "x" } }), false, 0), OK);
	// The directory comes from dir/x.txt and is listed with a slash. The archive's own entry
	// "dir/" loses its slash and is registered as a file called dir.
	EXPECT_EQ(listing(packs->try_open_directory("res://")), (std::vector<std::string>{ "dir/", "dir" }));
	EXPECT_EQ(listing(packs->try_open_directory("res://dir")), std::vector<std::string>{ "x.txt" });
}

TEST_F(ZipTest, LaterArchiveServesTheEntryWhateverTheReplaceFlag) {
	const String first = zip("first.zip", { { "same.txt", "first" } });
	const String second = zip("second.zip", { { "same.txt", "second" } });
	for (bool replace : { false, true }) {
		SCOPED_TRACE(replace);
		packs = std::make_unique<PackedData>();
		packs->add_pack_source(ZipArchive::get_singleton());
		ASSERT_EQ(packs->add_pack(first, false, 0), OK);
		ASSERT_EQ(packs->add_pack(second, replace, 0), OK);
		EXPECT_EQ(utf8_of(packs->get_file_record("same.txt")->pack), utf8_of(replace ? second : first));
		// Without the replace flag the record still names first.zip, yet the bytes come from
		// second.zip. The archive side looks entries up by path and keeps the latest one, so the
		// flag changes the record and not what is read.
		EXPECT_EQ(read_all("res://same.txt"), "second");
	}
}

TEST_F(ZipTest, ZipFilesAreReadOnly) {
	ASSERT_EQ(packs->add_pack(zip("game.zip", { { "a.txt", "abc" } }), false, 0), OK);
	Ref<FileAccess> f = FileAccess::open("res://a.txt", FileAccess::READ);
	ASSERT_TRUE(f.is_valid());
	ErrorCapture ec;
	EXPECT_EQ(f->reopen("res://a.txt", FileAccess::WRITE), FAILED);
	EXPECT_EQ(ec.last().error, "Condition \"p_mode_flags & FileAccess::WRITE\" is true. Returning: FAILED");
	// The refused reopen has already closed the handle, unlike a file in a pack, which stays
	// usable. That is why the checks further down need a new handle.
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_error(), ERR_UNCONFIGURED);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(ec.last().error, "Parameter \"zfile\" is null.");

	Ref<FileAccess> g = FileAccess::open("res://a.txt", FileAccess::READ);
	EXPECT_FALSE(g->store_8(1));
	EXPECT_EQ(ec.last().error, "Method/function failed. Returning: false");
	EXPECT_EQ(g->resize(0), ERR_UNAVAILABLE);
	EXPECT_EQ(g->get_8(), 'a');
}

TEST_F(ZipTest, TruncatedArchivesAreCorruptAndRegisterNothing) {
	ASSERT_TRUE(write_test_zip(dir / "whole.zip", { { "a.txt", zip_long_text() }, { "b.txt", "bbb", false } }));
	const std::string whole = read_file(dir / "whole.zip");
	// Every byte of the first local header and of the central directory with the end record;
	// in between, each record's start and its neighbours, and a stride through the data.
	std::set<size_t> cuts;
	// The length is passed explicitly so that exactly the four signature bytes are searched for.
	// The first match is where the central directory starts.
	const size_t central = whole.find(std::string("PK\1\2", 4));
	ASSERT_NE(central, std::string::npos);
	for (size_t cut = 1; cut < whole.size(); cut++) {
		// The stride of 97 samples the compressed data, because trying each of its positions would
		// mean loading the archive far more often.
		if (cut < 64 || cut >= central || cut % 97 == 0) {
			cuts.insert(cut);
		}
	}
	for (const char *signature : { "PK\3\4", "PK\7\10" }) {
		for (size_t at = whole.find(signature); at != std::string::npos; at = whole.find(signature, at + 1)) {
			// For the first record at is 0, so at - 1 wraps to the largest size_t, and the range
			// check below drops it. The fixed part of a local header is 30 bytes, so the last two
			// cuts fall at its end and one byte later.
			for (size_t cut : { at - 1, at, at + 1, at + 30, at + 31 }) {
				if (cut > 0 && cut < whole.size()) {
					cuts.insert(cut);
				}
			}
		}
	}
	for (size_t cut : cuts) {
		SCOPED_TRACE(cut);
		packs = std::make_unique<PackedData>();
		packs->add_pack_source(ZipArchive::get_singleton());
		const String path = put("cut.zip", whole.substr(0, cut));
		ErrorCapture ec;
		// The extension has already picked the ZIP source, so even a one-byte file is corrupt
		// rather than unrecognised. The end record lies last, and each cut damages it.
		EXPECT_EQ(packs->add_pack(path, false, 0), ERR_FILE_CORRUPT);
		EXPECT_FALSE(packs->has_path("a.txt"));
	}
}

TEST_F(ZipTest, HostileSizesAreRefusedBeforeAnythingIsAllocated) {
	ASSERT_TRUE(write_test_zip(dir / "sizes.zip", { { "big.txt", zip_long_text() }, { "stored.txt", "0123456789", false } }));
	std::string bytes = read_file(dir / "sizes.zip");
	// The uncompressed size, in the local headers ("PK\3\4", at +22) and in the central
	// directory ("PK\1\2", at +24), so that the archive stays coherent.
	for (const auto &[signature, field] : { std::pair<std::string, size_t>{ std::string("PK\3\4", 4), 22 }, { std::string("PK\1\2", 4), 24 } }) {
		size_t at = 0;
		while ((at = bytes.find(signature, at)) != std::string::npos) {
			// The field is stored low byte first, so these bytes read as 0x7fffffff, or
			// 2147483647.
			bytes.replace(at + field, 4, "\xff\xff\xff\x7f");
			// Moves past the signature just found; otherwise the search would return the same
			// place forever.
			at += 4;
		}
	}
	// Loading does not compare the sizes with the data. The claim is refused when an entry is
	// opened.
	ASSERT_EQ(packs->add_pack(put("sizes.zip", bytes), false, 0), OK);
	for (const char *name : { "res://big.txt", "res://stored.txt" }) {
		SCOPED_TRACE(name);
		ErrorCapture ec;
		Error err = OK;
		const Vector<uint8_t> data = FileAccess::get_file_as_bytes(name, &err);
		EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
		EXPECT_TRUE(data.is_empty());
		ASSERT_FALSE(ec.empty());
		EXPECT_EQ(ec[0].message.rfind(std::string("Corrupt ZIP entry '") + name + "': 2147483647 bytes claimed from ", 0), 0u) << ec[0].message;
	}

	// An end record that claims more entries than the archive can hold.
	std::string counted = read_file(dir / "sizes.zip");
	const size_t end = counted.rfind(std::string("PK\5\6", 4));
	ASSERT_NE(end, std::string::npos);
	// The end record holds the number of entries twice, for this disk and in total. Both are set
	// to 0xffff, or 65535, so that they agree.
	for (size_t field : { end + 8, end + 10 }) {
		counted[field] = '\xff';
		counted[field + 1] = '\xff';
	}
	const String path = put("counted.zip", counted);
	ErrorCapture ec;
	EXPECT_EQ(packs->add_pack(path, false, 0), ERR_FILE_CORRUPT);
	ASSERT_FALSE(ec.empty());
	EXPECT_EQ(ec.last().message, "Corrupt ZIP archive '" + utf8_of(path) + "': 65535 entries cannot fit in its " + std::to_string(counted.size()) + " bytes.");
}

TEST_F(ZipTest, SeekingWithinAnEntryRestartsOnlyToGoBack) {
	const std::string long_text = zip_long_text();
	ASSERT_TRUE(write_test_zip(dir / "seek.zip", { { "long.txt", long_text } }));
	unzFile zf = unzOpen64((dir / "seek.zip").c_str());
	ASSERT_NE(zf, nullptr);
	EXPECT_EQ(unzSeekCurrentFile(zf, 10), UNZ_PARAMERROR); // No entry open.
	ASSERT_EQ(unzOpenCurrentFile(zf), UNZ_OK);
	char c = 0;
	// The read after each seek moves on by one byte, so the next seek starts from at + 1. Going
	// from 5001 to 70000 can skip forward, while 12 and 0 force a new start.
	for (int at : { 5000, 70000, 12, 0, int(long_text.size()) - 1 }) {
		SCOPED_TRACE(at);
		EXPECT_EQ(unzSeekCurrentFile(zf, at), UNZ_OK);
		EXPECT_EQ(unztell64(zf), uint64_t(at));
		ASSERT_EQ(unzReadCurrentFile(zf, &c, 1), 1);
		EXPECT_EQ(c, long_text[at]);
	}
	EXPECT_EQ(unzSeekCurrentFile(zf, -1), UNZ_PARAMERROR);
	// Going past the end is not a parameter error. The entry is read to its end and the position
	// stays at its length.
	EXPECT_EQ(unzSeekCurrentFile(zf, int(long_text.size()) + 10), UNZ_EOF);
	EXPECT_EQ(unztell64(zf), long_text.size());
	unzCloseCurrentFile(zf);
	unzClose(zf);
}

TEST_F(ZipTest, NameHelpersFindEntriesAndTakeLongNamesWhole) {
	const std::string long_name = std::string(20000, 'n') + ".txt";
	ASSERT_TRUE(write_test_zip(dir / "names.zip", { { "DIR/File.txt", "f" }, { long_name, "long" } }));
	unzFile zf = unzOpen64((dir / "names.zip").c_str());
	ASSERT_NE(zf, nullptr);

	// The last argument asks for exact case. Without it the entry is found in spite of its
	// capitals, and the call after this reports the name as the archive spells it.
	EXPECT_EQ(nemra_unzip_locate_file(zf, "dir/file.txt", false), UNZ_OK);
	unz_file_info64 info;
	String path;
	ASSERT_EQ(nemra_unzip_get_current_file_info(zf, info, path), UNZ_OK);
	EXPECT_EQ(utf8_of(path), "DIR/File.txt");
	// A name that is not found ends the search with this code.
	EXPECT_EQ(nemra_unzip_locate_file(zf, "dir/file.txt", true), UNZ_END_OF_LIST_OF_FILE);
	EXPECT_EQ(nemra_unzip_locate_file(zf, "DIR/File.txt", true), UNZ_OK);

	ASSERT_EQ(nemra_unzip_locate_file(zf, String::utf8(long_name.c_str()), true), UNZ_OK);
	ASSERT_EQ(nemra_unzip_get_current_file_info(zf, info, path), UNZ_OK);
	EXPECT_EQ(utf8_of(path), long_name);
	unzClose(zf);

	// The archive lists the long name whole too.
	ASSERT_EQ(packs->add_pack(dir.str("names.zip"), false, 0), OK);
	EXPECT_EQ(read_all(String::utf8(("res://" + long_name).c_str())), "long");
}

TEST_F(ZipTest, GeneralTableOpensIntoTheCallersReference) {
	Ref<FileAccess> file;
	// The table's opaque pointer is the address of the caller's reference. Opening fills that
	// reference and hands the same address back as the stream, so the reference must stay alive
	// until the close.
	zlib_filefunc_def io = zipio_create_io(&file);
	EXPECT_EQ(io.opaque, &file);

	const std::string path = dir / "made.zip";
	void *stream = io.zopen_file(io.opaque, path.c_str(), ZLIB_FILEFUNC_MODE_CREATE | ZLIB_FILEFUNC_MODE_WRITE);
	EXPECT_EQ(stream, &file);
	ASSERT_TRUE(file.is_valid());
	EXPECT_EQ(io.zwrite_file(io.opaque, stream, "hello", 5), 5u);
	EXPECT_EQ(io.zseek_file(io.opaque, stream, 1, ZLIB_FILEFUNC_SEEK_SET), 0);
	char buffer[8] = {};
	// Five bytes were written and reading starts at position 1, so four of the eight requested
	// arrive.
	EXPECT_EQ(io.zread_file(io.opaque, stream, buffer, 8), 4u); // WRITE_READ: it reads back.
	EXPECT_EQ(std::string(buffer, 4), "ello");
	EXPECT_EQ(io.ztell_file(io.opaque, stream), 5);
	EXPECT_EQ(io.zerror_file(io.opaque, stream), 1); // The short read left end-of-file.
	EXPECT_EQ(io.zclose_file(io.opaque, stream), 0);
	// Closing empties the caller's reference, and the check with an empty reference near the end
	// depends on that.
	EXPECT_TRUE(file.is_null());
	EXPECT_EQ(read_file(path), "hello");

	ErrorCapture ec;
	EXPECT_EQ(zipio_read(nullptr, nullptr, buffer, 1), 0u);
	EXPECT_EQ(ec.last().error, "Parameter \"fa\" is null.");
	// A missing pointer counts as a stream error, while a pointer to an empty reference is
	// reported but answers 0.
	EXPECT_EQ(zipio_testerror(nullptr, nullptr), 1);
	EXPECT_EQ(zipio_testerror(&file, nullptr), 0);
	EXPECT_EQ(ec.last().error, "Condition \"fa->is_null()\" is true. Returning: 0");
	EXPECT_EQ(zipio_open(nullptr, path.c_str(), ZLIB_FILEFUNC_MODE_READ), nullptr);
	EXPECT_EQ(zipio_open(&file, (dir / "missing.zip").c_str(), ZLIB_FILEFUNC_MODE_READ), nullptr);
}
