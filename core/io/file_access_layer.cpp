/*
 * Answers path queries for a file layered over another one. Apart from the existence check, each
 * method first asks is_open and then either passes the path on to the FileAccess query or returns
 * a fixed value. The path is not compared with that of the base file.
 */
#include "core/io/file_access_layer.h"

bool FileAccessLayer::file_exists(const String &p_name) {
	// The handle is released on return. A file that exists but cannot be read counts as missing.
	Ref<FileAccess> fa = FileAccess::open(p_name, FileAccess::READ);
	return fa.is_valid();
}

uint64_t FileAccessLayer::_get_modified_time(const String &p_file) {
	return is_open() ? FileAccess::get_modified_time(p_file) : 0;
}

uint64_t FileAccessLayer::_get_access_time(const String &p_file) {
	return is_open() ? FileAccess::get_access_time(p_file) : 0;
}

int64_t FileAccessLayer::_get_size(const String &p_file) {
	// An empty file has size 0, so -1 stays distinct from it.
	return is_open() ? FileAccess::get_size(p_file) : -1;
}

uint32_t FileAccessLayer::_get_unix_permissions(const String &p_file) {
	return is_open() ? FileAccess::get_unix_permissions(p_file) : 0;
}

Error FileAccessLayer::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	return is_open() ? FileAccess::set_unix_permissions(p_file, p_permissions) : FAILED;
}

bool FileAccessLayer::_get_hidden_attribute(const String &p_file) {
	return is_open() ? FileAccess::get_hidden_attribute(p_file) : false;
}

Error FileAccessLayer::_set_hidden_attribute(const String &p_file, bool p_hidden) {
	return is_open() ? FileAccess::set_hidden_attribute(p_file, p_hidden) : FAILED;
}

bool FileAccessLayer::_get_read_only_attribute(const String &p_file) {
	return is_open() ? FileAccess::get_read_only_attribute(p_file) : false;
}

Error FileAccessLayer::_set_read_only_attribute(const String &p_file, bool p_ro) {
	return is_open() ? FileAccess::set_read_only_attribute(p_file, p_ro) : FAILED;
}
