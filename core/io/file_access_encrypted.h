#pragma once

// FileAccessEncrypted: a FileAccess that lays AES-256 (CFB-128) over another, already open
// FileAccess, the base file. Reading decrypts and checks the whole payload against its MD5 digest
// at open and serves every read from memory; writing keeps every byte in memory and writes the
// encrypted file in one go at close. Layout (little-endian): the optional magic "NMEC", the MD5
// of the plain data (16), the plain length (64-bit), the IV (16), then the ciphertext of the plain
// data zero-padded to whole 16-byte blocks.
//
//   Ref<FileAccessEncrypted> fae;
//   fae.instantiate();
//   Error err = fae->open_and_parse(base, key, FileAccessEncrypted::MODE_READ);
//
// The object keeps its own copy of the key and wipes it when it closes. One object is used by
// one thread at a time; the random generator that writers share is guarded by a lock.

#include "core/io/file_access_layer.h"

class FileAccessEncrypted : public FileAccessLayer {
public:
	enum Mode : int32_t {
		MODE_READ,
		MODE_WRITE,
	};

	static constexpr int KEY_SIZE = 32;
	static constexpr int IV_SIZE = 16;
	/// "NMEC" read as a little-endian 32-bit word.
	static constexpr uint32_t MAGIC = 0x43454D4E;

	/// Attaches the open base file. Reading: reads the header and the whole payload, decrypts
	/// and checks it; a failure leaves the object closed (ERR_FILE_UNRECOGNIZED for a missing
	/// magic, ERR_FILE_CORRUPT for a damaged file or a wrong key). Writing: `p_iv` empty asks
	/// for a random IV, else it must hold 16 bytes. `p_key` must hold 32 bytes.
	Error open_and_parse(const Ref<FileAccess> &p_base, const Vector<uint8_t> &p_key, Mode p_mode, bool p_with_magic = true, const Vector<uint8_t> &p_iv = Vector<uint8_t>());
	/// As `open_and_parse` with the magic and a random IV, the key derived from a password: the
	/// lower-case hexadecimal MD5 text of its UTF-8 bytes, taken as 32 key bytes.
	Error open_and_parse_password(const Ref<FileAccess> &p_base, const String &p_key, Mode p_mode);
	/// Releases the random generator writers share; core shut-down calls it.
	static void deinitialize();

	bool is_open() const override;
	String get_path() const override;
	String get_path_absolute() const override;
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_length() const override;
	bool eof_reached() const override;
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;
	Error get_error() const override;
	/// Unavailable: the length follows the writes.
	Error resize(int64_t p_length) override;
	void flush() override;
	bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	/// Writing: encrypts and writes everything to the base file. Then releases the base.
	void close() override;

	using FileAccess::get_buffer;
	using FileAccess::store_buffer;

	FileAccessEncrypted() {}
	~FileAccessEncrypted() override;

protected:
	/// Does nothing: an encrypted file is opened only through `open_and_parse`.
	Error open_internal(const String &p_path, int p_mode_flags) override;

private:
	Error _make_iv(const Vector<uint8_t> &p_iv);
	Error _read_payload(const Ref<FileAccess> &p_base);
	void _wipe_key();

	uint8_t key[KEY_SIZE] = {};
	uint8_t iv[IV_SIZE] = {};
	bool writing = false;
	Ref<FileAccess> file;
	uint64_t base = 0;
	uint64_t length = 0;
	Vector<uint8_t> data;
	mutable uint64_t pos = 0;
	mutable bool eof = false;
	bool use_magic = true;
};
