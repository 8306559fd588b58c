#pragma once

// FileAccessLayer: what the file layers over another, open FileAccess (encrypted and compressed
// files) share. While a base file is attached (`is_open`), the time, size and attribute
// queries for a path are the file system's answers for that path; without one they give the
// closed answers (0, -1, false, FAILED for the setters). `file_exists` opens the path for
// reading. The layers supply everything else.

#include "core/io/file_access.h"

class FileAccessLayer : public FileAccess {
public:
	/// Whether the path opens for reading.
	bool file_exists(const String &p_name) override;

protected:
	uint64_t _get_modified_time(const String &p_file) override;
	uint64_t _get_access_time(const String &p_file) override;
	int64_t _get_size(const String &p_file) override;
	uint32_t _get_unix_permissions(const String &p_file) override;
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;
	bool _get_hidden_attribute(const String &p_file) override;
	Error _set_hidden_attribute(const String &p_file, bool p_hidden) override;
	bool _get_read_only_attribute(const String &p_file) override;
	Error _set_read_only_attribute(const String &p_file, bool p_ro) override;
};
