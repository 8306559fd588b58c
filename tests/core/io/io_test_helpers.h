#pragma once

// Helpers for the file, directory and logger tests.
//
// TestOS (tests/core/os/os_test_helpers.h): an OS with a fixed date and time and a user-data
// folder of the test's choosing.
// TempDir makes a fresh folder under the system's temporary folder and removes it with all
// its contents when it goes. register_unix_file_access() installs the POSIX file and directory
// back ends for every access type, as the platform does at start-up. UnixFileTest is a fixture
// with all three: the back ends, a TestOS and a TempDir that is the user-data folder.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/string/ustring.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/file_access_unix_pipe.h"
#include "tests/core/os/os_test_helpers.h"
#include "tests/core/string/string_test_helpers.h"

#include <gtest/gtest.h>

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
	FileAccess::make_default<FileAccessUnixPipe>(FileAccess::ACCESS_PIPE);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
}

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

class UnixFileTest : public testing::Test {
protected:
	TestOS os;
	TempDir dir;

	void SetUp() override {
		register_unix_file_access();
		os.user_data_dir = dir.str();
	}
};
