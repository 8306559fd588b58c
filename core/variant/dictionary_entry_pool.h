#pragma once

// DictionaryEntryPool: where the entries of one Dictionary's map live. Instead of a heap block
// per entry, entries are cut from a few blocks owned by the map: the first holds the number of
// entries a caller said it is about to add (`SizeHint`), or 2, and each further block as many
// entries as the map already has, so n entries take about log2(n) blocks. An entry removed
// leaves its place for the next one added; when the last entry goes the blocks go too. Entries
// never move while they exist, as the map requires. Used by one map, no lock: its thread
// contract is the Dictionary's.
//
// A SizeHint may also hand over room the caller owns for the first block (a Dictionary body
// made with room for its entries): the pool then uses it without ever freeing it, so that room
// must outlive the map, which therefore is never moved out of its owner.

#include "core/os/memory.h"
#include "core/templates/hash_map.h"
#include "core/variant/variant.h"

#include <utility>

// Under AddressSanitizer, places not holding an entry are poisoned: a stale entry pointer is
// caught as it would be with a block per entry.
#ifdef NEMRA_SANITIZE_ADDRESS
#include <sanitizer/asan_interface.h>
#endif

class DictionaryEntryPool {
public:
	using Entry = HashMapElement<Variant, Variant>;

	/// While one lives on a thread, the next block a pool on that thread makes holds at least
	/// the given number of entries. For a caller that knows how many entries it adds to one
	/// map; it never changes what the map holds, only how its entries are grouped in blocks.
	class SizeHint {
	public:
		explicit SizeHint(uint32_t p_entries);
		/// Also: the first block of the pool inside p_owner (the object of p_owner_bytes bytes
		/// holding the map) goes into p_room, at least `room_bytes(p_entries)` bytes aligned
		/// for an entry, which that owner keeps for as long as it exists. Any other pool making
		/// a block meanwhile (code run by the map's insertion) leaves the room alone.
		SizeHint(uint32_t p_entries, void *p_room, const void *p_owner, size_t p_owner_bytes);
		/// Also: the owner's pool takes p_slot_room (p_slot_bytes bytes, aligned for a pointer,
		/// kept by the owner like p_room) for the first slot arrays its map asks for, when they
		/// fit.
		SizeHint(uint32_t p_entries, void *p_room, void *p_slot_room, size_t p_slot_bytes, const void *p_owner, size_t p_owner_bytes);
		~SizeHint();
		SizeHint(const SizeHint &) = delete;
		SizeHint &operator=(const SizeHint &) = delete;

	private:
		uint32_t previous_entries;
		void *previous_room;
		void *previous_slot_room;
		size_t previous_slot_bytes;
		const void *previous_owner;
		size_t previous_owner_bytes;
	};

	/// The bytes of room a first block of that many entries takes.
	static constexpr size_t room_bytes(uint32_t p_entries) { return sizeof(Block) + sizeof(Entry) * size_t(p_entries); }

	/// Entries are made side by side in the order the map adds them: a map going away frees
	/// them along its insertion order, which walks their memory forward.
	static constexpr bool DESTROY_IN_INSERTION_ORDER = true;

	template <typename... Args>
	_FORCE_INLINE_ Entry *alloc(Args &&...p_args) {
		void *place = free_places;
		if (place != nullptr) {
			_unpoison(place, sizeof(Entry));
			free_places = static_cast<FreePlace *>(place)->next;
		} else if (blocks != nullptr && blocks->used < blocks->capacity) {
			place = blocks->entries() + blocks->used++;
			_unpoison(place, sizeof(Entry));
		} else {
			place = _place_in_new_block();
			if (unlikely(place == nullptr)) {
				return nullptr;
			}
		}
		live++;
		return new (place) Entry(std::forward<Args>(p_args)...);
	}

	_FORCE_INLINE_ void free(Entry *p_entry) {
		p_entry->~Entry();
		if (--live == 0) {
			_release_blocks();
			return;
		}
		FreePlace *place = new (static_cast<void *>(p_entry)) FreePlace{ free_places };
		free_places = place;
		_poison(place, sizeof(Entry));
	}

	/// The map's slot arrays: room a SizeHint lent to this pool when they fit in it (zeroed
	/// here), else a zero-filled heap block. Freeing lent room leaves it to its owner.
	void *allocate_slot_block(size_t p_bytes);
	_FORCE_INLINE_ void free_slot_block(void *p_block) {
		if (p_block != lent_slots) {
			Memory::free_static(p_block);
		}
	}

	DictionaryEntryPool() = default;
	DictionaryEntryPool(DictionaryEntryPool &&p_other) { _take(p_other); }
	// The map frees every entry of this pool before it takes another's.
	DictionaryEntryPool &operator=(DictionaryEntryPool &&p_other) {
		if (this != &p_other) {
			_release_blocks();
			_take(p_other);
		}
		return *this;
	}
	DictionaryEntryPool(const DictionaryEntryPool &) = delete;
	DictionaryEntryPool &operator=(const DictionaryEntryPool &) = delete;
	~DictionaryEntryPool() { _release_blocks(); }

private:
	struct alignas(Entry) Block {
		Block *next;
		uint32_t capacity;
		uint32_t used : 31;
		// In room a SizeHint lent: never freed here.
		uint32_t lent : 1;
		Entry *entries() { return reinterpret_cast<Entry *>(this + 1); }
	};
	struct FreePlace {
		FreePlace *next;
	};
	static_assert(sizeof(Entry) >= sizeof(FreePlace));

	// Newest first; the places of the newest one are handed out in order.
	Block *blocks = nullptr;
	FreePlace *free_places = nullptr;
	// Entries alive, and places in all blocks.
	uint32_t live = 0;
	uint32_t held = 0;
	// Slot room a SizeHint lent to this pool, once taken.
	void *lent_slots = nullptr;

	// A new block, with its first place taken; null when the heap refuses (reported).
	void *_place_in_new_block();
	// True when this pool lies inside the object a SizeHint lends room for.
	bool _is_room_owner() const;
	void _release_blocks();
	void _take(DictionaryEntryPool &p_other) {
		blocks = p_other.blocks;
		free_places = p_other.free_places;
		live = p_other.live;
		held = p_other.held;
		lent_slots = p_other.lent_slots;
		p_other._forget();
		p_other.lent_slots = nullptr;
	}
	void _forget() {
		blocks = nullptr;
		free_places = nullptr;
		live = 0;
		held = 0;
	}

	_FORCE_INLINE_ static void _poison(void *p_from, size_t p_bytes) {
#ifdef NEMRA_SANITIZE_ADDRESS
		ASAN_POISON_MEMORY_REGION(p_from, p_bytes);
#else
		(void)p_from;
		(void)p_bytes;
#endif
	}
	_FORCE_INLINE_ static void _unpoison(void *p_from, size_t p_bytes) {
#ifdef NEMRA_SANITIZE_ADDRESS
		ASAN_UNPOISON_MEMORY_REGION(p_from, p_bytes);
#else
		(void)p_from;
		(void)p_bytes;
#endif
	}
};
