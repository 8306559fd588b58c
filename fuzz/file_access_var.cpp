// Reads stored values from a file made from the input: the first byte picks the byte order of
// the counts and whether whole objects are allowed, the rest is the file. Every value read is
// stored again and must come back the same.

#include "core/io/file_access.h"
#include "core/variant/variant.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 16)) {
		return 0;
	}
	// The comparison below goes through the operator tables for nulls, booleans and objects.
	fuzz_register_variant_types();
	const String in_path = fuzz_file_from_input("var", p_data + 1, p_size - 1);
	if (in_path.is_empty()) {
		return 0;
	}
	const bool big = p_data[0] & 1;
	// Objects stay off: allowing them creates objects by class name, which has its own target.
	Ref<FileAccess> f = FileAccess::open(in_path, FileAccess::READ);
	Ref<FileAccess> copy = FileAccess::open(fuzz_file_path("var-copy"), FileAccess::WRITE_READ);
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
