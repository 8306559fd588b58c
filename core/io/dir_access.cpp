#include "core/io/dir_access.h"

#include "core/errors/error_macros.h"
#include "core/io/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"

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
		int pos = p_path.find("/", 2);
		FAIL_IF_V(pos < 0, ERR_INVALID_PARAMETER);
		pos = p_path.find("/", pos + 1);
		FAIL_IF_V(pos < 0, ERR_INVALID_PARAMETER);
		r_base = p_path.substr(0, pos + 1);
	} else if (p_path.begins_with("/")) {
		r_base = "/";
	} else if (p_path.find(":/") >= 0) {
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
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			FAIL_ALWAYS_V_MSG(err, "Could not create directory: '" + curpath + "'.");
		}
	}
	return OK;
}

Error DirAccess::copy(const String &p_from, const String &p_to, int p_chmod_flags) {
	FAIL_IF_V_MSG(p_from == p_to, ERR_INVALID_PARAMETER, "Source and destination path are equal.");

	Error err = OK;
	{
		Ref<FileAccess> fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
		FAIL_IF_V_MSG(err != OK, err, "Failed to open '" + p_from + "'.");
		Ref<FileAccess> fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
		FAIL_IF_V_MSG(err != OK, err, "Failed to open '" + p_to + "'.");

		fsrc->seek_end(0);
		uint64_t size = fsrc->get_position();
		fsrc->seek(0);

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
	return String();
}

String DirAccess::fix_path(const String &p_path) const {
	switch (access_type) {
		case ACCESS_RESOURCES:
			// Resolved against the resource folder once the project settings exist.
			return p_path;
		case ACCESS_USERDATA: {
			if (!p_path.begins_with("user://")) {
				return p_path;
			}
			const String data_dir = _get_root_path();
			if (!data_dir.is_empty()) {
				return p_path.replace_first("user:/", data_dir);
			}
			return p_path.replace_first("user://", "");
		}
		case ACCESS_FILESYSTEM:
		case ACCESS_MAX:
			break;
	}
	return p_path;
}
