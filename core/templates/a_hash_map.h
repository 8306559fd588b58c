#pragma once

// AHashMap: the engine's array-backed hash map. A power-of-two table of 64-bit slot words (hash
// and pair index, Robin Hood order) points into one dense array of key/value pairs, so
// iteration is a walk over contiguous memory. Pairs move (bitwise) on growth and when an erase
// fills the hole with the last pair: keys and values must survive a bitwise move, and pointers
// to pairs do not stay valid across changes. No lock: one thread at a time.
//
//   AHashMap<String, int> index;
//   index.insert("a", 0);
//   for (auto &E : index) { print(E.key, E.value); }

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/robin_hood.h"

#include <new>

template <typename TKey, typename TValue,
		typename Hasher = HashMapHasherDefault,
		typename Comparator = HashMapComparatorDefault<TKey>>
class AHashMap {
public:
	// One entry of the dense pair array. The key must not be changed through iteration.
	struct Pair {
		TKey key;
		TValue value;

		Pair() = default;
		Pair(const TKey &p_key, const TValue &p_value) :
				key(p_key), value(p_value) {}
	};

	static constexpr uint32_t INITIAL_CAPACITY = 16; // Slots of a new map.
	static constexpr uint32_t EMPTY_HASH = 0;

	// A slot word: the key's hash in the low half, its pair index in the high half; 0 is empty.
	using Metadata = uint64_t;

	template <typename TPair>
	struct IteratorBase {
		_FORCE_INLINE_ TPair &operator*() const { return *pair; }
		_FORCE_INLINE_ TPair *operator->() const { return pair; }
		_FORCE_INLINE_ IteratorBase &operator++() {
			pair++;
			return *this;
		}
		_FORCE_INLINE_ IteratorBase &operator--() {
			pair--;
			if (pair < begin_pair) {
				pair = end_pair;
			}
			return *this;
		}
		_FORCE_INLINE_ bool operator==(const IteratorBase &p_it) const { return pair == p_it.pair; }
		_FORCE_INLINE_ bool operator!=(const IteratorBase &p_it) const { return pair != p_it.pair; }
		_FORCE_INLINE_ explicit operator bool() const { return pair != end_pair; }

		IteratorBase() = default;
		IteratorBase(TPair *p_pair, TPair *p_begin, TPair *p_end) :
				pair(p_pair), begin_pair(p_begin), end_pair(p_end) {}
		template <typename TOther>
		IteratorBase(const IteratorBase<TOther> &p_it) :
				pair(p_it.pair), begin_pair(p_it.begin_pair), end_pair(p_it.end_pair) {}

	private:
		template <typename>
		friend struct IteratorBase;
		TPair *pair = nullptr;
		TPair *begin_pair = nullptr;
		TPair *end_pair = nullptr;
	};

	using Iterator = IteratorBase<Pair>;
	using ConstIterator = IteratorBase<const Pair>;

	_FORCE_INLINE_ Iterator begin() { return Iterator(elements, elements, elements + num_elements); }
	_FORCE_INLINE_ Iterator end() { return Iterator(elements + num_elements, elements, elements + num_elements); }
	_FORCE_INLINE_ Iterator last() {
		if (num_elements == 0) {
			return end();
		}
		return Iterator(elements + num_elements - 1, elements, elements + num_elements);
	}
	_FORCE_INLINE_ ConstIterator begin() const { return ConstIterator(elements, elements, elements + num_elements); }
	_FORCE_INLINE_ ConstIterator end() const { return ConstIterator(elements + num_elements, elements, elements + num_elements); }
	_FORCE_INLINE_ ConstIterator last() const {
		if (num_elements == 0) {
			return end();
		}
		return ConstIterator(elements + num_elements - 1, elements, elements + num_elements);
	}

	_FORCE_INLINE_ uint32_t size() const { return num_elements; }
	_FORCE_INLINE_ bool is_empty() const { return num_elements == 0; }
	// Slot count (a power of two).
	_FORCE_INLINE_ uint32_t get_capacity() const { return capacity + 1; }

	// ---- Lookup ----

	_FORCE_INLINE_ bool has(const TKey &p_key) const {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		return _lookup_pos(p_key, element_idx, meta_idx);
	}

	_FORCE_INLINE_ Iterator find(const TKey &p_key) {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		if (!_lookup_pos(p_key, element_idx, meta_idx)) {
			return end();
		}
		return Iterator(elements + element_idx, elements, elements + num_elements);
	}
	_FORCE_INLINE_ ConstIterator find(const TKey &p_key) const {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		if (!_lookup_pos(p_key, element_idx, meta_idx)) {
			return end();
		}
		return ConstIterator(elements + element_idx, elements, elements + num_elements);
	}

	_FORCE_INLINE_ TValue *getptr(const TKey &p_key) {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		if (_lookup_pos(p_key, element_idx, meta_idx)) {
			return &elements[element_idx].value;
		}
		return nullptr;
	}
	_FORCE_INLINE_ const TValue *getptr(const TKey &p_key) const {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		if (_lookup_pos(p_key, element_idx, meta_idx)) {
			return &elements[element_idx].value;
		}
		return nullptr;
	}

	// The value of a key that must be present; a missing key stops the process.
	TValue &get(const TKey &p_key) {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		bool exists = _lookup_pos(p_key, element_idx, meta_idx);
		CRASH_IF_MSG(!exists, "AHashMap key not found.");
		return elements[element_idx].value;
	}
	const TValue &get(const TKey &p_key) const {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		bool exists = _lookup_pos(p_key, element_idx, meta_idx);
		CRASH_IF_MSG(!exists, "AHashMap key not found.");
		return elements[element_idx].value;
	}

	const TValue &operator[](const TKey &p_key) const {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		bool exists = _lookup_pos(p_key, element_idx, meta_idx);
		CRASH_IF(!exists);
		return elements[element_idx].value;
	}

	// The pair at a position of the dense array; an index past the end stops the process.
	Pair &get_by_index(uint32_t p_index) {
		CRASH_UNSIGNED_INDEX(p_index, num_elements);
		return elements[p_index];
	}
	const Pair &get_by_index(uint32_t p_index) const {
		CRASH_UNSIGNED_INDEX(p_index, num_elements);
		return elements[p_index];
	}

	// ---- Changes ----

	// Inserts the key with a default value when missing.
	TValue &operator[](const TKey &p_key) {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		const uint32_t hash = _hash(p_key);
		if (_lookup_pos_with_hash(p_key, element_idx, meta_idx, hash)) {
			return elements[element_idx].value;
		}
		element_idx = _insert_element(p_key, TValue(), hash);
		return elements[element_idx].value;
	}

	// Overwrites the value of a present key (its pair keeps its place); otherwise appends a pair.
	Iterator insert(const TKey &p_key, const TValue &p_value) {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		const uint32_t hash = _hash(p_key);
		if (_lookup_pos_with_hash(p_key, element_idx, meta_idx, hash)) {
			elements[element_idx].value = p_value;
		} else {
			element_idx = _insert_element(p_key, p_value, hash);
		}
		return Iterator(elements + element_idx, elements, elements + num_elements);
	}

	// Removes the key; the last pair moves into its place.
	bool erase(const TKey &p_key) {
		uint32_t element_idx = 0;
		uint32_t meta_idx = 0;
		if (!_lookup_pos(p_key, element_idx, meta_idx)) {
			return false;
		}
		_SlotView slots = _slots();
		RobinHood::remove(slots, meta_idx);
		elements[element_idx].~Pair();
		num_elements--;

		if (element_idx < num_elements) {
			uint32_t moved_element_idx = 0;
			uint32_t moved_meta_idx = 0;
			_lookup_pos(elements[num_elements].key, moved_element_idx, moved_meta_idx);
			memcpy(static_cast<void *>(&elements[element_idx]), static_cast<const void *>(&elements[num_elements]), sizeof(Pair));
			metadata[moved_meta_idx] = _make_metadata(_get_hash(metadata[moved_meta_idx]), element_idx);
		}
		return true;
	}

	// Makes room for p_new_capacity slots (three quarters of them hold pairs before growth).
	void reserve(uint32_t p_new_capacity) {
		if (elements == nullptr) {
			capacity = _capacity_for(p_new_capacity);
			return;
		}
		if (p_new_capacity > capacity + 1) {
			_resize_and_rehash(p_new_capacity);
		} else if (p_new_capacity < num_elements && is_print_verbose_enabled()) {
			PRINT_WARNING("reserve() called with a capacity smaller than the current size. This is likely a mistake.");
		}
	}

	// Removes every pair; keeps both arrays.
	void clear() {
		if (elements == nullptr || num_elements == 0) {
			return;
		}
		_destroy_pairs();
		memset(metadata, 0, sizeof(Metadata) * (capacity + 1));
		num_elements = 0;
	}

	// Removes every pair, frees both arrays and returns to the capacity of a new map.
	void reset() {
		if (elements != nullptr) {
			_destroy_pairs();
			Memory::free_static(elements);
			Memory::free_static(metadata);
			elements = nullptr;
			metadata = nullptr;
		}
		capacity = INITIAL_CAPACITY - 1;
		num_elements = 0;
	}

	// ---- Lifetime ----

	// ---- For tests ----

	/// True when the slot words and the pair array agree: every live pair is referenced by
	/// exactly one occupied slot that holds its key's adjusted hash, the slots keep the Robin Hood
	/// order and the counts match. Costs a full pass.
	bool _invariants_hold() const {
		if (elements == nullptr) {
			return num_elements == 0 && metadata == nullptr;
		}
		if (num_elements > _get_resize_count(capacity)) {
			return false;
		}
		for (uint32_t i = 0; i < num_elements; i++) {
			uint32_t element_idx = 0;
			uint32_t meta_idx = 0;
			if (!_lookup_pos(elements[i].key, element_idx, meta_idx) || element_idx != i) {
				return false;
			}
		}
		for (uint32_t pos = 0; pos <= capacity; pos++) {
			const Metadata word = metadata[pos];
			if (word != 0 && (_get_index(word) >= num_elements || _get_hash(word) != _hash(elements[_get_index(word)].key))) {
				return false;
			}
		}
		uint32_t occupied = 0;
		return RobinHood::order_holds(_slots(), occupied) && occupied == num_elements;
	}

	AHashMap() = default;

	explicit AHashMap(uint32_t p_initial_capacity) { capacity = _capacity_for(p_initial_capacity); }

	AHashMap(const AHashMap &p_other) { _init_from(p_other); }

	AHashMap(AHashMap &&p_other) :
			elements(p_other.elements),
			metadata(p_other.metadata),
			capacity(p_other.capacity),
			num_elements(p_other.num_elements) {
		p_other._forget();
	}

	AHashMap &operator=(const AHashMap &p_other) {
		if (this == &p_other) {
			return *this;
		}
		reset();
		_init_from(p_other);
		return *this;
	}

	AHashMap &operator=(AHashMap &&p_other) {
		if (this == &p_other) {
			return *this;
		}
		reset();
		elements = p_other.elements;
		metadata = p_other.metadata;
		capacity = p_other.capacity;
		num_elements = p_other.num_elements;
		p_other._forget();
		return *this;
	}

	~AHashMap() { reset(); }

private:
	Pair *elements = nullptr;
	Metadata *metadata = nullptr;
	uint32_t capacity = INITIAL_CAPACITY - 1; // Slot count minus one: the probing mask.
	uint32_t num_elements = 0;

	_FORCE_INLINE_ static uint32_t _hash(const TKey &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		if (unlikely(hash == EMPTY_HASH)) {
			hash = EMPTY_HASH + 1;
		}
		return hash;
	}

	_FORCE_INLINE_ static uint32_t _get_hash(Metadata p_metadata) { return uint32_t(p_metadata); }
	_FORCE_INLINE_ static uint32_t _get_index(Metadata p_metadata) { return uint32_t(p_metadata >> 32); }
	_FORCE_INLINE_ static Metadata _make_metadata(uint32_t p_hash, uint32_t p_index) {
		return Metadata(p_hash) | (Metadata(p_index) << 32);
	}

	// The slot words as the shared Robin Hood steps see them.
	struct _SlotView {
		struct Entry {
			uint32_t hash;
			uint32_t index;
		};
		Metadata *metadata;
		uint32_t mask;

		_FORCE_INLINE_ uint32_t capacity() const { return mask + 1; }
		_FORCE_INLINE_ uint32_t home(uint32_t p_hash) const { return p_hash & mask; }
		_FORCE_INLINE_ uint32_t hash_at(uint32_t p_pos) const { return _get_hash(metadata[p_pos]); }
		_FORCE_INLINE_ Entry take(uint32_t p_pos) const { return { _get_hash(metadata[p_pos]), _get_index(metadata[p_pos]) }; }
		_FORCE_INLINE_ void put(uint32_t p_pos, const Entry &p_entry) { metadata[p_pos] = _make_metadata(p_entry.hash, p_entry.index); }
		_FORCE_INLINE_ void exchange(uint32_t p_a, uint32_t p_b) { SWAP(metadata[p_a], metadata[p_b]); }
		_FORCE_INLINE_ void clear(uint32_t p_pos) { metadata[p_pos] = 0; }
	};

	_FORCE_INLINE_ _SlotView _slots() const { return { metadata, capacity }; }

	// Pairs that fit in a table of capacity + 1 slots: three quarters of them.
	_FORCE_INLINE_ static uint32_t _get_resize_count(uint32_t p_capacity) { return p_capacity - ((p_capacity + 1) >> 2) + 1; }

	// (Smallest power of two >= max(n, 4)) - 1.
	static uint32_t _capacity_for(uint32_t p_n) {
		uint32_t x = p_n < 5 ? 3 : p_n - 1;
		x |= x >> 1;
		x |= x >> 2;
		x |= x >> 4;
		x |= x >> 8;
		x |= x >> 16;
		return x;
	}

	_FORCE_INLINE_ bool _lookup_pos(const TKey &p_key, uint32_t &r_element_idx, uint32_t &r_meta_idx) const {
		if (elements == nullptr) {
			return false;
		}
		return _lookup_pos_with_hash(p_key, r_element_idx, r_meta_idx, _hash(p_key));
	}

	_FORCE_INLINE_ bool _lookup_pos_with_hash(const TKey &p_key, uint32_t &r_element_idx, uint32_t &r_meta_idx, uint32_t p_hash) const {
		if (elements == nullptr) {
			return false;
		}
		const Pair *pairs = elements;
		const Metadata *words = metadata;
		uint32_t meta_idx = 0;
		if (!RobinHood::find(
					_slots(), p_hash, [pairs, words, &p_key](uint32_t p_pos) { return Comparator::compare(pairs[_get_index(words[p_pos])].key, p_key); }, meta_idx)) {
			return false;
		}
		r_element_idx = _get_index(metadata[meta_idx]);
		r_meta_idx = meta_idx;
		return true;
	}

	// Robin Hood placement of a slot word into `metadata`.
	void _place(Metadata p_word) {
		_SlotView slots = _slots();
		RobinHood::place(slots, { _get_hash(p_word), _get_index(p_word) });
	}

	bool _allocate_arrays() {
		metadata = static_cast<Metadata *>(Memory::alloc_static<true>(sizeof(Metadata) * (capacity + 1)));
		if (metadata == nullptr) {
			return false;
		}
		elements = static_cast<Pair *>(Memory::alloc_static(sizeof(Pair) * _get_resize_count(capacity)));
		if (elements == nullptr) {
			Memory::free_static(metadata);
			metadata = nullptr;
			return false;
		}
		return true;
	}

	// Grows both arrays to hold at least p_min_capacity slots; pairs keep their indices.
	void _resize_and_rehash(uint32_t p_min_capacity) {
		const uint32_t new_capacity = _capacity_for(p_min_capacity);
		Metadata *new_metadata = static_cast<Metadata *>(Memory::alloc_static<true>(sizeof(Metadata) * (new_capacity + 1)));
		if (new_metadata == nullptr) {
			return;
		}
		Pair *new_elements = static_cast<Pair *>(Memory::realloc_static(static_cast<void *>(elements), sizeof(Pair) * _get_resize_count(new_capacity)));
		if (new_elements == nullptr) {
			Memory::free_static(new_metadata);
			return;
		}
		elements = new_elements;
		Metadata *old_metadata = metadata;
		const uint32_t old_capacity = capacity;
		metadata = new_metadata;
		capacity = new_capacity;
		for (uint32_t i = 0; i <= old_capacity; i++) {
			if (old_metadata[i] != 0) {
				_place(old_metadata[i]);
			}
		}
		Memory::free_static(old_metadata);
	}

	// Appends a pair and places its slot; returns the pair's index.
	uint32_t _insert_element(const TKey &p_key, const TValue &p_value, uint32_t p_hash) {
		if (unlikely(elements == nullptr)) {
			CRASH_IF_MSG(!_allocate_arrays(), "Out of memory.");
		}
		if (num_elements == _get_resize_count(capacity)) {
			// The key or the value may live in the pair array that growth moves: copy them first.
			const Pair pending(p_key, p_value);
			_resize_and_rehash(capacity * 2);
			CRASH_IF_MSG(num_elements == _get_resize_count(capacity), "Out of memory.");
			new (&elements[num_elements]) Pair(pending);
		} else {
			new (&elements[num_elements]) Pair(p_key, p_value);
		}
		_place(_make_metadata(p_hash, num_elements));
		return num_elements++;
	}

	void _destroy_pairs() {
		if constexpr (!std::is_trivially_destructible_v<Pair>) {
			for (uint32_t i = 0; i < num_elements; i++) {
				elements[i].~Pair();
			}
		}
	}

	void _init_from(const AHashMap &p_other) {
		capacity = p_other.capacity;
		num_elements = 0;
		if (p_other.num_elements == 0) {
			return;
		}
		if (!_allocate_arrays()) {
			return;
		}
		memcpy(metadata, p_other.metadata, sizeof(Metadata) * (capacity + 1));
		for (uint32_t i = 0; i < p_other.num_elements; i++) {
			new (&elements[i]) Pair(p_other.elements[i]);
		}
		num_elements = p_other.num_elements;
	}

	void _forget() {
		elements = nullptr;
		metadata = nullptr;
		capacity = INITIAL_CAPACITY - 1;
		num_elements = 0;
	}
};
