/*
 * Writes bytes or values to a file and checks what the typed, line, CSV, string and value readers
 * of FileAccess make of them, and the other way round. reader() puts given bytes on disk and opens
 * them; writer() and written() are the pair for output, where the file is closed before its bytes
 * are looked at. Byte order belongs to the open object and not to the file, so a test that reopens
 * a file sets it again.
 */
#include "core/crypto/crypto_core.h"
#include "core/io/file_access.h"

#include "core/string/ustring.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/io/marshalls_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

class FileAccessIOTest : public UnixFileTest {
protected:
	// A file holding the bytes, open for reading.
	Ref<FileAccess> reader(const std::string &p_bytes, const std::string &p_name = "in.bin") {
		write_file(dir / p_name, p_bytes);
		return FileAccess::open(dir.str(p_name), FileAccess::READ);
	}
	Ref<FileAccess> writer(const std::string &p_name = "out.bin") { return FileAccess::open(dir.str(p_name), FileAccess::WRITE); }
	std::string written(const std::string &p_name = "out.bin") { return read_file(dir / p_name); }
};

TEST_F(FileAccessIOTest, TypedReadsFollowTheByteOrder) {
	const std::string bytes("\x12\x34\x56\x78\x9a\xbc\xde\xf0", 8);
	struct Case {
		bool big_endian;
		uint16_t v16;
		uint32_t v32;
		uint64_t v64;
	};
	// The first two bytes, 12 34, make 0x3412 with the low byte first and 0x1234 with the high
	// byte first.
	const Case cases[] = {
		{ false, 0x3412, 0x78563412u, 0xf0debc9a78563412ull },
		{ true, 0x1234, 0x12345678u, 0x123456789abcdef0ull },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.big_endian);
		Ref<FileAccess> f = reader(bytes);
		ASSERT_TRUE(f.is_valid());
		f->set_big_endian(c.big_endian);
		EXPECT_EQ(f->get_16(), c.v16);
		f->seek(0);
		EXPECT_EQ(f->get_32(), c.v32);
		f->seek(0);
		EXPECT_EQ(f->get_64(), c.v64);
		EXPECT_FALSE(f->eof_reached());
		f->seek(0);
		EXPECT_EQ(f->get_8(), 0x12);
	}
}

TEST_F(FileAccessIOTest, TypedWritesFollowTheByteOrderAndReadBack) {
	for (bool big : { false, true }) {
		SCOPED_TRACE(big);
		Ref<FileAccess> f = writer();
		f->set_big_endian(big);
		EXPECT_TRUE(f->store_8(0xab));
		EXPECT_TRUE(f->store_16(0x1234));
		EXPECT_TRUE(f->store_32(0x12345678u));
		EXPECT_TRUE(f->store_64(0x0102030405060708ull));
		EXPECT_TRUE(f->store_float(1.5f));
		EXPECT_TRUE(f->store_double(-2.25));
		EXPECT_TRUE(f->store_real(3.0f));
		f->close();
		const std::string data = written();
		// 31 bytes in the order of the calls; a real takes 4. Offset 1 is the first byte of the
		// 16-bit value and offset 3, after 1 + 2 bytes, the first of the 32-bit one.
		ASSERT_EQ(data.size(), 1u + 2 + 4 + 8 + 4 + 8 + 4);
		EXPECT_EQ(uint8_t(data[1]), big ? 0x12 : 0x34);
		EXPECT_EQ(uint8_t(data[3]), big ? 0x12 : 0x78);

		f = FileAccess::open(dir.str("out.bin"), FileAccess::READ);
		f->set_big_endian(big);
		EXPECT_EQ(f->get_8(), 0xab);
		EXPECT_EQ(f->get_16(), 0x1234);
		EXPECT_EQ(f->get_32(), 0x12345678u);
		EXPECT_EQ(f->get_64(), 0x0102030405060708ull);
		EXPECT_EQ(f->get_float(), 1.5f);
		EXPECT_EQ(f->get_double(), -2.25);
		EXPECT_EQ(f->get_real(), 3.0f);
		EXPECT_EQ(f->get_position(), f->get_length());
	}
}

TEST_F(FileAccessIOTest, ShortReadsKeepTheirBytesLowAndReachTheEnd) {
	Ref<FileAccess> f = reader(std::string("\x01\x02\x03\x04\x05", 5));
	// One byte is left for a 4-byte read. It lands in the lowest place and the rest stay zero, and
	// the end flag and error tell the caller that the value is incomplete.
	f->seek(4);
	EXPECT_EQ(f->get_32(), 0x05u);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);

	// A real read as a double takes 8 bytes; store_real always writes 4.
	Ref<FileAccess> w = writer();
	EXPECT_TRUE(w->store_double(0.5));
	w->close();
	f = FileAccess::open(dir.str("out.bin"), FileAccess::READ);
	// The flag changes how many bytes get_real() takes, so the 8 bytes of the double above are
	// read as one real.
	f->set_reals_are_double(true);
	EXPECT_EQ(f->get_real(), 0.5f);
	EXPECT_EQ(f->get_position(), 8u);
}

TEST_F(FileAccessIOTest, HalfFloatsConvertExactlyAndTruncate) {
	struct StoreCase {
		float value;
		uint16_t bits;
	};
	// store_half() cuts the fraction to 10 bits. 65535 is just under 2 * 2^15, so all ten bits
	// come out set, giving 0x7BFF, which is 65504; rounding would have carried into infinity.
	// 70000 is beyond the largest half and becomes infinity, and minus zero loses its sign.
	const StoreCase stores[] = {
		{ 1.0f, 0x3C00 },
		{ -2.0f, 0xC000 },
		{ -0.0f, 0x0000 },
		{ 0.00001f, 0x0000 }, // Below 2^-14: no subnormal halves.
		{ 70000.0f, 0x7C00 },
		{ -70000.0f, 0xFC00 },
		{ 65535.0f, 0x7BFF }, // Truncated, not rounded.
		{ 65504.0f, 0x7BFF },
		{ INFINITY, 0x7C00 },
		{ NAN, 0x7FFF },
		{ 0.333251953125f, 0x3555 },
	};
	Ref<FileAccess> w = writer();
	for (const StoreCase &c : stores) {
		w->store_half(c.value);
	}
	w->close();
	Ref<FileAccess> f = FileAccess::open(dir.str("out.bin"), FileAccess::READ);
	for (const StoreCase &c : stores) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(f->get_16(), c.bits);
	}

	struct GetCase {
		uint16_t bits;
		float value;
	};
	// Reading accepts subnormals even though store_half() does not write them: 0x03FF has a zero
	// exponent, so it is 1023 steps of 2^-24.
	const GetCase gets[] = {
		{ 0x0001, std::ldexp(1.0f, -24) }, // The smallest subnormal.
		{ 0x03FF, std::ldexp(1023.0f, -24) },
		{ 0x3C00, 1.0f },
		{ 0xC000, -2.0f },
		{ 0x7BFF, 65504.0f },
		{ 0xFC00, -INFINITY },
		{ 0x0000, 0.0f },
	};
	std::string bytes;
	for (const GetCase &c : gets) {
		bytes.push_back(char(c.bits & 0xFF));
		bytes.push_back(char(c.bits >> 8));
	}
	// Kept out of the table because EXPECT_EQ cannot test them: minus zero equals plain zero, and
	// a NaN equals nothing, itself included.
	bytes += std::string("\x00\x80\x01\x7e", 4); // -0.0 and a NaN.
	f = reader(bytes);
	for (const GetCase &c : gets) {
		SCOPED_TRACE(c.bits);
		EXPECT_EQ(f->get_half(), c.value);
	}
	const float negative_zero = f->get_half();
	EXPECT_EQ(negative_zero, 0.0f);
	EXPECT_TRUE(std::signbit(negative_zero));
	EXPECT_TRUE(std::isnan(f->get_half()));
}

TEST_F(FileAccessIOTest, LinesEndAtLineFeedAndDropCarriageReturns) {
	const std::string long_line(700, 'x');
	// The literal is split after the byte-order mark because the f of first is a hex digit and
	// would join the escape before it. The 27 counts the bytes up to the long line, including the
	// zero byte that would otherwise end the string.
	Ref<FileAccess> f = reader(std::string("\xef\xbb\xbf" "first\r\nsec\rond\nnul\0rest\n", 27) + long_line + "\nlast");
	EXPECT_EQ(f->get_line(), "first"); // Without the byte-order mark.
	EXPECT_EQ(f->get_line(), "second");
	EXPECT_EQ(f->get_line(), "nul"); // A NUL ends the line and is consumed.
	EXPECT_EQ(f->get_line(), "rest");
	EXPECT_EQ(f->get_line(), String(long_line.c_str()));
	EXPECT_EQ(f->get_line(), "last");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_line(), "");
	EXPECT_TRUE(f->eof_reached());
}

TEST_F(FileAccessIOTest, TokensSkipBlanksAndControlBytes) {
	// The tab, the line feed, the spaces and the 0x01 byte stay out of the tokens; the two bytes
	// of the accented letter, both above 0x7F, belong to theirs.
	Ref<FileAccess> f = reader("  ab\tcd\n\x01\xc3\xa9z ");
	EXPECT_EQ(f->get_token(), "ab");
	EXPECT_EQ(f->get_token(), "cd");
	EXPECT_EQ(f->get_token(), String::utf8("\xc3\xa9z"));
	EXPECT_EQ(f->get_token(), "");
}

TEST_F(FileAccessIOTest, CsvRecordsSplitOnTheDelimiterOutsideQuotes) {
	struct Case {
		const char *text;
		const char *delim;
		std::vector<const char *> fields;
	};
	// Inside quotes a delimiter or line feed is data and a doubled quote stands for one. A
	// delimiter before the line end opens one more, empty field, and a bare line is one empty
	// field rather than none.
	const Case cases[] = {
		{ "a;b;c\n", ";", { "a", "b", "c" } },
		{ "\"x,y\"\n", ",", { "x,y" } },
		{ "\"say \"\"hi\"\"\",2\n", ",", { "say \"hi\"", "2" } },
		{ "\"two\nlines\",z\n", ",", { "two\nlines", "z" } },
		{ "\n", ",", { "" } },
		{ "a,\n", ",", { "a", "" } },
		{ "a\"\"b,c\n", ",", { "ab", "c" } }, // Two quotes outside quoting add nothing.
		{ "w\r\n", ",", { "w" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Ref<FileAccess> f = reader(c.text);
		const Vector<String> fields = f->get_csv_line(c.delim);
		ASSERT_EQ(size_t(fields.size()), c.fields.size());
		for (size_t i = 0; i < c.fields.size(); i++) {
			EXPECT_EQ(fields[int64_t(i)], String::utf8(c.fields[i]));
		}
	}
}

TEST_F(FileAccessIOTest, CsvRefusesBadDelimitersAndWarnsOfOpenQuotes) {
	Ref<FileAccess> f = reader("a,b\n\"open,x\n");
	{
		ErrorCapture ec;
		EXPECT_TRUE(f->get_csv_line(",,").is_empty());
		EXPECT_EQ(ec.last().message, "Only single character delimiters are supported to parse CSV lines.");
		EXPECT_TRUE(f->get_csv_line("\"").is_empty());
		EXPECT_EQ(ec.last().message, "The double quotation mark character (\") is not supported as a delimiter for CSV lines.");
	}
	// The refused calls took nothing from the file, so the first record is still there.
	EXPECT_EQ(f->get_csv_line().size(), 2);
	ErrorCapture ec;
	const Vector<String> open = f->get_csv_line();
	// The opening quote is never closed, so the comma and the line feed after it become text of a
	// single field. The caller still gets the record, with a warning.
	ASSERT_EQ(open.size(), 1);
	EXPECT_EQ(open[0], "open,x\n"); // The record ran to the end of the file.
	EXPECT_EQ(ec.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(ec.last().error, "Reached end of file before closing '\"' in CSV file '" + dir / "in.bin" + "'.");
}

TEST_F(FileAccessIOTest, CsvWritesQuoteWhatNeedsItAndReadBack) {
	Ref<FileAccess> w = writer();
	Vector<String> values;
	values.push_back("a");
	values.push_back("b\"c");
	values.push_back("d,e");
	values.push_back("cr\ronly");
	values.push_back("l\nf");
	EXPECT_TRUE(w->store_csv_line(values));
	EXPECT_TRUE(w->store_csv_line(Vector<String>()));
	{
		ErrorCapture ec;
		EXPECT_FALSE(w->store_csv_line(values, ";;"));
		EXPECT_FALSE(ec.empty());
	}
	w->close();
	// A field is quoted when it holds a quote, the delimiter or a line feed; a lone CR does not
	// call for it. The empty list gives the second line feed, and the refused call leaves no
	// trace.
	EXPECT_EQ(written(), "a,\"b\"\"c\",\"d,e\",cr\ronly,\"l\nf\"\n\n");

	Ref<FileAccess> f = FileAccess::open(dir.str("out.bin"), FileAccess::READ);
	const Vector<String> back = f->get_csv_line();
	ASSERT_EQ(back.size(), values.size());
	for (int64_t i = 0; i < values.size(); i++) {
		// The CR inside a line is dropped by the line reader.
		EXPECT_EQ(back[i], values[i].replace("\r", ""));
	}
}

TEST_F(FileAccessIOTest, StringsLinesAndPascalStrings) {
	Ref<FileAccess> w = writer();
	EXPECT_TRUE(w->store_string(String()));
	EXPECT_TRUE(w->store_line(String()));
	EXPECT_TRUE(w->store_pascal_string(String::utf8("a\xc3\xa9")));
	w->set_big_endian(true);
	EXPECT_TRUE(w->store_pascal_string("xy"));
	w->close();
	// The count before a Pascal string is in UTF-8 bytes, not characters: 3 for a two-letter text
	// whose second letter takes two bytes. After the switch the next count is written high byte
	// first.
	EXPECT_EQ(written(), std::string("\n\x03\x00\x00\x00" "a\xc3\xa9" "\x00\x00\x00\x02xy", 14));

	Ref<FileAccess> f = FileAccess::open(dir.str("out.bin"), FileAccess::READ);
	EXPECT_EQ(f->get_line(), "");
	EXPECT_EQ(f->get_pascal_string(), String::utf8("a\xc3\xa9"));
	f->set_big_endian(true);
	EXPECT_EQ(f->get_pascal_string(), "xy");
	EXPECT_EQ(f->get_error(), OK);
}

TEST_F(FileAccessIOTest, PascalStringLongerThanTheFileIsCorrupt) {
	// A count of 4 GiB - 1 with three bytes behind it: refused before anything is allocated.
	Ref<FileAccess> f = reader(std::string("\xff\xff\xff\xff" "abc", 7));
	ErrorCapture ec;
	EXPECT_EQ(f->get_pascal_string(), "");
	EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);
	EXPECT_EQ(ec.last().message, "Corrupt file '" + dir / "in.bin" + "': a string of 4294967295 bytes, but only 3 bytes are left.");
	EXPECT_EQ(f->get_position(), 4u);

	// One byte short is corrupt too; an exact fit is not.
	f = reader(std::string("\x04\x00\x00\x00" "abc", 7));
	EXPECT_EQ(f->get_pascal_string(), "");
	EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);
	f = reader(std::string("\x03\x00\x00\x00" "abc", 7));
	EXPECT_EQ(f->get_pascal_string(), "abc");
}

TEST_F(FileAccessIOTest, WholeTextKeepsThePosition) {
	Ref<FileAccess> f = reader("one\r\ntwo");
	// Position 5 is just past the first line with its CR and LF. get_as_text() reads the file from
	// its start and comes back here, whereas get_as_utf8_string() takes what is left from the
	// current position.
	f->seek(5);
	EXPECT_EQ(f->get_as_text(), "one\r\ntwo");
	EXPECT_EQ(f->get_as_text(true), "one\ntwo");
	EXPECT_EQ(f->get_position(), 5u);
	EXPECT_EQ(f->get_as_utf8_string(), "two");
}

TEST_F(FileAccessIOTest, BufferReadsByLength) {
	Ref<FileAccess> f = reader("abcdefg");
	EXPECT_TRUE(f->get_buffer(int64_t(0)).is_empty());
	EXPECT_EQ(f->get_position(), 0u);
	{
		ErrorCapture ec;
		EXPECT_TRUE(f->get_buffer(int64_t(-1)).is_empty());
		EXPECT_EQ(ec.last().message, "Length of buffer cannot be smaller than 0.");
	}
	f->seek(4);
	const Vector<uint8_t> rest = f->get_buffer(int64_t(10));
	ASSERT_EQ(rest.size(), 3);
	EXPECT_EQ(rest[0], 'e');
	Ref<FileAccess> w = writer();
	EXPECT_TRUE(w->store_buffer(Vector<uint8_t>()));
}

TEST_F(FileAccessIOTest, DigestsOfFiles) {
	write_file(dir / "empty", "");
	write_file(dir / "abc", "abc");
	const std::string big(100000, 'q'); // Several blocks.
	write_file(dir / "big", big);
	EXPECT_EQ(FileAccess::get_md5(dir.str("empty")), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(FileAccess::get_md5(dir.str("abc")), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(FileAccess::get_sha256(dir.str("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	// A missing file gives empty text, which cannot be taken for the digest of an empty file,
	// itself 32 characters.
	EXPECT_EQ(FileAccess::get_md5(dir.str("missing")), "");
	EXPECT_EQ(FileAccess::get_sha256(dir.str("missing")), "");

	uint8_t hash[16];
	CryptoCore::md5(reinterpret_cast<const uint8_t *>(big.data()), big.size(), hash);
	EXPECT_EQ(FileAccess::get_md5(dir.str("big")), String::hex_encode_buffer(hash, 16));
}

TEST_F(FileAccessIOTest, CreateForPathChoosesByPrefix) {
	struct Case {
		const char *path;
		FileAccess::AccessType type;
	};
	// The prefixes are matched by exact case, and a path with none of them is a filesystem path.
	const Case cases[] = {
		{ "res://a", FileAccess::ACCESS_RESOURCES },
		{ "uid://a", FileAccess::ACCESS_RESOURCES },
		{ "user://a", FileAccess::ACCESS_USERDATA },
		{ "pipe://x", FileAccess::ACCESS_PIPE },
		{ "PIPE://x", FileAccess::ACCESS_FILESYSTEM },
		{ "Res://x", FileAccess::ACCESS_FILESYSTEM },
		{ "/tmp/a", FileAccess::ACCESS_FILESYSTEM },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(FileAccess::get_access_type_for_path(c.path), c.type) << c.path;
	}
	EXPECT_TRUE(dynamic_cast<FileAccessUnixPipe *>(FileAccess::create_for_path("pipe://x").ptr()) != nullptr);
}

TEST_F(FileAccessIOTest, ValuesComeBackFromStoreVarInBothByteOrders) {
	const auto samples = marshalls_test::sample_values();
	for (bool big : { false, true }) {
		SCOPED_TRACE(big);
		Ref<FileAccess> w = writer();
		w->set_big_endian(big);
		for (const auto &sample : samples) {
			EXPECT_TRUE(w->store_var(sample.second)) << sample.first;
		}
		w->close();

		// The count is in the object's byte order; the encoding itself is not.
		const std::string data = written();
		const marshalls_test::Bytes first = marshalls_test::encode(samples[0].second);
		ASSERT_GE(data.size(), 4 + first.size());
		// The low byte of the 4-byte count is last, at offset 3, in big-endian order and first
		// otherwise.
		EXPECT_EQ(uint8_t(data[big ? 3 : 0]), uint8_t(first.size()));

		Ref<FileAccess> f = FileAccess::open(dir.str("out.bin"), FileAccess::READ);
		f->set_big_endian(big);
		for (const auto &sample : samples) {
			// A null object is written as nil.
			const Variant expected = sample.second.get_type() == Variant::OBJECT ? Variant() : sample.second;
			EXPECT_TRUE(f->get_var() == expected) << sample.first;
		}
		// Each record must have been read to its exact end; a byte too many or too few would spoil
		// the next count.
		EXPECT_EQ(f->get_position(), f->get_length());
	}
}

TEST_F(FileAccessIOTest, CorruptValueRecordsGiveNil) {
	const marshalls_test::Bytes good = marshalls_test::encode(Variant("text"));
	const std::string good_bytes(good.begin(), good.end());
	struct Case {
		const char *name;
		std::string bytes;
		Error error;
		std::string message;
	};
	const std::string path = dir / "in.bin";
	// The first count, 2147483632, fits an int and is compared with what is left; the second does
	// not fit and is refused on its own. The last record has as many bytes as it says, so the file
	// raises no error and it is the decoding of its content that fails.
	const Case cases[] = {
		// A count far beyond the file: refused before anything is allocated.
		{ "huge count", std::string("\xf0\xff\xff\x7f", 4) + good_bytes, ERR_FILE_CORRUPT, "Corrupt file '" + path + "': a value of 2147483632 bytes, but only " + std::to_string(good.size()) + " bytes are left." },
		{ "count past int", std::string("\xff\xff\xff\xff", 4), ERR_FILE_CORRUPT, "Corrupt file '" + path + "': a value of 4294967295 bytes." },
		{ "one byte short", std::string(1, char(good.size() + 1)) + std::string(3, '\0') + good_bytes, ERR_FILE_CORRUPT, "Corrupt file '" + path + "': a value of " + std::to_string(good.size() + 1) + " bytes, but only " + std::to_string(good.size()) + " bytes are left." },
		{ "undecodable", std::string("\x04\x00\x00\x00\xff\x00\x00\x00", 8), OK, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<FileAccess> f = reader(c.bytes);
		ErrorCapture ec;
		EXPECT_TRUE(f->get_var() == Variant());
		EXPECT_FALSE(ec.empty());
		if (c.error == ERR_FILE_CORRUPT) {
			EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);
			EXPECT_EQ(ec[0].message, c.message);
			EXPECT_EQ(ec.count(), 1u);
		} else {
			EXPECT_EQ(ec.last().error, "Condition \"err != OK\" is true. Returning: Variant()");
		}
	}
	// The same encoding with the right count decodes, so the refusals above came from the counts.
	// Writing the count as one byte and three zeros holds for encodings under 256 bytes.
	Ref<FileAccess> f = reader(std::string(1, char(good.size())) + std::string(3, '\0') + good_bytes);
	EXPECT_TRUE(f->get_var() == Variant("text"));
	EXPECT_EQ(f->get_error(), OK);
}
