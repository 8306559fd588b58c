/*
 * Looks up translations in three packed arrays, built by generate or assigned through _set. The
 * source text's hash picks a slot of hash_table, which gives the start of a bucket in
 * bucket_table: a count, a seed, then four words per element (key, offset, stored length, text
 * length). A second hash under that seed picks the element, whose offset and lengths locate the
 * text in strings. get_message keeps decoded texts in a cache laid out from these arrays, so the
 * cache is dropped whenever one of them is replaced.
 */
#include "core/string/optimized_translation.h"

#include "core/errors/error_macros.h"
#include "core/misc/smaz.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/property_info.h"

namespace {

constexpr uint32_t OPTIMIZED_EMPTY_SLOT = 0xFFFFFFFF;
constexpr uint32_t OPTIMIZED_FNV_PRIME = 16777619;
constexpr uint32_t OPTIMIZED_BUCKET_HEADER_WORDS = 2;
constexpr uint32_t OPTIMIZED_ELEMENT_WORDS = 4;

} // namespace

// Seed 0 is replaced by the prime and serves for choosing slots; generate gives buckets seeds from
// 1 up. The product wraps at 32 bits: "a" under seed 1 gives 0x01000193 ^ 0x61 = 0x010001F2. The
// uint8_t cast keeps bytes above 127 from being sign-extended. Tables already stored depend on
// this arithmetic.
uint32_t OptimizedTranslation::hash(uint32_t p_seed, const char *p_bytes, int p_length) {
	uint32_t d = p_seed == 0 ? OPTIMIZED_FNV_PRIME : p_seed;
	for (int i = 0; i < p_length && p_bytes[i] != 0; i++) {
		d = (d * OPTIMIZED_FNV_PRIME) ^ uint32_t(uint8_t(p_bytes[i]));
	}
	return d;
}

// p_slot must be below the size of hash_table. Sums are made in 64 bits so that a start near the
// top of the range cannot wrap past the check. With 10 words, start 0 and a count of 3, elements
// begin at word 2, (10 - 2) / 4 = 2 fit, and the count becomes 2.
bool OptimizedTranslation::_bucket_at(uint32_t p_slot, uint32_t &r_first_element, uint32_t &r_count, uint32_t &r_seed) const {
	const uint32_t start = uint32_t(hash_table[p_slot]);
	if (start == OPTIMIZED_EMPTY_SLOT) {
		return false;
	}
	const uint64_t words = uint64_t(bucket_table.size());
	if (uint64_t(start) + OPTIMIZED_BUCKET_HEADER_WORDS > words) {
		return false;
	}
	const int32_t count = bucket_table[start];
	if (count <= 0) {
		return false;
	}
	const uint64_t first = uint64_t(start) + OPTIMIZED_BUCKET_HEADER_WORDS;
	// Elements past the table's end are not read: the count is cut to what is there.
	const uint64_t available = (words - first) / OPTIMIZED_ELEMENT_WORDS;
	r_first_element = uint32_t(first);
	r_count = uint32_t(MIN(uint64_t(count), available));
	r_seed = uint32_t(bucket_table[start + 1]);
	return r_count > 0;
}

bool OptimizedTranslation::_element_text(uint32_t p_offset, uint32_t p_stored_length, uint32_t p_text_length, String &r_text) const {
	if (uint64_t(p_offset) + p_stored_length > uint64_t(strings.size())) {
		return false;
	}
	const char *stored = reinterpret_cast<const char *>(strings.ptr()) + p_offset;
	// Equal lengths mark plain UTF-8, the form generate writes; differing ones mean
	// smaz-compressed bytes that expand to p_text_length.
	if (p_stored_length == p_text_length) {
		r_text = String::utf8(stored, int(p_stored_length));
		return true;
	}
	if (p_text_length > (1u << 24) || p_stored_length > uint32_t(INT32_MAX)) {
		return false; // No real message is this long: a damaged table.
	}
	Vector<char> uncomp;
	uncomp.resize(p_text_length + 1);
	char *out = uncomp.ptrw();
	const int written = smaz_decompress(stored, int(p_stored_length), out, int(p_text_length));
	// A result above the limit means the output did not fit, and would put the final zero outside
	// the buffer.
	if (written > int(p_text_length)) {
		return false;
	}
	out[written] = 0;
	r_text = String::utf8(out);
	return true;
}

// The source text as the table hashes it: its UTF-8 form, read straight from the characters
// when every one encodes in at most four bytes (no buffer), else through the encoder, which
// reports the characters it cannot encode exactly as a plain conversion does.
struct OptimizedTranslation::SourceText {
	String text;
	CharString utf8;
	bool encoded = false;

	explicit SourceText(const StringName &p_name) :
		text(p_name) {}

	// Must equal the hash that generate made from the UTF-8 bytes. Once the encoder has been
	// needed, the second hash of a lookup reuses its bytes and does not report the same characters
	// again.
	uint32_t hash(uint32_t p_seed) {
		if (!encoded) {
			uint32_t d = 0;
			if (_hash_characters(p_seed, d)) {
				return d;
			}
			utf8 = text.utf8();
			encoded = true;
		}
		return OptimizedTranslation::hash(p_seed, utf8.get_data(), utf8.length());
	}

private:
	// False when a character needs more than four bytes.
	bool _hash_characters(uint32_t p_seed, uint32_t &r_hash) const {
		uint32_t d = p_seed == 0 ? OPTIMIZED_FNV_PRIME : p_seed;
		const char32_t *chars = text.get_data();
		for (int i = 0, len = text.length(); i < len; i++) {
			const uint32_t c = uint32_t(chars[i]);
			if (c < 0x80) {
				if (c == 0) {
					break; // As the byte hash, which ends at a zero byte.
				}
				d = (d * OPTIMIZED_FNV_PRIME) ^ c;
			} else if (c < 0x800) {
				// Folds in the bytes UTF-8 would hold, lead byte first: U+00E9 gives 0xC3, then
				// 0xA9.
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0xc0 | (c >> 6));
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0x80 | (c & 0x3f));
			} else if (c < 0x10000) {
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0xe0 | (c >> 12));
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0x80 | ((c >> 6) & 0x3f));
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0x80 | (c & 0x3f));
			} else if (c < 0x200000) {
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0xf0 | (c >> 18));
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0x80 | ((c >> 12) & 0x3f));
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0x80 | ((c >> 6) & 0x3f));
				d = (d * OPTIMIZED_FNV_PRIME) ^ (0x80 | (c & 0x3f));
			} else {
				return false;
			}
		}
		r_hash = d;
		return true;
	}
};

// One name per element of every bucket that a slot leads to, numbered slot by slot. A slot whose
// elements would pass the table's own element count (several slots sharing a bucket, or a
// damaged table) is left out and decoded on every lookup, so the cache never outgrows the table.
struct OptimizedTranslation::TextCache {
	static constexpr uint32_t UNCACHED = 0xFFFFFFFF;
	// An entry moves from EMPTY to WRITING to READY and never back; text may be read only after
	// READY is seen.
	enum : uint8_t {
		EMPTY,
		WRITING,
		READY,
	};
	struct Entry {
		std::atomic<uint8_t> state{ EMPTY };
		StringName text;
	};

	Vector<uint32_t> slot_first;
	Entry *entries = nullptr;

	~TextCache() {
		if (entries) {
			memdelete_arr(entries);
		}
	}
};

OptimizedTranslation::~OptimizedTranslation() {
	_drop_text_cache();
}

// Lookups hold the cache pointer without a reference, so the arrays must not be replaced while
// another thread is inside get_message.
void OptimizedTranslation::_drop_text_cache() {
	TextCache *cache = text_cache.exchange(nullptr, std::memory_order_acq_rel);
	if (cache) {
		memdelete(cache);
	}
}

OptimizedTranslation::TextCache *OptimizedTranslation::_get_text_cache() const {
	TextCache *cache = text_cache.load(std::memory_order_acquire);
	if (likely(cache)) {
		return cache;
	}
	MutexLock lock(text_cache_mutex);
	// Looks again under the lock, as another thread may have built the cache while this one
	// waited.
	cache = text_cache.load(std::memory_order_acquire);
	if (cache) {
		return cache;
	}
	cache = memnew(TextCache);
	const int64_t slots = hash_table.size();
	cache->slot_first.resize(slots);
	uint32_t *slot_first = cache->slot_first.ptrw();
	// Each element fills four words and each bucket adds a header, so a table whose buckets do not
	// overlap stays under this limit. Buckets of 1 and 2 elements take 6 + 10 = 16 words: the
	// limit is 4, the total 3, and their slots start at entries 0 and 1.
	const uint64_t limit = uint64_t(bucket_table.size()) / OPTIMIZED_ELEMENT_WORDS;
	uint64_t total = 0;
	for (int64_t slot = 0; slot < slots; slot++) {
		uint32_t first = 0;
		uint32_t count = 0;
		uint32_t seed = 0;
		if (!_bucket_at(uint32_t(slot), first, count, seed) || total + count > limit) {
			slot_first[slot] = TextCache::UNCACHED;
			continue;
		}
		slot_first[slot] = uint32_t(total);
		total += count;
	}
	if (total > 0) {
		cache->entries = memnew_arr(TextCache::Entry, total);
		// Without storage the slots must be marked uncached, or get_message would index a null
		// array; lookups then decode each time.
		if (!cache->entries) {
			for (int64_t slot = 0; slot < slots; slot++) {
				slot_first[slot] = TextCache::UNCACHED;
			}
		}
	}
	text_cache.store(cache, std::memory_order_release);
	return cache;
}

StringName OptimizedTranslation::get_message(const StringName &p_src_text, const StringName &p_context) const {
	(void)p_context;
	const int64_t slots = hash_table.size();
	if (slots == 0) {
		return StringName();
	}
	SourceText source(p_src_text);
	const uint32_t slot = uint32_t(source.hash(0) % uint64_t(slots));
	uint32_t first = 0;
	uint32_t count = 0;
	uint32_t seed = 0;
	if (!_bucket_at(slot, first, count, seed)) {
		return StringName();
	}
	const uint32_t key = source.hash(seed);
	for (uint32_t i = 0; i < count; i++) {
		const int32_t *element = bucket_table.ptr() + first + i * OPTIMIZED_ELEMENT_WORDS;
		// Only keys are compared, as the source text is not stored; generate makes them distinct
		// within a bucket, so the first match is the answer.
		if (uint32_t(element[0]) != key) {
			continue;
		}
		// Asked for only after a key matches, so a miss does not build the cache.
		const TextCache *cache = _get_text_cache();
		TextCache::Entry *entry = nullptr;
		if (cache->slot_first[slot] != TextCache::UNCACHED) {
			entry = &cache->entries[cache->slot_first[slot] + i];
			if (entry->state.load(std::memory_order_acquire) == TextCache::READY) {
				return entry->text;
			}
		}
		String text;
		StringName name;
		if (_element_text(uint32_t(element[1]), uint32_t(element[2]), uint32_t(element[3]), text)) {
			name = StringName(text);
		}
		uint8_t expected = TextCache::EMPTY;
		// One thread wins the right to write the entry. The others return the name they decoded
		// themselves, without waiting.
		if (entry && entry->state.compare_exchange_strong(expected, TextCache::WRITING, std::memory_order_acq_rel)) {
			entry->text = name;
			entry->state.store(TextCache::READY, std::memory_order_release);
		}
		return name;
	}
	return StringName();
}

StringName OptimizedTranslation::get_plural_message(const StringName &p_src_text, const StringName &p_plural_text, int p_n, const StringName &p_context) const {
	(void)p_plural_text;
	(void)p_n;
	return get_message(p_src_text, p_context);
}

// Decodes straight from the arrays, in slot order, without filling the cache; elements that cannot
// be decoded are left out.
Vector<String> OptimizedTranslation::get_translated_message_list() const {
	Vector<String> out;
	for (int64_t slot = 0; slot < hash_table.size(); slot++) {
		uint32_t first = 0;
		uint32_t count = 0;
		uint32_t seed = 0;
		if (!_bucket_at(uint32_t(slot), first, count, seed)) {
			continue;
		}
		for (uint32_t i = 0; i < count; i++) {
			const int32_t *element = bucket_table.ptr() + first + i * OPTIMIZED_ELEMENT_WORDS;
			String text;
			if (_element_text(uint32_t(element[1]), uint32_t(element[2]), uint32_t(element[3]), text)) {
				out.push_back(text);
			}
		}
	}
	return out;
}

void OptimizedTranslation::generate(const Ref<Translation> &p_from) {
	FAIL_IF_NULL(p_from);
	List<StringName> sources;
	p_from->get_message_list(&sources);

	struct Entry {
		CharString source;
		CharString text;
	};
	// At least one slot, so the remainder below never divides by zero. Untranslated sources still
	// count towards the size.
	const int64_t size = MAX(int64_t(1), int64_t(sources.size()));
	Vector<Vector<Entry>> buckets;
	buckets.resize(size);
	for (const StringName &source : sources) {
		const StringName translated = p_from->get_message(source);
		if (translated == StringName()) {
			continue;
		}
		Entry entry{ String(source).utf8(), String(translated).utf8() };
		const uint32_t h = hash(0, entry.source.get_data(), entry.source.length());
		buckets.write[h % uint64_t(size)].push_back(entry);
	}

	Vector<int32_t> new_hash_table;
	Vector<int32_t> new_bucket_table;
	Vector<uint8_t> new_strings;
	new_hash_table.resize(size);
	for (int64_t slot = 0; slot < size; slot++) {
		const Vector<Entry> &bucket = buckets[slot];
		if (bucket.is_empty()) {
			new_hash_table.write[slot] = int32_t(OPTIMIZED_EMPTY_SLOT);
			continue;
		}
		// The first seed under which the bucket's keys are distinct.
		uint32_t seed = 1;
		// Ends only when the keys all differ, so each source must appear once: equal texts have
		// equal keys under every seed. For "a" and "b", seed 1 gives 0x010001F2 and 0x010001F1, so
		// it is taken at once.
		for (;; seed++) {
			Vector<uint32_t> keys;
			bool distinct = true;
			for (const Entry &entry : bucket) {
				const uint32_t key = hash(seed, entry.source.get_data(), entry.source.length());
				if (keys.has(key)) {
					distinct = false;
					break;
				}
				keys.push_back(key);
			}
			if (distinct) {
				break;
			}
		}
		// Taken before the header is pushed, so it is the index of the bucket's count. A single
		// source with a 5-byte translation gives hash_table {0} and bucket_table {1, 1, key, 0, 5,
		// 5}.
		new_hash_table.write[slot] = int32_t(new_bucket_table.size());
		new_bucket_table.push_back(int32_t(bucket.size()));
		new_bucket_table.push_back(int32_t(seed));
		for (const Entry &entry : bucket) {
			const int64_t offset = new_strings.size();
			const int length = entry.text.length();
			new_strings.resize(offset + length);
			memcpy(new_strings.ptrw() + offset, entry.text.get_data(), length);
			new_bucket_table.push_back(int32_t(hash(seed, entry.source.get_data(), entry.source.length())));
			new_bucket_table.push_back(int32_t(offset));
			// The same length twice tells _element_text that the text is not compressed.
			new_bucket_table.push_back(length);
			new_bucket_table.push_back(length);
		}
	}
	_drop_text_cache();
	hash_table = new_hash_table;
	bucket_table = new_bucket_table;
	strings = new_strings;
	set_locale(p_from->get_locale());
}

// Each array arrives in its own call, and each call drops the cache, since a lookup between two of
// them could have built one from old and new arrays mixed.
bool OptimizedTranslation::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "hash_table") {
		_drop_text_cache();
		hash_table = p_value;
	} else if (name == "bucket_table") {
		_drop_text_cache();
		bucket_table = p_value;
	} else if (name == "strings") {
		_drop_text_cache();
		strings = p_value;
	} else if (name == "load_from") {
		// Tables are built by the authoring tools; assigning a source here changes nothing.
	} else {
		return false;
	}
	return true;
}

bool OptimizedTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "hash_table") {
		r_ret = hash_table;
	} else if (name == "bucket_table") {
		r_ret = bucket_table;
	} else if (name == "strings") {
		r_ret = strings;
	} else {
		return false;
	}
	return true;
}

void OptimizedTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::PACKED_INT32_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::PACKED_INT32_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::PACKED_BYTE_ARRAY, "strings"));
	// Editor usage only, so load_from is shown there but not saved with the resource.
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void OptimizedTranslation::_bind_methods() {
	ClassDB::bind_method("generate", &OptimizedTranslation::generate);
}
