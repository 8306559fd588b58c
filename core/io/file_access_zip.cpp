/*
 * Registers the entries of ZIP archives with the pack registry and serves each opened entry as a
 * read-only, inflating file. try_open_pack lists an archive once, closes it, and keeps for each
 * entry the archive's index and the place of its directory record. get_file_handle later opens the
 * archive anew and jumps to that place. Archive bytes reach minizip through a callback table whose
 * streams are heap-allocated file references. The archive length measured at listing bounds the
 * sizes an entry may claim when it is opened, so `packages` and `package_lengths` must grow
 * together.
 */
#include "core/io/file_access_zip.h"

#include "core/errors/error_macros.h"
#include "core/io/zip_io.h"
#include "core/os/memory.h"
#include "core/variant/variant.h"

#include <climits>

// ---- The pack table: each stream is a heap Ref<FileAccess> ----

static voidpf _zip_pack_open(voidpf p_opaque, const void *p_filename, int p_mode) {
	UNUSED(p_opaque);
	// A null stream makes minizip's open fail, so no archive is ever written through this table.
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}
	Ref<FileAccess> f = FileAccess::open(String::utf8(static_cast<const char *>(p_filename)), FileAccess::READ);
	FAIL_IF_V(f.is_null(), nullptr);
	// The heap reference keeps the file alive for minizip, which holds only a raw pointer;
	// _zip_pack_close must delete it.
	return memnew(Ref<FileAccess>(f));
}

static uLong _zip_pack_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	UNUSED(p_opaque);
	const Ref<FileAccess> &f = *static_cast<Ref<FileAccess> *>(p_stream);
	// The count actually read: minizip takes a short count as a damaged archive, where a
	// claimed full read would leave it working on bytes that never arrived.
	const uint64_t read = f->get_buffer(static_cast<uint8_t *>(p_buf), p_size);
	// A failing get_buffer can return uint64_t(-1), as FileAccessZip's does. A count above the
	// request is therefore passed on as 0 bytes.
	return read > p_size ? 0 : uLong(read);
}

static uLong _zip_pack_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	UNUSED(p_opaque);
	UNUSED(p_stream);
	UNUSED(p_buf);
	UNUSED(p_size);
	return 0;
}

static ZPOS64_T _zip_pack_tell(voidpf p_opaque, voidpf p_stream) {
	UNUSED(p_opaque);
	return (*static_cast<Ref<FileAccess> *>(p_stream))->get_position();
}

static long _zip_pack_seek(voidpf p_opaque, voidpf p_stream, ZPOS64_T p_offset, int p_origin) {
	UNUSED(p_opaque);
	const Ref<FileAccess> &f = *static_cast<Ref<FileAccess> *>(p_stream);
	f->seek(zipio_seek_target(f, p_offset, p_origin));
	return 0;
}

static int _zip_pack_close(voidpf p_opaque, voidpf p_stream) {
	UNUSED(p_opaque);
	memdelete(static_cast<Ref<FileAccess> *>(p_stream));
	return 0;
}

static int _zip_pack_testerror(voidpf p_opaque, voidpf p_stream) {
	UNUSED(p_opaque);
	const Ref<FileAccess> &f = *static_cast<Ref<FileAccess> *>(p_stream);
	// An end-of-file state counts as an error here too, since anything but OK gives 1.
	return f->get_error() != OK ? 1 : 0;
}

// minizip copies the table when it opens an archive, so callers may pass a local one. `opaque`
// stays null because each stream pointer carries all the state its callbacks need.
static zlib_filefunc64_def _zip_pack_io() {
	zlib_filefunc64_def io;
	io.zopen64_file = _zip_pack_open;
	io.zread_file = _zip_pack_read;
	io.zwrite_file = _zip_pack_write;
	io.ztell64_file = _zip_pack_tell;
	io.zseek64_file = _zip_pack_seek;
	io.zclose_file = _zip_pack_close;
	io.zerror_file = _zip_pack_testerror;
	io.opaque = nullptr;
	return io;
}

// The smallest central directory record: an archive of n bytes lists fewer than n / 46 entries.
static constexpr uint64_t ZIP_MIN_CENTRAL_RECORD = 46;

// ---- ZipArchive ----

ZipArchive *ZipArchive::get_singleton() {
	if (!instance) {
		// The constructor stores itself in `instance`, so the result of memnew is not needed here.
		memnew(ZipArchive);
	}
	return instance;
}

ZipArchive::ZipArchive() {
	instance = this;
}

ZipArchive::~ZipArchive() {
	if (instance == this) {
		instance = nullptr;
	}
	packages.clear();
	files.clear();
}

bool ZipArchive::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error) {
	FAIL_IF_V_MSG(p_offset != 0, false, "Invalid PCK data. Note that loading files with a non-zero offset isn't supported with ZIP archives.");
	const String extension = p_path.get_extension().to_lower();
	// Returning false with `r_error` untouched means "not this kind of container";
	// ERR_FILE_CORRUPT is set further down only for a file that has the right extension.
	if (extension != "zip" && extension != "pcz") {
		return false;
	}

	// Stays 0 when the file cannot be opened, which below tells a missing archive from one that is
	// there but unreadable.
	uint64_t archive_length = 0;
	{
		Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
		if (f.is_valid()) {
			archive_length = f->get_length();
		}
	}
	zlib_filefunc64_def io = _zip_pack_io();
	unzFile zfile = unzOpen2_64(p_path.utf8().get_data(), &io);
	if (!zfile) {
		if (r_error && archive_length > 0) {
			// It is there and says it is a ZIP archive, but minizip cannot read it.
			*r_error = ERR_FILE_CORRUPT;
		}
		FAIL_IF_NULL_V(zfile, false);
	}

	unz_global_info64 global_info;
	int err = unzGetGlobalInfo64(zfile, &global_info);
	// The count is looked at only when the call succeeded. For 1000 bytes the limit is 1000 / 46 =
	// 21, so a claim of 22 entries is refused before it can drive the loop below.
	if (err == UNZ_OK && global_info.number_entry > archive_length / ZIP_MIN_CENTRAL_RECORD) {
		unzClose(zfile);
		if (r_error) {
			*r_error = ERR_FILE_CORRUPT;
		}
		FAIL_ALWAYS_V_MSG(false, vformat("Corrupt ZIP archive '%s': %s entries cannot fit in its %s bytes.", p_path, String::num_uint64(global_info.number_entry), String::num_uint64(archive_length)));
	}
	if (err != UNZ_OK) {
		unzClose(zfile);
		if (r_error) {
			*r_error = ERR_FILE_CORRUPT;
		}
	}
	FAIL_IF_V(err != UNZ_OK, false);

	// Taken before the push, so it is the index this path is about to get.
	const int package = int(packages.size());
	packages.push_back(p_path);
	package_lengths.push_back(archive_length);

	static const uint8_t zero_md5[16] = {};
	for (uint64_t i = 0; i < global_info.number_entry; i++) {
		unz_file_info64 info;
		String name;
		err = nemra_unzip_get_current_file_info(zfile, info, name);
		if (err != UNZ_OK) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"err != (0)\" is true. Continuing.");
		} else {
			unz64_file_pos position;
			unzGetFilePos64(zfile, &position);
			const String path = "res://" + name;
			ZipEntry entry;
			entry.package = package;
			entry.pos_in_zip_directory = position.pos_in_zip_directory;
			entry.num_of_file = position.num_of_file;
			files.insert(path, entry);
			// Offset 1 and size 0 are placeholders in the record: the real size is read from the
			// archive when the entry is opened.
			PackedData::get_singleton()->add_path(p_path, path, 1, 0, zero_md5, this, p_replace_files, false, false);
		}
		// A failing entry does not hold the listing on it: the next step moves on or ends it.
		if (i + 1 < global_info.number_entry && unzGoToNextFile(zfile) != UNZ_OK) {
			break;
		}
	}
	unzClose(zfile);
	return true;
}

Ref<FileAccess> ZipArchive::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	return memnew(FileAccessZip(p_path, *p_file));
}

void *ZipArchive::get_file_handle(const String &p_path) const {
	const ZipEntry *entry = files.getptr(p_path);
	FAIL_IF_NULL_V_MSG(entry, nullptr, vformat("File '%s' doesn't exist.", p_path));

	const String &archive = packages[entry->package];
	zlib_filefunc64_def io = _zip_pack_io();
	unzFile zfile = unzOpen2_64(archive.utf8().get_data(), &io);
	FAIL_IF_NULL_V_MSG(zfile, nullptr, vformat("Cannot open file '%s'.", archive));

	unz64_file_pos position;
	// The saved place leads straight to the entry's directory record, without a search by name.
	position.pos_in_zip_directory = entry->pos_in_zip_directory;
	position.num_of_file = entry->num_of_file;
	// The jump must come first, because unzOpenCurrentFile opens whichever entry the handle stands
	// on. On failure the handle is closed here, as the caller only gets null.
	if (unzGoToFilePos64(zfile, &position) != UNZ_OK || unzOpenCurrentFile(zfile) != UNZ_OK) {
		unzClose(zfile);
		FAIL_ALWAYS_V(nullptr);
	}
	return zfile;
}

void ZipArchive::close_handle(void *p_handle) {
	FAIL_IF_MSG(!p_handle, "Cannot close a file if none is open.");
	unzCloseCurrentFile(p_handle);
	unzClose(p_handle);
}

uint64_t ZipArchive::get_package_length(const String &p_path) const {
	const ZipEntry *entry = files.getptr(p_path);
	// An unknown path gives 0, a bound that no entry with packed data can meet.
	return entry ? package_lengths[entry->package] : 0;
}

// ---- FileAccessZip ----

FileAccessZip::FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file) {
	UNUSED(p_file);
	open_internal(p_path, READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}

Error FileAccessZip::open_internal(const String &p_path, int p_mode_flags) {
	// An entry that is still open is released first, even when the new open is then refused.
	close();
	FAIL_IF_V(p_mode_flags & FileAccess::WRITE, FAILED);
	ZipArchive *archive = ZipArchive::get_singleton();
	unzFile zfile = archive->get_file_handle(p_path);
	FAIL_IF_NULL_V(zfile, FAILED);
	// Stored before the checks, so that close() frees the handle on each failure path below.
	zip_handle = zfile;

	unz_file_info64 entry_info;
	const int err = unzGetCurrentFileInfo64(zfile, &entry_info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		close();
	}
	FAIL_IF_V(err != UNZ_OK, FAILED);

	// The sizes the entry claims are checked before anyone sizes a buffer by them: the packed
	// data must fit in the archive, a stored entry is as long as its data, and Deflate cannot
	// expand a byte to more than 1032.
	const uint64_t archive_length = archive->get_package_length(p_path);
	const bool stored = entry_info.compression_method == 0;
	// Ten deflated bytes may claim up to (10 + 1) * 1032 = 11352 bytes. The first test also guards
	// the product, which is computed only for a packed size already bounded by the archive's
	// length.
	if (entry_info.compressed_size > archive_length ||
			(stored && entry_info.uncompressed_size != entry_info.compressed_size) ||
			(!stored && entry_info.uncompressed_size > (entry_info.compressed_size + 1) * 1032)) {
		close();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CORRUPT, vformat("Corrupt ZIP entry '%s': %s bytes claimed from %s packed bytes.", p_path, String::num_uint64(entry_info.uncompressed_size), String::num_uint64(entry_info.compressed_size)));
	}
	uncompressed_size = entry_info.uncompressed_size;
	at_eof = false;
	return OK;
}

void FileAccessZip::close() {
	if (!zip_handle) {
		return;
	}
	ZipArchive::close_handle(zip_handle);
	// Clearing the handle makes a second close, such as the destructor's, do nothing.
	zip_handle = nullptr;
}

// The seek within the entry, with a 64-bit position.
static void _zip_entry_seek(void *p_handle, uint64_t p_position) {
	if (p_position <= uint64_t(INT_MAX)) {
		unzSeekCurrentFile(p_handle, int(p_position));
		return;
	}
	// Past the reach of the 32-bit form: go to INT_MAX, then on in steps.
	if (unzSeekCurrentFile(p_handle, INT_MAX) != UNZ_OK) {
		return;
	}
	// To reach 2147484647 from INT_MAX (2147483647), the loop discards 512 and then 488 bytes.
	uint64_t current = uint64_t(INT_MAX);
	char discard[512];
	while (current < p_position) {
		const int read = unzReadCurrentFile(p_handle, discard, unsigned(MIN(uint64_t(sizeof(discard)), p_position - current)));
		// 0 is the end of the entry and a negative value an error; stopping on both keeps a target
		// past the end from looping forever.
		if (read <= 0) {
			return;
		}
		current += uint64_t(read);
	}
}

void FileAccessZip::seek(uint64_t p_position) {
	void *zfile = zip_handle;
	FAIL_IF_NULL(zfile);
	_zip_entry_seek(zfile, p_position);
}

void FileAccessZip::seek_end(int64_t p_position) {
	void *zfile = zip_handle;
	FAIL_IF_NULL(zfile);
	// A negative offset works through unsigned wrap-around: length 100 and -10 give 90.
	_zip_entry_seek(zfile, get_length() + uint64_t(p_position));
}

uint64_t FileAccessZip::get_position() const {
	void *zfile = zip_handle;
	FAIL_IF_NULL_V(zfile, 0);
	return unztell64(zfile);
}

uint64_t FileAccessZip::get_length() const {
	void *zfile = zip_handle;
	FAIL_IF_NULL_V(zfile, 0);
	return uncompressed_size;
}

bool FileAccessZip::eof_reached() const {
	void *zfile = zip_handle;
	// A closed file counts as ended, so a loop that reads until the end stops.
	FAIL_IF_NULL_V(zfile, true);
	return at_eof;
}

uint64_t FileAccessZip::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	FAIL_IF_V(!p_dst && p_length > 0, uint64_t(-1));
	void *zfile = zip_handle;
	FAIL_IF_NULL_V(zfile, uint64_t(-1));

	// Asked afresh on each read, so data can be read again after seeking back from the end.
	at_eof = unzeof(zfile);
	if (at_eof) {
		return 0;
	}
	// minizip counts in 32 bits: a large request goes in pieces.
	uint64_t done = 0;
	while (done < p_length) {
		const unsigned step = unsigned(MIN(p_length - done, uint64_t(1) << 30));
		const int read = unzReadCurrentFile(zfile, p_dst + done, step);
		// The negative minizip code is sign-extended into a huge count: -3 becomes 2^64 - 3.
		// Callers must not take it for a length.
		FAIL_IF_V(read < 0, uint64_t(int64_t(read)));
		done += uint64_t(read);
		if (unsigned(read) < step) {
			break;
		}
	}
	// Only a short read sets the flag. On a 10-byte entry, reading 10 leaves it false and the next
	// read finds the end; asking for 11 sets it at once.
	if (done < p_length) {
		at_eof = true;
	}
	return done;
}

Error FileAccessZip::get_error() const {
	// Tested first because eof_reached() would report a closed handle as a failure.
	if (!zip_handle) {
		return ERR_UNCONFIGURED;
	}
	return eof_reached() ? ERR_FILE_EOF : OK;
}
