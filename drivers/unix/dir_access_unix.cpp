#include "drivers/unix/dir_access_unix.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// The text of the process's working directory: UTF-8, or Latin-1 when it is not valid UTF-8.
static String _decode_system_path(const char *p_path) {
	String s;
	if (s.append_utf8(p_path) != OK) {
		s = String(p_path);
	}
	return s;
}

String DirAccessUnix::_full_path(const String &p_path, const String &p_dir) const {
	String path = p_path;
	if (path.is_relative_path()) {
		path = p_dir.path_join(path);
	}
	return fix_path(path);
}

// Drops one trailing "/" (never the root "/" itself).
static String _trim_trailing_slash(const String &p_path) {
	if (p_path.length() > 1 && p_path.ends_with("/")) {
		return p_path.left(-1);
	}
	return p_path;
}

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();

	dir_stream = opendir(current_dir.utf8().get_data());
	if (!dir_stream) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

String DirAccessUnix::get_next() {
	if (!dir_stream) {
		return String();
	}

	dirent *entry = readdir(dir_stream);
	if (entry == nullptr) {
		list_dir_end();
		return String();
	}

	const String fname = fix_unicode_name(entry->d_name);

	if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
		// The entry type does not tell: look the entry up, following links.
		const String f = current_dir.path_join(fname);
		struct stat st = {};
		_cisdir = stat(f.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode);
	} else {
		_cisdir = entry->d_type == DT_DIR;
	}
	_cishidden = is_hidden(fname);
	return fname;
}

bool DirAccessUnix::current_is_dir() const {
	return _cisdir;
}

bool DirAccessUnix::current_is_hidden() const {
	return _cishidden;
}

void DirAccessUnix::list_dir_end() {
	if (dir_stream) {
		closedir(dir_stream);
	}
	dir_stream = nullptr;
	_cisdir = false;
}

String DirAccessUnix::fix_unicode_name(const char *p_name) const {
	String name;
	name.append_utf8(p_name);
	return name;
}

bool DirAccessUnix::is_hidden(const String &p_name) {
	return p_name != "." && p_name != ".." && p_name.begins_with(".");
}

// Releases the global lock on every way out of change_dir.
struct _GlobalLockGuard {
	_GlobalLockGuard() { _global_lock(); }
	~_GlobalLockGuard() { _global_unlock(); }
};

// Whether `p_path` is `p_root` or lies below it (a sibling that merely shares the root's text,
// like "/data/user2" for "/data/user", does not).
static bool _is_inside_root(const String &p_path, const String &p_root) {
	if (!p_path.begins_with(p_root)) {
		return false;
	}
	const int root_len = p_root.length();
	return p_path.length() == root_len || p_root.ends_with("/") || p_path[root_len] == '/';
}

Error DirAccessUnix::change_dir(String p_dir) {
	_GlobalLockGuard guard;

	p_dir = fix_path(p_dir);

	char real_current_dir_name[2048];
	FAIL_IF_NULL_V(getcwd(real_current_dir_name, 2048), ERR_BUG);
	const String prev_dir = _decode_system_path(real_current_dir_name);

	String try_dir;
	if (p_dir.is_relative_path()) {
		try_dir = current_dir.path_join(p_dir).simplify_path();
	} else {
		try_dir = p_dir;
	}

	if (chdir(try_dir.utf8().get_data()) != 0) {
		return ERR_INVALID_PARAMETER;
	}

	// Resources and user-data objects never leave their root: the candidate (with its ".."
	// resolved as text, so that "root/../elsewhere" does not pass), or else the system's
	// resolved form of it (links followed), must lie inside the root.
	const String base = _get_root_path();
	bool accepted = true;
	if (!base.is_empty() && !_is_inside_root(try_dir.simplify_path(), base)) {
		if (!getcwd(real_current_dir_name, 2048)) {
			chdir(prev_dir.utf8().get_data());
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"getcwd(real_current_dir_name, 2048)\" is null.");
			return ERR_BUG;
		}
		accepted = _is_inside_root(_decode_system_path(real_current_dir_name), base);
	}
	if (accepted) {
		current_dir = try_dir;
	}

	FAIL_IF_V(chdir(prev_dir.utf8().get_data()) != 0, ERR_BUG);
	return OK;
}

String DirAccessUnix::get_current_dir(bool p_include_drive) const {
	UNUSED(p_include_drive);
	const String base = _get_root_path();
	if (!base.is_empty()) {
		String bd = current_dir.replace_first(base, "");
		if (bd.begins_with("/")) {
			bd = bd.substr(1);
		}
		return _get_root_string() + bd;
	}
	return current_dir;
}

bool DirAccessUnix::file_exists(String p_file) {
	_GlobalLockGuard guard;
	const String path = _full_path(p_file, current_dir);
	struct stat st = {};
	return stat(path.utf8().get_data(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	_GlobalLockGuard guard;
	const String path = _full_path(p_dir, get_current_dir());
	struct stat st = {};
	return stat(path.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode);
}

Error DirAccessUnix::make_dir(String p_dir) {
	_GlobalLockGuard guard;
	const String path = _full_path(p_dir, get_current_dir());
	if (mkdir(path.utf8().get_data(), S_IRWXU | S_IRWXG | S_IROTH | S_IXOTH) == 0) {
		return OK;
	}
	return errno == EEXIST ? ERR_ALREADY_EXISTS : ERR_CANT_CREATE;
}

Error DirAccessUnix::rename(String p_from, String p_to) {
	const String from = _trim_trailing_slash(_full_path(p_from, get_current_dir()));
	const String to = _trim_trailing_slash(_full_path(p_to, get_current_dir()));

	if (::rename(from.utf8().get_data(), to.utf8().get_data()) == 0) {
		return OK;
	}
	if (errno == EXDEV) {
		// Across file systems: copy, then remove the source.
		const Error err = copy(from, to);
		if (err != OK) {
			return err;
		}
		return remove(from);
	}
	return FAILED;
}

Error DirAccessUnix::remove(String p_name) {
	const String path = _trim_trailing_slash(_full_path(p_name, get_current_dir()));
	const CharString path_utf8 = path.utf8();

	struct stat st = {};
	if (lstat(path_utf8.get_data(), &st) != 0) {
		return FAILED;
	}
	const int err = S_ISDIR(st.st_mode) ? rmdir(path_utf8.get_data()) : unlink(path_utf8.get_data());
	return err == 0 ? OK : FAILED;
}

DirAccessUnix::DirAccessUnix() {
	char real_current_dir_name[2048];
	FAIL_IF_NULL(getcwd(real_current_dir_name, 2048));
	current_dir = _decode_system_path(real_current_dir_name);
	change_dir(current_dir);
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
