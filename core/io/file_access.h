#pragma once

// FileAccess: the one way the engine reads and writes files. Back ends (the POSIX one in
// drivers/unix) supply the raw operations; this class chooses the back end from the path
// ("res://" resources, "user://" user data, anything else the plain file system), maps the
// virtual prefixes to real folders and builds the whole-file helpers on the raw operations.
// Held through Ref<FileAccess>. One object is used by one thread at a time; the create table
// is filled once at start-up, before other threads open files.

#include "core/errors/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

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

	typedef Ref<FileAccess> (*CreateFunc)();

	/// A new, unopened object of the back end registered for the type; null when none is.
	static Ref<FileAccess> create(AccessType p_access);
	/// `create` with the type the path's prefix chooses.
	static Ref<FileAccess> create_for_path(const String &p_path);
	/// The type a path's prefix chooses ("res://", "uid://", "user://", "pipe://", or none).
	static AccessType get_access_type_for_path(const String &p_path);
	/// An open object, or null; `r_error` (optional) receives the back end's result.
	static Ref<FileAccess> open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	/// Whether a regular file exists at the path.
	static bool exists(const String &p_path);
	/// The whole file; empty (reported when no `r_error` is given) when it cannot be opened.
	static Vector<uint8_t> get_file_as_bytes(const String &p_path, Error *r_error = nullptr);
	/// The whole file decoded as UTF-8.
	static String get_file_as_string(const String &p_path, Error *r_error = nullptr);
	/// POSIX permission bits of a file (0 when unknown).
	static uint32_t get_unix_permissions(const String &p_file);
	static Error set_unix_permissions(const String &p_file, uint32_t p_permissions);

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
	/// Reads up to `p_length` bytes; returns the count read.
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

	// ---- Built on the raw operations ----

	uint8_t get_8() const;
	bool store_8(uint8_t p_value);
	/// Reads up to `p_length` bytes into a new array (empty on a bad length).
	Vector<uint8_t> get_buffer(int64_t p_length) const;
	bool store_buffer(const Vector<uint8_t> &p_buffer);
	/// Writes the text as UTF-8, without a terminator; true when every byte was written.
	virtual bool store_string(const String &p_string);
	/// The rest of the file decoded as UTF-8.
	String get_as_utf8_string(bool p_skip_cr = false) const;

	~FileAccess() override {}

protected:
	/// Maps "res://" and "user://" to real folders by the object's access type.
	virtual String fix_path(const String &p_path) const;
	virtual Error open_internal(const String &p_path, int p_mode_flags) = 0;
	virtual uint32_t _get_unix_permissions(const String &p_file) = 0;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) = 0;
	virtual void _set_access_type(AccessType p_access);

	AccessType get_access_type() const { return access_type; }

private:
	template <typename T>
	static Ref<FileAccess> _create_builtin() {
		return memnew(T);
	}

	static inline CreateFunc create_func[ACCESS_MAX] = {};

	AccessType access_type = ACCESS_FILESYSTEM;
};
