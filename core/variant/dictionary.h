#pragma once

// Dictionary: the Variant world's associative container, with reference semantics. A handle to
// a counted body (DictionaryPrivate); copies share the body and see each other's changes.
// Entries keep the order in which their keys were first inserted. Keys are hashed with
// DictionaryKeyHasher and compared with StringLikeVariantComparator, so a String key and a
// StringName key of the same text are one key. Keys and values may each be typed once (a
// ContainerTypeValidator checks and converts every key or value that comes in), and a body may
// be made read-only for good. The body's count is atomic; its entries are not synchronised:
// callers sharing a Dictionary between threads lock around it themselves.
//
//   Dictionary d;
//   d["name"] = "World";
//   for (const auto &entry : d) { ... entry.key, entry.value ... }   // insertion order

#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"
#include "core/variant/dictionary_entry_pool.h"
#include "core/variant/variant.h"
#include "core/variant/variant_payload.h"

/// The hasher of a Dictionary's map: `Variant::hash`, except for INT keys, which take a
/// multiplicative hash (the high half of one 64-bit product) instead of the six dependent
/// steps of the integer hash. Int keys are the most common ones in scripts, and the map's
/// hashes never leave it (the Dictionary's own hash and its order do not depend on them). An
/// INT key only ever equals an INT key, so keys equal under StringLikeVariantComparator still
/// hash alike.
struct DictionaryKeyHasher {
	static _FORCE_INLINE_ uint32_t hash(const Variant &p_key) {
		if (p_key.get_type() == Variant::INT) {
			return hash_int(*VariantPayload::get<int64_t>(&p_key));
		}
		return p_key.hash();
	}
	/// The hash of a key whose `Variant::hash` is already known.
	static _FORCE_INLINE_ uint32_t hash_from_variant_hash(const Variant &p_key, uint32_t p_variant_hash) {
		return p_key.get_type() == Variant::INT ? hash_int(*VariantPayload::get<int64_t>(&p_key)) : p_variant_hash;
	}
	static _FORCE_INLINE_ uint32_t hash_int(int64_t p_value) {
		// 2^64 divided by the golden ratio: every bit of the key reaches the high half.
		return uint32_t((uint64_t(p_value) * 0x9E3779B97F4A7C15ull) >> 32);
	}
};

enum ResourceDeepDuplicateMode : int32_t;
struct ContainerType;
struct DictionaryPrivate;

class Dictionary {
	mutable DictionaryPrivate *_p = nullptr;

	// A handle taking over a new body's first count.
	explicit Dictionary(DictionaryPrivate *p_body) :
			_p(p_body) {}

	// Shares the body of another Dictionary, releasing the current one; false (nothing
	// changed) when the other body is being released.
	bool _ref(const Dictionary &p_from) const;

	// Entry access for a key that the key typing has already accepted.
	Variant &_access(const Variant &p_key);
	Variant *_getptr(const Variant &p_key);
	// On a read-only Dictionary: the value copied into the body's scratch value.
	Variant *_read_only_copy(const Variant &p_value);
	// The scratch value handed out for a key the key typing refuses.
	Variant &_invalid_key_scratch() const;
	// Every key of this one found in the other with an equal value (same sizes known).
	bool _entries_equal(const Dictionary &p_dictionary, int p_recursion_count) const;

public:
	typedef HashMap<Variant, Variant, DictionaryKeyHasher, StringLikeVariantComparator, DictionaryEntryPool> VariantMap;
	typedef VariantMap::ConstIterator ConstIterator;

	/// Walk the entries (key and value, read-only) in insertion order.
	ConstIterator begin() const;
	ConstIterator end() const;

	// ---- Element access ----------------------------------------------------
	// Keys (and values to store) pass the typing first and may be converted on the way; a
	// refused key or value is reported by the typing and by the operation.

	/// Writable access: a missing key gets a new entry with the value type's initial value.
	/// On a read-only Dictionary, a copy in the body's scratch value (nothing is inserted);
	/// for a key the typing refuses, another scratch value. Writes through it bypass the
	/// value typing.
	Variant &operator[](const Variant &p_key);
	/// Reading access: a missing key gives a nil value; the entries are not changed.
	const Variant &operator[](const Variant &p_key) const;
	/// The entry's value (on a read-only Dictionary, a copy in the scratch value), or null.
	Variant *getptr(const Variant &p_key);
	const Variant *getptr(const Variant &p_key) const;
	/// A copy of the value, or nil.
	Variant get_valid(const Variant &p_key) const;
	/// A copy of the value, or of the default.
	Variant get(const Variant &p_key, const Variant &p_default) const;
	/// A copy of the value; a missing key first gets the default (nothing is stored on a
	/// read-only Dictionary).
	Variant get_or_add(const Variant &p_key, const Variant &p_default);
	/// Stores the value (a present key keeps its place); false when refused.
	bool set(const Variant &p_key, const Variant &p_value);

	int size() const;
	bool is_empty() const;
	bool has(const Variant &p_key) const;
	/// True when every element of the Array is a present key (an empty Array: true).
	bool has_all(const Array &p_keys) const;
	/// A copy of the first key, in order, whose value equals the given one; nil when none.
	Variant find_key(const Variant &p_value) const;
	/// True when an entry was removed.
	bool erase(const Variant &p_key);
	/// Removes every entry; the typing and the read-only state stay.
	void clear();

	/// Stable reordering of the entries by key ("<" of the operator table; pairs it cannot
	/// compare count as ordered). Lookups are unaffected.
	void sort();

	/// Copies of the keys, in order.
	LocalVector<Variant> get_key_list() const;
	/// A copy of the value at that position in the order; nil outside 0 .. size - 1.
	Variant get_value_at_index(int p_index) const;

	// ---- Bulk operations ------------------------------------------------------

	/// A new untyped Dictionary of the pairs p_pairs[0, 1], [2, 3], ... (key, value) in order,
	/// taken from the array (values are left nil, keys as they were); a repeated key keeps its
	/// first place and takes the later value. Its body is made with room for every entry.
	/// p_key_hashes, when given, holds the hash (Variant::hash) of each key, which spares
	/// hashing the keys again (INT keys, which the map hashes its own way, are hashed anew);
	/// the keys are then taken too (left nil), but for a repeated key, which is left as it was.
	static Dictionary take_pairs(Variant *p_pairs, uint32_t p_pair_count, const uint32_t *p_key_hashes = nullptr);

	/// Replaces the entries by the source's, converted to this typing; all or nothing. Also
	/// on a read-only Dictionary.
	void assign(const Dictionary &p_dictionary);
	/// Adds the source's entries in its order; a present key keeps its value unless
	/// `p_overwrite`. Stops at the first key or value the typing refuses.
	void merge(const Dictionary &p_dictionary, bool p_overwrite = false);
	/// A writable shallow duplicate with the source merged in.
	Dictionary merged(const Dictionary &p_dictionary, bool p_overwrite = false) const;
	/// The keys (values) in order, in an Array typed like the keys (values).
	Array keys() const;
	Array values() const;
	/// Iteration by key: null gives the first key; a key gives the next one; null at the end
	/// and for a key that is not present. The pointer is the key stored in the entry.
	const Variant *next(const Variant *p_key = nullptr) const;

	/// A new writable Dictionary of the same typing; deep duplicates nested values too.
	Dictionary duplicate(bool p_deep = false) const;
	Dictionary duplicate_deep(ResourceDeepDuplicateMode p_deep_subresources_mode) const;
	/// Stops above the nesting limit with "Max recursion reached" and an empty copy.
	Dictionary recursive_duplicate(bool p_deep, ResourceDeepDuplicateMode p_deep_subresources_mode, int p_recursion_count) const;

	// ---- Sharing, typing and read-only state --------------------------------

	/// The body's address: equal for handles sharing a body.
	uint64_t id() const;
	bool is_same_instance(const Dictionary &p_other) const { return _p == p_other._p; }

	/// Types keys and values once, while the Dictionary is empty, writable and has a single
	/// handle. A class name needs OBJECT; a script needs a class name.
	void set_typed(uint32_t p_key_type, const StringName &p_key_class_name, const Variant &p_key_script, uint32_t p_value_type, const StringName &p_value_class_name, const Variant &p_value_script);
	void set_typed(const ContainerType &p_key_type, const ContainerType &p_value_type);
	bool is_typed() const;
	bool is_typed_key() const;
	bool is_typed_value() const;
	uint32_t get_typed_key_builtin() const;
	uint32_t get_typed_value_builtin() const;
	StringName get_typed_key_class_name() const;
	StringName get_typed_value_class_name() const;
	/// The script in an OBJECT Variant; without one, an OBJECT Variant holding no object.
	Variant get_typed_key_script() const;
	Variant get_typed_value_script() const;
	ContainerType get_key_type() const;
	ContainerType get_value_type() const;
	/// Same type, class name and script (on both sides, or on the one named).
	bool is_same_typed(const Dictionary &p_other) const;
	bool is_same_typed_key(const Dictionary &p_other) const;
	bool is_same_typed_value(const Dictionary &p_other) const;

	/// Makes the body (every handle of it) read-only for good.
	void make_read_only();
	bool is_read_only() const;

	// ---- Comparison and hashing --------------------------------------------

	/// Same body, or the same keys each with a value equal under `Variant::hash_compare`,
	/// whatever the order. Stops above the nesting limit with "Max recursion reached".
	bool operator==(const Dictionary &p_dictionary) const;
	bool operator!=(const Dictionary &p_dictionary) const;
	bool recursive_equal(const Dictionary &p_dictionary, int p_recursion_count) const;
	/// Follows the entry order. Stops above the nesting limit with a report and a hash of 0.
	uint32_t hash() const;
	uint32_t recursive_hash(int p_recursion_count) const;

	/// Gives up this handle's share; the last one frees the body.
	void _unref() const;

	Dictionary(const Dictionary &p_from);
	/// A new body typed as given, then `assign` of the base's entries.
	Dictionary(const Dictionary &p_base, uint32_t p_key_type, const StringName &p_key_class_name, const Variant &p_key_script, uint32_t p_value_type, const StringName &p_value_class_name, const Variant &p_value_script);
	Dictionary &operator=(const Dictionary &p_dictionary);
	Dictionary();
	~Dictionary();
};
