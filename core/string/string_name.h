#pragma once

// StringName: the engine's interned name. Every distinct text lives once in a global table; a
// name is one pointer to that text's reference-counted record (null for the empty name), so
// equality is a pointer comparison and the hash is precomputed. Names may be made, copied and
// released from any thread: finding a text that is already interned takes no lock, adding and
// removing records take the table's mutex, and the counts are atomic. The table exists between
// `StringName::setup` (start-up) and `StringName::cleanup` (shut-down).

#include "core/string/ustring.h"
#include "core/templates/safe_refcount.h"

class StringName {
public:
	/// One interned text, drawn from the table's pool (40 bytes). A record's memory is never
	/// released and may be reused for another text once its count reached 0, so lookups without
	/// the lock read only the atomic fields until they hold a reference.
	struct _Data {
		SafeRefCount refcount; // Values pointing here; 0 while the record is unused.
		SafeNumeric<uint32_t> static_refs; // How many of them were made with the static flag.
		String name; // Read without the lock only while holding a reference.
		std::atomic<uint32_t> hash{ 0 }; // String::hash of `name`.
		_Data *prev = nullptr; // Bucket neighbour towards the head (null there), under the lock.
		std::atomic<_Data *> next{ nullptr }; // Bucket neighbour away from the head.
	};

	/// Clears the table and allows names to be made; reported when already set up.
	static void setup();
	/// Empties the table at shut-down (orphans are listed when verbose) and forbids new names.
	/// Names still alive afterwards are dropped without touching the table.
	static void cleanup();
	/// True between `setup` and `cleanup`.
	static bool is_configured();

	/// The hash of the empty name: the string hash of the empty text (5381).
	static uint32_t get_empty_hash();

	_FORCE_INLINE_ StringName() {}
	/// Interns a Latin-1 C string; null or empty gives the empty name. `p_static` marks a name
	/// kept for the whole run (in a static variable), which cleanup does not count as a leak.
	StringName(const char *p_name, bool p_static = false);
	/// Interns a String (the record shares its buffer); the empty String gives the empty name.
	StringName(const String &p_name, bool p_static = false);
	StringName(const StringName &p_name);
	_FORCE_INLINE_ StringName(StringName &&p_name) :
			_data(p_name._data) {
		p_name._data = nullptr;
	}
	StringName &operator=(const StringName &p_name);
	StringName &operator=(StringName &&p_name);
	_FORCE_INLINE_ ~StringName() {
		// Releasing a reference that is not the last one stays inline.
		if (likely(configured) && _data && _data->refcount.unref()) {
			_remove_record(_data);
		}
	}

	/// Releases this value's reference and leaves it empty.
	void unref();

	_FORCE_INLINE_ bool is_empty() const { return _data == nullptr; }
	/// The precomputed hash of the text (the string hash; 5381 for the empty name).
	_FORCE_INLINE_ uint32_t hash() const { return _data ? _data->hash.load(std::memory_order_relaxed) : get_empty_hash(); }
	/// The record's address: equal exactly for equal names; null for the empty name.
	_FORCE_INLINE_ const void *data_unique_pointer() const { return _data; }
	/// How many values share this name's record (0 for the empty name). For diagnostics.
	uint32_t get_reference_count() const { return _data ? _data->refcount.get() : 0; }

	/// The text (shares the record's buffer).
	_FORCE_INLINE_ operator String() const { return _data ? _data->name : String(); }
	/// Number of characters of the text.
	_FORCE_INLINE_ int length() const { return _data ? _data->name.length() : 0; }

	_FORCE_INLINE_ bool operator==(const StringName &p_name) const { return _data == p_name._data; }
	_FORCE_INLINE_ bool operator!=(const StringName &p_name) const { return _data != p_name._data; }
	/// Text equality; the empty name equals exactly the empty String.
	bool operator==(const String &p_name) const;
	bool operator!=(const String &p_name) const { return !(*this == p_name); }
	/// Text equality with String's C-string comparison (bytes widened as signed values, so only
	/// ASCII can match); the empty name equals exactly the empty or null C string.
	bool operator==(const char *p_name) const;
	bool operator!=(const char *p_name) const { return !(*this == p_name); }

	/// Order of the texts, code point by code point as unsigned values (a prefix first; the
	/// empty name counts as the empty text). Sorted lists of names use it.
	bool operator<(const StringName &p_name) const;
	bool operator>(const StringName &p_name) const { return p_name < *this; }
	bool operator<=(const StringName &p_name) const { return !(p_name < *this); }
	bool operator>=(const StringName &p_name) const { return !(*this < p_name); }

private:
	friend class NodePath;

	_Data *_data = nullptr;

	static inline bool configured = false;

	// Finds or creates the record of a text: first without the lock, then (for a new text or
	// when the lookup met a record changing under it) with it.
	static _Data *_intern_latin1(const char *p_name, bool p_static);
	static _Data *_intern_string(const String &p_name, bool p_static);
	template <typename Matches>
	static _Data *_find_unlocked(uint32_t p_hash, const Matches &p_matches);
	// Unlinks and recycles a record whose count reached 0; takes the table lock.
	static void _remove_record(_Data *p_record);
	// Links a new record for the text at the head of its bucket; the table lock is held.
	static _Data *_insert_locked(const String &p_name, uint32_t p_hash, bool p_static);
};

bool operator==(const String &p_name, const StringName &p_string_name);
bool operator!=(const String &p_name, const StringName &p_string_name);
bool operator==(const char *p_name, const StringName &p_string_name);
bool operator!=(const char *p_name, const StringName &p_string_name);

// An empty name is one null pointer, so containers may zero-fill new elements.
template <>
struct is_zero_constructible<StringName> : std::true_type {};
