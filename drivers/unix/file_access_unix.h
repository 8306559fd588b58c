#pragma once

// FileAccessUnix: the POSIX file back end (resources, user data and the file system), on a
// buffered C stdio stream. Every path is mapped with FileAccess::fix_path first; a path that
// climbs out of its root is refused with ERR_FILE_BAD_PATH.
// With FileAccess::backup_save on, a plain WRITE open writes a temporary sibling that replaces
// the target at close, and only when every write and the close succeeded.
// Linux has no hidden-file flag: the hidden attribute reads false and cannot be set
// (ERR_UNAVAILABLE). The read-only attribute is the file system's immutable flag.
// One object is used by one thread at a time, so the stream is used without stdio's own lock.

#include "core/io/file_access.h"

#include <cstdio>

class FileAccessUnix : public FileAccess {
public:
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
	Error resize(int64_t p_length) override;
	void flush() override;
	bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	void close() override;
	bool file_exists(const String &p_path) override;

	using FileAccess::get_buffer;
	using FileAccess::store_buffer;

	FileAccessUnix() {}
	~FileAccessUnix() override;

protected:
	Error open_internal(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;
	uint64_t _get_access_time(const String &p_file) override;
	int64_t _get_size(const String &p_file) override;
	uint32_t _get_unix_permissions(const String &p_file) override;
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;
	bool _get_hidden_attribute(const String &p_file) override;
	Error _set_hidden_attribute(const String &p_file, bool p_hidden) override;
	bool _get_read_only_attribute(const String &p_file) override;
	Error _set_read_only_attribute(const String &p_file, bool p_ro) override;
	Error _create_exclusive(const String &p_path) override;
	void _set_corrupt() const override { last_error = ERR_FILE_CORRUPT; }

private:
	// Refreshes last_error from the stream's indicators.
	void check_errors(bool p_write = false) const;
	void _close();

	FILE *f = nullptr;
	int open_flags = 0;
	mutable Error last_error = OK;
	// Set when a write failed since the open; a safe save then keeps the old file.
	bool write_failed = false;
	String target_path;
	String absolute_path;
	String requested_path;
};
