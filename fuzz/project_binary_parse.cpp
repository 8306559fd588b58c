// Reads a binary project file ("project.binary") made from the input into a fresh settings
// store, objects allowed as for the project's own file. Whatever was read must be written back
// in the binary form and read again without an error.

#include "core/config/project_settings.h"
#include "core/object/ref_counted.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Frees the plain objects the file made (reference-counted ones go with their last value).
void project_binary_free_objects(ProjectSettings *p_settings) {
	List<PropertyInfo, DefaultAllocator> list;
	p_settings->get_property_list(&list);
	for (const PropertyInfo &info : list) {
		if (!p_settings->has_setting(info.name)) {
			continue;
		}
		const Variant value = p_settings->get_setting(info.name);
		if (value.get_type() != Variant::OBJECT) {
			continue;
		}
		Object *object = value.get_validated_object();
		p_settings->clear(info.name);
		if (object && !Object::cast_to<RefCounted>(object)) {
			memdelete(object);
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 16)) {
		return 0;
	}
	fuzz_register_variant_types();
	const String path = fuzz_file_from_input("project-binary", p_data, p_size);
	if (path.is_empty()) {
		return 0;
	}
	ProjectSettings *settings = memnew(ProjectSettings);
	if (settings->_load_settings_binary(path) == OK) {
		const String copy = fuzz_file_path("project-binary-copy.binary");
		if (settings->save_custom(copy) == OK && settings->_load_settings_binary(copy) != OK) {
			abort();
		}
	}
	project_binary_free_objects(settings);
	memdelete(settings);
	return 0;
}
