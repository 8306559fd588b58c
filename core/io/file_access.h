#pragma once

// FileAccess: the one way the engine reads and writes files. Back ends (the POSIX file and pipe
// ones in drivers/unix) supply the raw operations; this class chooses the back end from the
// path ("res://" resources, "user://" user data, "pipe://" named pipes, anything else the plain
// file system), maps the virtual prefixes to real folders (never above them) and builds typed
// little- or big-endian input and output, text lines, CSV records, Pascal strings, whole-file
// helpers, hashes and temporary files on the raw operations.
// Held through Ref<FileAccess>. One object is used by one thread at a time; the create table
// is filled once at start-up, before other threads open files.

#include "core/errors/error_list.h"
#include "core/math/math_defs.h"
#include "core/object/enum_cast.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

class Variant;

class FileAccess : public RefCounted {
	NMCLASS(FileAccess, RefCounted);

public:
	enum AccessType : int32_t {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_PIPE,
		ACCESS_MAX,
	};

	enum ModeFlags : int32_t {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
		// Internal: a read that skips the pack registry. Removed before the back end sees it.
		BYPASS_PACK = 16,
	};

	enum CompressionMode : int32_t {
		COMPRESSION_FASTLZ = 0,
		COMPRESSION_DEFLATE = 1,
		COMPRESSION_ZSTD = 2,
		COMPRESSION_GZIP = 3,
		COMPRESSION_BROTLI = 4,
	};

	enum UnixPermissionFlags : int32_t {
		UNIX_EXECUTE_OTHER = 0x001,
		UNIX_WRITE_OTHER = 0x002,
		UNIX_READ_OTHER = 0x004,
		UNIX_EXECUTE_GROUP = 0x008,
		UNIX_WRITE_GROUP = 0x010,
		UNIX_READ_GROUP = 0x020,
		UNIX_EXECUTE_OWNER = 0x040,
		UNIX_WRITE_OWNER = 0x080,
		UNIX_READ_OWNER = 0x100,
		UNIX_RESTRICTED_DELETE = 0x200,
		UNIX_SET_GROUP_ID = 0x400,
		UNIX_SET_USER_ID = 0x800,
	};

	typedef Ref<FileAccess> (*CreateFunc)();

	/// When true, a back end that can writes a plain WRITE open to a temporary sibling and
	/// moves it over the target at close (read once per open).
	static inline bool backup_save = false;
	/// Told the target path when a back end cannot move a finished save over its target; null
	/// unless set (the editor sets it to warn the user).
	static inline void (*close_fail_notify)(const String &p_path) = nullptr;

	/// A new, unopened object of the back end registered for the type; null when none is.
	static Ref<FileAccess> create(AccessType p_access);
	/// `create` with the type the path's prefix chooses.
	static Ref<FileAccess> create_for_path(const String &p_path);
	/// The type a path's prefix chooses ("res://", "uid://", "user://", "pipe://", or none).
	static AccessType get_access_type_for_path(const String &p_path);
	static CreateFunc get_create_func(AccessType p_access);
	/// An open object, or null; `r_error` (optional) receives the back end's result.
	static Ref<FileAccess> open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	/// The script form of `open`: the result goes to this thread's open error.
	static Ref<FileAccess> _open(const String &p_path, ModeFlags p_mode_flags);
	/// This thread's result of its last script-level open.
	static Error get_open_error();
	/// A new empty file with a unique name in the system's temporary folder, created
	/// exclusively, then opened with the mode. Removed when the object goes unless `p_keep`.
	static Ref<FileAccess> create_temp(int p_mode_flags, const String &p_prefix = String(), const String &p_extension = String(), bool p_keep = false, Error *r_error = nullptr);
	static Ref<FileAccess> _create_temp(int p_mode_flags, const String &p_prefix = String(), const String &p_extension = String(), bool p_keep = false);

	/// Whether a regular file exists at the path.
	static bool exists(const String &p_path);
	static uint64_t get_modified_time(const String &p_file);
	static uint64_t get_access_time(const String &p_file);
	/// Bytes, -1 when unknown.
	static int64_t get_size(const String &p_file);
	/// POSIX permission bits of a file (0 when unknown).
	static uint32_t get_unix_permissions(const String &p_file);
	static Error set_unix_permissions(const String &p_file, uint32_t p_permissions);
	static bool get_hidden_attribute(const String &p_file);
	static Error set_hidden_attribute(const String &p_file, bool p_hidden);
	static bool get_read_only_attribute(const String &p_file);
	static Error set_read_only_attribute(const String &p_file, bool p_ro);

	/// The whole file; empty (reported when no `r_error` is given) when it cannot be opened.
	static Vector<uint8_t> get_file_as_bytes(const String &p_path, Error *r_error = nullptr);
	/// The whole file decoded as UTF-8.
	static String get_file_as_string(const String &p_path, Error *r_error = nullptr);
	static Vector<uint8_t> _get_file_as_bytes(const String &p_path);
	static String _get_file_as_string(const String &p_path);
	/// Lowercase hexadecimal digests of a file; empty when it cannot be opened.
	static String get_md5(const String &p_path);
	static String get_sha256(const String &p_path);

	/// Registers the back end T for an access type (done once by the platform at start-up).
	template <typename T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}

	// ---- Raw operations, supplied by the back end ----

	virtual bool is_open() const = 0;
	/// The path as passed to open.
	virtual String get_path() const { return String(); }
	/// The operating-system path in use.
	virtual String get_path_absolute() const { return String(); }
	virtual void seek(uint64_t p_position) = 0;
	/// Seeks relative to the end (`p_position` <= 0).
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_length() const = 0;
	/// Whether a read has run past the end.
	virtual bool eof_reached() const = 0;
	/// Reads up to `p_length` bytes; returns the count read (uint64_t(-1) on failure).
	virtual uint64_t get_buffer(uint8_t *p_dst, uint64_t p_length) const = 0;
	/// The object's last error.
	virtual Error get_error() const = 0;
	/// Truncates or extends the open file.
	virtual Error resize(int64_t p_length) = 0;
	virtual void flush() = 0;
	/// Writes `p_length` bytes; true when every byte was written.
	virtual bool store_buffer(const uint8_t *p_src, uint64_t p_length) = 0;
	virtual void close() = 0;
	/// Whether a regular file exists under the name.
	virtual bool file_exists(const String &p_name) = 0;
	/// Opens this same object again on a path.
	virtual Error reopen(const String &p_path, int p_mode_flags);

	// ---- Typed input and output, in the object's byte order ----

	void set_big_endian(bool p_big_endian) { big_endian = p_big_endian; }
	bool is_big_endian() const { return big_endian; }
	/// When true, `get_real` reads a 64-bit double.
	void set_reals_are_double(bool p_double) { reals_are_double = p_double; }

	uint8_t get_8() const;
	uint16_t get_16() const;
	uint32_t get_32() const;
	uint64_t get_64() const;
	float get_half() const;
	float get_float() const;
	double get_double() const;
	real_t get_real() const;

	bool store_8(uint8_t p_value);
	bool store_16(uint16_t p_value);
	bool store_32(uint32_t p_value);
	bool store_64(uint64_t p_value);
	/// Binary16, truncated; magnitudes below 2^-14 become +0.
	bool store_half(float p_value);
	bool store_float(float p_value);
	bool store_double(double p_value);
	/// Always a 32-bit float.
	bool store_real(real_t p_value);

	/// Reads up to `p_length` bytes into a new array (empty on a bad length).
	Vector<uint8_t> get_buffer(int64_t p_length) const;
	bool store_buffer(const Vector<uint8_t> &p_buffer);

	// ---- Text ----

	/// The next line without its end; CR bytes are dropped, a NUL ends the line.
	virtual String get_line() const;
	/// The next run of bytes above the space character.
	virtual String get_token() const;
	/// The next CSV record (a quoted field may span lines).
	virtual Vector<String> get_csv_line(const String &p_delim = ",") const;
	/// The whole file as UTF-8 text, keeping the position.
	String get_as_text(bool p_skip_cr = false) const;
	/// The rest of the file decoded as UTF-8.
	virtual String get_as_utf8_string(bool p_skip_cr = false) const;
	/// Writes the text as UTF-8, without a terminator; true when every byte was written.
	virtual bool store_string(const String &p_string);
	/// The text and an LF.
	virtual bool store_line(const String &p_line);
	virtual bool store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");
	/// A 32-bit byte count, then the UTF-8 bytes.
	virtual bool store_pascal_string(const String &p_string);
	/// A string written by `store_pascal_string`; a count beyond the bytes left is refused with
	/// ERR_FILE_CORRUPT (see `get_error`).
	virtual String get_pascal_string();

	// ---- Values ----

	/// The next value written by `store_var`; nil (reported) when its bytes are short or do not
	/// decode. A byte count beyond the bytes left is refused with ERR_FILE_CORRUPT. Objects come
	/// back whole only with `p_allow_objects`.
	Variant get_var(bool p_allow_objects = false) const;
	/// A 32-bit byte count in the object's byte order, then the value's byte encoding.
	bool store_var(const Variant &p_var, bool p_full_objects = false);

	~FileAccess() override;

protected:
	/// The script interface: methods, the "big_endian" property (file_access_bind.cpp).
	static void _bind_methods();
	/// The forms kept for scripts written against the older signatures.
	static void _bind_compatibility_methods();
	// The older forms of the writes and of "open_encrypted", which returned nothing.
	void _store_8_compat(uint8_t p_value) { store_8(p_value); }
	void _store_16_compat(uint16_t p_value) { store_16(p_value); }
	void _store_32_compat(uint32_t p_value) { store_32(p_value); }
	void _store_64_compat(uint64_t p_value) { store_64(p_value); }
	void _store_half_compat(float p_value) { store_half(p_value); }
	void _store_float_compat(float p_value) { store_float(p_value); }
	void _store_double_compat(double p_value) { store_double(p_value); }
	void _store_real_compat(real_t p_value) { store_real(p_value); }
	void _store_buffer_compat(const Vector<uint8_t> &p_buffer) { store_buffer(p_buffer); }
	void _store_line_compat(const String &p_line) { store_line(p_line); }
	void _store_csv_line_compat(const Vector<String> &p_values, const String &p_delim = ",") { store_csv_line(p_values, p_delim); }
	void _store_string_compat(const String &p_string) { store_string(p_string); }
	void _store_var_compat(const Variant &p_var, bool p_full_objects = false);
	void _store_pascal_string_compat(const String &p_string) { store_pascal_string(p_string); }

	/// Maps "res://" and "user://" to real folders by the object's access type. A path that
	/// climbs above its root is refused: the result is empty and the refusal reported.
	virtual String fix_path(const String &p_path) const;
	virtual Error open_internal(const String &p_path, int p_mode_flags) = 0;
	virtual uint64_t _get_modified_time(const String &p_file) = 0;
	virtual uint64_t _get_access_time(const String &p_file) = 0;
	virtual int64_t _get_size(const String &p_file) = 0;
	virtual uint32_t _get_unix_permissions(const String &p_file) = 0;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) = 0;
	virtual bool _get_hidden_attribute(const String &p_file) = 0;
	virtual Error _set_hidden_attribute(const String &p_file, bool p_hidden) = 0;
	virtual bool _get_read_only_attribute(const String &p_file) = 0;
	virtual Error _set_read_only_attribute(const String &p_file, bool p_ro) = 0;
	virtual void _set_access_type(AccessType p_access);
	/// Creates an empty file at the path only if nothing (not even a link) is there yet:
	/// ERR_ALREADY_EXISTS when something is. The base answers ERR_UNAVAILABLE.
	virtual Error _create_exclusive(const String &p_path);

	AccessType get_access_type() const { return access_type; }

	/// Whether the object is a stream whose length is only what is waiting (a pipe); lengths
	/// read from it cannot be checked against the bytes left.
	virtual bool _is_stream() const { return false; }
	/// Records ERR_FILE_CORRUPT for `get_error`: a length read from the file did not fit.
	virtual void _set_corrupt() const {}
	/// Reads a block whose byte count came from the file: refused (reported, ERR_FILE_CORRUPT)
	/// when the count exceeds the bytes left; on a stream it grows with the bytes that arrive,
	/// so a hostile count never allocates more than what was sent. False on a short read.
	bool _read_counted(uint32_t p_count, Vector<uint8_t> &r_data, const char *p_what) const;

	bool big_endian = false;
	bool reals_are_double = false;

private:
	template <typename T>
	static Ref<FileAccess> _create_builtin() {
		return memnew(T);
	}

	static inline CreateFunc create_func[ACCESS_MAX] = {};
	static thread_local Error last_file_open_error;

	AccessType access_type = ACCESS_FILESYSTEM;
	bool is_temp_file = false;
	bool keep_temp_after_use = false;
	String temp_path;
};

VARIANT_ENUM_CAST(FileAccess::ModeFlags);
VARIANT_ENUM_CAST(FileAccess::CompressionMode);
VARIANT_BITFIELD_CAST(FileAccess::UnixPermissionFlags);

/// Maps a path of a virtual world ("res://", "user://") onto its real root: the part after the
/// scheme is simplified, and a path that climbs above the root is refused (false, reported).
/// `r_path` is the root joined with the rest, or the rest alone when the root is empty.
bool map_virtual_path(const String &p_path, const String &p_scheme, const String &p_root, String &r_path);

/// The unique part of a temporary name: the local date and time as fourteen digits, the tick
/// count in microseconds, and the counter when it is above 0.
String make_temp_name_stamp(uint64_t p_counter);
