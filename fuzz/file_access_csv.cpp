// Reads CSV records, lines, tokens and Pascal strings from a file made from the input: the
// first byte picks the delimiter (and the byte order), the rest is the file.

#include "core/io/file_access.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static const std::string &fuzz_csv_path() {
	static const std::string path = "/tmp/nemra-fuzz-csv-" + std::to_string(getpid());
	return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 16)) {
		return 0;
	}
	static bool registered = false;
	if (!registered) {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		registered = true;
	}
	FILE *out = fopen(fuzz_csv_path().c_str(), "wb");
	if (!out) {
		return 0;
	}
	fwrite(p_data + 1, 1, p_size - 1, out);
	fclose(out);

	const String path = String::utf8(fuzz_csv_path().c_str());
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
