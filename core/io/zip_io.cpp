/*
 * Lets minizip work on the engine's files and heap. `zipio_create_io` fills a function table whose
 * opaque pointer is the caller's Ref; `zipio_open` puts a FileAccess into that Ref and returns the
 * same pointer as the stream, the other file callbacks work through it, and `zipio_close` empties
 * it. One Ref therefore serves one open file at a time. Apart from the table, there are helpers
 * for an archive that is already open: one moves within the current entry, the others read entry
 * names and search by them.
 */
#include "core/io/zip_io.h"

#include "core/errors/error_macros.h"
#include "core/os/memory.h"

#include <climits>

int unzSeekCurrentFile(unzFile p_file, int p_pos) {
	if (!p_file || p_pos < 0) {
		return UNZ_PARAMERROR;
	}
	// unztell64 answers (ZPOS64_T)-1 when no entry is open.
	ZPOS64_T current = unztell64(p_file);
	if (current == ZPOS64_T(-1)) {
		return UNZ_PARAMERROR;
	}
	const ZPOS64_T target = ZPOS64_T(p_pos);
	if (target < current) {
		// Inflating cannot go back: start the entry again.
		unzCloseCurrentFile(p_file);
		const int err = unzOpenCurrentFile(p_file);
		if (err != UNZ_OK) {
			return err;
		}
		current = 0;
	}
	char discard[512];
	while (current < target) {
		// For a target of 1300 from position 0 the steps are 512, 512 and 276 bytes. Going back
		// from 1000 to 300 costs 300 bytes of inflating again, and a target equal to the current
		// position reads nothing.
		const unsigned step = unsigned(MIN(ZPOS64_T(sizeof(discard)), target - current));
		const int read = unzReadCurrentFile(p_file, discard, step);
		if (read < 0) {
			return read;
		}
		if (read == 0) {
			return UNZ_EOF;
		}
		current += ZPOS64_T(read);
	}
	return UNZ_OK;
}

// ---- The general table ----

// Checks the opaque pointer the way every general function starts.
#define ZIPIO_CHECK(m_opaque, m_retval)                              \
	Ref<FileAccess> *fa = static_cast<Ref<FileAccess> *>(m_opaque); \
	FAIL_IF_NULL_V(fa, m_retval);                                   \
	FAIL_IF_V(fa->is_null(), 0)

void *zipio_open(void *p_opaque, const char *p_fname, int p_mode) {
	Ref<FileAccess> *fa = static_cast<Ref<FileAccess> *>(p_opaque);
	FAIL_IF_NULL_V(fa, nullptr);
	const String path = String::utf8(p_fname);
	int mode = 0;
	// Create wins over the other flags: the file is opened for writing and reading whatever else
	// is set.
	if (p_mode & ZLIB_FILEFUNC_MODE_CREATE) {
		mode = FileAccess::WRITE_READ;
	} else {
		if (p_mode & ZLIB_FILEFUNC_MODE_READ) {
			mode |= FileAccess::READ;
		}
		if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
			mode |= FileAccess::WRITE;
		}
	}
	*fa = FileAccess::open(path, mode);
	return fa->is_valid() ? p_opaque : nullptr;
}

uLong zipio_read(void *p_opaque, void *p_stream, void *p_buf, uLong p_size) {
	UNUSED(p_stream);
	ZIPIO_CHECK(p_opaque, 0);
	const uint64_t read = (*fa)->get_buffer(static_cast<uint8_t *>(p_buf), p_size);
	// A count above the request cannot be a number of bytes placed in the buffer, so minizip is
	// told that nothing was read.
	return read > p_size ? 0 : uLong(read);
}

uLong zipio_write(void *p_opaque, void *p_stream, const void *p_buf, uLong p_size) {
	UNUSED(p_stream);
	ZIPIO_CHECK(p_opaque, 0);
	(*fa)->store_buffer(static_cast<const uint8_t *>(p_buf), p_size);
	return p_size;
}

long zipio_tell(void *p_opaque, void *p_stream) {
	UNUSED(p_stream);
	ZIPIO_CHECK(p_opaque, 0);
	return long((*fa)->get_position());
}

uint64_t zipio_seek_target(const Ref<FileAccess> &p_file, uint64_t p_offset, int p_origin) {
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			return p_file->get_position() + p_offset;
		case ZLIB_FILEFUNC_SEEK_END:
			return p_file->get_length() + p_offset;
		default:
			return p_offset;
	}
}

long zipio_seek(void *p_opaque, void *p_stream, uLong p_offset, int p_origin) {
	UNUSED(p_stream);
	ZIPIO_CHECK(p_opaque, 0);
	(*fa)->seek(zipio_seek_target(*fa, p_offset, p_origin));
	return 0;
}

int zipio_close(void *p_opaque, void *p_stream) {
	UNUSED(p_stream);
	// Only the reference is dropped; the Ref object belongs to the caller and can take another
	// file.
	ZIPIO_CHECK(p_opaque, 0);
	*fa = Ref<FileAccess>();
	return 0;
}

int zipio_testerror(void *p_opaque, void *p_stream) {
	UNUSED(p_stream);
	ZIPIO_CHECK(p_opaque, 1);
	return (*fa)->get_error() != OK ? 1 : 0;
}

#undef ZIPIO_CHECK

void *zipio_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size) {
	UNUSED(p_opaque);
	// Each factor is widened first: 65536 times 65536 would wrap to 0 in 32-bit arithmetic.
	return Memory::alloc_static(size_t(p_items) * size_t(p_size));
}

void zipio_free(void *p_opaque, void *p_address) {
	UNUSED(p_opaque);
	if (p_address) {
		Memory::free_static(p_address);
	}
}

zlib_filefunc_def zipio_create_io(Ref<FileAccess> *p_data) {
	zlib_filefunc_def io;
	io.opaque = p_data;
	io.zopen_file = zipio_open;
	io.zread_file = zipio_read;
	io.zwrite_file = zipio_write;
	io.ztell_file = zipio_tell;
	io.zseek_file = zipio_seek;
	io.zclose_file = zipio_close;
	io.zerror_file = zipio_testerror;
	return io;
}

// ---- Names ----

int nemra_unzip_get_current_file_info(unzFile p_file, unz_file_info64 &r_info, String &r_path) {
	char name[16384];
	int err = unzGetCurrentFileInfo64(p_file, &r_info, name, sizeof(name), nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		// The information itself (and with it the name's length) could not be read.
		return err;
	}
	// A name that fills the buffer exactly leaves no room for a terminator, so the string is built
	// from the stored length and not up to a 0 byte.
	if (r_info.size_filename <= sizeof(name)) {
		r_path = String::utf8(name, int(r_info.size_filename));
		return UNZ_OK;
	}
	// The name field holds at most 65535 bytes; read it again at its own length.
	Vector<char> long_name;
	long_name.resize(int64_t(r_info.size_filename) + 1);
	err = unzGetCurrentFileInfo64(p_file, &r_info, long_name.ptrw(), uLong(long_name.size()), nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		return err;
	}
	r_path = String::utf8(long_name.ptr(), int(r_info.size_filename));
	return UNZ_OK;
}

// The search moves the archive's current entry, and on success the match stays current, ready to
// be opened. The entry that was current before the call is not restored either way. When names
// repeat, the first match wins.
int nemra_unzip_locate_file(unzFile p_file, const String &p_path, bool p_case_sensitive) {
	int err = unzGoToFirstFile(p_file);
	while (err == UNZ_OK) {
		unz_file_info64 info;
		String path;
		err = nemra_unzip_get_current_file_info(p_file, info, path);
		if (err != UNZ_OK) {
			return err;
		}
		if (p_case_sensitive ? path == p_path : path.nocasecmp_to(p_path) == 0) {
			return UNZ_OK;
		}
		err = unzGoToNextFile(p_file);
	}
	return err;
}
