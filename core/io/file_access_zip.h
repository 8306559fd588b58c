#pragma once

// ZIP archives ("zip" and "pcz") as pack sources. ZipArchive lists an archive's entries into the
// pack registry; opening one of them hands out a FileAccessZip, a read-only file that inflates
// the entry through minizip. Listing keeps no archive open; every opened file has its own
// archive handle and stream, so different files can be read on different threads.
// Start-up creates the source (get_singleton) and registers it right after the registry.

#include "core/io/file_access.h"
#include "core/io/file_access_pack.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/vector.h"

class ZipArchive : public PackSource {
public:
	/// Where an entry lives: its archive (an index into the archives read so far) and minizip's
	/// record of its place in the central directory.
	struct ZipEntry {
		int package = -1;
		uint64_t pos_in_zip_directory = 0;
		uint64_t num_of_file = 0;
	};

	/// The one source, made on first use. The registry that it is added to owns it.
	static ZipArchive *get_singleton();

	ZipArchive();
	~ZipArchive() override;

	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error = nullptr) override;
	/// A FileAccessZip on the path as written (the record is not used); closed when the entry
	/// cannot be opened.
	Ref<FileAccess> get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	/// A new archive handle positioned on the entry with the entry open for reading, or null
	/// (reported). Freed with close_handle.
	void *get_file_handle(const String &p_path) const;
	/// Closes the entry and its archive. Needs no instance: files may outlive the registry.
	static void close_handle(void *p_handle);
	/// The archive's length when it was listed, for checking the sizes its entries claim.
	uint64_t get_package_length(const String &p_path) const;

private:
	static inline ZipArchive *instance = nullptr;

	Vector<String> packages;
	Vector<uint64_t> package_lengths;
	HashMap<String, ZipEntry> files;
};

/// A read-only file inside a ZIP archive. Positions and lengths are those of the inflated data.
class FileAccessZip : public FileAccessPackedEntry {
public:
	FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessZip() override;

	bool is_open() const override { return zip_handle != nullptr; }
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_length() const override;
	bool eof_reached() const override;
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;
	Error get_error() const override;
	void close() override;

	using FileAccess::get_buffer;

protected:
	Error open_internal(const String &p_path, int p_mode_flags) override;

private:
	void *zip_handle = nullptr; // minizip's unzFile.
	uint64_t uncompressed_size = 0;
	mutable bool at_eof = false;
};
