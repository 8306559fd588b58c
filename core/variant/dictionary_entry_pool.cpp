#include "core/variant/dictionary_entry_pool.h"

#include <cstring>

namespace {

// The first block of a pool nobody sized: most dictionaries stay small.
constexpr uint32_t ENTRY_POOL_FIRST_BLOCK = 2;
// Past this, blocks stop doubling: a huge map grows by blocks of about 1 MB.
constexpr uint32_t ENTRY_POOL_LARGEST_BLOCK = 1 << 14;

// Entries announced by the innermost SizeHint on this thread (0 for none), the room it lends
// for a first block until a pool takes it, and the object whose pool may take it.
thread_local uint32_t entry_pool_size_hint = 0;
thread_local void *entry_pool_lent_room = nullptr;
thread_local void *entry_pool_slot_room = nullptr;
thread_local size_t entry_pool_slot_bytes = 0;
thread_local const void *entry_pool_room_owner = nullptr;
thread_local size_t entry_pool_room_owner_bytes = 0;

} // namespace

DictionaryEntryPool::SizeHint::SizeHint(uint32_t p_entries) :
		SizeHint(p_entries, nullptr, nullptr, 0) {}

DictionaryEntryPool::SizeHint::SizeHint(uint32_t p_entries, void *p_room, const void *p_owner, size_t p_owner_bytes) :
		SizeHint(p_entries, p_room, nullptr, 0, p_owner, p_owner_bytes) {}

DictionaryEntryPool::SizeHint::SizeHint(uint32_t p_entries, void *p_room, void *p_slot_room, size_t p_slot_bytes, const void *p_owner, size_t p_owner_bytes) :
		previous_entries(entry_pool_size_hint), previous_room(entry_pool_lent_room), previous_slot_room(entry_pool_slot_room), previous_slot_bytes(entry_pool_slot_bytes), previous_owner(entry_pool_room_owner), previous_owner_bytes(entry_pool_room_owner_bytes) {
	entry_pool_size_hint = p_entries;
	entry_pool_lent_room = p_entries > 0 ? p_room : nullptr;
	entry_pool_slot_room = p_slot_room;
	entry_pool_slot_bytes = p_slot_bytes;
	entry_pool_room_owner = p_owner;
	entry_pool_room_owner_bytes = p_owner_bytes;
}

DictionaryEntryPool::SizeHint::~SizeHint() {
	entry_pool_size_hint = previous_entries;
	entry_pool_lent_room = previous_room;
	entry_pool_slot_room = previous_slot_room;
	entry_pool_slot_bytes = previous_slot_bytes;
	entry_pool_room_owner = previous_owner;
	entry_pool_room_owner_bytes = previous_owner_bytes;
}

bool DictionaryEntryPool::_is_room_owner() const {
	const uintptr_t self = reinterpret_cast<uintptr_t>(this);
	const uintptr_t owner = reinterpret_cast<uintptr_t>(entry_pool_room_owner);
	return self >= owner && self - owner < entry_pool_room_owner_bytes;
}

void *DictionaryEntryPool::allocate_slot_block(size_t p_bytes) {
	if (entry_pool_slot_room != nullptr && p_bytes <= entry_pool_slot_bytes && lent_slots == nullptr && _is_room_owner()) {
		// Taken once: no other pool may use it, nor this one again once its map outgrows it.
		lent_slots = entry_pool_slot_room;
		entry_pool_slot_room = nullptr;
		memset(lent_slots, 0, p_bytes);
		return lent_slots;
	}
	return Memory::alloc_static<true>(p_bytes);
}

void *DictionaryEntryPool::_place_in_new_block() {
	void *memory = nullptr;
	uint32_t capacity = 0;
	const bool lent = held == 0 && entry_pool_lent_room != nullptr && _is_room_owner();
	if (lent) {
		// Taken once: no other pool may build in it.
		memory = entry_pool_lent_room;
		entry_pool_lent_room = nullptr;
		capacity = entry_pool_size_hint;
	} else {
		capacity = held == 0 ? ENTRY_POOL_FIRST_BLOCK : MIN(held, ENTRY_POOL_LARGEST_BLOCK);
		if (entry_pool_size_hint > capacity) {
			capacity = entry_pool_size_hint;
		}
		memory = Memory::alloc_static(room_bytes(capacity));
		if (memory == nullptr) {
			return nullptr;
		}
	}
	Block *block = new (memory) Block{ blocks, capacity, 1, lent };
	blocks = block;
	held += capacity;
	_poison(block->entries() + 1, sizeof(Entry) * size_t(capacity - 1));
	return block->entries();
}

void DictionaryEntryPool::_release_blocks() {
	Block *block = blocks;
	while (block != nullptr) {
		Block *next = block->next;
		_unpoison(block->entries(), sizeof(Entry) * size_t(block->capacity));
		if (!block->lent) {
			Memory::free_static(block);
		}
		block = next;
	}
	_forget();
}
