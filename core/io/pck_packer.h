#pragma once

// PCKPacker: writes an "NMPC" pack (format version 3) from files on disk, for games and tools
// that build packs at run time (downloadable content loaded later as a further pack).
//
//   Ref<PCKPacker> packer = memnew(PCKPacker);
//   packer->pck_start("user://dlc.pck");          // header; data start at the alignment
//   packer->add_file("res://level.scn", "/tmp/level.scn");
//   packer->add_file_removal("res://old.png");    // removes the file from earlier packs
//   packer->flush();                              // directory, then the file is closed
//
// File data are written as they are added; only the directory waits for `flush`. Dropping a
// started packer flushes it. One packer is used by one thread at a time.

#include "core/io/file_access.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

class FileAccessEncrypted;

class PCKPacker : public RefCounted {
	NMCLASS(PCKPacker, RefCounted);

public:
	/// Creates the pack and writes its header. The key is 64 hexadecimal characters (either
	/// case); every file's data start at a multiple of `p_alignment` from the pack start.
	Error pck_start(const String &p_pack_path, int p_alignment = 32, const String &p_key = "0000000000000000000000000000000000000000000000000000000000000000", bool p_encrypt_directory = false);
	/// Copies a file's data into the pack now, under the target path ("res://" optional).
	Error add_file(const String &p_target_path, const String &p_source_path, bool p_encrypt = false);
	/// Records a path the pack removes from the packs loaded before it.
	Error add_file_removal(const String &p_target_path);
	/// Writes the directory and closes the pack.
	Error flush(bool p_verbose = false);

	~PCKPacker() override;

protected:
	static void _bind_methods();

private:
	struct PackerEntry {
		String path;
		String source_path; // Empty for a removal.
		uint64_t offset = 0; // In the pack file.
		uint64_t size = 0;
		bool encrypted = false;
		bool removal = false;
		uint8_t md5[16] = {};
	};

	// Writes zeros up to the next multiple of the alignment; false when a write failed.
	bool _pad();
	// An encrypting writer over the pack at its position, without the magic, with a random IV.
	Error _open_encrypting(Ref<FileAccessEncrypted> &r_fae);

	Ref<FileAccess> file;
	String pack_path;
	int alignment = 0;
	Vector<uint8_t> key;
	bool encrypt_directory = false;
	uint64_t file_base = 0;
	uint64_t file_base_field = 0;
	uint64_t directory_offset_field = 0;
	Vector<PackerEntry> entries;
};
