/*
 * Serves an imported asset by reading the ".import" file beside it and sending the load on to the
 * converted file named there. The queries that need more than the file's presence go through
 * _get_path_and_type, which parses the opening "remap" section into a PathAndType record. load
 * asks it with loading intent and passes the chosen path to ResourceLoader::_load together with
 * the source path. The registered importers give the extension lists, the import order and the
 * choice of an importer for a file that has no ".import" yet.
 */
#include "core/io/resource_importer.h"

#include "core/io/config_file.h"
#include "core/io/file_access.h"
#include "core/io/image.h"
#include "core/io/resource_uid.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/string/print_string.h"
#include "core/variant/variant_parser.h"

// ---- ResourceImporter ----

void ResourceImporter::_bind_methods() {
	BIND_ENUM_CONSTANT(IMPORT_ORDER_DEFAULT);
	BIND_ENUM_CONSTANT(IMPORT_ORDER_SCENE);
}

// ---- ResourceFormatImporter ----

ResourceFormatImporter::ResourceFormatImporter() {
	singleton = this;
}

// The singleton is whichever instance was made last, so an older one that dies must leave the
// pointer alone.
ResourceFormatImporter::~ResourceFormatImporter() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

// Fills the record entry by entry, so on an error it may be half filled and callers drop it. The
// record should come in fresh: a path already set keeps feature paths from being chosen.
Error ResourceFormatImporter::_get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool p_load, bool *r_valid) const {
	Error err = OK;
	const Ref<FileAccess> f = FileAccess::open(p_path + ".import", FileAccess::READ, &err);
	if (f.is_null()) {
		if (r_valid) {
			*r_valid = false;
		}
		return err != OK ? err : ERR_CANT_OPEN;
	}
	if (r_valid) {
		*r_valid = true;
	}

	VariantParser::StreamFile stream;
	stream.file = f;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	bool path_found = false;
	String decompressable_path;
	bool decompressable_found = false;

	while (true) {
		// Cleared on each round, because the code below tells an entry from a section tag by
		// whether assign is empty.
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			if (p_load && !path_found && decompressable_found) {
				print_verbose(vformat("No natively supported texture format found for %s, using decompressable format %s.", p_path, decompressable_path));
				r_path_and_type.path = decompressable_path;
			}
			return OK;
		}
		if (err != OK) {
			PRINT_ERROR(vformat("ResourceFormatImporter::load - %s.import:%d error: %s.", p_path, lines, error_text));
			return err;
		}

		if (!assign.is_empty()) {
			// "path.s3tc" gives the feature "s3tc". The first feature this machine has wins, and
			// later path entries are then passed over.
			if (!path_found && assign.begins_with("path.") && r_path_and_type.path.is_empty()) {
				const String feature = assign.get_slicec('.', 1);
				if (has_feature_func && has_feature_func(feature)) {
					r_path_and_type.path = value;
					path_found = true;
				} else if (p_load && !decompressable_found && Image::can_decompress(feature)) {
					// Kept as a fallback and used after parsing, so that a supported format
					// further down still wins.
					decompressable_path = value;
					decompressable_found = true;
				}
			} else if (!path_found && assign == "path") {
				r_path_and_type.path = value;
				path_found = true;
			} else if (assign == "type") {
				// A file may hold a class name that has since been renamed, so the type goes
				// through the compatibility table.
				r_path_and_type.type = ClassDB::get_compatibility_remapped_class(String(value));
			} else if (assign == "importer") {
				r_path_and_type.importer = value;
			} else if (assign == "uid") {
				r_path_and_type.uid = ResourceUID::text_to_id(value);
			} else if (assign == "group_file") {
				r_path_and_type.group_file = value;
			} else if (assign == "metadata") {
				r_path_and_type.metadata = value;
			} else if (assign == "valid") {
				// Overrides the true that was set when the file opened.
				if (r_valid) {
					*r_valid = value;
				}
			}
		} else if (next_tag.name != "remap") {
			// The first section other than "remap" ends the reading, so entries after it have no
			// effect here.
			break;
		}
	}

	if (p_load && !path_found && decompressable_found) {
		print_verbose(vformat("No natively supported texture format found for %s, using decompressable format %s.", p_path, decompressable_path));
		r_path_and_type.path = decompressable_path;
		return OK;
	}
	if (r_path_and_type.type.is_empty()) {
		return ERR_FILE_CORRUPT;
	}
	if (!r_path_and_type.path.is_empty()) {
		return OK;
	}
	// No path: only an importer that writes no files may leave it out.
	if (r_path_and_type.importer.is_empty()) {
		return ERR_FILE_CORRUPT;
	}
	const Ref<ResourceImporter> importer = get_importer_by_name(r_path_and_type.importer);
	// An importer with a save extension should have written a file, so a missing path means a
	// broken entry. The same goes for an importer that is not registered.
	if (importer.is_null() || !importer->get_save_extension().is_empty()) {
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

Ref<Resource> ResourceFormatImporter::load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) {
	(void)p_original_path;
	PathAndType pat;
	const Error err = _get_path_and_type(p_path, pat, true);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return Ref<Resource>();
	}
	// The source path goes along as the original path, so nested loads and dependencies are noted
	// under it and not under the converted file.
	return ResourceLoader::_load(pat.path, p_path, pat.type, p_cache_mode, r_error, p_use_sub_threads, r_progress);
}

bool ResourceFormatImporter::exists(const String &p_path) const {
	return FileAccess::exists(p_path + ".import");
}

void ResourceFormatImporter::_collect_extensions(const String &p_type, List<String> *p_extensions) const {
	// Removes repeats among the importers alone; what the caller's list held before is not
	// compared.
	HashSet<String> found;
	for (const Ref<ResourceImporter> &importer : importers) {
		if (!p_type.is_empty()) {
			const String res_type = importer->get_resource_type();
			// Keeps an importer whose resource type is p_type or derives from it. One that names
			// no type is left out as soon as a type is asked for.
			if (res_type.is_empty() || !ClassDB::is_parent_class(res_type, p_type)) {
				continue;
			}
		}
		List<String> local;
		importer->get_recognized_extensions(&local);
		for (const String &E : local) {
			if (!found.has(E)) {
				p_extensions->push_back(E);
				found.insert(E);
			}
		}
	}
}

void ResourceFormatImporter::get_recognized_extensions(List<String> *p_extensions) const {
	_collect_extensions(String(), p_extensions);
}

void ResourceFormatImporter::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	_collect_extensions(p_type, p_extensions);
}

bool ResourceFormatImporter::recognize_path(const String &p_path, const String &p_for_type) const {
	(void)p_for_type;
	return FileAccess::exists(p_path + ".import");
}

bool ResourceFormatImporter::handles_type(const String &p_type) const {
	(void)p_type;
	// The type depends on each ".import" file, so no type can be ruled out without a path.
	return true;
}

void ResourceFormatImporter::get_classes_used(const String &p_path, HashSet<StringName> *r_classes) {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat, false) != OK) {
		return;
	}
	ResourceLoader::get_classes_used(pat.path, r_classes);
}

String ResourceFormatImporter::get_resource_type(const String &p_path) const {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat, false) != OK) {
		return String();
	}
	return pat.type;
}

int64_t ResourceFormatImporter::get_resource_uid(const String &p_path) const {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat, false) != OK) {
		return ResourceUID::INVALID_ID;
	}
	return pat.uid;
}

Variant ResourceFormatImporter::get_resource_metadata(const String &p_path) const {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat, false) != OK) {
		return Variant();
	}
	return pat.metadata;
}

void ResourceFormatImporter::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat, false) != OK) {
		return;
	}
	ResourceLoader::get_dependencies(pat.path, p_dependencies, p_add_types);
}

bool ResourceFormatImporter::is_import_valid(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	// A file that does not open sets valid to false. For one that opens it is true unless a
	// "valid" entry says otherwise.
	_get_path_and_type(p_path, pat, false, &valid);
	return valid;
}

String ResourceFormatImporter::get_import_group_file(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	_get_path_and_type(p_path, pat, false, &valid);
	return valid ? pat.group_file : String();
}

int ResourceFormatImporter::get_import_order(const String &p_path) const {
	Ref<ResourceImporter> importer;
	// An existing ".import" file names its importer. Without one the importer is guessed from the
	// file's extension, and with none found the order is 0.
	if (FileAccess::exists(p_path + ".import")) {
		PathAndType pat;
		if (_get_path_and_type(p_path, pat, false) == OK) {
			importer = get_importer_by_name(pat.importer);
		}
	} else {
		importer = get_importer_by_file(p_path);
	}
	return importer.is_valid() ? importer->get_import_order() : 0;
}

String ResourceFormatImporter::get_internal_resource_path(const String &p_path) const {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat, false) != OK) {
		return String();
	}
	return pat.path;
}

Ref<ResourceImporter> ResourceFormatImporter::get_importer_by_name(const String &p_name) const {
	for (const Ref<ResourceImporter> &importer : importers) {
		if (importer->get_importer_name() == p_name) {
			return importer;
		}
	}
	return Ref<ResourceImporter>();
}

Ref<ResourceImporter> ResourceFormatImporter::get_importer_by_file(const String &p_file) const {
	Ref<ResourceImporter> best;
	float priority = 0.0f;
	for (const Ref<ResourceImporter> &importer : importers) {
		List<String> extensions;
		importer->get_recognized_extensions(&extensions);
		for (const String &E : extensions) {
			// The comparison is strict, so a tie goes to the importer registered first: priorities
			// 1, 1 and 2 pick the third, while 1 and 1 pick the first. A priority of 0 or less is
			// not chosen.
			if (p_file.right(E.length()).nocasecmp_to(E) == 0 && importer->get_priority() > priority) {
				best = importer;
				priority = importer->get_priority();
				break;
			}
		}
	}
	return best;
}

// ---- ResourceFormatImporterSaver ----

Error ResourceFormatImporterSaver::set_uid(const String &p_path, int64_t p_uid) {
	Ref<ConfigFile> cf;
	cf.instantiate();
	// The whole file is loaded first, so that saving it keeps the other entries.
	const Error err = cf->load(p_path + ".import");
	if (err != OK) {
		return err;
	}
	cf->set_value("remap", "uid", ResourceUID::id_to_text(p_uid));
	cf->save(p_path + ".import");
	return OK;
}
