#pragma once

// Helpers for the pack tests.
//
// make_test_pack writes the bytes of an "NMPC" pack from a list of entries, so that tests can
// shape every header field (versions, flags, engine numbers, counts, path padding) and place
// the pack inside other bytes, with or without the trailer. Version 3 puts the file data right
// after the header and the directory after the data; version 2 puts the directory at 96 and the
// data after it.
//
// PackTest is a fixture with the POSIX back ends, a temporary folder and a fresh pack registry.
// Its "res://" back ends map resource paths onto the folder `project` inside the temporary
// folder, as the project settings do for a game run from its folder.

#include "core/crypto/crypto_core.h"
#include "core/io/file_access_pack.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/io/io_test_helpers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TestPackEntry {
	std::string path;
	std::string data;
	uint32_t flags = 0;
	// Written as the path's length field when set; the path bytes are then padded (or cut) to it.
	int64_t path_field = -1;
};

struct TestPackLayout {
	uint32_t version = 3;
	uint32_t major = 4;
	uint32_t minor = 5;
	uint32_t patch = 1;
	uint32_t flags = PACK_FLAG_RELATIVE_FILE_BASE;
	// Bytes before the pack (the "executable" it is appended to).
	std::string prefix;
	// Adds the 12-byte trailer after the pack.
	bool trailer = false;
	// Written as the file count when set.
	bool count_override = false;
	int32_t count = 0;
};

inline void pack_put_32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out.push_back(char((p_value >> (8 * i)) & 0xff));
	}
}

inline void pack_put_64(std::string &r_out, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_out.push_back(char((p_value >> (8 * i)) & 0xff));
	}
}

inline void pack_patch_64(std::string &r_out, size_t p_at, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_out[p_at + i] = char((p_value >> (8 * i)) & 0xff);
	}
}

// The 16 MD5 bytes of the data, as the pack records them.
inline std::string pack_test_md5(const std::string &p_data) {
	uint8_t digest[16] = {};
	CryptoCore::md5(reinterpret_cast<const uint8_t *>(p_data.data()), p_data.size(), digest);
	return std::string(reinterpret_cast<const char *>(digest), 16);
}

// The directory entries, with data offsets counted from the file base.
inline std::string pack_test_directory(const std::vector<TestPackEntry> &p_entries, const std::vector<uint64_t> &p_offsets) {
	std::string out;
	for (size_t i = 0; i < p_entries.size(); i++) {
		const TestPackEntry &e = p_entries[i];
		std::string path = e.path;
		if (e.path_field >= 0) {
			path.resize(size_t(e.path_field), '\0');
		} else {
			while (path.size() % 4) {
				path.push_back('\0');
			}
		}
		pack_put_32(out, uint32_t(path.size()));
		out += path;
		pack_put_64(out, p_offsets[i]);
		pack_put_64(out, e.data.size());
		out += (e.flags & PACK_FILE_FLAG_REMOVED) ? std::string(16, '\0') : pack_test_md5(e.data);
		pack_put_32(out, e.flags);
	}
	return out;
}

inline std::string make_test_pack(const TestPackLayout &p_layout, const std::vector<TestPackEntry> &p_entries) {
	const uint64_t start = p_layout.prefix.size();
	std::string out = p_layout.prefix;
	pack_put_32(out, PACK_HEADER_MAGIC);
	pack_put_32(out, p_layout.version);
	pack_put_32(out, p_layout.major);
	pack_put_32(out, p_layout.minor);
	pack_put_32(out, p_layout.patch);
	pack_put_32(out, p_layout.flags);
	const size_t file_base_at = out.size();
	pack_put_64(out, 0);
	size_t dir_offset_at = 0;
	if (p_layout.version == 3) {
		dir_offset_at = out.size();
		pack_put_64(out, 0);
	}
	out += std::string(64, '\0');

	std::vector<uint64_t> offsets;
	std::string data;
	for (const TestPackEntry &e : p_entries) {
		offsets.push_back((e.flags & PACK_FILE_FLAG_REMOVED) ? 0 : data.size());
		if (!(e.flags & PACK_FILE_FLAG_REMOVED)) {
			data += e.data;
		}
	}
	std::string directory;
	pack_put_32(directory, uint32_t(p_layout.count_override ? p_layout.count : int32_t(p_entries.size())));
	directory += pack_test_directory(p_entries, offsets);

	if (p_layout.version == 3) {
		const uint64_t file_base = out.size() - start;
		pack_patch_64(out, file_base_at, file_base);
		out += data;
		pack_patch_64(out, dir_offset_at, out.size() - start);
		out += directory;
	} else {
		out += directory;
		const bool relative = p_layout.flags & PACK_FLAG_RELATIVE_FILE_BASE;
		pack_patch_64(out, file_base_at, relative ? out.size() - start : out.size());
		out += data;
	}
	if (p_layout.trailer) {
		pack_put_64(out, out.size() - start);
		pack_put_32(out, PACK_HEADER_MAGIC);
	}
	return out;
}

// Maps "res://" onto a folder, as the project settings do.
class ProjectFolderFileAccess : public FileAccessUnix {
public:
	static inline String root;

protected:
	String fix_path(const String &p_path) const override {
		if (p_path.begins_with("res://")) {
			return root.path_join(p_path.substr(6));
		}
		return FileAccessUnix::fix_path(p_path);
	}
};

class ProjectFolderDirAccess : public DirAccessUnix {
protected:
	String fix_path(const String &p_path) const override {
		if (p_path.begins_with("res://")) {
			return ProjectFolderFileAccess::root.path_join(p_path.substr(6));
		}
		return DirAccessUnix::fix_path(p_path);
	}
};

class PackTest : public UnixFileTest {
protected:
	std::unique_ptr<PackedData> packs;

	void SetUp() override {
		UnixFileTest::SetUp();
		std::filesystem::create_directories(dir / "project");
		ProjectFolderFileAccess::root = dir.str("project");
		FileAccess::make_default<ProjectFolderFileAccess>(FileAccess::ACCESS_RESOURCES);
		DirAccess::make_default<ProjectFolderDirAccess>(DirAccess::ACCESS_RESOURCES);
		packs = std::make_unique<PackedData>();
	}
	void TearDown() override {
		packs.reset();
		register_unix_file_access();
		ProjectFolderFileAccess::root = String();
	}

	// Writes the bytes to a file of the temporary folder and returns its path.
	String put(const std::string &p_name, const std::string &p_bytes) {
		write_file(dir / p_name, p_bytes);
		return dir.str(p_name);
	}
	// The whole content of a file opened through FileAccess::open; "<null>" when it fails.
	static std::string read_all(const String &p_path) {
		Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
		if (f.is_null()) {
			return "<null>";
		}
		std::string out(size_t(f->get_length()), '\0');
		const uint64_t read = f->get_buffer(reinterpret_cast<uint8_t *>(out.data()), out.size());
		out.resize(size_t(read));
		return out;
	}
	// The names a directory access lists, in its order.
	static std::vector<std::string> listing(const Ref<DirAccess> &p_dir) {
		std::vector<std::string> names;
		p_dir->list_dir_begin();
		for (String name = p_dir->get_next(); !name.is_empty(); name = p_dir->get_next()) {
			names.push_back(utf8_of(name) + (p_dir->current_is_dir() ? "/" : ""));
		}
		p_dir->list_dir_end();
		return names;
	}
};
