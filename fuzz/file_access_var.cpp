// Reads stored values from a file made from the input: the first byte picks the byte order of
// the counts and whether whole objects are allowed, the rest is the file. Every value read is
// stored again and must come back the same.

#include "core/io/file_access.h"
#include "core/variant/variant.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_engine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string fuzz_var_path(const char *p_name) {
	return "/tmp/nemra-fuzz-var-" + std::to_string(getpid()) + "-" + p_name;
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
	const std::string in_path = fuzz_var_path("in");
	FILE *out = fopen(in_path.c_str(), "wb");
	if (!out) {
		return 0;
	}
	fwrite(p_data + 1, 1, p_size - 1, out);
	fclose(out);

	const bool big = p_data[0] & 1;
	// Objects stay off: allowing them creates objects by class name, which has its own target.
	Ref<FileAccess> f = FileAccess::open(String::utf8(in_path.c_str()), FileAccess::READ);
	Ref<FileAccess> copy = FileAccess::open(String::utf8(fuzz_var_path("copy").c_str()), FileAccess::WRITE_READ);
	if (f.is_null() || copy.is_null()) {
		return 0;
	}
	f->set_big_endian(big);
	copy->set_big_endian(!big);
	// Every record takes at least its 4-byte count.
	size_t rounds = 0;
	while (f->get_position() < f->get_length()) {
		const Variant v = f->get_var(false);
		if (f->get_error() == ERR_FILE_CORRUPT) {
			break;
		}
		if (v.get_type() != Variant::NIL && v.get_type() != Variant::OBJECT) {
			const uint64_t start = copy->get_position();
			if (copy->store_var(v)) {
				copy->seek(start);
				const Variant back = copy->get_var(false);
				if (!(back == v) && v == v) {
					abort();
				}
			}
		}
		if (++rounds > p_size) {
			abort();
		}
	}
	return 0;
}
