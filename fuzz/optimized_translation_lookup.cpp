// Builds the three arrays of a compact catalogue from arbitrary bytes (slots, bucket words and
// the text blob, with bucket keys that may be the real hashes of a few sources, so lookups get
// past the key test) and looks every source up: first, again from the decoded-text cache, and
// once more after the cache was dropped. The three answers must agree, and nothing may be read
// outside the arrays.

#include "core/string/optimized_translation.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char *const optimized_fuzz_sources[] = { "", "a", "Hello", "h\xc3\xa9llo", "\xe2\x82\xac 5", "menu/file/open" };
constexpr int OPTIMIZED_FUZZ_SOURCE_COUNT = int(sizeof(optimized_fuzz_sources) / sizeof(optimized_fuzz_sources[0]));

int32_t optimized_fuzz_word(FuzzReader &r_reader) {
	const uint8_t kind = r_reader.next();
	switch (kind % 4) {
		case 0: { // Any 32-bit value.
			uint32_t value = 0;
			for (int i = 0; i < 4; i++) {
				value = (value << 8) | r_reader.next();
			}
			return int32_t(value);
		}
		case 1: // A small count, offset or length.
			return int32_t(r_reader.next()) - 8;
		case 2: { // The key of a source under a seed.
			const uint32_t seed = r_reader.next();
			const char *source = optimized_fuzz_sources[r_reader.next() % OPTIMIZED_FUZZ_SOURCE_COUNT];
			return int32_t(OptimizedTranslation::hash(seed, source, int(strlen(source))));
		}
		default: // A slot index of a source's first hash, or an extreme.
			return (kind & 4) ? -1 : INT32_MAX;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > (1 << 12)) {
		return 0;
	}
	FuzzReader reader{ p_data, p_size };
	PackedInt32Array hash_table;
	const int slots = reader.next() % 17;
	for (int i = 0; i < slots; i++) {
		const uint8_t start = reader.next();
		hash_table.push_back(start == 255 ? -1 : int32_t(start));
	}
	PackedInt32Array bucket_table;
	const int words = reader.next() % 65;
	for (int i = 0; i < words; i++) {
		bucket_table.push_back(optimized_fuzz_word(reader));
	}
	PackedByteArray strings;
	while (!reader.done() && strings.size() < 512) {
		strings.push_back(reader.next());
	}

	Ref<OptimizedTranslation> compact;
	compact.instantiate();
	compact->set("hash_table", hash_table);
	compact->set("bucket_table", bucket_table);
	compact->set("strings", strings);
	StringName first[OPTIMIZED_FUZZ_SOURCE_COUNT];
	for (int i = 0; i < OPTIMIZED_FUZZ_SOURCE_COUNT; i++) {
		const StringName source(String::utf8(optimized_fuzz_sources[i]));
		first[i] = compact->get_message(source);
		if (compact->get_message(source) != first[i] || compact->get_plural_message(source, StringName(), 2) != first[i]) {
			abort();
		}
	}
	compact->get_translated_message_list();
	compact->set("strings", strings); // Drops the decoded texts.
	for (int i = 0; i < OPTIMIZED_FUZZ_SOURCE_COUNT; i++) {
		if (compact->get_message(StringName(String::utf8(optimized_fuzz_sources[i]))) != first[i]) {
			abort();
		}
	}
	return 0;
}
