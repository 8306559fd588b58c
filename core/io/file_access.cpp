#include "core/io/file_access.h"

#include "core/errors/error_macros.h"
#include "core/os/os.h"
#include "core/variant/variant.h"

Ref<FileAccess> FileAccess::create(AccessType p_access) {
	FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	FAIL_IF_NULL_V(create_func[p_access], nullptr);

	Ref<FileAccess> ret = create_func[p_access]();
	if (ret.is_valid()) {
		ret->_set_access_type(p_access);
	}
	return ret;
}

FileAccess::AccessType FileAccess::get_access_type_for_path(const String &p_path) {
	if (p_path.begins_with("res://") || p_path.begins_with("uid://")) {
		return ACCESS_RESOURCES;
	}
	if (p_path.begins_with("user://")) {
		return ACCESS_USERDATA;
	}
	if (p_path.begins_with("pipe://")) {
		return ACCESS_PIPE;
	}
	return ACCESS_FILESYSTEM;
}

Ref<FileAccess> FileAccess::create_for_path(const String &p_path) {
	return create(get_access_type_for_path(p_path));
}

Ref<FileAccess> FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Resource packs, which a plain read would ask first, come with the pack registry.
	Ref<FileAccess> ret = create_for_path(p_path);
	if (ret.is_null()) {
		if (r_error) {
			*r_error = ERR_CANT_CREATE;
		}
		return Ref<FileAccess>();
	}
	const Error err = ret->open_internal(p_path, p_mode_flags & ~BYPASS_PACK);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return Ref<FileAccess>();
	}
	return ret;
}

bool FileAccess::exists(const String &p_path) {
	Ref<FileAccess> f = create_for_path(p_path);
	if (f.is_null()) {
		return false;
	}
	return f->file_exists(p_path);
}

Vector<uint8_t> FileAccess::get_file_as_bytes(const String &p_path, Error *r_error) {
	Ref<FileAccess> f = open(p_path, READ, r_error);
	if (f.is_null()) {
		if (!r_error) {
			FAIL_ALWAYS_V_MSG(Vector<uint8_t>(), "Can't open file from path '" + p_path + "'.");
		}
		return Vector<uint8_t>();
	}
	Vector<uint8_t> data;
	const uint64_t length = f->get_length();
	if (length == 0 || data.resize(int64_t(length)) != OK) {
		return data;
	}
	const uint64_t read = f->get_buffer(data.ptrw(), length);
	if (read < length) {
		data.resize(int64_t(read));
	}
	return data;
}

String FileAccess::get_file_as_string(const String &p_path, Error *r_error) {
	Error err = OK;
	const Vector<uint8_t> data = get_file_as_bytes(p_path, &err);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		if (!r_error) {
			FAIL_ALWAYS_V_MSG(String(), "Can't get file as string from path '" + p_path + "'.");
		}
		return String();
	}
	String ret;
	// Undecodable bytes become U+FFFD (reported) and the text stays; a text too long for a
	// String is refused.
	const Error decode_err = ret.append_utf8(Span<char>(reinterpret_cast<const char *>(data.ptr()), uint64_t(data.size())));
	if (decode_err != OK && decode_err != ERR_INVALID_DATA) {
		if (r_error) {
			*r_error = decode_err;
			return String();
		}
		FAIL_ALWAYS_V_MSG(String(), "Can't get file as string from path '" + p_path + "'.");
	}
	return ret;
}

uint32_t FileAccess::get_unix_permissions(const String &p_file) {
	Ref<FileAccess> f = create_for_path(p_file);
	FAIL_IF_V_MSG(f.is_null(), 0, "Cannot create FileAccess for path '" + p_file + "'.");
	return f->_get_unix_permissions(p_file);
}

Error FileAccess::set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	Ref<FileAccess> f = create_for_path(p_file);
	FAIL_IF_V_MSG(f.is_null(), ERR_CANT_CREATE, "Cannot create FileAccess for path '" + p_file + "'.");
	return f->_set_unix_permissions(p_file, p_permissions);
}

Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return open_internal(p_path, p_mode_flags);
}

uint8_t FileAccess::get_8() const {
	uint8_t data = 0;
	get_buffer(&data, sizeof(uint8_t));
	return data;
}

bool FileAccess::store_8(uint8_t p_value) {
	return store_buffer(&p_value, sizeof(uint8_t));
}

Vector<uint8_t> FileAccess::get_buffer(int64_t p_length) const {
	Vector<uint8_t> data;
	FAIL_IF_V_MSG(p_length < 0, data, "Length of buffer cannot be smaller than 0.");
	if (p_length == 0) {
		return data;
	}
	const Error err = data.resize(p_length);
	FAIL_IF_V_MSG(err != OK, data, vformat("Can't resize data to %d elements.", p_length));

	const uint64_t length = get_buffer(data.ptrw(), uint64_t(p_length));
	if (length > uint64_t(p_length)) {
		// A raw read that failed.
		return Vector<uint8_t>();
	}
	if (length < uint64_t(p_length)) {
		data.resize(int64_t(length));
	}
	return data;
}

bool FileAccess::store_buffer(const Vector<uint8_t> &p_buffer) {
	if (p_buffer.is_empty()) {
		return true;
	}
	return store_buffer(p_buffer.ptr(), uint64_t(p_buffer.size()));
}

bool FileAccess::store_string(const String &p_string) {
	if (p_string.is_empty()) {
		return true;
	}
	const CharString utf8 = p_string.utf8();
	return store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), uint64_t(utf8.length()));
}

String FileAccess::get_as_utf8_string(bool p_skip_cr) const {
	Vector<uint8_t> data;
	const uint64_t remaining = get_length() - get_position();
	if (remaining > 0 && data.resize(int64_t(remaining)) == OK) {
		const uint64_t read = get_buffer(data.ptrw(), remaining);
		data.resize(int64_t(MIN(read, remaining)));
	}
	String s;
	// As in get_file_as_string: a text too long for a String is refused (reported), not cut.
	const Error decode_err = s.append_utf8(Span<char>(reinterpret_cast<const char *>(data.ptr()), uint64_t(data.size())), p_skip_cr);
	if (decode_err != OK && decode_err != ERR_INVALID_DATA) {
		return String();
	}
	return s;
}

String FileAccess::fix_path(const String &p_path) const {
	const String r = p_path.replace("\\", "/");
	switch (access_type) {
		case ACCESS_RESOURCES:
			// The resource folder mapping comes with the project settings; until they exist
			// resource paths are taken as written.
			return r;
		case ACCESS_USERDATA: {
			if (!r.begins_with("user://")) {
				return r;
			}
			const OS *os = OS::get_singleton();
			const String data_dir = os ? os->get_user_data_dir() : String();
			if (!data_dir.is_empty()) {
				return r.replace("user:/", data_dir);
			}
			return r.replace("user://", "");
		}
		case ACCESS_FILESYSTEM:
		case ACCESS_PIPE:
		case ACCESS_MAX:
			break;
	}
	return r;
}

void FileAccess::_set_access_type(AccessType p_access) {
	access_type = p_access;
}
