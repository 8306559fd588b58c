#include "drivers/unix/file_access_unix.h"

#include "core/errors/error_macros.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void FileAccessUnix::check_errors(bool p_write) const {
	FAIL_IF_NULL_MSG(f, "File must be opened before use.");

	last_error = OK;
	if (ferror(f)) {
		last_error = p_write ? ERR_FILE_CANT_WRITE : ERR_FILE_CANT_READ;
	}
	if (!p_write && feof(f)) {
		last_error = ERR_FILE_EOF;
	}
}

Error FileAccessUnix::open_internal(const String &p_path, int p_mode_flags) {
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

	const CharString path_utf8 = absolute_path.utf8();
	struct stat st = {};
	if (stat(path_utf8.get_data(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}

	f = fopen(path_utf8.get_data(), mode_string);
	if (f == nullptr) {
		last_error = errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_FILE_CANT_OPEN;
		return last_error;
	}

	// Child processes must not inherit the descriptor.
	const int fd = fileno(f);
	if (fd != -1) {
		const int opts = fcntl(fd, F_GETFD);
		fcntl(fd, F_SETFD, opts | FD_CLOEXEC);
	}

	last_error = OK;
	open_flags = p_mode_flags;
	return OK;
}

void FileAccessUnix::_close() {
	if (!f) {
		return;
	}
	fclose(f);
	f = nullptr;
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
	if (fseeko(f, off_t(p_position), SEEK_SET)) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	FAIL_IF_NULL_MSG(f, "File must be opened before use.");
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
	const off_t pos = ftello(f);
	FAIL_IF_V(pos < 0, 0);
	FAIL_IF_V(fseeko(f, 0, SEEK_END), 0);
	const off_t size = ftello(f);
	FAIL_IF_V(size < 0, 0);
	FAIL_IF_V(fseeko(f, pos, SEEK_SET), 0);
	return uint64_t(size);
}

bool FileAccessUnix::eof_reached() const {
	// A closed object has read nothing, so it has not run past any end.
	return f && feof(f);
}

uint64_t FileAccessUnix::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	FAIL_IF_NULL_V_MSG(f, uint64_t(-1), "File must be opened before use.");
	FAIL_IF_V(!p_dst && p_length > 0, uint64_t(-1));

	const uint64_t read = fread(p_dst, 1, size_t(p_length), f);
	check_errors();
	return read;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

Error FileAccessUnix::resize(int64_t p_length) {
	FAIL_IF_NULL_V_MSG(f, FAILED, "File must be opened before use.");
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

	const bool res = fwrite(p_src, 1, size_t(p_length), f) == p_length;
	check_errors(true);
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

uint32_t FileAccessUnix::_get_unix_permissions(const String &p_file) {
	const String file = fix_path(p_file);
	struct stat st = {};
	const int err = stat(file.utf8().get_data(), &st);
	FAIL_IF_V_MSG(err, 0, "Failed to get unix permissions for: " + p_file + ".");
	return uint32_t(st.st_mode) & 0xFFF;
}

Error FileAccessUnix::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	const String file = fix_path(p_file);
	if (chmod(file.utf8().get_data(), mode_t(p_permissions)) == 0) {
		return OK;
	}
	return FAILED;
}

FileAccessUnix::~FileAccessUnix() {
	_close();
}
