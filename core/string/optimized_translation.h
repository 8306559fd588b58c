#pragma once

// OptimizedTranslation: a compact, read-only catalogue for shipping. It stores no source texts:
// a hash table of source hashes leads to buckets of (hash under the bucket's seed, offset,
// stored length, text length) and a blob of texts, each plain UTF-8 or Smaz-compressed. A text
// whose two hashes match an element gets that element's translation. Contexts and plurals are
// not kept. The three arrays may come from a file: a slot, bucket or offset outside its array
// makes that lookup find nothing. Lookups only read and may run on several threads.
//
//   Ref<OptimizedTranslation> compact; compact.instantiate();
//   compact->generate(po_catalogue);   // same answers for every singular message of po_catalogue

#include "core/os/mutex.h"
#include "core/string/translation.h"
#include "core/variant/variant.h"

#include <atomic>

class OptimizedTranslation : public Translation {
	NMCLASS(OptimizedTranslation, Translation);

public:
	~OptimizedTranslation() override;

	/// The FNV-1 step from seed p_seed (0 stands for 16777619) over the bytes before the first 0.
	static uint32_t hash(uint32_t p_seed, const char *p_bytes, int p_length);

	/// Builds the tables from the catalogue's singular messages (default context); texts are
	/// stored plain. A null catalogue is reported and leaves the tables unchanged.
	void generate(const Ref<Translation> &p_from);

	StringName get_message(const StringName &p_src_text, const StringName &p_context = StringName()) const override;
	/// Plurals are not kept: the singular lookup's answer.
	StringName get_plural_message(const StringName &p_src_text, const StringName &p_plural_text, int p_n, const StringName &p_context = StringName()) const override;
	/// Every stored text, slot by slot.
	Vector<String> get_translated_message_list() const override;

protected:
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

private:
	Vector<int32_t> hash_table;
	Vector<int32_t> bucket_table;
	Vector<uint8_t> strings;

	// Texts already decoded, one name per element, so a repeated lookup neither decodes nor
	// interns. Laid out on the first lookup after the tables change and dropped when they
	// change; each element's name is stored once, by the first thread that decodes it.
	struct TextCache;
	struct SourceText;
	mutable std::atomic<TextCache *> text_cache{ nullptr };
	mutable BinaryMutex text_cache_mutex;
	TextCache *_get_text_cache() const;
	void _drop_text_cache();

	/// The text of one element, or false when it lies outside the blob or does not decode.
	bool _element_text(uint32_t p_offset, uint32_t p_stored_length, uint32_t p_text_length, String &r_text) const;
	/// The word index of the bucket's first element and its element count (false if outside).
	bool _bucket_at(uint32_t p_slot, uint32_t &r_first_element, uint32_t &r_count, uint32_t &r_seed) const;
};
