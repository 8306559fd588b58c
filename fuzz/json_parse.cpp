// Parses arbitrary UTF-8 text as JSON. A failure must leave a message; a success must write back
// as text that parses again (unless it holds what JSON text cannot: a 0 character, or the "inf"
// of a number beyond the float range).

#include "core/io/json.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

bool has_zero_character(const String &p_text) {
	for (const char32_t c : p_text) {
		if (c == 0) {
			return true;
		}
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 65536) {
		return 0;
	}
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	Ref<JSON> json;
	json.instantiate();
	if (json->parse(text) != OK) {
		check(!json->get_error_message().is_empty());
		check(json->get_error_line() >= 0);
		return 0;
	}
	check(json->get_error_line() == 0);
	const String written = JSON::stringify(json->get_data(), p_size % 2 ? "\t" : "", true, true);
	if (has_zero_character(written) || written.contains("inf") || written.contains("nan")) {
		return 0;
	}
	Ref<JSON> again;
	again.instantiate();
	check(again->parse(written) == OK);
	return 0;
}
