// Opens an encrypted file made from the input with the default pack key (32 zero bytes): the
// first byte says whether the file carries its magic, the rest is the file. A file that opens
// is read whole, in pieces and after seeks, and must give back exactly its length.

#include "core/io/file_access_encrypted.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1 || p_size > (1 << 16)) {
		return 0;
	}
	const String path = fuzz_file_from_input("nmec", p_data + 1, p_size - 1);
	if (path.is_empty()) {
		return 0;
	}
	Ref<FileAccess> base = FileAccess::open(path, FileAccess::READ);
	if (base.is_null()) {
		return 0;
	}
	Vector<uint8_t> key;
	key.resize(32);
	memset(key.ptrw(), 0, 32);
	Ref<FileAccessEncrypted> fae;
	fae.instantiate();
	if (fae->open_and_parse(base, key, FileAccessEncrypted::MODE_READ, p_data[0] & 1) != OK) {
		if (fae->is_open()) {
			abort(); // A failed open leaves the object closed.
		}
		return 0;
	}
	const uint64_t length = fae->get_length();
	// The plain data never exceeds the ciphertext, which the file holds.
	if (length > p_size) {
		abort();
	}
	uint8_t chunk[97];
	uint64_t total = 0;
	while (true) {
		const uint64_t got = fae->get_buffer(chunk, sizeof(chunk));
		total += got;
		if (got < sizeof(chunk)) {
			break;
		}
	}
	if (total != length || !fae->eof_reached()) {
		abort();
	}
	fae->seek(length / 2);
	if (fae->get_position() != length / 2 || fae->eof_reached()) {
		abort();
	}
	fae->seek_end(-1);
	fae->seek(length + 10);
	if (fae->get_position() != length) {
		abort();
	}
	return 0;
}
