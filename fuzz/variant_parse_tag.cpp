// Reads arbitrary UTF-8 text as a section-structured file (headings and key = value lines)
// until its end or the first failure, in the mode the first byte picks, on a thread with a
// small stack. Every entry must move the reading on, and the line counter only grows.

#include "core/variant/variant.h"
#include "core/variant/variant_parser.h"
#include "fuzz/variant_fuzz.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > 65536) {
		return 0;
	}
	variant_fuzz_register();
	const bool simple = (p_data[0] & 1) != 0;
	const String text = String::utf8(reinterpret_cast<const char *>(p_data + 1), int(p_size - 1));
	auto run = [&text, simple]() {
		VariantParser::StreamString stream(text);
		VariantParser::Tag tag;
		int line = 1;
		for (int entry = 0; entry <= text.length() + 1; entry++) {
			String assign;
			Variant value;
			String error;
			const int line_before = line;
			tag.name = String();
			const Error err = VariantParser::parse_tag_assign_eof(&stream, line, error, tag, assign, value, nullptr, simple);
			variant_fuzz_check(line >= line_before);
			if (err != OK) {
				variant_fuzz_check(err == ERR_FILE_EOF || !error.is_empty());
				return;
			}
		}
		// More entries than characters: some entry consumed nothing.
		variant_fuzz_check(false);
	};
	run_on_small_stack(run);
	return 0;
}
