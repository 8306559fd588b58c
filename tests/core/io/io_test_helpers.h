#pragma once

// Helpers for the file, directory, time and logger tests.
//
// TestOS is an OS object with a fixed date and time and a user-data folder of the test's
// choosing; while it lives it is the OS singleton, so prints and reports reach its loggers.
// TempDir makes a fresh folder under the system's temporary folder and removes it with all
// its contents when it goes. register_unix_file_access() installs the POSIX file and directory
// back ends for every access type, as the platform does at start-up.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/os/os.h"
#include "core/string/ustring.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

inline void register_unix_file_access() {
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
}

class TestOS : public OS {
public:
	DateTime datetime;
	String user_data_dir;

	TestOS() {
		datetime.year = 2024;
		datetime.month = MONTH_MAY;
		datetime.day = 1;
		datetime.hour = 13;
		datetime.minute = 45;
		datetime.second = 7;
	}

	DateTime get_datetime(bool p_utc) const override {
		(void)p_utc;
		return datetime;
	}
	String get_user_data_dir() const override { return user_data_dir; }
};

class TempDir {
public:
	std::string path; // Absolute, without a trailing slash.

	TempDir() {
		std::string templ = (std::filesystem::temp_directory_path() / "nemra-test-XXXXXX").string();
		char *made = mkdtemp(templ.data());
		path = made ? std::string(made) : std::string();
	}
	~TempDir() {
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	std::string operator/(const std::string &p_name) const { return path + "/" + p_name; }
	String str() const { return String::utf8(path.c_str()); }
	String str(const std::string &p_name) const { return String::utf8((path + "/" + p_name).c_str()); }
};

inline std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

inline void write_file(const std::string &p_path, const std::string &p_text) {
	std::ofstream out(p_path, std::ios::binary);
	out << p_text;
}

inline bool path_exists(const std::string &p_path) {
	std::error_code ec;
	return std::filesystem::exists(p_path, ec);
}

// The names of a folder's entries, sorted.
inline std::vector<std::string> list_names(const std::string &p_path) {
	std::vector<std::string> names;
	std::error_code ec;
	for (const auto &entry : std::filesystem::directory_iterator(p_path, ec)) {
		names.push_back(entry.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

inline std::string to_std(const String &p_string) {
	return std::string(p_string.utf8().get_data());
}
