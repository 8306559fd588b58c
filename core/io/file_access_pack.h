#pragma once

// The registry of packed files and the "NMPC" pack format.
//
// PackedData is the one process-wide table of every file some pack provides: its sources read
// containers (the engine's own packs, ZIP archives, the project folder) and register each file
// under the MD5 digest of its normalised path, with a tree of packed directories for listing.
// FileAccess::open, FileAccess::exists and the attribute queries ask it before the disk.
// Thread contract: packs are added on the thread that starts them; lookups come from any
// thread; nothing locks, so adding a pack while other threads open files is not guarded.
//
//   PackedData packs;                         // becomes the singleton
//   packs.add_pack("game.pck", false, 0);     // OK, ERR_FILE_UNRECOGNIZED or ERR_FILE_CORRUPT
//   Ref<FileAccess> f = FileAccess::open("res://icon.png", FileAccess::READ);
//
// FileAccessPack reads one packed file through a handle of its own on the container;
// DirAccessPack lists the tree of packed directories.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/hash_set.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"

class PackSource;

// Pack header and entry flags, and the format's fixed numbers.
enum PackFlags : uint32_t {
	PACK_FLAG_ENCRYPTED_DIRECTORY = 1 << 0,
	PACK_FLAG_RELATIVE_FILE_BASE = 1 << 1,
	PACK_FLAG_LOOSE_FILES = 1 << 2,
};

enum PackFileFlags : uint32_t {
	PACK_FILE_FLAG_ENCRYPTED = 1 << 0,
	PACK_FILE_FLAG_REMOVED = 1 << 1,
};

/// "NMPC" read as a little-endian 32-bit word.
inline constexpr uint32_t PACK_HEADER_MAGIC = 0x43504D4E;
/// The pack format version the writer writes; the reader also takes version 2.
inline constexpr uint32_t PACK_FORMAT_VERSION = 3;

/// The identity of a packed path: the MD5 digest of its normalised UTF-8 form as two
/// little-endian 64-bit words (bytes 0-7 and 8-15).
struct PackedPathKey {
	uint64_t a = 0;
	uint64_t b = 0;

	bool operator==(const PackedPathKey &p_other) const { return a == p_other.a && b == p_other.b; }
	bool operator!=(const PackedPathKey &p_other) const { return !(*this == p_other); }
};

/// MurmurHash3 steps over the low 32 bits of each word, finalised; never 0.
struct PackedPathKeyHasher {
	static uint32_t hash(const PackedPathKey &p_key);
};

class PackedData {
public:
	/// One packed file. `offset` is absolute within the file named by `pack`; it is 1 for ZIP
	/// entries and 0 for folder entries, where it is not used.
	struct PackedFile {
		String pack;
		uint64_t offset = 0;
		uint64_t size = 0; // The plain length, also when stored encrypted.
		uint8_t md5[16] = {};
		PackSource *source = nullptr; // Not owned.
		bool encrypted = false;
		bool loose = false; // The data are read from the file's own "res://" path on disk.
	};

	/// One packed directory. Subdirectories list in the order of their first insertion; file
	/// names in insertion order, except that a removal moves the newest name into the gap.
	struct PackedDir {
		PackedDir *parent = nullptr;
		String name;
		HashMap<String, PackedDir *> subdirs; // Owned.
		HashSet<String> files;
	};

	static PackedData *get_singleton() { return singleton; }

	/// Becomes the singleton, with an empty root and the "NMPC" source as the first source.
	PackedData();
	/// Deletes every source, the directory tree and the records.
	~PackedData();
	PackedData(const PackedData &) = delete;
	PackedData &operator=(const PackedData &) = delete;

	/// Appends a source, which the registry then owns; null is ignored.
	void add_pack_source(PackSource *p_source);
	/// Asks the sources in order to read the container. OK when one did;
	/// ERR_FILE_UNRECOGNIZED when none knew it (a missing file too, silently); ERR_FILE_CORRUPT
	/// (reported) when a source recognised it but found it damaged, and then nothing of it
	/// was registered.
	Error add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset);

	/// Registers one file. A record already there is replaced only with `p_replace_files`; the
	/// first registration of a path decides its place in the tree.
	void add_path(const String &p_pack_path, const String &p_path, uint64_t p_offset, uint64_t p_size, const uint8_t *p_md5, PackSource *p_source, bool p_replace_files, bool p_encrypted = false, bool p_loose = false);
	/// Forgets one file; its directories stay in the tree.
	void remove_path(const String &p_path);

	/// A read handle from the file's source (also when opening it failed), or null when the
	/// path is not packed. The source gets the path as written.
	Ref<FileAccess> try_open_path(const String &p_path);
	bool has_path(const String &p_path) const;
	/// The record of a packed file, or null.
	const PackedFile *get_file_record(const String &p_path) const;
	/// A DirAccessPack moved to the path, or null when the tree has no such directory.
	Ref<DirAccess> try_open_directory(const String &p_path);
	bool has_directory(const String &p_path);

	bool is_disabled() const { return disabled; }
	void set_disabled(bool p_disabled) { disabled = p_disabled; }

	PackedDir *get_root() const { return root; }
	/// The normalised form of a path: simplified, without a leading "res://".
	static String normalize_path(const String &p_path);
	static PackedPathKey make_key(const String &p_normalized_path);

	// Frees a directory and everything below it.
	static void _free_packed_dirs(PackedDir *p_dir);

private:
	static inline PackedData *singleton = nullptr;

	HashMap<PackedPathKey, PackedFile, PackedPathKeyHasher> files;
	Vector<PackSource *> sources;
	PackedDir *root = nullptr;
	bool disabled = false;
};

/// One kind of container in the registry.
class PackSource {
public:
	/// Reads the container and registers its files: true when this source knows the container
	/// and read it; false when it is not of this kind or cannot be read. A source that knows
	/// the container but finds it damaged reports it, sets `r_error` (when given) to
	/// ERR_FILE_CORRUPT and registers nothing.
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error = nullptr) = 0;
	/// A read handle on a file this source registered.
	virtual Ref<FileAccess> get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

/// The engine's own pack files ("NMPC"), standalone or appended to another file.
class PackedSourcePCK : public PackSource {
public:
	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error = nullptr) override;
	Ref<FileAccess> get_file(const String &p_path, PackedData::PackedFile *p_file) override;
};

/// The project folder registered as if it were a pack; only "res://" is accepted.
class PackedSourceDirectory : public PackSource {
public:
	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error = nullptr) override;
	Ref<FileAccess> get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	/// Registers the folder's files, hidden ones included, and its subfolders recursively. A
	/// folder link that leads back into a folder being walked is skipped (reported).
	void add_directory(const String &p_path, bool p_replace_files);

private:
	void _add_directory(const String &p_path, bool p_replace_files, Vector<String> &r_chain);
};

/// What the read-only files of a container's entries (pack files, ZIP entries) share: writes
/// and resizing are refused, and the attribute queries answer as for a file with none.
class FileAccessPackedEntry : public FileAccess {
public:
	Error resize(int64_t p_length) override;
	void flush() override;
	bool store_buffer(const uint8_t *p_src, uint64_t p_length) override;
	bool file_exists(const String &p_name) override;

	using FileAccess::store_buffer;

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

/// A read-only file of a pack (or a loose file a pack lists). A handle whose data could not
/// be reached is still handed out, closed: reads then report "File must be opened before use.".
class FileAccessPack : public FileAccessPackedEntry {
public:
	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);

	bool is_open() const override;
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override { return position; }
	uint64_t get_length() const override { return file_info.size; }
	bool eof_reached() const override { return eof; }
	uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const override;
	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }
	void close() override;
	Error reopen(const String &p_path, int p_mode_flags) override;

	using FileAccess::get_buffer;

protected:
	Error open_internal(const String &p_path, int p_mode_flags) override;

private:
	PackedData::PackedFile file_info;
	mutable uint64_t position = 0;
	mutable bool eof = false;
	uint64_t base_offset = 0;
	Ref<FileAccess> source_file;
};

/// A read-only view of the registry's directory tree, rooted at "res://".
class DirAccessPack : public DirAccess {
public:
	DirAccessPack();

	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override { return entry_is_dir; }
	bool current_is_hidden() const override { return false; }
	void list_dir_end() override;

	int get_drive_count() override { return 0; }
	String get_drive(int p_drive) override;

	Error change_dir(String p_dir) override;
	String get_current_dir(bool p_include_drive = true) const override;
	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;
	uint64_t get_space_left() override { return 0; }
	bool is_link(String p_file) override;
	String read_link(String p_file) override { return p_file; }
	Error create_link(String p_source, String p_target) override;
	String get_filesystem_type() const override { return "PCK"; }
	bool is_bundle(const String &p_file) const override;

	Error make_dir(String p_dir) override;
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;

private:
	// The directory a path names, from the current one or the root; null when none.
	PackedData::PackedDir *_find_dir(const String &p_dir) const;

	PackedData::PackedDir *current = nullptr; // Not owned: the tree lives until shut-down.
	List<String> list_dirs;
	List<String> list_files;
	bool entry_is_dir = false;
};
