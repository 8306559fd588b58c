// In-place rewrites of binary resource files: a new UID in the header (set_uid) and new paths
// for external references (rename_dependencies). Both copy the file into a temporary file beside
// it, patching as they go, and move the copy over the file only once it is whole.

#include "core/io/resource_format_binary.h"

#include "core/io/dir_access.h"
#include "core/io/file_access_compressed.h"
#include "core/io/resource_settings.h"
#include "core/io/resource_uid.h"

namespace {

// Reads a file being rewritten with every length checked against the bytes left, and writes the
// copy. A failed check leaves `bad` set; the callers then give up before the swap.
struct BinaryRewrite {
	Ref<FileAccess> f;
	Ref<FileAccess> fw;
	uint64_t length = 0;
	bool bad = false;

	bool has(uint64_t p_bytes) {
		const uint64_t pos = f->get_position();
		if (pos > length || length - pos < p_bytes) {
			bad = true;
			return false;
		}
		return true;
	}
	uint32_t u32() { return has(4) ? f->get_32() : 0; }
	uint64_t u64() { return has(8) ? f->get_64() : 0; }
	String string() {
		const uint32_t len = u32();
		if ((len & 0x80000000u) || !has(len)) {
			bad = true;
			return String();
		}
		if (len == 0) {
			return String();
		}
		Vector<uint8_t> buffer;
		buffer.resize(len);
		f->get_buffer(buffer.ptrw(), len);
		uint32_t end = 0;
		while (end < len && buffer[end] != 0) {
			end++;
		}
		return String::utf8(reinterpret_cast<const char *>(buffer.ptr()), int(end));
	}
	void copy_string() { ResourceFormatSaverBinaryInstance::write_length_string(fw, string()); }
	void copy_rest() {
		uint8_t buffer[65536];
		while (true) {
			const uint64_t got = f->get_buffer(buffer, sizeof(buffer));
			if (got == 0) {
				break;
			}
			fw->store_buffer(buffer, got);
		}
	}
	// Copies the two byte-order words and switches both files to the order they give.
	void copy_byte_order() {
		const uint32_t big_endian = u32();
		const uint32_t wide_reals = u32();
		f->set_big_endian(big_endian != 0);
		fw->store_32(big_endian ? 1 : 0);
		fw->store_32(wide_reals ? 1 : 0);
		fw->set_big_endian(big_endian != 0);
	}
};

Ref<FileAccess> binary_rewrite_open_compressed_writer(const String &p_path, Error &r_err) {
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("RSCC", Compression::MODE_ZSTD, 4096);
	r_err = fac->open_internal(p_path, FileAccess::WRITE);
	return r_err == OK ? Ref<FileAccess>(fac) : Ref<FileAccess>();
}

// The compressed view of a reader positioned after "RSCC".
Ref<FileAccess> binary_rewrite_open_compressed_reader(const Ref<FileAccess> &p_base, Error &r_err) {
	Ref<FileAccessCompressed> fac;
	fac.instantiate();
	fac->configure("RSCC");
	r_err = fac->open_after_magic(p_base);
	return r_err == OK ? Ref<FileAccess>(fac) : Ref<FileAccess>();
}

// Closes the copy and moves it over the file; a failed write removes the copy.
Error binary_rewrite_finish(BinaryRewrite &p_rw, const String &p_path, const String &p_temp_path) {
	p_rw.f = Ref<FileAccess>();
	const Error write_error = p_rw.fw->get_error();
	p_rw.fw->close();
	p_rw.fw = Ref<FileAccess>();
	if (p_rw.bad || (write_error != OK && write_error != ERR_FILE_EOF)) {
		DirAccess::remove_absolute(p_temp_path);
		return p_rw.bad ? ERR_FILE_CORRUPT : ERR_CANT_CREATE;
	}
	// One rename replaces the file: there is never a moment without it.
	return DirAccess::rename_absolute(p_temp_path, p_path);
}

bool binary_rewrite_version_too_new(uint32_t p_major, uint32_t p_format) {
	return p_format > ResourceLoaderBinary::BINARY_FORMAT_VERSION || p_major > 4;
}

String binary_rewrite_version_message(const String &p_path, uint32_t p_format, uint32_t p_major, uint32_t p_minor) {
	return vformat("File '%s' can't be loaded, as it uses a format version (%d) or engine version (%d.%d) which are not supported by your engine version (%s).", p_path, int64_t(p_format), int64_t(p_major), int64_t(p_minor), "4.5");
}

// Reads the magic of the opened file and opens the temporary copy "<path>.<p_suffix>" in the same
// form: a compressed file gets a decompressing reader in r_file and a compressing writer, a plain
// one the magic written again. ERR_FILE_UNRECOGNIZED (not reported here) for any other magic.
Error binary_rewrite_open_pair(Ref<FileAccess> &r_file, const String &p_path, const char *p_suffix, Ref<FileAccess> &r_writer) {
	const String temp_path = p_path + "." + p_suffix;
	uint8_t magic[4] = {};
	r_file->get_buffer(magic, 4);
	if (memcmp(magic, "RSCC", 4) == 0) {
		Error err = OK;
		r_file = binary_rewrite_open_compressed_reader(r_file, err);
		FAIL_IF_V_MSG(err != OK, err, vformat("Cannot open file '%s'.", p_path));
		r_writer = binary_rewrite_open_compressed_writer(temp_path, err);
		FAIL_IF_V_MSG(err, ERR_FILE_CORRUPT, vformat("Cannot create file '%s.%s'.", p_path, p_suffix));
		return OK;
	}
	if (memcmp(magic, "RSRC", 4) == 0) {
		r_writer = FileAccess::open(temp_path, FileAccess::WRITE);
		FAIL_IF_V_MSG(r_writer.is_null(), ERR_CANT_CREATE, vformat("Cannot create file '%s.%s'.", p_path, p_suffix));
		r_writer->store_buffer(magic, 4);
		return OK;
	}
	return ERR_FILE_UNRECOGNIZED;
}

} // namespace

Error ResourceFormatSaverBinaryInstance::set_uid(const String &p_path, int64_t p_uid) {
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF_V_MSG(f.is_null(), ERR_CANT_OPEN, vformat("Cannot open file '%s'.", p_path));
	target_folder = p_path.get_base_dir();
	const String temp_path = p_path + ".uidren";

	BinaryRewrite rw;
	Ref<FileAccess> fw;
	const Error open_err = binary_rewrite_open_pair(f, p_path, "uidren", fw);
	if (open_err != OK) {
		return open_err;
	}
	rw.f = f;
	rw.fw = fw;
	rw.length = f->get_length();
	rw.copy_byte_order();
	write_big_endian = f->is_big_endian();

	const uint32_t ver_major = rw.u32();
	const uint32_t ver_minor = rw.u32();
	const uint32_t ver_format = rw.u32();
	if (ver_format == 0) {
		rw.fw->close();
		DirAccess::remove_absolute(temp_path);
		PRINT_WARNING(vformat("This file is old, so it does not support UIDs, opening and resaving '%s'.", p_path));
		return ERR_UNAVAILABLE;
	}
	if (binary_rewrite_version_too_new(ver_major, ver_format)) {
		rw.fw->close();
		DirAccess::remove_absolute(temp_path);
		FAIL_ALWAYS_V_MSG(ERR_FILE_UNRECOGNIZED, binary_rewrite_version_message(p_path, ver_format, ver_major, ver_minor));
	}
	fw->store_32(ver_major);
	fw->store_32(ver_minor);
	fw->store_32(ver_format);
	rw.copy_string();
	fw->store_64(rw.u64());

	const uint32_t flags = rw.u32();
	if (flags & ResourceLoaderBinary::HEADER_FLAG_UIDS) {
		rw.u64();
	}
	fw->store_32(flags | ResourceLoaderBinary::HEADER_FLAG_UIDS);
	fw->store_64(uint64_t(p_uid));
	if (flags & ResourceLoaderBinary::HEADER_FLAG_SCRIPT_CLASS) {
		rw.copy_string();
	}
	// A file without UIDs has external entries without them; the header flag would make the
	// loader read a UID in each, so such a file with external entries is not rewritten.
	if (!(flags & ResourceLoaderBinary::HEADER_FLAG_UIDS)) {
		for (int i = 0; i < ResourceLoaderBinary::HEADER_RESERVED_WORDS; i++) {
			fw->store_32(rw.u32());
		}
		const uint32_t string_count = rw.u32();
		fw->store_32(string_count);
		for (uint32_t i = 0; i < string_count && !rw.bad; i++) {
			rw.copy_string();
		}
		const uint32_t external_count = rw.u32();
		if (external_count > 0) {
			rw.fw->close();
			DirAccess::remove_absolute(temp_path);
			FAIL_ALWAYS_V_MSG(ERR_UNAVAILABLE, vformat("'%s' has external resources stored without UIDs; resave it to give it a UID.", p_path));
		}
		fw->store_32(external_count);
	}
	rw.copy_rest();
	return binary_rewrite_finish(rw, p_path, temp_path);
}

Error ResourceFormatLoaderBinary::rename_dependencies(const String &p_path, const HashMap<String, String> &p_map) {
	Ref<FileAccess> f = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF_V_MSG(f.is_null(), ERR_CANT_OPEN, vformat("Cannot open file '%s'.", p_path));
	const String folder = p_path.get_base_dir();
	const String temp_path = p_path + ".depren";

	BinaryRewrite rw;
	Ref<FileAccess> fw;
	const Error open_err = binary_rewrite_open_pair(f, p_path, "depren", fw);
	FAIL_IF_V_MSG(open_err == ERR_FILE_UNRECOGNIZED, open_err, vformat("Unrecognized binary resource file '%s'.", p_path));
	if (open_err != OK) {
		return open_err;
	}
	rw.f = f;
	rw.fw = fw;
	rw.length = f->get_length();
	rw.copy_byte_order();

	const uint32_t ver_major = rw.u32();
	const uint32_t ver_minor = rw.u32();
	const uint32_t ver_format = rw.u32();
	if (ver_format == 0) {
		// Files of the first layout are loaded and saved whole with the new paths.
		rw.fw->close();
		DirAccess::remove_absolute(temp_path);
		PRINT_WARNING(vformat("This file is old, so it can't refactor dependencies, opening and resaving '%s'.", p_path));
		Error err = OK;
		f = FileAccess::open(p_path, FileAccess::READ, &err);
		FAIL_IF_V_MSG(err != OK, ERR_FILE_CANT_OPEN, vformat("Cannot open file '%s'.", p_path));
		ResourceLoaderBinary loader;
		loader.file_local_path = ResourceSettings::localize_path(p_path);
		loader.cache_base_path = loader.file_local_path;
		loader.path_remaps = p_map;
		loader.open(f);
		err = loader.load();
		FAIL_IF_V(err != OK, ERR_FILE_CORRUPT);
		const Ref<Resource> res = loader.main_resource;
		FAIL_IF_V(res.is_null(), ERR_FILE_CORRUPT);
		FAIL_IF_V(ResourceFormatSaverBinary::singleton == nullptr, ERR_UNAVAILABLE);
		return ResourceFormatSaverBinary::singleton->save(res, p_path);
	}
	if (binary_rewrite_version_too_new(ver_major, ver_format)) {
		rw.fw->close();
		DirAccess::remove_absolute(temp_path);
		FAIL_ALWAYS_V_MSG(ERR_FILE_UNRECOGNIZED, binary_rewrite_version_message(p_path, ver_format, ver_major, ver_minor));
	}
	fw->store_32(ver_major);
	fw->store_32(ver_minor);
	fw->store_32(ver_format);
	rw.copy_string();

	const uint64_t metadata_position = f->get_position();
	const uint64_t metadata_offset = rw.u64();
	fw->store_64(0);
	const uint32_t flags = rw.u32();
	fw->store_32(flags);
	const bool uids = flags & ResourceLoaderBinary::HEADER_FLAG_UIDS;
	if (uids) {
		fw->store_64(rw.u64());
	}
	if (flags & ResourceLoaderBinary::HEADER_FLAG_SCRIPT_CLASS) {
		rw.copy_string();
	}
	for (int i = 0; i < ResourceLoaderBinary::HEADER_RESERVED_WORDS; i++) {
		rw.u32();
		fw->store_32(0);
	}

	const uint32_t string_count = rw.u32();
	fw->store_32(string_count);
	for (uint32_t i = 0; i < string_count && !rw.bad; i++) {
		rw.copy_string();
	}

	const uint32_t external_count = rw.u32();
	fw->store_32(external_count);
	ResourceUID *uid_table = ResourceUID::get_singleton();
	for (uint32_t i = 0; i < external_count && !rw.bad; i++) {
		const String type = rw.string();
		String path = rw.string();
		if (uids) {
			const int64_t uid = int64_t(rw.u64());
			if (uid != ResourceUID::INVALID_ID && uid_table && uid_table->has_id(uid)) {
				path = uid_table->get_id_path(uid);
			}
		}
		const bool relative = !path.contains("://") && path.is_relative_path();
		String full_path = relative ? folder.path_join(path).simplify_path() : path;
		if (const String *renamed = p_map.getptr(full_path)) {
			full_path = *renamed;
		}
		ResourceFormatSaverBinaryInstance::write_length_string(fw, type);
		ResourceFormatSaverBinaryInstance::write_length_string(fw, relative ? folder.path_to_file(full_path) : full_path);
		if (uids) {
			fw->store_64(uint64_t(ResourceSaver::get_resource_id_for_path(full_path, false)));
		}
	}

	const int64_t growth = int64_t(fw->get_position()) - int64_t(f->get_position());
	const uint32_t internal_count = rw.u32();
	fw->store_32(internal_count);
	for (uint32_t i = 0; i < internal_count && !rw.bad; i++) {
		rw.copy_string();
		fw->store_64(uint64_t(int64_t(rw.u64()) + growth));
	}
	rw.copy_rest();
	// The import-metadata offset moves with the content behind it.
	fw->seek(metadata_position);
	fw->store_64(metadata_offset == 0 ? 0 : uint64_t(int64_t(metadata_offset) + growth));
	return binary_rewrite_finish(rw, p_path, temp_path);
}
