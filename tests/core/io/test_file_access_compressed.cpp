/*
 * Tests the compressed file layer against its on-disk layout: a 16-byte header (magic, mode, block
 * size, plain length), a table with one 32-bit compressed size per block, the blocks, and the
 * magic again. Files are written through the public interface, then inspected or altered as raw
 * bytes and opened again. The reader decodes the first block on opening and loads others as seeks
 * and reads reach them, which the tests observe through a base file that counts accesses and
 * through blocks damaged at chosen places. The writer produces its output when it is closed, so a
 * file must be closed or released before its bytes are examined.
 */
#include "core/io/file_access_compressed.h"

#include "tests/core/io/file_layer_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads a little-endian 32-bit field by starting at the highest byte and shifting it up: the bytes
// 00 10 00 00 give 0x1000, or 4096. The cast to uint8_t keeps a negative char from being
// sign-extended over the upper bits. Four bytes must exist from p_at on.
uint32_t fac_word(const std::string &p_bytes, size_t p_at) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = v << 8 | uint8_t(p_bytes[p_at + i]);
	}
	return v;
}

// The inverse of fac_word: overwrites four existing bytes, lowest first, and never grows the
// string, so offsets of later fields stay valid.
void fac_set_word(std::string &r_bytes, size_t p_at, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes[p_at + i] = char(p_value >> (8 * i));
	}
}

// A POSIX file that counts the seeks and reads made on it.
class CompressedSpyFile : public FileAccessUnix {
public:
	// Mutable because get_buffer is const and still has to count.
	mutable int seeks = 0;
	mutable int reads = 0;
	void seek(uint64_t p_position) override {
		seeks++;
		FileAccessUnix::seek(p_position);
	}
	// Overriding this overload would hide the base class's other get_buffer forms, so the using
	// declaration below brings them back.
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override {
		reads++;
		return FileAccessUnix::get_buffer(p_dst, p_length);
	}
	using FileAccessUnix::get_buffer;
};

class CompressedFileTest : public UnixFileTest {
protected:
	String path(const std::string &p_name = "packed.bin") const { return dir.str(p_name); }

	// There is no explicit close: the file is completed when f, the only reference, goes out of
	// scope on return. A failing ASSERT leaves only this helper, and the calling test carries on.
	void write(const String &p_path, const std::string &p_plain, FileAccess::CompressionMode p_mode = FileAccess::COMPRESSION_ZSTD) {
		Ref<FileAccess> f = FileAccess::open_compressed(p_path, FileAccess::WRITE, p_mode);
		ASSERT_TRUE(f.is_valid());
		ASSERT_TRUE(f->store_buffer(reinterpret_cast<const uint8_t *>(p_plain.data()), p_plain.size()));
	}

	// The mode given here does not have to match the file, because a reader takes the mode from
	// the header; a later test opens a Zstandard file with FastLZ requested.
	Ref<FileAccess> open_read(const String &p_path, FileAccess::CompressionMode p_mode = FileAccess::COMPRESSION_ZSTD) {
		return FileAccess::open_compressed(p_path, FileAccess::READ, p_mode);
	}
};

} // namespace

TEST_F(CompressedFileTest, RoundTripsInEveryModeWithTheBlockLayout) {
	// Brotli is left out because it can only be decompressed here, so no file can be written with
	// it.
	const FileAccess::CompressionMode modes[] = { FileAccess::COMPRESSION_FASTLZ, FileAccess::COMPRESSION_DEFLATE, FileAccess::COMPRESSION_ZSTD, FileAccess::COMPRESSION_GZIP };
	// Chosen around the block size of 4096: empty, a single byte, one short of a block, exact
	// multiples, and a partly filled last block.
	const size_t lengths[] = { 0, 1, 4095, 4096, 8192, 10000 };
	for (FileAccess::CompressionMode mode : modes) {
		for (size_t length : lengths) {
			SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", " << length << " bytes");
			const std::string plain = layer_pattern(length, uint32_t(length + mode));
			write(path(), plain, mode);
			const std::string bytes = read_file(dir / "packed.bin");
			// There is one block more than the full ones, even when nothing is left over: 4095
			// bytes give 1 block, 4096 give 2 and 10000 give 3. An exact multiple thus ends in a
			// block without plain bytes, and an empty file still has one block.
			const size_t blocks = length / 4096 + 1;
			// Stops before the fields are indexed if the file cannot hold the header, the table
			// and the closing magic, for example 16 + 8 + 4 = 28 bytes for two blocks.
			ASSERT_GE(bytes.size(), 16 + 4 * blocks + 4);
			EXPECT_EQ("NCPF", bytes.substr(0, 4));
			EXPECT_EQ(uint32_t(mode), fac_word(bytes, 4));
			EXPECT_EQ(4096u, fac_word(bytes, 8));
			EXPECT_EQ(length, fac_word(bytes, 12));
			size_t sum = 0;
			for (size_t i = 0; i < blocks; i++) {
				sum += fac_word(bytes, 16 + 4 * i);
			}
			// The table entries must account for every byte between the table and the closing
			// magic, with no gaps or padding.
			EXPECT_EQ(16 + 4 * blocks + sum + 4, bytes.size());
			EXPECT_EQ("NCPF", bytes.substr(bytes.size() - 4));

			Ref<FileAccess> f = open_read(path(), mode);
			ASSERT_TRUE(f.is_valid());
			EXPECT_EQ(length, f->get_length());
			EXPECT_EQ(plain, layer_read_rest(f));
		}
	}
}

TEST_F(CompressedFileTest, ReadsToTheEndSetEndOfFileOnlyWhenShort) {
	const std::string plain = layer_pattern(8192);
	write(path(), plain);
	Ref<FileAccess> f = open_read(path());
	ASSERT_TRUE(f.is_valid());
	std::string out(8192, '\0');
	EXPECT_EQ(8192u, f->get_buffer(reinterpret_cast<uint8_t *>(out.data()), 8192));
	EXPECT_EQ(plain, out);
	// Reading exactly up to the end is not yet end of file; only a request that cannot be met in
	// full sets the flag, as the one-byte read below does.
	EXPECT_FALSE(f->eof_reached());
	uint8_t byte;
	EXPECT_EQ(0u, f->get_buffer(&byte, 1));
	EXPECT_TRUE(f->eof_reached());

	// 99 bytes left, 100 asked.
	f->seek(8192 - 99);
	EXPECT_FALSE(f->eof_reached());
	std::string tail(100, '\0');
	EXPECT_EQ(99u, f->get_buffer(reinterpret_cast<uint8_t *>(tail.data()), 100));
	EXPECT_EQ(plain.substr(8192 - 99), tail.substr(0, 99));
	EXPECT_TRUE(f->eof_reached());
	// The short read shows up as an error too, and the seek that follows clears it.
	EXPECT_EQ(ERR_FILE_EOF, f->get_error());
	f->seek(10);
	EXPECT_EQ(OK, f->get_error());
}

TEST_F(CompressedFileTest, ReadsAcrossBlocksAndSeeksLoadOnlyWhatTheyNeed) {
	// 12788 plain bytes: blocks 0 to 2 are full and block 3 holds the last 500.
	const std::string plain = layer_pattern(3 * 4096 + 500);
	write(path(), plain);
	Ref<CompressedSpyFile> spy;
	spy.instantiate();
	ASSERT_EQ(OK, spy->reopen(path(), FileAccess::READ));
	uint8_t magic[4];
	// open_after_magic expects the base file to stand just behind the magic, so these four bytes
	// must be consumed first.
	spy->get_buffer(magic, 4);
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("NCPF");
	ASSERT_EQ(OK, fac->open_after_magic(spy));

	fac->seek(4000);
	std::string out(1000, '\0');
	// The read crosses a boundary: 96 bytes come from block 0 (4000 to 4095) and 904 from block 1,
	// which leaves block 1 loaded at position 5000.
	EXPECT_EQ(1000u, fac->get_buffer(reinterpret_cast<uint8_t *>(out.data()), 1000));
	EXPECT_EQ(plain.substr(4000, 1000), out);
	EXPECT_EQ(5000u, fac->get_position());

	// Back into the cached block: no base access at all.
	const int seeks = spy->seeks;
	const int reads = spy->reads;
	fac->seek(4100);
	EXPECT_EQ(seeks, spy->seeks);
	EXPECT_EQ(reads, spy->reads);
	EXPECT_EQ(4100u, fac->get_position());

	// Another block: one seek and one read.
	fac->seek(3 * 4096 + 10);
	// Offset 12298 lies in block 3. A single seek and read suffice because the table tells where
	// the block starts, so block 2 is passed over unread.
	EXPECT_EQ(seeks + 1, spy->seeks);
	EXPECT_EQ(reads + 1, spy->reads);
	EXPECT_EQ(plain.substr(3 * 4096 + 10), layer_read_rest(fac));

	// Back to block 0 and a sequential read of everything.
	fac->seek(0);
	EXPECT_EQ(plain, layer_read_rest(fac));
}

TEST_F(CompressedFileTest, SeekingToTheEndAndPastIt) {
	write(path(), layer_pattern(5000));
	Ref<FileAccess> f = open_read(path());
	ASSERT_TRUE(f.is_valid());
	// A position equal to the length is allowed; 5001 below is the first one refused.
	f->seek(5000);
	EXPECT_EQ(5000u, f->get_position());
	uint8_t byte;
	EXPECT_EQ(0u, f->get_buffer(&byte, 1));
	EXPECT_TRUE(f->eof_reached());

	f->seek(100);
	ErrorCapture ec;
	f->seek(5001);
	EXPECT_EQ("Condition \"p_position > read_total\" is true.", ec.last().error);
	// A refused seek leaves the position as it was.
	EXPECT_EQ(100u, f->get_position());
	f->seek_end(-10);
	EXPECT_EQ(4990u, f->get_position());
}

TEST_F(CompressedFileTest, WriterOverwritesAfterSeekingBackAndRefusesPastTheEnd) {
	{
		Ref<FileAccess> f = FileAccess::open_compressed(path(), FileAccess::WRITE);
		ASSERT_TRUE(f.is_valid());
		f->store_string("0123456789");
		f->seek(2);
		f->store_string("abc");
		// The length is the furthest point written, not the current position: "abc" replaces
		// offsets 2 to 4, leaving the position at 5 and the length at 10.
		EXPECT_EQ(10u, f->get_length());
		EXPECT_EQ(5u, f->get_position());
		EXPECT_FALSE(f->eof_reached());
		ErrorCapture ec;
		f->seek(11);
		EXPECT_EQ("Condition \"p_position > write_max\" is true.", ec.last().error);
		uint8_t byte;
		// A refused read returns the all-ones value, not 0, so callers can tell it from reaching
		// the end.
		EXPECT_EQ(uint64_t(-1), f->get_buffer(&byte, 1));
		EXPECT_EQ("File has not been opened in read mode.", ec.last().message);
		// The plain length is a 32-bit field.
		EXPECT_FALSE(f->store_buffer(&byte, uint64_t(UINT32_MAX)));
		// The requested count is far larger than the one byte behind the pointer, so the refusal
		// has to come before any data is copied.
		EXPECT_EQ("A compressed file holds less than 4 GiB.", ec.last().message);
	}
	// FastLZ is requested although the file was written with the default mode; the mode stored in
	// the header decides.
	Ref<FileAccess> f = open_read(path(), FileAccess::COMPRESSION_FASTLZ);
	ASSERT_TRUE(f.is_valid());
	EXPECT_EQ("01abc56789", layer_read_rest(f));
	ErrorCapture ec;
	EXPECT_FALSE(f->store_8(1));
	EXPECT_EQ("File has not been opened in write mode.", ec.last().message);
}

TEST_F(CompressedFileTest, MagicIsPaddedOrCutAndCheckedOnRead) {
	struct Case {
		const char *configured;
		const char *stored;
	};
	const Case cases[] = { { "AB", "AB  " }, { "RSCCXY", "RSCC" }, { "", "    " } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.configured);
		Ref<FileAccessCompressed> fac;
		fac.instantiate();
		fac->configure(c.configured, Compression::MODE_ZSTD, 4096);
		// open_internal is called directly so that the magic configured on this object is used;
		// the same object is later reopened for reading with the same setting.
		ASSERT_EQ(OK, fac->open_internal(path(), FileAccess::WRITE));
		fac->store_string("magic");
		fac->close();
		const std::string bytes = read_file(dir / "packed.bin");
		EXPECT_EQ(c.stored, bytes.substr(0, 4));
		EXPECT_EQ(c.stored, bytes.substr(bytes.size() - 4));
		ASSERT_EQ(OK, fac->open_internal(path(), FileAccess::READ));
		EXPECT_EQ("magic", layer_read_rest(fac));
	}
	// "NCPF" expected, "    " found.
	Ref<FileAccess> f;
	Error err = OK;
	// Opens the file left by the last case of the loop, whose magic differs from the one
	// open_compressed expects.
	f = FileAccess::open_compressed(path(), FileAccess::READ);
	err = FileAccess::get_open_error();
	EXPECT_TRUE(f.is_null());
	EXPECT_EQ(ERR_FILE_UNRECOGNIZED, err);
}

TEST_F(CompressedFileTest, CorruptHeadersAreRefusedWithAMessage) {
	write(path(), layer_pattern(9000));
	const std::string whole = read_file(dir / "packed.bin");
	struct Case {
		const char *name;
		size_t at;
		uint32_t value;
		const char *message_start;
	};
	// The offsets follow the header: 4 is the mode, 8 the block size, 12 the plain length and 16
	// the first table entry.
	const Case cases[] = {
		{ "block size 0", 8, 0, "Can't open compressed file '" },
		{ "huge block size", 8, 0xFFFFFFFF, "Can't open compressed file '" },
		{ "unknown mode", 4, 9, "Can't open compressed file '" },
		{ "billions of one-byte blocks", 8, 1, "Can't open compressed file '" },
		{ "a block past the end", 16, 0x7FFFFFFF, "Can't open compressed file '" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string bytes = whole;
		fac_set_word(bytes, c.at, c.value);
		if (std::string(c.name) == "billions of one-byte blocks") {
			// This case needs a second field changed: block size 1 with a length of 0xFFFFFFFF
			// calls for 4294967296 blocks, whose table alone would dwarf the file.
			fac_set_word(bytes, 12, 0xFFFFFFFF);
		}
		write_file(dir / "bad.bin", bytes);
		ErrorCapture ec;
		EXPECT_TRUE(open_read(path("bad.bin")).is_null());
		EXPECT_EQ(ERR_FILE_CORRUPT, FileAccess::get_open_error());
		// rfind with position 0 can match only at the start, so this is a prefix test; the rest of
		// the message differs from case to case.
		EXPECT_EQ(0u, ec.last().message.rfind(c.message_start, 0)) << ec.last().message;
	}
	std::string zero = whole;
	fac_set_word(zero, 8, 0);
	write_file(dir / "zero.bin", zero);
	ErrorCapture ec;
	EXPECT_TRUE(open_read(path("zero.bin")).is_null());
	EXPECT_EQ(utf8_of(vformat("Can't open compressed file '%s' with block size 0, it is corrupted.", path("zero.bin"))), ec.last().message);
}

TEST_F(CompressedFileTest, EveryTruncationIsRefusedExceptTheTrailingMagic) {
	write(path(), layer_pattern(9000));
	const std::string whole = read_file(dir / "packed.bin");
	ErrorCapture ec;
	for (size_t cut = 0; cut < whole.size(); cut++) {
		SCOPED_TRACE(cut);
		write_file(dir / "cut.bin", whole.substr(0, cut));
		Ref<FileAccess> f = open_read(path("cut.bin"));
		// Losing some or all of the last four bytes is tolerated, because the data is complete
		// without them.
		if (cut >= whole.size() - 4) {
			ASSERT_TRUE(f.is_valid());
			EXPECT_EQ(layer_pattern(9000), layer_read_rest(f));
		} else {
			EXPECT_TRUE(f.is_null());
			// With fewer than 4 bytes there is no whole magic to recognize; from 4 on the magic
			// matches, and the damage is reported as corruption.
			EXPECT_EQ(cut < 4 ? ERR_FILE_UNRECOGNIZED : ERR_FILE_CORRUPT, FileAccess::get_open_error());
		}
	}
}

TEST_F(CompressedFileTest, DamagedBlocksFailTheirReads) {
	const std::string plain = layer_pattern(9000);
	write(path(), plain);
	std::string bytes = read_file(dir / "packed.bin");
	// The second block's bytes start after the header, the table and the first block.
	const size_t second = 16 + 12 + fac_word(bytes, 16);
	for (size_t i = second; i < second + 8; i++) {
		bytes[i] = char(~bytes[i]);
	}
	write_file(dir / "bad.bin", bytes);
	{
		// The first block damaged: the open fails and leaves the object closed.
		std::string first = read_file(dir / "packed.bin");
		first[16 + 12] = char(~first[16 + 12]);
		write_file(dir / "bad_first.bin", first);
		Ref<FileAccess> base = FileAccess::open(path("bad_first.bin"), FileAccess::READ);
		// Skips the magic, as open_after_magic requires.
		base->seek(4);
		Ref<FileAccessCompressed> fac;
		fac.instantiate();
		ErrorCapture ec;
		EXPECT_EQ(ERR_FILE_CORRUPT, fac->open_after_magic(base));
		EXPECT_FALSE(fac->is_open());
		EXPECT_EQ(utf8_of(vformat("Can't open compressed file '%s': its first block is damaged.", path("bad_first.bin"))), ec.last().message);
	}
	Ref<FileAccess> f = open_read(path("bad.bin"));
	// The open succeeds despite the damage, because only the first block is decoded at that point.
	ASSERT_TRUE(f.is_valid());
	std::string out(5000, '\0');
	ErrorCapture ec;
	// The first 4096 bytes are intact, yet the read as a whole fails instead of returning a short
	// count.
	EXPECT_EQ(uint64_t(-1), f->get_buffer(reinterpret_cast<uint8_t *>(out.data()), 5000));
	EXPECT_EQ("Compressed file is corrupt.", ec.last().message);
	f->seek(4096 + 5);
	EXPECT_EQ("Compressed file is corrupt.", ec.last().message);
	// The third block is whole.
	f->seek(8192);
	// A failed block does not spoil the reader: a seek to an intact block works again.
	EXPECT_EQ(plain.substr(8192), layer_read_rest(f));
}

TEST_F(CompressedFileTest, RefusedModesAndOpens) {
	ErrorCapture ec;
	EXPECT_TRUE(FileAccess::open_compressed(path(), FileAccess::READ_WRITE).is_null());
	EXPECT_EQ(ERR_UNAVAILABLE, FileAccess::get_open_error());
	EXPECT_EQ("Condition \"p_mode_flags == READ_WRITE\" is true. Returning: ERR_UNAVAILABLE", ec.last().error);
	EXPECT_TRUE(FileAccess::open_compressed(path("missing"), FileAccess::READ).is_null());
	EXPECT_EQ(ERR_FILE_NOT_FOUND, FileAccess::get_open_error());

	// Brotli only decompresses: the close reports and leaves the file incomplete.
	ec.clear();
	Ref<FileAccess> f = FileAccess::open_compressed(path(), FileAccess::WRITE, FileAccess::COMPRESSION_BROTLI);
	// Opening for writing succeeds even in a mode that cannot compress, since compression is first
	// tried at close.
	ASSERT_TRUE(f.is_valid());
	f->store_string("abc");
	f->close();
	// The object ends up closed even though the compression failed.
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ("FileAccessCompressed: Error compressing data.", ec.last().message);
	f->close();

	// A writer never configured has no block size: refused at close, nothing written.
	Ref<FileAccessCompressed> unconfigured;
	unconfigured.instantiate();
	ASSERT_EQ(OK, unconfigured->open_internal(path("unconfigured"), FileAccess::WRITE));
	unconfigured->store_string("abc");
	unconfigured->close();
	EXPECT_EQ("Can't write a compressed file without a block size: configure it before opening.", ec.last().message);
	EXPECT_EQ("", read_file(dir / "unconfigured"));

	Ref<FileAccessCompressed> closed;
	closed.instantiate();
	// An object that was never opened reports an error and a length of 0.
	EXPECT_EQ(0u, closed->get_length());
	EXPECT_EQ("File must be opened before use.", ec.last().message);
}
