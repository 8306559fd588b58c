#pragma once

// DirAccess: the engine's view of a directory tree, bound to one of three worlds by its access
// type: resources ("res://"), user data ("user://") or the plain file system. Back ends (the
// POSIX one in drivers/unix) supply listing, moving, making and removing; this class chooses
// the back end from the path, resolves the prefixes (never above their root) and builds
// recursive make and erase, file copy, filtered listing and temporary directories.
// Held through Ref<DirAccess>. One object is used by one thread at a time; the create table is
// filled once at start-up.

#include "core/errors/error_list.h"
#include "core/object/ref_counted.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

class DirAccess : public RefCounted {
	NMCLASS(DirAccess, RefCounted);

public:
	enum AccessType : int32_t {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX,
	};

	typedef Ref<DirAccess> (*CreateFunc)();

	/// A new object of the back end registered for the type, moved to "res://" or "user://"
	/// for those types; null when no back end is registered.
	static Ref<DirAccess> create(AccessType p_access);
	/// `create` with the type the path's prefix chooses.
	static Ref<DirAccess> create_for_path(const String &p_path);
	/// An object positioned at the path, or null; `r_error` (optional) receives the result of
	/// moving there.
	static Ref<DirAccess> open(const String &p_path, Error *r_error = nullptr);
	/// Whether a directory can be entered at the path.
	static bool exists(const String &p_path);
	static Error make_dir_absolute(const String &p_dir);
	static Error make_dir_recursive_absolute(const String &p_dir);
	static bool dir_exists_absolute(const String &p_dir);
	static Error remove_absolute(const String &p_path);
	/// The script form of `open`: the result goes to this thread's open error.
	static Ref<DirAccess> _open(const String &p_path);
	/// This thread's result of its last script-level open or temporary directory.
	static Error get_open_error();
	/// A new directory with a unique name in the system's temporary folder, created
	/// exclusively and readable by the owner only, and an object in it. The directory and its
	/// contents go with the object unless `p_keep`.
	static Ref<DirAccess> create_temp(const String &p_prefix = String(), bool p_keep = false, Error *r_error = nullptr);
	static Ref<DirAccess> _create_temp(const String &p_prefix = String(), bool p_keep = false);
	/// Copy and rename between any two paths ("res://" and "user://" resolved first).
	static Error copy_absolute(const String &p_from, const String &p_to, int p_chmod_flags = -1);
	static Error rename_absolute(const String &p_from, const String &p_to);
	static int _get_drive_count();
	static String get_drive_name(int p_idx);
	/// Sorted names of the files (or directories) at a path; empty (reported) when it cannot
	/// be opened.
	static Vector<String> get_files_at(const String &p_path);
	static Vector<String> get_directories_at(const String &p_path);

	/// Registers the back end T for an access type (done once by the platform at start-up).
	template <typename T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}

	// ---- Listing ----

	/// Starts listing the current directory.
	virtual Error list_dir_begin() = 0;
	/// The next entry name ("." and ".." included); empty at the end.
	virtual String get_next() = 0;
	/// Whether the entry last returned is a directory.
	virtual bool current_is_dir() const = 0;
	/// Whether the entry last returned is hidden.
	virtual bool current_is_hidden() const = 0;
	virtual void list_dir_end() = 0;
	/// `get_next` without "." and ".." and hidden entries unless the include flags say so.
	String _get_next();
	/// Sorted names of the files (or directories) here, by the include flags.
	Vector<String> get_files();
	Vector<String> get_directories();
	void set_include_navigational(bool p_enable) { include_navigational = p_enable; }
	bool get_include_navigational() const { return include_navigational; }
	void set_include_hidden(bool p_enable) { include_hidden = p_enable; }
	bool get_include_hidden() const { return include_hidden; }

	// ---- Drives ----

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	/// The drive whose name starts the current directory (0 when none does).
	virtual int get_current_drive();
	virtual bool drives_are_shortcuts() { return false; }

	// ---- Moving and queries ----

	/// Moves to a directory. Resources and user-data objects never leave their root: asked to,
	/// they stay where they are.
	virtual Error change_dir(String p_dir) = 0;
	/// The current directory, with the "res://" or "user://" root for those types.
	virtual String get_current_dir(bool p_include_drive = true) const = 0;
	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	virtual bool is_readable(String /*p_dir*/) { return true; }
	virtual bool is_writable(String /*p_dir*/) { return true; }
	/// Bytes free for unprivileged users where the current directory is.
	virtual uint64_t get_space_left() = 0;
	virtual bool is_link(String p_file) = 0;
	virtual String read_link(String p_file) = 0;
	/// A symbolic link at `p_target` whose text is `p_source`.
	virtual Error create_link(String p_source, String p_target) = 0;
	virtual String get_filesystem_type() const = 0;
	virtual bool is_case_sensitive(const String &/*p_path*/) const { return true; }
	virtual bool is_bundle(const String &/*p_file*/) const { return false; }
	/// Whether two paths name the same entry (the base compares the texts).
	virtual bool is_equivalent(const String &p_path_a, const String &p_path_b) const { return p_path_a == p_path_b; }

	// ---- Changing the tree ----

	virtual Error make_dir(String p_dir) = 0;
	/// Makes the directory and its missing parents.
	virtual Error make_dir_recursive(const String &p_dir);
	/// Empties the current directory (links are removed, never entered).
	virtual Error erase_contents_recursive();
	/// Copies a file; permission flags -1 leave the bits as the system gives them.
	virtual Error copy(const String &p_from, const String &p_to, int p_chmod_flags = -1);
	virtual Error rename(String p_from, String p_to) = 0;
	/// Deletes a file or an empty directory (a relative path is taken inside this directory).
	virtual Error remove(String p_name) = 0;

	~DirAccess() override;

protected:
	/// The script interface: methods and the two include properties (dir_access_bind.cpp).
	static void _bind_methods();

	/// "res://", "user://" or "" by the access type.
	virtual String _get_root_string() const;
	/// The real folder behind the root: the user-data folder for user data, "" otherwise.
	String _get_root_path() const;
	/// Resolves "res://" and "user://" by the access type; other paths come back unchanged.
	virtual String fix_path(const String &p_path) const;

	AccessType get_access_type() const { return access_type; }
	void _set_access_type(AccessType p_access) { access_type = p_access; }
	/// The real path of any engine path, by the type its prefix chooses.
	static String _globalize(const String &p_path);

private:
	template <typename T>
	static Ref<DirAccess> _create_builtin() {
		return memnew(T);
	}

	static inline CreateFunc create_func[ACCESS_MAX] = {};

	Vector<String> _get_contents(bool p_directories);

	AccessType access_type = ACCESS_FILESYSTEM;
	bool include_navigational = false;
	bool include_hidden = false;
	bool _is_temp = false;
	bool _temp_keep_after_free = false;
	String _temp_path;

	static thread_local Error last_dir_open_error;
};
