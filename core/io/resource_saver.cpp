/*
 * Routes each save through an ordered table of format savers and lets file writers replace their
 * target in one step. A save goes to the savers that recognize both the resource and the path, in
 * table order, until one succeeds. The base format saver answers through its script or extension
 * overrides, and custom savers are native objects with a script attached. ResourceSaveFile stands
 * apart from the table: it writes to a temporary file and renames it over the target on commit.
 */
#include "core/io/resource_saver.h"

#include "core/io/dir_access.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_script_call.h"
#include "core/io/resource_settings.h"
#include "core/io/resource_uid.h"
#include "core/object/class_db.h"
#include "core/object/script_instance.h"
#include "core/object/script_language.h"
#include "core/os/thread.h"
#include "core/variant/variant.h"

// Slots 0 to saver_count - 1 are filled without gaps and never null, which is why the loops below
// use them unchecked. Adding refuses null, and removing closes the gap.
Ref<ResourceFormatSaver> ResourceSaver::saver[ResourceSaver::MAX_SAVERS];
int ResourceSaver::saver_count = 0;


// ---- ResourceFormatSaver ----

Error ResourceFormatSaver::save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags) {
	// Stands as the result when no override supplies `_save`.
	Error ret = ERR_METHOD_NOT_FOUND;
	_nmvirtual__save_call(p_resource, p_path, p_flags, ret);
	return ret;
}

Error ResourceFormatSaver::set_uid(const String &p_path, int64_t p_uid) {
	Error ret = ERR_FILE_UNRECOGNIZED;
	_nmvirtual__set_uid_call(p_path, p_uid, ret);
	return ret;
}

// Without an override the answer is false, so ResourceSaver::save() passes this saver over.
bool ResourceFormatSaver::recognize(const Ref<Resource> &p_resource) const {
	bool ret = false;
	_nmvirtual__recognize_call(p_resource, ret);
	return ret;
}

void ResourceFormatSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	PackedStringArray extensions;
	if (_nmvirtual__get_recognized_extensions_call(p_resource, extensions)) {
		for (const String &E : extensions) {
			p_extensions->push_back(E);
		}
	}
}

bool ResourceFormatSaver::recognize_path(const Ref<Resource> &p_resource, const String &p_path) const {
	bool ret = false;
	// An override's answer is final, even when it is false. Only without one are the extensions
	// compared, ignoring case: a path ending in ".JSON" matches a listed "json".
	if (_nmvirtual__recognize_path_call(p_resource, p_path, ret)) {
		return ret;
	}
	const String extension = p_path.get_extension();
	List<String> extensions;
	get_recognized_extensions(p_resource, &extensions);
	for (const String &E : extensions) {
		if (E.nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

void ResourceFormatSaver::_bind_methods() {}

// ---- ResourceSaver ----

Error ResourceSaver::save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags) {
	FAIL_IF_V_MSG(p_resource.is_null(), ERR_INVALID_PARAMETER, vformat("Can't save empty resource to path '%s'.", p_path));
	String path = p_path;
	if (path.is_empty()) {
		path = p_resource->get_path();
	}
	FAIL_IF_V_MSG(path.is_empty(), ERR_INVALID_PARAMETER, "Can't save resource to empty path. Provide non-empty path or a Resource with non-empty resource_path.");

	// Returned unchanged when no saver accepts. Otherwise the last accepting saver's error
	// remains: if one fails with ERR_FILE_CANT_WRITE and the rest do not recognize the resource,
	// the caller gets ERR_FILE_CANT_WRITE.
	Error err = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < saver_count; i++) {
		if (!saver[i]->recognize(p_resource) || !saver[i]->recognize_path(p_resource, path)) {
			continue;
		}
		const String old_path = p_resource->get_path();
		const String local_path = ResourceSettings::localize_path(path);
		if (p_flags & FLAG_CHANGE_PATH) {
			p_resource->set_path(local_path);
		}
		// The saver receives the path as the caller gave it. The localized form is only what the
		// resource reports about itself during this call, and only with FLAG_CHANGE_PATH.
		err = saver[i]->save(p_resource, path, p_flags);
		// The resource gets its own path back whatever the outcome, so the next saver and
		// the caller see the path it had before.
		if (p_flags & FLAG_CHANGE_PATH) {
			p_resource->set_path(old_path);
		}
		if (err == OK) {
			return OK;
		}
	}
	return err;
}

// Unlike save(), this asks the savers without a recognition test, so each must refuse files that
// are not its own by returning an error. If none returns OK, the last saver's error is the result.
Error ResourceSaver::set_uid(const String &p_path, int64_t p_uid) {
	const String path = p_path;
	FAIL_IF_V_MSG(path.is_empty(), ERR_INVALID_PARAMETER, "Can't update UID to empty path. Provide non-empty path.");
	Error err = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < saver_count; i++) {
		err = saver[i]->set_uid(path, p_uid);
		if (err == OK) {
			break;
		}
	}
	return err;
}

void ResourceSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) {
	FAIL_IF_MSG(p_resource.is_null(), "It's not a reference to a valid Resource object.");
	for (int i = 0; i < saver_count; i++) {
		saver[i]->get_recognized_extensions(p_resource, p_extensions);
	}
}

void ResourceSaver::add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front) {
	FAIL_IF_MSG(p_format_saver.is_null(), "It's not a reference to a valid ResourceFormatSaver object.");
	FAIL_IF(saver_count >= MAX_SAVERS);
	if (p_at_front) {
		// Runs from the back so that no entry is overwritten before it is copied. With 3 savers,
		// slot 2 goes to 3, 1 to 2 and 0 to 1, which frees slot 0.
		for (int i = saver_count; i > 0; i--) {
			saver[i] = saver[i - 1];
		}
		saver[0] = p_format_saver;
	} else {
		saver[saver_count] = p_format_saver;
	}
	saver_count++;
}

void ResourceSaver::remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver) {
	FAIL_IF_MSG(p_format_saver.is_null(), "It's not a reference to a valid ResourceFormatSaver object.");
	int i = 0;
	for (; i < saver_count; ++i) {
		if (saver[i] == p_format_saver) {
			break;
		}
	}
	FAIL_IF(i >= saver_count);
	// Closes the gap and keeps the order. With 4 savers and i = 1, slots 2 and 3 move to 1 and 2.
	for (; i < saver_count - 1; ++i) {
		saver[i] = saver[i + 1];
	}
	// The last slot still holds a reference after the shift; clearing it lets the registry release
	// the saver.
	saver[saver_count - 1] = Ref<ResourceFormatSaver>();
	--saver_count;
}

Ref<ResourceFormatSaver> ResourceSaver::_find_custom_resource_format_saver(const String &p_path) {
	for (int i = 0; i < saver_count; ++i) {
		const ScriptInstance *instance = saver[i]->get_script_instance();
		if (instance && instance->get_script().is_valid() && instance->get_script()->get_path() == p_path) {
			return saver[i];
		}
	}
	return Ref<ResourceFormatSaver>();
}

bool ResourceSaver::add_custom_resource_format_saver(const String &p_path) {
	// A script counts as already added when a registered saver's script has this path, so running
	// add_custom_savers() again creates no duplicates.
	if (_find_custom_resource_format_saver(p_path).is_valid()) {
		return false;
	}
	const Ref<Resource> res = ResourceLoader::load(p_path);
	FAIL_IF_V(res.is_null(), false);
	FAIL_IF_V(!res->is_class("Script"), false);

	const Ref<Script> s = res;
	const StringName ibt = s->get_instance_base_type();
	// Checks the native class beneath the script before anything is created, so the cast further
	// down yields a ResourceFormatSaver.
	const bool valid_type = ClassDB::is_parent_class(ibt, "ResourceFormatSaver");
	FAIL_IF_V_MSG(!valid_type, false, vformat("Failed to add a custom resource saver, script '%s' does not inherit 'ResourceFormatSaver'.", p_path));

	Object *obj = ClassDB::instantiate(ibt);
	FAIL_IF_NULL_V_MSG(obj, false, vformat("Failed to add a custom resource saver, cannot instantiate '%s'.", ibt));

	Ref<ResourceFormatSaver> crl = Object::cast_to<ResourceFormatSaver>(obj);
	crl->set_script(Variant(s.ptr()));
	add_resource_format_saver(crl);
	return true;
}

void ResourceSaver::add_custom_savers() {
	for (const String &script_path : resource_global_class_paths_on(ResourceFormatSaver::get_class_static())) {
		add_custom_resource_format_saver(script_path);
	}
}

// Any saver with a script instance counts as custom. They are collected first because each removal
// shifts the table, and removing inside the first loop would skip the entry after each removed
// one.
void ResourceSaver::remove_custom_savers() {
	Vector<Ref<ResourceFormatSaver>> custom_savers;
	for (int i = 0; i < saver_count; ++i) {
		if (saver[i]->get_script_instance()) {
			custom_savers.push_back(saver[i]);
		}
	}
	for (const Ref<ResourceFormatSaver> &E : custom_savers) {
		remove_resource_format_saver(E);
	}
}

int64_t ResourceSaver::get_resource_id_for_path(const String &p_path, bool p_generate) {
	// Without an installed hook every path yields INVALID_ID, even when p_generate is true.
	if (save_get_id_for_path) {
		return save_get_id_for_path(p_path, p_generate);
	}
	return ResourceUID::INVALID_ID;
}

// ---- ResourceSaveFile ----

Error ResourceSaveFile::open(const String &p_path, Opener p_opener) {
	// Drops an unfinished earlier write, so one object can be opened repeatedly.
	_abandon();
	target_path = p_path;
	// The temporary file sits beside the target, and the thread id keeps two threads saving to one
	// target apart: thread 7 writing "a.res" uses "a.res.7.tmp".
	temp_path = p_path + vformat(".%d.tmp", int64_t(Thread::get_caller_id()));
	Error err = OK;
	file = p_opener ? p_opener(temp_path, &err) : FileAccess::open(temp_path, FileAccess::WRITE, &err);
	if (file.is_null()) {
		temp_path = String();
		// An opener that returns no file but leaves the error at OK still produces a failure here.
		return err != OK ? err : ERR_CANT_CREATE;
	}
	return OK;
}

Error ResourceSaveFile::commit() {
	FAIL_IF_V(file.is_null(), ERR_UNCONFIGURED);
	// Flushing first lets buffered writes fail before the error is read. The error is read again
	// after closing, since closing can fail by itself; ERR_FILE_EOF does not count as a failure in
	// either reading.
	file->flush();
	const Error write_error = file->get_error();
	file->close();
	const Error close_error = file->get_error();
	file = Ref<FileAccess>();
	if ((write_error != OK && write_error != ERR_FILE_EOF) || (close_error != OK && close_error != ERR_FILE_EOF)) {
		DirAccess::remove_absolute(temp_path);
		temp_path = String();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CANT_WRITE, vformat("Writing '%s' failed; the file keeps its previous content.", target_path));
	}
	// The target is first touched here, after the complete content has been written and the file
	// closed.
	const Error rename_error = DirAccess::rename_absolute(temp_path, target_path);
	if (rename_error != OK) {
		DirAccess::remove_absolute(temp_path);
		temp_path = String();
		FAIL_ALWAYS_V_MSG(ERR_FILE_CANT_WRITE, vformat("Cannot replace '%s'; the file keeps its previous content.", target_path));
	}
	// An empty path marks the temporary file as gone, so _abandon() has nothing to delete.
	temp_path = String();
	return OK;
}

// Shared by open() and the destructor: a write that was never committed leaves the target as it
// was and loses its temporary file. After commit() it does nothing.
void ResourceSaveFile::_abandon() {
	if (file.is_valid()) {
		file->close();
		file = Ref<FileAccess>();
	}
	if (!temp_path.is_empty()) {
		DirAccess::remove_absolute(temp_path);
		temp_path = String();
	}
}

ResourceSaveFile::~ResourceSaveFile() {
	_abandon();
}
