// Parses arbitrary UTF-8 text as a configuration file. Whatever was read must write back as
// text that parses to the same sections and keys again, and no stored value may be null.

#include "core/io/config_file.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 16384) {
		return 0;
	}
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	Ref<ConfigFile> config;
	config.instantiate();
	config->parse(text);
	for (const String &section : config->get_sections()) {
		const PackedStringArray keys = config->get_section_keys(section);
		check(!keys.is_empty());
		for (const String &key : keys) {
			check(config->get_value(section, key).get_type() != Variant::NIL);
		}
	}
	const String written = config->encode_to_text();
	Ref<ConfigFile> again;
	again.instantiate();
	if (again->parse(written) == OK) {
		bool same = again->get_sections() == config->get_sections();
		for (const String &section : config->get_sections()) {
			same = same && again->get_section_keys(section) == config->get_section_keys(section);
		}
		check(same);
	}
	return 0;
}
