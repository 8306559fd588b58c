#pragma once

// DirAccessUnix: the POSIX directory back end, on the C library's directory, file-status and
// working-directory calls. Its current directory is always a real file-system path.
// change_dir borrows the process's working directory under the engine's global lock.
// One object is used by one thread at a time.

#include "core/io/dir_access.h"

#include <dirent.h>

class DirAccessUnix : public DirAccess {
public:
	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override;
	bool current_is_hidden() const override;
	void list_dir_end() override;

	Error change_dir(String p_dir) override;
	String get_current_dir(bool p_include_drive = true) const override;
	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;

	int get_drive_count() override;
	String get_drive(int p_drive) override;
	int get_current_drive() override;
	bool drives_are_shortcuts() override { return true; }

	Error make_dir(String p_dir) override;
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;
	bool is_readable(String p_dir) override;
	bool is_writable(String p_dir) override;
	uint64_t get_space_left() override;
	bool is_link(String p_file) override;
	String read_link(String p_file) override;
	Error create_link(String p_source, String p_target) override;
	String get_filesystem_type() const override { return String(); }
	bool is_equivalent(const String &p_path_a, const String &p_path_b) const override;

	/// The name decoded as UTF-8.
	virtual String fix_unicode_name(const char *p_name) const;
	/// Neither "." nor "..", and begins with ".".
	virtual bool is_hidden(const String &p_name);
	/// Seconds since the Unix epoch; 0 (reported) when the entry cannot be read.
	virtual uint64_t get_modified_time(String p_file);

	DirAccessUnix();
	~DirAccessUnix() override;

private:
	// The path of an argument: joined onto `p_dir` when relative, then the prefix resolved.
	String _full_path(const String &p_path, const String &p_dir) const;
	// "/", the home folder, its GTK bookmarks and the desktop folder, sorted.
	Vector<String> _get_drives() const;

	DIR *dir_stream = nullptr;
	bool _cisdir = false;
	bool _cishidden = false;
	String current_dir;
};
