// Reads arbitrary bytes as an ".import" file, through every query of the import loader. Each
// must answer (OK or a reported error) without a crash or a hang; a file that reads OK with a
// path gives that path back on a second read.

#include "core/io/resource_importer.h"
#include "core/io/resource_uid.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 16384) {
		return 0;
	}
	static ResourceFormatImporter *importer = memnew(ResourceFormatImporter);
	// The process's source path; its ".import" file holds the input.
	static const String source = fuzz_file_path("resource_import_file") + ".png";
	FILE *out = fopen((source + ".import").utf8().get_data(), "wb");
	if (!out) {
		return 0;
	}
	fwrite(p_data, 1, p_size, out);
	fclose(out);
	ResourceFormatImporter::PathAndType first;
	bool valid = false;
	const Error err = importer->_get_path_and_type(source, first, true, &valid);
	ResourceFormatImporter::PathAndType second;
	const Error again = importer->_get_path_and_type(source, second, true);
	if (err != again || first.path != second.path || first.type != second.type || first.uid != second.uid) {
		abort();
	}
	if (first.uid < -1) {
		abort();
	}
	importer->get_resource_type(source);
	importer->get_resource_uid(source);
	importer->is_import_valid(source);
	importer->get_import_group_file(source);
	importer->get_import_order(source);
	importer->get_resource_metadata(source);
	return 0;
}
