// Reads CSV records, lines, tokens and Pascal strings from a file made from the input: the
// first byte picks the delimiter (and the byte order), the rest is the file.

#include "core/io/file_access.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 16)) {
		return 0;
	}
	const String path = fuzz_file_from_input("csv", p_data + 1, p_size - 1);
	if (path.is_empty()) {
		return 0;
	}
	const char delims[] = { ',', ';', '\t', '"', '|' };
	const String delim = String::chr(char32_t(delims[p_data[0] % sizeof(delims)]));

	Ref<FileAccess> f = FileAccess::open(path, FileAccess::READ);
	if (f.is_null()) {
		return 0;
	}
	f->set_big_endian(p_data[0] & 0x80);
	// Every record takes at least one line, so the loop ends within one round per byte.
	size_t rounds = 0;
	while (!f->eof_reached()) {
		const Vector<String> fields = f->get_csv_line(delim);
		if (delim == "\"") {
			// Refused, and nothing read.
			if (!fields.is_empty() || f->get_position() != 0) {
				abort();
			}
			break;
		}
		if (fields.is_empty()) {
			abort();
		}
		if (++rounds > p_size + 2) {
			abort();
		}
	}

	f->seek(0);
	rounds = 0;
	while (!f->eof_reached() && ++rounds <= p_size + 2) {
		f->get_token();
	}
	f->seek(0);
	rounds = 0;
	while (!f->eof_reached() && ++rounds <= p_size + 2) {
		f->get_pascal_string();
	}
	f->seek(0);
	f->get_as_text();
	if (f->get_position() != 0) {
		abort();
	}
	return 0;
}
