/*
 * Byte-stream access over pipe descriptors, obtained in one of two ways: open_internal makes or
 * reuses a FIFO under /tmp and opens it once for both directions, while open_existing adopts
 * descriptors the caller already holds. Both run _close first, so reopening an object drops what
 * it held. fd[0] is the reading end and fd[1] the writing end, with -1 for an absent one; reads,
 * writes and the length query check the end they need, and the transfers leave their outcome in
 * last_error.
 */
#include "drivers/unix/file_access_unix_pipe.h"

#include "core/errors/error_macros.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

Error FileAccessUnixPipe::open_existing(int p_rfd, int p_wfd, bool p_blocking) {
	_close();
	requested_path = String();
	remove_on_close = false;

	FAIL_IF_V_MSG(fd[0] >= 0 || fd[1] >= 0, ERR_ALREADY_IN_USE, "Pipe is already in use.");

	fd[0] = p_rfd;
	fd[1] = p_wfd;
	// O_NONBLOCK is added to the flags already set, so the others survive; an end given as -1 is
	// skipped.
	if (!p_blocking) {
		for (int d : fd) {
			if (d >= 0) {
				fcntl(d, F_SETFL, fcntl(d, F_GETFL) | O_NONBLOCK);
			}
		}
	}
	last_error = OK;
	return OK;
}

Error FileAccessUnixPipe::open_internal(const String &p_path, int p_mode_flags) {
	UNUSED(p_mode_flags);
	_close();
	requested_path = p_path;

	FAIL_IF_V_MSG(fd[0] >= 0 || fd[1] >= 0, ERR_ALREADY_IN_USE, "Pipe is already in use.");

	// Slashes become underscores so that the name is one entry directly in /tmp: once the scheme
	// is cut, a/b gives /tmp/a_b, the same FIFO as the name a_b.
	fifo_path = String("/tmp/") + p_path.replace("pipe://", "").replace("/", "_");
	const CharString fifo_utf8 = fifo_path.utf8();

	struct stat st = {};
	if (lstat(fifo_utf8.get_data(), &st) != 0) {
		if (mkfifo(fifo_utf8.get_data(), 0600) != 0) {
			last_error = ERR_FILE_CANT_OPEN;
			return last_error;
		}
		remove_on_close = true;
	} else {
		// Only a FIFO is used; a file, a directory or a symbolic link planted under the name
		// is refused rather than followed.
		FAIL_IF_V_MSG(!S_ISFIFO(st.st_mode), ERR_ALREADY_IN_USE, "Pipe name is already used by file.");
	}

	// O_RDWR lets one descriptor serve as both ends, and on Linux such an open does not wait for a
	// peer.
	const int f = ::open(fifo_utf8.get_data(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
	if (f < 0) {
		last_error = errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_FILE_CANT_OPEN;
		// Only a FIFO made by this call is removed again; one that was already there stays.
		if (remove_on_close) {
			unlink(fifo_utf8.get_data());
			remove_on_close = false;
		}
		return last_error;
	}
	fd[0] = f;
	fd[1] = f;
	last_error = OK;
	return OK;
}

void FileAccessUnixPipe::_close() {
	if (fd[0] < 0 && fd[1] < 0) {
		return;
	}
	// open_internal puts the same descriptor in both slots, and it must be closed only once: a
	// second close could hit a descriptor just handed to another thread.
	if (fd[1] >= 0 && fd[1] != fd[0]) {
		::close(fd[1]);
	}
	if (fd[0] >= 0) {
		::close(fd[0]);
	}
	fd[0] = -1;
	fd[1] = -1;
	if (remove_on_close) {
		unlink(fifo_path.utf8().get_data());
	}
	remove_on_close = false;
}

void FileAccessUnixPipe::close() {
	_close();
}

bool FileAccessUnixPipe::is_open() const {
	return fd[0] >= 0 || fd[1] >= 0;
}

String FileAccessUnixPipe::get_path() const {
	return requested_path;
}

String FileAccessUnixPipe::get_path_absolute() const {
	return requested_path;
}

uint64_t FileAccessUnixPipe::get_length() const {
	FAIL_IF_V_MSG(fd[0] < 0, 0, "Pipe must be opened before use.");
	int waiting = 0;
	FAIL_IF_V(ioctl(fd[0], FIONREAD, &waiting) != 0, 0);
	return uint64_t(waiting);
}

uint64_t FileAccessUnixPipe::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	FAIL_IF_V_MSG(fd[0] < 0, uint64_t(-1), "Pipe must be opened before use.");
	FAIL_IF_V(!p_dst && p_length > 0, uint64_t(-1));

	const ssize_t read = ::read(fd[0], p_dst, size_t(p_length));
	if (read == -1) {
		last_error = ERR_FILE_CANT_READ;
		return 0;
	}
	// A short read counts as an error too: asking for 10 bytes with 4 waiting returns 4 and sets
	// ERR_FILE_CANT_READ.
	if (uint64_t(read) != p_length) {
		last_error = ERR_FILE_CANT_READ;
	} else {
		last_error = OK;
	}
	return uint64_t(read);
}

Error FileAccessUnixPipe::get_error() const {
	return last_error;
}

bool FileAccessUnixPipe::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	FAIL_IF_V_MSG(fd[1] < 0, false, "Pipe must be opened before use.");
	FAIL_IF_V(!p_src && p_length > 0, false);

	if (::write(fd[1], p_src, size_t(p_length)) != ssize_t(p_length)) {
		last_error = ERR_FILE_CANT_WRITE;
		return false;
	}
	last_error = OK;
	return true;
}

FileAccessUnixPipe::~FileAccessUnixPipe() {
	_close();
}
