/*
 * Builds platform-neutral directory work on the virtual calls a back end supplies. Static calls
 * pick a back end from the path's prefix, make a short-lived object and hand it the path; instance
 * methods combine listing, moving, making and removing into the recursive and filtered operations.
 * Listing is state inside the object: after list_dir_begin, each get_next moves on, and
 * current_is_dir and current_is_hidden speak of the entry just returned. A temporary directory is
 * tied to its object by flags and a stored path, which the destructor reads. Script-level opens
 * leave their result in a per-thread variable.
 */
#include "core/io/dir_access.h"

#include "core/errors/error_macros.h"
#include "core/io/file_access.h"
#include "core/object/settings_hooks.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/variant/variant.h"

// Kept per thread so that an open on one thread does not overwrite the result another thread is
// about to read. _open and _create_temp write it; get_open_error reads it.
thread_local Error DirAccess::last_dir_open_error = OK;

Ref<DirAccess> DirAccess::create(AccessType p_access) {
	FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	if (!create_func[p_access]) {
		return Ref<DirAccess>();
	}
	Ref<DirAccess> da = create_func[p_access]();
	if (da.is_valid()) {
		da->_set_access_type(p_access);
		if (p_access == ACCESS_RESOURCES) {
			da->change_dir("res://");
		} else if (p_access == ACCESS_USERDATA) {
			da->change_dir("user://");
		}
	}
	return da;
}

// Paths without one of the two prefixes, relative ones included, go to the plain file system.
Ref<DirAccess> DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	}
	if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

Ref<DirAccess> DirAccess::open(const String &p_path, Error *r_error) {
	Ref<DirAccess> da = create_for_path(p_path);
	FAIL_IF_V_MSG(da.is_null(), nullptr, "Cannot create DirAccess for path '" + p_path + "'.");
	// A fresh object is moved to the path, so success here is what "opened" means; on failure the
	// object is dropped and the caller gets null.
	const Error err = da->change_dir(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return nullptr;
	}
	return da;
}

bool DirAccess::exists(const String &p_path) {
	Ref<DirAccess> da = create_for_path(p_path);
	return da.is_valid() && da->change_dir(p_path) == OK;
}

// The absolute forms share one shape: a throwaway object of the right type receives the full path.
// Without a back end, changes give ERR_CANT_CREATE and queries answer false.
Error DirAccess::make_dir_absolute(const String &p_dir) {
	Ref<DirAccess> da = create_for_path(p_dir);
	FAIL_IF_V(da.is_null(), ERR_CANT_CREATE);
	return da->make_dir(p_dir);
}

Error DirAccess::make_dir_recursive_absolute(const String &p_dir) {
	Ref<DirAccess> da = create_for_path(p_dir);
	FAIL_IF_V(da.is_null(), ERR_CANT_CREATE);
	return da->make_dir_recursive(p_dir);
}

bool DirAccess::dir_exists_absolute(const String &p_dir) {
	Ref<DirAccess> da = create_for_path(p_dir);
	return da.is_valid() && da->dir_exists(p_dir);
}

Error DirAccess::remove_absolute(const String &p_path) {
	Ref<DirAccess> da = create_for_path(p_path);
	FAIL_IF_V(da.is_null(), ERR_CANT_CREATE);
	return da->remove(p_path);
}

// The part of a full path that make_dir_recursive never creates; empty when the path has no
// root it knows.
static Error _recursive_make_base(const String &p_path, String &r_base) {
	if (p_path.begins_with("res://")) {
		r_base = "res://";
	} else if (p_path.begins_with("user://")) {
		r_base = "user://";
	} else if (p_path.is_network_share_path()) {
		// Tested before the plain "/" case, which would match such a path too. The base covers
		// server and share: in "//server/share/dir" the searches find the slashes at 8 and 14,
		// giving "//server/share/". Without a slash after the share name the path is refused.
		int pos = p_path.find("/", 2);
		FAIL_IF_V(pos < 0, ERR_INVALID_PARAMETER);
		pos = p_path.find("/", pos + 1);
		FAIL_IF_V(pos < 0, ERR_INVALID_PARAMETER);
		r_base = p_path.substr(0, pos + 1);
	} else if (p_path.begins_with("/")) {
		r_base = "/";
	} else if (p_path.find(":/") >= 0) {
		// A drive or scheme prefix is kept with its slash: in "C:/games/save" the match is at 1,
		// so the base is the first 3 characters, "C:/".
		r_base = p_path.substr(0, p_path.find(":/") + 2);
	} else {
		FAIL_ALWAYS_V(ERR_INVALID_PARAMETER);
	}
	return OK;
}

Error DirAccess::make_dir_recursive(const String &p_dir) {
	if (p_dir.is_empty()) {
		return OK;
	}

	String full_dir = p_dir;
	if (full_dir.is_relative_path()) {
		full_dir = get_current_dir().path_join(full_dir);
	}
	// The base lookup and the split below know only "/", so backslashes are converted first.
	full_dir = full_dir.replace("\\", "/");

	String base;
	const Error base_err = _recursive_make_base(full_dir, base);
	if (base_err != OK) {
		return base_err;
	}
	const String rest = full_dir.replace_first(base, "").simplify_path();

	const Vector<String> subdirs = rest.split("/");
	String curpath = base;
	for (int64_t i = 0; i < subdirs.size(); i++) {
		curpath = curpath.path_join(subdirs[i]);
		const Error err = make_dir(curpath);
		// The leading folders usually exist, so ERR_ALREADY_EXISTS counts as progress. Another
		// error stops the walk; folders made up to then stay.
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			FAIL_ALWAYS_V_MSG(err, "Could not create directory: '" + curpath + "'.");
		}
	}
	return OK;
}

Error DirAccess::copy(const String &p_from, const String &p_to, int p_chmod_flags) {
	FAIL_IF_V_MSG(p_from == p_to, ERR_INVALID_PARAMETER, "Source and destination path are equal.");

	// Both files live in the inner block, so they are released before the permissions are changed
	// below.
	Error err = OK;
	{
		Ref<FileAccess> fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
		FAIL_IF_V_MSG(err != OK, err, "Failed to open '" + p_from + "'.");
		Ref<FileAccess> fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
		FAIL_IF_V_MSG(err != OK, err, "Failed to open '" + p_to + "'.");

		fsrc->seek_end(0);
		uint64_t size = fsrc->get_position();
		fsrc->seek(0);

		// The buffer is no larger than the file, up to 64 KiB: 150000 bytes go in steps of 65536,
		// 65536 and 18928. An empty file needs no buffer and skips the loop; opening the
		// destination has already created it.
		const uint64_t buffer_size = MIN(size, uint64_t(65536));
		uint8_t *buffer = buffer_size ? static_cast<uint8_t *>(Memory::alloc_static(size_t(buffer_size))) : nullptr;
		FAIL_IF_V(buffer_size && !buffer, ERR_OUT_OF_MEMORY);
		while (size > 0) {
			if (fsrc->get_error() != OK) {
				err = fsrc->get_error();
				break;
			}
			if (fdst->get_error() != OK) {
				err = fdst->get_error();
				break;
			}
			const uint64_t bytes_read = fsrc->get_buffer(buffer, MIN(size, buffer_size));
			// Zero bytes would leave size unchanged and loop forever; a count above the buffer
			// size marks a failed read.
			if (bytes_read == 0 || bytes_read > buffer_size) {
				err = FAILED;
				break;
			}
			fdst->store_buffer(buffer, bytes_read);
			size -= bytes_read;
		}
		if (buffer) {
			Memory::free_static(buffer);
		}
	}

	// A flag value of -1 leaves the permissions alone. ERR_UNAVAILABLE, for a target without
	// permission bits, does not turn a finished copy into a failure.
	if (err == OK && p_chmod_flags != -1) {
		err = FileAccess::set_unix_permissions(p_to, uint32_t(p_chmod_flags));
		if (err == ERR_UNAVAILABLE) {
			err = OK;
		}
	}
	return err;
}

String DirAccess::_get_root_string() const {
	switch (access_type) {
		case ACCESS_RESOURCES:
			return "res://";
		case ACCESS_USERDATA:
			return "user://";
		case ACCESS_FILESYSTEM:
		case ACCESS_MAX:
			break;
	}
	return String();
}

String DirAccess::_get_root_path() const {
	if (access_type == ACCESS_USERDATA) {
		const OS *os = OS::get_singleton();
		return os ? os->get_user_data_dir() : String();
	}
	// The resource folder comes with the project settings.
	String root;
	// Until the settings hook is installed, and for plain file system objects, the root stays
	// empty.
	if (access_type == ACCESS_RESOURCES && SettingsHooks::get().get_resource_path) {
		SettingsHooks::get().get_resource_path(root);
	}
	return root;
}

String DirAccess::fix_path(const String &p_path) const {
	// A path that climbs above its root is refused: the result is empty (and reported).
	String fixed;
	switch (access_type) {
		case ACCESS_RESOURCES:
			// Resolved against the resource folder while the project settings exist.
			if (p_path.begins_with("res://")) {
				if (SettingsHooks::get().get_resource_path) {
					map_virtual_path(p_path, "res://", _get_root_path(), fixed);
					return fixed;
				}
				return map_virtual_path(p_path, "res://", String(), fixed) ? p_path : String();
			}
			return p_path;
		case ACCESS_USERDATA:
			if (p_path.begins_with("user://")) {
				map_virtual_path(p_path, "user://", _get_root_path(), fixed);
				return fixed;
			}
			return p_path;
		case ACCESS_FILESYSTEM:
		case ACCESS_MAX:
			break;
	}
	return p_path;
}

String DirAccess::_globalize(const String &p_path) {
	Ref<DirAccess> da = create_for_path(p_path);
	return da.is_valid() ? da->fix_path(p_path) : p_path;
}

// ---- Script forms and shortcuts ----

Ref<DirAccess> DirAccess::_open(const String &p_path) {
	Error err = OK;
	Ref<DirAccess> da = open(p_path, &err);
	last_dir_open_error = err;
	return err == OK ? da : Ref<DirAccess>();
}

Error DirAccess::get_open_error() {
	return last_dir_open_error;
}

// Source and destination may have different prefixes, while one object resolves only the prefix of
// its own type. Both are therefore turned into real paths first and handed to a plain file system
// object; rename_absolute does the same.
Error DirAccess::copy_absolute(const String &p_from, const String &p_to, int p_chmod_flags) {
	Ref<DirAccess> da = create(ACCESS_FILESYSTEM);
	FAIL_IF_V(da.is_null(), ERR_CANT_CREATE);
	return da->copy(_globalize(p_from), _globalize(p_to), p_chmod_flags);
}

Error DirAccess::rename_absolute(const String &p_from, const String &p_to) {
	Ref<DirAccess> da = create(ACCESS_FILESYSTEM);
	FAIL_IF_V(da.is_null(), ERR_CANT_CREATE);
	return da->rename(_globalize(p_from), _globalize(p_to));
}

int DirAccess::_get_drive_count() {
	Ref<DirAccess> da = create(ACCESS_FILESYSTEM);
	FAIL_IF_V(da.is_null(), 0);
	return da->get_drive_count();
}

String DirAccess::get_drive_name(int p_idx) {
	Ref<DirAccess> da = create(ACCESS_FILESYSTEM);
	FAIL_IF_V(da.is_null(), String());
	return da->get_drive(p_idx);
}

int DirAccess::get_current_drive() {
	const String path = get_current_dir().to_lower();
	const int count = get_drive_count();
	for (int i = 0; i < count; i++) {
		// Both sides are lowered so that "c:/games" matches a drive called "C:/"; the first match
		// wins.
		if (path.begins_with(get_drive(i).to_lower())) {
			return i;
		}
	}
	return 0;
}

// ---- Listing ----

String DirAccess::_get_next() {
	String next = get_next();
	// The two tests are independent, so a "." that the back end also calls hidden is returned only
	// with both flags set. The hidden test must run before the next get_next, as it refers to the
	// current entry.
	while (!next.is_empty() && ((!include_navigational && (next == "." || next == "..")) || (!include_hidden && current_is_hidden()))) {
		next = get_next();
	}
	return next;
}

Vector<String> DirAccess::_get_contents(bool p_directories) {
	Vector<String> ret;
	list_dir_begin();
	for (String s = _get_next(); !s.is_empty(); s = _get_next()) {
		// One loop serves both callers: the entry is kept when its kind equals the requested one.
		// Names are stored without their folder.
		if (current_is_dir() == p_directories) {
			ret.push_back(s);
		}
	}
	ret.sort();
	return ret;
}

Vector<String> DirAccess::get_files() {
	return _get_contents(false);
}

Vector<String> DirAccess::get_directories() {
	return _get_contents(true);
}

// The new object has both include flags off, so hidden entries are left out here;
// get_directories_at behaves alike.
Vector<String> DirAccess::get_files_at(const String &p_path) {
	Ref<DirAccess> da = open(p_path);
	FAIL_IF_V_MSG(da.is_null(), Vector<String>(), vformat("Couldn't open directory at path \"%s\".", p_path));
	return da->get_files();
}

Vector<String> DirAccess::get_directories_at(const String &p_path) {
	Ref<DirAccess> da = open(p_path);
	FAIL_IF_V_MSG(da.is_null(), Vector<String>(), vformat("Couldn't open directory at path \"%s\".", p_path));
	return da->get_directories();
}

// ---- Recursive erase ----

Error DirAccess::erase_contents_recursive() {
	// Names are collected and the listing closed before anything is deleted, because the recursion
	// below lists with this same object and would disturb a listing in progress.
	Vector<String> dirs;
	Vector<String> files;
	list_dir_begin();
	// Uses the raw get_next, not the filtered _get_next: a hidden entry left behind would keep its
	// directory from being empty, and remove would fail.
	for (String n = get_next(); !n.is_empty(); n = get_next()) {
		if (n == "." || n == "..") {
			continue;
		}
		// A link to a directory is treated as a file, so the link goes and the contents of its
		// target stay.
		if (current_is_dir() && !is_link(n)) {
			dirs.push_back(n);
		} else {
			files.push_back(n);
		}
	}
	list_dir_end();

	for (const String &d : dirs) {
		Error err = change_dir(d);
		if (err != OK) {
			return err;
		}
		err = erase_contents_recursive();
		if (err != OK) {
			// Steps back up for the caller, but returns the first error, not the result of this
			// move.
			change_dir("..");
			return err;
		}
		err = change_dir("..");
		if (err != OK) {
			return err;
		}
		// The object must be back in the parent here, since the path is built from the current
		// directory.
		err = remove(get_current_dir().path_join(d));
		if (err != OK) {
			return err;
		}
	}
	for (const String &f : files) {
		const Error err = remove(get_current_dir().path_join(f));
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

// ---- Temporary directories ----

Ref<DirAccess> DirAccess::create_temp(const String &p_prefix, bool p_keep, Error *r_error) {
	static const char *head = "Error while creating temporary directory";
	// The prefix becomes part of a single name, so text that is no valid file name, such as one
	// with a slash, is refused.
	if (!p_prefix.is_empty() && !p_prefix.is_valid_filename()) {
		if (r_error) {
			*r_error = ERR_FILE_BAD_PATH;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: \"%s\" is not a valid prefix.", head, p_prefix));
	}

	const OS *os = OS::get_singleton();
	Error err = OK;
	Ref<DirAccess> da = open(os ? os->get_temp_path() : String("."), &err);
	// open leaves err untouched when no back end exists, so an OK beside a null object is reported
	// as ERR_CANT_OPEN.
	if (da.is_null()) {
		if (r_error) {
			*r_error = err == OK ? ERR_CANT_OPEN : err;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: the temporary folder cannot be opened.", head));
	}

	// The name is predictable, so it is made exclusively (mkdir neither reuses nor follows
	// what is already there); a name taken in between makes the next candidate be tried.
	String name;
	// This start value lets the loop begin, and it is also the result when all 1000 candidates are
	// taken, because continue leaves it unchanged. Another error from make_dir ends the search at
	// once.
	err = ERR_ALREADY_EXISTS;
	for (uint64_t i = 0; i < 1000 && err == ERR_ALREADY_EXISTS; i++) {
		name = make_temp_name_stamp(i);
		if (!p_prefix.is_empty()) {
			name = p_prefix + "-" + name;
		}
		if (!name.is_valid_filename()) {
			if (r_error) {
				*r_error = ERR_FILE_BAD_PATH;
			}
			return nullptr;
		}
		if (da->file_exists(name) || da->dir_exists(name) || da->is_link(name)) {
			continue;
		}
		err = da->make_dir(name);
	}
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		FAIL_ALWAYS_V_MSG(nullptr, vformat("%s: could not create \"%s\".", head, name));
	}
	// Owner only: the shared temporary folder is readable by everyone.
	FileAccess::set_unix_permissions(da->get_current_dir().path_join(name), 0700);

	err = da->change_dir(name);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return nullptr;
	}
	// Marked only after every step succeeded, so an object dropped earlier deletes nothing. The
	// path is stored because the caller may later move the object elsewhere.
	da->_is_temp = true;
	da->_temp_keep_after_free = p_keep;
	da->_temp_path = da->get_current_dir();
	if (r_error) {
		*r_error = OK;
	}
	return da;
}

Ref<DirAccess> DirAccess::_create_temp(const String &p_prefix, bool p_keep) {
	return create_temp(p_prefix, p_keep, &last_dir_open_error);
}

DirAccess::~DirAccess() {
	// The directory may already have been removed or renamed by its user; then there is nothing to
	// do.
	if (!_is_temp || _temp_keep_after_free || !exists(_temp_path)) {
		return;
	}
	Error err = OK;
	// A second object does the erasing: in this destructor the back end part is already destroyed,
	// so virtual calls on this object would no longer reach it. The helper has no temporary mark,
	// so its own destructor stops at the first test.
	Ref<DirAccess> da = open(_temp_path, &err);
	if (err != OK || da.is_null()) {
		return;
	}
	if (da->erase_contents_recursive() != OK) {
		return;
	}
	// Let go before the removal, so that the helper is no longer positioned in the directory being
	// deleted.
	da.unref();
	remove_absolute(_temp_path);
}
