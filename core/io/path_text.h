#pragma once

// Path text for the file layer: splitting, joining and simplifying "/"-separated paths with
// their roots ("res://", "user://", "C:/", "//server", "/"), as pure text operations.
// These stand in for the path members of String (get_base_dir, simplify_path, ...) and follow
// the same rules, so callers switch to the String members mechanically once those exist.
// Stateless; safe from any thread.

#include "core/string/ustring.h"

class PathText {
public:
	/// "." and ".." resolved, separators normalised, the root kept; a trailing "/" dropped.
	static String simplify_path(const String &p_path);
	/// The directory part; a file directly under a root keeps the root ("res://a" -> "res://").
	static String get_base_dir(const String &p_path);
	/// The last component.
	static String get_file(const String &p_path);
	/// The text after the last "." of the last component, or empty.
	static String get_extension(const String &p_path);
	/// The path without its last extension and that ".".
	static String get_basename(const String &p_path);
	/// The two joined with one "/" (an empty path gives the file).
	static String path_join(const String &p_path, const String &p_file);
	static bool is_absolute_path(const String &p_path);
	static bool is_relative_path(const String &p_path) { return !is_absolute_path(p_path); }
	/// Begins with "//" or with two backslashes.
	static bool is_network_share_path(const String &p_path);
};
