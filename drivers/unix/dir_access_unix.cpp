/*
 * Turns engine paths into real ones and hands them to POSIX directory and file-status calls.
 * Through _full_path, relative arguments are joined onto the object's own current_dir text, not
 * onto the process's working directory. change_dir is where the working directory is moved: it
 * enters the candidate to test it, then goes back. A listing is separate state: list_dir_begin
 * opens dir_stream, get_next advances it and refreshes the flags behind current_is_dir and
 * current_is_hidden, and reaching the end closes it.
 */
#include "drivers/unix/dir_access_unix.h"

#include "core/core_globals.h"
#include "core/errors/error_macros.h"

#include "core/variant/variant.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
	// An absolute argument ignores p_dir. fix_path runs after the join, so p_dir may be a real
	// path (current_dir) or the root-prefixed form that get_current_dir() returns.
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
	// Closes a listing that is still open, so starting again does not leak its stream.
	list_dir_end();

	dir_stream = opendir(current_dir.utf8().get_data());
	if (!dir_stream) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

// Returns names in the order readdir gives them, unsorted and with "." and ".." included. An empty
// string marks the end; the stream is closed by then, so further calls keep returning empty.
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

	// Some file systems leave d_type unset, and for a link it describes the link, not its
	// destination. A link to a folder therefore counts as a directory, while a dangling link fails
	// stat and does not.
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
	// The flag described the last entry returned, so it must not outlive the listing.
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
	// The working directory belongs to the whole process, so the lock keeps change_dir's temporary
	// move away from other holders of the same lock.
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
	// With root "/data/user" (10 characters), "/data/user/a" has "/" at index 10 and passes, while
	// "/data/user2" has "2" there and fails. The equal-length test comes first so that the index
	// is not read past the text, and a root ending in "/" has already matched its separator.
	return p_path.length() == root_len || p_root.ends_with("/") || p_path[root_len] == '/';
}

Error DirAccessUnix::change_dir(String p_dir) {
	_GlobalLockGuard guard;

	const String requested = p_dir;
	p_dir = fix_path(p_dir);
	if (p_dir.is_empty() && !requested.is_empty()) {
		// fix_path refused a path that leaves its root (and reported it): the object stays,
		// as for any other way out of the root.
		return OK;
	}

	char real_current_dir_name[2048];
	// getcwd gives null when the path does not fit the buffer or the folder no longer exists.
	// Nothing has moved yet, so returning here needs no restore.
	FAIL_IF_NULL_V(getcwd(real_current_dir_name, 2048), ERR_BUG);
	const String prev_dir = _decode_system_path(real_current_dir_name);

	String try_dir;
	if (p_dir.is_relative_path()) {
		// The ".." parts are resolved as text: "/data/a" with "../b" becomes "/data/b".
		try_dir = current_dir.path_join(p_dir).simplify_path();
	} else {
		try_dir = p_dir;
	}

	// Entering the folder proves in one call that it exists, is a directory and may be searched. A
	// failed chdir leaves the working directory where it was.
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
		// Keeps the candidate's own text rather than getcwd's answer, so link names in the path
		// survive. A refused candidate leaves current_dir alone, and the call still returns OK;
		// callers that need to know must compare get_current_dir().
		current_dir = try_dir;
	}

	// Runs for accepted and refused candidates alike, because the process must end up where it
	// started.
	FAIL_IF_V(chdir(prev_dir.utf8().get_data()) != 0, ERR_BUG);
	return OK;
}

String DirAccessUnix::get_current_dir(bool p_include_drive) const {
	UNUSED(p_include_drive);
	const String base = _get_root_path();
	if (!base.is_empty()) {
		// With base "/data/user", the folder "/data/user/saves" becomes "/saves", then "saves",
		// and is returned behind the root string.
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
	// Anything that is not a directory counts, devices and pipes included. stat follows links, so
	// a dangling link does not exist here.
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
	// The mode is 0775 before the process's umask; a umask of 022 gives 0755. Only the last folder
	// is created, so a missing parent ends in ERR_CANT_CREATE.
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
		// A failed copy returns before the remove, so the source is kept.
		if (err != OK) {
			return err;
		}
		return remove(from);
	}
	return FAILED;
}

Error DirAccessUnix::remove(String p_name) {
	// A trailing slash would make lstat follow a link; without it the link itself is examined.
	const String path = _trim_trailing_slash(_full_path(p_name, get_current_dir()));
	const CharString path_utf8 = path.utf8();

	struct stat st = {};
	if (lstat(path_utf8.get_data(), &st) != 0) {
		return FAILED;
	}
	// A link to a folder is not a directory to lstat, so the link is unlinked and its destination
	// stays. rmdir takes only empty folders.
	const int err = S_ISDIR(st.st_mode) ? rmdir(path_utf8.get_data()) : unlink(path_utf8.get_data());
	return err == 0 ? OK : FAILED;
}

bool DirAccessUnix::is_readable(String p_dir) {
	_GlobalLockGuard guard;
	const String path = _full_path(p_dir, get_current_dir());
	return access(path.utf8().get_data(), R_OK) == 0;
}

bool DirAccessUnix::is_writable(String p_dir) {
	_GlobalLockGuard guard;
	const String path = _full_path(p_dir, get_current_dir());
	return access(path.utf8().get_data(), W_OK) == 0;
}

uint64_t DirAccessUnix::get_modified_time(String p_file) {
	const String path = _full_path(p_file, current_dir);
	struct stat st = {};
	if (stat(path.utf8().get_data(), &st) == 0) {
		return uint64_t(st.st_mtime);
	}
	FAIL_ALWAYS_V(0);
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs = {};
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0) {
		return 0;
	}
	// f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
	// 4096 bytes give 4096000. Widening both factors first keeps the product from overflowing
	// where those types are 32 bits wide.
	return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

bool DirAccessUnix::is_link(String p_file) {
	const String path = _trim_trailing_slash(_full_path(p_file, get_current_dir()));
	struct stat st = {};
	return lstat(path.utf8().get_data(), &st) == 0 && S_ISLNK(st.st_mode);
}

String DirAccessUnix::read_link(String p_file) {
	const String path = _trim_trailing_slash(_full_path(p_file, get_current_dir()));
	char buf[1024] = {};
	// readlink writes no terminator, so the length it returns bounds the decoding. The text comes
	// back as stored; a relative one is not resolved.
	const ssize_t len = readlink(path.utf8().get_data(), buf, sizeof(buf) - 1);
	if (len > 0) {
		return String::utf8(buf, int(len));
	}
	return String();
}

Error DirAccessUnix::create_link(String p_source, String p_target) {
	const String target = _full_path(p_target, get_current_dir());
	// p_target is where the new link is placed and p_source is the text it holds. The source is
	// not joined onto the current directory: the system reads a relative link from the link's own
	// folder.
	const String source = fix_path(p_source);
	return symlink(source.utf8().get_data(), target.utf8().get_data()) == 0 ? OK : FAILED;
}

bool DirAccessUnix::is_equivalent(const String &p_path_a, const String &p_path_b) const {
	struct stat st_a = {};
	struct stat st_b = {};
	if (stat(fix_path(p_path_a).utf8().get_data(), &st_a) != 0 || stat(fix_path(p_path_b).utf8().get_data(), &st_b) != 0) {
		return DirAccess::is_equivalent(p_path_a, p_path_b);
	}
	// Device and inode together identify a file, so differing spellings, hard links and symbolic
	// links to one file compare equal.
	return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

Vector<String> DirAccessUnix::_get_drives() const {
	Vector<String> list;
	list.push_back("/");

	const char *home = getenv("HOME");
	if (home) {
		const String home_dir = String::utf8(home);
		if (!list.has(home_dir)) {
			list.push_back(home_dir);
		}
		char path[1024];
		snprintf(path, sizeof(path), "%s/.config/gtk-3.0/bookmarks", home);
		FILE *fd = fopen(path, "r");
		if (fd) {
			char line[1024];
			while (fgets(line, sizeof(line), fd)) {
				if (strncmp(line, "file://", 7) != 0) {
					continue;
				}
				const Vector<String> pieces = String::utf8(line + 7).strip_edges().split_spaces();
				if (pieces.is_empty()) {
					continue;
				}
				const String fpath = pieces[0].uri_file_decode();
				if (!fpath.is_empty() && !list.has(fpath)) {
					list.push_back(fpath);
				}
			}
			fclose(fd);
		}
		// The desktop folder is the platform layer's to give; none is known here.
	}
	if (list.size() > 1) {
		list.sort();
	}
	return list;
}

// The list is rebuilt on each call, so an index holds only while HOME and the bookmarks stay
// unchanged.
int DirAccessUnix::get_drive_count() {
	return int(_get_drives().size());
}

String DirAccessUnix::get_drive(int p_drive) {
	const Vector<String> list = _get_drives();
	FAIL_INDEX_V(p_drive, list.size(), String());
	return list[p_drive];
}

int DirAccessUnix::get_current_drive() {
	const Vector<String> list = _get_drives();
	const String path = get_current_dir().to_lower();
	int drive = 0;
	int longest = 0;
	for (int i = 0; i < list.size(); i++) {
		const String d = list[i].to_lower();
		// The longest match wins: for "/home/u/docs/x", "/home/u/docs" beats "/home/u" and "/".
		// With no match the result is 0.
		if (d.length() > longest && path.begins_with(d)) {
			longest = d.length();
			drive = i;
		}
	}
	return drive;
}

DirAccessUnix::DirAccessUnix() {
	char real_current_dir_name[2048];
	// On failure current_dir stays empty and change_dir is not run.
	FAIL_IF_NULL(getcwd(real_current_dir_name, 2048));
	current_dir = _decode_system_path(real_current_dir_name);
	change_dir(current_dir);
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
