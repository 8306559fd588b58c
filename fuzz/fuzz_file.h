#pragma once

// Files made from fuzz input, for the targets that read through FileAccess: the POSIX file back
// end is registered on first use, and each call writes the bytes to a file of the process's own
// under the system's temporary folder, named after the target.

#include "core/io/file_access.h"
#include "core/string/ustring.h"
#include "drivers/unix/file_access_unix.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

/// The path of the process's file `p_name`; the POSIX back end is registered for plain paths.
inline String fuzz_file_path(const char *p_name) {
	static bool registered = false;
	if (!registered) {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		registered = true;
	}
	const std::string path = "/tmp/nemra-fuzz-" + std::string(p_name) + "-" + std::to_string(getpid());
	return String::utf8(path.c_str());
}

/// Writes the bytes to the process's file `p_name` and returns its path; empty on failure.
inline String fuzz_file_from_input(const char *p_name, const uint8_t *p_data, size_t p_size) {
	const String path = fuzz_file_path(p_name);
	FILE *out = fopen(path.utf8().get_data(), "wb");
	if (!out) {
		return String();
	}
	fwrite(p_data, 1, p_size, out);
	fclose(out);
	return path;
}
