/*
 * Builds a pack in one forward pass, with two header fields filled in later. Starting writes the
 * header and fixes the base of the file data; adding a file appends its bytes and padding and
 * remembers an entry in memory; flushing writes those entries as the directory and closes the
 * pack. The shared file's position is the write cursor throughout, so whatever seeks away must
 * return before the next write. A null file means no pack is open, and adding or flushing is then
 * refused.
 */
#include "core/io/pck_packer.h"

#include "core/crypto/crypto_core.h"
#include "core/errors/error_macros.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_encrypted.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/string/print_string.h"
#include "core/version.h"

#include <cstring>

// The 32 bytes of a key text; false unless it is exactly 64 hexadecimal digits (no sign).
static bool _pck_packer_parse_key(const String &p_text, Vector<uint8_t> &r_key) {
	if (p_text.length() != 64) {
		return false;
	}
	r_key.resize(32);
	uint8_t *key = r_key.ptrw();
	for (int i = 0; i < 64; i++) {
		const char32_t c = p_text[i];
		uint8_t nibble;
		if (c >= '0' && c <= '9') {
			nibble = uint8_t(c - '0');
		} else if (c >= 'a' && c <= 'f') {
			nibble = uint8_t(c - 'a' + 10);
		} else if (c >= 'A' && c <= 'F') {
			nibble = uint8_t(c - 'A' + 10);
		} else {
			return false;
		}
		// The first digit of a pair overwrites the whole byte and the second is merged in, so "a3"
		// gives 0xA0, then 0xA3. The buffer therefore needs no clearing first.
		key[i / 2] = (i % 2) ? uint8_t(key[i / 2] | nibble) : uint8_t(nibble << 4);
	}
	return true;
}

// The path inside the pack: simplified, without "res://".
static String _pck_packer_target(const String &p_target_path) {
	String path = p_target_path.simplify_path();
	if (path.begins_with("res://")) {
		path = path.substr(6);
	}
	return path;
}

Error PCKPacker::pck_start(const String &p_pack_path, int p_alignment, const String &p_key, bool p_encrypt_directory) {
	Vector<uint8_t> parsed_key;
	FAIL_IF_V_MSG(!_pck_packer_parse_key(p_key, parsed_key), ERR_CANT_CREATE, "Invalid Encryption Key (must be 64 characters long).");
	FAIL_IF_V_MSG(p_alignment <= 0, ERR_CANT_CREATE, "Invalid alignment, must be greater then 0.");
	// Members change only after both argument checks, so a call refused by them leaves a pack that
	// is already open as it was.
	key = parsed_key;
	encrypt_directory = p_encrypt_directory;

	// A pack still open is abandoned unfinished.
	file = FileAccess::open(p_pack_path, FileAccess::WRITE);
	FAIL_IF_V_MSG(file.is_null(), ERR_CANT_CREATE, vformat("Can't open file to write: '%s'.", p_pack_path));
	pack_path = p_pack_path;
	alignment = p_alignment;

	file->store_32(PACK_HEADER_MAGIC);
	file->store_32(PACK_FORMAT_VERSION);
	file->store_32(VERSION_MAJOR);
	file->store_32(VERSION_MINOR);
	file->store_32(VERSION_PATCH);
	file->store_32(PACK_FLAG_RELATIVE_FILE_BASE | (p_encrypt_directory ? PACK_FLAG_ENCRYPTED_DIRECTORY : 0));
	file_base_field = file->get_position();
	// A placeholder: the base is known only after the padding. Six 32-bit values put this field at
	// 24 and the directory offset at 32; with the 64 reserved bytes the header ends at 104, which
	// an alignment of 32 pads to 128.
	file->store_64(0);
	directory_offset_field = file->get_position();
	file->store_64(0);
	for (int i = 0; i < 16; i++) {
		file->store_32(0);
	}
	_pad();
	file_base = file->get_position();
	file->seek(file_base_field);
	file->store_64(file_base);
	file->seek(file_base);
	// flush leaves the list filled, so a packer started again would otherwise list the previous
	// pack's files.
	entries.clear();
	if (file->get_error() != OK) {
		// Without a file the later calls are refused and the destructor does not try to flush.
		file = Ref<FileAccess>();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CANT_WRITE, vformat("Can't write to the pack '%s'.", p_pack_path));
	}
	return OK;
}

Error PCKPacker::_open_encrypting(Ref<FileAccessEncrypted> &r_fae) {
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	FAIL_IF_V(fae.is_null(), ERR_CANT_CREATE);
	// The writer works on the pack's own file, so it moves the shared position. `r_fae` is set
	// only on success.
	const Error err = fae->open_and_parse(file, key, FileAccessEncrypted::MODE_WRITE, false);
	FAIL_IF_V(err != OK, ERR_CANT_CREATE);
	r_fae = fae;
	return OK;
}

bool PCKPacker::_pad() {
	const uint64_t position = file->get_position();
	const uint64_t rest = position % uint64_t(alignment);
	if (rest == 0) {
		return true;
	}
	// At position 104 with an alignment of 32 the rest is 8, so 24 zeros follow.
	Vector<uint8_t> zeros;
	zeros.resize(int64_t(uint64_t(alignment) - rest));
	memset(zeros.ptrw(), 0, size_t(zeros.size()));
	return file->store_buffer(zeros);
}

Error PCKPacker::add_file(const String &p_target_path, const String &p_source_path, bool p_encrypt) {
	FAIL_IF_V_MSG(file.is_null(), ERR_INVALID_PARAMETER, "File must be opened before use.");
	Ref<FileAccess> source = FileAccess::open(p_source_path, FileAccess::READ);
	if (source.is_null()) {
		return ERR_FILE_CANT_OPEN;
	}

	PackerEntry entry;
	entry.path = _pck_packer_target(p_target_path);
	entry.source_path = p_source_path;
	// Taken before the data are written, and absolute for now; flush subtracts the base. The
	// padding after the header and after each added file keeps this position aligned.
	entry.offset = file->get_position();
	entry.size = source->get_length();
	entry.encrypted = p_encrypt;
	const Vector<uint8_t> data = source->get_buffer(int64_t(entry.size));
	FAIL_IF_V_MSG(uint64_t(data.size()) != entry.size, ERR_FILE_CANT_READ, vformat("Can't read the file '%s'.", p_source_path));
	// Size and checksum describe the source bytes before encryption, also for an encrypted entry.
	// A short read has already returned, before anything reached the pack.
	CryptoCore::md5(data.ptr(), size_t(data.size()), entry.md5);

	bool written = true;
	if (p_encrypt) {
		Ref<FileAccessEncrypted> fae;
		const Error err = _open_encrypting(fae);
		if (err != OK) {
			return err;
		}
		written = fae->store_buffer(data);
		fae->close();
		// Back to the end of what the writer stored.
		file->seek_end(0);
	} else {
		written = file->store_buffer(data);
	}
	// _pad() stands first so that it runs even when the data write failed; the other order would
	// skip it.
	written = _pad() && written;
	FAIL_IF_V_MSG(!written, ERR_FILE_CANT_WRITE, vformat("Can't write to the pack '%s'.", pack_path));

	// Listed only once data and padding are written, so a failed file gets no directory entry.
	entries.push_back(entry);
	return OK;
}

Error PCKPacker::add_file_removal(const String &p_target_path) {
	FAIL_IF_V_MSG(file.is_null(), ERR_INVALID_PARAMETER, "File must be opened before use.");
	PackerEntry entry;
	entry.path = _pck_packer_target(p_target_path);
	// A removal stores no data: size and checksum stay zero, and the flag written by flush marks
	// it.
	entry.offset = file->get_position();
	entry.removal = true;
	entries.push_back(entry);
	return OK;
}

Error PCKPacker::flush(bool p_verbose) {
	FAIL_IF_V_MSG(file.is_null(), ERR_INVALID_PARAMETER, "File must be opened before use.");

	bool written = _pad();
	const uint64_t directory_offset = file->get_position();
	file->seek(directory_offset_field);
	file->store_64(directory_offset);
	// Back to the end of the data after filling in the header field; otherwise the count would
	// overwrite the header.
	file->seek(directory_offset);
	// The count goes straight to the pack, before any encrypting writer is opened, so it stays
	// readable even when the directory is encrypted.
	written = file->store_32(uint32_t(entries.size())) && written;

	Ref<FileAccess> target = file;
	if (encrypt_directory) {
		Ref<FileAccessEncrypted> fae;
		const Error err = _open_encrypting(fae);
		if (err != OK) {
			return err;
		}
		target = fae;
	}

	const int64_t count = entries.size();
	for (int64_t i = 0; i < count; i++) {
		const PackerEntry &entry = entries[i];
		const CharString utf8 = entry.path.utf8();
		const uint32_t length = uint32_t(utf8.length());
		// Rounds the name up to a multiple of 4: "level.scn" has 9 bytes, gets 3 zeros and is
		// stored with length 12. The stored length includes the zeros.
		const uint32_t padding = length % 4 ? 4 - length % 4 : 0;
		static const uint8_t zeros[4] = {};
		target->store_32(length + padding);
		target->store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), length);
		target->store_buffer(zeros, padding);
		// Relative to the base, as the header flag announces: with a base of 128, data at 256 are
		// stored as 128.
		target->store_64(entry.offset - file_base);
		target->store_64(entry.size);
		target->store_buffer(entry.md5, 16);
		written = target->store_32((entry.encrypted ? PACK_FILE_FLAG_ENCRYPTED : 0) | (entry.removal ? PACK_FILE_FLAG_REMOVED : 0)) && written;
		if (p_verbose) {
			print_line(vformat("[%d/%d - %d%%] PCKPacker flush: %s -> %s", i, count, i * 100 / count, entry.source_path, entry.path));
		}
	}
	if (target != file) {
		target->close();
	}
	// Most stores above ignore their own result, so the file's error state is read here, before
	// closing.
	written = written && file->get_error() == OK;
	file->close();
	file = Ref<FileAccess>();
	FAIL_IF_V_MSG(!written, ERR_FILE_CANT_WRITE, vformat("Can't write to the pack '%s'.", pack_path));
	return OK;
}

PCKPacker::~PCKPacker() {
	// The result is lost here; only an explicit flush lets the caller see a failed write.
	if (file.is_valid()) {
		flush(false);
	}
}

void PCKPacker::_bind_methods() {
	// These defaults serve calls made through the binding, while C++ callers get those of the
	// header, so a change must be made in both.
	ClassDB::bind_method("pck_start", &PCKPacker::pck_start, DEFVAL(32), DEFVAL("0000000000000000000000000000000000000000000000000000000000000000"), DEFVAL(false));
	ClassDB::bind_method("add_file", &PCKPacker::add_file, DEFVAL(false));
	ClassDB::bind_method("add_file_removal", &PCKPacker::add_file_removal);
	ClassDB::bind_method("flush", &PCKPacker::flush, DEFVAL(false));
}
