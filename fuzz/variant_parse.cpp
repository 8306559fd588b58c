// Parses arbitrary UTF-8 text as one Variant value, on a thread with a small stack, and checks
// that the text form of whatever came back is stable: writing it, reading that text again
// and writing the result gives the same text. Objects and resources are refused, as for any
// text from outside.

#include "core/variant/variant.h"
#include "core/variant/variant_parser.h"
#include "fuzz/variant_fuzz.h"

#include <cstdint>

namespace {

String written(const Variant &p_value) {
	String text;
	variant_fuzz_check(VariantWriter::write_to_string(p_value, text, nullptr, nullptr, false) == OK);
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 65536) {
		return 0;
	}
	variant_fuzz_register();
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	auto run = [&text]() {
		VariantParser::StreamString stream(text);
		Variant value;
		String error;
		int line = 1;
		const Error err = VariantParser::parse(&stream, value, error, line);
		variant_fuzz_check(line >= 1);
		if (err != OK) {
			variant_fuzz_check(err == ERR_FILE_EOF || !error.is_empty());
			return;
		}
		const String first = written(value);
		VariantParser::StreamString again(first);
		Variant reread;
		String reread_error;
		int reread_line = 1;
		variant_fuzz_check(VariantParser::parse(&again, reread, reread_error, reread_line) == OK);
		variant_fuzz_check(written(reread) == first);
	};
	run_on_small_stack(run);
	return 0;
}
