#pragma once

// TranslationLoaderPO: reads gettext message catalogues, text PO files and compiled MO files,
// into a new TranslationPO (messages with contexts and plural forms, the plural rule and the
// header's locale). Files are outside input: every MO table offset and length is checked
// against the file size before use, and malformed PO text is reported with its line; neither
// form crashes or reads outside the file. No state is kept between calls; any thread may load.
// It is the resource loader's format loader for "po" and "mo" paths, registered with the
// other loaders, so ResourceLoader::load gives the catalogue as a Translation.

#include "core/io/file_access.h"
#include "core/io/resource.h"
#include "core/io/resource_loader.h"
#include "core/templates/list.h"

class TranslationLoaderPO : public ResourceFormatLoader {
	NMCLASS(TranslationLoaderPO, ResourceFormatLoader);

public:
	/// Opens the path and loads it; null with ERR_CANT_OPEN when it cannot be opened.
	Ref<Resource> load(const String &p_path, const String &p_original_path = String(), Error *r_error = nullptr, bool p_use_sub_threads = false, float *r_progress = nullptr, CacheMode p_cache_mode = CACHE_MODE_REUSE) override;
	/// The catalogue in an open file (MO when it starts with the little-endian MO magic, PO
	/// otherwise), or null with ERR_FILE_CORRUPT and a report.
	static Ref<Resource> load_translation(const Ref<FileAccess> &p_file, Error *r_error = nullptr);
	/// The same from bytes in memory; p_path names the source in reports.
	static Ref<Resource> load_translation_from_buffer(const Vector<uint8_t> &p_data, const String &p_path, Error *r_error = nullptr);

	/// "po" then "mo".
	void get_recognized_extensions(List<String> *p_extensions) const override;
	/// "Translation" and "TranslationPO".
	bool handles_type(const String &p_type) const override;
	/// "Translation" for a "po" or "mo" path (any case), "" otherwise.
	String get_resource_type(const String &p_path) const override;

	/// Plural-form counts above this cannot come from a real language: the load fails.
	static constexpr int MAX_PLURAL_FORMS = 128;
};
