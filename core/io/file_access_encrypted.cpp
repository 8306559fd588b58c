/*
 * Holds the whole plain content of an encrypted file in memory, in data, above a base file.
 * Opening for reading decrypts everything at once and checks its MD5, after which reads and seeks
 * just move pos. Opening for writing merely collects bytes; close then hashes, pads and encrypts
 * them with AES-256 in CFB mode and writes the header and ciphertext to the base. A set file
 * reference means open, and the key stays in the object until close or destruction wipes it.
 * Writers without an IV of their own share one random generator behind a mutex, which deinitialize
 * frees.
 */
#include "core/io/file_access_encrypted.h"

#include "core/crypto/crypto_core.h"
#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/variant/variant.h"

#include <cstring>

namespace {

// Shared by every writer that asks for a random IV; made on first use, seeded once.
CryptoCore::RandomGenerator *_fae_static_rng = nullptr;
// Held while the generator is created, used and deleted, since writers on several threads may open
// files at once.
BinaryMutex fae_rng_mutex;

// The byte count of the ciphertext: whole 16-byte blocks.
inline uint64_t fae_padded_size(uint64_t p_length) {
	// Rounds up to a multiple of 16: 0 stays 0, 1 becomes 16, 16 stays 16 and 17 becomes 32.
	return (p_length + 15) & ~uint64_t(15);
}

// Header bytes after the magic: digest, length, IV.
constexpr uint64_t FAE_HEADER_AFTER_MAGIC = 16 + 8 + 16;

} // namespace

// Opens the plain base first, then puts the encrypted layer on it, with either step leaving its
// result in last_file_open_error. Exactly WRITE makes a writer; the other modes go down the
// reading path. Files made here begin with the magic.
Ref<FileAccess> FileAccess::open_encrypted(const String &p_path, ModeFlags p_mode_flags, const Vector<uint8_t> &p_key, const Vector<uint8_t> &p_iv) {
	Ref<FileAccess> f = open(p_path, p_mode_flags, &last_file_open_error);
	if (last_file_open_error != OK) {
		return Ref<FileAccess>();
	}
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	last_file_open_error = fae->open_and_parse(f, p_key, p_mode_flags == WRITE ? FileAccessEncrypted::MODE_WRITE : FileAccessEncrypted::MODE_READ, true, p_iv);
	if (last_file_open_error != OK) {
		return Ref<FileAccess>();
	}
	return fae;
}

// Follows the same two steps as open_encrypted, but the key is derived from the password and the
// caller cannot supply an IV.
Ref<FileAccess> FileAccess::open_encrypted_pass(const String &p_path, ModeFlags p_mode_flags, const String &p_pass) {
	Ref<FileAccess> f = open(p_path, p_mode_flags, &last_file_open_error);
	if (last_file_open_error != OK) {
		return Ref<FileAccess>();
	}
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	last_file_open_error = fae->open_and_parse_password(f, p_pass, p_mode_flags == WRITE ? FileAccessEncrypted::MODE_WRITE : FileAccessEncrypted::MODE_READ);
	if (last_file_open_error != OK) {
		return Ref<FileAccess>();
	}
	return fae;
}

// close still needs the key to encrypt pending content, so the wipe comes second. It is not
// redundant: close returns early when no base is attached and then leaves the key alone.
FileAccessEncrypted::~FileAccessEncrypted() {
	close();
	_wipe_key();
}

// The pointer is reset too, so a writer opened afterwards would make a new generator instead of
// using a freed one.
void FileAccessEncrypted::deinitialize() {
	MutexLock lock(fae_rng_mutex);
	if (_fae_static_rng) {
		memdelete(_fae_static_rng);
		_fae_static_rng = nullptr;
	}
}

void FileAccessEncrypted::_wipe_key() {
	CryptoCore::secure_zero(key, sizeof(key));
}

Error FileAccessEncrypted::open_and_parse(const Ref<FileAccess> &p_base, const Vector<uint8_t> &p_key, Mode p_mode, bool p_with_magic, const Vector<uint8_t> &p_iv) {
	FAIL_IF_V_MSG(file.is_valid(), ERR_ALREADY_IN_USE, vformat("Can't open file while another file from path '%s' is open.", file->get_path_absolute()));
	// AES-256 takes a key of 32 bytes; the contexts below are set up with 256 bits.
	FAIL_IF_V(p_key.size() != 32, ERR_INVALID_PARAMETER);
	FAIL_IF_NULL_V(p_base.ptr(), ERR_INVALID_PARAMETER);

	pos = 0;
	eof = false;
	use_magic = p_with_magic;

	if (p_mode == MODE_WRITE) {
		data.clear();
		// The base is attached only once the IV is made: a writer whose open failed must not
		// write an empty encrypted file into it when it goes.
		const Error err = _make_iv(p_iv);
		if (err != OK) {
			return err;
		}
		writing = true;
		file = p_base;
		memcpy(key, p_key.ptr(), KEY_SIZE);
		return OK;
	}

	writing = false;
	memcpy(key, p_key.ptr(), KEY_SIZE);
	// The base is attached after the payload has been read and verified. A reader that fails
	// therefore reports itself as closed and keeps neither data nor key.
	const Error err = _read_payload(p_base);
	if (err != OK) {
		data.clear();
		_wipe_key();
		return err;
	}
	file = p_base;
	return OK;
}

// An IV given by the caller must be exactly 16 bytes and is used as it is; an empty one asks for
// random bytes. The lock is held to the end of the function because drawing bytes also uses the
// shared generator.
Error FileAccessEncrypted::_make_iv(const Vector<uint8_t> &p_iv) {
	if (!p_iv.is_empty()) {
		FAIL_IF_V(p_iv.size() != 16, ERR_INVALID_PARAMETER);
		memcpy(iv, p_iv.ptr(), IV_SIZE);
		return OK;
	}
	MutexLock lock(fae_rng_mutex);
	if (!_fae_static_rng) {
		_fae_static_rng = memnew(CryptoCore::RandomGenerator);
		if (_fae_static_rng->init() != OK) {
			// Dropped, so that a later open tries anew.
			memdelete(_fae_static_rng);
			_fae_static_rng = nullptr;
			FAIL_ALWAYS_V_MSG(FAILED, "Failed to initialize random number generator.");
		}
	}
	const Error err = _fae_static_rng->get_random_bytes(iv, IV_SIZE);
	FAIL_IF_V(err != OK, err);
	return OK;
}

// Reads the fields in the order close writes them: optional magic, digest, plain length, IV,
// ciphertext. It relies on key and use_magic having been set by open_and_parse.
Error FileAccessEncrypted::_read_payload(const Ref<FileAccess> &p_base) {
	if (use_magic) {
		const uint32_t magic = p_base->get_32();
		FAIL_IF_V(magic != 0x43454D4E, ERR_FILE_UNRECOGNIZED);
	}
	{
		// Everything below comes from the file: refuse a header cut short before using it.
		const uint64_t at = p_base->get_position();
		const uint64_t total = p_base->get_length();
		FAIL_IF_V_MSG(at > total || total - at < FAE_HEADER_AFTER_MAGIC, ERR_FILE_CORRUPT, "The encrypted file's header is truncated.");
	}

	uint8_t md5d[16];
	p_base->get_buffer(md5d, 16);
	length = p_base->get_64();
	p_base->get_buffer(iv, IV_SIZE);

	base = p_base->get_position();
	// A length that wraps the sum is as far past the end as one that does not.
	FAIL_IF_V_MSG(length > UINT64_MAX - base - 15, ERR_FILE_CORRUPT, "The encrypted file's length field is out of range.");
	// The sum cannot wrap after the check above, whose extra 15 also leaves room for rounding the
	// length up to whole blocks.
	FAIL_IF_V(p_base->get_length() < base + length, ERR_FILE_CORRUPT);

	// The ciphertext is longer than the length field says: a length of 100 means 112 bytes to
	// read. A file that ends inside the padding is refused by the count check below.
	const uint64_t ds = fae_padded_size(length);
	FAIL_IF_V_MSG(ds > uint64_t(INT64_MAX), ERR_FILE_CORRUPT, "The encrypted file's length field is out of range.");
	FAIL_IF_V_MSG(data.resize(int64_t(ds)) != OK, ERR_OUT_OF_MEMORY, "Can't allocate the encrypted file's payload.");
	const uint64_t blen = ds > 0 ? p_base->get_buffer(data.ptrw(), ds) : 0;
	FAIL_IF_V(blen != ds, ERR_FILE_CORRUPT);

	{
		CryptoCore::AESContext ctx;
		// CFB runs the block cipher in its encrypting direction both ways, so decryption needs the
		// encode key as well.
		FAIL_IF_V(ctx.set_encode_key(key, 256) != OK, ERR_BUG);
		FAIL_IF_V(ctx.decrypt_cfb(ds, iv, data.ptr(), data.ptrw()) != OK, ERR_BUG);
	}
	// Cuts the padding off before hashing, because the stored digest covers the plain bytes alone.
	data.resize(int64_t(length));

	uint8_t hash[16];
	FAIL_IF_V(CryptoCore::md5(data.ptr(), data.size(), hash) != OK, ERR_BUG);
	FAIL_IF_V_MSG(memcmp(hash, md5d, 16) != 0, ERR_FILE_CORRUPT, "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.");
	return OK;
}

// The key is the text of the password's MD5: its 32 hexadecimal characters serve as the 32 key
// bytes and are not decoded to 16. Changing this derivation would lock out existing files.
Error FileAccessEncrypted::open_and_parse_password(const Ref<FileAccess> &p_base, const String &p_key, Mode p_mode) {
	String cs = p_key.md5_text();
	FAIL_IF_V(cs.length() != 32, ERR_INVALID_PARAMETER);
	Vector<uint8_t> key_md5;
	key_md5.resize(32);
	for (int i = 0; i < 32; i++) {
		key_md5.write[i] = uint8_t(cs[i]);
	}
	// Both are the key: wiped before their memory goes back.
	CryptoCore::secure_zero(cs.ptrw(), 32 * sizeof(char32_t));
	const Error err = open_and_parse(p_base, key_md5, p_mode, true);
	CryptoCore::secure_zero(key_md5.ptrw(), 32);
	return err;
}

void FileAccessEncrypted::close() {
	if (file.is_null()) {
		return;
	}
	if (writing) {
		uint8_t hash[16];
		// Hashed before the padding is added, to match the check in _read_payload.
		FAIL_IF(CryptoCore::md5(data.ptr(), data.size(), hash) != OK);

		// Kept aside because the resize below changes data.size(), while the header needs the
		// unpadded length.
		const uint64_t plain_size = uint64_t(data.size());
		const uint64_t padded = fae_padded_size(plain_size);
		// Zero padding up to whole blocks, encrypted in place.
		FAIL_IF(data.resize_initialized(int64_t(padded)) != OK);
		if (padded > plain_size) {
			memset(data.ptrw() + plain_size, 0, padded - plain_size);
		}

		if (use_magic) {
			file->store_32(0x43454D4E);
		}
		file->store_buffer(hash, 16);
		file->store_64(plain_size);
		file->store_buffer(iv, IV_SIZE);

		CryptoCore::AESContext ctx;
		ctx.set_encode_key(key, 256);
		ctx.encrypt_cfb(padded, iv, data.ptr(), data.ptrw());
		if (padded > 0) {
			file->store_buffer(data.ptr(), padded);
		}
		data.clear();
	} else {
		data.clear();
	}
	_wipe_key();
	file.unref();
}

bool FileAccessEncrypted::is_open() const {
	return file.is_valid();
}

String FileAccessEncrypted::get_path() const {
	return file.is_valid() ? file->get_path() : String();
}

String FileAccessEncrypted::get_path_absolute() const {
	return file.is_valid() ? file->get_path_absolute() : String();
}

// A position past the end becomes the end, unlike in the compressed layer, which refuses it.
// store_buffer relies on this: pos is at most the length, so a write leaves no gap.
void FileAccessEncrypted::seek(uint64_t p_position) {
	const uint64_t len = get_length();
	pos = p_position > len ? len : p_position;
	eof = false;
}

// With 10 bytes, -3 gives 7 and -20 gives 0. The offset is negated as an unsigned number because
// negating the smallest int64_t would overflow.
void FileAccessEncrypted::seek_end(int64_t p_position) {
	const uint64_t len = get_length();
	// Before the start stops at the start.
	if (p_position < 0 && uint64_t(0) - uint64_t(p_position) > len) {
		seek(0);
		return;
	}
	seek(len + uint64_t(p_position));
}

uint64_t FileAccessEncrypted::get_position() const {
	return pos;
}

uint64_t FileAccessEncrypted::get_length() const {
	return uint64_t(data.size());
}

bool FileAccessEncrypted::eof_reached() const {
	return eof;
}

// A short read marks the end: with 10 bytes and pos 8, asking for 5 copies 2 and sets eof. A read
// that stops exactly at the end does not set it. Errors return -1, the largest uint64_t.
uint64_t FileAccessEncrypted::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	FAIL_IF_V_MSG(writing, -1, "File has not been opened in read mode.");
	if (p_length == 0) {
		return 0;
	}
	FAIL_IF_NULL_V(p_dst, -1);
	const uint64_t size = uint64_t(data.size());
	const uint64_t left = pos < size ? size - pos : 0;
	const uint64_t to_copy = p_length < left ? p_length : left;
	if (to_copy > 0) {
		memcpy(p_dst, data.ptr() + pos, to_copy);
	}
	pos += to_copy;
	if (to_copy < p_length) {
		eof = true;
	}
	return to_copy;
}

Error FileAccessEncrypted::get_error() const {
	return eof ? ERR_FILE_EOF : OK;
}

Error FileAccessEncrypted::resize(int64_t) {
	return ERR_UNAVAILABLE;
}

void FileAccessEncrypted::flush() {
	FAIL_IF_MSG(!writing, "File has not been opened in write mode.");
	// The encrypted file is written at close.
}

bool FileAccessEncrypted::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	FAIL_IF_V_MSG(!writing, false, "File has not been opened in write mode.");
	if (p_length == 0) {
		return true;
	}
	FAIL_IF_NULL_V(p_src, false);
	FAIL_IF_V_MSG(p_length > uint64_t(INT64_MAX) - pos, false, "The encrypted file would pass the largest length.");
	// Grows data when the write reaches or passes its end: at pos 8 of 10 bytes, writing 5 gives
	// 13. Writing 3 bytes at pos 2 overwrites in place and the length stays 10.
	if (pos + p_length >= uint64_t(data.size())) {
		FAIL_IF_V(data.resize(pos + p_length) != OK, false);
	}
	memcpy(data.ptrw() + pos, p_src, p_length);
	pos += p_length;
	return true;
}

// Opens nothing and ignores its arguments; a base gets attached through open_and_parse.
Error FileAccessEncrypted::open_internal(const String &, int) {
	return OK;
}
