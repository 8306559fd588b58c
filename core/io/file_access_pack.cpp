/*
 * Maps normalised paths to entries of opened packs and serves those entries as readable files and
 * folders. add_pack offers a path to the sources in turn; the one that accepts it reads the
 * directory and calls add_path and remove_path, which maintain a map of records by path digest and
 * a tree of folder names. try_open_path finds a record and asks its source for a reader, while
 * DirAccessPack walks only the tree. The sources reach the registry through its singleton, so a
 * PackedData must exist before a pack is opened.
 */
#include "core/io/file_access_pack.h"

#include "core/errors/error_macros.h"
#include "core/crypto/script_encryption_key.h"
#include "core/io/file_access_encrypted.h"
#include "core/os/memory.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/local_vector.h"
#include "core/variant/variant.h"
#include "core/version.h"

#include <cstring>

// ---- Keys ----

uint32_t PackedPathKeyHasher::hash(const PackedPathKey &p_key) {
	// Only the low 32 bits of each key half are mixed in, so the hash alone does not identify a
	// path. A result of 0 is turned into 1 and never comes out.
	uint32_t h = murmur3_step32(uint32_t(p_key.a), HASH_MURMUR3_SEED);
	h = murmur3_step32(uint32_t(p_key.b), h);
	h = murmur3_finalize32(h);
	return h == 0 ? 1 : h;
}

String PackedData::normalize_path(const String &p_path) {
	String simplified = p_path.simplify_path();
	if (simplified.begins_with("res://")) {
		simplified = simplified.substr(6);
	}
	return simplified;
}

PackedPathKey PackedData::make_key(const String &p_normalized_path) {
	const Vector<uint8_t> digest = p_normalized_path.md5_buffer();
	PackedPathKey key;
	if (digest.size() != 16) {
		return key;
	}
	const uint8_t *d = digest.ptr();
	// Reads the digest as two little-endian words. Going down from the high index puts d[0] in the
	// lowest byte of a and d[8] in the lowest byte of b, so bytes 01 02 ... 08 give a =
	// 0x0807060504030201.
	for (int i = 7; i >= 0; i--) {
		key.a = (key.a << 8) | d[i];
		key.b = (key.b << 8) | d[8 + i];
	}
	return key;
}

// ---- The registry ----

PackedData::PackedData() {
	singleton = this;
	root = memnew(PackedDir);
	add_pack_source(memnew(PackedSourcePCK));
}

PackedData::~PackedData() {
	// Cleared only while it still points here, so destroying an older registry leaves a newer one
	// in place.
	if (singleton == this) {
		singleton = nullptr;
	}
	// The records still hold plain pointers to these sources until the map is cleared below, so no
	// path may be opened during teardown.
	for (PackSource *source : sources) {
		memdelete(source);
	}
	sources.clear();
	_free_packed_dirs(root);
	root = nullptr;
	files.clear();
}

void PackedData::_free_packed_dirs(PackedDir *p_dir) {
	// With a stack of its own: a pack can nest directories as deep as its paths are long.
	LocalVector<PackedDir *> pending;
	if (p_dir) {
		pending.push_back(p_dir);
	}
	while (!pending.is_empty()) {
		PackedDir *dir = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		// The children are queued before the folder is deleted, because the map that holds their
		// pointers goes with it.
		for (const auto &E : dir->subdirs) {
			pending.push_back(E.value);
		}
		memdelete(dir);
	}
}

// Takes ownership: the destructor deletes the source, so it must come from memnew and not be freed
// elsewhere. Null is ignored.
void PackedData::add_pack_source(PackSource *p_source) {
	if (p_source) {
		sources.push_back(p_source);
	}
}

Error PackedData::add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	// Sources are asked in the order they were added. A plain refusal moves on to the next one.
	for (PackSource *source : sources) {
		Error err = OK;
		if (source->try_open_pack(p_path, p_replace_files, p_offset, &err)) {
			return OK;
		}
		if (err == ERR_FILE_CORRUPT) {
			// The container was recognised: no other kind of source will read it.
			return err;
		}
	}
	return ERR_FILE_UNRECOGNIZED;
}

// The directory part of a normalised path as tree pieces; an empty piece stays a name.
static Vector<String> _packed_dir_pieces(const String &p_normalized) {
	// For "a/b/c.txt" the pieces are "a" and "b". A file at the root, such as "c.txt", has none.
	const int slash = p_normalized.rfind("/");
	if (slash < 0) {
		return Vector<String>();
	}
	return p_normalized.substr(0, slash).split("/");
}

void PackedData::add_path(const String &p_pack_path, const String &p_path, uint64_t p_offset, uint64_t p_size, const uint8_t *p_md5, PackSource *p_source, bool p_replace_files, bool p_encrypted, bool p_loose) {
	const String normalized = normalize_path(p_path);
	const PackedPathKey key = make_key(normalized);
	const bool existed = files.has(key);

	// A new path gets a record and a place in the tree. A known path gets a new record only when
	// replacing is allowed and otherwise stays as first registered, so without replacement the
	// earliest pack wins.
	if (!existed || p_replace_files) {
		PackedFile record;
		record.pack = p_pack_path;
		record.offset = p_offset;
		record.size = p_size;
		if (p_md5) {
			memcpy(record.md5, p_md5, 16);
		}
		record.source = p_source;
		record.encrypted = p_encrypted;
		record.loose = p_loose;
		files.insert(key, record);
	}
	if (existed) {
		return;
	}

	PackedDir *dir = root;
	for (const String &piece : _packed_dir_pieces(normalized)) {
		PackedDir **child = dir->subdirs.getptr(piece);
		if (child) {
			dir = *child;
			continue;
		}
		PackedDir *made = memnew(PackedDir);
		made->name = piece;
		made->parent = dir;
		dir->subdirs.insert(piece, made);
		dir = made;
	}
	const String file_name = normalized.get_file();
	if (!file_name.is_empty()) {
		dir->files.insert(file_name);
	}
}

void PackedData::remove_path(const String &p_path) {
	const String normalized = normalize_path(p_path);
	const PackedPathKey key = make_key(normalized);
	if (!files.has(key)) {
		return;
	}
	PackedDir *dir = root;
	for (const String &piece : _packed_dir_pieces(normalized)) {
		PackedDir **child = dir->subdirs.getptr(piece);
		if (!child) {
			return;
		}
		dir = *child;
	}
	// The folders on the way are kept even when this was their last file, so has_directory goes on
	// finding them.
	dir->files.erase(normalized.get_file());
	files.erase(key);
}

Ref<FileAccess> PackedData::try_open_path(const String &p_path) {
	PackedFile *record = files.getptr(make_key(normalize_path(p_path)));
	if (!record || !record->source) {
		return Ref<FileAccess>();
	}
	return record->source->get_file(p_path, record);
}

bool PackedData::has_path(const String &p_path) const {
	return files.has(make_key(normalize_path(p_path)));
}

const PackedData::PackedFile *PackedData::get_file_record(const String &p_path) const {
	// Points into the registry, so use it only while the record stays registered. Null means the
	// path is unknown.
	return files.getptr(make_key(normalize_path(p_path)));
}

Ref<DirAccess> PackedData::try_open_directory(const String &p_path) {
	Ref<DirAccessPack> da = memnew(DirAccessPack);
	if (da->change_dir(p_path) != OK) {
		return Ref<DirAccess>();
	}
	return da;
}

bool PackedData::has_directory(const String &p_path) {
	return try_open_directory(p_path).is_valid();
}

// A reader of the encrypted container (no magic) that starts at the base file's position,
// keyed with a copy of the pack key that is wiped after use; null when it cannot be opened
// (wrong key or damage, reported by the reader).
static Ref<FileAccess> _pack_open_decrypting(const Ref<FileAccess> &p_base) {
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	Vector<uint8_t> key = ScriptEncryptionKey::get_copy();
	const Error err = fae->open_and_parse(p_base, key, FileAccessEncrypted::MODE_READ, false);
	// Wiped before the result is looked at, so this copy is gone after a failure as well.
	ScriptEncryptionKey::wipe(key);
	if (err != OK) {
		return Ref<FileAccess>();
	}
	return fae;
}

// ---- The "NMPC" reader ----

namespace {

// One directory entry as read, before anything is registered.
struct PackDirectoryEntry {
	String path;
	uint64_t offset = 0;
	// The plain length, for encrypted entries too: FileAccessPack measures positions in the
	// decrypted data against it.
	uint64_t size = 0;
	uint8_t md5[16] = {};
	uint32_t flags = 0;
};

// The smallest entry: length, empty path, offset, size, digest, flags.
constexpr uint64_t PACK_MIN_ENTRY_SIZE = 4 + 8 + 8 + 16 + 4;

uint64_t pack_bytes_left(const Ref<FileAccess> &p_file) {
	const uint64_t length = p_file->get_length();
	const uint64_t position = p_file->get_position();
	return length > position ? length - position : 0;
}

// Whether a loose entry names a file inside the project folder: a path that climbs out, is
// absolute or names another scheme or drive would read any file of the machine.
bool pack_loose_path_is_safe(const String &p_normalized) {
	if (p_normalized.is_empty() || p_normalized.begins_with("..") || p_normalized.begins_with("/")) {
		return false;
	}
	const int slash = p_normalized.find("/");
	const String head = slash < 0 ? p_normalized : p_normalized.substr(0, slash);
	return !head.contains(":");
}

} // namespace

// Reports a damaged pack and gives the corrupt result.
#define PACK_CORRUPT(m_msg)                                                    \
	if (true) {                                                                \
		if (r_error) {                                                         \
			*r_error = ERR_FILE_CORRUPT;                                       \
		}                                                                      \
		FAIL_ALWAYS_V_MSG(false, vformat("Corrupt pack '%s': %s", p_path, m_msg)); \
	}                                                                          \
	_ERR_STATEMENT_END

bool PackedSourcePCK::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error) {
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ | FileAccess::BYPASS_PACK);
	if (f.is_null()) {
		return false;
	}
	const uint64_t file_length = f->get_length();

	uint64_t pack_start = p_offset;
	bool found = false;
	// The offset is compared first, because for one beyond the end the subtraction would wrap to a
	// huge number.
	if (p_offset <= file_length && file_length - p_offset >= 4) {
		f->seek(p_offset);
		found = f->get_32() == PACK_HEADER_MAGIC;
	}
	if (!found) {
		FAIL_IF_V_MSG(p_offset != 0, false, "Loading self-contained executable with offset not supported.");
		// This platform has no executable section for packs: only the trailer can find one.
		if (file_length < 16) {
			return false;
		}
		// Looks for a pack appended to another file. The last 12 bytes are then a distance (8) and
		// the magic (4). With 1000 bytes and a distance of 600, the pack starts at 1000 - 12 - 600
		// = 388, where the magic must stand again.
		f->seek(file_length - 4);
		if (f->get_32() != PACK_HEADER_MAGIC) {
			return false;
		}
		f->seek(file_length - 12);
		const uint64_t distance = f->get_64();
		// Keeps the subtraction below from wrapping: in a file of 1000 bytes a distance above 984
		// is refused.
		if (distance > file_length - 12 - 4) {
			return false;
		}
		pack_start = file_length - 12 - distance;
		f->seek(pack_start);
		if (f->get_32() != PACK_HEADER_MAGIC) {
			return false;
		}
	}

	// Version and engine numbers: 16 bytes after the magic.
	if (pack_bytes_left(f) < 16) {
		PACK_CORRUPT("the header is cut short.");
	}
	const uint32_t version = f->get_32();
	const uint32_t ver_major = f->get_32();
	const uint32_t ver_minor = f->get_32();
	const uint32_t ver_patch = f->get_32();
	// This check and the engine check leave r_error alone, so add_pack still asks the remaining
	// sources. After PACK_CORRUPT it stops.
	FAIL_IF_V_MSG(version != 2 && version != 3, false, vformat("Pack version unsupported: %d.", int64_t(version)));
	FAIL_IF_V_MSG(ver_major > VERSION_MAJOR || (ver_major == VERSION_MAJOR && ver_minor > VERSION_MINOR), false,
			vformat("Pack created with a newer version of the engine: %d.%d.%d.", int64_t(ver_major), int64_t(ver_minor), int64_t(ver_patch)));

	// Flags, file base, then the directory offset (version 3) and the reserved words.
	const uint64_t rest_of_header = version == 3 ? 4 + 8 + 8 + 64 : 4 + 8 + 64;
	// That is 84 bytes for version 3 and 76 for version 2. Checking them first means the fields
	// below are read from bytes that exist.
	if (pack_bytes_left(f) < rest_of_header) {
		PACK_CORRUPT("the header is cut short.");
	}
	const uint32_t pack_flags = f->get_32();
	const uint64_t file_base_field = f->get_64();
	const uint64_t pack_length = file_length - pack_start;

	uint64_t file_base = 0; // Absolute.
	if (version == 3) {
		// Version 3 counts both fields from the start of the pack, so a pack keeps its numbers
		// when appended to another file: a start of 388 and a file base of 100 give 488. The
		// reserved words need no reading, as the seek sets the position.
		const uint64_t directory_offset = f->get_64();
		if (file_base_field > pack_length) {
			PACK_CORRUPT(vformat("the file base %s lies beyond its end.", String::num_uint64(file_base_field)));
		}
		if (directory_offset > pack_length) {
			PACK_CORRUPT(vformat("the directory offset %s lies beyond its end.", String::num_uint64(directory_offset)));
		}
		file_base = pack_start + file_base_field;
		f->seek(pack_start + directory_offset);
	} else {
		// Version 2 has no directory offset. Its directory follows the reserved words, which must
		// be read past to reach the file count.
		for (int i = 0; i < 16; i++) {
			f->get_32();
		}
		// Without the flag the file base counts from the start of the whole file, even when the
		// pack begins further in.
		const uint64_t base_origin = (pack_flags & PACK_FLAG_RELATIVE_FILE_BASE) ? pack_start : 0;
		if (file_base_field > file_length - base_origin) {
			PACK_CORRUPT(vformat("the file base %s lies beyond its end.", String::num_uint64(file_base_field)));
		}
		file_base = base_origin + file_base_field;
	}

	if (pack_bytes_left(f) < 4) {
		PACK_CORRUPT("the file count is missing.");
	}
	// Read from the plain file before a decrypting reader is opened, since the encrypted part
	// begins right after it. A count of zero or less registers nothing, and the pack is still
	// accepted.
	const int32_t file_count = int32_t(f->get_32());

	Ref<FileAccess> dir_reader = f;
	if (pack_flags & PACK_FLAG_ENCRYPTED_DIRECTORY) {
		// From here the bytes left are those of the decrypted directory, so the entry checks below
		// measure plain data.
		dir_reader = _pack_open_decrypting(f);
		FAIL_IF_V_MSG(dir_reader.is_null(), false, "Can't open encrypted pack directory.");
	}

	// Read and check the whole directory first, so that a damaged pack registers nothing.
	Vector<PackDirectoryEntry> entries;
	if (file_count > 0) {
		const uint64_t left = pack_bytes_left(dir_reader);
		// An entry takes at least 40 bytes, so 100 bytes left allow 2 entries. Testing this first
		// stops a damaged count from asking for a huge array.
		if (uint64_t(file_count) > left / PACK_MIN_ENTRY_SIZE) {
			PACK_CORRUPT(vformat("%d entries cannot fit in the %s bytes left.", int64_t(file_count), String::num_uint64(left)));
		}
		entries.resize(file_count);
	}
	Vector<uint8_t> path_bytes;
	for (int32_t i = 0; i < file_count; i++) {
		PackDirectoryEntry &entry = entries.write[i];
		const uint32_t path_length = dir_reader->get_32();
		const uint64_t left = pack_bytes_left(dir_reader);
		// The fields after the path need 36 bytes, so with 100 left the path may take up to 64.
		// The first test keeps the subtraction in the second from wrapping.
		if (left < PACK_MIN_ENTRY_SIZE - 4 || path_length > left - (PACK_MIN_ENTRY_SIZE - 4)) {
			PACK_CORRUPT(vformat("entry %d has a path of %d bytes, but only %s bytes are left.", int64_t(i), int64_t(path_length), String::num_uint64(left)));
		}
		path_bytes.resize(path_length);
		if (path_length > 0 && dir_reader->get_buffer(path_bytes.ptrw(), path_length) != path_length) {
			PACK_CORRUPT(vformat("entry %d is cut short.", int64_t(i)));
		}
		if (path_length > 0) {
			const char *chars = reinterpret_cast<const char *>(path_bytes.ptr());
			// The text ends at the first zero byte, which allows for padded paths, or at the
			// stored length when there is none.
			entry.path = String::utf8(chars, int(strnlen(chars, path_length)));
		}
		entry.offset = dir_reader->get_64();
		entry.size = dir_reader->get_64();
		if (dir_reader->get_buffer(entry.md5, 16) != 16) {
			PACK_CORRUPT(vformat("entry %d is cut short.", int64_t(i)));
		}
		entry.flags = dir_reader->get_32();
		// The end-of-file result is let through, because reading the last entry may leave the
		// reader exactly at its end.
		if (dir_reader->get_error() != OK && dir_reader->get_error() != ERR_FILE_EOF) {
			PACK_CORRUPT(vformat("entry %d cannot be read.", int64_t(i)));
		}

		// A removal mark has no data and a loose file keeps its data in the project folder, so
		// neither has a range to check here.
		const bool in_pack = !(entry.flags & PACK_FILE_FLAG_REMOVED) && !(pack_flags & PACK_FLAG_LOOSE_FILES);
		if (in_pack) {
			// The data must lie inside the file, counted without wrapping.
			const uint64_t room = file_length - file_base;
			// With room for 500 bytes and an offset of 480, a plain entry may hold 20. For an
			// encrypted entry only the offset is tested, since its size is the plain length and
			// not the space it takes in the pack.
			if (entry.offset > room || (!(entry.flags & PACK_FILE_FLAG_ENCRYPTED) && entry.size > room - entry.offset)) {
				PACK_CORRUPT(vformat("the data of '%s' (%s bytes at %s) lie beyond its end.", entry.path, String::num_uint64(entry.size), String::num_uint64(entry.offset)));
			}
		}
	}

	const bool loose = pack_flags & PACK_FLAG_LOOSE_FILES;
	for (const PackDirectoryEntry &entry : entries) {
		if (entry.flags & PACK_FILE_FLAG_REMOVED) {
			// Entries apply in directory order. A removal takes out the path whichever pack
			// registered it, and p_replace_files has no say in it.
			PackedData::get_singleton()->remove_path(entry.path);
			continue;
		}
		if (loose && !pack_loose_path_is_safe(PackedData::normalize_path(entry.path))) {
			PRINT_ERROR(vformat("Pack '%s' lists the loose file '%s' outside the project folder; it is skipped.", p_path, entry.path));
			continue;
		}
		// For a loose entry the offset plays no part: FileAccessPack opens the project file and
		// reads from its start.
		PackedData::get_singleton()->add_path(p_path, entry.path, file_base + entry.offset, entry.size, entry.md5, this, p_replace_files, entry.flags & PACK_FILE_FLAG_ENCRYPTED, loose);
	}
	return true;
}

#undef PACK_CORRUPT

Ref<FileAccess> PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	// The constructor opens the container. If that fails the caller still gets an object, but its
	// is_open is false, so a valid reference alone does not prove success.
	return memnew(FileAccessPack(p_path, *p_file));
}

// ---- The project folder as a source ----

bool PackedSourceDirectory::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset, Error *r_error) {
	UNUSED(r_error);
	FAIL_IF_V_MSG(p_offset != 0, false, "Invalid PCK data. Note that loading files with a non-zero offset isn't supported with directories.");
	if (p_path != "res://") {
		return false;
	}
	add_directory(p_path, p_replace_files);
	return true;
}

Ref<FileAccess> PackedSourceDirectory::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	UNUSED(p_file);
	// Goes by the path alone, so the zero offset and size that _add_directory registers are not
	// used for reading.
	Ref<FileAccess> ret = FileAccess::create_for_path(p_path);
	if (ret.is_valid()) {
		ret->reopen(p_path, FileAccess::READ);
	}
	return ret;
}

void PackedSourceDirectory::add_directory(const String &p_path, bool p_replace_files) {
	// Holds the folders from the starting one down to the one being walked, for testing links
	// against.
	Vector<String> chain;
	_add_directory(p_path, p_replace_files, chain);
}

void PackedSourceDirectory::_add_directory(const String &p_path, bool p_replace_files, Vector<String> &r_chain) {
	Ref<DirAccess> da = DirAccess::open(p_path);
	if (da.is_null()) {
		return;
	}
	da->set_include_hidden(true);
	static const uint8_t zero_md5[16] = {};
	for (const String &file : da->get_files()) {
		PackedData::get_singleton()->add_path(p_path, p_path.path_join(file), 0, 0, zero_md5, this, p_replace_files, false, false);
	}
	// Added before the subfolders are looked at, so a link to this very folder is caught too.
	r_chain.push_back(p_path);
	for (const String &sub_dir : da->get_directories()) {
		const String sub_path = p_path.path_join(sub_dir);
		// A link back into the walk would make it endless.
		bool loops = false;
		if (da->is_link(sub_dir)) {
			for (const String &ancestor : r_chain) {
				if (da->is_equivalent(sub_path, ancestor)) {
					PRINT_ERROR(vformat("The folder link '%s' leads back into '%s'; it is skipped.", sub_path, ancestor));
					loops = true;
					break;
				}
			}
		}
		if (!loops) {
			_add_directory(sub_path, p_replace_files, r_chain);
		}
	}
	// Taken off on the way out so that the chain holds ancestors only. Otherwise a link to a
	// finished neighbouring folder would be skipped as a loop.
	r_chain.remove_at(r_chain.size() - 1);
}

// ---- Entries of containers ----

Error FileAccessPackedEntry::resize(int64_t p_length) {
	UNUSED(p_length);
	return ERR_UNAVAILABLE;
}

// Entries are read-only: flushing and storing report an error, and the time, size and attribute
// queries give fixed answers for any path.
void FileAccessPackedEntry::flush() {
	FAIL_ALWAYS();
}

bool FileAccessPackedEntry::store_buffer(const uint8_t *p_src, uint64_t p_length) {
	UNUSED(p_src);
	UNUSED(p_length);
	FAIL_ALWAYS_V(false);
}

bool FileAccessPackedEntry::file_exists(const String &p_name) {
	UNUSED(p_name);
	return false;
}

uint64_t FileAccessPackedEntry::_get_modified_time(const String &p_file) {
	UNUSED(p_file);
	return 0;
}

uint64_t FileAccessPackedEntry::_get_access_time(const String &p_file) {
	UNUSED(p_file);
	return 0;
}

int64_t FileAccessPackedEntry::_get_size(const String &p_file) {
	UNUSED(p_file);
	return -1;
}

uint32_t FileAccessPackedEntry::_get_unix_permissions(const String &p_file) {
	UNUSED(p_file);
	return 0;
}

Error FileAccessPackedEntry::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	UNUSED(p_file);
	UNUSED(p_permissions);
	return FAILED;
}

bool FileAccessPackedEntry::_get_hidden_attribute(const String &p_file) {
	UNUSED(p_file);
	return false;
}

Error FileAccessPackedEntry::_set_hidden_attribute(const String &p_file, bool p_hidden) {
	UNUSED(p_file);
	UNUSED(p_hidden);
	return ERR_UNAVAILABLE;
}

bool FileAccessPackedEntry::_get_read_only_attribute(const String &p_file) {
	UNUSED(p_file);
	return false;
}

Error FileAccessPackedEntry::_set_read_only_attribute(const String &p_file, bool p_ro) {
	UNUSED(p_file);
	UNUSED(p_ro);
	return ERR_UNAVAILABLE;
}

// ---- FileAccessPack ----

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file) :
		file_info(p_file) {
	if (file_info.loose) {
		// Always the registered file under the project folder, whatever form the caller used.
		source_file = FileAccess::open("res://" + PackedData::normalize_path(p_path), READ | BYPASS_PACK);
		base_offset = 0;
	} else {
		source_file = FileAccess::open(file_info.pack, READ | BYPASS_PACK);
		if (source_file.is_valid()) {
			// An encrypted entry needs this seek as well, because the decrypting reader opened
			// below starts at the file's current position.
			source_file->seek(file_info.offset);
			base_offset = file_info.offset;
		}
	}
	FAIL_IF_MSG(source_file.is_null(), vformat("Can't open pack-referenced file '%s'.", file_info.pack));

	if (file_info.encrypted) {
		source_file = _pack_open_decrypting(source_file);
		FAIL_IF_MSG(source_file.is_null(), vformat("Can't open encrypted pack-referenced file '%s'.", file_info.pack));
		// The decrypting reader counts from the start of the plain data, so the pack offset must
		// no longer be added.
		base_offset = 0;
	}
	position = 0;
	eof = false;
}

bool FileAccessPack::is_open() const {
	return source_file.is_valid() && source_file->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	FAIL_IF_MSG(source_file.is_null(), "File must be opened before use.");
	// Standing exactly at the size is not yet end of file. With size 100, seek(100) clears the
	// flag and seek(101) sets it.
	eof = p_position > file_info.size;
	source_file->seek(base_offset + p_position);
	position = p_position;
}

void FileAccessPack::seek_end(int64_t p_position) {
	// On a 100-byte entry, -10 leads to 90, while a positive value lands past the size and sets
	// the end-of-file flag.
	seek(file_info.size + uint64_t(p_position));
}

uint64_t FileAccessPack::get_buffer(uint8_t *p_dst, uint64_t p_length) const {
	FAIL_IF_V_MSG(source_file.is_null(), uint64_t(-1), "File must be opened before use.");
	FAIL_IF_V(!p_dst && p_length > 0, uint64_t(-1));
	if (eof) {
		return 0;
	}
	// Cut to the entry's own size, since other data may follow it in the pack. With size 100 and
	// position 90, asking for 20 gives 10 and sets the end-of-file flag; asking for exactly 10
	// leaves it clear.
	uint64_t to_read = p_length;
	const uint64_t left = position < file_info.size ? file_info.size - position : 0;
	if (to_read > left) {
		eof = true;
		to_read = left;
	}
	if (to_read == 0) {
		return 0;
	}
	// Reads from the container's own position. The constructor, seek and earlier reads keep it at
	// base_offset + position, so nothing else may move source_file.
	const uint64_t read = source_file->get_buffer(p_dst, to_read);
	if (read > to_read) {
		// The container failed; nothing usable was read.
		eof = true;
		return 0;
	}
	if (read < to_read) {
		// A container shorter than its directory says: what was there, then the end.
		eof = true;
	}
	position += read;
	return read;
}

void FileAccessPack::close() {
	// Dropping the reference is what makes is_open false. Seeking or reading afterwards reports an
	// error.
	source_file = Ref<FileAccess>();
}

// A reader is bound to its record when it is constructed. This call reports an error and leaves
// the current source as it was.
Error FileAccessPack::reopen(const String &p_path, int p_mode_flags) {
	return open_internal(p_path, p_mode_flags);
}

Error FileAccessPack::open_internal(const String &p_path, int p_mode_flags) {
	UNUSED(p_path);
	UNUSED(p_mode_flags);
	FAIL_ALWAYS_V_MSG(ERR_UNAVAILABLE, "Can't open pack-referenced file.");
}

// ---- DirAccessPack ----

DirAccessPack::DirAccessPack() {
	PackedData *packs = PackedData::get_singleton();
	// Without a registry there is no tree: listings are empty and lookups fail.
	current = packs ? packs->get_root() : nullptr;
}

Error DirAccessPack::list_dir_begin() {
	// The names are gathered once here and get_next uses them up, so a second pass needs a new
	// call.
	list_dirs.clear();
	list_files.clear();
	if (!current) {
		return OK;
	}
	for (const auto &E : current->subdirs) {
		list_dirs.push_back(E.key);
	}
	for (const String &name : current->files) {
		list_files.push_back(name);
	}
	return OK;
}

String DirAccessPack::get_next() {
	if (!list_dirs.is_empty()) {
		// Describes the name being returned, so ask about it before the next call. Folders come
		// before files, and an empty string ends the listing.
		entry_is_dir = true;
		const String name = list_dirs.front()->get();
		list_dirs.pop_front();
		return name;
	}
	if (!list_files.is_empty()) {
		entry_is_dir = false;
		const String name = list_files.front()->get();
		list_files.pop_front();
		return name;
	}
	return String();
}

void DirAccessPack::list_dir_end() {
	list_dirs.clear();
	list_files.clear();
}

String DirAccessPack::get_drive(int p_drive) {
	UNUSED(p_drive);
	return String();
}

PackedData::PackedDir *DirAccessPack::_find_dir(const String &p_dir) const {
	if (!current) {
		return nullptr;
	}
	String path = p_dir.replace("\\", "/");
	// A bare ".." gives the parent directly. At the root that is null, so change_dir fails there;
	// in longer paths the loop below stays at the root instead.
	if (path == "..") {
		return current->parent;
	}
	bool absolute = false;
	if (path.begins_with("res://")) {
		absolute = true;
		path = path.substr(6);
	}
	path = path.simplify_path();
	if (path.is_empty()) {
		path = ".";
	}

	PackedData::PackedDir *root = current;
	// The root is the one folder without a parent, so climbing finds it without asking the
	// registry.
	while (root->parent) {
		root = root->parent;
	}
	PackedData::PackedDir *dir = absolute ? root : current;
	if (path.begins_with("/")) {
		path = path.substr(1);
		dir = root;
	}
	for (const String &piece : path.split("/", false)) {
		if (piece == ".") {
			continue;
		}
		if (piece == "..") {
			if (dir->parent) {
				dir = dir->parent;
			}
			continue;
		}
		PackedData::PackedDir *const *child = dir->subdirs.getptr(piece);
		if (!child) {
			return nullptr;
		}
		dir = *child;
	}
	return dir;
}

Error DirAccessPack::change_dir(String p_dir) {
	PackedData::PackedDir *dir = _find_dir(p_dir);
	if (!dir) {
		return ERR_INVALID_PARAMETER;
	}
	// Changed only once the whole path has been found, so a failed call leaves the current folder
	// as it was.
	current = dir;
	return OK;
}

String DirAccessPack::get_current_dir(bool p_include_drive) const {
	UNUSED(p_include_drive);
	String path;
	for (const PackedData::PackedDir *dir = current; dir && dir->parent; dir = dir->parent) {
		path = path.is_empty() ? dir->name : dir->name + "/" + path;
	}
	return "res://" + path;
}

bool DirAccessPack::file_exists(String p_file) {
	p_file = p_file.replace("\\", "/");
	const int slash = p_file.rfind("/");
	// "res://name" keeps its root as the directory part.
	const String dir_part = slash < 0 ? String(".") : (p_file.substr(0, slash + 1) == "res://" ? String("res://") : p_file.substr(0, slash));
	const PackedData::PackedDir *dir = _find_dir(dir_part.is_empty() ? String("/") : dir_part);
	return dir && dir->files.has(p_file.get_file());
}

bool DirAccessPack::dir_exists(String p_dir) {
	return _find_dir(p_dir) != nullptr;
}

bool DirAccessPack::is_link(String p_file) {
	UNUSED(p_file);
	return false;
}

Error DirAccessPack::create_link(String p_source, String p_target) {
	UNUSED(p_source);
	UNUSED(p_target);
	return FAILED;
}

bool DirAccessPack::is_bundle(const String &p_file) const {
	UNUSED(p_file);
	return false;
}

// The tree changes only through the registry, so making, renaming and removing are refused here.
Error DirAccessPack::make_dir(String p_dir) {
	UNUSED(p_dir);
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::rename(String p_from, String p_to) {
	UNUSED(p_from);
	UNUSED(p_to);
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::remove(String p_name) {
	UNUSED(p_name);
	return ERR_UNAVAILABLE;
}
