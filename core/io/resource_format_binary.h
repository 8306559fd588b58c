#pragma once

// The binary resource format: one resource and the resources embedded in it in one file ("RSRC",
// or "RSCC" for the same content inside a compressed file).
//
// Layout, in the file's byte order (the endianness word itself is always little-endian):
//   "RSRC", endianness word (0 little, 1 big), wide-real word, major, minor, format version,
//   main class name, import-metadata offset (u64), flags, UID (i64), [script class], 11 reserved
//   words, string table, external table (type, path, [UID]), internal table (path, block
//   offset), then one block per internal entry (class name, property count, then name reference
//   and value per property), and "RSRC" again.
//
// ResourceLoaderBinary reads one file for one call; ResourceFormatLoaderBinary is the format
// loader registered with ResourceLoader. ResourceFormatSaverBinaryInstance writes one file;
// ResourceFormatSaverBinary is the format saver registered with ResourceSaver.
//
// Reading is defensive: every count, length, index, offset and nesting depth a file gives is
// checked against what is left of the file before anything is allocated or read, and objects are
// made only of classes that derive from Resource. A damaged file fails with ERR_FILE_CORRUPT.
//
// Each object serves one thread; several loads and saves may run at once with their own objects.

#include "core/io/file_access.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/templates/rb_map.h"

class ResourceLoaderBinary {
public:
	/// The version of the layout this engine writes; older ones are read too.
	static constexpr uint32_t BINARY_FORMAT_VERSION = 6;
	static constexpr int HEADER_RESERVED_WORDS = 11;

	enum HeaderFlags : uint32_t {
		HEADER_FLAG_NAMED_IDS = 1,
		HEADER_FLAG_UIDS = 2,
		HEADER_FLAG_REAL_DOUBLE = 4,
		HEADER_FLAG_SCRIPT_CLASS = 8,
	};

	/// The type codes of stored values.
	enum ValueCode : uint32_t {
		VALUE_NIL = 1,
		VALUE_BOOL = 2,
		VALUE_INT = 3,
		VALUE_FLOAT = 4,
		VALUE_STRING = 5,
		VALUE_VECTOR2 = 10,
		VALUE_RECT2 = 11,
		VALUE_VECTOR3 = 12,
		VALUE_PLANE = 13,
		VALUE_QUATERNION = 14,
		VALUE_AABB = 15,
		VALUE_BASIS = 16,
		VALUE_TRANSFORM3D = 17,
		VALUE_TRANSFORM2D = 18,
		VALUE_COLOR = 20,
		VALUE_NODE_PATH = 22,
		VALUE_RID = 23,
		VALUE_OBJECT = 24,
		VALUE_DICTIONARY = 26,
		VALUE_ARRAY = 30,
		VALUE_PACKED_BYTE_ARRAY = 31,
		VALUE_PACKED_INT32_ARRAY = 32,
		VALUE_PACKED_FLOAT32_ARRAY = 33,
		VALUE_PACKED_STRING_ARRAY = 34,
		VALUE_PACKED_VECTOR3_ARRAY = 35,
		VALUE_PACKED_COLOR_ARRAY = 36,
		VALUE_PACKED_VECTOR2_ARRAY = 37,
		VALUE_INT64 = 40,
		VALUE_DOUBLE = 41,
		VALUE_CALLABLE = 42,
		VALUE_SIGNAL = 43,
		VALUE_STRING_NAME = 44,
		VALUE_VECTOR2I = 45,
		VALUE_RECT2I = 46,
		VALUE_VECTOR3I = 47,
		VALUE_PACKED_INT64_ARRAY = 48,
		VALUE_PACKED_FLOAT64_ARRAY = 49,
		VALUE_VECTOR4 = 50,
		VALUE_VECTOR4I = 51,
		VALUE_PROJECTION = 52,
		VALUE_PACKED_VECTOR4_ARRAY = 53,
	};

	/// The object sub-codes after VALUE_OBJECT.
	enum ObjectCode : uint32_t {
		OBJ_EMPTY = 0,
		OBJ_EXTERNAL_PATH = 1,
		OBJ_INTERNAL_INDEX = 2,
		OBJ_EXTERNAL_INDEX = 3,
	};

	/// Reads the header and, unless `p_no_resources`, the string, external and internal tables.
	/// `error` holds the outcome; a refused version leaves it OK with the tables empty.
	void open(const Ref<FileAccess> &p_file, bool p_no_resources = false, bool p_keep_uid_paths = false);
	/// Loads the external and internal resources after a successful `open`.
	Error load();
	/// The main class name, or empty; reads only the header and reports nothing.
	String recognize(const Ref<FileAccess> &p_file);
	String recognize_script_class(const Ref<FileAccess> &p_file);
	void get_dependencies(const Ref<FileAccess> &p_file, List<String> *p_dependencies, bool p_add_types);
	void get_classes_used(const Ref<FileAccess> &p_file, HashSet<StringName> *r_classes);

	/// Reads one value; p_depth counts the enclosing arrays and dictionaries.
	Error parse_variant(Variant &r_v, int p_depth = 0);
	/// One length-prefixed string; sets `error` on a length the file cannot hold.
	String get_unicode_string();
	/// One string reference; sets `error` on an index outside the table or a length the file
	/// cannot hold.
	StringName _get_string();

	bool mark_remapped = false;
	String file_local_path;
	String cache_base_path;
	String main_type;
	Ref<Resource> main_resource;
	uint32_t format_version = 0;
	Ref<FileAccess> file;
	uint64_t import_metadata_offset = 0;
	int64_t file_uid = -1;
	bool indexed_internal_refs = false;
	bool has_uids = false;
	String script_class_name;
	bool use_sub_threads = false;
	float *progress_out = nullptr;
	HashMap<String, String> path_remaps;
	Error error = OK;
	ResourceFormatLoader::CacheMode own_cache_mode = ResourceFormatLoader::CACHE_MODE_REUSE;
	ResourceFormatLoader::CacheMode external_cache_mode = ResourceFormatLoader::CACHE_MODE_REUSE;

	/// Reports a dependency that did not load: (loading file, dependency path, its type).
	static inline void (*dep_err_notify)(const String &p_path, const String &p_dependency, const String &p_type) = nullptr;

private:
	struct ExternalEntry {
		String path;
		String type;
		int64_t uid = -1;
		Ref<ResourceLoader::LoadToken> load_token;
	};

	struct InternalEntry {
		String path;
		uint64_t offset = 0;
	};

	// Reads the magic, the byte order and the versions (steps shared by open and the header
	// queries). False when the file is refused; p_report says whether refusals are reported.
	bool _read_version_header(bool p_report);
	// Whether p_bytes more bytes are left in the file; marks the file corrupt when not.
	bool _has_bytes(uint64_t p_bytes);
	// Reads p_length bytes into the scratch buffer and gives their UTF-8 text.
	String _read_utf8(uint32_t p_length);
	Error _parse_packed(uint32_t p_code, Variant &r_v);
	Error _parse_object(Variant &r_v);
	Error _parse_container(uint32_t p_code, Variant &r_v, int p_depth);
	void _notify_dependency_error(const String &p_path, const String &p_type) const;
	// Applies the typing of the property's current value to an array or dictionary value.
	static Variant _retyped_for_property(const Ref<Resource> &p_resource, const StringName &p_name, const Variant &p_value);

	uint64_t file_length = 0;
	bool truncated = false;
	bool reals_double = false;
	Vector<uint8_t> string_buffer;
	List<Ref<Resource>> loaded_resources;
	Vector<StringName> string_table;
	Vector<ExternalEntry> external_entries;
	Vector<InternalEntry> internal_resources;
	HashMap<String, Ref<Resource>> internal_by_path;
};

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
	NMCLASS(ResourceFormatLoaderBinary, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = String(), Error *r_error = nullptr, bool p_use_sub_threads = false, float *r_progress = nullptr, CacheMode p_cache_mode = CACHE_MODE_REUSE) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	void get_classes_used(const String &p_path, HashSet<StringName> *r_classes) override;
	String get_resource_type(const String &p_path) const override;
	String get_resource_script_class(const String &p_path) const override;
	int64_t get_resource_uid(const String &p_path) const override;
	bool has_custom_uid_support() const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const HashMap<String, String> &p_map) override;
};

class ResourceFormatSaverBinaryInstance {
public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	Error set_uid(const String &p_path, int64_t p_uid);
	static void write_variant(const Ref<FileAccess> &p_file, const Variant &p_property, HashMap<Ref<Resource>, int> &p_resource_map, HashMap<Ref<Resource>, int> &p_external_resources, HashMap<StringName, int> &p_string_map);
	static void write_length_string(const Ref<FileAccess> &p_file, const String &p_string, bool p_inline_mark = false);

private:
	struct TransientPropertyKey {
		Ref<Resource> resource;
		StringName property;
		bool operator<(const TransientPropertyKey &p_other) const;
	};

	void _find_resources(const Variant &p_variant, bool p_main = false, int p_depth = 0);
	int get_string_index(const String &p_string);

	String target_folder;
	String target_path;
	bool write_relative_paths = false;
	bool embed_external_resources = false;
	bool omit_editor_properties = false;
	bool write_big_endian = false;
	bool take_over_paths = false;
	HashSet<Ref<Resource>> visited_resources;
	RBMap<TransientPropertyKey, Variant> transient_values;
	HashMap<StringName, int> string_indexes;
	Vector<StringName> string_list;
	HashMap<Ref<Resource>, int> external_indexes;
	List<Ref<Resource>> save_order;
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
	NMCLASS(ResourceFormatSaverBinary, ResourceFormatSaver);

public:
	static inline ResourceFormatSaverBinary *singleton = nullptr;

	Error save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags = 0) override;
	Error set_uid(const String &p_path, int64_t p_uid) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary();
	~ResourceFormatSaverBinary() override;
};
