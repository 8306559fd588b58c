#pragma once

// FileAccessUnixPipe: "pipe://" paths as named pipes (FIFOs) in /tmp, created when missing and
// removed on close by the object that created them, and the pipes of child processes adopted
// by their descriptors. Read and written in sequence: positions and attributes answer fixed
// neutral values and the length is the number of bytes waiting.
// One object is used by one thread at a time.

#include "core/io/file_access.h"

class FileAccessUnixPipe : public FileAccess {
public:
	/// Adopts two open descriptors (either may be -1), non-blocking unless `p_blocking`.
	Error open_existing(int p_rfd, int p_wfd, bool p_blocking);

	bool is_open() const override;
	String get_path() const override;
	String get_path_absolute() const override;
	void seek(uint64_t) override {}
	void seek_end(int64_t = 0) override {}
	uint64_t get_position() const override { return 0; }
	/// The bytes waiting to be read.
	uint64_t get_length() const override;
	bool eof_reached() const override { return false; }
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;
	Error get_error() const override;
	Error resize(int64_t) override { return ERR_UNAVAILABLE; }
	void flush() override {}
	bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	void close() override;
	bool file_exists(const String &) override { return false; }

	using FileAccess::get_buffer;
	using FileAccess::store_buffer;

	FileAccessUnixPipe() {}
	~FileAccessUnixPipe() override;

protected:
	Error open_internal(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &) override { return 0; }
	uint64_t _get_access_time(const String &) override { return 0; }
	int64_t _get_size(const String &) override { return -1; }
	uint32_t _get_unix_permissions(const String &) override { return 0; }
	Error _set_unix_permissions(const String &, uint32_t) override { return ERR_UNAVAILABLE; }
	bool _get_hidden_attribute(const String &) override { return false; }
	Error _set_hidden_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }
	bool _get_read_only_attribute(const String &) override { return false; }
	Error _set_read_only_attribute(const String &, bool) override { return ERR_UNAVAILABLE; }
	bool _is_stream() const override { return true; }
	void _set_corrupt() const override { last_error = ERR_FILE_CORRUPT; }

private:
	void _close();

	bool remove_on_close = false;
	int fd[2] = { -1, -1 };
	mutable Error last_error = OK;
	String fifo_path;
	String requested_path;
};
