#pragma once

// Dictionary: the Variant world's associative container, with reference semantics. A handle to
// a counted body (DictionaryPrivate); copies share the body and see each other's changes.
// Entries keep the order in which their keys were first inserted. Keys are hashed with
// `Variant::hash` and compared with StringLikeVariantComparator, so a String key and a
// StringName key of the same text are one key. The body's count is atomic; its entries are not
// synchronised: callers sharing a Dictionary between threads lock around it themselves.
//
//   Dictionary d;
//   d["name"] = "World";
//   for (const auto &entry : d) { ... entry.key, entry.value ... }   // insertion order

#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

struct DictionaryPrivate;

class Dictionary {
	mutable DictionaryPrivate *_p = nullptr;

	// Shares the body of another Dictionary, releasing the current one.
	void _ref(const Dictionary &p_from) const;

public:
	typedef HashMap<Variant, Variant, VariantHasher, StringLikeVariantComparator> VariantMap;
	typedef VariantMap::ConstIterator ConstIterator;

	/// Walk the entries (key and value, read-only) in insertion order.
	ConstIterator begin() const;
	ConstIterator end() const;

	// ---- Element access ----------------------------------------------------

	/// Writable access: a missing key gets a new NIL entry at the end. On a read-only
	/// Dictionary, a copy in the body's scratch value; nothing is inserted.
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
	/// Stores the value (a present key keeps its place); false on a read-only Dictionary.
	bool set(const Variant &p_key, const Variant &p_value);

	int size() const;
	bool is_empty() const;
	bool has(const Variant &p_key) const;
	/// True when an entry was removed.
	bool erase(const Variant &p_key);
	void clear();

	// ---- Sharing and read-only state ---------------------------------------

	/// The body's address: equal for handles sharing a body.
	uint64_t id() const;
	bool is_same_instance(const Dictionary &p_other) const { return _p == p_other._p; }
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
	Dictionary &operator=(const Dictionary &p_dictionary);
	Dictionary();
	~Dictionary();
};
