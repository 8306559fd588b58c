#pragma once

// ResourceSaver: the front that saves a resource to a file through the registered format
// savers, the first that accepts both the resource and the path. ResourceFormatSaver is the
// interface of one format's saver; a script attached to a saver object, or the native
// extension class it was made from, overrides its five methods by name ("_save", "_set_uid",
// "_recognize", "_get_recognized_extensions", "_recognize_path"), the script first. The registry is changed only while no save runs.
//
// ResourceSaveFile is how savers write: the bytes go to a temporary file beside the target,
// which replaces the target only when the whole write succeeded, so a failed save never leaves
// a half-written file in place of a good one.

#include "core/io/file_access.h"
#include "core/io/resource.h"
#include "core/object/nmvirtual.h"
#include "core/templates/list.h"

class ResourceFormatSaver : public RefCounted {
	NMCLASS(ResourceFormatSaver, RefCounted);
	// The overrides a script or an extension class supplies; the methods below ask them first.
	NMVIRTUAL(Error(const Ref<Resource> &, const String &, uint32_t), _save, 0);
	NMVIRTUAL(Error(const String &, int64_t), _set_uid, 0);
	NMVIRTUAL(bool(const Ref<Resource> &), _recognize, NMVIRTUAL_CONST);
	NMVIRTUAL(PackedStringArray(const Ref<Resource> &), _get_recognized_extensions, NMVIRTUAL_CONST);
	NMVIRTUAL(bool(const Ref<Resource> &, const String &), _recognize_path, NMVIRTUAL_CONST);

public:
	virtual Error save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags = 0);
	virtual Error set_uid(const String &p_path, int64_t p_uid);
	virtual bool recognize(const Ref<Resource> &p_resource) const;
	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const;
	/// By default: the path's extension is one of the recognised ones, ignoring case.
	virtual bool recognize_path(const Ref<Resource> &p_resource, const String &p_path) const;

protected:
	static void _bind_methods();
};

class ResourceSaver {
public:
	enum SaverFlags : uint32_t {
		FLAG_NONE = 0,
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	static constexpr int MAX_SAVERS = 64;

	/// Saves to the path (the resource's own when empty) through the first saver that
	/// accepts; the last accepting saver's error, or ERR_FILE_UNRECOGNIZED.
	static Error save(const Ref<Resource> &p_resource, const String &p_path = String(), uint32_t p_flags = FLAG_NONE);
	static Error set_uid(const String &p_path, int64_t p_uid);
	static void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions);
	static void add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front = false);
	static void remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver);
	static Ref<ResourceFormatSaver> _find_custom_resource_format_saver(const String &p_path);
	static bool add_custom_resource_format_saver(const String &p_path);
	static void add_custom_savers();
	static void remove_custom_savers();
	static int get_saver_count() { return saver_count; }

	/// The UID the installed provider gives for the path; INVALID_ID without one.
	static int64_t get_resource_id_for_path(const String &p_path, bool p_generate = false);
	static inline int64_t (*save_get_id_for_path)(const String &p_path, bool p_generate) = nullptr;

private:
	static Ref<ResourceFormatSaver> saver[MAX_SAVERS];
	static int saver_count;
};

/// A file written in place of another only once it is complete (see ResourceSaver).
class ResourceSaveFile {
public:
	/// Opens the writer over a temporary path beside the target; with no opener, a plain file.
	typedef Ref<FileAccess> (*Opener)(const String &p_temp_path, Error *r_error);
	/// Opens a temporary file beside the target for writing (through p_opener when given, for
	/// writers layered over a file, such as compressed ones).
	Error open(const String &p_path, Opener p_opener = nullptr);
	/// The file to write to; null until `open` succeeds.
	const Ref<FileAccess> &get_file() const { return file; }
	/// Closes the temporary file and moves it over the target. A write that failed, or a
	/// move that failed, removes the temporary file and leaves the target as it was.
	Error commit();
	/// The temporary file's path while one is open.
	String get_temp_path() const { return temp_path; }

	ResourceSaveFile() {}
	/// Abandons an uncommitted write: the temporary file goes, the target stays.
	~ResourceSaveFile();
	ResourceSaveFile(const ResourceSaveFile &) = delete;
	ResourceSaveFile &operator=(const ResourceSaveFile &) = delete;

private:
	void _abandon();

	Ref<FileAccess> file;
	String target_path;
	String temp_path;
};
