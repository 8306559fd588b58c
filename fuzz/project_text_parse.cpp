// Reads a text project file ("project.nemra") made from the input into a fresh settings store.
// Whatever was read must be written back in the text form and read again without an error.

#include "core/config/project_settings.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 16384) {
		return 0;
	}
	fuzz_register_variant_types();
	const String path = fuzz_file_from_input("project-text", p_data, p_size);
	if (path.is_empty()) {
		return 0;
	}
	ProjectSettings *settings = memnew(ProjectSettings);
	if (settings->_load_settings_text(path) == OK) {
		const String copy = fuzz_file_path("project-text-copy") + ".nemra";
		if (settings->save_custom(copy) == OK && settings->_load_settings_text(copy) != OK) {
			abort();
		}
	}
	memdelete(settings);
	return 0;
}
