/*
 * Reads and writes one file through a C stdio stream, and answers questions about files by path
 * with stat and ioctl. open_internal resolves the path and opens the stream; for a safe save it
 * points absolute_path at a temporary file and target_path at the file to replace, and _close
 * later commits or discards the result. Reads and writes go through check_errors, which turns the
 * stream's indicators into last_error, while store_buffer also records failures in write_failed
 * for _close to judge. Reading, writing and seeking need an open file; the by-path queries do not.
 */
#include "drivers/unix/file_access_unix.h"

#include "core/errors/error_macros.h"

#include "core/variant/variant.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

void FileAccessUnix::check_errors(bool p_write) const {
	FAIL_IF_NULL_MSG(f, "File must be opened before use.");

	// Starts from OK, so last_error describes the latest checked operation. On reads the end of
	// file is tested last and overrides a read error; on writes it is ignored.
	last_error = OK;
	if (ferror_unlocked(f)) {
		last_error = p_write ? ERR_FILE_CANT_WRITE : ERR_FILE_CANT_READ;
	}
	if (!p_write && feof_unlocked(f)) {
		last_error = ERR_FILE_EOF;
	}
}

// The file a safe save replaces: the path itself, or the file a symbolic link there points to
// (a relative link text is taken from the link's folder), so the link stays.
static String _file_access_unix_save_target(const String &p_path) {
	const CharString path_utf8 = p_path.utf8();
	struct stat st = {};
	if (lstat(path_utf8.get_data(), &st) != 0 || !S_ISLNK(st.st_mode)) {
		return p_path;
	}
	char buf[1024] = {};
	const ssize_t len = readlink(path_utf8.get_data(), buf, sizeof(buf) - 1);
	if (len <= 0) {
		return p_path;
	}
	String link = String::utf8(buf, int(len));
	if (!link.is_absolute_path()) {
		// A link "/data/cfg" holding "real/cfg" gives "/data/real/cfg".
		link = p_path.get_base_dir().path_join(link);
	}
	return link;
}

Error FileAccessUnix::open_internal(const String &p_path, int p_mode_flags) {
	// Must run before the paths are overwritten: finishing an earlier safe save still needs the
	// old absolute_path, which names its temporary file.
	_close();

	requested_path = p_path;
	absolute_path = fix_path(p_path);

	FAIL_IF_V_MSG(f, ERR_ALREADY_IN_USE, "File is already in use.");

	const char *mode_string;
	switch (p_mode_flags) {
		case READ:
			mode_string = "rb";
			break;
		case WRITE:
			mode_string = "wb";
			break;
		case READ_WRITE:
			mode_string = "rb+";
			break;
		case WRITE_READ:
			mode_string = "wb+";
			break;
		default:
			return ERR_INVALID_PARAMETER;
	}

	if (absolute_path.is_empty() && !p_path.is_empty()) {
		// fix_path refused a path that leaves its root (and reported it).
		last_error = ERR_FILE_BAD_PATH;
		return last_error;
	}

	const CharString path_utf8 = absolute_path.utf8();
	struct stat st = {};
	// Refuses folders, devices and pipes. A path that stat cannot find passes, so that the writing
	// modes can create it.
	if (stat(path_utf8.get_data(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}

	String save_target;
	if (backup_save && p_mode_flags == WRITE) {
		save_target = _file_access_unix_save_target(absolute_path);
		// mkstemp replaces the six X characters in this buffer with a unique suffix, so the buffer
		// must be writable and the real name is read back from it below.
		CharString temp_utf8 = (absolute_path + "-XXXXXX").utf8();
		const int fd = mkstemp(temp_utf8.ptrw());
		if (fd == -1) {
			last_error = ERR_FILE_CANT_OPEN;
			return last_error;
		}
		// mkstemp creates the file for its owner alone (0600); this lets others read the saved
		// result.
		fchmod(fd, 0644);
		f = fdopen(fd, mode_string);
		if (f == nullptr) {
			// No stream owns the descriptor yet, so both it and the temporary file have to be
			// released by hand.
			unlink(temp_utf8.get_data());
			::close(fd);
			last_error = ERR_FILE_CANT_OPEN;
			return last_error;
		}
		// From here absolute_path, and so get_path_absolute(), names the temporary file until the
		// next open.
		absolute_path = String::utf8(temp_utf8.get_data());
	} else {
		f = fopen(path_utf8.get_data(), mode_string);
	}
	if (f == nullptr) {
		last_error = errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_FILE_CANT_OPEN;
		return last_error;
	}
	// Assigned only once the stream is open. A non-empty target_path is what tells _close that a
	// replacement is pending, so a failed open must not leave one behind.
	target_path = save_target;

	// Child processes must not inherit the descriptor.
	const int fd = fileno(f);
	if (fd != -1) {
		// Reads the present descriptor flags first so that adding FD_CLOEXEC keeps the others.
		const int opts = fcntl(fd, F_GETFD);
		fcntl(fd, F_SETFD, opts | FD_CLOEXEC);
	}

	last_error = OK;
	write_failed = false;
	open_flags = p_mode_flags;
	return OK;
}

void FileAccessUnix::_close() {
	if (!f) {
		return;
	}
	// The error indicator goes away with the stream, so it has to be read before fclose.
	const bool stream_failed = ferror(f) != 0;
	// fclose writes out what is still buffered, so a full disk may show up only here, after each
	// store_buffer has succeeded.
	const bool close_failed = fclose(f) != 0;
	f = nullptr;

	if (!target_path.is_empty()) {
		const String target = target_path;
		// Cleared before either outcome, since the branches below can return early and the
		// replacement must not be attempted twice.
		target_path = String();
		if (write_failed || stream_failed || close_failed) {
			// The new content is incomplete: the old file stays as it was.
			unlink(absolute_path.utf8().get_data());
			last_error = ERR_FILE_CANT_WRITE;
			FAIL_ALWAYS_MSG(vformat("Writing '%s' failed; the file keeps its previous content.", target));
		}
		// rename swaps the new content in as one step: a reader opening the target sees the old
		// file or the new one, not a partly written one.
		const int rename_error = ::rename(absolute_path.utf8().get_data(), target.utf8().get_data());
		if (rename_error != 0 && close_fail_notify) {
			close_fail_notify(target);
		}
		FAIL_IF(rename_error != 0);
	}
}

void FileAccessUnix::close() {
	_close();
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

String FileAccessUnix::get_path() const {
	return requested_path;
}

String FileAccessUnix::get_path_absolute() const {
	return absolute_path;
}

void FileAccessUnix::seek(uint64_t p_position) {
	FAIL_IF_NULL_MSG(f, "File must be opened before use.");
	// A successful seek clears the stream's end-of-file indicator, so eof_reached() is false until
	// another read runs past the end.
	if (fseeko(f, off_t(p_position), SEEK_SET)) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	FAIL_IF_NULL_MSG(f, "File must be opened before use.");
	// The offset is added to the end: in a 100-byte file, -4 lands on byte 96.
	if (fseeko(f, off_t(p_position), SEEK_END)) {
		check_errors();
	}
}

uint64_t FileAccessUnix::get_position() const {
	FAIL_IF_NULL_V_MSG(f, 0, "File must be opened before use.");
	const off_t pos = ftello(f);
	if (pos < 0) {
		check_errors();
		FAIL_ALWAYS_V(0);
	}
	return uint64_t(pos);
}

uint64_t FileAccessUnix::get_length() const {
	FAIL_IF_NULL_V_MSG(f, 0, "File must be opened before use.");
	// The length is found by seeking to the end, so the position is saved here and restored
	// afterwards; callers keep their place. Measuring through the stream also counts bytes written
	// but not yet flushed.
	const off_t pos = ftello(f);
	FAIL_IF_V(pos < 0, 0);
	// The reports show the origins as numbers: 2 is SEEK_END, 0 is SEEK_SET.
	static_assert(SEEK_END == 2 && SEEK_SET == 0);
	FAIL_IF_V(fseeko(f, 0, 2), 0);
	const off_t size = ftello(f);
	FAIL_IF_V(size < 0, 0);
	FAIL_IF_V(fseeko(f, pos, 0), 0);
	return uint64_t(size);
}

bool FileAccessUnix::eof_reached() const {
	// A closed object has read nothing, so it has not run past any end.
	return f && feof_unlocked(f);
}

uint64_t FileAccessUnix::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	FAIL_IF_NULL_V_MSG(f, uint64_t(-1), "File must be opened before use.");
	// A null buffer is accepted for a zero-length read. Misuse returns the largest uint64_t, which
	// sets it apart from 0 bytes read.
	FAIL_IF_V(!p_dst && p_length > 0, uint64_t(-1));

	// One object is used by one thread at a time, so the stream needs no lock of its own: the
	// byte-by-byte text reads would otherwise pay for one per byte.
	uint64_t read;
	if (p_length == 1) {
		const int c = getc_unlocked(f);
		// getc returns a byte as 0 to 255, so EOF cannot be mistaken for data.
		read = c == EOF ? 0 : 1;
		if (read) {
			*p_dst = uint8_t(c);
		}
	} else {
		read = fread_unlocked(p_dst, 1, size_t(p_length), f);
	}
	// Asking for 10 bytes with 4 left returns 4 and sets ERR_FILE_EOF. Reading exactly the last 4
	// does not, because the end is noticed only when a read goes past it.
	check_errors();
	return read;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

Error FileAccessUnix::resize(int64_t p_length) {
	FAIL_IF_NULL_V_MSG(f, FAILED, "File must be opened before use.");
	// Buffered writes must reach the file before its size changes; flushed later, they could
	// extend it again. ftruncate fills a grown file with zeros and does not move the position.
	fflush(f);
	if (ftruncate(fileno(f), off_t(p_length)) == 0) {
		return OK;
	}
	switch (errno) {
		case EBADF:
			return ERR_FILE_CANT_OPEN;
		case EFBIG:
			return ERR_OUT_OF_MEMORY;
		case EINVAL:
			return ERR_INVALID_PARAMETER;
		default:
			return FAILED;
	}
}

void FileAccessUnix::flush() {
	FAIL_IF_NULL_MSG(f, "File must be opened before use.");
	fflush(f);
}

bool FileAccessUnix::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	FAIL_IF_NULL_V_MSG(f, false, "File must be opened before use.");
	FAIL_IF_V(!p_src && p_length > 0, false);

	const bool res = fwrite_unlocked(p_src, 1, size_t(p_length), f) == p_length;
	check_errors(true);
	// Sticky until the next open: a later successful write cannot make up for the lost one, so the
	// safe save is still discarded.
	write_failed = write_failed || !res;
	return res;
}

bool FileAccessUnix::file_exists(const String &p_path) {
	const String filename = fix_path(p_path);
	const CharString path_utf8 = filename.utf8();
	struct stat st = {};
	if (stat(path_utf8.get_data(), &st) != 0) {
		return false;
	}
	if (access(path_utf8.get_data(), F_OK) != 0) {
		return false;
	}
	return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

// A missing file gives 0 without a report, unlike the access time and size queries below, which
// report their failure.
uint64_t FileAccessUnix::_get_modified_time(const String &p_file) {
	const String file = fix_path(p_file);
	struct stat st = {};
	if (stat(file.utf8().get_data(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
		return uint64_t(st.st_mtime);
	}
	return 0;
}

uint64_t FileAccessUnix::_get_access_time(const String &p_file) {
	const String file = fix_path(p_file);
	struct stat st = {};
	if (stat(file.utf8().get_data(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
		return uint64_t(st.st_atime);
	}
	FAIL_ALWAYS_V_MSG(0, "Failed to get access time for: " + p_file);
}

int64_t FileAccessUnix::_get_size(const String &p_file) {
	const String file = fix_path(p_file);
	struct stat st = {};
	// Folders are refused here, so -1 means either not found or not a file, while 0 is a real
	// empty file.
	if (stat(file.utf8().get_data(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
		return int64_t(st.st_size);
	}
	FAIL_ALWAYS_V_MSG(-1, "Failed to get size for: " + p_file);
}

uint32_t FileAccessUnix::_get_unix_permissions(const String &p_file) {
	const String file = fix_path(p_file);
	struct stat st = {};
	const int err = stat(file.utf8().get_data(), &st);
	FAIL_IF_V_MSG(err, 0, "Failed to get unix permissions for: " + p_file + ".");
	// Drops the file-type bits and keeps the permission bits with set-user-ID, set-group-ID and
	// sticky: octal 100644 becomes 644.
	return uint32_t(st.st_mode) & 0xFFF;
}

Error FileAccessUnix::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	const String file = fix_path(p_file);
	if (chmod(file.utf8().get_data(), mode_t(p_permissions)) == 0) {
		return OK;
	}
	return FAILED;
}

bool FileAccessUnix::_get_hidden_attribute(const String &p_file) {
	const String file = fix_path(p_file);
	struct stat st = {};
	const int err = stat(file.utf8().get_data(), &st);
	FAIL_IF_V_MSG(err, false, "Failed to get attributes for: " + p_file);
	// No such flag on this system.
	return false;
}

Error FileAccessUnix::_set_hidden_attribute(const String &p_file, bool p_hidden) {
	UNUSED(p_hidden);
	const String file = fix_path(p_file);
	struct stat st = {};
	const int err = stat(file.utf8().get_data(), &st);
	FAIL_IF_V_MSG(err, FAILED, "Failed to get attributes for: " + p_file);
	return ERR_UNAVAILABLE;
}

// The file system's inode flags of a file; false when they cannot be read.
static bool _file_access_unix_get_flags(const CharString &p_path, int &r_flags, int &r_fd) {
	// O_NONBLOCK keeps the open from waiting on a pipe that has no writer. On success the caller
	// owns r_fd and must close it; on failure it is -1.
	r_fd = ::open(p_path.get_data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (r_fd == -1) {
		return false;
	}
	if (ioctl(r_fd, FS_IOC_GETFLAGS, &r_flags) != 0) {
		::close(r_fd);
		r_fd = -1;
		return false;
	}
	return true;
}

bool FileAccessUnix::_get_read_only_attribute(const String &p_file) {
	const CharString file = fix_path(p_file).utf8();
	struct stat st = {};
	const int err = stat(file.get_data(), &st);
	FAIL_IF_V_MSG(err, false, "Failed to get attributes for: " + p_file);
	int flags = 0;
	int fd = -1;
	// A file that cannot be opened, or a file system without inode flags, reads as not read-only,
	// with no report.
	if (!_file_access_unix_get_flags(file, flags, fd)) {
		return false;
	}
	::close(fd);
	return flags & FS_IMMUTABLE_FL;
}

Error FileAccessUnix::_set_read_only_attribute(const String &p_file, bool p_ro) {
	const CharString file = fix_path(p_file).utf8();
	struct stat st = {};
	const int err = stat(file.get_data(), &st);
	FAIL_IF_V_MSG(err, FAILED, "Failed to get attributes for: " + p_file);
	int flags = 0;
	int fd = -1;
	FAIL_IF_V_MSG(!_file_access_unix_get_flags(file, flags, fd), FAILED, "Failed to get attributes for: " + p_file);
	// Changes one bit of the flags just read, because FS_IOC_SETFLAGS writes the whole set and the
	// others would be lost.
	flags = p_ro ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
	const int set_err = ioctl(fd, FS_IOC_SETFLAGS, &flags);
	::close(fd);
	// The descriptor is already closed here, so the early return leaks nothing. Linux lets only
	// privileged processes change the immutable flag, so an ordinary user gets FAILED.
	FAIL_IF_V_MSG(set_err != 0, FAILED, "Failed to set attributes for: " + p_file);
	return OK;
}

Error FileAccessUnix::_create_exclusive(const String &p_path) {
	const String path = fix_path(p_path);
	if (path.is_empty()) {
		return ERR_FILE_BAD_PATH;
	}
	// O_EXCL fails on anything already there, a symbolic link included (it is not followed).
	const int fd = ::open(path.utf8().get_data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd == -1) {
		return errno == EEXIST ? ERR_ALREADY_EXISTS : ERR_CANT_CREATE;
	}
	::close(fd);
	return OK;
}

FileAccessUnix::~FileAccessUnix() {
	// Destroying an open object also completes a pending safe save, just as close() does.
	_close();
}
