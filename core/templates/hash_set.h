#pragma once

// HashSet: the engine's set of unique keys. The same Robin Hood slot table as HashMap over prime
// capacities, but the keys live side by side in one dense array (no allocation per key), tied to
// their slots by two index arrays. Iteration walks the dense array: insertion order until an
// erase moves the last key into the hole. Keys must survive a bitwise move (growth reallocates
// the key array). No lock: concurrent readers are safe only while nobody changes the set.
//
//   HashSet<int> seen;
//   seen.insert(4);
//   if (seen.has(4)) { ... }
//   for (int k : seen) { ... }

#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/robin_hood.h"

#include <new>

template <typename TKey,
		typename Hasher = HashMapHasherDefault,
		typename Comparator = HashMapComparatorDefault<TKey>>
class HashSet {
public:
	static constexpr uint32_t MIN_CAPACITY_INDEX = 2; // 23 slots.
	static constexpr float MAX_OCCUPANCY = 0.75f;
	static constexpr uint32_t EMPTY_HASH = 0;

	// Position -1 designates no key; the end iterator is (null, 0, -1).
	struct Iterator {
		_FORCE_INLINE_ const TKey &operator*() const { return keys[index]; }
		_FORCE_INLINE_ const TKey *operator->() const { return &keys[index]; }
		_FORCE_INLINE_ Iterator &operator++() {
			index++;
			if (index >= int32_t(num_keys)) {
				keys = nullptr;
				num_keys = 0;
				index = -1;
			}
			return *this;
		}
		_FORCE_INLINE_ Iterator &operator--() {
			index--;
			if (index < 0) {
				keys = nullptr;
				num_keys = 0;
				index = -1;
			}
			return *this;
		}
		_FORCE_INLINE_ bool operator==(const Iterator &p_it) const { return keys == p_it.keys && index == p_it.index; }
		_FORCE_INLINE_ bool operator!=(const Iterator &p_it) const { return !(*this == p_it); }
		_FORCE_INLINE_ explicit operator bool() const { return keys != nullptr && index >= 0; }
		_FORCE_INLINE_ int32_t get_index() const { return index; }

		Iterator() = default;
		Iterator(const TKey *p_keys, uint32_t p_num_keys, int32_t p_index) :
				keys(p_keys), num_keys(p_num_keys), index(p_index) {}

	private:
		const TKey *keys = nullptr;
		uint32_t num_keys = 0;
		int32_t index = -1;
	};

	_FORCE_INLINE_ Iterator begin() const {
		return num_elements ? Iterator(keys, num_elements, 0) : Iterator();
	}
	_FORCE_INLINE_ Iterator end() const { return Iterator(); }
	_FORCE_INLINE_ Iterator last() const {
		return num_elements ? Iterator(keys, num_elements, int32_t(num_elements - 1)) : Iterator();
	}

	_FORCE_INLINE_ Iterator find(const TKey &p_key) const {
		uint32_t index = 0;
		if (_lookup_pos(p_key, index)) {
			return Iterator(keys, num_elements, int32_t(index));
		}
		return end();
	}

	_FORCE_INLINE_ uint32_t size() const { return num_elements; }
	_FORCE_INLINE_ bool is_empty() const { return num_elements == 0; }
	_FORCE_INLINE_ uint32_t get_capacity() const { return capacity_primes[capacity_index]; }
	_FORCE_INLINE_ uint32_t get_capacity_index() const { return capacity_index; }

	_FORCE_INLINE_ bool has(const TKey &p_key) const {
		uint32_t index = 0;
		return _lookup_pos(p_key, index);
	}

	// The iterator of the key, present or added; position -1 when the set is full.
	Iterator insert(const TKey &p_key) {
		const int32_t index = _insert(p_key);
		return Iterator(keys, num_elements, index);
	}

	bool erase(const TKey &p_key) {
		uint32_t key_index = 0;
		if (!_lookup_pos(p_key, key_index)) {
			return false;
		}
		_SlotView slots = _slots();
		RobinHood::remove(slots, key_to_slot[key_index]);
		keys[key_index].~TKey();
		num_elements--;
		if (key_index < num_elements) {
			// Fill the hole with the last key to keep the array dense.
			new (&keys[key_index]) TKey(keys[num_elements]);
			keys[num_elements].~TKey();
			key_to_slot[key_index] = key_to_slot[num_elements];
			slot_to_key[key_to_slot[num_elements]] = key_index;
		}
		return true;
	}

	// Removes every key; keeps the arrays and the capacity.
	void clear() {
		if (keys == nullptr || num_elements == 0) {
			return;
		}
		const uint32_t capacity = capacity_primes[capacity_index];
		for (uint32_t i = 0; i < capacity; i++) {
			hashes[i] = EMPTY_HASH;
		}
		if constexpr (!std::is_trivially_destructible_v<TKey>) {
			for (uint32_t i = 0; i < num_elements; i++) {
				keys[i].~TKey();
			}
		}
		num_elements = 0;
	}

	// Removes every key, frees the arrays and goes back to the default capacity.
	void reset() {
		clear();
		_free_arrays();
		capacity_index = MIN_CAPACITY_INDEX;
	}

	// Raises the slot count to the first prime at or above p_new_capacity; never lowers it.
	void reserve(uint32_t p_new_capacity) {
		uint32_t new_index = capacity_index;
		while (capacity_primes[new_index] < p_new_capacity) {
			FAIL_IF(new_index + 1 == (uint32_t)HASH_TABLE_SIZE_MAX);
			new_index++;
		}
		if (new_index == capacity_index) {
			return;
		}
		if (keys == nullptr) {
			capacity_index = new_index;
			return;
		}
		_resize_and_rehash(new_index);
	}

	// ---- For tests ----

	/// True when the slots and the dense key array agree: each key index and its slot point at
	/// each other, every occupied slot holds the adjusted hash of its key, the slots keep the
	/// Robin Hood order and the counts match. Costs a full pass.
	bool _invariants_hold() const {
		if (keys == nullptr) {
			return num_elements == 0;
		}
		const uint32_t capacity = capacity_primes[capacity_index];
		if (num_elements > capacity) {
			return false;
		}
		for (uint32_t i = 0; i < num_elements; i++) {
			const uint32_t slot = key_to_slot[i];
			if (slot >= capacity || slot_to_key[slot] != i || hashes[slot] != _hash(keys[i])) {
				return false;
			}
		}
		uint32_t occupied = 0;
		return RobinHood::order_holds(_slots(), occupied) && occupied == num_elements;
	}

	HashSet() = default;

	explicit HashSet(uint32_t p_initial_capacity) {
		capacity_index = 0;
		reserve(p_initial_capacity);
	}

	HashSet(const HashSet &p_other) { _init_from(p_other); }

	HashSet(HashSet &&p_other) :
			keys(p_other.keys),
			slot_to_key(p_other.slot_to_key),
			key_to_slot(p_other.key_to_slot),
			hashes(p_other.hashes),
			capacity_index(p_other.capacity_index),
			num_elements(p_other.num_elements) {
		p_other._forget();
	}

	HashSet &operator=(const HashSet &p_other) {
		if (this == &p_other) {
			return *this;
		}
		clear();
		_free_arrays();
		_init_from(p_other);
		return *this;
	}

	HashSet &operator=(HashSet &&p_other) {
		if (this == &p_other) {
			return *this;
		}
		clear();
		_free_arrays();
		keys = p_other.keys;
		slot_to_key = p_other.slot_to_key;
		key_to_slot = p_other.key_to_slot;
		hashes = p_other.hashes;
		capacity_index = p_other.capacity_index;
		num_elements = p_other.num_elements;
		p_other._forget();
		return *this;
	}

	~HashSet() {
		clear();
		_free_arrays();
	}

private:
	TKey *keys = nullptr;
	uint32_t *slot_to_key = nullptr;
	uint32_t *key_to_slot = nullptr;
	uint32_t *hashes = nullptr;
	uint32_t capacity_index = MIN_CAPACITY_INDEX;
	uint32_t num_elements = 0;

	_FORCE_INLINE_ static uint32_t _hash(const TKey &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		if (unlikely(hash == EMPTY_HASH)) {
			hash = EMPTY_HASH + 1;
		}
		return hash;
	}

	// The slot arrays as the shared Robin Hood steps see them: a slot carries its key's index,
	// and every move keeps key_to_slot pointing back at the slot.
	struct _SlotView : RobinHood::PrimeHashSlots {
		struct Entry {
			uint32_t hash;
			uint32_t key_index;
		};
		uint32_t *slot_to_key;
		uint32_t *key_to_slot;
		_FORCE_INLINE_ Entry take(uint32_t p_pos) const { return { hashes[p_pos], slot_to_key[p_pos] }; }
		_FORCE_INLINE_ void put(uint32_t p_pos, const Entry &p_entry) {
			hashes[p_pos] = p_entry.hash;
			slot_to_key[p_pos] = p_entry.key_index;
			key_to_slot[p_entry.key_index] = p_pos;
		}
		_FORCE_INLINE_ void exchange(uint32_t p_a, uint32_t p_b) {
			SWAP(key_to_slot[slot_to_key[p_a]], key_to_slot[slot_to_key[p_b]]);
			SWAP(hashes[p_a], hashes[p_b]);
			SWAP(slot_to_key[p_a], slot_to_key[p_b]);
		}
	};

	_FORCE_INLINE_ _SlotView _slots() const {
		return { { hashes, capacity_primes[capacity_index], capacity_prime_multipliers[capacity_index] }, slot_to_key, key_to_slot };
	}

	// Finds the key's index in `keys`.
	_FORCE_INLINE_ bool _lookup_pos(const TKey &p_key, uint32_t &r_index) const {
		if (keys == nullptr || num_elements == 0) {
			return false;
		}
		return _lookup_pos_with_hash(p_key, _hash(p_key), r_index);
	}

	// The probe with a precomputed hash, on a set with keys.
	_FORCE_INLINE_ bool _lookup_pos_with_hash(const TKey &p_key, uint32_t p_hash, uint32_t &r_index) const {
		const TKey *key_array = keys;
		const uint32_t *slot_keys = slot_to_key;
		uint32_t pos = 0;
		if (!RobinHood::find(
					_slots(), p_hash, [key_array, slot_keys, &p_key](uint32_t p_pos) { return Comparator::compare(key_array[slot_keys[p_pos]], p_key); }, pos)) {
			return false;
		}
		r_index = slot_to_key[pos];
		return true;
	}

	// Robin Hood placement of hash p_hash carrying key index p_key_index.
	void _place(uint32_t p_hash, uint32_t p_key_index) {
		_SlotView slots = _slots();
		RobinHood::place(slots, { p_hash, p_key_index });
	}

	// Grows to capacity index p_new_index (at least 2): new hash and key-to-slot arrays, the key
	// and slot-to-key arrays resized in place. False, with the set unchanged, when the heap refuses.
	bool _resize_and_rehash(uint32_t p_new_index) {
		const uint32_t new_index = MAX(p_new_index, MIN_CAPACITY_INDEX);
		const uint32_t capacity = capacity_primes[new_index];

		uint32_t *new_hashes = static_cast<uint32_t *>(Memory::alloc_static<true>(sizeof(uint32_t) * capacity));
		uint32_t *new_key_to_slot = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * capacity));
		if (new_hashes == nullptr || new_key_to_slot == nullptr) {
			_free_if_set(new_hashes);
			_free_if_set(new_key_to_slot);
			return false;
		}
		// Keys move as raw bytes (the type must survive a bitwise move).
		TKey *new_keys = static_cast<TKey *>(Memory::realloc_static(static_cast<void *>(keys), sizeof(TKey) * capacity));
		if (new_keys == nullptr) {
			Memory::free_static(new_hashes);
			Memory::free_static(new_key_to_slot);
			return false;
		}
		keys = new_keys;
		uint32_t *new_slot_to_key = static_cast<uint32_t *>(Memory::realloc_static(slot_to_key, sizeof(uint32_t) * capacity));
		if (new_slot_to_key == nullptr) {
			// The larger key array is kept; the rest of the set is untouched.
			Memory::free_static(new_hashes);
			Memory::free_static(new_key_to_slot);
			return false;
		}
		slot_to_key = new_slot_to_key;

		uint32_t *old_hashes = hashes;
		uint32_t *old_key_to_slot = key_to_slot;
		hashes = new_hashes;
		key_to_slot = new_key_to_slot;
		capacity_index = new_index;
		for (uint32_t i = 0; i < num_elements; i++) {
			_place(old_hashes[old_key_to_slot[i]], i);
		}
		Memory::free_static(old_hashes);
		Memory::free_static(old_key_to_slot);
		return true;
	}

	int32_t _insert(const TKey &p_key) {
		const uint32_t capacity = capacity_primes[capacity_index];
		if (unlikely(keys == nullptr)) {
			if (!_allocate_arrays(capacity)) {
				return -1;
			}
		}
		const uint32_t hash = _hash(p_key);
		uint32_t key_index = 0;
		if (num_elements != 0 && _lookup_pos_with_hash(p_key, hash, key_index)) {
			return int32_t(key_index);
		}

		if (float(num_elements + 1) > float(capacity) * MAX_OCCUPANCY) {
			FAIL_IF_V_MSG(capacity_index + 1 == HASH_TABLE_SIZE_MAX, -1, "Hash table maximum capacity reached, aborting insertion.");
			if (unlikely(!_resize_and_rehash(capacity_index + 1))) {
				return -1;
			}
		}

		new (&keys[num_elements]) TKey(p_key);
		_place(hash, num_elements);
		num_elements++;
		return int32_t(num_elements - 1);
	}

	bool _allocate_arrays(uint32_t p_capacity) {
		hashes = static_cast<uint32_t *>(Memory::alloc_static<true>(sizeof(uint32_t) * p_capacity));
		keys = static_cast<TKey *>(Memory::alloc_static(sizeof(TKey) * p_capacity));
		key_to_slot = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * p_capacity));
		slot_to_key = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * p_capacity));
		if (hashes == nullptr || keys == nullptr || key_to_slot == nullptr || slot_to_key == nullptr) {
			_free_arrays();
			return false;
		}
		return true;
	}

	static void _free_if_set(void *p_ptr) {
		if (p_ptr != nullptr) {
			Memory::free_static(p_ptr);
		}
	}

	// Frees whichever arrays exist (their keys already destroyed) and clears the pointers.
	void _free_arrays() {
		_free_if_set(static_cast<void *>(keys));
		_free_if_set(key_to_slot);
		_free_if_set(slot_to_key);
		_free_if_set(hashes);
		keys = nullptr;
		key_to_slot = nullptr;
		slot_to_key = nullptr;
		hashes = nullptr;
	}

	void _init_from(const HashSet &p_other) {
		capacity_index = p_other.capacity_index;
		num_elements = 0;
		if (p_other.num_elements == 0) {
			return;
		}
		const uint32_t capacity = capacity_primes[capacity_index];
		hashes = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * capacity));
		keys = static_cast<TKey *>(Memory::alloc_static(sizeof(TKey) * capacity));
		key_to_slot = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * capacity));
		slot_to_key = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * capacity));
		if (hashes == nullptr || keys == nullptr || key_to_slot == nullptr || slot_to_key == nullptr) {
			_free_arrays();
			return;
		}
		for (uint32_t i = 0; i < p_other.num_elements; i++) {
			new (&keys[i]) TKey(p_other.keys[i]);
			key_to_slot[i] = p_other.key_to_slot[i];
		}
		memcpy(hashes, p_other.hashes, sizeof(uint32_t) * capacity);
		memcpy(slot_to_key, p_other.slot_to_key, sizeof(uint32_t) * capacity);
		num_elements = p_other.num_elements;
	}

	void _forget() {
		keys = nullptr;
		slot_to_key = nullptr;
		key_to_slot = nullptr;
		hashes = nullptr;
		capacity_index = MIN_CAPACITY_INDEX;
		num_elements = 0;
	}
};
