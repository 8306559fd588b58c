/*
 * Checks the encrypted file layer by writing files through FileAccessEncrypted and then reading
 * them back whole, cut short or with altered bytes. The fixture's write() and open_read() each
 * open a plain file and wrap it, so a test can look at the stored bytes in between. A file is an
 * optional 4-byte magic, a 16-byte MD5 digest of the plain data, an 8-byte length, a 16-byte IV,
 * and ciphertext in 16-byte blocks. A writer must be closed or released before its file is read.
 */
#include "core/crypto/crypto_core.h"
#include "core/io/file_access_encrypted.h"

#include "tests/core/io/file_layer_test_helpers.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const FAE_MD5_MESSAGE = "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.";

// Gives 32 bytes, the key size the layer insists on, stepping by 3 from p_first: 7, 10, up to 100
// by default. Another p_first shifts each byte, so fae_key(8) differs from fae_key() in all 32
// places.
Vector<uint8_t> fae_key(uint8_t p_first = 7) {
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.write[i] = uint8_t(p_first + i * 3);
	}
	return key;
}

Vector<uint8_t> fae_iv() {
	Vector<uint8_t> iv;
	iv.resize(16);
	for (int i = 0; i < 16; i++) {
		iv.write[i] = uint8_t(200 - i);
	}
	return iv;
}

class EncryptedFileTest : public UnixFileTest {
protected:
	String path(const std::string &p_name = "secret.bin") const { return dir.str(p_name); }

	// An empty p_iv asks the layer for a random IV. Nothing is closed by hand: fae is declared
	// after base and so is destroyed first, while base is still there to take the finished file.
	Error write(const String &p_path, const std::string &p_plain, const Vector<uint8_t> &p_key, bool p_magic = true, const Vector<uint8_t> &p_iv = fae_iv()) {
		Ref<FileAccess> base = FileAccess::open(p_path, FileAccess::WRITE);
		if (base.is_null()) {
			return ERR_CANT_OPEN;
		}
		Ref<FileAccessEncrypted> fae;
		fae.instantiate();
		const Error err = fae->open_and_parse(base, p_key, FileAccessEncrypted::MODE_WRITE, p_magic, p_iv);
		if (err == OK) {
			fae->store_buffer(reinterpret_cast<const uint8_t *>(p_plain.data()), p_plain.size());
		}
		return err;
	}

	// Opens for reading; `r_fae` is the object, open or not.
	Error open_read(const String &p_path, const Vector<uint8_t> &p_key, Ref<FileAccessEncrypted> &r_fae, bool p_magic = true) {
		Ref<FileAccess> base = FileAccess::open(p_path, FileAccess::READ);
		if (base.is_null()) {
			return ERR_CANT_OPEN;
		}
		// A new object each time, so a Ref that still holds an earlier file can be passed again.
		r_fae.instantiate();
		return r_fae->open_and_parse(base, p_key, FileAccessEncrypted::MODE_READ, p_magic);
	}
};

} // namespace

TEST_F(EncryptedFileTest, RoundTripsAndPadsToWholeBlocks) {
	struct Case {
		size_t length;
		bool magic;
		size_t file_size;
	};
	// The expected size is the header, 44 bytes with the magic or 40 without, plus the length
	// rounded up to 16. So 17 bytes take 44 + 32 = 76, exactly 16 take one block and no extra, and
	// an empty file has a header alone.
	const Case cases[] = {
		{ 0, true, 44 }, { 0, false, 40 }, { 1, true, 60 }, { 15, true, 60 }, { 16, true, 60 },
		{ 17, true, 76 }, { 17, false, 72 }, { 100, true, 156 }, { 5000, false, 5048 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.length << (c.magic ? " with magic" : " without magic"));
		const std::string plain = layer_pattern(c.length, uint32_t(c.length));
		ASSERT_EQ(OK, write(path(), plain, fae_key(), c.magic));
		EXPECT_EQ(c.file_size, read_file(dir / "secret.bin").size());

		Ref<FileAccessEncrypted> fae;
		ASSERT_EQ(OK, open_read(path(), fae_key(), fae, c.magic));
		EXPECT_TRUE(fae->is_open());
		EXPECT_EQ(c.length, fae->get_length());
		EXPECT_EQ(plain, layer_read_rest(fae));
		EXPECT_FALSE(fae->eof_reached());
	}
}

TEST_F(EncryptedFileTest, HeaderHoldsMagicDigestLengthAndIv) {
	const std::string plain = "seventeen bytes!!";
	ASSERT_EQ(OK, write(path(), plain, fae_key()));
	const std::string bytes = read_file(dir / "secret.bin");
	ASSERT_EQ(76u, bytes.size());
	EXPECT_EQ("NMEC", bytes.substr(0, 4));
	uint8_t md5[16];
	// The digest covers the 17 plain bytes, without the zeros that pad the last block.
	ASSERT_EQ(OK, CryptoCore::md5(reinterpret_cast<const uint8_t *>(plain.data()), plain.size(), md5));
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(md5), 16), bytes.substr(4, 16));
	// The length 17 is 0x11, low byte first in 8 bytes. The size is passed because the literal
	// holds zeros, at which a plain C string would stop.
	EXPECT_EQ(std::string("\x11\0\0\0\0\0\0\0", 8), bytes.substr(20, 8));
	EXPECT_EQ(layer_text(fae_iv()), bytes.substr(28, 16));

	// The ciphertext is AES-256-CFB of the plain data padded with zeros, from the stored IV.
	std::string expected = plain + std::string(15, '\0');
	CryptoCore::AESContext aes;
	ASSERT_EQ(OK, aes.set_encode_key(fae_key().ptr(), 256));
	// encrypt_cfb takes the IV through a writable pointer, so it gets a local copy. The 32 bytes
	// of text and padding are encrypted in place.
	Vector<uint8_t> iv = fae_iv();
	ASSERT_EQ(OK, aes.encrypt_cfb(32, iv.ptrw(), reinterpret_cast<const uint8_t *>(expected.data()), reinterpret_cast<uint8_t *>(expected.data())));
	EXPECT_EQ(expected, bytes.substr(44));
}

TEST_F(EncryptedFileTest, SameIvGivesSameBytesAndRandomIvsDiffer) {
	const std::string plain = layer_pattern(300);
	ASSERT_EQ(OK, write(path("a"), plain, fae_key()));
	ASSERT_EQ(OK, write(path("b"), plain, fae_key()));
	EXPECT_EQ(read_file(dir / "a"), read_file(dir / "b"));

	// With an empty IV each writer draws its own, so equal text under an equal key no longer gives
	// equal files.
	ASSERT_EQ(OK, write(path("c"), plain, fae_key(), true, Vector<uint8_t>()));
	ASSERT_EQ(OK, write(path("d"), plain, fae_key(), true, Vector<uint8_t>()));
	const std::string c = read_file(dir / "c");
	const std::string d = read_file(dir / "d");
	EXPECT_NE(c.substr(28, 16), d.substr(28, 16));
	EXPECT_NE(c.substr(44), d.substr(44));
	Ref<FileAccessEncrypted> fae;
	ASSERT_EQ(OK, open_read(path("d"), fae_key(), fae));
	EXPECT_EQ(plain, layer_read_rest(fae));
	FileAccessEncrypted::deinitialize();
	// The generator comes back on the next writer that needs it.
	ASSERT_EQ(OK, write(path("e"), plain, fae_key(), true, Vector<uint8_t>()));
	ASSERT_EQ(OK, open_read(path("e"), fae_key(), fae));
	EXPECT_EQ(plain, layer_read_rest(fae));
}

TEST_F(EncryptedFileTest, WrongKeyOrPasswordIsCorruptAndLeavesItClosed) {
	ASSERT_EQ(OK, write(path(), "the plain text", fae_key()));
	ErrorCapture ec;
	Ref<FileAccessEncrypted> fae;
	// Decrypting with a wrong key yields bytes like any other; the mismatch shows when their MD5
	// is compared with the stored one. That is why a bad key is reported as a corrupt file.
	EXPECT_EQ(ERR_FILE_CORRUPT, open_read(path(), fae_key(8), fae));
	EXPECT_EQ(FAE_MD5_MESSAGE, ec.last().message);
	EXPECT_FALSE(fae->is_open());
	EXPECT_EQ(0u, fae->get_length());

	Ref<FileAccess> base = FileAccess::open(path("pw"), FileAccess::WRITE);
	fae.instantiate();
	ASSERT_EQ(OK, fae->open_and_parse_password(base, "hunter2", FileAccessEncrypted::MODE_WRITE));
	fae->store_string("by password");
	fae.unref();
	base.unref();

	for (const char *password : { "hunter3", "Hunter2", "" }) {
		fae.instantiate();
		base = FileAccess::open(path("pw"), FileAccess::READ);
		EXPECT_EQ(ERR_FILE_CORRUPT, fae->open_and_parse_password(base, password, FileAccessEncrypted::MODE_READ)) << password;
		EXPECT_FALSE(fae->is_open());
	}
	fae.instantiate();
	base = FileAccess::open(path("pw"), FileAccess::READ);
	ASSERT_EQ(OK, fae->open_and_parse_password(base, "hunter2", FileAccessEncrypted::MODE_READ));
	EXPECT_EQ("by password", layer_read_rest(fae));
}

TEST_F(EncryptedFileTest, PasswordKeyIsTheMd5TextOfThePassword) {
	// The empty password is allowed: its key is the MD5 text of no bytes.
	Ref<FileAccess> base = FileAccess::open(path(), FileAccess::WRITE);
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	ASSERT_EQ(OK, fae->open_and_parse_password(base, "", FileAccessEncrypted::MODE_WRITE));
	fae->store_string("empty password");
	fae.unref();
	base.unref();

	// A digest written as text has 32 characters, which serve as the 32 key bytes just as they
	// stand.
	ASSERT_EQ(OK, open_read(path(), layer_bytes("d41d8cd98f00b204e9800998ecf8427e"), fae));
	EXPECT_EQ("empty password", layer_read_rest(fae));
}

TEST_F(EncryptedFileTest, MissingMagicIsUnrecognised) {
	ASSERT_EQ(OK, write(path(), "no magic here", fae_key(), false));
	ErrorCapture ec;
	Ref<FileAccessEncrypted> fae;
	// The file starts straight with its digest, so the reader takes the first four digest bytes
	// for the magic and stops there.
	EXPECT_EQ(ERR_FILE_UNRECOGNIZED, open_read(path(), fae_key(), fae, true));
	EXPECT_EQ("Condition \"magic != 0x43454D4E\" is true. Returning: ERR_FILE_UNRECOGNIZED", ec.last().error);
}

TEST_F(EncryptedFileTest, EveryTruncationIsRefusedAndTrailingBytesIgnored) {
	const std::string plain = "seventeen bytes!!";
	ASSERT_EQ(OK, write(path(), plain, fae_key()));
	const std::string whole = read_file(dir / "secret.bin");
	ASSERT_EQ(76u, whole.size());
	ErrorCapture ec;
	for (size_t cut = 0; cut < whole.size(); cut++) {
		SCOPED_TRACE(cut);
		write_file(dir / "cut.bin", whole.substr(0, cut));
		Ref<FileAccessEncrypted> fae;
		const Error err = open_read(path("cut.bin"), fae_key(), fae);
		// Below 4 bytes there is no whole magic to compare. From 4 to 43 the header is cut, and
		// from 44 to 75 the ciphertext is; both count as corrupt.
		EXPECT_EQ(cut < 4 ? ERR_FILE_UNRECOGNIZED : ERR_FILE_CORRUPT, err);
		EXPECT_FALSE(fae->is_open());
	}
	// Cut inside the padding's ciphertext: the length fits, the blocks do not.
	write_file(dir / "cut.bin", whole.substr(0, 62));
	Ref<FileAccessEncrypted> fae;
	ec.clear();
	EXPECT_EQ(ERR_FILE_CORRUPT, open_read(path("cut.bin"), fae_key(), fae));
	// 62 bytes leave 18 of ciphertext: enough for the length of 17, but not for the 32 bytes of
	// its two blocks.
	EXPECT_EQ("Condition \"blen != ds\" is true. Returning: ERR_FILE_CORRUPT", ec.last().error);

	write_file(dir / "long.bin", whole + "trailing bytes");
	ASSERT_EQ(OK, open_read(path("long.bin"), fae_key(), fae));
	EXPECT_EQ(plain, layer_read_rest(fae));
}

TEST_F(EncryptedFileTest, HostileLengthFieldsAreRefusedBeforeAllocating) {
	const std::string whole = [&] {
		EXPECT_EQ(OK, write(path(), "x", fae_key()));
		return read_file(dir / "secret.bin");
	}();
	// The file has 16 bytes of ciphertext, so 17 is the smallest length that needs more. The
	// largest values would wrap in 64 bits: UINT64_MAX rounded up to a multiple of 16 becomes 0,
	// and UINT64_MAX - 20 plus the 44 header bytes becomes 23.
	const uint64_t lengths[] = { 17, 1ull << 32, 1ull << 62, UINT64_MAX - 20, UINT64_MAX };
	for (uint64_t length : lengths) {
		SCOPED_TRACE(length);
		std::string bytes = whole;
		for (int i = 0; i < 8; i++) {
			bytes[20 + i] = char(length >> (8 * i));
		}
		write_file(dir / "hostile.bin", bytes);
		ErrorCapture ec;
		Ref<FileAccessEncrypted> fae;
		EXPECT_EQ(ERR_FILE_CORRUPT, open_read(path("hostile.bin"), fae_key(), fae));
		EXPECT_FALSE(ec.empty());
	}
}

TEST_F(EncryptedFileTest, ReadsPastTheEndAndSeeksClamp) {
	const std::string plain = layer_pattern(40);
	ASSERT_EQ(OK, write(path(), plain, fae_key()));
	Ref<FileAccessEncrypted> fae;
	ASSERT_EQ(OK, open_read(path(), fae_key(), fae));

	uint8_t buf[10];
	fae->seek(35);
	// Five of the ten bytes asked for are left, from 35 to 39. The short read hands them over and
	// sets the end flag, which the next seek clears.
	EXPECT_EQ(5u, fae->get_buffer(buf, 10));
	EXPECT_EQ(plain.substr(35), std::string(reinterpret_cast<char *>(buf), 5));
	EXPECT_TRUE(fae->eof_reached());
	EXPECT_EQ(ERR_FILE_EOF, fae->get_error());
	fae->seek(0);
	EXPECT_FALSE(fae->eof_reached());
	EXPECT_EQ(OK, fae->get_error());

	fae->seek(1000);
	EXPECT_EQ(40u, fae->get_position());
	fae->seek_end(-4);
	EXPECT_EQ(36u, fae->get_position());
	fae->seek_end(-1000);
	EXPECT_EQ(0u, fae->get_position());
	EXPECT_EQ(0u, fae->get_buffer(buf, 0));
	EXPECT_EQ(ERR_UNAVAILABLE, fae->resize(3));
}

TEST_F(EncryptedFileTest, WriterOverwritesAfterSeekingBack) {
	Ref<FileAccess> base = FileAccess::open(path(), FileAccess::WRITE);
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	ASSERT_EQ(OK, fae->open_and_parse(base, fae_key(), FileAccessEncrypted::MODE_WRITE));
	fae->store_string("0123456789");
	fae->seek(2);
	fae->store_string("abc");
	EXPECT_EQ(10u, fae->get_length());
	EXPECT_EQ(5u, fae->get_position());
	// Written low byte first, this is the text abcd over positions 5 to 8. With abc already over 2
	// to 4, the first two digits and the last one remain: 01abcabcd9.
	fae->store_32(0x64636261);
	fae->close();
	EXPECT_FALSE(fae->is_open());
	base.unref();

	ASSERT_EQ(OK, open_read(path(), fae_key(), fae));
	EXPECT_EQ("01abcabcd9", layer_read_rest(fae));
}

TEST_F(EncryptedFileTest, RefusesBadArgumentsAndWrongDirections) {
	Ref<FileAccess> base = FileAccess::open(path(), FileAccess::WRITE);
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	ErrorCapture ec;
	EXPECT_EQ(ERR_INVALID_PARAMETER, fae->open_and_parse(base, layer_bytes("short"), FileAccessEncrypted::MODE_WRITE));
	EXPECT_EQ("Condition \"p_key.size() != 32\" is true. Returning: ERR_INVALID_PARAMETER", ec.last().error);
	// The key is good here, so the IV check is reached. An IV may be empty or 16 bytes long, and
	// these 8 are neither.
	EXPECT_EQ(ERR_INVALID_PARAMETER, fae->open_and_parse(base, fae_key(), FileAccessEncrypted::MODE_WRITE, true, layer_bytes("short iv")));
	EXPECT_EQ("Condition \"p_iv.size() != 16\" is true. Returning: ERR_INVALID_PARAMETER", ec.last().error);
	// A writer whose open failed stays closed and writes nothing when it goes.
	EXPECT_FALSE(fae->is_open());
	fae.instantiate();
	EXPECT_EQ(0u, base->get_length());

	ASSERT_EQ(OK, fae->open_and_parse(base, fae_key(), FileAccessEncrypted::MODE_WRITE));
	uint8_t byte = 0;
	EXPECT_EQ(uint64_t(-1), fae->get_buffer(&byte, 1));
	EXPECT_EQ("File has not been opened in read mode.", ec.last().message);

	// A second open keeps the first base file.
	Ref<FileAccess> other = FileAccess::open(path("other"), FileAccess::WRITE);
	EXPECT_EQ(ERR_ALREADY_IN_USE, fae->open_and_parse(other, fae_key(), FileAccessEncrypted::MODE_WRITE));
	EXPECT_EQ(vformat("Can't open file while another file from path '%s' is open.", base->get_path_absolute()), String::utf8(ec.last().message.c_str()));
	EXPECT_EQ(base->get_path(), fae->get_path());
	// Goes to the first file, which the refused open left in place; the reader below finds this
	// one byte in it.
	fae->store_8(1);
	fae.unref();
	base.unref();

	ASSERT_EQ(OK, open_read(path(), fae_key(), fae));
	ec.clear();
	EXPECT_FALSE(fae->store_8(1));
	EXPECT_EQ("File has not been opened in write mode.", ec.last().message);
	fae->flush();
	EXPECT_EQ("File has not been opened in write mode.", ec.last().message);
	EXPECT_EQ(1u, fae->get_length());
}

TEST_F(EncryptedFileTest, ClosingAnUnopenedObjectDoesNothing) {
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	fae->close();
	EXPECT_FALSE(fae->is_open());
	EXPECT_EQ(String(), fae->get_path());
	EXPECT_FALSE(fae->file_exists(dir.str("nothing")));
}
