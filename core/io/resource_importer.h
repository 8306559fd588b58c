#pragma once

// Import remaps. An asset's source path (res://icon.png) is served through the ".import" file
// beside it, which names the converted file (one per feature tag where the conversion depends
// on the machine), its type, importer, UID and group. ResourceFormatImporter is the format
// loader of every path with such a file: it picks the converted path that suits this machine
// and loads it under the source path. Each query reads the file afresh. A malformed file is a
// reported error, never a crash. ResourceFormatImporterSaver writes a new UID into a ".import"
// file. ResourceImporter is the base of importers; none is registered in core.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/variant/variant.h"

class ResourceImporter : public RefCounted {
	NMCLASS(ResourceImporter, RefCounted);

public:
	enum ImportOrder : int32_t {
		IMPORT_ORDER_DEFAULT = 0,
		IMPORT_ORDER_SCENE = 100,
	};

	virtual String get_importer_name() const = 0;
	virtual String get_visible_name() const = 0;
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	/// The extension of what it writes; empty when it writes nothing.
	virtual String get_save_extension() const = 0;
	virtual String get_resource_type() const = 0;
	virtual float get_priority() const { return 1.0f; }
	virtual int get_import_order() const { return IMPORT_ORDER_DEFAULT; }

protected:
	static void _bind_methods();
};

VARIANT_ENUM_CAST(ResourceImporter::ImportOrder);

class ResourceFormatImporter : public ResourceFormatLoader {
public:
	/// What one ".import" file says.
	struct PathAndType {
		String path;
		String type;
		String importer;
		String group_file;
		Variant metadata;
		int64_t uid = -1;
	};

	/// Whether this machine has a feature tag ("s3tc", "etc2", ...); installed by the OS layer.
	/// Without it no feature-specific path applies.
	static inline bool (*has_feature_func)(const String &p_feature) = nullptr;

	static ResourceFormatImporter *get_singleton() { return singleton; }

	Ref<Resource> load(const String &p_path, const String &p_original_path = String(), Error *r_error = nullptr, bool p_use_sub_threads = false, float *r_progress = nullptr, CacheMode p_cache_mode = CACHE_MODE_REUSE) override;
	bool exists(const String &p_path) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool recognize_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override;
	void get_classes_used(const String &p_path, HashSet<StringName> *r_classes) override;
	String get_resource_type(const String &p_path) const override;
	int64_t get_resource_uid(const String &p_path) const override;
	bool has_custom_uid_support() const override { return true; }
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	bool is_import_valid(const String &p_path) const override;
	bool is_imported_path(const String &p_path) const override { return recognize_path(p_path); }
	int get_import_order(const String &p_path) const override;
	String get_import_group_file(const String &p_path) const override;
	virtual Variant get_resource_metadata(const String &p_path) const;

	/// The converted path, chosen without loading intent; empty when the file does not read.
	String get_internal_resource_path(const String &p_path) const;
	Ref<ResourceImporter> get_importer_by_name(const String &p_name) const;
	Ref<ResourceImporter> get_importer_by_file(const String &p_file) const;
	void add_importer(const Ref<ResourceImporter> &p_importer) { importers.push_back(p_importer); }

	/// Reads path + ".import". With loading intent a software-decompressible feature path is
	/// taken when no path applies.
	Error _get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool p_load, bool *r_valid = nullptr) const;

	ResourceFormatImporter();
	~ResourceFormatImporter() override;

private:
	// The importers' extensions, each once: all, or those of importers of the type.
	void _collect_extensions(const String &p_type, List<String> *p_extensions) const;

	Vector<Ref<ResourceImporter>> importers;

	static inline ResourceFormatImporter *singleton = nullptr;
};

class ResourceFormatImporterSaver : public ResourceFormatSaver {
	NMCLASS(ResourceFormatImporterSaver, ResourceFormatSaver);

public:
	/// Writes the UID's text under "uid" in the "remap" section of path + ".import".
	Error set_uid(const String &p_path, int64_t p_uid) override;
};
