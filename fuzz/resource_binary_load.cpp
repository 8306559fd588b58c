// Loads arbitrary bytes as a binary resource file, as they are ("RSRC" seeds) and inside a
// compressed container ("RSCC", when the first input byte is odd). The load must end in a
// resource or an error, without a crash, a hang, a read outside the file or a buffer sized from
// an unchecked count; the header queries must answer without a crash too.

#include "core/io/compression.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_registration.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_variant_types.h"

#include <cstdlib>
#include <vector>

namespace {

// The bytes wrapped as a compressed file with one Zstandard block (the content without magic).
std::vector<uint8_t> resource_binary_fuzz_compressed(const uint8_t *p_data, size_t p_size) {
	std::vector<uint8_t> out;
	auto put32 = [&out](uint32_t p_v) {
		for (int i = 0; i < 4; i++) {
			out.push_back(uint8_t(p_v >> (8 * i)));
		}
	};
	const uint8_t *content = p_size >= 4 ? p_data + 4 : p_data;
	const uint32_t length = uint32_t(p_size >= 4 ? p_size - 4 : p_size);
	std::vector<uint8_t> block(Compression::get_max_compressed_buffer_size(length, Compression::MODE_ZSTD));
	const int64_t csize = Compression::compress(block.data(), content, length, Compression::MODE_ZSTD);
	if (csize < 0) {
		return out;
	}
	const uint32_t block_size = 4096;
	const uint32_t blocks = length / block_size + 1;
	if (blocks != 1) {
		return out; // Longer inputs go in as they are.
	}
	out.insert(out.end(), { 'R', 'S', 'C', 'C' });
	put32(Compression::MODE_ZSTD);
	put32(block_size);
	put32(length);
	put32(uint32_t(csize));
	out.insert(out.end(), block.begin(), block.begin() + csize);
	out.insert(out.end(), { 'R', 'S', 'C', 'C' });
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 65536) {
		return 0;
	}
	fuzz_register_variant_types();
	static const bool registered = []() {
		register_resource_types();
		return true;
	}();
	(void)registered;

	const bool compressed = p_size > 0 && (p_data[0] & 1) && p_size < 4000;
	std::vector<uint8_t> wrapped;
	if (compressed) {
		wrapped = resource_binary_fuzz_compressed(p_data, p_size);
	}
	const uint8_t *bytes = wrapped.empty() ? p_data : wrapped.data();
	const size_t size = wrapped.empty() ? p_size : wrapped.size();
	const String path = fuzz_file_from_input("resource_binary_load.res", bytes, size);
	if (path.is_empty()) {
		return 0;
	}

	static Ref<ResourceFormatLoaderBinary> loader = [] {
		Ref<ResourceFormatLoaderBinary> l;
		l.instantiate();
		return l;
	}();
	Error err = OK;
	const Ref<Resource> res = loader->load(path, String(), &err, false, nullptr, ResourceFormatLoader::CACHE_MODE_IGNORE);
	if (res.is_valid() != (err == OK)) {
		abort();
	}
	loader->get_resource_type(path);
	loader->get_resource_uid(path);
	List<String> deps;
	loader->get_dependencies(path, &deps);
	HashSet<StringName> classes;
	loader->get_classes_used(path, &classes);
	return 0;
}
