/*
 * Paths are cut by searching for separators, dots and root markers, and the results are new
 * strings built from substrings, so no call depends on an earlier one. Simplifying a path and
 * taking its directory part both set the root aside first, so that work on the components cannot
 * eat into it; the two find that root by separate rules. File name, extension and base name search
 * backwards from the end instead.
 */
#include "core/io/path_text.h"

#include "core/templates/vector.h"

static bool _is_ascii_alnum(char32_t p_char) {
	return (p_char >= '0' && p_char <= '9') || (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z');
}

// The root simplify_path keeps: a scheme, a network share, a "/" or "\", or a Windows drive.
static int _simplify_root_length(const String &p_path) {
	const int scheme = p_path.find("://");
	if (scheme > 0) {
		bool alnum = true;
		for (int i = 0; i < scheme; i++) {
			alnum = alnum && _is_ascii_alnum(p_path[i]);
		}
		if (alnum) {
			return scheme + 3;
		}
	}
	if (PathText::is_network_share_path(p_path)) {
		return 2;
	}
	if (p_path.begins_with("/") || p_path.begins_with("\\")) {
		return 1;
	}
	int pos = p_path.find(":/");
	if (pos < 0) {
		pos = p_path.find(":\\");
	}
	// The colon counts only before the first "/": "C:/a" has 1 < 2 and gives 3, while "a/b:/c" has
	// 3 and 1 and gives 0.
	if (pos >= 0 && pos < p_path.find("/")) {
		return pos + 2;
	}
	return 0;
}

String PathText::simplify_path(const String &p_path) {
	const int root_len = _simplify_root_length(p_path);
	const String drive = p_path.substr(0, root_len);
	String s = p_path.substr(root_len).replace("\\", "/");
	while (true) {
		const String compacted = s.replace("//", "/");
		if (compacted == s) {
			break;
		}
		s = compacted;
	}

	Vector<String> dirs = s.split("/", false);
	for (int64_t i = 0; i < dirs.size(); i++) {
		const String d = dirs[i];
		if (d == ".") {
			dirs.remove_at(i);
			i--;
		} else if (d == ".." && i > 0 && dirs[i - 1] != "..") {
			dirs.remove_at(i);
			dirs.remove_at(i - 1);
			// Steps back so that the loop's i++ lands on the part after the removed pair: in
			// "a/b/../c", i goes from 2 to 0 to 1, now "c". A leading ".." has nothing to cancel
			// and stays.
			i -= 2;
		}
	}
	return drive + String("/").join(dirs);
}

static int _last_separator(const String &p_path) {
	return MAX(p_path.rfind_char('/'), p_path.rfind_char('\\'));
}

// First "/" at or after `p_from`, or else the first "\".
static int _find_separator(const String &p_path, int p_from) {
	const int slash = p_path.find("/", p_from);
	return slash >= 0 ? slash : p_path.find("\\", p_from);
}

String PathText::get_base_dir(const String &p_path) {
	int end = 0;
	const int scheme = p_path.find("://");
	if (scheme >= 0) {
		end = scheme + 3;
	} else {
		int pos = p_path.find(":/");
		if (pos < 0) {
			pos = p_path.find(":\\");
		}
		if (pos >= 0) {
			end = pos + 2;
		}
	}
	if (end == 0 && is_network_share_path(p_path)) {
		const int basepos = _find_separator(p_path, 2);
		const int servpos = basepos >= 0 ? _find_separator(p_path, basepos + 1) : -1;
		if (servpos >= 0) {
			// The share name belongs to the root: "//server/share/a" has separators at 8 and 14,
			// so end is 15.
			end = servpos + 1;
		}
	}
	if (end == 0 && p_path.begins_with("/")) {
		end = 1;
	}
	const String base = p_path.substr(0, end);
	const String rest = p_path.substr(end);
	const int sep = _last_separator(rest);
	if (sep < 0) {
		return base;
	}
	return base + rest.substr(0, sep);
}

String PathText::get_file(const String &p_path) {
	const int sep = _last_separator(p_path);
	if (sep < 0) {
		return p_path;
	}
	return p_path.substr(sep + 1);
}

String PathText::get_extension(const String &p_path) {
	const int pos = p_path.rfind_char('.');
	// A dot before the last separator belongs to a folder: "a.b/c" has no extension. get_basename
	// applies the same test, so both agree on where to cut.
	if (pos < 0 || pos < _last_separator(p_path)) {
		return String();
	}
	return p_path.substr(pos + 1);
}

String PathText::get_basename(const String &p_path) {
	const int pos = p_path.rfind_char('.');
	if (pos < 0 || pos < _last_separator(p_path)) {
		return p_path;
	}
	return p_path.substr(0, pos);
}

String PathText::path_join(const String &p_path, const String &p_file) {
	if (p_path.is_empty()) {
		return p_file;
	}
	if (p_path[p_path.length() - 1] == '/' || p_file.begins_with("/")) {
		return p_path + p_file;
	}
	return p_path + "/" + p_file;
}

bool PathText::is_absolute_path(const String &p_path) {
	const int len = p_path.length();
	if (len == 0) {
		return false;
	}
	if (p_path[0] == '/' || p_path[0] == '\\') {
		return true;
	}
	return len > 1 && (p_path.find(":/") >= 0 || p_path.find(":\\") >= 0);
}

bool PathText::is_network_share_path(const String &p_path) {
	return p_path.begins_with("//") || p_path.begins_with("\\\\");
}
