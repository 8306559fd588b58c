#pragma once

// HashMap: the engine's general associative container. An open-addressing slot table (Robin Hood
// probing over prime capacities) points at separately allocated elements chained in insertion
// order, which is the order of every iteration; elements never move while they exist, so
// pointers to keys and values stay valid until their entry is removed. The map owns its
// elements. No lock: concurrent readers are safe only while nobody changes the map.
//
//   HashMap<String, int> ages;
//   ages.insert("Ann", 31);
//   if (int *age = ages.getptr("Ann")) { ... }
//   for (const auto &E : ages) { print(E.key, E.value); }

#include "core/core_globals.h"
#include "core/errors/error_macros.h"
#include "core/os/memory.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/robin_hood.h"
#include "core/templates/sort_list.h"

// Element allocator of HashMap: one block per element through the engine's object pattern.
// PagedAllocator offers the same two calls and may replace it.
template <typename T>
class DefaultTypedAllocator {
public:
	template <typename... Args>
	_FORCE_INLINE_ T *alloc(Args &&...p_args) { return new_object<T>(std::forward<Args>(p_args)...); }
	_FORCE_INLINE_ void free(T *p_object) { memdelete(p_object); }
};

// One entry of a HashMap, linked in insertion order. The key must not be changed through
// iteration (use `replace_key`).
template <typename TKey, typename TValue>
struct HashMapElement {
	HashMapElement *next = nullptr;
	HashMapElement *prev = nullptr;
	TKey key;
	TValue value;

	HashMapElement() = default;
	HashMapElement(const TKey &p_key, const TValue &p_value) :
		key(p_key), value(p_value) {}
	HashMapElement(TKey &&p_key, const TValue &p_value) :
		key(std::move(p_key)), value(p_value) {}
};

template <typename TKey, typename TValue,
	typename Hasher = HashMapHasherDefault,
	typename Comparator = HashMapComparatorDefault<TKey>,
	typename Allocator = DefaultTypedAllocator<HashMapElement<TKey, TValue>>>
class HashMap {
public:
	using Element = HashMapElement<TKey, TValue>;

	static constexpr uint32_t MIN_CAPACITY_INDEX = 2; // 23 slots.
	static constexpr float MAX_OCCUPANCY = 0.75f;
	static constexpr uint32_t EMPTY_HASH = 0;
	// Slot tables up to this many slots keep their hashes and element pointers in one heap
	// block, one allocation per map; larger ones keep two, each of which stays longer under the
	// sizes at which the C heap maps a block of its own or merges its free lists.
	static constexpr uint32_t ONE_BLOCK_MAX_CAPACITY = 3079;

	/// The bytes of the one block holding the slot arrays of p_capacity slots (up to
	/// ONE_BLOCK_MAX_CAPACITY).
	static constexpr size_t slot_block_bytes(uint32_t p_capacity) {
		return _elements_offset(p_capacity) + sizeof(Element *) * size_t(p_capacity);
	}
	/// The slot count a map reserved for p_count entries gets: the first capacity holding them
	/// within the occupancy limit.
	static constexpr uint32_t capacity_for(uint32_t p_count) {
		uint32_t index = MIN_CAPACITY_INDEX;
		while (index + 1 < HASH_TABLE_SIZE_MAX && float(p_count) > float(capacity_primes[index]) * MAX_OCCUPANCY) {
			index++;
		}
		return capacity_primes[index];
	}

	// ---- Iteration, in insertion order ----

	struct Iterator {
		_FORCE_INLINE_ Element &operator*() const { return *element; }
		_FORCE_INLINE_ Element *operator->() const { return element; }
		_FORCE_INLINE_ Iterator &operator++() {
			if (element) {
				element = element->next;
			}
			return *this;
		}
		_FORCE_INLINE_ Iterator &operator--() {
			if (element) {
				element = element->prev;
			}
			return *this;
		}
		_FORCE_INLINE_ bool operator==(const Iterator &p_it) const { return element == p_it.element; }
		_FORCE_INLINE_ bool operator!=(const Iterator &p_it) const { return element != p_it.element; }
		_FORCE_INLINE_ explicit operator bool() const { return element != nullptr; }

		Iterator() = default;
		explicit Iterator(Element *p_element) :
			element(p_element) {}

	private:
		Element *element = nullptr;
	};

	struct ConstIterator {
		_FORCE_INLINE_ const Element &operator*() const { return *element; }
		_FORCE_INLINE_ const Element *operator->() const { return element; }
		_FORCE_INLINE_ ConstIterator &operator++() {
			if (element) {
				element = element->next;
			}
			return *this;
		}
		_FORCE_INLINE_ ConstIterator &operator--() {
			if (element) {
				element = element->prev;
			}
			return *this;
		}
		_FORCE_INLINE_ bool operator==(const ConstIterator &p_it) const { return element == p_it.element; }
		_FORCE_INLINE_ bool operator!=(const ConstIterator &p_it) const { return element != p_it.element; }
		_FORCE_INLINE_ explicit operator bool() const { return element != nullptr; }

		ConstIterator() = default;
		explicit ConstIterator(const Element *p_element) :
			element(p_element) {}
		ConstIterator(const Iterator &p_it) :
			element(p_it.operator->()) {}

	private:
		const Element *element = nullptr;
	};

	_FORCE_INLINE_ Iterator begin() { return Iterator(head_element); }
	_FORCE_INLINE_ Iterator end() { return Iterator(nullptr); }
	_FORCE_INLINE_ Iterator last() { return Iterator(tail_element); }
	_FORCE_INLINE_ ConstIterator begin() const { return ConstIterator(head_element); }
	_FORCE_INLINE_ ConstIterator end() const { return ConstIterator(nullptr); }
	_FORCE_INLINE_ ConstIterator last() const { return ConstIterator(tail_element); }

	// ---- Size ----

	_FORCE_INLINE_ uint32_t size() const { return num_elements; }
	_FORCE_INLINE_ bool is_empty() const { return num_elements == 0; }
	// Slot count: capacity_primes[capacity index].
	_FORCE_INLINE_ uint32_t get_capacity() const { return capacity_primes[capacity_index]; }
	_FORCE_INLINE_ uint32_t get_capacity_index() const { return capacity_index; }

	// ---- Lookup ----

	_FORCE_INLINE_ bool has(const TKey &p_key) const {
		uint32_t pos = 0;
		return _lookup_pos(p_key, pos);
	}

	// The value of a key that must be present; a missing key stops the process.
	TValue &get(const TKey &p_key) {
		uint32_t pos = 0;
		bool exists = _lookup_pos(p_key, pos);
		CRASH_IF_MSG(!exists, "HashMap key not found.");
		return elements[pos]->value;
	}
	const TValue &get(const TKey &p_key) const {
		uint32_t pos = 0;
		bool exists = _lookup_pos(p_key, pos);
		CRASH_IF_MSG(!exists, "HashMap key not found.");
		return elements[pos]->value;
	}

	_FORCE_INLINE_ TValue *getptr(const TKey &p_key) {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			return &elements[pos]->value;
		}
		return nullptr;
	}
	_FORCE_INLINE_ const TValue *getptr(const TKey &p_key) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			return &elements[pos]->value;
		}
		return nullptr;
	}

	_FORCE_INLINE_ Iterator find(const TKey &p_key) {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			return Iterator(elements[pos]);
		}
		return end();
	}
	_FORCE_INLINE_ ConstIterator find(const TKey &p_key) const {
		uint32_t pos = 0;
		if (_lookup_pos(p_key, pos)) {
			return ConstIterator(elements[pos]);
		}
		return end();
	}

	// Read-only subscript: the key must be present; a missing key stops the process.
	const TValue &operator[](const TKey &p_key) const {
		uint32_t pos = 0;
		bool exists = _lookup_pos(p_key, pos);
		CRASH_IF(!exists);
		return elements[pos]->value;
	}

	// ---- Changes ----

	// Adds the key with a default value at the end of the order when missing.
	TValue &operator[](const TKey &p_key) {
		return _get_or_add(p_key, _hash(p_key));
	}

	/// As operator[], for a caller that already has the key's hash: p_key_hash must be what
	/// Hasher::hash gives for p_key, or the key lands where no lookup finds it. A key given as
	/// an rvalue is moved into a new entry (and left as it was when the key is present).
	TValue &get_or_add_hashed(const TKey &p_key, uint32_t p_key_hash) {
		return _get_or_add(p_key, _stored_hash(p_key_hash));
	}
	TValue &get_or_add_hashed(TKey &&p_key, uint32_t p_key_hash) {
		return _get_or_add(std::move(p_key), _stored_hash(p_key_hash));
	}

	// Overwrites the value of a present key (which keeps its place); a new key goes last, or
	// first with p_front_insert. The end iterator when the table is full.
	Iterator insert(const TKey &p_key, const TValue &p_value, bool p_front_insert = false) {
		return Iterator(_insert(p_key, p_value, p_front_insert));
	}

	bool erase(const TKey &p_key) {
		uint32_t pos = 0;
		if (!_lookup_pos(p_key, pos)) {
			return false;
		}
		pos = _remove_slot(pos);
		Element *element = elements[pos];
		elements[pos] = nullptr;
		_unlink(element);
		element_alloc.free(element);
		num_elements--;
		return true;
	}

	// Gives the entry of p_old_key the key p_new_key, keeping its value and its place in the order.
	bool replace_key(const TKey &p_old_key, const TKey &p_new_key) {
		FAIL_IF_V(elements == nullptr || num_elements == 0, false);
		if (Comparator::compare(p_old_key, p_new_key)) {
			return true;
		}
		const uint32_t new_hash = _hash(p_new_key);
		uint32_t pos = 0;
		FAIL_IF_V(_lookup_pos_unchecked(p_new_key, new_hash, pos), false);
		FAIL_IF_V(!_lookup_pos(p_old_key, pos), false);
		Element *element = elements[pos];
		pos = _remove_slot(pos);
		elements[pos] = nullptr;
		num_elements--;
		element->key = p_new_key;
		_place(new_hash, element);
		return true;
	}

	// Removes every entry (in slot order); keeps the arrays and the capacity.
	void clear() {
		if (elements == nullptr || num_elements == 0) {
			return;
		}
		const uint32_t capacity = capacity_primes[capacity_index];
		for (uint32_t i = 0; i < capacity; i++) {
			if (hashes[i] == EMPTY_HASH) {
				continue;
			}
			hashes[i] = EMPTY_HASH;
			element_alloc.free(elements[i]);
			elements[i] = nullptr;
		}
		num_elements = 0;
		head_element = nullptr;
		tail_element = nullptr;
	}

	// Stable reordering of the insertion order by key (C's call operator is "less"): the
	// elements are relinked, never moved or copied, and the slots are not touched. An order
	// that is already sorted costs one comparison per element.
	template <typename C>
	void sort_custom() {
		if (num_elements < 2) {
			return;
		}
		ListMergeSorter<Element, TKey, &Element::key, &Element::prev, &Element::next, C> sorter;
		sorter.sort(head_element, tail_element);
	}

	// Raises the slot count to the first prime at or above p_new_capacity; never lowers it.
	void reserve(uint32_t p_new_capacity) {
		uint32_t new_index = capacity_index;
		while (capacity_primes[new_index] < p_new_capacity) {
			FAIL_IF(new_index + 1 == (uint32_t)HASH_TABLE_SIZE_MAX);
			new_index++;
		}
		if (new_index == capacity_index) {
			if (p_new_capacity < num_elements && is_print_verbose_enabled()) {
				PRINT_WARNING("reserve() called with a capacity smaller than the current size. This is likely a mistake.");
			}
			return;
		}
		if (elements == nullptr) {
			capacity_index = new_index;
			return;
		}
		_resize_and_rehash(new_index);
	}

	// ---- For tests ----

	/// True when the slot table and the insertion-order list agree: every occupied slot holds
	/// an element and the adjusted hash of its key, the slots keep the Robin Hood order, the list
	/// visits each element once with exact back links, and the counts match. Costs a full pass.
	bool _invariants_hold() const {
		if (elements == nullptr) {
			return num_elements == 0 && head_element == nullptr && tail_element == nullptr;
		}
		const uint32_t capacity = capacity_primes[capacity_index];
		for (uint32_t i = 0; i < capacity; i++) {
			if ((hashes[i] == EMPTY_HASH) != (elements[i] == nullptr)) {
				return false;
			}
			if (elements[i] != nullptr && hashes[i] != _hash(elements[i]->key)) {
				return false;
			}
		}
		uint32_t occupied = 0;
		if (!RobinHood::order_holds(_slots(), occupied) || occupied != num_elements) {
			return false;
		}
		uint32_t listed = 0;
		const Element *previous = nullptr;
		for (const Element *E = head_element; E; E = E->next) {
			uint32_t pos = 0;
			if (E->prev != previous || ++listed > num_elements || !_lookup_pos(E->key, pos) || elements[pos] != E) {
				return false;
			}
			previous = E;
		}
		return listed == num_elements && tail_element == previous;
	}

	// ---- Lifetime ----

	HashMap() = default;

	explicit HashMap(uint32_t p_initial_capacity) {
		capacity_index = 0;
		reserve(p_initial_capacity);
	}

	HashMap(const HashMap &p_other) {
		capacity_index = 0;
		reserve(capacity_primes[p_other.capacity_index]);
		if (p_other.num_elements == 0) {
			return;
		}
		for (const Element *E = p_other.head_element; E; E = E->next) {
			_insert(E->key, E->value);
		}
	}

	HashMap(HashMap &&p_other) :
		elements(p_other.elements),
		hashes(p_other.hashes),
		head_element(p_other.head_element),
		tail_element(p_other.tail_element),
		capacity_index(p_other.capacity_index),
		num_elements(p_other.num_elements),
		element_alloc(std::move(p_other.element_alloc)) {
		p_other._forget();
	}

	HashMap &operator=(const HashMap &p_other) {
		if (this == &p_other) {
			return *this;
		}
		if (num_elements != 0) {
			clear();
		}
		reserve(capacity_primes[p_other.capacity_index]);
		if (p_other.elements == nullptr) {
			return *this;
		}
		for (const Element *E = p_other.head_element; E; E = E->next) {
			_insert(E->key, E->value);
		}
		return *this;
	}

	HashMap &operator=(HashMap &&p_other) {
		if (this == &p_other) {
			return *this;
		}
		_destroy();
		elements = p_other.elements;
		hashes = p_other.hashes;
		head_element = p_other.head_element;
		tail_element = p_other.tail_element;
		capacity_index = p_other.capacity_index;
		num_elements = p_other.num_elements;
		element_alloc = std::move(p_other.element_alloc);
		p_other._forget();
		return *this;
	}

	~HashMap() { _destroy(); }

private:
	Element **elements = nullptr;
	uint32_t *hashes = nullptr;
	Element *head_element = nullptr;
	Element *tail_element = nullptr;
	uint32_t capacity_index = MIN_CAPACITY_INDEX;
	uint32_t num_elements = 0;
	[[no_unique_address]] Allocator element_alloc;

	// The hash a slot stores for a key's hash: EMPTY_HASH marks a free slot, so it moves by one.
	_FORCE_INLINE_ static uint32_t _stored_hash(uint32_t p_hash) {
		return unlikely(p_hash == EMPTY_HASH) ? EMPTY_HASH + 1 : p_hash;
	}
	_FORCE_INLINE_ static uint32_t _hash(const TKey &p_key) {
		return _stored_hash(Hasher::hash(p_key));
	}

	// The slot arrays as the shared Robin Hood steps see them.
	struct _SlotView : RobinHood::PrimeHashSlots {
		struct Entry {
			uint32_t hash;
			Element *element;
		};
		Element **elements;
		_FORCE_INLINE_ Entry take(uint32_t p_pos) const { return { hashes[p_pos], elements[p_pos] }; }
		_FORCE_INLINE_ void put(uint32_t p_pos, const Entry &p_entry) {
			hashes[p_pos] = p_entry.hash;
			elements[p_pos] = p_entry.element;
		}
		_FORCE_INLINE_ void exchange(uint32_t p_a, uint32_t p_b) {
			SWAP(hashes[p_a], hashes[p_b]);
			SWAP(elements[p_a], elements[p_b]);
		}
	};

	_FORCE_INLINE_ _SlotView _slots() const {
		return { { hashes, capacity_primes[capacity_index], capacity_prime_multipliers[capacity_index] }, elements };
	}

	_FORCE_INLINE_ bool _lookup_pos(const TKey &p_key, uint32_t &r_pos) const {
		if (elements == nullptr || num_elements == 0) {
			return false;
		}
		return _lookup_pos_unchecked(p_key, _hash(p_key), r_pos);
	}

	// The probe with a precomputed hash, on allocated arrays.
	_FORCE_INLINE_ bool _lookup_pos_unchecked(const TKey &p_key, uint32_t p_hash, uint32_t &r_pos) const {
		Element *const *slot_elements = elements;
		// The key test is inlined at each of its uses in the probe: out of line it is a call per
		// candidate on the hottest path.
		const auto matches = [slot_elements, &p_key](uint32_t p_pos) __attribute__((always_inline)) {
			return Comparator::compare(slot_elements[p_pos]->key, p_key);
		};
		return RobinHood::find(_slots(), p_hash, matches, r_pos);
	}

	void _place(uint32_t p_hash, Element *p_element) {
		_SlotView slots = _slots();
		RobinHood::place(slots, { p_hash, p_element });
		num_elements++;
	}

	// Backward shift from the slot of an entry being removed; returns the slot left free (its
	// hash cleared, its element pointer still to be taken by the caller).
	uint32_t _remove_slot(uint32_t p_pos) {
		_SlotView slots = _slots();
		return RobinHood::remove(slots, p_pos);
	}

	void _unlink(Element *p_element) {
		if (head_element == p_element) {
			head_element = p_element->next;
		}
		if (tail_element == p_element) {
			tail_element = p_element->prev;
		}
		if (p_element->prev) {
			p_element->prev->next = p_element->next;
		}
		if (p_element->next) {
			p_element->next->prev = p_element->prev;
		}
	}

	// Where the element pointers start in a one-block slot table: after the hashes, aligned for
	// a pointer.
	static constexpr size_t _elements_offset(uint32_t p_capacity) {
		constexpr size_t align = alignof(Element *);
		return (sizeof(uint32_t) * size_t(p_capacity) + align - 1) & ~(align - 1);
	}

	// A zero-filled block for slot arrays, from the element allocator when it offers one (it may
	// hand out room it owns), else from the heap.
	void *_allocate_slot_block(size_t p_bytes) {
		if constexpr (requires(Allocator &r_alloc) { r_alloc.allocate_slot_block(p_bytes); }) {
			return element_alloc.allocate_slot_block(p_bytes);
		} else {
			return Memory::alloc_static<true>(p_bytes);
		}
	}
	void _free_slot_block(void *p_block) {
		if constexpr (requires(Allocator &r_alloc) { r_alloc.free_slot_block(p_block); }) {
			element_alloc.free_slot_block(p_block);
		} else {
			Memory::free_static(p_block);
		}
	}

	// Allocates zero-filled arrays for p_capacity slots, hashes first: one block up to
	// ONE_BLOCK_MAX_CAPACITY, else two. False (nothing kept) when the heap refuses.
	bool _allocate_arrays(uint32_t p_capacity, uint32_t *&r_hashes, Element **&r_elements) {
		if (p_capacity <= ONE_BLOCK_MAX_CAPACITY) {
			uint8_t *block = static_cast<uint8_t *>(_allocate_slot_block(slot_block_bytes(p_capacity)));
			if (block == nullptr) {
				return false;
			}
			r_hashes = reinterpret_cast<uint32_t *>(block);
			r_elements = reinterpret_cast<Element **>(block + _elements_offset(p_capacity));
			return true;
		}
		r_hashes = static_cast<uint32_t *>(_allocate_slot_block(sizeof(uint32_t) * p_capacity));
		if (r_hashes == nullptr) {
			return false;
		}
		r_elements = static_cast<Element **>(_allocate_slot_block(sizeof(Element *) * p_capacity));
		if (r_elements == nullptr) {
			_free_slot_block(r_hashes);
			r_hashes = nullptr;
			return false;
		}
		return true;
	}

	// Frees the arrays _allocate_arrays made for p_capacity slots.
	void _free_arrays(uint32_t p_capacity, uint32_t *p_hashes, Element **p_elements) {
		if (p_capacity > ONE_BLOCK_MAX_CAPACITY) {
			_free_slot_block(p_elements);
		}
		_free_slot_block(p_hashes);
	}

	// Moves every slot into new arrays of capacity index p_new_index (at least 2). Keys are not
	// hashed again and elements stay where they are. False, with the map unchanged, when the
	// arrays cannot be allocated.
	bool _resize_and_rehash(uint32_t p_new_index) {
		const uint32_t old_capacity = capacity_primes[capacity_index];
		const uint32_t new_index = MAX(p_new_index, MIN_CAPACITY_INDEX);
		uint32_t *new_hashes = nullptr;
		Element **new_elements = nullptr;
		if (!_allocate_arrays(capacity_primes[new_index], new_hashes, new_elements)) {
			return false;
		}
		Element **old_elements = elements;
		uint32_t *old_hashes = hashes;
		capacity_index = new_index;
		num_elements = 0;
		hashes = new_hashes;
		elements = new_elements;
		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old_hashes[i] == EMPTY_HASH) {
				continue;
			}
			_place(old_hashes[i], old_elements[i]);
		}
		_free_arrays(old_capacity, old_hashes, old_elements);
		return true;
	}

	// The value of the key, added with a default value at the end of the order when missing.
	template <typename K>
	TValue &_get_or_add(K &&p_key, uint32_t p_hash) {
		uint32_t pos = 0;
		if (num_elements != 0 && _lookup_pos_unchecked(p_key, p_hash, pos)) {
			return elements[pos]->value;
		}
		Element *element = _insert_new(std::forward<K>(p_key), TValue(), p_hash, false);
		// Only at the capacity limit (already reported): hand out a scratch value.
		if (unlikely(element == nullptr)) {
			static TValue overflow_value;
			overflow_value = TValue();
			return overflow_value;
		}
		return element->value;
	}

	// Overwrites the value of a present key, else adds the key. The key is hashed once.
	Element *_insert(const TKey &p_key, const TValue &p_value, bool p_front_insert = false) {
		const uint32_t hash = _hash(p_key);
		uint32_t pos = 0;
		if (num_elements != 0 && _lookup_pos_unchecked(p_key, hash, pos)) {
			elements[pos]->value = p_value;
			return elements[pos];
		}
		return _insert_new(p_key, p_value, hash, p_front_insert);
	}

	// Adds a key known to be absent: allocates the arrays on first use, grows when the new entry
	// would exceed the occupancy limit, links the element and places it.
	template <typename K>
	Element *_insert_new(K &&p_key, const TValue &p_value, uint32_t p_hash, bool p_front_insert) {
		if (unlikely(elements == nullptr)) {
			if (!_allocate_arrays(capacity_primes[capacity_index], hashes, elements)) {
				return nullptr;
			}
		}

		if (float(num_elements + 1) > float(capacity_primes[capacity_index]) * MAX_OCCUPANCY) {
			FAIL_IF_V_MSG(capacity_index + 1 == HASH_TABLE_SIZE_MAX, nullptr, "Hash table maximum capacity reached, aborting insertion.");
			if (unlikely(!_resize_and_rehash(capacity_index + 1))) {
				return nullptr;
			}
		}

		Element *element = element_alloc.alloc(std::forward<K>(p_key), p_value);
		if (unlikely(element == nullptr)) {
			return nullptr;
		}
		if (tail_element == nullptr) {
			head_element = element;
			tail_element = element;
		} else if (p_front_insert) {
			head_element->prev = element;
			element->next = head_element;
			head_element = element;
		} else {
			tail_element->next = element;
			element->prev = tail_element;
			tail_element = element;
		}
		_place(p_hash, element);
		return element;
	}

	// Frees every element and the slot arrays, without clearing the slots first: the map is
	// going, nothing looks it up any more. The elements go in slot order, or in insertion order
	// when the allocator asks for it (DESTROY_IN_INSERTION_ORDER: one that made them in that
	// order side by side). The order matters to the C heap: elements freed in the order they
	// were allocated leave its free lists in that order for the next allocations.
	void _destroy() {
		if constexpr (requires { Allocator::DESTROY_IN_INSERTION_ORDER; }) {
			static_assert(Allocator::DESTROY_IN_INSERTION_ORDER);
			Element *element = head_element;
			while (element != nullptr) {
				Element *next = element->next;
				element_alloc.free(element);
				element = next;
			}
		} else if (elements != nullptr && num_elements != 0) {
			const uint32_t capacity = capacity_primes[capacity_index];
			for (uint32_t i = 0; i < capacity; i++) {
				if (hashes[i] != EMPTY_HASH) {
					element_alloc.free(elements[i]);
				}
			}
		}
		if (elements != nullptr) {
			_free_arrays(capacity_primes[capacity_index], hashes, elements);
		}
		elements = nullptr;
		hashes = nullptr;
		head_element = nullptr;
		tail_element = nullptr;
		num_elements = 0;
	}

	// Leaves this map empty and unallocated without freeing anything (after a move).
	void _forget() {
		elements = nullptr;
		hashes = nullptr;
		head_element = nullptr;
		tail_element = nullptr;
		capacity_index = MIN_CAPACITY_INDEX;
		num_elements = 0;
	}
};
